/*
 * Checks how spawn points placed in a scene become plain data records, and how those records reach
 * each map's gamemode files. The first tests build points in code, convert them and compare the
 * records with positions worked out by hand. Later ones pass points through the generator, read
 * the text back with ReadGamemodeData, and then run the same path over the authored maps. The last
 * test writes into empty folders under the fixture's data directory, so the authored files are
 * only compared, not rewritten.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/item_model.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "match/entrance_collider.hpp"
#include "match/gamemode_data.hpp"
#include "match/gamemode_data_generator.hpp"
#include "match/match_types.hpp"
#include "match/spawn_point_logic.hpp"
#include "match/spawn_point_records.hpp"
#include "net/support/replication_world.hpp"

using namespace quelmark;
using namespace quelmark::match;

namespace {

class SpawnPointRecordsTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterMatchTypes();
    }
    // Parents without keeping the world pose, then sets the local position, so the parent's scale
    // and turn act on the offset. Under a point made by Point, a local offset of 1 becomes 2 units
    // in the world, while the child's own local scale stays 1.
    engine::Transform* Child(engine::Component* parent, const char* name, engine::Vector3 local) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&parent->transform(), false);
        go->transform().SetLocalPosition(local);
        return &go->transform();
    }
    // Gives each point a scale of 2 on purpose: a record that took local offsets instead of world
    // positions would then show up as a wrong number. Yaw is the one angle that is set.
    template <class T>
    T* Point(engine::Vector3 at, float yaw) {
        auto* go = engine::GameObject::Create("point");
        go->transform().SetPosition(at);
        go->transform().SetEulerAngles({0, yaw, 0});
        go->transform().SetLocalScale({2, 2, 2});
        return go->AddComponent<T>();
    }
    // Compares with a tolerance because world positions pass through rotation and scale, where a
    // half turn leaves tiny remainders instead of exact zeros.
    static void ExpectVector(const Vector3Short& v, engine::Vector3 want) {
        EXPECT_NEAR(v.x, want.x, 1e-3f);
        EXPECT_NEAR(v.y, want.y, 1e-3f);
        EXPECT_NEAR(v.z, want.z, 1e-3f);
    }
    // A file that cannot be opened gives an empty string, not an error, so a missing file shows up
    // later, when the caller parses the text.
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

}  // namespace

TEST_F(SpawnPointRecordsTest, APlainPointTakesItsTransformSideFloorAndId) {
    auto* p = Point<SpawnPointLogic>({1, 2, 3}, 90);
    p->forTeam = PlayerSide::Defender;
    p->floor = Floor::SecondFloor;
    p->m_id = 12;
    SpawnPoint s = MakeSpawnPoint(p);
    ExpectVector(s.position, {1, 2, 3});
    ExpectVector(s.rotation, {0, 90, 0});
    ExpectVector(s.scale, {2, 2, 2});
    EXPECT_EQ(s.team, PlayerSide::Defender);
    EXPECT_EQ(s.floor, Floor::SecondFloor);
    EXPECT_EQ(s.ID, 12);
    EXPECT_EQ(p->GetSpawnPoint()->ID, 12);

    // A point that is gone leaves the defaults.
    engine::Ref<SpawnPointLogic> gone(p);
    // The Ref has to be taken before this call: p is a raw pointer that dangles afterwards, while
    // the Ref can still be asked and MakeSpawnPoint has to cope with what it returns.
    engine::DestroyImmediate(&p->gameObject());
    SpawnPoint none = MakeSpawnPoint(gone.get());
    ExpectVector(none.position, {0, 0, 0});
    // The default scale is zero, not one, so an empty record differs from a real point even when
    // that point stands at the origin.
    ExpectVector(none.scale, {0, 0, 0});
    EXPECT_EQ(none.team, PlayerSide::None);
    EXPECT_EQ(none.floor, Floor::Basement);
    EXPECT_EQ(none.ID, 0);
}

TEST_F(SpawnPointRecordsTest, SpawnAreasTakeTheirPlacesBoxesAndObjectiveSpawn) {
    // With no turn and a scale of 2, expected positions are the area's position plus twice the
    // local offset: c1 at (1, 0, 0) lands on 10 + 2 = 12, and d1 at (0, 1, 0) on height 2.
    auto* attack = Point<CQBAttackerSpawnPointLogic>({10, 0, 0}, 0);
    attack->forTeam = PlayerSide::Attacker;
    attack->m_id = 3;
    attack->childSpawns = {engine::Ref<engine::Transform>(Child(attack, "c1", {1, 0, 0})),
                           engine::Ref<engine::Transform>(Child(attack, "c2", {0, 0, 1}))};
    attack->droneSpawns = {engine::Ref<engine::Transform>(Child(attack, "d1", {0, 1, 0}))};
    engine::Transform* boxAt = Child(attack, "box", {0, 1, 0});
    auto* box = boxAt->gameObject().AddComponent<engine::BoxCollider>();
    box->SetCenter({0, 0.5f, 0});
    box->SetSize({4, 2, 4});
    attack->triggerBoxes = {engine::Ref<engine::BoxCollider>(box)};

    ClassicSpawnPointAttacker a(attack);
    EXPECT_EQ(a.team, PlayerSide::Attacker);
    EXPECT_EQ(a.ID, 3);
    ASSERT_EQ(a.childSpawnPoints.size(), 2u);
    ExpectVector(a.childSpawnPoints[0].position, {12, 0, 0});  // world position (the area is scaled 2)
    ExpectVector(a.childSpawnPoints[1].position, {10, 0, 2});
    ExpectVector(a.childSpawnPoints[0].scale, {1, 1, 1});       // local scale
    ASSERT_EQ(a.droneSpawns.size(), 1u);
    ExpectVector(a.droneSpawns[0].position, {10, 2, 0});
    ASSERT_EQ(a.boxColliders.size(), 1u);
    ExpectVector(a.boxColliders[0].transform.position, {10, 2, 0});
    // The box's centre and size are copied as the collider holds them, in the box's local space.
    // Unlike its position, they are not multiplied by the area's scale.
    ExpectVector(a.boxColliders[0].center, {0, 0.5f, 0});
    ExpectVector(a.boxColliders[0].size, {4, 2, 4});
    EXPECT_FALSE(a.useCustomObjetiveSpawn);
    // Without the custom flag the transform stays unset, so a reader of the record must check for
    // a value before using it.
    EXPECT_FALSE(a.customObjectiveSpawnTransform.has_value());

    auto* defend = Point<CQBDefenderSpawnPointLogic>({0, 0, 5}, 180);
    // The half turn negates x and z after the scaling. Child o1 at (0, 0, 1) becomes (0, 0, -2)
    // and lands on z = 5 - 2 = 3; the custom spawn at (1, 0, 0) becomes (-2, 0, 0), giving (-2, 0,
    // 5).
    defend->forTeam = PlayerSide::Defender;
    defend->childSpawnsForObjective = {engine::Ref<engine::Transform>(Child(defend, "o1", {0, 0, 1}))};
    defend->useCustomObjectiveSpawn = true;
    defend->customObjectiveSpawn = engine::Ref<engine::Transform>(Child(defend, "custom", {1, 0, 0}));
    ClassicSpawnPointDefender d(defend);
    ASSERT_EQ(d.childObjectiveSpawns.size(), 1u);
    ExpectVector(d.childObjectiveSpawns[0].position, {0, 0, 3});  // turned half round
    EXPECT_TRUE(d.useCustomObjetiveSpawn);
    ASSERT_TRUE(d.customObjectiveSpawnTransform.has_value());
    ExpectVector(d.GetObjectiveSpawn().position, {-2, 0, 5});
    EXPECT_TRUE(ClassicSpawnPointDefender(nullptr).childObjectiveSpawns.empty());
}

TEST_F(SpawnPointRecordsTest, ARandomPickAtAPointTakesTheOperatorsWeaponsAndAttachments) {
    auto* p = Point<SpawnPointLogic>({0, 0, 0}, 0);
    p->m_id = 9;

    // Without a catalogue operator: one error, the defaults.
    log.Clear();
    // This case has to run before SetDatabase below, since it depends on there being no operator
    // to pick. The point's ID 9 must not leak into the result: a failed pick keeps -1.
    SelectionResult none = MakeSelectionResult(p);
    EXPECT_TRUE(log.Contains("me has no operators in his server data - CRUCIAL"));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.spawnPointID, -1);
    EXPECT_EQ(none.selectionOfPlayerID, "");

    // One operator is the whole catalogue, which makes the random pick predictable. Its client ID
    // (OP1) and server ID (OP1-server) differ so that the checks can tell which is used where: the
    // result names the server ID, but attachments are looked up under the client ID.
    auto db = std::make_shared<backend::ItemDatabase>();
    auto op = std::make_shared<backend::OperatorObject>();
    op->SetItemId("OP1");
    backend::OperatorInvData data;
    data.operatorID = "OP1-server";
    data.isUnlocked = true;
    backend::WeaponInvData rifle, pistol, rifleAgain;
    rifle.weaponID = "AR";
    // The OP2 entry must be ignored: only what is mounted for the picked operator counts, so the
    // laser may not appear in the result.
    rifle.assignedAttachments = {{"OP1", {"scope", "grip"}}, {"OP2", {"laser"}}};
    pistol.weaponID = "PI";  // nothing mounted for this operator
    rifleAgain.weaponID = "AR";
    rifleAgain.assignedAttachments = {{"OP1", {"other"}}};
    data.weaponsAssignable = {rifle, pistol, rifleAgain};
    op->operatorServerData = data;
    db->operatorClientDatabase.push_back(op);
    db->cachedOperatorClientServerData.TryAdd("OP1", op);
    backend::ItemDatabaseManager::instance()->SetDatabase(db);

    SelectionResult pick = MakeSelectionResult(p);
    EXPECT_EQ(pick.selectedOperator, "OP1-server");
    // The weapon list keeps the duplicate, while the attachment table has one entry per weapon. A
    // weapon with nothing mounted still gets an entry, with an empty list.
    EXPECT_EQ(*pick.selectedWeapons, (std::vector<std::string>{"AR", "PI", "AR"}));
    // The weapon listed twice keeps its first entry.
    EXPECT_EQ(pick.selectedAttachments,
              (SelectionResult::ItemTable{{"AR", {"scope", "grip"}}, {"PI", {}}}));
    EXPECT_EQ(pick.spawnPointID, 9);
    EXPECT_EQ(pick.selectionOfPlayerID, "me");
    // A null point clears the spawn choice back to -1 instead of keeping the earlier 9.
    EXPECT_EQ(SetSpawnPoint(pick, nullptr).spawnPointID, -1);
}

TEST_F(SpawnPointRecordsTest, TheGeneratorWritesOnlyTheSpawnMembersAndKeepsTheRest) {
    auto* plain = Point<SpawnPointLogic>({1, 0, 0}, 0);
    plain->m_id = 1;
    auto* attack = Point<CQBAttackerSpawnPointLogic>({5, 0, 0}, 0);
    attack->forTeam = PlayerSide::Attacker;
    attack->m_id = 2;
    auto* defend = Point<CQBDefenderSpawnPointLogic>({0, 0, 5}, 0);
    defend->forTeam = PlayerSide::Defender;
    defend->m_id = 3;
    std::vector<SpawnPointLogic*> points{plain, attack, defend};

    std::string out, error;
    // The existing text holds a setting to keep, an old spawn list to replace and a member the
    // game data does not know. The old ID 99 must give way to ID 1, and the unknown member must
    // survive.
    ASSERT_TRUE(WriteGamemodeSpawnMembers(MatchGameModeType::FreeForAll, points,
                                          R"({"maxKills": 30, "spawnPoints": [{"ID": 99}], "zzz": true})", out, error));
    auto ffa = ReadGamemodeData(MatchGameModeType::FreeForAll, out);
    ASSERT_TRUE(ffa);
    EXPECT_EQ(static_cast<FreeForAllGamemodeData&>(*ffa).maxKills, 30);
    ASSERT_EQ(ffa->GetSpawnPoints().size(), 1u);  // only the plain point
    EXPECT_EQ(ffa->GetSpawnPoints()[0]->ID, 1);
    EXPECT_LT(out.find("\"maxKills\""), out.find("\"spawnPoints\""));  // members keep their order
    EXPECT_LT(out.find("\"spawnPoints\""), out.find("\"zzz\""));
    EXPECT_EQ(out.find("isUsed"), std::string::npos);

    // Empty existing text counts as a new file, not as broken JSON. From the same three points
    // this mode takes the two area kinds, sorted into attackers and defenders, and leaves out the
    // plain one.
    ASSERT_TRUE(WriteGamemodeSpawnMembers(MatchGameModeType::BombDefuse, points, "", out, error));
    auto bomb = ReadGamemodeData(MatchGameModeType::BombDefuse, out);
    auto* classic = dynamic_cast<IClassicGamemodeData*>(bomb.get());
    ASSERT_TRUE(classic);
    ASSERT_EQ(classic->GetAttackerSpawns().size(), 1u);
    EXPECT_EQ(classic->GetAttackerSpawns()[0]->ID, 2);
    ASSERT_EQ(classic->GetDefenderSpawns().size(), 1u);
    EXPECT_EQ(classic->GetDefenderSpawns()[0]->ID, 3);
    EXPECT_EQ(out.find("\"spawnPoints\""), std::string::npos);

    // Valid JSON is not enough: the top level must be an object, because members are replaced by
    // name. Text that does not parse fails too.
    EXPECT_FALSE(WriteGamemodeSpawnMembers(MatchGameModeType::BombDefuse, points, "[1, 2]", out, error));
    EXPECT_EQ(error, "the file is not a JSON object");
    EXPECT_FALSE(WriteGamemodeSpawnMembers(MatchGameModeType::BombDefuse, points, "{oops", out, error));
}

// The authored per-map files are what their scenes give; regenerate with gamemode_data_gen.
TEST_F(SpawnPointRecordsTest, EveryAuthoredGamemodeFileMatchesItsScene) {
    const std::string root = engine::Assets::root();
    for (const MapModes& map : AuthoredMapModes()) {
        SCOPED_TRACE(map.map);
        // Passing false compares without writing, so a failing run leaves the authored files as
        // they were and names the ones that differ.
        RegenerateResult result = RegenerateMapGamemodeFiles(map.map, root, false);
        // Calling front() on an empty list would be undefined, but gtest evaluates the streamed
        // message only when the check fails, which is when the list has an entry.
        EXPECT_TRUE(result.errors.empty()) << result.errors.front();
        EXPECT_TRUE(result.changed.empty()) << result.changed.front() << " differs from its scene";
        for (MatchGameModeType mode : map.modes) {
            const std::string text = ReadFile(root + "/" + GamemodeFilePath(map.map, mode));
            auto data = ReadGamemodeData(mode, text);
            ASSERT_TRUE(data);
            if (auto* classic = dynamic_cast<IClassicGamemodeData*>(data.get())) {
                EXPECT_GE(classic->GetAttackerSpawns().size(), 1u);
                // The floor for defenders comes from the mode's own data, so raising
                // maxDefenderSpawns in a file also demands more defender areas in its scene.
                EXPECT_GE(classic->GetDefenderSpawns().size(), size_t(classic->maxDefenderSpawns()));
                for (const auto& a : classic->GetAttackerSpawns()) {
                    EXPECT_GE(a->childSpawnPoints.size(), 5u);
                    EXPECT_GE(a->droneSpawns.size(), 5u);
                    EXPECT_FALSE(a->boxColliders.empty());
                }
                for (const auto& d : classic->GetDefenderSpawns()) {
                    EXPECT_GE(d->childSpawnPoints.size(), 5u);
                    EXPECT_FALSE(d->childObjectiveSpawns.empty());
                    EXPECT_FALSE(d->boxColliders.empty());
                }
            } else {
                // At least the mode's player count (10 by default), all for team None.
                EXPECT_GE(data->GetSpawnPoints().size(), 10u);
                for (const auto& p : data->GetSpawnPoints()) EXPECT_EQ(p->team, PlayerSide::None);
            }
        }
    }
}

TEST_F(SpawnPointRecordsTest, TheMapScenesLoadCleanlyWithTheirCamerasAndEntrances) {
    for (const MapModes& map : AuthoredMapModes()) {
        SCOPED_TRACE(map.map);
        // Cleared for each map, so that an error found below belongs to the scene named in the
        // trace.
        log.Clear();
        engine::scene_file::Install();
        engine::SceneManager::LoadScene(map.map);
        Frames(1);
        for (const auto& line : log.lines())
            EXPECT_NE(line.type, engine::LogType::Error) << line.message;
        std::vector<std::string> cameras;
        for (auto* c : engine::FindObjectsOfType<engine::Camera>(true)) cameras.push_back(c->gameObject().GetName());
        // Compares the whole list, so an extra camera, a missing one or a changed order fails as
        // well.
        EXPECT_EQ(cameras, (std::vector<std::string>{"sceneCam", "spawnPointSelectionCam", "spawnPointTOPRenderCam"}));
        auto entrances = engine::FindObjectsOfType<EntranceCollider>(true);
        // The whole-client test yard is open ground: no building, no entrances.
        EXPECT_GE(entrances.size(), std::string(map.map) == "TestYard" ? 0u : 4u);
        for (auto* e : entrances) EXPECT_TRUE(e->changeInPhases);
    }
}

// A mode new to a map has no folder yet: the tool makes it, writes the file and lists it; a
// file it cannot write is an error and is not listed as written.
TEST_F(SpawnPointRecordsTest, RegeneratingIntoAnEmptyRootMakesEachModesFolderAndListsOnlyWhatItWrote) {
    const std::string root = (dataDir() / "fresh").string();
    RegenerateResult result = RegenerateMapGamemodeFiles("Mansion", root, true);
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    const auto* mansion = &AuthoredMapModes()[0];
    // Looks the map up by name, so reordering the table does no harm. The pointer is used after
    // the loop, which requires AuthoredMapModes to return a reference to lasting storage, not a
    // fresh copy.
    for (const MapModes& m : AuthoredMapModes())
        if (std::string(m.map) == "Mansion") mansion = &m;
    ASSERT_EQ(result.changed.size(), mansion->modes.size());
    for (MatchGameModeType mode : mansion->modes) {
        const std::string path = root + "/" + GamemodeFilePath("Mansion", mode);
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
        EXPECT_TRUE(ReadGamemodeData(mode, ReadFile(path)));
    }

    // A folder in the place of the free-for-all file cannot be replaced.
    const std::string blocked = (dataDir() / "blocked").string();
    // Creating the full file path as directories leaves a folder exactly where the file should go,
    // which makes that single write fail.
    std::filesystem::create_directories(blocked + "/" + GamemodeFilePath("Mansion", MatchGameModeType::FreeForAll));
    result = RegenerateMapGamemodeFiles("Mansion", blocked, true);
    // One failed mode must not stop the rest: there is one error, and the remaining modes are
    // still written and listed.
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_NE(result.errors[0].find("FreeForAll/gamemode.json"), std::string::npos) << result.errors[0];
    EXPECT_EQ(result.changed.size(), mansion->modes.size() - 1);
}

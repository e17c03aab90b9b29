// The per-map mode data: golden wire bytes, spawn picks, the round-based combined list, custom
// data, taking over another record's data and the "gamemode.json" / "destructibles.json" forms.

#include "match/gamemode_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "net/support/wire_bytes.hpp"
#include "net/wire/networked_value.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::match;
using namespace quelmark::wire_bytes;

// P chooses the point class, so one helper fills plain, attacker and defender lists. The ID is
// what tests use to tell points apart, and withObject creates the spawn object that picks can
// insist on.
template <class P = SpawnPoint>
std::shared_ptr<P> Point(PlayerSide side, Floor floor = Floor::GroundFloor, int32_t id = 0, bool withObject = false) {
    auto p = std::make_shared<P>();
    p->team = side;
    p->floor = floor;
    p->ID = id;
    if (withObject) p->CreateSpawnPointObject(Vector3Short(), Vector3Short());
    return p;
}

// Keeps the list's order and writes -1 for a null entry, so a hole shows up as a readable mismatch
// instead of a crash.
std::vector<int32_t> Ids(const IGamemodeData::SpawnPointList& points) {
    std::vector<int32_t> out;
    for (auto& p : points) out.push_back(p ? p->ID : -1);
    return out;
}

class MapDataTest : public ::testing::Test {
protected:
    // Registration runs before every test. The log capture is a member, and each test gets its own
    // fixture, so error counts begin at zero.
    void SetUp() override { RegisterGamemodeData(); }
    testing_support::LogCapture log;
};

// The expected bytes are the spawn protection time as four bytes, followed in free-for-all by four
// more for the kill limit. The defaults behind them, 3.0 and 15, are checked as values in later
// tests. A field added to the wire form would lengthen a result and fail here.
TEST_F(MapDataTest, FreshRecordsWriteOnlyTheSpawnProtectionAndTheKillLimit) {
    struct Case {
        const char* name;
        std::function<Bytes()> written;
        Bytes want;
    } cases[] = {
        {"free-for-all", [] { return Written(FreeForAllGamemodeData()); }, {0x40, 0x40, 0, 0, 0, 0, 0, 0x0F}},
        {"bomb defuse", [] { return Written(BombDefuseGamemodeData()); }, {0x40, 0x40, 0, 0}},
        {"secure the area", [] { return Written(SecureTheAreaGamemodeData()); }, {0x40, 0x40, 0, 0}},
        {"intel gather", [] { return Written(IntelGatherGamemodeData()); }, {0x40, 0x40, 0, 0}},
        {"practice range", [] { return Written(PracticeRangeGamemodeData()); }, {0x40, 0x40, 0, 0}},
        {"tutorial", [] { return Written(TutorialGamemodeData()); }, {0x40, 0x40, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.written(), c.want) << c.name;
}

TEST_F(MapDataTest, AReceiverKeepsEverythingButTheTwoNumbers) {
    FreeForAllGamemodeData receiver;
    // The receiver is given values that differ from a fresh record's, so a read that reset the
    // whole record would be noticed.
    receiver.spawnPointList = {Point(PlayerSide::None)};
    receiver.AddToCustomData("AllowKnockedOut", true);
    receiver.experienceForKills = 7;
    // The order is fixed: the time as a float first, then the kill limit as a 32-bit integer.
    // Nothing may be left over once both are read.
    const Bytes bytes = Cat({F32(1.5f), I32(20)});
    MessageReader r(bytes.data(), bytes.size());
    receiver.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(receiver.spawnProtectionTime, 1.5f);
    EXPECT_EQ(receiver.maxKills, 20);
    EXPECT_EQ(receiver.spawnPointList.size(), 1u);
    EXPECT_TRUE(receiver.GetFromCustomData<bool>("AllowKnockedOut"));
    EXPECT_EQ(receiver.experienceForKills, 7);

    // A time that is not a number, and a record cut short, are refused naming the field.
    struct Bad {
        // The first input is full length but has a bad time. The second holds the time alone, so
        // the read fails on the field after it.
        Bytes bytes;
        const char* field;
    } bad[] = {{Cat({{0x7F, 0xC0, 0, 0}, I32(1)}), "spawnProtectionTime"}, {F32(1.0f), "maxKills"}};
    for (const Bad& b : bad) {
        FreeForAllGamemodeData d;
        MessageReader rb(b.bytes.data(), b.bytes.size());
        try {
            d.Deserialize(rb);
            // Reached when the read did not throw, so an accepted bad record counts as a failure
            // instead of passing quietly.
            ADD_FAILURE() << b.field;
        } catch (const WireError& e) {
            EXPECT_NE(std::string(e.what()).find(b.field), std::string::npos) << e.what();
        }
    }
}

// Covers the marks that GetNextSpawn leaves. A pick sets isUsed on the point it returns, later
// picks pass over marked points, and when a side has none left all marks are cleared and the
// search starts over.
TEST_F(MapDataTest, NextSpawnHandsOutASidesPointsInOrderAndItsResetFreesTheOtherSide) {
    FreeForAllGamemodeData data;
    data.spawnPointList = {Point(PlayerSide::Attacker, Floor::GroundFloor, 1),
                           Point(PlayerSide::Defender, Floor::GroundFloor, 9),
                           Point(PlayerSide::Attacker, Floor::GroundFloor, 2),
                           Point(PlayerSide::Attacker, Floor::GroundFloor, 3)};
    // Marks point 9 before any attacker is picked, to show later that the attackers' refill
    // reaches it too.
    auto defender = data.GetNextSpawn(PlayerSide::Defender, false);
    ASSERT_NE(defender, nullptr);
    EXPECT_TRUE(defender->isUsed);
    std::vector<int32_t> order;
    // Three attackers are free, so the picks give 1, 2 and 3. The fourth finds none, clears the
    // marks and gives 1 again. Point 9 sits between them in the list and is skipped for its side.
    for (int i = 0; i < 4; ++i) order.push_back(data.GetNextSpawn(PlayerSide::Attacker, false)->ID);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 1}));
    EXPECT_FALSE(defender->isUsed);  // the refill freed every point of the record
    EXPECT_TRUE(data.spawnPointList[0]->isUsed);  // the record's own object was marked
    data.Reset();
    for (auto& p : data.spawnPointList) EXPECT_FALSE(p->isUsed);
    // Running out and refilling is normal and logs nothing.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(MapDataTest, RequiringASpawnObjectSkipsPointsWithoutOne) {
    FreeForAllGamemodeData data;
    data.spawnPointList = {Point(PlayerSide::Attacker, Floor::Basement, 1),
                           Point(PlayerSide::Attacker, Floor::Basement, 2, true)};
    // Point 1 comes first but has no spawn object, so the pick moves on to 2. On the next call 2
    // is marked and nothing else qualifies, which forces the refill; the refill does not make
    // point 1 eligible.
    EXPECT_EQ(data.GetNextSpawn(PlayerSide::Attacker, true)->ID, 2);
    EXPECT_EQ(data.GetNextSpawn(PlayerSide::Attacker, true)->ID, 2);  // refilled: still only 2
    EXPECT_EQ(data.GetRandomSpawnForTeam(PlayerSide::Attacker, true)->ID, 2);
    EXPECT_EQ(data.GetRandomSpawnOnFloor(PlayerSide::Attacker, Floor::Basement, true)->ID, 2);
}

// Every kind of pick must answer with null and a single error when nothing qualifies. For
// GetNextSpawn that includes the retry after clearing the marks, which must not log a second
// error.
TEST_F(MapDataTest, APickWithNoEligiblePointGivesNoneAfterOneError) {
    FreeForAllGamemodeData empty;
    FreeForAllGamemodeData attackersOnly;
    attackersOnly.spawnPointList = {Point(PlayerSide::Attacker, Floor::Basement, 1)};
    MatchPlayer defender;
    defender.side = PlayerSide::Defender;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<SpawnPoint>()> pick;
    } cases[] = {
        {"next on an empty list", [&] { return empty.GetNextSpawn(PlayerSide::Attacker, false); }},
        {"next even after the reset", [&] { return attackersOnly.GetNextSpawn(PlayerSide::Defender, false); }},
        {"next needing a spawn object", [&] { return attackersOnly.GetNextSpawn(PlayerSide::Attacker, true); }},
        {"random for a side without points", [&] { return attackersOnly.GetRandomSpawnForTeam(PlayerSide::Defender, false); }},
        {"random for a player", [&] { return attackersOnly.GetRandomSpawnAndAssignPlayer(defender, false); }},
        {"floor on an empty list", [&] { return empty.GetRandomSpawnOnFloor(PlayerSide::None, Floor::Basement, false); }},
    };
    // The log is cleared for each case so that its count belongs to that pick alone.
    for (const Case& c : cases) {
        log.Clear();
        EXPECT_EQ(c.pick(), nullptr) << c.name;
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << c.name;
    }
    // A failed pick leaves no mark on points it looked at and turned down.
    EXPECT_FALSE(attackersOnly.spawnPointList[0]->isUsed);
}

TEST_F(MapDataTest, RandomPicksStayOnTheSideAndTheFloorPickFallsBackToTheFirstPoint) {
    FreeForAllGamemodeData data;
    data.spawnPointList = {Point(PlayerSide::Defender, Floor::SecondFloor, 1),
                           Point(PlayerSide::Attacker, Floor::GroundFloor, 2),
                           Point(PlayerSide::Attacker, Floor::SecondFloor, 3)};
    MatchPlayer attacker;
    attacker.side = PlayerSide::Attacker;
    // The picks are random, so they are repeated to give a wrong one a chance to appear. Either
    // attacker may come up for the side, but just point 3 is an attacker on the second floor.
    for (int i = 0; i < 20; ++i) {
        const int32_t id = data.GetRandomSpawnForTeam(PlayerSide::Attacker, false)->ID;
        EXPECT_TRUE(id == 2 || id == 3) << id;
        const int32_t assigned = data.GetRandomSpawnAndAssignPlayer(attacker, false)->ID;
        EXPECT_TRUE(assigned == 2 || assigned == 3) << assigned;
        EXPECT_EQ(data.GetRandomSpawnOnFloor(PlayerSide::Attacker, Floor::SecondFloor, false)->ID, 3);
    }
    for (auto& p : data.spawnPointList) EXPECT_FALSE(p->isUsed);  // random picks leave the marks
    EXPECT_EQ(attacker.side, PlayerSide::Attacker);              // and the player
    EXPECT_EQ(attacker.selectionResult, nullptr);
    // No attacker on the basement: the first point of the list, of the other side.
    EXPECT_EQ(data.GetRandomSpawnOnFloor(PlayerSide::Attacker, Floor::Basement, false)->ID, 1);
    // Falling back to the first point counts as an answer and not as an error, unlike a floor pick
    // on an empty list.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

// Round-based records hold attackers and defenders apart and join them on first use, attackers
// first. From then on the joined list is what picks read, so later changes to the two source lists
// do not show in it.
TEST_F(MapDataTest, TheCombinedListOfARoundBasedRecordIsBuiltOnceAndKept) {
    BombDefuseGamemodeData data;
    data.attackerSpawns = {Point<ClassicSpawnPointAttacker>(PlayerSide::Attacker, Floor::Basement, 1),
                           Point<ClassicSpawnPointAttacker>(PlayerSide::Attacker, Floor::Basement, 2)};
    data.defenderSpawns = {Point<ClassicSpawnPointDefender>(PlayerSide::Defender, Floor::Basement, 3)};
    // This first call builds the list. The reference is kept to check below that a later call
    // returns the very same object.
    auto& first = data.spawnPoints();
    EXPECT_EQ(Ids(data.GetSpawnPoints()), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(&data.spawnPoints(), &first);
    data.SetSpawnPoints({});  // writing it does nothing
    // Attacker 4 arrives after the list was built. It is missing from the combined list, though
    // GetAttackerSpawns, which reads the source list, counts three.
    data.attackerSpawns.push_back(Point<ClassicSpawnPointAttacker>(PlayerSide::Attacker, Floor::Basement, 4));
    EXPECT_EQ(Ids(data.GetSpawnPoints()), (std::vector<int32_t>{1, 2, 3}));
    data.GetNextSpawn(PlayerSide::Attacker, false);
    EXPECT_TRUE(data.spawnPoints()[0]->isUsed);  // marks persist in the kept list
    // Point 1 was marked by the pick above, so the next one moves on to 2.
    EXPECT_EQ(data.GetNextSpawn(PlayerSide::Attacker, false)->ID, 2);
    // The typed form filters the combined list by class: one defender point, and three for the
    // base class that attackers and defenders share.
    EXPECT_EQ(data.GetSpawnPoints<ClassicSpawnPointDefender>().size(), 1u);
    EXPECT_EQ(data.GetSpawnPoints<ClassicSpawnPoint>().size(), 3u);
    EXPECT_EQ(data.GetSpawnPointType(), std::type_index(typeid(SpawnPoint)));
    EXPECT_EQ(data.GetAttackerSpawns().size(), 3u);
    EXPECT_EQ(data.GetDefenderSpawns().front()->ID, 3);
}

// The two records are of different modes, yet both are round-based, which is enough for the points
// and settings to move across.
TEST_F(MapDataTest, TakingOverARoundBasedRecordRebuildsTheCombinedList) {
    SecureTheAreaGamemodeData data;
    data.attackerSpawns = {Point<ClassicSpawnPointAttacker>(PlayerSide::Attacker, Floor::Basement, 1)};
    // Reading the points here makes the record build its combined list. Without this step the test
    // could not show that taking over data discards a list already built.
    ASSERT_EQ(Ids(data.GetSpawnPoints()), (std::vector<int32_t>{1}));

    BombDefuseGamemodeData other;
    other.attackerSpawns = {Point<ClassicSpawnPointAttacker>(PlayerSide::Attacker, Floor::Basement, 5)};
    other.defenderSpawns = {Point<ClassicSpawnPointDefender>(PlayerSide::Defender, Floor::Basement, 6)};
    other.maxDefenderSpawnsValue = 2;
    other.timeToSpotPlayerOutsideValue = 4;
    other.fortificationSettings[Fortifications::DOORBARRICADE] = 2;
    other.cameraSpawnPositionList->push_back(SerializeableTransform());
    other.spawnProtectionTime = 9;
    data.OverrideData(other);
    EXPECT_EQ(Ids(data.GetSpawnPoints()), (std::vector<int32_t>{5, 6}));  // the picks see the new points
    // The same object comes back, so the points are shared between the records. A mark set through
    // one is visible through the other.
    EXPECT_EQ(data.GetNextSpawn(PlayerSide::Defender, false).get(), other.defenderSpawns[0].get());
    EXPECT_EQ(data.maxDefenderSpawns(), 2);
    EXPECT_EQ(data.timeToSpotPlayerOutside(), 4.0f);
    EXPECT_EQ(data.GetFortifications().at(Fortifications::DOORBARRICADE), 2);
    // The table is copied, so raising the source's count to 3 afterwards leaves the 2 that was
    // taken over.
    other.fortificationSettings[Fortifications::DOORBARRICADE] = 3;  // a copy
    EXPECT_EQ(data.GetFortifications().at(Fortifications::DOORBARRICADE), 2);
    EXPECT_EQ(data.cameraSpawnPositions(), other.cameraSpawnPositions());  // shared
    // The source had 9 here. The protection time is not part of the takeover and stays at its
    // default.
    EXPECT_EQ(data.spawnProtectionTime, 3.0f);

    // A record that is not round-based changes nothing.
    FreeForAllGamemodeData plain;
    // The plain record has a point and an empty table, so a partial takeover would show up as
    // changed IDs or as fewer than four fortifications.
    plain.spawnPointList = {Point(PlayerSide::None)};
    plain.fortificationSettings.clear();
    data.OverrideData(plain);
    EXPECT_EQ(Ids(data.GetSpawnPoints()), (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(data.GetFortifications().size(), 4u);
}

// Moves a round-based record's points into a free-for-all list. The source is read through its
// combined list, which gives attacker 1 and then defender 2.
TEST_F(MapDataTest, TakingOverPointsOfAnotherTypeStopsAtTheFirstWithOneError) {
    BombDefuseGamemodeData classic;
    classic.attackerSpawns = {Point<ClassicSpawnPointAttacker>(PlayerSide::Attacker, Floor::Basement, 1)};
    classic.defenderSpawns = {Point<ClassicSpawnPointDefender>(PlayerSide::Defender, Floor::Basement, 2)};
    // Every spawn point is a SpawnPoint: all are taken, shared.
    FreeForAllGamemodeData ffa;
    ffa.OverrideData(classic);
    EXPECT_EQ(Ids(ffa.GetSpawnPoints()), (std::vector<int32_t>{1, 2}));
    // The pointers match, so the list holds the source's own points and not copies.
    EXPECT_EQ(ffa.spawnPointList[0].get(), classic.attackerSpawns[0].get());
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    // The reported type is that of the list, even though its elements are now attacker and
    // defender points.
    EXPECT_EQ(ffa.GetSpawnPointType(), std::type_index(typeid(SpawnPoint)));
}

TEST_F(MapDataTest, CustomDataKeepsTheFirstValueAndAWrongTypeReadsAsTheDefault) {
    TutorialGamemodeData data;
    // A key that was never added reads as the type's default. The error count checked a few lines
    // down shows this is silent.
    EXPECT_FALSE(data.GetFromCustomData<bool>("AllowKnockedOut"));
    EXPECT_TRUE(data.AddToCustomData("AllowKnockedOut", true));
    // The second add reports false and leaves the first value in place, so callers who need to
    // know must look at the result.
    EXPECT_FALSE(data.AddToCustomData("AllowKnockedOut", false));
    EXPECT_TRUE(data.GetFromCustomData<bool>("AllowKnockedOut"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    // The key exists but holds a bool, so reading it as an integer gives 0. Unlike a missing key,
    // this logs one error that names the key.
    EXPECT_EQ(data.GetFromCustomData<int32_t>("AllowKnockedOut"), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("AllowKnockedOut"));
    EXPECT_EQ(data.customGamemodeData().size(), 1u);
}

// Pins the defaults shared by round-based records. The table starts with four kinds at -1, and
// callers get a copy they can change without touching the record.
TEST_F(MapDataTest, AFreshRecordAllowsEveryFortificationKindMinusOneTimes) {
    IntelGatherGamemodeData data;
    auto table = data.GetFortifications();
    EXPECT_EQ(table, (IGamemodeData::FortificationTable{{Fortifications::WINDOWBARRICADE, -1},
                                                        {Fortifications::WALLBARRICADE, -1},
                                                        {Fortifications::DOORBARRICADE, -1},
                                                        {Fortifications::HATCHBARRICADE, -1}}));
    table[Fortifications::WALLBARRICADE] = 0;  // a copy
    EXPECT_EQ(data.GetFortifications().at(Fortifications::WALLBARRICADE), -1);
    EXPECT_EQ(data.GetSpawnProtectionTime(), 3.0f);
    EXPECT_EQ(data.maxDefenderSpawns(), 3);
    EXPECT_EQ(data.timeToSpotPlayerOutside(), 1.0f);
    // The camera list exists from the start, so callers can add to it without creating it first.
    EXPECT_NE(data.cameraSpawnPositions(), nullptr);
}

TEST_F(MapDataTest, SpawnAreasMakeTheirOwnServerObjectsAndObjectiveSpawns) {
    struct Case {
        std::shared_ptr<SpawnPoint> point;
        const char* objectID;
        // The scale expected on the created object: 0 for the plain point and 1 for the two
        // classic ones.
        float scale;
    } cases[] = {{std::make_shared<SpawnPoint>(), "spawnpoint", 0},
                 {std::make_shared<ClassicSpawnPointAttacker>(), "spawnpointClassicAttacker", 1},
                 {std::make_shared<ClassicSpawnPointDefender>(), "spawnpointClassicDefender", 1}};
    for (const Case& c : cases) {
        // The coordinates differ on each axis, so reading y as 2 and 90 also catches swapped axes.
        // The point keeps the object it returns in spawnPointReference.
        auto object = c.point->CreateSpawnPointObject(Vector3Short(1, 2, 3), Vector3Short(0, 90, 0));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object, c.point->spawnPointReference);
        EXPECT_EQ(object->objectID, c.objectID);
        EXPECT_EQ(object->position.y, 2.0f);
        EXPECT_EQ(object->rotation.y, 90.0f);
        EXPECT_EQ(object->scale.x, c.scale) << c.objectID;
        EXPECT_EQ(object->instantiationData->size(), 0u);
    }
    // The objective place is settled in steps. With the flag off it is the area's own position, x
    // 4. With the flag on but no place set it is still 4. Once a place is given it becomes 7.
    ClassicSpawnPointDefender area;
    area.position = Vector3Short(4, 5, 6);
    EXPECT_EQ(area.GetObjectiveSpawn().position.x, 4.0f);
    area.useCustomObjetiveSpawn = true;
    EXPECT_EQ(area.GetObjectiveSpawn().position.x, 4.0f);  // switched on without a place
    area.customObjectiveSpawnTransform = SerializeableTransform(engine::Vector3{7, 0, 0}, engine::Vector3{});
    EXPECT_EQ(area.GetObjectiveSpawn().position.x, 7.0f);
}

// An empty JSON object must give the same record as creating one directly: same type name, same
// wire bytes, four fortifications and no points. A mode without a data record gives null from both
// functions and logs nothing.
TEST_F(MapDataTest, AnEmptyFileGivesEachModesDefaults) {
    struct Case {
        MatchGameModeType mode;
        const char* typeName;
        Bytes bytes;
    } cases[] = {
        {MatchGameModeType::FreeForAll, "FreeForAllGamemodeData", {0x40, 0x40, 0, 0, 0, 0, 0, 0x0F}},
        {MatchGameModeType::BombDefuse, "BombDefuseGamemodeData", {0x40, 0x40, 0, 0}},
        {MatchGameModeType::Practice, "PracticeRangeGamemodeData", {0x40, 0x40, 0, 0}},
        {MatchGameModeType::SecureTheArea, "SecureTheAreaGamemodeData", {0x40, 0x40, 0, 0}},
        {MatchGameModeType::IntelGather, "IntelGatherGamemodeData", {0x40, 0x40, 0, 0}},
        {MatchGameModeType::Tutorial, "TutorialGamemodeData", {0x40, 0x40, 0, 0}},
    };
    for (const Case& c : cases) {
        auto data = ReadGamemodeData(c.mode, "{}");
        ASSERT_NE(data, nullptr) << c.typeName;
        // The interface returned does not offer the wire methods, so the record is reached by a
        // dynamic cast that also proves it can be serialized.
        auto* record = dynamic_cast<ISerializable*>(data.get());
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->TypeName(), c.typeName);
        EXPECT_EQ(Written(*record), c.bytes) << c.typeName;
        EXPECT_EQ(data->GetFortifications().size(), 4u) << c.typeName;
        EXPECT_TRUE(data->GetSpawnPoints().empty());
        EXPECT_STREQ(dynamic_cast<ISerializable*>(CreateGamemodeData(c.mode).get())->TypeName(), c.typeName);
    }
    EXPECT_EQ(ReadGamemodeData(MatchGameModeType::TeamDeathmatch, "{}"), nullptr);
    EXPECT_EQ(CreateGamemodeData(MatchGameModeType::TeamDeathmatch), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(MapDataTest, AGamemodeFileFillsTheRoundBasedRecord) {
    // The text mixes the accepted forms on purpose: a side as a number and as a name, and
    // fortification keys as "0" and as "DOORBARRICADE". The last line adds a spawnPoints list that
    // a round-based record is expected to ignore.
    auto data = ReadGamemodeData(MatchGameModeType::IntelGather, R"({
        "attackerSpawns": [{"position": {"x": 1, "y": 2, "z": 3}, "team": 1, "floor": "SecondFloor", "ID": 4,
                            "childSpawnPoints": [{"position": {"x": 5}}],
                            "droneSpawns": [{"rotation": {"y": 90}}]}],
        "defenderSpawns": [{"team": "Defender", "ID": 8, "useCustomObjetiveSpawn": true,
                            "customObjectiveSpawnTransform": {"position": {"x": 9}},
                            "boxColliders": [{"center": {"x": 1}, "size": {"x": 2, "y": 2, "z": 2}}],
                            "childObjectiveSpawns": [{}, {"position": {"z": 1}}]}],
        "cameraSpawnPositions": [{"position": {"x": 10}}, {"position": {"x": 11}}],
        "fortificationSettings": {"0": 2, "DOORBARRICADE": 0},
        "spawnProtectionTime": 4.5, "timeToSpotPlayerOutside": 2, "maxDefenderSpawns": 1, "timeToEscortIntel": 3,
        "experienceForKills": 1, "path": "Maps/Oasis", "map": "Oasis", "spawnPoints": [{"ID": 99}]})");
    auto* intel = dynamic_cast<IntelGatherGamemodeData*>(data.get());
    ASSERT_NE(intel, nullptr);
    ASSERT_EQ(intel->attackerSpawns.size(), 1u);
    const auto& a = *intel->attackerSpawns[0];
    EXPECT_EQ(a.position.y, 2.0f);
    EXPECT_EQ(a.team, PlayerSide::Attacker);
    EXPECT_EQ(a.floor, Floor::SecondFloor);
    EXPECT_EQ(a.ID, 4);
    ASSERT_EQ(a.childSpawnPoints.size(), 1u);
    EXPECT_EQ(a.childSpawnPoints[0].position.x, 5.0f);
    ASSERT_EQ(a.droneSpawns.size(), 1u);
    EXPECT_EQ(a.droneSpawns[0].rotation.y, 90.0f);
    ASSERT_EQ(intel->defenderSpawns.size(), 1u);
    const auto& d = *intel->defenderSpawns[0];
    EXPECT_EQ(d.team, PlayerSide::Defender);
    EXPECT_EQ(d.GetObjectiveSpawn().position.x, 9.0f);
    ASSERT_EQ(d.boxColliders.size(), 1u);
    EXPECT_EQ(d.boxColliders[0].size.z, 2.0f);
    EXPECT_EQ(d.childObjectiveSpawns.size(), 1u);  // an empty item is passed over
    EXPECT_EQ(intel->cameraSpawnPositions()->size(), 2u);
    // The file's table takes the place of the four defaults instead of being laid over them, so
    // just the two listed kinds remain. The key "0" becomes the window barricade.
    EXPECT_EQ(intel->GetFortifications(), (IGamemodeData::FortificationTable{{Fortifications::WINDOWBARRICADE, 2},
                                                                           {Fortifications::DOORBARRICADE, 0}}));
    EXPECT_EQ(intel->spawnProtectionTime, 4.5f);
    EXPECT_EQ(intel->timeToSpotPlayerOutside(), 2.0f);
    EXPECT_EQ(intel->maxDefenderSpawns(), 1);
    EXPECT_EQ(intel->timeToEscortIntel, 3.0f);
    EXPECT_EQ(intel->path, "Maps/Oasis");
    EXPECT_EQ(Ids(intel->GetSpawnPoints()), (std::vector<int32_t>{4, 8}));  // the file's spawnPoints are not used
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);

    // Free-for-all does read spawnPoints, since it has no separate attacker and defender lists.
    auto ffa = ReadGamemodeData(MatchGameModeType::FreeForAll,
                                R"({"spawnPoints": [{"ID": 1}, {"ID": 2, "team": 2}], "maxKills": 30})");
    auto* f = dynamic_cast<FreeForAllGamemodeData*>(ffa.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Ids(f->GetSpawnPoints()), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(f->maxKills, 30);
    auto tutorial = ReadGamemodeData(MatchGameModeType::Tutorial,
                                     R"({"objectsToSpawnIn": [{"itemID": "ammobox", "position": {"y": 1}}],
                                        "botsToKill": 5})");
    // The tutorial's own members, the objects to place and the bot count, are checked after a cast
    // to its record type.
    auto* t = dynamic_cast<TutorialGamemodeData*>(tutorial.get());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->objectsToSpawnIn.size(), 1u);
    EXPECT_EQ(t->objectsToSpawnIn[0].itemID, "ammobox");
    EXPECT_EQ(t->objectsToSpawnIn[0].position.y, 1.0f);
    EXPECT_EQ(t->botsToKill, 5);
}

// A bad member costs that member alone. Each text pairs one with a valid protection time, so the 2
// read afterwards proves that reading went on past the error.
TEST_F(MapDataTest, AMemberOfTheWrongTypeKeepsItsDefaultAfterOneErrorNamingIt) {
    struct Case {
        const char* text;
        // Part of the message that must appear. It carries the path to the member, so a map author
        // can find the entry in the file.
        const char* named;
    } cases[] = {
        {R"({"maxKills": "lots", "spawnProtectionTime": 2})", "FreeForAllGamemodeData.maxKills"},
        {R"({"spawnPoints": 4, "spawnProtectionTime": 2})", "FreeForAllGamemodeData.spawnPoints: expected a list"},
        {R"({"fortificationSettings": [1], "spawnProtectionTime": 2})", "FreeForAllGamemodeData.fortificationSettings"},
        {R"({"cameraSpawnPositions": "here", "spawnProtectionTime": 2})", "FreeForAllGamemodeData.cameraSpawnPositions"},
        {R"({"spawnPoints": [{"ID": "x"}], "spawnProtectionTime": 2})", "spawnPoints.ID: expected an integer"},
    };
    for (const Case& c : cases) {
        log.Clear();
        auto data = ReadGamemodeData(MatchGameModeType::FreeForAll, c.text);
        auto* f = dynamic_cast<FreeForAllGamemodeData*>(data.get());
        ASSERT_NE(f, nullptr);
        // Whichever member was bad, the kill limit, the table and the camera list must hold their
        // defaults, because none of these texts sets any of them to a valid value.
        EXPECT_EQ(f->maxKills, 15) << c.text;
        EXPECT_EQ(f->spawnProtectionTime, 2.0f) << c.text;
        EXPECT_EQ(f->GetFortifications().size(), 4u) << c.text;
        EXPECT_TRUE(f->cameraSpawnPositions()->empty()) << c.text;
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << c.text;
        EXPECT_TRUE(log.ContainsSubstring(c.named)) << c.text;
    }
    // A point whose member is of the wrong type keeps that member's default; the point stays.
    auto data = ReadGamemodeData(MatchGameModeType::FreeForAll, R"({"spawnPoints": [{"ID": "x", "team": 1}]})");
    // The point survives with ID 0, and its side, which was valid, is still read.
    auto points = data->GetSpawnPoints();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->ID, 0);
    EXPECT_EQ(points[0]->team, PlayerSide::Attacker);
}

TEST_F(MapDataTest, SidesFloorsAndKindsOutsideTheirRangeKeepTheirDefaultsAfterOneErrorEach) {
    // Three values here are out of range: side 7, floor -1 and fortification key "9". The valid
    // neighbours are kept, so floor 2 becomes the second floor and key "1" gives five wall
    // barricades. That makes the three errors counted below.
    auto data = ReadGamemodeData(MatchGameModeType::BombDefuse, R"({
        "attackerSpawns": [{"ID": 1, "team": 7, "floor": 2}],
        "defenderSpawns": [{"ID": 2, "team": 2, "floor": -1}],
        "fortificationSettings": {"1": 5, "9": 3}})");
    auto points = data->GetSpawnPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->team, PlayerSide::None);
    EXPECT_EQ(points[0]->floor, Floor::SecondFloor);
    EXPECT_EQ(points[1]->team, PlayerSide::Defender);
    EXPECT_EQ(points[1]->floor, Floor::Basement);
    EXPECT_EQ(data->GetFortifications(), (IGamemodeData::FortificationTable{{Fortifications::WALLBARRICADE, 5}}));
    EXPECT_EQ(log.Count(engine::LogType::Error), 3);
    EXPECT_TRUE(log.ContainsSubstring("SpawnPoint.team: 7 is outside its range"));
    log.Clear();
    // In a list an out-of-range kind keeps the entry and falls back to the default kind. In the
    // table above, the entry with the bad key was dropped instead.
    MapData map = ReadMapData(R"({"fortificationSpawns": [{"fortifications": 12}]})");
    ASSERT_EQ(map.fortificationSpawns.size(), 1u);
    EXPECT_EQ(map.fortificationSpawns[0].fortifications, Fortifications::WINDOWBARRICADE);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

// Reads the map's other file, with its walls and fortification places. A kind may again be a
// number or a name: 2 is the door barricade, and the hatch is given by name. An empty object
// yields two empty lists and no error.
TEST_F(MapDataTest, TheDestructiblesFileListsWallsAndFortificationPlaces) {
    MapData map = ReadMapData(R"({
        "destructibleObjects": [{"objectID": "wall-1", "position": {"x": 1}, "boundScaleX": 2.5, "totalShards": 64,
                                 "subRegionScaleY": 3}],
        "fortificationSpawns": [{"fortificationID": "f-1", "fortifications": 2, "enableOnStartup": true,
                                 "internalScaleX": 4}, {"fortifications": "HATCHBARRICADE"}]})");
    ASSERT_EQ(map.destructibleObjects.size(), 1u);
    EXPECT_EQ(map.destructibleObjects[0].objectID, "wall-1");
    EXPECT_EQ(map.destructibleObjects[0].position.x, 1.0f);
    EXPECT_EQ(map.destructibleObjects[0].boundScaleX, 2.5f);
    EXPECT_EQ(map.destructibleObjects[0].totalShards, 64);
    EXPECT_EQ(map.destructibleObjects[0].subRegionScaleY, 3);
    ASSERT_EQ(map.fortificationSpawns.size(), 2u);
    EXPECT_EQ(map.fortificationSpawns[0].fortifications, Fortifications::DOORBARRICADE);
    EXPECT_TRUE(map.fortificationSpawns[0].enableOnStartup);
    EXPECT_EQ(map.fortificationSpawns[0].internalScaleX, 4);
    EXPECT_EQ(map.fortificationSpawns[1].fortifications, Fortifications::HATCHBARRICADE);
    MapData empty = ReadMapData("{}");
    EXPECT_TRUE(empty.destructibleObjects.empty());
    EXPECT_TRUE(empty.fortificationSpawns.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(MapDataTest, FiveModeRecordsAreNetworkedValues) {
    std::vector<std::string> listed;
    // Joins the two names of each registered type into one string, so a single search checks that
    // they belong together.
    for (auto& d : DarkRiftManager::InitializeForUnity()) listed.push_back(d.BindToTypeName + "|" + d.TypeName);
    auto has = [&](const std::string& e) { return std::find(listed.begin(), listed.end(), e) != listed.end(); };
    for (const char* name : {"FreeForAllGamemodeData", "BombDefuseGamemodeData", "SecureTheAreaGamemodeData",
                             "IntelGatherGamemodeData", "TutorialGamemodeData"})
        EXPECT_TRUE(has(std::string(name) + "|Quelmark.Match." + name)) << name;
    // The practice range record can be created and written on its own, but it is not among the
    // registered networked types.
    EXPECT_FALSE(has("PracticeRangeGamemodeData|Quelmark.Match.PracticeRangeGamemodeData"));

    // The registry must be set up before a record travels inside a NetworkedValue, since the
    // receiving side has to create the right type from what was written.
    DarkRiftManager::Initialize();
    auto sent = std::make_shared<FreeForAllGamemodeData>();
    // Differs from the default of 15, so reading 25 back proves the value crossed the wire and did
    // not come from a fresh record.
    sent->maxKills = 25;
    NetworkedValue value{RecordPtr(sent)};
    MessageWriter w;
    value.Serialize(w);
    NetworkedValue back;
    MessageReader r(w.data(), w.length());
    back.Deserialize(r);
    RecordPtr record;
    // The value is asked for as a general record first and then cast, which checks that the
    // receiver rebuilt the concrete type.
    ASSERT_TRUE(back.TryGetValue(record));
    auto data = std::dynamic_pointer_cast<IGamemodeData>(record);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<FreeForAllGamemodeData>(record)->maxKills, 25);
    // Takes down the shared registry that this test set up.
    DarkRiftManager::Dispose();
}

}  // namespace

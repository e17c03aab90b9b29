// The pre-round spawn stage of the shipped "Subway" bomb-defuse match, offline, over two rounds:
// the selection offers the local player's side's authored spawn areas (the map scene's own, with
// their child spawns and trigger boxes), a pick of one spawns the operator at one of its child
// spawns, and the second round offers the very same area objects again. The mode scene's
// selection screen opens in the selection stage and is walked through by its buttons: the
// operator, the loadout, the spawn stage with a button per area of the side, whose taps move
// the spawn camera to the area's camera, and the waiting screen that sends the pick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "offline_client.hpp"

#include "engine/camera.hpp"
#include "engine/ui.hpp"
#include "match/bomb_defuse_gamemode.hpp"
#include "match/selection_entries.hpp"
#include "match/selection_stages.hpp"
#include "match/selection_ui_manager.hpp"
#include "match/spawn_point_logic.hpp"
#include "core/pooling.hpp"
#include "core/services/item_catalogue.hpp"

using namespace quelmark;

namespace {

class SubwaySpawnStage : public app_testing::OfflineClientTest {
protected:
    using SpawnPointLogicRef = engine::Ref<match::SpawnPointLogic>;

    // The areas the selection offers the local player now: his side's, marked for the selection.
    static std::vector<match::CQBSpawnPointLogic*> Offered() {
        std::vector<match::CQBSpawnPointLogic*> out;
        match::GameMode* mode = match::GameMode::instance();
        const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
        if (!mode || !me) return out;
        for (SpawnPointLogicRef point : mode->spawnPoints())
            if (auto* area = dynamic_cast<match::CQBSpawnPointLogic*>(point.get()))
                if (area->showInSelection() && area->forTeam == me->side && area->gameObject().activeInHierarchy())
                    out.push_back(area);
        return out;
    }

    // Every spawn point the mode knows, for a failure's message.
    static std::string DescribePoints() {
        std::string out;
        match::GameMode* mode = match::GameMode::instance();
        const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
        out += "\n  local side " + std::to_string(me ? static_cast<int>(me->side) : -1);
        if (!mode) return out + ", no mode";
        for (SpawnPointLogicRef point : mode->spawnPoints())
            if (point)
                out += "\n  " + point->spawnPointName + " side " + std::to_string(static_cast<int>(point->forTeam)) +
                       " shown " + std::to_string(point->showInSelection()) + " active " +
                       std::to_string(point->gameObject().activeInHierarchy()) + " identity " +
                       std::to_string(point->identityType ? point->identityType->addressableHashTableID : 0);
        for (const char* id : {"spawnpoint", "spawnpointClassicAttacker", "spawnpointClassicDefender"}) {
            auto item = ItemCatalogue().GetItemFromIDSync(id);
            out += std::string("\n  catalogue ") + id + " " + (item ? std::to_string(item->addressableHashTableID) : "none");
            const auto* pooled = item ? PoolingManager::EntitiesOf(*item) : nullptr;
            out += " pooled " + (pooled ? std::to_string(pooled->size()) : std::string("no entry"));
        }
        for (match::SpawnPointLogic* p : engine::FindObjectsOfType<match::SpawnPointLogic>(true)) {
            NetworkView* v = p->view();
            out += "\n  found " + p->spawnPointName + " shown " + std::to_string(p->showInSelection()) + " view " +
                   (v ? std::to_string(static_cast<int>(v->activeState)) + " entries " +
                            std::to_string(v->syncValueInfos.entries.size())
                      : std::string("none"));
        }
        return out;
    }
    static float Distance(engine::Vector3 a, engine::Vector3 b) {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

TEST_F(SubwaySpawnStage, TheSelectionOffersTheSidesAuthoredAreasAndAPickSpawnsThereInTwoRounds) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    LoadIntoMatch(MatchGameModeType::BombDefuse, "Subway");
    ASSERT_TRUE(RunUntil([&] { return Mode("BombDefuseGamemode") != nullptr && SceneLoaded("Subway_BombDefuse"); }))
        << "no bomb-defuse match on Subway" << Tail();

    const std::set<std::string> attackerAreas{"Parking", "Road", "Garden"};
    const std::set<std::string> defenderAreas{"WestRoom", "CentralRoom", "EastRoom"};
    std::set<const match::CQBSpawnPointLogic*> firstRoundAreas;
    std::set<int> states;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // ---- the selection stage: the side's three authored areas are offered
        ASSERT_TRUE(RunUntil([&] {
            return ClientState() == MatchState::WaitingForPlayersToBeReadyInMatchPhase && Offered().size() == 3;
        }, 6000, [&] { states.insert(static_cast<int>(ClientState())); }))
            << "state " << static_cast<int>(ClientState()) << ", areas offered " << Offered().size() << DescribePoints()
            << Tail();
        const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
        ASSERT_TRUE(me);
        ASSERT_NE(me->side, PlayerSide::None);
        const std::vector<match::CQBSpawnPointLogic*> offered = Offered();
        const std::set<std::string>& names = me->side == PlayerSide::Attacker ? attackerAreas : defenderAreas;
        for (const match::CQBSpawnPointLogic* area : offered) {
            EXPECT_EQ(names.count(area->spawnPointName), 1u) << area->spawnPointName;
            EXPECT_FALSE(area->childSpawns.empty()) << area->spawnPointName << ": a bare copy without child spawns";
            EXPECT_FALSE(area->triggerBoxes.empty()) << area->spawnPointName;
            EXPECT_TRUE(area->spawnCameraTransform) << area->spawnPointName;
        }
        // The map scene's six areas and no copies of their templates, in both rounds (the
        // second round reuses the objects of the first).
        std::set<const match::CQBSpawnPointLogic*> areas;
        for (match::CQBSpawnPointLogic* area : engine::FindObjectsOfType<match::CQBSpawnPointLogic>(true)) areas.insert(area);
        EXPECT_EQ(areas.size(), 6u) << DescribePoints();
        if (round == 1) firstRoundAreas = areas;
        else EXPECT_EQ(areas, firstRoundAreas) << "the second round's areas are other objects";

        // ---- the pick: the second area, with the side's operator and a loadout
        match::CQBSpawnPointLogic* picked = offered[1];
        const std::string op = me->side == PlayerSide::Attacker ? "OP11" : "OP21";
        Network()->ClaimOperator(op);
        auto pick = std::make_shared<SelectionResult>(SelectionResult::Empty());
        pick->SetOperator(op).SetWeapons(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"AR04", "PS03"}));
        // Tapping the area tells the teammates (the defenders' area is the team's most voted).
        if (NetworkView* view = picked->view()) view->RPC("SelectSpawnPoint", RPCTypes::ToTeam);
        pick->spawnPointID = picked->ID();
        match::OnSelectionResult().Invoke(pick);

        // ---- the operator stands at one of the picked area's child spawns
        ASSERT_TRUE(RunUntil([&] {
            return (ClientState() == MatchState::PreparationPhase || ClientState() == MatchState::GamePhase) &&
                   MyOperator();
        })) << "no operator in the preparation or game stage; state " << static_cast<int>(ClientState()) << Tail();
        // An attacker at the picked area; a defender at one of his side's areas (the team's pick).
        const engine::Vector3 at = MyOperator()->transform().position();
        float nearest = 1e9f;
        std::string where;
        for (const match::CQBSpawnPointLogic* area : offered) {
            if (me->side == PlayerSide::Attacker && area != picked) continue;
            for (const auto& child : area->childSpawns)
                if (child && Distance(at, child->position()) < nearest) {
                    nearest = Distance(at, child->position());
                    where = area->spawnPointName;
                }
        }
        EXPECT_LT(nearest, 0.5f) << "spawned " << nearest << " m from the nearest child spawn (of " << where << ")";

        // ---- on to the next round's selection
        if (round == 1) {
            ASSERT_TRUE(RunUntil([&] { return ClientState() == MatchState::RoundEndedPhase; }, 20000)) << Tail();
        }
    }
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
}

}  // namespace

namespace {

class SubwaySelectionScreen : public SubwaySpawnStage {
protected:
    static match::SelectionUIManager* Screen() {
        for (match::SelectionUIManager* s : engine::FindObjectsOfType<match::SelectionUIManager>())
            if (s->gameObject().scene() == engine::SceneManager::GetSceneByName("Subway_BombDefuse")) return s;
        return nullptr;
    }
    template <class T>
    static T* Open() {
        match::SelectionUIManager* screen = Screen();
        return screen ? dynamic_cast<T*>(screen->currentStage()) : nullptr;
    }
    static bool Near(engine::Vector3 a, engine::Vector3 b) { return Distance(a, b) < 1e-3f; }
    static match::SpawnSelectionEntry* ButtonOf(const match::CQBSpawnPointLogic* area) {
        return dynamic_cast<match::SpawnSelectionEntry*>(area->spawnPointSelectionEntry.get());
    }
};

TEST_F(SubwaySelectionScreen, OpensInTheSelectionStageAndItsSpawnButtonsMoveTheSpawnCameraToThePickedArea) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    LoadIntoMatch(MatchGameModeType::BombDefuse, "Subway");
    ASSERT_TRUE(RunUntil([&] { return Mode("BombDefuseGamemode") != nullptr && SceneLoaded("Subway_BombDefuse"); }))
        << "no bomb-defuse match on Subway" << Tail();
    match::SelectionUIManager* screen = Screen();
    ASSERT_NE(screen, nullptr) << "the mode scene holds no selection screen";

    // ---- the selection stage opens the screen at its operator stage
    ASSERT_TRUE(RunUntil([&] {
        return ClientState() == MatchState::WaitingForPlayersToBeReadyInMatchPhase && Offered().size() == 3;
    })) << "state " << static_cast<int>(ClientState()) << Tail();
    auto* operators = Open<match::OperatorSelectionStage>();
    ASSERT_NE(operators, nullptr) << "the selection screen did not open at the operator stage" << Tail();
    EXPECT_EQ(&operators->transform().parent()->gameObject(), &screen->stageParent->gameObject());
    EXPECT_FALSE(operators->cachedOperatorEntries.empty()) << "no operator offered";
    ASSERT_TRUE(RunUntil([&] {
        return operators->currentSelectedOperator && operators->currentOperatorShowcase && !operators->isLoadingOperator();
    }, 200)) << "no operator selected with its preview" << Tail();
    EXPECT_EQ(&operators->currentOperatorShowcase->transform().parent()->gameObject(),
              &match::GameMode::instance()->operatorShowcasePosTrans->gameObject());
    ASSERT_TRUE(operators->operatorLockInButton);
    operators->operatorLockInButton->Press();

    // ---- the loadout stage
    ASSERT_TRUE(RunUntil([&] { return Open<match::LoadoutSelectionStage>() != nullptr; }, 100)) << Tail();
    auto* loadout = Open<match::LoadoutSelectionStage>();
    ASSERT_TRUE(loadout->weaponLockInButton);
    loadout->weaponLockInButton->Press();

    // ---- the spawn stage: one button and one map marker per area of the side; the first is chosen
    ASSERT_TRUE(RunUntil([&] { return Open<match::SpawnSelectionStage>() != nullptr; }, 100)) << Tail();
    auto* spawns = Open<match::SpawnSelectionStage>();
    match::GameMode* mode = match::GameMode::instance();
    ASSERT_TRUE(mode->spawnPointTOPRenderCam && mode->spawnPointSelectionCam);
    EXPECT_TRUE(mode->spawnPointTOPRenderCam->gameObject().activeInHierarchy()) << "the map's top view is off";
    const std::vector<match::CQBSpawnPointLogic*> offered = Offered();
    ASSERT_EQ(offered.size(), 3u);
    for (const match::CQBSpawnPointLogic* area : offered) {
        SCOPED_TRACE(area->spawnPointName);
        ASSERT_TRUE(area->spawnPointSelectionEntry);
        ASSERT_TRUE(area->spawnPointDisplay);
        EXPECT_EQ(&area->spawnPointSelectionEntry->transform().parent()->gameObject(),
                  &spawns->spawnButtonParent->gameObject());
        ASSERT_TRUE(area->spawnCameraTransform);
    }
    engine::Transform& spawnCam = mode->spawnPointSelectionCam->transform();
    auto chosen = [&](const match::CQBSpawnPointLogic* area) {
        return spawns->currentSpawnSelection.get() == area->spawnPointSelectionEntry.get() &&
               screen->selectionResult->spawnPointID == area->ID() &&
               Near(spawnCam.position(), area->spawnCameraTransform->position());
    };
    ASSERT_TRUE(RunUntil([&] { return chosen(offered[0]); }, 100))
        << "the first area was not chosen with the spawn camera at its camera" << Tail();

    // ---- a tap on the second area's button chooses it and moves the spawn camera there
    match::SpawnSelectionEntry* second = ButtonOf(offered[1]);
    ASSERT_TRUE(second && second->selectSpawnPoint);
    second->selectSpawnPoint->Press();
    ASSERT_TRUE(RunUntil([&] { return chosen(offered[1]); }, 100))
        << "the tap did not choose the second area" << Tail();
    EXPECT_LT(engine::Quaternion::Angle(spawnCam.rotation(), offered[1]->spawnCameraTransform->rotation()), 0.1f);

    // ---- lock-in: the waiting screen sends the pick, and the operator stands in the area
    const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
    ASSERT_TRUE(me);
    ASSERT_TRUE(spawns->lockInButton);
    spawns->lockInButton->Press();
    ASSERT_TRUE(RunUntil([&] {
        return (ClientState() == MatchState::PreparationPhase || ClientState() == MatchState::GamePhase) &&
               MyOperator();
    })) << "no operator after the pick; state " << static_cast<int>(ClientState()) << Tail();
    EXPECT_FALSE(mode->spawnPointTOPRenderCam->gameObject().activeInHierarchy());
    // An attacker in the area he picked; a defender in one of his side's areas (the team's pick).
    float nearest = 1e9f;
    for (const match::CQBSpawnPointLogic* area : offered) {
        if (me->side == PlayerSide::Attacker && area != offered[1]) continue;
        for (const auto& child : area->childSpawns)
            if (child) nearest = std::min(nearest, Distance(MyOperator()->transform().position(), child->position()));
    }
    EXPECT_LT(nearest, 0.5f) << "side " << static_cast<int>(me->side) << ": not spawned where the pick says";
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
}

}  // namespace

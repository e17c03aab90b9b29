// A whole offline match of the test mode behind the loopback: it authenticates, streams every
// half second of virtual time, adds five bots, spawns an operator for every player, the local
// player's hits kill the bots through the authority components, the match ends with the
// result, and a second match with the same seed gives the same envelopes.

#include <gtest/gtest.h>

#include <cmath>

#include "backend/item_model.hpp"
#include "core/services/item_catalogue.hpp"
#include "core/services/offline_attach.hpp"
#include "engine/curve.hpp"
#include "loopback_harness.hpp"
#include "operator_scene.hpp"
#include "match/match_types.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/game_server_replication.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_modules.hpp"
#include "player/controllers.hpp"
#include "player/player_types.hpp"
#include "support/test_item_catalogue.hpp"

using namespace offline_test;

namespace {

class OfflineMatch : public LoopbackHarness {
protected:
    // The catalogue the test fills (registered while the fixture lives).
    testing_support::TestItemCatalogue catalogue;

    void SetUp() override {
        LoopbackHarness::SetUp();
        player::RegisterPlayerTypes();
        match::RegisterMatchTypes();
        RegisterOfflineComponentTypes();
        sceneToken = engine::RegisterService<IReplicationHandler>(&scene);
        auto rifle = std::make_shared<backend::WeaponObject>();
        rifle->SetItemId("rifle");
        rifle->damageCurve = engine::AnimationCurve::Constant(0, 100, 40);
        rifle->weaponBodyPartDamage = {{BodyPartTypes::Head, 2.0f}, {BodyPartTypes::Body, 1.0f}};
        auto op = std::make_shared<backend::OperatorObject>();
        op->SetItemId("opLow");
        op->tier.healthTier = Tier::Level::LOW;
        catalogue.items = {rifle, op};
        configure = [](TestGamemode& s) {
            s.stages = {{MatchState::WaitingForPlayersToLoadIntoTheScenePhase, 1},
                        {MatchState::GamePhase, 30, MatchStageRule::AcceptTimeOrCondition,
                         [](IMatchServer* server) {
                             auto* mode = dynamic_cast<TestGamemode*>(server);
                             int bots = 0, dead = 0;
                             for (const auto& p : server->players())
                                 if (p->isBot()) ++bots, dead += mode->HasDied(p->playerID);
                             return bots > 0 && dead == bots;
                         }},
                        {MatchState::MatchEndedPhase, 0, MatchStageRule::Infinite}};
            s.onInitialized = [](TestGamemode& g) { g.GetModule<BotModule>()->Initialize(nullptr); };
            // The game starts: one operator for every player, at a place the server draws.
            s.onStateChanged = [](TestGamemode& g, MatchState, MatchState now) {
                if (now != MatchState::GamePhase) return;
                for (const auto& p : std::vector<MatchPlayerPtr>(g.players())) {
                    auto table = std::make_shared<NetworkHashtable>();
                    auto selection = std::make_shared<SelectionResult>();
                    selection->selectedOperator = "opLow";
                    table->Add("selection", RecordPtr(selection));
                    const engine::Vector3 at{g.random().Range(-20.0f, 20.0f), 0, g.random().Range(-20.0f, 20.0f)};
                    g.InstantiateObject(p, std::make_shared<NetworkedObject>(OfflineGamemodeBase::playerControllerID, at,
                                                                             engine::Vector3{}, engine::Vector3{1, 1, 1},
                                                                             table));
                }
            };
        };
    }
    void TearDown() override {
        ClearScene();
        sceneToken.Release();
        catalogue.items.clear();
        LoopbackHarness::TearDown();
    }
    void ClearScene() {
        scene.Clear();
        Frames(1);
    }
    NetworkView* OperatorOf(const MatchPlayerPtr& p) {
        for (auto& v : scene.views)
            if (NetworkView* view = v.get())
                if (view->playerID == p->playerID) return view;
        return nullptr;
    }
    // The local player shoots the body until the victim is down for good (a bounded number of shots).
    void ShootDead(const MatchPlayerPtr& victim, NetworkView* target) {
        for (int shot = 0; shot < 12 && server && !server->HasDied(victim->playerID); ++shot) {
            auto hit = std::make_shared<HitBodyPartRequest>(target->playerID, target->objectID, BodyPartTypes::Body,
                                                            engine::Vector3{0, 0, 0}, target->transform().position(),
                                                            engine::Vector3{0, 1, 0}, "rifle", TypeOfHit::Shot);
            loopback()->SendPayload(static_cast<uint16_t>(GameServerClientRequestTags::HitObject),
                                    std::any(std::vector<RecordPtr>{hit}), true, false, 0);
            Frames(1);
        }
    }
    // One match from the search to the loopback closed after the result.
    std::vector<Envelope> PlayMatch() {
        envelopes.clear();
        Start();
        RunSeconds(1.6);  // authenticated, bots added, the game phase started and the operators spawned
        EXPECT_TRUE(server && server->match);
        if (!server || !server->match) return envelopes;
        for (const auto& p : std::vector<MatchPlayerPtr>(server->players()))
            if (p->isBot())
                if (NetworkView* target = OperatorOf(p)) ShootDead(p, target);
        RunSeconds(2);
        std::vector<Envelope> out = envelopes;
        ClearScene();
        return out;
    }
    static int CountIn(const std::vector<Envelope>& log, RS tag) {
        int n = 0;
        for (auto& e : log) n += e.tag == static_cast<uint16_t>(tag);
        return n;
    }

    OperatorScene scene{{"OfflinePlayerHitable", "OfflineOperator", "OfflinePlayerMarker"}};
    engine::ServiceToken sceneToken;
};

TEST_F(OfflineMatch, AMatchWithFiveBotsRunsToItsResultAndRepeatsWithTheSeed) {
    const std::vector<Envelope> first = PlayMatch();

    // Authenticated once, after the fortification counts.
    ASSERT_EQ(CountIn(first, RS::Authenticated), 1);
    int auth = -1, counts = -1;
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i].tag == static_cast<uint16_t>(RS::Authenticated) && auth < 0) auth = int(i);
        if (first[i].tag == static_cast<uint16_t>(RS::MatchSettingsUpdate) && counts < 0) counts = int(i);
    }
    EXPECT_GE(counts, 0);
    EXPECT_LT(counts, auth);
    // Five bots joined and every player's operator was spawned.
    EXPECT_EQ(CountIn(first, RS::NewPlayerJoined), 5);
    EXPECT_EQ(CountIn(first, RS::SpawnedNetworkedObject), 6);
    // Streams every half second of virtual time.
    std::vector<double> streams;
    for (auto& e : first)
        if (e.tag == static_cast<uint16_t>(RS::SendMatchStream)) streams.push_back(e.time);
    ASSERT_GE(streams.size(), 4u);
    for (size_t i = 1; i < streams.size(); ++i) EXPECT_NEAR(streams[i] - streams[i - 1], 0.5, 1.0 / 60.0 + 1e-6) << i;
    // Every bot died of its hits, and each death was announced.
    EXPECT_GE(CountIn(first, RS::HitObject), 5);
    EXPECT_GE(CountIn(first, RS::DecreaseHealth), 5);
    EXPECT_EQ(CountIn(first, RS::PlayerDied), 5);
    // The match ended with one result, the last envelope.
    ASSERT_EQ(CountIn(first, RS::MatchResult), 1);
    EXPECT_EQ(first.back().tag, static_cast<uint16_t>(RS::MatchResult));

    // The same seed in the same process: the same envelopes.
    const std::vector<Envelope> second = PlayMatch();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "envelope " << i << " tag " << first[i].tag;
}

}  // namespace

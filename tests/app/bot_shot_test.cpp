// A bot's shot at the local player's standing operator, through the whole client stack: the
// operator's third-person body stands in his capsule, so the bots' bullet cast (their own mask)
// meets his hit boxes, the hit request names his operator, and the in-process server hurts him.
// The bots' trees are switched off so that only the shot under test acts.

#include <gtest/gtest.h>

#include <any>
#include <string>

#include "ai/bt/behavior_tree_component.hpp"
#include "engine/physics.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/replication/replication_records.hpp"
#include "offline_client.hpp"
#include "player/body_parts.hpp"
#include "player/player_entity.hpp"
#include "weapons/projectile_simulation.hpp"

using namespace quelmark;
using engine::Vector3;

namespace {

class BotShot : public app_testing::OfflineClientTest {
protected:
    static void StopTheBotsTrees() {
        for (NetworkView* v : BotOperators())
            if (auto* tree = v->GetComponent<ai::BehaviorTree>(); tree && tree->enabled()) tree->SetEnabled(false);
    }
    // From the menu into the game stage of a bomb-defuse round on "Subway" with bots.
    void IntoTheGameStage() {
        LoadIntoMatch(MatchGameModeType::BombDefuse, "Subway");
        MatchState last = MatchState::WaitingForMorePlayersInLobbyPhase;
        const bool reached = RunUntil(
            [&] { return ClientState() == MatchState::GamePhase && Me() && Me()->playerModel && !BotOperators().empty(); },
            12000, [&] {
                StopTheBotsTrees();
                const MatchState state = ClientState();
                const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
                if (me && state == MatchState::WaitingForPlayersToBeReadyInMatchPhase && last != state) {
                    const std::string op = me->side == PlayerSide::Attacker ? "OP11" : "OP21";
                    Network()->ClaimOperator(op);
                    ConfirmLoadout(op, {"AR04", "PS03"});
                }
                last = state;
            });
        ASSERT_TRUE(reached) << Tail();
    }
};

TEST_F(BotShot, ABotsShotAtTheStandingLocalOperatorMeetsHisHitBoxesAndTheServerHurtsHim) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_NO_FATAL_FAILURE(IntoTheGameStage());
    Frames(20, app_testing::kFrame);
    player::PlayerEntity* me = Me();
    ASSERT_NE(me, nullptr);
    NetworkView* mine = MyOperator();
    engine::GameObject* model = me->playerModel.get();
    ASSERT_NE(model, nullptr);
    auto* holder = model->GetComponent<player::BodyPartHolder>();
    ASSERT_NE(holder, nullptr);

    // Every hit box is his, on his own layer, and within his standing capsule (feet to 2 m up).
    const Vector3 feet = me->transform().position();
    for (NetworkedCollider* box : holder->networkedColliders()) {
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->associatedNetworkView.get(), mine) << box->gameObject().GetName();
        EXPECT_EQ(box->gameObject().layer(), player::BodyPartHolder::kOwnLayer) << box->gameObject().GetName();
        const float up = box->transform().position().y - feet.y;
        EXPECT_GT(up, 0.0f) << box->gameObject().GetName() << " is under his feet";
        EXPECT_LT(up, 2.0f) << box->gameObject().GetName() << " is over his head";
    }

    // A bot aims at his centre of mass (its combat tasks do): from three metres, on the bots'
    // mask, the cast meets one of his hit boxes.
    weapons::SimulationHandler* sim = weapons::SimulationHandler::Current();
    ASSERT_NE(sim, nullptr);
    ASSERT_NE(me->centerMass.get(), nullptr);
    const Vector3 chest = me->centerMass->transform().position();
    Vector3 along = me->transform().forward();
    along.y = 0;
    along = along.normalized();
    const Vector3 from = chest + along * 3;
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Linecast(from, chest - along, hit, sim->aibulletCollisionMask,
                                          engine::QueryTriggerInteraction::Ignore));
    const auto* struck = hit.collider->gameObject().GetComponent<NetworkedCollider>();
    ASSERT_NE(struck, nullptr) << "the cast met " << hit.collider->gameObject().GetName();
    EXPECT_EQ(struck->associatedNetworkView.get(), mine);

    // The bot's shot through the projectile simulation (the bot flag picks the bots' mask), once
    // his spawn protection is over: the server's answer names his operator's object as hurt, or
    // his death.
    NetworkView* bot = nullptr;
    for (NetworkView* v : BotOperators())
        if (v->currentPlayer() && v->currentPlayer()->side != StormvaleNetwork::localMatchPlayer()->side) bot = v;
    ASSERT_NE(bot, nullptr) << "a bot of the other side";
    ASSERT_TRUE(RunUntil([&] { return !me->inSpawnProtection; }, 2000)) << "his spawn protection ends";
    StormvaleNetwork* net = Network();
    const Guid myObject = mine->objectID;
    const std::string myId = mine->playerID;
    float damage = 0;
    bool died = false;
    net->gameServerHandlers.offline = [&, net](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
        if (const auto* record = std::any_cast<RecordPtr>(&args.GetData())) {
            if (auto hurt = std::dynamic_pointer_cast<DecreaseHealthEvent>(*record); hurt && hurt->gameobjectID == myObject)
                damage += hurt->damage;
            if (auto death = std::dynamic_pointer_cast<PlayerDiedEvent>(*record); death && death->playerWhoDiedID == myId)
                died = true;
        }
        net->OnGameServerMessageReceived(sender, args);
    };
    weapons::ProjectileBody body;
    body.projectileStart = from;
    body.projectileFrom = (chest - from).normalized();
    body.projectileSpeed = 1;
    body.maxPenetrationSteps = 2;
    body.weaponID = "AR04";
    sim->Execute(bot, body, true, false, 0.1f);
    const bool hurt = RunUntil([&] { return damage > 0 || died; }, 40);
    net->gameServerHandlers.offline = nullptr;
    EXPECT_TRUE(hurt) << Tail();
}

}  // namespace

// A bot's shot at the local player's standing operator, through the whole client stack of an
// offline bomb defuse on "Subway": his third-person body stands in his capsule (its hit boxes
// between his feet and 2 m, on his own layer), as the bots' bodies stand in theirs; his own shot
// line passes his body; the bots' bullet cast (their own mask) from a bot's eye height meets his
// hit boxes; a bot's shot through the projectile simulation reaches the in-process server, which
// hurts him. The bots' trees are switched off so that only the shot under test acts.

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
    // Every hit box of the operator's body points at his view, lies on the layer and stands
    // within his capsule: from his feet to 2 m up.
    static void ExpectStandingHitBoxes(player::PlayerEntity& who, int layer) {
        ASSERT_NE(who.playerModel.get(), nullptr);
        auto* holder = who.playerModel->GetComponent<player::BodyPartHolder>();
        ASSERT_NE(holder, nullptr);
        const float feet = who.transform().position().y;
        for (NetworkedCollider* box : holder->networkedColliders()) {
            ASSERT_NE(box, nullptr);
            const std::string name = who.gameObject().GetName() + "/" + box->gameObject().GetName();
            EXPECT_EQ(box->associatedNetworkView.get(), who.view.get()) << name;
            EXPECT_EQ(box->gameObject().layer(), layer) << name;
            const auto* collider = box->GetComponent<engine::Collider>();
            ASSERT_NE(collider, nullptr) << name;
            const engine::Bounds b = collider->bounds();
            EXPECT_GE(b.min().y - feet, -0.01f) << name << " reaches under his feet";
            EXPECT_LE(b.max().y - feet, 2.0f) << name << " reaches over his head";
        }
    }
};

TEST_F(BotShot, ABotsShotAtTheStandingLocalOperatorMeetsHisHitBoxesAndTheServerHurtsHim) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_NO_FATAL_FAILURE(IntoTheGameStage());
    Frames(20, app_testing::kFrame);
    player::PlayerEntity* me = Me();
    ASSERT_NE(me, nullptr);
    NetworkView* mine = MyOperator();
    ASSERT_NO_FATAL_FAILURE(ExpectStandingHitBoxes(*me, player::BodyPartHolder::kOwnLayer));
    NetworkView* bot = nullptr;
    for (NetworkView* v : BotOperators()) {
        auto* entity = v->GetComponent<player::PlayerEntity>();
        ASSERT_NE(entity, nullptr);
        SCOPED_TRACE(v->playerID);
        ASSERT_NO_FATAL_FAILURE(ExpectStandingHitBoxes(*entity, player::BodyPartHolder::kRemoteLayer));
        if (v->currentPlayer() && v->currentPlayer()->side != StormvaleNetwork::localMatchPlayer()->side) bot = v;
    }
    ASSERT_NE(bot, nullptr) << "a bot of the other side";

    weapons::SimulationHandler* sim = weapons::SimulationHandler::Current();
    ASSERT_NE(sim, nullptr);
    engine::Physics::SyncTransforms();

    // His own shot line, from his camera along his view, meets nothing of his.
    engine::Camera* camera = me->gunCamera.get();
    const engine::Transform& eye = camera ? camera->transform() : me->transform();
    engine::RaycastHit own;
    if (engine::Physics::Linecast(eye.position(), eye.position() + eye.forward() * 3, own, sim->bulletCollisionMask,
                                  engine::QueryTriggerInteraction::Ignore)) {
        const auto* struck = own.collider->gameObject().GetComponent<NetworkedCollider>();
        EXPECT_FALSE(struck && struck->associatedNetworkView.get() == mine) << own.collider->gameObject().GetName();
    }

    // A bot aims at his centre of mass (its combat tasks do), from its own eye height: four metres
    // in front of him, on the bots' mask, the cast meets one of his hit boxes.
    auto* shooter = bot->GetComponent<player::PlayerEntity>();
    ASSERT_NE(shooter->headCamera.get(), nullptr);
    const float eyeHeight = shooter->headCamera->position().y - shooter->transform().position().y;
    ASSERT_NE(me->centerMass.get(), nullptr);
    const Vector3 chest = me->centerMass->transform().position();
    Vector3 along = me->transform().forward();
    along.y = 0;
    along = along.normalized();
    const Vector3 from = me->transform().position() + along * 4 + Vector3{0, eyeHeight, 0};
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Linecast(from, chest + (chest - from).normalized(), hit, sim->aibulletCollisionMask,
                                          engine::QueryTriggerInteraction::Ignore));
    const auto* struck = hit.collider->gameObject().GetComponent<NetworkedCollider>();
    ASSERT_NE(struck, nullptr) << "the cast met " << hit.collider->gameObject().GetName();
    EXPECT_EQ(struck->associatedNetworkView.get(), mine);

    // The bot's shot through the projectile simulation (the bot flag picks the bots' mask), once
    // his spawn protection is over: the server's answer names his operator's object as hurt, or
    // his death.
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
    const float healthBefore = me->health();
    weapons::ProjectileBody body;
    body.projectileStart = from;
    body.projectileFrom = (me->centerMass->transform().position() - from).normalized();
    body.projectileSpeed = 1;
    body.maxPenetrationSteps = 2;
    body.weaponID = "AR04";
    sim->Execute(bot, body, true, false, 0.1f);
    const bool hurt = RunUntil([&] { return damage > 0 || died; }, 40);
    EXPECT_TRUE(hurt) << Tail();
    if (hurt && !died) {
        EXPECT_TRUE(RunUntil([&] { return me->health() < healthBefore; }, 40))
            << "his health follows the server's record: " << me->health() << " after " << damage << " damage";
    }
    net->gameServerHandlers.offline = nullptr;
}

}  // namespace

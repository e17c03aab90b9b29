// A bot takes up the defuser the carrier dropped, through the whole client stack: the bot's
// pick-up task on its real weapon controller, the grab handle of the defuser's template, the
// "Remove" call through the loopback to the in-process server's objective, and the server's
// carrier mark coming back as the bot's "hasObjectiveUtility". The bots' trees are switched off
// so that only the task under test acts; the dropped defuser is laid where each case wants it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/bt/behavior_tree_component.hpp"
#include "ai/bt/tree_asset.hpp"
#include "ai/navigation/ai_entity.hpp"
#include "ai/tasks/objective_tasks.hpp"
#include "gadgets/utilities/utility_gadgets.hpp"
#include "bot_match.hpp"
#include "match/bomb_defuse_gamemode.hpp"
#include "match/objective_entity.hpp"
#include "offline_client.hpp"
#include "offline_server/classic.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "weapons/ai_weapon_controller.hpp"

using namespace quelmark;
using engine::Vector3;

namespace {

using TaskStatus = ai::bt::TaskStatus;

class BotPickUp : public app_testing::OfflineClientTest {
protected:
    // An attacking bot of the match: its operator's bot parts and its match player.
    struct Attacker {
        NetworkView* view = nullptr;
        ai::AIEntity* entity = nullptr;
        MatchPlayerPtr player;
    };

    static MatchPlayerPtr PlayerOf(const NetworkView& view) {
        StormvaleNetwork* net = Network();
        if (!net || !net->currentMatch()) return nullptr;
        for (const MatchPlayerPtr& p : net->currentMatch()->players)
            if (p && p->playerID == view.playerID) return p;
        return nullptr;
    }
    static std::vector<Attacker> AttackingBots() {
        std::vector<Attacker> out;
        for (NetworkView* v : BotOperators()) {
            MatchPlayerPtr p = PlayerOf(*v);
            auto* entity = v->GetComponent<ai::AIEntity>();
            if (p && entity && p->side == PlayerSide::Attacker) out.push_back({v, entity, p});
        }
        return out;
    }
    // Only the task under test drives a bot.
    static void StopTheBotsTrees() {
        for (NetworkView* v : BotOperators())
            if (auto* tree = v->GetComponent<ai::BehaviorTree>(); tree && tree->enabled()) tree->SetEnabled(false);
    }
    static int Carriers() {
        int n = 0;
        StormvaleNetwork* net = Network();
        if (net && net->currentMatch())
            for (const MatchPlayerPtr& p : net->currentMatch()->players) n += p && p->hasObjectiveUtility() ? 1 : 0;
        return n;
    }
    static match::DefuserObject* Defuser() {
        auto* mode = dynamic_cast<match::BombDefuseGamemode*>(match::GameMode::instance());
        return mode ? mode->empBombDefuser.get() : nullptr;
    }

    // From the menu into a bomb-defuse match on "Subway" with bots, up to the game stage of a
    // round the local player attacks, where he drops the defuser with his "Drop" control and the
    // server takes it from him.
    void IntoTheDroppedDefuser() {
        LoadIntoMatch(MatchGameModeType::BombDefuse, "Subway");
        MatchState last = MatchState::WaitingForMorePlayersInLobbyPhase;
        bool dropped = false;
        const bool reached = RunUntil(
            [&] {
                const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
                match::DefuserObject* d = Defuser();
                return dropped && me && !me->hasObjectiveUtility() && d && d->gameObject().activeInHierarchy();
            },
            12000,
            [&] {
                engine::InputInjector::KeyUp(bot_match::kDropKey);
                StopTheBotsTrees();
                const MatchState state = ClientState();
                const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
                if (me && state == MatchState::WaitingForPlayersToBeReadyInMatchPhase && last != state) {
                    const std::string op = me->side == PlayerSide::Attacker ? "OP11" : "OP21";
                    Network()->ClaimOperator(op);
                    ConfirmLoadout(op, {"AR04", "PS03"});
                }
                last = state;
                if (state == MatchState::GamePhase && me && me->side == PlayerSide::Attacker &&
                    me->hasObjectiveUtility() && MyOperator() && !dropped) {
                    engine::InputInjector::KeyDown(bot_match::kDropKey);
                    dropped = true;
                }
            });
        engine::InputInjector::KeyUp(bot_match::kDropKey);
        ASSERT_TRUE(reached) << "no dropped defuser in an attack round" << Tail();
    }

    // The pick-up task of the shipped trees (its defaults) on the bot.
    ai::PickUpDefuser* PickUpTask(const Attacker& bot) {
        trees_.push_back(ai::bt::LoadTree(R"({"root": "n", "nodes": [{"id": "n", "type": "PickUpDefuser"}]})", "pickUp"));
        ai::bt::Tree* tree = trees_.back().get();
        if (!tree) return nullptr;
        tree->SetGameObject(&bot.view->gameObject());
        auto* task = dynamic_cast<ai::PickUpDefuser*>(tree->root());
        if (task) task->owner.SetValue(bot.entity);
        return task;
    }
    // Lays the defuser `metres` in front of the bot on its feet's height.
    static void LayDefuserBefore(const Attacker& bot, float metres) {
        Vector3 ahead = bot.view->transform().forward();
        ahead.y = 0;
        ahead = ahead.sqrMagnitude() > 1e-6f ? ahead.normalized() : Vector3{0, 0, 1};
        Defuser()->transform().SetPosition(bot.view->transform().position() + ahead * metres);
    }
    // One frame, then the task's tick.
    TaskStatus Step(ai::PickUpDefuser* task) {
        Frames(1, app_testing::kFrame);
        return task->OnUpdate();
    }

    std::vector<std::unique_ptr<ai::bt::Tree>> trees_;
};

TEST_F(BotPickUp, AnAttackingBotTakesUpTheDroppedDefuserWithinReachOnlyAndTheServerMakesItTheCarrier) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_NO_FATAL_FAILURE(IntoTheDroppedDefuser());
    // What the start logs is not the pick-up's: only errors from here on count.
    const int startErrors = log.Count(engine::LogType::Error);
    std::vector<Attacker> bots = AttackingBots();
    ASSERT_GE(bots.size(), 2u) << "two attacking bots beside the local player";
    const Attacker& taker = bots[0];
    const Attacker& late = bots[1];
    match::DefuserObject* defuser = Defuser();
    ASSERT_NE(defuser, nullptr);
    auto* grab = defuser->GetComponent<Grabbable>();
    ASSERT_NE(grab, nullptr) << "the defuser's template carries its grab handle";
    EXPECT_STREQ(grab->typeName(), "Grabbable") << "the gadgets' real grab, not the stand-in";
    ASSERT_NE(dynamic_cast<weapons::AIWeaponController*>(taker.entity->weaponController.get()), nullptr);
    EXPECT_EQ(Carriers(), 0);

    // Beyond distanceCheck (3.5 m): the task fails on every tick and nothing is taken.
    ai::PickUpDefuser* far = PickUpTask(taker);
    ASSERT_NE(far, nullptr);
    LayDefuserBefore(taker, 5);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(Step(far), TaskStatus::Failure) << "tick " << i;
    EXPECT_TRUE(defuser->gameObject().activeInHierarchy());
    EXPECT_FALSE(grab->grabInProgress());
    EXPECT_EQ(Carriers(), 0);

    // Within reach: the bot aligns (or waits out maxTimeToWait), grabs, and the server marks it.
    ai::PickUpDefuser* pick = PickUpTask(taker);
    ASSERT_NE(pick, nullptr);
    LayDefuserBefore(taker, 2);
    // The grab takes the defuser from the client's world at once and sends "Remove"; the task
    // runs until it finds the defuser gone, and the server's mark follows.
    TaskStatus status = TaskStatus::Running;
    int ticks = 0;
    for (; ticks < 400 && status == TaskStatus::Running; ++ticks) {
        const bool there = defuser->gameObject().activeInHierarchy();
        status = Step(pick);
        if (status == TaskStatus::Running) {
            EXPECT_TRUE(there || defuser->gameObject().activeInHierarchy());
        }
    }
    EXPECT_EQ(status, TaskStatus::Failure) << "the task ends when the defuser is gone" << Tail();
    EXPECT_FALSE(defuser->gameObject().activeInHierarchy()) << "taken from the world";
    EXPECT_TRUE(RunUntil([&] { return taker.player->hasObjectiveUtility(); }, 40))
        << "the server made the bot the carrier" << Tail();
    EXPECT_EQ(Carriers(), 1);
    EXPECT_EQ(Step(pick), TaskStatus::Failure);

    // A second bot that reaches where the defuser lay finds it gone: it fails, nothing is sent.
    ai::PickUpDefuser* second = PickUpTask(late);
    ASSERT_NE(second, nullptr);
    LayDefuserBefore(late, 1);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(Step(second), TaskStatus::Failure) << "tick " << i;
    EXPECT_FALSE(late.player->hasObjectiveUtility());
    EXPECT_TRUE(taker.player->hasObjectiveUtility());
    EXPECT_EQ(Carriers(), 1);
    EXPECT_FALSE(log.Contains(weapons::AIWeaponController::kNoDefuserGadget));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
    EXPECT_EQ(log.Count(engine::LogType::Error), startErrors) << Tail();
}

// A take-up the server refuses (its sender is no attacker there): the grab has taken the
// defuser from the client's world at once, so the server's answer lays it back where the server
// holds it; nobody becomes carrier, and an attacker can take it up afterwards.
TEST_F(BotPickUp, ATakeUpTheServerRefusesLaysTheDefuserBackAndItCanBeTakenUpAfterwards) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_NO_FATAL_FAILURE(IntoTheDroppedDefuser());
    const int startErrors = log.Count(engine::LogType::Error);
    std::vector<Attacker> bots = AttackingBots();
    ASSERT_GE(bots.size(), 1u);
    const Attacker& taker = bots[0];
    auto* server = dynamic_cast<offline_server::OfflineGamemodeBase*>(Network()->localMatchClient()->GetOfflineServer());
    ASSERT_NE(server, nullptr);
    const MatchPlayerPtr counted = server->GetPlayer(taker.player->playerIDHash);
    ASSERT_NE(counted, nullptr);
    ASSERT_EQ(counted->playerIDHash, taker.player->playerIDHash);
    auto* classic = dynamic_cast<offline_server::IClassic*>(server);
    ASSERT_NE(classic, nullptr);
    const std::string objectiveId = classic->objectivePlaceableId();
    const auto heldByServer = [&] {
        std::vector<std::shared_ptr<NetworkedObject>> held;
        for (const auto& o : server->serverNetworkedObjects)
            if (o && o->objectID == objectiveId) held.push_back(o);
        return held;
    };
    ASSERT_EQ(heldByServer().size(), 1u);
    const Guid before = heldByServer()[0]->gameobjectID;

    // The bot starts its grab as attacker; before the grab sends "Remove", the server counts it
    // as a defender (the match player is the client's and the server's), so the call is refused.
    ASSERT_NE(Defuser(), nullptr);
    const engine::Ref<Grabbable> grab(Defuser()->GetComponent<Grabbable>());
    ASSERT_TRUE(grab);
    ai::PickUpDefuser* pick = PickUpTask(taker);
    ASSERT_NE(pick, nullptr);
    Frames(60, app_testing::kFrame);  // the bots come to rest
    LayDefuserBefore(taker, 2);
    TaskStatus status = TaskStatus::Running;
    for (int ticks = 0; ticks < 400 && status == TaskStatus::Running && !grab->grabInProgress(); ++ticks)
        status = Step(pick);
    ASSERT_TRUE(grab->grabInProgress()) << "the bot started its grab; task " << static_cast<int>(status)
                                         << " defuser active " << Defuser()->gameObject().activeInHierarchy() << Tail();
    counted->side = PlayerSide::Defender;
    ASSERT_TRUE(RunUntil([&] { return !grab || !grab->grabInProgress(); }, 40)) << "the grab sent \"Remove\"";
    Frames(2, app_testing::kFrame);
    counted->side = PlayerSide::Attacker;
    Frames(5, app_testing::kFrame);
    // The server still holds one dropped defuser, laid anew, and the client shows it there.
    const auto held = heldByServer();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_NE(held[0]->gameobjectID, before) << "the refused copy was replaced" << Tail();
    match::DefuserObject* back = Defuser();
    ASSERT_NE(back, nullptr) << Tail();
    EXPECT_TRUE(back->gameObject().activeInHierarchy()) << "the refusal lays the defuser back" << Tail();
    EXPECT_LT((back->transform().position() - held[0]->position).magnitude(), 0.01f);
    EXPECT_EQ(Carriers(), 0);
    EXPECT_FALSE(taker.player->hasObjectiveUtility());

    // Counted as attacker again, the bot takes the laid-back defuser up and becomes carrier.
    ai::PickUpDefuser* again = PickUpTask(taker);
    ASSERT_NE(again, nullptr);
    LayDefuserBefore(taker, 2);
    status = TaskStatus::Running;
    for (int ticks = 0; ticks < 400 && status == TaskStatus::Running; ++ticks) status = Step(again);
    EXPECT_TRUE(RunUntil([&] { return taker.player->hasObjectiveUtility(); }, 40)) << Tail();
    EXPECT_EQ(Carriers(), 1);
    EXPECT_TRUE(heldByServer().empty());
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
    EXPECT_EQ(log.Count(engine::LogType::Error), startErrors) << Tail();
}

// The carrier bot plants: its defuser utility's plant spawns the "defuser" for the bot's own
// player, so the server takes it as the carrier's plant (the bot is no longer the carrier, the
// round's clock restarts and every client hears of the plant). Spawned for the local player
// instead, who does not carry the defuser, it would be an ordinary object and no plant.
TEST_F(BotPickUp, ACarrierBotsPlantIsItsOwnSpawnAndTheServerTakesItAsThePlant) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_NO_FATAL_FAILURE(IntoTheDroppedDefuser());
    std::vector<Attacker> bots = AttackingBots();
    ASSERT_GE(bots.size(), 1u);
    const Attacker& taker = bots[0];
    ai::PickUpDefuser* pick = PickUpTask(taker);
    ASSERT_NE(pick, nullptr);
    Frames(60, app_testing::kFrame);  // the bots come to rest
    LayDefuserBefore(taker, 2);
    TaskStatus status = TaskStatus::Running;
    for (int ticks = 0; ticks < 400 && status == TaskStatus::Running; ++ticks) status = Step(pick);
    ASSERT_TRUE(RunUntil([&] { return taker.player->hasObjectiveUtility(); }, 40)) << "the bot carries" << Tail();
    auto* mode = dynamic_cast<match::BombDefuseGamemode*>(match::GameMode::instance());
    ASSERT_NE(mode, nullptr);
    ASSERT_FALSE(mode->isDefuserPlanted);

    // The plant at the end of the bot's defuser use (what its use routine calls).
    auto* wc = dynamic_cast<weapons::AIWeaponController*>(taker.entity->weaponController.get());
    ASSERT_NE(wc, nullptr);
    gadgets::EmpUtilities* plant = nullptr;
    for (const engine::Ref<Useable>& u : wc->allUseables)
        if (auto* e = dynamic_cast<gadgets::EmpUtilities*>(u.get()); e && e->utilitySide == PlayerSide::Attacker) plant = e;
    ASSERT_NE(plant, nullptr) << "the attacking bot owns the plant utility";
    plant->DefuserDeployed();
    EXPECT_TRUE(RunUntil([&] { return mode->isDefuserPlanted; }, 40)) << "the server took the plant" << Tail();
    EXPECT_FALSE(taker.player->hasObjectiveUtility()) << "the planted defuser is no longer carried";
    EXPECT_EQ(Carriers(), 0);
    // The planted defuser is the bot's networked object.
    bool owned = false;
    for (const auto& o : taker.player->attachedObjects) owned = owned || (o && o->objectID == "defuser");
    EXPECT_TRUE(owned) << "the spawn went out for the bot's player";
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
}

}  // namespace

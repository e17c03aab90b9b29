// The bot's operator controllable: the select that waits for the body, weapon changes on the
// client that runs the bot (third-person swap only while not in use, ids synchronised), state
// records on other clients, leaving a watched bot, and the arms following the camera.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/item_object.hpp"
#include "core/services/hit_services.hpp"
#include "weapons/weapon.hpp"
#include "engine/camera.hpp"
#include "net/replication/network_view.hpp"
#include "player/ai_operator_controller.hpp"
#include "player/operator_state_data.hpp"
#include "player/player_model_entity.hpp"
#include "player/player_world.hpp"
#include "weapons/weapon.hpp"

namespace {

using namespace player_world;
using engine::GameObject;

// Builds a bot by hand: an inactive entity that holds references, an active bot object with view,
// weapon controller and controllable, and two items it carries. Tests choose with RunHere()
// whether this client runs the bot, then call the controllable directly.
class AIOperatorTest : public PlayerWorldTest {
protected:
    void SetUp() override {
        PlayerWorldTest::SetUp();
        // The entity never wakes: it only carries the references the controllable reads.
        GameObject* entityHolder = GameObject::Create("BotEntity");
        entityHolder->SetActive(false);
        entity = entityHolder->AddComponent<PlayerEntity>();
        entity->isAI = true;
        arms = GameObject::Create("Arms");
        entity->playerArms = arms;
        GameObject* armsParent = GameObject::Create("ArmsParent");
        entity->armsParent = &armsParent->transform();

        bot = GameObject::Create("Bot");
        // Kept inactive while its components are added and linked, and switched on at the end of
        // SetUp, so that whatever they do on waking finds the references in place.
        bot->SetActive(false);
        view = bot->AddComponent<AINetworkView>();
        wc = bot->AddComponent<weapons::WeaponController>();
        ai = bot->AddComponent<AIOperatorController>();
        ai->aiView = view;
        ai->playerEntity = entity;
        ai->weaponController = wc;
        entity->operatorNetwork = ai;
        GameObject* camGo = GameObject::Create("BotCamera");
        // The camera hangs below the bot, and the false keeps its local pose instead of its world
        // pose.
        camGo->transform().SetParent(&bot->transform(), false);
        camera = camGo->AddComponent<engine::Camera>();
        back = GameObject::Create("BackAttach");
        wc->backAttach = &back->transform();
        rifle = Item("rifle");
        pistol = Item("pistol");
        // The ids in state records are looked up among these items; "knife", used further down, is
        // deliberately not one of them.
        wc->allUseables = {rifle, pistol};
        bot->SetActive(true);
    }
    // A held item with its catalogue identity and a third-person twin.
    Useable* Item(const std::string& id) {
        GameObject* go = GameObject::Create(id);
        auto* item = go->AddComponent<Useable>();
        auto identity = std::make_shared<ItemObject>();
        identity->SetItemId(id);
        item->identityType = identity;
        GameObject* tp = GameObject::Create(id + "TP");
        // Twins start hidden, so a twin that is shown later was switched on by the test or by the
        // code under test.
        tp->SetActive(false);
        item->linkedWeapon = tp->AddComponent<Weapon>();
        return item;
    }
    static std::shared_ptr<OperatorStateData> Record(const std::string& main, const std::string& off) {
        auto r = std::make_shared<OperatorStateData>();
        r->currentWeaponID = main;
        r->currentOffHandWeaponID = off;
        return r;
    }
    // The owner's id decides where the bot runs: "me" is this client and "p2" another one.
    void RunHere(bool here) { view->currentOwner = here ? "me" : "p2"; }
    bool TwinShown(Useable* item) const { return item->linkedWeapon->gameObject().activeSelf(); }

    PlayerEntity* entity = nullptr;
    GameObject* arms = nullptr;
    GameObject* bot = nullptr;
    GameObject* back = nullptr;
    AINetworkView* view = nullptr;
    weapons::WeaponController* wc = nullptr;
    AIOperatorController* ai = nullptr;
    engine::Camera* camera = nullptr;
    Useable* rifle = nullptr;
    Useable* pistol = nullptr;
};

TEST_F(AIOperatorTest, OnTheRunningClientAChangeWhileNotInUseSwapsTheTwinsAndSetsTheIds) {
    RunHere(true);
    rifle->linkedWeapon->gameObject().SetActive(true);
    // Set before the call because the off-hand id is taken from the weapon controller, not from
    // the arguments.
    wc->offHandUseable = pistol;
    // The arguments are the item being put away and the one being taken out: the rifle's twin
    // disappears and the pistol's appears.
    ai->SetCurrentUseable(rifle, pistol);
    EXPECT_FALSE(TwinShown(rifle));
    EXPECT_TRUE(TwinShown(pistol));
    EXPECT_EQ(ai->StateData()->currentWeaponID, "pistol");
    EXPECT_EQ(ai->StateData()->currentOffHandWeaponID, "pistol");

    // In use only the ids change.
    ai->SetCurrentlyUsed(true);
    wc->offHandUseable = nullptr;
    // The bot now changes back from pistol to rifle. The twins stay as the first change left them,
    // while the ids follow, and an empty off hand gives an empty id.
    ai->SetCurrentUseable(pistol, rifle);
    EXPECT_TRUE(TwinShown(pistol));
    EXPECT_FALSE(TwinShown(rifle));
    EXPECT_EQ(ai->StateData()->currentWeaponID, "rifle");
    EXPECT_EQ(ai->StateData()->currentOffHandWeaponID, "");
}

TEST_F(AIOperatorTest, ElsewhereAChangeDoesNothingAndAChangeToNothingIsLogged) {
    // With another client running the bot, neither the twin nor the stored id may move, since both
    // arrive from that client.
    RunHere(false);
    ai->SetCurrentUseable(rifle, pistol);
    EXPECT_FALSE(TwinShown(pistol));
    EXPECT_EQ(ai->StateData()->currentWeaponID, "");

    RunHere(true);
    // Clears earlier entries so that the single error counted below must come from the change to
    // nothing.
    log.Clear();
    ai->SetCurrentUseable(rifle, nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("The next weapon to switch to was null for bot: "));
    EXPECT_EQ(ai->StateData()->currentWeaponID, "");
}

TEST_F(AIOperatorTest, ARemoteRecordSelectsTheNamedItemsAndAnUnchangedOneOnlyRaisesTheEvent) {
    RunHere(false);
    int events = 0;
    engine::Delegate<std::shared_ptr<MatchPlayer>, const IControllerStateData*> count(
        [&](std::shared_ptr<MatchPlayer>, const IControllerStateData*) { ++events; });
    // The event is counted apart from the selection, because the cases below raise it even when
    // nothing held changes.
    ai->controllerUpdateState->AddListener(count);

    // The ids differ between the two records, so both named items are looked up and put in hand.
    ai->OnStateDataChanged(Record("", ""), Record("pistol", "rifle"));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(wc->currentUseable.get(), pistol);
    EXPECT_EQ(wc->offHandUseable.get(), rifle);

    // The stored record names a weapon and the ids did not change: only the event.
    ai->SetStateData(Record("pistol", "rifle"));
    // The hand is emptied on purpose: if the unchanged record were applied again, the pistol would
    // come back and be noticed.
    wc->currentUseable = nullptr;
    ai->OnStateDataChanged(Record("pistol", "rifle"), Record("pistol", "rifle"));
    EXPECT_EQ(events, 2);
    EXPECT_EQ(wc->currentUseable.get(), nullptr);

    // An item the bot does not carry leaves none in hand; an empty off-hand id keeps the off hand.
    ai->OnStateDataChanged(Record("pistol", "rifle"), Record("knife", ""));
    EXPECT_EQ(wc->currentUseable.get(), nullptr);
    EXPECT_EQ(wc->offHandUseable.get(), rifle);

    // Where the bot runs, a record changes nothing held.
    RunHere(true);
    // If this record were applied, the rifle would be in hand. The hand stays empty, yet the event
    // is still raised, for the fourth time.
    ai->OnStateDataChanged(Record("knife", ""), Record("rifle", ""));
    EXPECT_EQ(wc->currentUseable.get(), nullptr);
    EXPECT_EQ(events, 4);
}

TEST_F(AIOperatorTest, LeavingAWatchedBotKeepsTheWeaponControllerOnlyWhereTheBotRuns) {
    for (bool here : {true, false}) {
        SCOPED_TRACE(here);
        RunHere(here);
        // The state is set up again in each pass, because the call under test hides the item,
        // shows the back attachment and may disable the controller.
        wc->SetEnabled(true);
        back->SetActive(false);
        wc->currentUseable = rifle;
        rifle->gameObject().SetActive(true);
        ai->OnPlayerSpectateDeInitalize();
        EXPECT_FALSE(rifle->gameObject().activeSelf());
        EXPECT_TRUE(back->activeSelf());
        // Disabling the controller on the client that runs the bot would take the bot's own weapon
        // handling away, so there it must stay enabled.
        EXPECT_EQ(wc->enabled(), here);
    }
}

TEST_F(AIOperatorTest, AKnockedOutBotEnteredByASpectatorShowsNoArms) {
    arms->SetActive(true);
    ai->stanceState = StanceState::KnockedOut;
    // Disabled beforehand so that the routine's switching it on can be seen; the back attachment
    // and the arms likewise start in the opposite state.
    wc->SetEnabled(false);
    // No frame is stepped before the checks, so the routine has to do this work when it is
    // started, before its first wait.
    ai->StartRoutine(ai->OnPlayerSpectateInitialize());
    EXPECT_FALSE(arms->activeSelf());
    EXPECT_FALSE(back->activeSelf());
    EXPECT_TRUE(wc->enabled());
}

TEST_F(AIOperatorTest, TheSelectWaitsForTheBodyThenHidesIt) {
    // Started while the entity has no player model, so the routine must still be waiting after
    // five frames.
    auto handle = ai->StartRoutine(ai->Select(true));
    Frames(5);
    EXPECT_TRUE(handle.running());
    GameObject* body = GameObject::Create("Body");
    GameObject* limb = GameObject::Create("Limb");
    limb->transform().SetParent(&body->transform(), false);
    limb->SetLayer(3);
    // Setting this field is what releases the wait. The body is complete by then, with its limb
    // already on layer 3, so a layer change that went down to children would show.
    entity->playerModel = body;
    Frames(1);
    EXPECT_EQ(body->layer(), AIOperatorController::kHiddenBodyLayer);
    EXPECT_EQ(limb->layer(), 3);  // the root only
    // The hiding is done one frame after the body appears, but the routine may go on longer; the
    // run is bounded so that one that never ends fails the check below instead of hanging.
    runtime().RunUntil([&] { return !handle.running(); }, 30);
    EXPECT_FALSE(handle.running());
}

TEST_F(AIOperatorTest, TheArmsFollowTheCameraEveryFrame) {
    // The camera is turned locally under the bot, and one frame has to carry that rotation to the
    // arms' parent. The result is compared as an angle with a small tolerance, not component by
    // component.
    camera->transform().SetLocalRotation(engine::Quaternion::Euler(12, 30, 0));
    Frames(1);
    EXPECT_LT(engine::Quaternion::Angle(entity->armsParent->localRotation(), engine::Quaternion::Euler(12, 30, 0)), 1e-3f);
}

}  // namespace

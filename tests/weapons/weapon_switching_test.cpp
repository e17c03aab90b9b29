// Item switching: the timed protocol, the switch control's toggle-back, a request during the
// switch-in phase, the objective veto, the off-hand rules, the first draw, empty gadgets and
// the third-person mirroring of a remote copy.

#include <gtest/gtest.h>

#include "core/audio/animation_event_audio_proxy.hpp"
#include "core/services/fortify_services.hpp"
#include "held_items_fixture.hpp"
#include "net/replication/network_view.hpp"
#include "platform/audio_studio.hpp"
#include "player/operator_controller.hpp"
#include "player/operator_state_data.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace held_items;

// Adds nothing to its base and just gives these tests a suite name. The two numbers passed to Gun
// are the switch-out and the switch-in time in seconds, and frames are counted as 1/60 s, so
// Frames(6) is 0.1 s.
class WeaponSwitchingTest : public HeldItemsTest {};

// An objective carrier whose veto the test sets.
class TestObjective : public quelmark::gadgets::Gadget, public IObjectiveUtility {
public:
    // True from the start, so assigning this object to objectiveUseable is enough to put the veto
    // in force.
    bool carried = true;
    // False refuses the primary. A test can flip it in the middle of a run to lift the veto.
    bool primaryAllowed = false;
    bool hasObjective() const override { return carried; }
    bool allowPrimary() const override { return primaryAllowed; }
    void Drop() override {}
    const char* typeName() const override { return "TestObjective"; }
};

TEST_F(WeaponSwitchingTest, PrimaryToSecondaryTakesOneFramePlusBothTimesAndAnnouncesOnce) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary, 0.5f, 0.2f);
    Weapon* pistol = Gun("pistol", UseableAttribute::Secondary, 0.3f, 0.4f);
    Hold(rifle);
    ASSERT_EQ(wc->currentUseable.get(), rifle);
    std::vector<Useable*> switched;
    std::vector<std::pair<Useable*, Useable*>> started;
    // The listeners just record, so that the number of calls and their arguments can be checked
    // after the switch is over.
    engine::Delegate<Useable*> onSwitched([&](Useable* u) { switched.push_back(u); });
    engine::Delegate<Useable*, Useable*> onStarted([&](Useable* a, Useable* b) { started.push_back({a, b}); });
    wc->useableSwitched.AddListener(onSwitched);
    wc->useableSwitchedWithPrevious.AddListener(onStarted);
    // The control names no target; with the primary in hand it picks the secondary.
    wc->SwitchToUseableFromInput();
    EXPECT_TRUE(wc->IsSwitching());
    // About 0.017 + 0.5 + 0.4 = 0.917 s, with 0.025 s of tolerance. The rifle's 0.2 and the
    // pistol's 0.3 must not count, and since all four times differ, using the wrong one would miss
    // the window.
    const float took = RunSwitch();
    // One frame, the rifle's switch-out time and the pistol's switch-in time (to a frame).
    EXPECT_NEAR(took, 1.0f / 60 + 0.5f + 0.4f, 1.5f / 60);
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0], pistol);
    ASSERT_EQ(started.size(), 1u);
    // This event carries the old item first and the new one second.
    EXPECT_EQ(started[0].first, rifle);
    EXPECT_EQ(started[0].second, pistol);
    EXPECT_EQ(wc->currentUseable.get(), pistol);
    EXPECT_FALSE(rifle->gameObject().activeSelf());
    EXPECT_TRUE(pistol->gameObject().activeSelf());
    EXPECT_EQ(wc->previousMainUseable.get(), rifle);
}

// The melee control reaches the held item during a switch too (the item's own cooldown decides).
TEST_F(WeaponSwitchingTest, MeleeReachesTheHeldItemWhileASwitchRuns) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary, 0.5f, 0.2f);
    Gun("pistol", UseableAttribute::Secondary, 0.3f, 0.4f);
    Hold(rifle);
    int melees = 0;
    rifle->meleeEvent.AddListener([&] { ++melees; });
    wc->SwitchToUseableFromInput();
    // 0.05 s into a switch-out of 0.5 s, so the rifle is still the held item and must be the one
    // that gets the melee.
    Frames(3);
    ASSERT_TRUE(wc->IsSwitching());
    wc->MeleeInput();
    EXPECT_EQ(melees, 1);
}

TEST_F(WeaponSwitchingTest, SecondPressDuringSwitchOutKeepsTheOldItem) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary, 0.5f, 0.2f);
    Gun("pistol", UseableAttribute::Secondary, 0.3f, 0.4f);
    Hold(rifle);
    int switched = 0;
    engine::Delegate<Useable*> onSwitched([&](Useable*) { ++switched; });
    wc->useableSwitched.AddListener(onSwitched);
    wc->SwitchToUseableFromInput();
    // About 0.1 s of the rifle's 0.5 s switch-out has gone by, so the switch can still be taken
    // back.
    Frames(6);  // in the switch-out phase
    ASSERT_TRUE(wc->canBeCancelled);
    wc->SwitchToUseableFromInput();
    // Checked without running a frame: the second press ends the switch at once and also forgets
    // the pending item.
    EXPECT_FALSE(wc->IsSwitching()) << "the switch was cancelled";
    EXPECT_EQ(wc->nextUseable.get(), nullptr);
    // 1.5 s, longer than the whole switch of about 0.92 s. A routine that had survived the
    // cancelling would have drawn the pistol by now.
    Frames(90);
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    EXPECT_EQ(switched, 0);
}

// A request in the switch-in phase leaves the first routine running: the switch stays under
// way until the last routine ends, so the fire control never reaches a half-switched item.
TEST_F(WeaponSwitchingTest, RequestDuringSwitchInKeepsSwitchingUntilTheLastRoutineEnds) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary, 0.1f, 0.1f);
    Weapon* pistol = Gun("pistol", UseableAttribute::Secondary, 0.1f, 1.0f);
    Hold(rifle);
    int fired = 0;
    engine::Delegate<Useable*> onFire([&](Useable*) { ++fired; });
    // The ammo update stands in for a shot, so counting it tells whether Fire got through.
    wc->updateAmmo.AddListener(onFire);
    wc->SwitchUseable(pistol, false, false);
    Frames(12);  // one frame + 0.1 s: the pistol is switching in (1 s)
    ASSERT_EQ(wc->currentUseable.get(), pistol);
    // From the switch-in phase on, the running routine can no longer be cancelled, so the next
    // request starts a second one beside it.
    ASSERT_FALSE(wc->canBeCancelled);
    wc->SwitchUseable(rifle, false, false);  // 0.1 s out + 0.1 s in: ends before the pistol's routine
    int framesSwitching = 0;
    // The limit of 120 frames, or 2 s, stops the loop if the switch should hang; the check after
    // it then fails instead of the test running on forever.
    for (int i = 0; i < 120 && wc->IsSwitching(); ++i) {
        wc->Fire();
        Frames(1);
        ++framesSwitching;
    }
    EXPECT_EQ(fired, 0) << "no shot while any switch routine runs";
    // The pistol's routine lasts about 0.017 + 0.1 + 1.0 = 1.117 s, or 67 frames. Twelve had
    // passed before the second request, which leaves about 55. The rifle's routine alone would be
    // over after some 13, so a minimum of 50 tells the two apart.
    EXPECT_GE(framesSwitching, 50) << "switching lasted until the pistol's switch-in ended";
    EXPECT_FALSE(wc->IsSwitching());
    // The same call now fires once, which shows that the zero above came from the switch and not
    // from a gun unable to shoot.
    wc->Fire();
    EXPECT_EQ(fired, 1);
}

TEST_F(WeaponSwitchingTest, CarriedObjectiveRedirectsThePrimaryToTheSecondaryOrRefuses) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary);
    Weapon* pistol = Gun("pistol", UseableAttribute::Secondary);
    Weapon* knife = Gun("knife", UseableAttribute::Knife, 0, 0, ItemType::Melee);
    auto* objective = Item<TestObjective>("defuser");
    wc->objectiveUseable = objective;
    Hold(rifle);
    Hold(knife);
    // The veto does not simply block this request: from the knife it is turned into a switch to
    // the secondary.
    wc->SwitchUseable(rifle, false, false);
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), pistol) << "from the knife the primary lands on the secondary";
    // The pistol is already in hand, so the redirection has nowhere to go and the request is
    // dropped.
    wc->SwitchUseable(rifle, false, false);
    Frames(2);
    EXPECT_FALSE(wc->IsSwitching()) << "from the secondary the primary is refused at once";
    EXPECT_EQ(wc->currentUseable.get(), pistol);
    // The objective is asked again at each request, so changing the flag is enough and it need not
    // be assigned anew.
    objective->primaryAllowed = true;
    wc->SwitchUseable(rifle, false, false);
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), rifle);
}

TEST_F(WeaponSwitchingTest, PrimaryOffhandInTheOffHandIsPutAwayAndTheSecondaryHeld) {
    Weapon* shield = Gun("shield", UseableAttribute::PrimaryOffhand);
    Weapon* pistol = Gun("pistol", UseableAttribute::Secondary);
    Hold(shield);
    EXPECT_EQ(wc->offHandUseable.get(), shield) << "the first draw moves it to the off hand";
    EXPECT_EQ(wc->currentUseable.get(), pistol);
    // Both items are shown at this point: the shield in the off hand and the pistol in the main
    // hand.
    EXPECT_TRUE(shield->gameObject().activeSelf());
    // Asking for the item that is already in the off hand puts it away. The main hand keeps the
    // pistol throughout.
    wc->SwitchUseable(shield, false, false);
    RunSwitch();
    EXPECT_EQ(wc->offHandUseable.get(), nullptr);
    EXPECT_FALSE(shield->gameObject().activeSelf());
    EXPECT_EQ(wc->currentUseable.get(), pistol);
}

TEST_F(WeaponSwitchingTest, NothingHeldDrawsTheFirstPrimaryGunWithoutSwitchOutTime) {
    // Created before the rifle, so being first in line does not decide the draw; the primary must
    // win although the pistol came earlier.
    Gun("pistol", UseableAttribute::Secondary, 2, 0.25f, ItemType::Secondary);
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary, 2, 0.5f, ItemType::Primary);
    // A null target with empty hands leaves the choice of item to the controller.
    wc->SwitchUseable(nullptr, false, false);
    const float took = RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    // About 0.017 + 0.5 = 0.517 s. Both guns have a switch-out time of 2 s, so counting it by
    // mistake would land far outside the tolerance.
    EXPECT_NEAR(took, 1.0f / 60 + 0.5f, 1.5f / 60) << "no switch-out time on the first draw";
}

TEST_F(WeaponSwitchingTest, EmptyGadgetIsRefusedWithTheNotice) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary);
    // The 0 leaves the gadget without any uses; the defuser below gets the same count but is of a
    // utility type.
    auto* charge = Item<quelmark::gadgets::Gadget>("charge", 0);
    auto* defuser = Item<quelmark::gadgets::UtilityUseable>("defuser", 0);
    Hold(rifle);
    EXPECT_FALSE(wc->CanSwitchToGadget(charge));
    // The question has a side effect: a refusal also sets the notice, which is the fixed text
    // followed by the gadget's name.
    EXPECT_EQ(wc->lastNotice, std::string(WeaponController::kNoAmmoText) + " charge");
    // A direct request goes through the same refusal, so no switch starts even for a moment.
    wc->SwitchUseable(charge, false, false);
    EXPECT_FALSE(wc->IsSwitching());
    EXPECT_TRUE(wc->CanSwitchToGadget(defuser)) << "a utility is never refused";
    // Neither an empty target nor a gun falls under the rule for empty gadgets.
    EXPECT_TRUE(wc->CanSwitchToGadget(nullptr));
    EXPECT_TRUE(wc->CanSwitchToGadget(rifle));
}

TEST_F(WeaponSwitchingTest, RequestsNeedControlAndAPermittingStance) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary);
    Weapon* pistol = Gun("pistol", UseableAttribute::Secondary);
    Hold(rifle);
    // Each step below breaks one condition and mends it before the next, so every refusal has a
    // single cause.
    wc->mine = false;
    wc->SwitchUseable(pistol, false, false);
    EXPECT_FALSE(wc->IsSwitching()) << "neither controlled here nor spectated";
    wc->mine = true;
    // NONE still permits standing. It stays set to the end of the test, and the last request
    // succeeds once the player stands.
    pistol->stanceAllowance = StanceAllowance::NONE;
    mc->m_stanceState = StanceState::Crouch;
    wc->SwitchUseable(pistol, false, false);
    EXPECT_FALSE(wc->IsSwitching()) << "standing only";
    mc->m_stanceState = StanceState::Stand;
    wc->isFortifying = true;
    wc->SwitchUseable(pistol, false, false);
    EXPECT_FALSE(wc->IsSwitching());
    wc->isFortifying = false;
    // The very request that was refused before now starts a switch, which shows that the
    // conditions above were what held it back.
    wc->SwitchUseable(pistol, false, false);
    EXPECT_TRUE(wc->IsSwitching());
}

TEST_F(WeaponSwitchingTest, KnifeHoldTogglesBackDuringTheSwitch) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary, 0.5f, 0.1f);
    Weapon* knife = Gun("knife", UseableAttribute::Knife, 0.1f, 0.1f, ItemType::Melee);
    Hold(rifle);
    wc->SwitchToKnife();
    ASSERT_TRUE(wc->IsSwitching());
    Frames(3);
    // The second call does not start a new switch; it cancels the one under way, just as a second
    // press of the switch control does.
    wc->SwitchToKnife();  // again while switching toward the knife
    EXPECT_FALSE(wc->IsSwitching());
    // 1 s, more than the 0.017 + 0.5 + 0.1 s the full switch would need, so a leftover routine
    // would have drawn the knife.
    Frames(60);
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    // A cancelled attempt must leave nothing behind that blocks the next one.
    wc->SwitchToKnife();
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), knife);
}

TEST_F(WeaponSwitchingTest, DisablingDuringASwitchEndsIt) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary, 0.5f, 0.5f);
    Gun("pistol", UseableAttribute::Secondary, 0.5f, 0.5f);
    Hold(rifle);
    wc->SwitchToUseableFromInput();
    Frames(3);
    // The switching state has to be cleared by the disabling itself, as no frame runs before the
    // check. If it stayed set, Fire would remain blocked.
    wc->SetEnabled(false);
    EXPECT_FALSE(wc->IsSwitching());
}

TEST_F(WeaponSwitchingTest, UtilityByTypeIsRememberedAndUsedOnceInHand) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary);
    Hold(rifle);
    // Must exist before the call below in order to catch its message.
    testing_support::LogCapture log;
    wc->SwitchToUtilityGadget<quelmark::gadgets::EmpUtilities>();
    EXPECT_TRUE(log.Contains("Utility Gadget called but the player does not have any to choose from"));
    auto* defuser = Item<quelmark::gadgets::EmpUtilities>("defuser");
    // The player's utilities are looked up by type in this list, so the new item is entered here
    // by hand.
    wc->utilities.emplace_back(defuser);
    EXPECT_EQ(wc->GetUtilityGadget<quelmark::gadgets::EmpUtilities>(), defuser);
    wc->SwitchToUtilityGadget<quelmark::gadgets::EmpUtilities>();
    // The cache is filled by the request itself, before the switch has run.
    EXPECT_EQ(wc->empdefuserUseableCache.get(), defuser);
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), defuser);
}

// ---------------------------------------------------------------- remote copies

TEST_F(WeaponSwitchingTest, RemoteCopyWithAnUnknownIdKeepsItsItemAndLogs) {
    // Makes this controller the copy of a player who is controlled elsewhere.
    wc->mine = false;
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary);
    auto* twinObject = engine::GameObject::Create("rifle tp");
    auto* twin = twinObject->AddComponent<Weapon>();
    twin->identityType = rifle->identityType;
    twin->isATPWeapon = true;
    // The first-person item leads to its third-person twin through this link, and both share one
    // identity.
    rifle->linkedWeapon = twin;
    wc->SetCurrentThirdPersonWeapon(twin);
    wc->currentThirdPersonID = "rifle";
    testing_support::LogCapture log;
    wc->WeaponSwitchOut();  // the operator's record names no item this copy carries
    EXPECT_TRUE(log.Contains("Third person model tried switching to a weapon ID:  they don't have"));
    // A failed lookup must not leave the copy with empty hands: the twin that was shown stays
    // current and visible.
    EXPECT_EQ(wc->currentThirdPersonWeapon(), twin);
    EXPECT_TRUE(twinObject->activeSelf());
}

TEST_F(WeaponSwitchingTest, ThrowableWithAPlacedChargeDetonatesInsteadOfDrawing) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary);
    auto* grenade = Item<quelmark::gadgets::ThrowableGadget>("charge", 2);
    wc->assaultGrenades.emplace_back(grenade);
    Hold(rifle);
    auto* placed = engine::GameObject::Create("placed charge")->AddComponent<held_items::TestPlaceable>();
    // The shared identity ties the placed charge to the grenade; the control compares charges with
    // the item it would draw.
    placed->WepGadgetId = grenade->identityType;
    wc->placedUseableGadgets.emplace_back(placed);
    // With a charge out, the control triggers it and starts no switch, so the rifle stays in hand.
    wc->SwitchToGrenades();
    EXPECT_EQ(wc->useGadgetCalls, 1);
    EXPECT_FALSE(wc->IsSwitching());
    // An empty list stands for a charge that is gone, and the same control then draws the grenade.
    wc->placedUseableGadgets.clear();
    wc->SwitchToGrenades();
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), grenade);
    // Held and idle: a placed charge is still detonated; without one the control does nothing.
    wc->placedUseableGadgets.emplace_back(placed);
    wc->SwitchToGrenades();
    EXPECT_EQ(wc->useGadgetCalls, 2);
    wc->placedUseableGadgets.clear();
    wc->SwitchToGrenades();
    // Still 2: one call while the rifle was held, one with the grenade in hand, and none for this
    // last press.
    EXPECT_EQ(wc->useGadgetCalls, 2);
    EXPECT_FALSE(wc->IsSwitching());
    EXPECT_EQ(wc->currentUseable.get(), grenade);
}

TEST_F(WeaponSwitchingTest, HeldAbilityWithAPlacedChargeDetonatesIt) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary);
    auto* ability = Item<quelmark::gadgets::ThrowableGadget>("ability", 2);
    wc->abilities.emplace_back(ability);
    Hold(rifle);
    Hold(ability);
    ASSERT_EQ(wc->currentUseable.get(), ability);
    auto* placed = engine::GameObject::Create("placed ability")->AddComponent<held_items::TestPlaceable>();
    placed->WepGadgetId = ability->identityType;
    // Charges placed by abilities have a list of their own, apart from the one used for grenades.
    wc->placedUseableAbilityGadgets.emplace_back(placed);
    wc->SwitchToAbility();
    EXPECT_EQ(wc->useGadgetCalls, 1);
    wc->placedUseableAbilityGadgets.clear();
    // The ability is already in hand and has no charge out, so the press neither detonates nor
    // starts a switch.
    wc->SwitchToAbility();
    EXPECT_EQ(wc->useGadgetCalls, 1) << "held in the main hand without a charge: nothing";
    EXPECT_FALSE(wc->IsSwitching());
}

// The copy of another player shows the twin of the synchronised item.
TEST_F(WeaponSwitchingTest, RemoteCopyShowsTheTwinOfTheSynchronisedItem) {
    wc->mine = false;
    auto* opObject = engine::GameObject::Create("operator controller");
    // The controller is needed here just to hold the state data that names the synchronised item.
    opObject->SetActive(false);
    auto* oc = opObject->AddComponent<player::OperatorController>();
    entity->operatorNetwork = oc;
    auto* back = engine::GameObject::Create("back");
    wc->backAttach = &back->transform();
    // Makes a hidden third-person weapon with the identity of the given item and links the two. It
    // starts inactive, so finding it active later proves that the switch turned it on.
    auto twinOf = [&](Useable* fp) {
        auto* twin = engine::GameObject::Create(fp->entityName + " tp")->AddComponent<Weapon>();
        twin->identityType = fp->identityType;
        twin->isATPWeapon = true;
        twin->gameObject().SetActive(false);
        fp->linkedWeapon = twin;
        return twin;
    };
    Weapon* rifleTwin = twinOf(Gun("rifle", UseableAttribute::Primary));
    Weapon* pistolTwin = twinOf(Gun("pistol", UseableAttribute::Secondary, 0, 0, ItemType::Secondary));
    // The state names an item by its id; the copy finds its own item with that id and then shows
    // the linked twin.
    oc->StateData()->currentWeaponID = "pistol";
    wc->WeaponSwitchOut();
    EXPECT_EQ(wc->currentThirdPersonWeapon(), pistolTwin);
    EXPECT_EQ(wc->currentThirdPersonID, "pistol");
    EXPECT_TRUE(pistolTwin->gameObject().activeSelf());
    // The second change checks the other half of the work: the twin shown so far has to be hidden
    // as well.
    oc->StateData()->currentWeaponID = "rifle";
    wc->WeaponSwitchOut();
    EXPECT_EQ(wc->currentThirdPersonWeapon(), rifleTwin);
    EXPECT_FALSE(pistolTwin->gameObject().activeSelf());
    EXPECT_TRUE(rifleTwin->gameObject().activeSelf());
}

// The held item hides its prompt kinds; an item that asks for it refreshes the prompts at once.
TEST_F(WeaponSwitchingTest, TheHeldItemSetsTheHiddenPromptsAndRefreshesThemWhenItAsks) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary);
    Weapon* pistol = Gun("pistol", UseableAttribute::Secondary);
    auto* popups = op->AddComponent<PopupController>();
    entity->popupController = popups;
    // The kinds are bits of one mask. They are joined as int32_t and cast back to PopupType.
    rifle->disabledPopups = PopupType(static_cast<int32_t>(PopupType::Grapple) | static_cast<int32_t>(PopupType::Pickup));
    rifle->forcePopupUpdate = true;
    pistol->disabledPopups = PopupType::Revive;
    pistol->forcePopupUpdate = false;
    Hold(rifle);
    EXPECT_EQ(popups->disabledPopups, rifle->disabledPopups);
    EXPECT_EQ(popups->forcedUpdates, 1);
    Hold(pistol);
    // The pistol's mask replaces the rifle's and is not added to it, so Grapple and Pickup are no
    // longer hidden.
    EXPECT_EQ(popups->disabledPopups, PopupType::Revive);
    EXPECT_EQ(popups->forcedUpdates, 1) << "the pistol does not ask for a refresh";
}

// The shown twin's sounds and bot view: its audio proxy becomes the holder's third-person proxy, so names
// other than "Fire" play on it.
TEST_F(WeaponSwitchingTest, RemoteCopyPlaysTheShownTwinsSoundsThroughItsProxy) {
    wc->mine = false;
    auto* opObject = engine::GameObject::Create("operator controller");
    opObject->SetActive(false);
    auto* oc = opObject->AddComponent<player::OperatorController>();
    entity->operatorNetwork = oc;
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary);
    auto* twin = engine::GameObject::Create("rifle tp")->AddComponent<Weapon>();
    twin->identityType = rifle->identityType;
    twin->isATPWeapon = true;
    rifle->linkedWeapon = twin;
    auto* proxy = twin->gameObject().AddComponent<AnimationEventAudioProxy>();
    // The proxy translates the name of an animation event into the path of the sound to play.
    proxy->eventMapping["Reload"] = "event:/guns/rifle/reload";
    twin->audioProxy = proxy;
    // A bot operator's view reaches the twin that has none of its own.
    auto* botObject = engine::GameObject::Create("bot view");
    botObject->SetActive(false);
    auto* botView = botObject->AddComponent<AINetworkView>();
    // The operator's view is set before the switch, because WeaponSwitchOut is what hands it on to
    // the twin.
    entity->view = botView;
    oc->StateData()->currentWeaponID = "rifle";
    wc->WeaponSwitchOut();
    EXPECT_EQ(twin->aiNetworkView.get(), botView);
    EXPECT_EQ(wc->thidPersonAudioProxy.get(), proxy);
    platform::RecordingAudioService* audio = &platform::UseRecordingAudio();
    // Drops whatever was recorded earlier, so that the one sound counted below comes from the call
    // that follows.
    audio->Clear();
    wc->PlayTPGunSound("Reload");
    // An assertion, since the next line reads the first entry and must not run on an empty list.
    ASSERT_EQ(audio->oneShots().size(), 1u);
    EXPECT_EQ(audio->oneShots()[0].eventPath, "event:/guns/rifle/reload");
}

}  // namespace

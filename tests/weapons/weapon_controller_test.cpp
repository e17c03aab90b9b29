// The item holder's wiring: its entity, the stance check, the per-frame queries, fire, the
// input bindings over enable cycles with the melee tap and hold, and the desktop knife key.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input.hpp"
#include "held_items_fixture.hpp"
#include "net/replication/network_view.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace held_items;
using quelmark::StanceState;

// The base fixture supplies an operator object that carries both the holder `wc` and its `entity`.
// Tests make guns with Gun, put one in the hands with Hold and then read the holder's state or
// count its events. Switching takes time, so a test that starts a switch calls RunSwitch before it
// expects the new item in currentUseable.
class WeaponControllerTest : public HeldItemsTest {};

// The operator entity links itself into the holder on its object, and the holder reaches the
// entity back through that link.
TEST_F(WeaponControllerTest, TheOperatorOnTheSameObjectBecomesTheHoldersEntity) {
    EXPECT_EQ(wc->playerEntity(), entity);
    EXPECT_EQ(entity->weaponController.get(), wc);
    EXPECT_FALSE(wc->IsReloading() || wc->IsSwitching() || wc->isFortifying);
    EXPECT_EQ(wc->rootPosition.get(), &wc->transform()) << "the hand root defaults to the own transform";
}

TEST_F(WeaponControllerTest, StanceAllowanceTable) {
    Weapon* gun = Gun("rifle", UseableAttribute::Primary);
    struct Row {
        StanceAllowance allowance;
        bool stand, crouch, prone, grapple;
    };
    // Standing is allowed in each row, even for NONE, so an item can always be used from the plain
    // stance. The last row casts 9 into the enum and expects the same answers as ALL, which means
    // an unlisted value permits rather than blocks.
    const Row rows[] = {
        {StanceAllowance::ALL, true, true, true, true},
        {StanceAllowance::NONE, true, false, false, false},
        {StanceAllowance::PRONE, true, false, true, false},
        {StanceAllowance::GRAPPLE, true, false, false, true},
        {StanceAllowance::CROUCH, true, true, false, false},
        {StanceAllowance::PRONEGRAPPLE, true, false, true, true},
        {static_cast<StanceAllowance>(9), true, true, true, true},
    };
    for (const Row& r : rows) {
        gun->stanceAllowance = r.allowance;
        // Grappling is passed as a flag apart from the stance. The grapple column is checked with
        // the stance left at Stand, so for NONE the same stance gives true without the flag and
        // false with it.
        auto check = [&](StanceState s, bool grappling) {
            mc->m_stanceState = s;
            mc->isGrappling = grappling;
            return wc->PlayerStanceCheck(gun);
        };
        const int a = static_cast<int>(r.allowance);
        EXPECT_EQ(check(StanceState::Stand, false), r.stand) << a;
        EXPECT_EQ(check(StanceState::Crouch, false), r.crouch) << a;
        EXPECT_EQ(check(StanceState::Prone, false), r.prone) << a;
        EXPECT_EQ(check(StanceState::Stand, true), r.grapple) << a;
    }
}

TEST_F(WeaponControllerTest, QueriesWithNothingAndWithAnItemHeld) {
    // With empty hands the queries give neutral answers: a speed factor of 1 and false for the
    // rest. IsEmpty is false too, so "nothing held" must not be read as "out of rounds".
    EXPECT_FLOAT_EQ(wc->MovementModifier(), 1);
    EXPECT_FALSE(wc->RunningDisabled());
    EXPECT_FALSE(wc->MovementDisabled());
    EXPECT_FALSE(wc->IsEmpty());
    EXPECT_FALSE(wc->IsReloading());
    EXPECT_FALSE(wc->UseableIsPrepared());
    Weapon* gun = Gun("rifle", UseableAttribute::Primary);
    gun->movementSpeedModifier = 0.8f;
    gun->disableRun = true;
    gun->isReloading = true;
    Hold(gun);
    EXPECT_FLOAT_EQ(wc->MovementModifier(), 0.8f);
    EXPECT_TRUE(wc->RunningDisabled());
    EXPECT_TRUE(wc->IsReloading());
    EXPECT_FALSE(wc->IsEmpty());
    gun->SetCurrentAmmoInClip(0);
    EXPECT_TRUE(wc->IsEmpty());
}

TEST_F(WeaponControllerTest, FireReachesTheHeldItemOnlyWhenAllowed) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary, 0.2f, 0.2f);
    Gun("pistol", UseableAttribute::Secondary, 0.2f, 0.2f);
    int updates = 0;
    engine::Delegate<Useable*> onAmmo([&](Useable*) { ++updates; });
    wc->updateAmmo.AddListener(onAmmo);
    wc->Fire();
    EXPECT_EQ(updates, 0) << "nothing held";
    Hold(rifle);
    wc->Fire();
    EXPECT_EQ(updates, 1);
    // The count stays at 1 because the switch has begun but not finished; RunSwitch below
    // completes it, so that the later refusals have another cause.
    wc->SwitchToUseableFromInput();
    wc->Fire();
    EXPECT_EQ(updates, 1) << "during a switch";
    RunSwitch();
    // Each blocking condition is tried alone: isFortifying is cleared again before `mine` is. A
    // shot let through by either one would raise the count to 2.
    wc->isFortifying = true;
    wc->Fire();
    wc->isFortifying = false;
    wc->mine = false;
    wc->Fire();
    EXPECT_EQ(updates, 1);
}

// Subscribing and unsubscribing are symmetric over enable cycles: one tap swings once, and a
// hold of the knife time switches to the knife instead of swinging.
TEST_F(WeaponControllerTest, MeleeTapSwingsAndHoldSwitchesToTheKnifeOverEnableCycles) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary);
    Weapon* knife = Gun("knife", UseableAttribute::Knife, 0, 0, ItemType::Melee);
    Hold(rifle);
    auto* inputObject = engine::GameObject::Create("inputs");
    inputObject->SetActive(false);
    auto* inputs = inputObject->AddComponent<OperatorInputsComponent>();
    entity->input = inputs;
    // Cycles 0 and 1 subscribe and unsubscribe, cycle 2 only subscribes, so one subscription
    // should remain. A handler left over from an earlier cycle would make the single tap below
    // count more than one swing.
    for (int cycle = 0; cycle < 3; ++cycle) {
        wc->SubscribeToInputs(inputs);
        if (cycle < 2) wc->UnSubscribeFromInputs(inputs);
    }
    int swings = 0;
    engine::Delegate<> onSwing([&] { ++swings; });
    wc->meleeSwing.AddListener(onSwing);
    // A press held for `seconds`: the press, then one held call per fixed step.
    auto hold = [&](float seconds) {
        const float step = engine::Time::fixedDeltaTime();
        inputs->melee.SetPressed(true);
        // Rounding keeps a quotient such as 9.9999 from losing a step, and the extra call makes
        // sure the held time is reached. With a step of 0.02 s, for example, 0.2 s gives 10 + 1 =
        // 11 calls.
        const int calls = static_cast<int>(std::lround(seconds / step)) + 1;
        for (int i = 0; i < calls; ++i) inputs->melee.SetPressed(true);
    };
    hold(0.2f);
    inputs->melee.SetPressed(false);
    EXPECT_EQ(swings, 1) << "a tap shorter than the knife time swings once";
    EXPECT_FALSE(wc->IsSwitching());
    hold(0.25f);
    EXPECT_TRUE(wc->IsSwitching()) << "the hold switches to the knife";
    inputs->melee.SetPressed(false);
    EXPECT_EQ(swings, 1) << "no swing on the release after the hold";
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), knife);
    wc->UnSubscribeFromInputs(inputs);
    hold(1);
    inputs->melee.SetPressed(false);
    EXPECT_EQ(swings, 1);
}

TEST_F(WeaponControllerTest, TheMKeySwitchesToTheKnife) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary);
    Weapon* knife = Gun("knife", UseableAttribute::Knife, 0, 0, ItemType::Melee);
    Hold(rifle);
    // The key is injected before the frame that reads it. That one frame only starts the switch;
    // the knife is in hand after RunSwitch.
    engine::InputInjector::KeyPress(engine::KeyCode::M);
    Frames(1);
    EXPECT_TRUE(wc->IsSwitching());
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), knife);
}

TEST_F(WeaponControllerTest, MissingSelectionIsLoggedOnlyWithAMatchPlayer) {
    auto* v = op->AddComponent<NetworkView>();
    // The table exists but is empty, so the selection is absent without the data itself being
    // null. The null case follows at the end.
    v->instantiationData = std::make_shared<NetworkHashtable>();
    testing_support::LogCapture log;
    EXPECT_EQ(wc->currentSelection(), nullptr);
    EXPECT_EQ(log.CountSubstring("didn't have a selection assigned"), 0);
    v->_currentPlayerCached = std::make_shared<MatchPlayer>("p1", "Ann", false);
    EXPECT_EQ(wc->currentSelection(), nullptr);
    EXPECT_TRUE(log.Contains("Player Ann didn't have a selection assigned!"));
    // Without any instantiation data the same error is logged.
    log.Clear();
    // Null data must lead to the same null result and message as an empty table. The log was
    // cleared just before, so a match here cannot come from the earlier call.
    v->instantiationData = nullptr;
    EXPECT_EQ(wc->currentSelection(), nullptr);
    EXPECT_TRUE(log.Contains("Player Ann didn't have a selection assigned!"));
}

TEST_F(WeaponControllerTest, DeathForgetsPlacedObjectsWithoutTouchingThem) {
    auto* placed = engine::GameObject::Create("charge")->AddComponent<held_items::TestPlaceable>();
    wc->placedUseableGadgets.emplace_back(placed);
    wc->placedUseableAbilityGadgets.emplace_back(placed);
    wc->OnDeath();
    EXPECT_TRUE(wc->placedUseableGadgets.empty());
    EXPECT_TRUE(wc->placedUseableAbilityGadgets.empty());
    // engine::Destroy takes effect as a frame runs, so a destruction requested by OnDeath would
    // show only after this step. The Ref below would then test false.
    Frames(1);
    EXPECT_TRUE(engine::Ref<Placeable>(placed));
}

// The hit presentation reaches the holder through the operator's face, below the weapons.
TEST_F(WeaponControllerTest, TheHitPresentationReadsTheHolderThroughItsFace) {
    Weapon* rifle = Gun("rifle", UseableAttribute::Primary);
    Hold(rifle);
    // The operator's interface hands out the component under a type that does not expose the held
    // item, so the caller must ask for IHeldItemHolder with dynamic_cast and be ready for null.
    auto* holder = dynamic_cast<IHeldItemHolder*>(static_cast<IOperatorEntity*>(entity)->weaponControllerComponent());
    ASSERT_EQ(holder, static_cast<IHeldItemHolder*>(wc));
    EXPECT_EQ(holder->heldItem(), rifle);
    EXPECT_EQ(holder->thirdPersonHeldItem(), nullptr);
    // Two third-person calls against one first-person call: the unequal counts would reveal calls
    // that were forwarded to the wrong side.
    holder->PlayTPGunSound("Fire");
    holder->PlayTPGunSound("Fire");
    holder->PlayFPGunSound("Fire");
    EXPECT_EQ(wc->thirdPersonGunSounds, 2);
    EXPECT_EQ(wc->firstPersonGunSounds, 1);
}

}  // namespace

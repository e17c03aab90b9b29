/*
 * Checks how held items behave, from ammunition, stances and events up to gadgets with timed use,
 * by calling an item's public actions and then reading its counters, flags and raised events. Most
 * of the tests build their objects in code through small helpers, while one group spawns prefabs
 * and catalogue entries from the asset folder and checks the authored values. Timed behaviour
 * advances only when a test runs frames, so the order of calls and the frame counts are part of
 * what is checked. Assets, pools, services and global events outlive a single item, so fixtures
 * that touch assets reset them on both sides of a test, and global listeners are removed by hand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_assets.hpp"
#include "backend/item_model.hpp"
#include "core/pooling.hpp"
#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/ik.hpp"
#include "engine/override_controller.hpp"
#include "engine/prefab.hpp"
#include "weapons/attachment_entity.hpp"
#include "player/controllers.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "player/player_types.hpp"
#include "support/engine_fixture.hpp"
#include "gadgets/fortification/fortification_useable.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/throwables/throwable_gadgets.hpp"
#include "gadgets/utilities/utility_gadgets.hpp"
#include "weapons/useable.hpp"
#include "weapons/weapon.hpp"

namespace {

using namespace quelmark;

// Player types are registered before a test body runs, because the operator helper adds player
// components. An item made here has no owner until a test sets playerEntity, and several tests
// rely on that ownerless start.
class UseableTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        player::RegisterPlayerTypes();
    }
    // A plain item on its own object.
    template <class T = quelmark::gadgets::Gadget>
    T* Item(const std::string& name = "item") {
        // A new object per call keeps ammunition, flags and listeners from carrying over between
        // the cases of one test.
        return engine::GameObject::Create(name)->AddComponent<T>();
    }
    // An operator with a movement controller and a body model with its upper-body IK.
    player::PlayerEntity* Operator() {
        auto* go = engine::GameObject::Create("operator");
        auto* entity = go->AddComponent<player::PlayerEntity>();
        entity->movementController = go->AddComponent<player::MovementController>();
        auto* body = engine::GameObject::Create("body");
        auto* model = body->AddComponent<player::PlayerModelEntity>();
        model->ikHandler = body->AddComponent<player::UpperIKRotation>();
        // The solver sits on the same body as the IK handler and starts disabled. The Initialize
        // test needs it, since it asserts that the handler's aimIK() is not null.
        body->AddComponent<engine::AimSolver>()->SetEnabled(false);
        entity->playerModelEntity = model;
        return entity;
    }
};

// ---------------------------------------------------------------- ammunition

TEST_F(UseableTest, AmmunitionWritesClampAndCapacityWritesRefillOnlyWhenChanged) {
    // The action changes one value, but both counters are stated, so a write that leaks into the
    // other counter fails too. For example, a clip capacity going from 30 to 25 must give clip 25
    // and leave the total at 50.
    struct Case {
        const char* what;
        std::function<void(Useable&)> act;
        float clip, total;
    };
    // Every case starts from capacities 30 / 90 with 10 / 50 left.
    const std::vector<Case> cases = {
        {"equal clip capacity", [](Useable& u) { u.SetMaxAmmoInClip(30); }, 10, 50},
        {"new clip capacity", [](Useable& u) { u.SetMaxAmmoInClip(25); }, 25, 50},
        {"equal total capacity", [](Useable& u) { u.SetMaxAmmoInTotal(90); }, 10, 50},
        {"new total capacity", [](Useable& u) { u.SetMaxAmmoInTotal(120); }, 10, 120},
        {"clip below zero", [](Useable& u) { u.SetCurrentAmmoInClip(-3); }, 0, 50},
        {"clip above capacity", [](Useable& u) { u.SetCurrentAmmoInClip(40); }, 30, 50},
        {"clip fraction kept", [](Useable& u) { u.SetCurrentAmmoInClip(12.5f); }, 12.5f, 50},
        {"total below zero", [](Useable& u) { u.SetCurrentAmmo(-1); }, 10, 0},
        {"total above capacity", [](Useable& u) { u.SetCurrentAmmo(91); }, 10, 90},
    };
    // Capacities are set before the remaining rounds. A changed capacity refills its counter, so
    // the opposite order would wipe out the 10 and 50 that the cases start from.
    for (const Case& c : cases) {
        auto* item = Item();
        item->SetMaxAmmoInClip(30);
        item->SetMaxAmmoInTotal(90);
        // The clip is full without a separate write: moving the capacity to 30 did the refill, and
        // setting the total capacity afterwards left it alone.
        EXPECT_FLOAT_EQ(item->currentAmmoInClip(), 30) << c.what;
        item->SetCurrentAmmoInClip(10);
        item->SetCurrentAmmo(50);
        c.act(*item);
        EXPECT_FLOAT_EQ(item->currentAmmoInClip(), c.clip) << c.what;
        EXPECT_FLOAT_EQ(item->currentAmmo(), c.total) << c.what;
    }
}

// Turning pooling on is what resets the gun; turning it off leaves it as it was. A pooled gun
// therefore goes to its next user with 30 and 90 rounds instead of the 3 and 7 left here.
TEST_F(UseableTest, MakingAGunPoolableRefillsItAndClearsBothReloadFlags) {
    auto* gun = Item<Weapon>("gun");
    gun->SetMaxAmmoInClip(30);
    gun->SetMaxAmmoInTotal(90);
    gun->SetCurrentAmmoInClip(3);
    gun->SetCurrentAmmo(7);
    // The field isReloading and the state behind reloading() are separate, so both are raised here
    // and both have to be checked after the reset.
    gun->isReloading = true;
    gun->SetReloading(true);
    gun->SetAllowPooling(false);
    EXPECT_FLOAT_EQ(gun->currentAmmoInClip(), 3);  // not poolable: nothing changes
    gun->SetAllowPooling(true);
    EXPECT_FLOAT_EQ(gun->currentAmmoInClip(), 30);
    EXPECT_FLOAT_EQ(gun->currentAmmo(), 90);
    EXPECT_FALSE(gun->isReloading);
    EXPECT_FALSE(gun->reloading());
    EXPECT_TRUE(gun->allowPooling());
}

// ---------------------------------------------------------------- stances

TEST_F(UseableTest, StanceAllowanceTable) {
    using S = StanceState;
    // Columns: standing, crouched, prone, grappling (standing).
    struct Row {
        StanceAllowance allowance;
        bool stand, crouch, prone, grapple;
    };
    // Standing is allowed in each row, even NONE. The last column is a separate permission: CROUCH
    // lets a standing operator use the item but refuses one who is standing and grappling.
    const Row rows[] = {
        {StanceAllowance::ALL, true, true, true, true},
        {StanceAllowance::NONE, true, false, false, false},
        {StanceAllowance::PRONE, true, false, true, false},
        {StanceAllowance::GRAPPLE, true, false, false, true},
        {StanceAllowance::CROUCH, true, true, false, false},
        {StanceAllowance::PRONEGRAPPLE, true, false, true, true},
    };
    for (const Row& r : rows) {
        // The numeric value of the allowance is printed with a failure, which tells the rows
        // apart.
        const int a = static_cast<int>(r.allowance);
        EXPECT_EQ(StanceAllows(r.allowance, S::Stand, false), r.stand) << a;
        EXPECT_EQ(StanceAllows(r.allowance, S::Crouch, false), r.crouch) << a;
        EXPECT_EQ(StanceAllows(r.allowance, S::Prone, false), r.prone) << a;
        // The stance is again Stand, and just the grappling argument differs from the first check.
        // The true argument must therefore override the standing permission, as in the NONE row,
        // where the answer turns from true to false.
        EXPECT_EQ(StanceAllows(r.allowance, S::Stand, true), r.grapple) << a;
    }
}

TEST_F(UseableTest, AnItemAsksItsOwnersStance) {
    player::PlayerEntity* owner = Operator();
    auto* item = Item();
    // CROUCH separates the two stances tried below: crouched is allowed, prone is not. The answer
    // follows the owner's current stance at the time of the call, with no new setup of the item.
    item->stanceAllowance = StanceAllowance::CROUCH;
    EXPECT_TRUE(item->StanceAllowsUse());  // no owner: no limit
    item->playerEntity = owner;
    owner->movementController->SetStanceState(StanceState::Crouch);
    EXPECT_TRUE(item->StanceAllowsUse());
    owner->movementController->SetStanceState(StanceState::Prone);
    EXPECT_FALSE(item->StanceAllowsUse());
}

// ---------------------------------------------------------------- actions and events

TEST_F(UseableTest, EachBaseActionRaisesItsOwnEventOnce) {
    auto* item = Item();
    std::vector<std::string> raised;
    // The inner lambda copies the name pointer because the outer call has returned by the time the
    // event fires. The pointer stays valid since the names are string literals, while the list is
    // captured by reference and must outlive the calls.
    auto note = [&](const char* name) { return [&raised, name] { raised.emplace_back(name); }; };
    Useable* fired = nullptr;
    // The fire event passes the item along, unlike the other events here, so its listener also
    // records which item was handed over.
    item->fireUseable.AddListener([&](Useable* u) {
        fired = u;
        raised.emplace_back("fire");
    });
    item->reloadUseable.AddListener(note("reload"));
    item->singleRoundReload.AddListener(note("single"));
    item->initiateChambering.AddListener(note("chamber"));
    item->prepareUseable.AddListener(note("prepare"));
    item->unprepareUseable.AddListener(note("unprepare"));
    item->cancelReloading.AddListener(note("cancel"));
    item->meleeEvent.AddListener(note("melee"));
    item->onRelease.AddListener(note("release"));
    item->onAbilityRelease.AddListener(note("ability"));
    item->auxillaryAction.AddListener(note("aux"));
    item->Fire();
    item->Reload();
    item->SingleRoundLoad();
    item->InitiateChambering();
    item->Prepare();
    item->Unprepare();
    item->CancelReload();
    item->Melee();
    item->OnRelease();
    item->OnAbilityRelease();
    item->OnAuxillaryAction();
    // The whole list is compared, so a missing event, a second raise or an action that also raises
    // another's event fails. Eleven calls must leave exactly eleven entries in call order.
    EXPECT_EQ(raised, (std::vector<std::string>{"fire", "reload", "single", "chamber", "prepare", "unprepare", "cancel",
                                                "melee", "release", "ability", "aux"}));
    EXPECT_EQ(fired, item);
}

TEST_F(UseableTest, ReloadReleasesTheOwnersAimControl) {
    player::PlayerEntity* owner = Operator();
    auto* item = Item();
    item->playerEntity = owner;
    // The flag is written straight to the field, so aiming is on without going through Prepare,
    // and the reload is the one action that can clear it before the check.
    owner->movementController->_adsControl = true;
    item->Reload();
    EXPECT_FALSE(owner->movementController->adsControl());
}

TEST_F(UseableTest, AnItemEnabledAgainKeepsItsEventsAndTheirListeners) {
    auto* item = Item();
    int fires = 0;
    item->fireUseable.AddListener([&](Useable*) { ++fires; });
    // The off and on cycle comes after the listener is added. A count of 0 would mean the event
    // was rebuilt, and 2 that the listener was added again.
    item->gameObject().SetActive(false);
    item->gameObject().SetActive(true);
    item->Fire();
    EXPECT_EQ(fires, 1);
}

// ---------------------------------------------------------------- life cycle

TEST_F(UseableTest, InitializeWithoutOwnerLogsAndChangesNothing) {
    auto* item = Item("Frag");
    // A true value makes a wrongly continued Initialize visible, because it would be copied to the
    // movement controller, which is checked at the end to be still false.
    item->disableADS = true;
    item->Initialize();
    EXPECT_EQ(log.CountMessage("Player entity missing on Frag's initialize"), 1);

    // An owner without a movement controller is refused the same way.
    player::PlayerEntity* owner = Operator();
    // The raw pointer is taken before the owner's reference is cleared, so the controller, which
    // still sits on the operator object, can be read afterwards.
    auto* movement = owner->movementController.get();
    owner->movementController = nullptr;
    item->playerEntity = owner;
    item->Initialize();
    EXPECT_EQ(log.CountMessage("Player entity missing on Frag's initialize"), 2);
    EXPECT_FALSE(movement->disableADS);
}

TEST_F(UseableTest, InitializeCopiesTheAimLockAndSetsTheUpperBodyAimIK) {
    player::PlayerEntity* owner = Operator();
    player::UpperIKRotation* ik = owner->playerModelEntity->ikHandler.get();
    // The same owner serves both passes, with false first. The second pass must therefore turn
    // disableADS from false to true, and not just leave a default in place.
    for (bool flag : {false, true}) {
        auto* item = Item();
        item->playerEntity = owner;
        item->disableADS = flag;
        item->disableLeftHandAttachIK = flag;
        engine::AimSolver* aim = ik->aimIK();
        ASSERT_NE(aim, nullptr);
        // Starting halfway leaves room in both directions: a drop shows as 0 and a fade in as a
        // value above 0.5.
        aim->weight = 0.5f;
        item->Initialize();
        EXPECT_EQ(owner->movementController->disableADS, flag);
        // On: the aim fades in from where it was; off: it drops at once and stays down.
        // (The routine's first step runs at once, with the last frame's time.)
        EXPECT_EQ(ik->turnOnAimWeightCoroutine.running(), flag);
        // Read after Initialize because the first step may already have raised the weight. The
        // check right after it thus accepts 0.5 or more, while the check after one further frame
        // demands a real increase.
        const float started = aim->weight;
        if (flag)
            EXPECT_GE(started, 0.5f);
        else
            EXPECT_FLOAT_EQ(started, 0.0f);
        Frames(1);
        if (flag)
            EXPECT_GT(aim->weight, started);
        else
            EXPECT_FLOAT_EQ(aim->weight, 0.0f);
    }
}

// Putting an item away has to undo two states held in different places: the prepared flag on the
// item and the aim control on the owner's movement controller. The second half runs the same call
// with no owner, where just the item's part remains.
TEST_F(UseableTest, DeinitializeCancelsAimingAndUnprepares) {
    player::PlayerEntity* owner = Operator();
    auto* item = Item();
    item->playerEntity = owner;
    item->isPrepared = true;
    owner->movementController->_adsControl = true;
    int unprepared = 0;
    item->unprepareUseable.AddListener([&] { ++unprepared; });
    item->Deinitialize();
    EXPECT_FALSE(item->isPrepared);
    EXPECT_FALSE(owner->movementController->adsControl());
    EXPECT_EQ(unprepared, 1);

    // Without an owner it still unprepares.
    auto* alone = Item();
    alone->isPrepared = true;
    alone->Deinitialize();
    EXPECT_FALSE(alone->isPrepared);
}

TEST_F(UseableTest, PrepareableFollowsItsItemsAuthoredCallbacks) {
    auto* item = Item();
    auto* prep = item->gameObject().AddComponent<Prepareable>();
    EXPECT_EQ(prep->useable.get(), item);  // taken from the same object
    int prepared = 0, unprepared = 0;
    prep->preparedUseable.AddListener([&] { ++prepared; });
    prep->unprepareUseable.AddListener([&] { ++unprepared; });
    // Starting does not count as prepared. The flag turns true when Prepared() arrives and false
    // again on Unprepare(), so code that reads isPrepared sees false during the preparation.
    prep->StartPreparing();
    EXPECT_FALSE(item->isPrepared);
    prep->Prepared();
    EXPECT_TRUE(item->isPrepared);
    prep->Unprepare();
    EXPECT_FALSE(item->isPrepared);
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(unprepared, 1);
}

TEST_F(UseableTest, ClearingAnItemsAttachmentsEmptiesEverySlot) {
    auto* item = Item<Weapon>();
    auto* scope = engine::GameObject::Create("scope")->AddComponent<AttachmentEntity>();
    item->weaponAttachments[AttachmentType::Scope].attachment = scope;
    // Indexing creates the slot, as with a standard map, so the item now has two keys, one of them
    // without an attachment.
    item->weaponAttachments[AttachmentType::Grip];  // an empty slot stays empty
    item->ClearAttachmentsAndCosmetics();
    Frames(1);
    EXPECT_FALSE(item->weaponAttachments[AttachmentType::Scope].attachment);
    // Clearing empties slots but keeps their keys. Had the keys been dropped, the indexing in the
    // check above would have put back Scope alone and the size would be 1.
    EXPECT_EQ(item->weaponAttachments.size(), 2u);
}

// ---------------------------------------------------------------- animation cosmetics

class UseableAnimationTest : public UseableTest {
protected:
    // The pools and assets left by earlier tests are dropped first, and the root is set before the
    // manifest is reloaded, so that the manifest comes from the weapon test data.
    void SetUp() override {
        UseableTest::SetUp();
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot("tests/data/weapons");
        engine::Assets::ReloadManifest();
    }
    // The shared pools and asset state are cleared before the base fixture shuts down, so the test
    // data root does not leak into later tests.
    void TearDown() override {
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        UseableTest::TearDown();
    }
    // The same two clip paths are used whatever the type, one for the arms and one for the gun.
    // The type therefore decides which clip gets replaced, not what replaces it.
    static std::shared_ptr<backend::WepAnimObject> Anim(backend::AnimType type) {
        auto anim = std::make_shared<backend::WepAnimObject>();
        anim->name = "anim";
        anim->addressablePath = "clips/inspect_arms";
        anim->weaponAnimPath = "clips/inspect_gun";
        anim->animType = type;
        anim->OnValidate();
        return anim;
    }
    // An item whose arms and own animator run override controllers over a base with the two
    // overridable clips.
    Useable* AnimatedItem() {
        // Overrides are looked up by clip name, not state name, so the tests ask for
        // ADeagleInspect and not for Inspect.
        auto base = engine::AnimatorController::FromText(R"({"layers": [{"name": "Base", "states": [
            {"name": "Inspect", "clip": {"name": "ADeagleInspect", "length": 1}},
            {"name": "Reload", "clip": {"name": "ADeagleReload", "length": 1}}]}]})",
                                                         "item.animator.json");
        auto* item = Item();
        // Arms and gun get separate override controllers over one shared base. A clip written for
        // the arms thus does not appear on the gun, and both have to be checked.
        item->armOverrideController = std::make_shared<engine::AnimatorOverrideController>(base, "arms");
        auto* animator = item->gameObject().AddComponent<engine::Animator>();
        animator->SetController(std::make_shared<engine::AnimatorOverrideController>(base, "gun"));
        item->wepAnimator = animator;
        return item;
    }
};

TEST_F(UseableAnimationTest, InspectAndReloadCosmeticsWriteTheirClipIntoBothOverrides) {
    struct Case {
        backend::AnimType type;
        const char* clip;
        const char* untouched;
    };
    // A fresh item per case keeps the untouched check meaningful. For Reload, the ADeagleReload
    // key must hold InspectArms on the arms and InspectGun on the gun, while ADeagleInspect has no
    // override and gives null.
    for (const Case& c : {Case{backend::AnimType::Inspect, "ADeagleInspect", "ADeagleReload"},
                          Case{backend::AnimType::Reload, "ADeagleReload", "ADeagleInspect"}}) {
        Useable* item = AnimatedItem();
        item->SetAnimation(Anim(c.type));
        ASSERT_NE(item->armOverrideController->Get(c.clip), nullptr) << c.clip;
        EXPECT_EQ(item->armOverrideController->Get(c.clip)->name, "InspectArms");
        auto gun = item->wepAnimator->overrideController();
        ASSERT_NE(gun->Get(c.clip), nullptr) << c.clip;
        EXPECT_EQ(gun->Get(c.clip)->name, "InspectGun");
        EXPECT_EQ(item->armOverrideController->Get(c.untouched), nullptr);
    }
}

TEST_F(UseableAnimationTest, SwitchCosmeticsLeaveBothOverridesUnchanged) {
    for (auto type : {backend::AnimType::SwitchIn, backend::AnimType::SwitchOut}) {
        Useable* item = AnimatedItem();
        // The versions are taken before the call and compared after it, which covers the whole
        // controller instead of one clip name.
        const uint64_t arms = item->armOverrideController->version();
        const uint64_t gun = item->wepAnimator->overrideController()->version();
        item->SetAnimation(Anim(type));
        EXPECT_EQ(item->armOverrideController->version(), arms);
        EXPECT_EQ(item->wepAnimator->overrideController()->version(), gun);
    }
    // This relies on SetUp having emptied the pools, so a pool found here would come from the
    // calls above.
    EXPECT_TRUE(PoolingManager::pools().empty());  // nothing was even fetched
}

TEST_F(UseableAnimationTest, AnAnimatorWithoutOverrideOnlyTakesTheArmClip) {
    Useable* item = AnimatedItem();
    // Handing the animator the plain base leaves it without an override controller, so
    // overrideController() is null. SetAnimation must cope with that and still write the arm clip.
    item->wepAnimator->SetController(item->armOverrideController->runtimeAnimatorController());
    item->SetAnimation(Anim(backend::AnimType::Inspect));
    EXPECT_NE(item->armOverrideController->Get("ADeagleInspect"), nullptr);
    EXPECT_EQ(item->wepAnimator->overrideController(), nullptr);
}

// ---------------------------------------------------------------- gadget kinds

TEST_F(UseableTest, FiringAUtilityStartsItsUseThenRaisesTheFireEvent) {
    // The component is created without arguments, so the list pointer is null until the test sets
    // it, which has to happen before Fire(). Sharing one list with the fire listener is what makes
    // the order of the two visible.
    struct CountingUtility : quelmark::gadgets::UtilityUseable {
        std::vector<std::string>* order = nullptr;
        void UseUtility() override { order->push_back("use"); }
    };
    std::vector<std::string> order;
    auto* utility = Item<CountingUtility>();
    utility->order = &order;
    utility->fireUseable.AddListener(engine::Delegate<Useable*>([&](Useable*) { order.push_back("fire"); }));
    utility->Fire();
    EXPECT_EQ(order, (std::vector<std::string>{"use", "fire"}));
    auto* plain = Item<quelmark::gadgets::UtilityUseable>();
    int completed = 0;
    plain->useCompleted.AddListener([&] { ++completed; });
    plain->UseUtility();
    Frames(60);
    EXPECT_EQ(completed, 0) << "the base use does nothing";
}

// Counts the requests and cancels that reach the bomb mode and does nothing else, so the defuser's
// own state must come from the defuser itself.
class RecordingBombMode : public IBombDefuseObjective {
public:
    int requests = 0, cancels = 0;
    void RequestDefusingBomb() override { ++requests; }
    void CancelDefusingBomb() override { ++cancels; }
};

TEST_F(UseableTest, DefuserTellsTheBombModeAndRaisesTheOutcomeEvents) {
    // Declared before the token, so it is destroyed after it and the object outlives its
    // registration handle.
    RecordingBombMode mode;
    auto token = engine::RegisterService<IBombDefuseObjective>(&mode);
    auto* defuser = Item<quelmark::gadgets::EmpUtilities>();
    // Half a second is about 30 frames at 60 per second. The 20 frames run later end at 0.33 s,
    // still defusing, and 15 more reach 0.58 s, past the end.
    defuser->utilityUseTime = 0.5f;
    defuser->gameObject().SetActive(true);
    int planted = 0, defused = 0, completed = 0, used = 0;
    // These two delegates are named because the same objects are needed to unregister them from
    // the global events. They capture local counters by reference, so they must not stay
    // registered after the test returns.
    engine::Delegate<> onPlanted([&] { ++planted; });
    engine::Delegate<> onDefused([&] { ++defused; });
    OnEmpBombPlantedEvent::AddGlobalListener(onPlanted);
    OnEmpBombDefusedEvent::AddGlobalListener(onDefused);
    defuser->useCompleted.AddListener([&] { ++completed; });
    defuser->onEmpUtilityUsedEvent.AddListener(engine::Delegate<>([&] { ++used; }));

    defuser->UseUtility();
    defuser->UseUtility();  // already defusing: asked once
    EXPECT_TRUE(defuser->m_isDefusing);
    EXPECT_EQ(mode.requests, 1);
    defuser->OnRelease();
    EXPECT_FALSE(defuser->m_isDefusing);
    EXPECT_EQ(mode.cancels, 1);
    EXPECT_EQ(completed, 1) << "a cancel completes the use";
    defuser->OnRelease();  // cancelled already: nothing more
    defuser->UseUtility();  // nor does it start again until enabled anew
    EXPECT_EQ(mode.cancels, 1);
    EXPECT_EQ(mode.requests, 1);

    // Disabling and enabling the object is what allows another use after a cancel. Without it the
    // next UseUtility() would be ignored, as the second attempt above was.
    defuser->gameObject().SetActive(false);
    defuser->gameObject().SetActive(true);
    defuser->UseUtility();
    Frames(20);
    EXPECT_TRUE(defuser->m_isDefusing);
    Frames(15);
    EXPECT_FALSE(defuser->m_isDefusing);
    // The count is 1 from the cancel plus 1 from the finished use. The used event stands at one
    // after both, so it does not follow completion in general.
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(used, 1);
    defuser->DefuserDeployed();
    defuser->DefusedDefuser();
    EXPECT_EQ(planted, 1);
    EXPECT_EQ(defused, 1);
    // Still the one cancel from the release: neither the off and on cycle nor the finished use
    // told the mode to cancel again.
    EXPECT_EQ(mode.cancels, 1);
    OnEmpBombPlantedEvent::RemoveGlobalListener(onPlanted);
    OnEmpBombDefusedEvent::RemoveGlobalListener(onDefused);
}

}  // namespace

// ---------------------------------------------------------------- the test items

namespace {

// Loads from the asset folder instead of building objects in code, so these tests fail when an
// authored prefab or catalogue entry changes. The types are registered before anything is spawned
// or loaded.
class TestItemsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        player::RegisterPlayerTypes();
        backend::RegisterItemModel();
        quelmark::gadgets::RegisterHeldGadgetTypes();
        engine::Assets::ResetForTests();
        // The environment variable wins when it is set; otherwise the folder is taken relative to
        // the working directory, so the tests depend on where they are started.
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        engine::Assets::ReloadManifest();
    }
    void TearDown() override {
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
    template <class T>
    T* Spawn(const std::string& address) {
        // Null means either that nothing was instantiated or that the spawned object has no such
        // component. Callers check for null before they use the result.
        engine::GameObject* go = engine::Instantiate(address);
        return go ? go->GetComponent<T>() : nullptr;
    }
};

TEST_F(TestItemsTest, TheHeldTestItemsSpawnWithTheirSlotsTimesAndPoints) {
    struct Row {
        const char* address;
        UseableAttribute attribute;
        float to, from, clip;
        std::vector<AttachmentType> points;
    };
    const Row rows[] = {
        {"prefabs/items/TestRifle", UseableAttribute::Primary, 0.3f, 0.5f, 30,
         {AttachmentType::Scope, AttachmentType::Grip, AttachmentType::Muzzle}},
        {"prefabs/items/TestPistol", UseableAttribute::Secondary, 0.4f, 0.3f, 12, {AttachmentType::Muzzle}},
        {"prefabs/items/TestKnife", UseableAttribute::Knife, 0.25f, 0.2f, 0, {}},
    };
    for (const Row& r : rows) {
        // Both copies of an item must carry the same slot, times, clip and points. They differ in
        // the address suffix and in isATPWeapon.
        for (bool thirdPerson : {false, true}) {
            const std::string address = std::string(r.address) + (thirdPerson ? "_TP" : "");
            auto* gun = Spawn<Weapon>(address);
            ASSERT_NE(gun, nullptr) << address;
            EXPECT_EQ(gun->isATPWeapon, thirdPerson) << address;
            EXPECT_EQ(gun->useableAttribute, r.attribute) << address;
            EXPECT_FLOAT_EQ(gun->SwitchToTime, r.to) << address;
            EXPECT_FLOAT_EQ(gun->SwitchFromTime, r.from) << address;
            EXPECT_FLOAT_EQ(gun->currentAmmoInClip(), r.clip) << address;
            ASSERT_NE(gun->tracerExitPosition.get(), nullptr) << address;
            // The size is checked before the slots are indexed, because indexing would add a
            // missing key. With equal sizes, a wrong attachment type still fails below, since its
            // newly added slot has no position.
            ASSERT_EQ(gun->weaponAttachments.size(), r.points.size()) << address;
            for (AttachmentType t : r.points) EXPECT_NE(gun->weaponAttachments[t].attachmentPosition.get(), nullptr);
        }
    }
    EXPECT_NE(Spawn<quelmark::gadgets::ThrowableGadget>("prefabs/items/TestGadget"), nullptr);
    auto* scope = Spawn<AcogAttachmentEntity>("prefabs/items/TestScope");
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->fullScope && scope->adsScope && scope->shaderObject && scope->nonShaderObject);
    EXPECT_NE(Spawn<AttachmentEntity>("prefabs/items/TestGrip"), nullptr);
    EXPECT_NE(Spawn<AttachmentEntity>("prefabs/items/TestSilencer"), nullptr);
    // Catches problems that were logged while a spawn still returned an object. The messages are
    // printed with the failure.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << ::testing::PrintToString(log.messages(engine::LogType::Error));
}

// Other players hear an AR04 reload: both of its copies name the generic reload sound.
TEST_F(TestItemsTest, TheShippedRifleNamesItsReloadSoundOnBothCopies) {
    for (const char* address : {"prefabs/items/AR04", "prefabs/items/AR04_TP"}) {
        auto* gun = Spawn<Weapon>(address);
        ASSERT_NE(gun, nullptr) << address << ::testing::PrintToString(log.messages(engine::LogType::Error));
        EXPECT_EQ(gun->genericReloadReference, "event:/Weapons/AR04/Reload") << address;
    }
}

TEST_F(TestItemsTest, TheTestCatalogueEntriesDescribeTheirKinds) {
    // The cast gives null both when loading fails and when the entry is of another kind, so one
    // null check covers the two.
    auto rifle = std::dynamic_pointer_cast<backend::WeaponObject>(backend::LoadItemAsset("items/TestRifle"));
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->itemType, ItemType::Primary);
    EXPECT_EQ(rifle->TpAddressablePath.value_or(""), "prefabs/items/TestRifle_TP");
    auto knife = std::dynamic_pointer_cast<backend::WeaponObject>(backend::LoadItemAsset("items/TestKnife"));
    ASSERT_NE(knife, nullptr);
    EXPECT_EQ(knife->itemType, ItemType::Melee);
    auto scope = std::dynamic_pointer_cast<backend::Scope>(backend::LoadItemAsset("items/TestScope"));
    ASSERT_NE(scope, nullptr);
    // Offsets are keyed by the weapon's item address, so renaming that item also means changing
    // the scope's entry.
    EXPECT_EQ(scope->attachmentOffset.count("items/TestRifle"), 1u);
    auto silencer = std::dynamic_pointer_cast<backend::Muzzle>(backend::LoadItemAsset("items/TestSilencer"));
    ASSERT_NE(silencer, nullptr);
    EXPECT_TRUE(silencer->silent);
    auto grip = std::dynamic_pointer_cast<backend::Grip>(backend::LoadItemAsset("items/TestGrip"));
    ASSERT_NE(grip, nullptr);
    auto skin = std::dynamic_pointer_cast<backend::SkinObject>(backend::LoadItemAsset("items/TestSkin"));
    ASSERT_NE(skin, nullptr);
    // Skin materials are keyed by AttachmentId and not by address, which is why the scope and grip
    // are loaded first and their own ids are used.
    EXPECT_EQ(skin->materialsForAttachments.count(scope->AttachmentId), 1u);
    EXPECT_EQ(skin->materialsForAttachments.count(grip->AttachmentId), 0u);  // the grip keeps its default
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << ::testing::PrintToString(log.messages(engine::LogType::Error));
}

}  // namespace

namespace {

// The zone, barricade and tool are built in code, so this fixture registers the player types and
// loads no assets.
class GadgetKindsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        quelmark::player::RegisterPlayerTypes();
    }
};

TEST_F(GadgetKindsTest, ABuildCommitsAtThePlacedEventCompletesAfterItsTimeAndCancelsOnlyBeforeTheCommit) {
    auto* zoneObject = engine::GameObject::Create("zone");
    auto* collider = zoneObject->AddComponent<engine::BoxCollider>();
    auto* barricade = engine::GameObject::Create("barricade");
    // The barricade hangs under the zone and carries the animation relay, while the collider and
    // the zone component share the parent object. The ray hits that parent, and the placed and
    // removed events come from the child.
    barricade->transform().SetParent(&zoneObject->transform(), false);
    auto* relay = barricade->AddComponent<FortificationAnimEventListeners>();
    auto* zone = zoneObject->AddComponent<quelmark::gadgets::FortificationZone>();
    zone->fortificationObject = barricade;
    engine::RaycastHit hit;
    hit.collider = collider;
    hit.normal = {0, 0, -1};

    auto* build = engine::GameObject::Create("hammer")->AddComponent<quelmark::gadgets::FortificationUseable>();
    build->deploySpeed = 0.5f;
    int completed = 0;
    build->useCompleted.AddListener([&] { ++completed; });
    // A default hit has no collider and therefore leads to no zone, so the tool must stay idle
    // instead of starting a build.
    build->InteractFortification(engine::RaycastHit{});
    EXPECT_FALSE(build->isBuilding) << "a ray without a zone starts nothing";

    build->InteractFortification(hit);
    EXPECT_TRUE(build->isBuilding);
    // The commit comes from the animation event, not from the timer: the zone counts as
    // constructed while the tool is still building. From here on cancelling is refused, and the
    // rest of the 0.5 s just runs out.
    relay->FortificationPlaced();
    EXPECT_TRUE(zone->constructed);
    EXPECT_FALSE(build->allowCancellation);
    build->CancelBuilding();
    EXPECT_TRUE(build->isBuilding) << "after the commit a cancel does nothing";
    // Forty frames are about 0.67 s, enough for the 0.5 s build to finish and raise its completion
    // once.
    Frames(40);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(build->isBuilding);

    // A take-down cancelled before its removed event leaves the barricade standing.
    build->removeSpeed = 0.5f;
    // The same hit now starts a take-down, because the zone is already constructed.
    build->InteractFortification(hit);
    build->CancelBuilding();
    EXPECT_FALSE(build->isBuilding);
    // The removed event arrives after the cancel and must be ignored. The frames that follow show
    // that no leftover timer completes the take-down, so the count stays at 1 from the build.
    relay->FortificationRemoved();
    Frames(40);
    EXPECT_TRUE(zone->constructed);
    EXPECT_EQ(completed, 1);
}

}  // namespace

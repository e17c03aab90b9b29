/*
 * Exercises how the weapon controller turns a loadout into mounted items: sorting and placing
 * them, linking first-person guns to third-person twins, applying attachments, cosmetics and
 * aiming values, and undoing it on clearing. The base fixture builds an operator with a recording
 * controller, and its tests set the expected answer count, then hand items and twins to the
 * controller themselves. A derived fixture switches the recording off, so selections run through
 * the coroutine, the catalogue and the pool while the tests step frames. Another derived fixture
 * skips mounting and puts a gun straight in hand to check the aiming values. The pool is
 * process-wide state, so it is reset before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "backend/item_database_manager.hpp"
#include "backend/item_model.hpp"
#include "backend/item_assets.hpp"
#include "core/pooling.hpp"
#include "core/services/item_catalogue.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "net/replication/network_view.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_types.hpp"
#include "support/engine_fixture.hpp"
#include "gadgets/fortification/fortification_useable.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/throwables/throwable_gadgets.hpp"
#include "gadgets/utilities/utility_gadgets.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"
#include "support/test_item_catalogue.hpp"

namespace {

using namespace quelmark;
using quelmark::weapons::WeaponController;

// The third-person requests and completions are recorded, so a test hands the twins over in
// the order it wants.
class RecordingController : public WeaponController {
public:
    // One twin the controller asked for: the mounted first-person item and the entry it was
    // mounted from.
    struct Request {
        engine::Ref<Useable> item;
        std::shared_ptr<ItemObject> entry;
    };
    // Grows by one per call while recording is on, so its size tells how many items got as far as
    // asking for a twin.
    std::vector<Request> twinRequests;
    // Adds up over the whole test; a test that mounts several times sets it back to 0 itself
    // before expecting 1 again.
    int finishedSetups = 0;
    // False: the twins come from the pool as in play.
    bool recordTwins = true;
    // While recording, no twin is made and the third-person counter stays where it is until the
    // test calls FinalizeTPWeapon. That lets a test see the item side complete while twins are
    // still outstanding.
    void SpawnThirdPersonWeaponsOnFPWeapons(Useable* item, std::shared_ptr<ItemObject> entry) override {
        if (!recordTwins) return WeaponController::SpawnThirdPersonWeaponsOnFPWeapons(item, std::move(entry));
        twinRequests.push_back({item, std::move(entry)});
    }
    // Counts the call and still runs the real completion, so tests can also check what it leaves
    // behind, such as the initialized flag.
    void FinishedSetup(bool equipImmediate) override {
        ++finishedSetups;
        WeaponController::FinishedSetup(equipImmediate);
    }
    const char* typeName() const override { return "RecordingController"; }
};

// Adds no behaviour of its own. The ability interface on a plain gadget is what the sorting test
// needs to see it land in the abilities list.
class AbilityGadget : public quelmark::gadgets::Gadget, public IOperatorAbility {
public:
    const char* typeName() const override { return "AbilityGadget"; }
};
// A throwable that also carries the drone interface, so it belongs in two lists at once: the drone
// gadgets and the ordinary gadgets.
class DroneGadget : public quelmark::gadgets::ThrowableGadget, public IDroneUtility {
public:
    const char* typeName() const override { return "DroneGadget"; }
};

class LoadoutTest : public testing_support::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        // A pooled instance left by an earlier test would answer a request at once and change the
        // counts, so the pool starts empty.
        PoolingManager::ResetForTests();
        player::RegisterPlayerTypes();
        op = engine::GameObject::Create("operator");
        wc = op->AddComponent<RecordingController>();
        entity = op->AddComponent<player::PlayerEntity>();
        root = Node("root");
        left = Node("left");
        tpRight = Node("tpRight");
        tpLeft = Node("tpLeft");
        back = Node("back");
        // The two hand nodes stand at different positions, so a check of an item's position can
        // tell the right-hand root from the left-hand attach point.
        root->SetPosition({1, 2, 3});
        left->SetPosition({-1, 2, 3});
        wc->rootPosition = root;
        wc->leftHandAttach = left;
        wc->thirdPersonRightWepAttach = tpRight;
        wc->thirdPersonLeftWepAttach = tpLeft;
        wc->backAttach = back;
    }
    void TearDown() override {
        // The pool lets go of its entries while the engine still exists; the base teardown comes
        // last.
        PoolingManager::ResetForTests();
        EngineTest::TearDown();
    }
    // The node becomes a child of the operator, so the attach points belong to the same hierarchy
    // as the controller.
    engine::Transform* Node(const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&op->transform(), false);
        return &go->transform();
    }
    // Makes a fresh entry on each call, so two calls with one id give two objects that share the
    // id. The path is derived from the id: "rifle" gives "items/rifle", which is the key the scope
    // offsets use and the form the cosmetic log message prints. The compile-time branches set a
    // field just for entry types derived from the class that has it.
    template <class E = backend::WeaponObject>
    static std::shared_ptr<E> Entry(const std::string& id, ItemType type = ItemType::Primary) {
        auto entry = std::make_shared<E>();
        entry->SetItemId(id);
        entry->name = id;
        entry->addressablePath = "items/" + id;
        if constexpr (std::is_base_of_v<ItemObject, E>) entry->itemType = type;
        if constexpr (std::is_base_of_v<backend::AttachmentObject, E>) entry->AttachmentId = id;
        // Runs last, once id, name, path and type are filled in, so validation sees the finished
        // entry.
        entry->OnValidate();
        return entry;
    }
    // Builds an item as a spawn would deliver it, but without the pool. The object is deactivated
    // before the component is added, so identity, slot and hand are set while it is still
    // inactive. The entry is shared, not copied: two items made from one entry have the same id
    // and count as duplicates.
    template <class T>
    T* Item(std::shared_ptr<ItemObject> entry, UseableAttribute slot = UseableAttribute::Misc,
            HandAttach hand = HandAttach::RIGHTHAND) {
        auto* go = engine::GameObject::Create(entry->itemId());
        go->SetActive(false);
        T* item = go->AddComponent<T>();
        item->identityType = entry;
        item->useableAttribute = slot;
        item->handAttach = hand;
        return item;
    }
    // Starts a new round of mounting by hand: sets how many answers the controller waits for and
    // puts both counters at zero. Without it, answers would go on counting from the previous round
    // and completion would come at the wrong moment.
    void Expect(int count) {
        wc->numberOfItems = count;
        wc->itemIterator = 0;
        wc->thirdPersonIterator = 0;
    }

    engine::GameObject* op = nullptr;
    RecordingController* wc = nullptr;
    player::PlayerEntity* entity = nullptr;
    engine::Transform *root = nullptr, *left = nullptr, *tpRight = nullptr, *tpLeft = nullptr, *back = nullptr;
};

// A quaternion and its negative describe the same rotation, hence the absolute value. For unit
// quaternions the dot product is the cosine of half the angle between them, so 0.9999 lets through
// a difference of about 1.6 degrees.
bool Near(engine::Quaternion a, engine::Quaternion b) {
    return std::abs(engine::Quaternion::Dot(a, b)) > 0.9999f;
}

// Every kind of item lands in its list, under its parent, with its rotation and slot.
TEST_F(LoadoutTest, ItemsAreSortedPlacedAndSlottedByKind) {
    // The rotation expected for items that don't use their entry's prefab rotation. It differs
    // clearly from the prefab angles, so the check can tell which of the two was applied.
    const engine::Quaternion flipped = engine::Quaternion::Euler(180, 0, 0);
    const engine::Vector3 prefabAngles{0, 90, 0};
    struct Case {
        const char* name;
        std::function<Useable*(LoadoutTest&)> make;
        // Returns the size of the list the item should land in; the list was empty before, so 1
        // means it went there.
        std::function<size_t(const WeaponController&)> listSize;
        bool leftParent;
        bool prefabRotation;
        // Left null for kinds that take no dedicated slot; the slot check is then skipped.
        std::function<Useable*(const WeaponController&)> slot;
    };
    // Gives the prefab angles to the entry of each case, including those that should end up
    // flipped. A grenade at 180 degrees about x therefore shows that its prefab rotation was
    // ignored, not that it was missing.
    auto gunEntry = [&](const std::string& id, ItemType type) {
        auto e = Entry(id, type);
        e->itemPrefabRotation = prefabAngles;
        return e;
    };
    // Two rows are easy to misread. The off-hand ability keeps the default right hand and still
    // goes to the left parent, because of its Offhand slot. The drone row returns the gadget count
    // only when the drone list holds exactly one item and 0 otherwise, so a single number checks
    // both lists.
    const std::vector<Case> cases = {
        {"primary gun", [&](LoadoutTest& t) { return t.Item<Weapon>(gunEntry("rifle", ItemType::Primary), UseableAttribute::Primary); },
         [](const WeaponController& c) { return c.weapons.size(); }, false, true,
         [](const WeaponController& c) { return c.primaryUseable.get(); }},
        {"secondary gun", [&](LoadoutTest& t) { return t.Item<Weapon>(gunEntry("pistol", ItemType::Secondary), UseableAttribute::Secondary); },
         [](const WeaponController& c) { return c.weapons.size(); }, false, true,
         [](const WeaponController& c) { return c.secondaryUseable.get(); }},
        {"knife", [&](LoadoutTest& t) { return t.Item<Weapon>(gunEntry("knife", ItemType::Melee), UseableAttribute::Knife); },
         [](const WeaponController& c) { return c.weapons.size(); }, false, true,
         [](const WeaponController& c) { return c.primaryKnife.get(); }},
        {"left-hand gun", [&](LoadoutTest& t) { return t.Item<Weapon>(gunEntry("shield", ItemType::Primary), UseableAttribute::PrimaryOffhand, HandAttach::LEFTHAND); },
         [](const WeaponController& c) { return c.weapons.size(); }, true, true,
         [](const WeaponController& c) { return c.primaryUseable.get(); }},
        {"off-hand ability", [&](LoadoutTest& t) { return t.Item<AbilityGadget>(gunEntry("ability", ItemType::OperatorGadget), UseableAttribute::Offhand); },
         [](const WeaponController& c) { return c.abilities.size(); }, true, true, nullptr},
        {"grenade", [&](LoadoutTest& t) { return t.Item<quelmark::gadgets::ThrowableGadget>(gunEntry("frag", ItemType::Gear)); },
         [](const WeaponController& c) { return c.assaultGrenades.size(); }, false, false, nullptr},
        {"thrown gadget", [&](LoadoutTest& t) { return t.Item<quelmark::gadgets::ThrowableGadget>(gunEntry("mine", ItemType::Gadget)); },
         [](const WeaponController& c) { return c.gadgets.size(); }, false, false, nullptr},
        {"build item", [&](LoadoutTest& t) { return t.Item<quelmark::gadgets::FortificationUseable>(gunEntry("build", ItemType::Fortification)); },
         [](const WeaponController& c) { return c.fortifications.size(); }, false, false, nullptr},
        {"defuser", [&](LoadoutTest& t) { return t.Item<quelmark::gadgets::EmpUtilities>(gunEntry("defuser", ItemType::Utility)); },
         [](const WeaponController& c) { return c.utilities.size(); }, false, false,
         [](const WeaponController& c) { return c.objectiveUseable.get(); }},
        {"drone", [&](LoadoutTest& t) { return t.Item<DroneGadget>(gunEntry("drone", ItemType::Gadget)); },
         [](const WeaponController& c) { return c.droneGadgets.size() == 1 ? c.gadgets.size() : 0; }, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same controller serves all the cases, and each expects exactly one useable, so the
        // previous case's item has to go first.
        wc->ClearWeapons();
        Expect(1);
        Useable* item = c.make(*this);
        wc->PrepareItem(item, false);
        EXPECT_EQ(c.listSize(*wc), 1u);
        engine::Transform* parent = c.leftParent ? left : root;
        EXPECT_EQ(item->transform().parent(), parent);
        // Equal world positions mean the item sits on its parent with no offset left over from
        // where it was created.
        EXPECT_EQ(item->transform().position(), parent->position());
        EXPECT_TRUE(Near(item->transform().localRotation(),
                         c.prefabRotation ? engine::Quaternion::Euler(prefabAngles) : flipped));
        if (c.slot) {
            EXPECT_EQ(c.slot(*wc), item);
        }
        EXPECT_EQ(item->playerEntity.get(), entity);
        // A mounted item is in use, so the pool must not hand it to someone else until clearing
        // releases it.
        EXPECT_FALSE(item->allowPooling());
        ASSERT_EQ(wc->allUseables.size(), 1u);
        EXPECT_EQ(wc->keyedUseables[item->identityType ? std::dynamic_pointer_cast<ItemObject>(item->identityType)->itemId() : ""].get(), item);
        EXPECT_EQ(wc->itemIterator, 1);
    }
}

// Empty pool answers, a duplicate and items that are no held item each count once on both
// sides; the twins arrive after the items and in the other order; each side completes once.
TEST_F(LoadoutTest, EveryAnswerAdvancesBothCountersOnceInAnyOrder) {
    // Five answers are coming: pistol, null, rifle, the rifle's duplicate and a plain entity.
    // Three of them can have no twin and so advance the third-person counter at once, which leaves
    // it at 3; the remaining two steps come from the two twins.
    Expect(5);
    auto rifleEntry = Entry("rifle");
    auto pistolEntry = Entry("pistol", ItemType::Secondary);
    Weapon* pistol = Item<Weapon>(pistolEntry, UseableAttribute::Secondary);
    Weapon* rifle = Item<Weapon>(rifleEntry, UseableAttribute::Primary);
    // Shares the first rifle's entry, so its id is already taken when it is handed over.
    Weapon* rifleAgain = Item<Weapon>(rifleEntry, UseableAttribute::Primary);
    auto* plain = engine::GameObject::Create("plain")->AddComponent<Entity>();

    wc->PrepareItem(pistol, false);
    wc->PrepareItem(nullptr, false);
    wc->PrepareItem(rifle, false);
    wc->PrepareItem(rifleAgain, false);
    EXPECT_TRUE(log.Contains("Found duplicate useable entry for rifle, skipping this weapon since it already exists!"));
    EXPECT_TRUE(rifleAgain->allowPooling());
    // Four of the five answers are in, so completion must not have happened yet.
    EXPECT_EQ(wc->finishedSetups, 0);
    wc->PrepareItem(plain, false);
    EXPECT_TRUE(plain->allowPooling()) << "no held item: back to its pool";
    EXPECT_EQ(wc->itemIterator, 5);
    EXPECT_EQ(wc->thirdPersonIterator, 3);
    // The item side finishes on its fifth answer, although the third-person side is still at 3 and
    // waiting for its twins.
    EXPECT_EQ(wc->finishedSetups, 1);
    EXPECT_TRUE(wc->weaponsInitialized());
    EXPECT_EQ(wc->allUseables.size(), 2u);
    ASSERT_EQ(wc->twinRequests.size(), 2u);

    Weapon* rifleTwin = Item<Weapon>(rifleEntry, UseableAttribute::Primary);
    Weapon* pistolTwin = Item<Weapon>(pistolEntry, UseableAttribute::Secondary);
    // Set by hand, because the recording override skipped the controller's own spawning of twins.
    rifleTwin->isATPWeapon = pistolTwin->isATPWeapon = true;
    rifleTwin->tpPositionOffset = {0, 0.5f, 0};
    // The rifle's twin comes first although the pistol was mounted first: the link follows the
    // item passed in, not the order of requests.
    wc->FinalizeTPWeapon(rifleTwin, rifle);
    EXPECT_EQ(wc->thirdPersonIterator, 4);
    wc->FinalizeTPWeapon(pistolTwin, pistol);
    EXPECT_EQ(wc->thirdPersonIterator, 5);
    // The last twin completes the third-person side without a second setup completion.
    EXPECT_EQ(wc->finishedSetups, 1);

    EXPECT_EQ(rifle->linkedWeapon.get(), rifleTwin);
    EXPECT_EQ(rifleTwin->linkedWeapon.get(), rifle);
    EXPECT_EQ(pistol->linkedWeapon.get(), pistolTwin);
    EXPECT_EQ(rifleTwin->transform().parent(), tpRight);
    // The twin's own offset becomes its local position under the hand, replacing whatever position
    // it was created with.
    EXPECT_EQ(rifleTwin->transform().localPosition(), (engine::Vector3{0, 0.5f, 0}));
    EXPECT_FALSE(rifleTwin->gameObject().activeSelf());
    EXPECT_FALSE(rifleTwin->allowPooling());
    EXPECT_EQ(rifleTwin->playerEntity.get(), entity);
}

// A selection without items completes at once; without a selection nothing is mounted.
TEST_F(LoadoutTest, AnEmptySelectionCompletesAtOnceAndNoneMountsNothing) {
    auto empty = std::make_shared<SelectionResult>();
    // No frame is stepped after this, so completion has to happen inside the start of the
    // coroutine itself.
    wc->StartRoutine(wc->BeginPlayAsync(empty));
    EXPECT_EQ(wc->finishedSetups, 1);
    wc->StartRoutine(wc->BeginPlayAsync(nullptr));
    // Still 1 from the empty selection: a null selection ends without completing a setup.
    EXPECT_EQ(wc->finishedSetups, 1);
}

// Clearing hands every item and twin back to the pool with its links, owner and lists
// undone, and the guns' modifiers back at their baselines.
TEST_F(LoadoutTest, ClearingReturnsItemsAndTwinsAndRestoresModifiers) {
    Expect(1);
    Weapon* rifle = Item<Weapon>(Entry("rifle"), UseableAttribute::Primary);
    // These two setters fix the baselines, 0.8 and 1.5, that clearing has to bring back. They
    // differ from 1, so a reset to a general default would fail the checks.
    rifle->SetAdsYRecoilModifierConst(0.8f);
    rifle->SetBulletSpreadModifierBase(1.5f);
    wc->PrepareItem(rifle, false);
    // Has its own entry object with the same id; the pairing comes from the call to
    // FinalizeTPWeapon, not from a shared entry.
    Weapon* twin = Item<Weapon>(Entry("rifle"), UseableAttribute::Primary);
    wc->FinalizeTPWeapon(twin, rifle);
    // No attachment chosen: the aimed pitch factor is 0.25 lower while mounted.
    EXPECT_FLOAT_EQ(rifle->adsYRecoilModifier, 0.55f);
    // Moves the live spread away from its baseline, so that reading 1.5 after clearing proves a
    // restore and not merely that nothing changed.
    rifle->m_bulletSpreadModifier *= 0.5f;

    wc->ClearWeapons();
    EXPECT_FLOAT_EQ(rifle->adsYRecoilModifier, 0.8f);
    EXPECT_FLOAT_EQ(rifle->m_bulletSpreadModifier, 1.5f);
    EXPECT_TRUE(rifle->allowPooling());
    EXPECT_TRUE(twin->allowPooling());
    EXPECT_FALSE(rifle->playerEntity);
    EXPECT_FALSE(twin->playerEntity);
    EXPECT_FALSE(rifle->linkedWeapon);
    EXPECT_FALSE(twin->linkedWeapon);
    // A returned item must not stay under the operator's hand, or it would move and disappear
    // together with the operator.
    EXPECT_EQ(rifle->transform().parent(), nullptr);
    EXPECT_TRUE(wc->allUseables.empty() && wc->weapons.empty() && wc->keyedUseables.empty());
    EXPECT_FALSE(wc->primaryUseable);
}

// An item that fails to put itself away is logged and clearing goes on.
class FailingGun : public Weapon {
public:
    // The exception's text appears on the second line of the log message, which is how the test
    // recognises this failure.
    void Deinitialize() override { throw std::runtime_error("stuck"); }
};

TEST_F(LoadoutTest, AFailingDeinitialiseIsLoggedAndClearingGoesOn) {
    Expect(2);
    auto* held = Item<FailingGun>(Entry("rifle"), UseableAttribute::Primary);
    auto* other = Item<Weapon>(Entry("pistol", ItemType::Secondary), UseableAttribute::Secondary);
    wc->PrepareItem(held, false);
    wc->PrepareItem(other, false);
    // Puts the failing gun in hand, so clearing has to deal with the exception before it can
    // finish with the items. Both guns must still go back to the pool afterwards.
    wc->currentUseable = held;
    wc->ClearWeapons();
    EXPECT_TRUE(log.Contains("Error trying to deinitialize weapon\nstuck"));
    EXPECT_FALSE(wc->currentUseable);
    EXPECT_TRUE(held->allowPooling());
    EXPECT_TRUE(other->allowPooling());
    EXPECT_TRUE(wc->allUseables.empty());
}

// A picked-up item takes the pickup's ammunition: a larger count raises the total maximum, a
// smaller one keeps it; the override is used once.
TEST_F(LoadoutTest, APickedUpItemTakesTheAmmunitionOverride) {
    // The ammunition found with the pickup, then the total maximum and current count expected on a
    // gun that starts at 40 of 40.
    struct Case {
        int32_t ammo;
        float maximum;
        float current;
    };
    // With 60 the count exceeds the gun's 40, so maximum and current both become 60. With 30 the
    // maximum stays at 40 and just the current count drops to 30.
    for (const Case c : {Case{60, 60, 60}, Case{30, 40, 30}}) {
        SCOPED_TRACE(c.ammo);
        wc->ClearWeapons();
        // No loadout answers are outstanding; the item arrives as a pickup, marked by the true
        // passed to PrepareItem.
        Expect(0);
        Weapon* gun = Item<Weapon>(Entry("rifle"), UseableAttribute::Primary);
        gun->SetMaxAmmoInTotal(40);
        gun->SetCurrentAmmo(40);
        wc->pickupUseableAmmoOverride = c.ammo;
        wc->PrepareItem(gun, true);
        EXPECT_FLOAT_EQ(gun->maxAmmoInTotal(), c.maximum);
        EXPECT_FLOAT_EQ(gun->currentAmmo(), c.current);
        EXPECT_EQ(wc->pickupUseableAmmoOverride, 0);
        EXPECT_EQ(wc->finishedSetups, 1) << "the pickup re-records the loadout";
        // The counter adds up across rounds, so the second round could not expect 1 without this.
        wc->finishedSetups = 0;
    }
}

// Attachments multiply the gun's modifiers in list order; a type without a point and an
// attachment the pool cannot give are logged and leave the gun alone; a silencing muzzle
// silences; clearing puts every modifier, the spread included, back at its baseline.
TEST_F(LoadoutTest, AttachmentsMultiplyTheModifiersAndClearingRestoresThem) {
    Expect(1);
    Weapon* gun = Item<Weapon>(Entry("rifle"), UseableAttribute::Primary);
    gun->SetBulletSpreadModifierBase(1.2f);
    // Grip, muzzle and charms get a point and the scope deliberately gets none, which is what
    // makes the scope attachment be refused later.
    for (AttachmentType type : {AttachmentType::Grip, AttachmentType::Muzzle, AttachmentType::Charms})
        gun->weaponAttachments[type] = AttachmentPoint{nullptr, Node("point")};
    wc->PrepareItem(gun, false);
    EXPECT_FLOAT_EQ(gun->adsYRecoilModifier, 0.75f) << "no attachment chosen: 0.25 lower";

    // Puts an inactive model into the pool under the entry's identity, so the controller's request
    // is answered within the call and no frames are needed. The charm is never passed through
    // here, so the pool has nothing to give for it.
    auto pooled = [&](const std::shared_ptr<backend::AttachmentObject>& entry) {
        auto* go = engine::GameObject::Create(entry->AttachmentId);
        go->SetActive(false);
        auto* attachment = go->AddComponent<AttachmentEntity>();
        attachment->identityType = entry->SelfIdentity();
        attachment->SetAllowPooling(true);
        PoolingManager::AddToPool(entry->SelfIdentity(), attachment, nullptr, false);
        return attachment;
    };
    auto scope = Entry<backend::Scope>("scope");
    scope->AttachmentType = AttachmentType::Scope;
    auto grip = Entry<backend::Grip>("grip");
    grip->AttachmentType = AttachmentType::Grip;
    grip->yRecoilModifier = 0.5f;
    grip->adsYRecoilModifier = 0.8f;
    grip->bulletSpreadModifier = 0.5f;
    grip->zSpeedModifierADS = 0.7f;
    auto muzzle = Entry<backend::Muzzle>("muzzle");
    muzzle->AttachmentType = AttachmentType::Muzzle;
    muzzle->silent = true;
    muzzle->xRecoilModifier = 0.6f;
    muzzle->zTimeModifierADS = 2;
    auto charm = Entry<backend::AttachmentObject>("charm");
    charm->AttachmentType = AttachmentType::Charms;
    AttachmentEntity* gripModel = pooled(grip);
    AttachmentEntity* muzzleModel = pooled(muzzle);

    // Worked through: aimed pitch is 0.75 from mounting times the grip's 0.8, giving 0.6; the
    // spread is its base 1.2 times 0.5, also 0.6; plain pitch is 1 times 0.5. The muzzle supplies
    // the 0.6 sideways factor, the time factor 2 and the silencing. The refused scope and charm
    // change none of these.
    wc->ConnectAttachments(gun, {scope, grip, muzzle, charm});
    EXPECT_TRUE(log.Contains("The attchment type Scope is not properly setup on rifle!\nThis attachment will be skipped!"));
    EXPECT_TRUE(log.Contains("ATTACHMENT IS NULL: charm"));
    EXPECT_FLOAT_EQ(gun->yRecoilModifier, 0.5f);
    EXPECT_FLOAT_EQ(gun->adsYRecoilModifier, 0.6f);
    EXPECT_FLOAT_EQ(gun->xRecoilModifier, 0.6f);
    EXPECT_FLOAT_EQ(gun->m_bulletSpreadModifier, 0.6f);
    EXPECT_FLOAT_EQ(gun->zRecoilSpeed, 0.7f);
    EXPECT_FLOAT_EQ(gun->zRecoilTimeSpeed, 2);
    EXPECT_TRUE(gun->isSilent);
    EXPECT_EQ(gun->weaponAttachments[AttachmentType::Grip].attachment.get(), gripModel);
    EXPECT_EQ(gripModel->transform().parent(), gun->weaponAttachments[AttachmentType::Grip].attachmentPosition.get());
    EXPECT_FALSE(gripModel->allowPooling());
    EXPECT_EQ(gun->weaponAttachments[AttachmentType::Muzzle].attachment.get(), muzzleModel);
    EXPECT_FALSE(gun->weaponAttachments[AttachmentType::Charms].attachment);

    wc->ClearWeapons();
    EXPECT_FLOAT_EQ(gun->yRecoilModifier, 1);
    // Back at 1, not 0.75: the reduction made at mounting for the missing attachment is undone
    // together with the grip's factor.
    EXPECT_FLOAT_EQ(gun->adsYRecoilModifier, 1);
    EXPECT_FLOAT_EQ(gun->xRecoilModifier, 1);
    EXPECT_FLOAT_EQ(gun->zRecoilSpeed, 1);
    EXPECT_FLOAT_EQ(gun->zRecoilTimeSpeed, 1);
    EXPECT_FLOAT_EQ(gun->m_bulletSpreadModifier, 1.2f) << "the spread is back at the gun's own value";
    EXPECT_FALSE(gun->weaponAttachments[AttachmentType::Grip].attachment);
}

// The selection's first known cosmetic for the gun is applied, the rest ignored; no list or
// no known id puts the default skin on; a gun without a weapon entry is left as it is.
class RecordingGun : public Weapon {
public:
    // Ids in the order they were applied, so a second cosmetic put on by mistake would show up as
    // well.
    std::vector<std::string> applied;
    int defaults = 0;
    // Neither override calls the base class, so no skin is really loaded or changed; the calls are
    // just noted.
    void SetCosmetic(std::shared_ptr<ItemObjectBase> cosmetic) override { applied.push_back(cosmetic->itemId()); }
    void ChangeToDefaultSkin() override { ++defaults; }
};

TEST_F(LoadoutTest, TheFirstKnownCosmeticOfTheSelectionIsApplied) {
    auto db = std::make_shared<backend::ItemDatabase>();
    for (const char* id : {"skinA", "skinB"}) {
        auto skin = std::make_shared<backend::CosmeticObject>();
        skin->SetItemId(id);
        skin->cosmeticType = backend::CosmeticType::Skins;
        db->cosmeticClientDatabase.push_back(skin);
    }
    auto* holder = engine::GameObject::Create("catalogue");
    // The holder stays inactive while the asset reference is emptied and the database assigned, so
    // the manager becomes active with its data already in place.
    holder->SetActive(false);
    auto* manager = holder->AddComponent<backend::ItemDatabaseManager>();
    manager->itemDatabaseAsset = engine::AssetReference{};
    manager->itemDatabase = db;
    holder->SetActive(true);
    auto selection = std::make_shared<SelectionResult>();
    // The rifle's list skips the unknown id and settles on skinB, although skinA stands first in
    // the database: the selection's order decides. The pistol has a list without a known id, and
    // the knife has no list.
    selection->selectedCosmetics = {{"rifle", {"unknown", "skinB", "skinA"}}, {"pistol", {"unknown"}}};
    wc->m_CachedSelectionResult = selection;

    auto* rifle = Item<RecordingGun>(Entry("rifle"));
    auto* pistol = Item<RecordingGun>(Entry("pistol"));
    auto* knife = Item<RecordingGun>(Entry("knife"));
    // Its entry is a plain item, not a weapon, which is the case that must be logged and left
    // alone.
    auto* plain = Item<RecordingGun>(Entry<ItemObject>("plain"));
    for (RecordingGun* gun : {rifle, pistol, knife, plain}) wc->ConnectCosmetics(gun);
    EXPECT_EQ(rifle->applied, (std::vector<std::string>{"skinB"}));
    EXPECT_EQ(rifle->defaults, 0);
    EXPECT_TRUE(pistol->applied.empty());
    EXPECT_EQ(pistol->defaults, 1) << "no id the catalogue knows";
    EXPECT_EQ(knife->defaults, 1) << "no list for it";
    // The sum is 0 only if neither a cosmetic nor the default skin was applied.
    EXPECT_EQ(plain->defaults + static_cast<int>(plain->applied.size()), 0);
    EXPECT_TRUE(log.Contains("items/plain doesn't have a weapon object assigned!"));
}

// Through the pool: empty and unknown ids count at once, known ids are asked for one per
// frame, the duplicate is logged, both sides complete once; a clearing while answers are on
// their way mounts none of them.
class PooledLoadoutTest : public LoadoutTest {
public:
    // The catalogue the test fills (registered while the fixture lives).
    testing_support::TestItemCatalogue catalogue;

    // The asset root has to be set and the manifest read before the item assets are loaded into
    // the catalogue. The root comes from the environment, with a relative folder as the fallback.
    // Twins are switched to real spawning last.
    void SetUp() override {
        LoadoutTest::SetUp();
        engine::Assets::ResetForTests();
        const char* rootDir = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(rootDir ? rootDir : "assets");
        engine::Assets::ReloadManifest();
        catalogue.items.clear();
        for (const char* id : {kRifle, kPistol})
            catalogue.items.push_back(backend::LoadItemAsset(std::string("items/") + id));
        wc->recordTwins = false;
    }
    // Undoes the setup in reverse: the catalogue drops its items first, and the assets are reset
    // after the pool and engine are gone.
    void TearDown() override {
        catalogue.items.clear();
        LoadoutTest::TearDown();
        engine::Assets::ResetForTests();
    }
    // Wraps the ids in the shared list the selection expects; their order is kept and is the order
    // in which they are requested.
    static std::shared_ptr<SelectionResult> Selection(std::vector<std::string> ids) {
        auto selection = std::make_shared<SelectionResult>();
        selection->SetWeapons(std::make_shared<std::vector<std::string>>(std::move(ids)));
        return selection;
    }
    static constexpr const char* kRifle = "TestRifle";
    static constexpr const char* kPistol = "TestPistol";
};

TEST_F(PooledLoadoutTest, IdsAreAskedForOnePerFrameAndEveryIdCountsOnce) {
    // The empty and the unknown id make two answers at once on each side. The two rifles and the
    // pistol are requested over the following frames and bring both counters to 5, though only two
    // guns end up mounted.
    wc->beginPlayCoroutine = wc->StartRoutine(wc->BeginPlayAsync(Selection({"", "nope", kRifle, kRifle, kPistol})));
    EXPECT_TRUE(log.Contains("No Item was found for id: nope, skipping..."));
    EXPECT_TRUE(wc->beginPlayCoroutine.running()) << "it waits a frame after each request";
    // Stops as soon as the twins are complete. The limit of 30 frames turns a lost answer into a
    // failed check instead of an endless loop.
    for (int i = 0; i < 30 && wc->thirdPersonIterator < 5; ++i) Frames(1);
    EXPECT_FALSE(wc->beginPlayCoroutine.running());
    EXPECT_EQ(wc->itemIterator, 5);
    EXPECT_EQ(wc->thirdPersonIterator, 5);
    EXPECT_EQ(wc->finishedSetups, 1);
    EXPECT_TRUE(log.Contains("Found duplicate useable entry for TestRifle, skipping this weapon since it already exists!"));
    ASSERT_EQ(wc->weapons.size(), 2u);
    for (const auto& gun : wc->weapons) {
        ASSERT_TRUE(gun && gun->linkedWeapon);
        EXPECT_TRUE(gun->linkedWeapon->isATPWeapon);
        // The link has to lead back to the same gun, so neither side is paired with another gun's
        // twin.
        EXPECT_EQ(gun->linkedWeapon->linkedWeapon.get(), gun.get());
    }
}

// A second life takes the same instances back from the pool, answered inside the requests;
// the guns' modifiers start from their baselines again instead of piling up.
TEST_F(PooledLoadoutTest, ASecondLifeIsAnsweredInsideTheRequestsAndStartsFromTheBaselines) {
    // Starts a life with the same two ids each time. Between two calls the weapons must be
    // cleared, or both guns would be refused as duplicates.
    auto mount = [&] {
        wc->finishedSetups = 0;
        wc->beginPlayCoroutine = wc->StartRoutine(wc->BeginPlayAsync(Selection({kRifle, kPistol})));
    };
    mount();
    EXPECT_EQ(wc->itemIterator, 0) << "the first life loads its templates first";
    for (int i = 0; i < 30 && wc->thirdPersonIterator < 2; ++i) Frames(1);
    ASSERT_EQ(wc->weapons.size(), 2u);
    Weapon* rifle = wc->weapons[0].get();
    Weapon* rifleTwin = rifle->linkedWeapon.get();
    // The value while mounted includes the reduction for having no attachment. If the second life
    // started from it instead of the baseline, the reduction would be applied twice and the final
    // comparison would fail.
    const float mountedAds = rifle->adsYRecoilModifier;
    wc->ClearWeapons();

    mount();
    // Just the rifle has been asked for, since the coroutine waits a frame before requesting the
    // pistol.
    EXPECT_EQ(wc->itemIterator, 1) << "the pooled rifle answers inside the request";
    EXPECT_EQ(wc->thirdPersonIterator, 1) << "and so does its twin";
    for (int i = 0; i < 30 && wc->thirdPersonIterator < 2; ++i) Frames(1);
    EXPECT_EQ(wc->finishedSetups, 1);
    ASSERT_EQ(wc->weapons.size(), 2u);
    EXPECT_EQ(wc->weapons[0].get(), rifle);
    EXPECT_EQ(rifle->linkedWeapon.get(), rifleTwin);
    EXPECT_FLOAT_EQ(rifle->adsYRecoilModifier, mountedAds);
}

// A silencer ends with its mounting: after a clearing neither the pooled gun nor its
// third-person copy fires silenced.
TEST_F(PooledLoadoutTest, AClearingTakesTheSilencerOffTheGunAndItsCopy) {
    wc->beginPlayCoroutine = wc->StartRoutine(wc->BeginPlayAsync(Selection({kRifle, kPistol})));
    for (int i = 0; i < 30 && wc->thirdPersonIterator < 2; ++i) Frames(1);
    ASSERT_EQ(wc->weapons.size(), 2u);
    Weapon* rifle = wc->weapons[0].get();
    Weapon* rifleTwin = rifle->linkedWeapon.get();
    ASSERT_NE(rifleTwin, nullptr);
    // The selection brings no muzzle, so both flags are set by hand, on the gun and on its twin
    // separately, to check that clearing reaches each of them.
    rifle->isSilent = true;
    rifleTwin->isSilent = true;
    wc->ClearWeapons();
    EXPECT_FALSE(rifle->isSilent);
    EXPECT_FALSE(rifleTwin->isSilent);
}

// The arms of a life ready: the controller goes on its view's disposal list once, and the
// view's despawn (a death, a fall into a kill box) clears that life's items, so the next life's
// loadout mounts afresh instead of finding every item already held.
TEST_F(PooledLoadoutTest, TheViewsDespawnClearsTheLifesItemsForTheNextLoadout) {
    auto* view = op->AddComponent<NetworkView>();
    Frames(1);
    // The second round is the real check: the view must still list the controller once, not twice,
    // and both guns must mount again.
    for (int life = 0; life < 2; ++life) {
        SCOPED_TRACE(life);
        ASSERT_TRUE(entity->playerArmsReadyEvent);
        entity->playerArmsReadyEvent->Invoke();
        // The cast gives the pointer the type the disposal list holds, so the comparison is made
        // on the same base class.
        EXPECT_EQ(std::count(view->toDisposeableObjects.begin(), view->toDisposeableObjects.end(),
                             static_cast<IDisposableComponent*>(wc)),
                  1);
        wc->beginPlayCoroutine = wc->StartRoutine(wc->BeginPlayAsync(Selection({kRifle, kPistol})));
        for (int i = 0; i < 30 && wc->thirdPersonIterator < 2; ++i) Frames(1);
        ASSERT_EQ(wc->weapons.size(), 2u);
        view->ForceDisableObject();
        EXPECT_TRUE(wc->allUseables.empty());
        EXPECT_TRUE(wc->keyedUseables.empty());
        // The test revives the view by hand so that the next round can despawn it again.
        view->isBeingDisposed = false;
        view->activeState = ActiveState::Active;
    }
    EXPECT_FALSE(log.Contains("Found duplicate useable entry"));
}

// Clears before any frame has passed, while the first request is still waiting for its templates.
// Ten frames then give late answers time to arrive; they must neither fill the lists nor complete
// a setup that no longer exists.
TEST_F(PooledLoadoutTest, AnswersArrivingAfterAClearingAreNotMounted) {
    wc->beginPlayCoroutine = wc->StartRoutine(wc->BeginPlayAsync(Selection({kRifle, kPistol})));
    wc->ClearWeapons();
    Frames(10);
    EXPECT_TRUE(wc->allUseables.empty());
    EXPECT_TRUE(wc->keyedUseables.empty());
    EXPECT_EQ(wc->finishedSetups, 0);
}

// A pick-up the loadout refuses (here the duplicate of a mounted gun) still ends the pick-up:
// its attachments and ammunition neither block the next pick-up nor reach the next item.
TEST_F(PooledLoadoutTest, ARefusedPickUpDoesNotBlockTheNext) {
    wc->beginPlayCoroutine = wc->StartRoutine(wc->BeginPlayAsync(Selection({kRifle})));
    for (int i = 0; i < 30 && wc->thirdPersonIterator < 1; ++i) Frames(1);
    ASSERT_EQ(wc->weapons.size(), 1u);
    // The loadout is complete, so the counters start over for the single answer the pickup will
    // bring.
    Expect(1);
    // The rifle is already mounted, so this pickup is bound to be refused. The scope and the 77
    // rounds are the leftovers that must not survive it.
    wc->PickUpItem(ItemCatalogue().GetItemFromIDSync(kRifle), {Entry<backend::AttachmentObject>("TestScope")}, 77);
    // Waits for the pickup to end, not for a gun to appear, because a refused one adds none.
    for (int i = 0; i < 30 && wc->pickingUpAttachments; ++i) Frames(1);
    EXPECT_TRUE(log.Contains("Found duplicate useable entry for TestRifle, skipping this weapon since it already exists!"));
    EXPECT_FALSE(wc->pickingUpAttachments);
    EXPECT_TRUE(wc->pickUpAttachments.empty());
    EXPECT_EQ(wc->pickupUseableAmmoOverride, 0);

    Expect(1);
    // Brings no attachments and no ammunition, so anything the pistol shows of either would have
    // to come from the refused pickup.
    wc->PickUpItem(ItemCatalogue().GetItemFromIDSync(kPistol), {}, 0);
    for (int i = 0; i < 30 && wc->weapons.size() < 2; ++i) Frames(1);
    ASSERT_EQ(wc->weapons.size(), 2u) << "the next pick-up is mounted";
    Weapon* pistol = wc->weapons[1].get();
    EXPECT_TRUE(wc->keyedUseables.contains(kPistol));
    // The 77 was chosen as a recognisable count: finding it here would mean the override had
    // leaked into the next item.
    EXPECT_NE(pistol->currentAmmo(), 77.0f) << "the refused pick-up's ammunition stays with it";
}

// The test loadout takes its guns at once, places them at the hand root turned 180 degrees
// about x, and fills neither the id table nor the mounted flag.
TEST_F(PooledLoadoutTest, TheTestLoadoutTakesItsGunsAtOnce) {
    // The identities are listed on the controller directly; this path uses no selection. No frame
    // is stepped afterwards, so both guns must be in place when the call returns.
    for (const char* id : {kRifle, kPistol}) wc->weaponIdentities.push_back(ItemCatalogue().GetItemFromIDSync(id));
    wc->BeginPlayDebug();
    ASSERT_EQ(wc->weapons.size(), 2u);
    for (const auto& gun : wc->weapons) {
        EXPECT_EQ(gun->transform().parent(), root);
        EXPECT_TRUE(Near(gun->transform().localRotation(), engine::Quaternion::Euler(180, 0, 0)));
        EXPECT_FALSE(gun->allowPooling());
        EXPECT_EQ(gun->playerEntity.get(), entity);
    }
    EXPECT_TRUE(wc->allUseables.empty());
    EXPECT_TRUE(wc->keyedUseables.empty());
    EXPECT_FALSE(wc->weaponsInitialized());
}

// Aiming values at switch-in: reset without attachment points; a gun without a scope point
// aims at 20 / 35; a scope takes its own values and its offsets for this gun, or the first
// entry of its table when the gun is not listed.
class AimingValuesTest : public LoadoutTest {
protected:
    // Puts the gun in hand without mounting it, so the aiming calculation runs alone. Both fields
    // of view start at 7, a value no test expects, so a field that was never written shows up. The
    // gun's spawn offset is the base to which a scope's arm offset is added.
    void SetUp() override {
        LoadoutTest::SetUp();
        mc = op->AddComponent<player::MovementController>();
        entity->movementController = mc;
        arms = Node("armSpray");
        entity->armSprayContainer = arms;
        mc->aimSpeedBase = 4;
        mc->mainAdsFOV = mc->gunAdsFOV = 7;
        gunEntry = Entry("rifle");
        gunEntry->baseAnimAdsSpeed = 1;
        gunEntry->baseFovAdsSpeed = 2;
        gunEntry->defaultSpawnOffset = {0, 0, 0.1f};
        gun = Item<Weapon>(gunEntry, UseableAttribute::Primary);
        wc->currentUseable = gun;
    }
    // Fits an attachment directly at a new point, bypassing the pool and the modifiers. It starts
    // at 9, 9, 9, so a later local position of zero or of an offset must have been written by the
    // call under test. The entry is shared, so a change to it afterwards takes effect without
    // mounting again.
    template <class A>
    AttachmentEntity* Mount(AttachmentType type, std::shared_ptr<A> entry) {
        engine::Transform* at = Node("point");
        auto* attachment = engine::GameObject::Create("attachment")->AddComponent<AttachmentEntity>();
        attachment->identityType = entry;
        attachment->transform().SetParent(at, false);
        attachment->transform().SetLocalPosition({9, 9, 9});
        gun->weaponAttachments[type] = AttachmentPoint{attachment, at};
        return attachment;
    }
    player::MovementController* mc = nullptr;
    engine::Transform* arms = nullptr;
    std::shared_ptr<backend::WeaponObject> gunEntry;
    Weapon* gun = nullptr;
};

// With no points the fields of view and the mouse modifier drop from 7 and 3 to 0, and the aiming
// speed is the controller's base of 4, with the gun's own speeds playing no part.
TEST_F(AimingValuesTest, AGunWithoutPointsResetsTheAimingValues) {
    mc->XmouseAdsModifier = 3;
    wc->AttachmentOffsets();
    EXPECT_FLOAT_EQ(mc->mainAdsFOV, 0);
    EXPECT_FLOAT_EQ(mc->gunAdsFOV, 0);
    EXPECT_FLOAT_EQ(mc->XmouseAdsModifier, 0);
    EXPECT_FLOAT_EQ(mc->aimSpeed, 4);
}

// The grip's 0.5 lands on top of 2, giving 2.5; the scope test's 0.25 gives 2.25 in the same way.
// The sensitivity offset goes to both mouse axes, the grip model is moved to the zero of its
// point, and the arms take just the gun's spawn offset.
TEST_F(AimingValuesTest, AGripWithoutAScopePointAimsAtTwentyAndThirtyFive) {
    auto grip = Entry<backend::Grip>("grip");
    grip->adsSpeedOffset = 0.5f;
    grip->inputSensitivityOffset = 0.1f;
    AttachmentEntity* mounted = Mount(AttachmentType::Grip, grip);
    wc->AttachmentOffsets();
    EXPECT_FLOAT_EQ(mc->mainAdsFOV, 20);
    EXPECT_FLOAT_EQ(mc->gunAdsFOV, 35);
    EXPECT_FLOAT_EQ(mc->aimSpeed, 2.5f);
    EXPECT_FLOAT_EQ(mc->XmouseAdsModifier, 0.1f);
    EXPECT_FLOAT_EQ(mc->YmouseAdsModifier, 0.1f);
    EXPECT_EQ(mounted->transform().localPosition(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(arms->localPosition(), (engine::Vector3{0, 0, 0.1f}));
}

TEST_F(AimingValuesTest, AScopeUsesItsValuesAndTheFirstOffsetsWhenTheGunIsNotListed) {
    auto scope = Entry<backend::Scope>("scope");
    scope->AttachmentType = AttachmentType::Scope;
    scope->mainCameraFov = 30;
    scope->armCameraFov = 40;
    scope->adsSpeedOffset = 0.25f;
    UniAttachmentOffsets first;
    first.attachmentOffset = {0, 0, 0.05f};
    first.armsOffset = {0, 0.1f, 0};
    UniAttachmentOffsets second;
    // Far from the first entry's values, so using the wrong entry of the table would be plain to
    // see.
    second.attachmentOffset = {1, 1, 1};
    scope->attachmentOffset = {{"items/a-gun", first}, {"items/b-gun", second}};
    AttachmentEntity* mounted = Mount(AttachmentType::Scope, scope);
    wc->AttachmentOffsets();
    EXPECT_FLOAT_EQ(mc->mainAdsFOV, 30);
    EXPECT_FLOAT_EQ(mc->gunAdsFOV, 40);
    EXPECT_FLOAT_EQ(mc->aimSpeed, 2.25f);
    EXPECT_EQ(mounted->transform().localPosition(), (engine::Vector3{0, 0, 0.05f}));
    // The sum of two offsets: 0.1 in z from the gun's spawn offset and 0.1 in y from the scope's
    // first entry.
    EXPECT_EQ(arms->localPosition(), (engine::Vector3{0, 0.1f, 0.1f}));

    scope->attachmentOffset["items/rifle"] = second;  // the gun's own entry wins
    // Running it a second time must replace the position, not add to it: the result is exactly 1,
    // 1, 1 with nothing left of the earlier 0.05.
    wc->AttachmentOffsets();
    EXPECT_EQ(mounted->transform().localPosition(), (engine::Vector3{1, 1, 1}));
}

}  // namespace

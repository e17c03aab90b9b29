// Pickups, drop, the left-hand detonator, utilities and defusing on the operator's item
// holder. Virtual time; the operator faces +z and looks at whatever stands 1.5 ahead.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/recording_detonation.hpp"
#include "core/core_types.hpp"
#include "core/services/pickup_services.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "gadgets/gadget_types.hpp"
#include "gadgets/pickups/pickups.hpp"
#include "gadgets/placeable.hpp"
#include "held_items_fixture.hpp"
#include "net/replication/animator_sync.hpp"
#include "platform/audio_studio.hpp"

namespace {

using namespace held_items;

// Drives an operator's WeaponController through pick-ups, take-backs, detonation, dropping and
// defusing, and checks ammo, placed lists, sounds and sent sound codes. The fixture starts with
// the rifle in hand and a pistol as secondary. Ahead and Placed put an object where Pickup looks
// for it, while Charge adds to one of the controller's placed lists without needing a collider.
// Grabs, item switches and despawns finish over later frames, so the tests step Frames or
// RunSwitch between an action and its result. Many tests check both sides of a wait, to show that
// nothing happened early.
class PickupTest : public HeldItemsTest {
protected:
    void SetUp() override {
        HeldItemsTest::SetUp();
        audio = &platform::UseRecordingAudio();
        audio->Clear();
        entity->weaponController = wc;
        rifle = Gun("rifle", UseableAttribute::Primary);
        pistol = Gun("pistol", UseableAttribute::Secondary);
        Hold(rifle);
    }

    // An object 1.5 ahead with a collider.
    engine::GameObject* Ahead(const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetPosition({0, 0, 1.5f});
        // The box is 0.2 deep and centred at 1.5, so its near face is 1.4 ahead of the operator.
        go->AddComponent<engine::BoxCollider>()->SetSize({1, 1, 0.2f});
        // Pickup is often called with no frame in between, so the new pose has to reach the
        // physics now.
        engine::Physics::SyncTransforms();
        return go;
    }
    // A placed charge of this operator.
    testing_support::RecordingDetonation* Charge(std::vector<engine::Ref<Placeable>>& list) {
        auto* go = engine::GameObject::Create("charge");
        // The list holds the Placeable while the caller gets the detonation on the same object.
        // The list is passed by reference, so one helper serves both the gadget and the ability
        // list.
        list.emplace_back(go->AddComponent<held_items::TestPlaceable>());
        return go->AddComponent<testing_support::RecordingDetonation>();
    }
    int Played(const std::string& path) const {
        int n = 0;
        for (const auto& s : audio->oneShots()) n += s.eventPath == path;
        return n;
    }
    // The code is used directly as an index and must lie inside the array. In these tests index 3
    // rises once per charge set off and index 5 once per started pick-up.
    int Sent(int code) const { return wc->playerSoundCounts[static_cast<size_t>(code)]; }
    // A placed object 1.5 ahead, deployed by the gadget of that identity, with its take-back
    // handle.
    quelmark::gadgets::Grabbable* Placed(const std::string& name, const IdentityPtr& gadgetId) {
        engine::GameObject* go = Ahead(name);
        auto* placed = go->AddComponent<quelmark::gadgets::Placeable>();
        // The cast gives null if the identity is not an ItemObject. Passing a gadget's own
        // identity is what makes the placed object count as that gadget's.
        placed->SetWepGadgetId(std::dynamic_pointer_cast<ItemObject>(gadgetId));
        // Adds to one counter for every object placed in the test, so removals is a total and does
        // not tell which object went.
        placed->onRemove.AddListener(engine::Delegate<>([this] { ++removals; }));
        return go->AddComponent<quelmark::gadgets::Grabbable>();
    }
    int removals = 0;

    platform::RecordingAudioService* audio = nullptr;
    Weapon* rifle = nullptr;
    Weapon* pistol = nullptr;
};

// Takes whatever a pick-up hands over.
class Receiver : public engine::Component, public IPickupReceiver {
public:
    int items = 0, attachmentSets = 0, ammo = 0;
    void PickUpItem(std::shared_ptr<ItemObject>, const std::vector<std::shared_ptr<backend::AttachmentObject>>&,
                    int32_t ammoOverride) override {
        ++items;
        // Keeps the latest override only, while the other fields count calls.
        ammo = ammoOverride;
    }
    void PickupAttachment(const std::vector<std::shared_ptr<backend::AttachmentObject>>&) override { ++attachmentSets; }
    const char* typeName() const override { return "Receiver"; }
};

TEST_F(PickupTest, DetonatorSetsOffEveryActiveChargeWithOneSoundEachAndEmptiesTheLists) {
    testing_support::RecordingDetonation* first = Charge(wc->placedUseableGadgets);
    testing_support::RecordingDetonation* second = Charge(wc->placedUseableAbilityGadgets);
    // Destroyed meanwhile: skipped; inactive: left alone.
    testing_support::RecordingDetonation* gone = Charge(wc->placedUseableGadgets);
    // The list entry stays but its Ref no longer leads to an object, so the controller has to
    // check each entry before using it.
    engine::DestroyImmediate(&gone->gameObject());
    testing_support::RecordingDetonation* waiting = Charge(wc->placedUseableGadgets);
    waiting->gameObject().SetActive(false);
    // A Ref turns false once its object is destroyed, so it can be asked later whether the
    // inactive charge is still there.
    engine::Ref<testing_support::RecordingDetonation> waitingRef(waiting);
    wc->LeftHandDetonate();
    EXPECT_EQ(first->detonationCount, 1);
    EXPECT_EQ(second->detonationCount, 1);
    EXPECT_EQ(waiting->detonationCount, 0);
    // Only the two active charges count; neither the destroyed nor the inactive one adds a sound.
    EXPECT_EQ(Sent(3), 2);
    // The list is emptied although the inactive charge did not go off: the controller lets go of
    // it without destroying it.
    EXPECT_TRUE(wc->placedUseableGadgets.empty());
    EXPECT_TRUE(wc->placedUseableAbilityGadgets.empty());
    // Gives a delayed despawn time to show before the inactive charge is looked for.
    Frames(1);
    EXPECT_TRUE(waitingRef);
}

// A charge that forgets itself from its owner's list when it goes off.
class ForgettingCharge : public testing_support::RecordingDetonation {
public:
    std::vector<engine::Ref<Placeable>>* list = nullptr;
    void Detonate() override {
        RecordingDetonation::Detonate();
        Placeable* own = GetComponent<Placeable>();
        // Erases from the very list that the controller is working through. With three charges,
        // removing index 0 moves the second into its place, so a loop that then steps to index 1
        // would pass over it. The entry is found by pointer, and a null list skips the step.
        if (list) std::erase_if(*list, [&](const engine::Ref<Placeable>& p) { return p.get() == own; });
    }
    const char* typeName() const override { return "ForgettingCharge"; }
};

TEST_F(PickupTest, ChargesThatForgetThemselvesWhileDetonatingAreAllSetOff) {
    std::vector<ForgettingCharge*> charges;
    for (int i = 0; i < 3; ++i) {
        auto* go = engine::GameObject::Create("charge");
        wc->placedUseableGadgets.emplace_back(go->AddComponent<held_items::TestPlaceable>());
        auto* charge = go->AddComponent<ForgettingCharge>();
        charge->list = &wc->placedUseableGadgets;
        charges.push_back(charge);
    }
    wc->DetonatePlaceable(true);
    for (ForgettingCharge* c : charges) EXPECT_EQ(c->detonationCount, 1);
    // Three charges and three sounds: none was missed and none was set off twice while the list
    // shrank.
    EXPECT_EQ(Sent(3), 3);
    EXPECT_TRUE(wc->placedUseableGadgets.empty());
}

// A clearing hides the detonator by its renderer, so showing it later works again.
TEST_F(PickupTest, TheDetonatorShowsAgainAfterAClearing) {
    auto* hand = engine::GameObject::Create("detonator");
    auto* renderer = hand->AddComponent<engine::SkinnedMeshRenderer>();
    wc->leftHandDetonator = renderer;
    wc->ShowDetonator();
    wc->ClearWeapons();
    // Clearing turns off the renderer and leaves the object active. If the object were deactivated
    // instead, enabling the renderer again would not bring the detonator back.
    EXPECT_FALSE(renderer->enabled());
    wc->ShowDetonator();
    EXPECT_TRUE(renderer->enabled());
    EXPECT_TRUE(renderer->isActiveAndEnabled()) << "its object stays active";
}

TEST_F(PickupTest, DetonatorDespawnsPlacedObjectsWithoutACharge) {
    // Has a Placeable but no detonation component, so there is nothing to set off. The object is
    // despawned and no sound code is sent.
    auto* plain = engine::GameObject::Create("camera")->AddComponent<held_items::TestPlaceable>();
    wc->placedUseableGadgets.emplace_back(plain);
    engine::Ref<Placeable> ref(plain);
    wc->DetonatePlaceable(true);
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Sent(3), 0);
}

TEST_F(PickupTest, OnlyTheOwnerDetonates) {
    testing_support::RecordingDetonation* charge = Charge(wc->placedUseableGadgets);
    // The controller now belongs to another client. The charge is ready and listed, so ownership
    // is the only thing that stops it.
    wc->mine = false;
    wc->DetonatePlaceable(true);
    EXPECT_EQ(charge->detonationCount, 0);
    EXPECT_EQ(Sent(3), 0);
}

TEST_F(PickupTest, DisposalDespawnsPlacedChargesWithoutDetonating) {
    testing_support::RecordingDetonation* charge = Charge(wc->placedUseableGadgets);
    engine::Ref<testing_support::RecordingDetonation> ref(charge);
    wc->DisposeObject();
    EXPECT_EQ(charge->detonationCount, 0);
    EXPECT_TRUE(wc->placedUseableGadgets.empty());
    // The list is empty at once, while the object itself is gone only after a frame.
    Frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(PickupTest, DefusingBlocksFireAndReloadUntilTheFlagDropsOrTheDefuserIsDeactivated) {
    auto* defuser = Item<quelmark::gadgets::EmpUtilities>("defuser");
    wc->utilities.emplace_back(defuser);
    int fired = 0, reloads = 0;
    // The listeners are named objects because AddListener is handed the listener itself. A shot is
    // noticed through the ammo update it causes.
    weapons::UpdateAmmoEvent::Listener onAmmo([&](Useable* const&) { ++fired; });
    wc->updateAmmo.AddListener(onAmmo);
    engine::Delegate<> onReload([&] { ++reloads; });
    rifle->reloadUseable.AddListener(onReload);
    // Loads the rifle so that the later Fire has a round to spend and raises the ammo update.
    rifle->SetCurrentAmmoInClip(10);

    wc->empdefuserUseableCache = defuser;
    defuser->m_isDefusing = true;
    defuser->gameObject().SetActive(true);
    ASSERT_TRUE(wc->IsDefusing());
    wc->Fire();
    wc->Reload();
    // Neither counter can go below zero, so a sum of zero proves both are zero.
    EXPECT_EQ(fired + reloads, 0);
    // The flag is still true here. IsDefusing needs both the flag and an active defuser, so either
    // one alone ends the block.
    defuser->gameObject().SetActive(false);
    EXPECT_FALSE(wc->IsDefusing()) << "a deactivated defuser defuses nothing";
    // Active again before the flag drops, so the next check depends on the flag alone.
    defuser->gameObject().SetActive(true);
    defuser->m_isDefusing = false;
    EXPECT_FALSE(wc->IsDefusing());
    wc->Fire();
    wc->Reload();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(reloads, 1);
}

TEST_F(PickupTest, DefuseControlDrawsAndUsesTheDefuserThenTheMainItemComesBack) {
    auto* defuser = Item<quelmark::gadgets::EmpUtilities>("defuser");
    // Half a second, which the 35 frames below outlast.
    defuser->utilityUseTime = 0.5f;
    wc->utilities.emplace_back(defuser);
    wc->RequestDefusingBomb();
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), defuser);
    EXPECT_TRUE(defuser->m_isDefusing);
    EXPECT_TRUE(wc->IsDefusing());
    EXPECT_EQ(wc->empdefuserUseableCache.get(), defuser);
    Frames(35);  // the use time
    // Defusing ends with the use time, before the switch back has run. The rifle is in hand only
    // after the next RunSwitch.
    EXPECT_FALSE(wc->IsDefusing());
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    // A later switch to the defuser and its end do not run the hand-off twice: one switch
    // there and one back.
    int switches = 0;
    SwitchingUseableEvent::Listener onSwitch([&] { ++switches; });
    wc->switchingUseable.AddListener(onSwitch);
    wc->RequestDefusingBomb();
    RunSwitch();
    Frames(35);
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), rifle);
    // A hand-off left subscribed from the first round would switch back a second time and raise
    // this above two.
    EXPECT_EQ(switches, 2);
}

// A carrier that counts the drops asked of it.
class CountingCarrier : public quelmark::gadgets::EmpUtilities {
public:
    int drops = 0;
    void Drop() override {
        ++drops;
        // The base still runs, so counting does not replace the real drop.
        EmpUtilities::Drop();
    }
};

TEST_F(PickupTest, DropLetsGoOfTheFirstObjectiveCarrierOnly) {
    auto* first = Item<CountingCarrier>("carrier one");
    auto* second = Item<CountingCarrier>("carrier two");
    first->SetHasObjective(true);
    second->SetHasObjective(true);
    // The cache points at the first carrier, so the test can also see that dropping it clears the
    // cache.
    wc->empdefuserUseableCache = first;
    wc->DropInput();
    EXPECT_EQ(first->drops, 1);
    // Both carry an objective, yet one press lets go of one carrier.
    EXPECT_EQ(second->drops, 0);
    EXPECT_FALSE(wc->empdefuserUseableCache);
    wc->isFortifying = true;
    wc->DropInput();
    EXPECT_EQ(first->drops, 1) << "no drop while fortifying";
}

TEST_F(PickupTest, OwnPlacedGadgetIsTakenBackForACharge) {
    auto* gadget = Item<quelmark::gadgets::Gadget>("claymore", 2);
    gadget->SetCurrentAmmo(1);
    gadget->SetCurrentAmmoInClip(0);
    // Sharing the gadget's identity is how the placed object is recognised as one of its own.
    auto* placed = Placed("placed claymore", gadget->identityType);
    // The grab takes half a second: after 20 frames it is still running, after 40 it is over.
    placed->removeLength = 0.5f;
    wc->Pickup();
    EXPECT_TRUE(placed->grabInProgress());
    wc->Pickup();  // a second grab while one runs changes nothing
    Frames(20);
    EXPECT_EQ(removals, 0) << "the grab is still playing";
    Frames(20);
    EXPECT_FLOAT_EQ(gadget->currentAmmo(), 2);
    // Total 1 and clip 0 become 2 and 1.
    EXPECT_FLOAT_EQ(gadget->currentAmmoInClip(), 1) << "one charge to the clip and one to the total";
    // One removal after two presses: the second press neither restarted the grab nor queued
    // another.
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(Played(WeaponController::kSelectSound) + Played(WeaponController::kDenySound), 0);
}

TEST_F(PickupTest, PlacedObjectOfAnotherGadgetStaysWhereItIs) {
    auto other = std::make_shared<ItemObject>();
    other->SetItemId("other");
    // An identity that none of the operator's items has, so the object matches no gadget to give a
    // charge to.
    other->addressableHashTableID = 99;
    auto* placed = Placed("someone's charge", other);
    wc->Pickup();
    // Far longer than a grab needs, so one started by mistake would have finished and been
    // counted.
    Frames(60);
    EXPECT_EQ(removals, 0);
    EXPECT_FALSE(placed->grabInProgress());
    EXPECT_EQ(Played(WeaponController::kDenySound), 0) << "silently";
}

// The same kind of gadget, placed by another player: only the client that owns the placed
// object takes it, unless any client may.
TEST_F(PickupTest, PlacedObjectOfAnotherPlayerStaysWhereItIs) {
    auto* gadget = Item<quelmark::gadgets::Gadget>("claymore", 3);
    gadget->SetCurrentAmmo(1);
    gadget->playerEntity = entity;
    // The identity matches the operator's gadget this time, so only the foreign playerID on the
    // view can refuse the grab.
    auto* placed = Placed("teammate's claymore", gadget->identityType);
    auto* theirs = engine::GameObject::Create("their view")->AddComponent<NetworkView>();
    theirs->playerID = "someone-else";
    placed->view = theirs;
    wc->Pickup();
    Frames(60);
    EXPECT_EQ(removals, 0);
    EXPECT_FALSE(placed->grabInProgress());
    EXPECT_FLOAT_EQ(gadget->currentAmmo(), 1);
    placed->ignoreOwner = true;
    placed->view = nullptr;  // removed directly, not through the other client's view
    wc->Pickup();
    Frames(60);
    EXPECT_EQ(removals, 1) << "an object any client may take";
    // The total goes from 1 to 2, the same single charge as for the player's own object.
    EXPECT_FLOAT_EQ(gadget->currentAmmo(), 2);
}

TEST_F(PickupTest, TakingBackTheObjectiveCarrierWithThePrimaryDrawnGoesToTheSecondary) {
    auto* carrier = Item<quelmark::gadgets::EmpUtilities>("carrier");
    // Forbids primaries while the carrier is held. The rifle is a primary and in hand, so taking
    // the carrier back has to bring out the pistol.
    carrier->m_allowPrimary = false;
    Placed("placed carrier", carrier->identityType);
    wc->Pickup();
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), pistol);
    // Unlike taking back a claymore, which is silent, this sends code 5 once and plays the select
    // sound once.
    EXPECT_EQ(Sent(5), 1);
    EXPECT_EQ(Played(WeaponController::kSelectSound), 1);
}

TEST_F(PickupTest, PickupSoundsTellWhetherAPickupStarted) {
    struct Case {
        const char* what;
        bool withObject, withItem;
        bool started;
    };
    // An item is only added to an existing object, so withItem must not be set without withObject.
    for (const Case c : {Case{"nothing in reach", false, false, false}, Case{"an object that is no pickup", true, false, false},
                         Case{"a dropped item", true, true, true}}) {
        SCOPED_TRACE(c.what);
        audio->Clear();
        // The sent counts add up over the controller's life and are cleared per case, as the audio
        // is.
        wc->playerSoundCounts = {};
        engine::GameObject* go = c.withObject ? Ahead("thing") : nullptr;
        quelmark::gadgets::PickupItem* pickup = nullptr;
        if (c.withItem) {
            pickup = go->AddComponent<quelmark::gadgets::PickupItem>();
            pickup->Item = std::make_shared<ItemObject>();
            pickup->Item->addressableHashTableID = 12345;  // an item the operator does not own
            // So long that the grab is still running when pickingUp is read and the case ends.
            pickup->grabAnimLength = 100;  // the hand-over itself is not part of this case
        }
        wc->Pickup();
        EXPECT_EQ(Played(WeaponController::kSelectSound), c.started ? 1 : 0);
        EXPECT_EQ(Played(WeaponController::kDenySound), c.started ? 0 : 1);
        EXPECT_EQ(Sent(5), c.started ? 1 : 0);
        if (pickup) {
            EXPECT_TRUE(pickup->pickingUp());
        }
        // Removed at once, or the next case would find this object ahead as well.
        if (go) engine::DestroyImmediate(go);
    }
}

TEST_F(PickupTest, RefusedPickupsPlayNothing) {
    Ahead("thing")->AddComponent<quelmark::gadgets::PickupItem>()->Item = std::make_shared<ItemObject>();
    wc->isFortifying = true;
    wc->Pickup();
    // Lifted before the grapple starts, so each state is shown to refuse by itself. A refusal is
    // silent, whereas finding nothing to pick up plays the deny sound.
    wc->isFortifying = false;
    mc->Set_isGrappling(true);
    wc->Pickup();
    EXPECT_TRUE(audio->oneShots().empty());
}

TEST_F(PickupTest, PickupsHandOverAfterTheGrabAndOnlyOnce) {
    auto* receiver = engine::GameObject::Create("holder")->AddComponent<Receiver>();
    auto* item = Ahead("rifle on the floor")->AddComponent<quelmark::gadgets::PickupItem>();
    item->Item = std::make_shared<ItemObject>();
    // Handed through unchanged to the receiver, which must report the same 17.
    item->overrideAmmo = 17;
    item->grabAnimLength = 0.5f;
    EXPECT_TRUE(item->PickUp(*receiver));
    EXPECT_FALSE(item->PickUp(*receiver)) << "one grab at a time";
    Frames(20);
    EXPECT_EQ(receiver->items, 0) << "the grab animation is still playing";
    Frames(20);
    EXPECT_EQ(receiver->items, 1);
    EXPECT_EQ(receiver->ammo, 17);
    EXPECT_FALSE(item->gameObject().activeSelf()) << "used once";

    // The receiver leaves before the grab ends: nothing is handed over, nothing breaks.
    auto* second = Ahead("pistol on the floor")->AddComponent<quelmark::gadgets::PickupItem>();
    second->Item = item->Item;
    EXPECT_TRUE(second->PickUp(*receiver));
    // The receiver is destroyed while the grab runs, so the hand-over has to check that it still
    // exists. The pick-up is used up all the same.
    engine::DestroyImmediate(&receiver->gameObject());
    Frames(40);
    EXPECT_FALSE(second->gameObject().activeSelf());
}

TEST_F(PickupTest, AttachmentsFitOnlyTheGunTheyHaveOffsetsFor) {
    // The held gun's path is the key looked up in attachmentOffset.
    rifle->identityType->addressablePath = "weapons/rifle";
    auto* scope = Ahead("scope")->AddComponent<quelmark::gadgets::PickupAttachment>();
    EXPECT_FALSE(scope->PickUp(*wc)) << "nothing to hand over";
    auto attachment = std::make_shared<backend::AttachmentObject>();
    // An empty value is enough, because the presence of the key decides the fit. This key names
    // the pistol, so the rifle is still refused.
    attachment->attachmentOffset["weapons/pistol"] = {};
    scope->attachments.push_back(attachment);
    EXPECT_FALSE(scope->PickUp(*wc)) << "no offsets for the rifle";
    // The scope holds the same shared attachment, so the new key counts without adding the
    // attachment again.
    attachment->attachmentOffset["weapons/rifle"] = {};
    // Any value away from the baseline will do; it makes the reset visible after the pick-up.
    rifle->yRecoilModifier = 3;
    EXPECT_TRUE(scope->PickUp(*wc));
    EXPECT_FLOAT_EQ(rifle->yRecoilModifier, rifle->yRecoilModifierConst()) << "the recoil starts from its baseline";
    Frames(20);
    EXPECT_FALSE(scope->gameObject().activeSelf());
}

// Map and prefab data place pick-ups and take-backs by their type names.
TEST_F(PickupTest, PickupsAndTakeBacksCanBePlacedFromData) {
    // Registration has to come first, since Find looks types up by name among those registered.
    RegisterCoreTypes();
    quelmark::gadgets::RegisterGadgetTypes();
    struct Case {
        const char* type;
        const char* field;
    };
    const Case cases[] = {{"PickupItem", "overrideAmmo"}, {"PickupItem", "grabAnimLength"},
                          {"PickupAttachment", "grabAnimLength"}, {"Grabbable", "removeLength"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const engine::reflect::TypeInfo* info = engine::reflect::Find(c.type);
        ASSERT_NE(info, nullptr);
        EXPECT_NE(info->FindField(c.field), nullptr);
        auto* go = engine::GameObject::Create(c.type);
        engine::Component* added = info->AddTo(*go);
        ASSERT_NE(added, nullptr);
        // The component must report the name it was registered under, so that data and code agree
        // on the type.
        EXPECT_STREQ(added->typeName(), c.type);
    }
}

}  // namespace

// Ammunition boxes, item pickups and the take-back handle on an operator's item holder in a
// match of the local player, in virtual time.

#include <gtest/gtest.h>

#include <memory>

#include "core/services/gadget_interfaces.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/networked_holder_fixture.hpp"
#include "gadgets/pickups/pickups.hpp"
#include "gadgets/placeable.hpp"

namespace {

using namespace gadget_holder;
using namespace quelmark::gadgets;

// The tests call OnTriggerEnter, PickUp and Remove directly with chosen colliders and items, so no
// result depends on physics contacts.
class PickupsTest : public NetworkedHolderTest {
protected:
    void SetUp() override {
        NetworkedHolderTest::SetUp();
        auto* collider = op->AddComponent<engine::BoxCollider>();
        playerCollider = collider;
        // Both weapons start below their totals, the held one at 5 and the secondary at 0, so a
        // refill that missed either of them would show.
        rifle->SetCurrentAmmo(5);
        pistol->SetCurrentAmmo(0);
    }
    // A networked ammunition box with its indicator shown.
    AmmoPickup* AmmoBox() {
        auto* go = engine::GameObject::Create("ammo box");
        // Built inactive so that the view's ids and the indicator are in place before the box
        // comes alive.
        go->SetActive(false);
        auto* v = go->AddComponent<NetworkView>();
        v->playerID = "server";
        v->objectID = Guid::NewGuid();
        auto* box = go->AddComponent<AmmoPickup>();
        auto* indicator = engine::GameObject::Create("indicator");
        indicator->transform().SetParent(&go->transform(), false);
        box->ammoIndicatorObject = engine::Ref<engine::GameObject>(indicator);
        go->SetActive(true);
        box->ObjectInstantiated(NetworkHashtable());
        return box;
    }
    // Another operator seen on this client.
    engine::Collider* Remote(bool bot) {
        // The view's player id differs from the local "me", which makes this operator someone
        // else's whether or not it is flagged as a bot.
        auto* go = engine::GameObject::Create("remote operator");
        auto* v = go->AddComponent<NetworkView>();
        v->playerID = "someone-else";
        auto* e = go->AddComponent<player::PlayerEntity>();
        e->view = engine::Ref<NetworkView>(v);
        e->isAI = bot;
        return go->AddComponent<engine::BoxCollider>();
    }
    engine::Collider* playerCollider = nullptr;
};

TEST_F(PickupsTest, TheOwnPlayerIsRefilledToTheTotalAndTheBoxHidesOnEveryClient) {
    AmmoPickup* box = AmmoBox();
    EXPECT_FLOAT_EQ(box->cooldown, 5);
    box->OnTriggerEnter(playerCollider);
    EXPECT_FLOAT_EQ(rifle->currentAmmo(), rifle->maxAmmoInTotal());
    EXPECT_FLOAT_EQ(pistol->currentAmmo(), pistol->maxAmmoInTotal());
    EXPECT_FALSE(box->available());
    EXPECT_EQ(Sent(20), 1) << "\"DisableAmmoBox\" to all";
    rifle->SetCurrentAmmo(1);
    box->OnTriggerEnter(playerCollider);
    EXPECT_FLOAT_EQ(rifle->currentAmmo(), 1) << "a hidden box gives nothing";
    EXPECT_EQ(Sent(20), 1);
    // 302 frames are about 5.03 s, just over the 5 s cooldown checked at the start.
    Frames(5 * 60 + 2);
    EXPECT_TRUE(box->available());
}

TEST_F(PickupsTest, ARemotePlayerOrABotMaintainedElsewhereHidesTheBoxButIsNotRefilledHere) {
    for (bool bot : {false, true}) {
        AmmoPickup* box = AmmoBox();
        box->OnTriggerEnter(Remote(bot));
        EXPECT_FALSE(box->available());
        EXPECT_FLOAT_EQ(rifle->currentAmmo(), 5);
    }
    // The count runs across both passes of the loop, so 2 means one message for each box, from the
    // player and from the bot alike.
    EXPECT_EQ(Sent(20), 2);
    AmmoPickup* box = AmmoBox();
    // The crate has a collider but no PlayerEntity, which is what the box needs to find before it
    // hides.
    box->OnTriggerEnter(engine::GameObject::Create("crate")->AddComponent<engine::BoxCollider>());
    EXPECT_TRUE(box->available()) << "not a player";
}

TEST_F(PickupsTest, SeveralHidesMakeOneCooldownFromTheLast) {
    AmmoPickup* box = AmmoBox();
    box->DisableAmmoBox();
    Frames(3 * 60);
    // The second hide comes at 3 s and moves the end of the cooldown from 5 s to 8 s. The check at
    // 5.5 s must still find the box hidden, and the one at 8.5 s must find it shown.
    box->DisableAmmoBox();
    Frames(2 * 60 + 30);
    EXPECT_FALSE(box->available()) << "the first call's cooldown does not show it";
    Frames(3 * 60);
    EXPECT_TRUE(box->available());
    box->DisposeObject();
    EXPECT_FALSE(box->gameObject().activeSelf());
}

TEST_F(PickupsTest, AnOwnedItemIsDrawnAndThePickupStays) {
    auto owned = std::make_shared<ItemObject>();
    owned->addressableHashTableID = 77;
    pistol->identityType = owned;
    auto* pickup = engine::GameObject::Create("pistol on the floor")->AddComponent<quelmark::gadgets::PickupItem>();
    EXPECT_FLOAT_EQ(pickup->grabAnimLength, 0.25f);
    EXPECT_TRUE(pickup->interactOnce);
    // A second ItemObject with the same id 77, so the owned item has to be found by its id and not
    // by comparing pointers.
    pickup->Item = std::make_shared<ItemObject>();
    pickup->Item->addressableHashTableID = 77;
    int interacted = 0;
    pickup->interactEvent.AddListener(engine::Delegate<>([&] { ++interacted; }));
    // False means nothing was taken from the floor. The interact event still fires and a switch to
    // the owned pistol still starts, which RunSwitch then completes.
    EXPECT_FALSE(pickup->PickUp(*wc));
    EXPECT_EQ(interacted, 1);
    RunSwitch();
    EXPECT_EQ(wc->currentUseable.get(), pistol);
    EXPECT_FALSE(pickup->PickUp(*wc)) << "already in hand: no switch";
    EXPECT_FALSE(wc->IsSwitching());
    EXPECT_TRUE(pickup->gameObject().activeSelf());
    EXPECT_FALSE(pickup->isPickingUp);
}

TEST_F(PickupsTest, TakingBackATrackedAbilityGadgetListsItOffAndRemovesItEverywhere) {
    // Deriving from IOperatorAbility is what marks the gadget as an ability, and that decides
    // which list of placed gadgets the take-back edits.
    struct AbilityGadget : quelmark::gadgets::Gadget, quelmark::IOperatorAbility {};
    auto* gadget = Item<AbilityGadget>("ability", 3);
    gadget->playerEntity = entity;
    gadget->SetCurrentAmmo(1);
    gadget->SetCurrentAmmoInClip(1);
    auto* go = engine::GameObject::Create("placed ability");
    go->SetActive(false);
    auto* v = go->AddComponent<NetworkView>();
    v->playerID = "me";
    v->objectID = Guid::NewGuid();
    auto* placed = go->AddComponent<quelmark::gadgets::Placeable>();
    auto* grab = go->AddComponent<quelmark::gadgets::Grabbable>();
    grab->trackPlaceable = true;
    go->SetActive(true);
    // The handle must have found the placeable and the view on its own object by the time that
    // object is active. The test assigns neither.
    EXPECT_EQ(grab->owner.get(), placed);
    EXPECT_EQ(grab->view.get(), v);
    // The object is entered in both lists on purpose, so the test can tell which one the take-back
    // cleans.
    wc->placedUseableAbilityGadgets.emplace_back(placed);
    wc->placedUseableGadgets.emplace_back(placed);
    int removed = 0;
    placed->onRemove.AddListener(engine::Delegate<>([&] { ++removed; }));
    EXPECT_TRUE(grab->Remove(*gadget, 9));
    // Refused while the first grab is still pending. If it went through, the ammunition would rise
    // by two and the removal would run twice.
    EXPECT_FALSE(grab->Remove(*gadget, 9)) << "one grab at a time";
    Frames(32);
    EXPECT_TRUE(wc->placedUseableAbilityGadgets.empty());
    EXPECT_EQ(wc->placedUseableGadgets.size(), 1u) << "an ability leaves the ability list only";
    // One gadget is handed back to the total and to the clip, so each goes from 1 to 2.
    EXPECT_FLOAT_EQ(gadget->currentAmmo(), 2);
    EXPECT_FLOAT_EQ(gadget->currentAmmoInClip(), 2);
    EXPECT_EQ(removed, 1) << "\"Remove\" ran here at once";
    // The removal goes out as a single message and also runs locally, which the listener counted
    // once.
    EXPECT_EQ(Sent(20), 1);
}

}  // namespace

#pragma once
// An operator object with its entity, a movement controller and an item holder that the test
// says is controlled locally, and items made on the spot, in virtual time.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/gameobject.hpp"
#include "engine/time.hpp"
#include "net/protocol/lobby_records.hpp"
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

namespace held_items {

using namespace quelmark;
using quelmark::weapons::WeaponController;

// A placed object as the holder lists it, placed by the gadget the test names.
class TestPlaceable : public Placeable {
public:
    IdentityPtr WepGadgetId;
    IdentityPtr PlacingGadgetId() const override { return WepGadgetId; }
};

// The holder with the local player's control decided by the test.
class TestHolder : public WeaponController {
public:
    bool mine = true;
    bool isCurrentlyUsedAndMine() override { return mine; }
    // The local match player the test decides (none: the network's).
    std::shared_ptr<MatchPlayer> local;
    std::shared_ptr<MatchPlayer> localMatchPlayer() const override {
        return local ? local : WeaponController::localMatchPlayer();
    }
    const char* typeName() const override { return "TestHolder"; }
};

// The operator's parts: its object with the holder and the entity, and a movement controller
// on an inactive object of its own.
struct OperatorParts {
    engine::GameObject* op = nullptr;
    TestHolder* wc = nullptr;
    player::PlayerEntity* entity = nullptr;
    player::MovementController* mc = nullptr;
};
inline OperatorParts MakeOperator() {
    player::RegisterPlayerTypes();
    OperatorParts parts;
    parts.op = engine::GameObject::Create("operator");
    parts.wc = parts.op->AddComponent<TestHolder>();
    parts.entity = parts.op->AddComponent<player::PlayerEntity>();
    auto* moverObject = engine::GameObject::Create("mover");
    moverObject->SetActive(false);
    parts.mc = moverObject->AddComponent<player::MovementController>();
    parts.entity->movementController = parts.mc;
    return parts;
}

// Lists an item among the holder's items and keys it by its catalogue id.
inline void KeepItem(WeaponController& wc, Useable* item) {
    wc.allUseables.emplace_back(item);
    if (auto* entry = dynamic_cast<const ItemObjectBase*>(item->identityType.get())) wc.keyedUseables[entry->itemId()] = item;
}

// A gun of the holder's loadout (listed, keyed by its id, in its slot), inactive as mounted
// items are; G may be a gun class of the test's own.
template <class G = Weapon>
G* MakeGun(WeaponController& wc, player::PlayerEntity* owner, const std::string& id, UseableAttribute slot,
           float from = 0, float to = 0, ItemType type = ItemType::Primary) {
    auto* go = engine::GameObject::Create(id);
    auto* gun = go->AddComponent<G>();
    auto entry = std::make_shared<backend::WeaponObject>();
    entry->SetItemId(id);
    entry->itemType = type;
    gun->identityType = entry;
    gun->entityName = id;
    gun->useableAttribute = slot;
    gun->SwitchFromTime = from;
    gun->SwitchToTime = to;
    gun->SetMaxAmmoInClip(30);
    gun->SetMaxAmmoInTotal(90);
    // Items of a loadout know their owner (the loadout sets it when it mounts them).
    gun->playerEntity = owner;
    go->SetActive(false);
    wc.weapons.emplace_back(gun);
    KeepItem(wc, gun);
    if (slot == UseableAttribute::Primary || slot == UseableAttribute::PrimaryOffhand) wc.primaryUseable = gun;
    if (slot == UseableAttribute::Secondary) wc.secondaryUseable = gun;
    if (slot == UseableAttribute::Knife) wc.primaryKnife = gun;
    return gun;
}

// A gadget-kind item of the holder (listed and keyed, not sorted into a kind list).
template <class T>
T* MakeItem(WeaponController& wc, const std::string& id, float ammo = 1) {
    auto* go = engine::GameObject::Create(id);
    auto* item = go->AddComponent<T>();
    auto entry = std::make_shared<ItemObject>();
    entry->SetItemId(id);
    entry->itemType = ItemType::Gadget;
    item->identityType = entry;
    item->entityName = id;
    item->SetMaxAmmoInClip(ammo);
    item->SetMaxAmmoInTotal(ammo);
    go->SetActive(false);
    KeepItem(wc, item);
    return item;
}

class HeldItemsTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const OperatorParts parts = MakeOperator();
        op = parts.op;
        wc = parts.wc;
        entity = parts.entity;
        mc = parts.mc;
    }

    // A gun of the loadout (listed, keyed by its id), inactive as mounted items are.
    Weapon* Gun(const std::string& id, UseableAttribute slot, float from = 0, float to = 0,
                ItemType type = ItemType::Primary) {
        return MakeGun(*wc, entity, id, slot, from, to, type);
    }

    template <class T>
    T* Item(const std::string& id, float ammo = 1) {
        return MakeItem<T>(*wc, id, ammo);
    }

    void Keep(Useable* item) { KeepItem(*wc, item); }

    // Draws the item at once (nothing held: the first gun) and runs the frames the switch takes.
    void Hold(Useable* item) {
        wc->SwitchUseable(item, true, false);
        for (int i = 0; i < 600 && wc->IsSwitching(); ++i) Frames(1);
        ASSERT_FALSE(wc->IsSwitching());
    }

    // Frames until no switch runs (at most ten seconds); the seconds they took.
    float RunSwitch() {
        const float start = engine::Time::time();
        for (int i = 0; i < 600 && wc->IsSwitching(); ++i) Frames(1);
        return engine::Time::time() - start;
    }

    engine::GameObject* op = nullptr;
    TestHolder* wc = nullptr;
    player::PlayerEntity* entity = nullptr;
    player::MovementController* mc = nullptr;
};

}  // namespace held_items

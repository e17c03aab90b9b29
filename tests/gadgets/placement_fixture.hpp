#pragma once
// A match of the local player "me" (hash 1) behind a recording game server, an operator with
// its item holder (controlled locally unless the test says otherwise), its head camera, its
// throwing hand and its gadget line, and pooled templates made on the spot, in virtual time.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/item_object.hpp"
#include "core/pooling.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "gadgets/gadget_types.hpp"
#include "net/support/replication_world.hpp"
#include "player/player_entity.hpp"
#include "weapons/held_items_fixture.hpp"

namespace gadget_test {

using namespace quelmark;

class GadgetWorld : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        gadgets::RegisterGadgetTypes();
        const held_items::OperatorParts parts = held_items::MakeOperator();
        op = parts.op;
        wc = parts.wc;
        entity = parts.entity;
        mc = parts.mc;
        opView = op->AddComponent<NetworkView>();
        opView->playerID = "me";
        opView->playerIDHash = 1;
        opView->objectID = Guid::NewGuid();
        opView->_currentPlayerCached = match->players[0];
        entity->view = engine::Ref<NetworkView>(opView);
        entity->weaponController = engine::Ref<weapons::WeaponController>(wc);
        op->transform().SetPosition({0, 0, 0});
        head = engine::GameObject::Create("head");
        head->transform().SetParent(&op->transform(), false);
        head->transform().SetLocalPosition({0, 1, 0});
        entity->headCamera = engine::Ref<engine::Transform>(&head->transform());
        hand = engine::GameObject::Create("hand");
        hand->transform().SetParent(&op->transform(), false);
        hand->transform().SetLocalPosition({0, 1, 0});
        entity->throwableTransform = engine::Ref<engine::Transform>(&hand->transform());
        line = engine::GameObject::Create("line")->AddComponent<engine::LineRenderer>();
        entity->gadgetLineRenderer = engine::Ref<engine::LineRenderer>(line);
        auto* arms = engine::GameObject::Create("arm container");
        entity->armSprayContainer = engine::Ref<engine::Transform>(&arms->transform());
    }

    // A catalogue item with an identity number the pool keys by.
    std::shared_ptr<ItemObject> PoolItem(const std::string& id) {
        auto item = Item(id);
        item->addressableHashTableID = ++nextIdentity_;
        return item;
    }
    // A pooled template of the item: an inactive object with an entity and a view, handed out
    // by the pool, with the components the test adds through `build` (before it comes alive).
    // E is the object's entity (a placeable is one).
    template <class E = Entity, class Build>
    E* Pooled(const std::shared_ptr<ItemObject>& item, Build build) {
        auto* go = engine::GameObject::Create(item->itemId());
        go->SetActive(false);
        go->AddComponent<NetworkView>();
        auto* e = go->AddComponent<E>();
        e->identityType = item;
        e->SetAllowPooling(true);
        build(*go);
        PoolingManager::AddToPool(item, e, nullptr, false);
        return e;
    }
    // A gadget of the holder made as a template is: inactive, then alive with its holder.
    template <class T>
    T* HeldGadget(const std::string& id, float ammo, std::shared_ptr<ItemObject> entry = nullptr) {
        auto* go = engine::GameObject::Create(id);
        go->SetActive(false);
        T* g = go->AddComponent<T>();
        if (!entry) {
            entry = std::make_shared<ItemObject>();
            entry->SetItemId(id);
            entry->itemType = ItemType::Gadget;
        }
        g->identityType = entry;
        g->SetMaxAmmoInClip(1);
        g->SetMaxAmmoInTotal(ammo);
        g->playerEntity = engine::Ref<player::PlayerEntity>(entity);
        go->transform().SetParent(&op->transform(), false);
        return g;
    }
    // A static box collider on the layer.
    engine::BoxCollider* Box(const char* name, engine::Vector3 at, engine::Vector3 size, int layer = 0) {
        auto* go = engine::GameObject::Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition(at);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        engine::Physics::SyncTransforms();
        return box;
    }
    int Spawns() const { return server->Count(GameServerClientRequestTags::SpawnNetworkedObject); }

    engine::GameObject* op = nullptr;
    held_items::TestHolder* wc = nullptr;
    player::PlayerEntity* entity = nullptr;
    player::MovementController* mc = nullptr;
    NetworkView* opView = nullptr;
    engine::GameObject* head = nullptr;
    engine::GameObject* hand = nullptr;
    engine::LineRenderer* line = nullptr;

private:
    int32_t nextIdentity_ = 9000;
};

}  // namespace gadget_test

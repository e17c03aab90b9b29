#pragma once
// An operator's item holder (weapons/held_items_fixture.hpp) in a match of the local player
// "me" on a recording match connection: the operator has its own view, a centre of mass 0.6
// up, a head camera 1.6 up looking along +z, a root point, a left-hand attach point and a HUD;
// a rifle is held and a pistol is the secondary.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/services/hud_services.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "gadgets/gadget_types.hpp"
#include "net/replication/network_view.hpp"
#include "net/support/replication_world.hpp"
#include "player/operator_controller.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "weapons/held_items_fixture.hpp"

namespace gadget_holder {

using namespace held_items;

// The operator controller the test says is the local player's current controllable.
class LocalOperator : public quelmark::player::OperatorController {
public:
    bool mine = true;
    bool isCurrentlyUsedAndMine() const override { return mine; }
    const char* typeName() const override { return "LocalOperator"; }
};

class NetworkedHolderTest : public HeldItemsTest {
protected:
    void SetUp() override {
        HeldItemsTest::SetUp();
        net = replication_world::StartNetwork();
        StormvaleNetwork::SetPlayfabId("me");
        net->InitializeLobbyClient<OfflineUnityClient>();
        auto* client = net->InitializeMatchClient<OfflineUnityClient>();
        server = net->gameObject().AddComponent<replication_world::RecordingServer>();
        client->server = server;
        auto match = std::make_shared<Match>();
        match->matchID = "m";
        auto me = std::make_shared<MatchPlayer>("me", "me", false);
        me->playerIDHash = 1;
        match->players.push_back(me);
        net->SetCurrentMatch(match);
        quelmark::gadgets::RegisterGadgetTypes();
        hud = engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();

        entity->weaponController = wc;
        view = op->AddComponent<NetworkView>();
        view->playerID = "me";
        view->playerIDHash = 1;
        view->objectID = Guid::NewGuid();
        entity->view = engine::Ref<NetworkView>(view);
        entity->centerMass = engine::Ref<engine::GameObject>(Child("centre", {0, 0.6f, 0}));
        entity->headCamera = engine::Ref<engine::Transform>(&Child("head", {0, 1.6f, 0})->transform());
        wc->rootPosition = engine::Ref<engine::Transform>(&Child("root", {})->transform());
        wc->leftHandAttach = engine::Ref<engine::Transform>(&Child("left hand", {})->transform());
        auto* controllerObject = engine::GameObject::Create("operator controller");
        controllerObject->SetActive(false);
        controller = controllerObject->AddComponent<LocalOperator>();
        entity->operatorNetwork = engine::Ref<quelmark::player::OperatorController>(controller);

        rifle = Gun("rifle", UseableAttribute::Primary);
        pistol = Gun("pistol", UseableAttribute::Secondary);
        Hold(rifle);
    }
    void TearDown() override {
        replication_world::StopNetwork();
        HeldItemsTest::TearDown();
    }
    engine::GameObject* Child(const char* name, engine::Vector3 at) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&op->transform(), false);
        go->transform().SetLocalPosition(at);
        return go;
    }
    static engine::GameObject* Box(const char* name, int layer, engine::Vector3 at, engine::Vector3 size) {
        auto* go = engine::GameObject::Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition(at);
        go->AddComponent<engine::BoxCollider>()->SetSize(size);
        engine::Physics::SyncTransforms();
        return go;
    }
    // Messages of that game request tag sent so far.
    int Sent(uint16_t tag) const {
        int n = 0;
        for (uint16_t t : server->tags()) n += t == tag;
        return n;
    }

    StormvaleNetwork* net = nullptr;
    replication_world::RecordingServer* server = nullptr;
    RecordingGameplayUIManager* hud = nullptr;
    NetworkView* view = nullptr;
    LocalOperator* controller = nullptr;
    Weapon* rifle = nullptr;
    Weapon* pistol = nullptr;
};

}  // namespace gadget_holder

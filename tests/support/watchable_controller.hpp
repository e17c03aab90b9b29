#pragma once
// A networked controllable a match player can be watched through: a test double on an object
// with a network view, attached to the player's objects. Whether it is in use and whether the
// registry may switch to it are set by the test; its selects are counted.

#include <memory>
#include <string>

#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/replication_records.hpp"
#include "support/controller_stubs.hpp"

namespace quelmark::testing {

class WatchableController : public engine::Component, public StubNetworkedController {
public:
    bool used = true;
    bool selectable = true;
    int selects = 0;
    bool isCurrentlyUsed() const override { return used; }
    bool isSelectable() const override { return selectable; }
    engine::Transform* transformRef() const override { return &transform(); }
    NetworkView* view() const override { return GetComponent<NetworkView>(); }
    engine::Routine Select(bool) override {
        ++selects;
        return {};
    }
    const char* typeName() const override { return "WatchableController"; }
};

// A controllable of the player, attached to its objects (last in its list).
inline WatchableController* AttachWatchable(MatchPlayer& player, const std::string& name, bool used = true) {
    auto* go = engine::GameObject::Create(name);
    auto* view = go->AddComponent<NetworkView>();
    view->playerID = player.playerID;
    view->playerIDHash = player.playerIDHash;
    auto* controller = go->AddComponent<WatchableController>();
    controller->used = used;
    auto record = std::make_shared<NetworkedObject>();
    record->SetAssociatedView(view);
    player.attachedObjects.push_back(record);
    return controller;
}

}  // namespace quelmark::testing

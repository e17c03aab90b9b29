#pragma once
// The client's scene in the in-process server's tests: every spawned record (of one object id,
// when given) becomes an operator view with health and the named authority components, enabled
// the way the spawn code enables a view offline.

#include <string>
#include <vector>

#include "core/services/offline_attach.hpp"
#include "engine/gameobject.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/game_server_replication.hpp"
#include "player/controllers.hpp"

namespace offline_test {

using namespace quelmark;

// Names the authority components of a view.
class AttachList : public engine::Component, public IAttachOfflineComponent {
public:
    std::vector<std::string> types;
    std::vector<std::string> GetTypesToAttach() override { return types; }
};

class OperatorScene : public DroppingReplicationHandler {
public:
    std::vector<std::string> components;
    std::string onlyObjectID;  // empty: every record
    std::vector<engine::Ref<NetworkView>> views;

    explicit OperatorScene(std::vector<std::string> componentTypes, std::string objectID = std::string())
        : components(std::move(componentTypes)), onlyObjectID(std::move(objectID)) {}

    void OnSpawnedNetworkedObject(GameMessagePayload& payload) override {
        auto record = std::dynamic_pointer_cast<NetworkedObject>(std::any_cast<RecordPtr>(payload.offline->data));
        if (!record || (!onlyObjectID.empty() && record->objectID != onlyObjectID)) return;
        views.emplace_back(MakeView(record, components, true));
    }
    // The record's view with the authority components named (an operator also gets health).
    static NetworkView* MakeView(const std::shared_ptr<NetworkedObject>& record, std::vector<std::string> types,
                                 bool isOperator) {
        auto* go = engine::GameObject::Create(record->objectID);
        go->transform().SetPosition(record->position);
        auto* view = go->AddComponent<NetworkView>();
        view->objectType = isOperator ? StreamObjectType::Operator : StreamObjectType::NotBuildIn;
        if (isOperator) go->AddComponent<player::HealthComponent>();
        go->AddComponent<AttachList>()->types = std::move(types);
        record->SetAssociatedView(view);
        view->playerID = record->playerID;
        view->objectID = record->gameobjectID;
        view->instantiationData = record->instantiationData;
        view->networkedObjectReference = record;
        view->PreloadForOffline();
        return view;
    }
    void Clear() {
        for (auto& v : views)
            if (NetworkView* view = v.get()) engine::Destroy(&view->gameObject());
        views.clear();
    }
};

}  // namespace offline_test

#pragma once
// The network manager of a benchmark on the offline loopback: the record registries, the
// networking registry object, the local player "me" and a game server that counts the hit
// messages it receives and keeps nothing.

#include <cstdint>
#include <string>

#include "core/core_types.hpp"
#include "engine/gameobject.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/net_types.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"

namespace benchsupport {

class HitCountingServer : public engine::Component, public quelmark::IServer {
public:
    long messages = 0;  // HitObjects messages
    void MessageReceived(quelmark::OfflineMessageReceivedEventsArgs& args) override {
        messages += args.Tag == static_cast<uint16_t>(quelmark::GameServerClientRequestTags::HitObject);
    }
    void Authenticate(const std::string&) override {}
};

struct LoopbackNetwork {
    quelmark::StormvaleNetwork* net = nullptr;
    quelmark::OfflineUnityClient* client = nullptr;
    HitCountingServer* server = nullptr;
};

// After the runtime's reset: registries, manager, lobby and match clients on the loopback.
inline LoopbackNetwork StartLoopbackNetwork() {
    using namespace quelmark;
    RegisterNetTypes();
    RegisterCoreRecordClasses();
    RegisterGameServerRecordClasses();
    RegisterCoreTypes();
    auto* registry = engine::GameObject::Create("registry");
    auto* manager = registry->AddComponent<UnityDarkRiftManager>();
    manager->customSerializeableTypeNames = DarkRiftManager::InitializeForUnity();
    manager->Initialize();
    LoopbackNetwork n;
    n.net = StormvaleNetwork::instance();
    StormvaleNetwork::SetPlayfabId("me");
    n.net->InitializeLobbyClient<OfflineUnityClient>();
    n.client = n.net->InitializeMatchClient<OfflineUnityClient>();
    n.server = n.net->gameObject().AddComponent<HitCountingServer>();
    n.client->server = n.server;
    return n;
}

}  // namespace benchsupport

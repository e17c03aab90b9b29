#pragma once
// The network manager with an offline lobby connection and a recording game-server
// connection, a match of "me" (the local player, hash 1) and "p2" (hash 2), and helpers
// to build networked objects in the scene.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pooling.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/net_types.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/networked_objects.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"
#include "support/engine_fixture.hpp"

namespace replication_world {

using namespace quelmark;

// The game server's side of the loopback: records every request.
class RecordingServer : public engine::Component, public IServer {
public:
    struct Got {
        uint16_t tag;
        int owner;
        std::any data;
    };
    std::vector<Got> got;
    void MessageReceived(OfflineMessageReceivedEventsArgs& args) override {
        got.push_back({args.Tag, args.customPlayerId, args.data});
    }
    void Authenticate(const std::string&) override {}
    std::vector<uint16_t> tags() const {
        std::vector<uint16_t> t;
        for (auto& g : got) t.push_back(g.tag);
        return t;
    }
    int Count(GameServerClientRequestTags tag) const {
        int n = 0;
        for (auto& g : got) n += g.tag == static_cast<uint16_t>(tag);
        return n;
    }
};

// A stream partner writing one int32 and reading it back.
class CounterPartner : public engine::Component, public ISynchronizeView {
public:
    int32_t value = 0;
    int reads = 0;
    bool failRead = false;
    void WriteToStream(MessageWriter& w) override { w.Write(value); }
    void ReadFromStream(MessageReader& r) override {
        if (failRead) throw WireError("short section");
        value = r.ReadInt32();
        ++reads;
    }
};

class Disposable : public engine::Component, public IDisposableComponent {
public:
    std::vector<std::string> calls;
    bool throwOnInstantiate = false;
    void ObjectInstantiated(const NetworkHashtable&) override {
        calls.push_back("instantiated");
        if (throwOnInstantiate) throw std::runtime_error("broken data");
    }
    void DisposeObject() override { calls.push_back("disposed"); }
};

// The record registries, the networking registry object and the network manager, as every
// loopback world starts them; StopNetwork undoes what outlives the runtime.
inline StormvaleNetwork* StartNetwork() {
    RegisterNetTypes();
    RegisterCoreRecordClasses();
    RegisterGameServerRecordClasses();
    PoolingManager::ResetForTests();
    auto* registry = engine::GameObject::Create("registry");
    auto* manager = registry->AddComponent<UnityDarkRiftManager>();
    manager->customSerializeableTypeNames = DarkRiftManager::InitializeForUnity();
    manager->Initialize();
    return StormvaleNetwork::instance();
}
inline void StopNetwork() {
    PoolingManager::ResetForTests();
    DarkRiftManager::Dispose();
}

class WorldTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        net = StartNetwork();
        StormvaleNetwork::SetPlayfabId("me");
        net->InitializeLobbyClient<OfflineUnityClient>();
        client = net->InitializeMatchClient<OfflineUnityClient>();  // its messages reach the handling
        server = net->gameObject().AddComponent<RecordingServer>();
        client->server = server;
        match = std::make_shared<Match>();
        match->matchID = "match-1";
        match->players = {Player("me", 1), Player("p2", 2)};
        net->SetCurrentMatch(match);
        log.Clear();
    }
    void TearDown() override {
        StopNetwork();
        EngineTest::TearDown();
    }
    static MatchPlayerPtr Player(const std::string& id, int32_t hash) {
        auto p = std::make_shared<MatchPlayer>();
        p->playerID = id;
        p->playerIDHash = hash;
        return p;
    }
    static std::shared_ptr<ItemObject> Item(const std::string& id, ItemType type = ItemType::Gadget) {
        auto item = std::make_shared<ItemObject>();
        item->SetItemId(id);
        item->name = "items/" + id;
        item->itemType = type;
        return item;
    }
    // A scene object with an Entity and a view (and, when asked, a stream partner).
    template <class View = NetworkView>
    View* MakeObject(const std::string& name, bool withPartner = true) {
        auto* go = engine::GameObject::Create(name);
        go->AddComponent<Entity>();
        View* view = go->template AddComponent<View>();
        if (withPartner) view->toSynchronizeViews.push_back(go->AddComponent<CounterPartner>());
        return view;
    }

    StormvaleNetwork* net = nullptr;
    OfflineUnityClient* client = nullptr;
    RecordingServer* server = nullptr;
    MatchPtr match;
};

}  // namespace replication_world

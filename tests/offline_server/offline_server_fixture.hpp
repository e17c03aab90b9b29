/*
 * Stands up a match server and its loopback client as two components on one game object, linked to
 * each other in both directions, and lets tests drive the server and inspect what it answers. A
 * request goes straight into the server's message handler, while envelopes coming out through the
 * loopback are copied into one ordered list. Players and objects are written directly into the
 * server's records, so a test can set a scene without the join or spawn messages. Setup must have
 * run first, because those helpers dereference the server and its match.
 */
#pragma once
// A test mode of the in-process match server behind a real loopback connection, with every
// response envelope recorded in order. The recorder also plays the client's part for
// NewPlayerJoined (5): the player joins the shared match record.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "engine/gameobject.hpp"
#include "match/gamemode_data.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/support/replication_world.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/network_view.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "support/engine_fixture.hpp"

namespace offline_server_test {

using namespace quelmark;
using namespace quelmark::offline_server;

// Replaces the mode's variable parts with fixed or test-supplied answers: one map, an empty stage
// timer setup and a damage rule that can be swapped during a test.
class TestModeServer : public OfflineGamemode<GamemodeSettings, match::FreeForAllGamemodeData> {
public:
    std::vector<std::string> extras{"grappleGun"};
    // The damage rule of the test; none allows everything.
    std::function<bool(const NetworkedObjectPtr& victim, const NetworkedObjectPtr& offender)> allowDamage;
    bool AllowApplyingDamage(const NetworkedObjectPtr& victim, const NetworkedObjectPtr& offender) override {
        // An empty std::function throws when called, so an unset rule falls through to the base
        // class.
        return allowDamage ? allowDamage(victim, offender) : OfflineGamemodeBase::AllowApplyingDamage(victim, offender);
    }
    std::vector<std::string> maps() const override { return {"TestMap"}; }
    void SetupMatchStageTimer() override {}
    // The same list goes to every player, whatever the selection holds; a test changes it through
    // extras.
    std::vector<std::string> AddWeaponsToSelectionForPlayer(const MatchPlayerPtr&, const SelectionResult&) override {
        return extras;
    }
    MatchPtr CreateMatch() override {
        return std::make_shared<Match>(MatchGameModeType::FreeForAll, MatchType::Featured, GetMap());
    }
    // Test access to the typed records.
    void UseData(std::shared_ptr<IGamemodeData> d) { gamemodeData_ = std::move(d); }
    void UseSettings(std::shared_ptr<GamemodeSettings> s) { gamemodeSettings_ = std::move(s); }
};

// TServer: a mode server with UseData and UseSettings (TestModeServer, or a test's own).
template <class TServer>
class OfflineServerTestOf : public testing_support::EngineTest {
protected:
    // The fixture never deletes these three pointers; the components are created through the host
    // object.
    engine::GameObject* host = nullptr;
    OfflineUnityClient* loopback = nullptr;
    TServer* server = nullptr;
    std::vector<OfflineMessageReceivedEventsArgs> sent;
    std::shared_ptr<backend::ItemDatabase> db = std::make_shared<backend::ItemDatabase>();

    void SetUp() override {
        EngineTest::SetUp();
        replication_world::StartNetwork();
        host = engine::GameObject::Create("server");
        loopback = host->AddComponent<OfflineUnityClient>();
        server = host->AddComponent<TServer>();
        loopback->server = server;
        server->client = engine::Ref<OfflineUnityClient>(loopback);
        server->seed = 7;
        // The generator is seeded as well as the field, so its draws repeat from run to run.
        server->random().Seed(7);
        // Subscribed before the match exists, which works because the handler reads server->match
        // when a message arrives, not now.
        loopback->AddMessageReceived([this](IUnityClient&, OfflineMessageReceivedEventsArgs& a) {
            // Recorded before the join is applied, so the join envelope itself is in the list too.
            sent.push_back(a);
            if (a.Tag == static_cast<uint16_t>(GameServerResponseTags::NewPlayerJoined))
                server->match->players.push_back(a.GetDataAs<MatchPlayer>());
        });
        server->match = std::make_shared<Match>(MatchGameModeType::FreeForAll, MatchType::Featured, "TestMap");
        server->match->matchID = "match-1";
        server->UseSettings(std::make_shared<GamemodeSettings>());
        server->UseData(std::make_shared<match::FreeForAllGamemodeData>());
        backend::ItemDatabaseManager::instance()->SetDatabase(db);
        // Last step, so that log entries from the setup don't count towards the test.
        log.Clear();
    }

    void TearDown() override {
        // The network stops while the engine is still up, the reverse of the order in SetUp.
        replication_world::StopNetwork();
        EngineTest::TearDown();
    }

    // The id fills both of the constructor's first two arguments. The player goes straight into
    // the match, so sent gains no NewPlayerJoined entry.
    MatchPlayerPtr AddPlayer(const std::string& id, int32_t hash, bool bot = false) {
        auto p = std::make_shared<MatchPlayer>(id, id, bot);
        p->playerIDHash = hash;
        p->offlinePlayerData->isBot = bot;
        server->match->players.push_back(p);
        return p;
    }

    // A networked object with a live view of the kind, owned by the player (or the server).
    std::shared_ptr<NetworkedObject> AddObject(const MatchPlayerPtr& owner, const std::string& objectID,
                                               StreamObjectType kind = StreamObjectType::NotBuildIn,
                                               engine::Vector3 position = {}) {
        auto* go = engine::GameObject::Create(objectID);
        // The transform and the record below get the same position, so both start in agreement.
        go->transform().SetPosition(position);
        auto* view = go->AddComponent<NetworkView>();
        view->objectType = kind;
        auto object = std::make_shared<NetworkedObject>(objectID, position, engine::Vector3{}, engine::Vector3{1, 1, 1},
                                                        std::make_shared<NetworkHashtable>(), view);
        // A new Guid for each object keeps two objects with the same objectID apart.
        object->gameobjectID = Guid::NewGuid();
        if (owner) {
            object->playerID = owner->playerID;
            owner->offlinePlayerData->attachedObjects.push_back(object);
        } else {
            // Without an owner the match ID stands in as playerID, and the object is listed with
            // the server instead of a player.
            object->playerID = server->match->matchID;
            server->serverNetworkedObjects.push_back(object);
        }
        return object;
    }

    // The object's associated view must be a NetworkView, as AddObject makes it; otherwise the
    // cast gives null and the next line dereferences it. The component is registered with the view
    // and linked back to its object.
    template <class C>
    C* Attach(const std::shared_ptr<NetworkedObject>& object) {
        auto* view = dynamic_cast<NetworkView*>(object->associatedView.get());
        auto* c = view->gameObject().AddComponent<C>();
        view->offlineComponents.emplace_back(c);
        c->networkedObject = object;
        return c;
    }

    void Request(GameServerClientRequestTags tag, std::any payload = {}, int32_t hash = 0) {
        OfflineMessageReceivedEventsArgs args(hash, static_cast<uint16_t>(tag), std::move(payload));
        server->MessageReceived(args);
    }

    std::vector<uint16_t> Tags() const {
        std::vector<uint16_t> out;
        for (const auto& e : sent) out.push_back(e.Tag);
        return out;
    }
};

using OfflineServerTest = OfflineServerTestOf<TestModeServer>;

// Gives the tag the element type of Tags(), so the two compare directly.
inline uint16_t Tag(GameServerResponseTags t) { return static_cast<uint16_t>(t); }

}  // namespace offline_server_test

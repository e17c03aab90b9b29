#pragma once
// The built-in mode servers (free-for-all, training, tutorial, the round-based ones) behind
// the loopback with the real network manager as client, on a private map "Arena" (and the map
// "Tutorial"). The client's scene turns every spawned operator record ("1998") into an
// operator view with its health authority, so the server finds its players' operators as it
// does in a match.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/item_model.hpp"
#include "core/services/item_catalogue.hpp"
#include "loopback_harness.hpp"
#include "match/match_player_ops.hpp"
#include "match/match_types.hpp"
#include "net/replication/network_view.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_ffa.hpp"
#include "offline_server/offline_training.hpp"
#include "offline_server/offline_tutorial.hpp"
#include "catalogue_operators.hpp"
#include "operator_scene.hpp"
#include "player/player_types.hpp"
#include "support/test_item_catalogue.hpp"

namespace offline_test {

class ModeServerHarness : public LoopbackHarness {
protected:
    // The catalogue the test fills (registered while the fixture lives).
    testing_support::TestItemCatalogue catalogue;

    void SetUp() override {
        LoopbackHarness::SetUp();
        player::RegisterPlayerTypes();
        match::RegisterMatchTypes();
        RegisterOfflineComponentTypes();
        sceneToken = engine::RegisterService<IReplicationHandler>(&scene);
        // Two operators any side may draw.
        for (const char* id : {"opA", "OP10"}) AddOperator(id);
        backend::ItemDatabaseManager::instance()->SetDatabase(db);
        serversToken.Release();
        OfflineModeServers table = BuiltInModeServers();
        auto seeded = [this](ModeServerMaker make) {
            return [this, make](engine::GameObject& owner) {
                IMatchServer* made = make(owner);
                auto* server = dynamic_cast<OfflineGamemodeBase*>(made);
                live = engine::Ref<OfflineGamemodeBase>(server);
                if (server) server->seed = 42;
                return made;
            };
        };
        table.freeForAll = seeded(table.freeForAll);
        table.training = seeded(table.training);
        table.tutorial = seeded(table.tutorial);
        table.bombDefuse = seeded(table.bombDefuse);
        table.secureTheArea = seeded(table.secureTheArea);
        table.intelGather = seeded(table.intelGather);
        serversToken = RegisterOfflineServers(std::move(table));
    }
    // An operator of the catalogue (of no side: any side may draw it).
    void AddOperator(const std::string& id, PlayerSide side = PlayerSide::None) {
        catalogue.items.push_back(offline_catalogue_test::AddCatalogueOperator(*db, id, side));
    }
    void TearDown() override {
        scene.Clear();
        Frames(1);
        sceneToken.Release();
        catalogue.items.clear();
        LoopbackHarness::TearDown();
    }

    // The settings text of a mode on the test map.
    static std::string Settings(bool useBots, int maxPlayers = 10, int loadSeconds = 2, int gameSeconds = 6) {
        return "{\"gamemodeMatchSettings\": {\"maxPlayers\": " + std::to_string(maxPlayers) +
               ", \"minPlayers\": 1, \"useBots\": " + (useBots ? "true" : "false") +
               ", \"matchCustomProperties\": {}}, \"timeToInitializeMatch\": 10, \"waitForPlayersTimeToLoadInScene\": " +
               std::to_string(loadSeconds) + ", \"gamephaseTime\": " + std::to_string(gameSeconds) + "}";
    }
    // Mode data with that many spawn points (team None) at x = 10, 20, ... and the members given.
    static std::string ModeData(int points, const std::string& members = "\"maxKills\": 3") {
        std::string list;
        for (int i = 0; i < points; ++i)
            list += std::string(i ? "," : "") + "{\"position\": {\"x\": " + std::to_string(10 * (i + 1)) +
                    ", \"y\": 0, \"z\": 5}, \"rotation\": {\"x\": 0, \"y\": 90, \"z\": 0}, \"scale\": {\"x\": 1, "
                    "\"y\": 1, \"z\": 1}, \"team\": 0, \"floor\": 0, \"ID\": " + std::to_string(i + 1) + "}";
        return "{" + members + ", \"spawnPoints\": [" + list + "]}";
    }

    void StartMode(MatchGameModeType type, const std::string& map = "Arena") {
        envelopes.clear();
        net->SetupOfflineClient(type, map, nullptr, nullptr, std::nullopt);
        RunSeconds(0.1);
        ASSERT_TRUE(mode() && mode()->match) << "the server did not set up";
    }

    MatchPlayerPtr Local() const { return StormvaleNetwork::localMatchPlayer(); }
    MatchPlayerPtr PlayerAt(size_t i) const { return mode()->match->players.at(i); }
    std::vector<MatchPlayerPtr> Bots() const {
        std::vector<MatchPlayerPtr> out;
        for (const auto& p : mode()->match->players)
            if (p->isBot()) out.push_back(p);
        return out;
    }
    // The player's live operator record, or none.
    NetworkedObjectPtr OperatorOf(const MatchPlayerPtr& p) const { return match::OperatorObject(*p->offlinePlayerData); }

    void Request(GameServerClientRequestTags tag, OutgoingPayload payload = {}) {
        loopback()->SendPayload(static_cast<uint16_t>(tag), std::move(payload), true, false, 0);
    }
    void SendLoadout(const std::string& op) {
        auto selection = std::make_shared<SelectionResult>();
        selection->selectedOperator = op;
        selection->selectedWeapons->push_back("rifle");
        Request(GameServerClientRequestTags::SelectedLoadout, RecordPtr(selection));
    }

    // The record of an envelope.
    template <class T>
    static std::shared_ptr<T> RecordOf(const Envelope& e) {
        auto* r = std::any_cast<RecordPtr>(&e.data);
        return r ? std::dynamic_pointer_cast<T>(*r) : nullptr;
    }
    // The objects of a list envelope (SpawnMultipleNetworkedObjects).
    static std::vector<NetworkedObjectPtr> ListOf(const Envelope& e) {
        std::vector<NetworkedObjectPtr> out;
        if (auto* list = std::any_cast<std::vector<RecordPtr>>(&e.data))
            for (const RecordPtr& r : *list) out.push_back(std::dynamic_pointer_cast<NetworkedObject>(r));
        return out;
    }
    // Envelopes of the tag from index `from` on.
    std::vector<Envelope> All(RS tag, size_t from = 0) const {
        std::vector<Envelope> out;
        for (size_t i = from; i < envelopes.size(); ++i)
            if (envelopes[i].tag == static_cast<uint16_t>(tag)) out.push_back(envelopes[i]);
        return out;
    }
    // Steps frames of 1/60 s until the server is in the state (at most the seconds given);
    // false when it never got there.
    bool RunUntilState(MatchState state, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0) && mode(); ++i) {
            if (mode()->matchState() == state) return true;
            Frames(1);
        }
        return mode() && mode()->matchState() == state;
    }

    // The server made last, while it lives.
    OfflineGamemodeBase* mode() const { return live.get(); }
    engine::Ref<OfflineGamemodeBase> live;
    OperatorScene scene{{"OfflinePlayerHitable"}, OfflineGamemodeBase::playerControllerID};
    std::shared_ptr<backend::ItemDatabase> db = std::make_shared<backend::ItemDatabase>();
    engine::ServiceToken sceneToken;
};

}  // namespace offline_test

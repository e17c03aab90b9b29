#pragma once
// The manager against the scripted lobby and the scripted game server, with recording
// stand-ins for the running game mode and the replication code.

#include <functional>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "engine/event.hpp"
#include "engine/services.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/session/match_frontend.hpp"
#include "net/support/recording_match_frontend.hpp"
#include "net/support/scripted_game_server.hpp"
#include "net/support/scripted_lobby.hpp"

namespace testing_support {

// Records which replication operations it was handed; spawn lists come from `spawnList`.
struct RecordingReplication : quelmark::DroppingReplicationHandler {
    std::vector<std::string> calls;
    std::vector<std::string> spawnList;  // names of the records a spawn list "reads"
    bool failAfterList = false;          // the list read fails after the records above
    void ReadSpawnList(quelmark::GameMessagePayload&, std::vector<std::function<void()>>& spawns) override {
        for (auto& name : spawnList) spawns.push_back([this, name] { calls.push_back("spawn " + name); });
        if (failAfterList) throw quelmark::WireError("list cut short");
    }
    void RemovePlayerObjects(const quelmark::MatchPlayer& p) override { calls.push_back("remove objects of " + p.playerID); }
};

class GameServerTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        quelmark::RegisterCoreRecordClasses();
        quelmark::RegisterGameServerRecordClasses();
        hudService = engine::RegisterService<quelmark::IMatchFrontend>(&hud);
        replicationService = engine::RegisterService<quelmark::IReplicationHandler>(&replication);
        onLoad = LoadDelegate([this](quelmark::PackagedLevel* const& level, const std::vector<std::function<void()>>& actions) {
            menuLoads.push_back(level);
            for (auto& a : actions) a();
        });
        quelmark::StartLoadingScenesWithActionsEvent::AddGlobalListener(onLoad);
    }
    void TearDown() override {
        quelmark::StartLoadingScenesWithActionsEvent::RemoveGlobalListener(onLoad);
        hudService.Release();
        replicationService.Release();
        LobbyTest::TearDown();
    }
    // Frames of dt virtual seconds with a short real pause (the sockets are real), pumping
    // the game server, until pred holds.
    bool Pump(const std::function<bool()>& pred, int maxFrames = 1500, double dt = 1.0 / 60.0) {
        return runtime().RunUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                gs.Pump();
                return pred();
            },
            maxFrames, dt);
    }
    // A match player of the scripted match.
    void AddPlayer(const std::string& id) {
        auto p = std::make_shared<WireMatchPlayer>();
        p->playerID = id;
        gs.match.players.push_back(p);
    }
    // Lobby up, FoundMatch delivered, the match authenticated.
    bool JoinMatch() {
        if (!ConnectOnline()) return false;
        if (!lobby.Send(gs.FoundMatchMessage())) return false;
        return Pump([&] { return net->currentMatch() != nullptr; });
    }

    ScriptedGameServer gs;
    RecordingMatchFrontend hud;
    RecordingReplication replication;
    engine::ServiceToken hudService, replicationService;
    std::vector<quelmark::PackagedLevel*> menuLoads;
    using LoadDelegate = engine::Delegate<quelmark::PackagedLevel*, std::vector<std::function<void()>>>;
    LoadDelegate onLoad;
};

}  // namespace testing_support

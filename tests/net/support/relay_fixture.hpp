#pragma once
// Two clients of one match through the relaying game server: the manager's client ("me",
// hash 1) on a real connection with the replication bridge installed, and the peer ("p2",
// hash 2), the raw second connection on the server's side of the relay.

#include <functional>
#include <memory>

#include "net/net_types.hpp"
#include "net/replication/networked_objects.hpp"
#include "net/replication/replication_records.hpp"
#include "net/support/game_server_fixture.hpp"
#include "net/support/relay_game_server.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"

namespace testing_support {

class RelayMatchTest : public GameServerTest {
protected:
    void SetUp() override {
        GameServerTest::SetUp();
        quelmark::RegisterNetTypes();
        quelmark::RegisterReplicationRecordClasses();
        quelmark::DarkRiftManager::Initialize();
        bridge = std::make_unique<quelmark::NetworkReplication>(*net);
        bridge->Install();
        AddPlayer("me");
        AddPlayer("p2");
        gs.match.players[0]->playerIDHash = 1;
        gs.match.players[1]->playerIDHash = 2;
        ASSERT_TRUE(JoinMatch());
        log.Clear();
    }
    void TearDown() override {
        bridge->Uninstall();
        GameServerTest::TearDown();
    }
    // Frames until pred holds, passing the client's relayed requests on to the peer each frame.
    bool RelayUntil(const std::function<bool()>& pred, int maxFrames = 600) {
        return Pump([&] {
            relay.Pump();
            return pred();
        }, maxFrames);
    }

    RelayGameServer relay{gs};
    std::unique_ptr<quelmark::NetworkReplication> bridge;
};

}  // namespace testing_support

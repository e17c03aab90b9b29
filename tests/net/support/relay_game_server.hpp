#pragma once
// Relay mode on top of the scripted game server: the client connected to the scripted
// server and a second client (the peer) exchange object streams, remote calls and
// synchronised values through it, as through a real game server.
//
// The scripted server's transport holds one connection, so the peer is the raw second
// connection on the server's side: what the connected client sends under a relayed request
// tag lands in the peer's inbox under the response tag the peer would receive, and what the
// peer sends goes to the connected client. Each relayed payload is passed on unchanged:
// object streams (5 -> 10), remote calls (20 -> 20) and synchronised values (25 -> 36) have
// the same layout in both directions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/protocol/game_server_tags.hpp"
#include "net/support/scripted_game_server.hpp"

namespace testing_support {

class RelayGameServer {
public:
    struct Relayed {
        quelmark::GameServerResponseTags tag;
        int32_t ownerId = 0;  // the owner id of the request's header (a bot's id hash), or 0
        std::vector<uint8_t> payload;
        quelmark::MessageReader reader() const { return quelmark::MessageReader(payload.data(), payload.size()); }
    };

    explicit RelayGameServer(ScriptedGameServer& server) : server_(server) {}

    // The response tag a relayed request goes out with, or none for a request not relayed.
    static std::optional<quelmark::GameServerResponseTags> RelayedAs(quelmark::GameServerClientRequestTags request);

    // Call every frame (after the scripted server's Pump): moves the connected client's new
    // relayed requests into the peer's inbox.
    void Pump();

    // The peer sends a request with this tag: it reaches the connected client under the
    // relayed tag. False for a tag that is not relayed or without a connection.
    bool PeerSends(quelmark::GameServerClientRequestTags tag, const quelmark::MessageWriter& payload);

    // What reached the peer, in order; and of one response tag only.
    const std::vector<Relayed>& peerInbox() const { return inbox_; }
    std::vector<Relayed> PeerReceived(quelmark::GameServerResponseTags tag) const;
    void ClearPeerInbox() { inbox_.clear(); }
    int relayedToClient() const { return toClient_; }

private:
    ScriptedGameServer& server_;
    size_t seen_ = 0;  // requests of the transport already looked at
    std::vector<Relayed> inbox_;
    int toClient_ = 0;
};

}  // namespace testing_support

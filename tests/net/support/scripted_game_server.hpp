#pragma once
// A scripted game server for tests, built on the test server's transport. The lobby's
// FoundMatch points the client at it; it takes the profile each connection authenticates
// with and answers it with Authenticated and its match (or AuthenticatedForCustomMatch and
// its room), drives the match stream from a script of states, sends any response, and can
// refuse connections or drop the current one after telling the reason.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/support/test_server.hpp"

namespace testing_support {

// A match player and a match in their whole game-server wire form, as a server writes them.
class WireMatchPlayer : public quelmark::PlayerBase, public quelmark::MatchPlayerFields {
public:
    const char* TypeName() const override { return "MatchPlayer"; }
    void Serialize(quelmark::MessageWriter& w) const override;
    void Deserialize(quelmark::MessageReader& r) override;
};

class WireMatch : public quelmark::LobbyMatch, public quelmark::MatchFields {
public:
    std::vector<std::shared_ptr<WireMatchPlayer>> players;

    const char* TypeName() const override { return "Match"; }
    void Serialize(quelmark::MessageWriter& w) const override;
    void Deserialize(quelmark::MessageReader& r) override;
};

class ScriptedGameServer {
public:
    struct Script {
        // Answer each new profile: with the room (AuthenticatedForCustomMatch) when set,
        // else with the match (Authenticated).
        bool answerProfile = true;
        bool customMatch = false;
    };
    // One match stream: the state's table goes with it only when the state changes.
    struct StreamStep {
        float timeLeft = 0;
        quelmark::MatchState state = quelmark::MatchState::WaitingForMorePlayersInLobbyPhase;
        quelmark::NetworkHashtable stateData;
    };

    ScriptedGameServer();

    TestServer& transport() { return server_; }
    uint16_t tcpPort() const { return server_.tcpPort(); }
    uint16_t udpPort() const { return server_.udpPort(); }
    // The lobby's FoundMatch (5) payload pointing at this server, and the whole message.
    quelmark::MatchFoundResponse FoundMatch() const;
    platform::net::Message FoundMatchMessage() const;

    Script script;
    WireMatch match;           // sent with Authenticated; its state starts the stream
    quelmark::CustomLobby room;  // sent with AuthenticatedForCustomMatch
    std::deque<StreamStep> streamScript;

    // Closes every new connection before the greeting (the client's attempt fails), or
    // accepts them again. Change it only between connection attempts.
    void SetRefusing(bool refuse);

    // Call every frame. Answers each profile seen in an earlier call (so the handshake has
    // finished on the server's side).
    void Pump();
    // Profiles the client authenticated with, in connection order.
    std::vector<quelmark::PlayerProfile> profiles();
    int answeredCount() const { return answered_; }

    // The next scripted stream; false when the script is empty or no client is connected.
    bool SendNextStream();
    // One stream as given: the table is written when one is given.
    bool SendMatchStream(float timeLeft, quelmark::MatchState state, const quelmark::NetworkHashtable* stateData);
    // The state the server's streams last announced (the match's state before any).
    quelmark::MatchState streamState() const { return streamState_; }

    bool Send(quelmark::GameServerResponseTags tag, const quelmark::ISerializable& payload);
    bool Send(quelmark::GameServerResponseTags tag, const quelmark::MessageWriter& payload);
    bool SendTag(quelmark::GameServerResponseTags tag);

    // DisconnectionReason (65535), as a server sends it before it closes the connection.
    bool SendDisconnectionReason(quelmark::DisconnectionReason reason);
    // Drops the current connection abruptly. A reset can take unread bytes with it: after
    // SendDisconnectionReason, wait until the client has the reason before dropping.
    void Drop();
    // Closes the current connection in an orderly way (shutdown, then close), as a server
    // does after it told its reason.
    void Close() { server_.CloseConnection(); }

    // The client's requests with that tag, in arrival order (with their delivery).
    std::vector<TestServer::Received> Requests(quelmark::GameServerClientRequestTags tag);

private:
    void Answer(const quelmark::PlayerProfile& profile);

    TestServer server_;
    size_t seenHandshakes_ = 0;    // handshakes noticed
    size_t answeredHandshakes_ = 0;  // handshakes answered
    int answered_ = 0;
    quelmark::MatchState streamState_ = quelmark::MatchState::WaitingForMorePlayersInLobbyPhase;
    std::vector<quelmark::PlayerProfile> profiles_;
};

}  // namespace testing_support

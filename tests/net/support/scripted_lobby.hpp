#pragma once
// A scripted lobby over the test server: it answers lobby requests from a script (one reply
// list per request tag), sends lobby responses on demand and records what the client sent.

#include <functional>
#include <string>
#include <vector>

#include "engine/services.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/lobby_tags.hpp"
#include "net/support/test_server.hpp"
#include "platform/net/message.hpp"

namespace testing_support {

class ScriptedLobby {
public:
    using Tag = quelmark::LobbyServerResponseTags;
    using Request = quelmark::ClientLobbyRequestTags;
    using Message = platform::net::Message;

    TestServer server;

    uint16_t tcpPort() const { return server.tcpPort(); }
    uint16_t udpPort() const { return server.udpPort(); }

    // Messages of the lobby.
    static Message Response(Tag tag);
    static Message Response(Tag tag, const platform::net::ISerializable& record);
    static Message Text(Tag tag, const std::string& text);
    template <class T>
    static Message Records(Tag tag, const std::vector<std::shared_ptr<T>>& items) {
        platform::net::MessageWriter w;
        quelmark::WriteRecordArray(w, items);
        return Message::Create(static_cast<uint16_t>(tag), w);
    }
    static Message Reason(quelmark::DisconnectionReason reason);

    // Sends now on the current connection.
    bool Send(const Message& m) { return server.SendReliable(m); }
    bool Authenticate() { return Send(Response(Tag::Authenticated)); }

    // Scripted answers: a request with this tag gets the replies the function gives. Set them
    // before the client connects (the server thread reads them).
    void On(Request request, std::function<std::vector<Message>(const Message&)> replies);
    void On(Request request, std::vector<Message> replies);

    // What the client sent with a request tag.
    std::vector<Message> Sent(Request request);
    // Reads the payload of the n-th request with that tag as a T.
    template <class T>
    T SentRecord(Request request, size_t n = 0) {
        auto sent = Sent(request);
        T record;
        auto reader = sent.at(n).GetReader();
        record.Deserialize(reader);
        return record;
    }
};

}  // namespace testing_support

// ---------------------------------------------------------------- fixture

#include <chrono>
#include <thread>

#include "net/session/lobby_handling.hpp"
#include "net/session/stormvale_network.hpp"
#include "support/engine_fixture.hpp"

namespace testing_support {

// A fresh network manager per test with a recording front end and a scripted lobby.
class LobbyTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Steps frames (with a short real pause each: the network is real) until pred holds.
    bool Until(const std::function<bool()>& pred, int maxFrames = 600);
    // An online lobby connection to the scripted lobby, connected and authenticated.
    quelmark::UnityClient* ConnectOnline();
    // Sends a lobby message and waits until the manager has handled it.
    bool Deliver(const platform::net::Message& m);

    quelmark::StandInLobbyFrontend ui;
    engine::ServiceToken frontendService;       // ui as the lobby front end
    engine::ServiceToken offlineServerFactory;  // for tests that make in-process match servers
    ScriptedLobby lobby;
    quelmark::StormvaleNetwork* net = nullptr;
    int handledMessages = 0;
};

}  // namespace testing_support

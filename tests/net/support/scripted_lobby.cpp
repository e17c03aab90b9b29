/*
 * Builds lobby messages, scripts replies by request tag and runs the fixture that links a real
 * client to the scripted lobby. Replies are produced on the server's thread, while the fixture
 * steps engine frames until the network manager has caught up. A test usually connects first, then
 * delivers messages one at a time and checks the manager or the recorded requests.
 */
#include "net/support/scripted_lobby.hpp"

namespace testing_support {

using platform::net::Message;
using platform::net::MessageWriter;

Message ScriptedLobby::Response(Tag tag) { return Message::Create(static_cast<uint16_t>(tag)); }

Message ScriptedLobby::Response(Tag tag, const platform::net::ISerializable& record) {
    MessageWriter w;
    record.Serialize(w);
    return Message::Create(static_cast<uint16_t>(tag), w);
}

Message ScriptedLobby::Text(Tag tag, const std::string& text) {
    MessageWriter w;
    w.Write(text);
    return Message::Create(static_cast<uint16_t>(tag), w);
}

Message ScriptedLobby::Reason(quelmark::DisconnectionReason reason) {
    MessageWriter w;
    w.Write(static_cast<uint16_t>(reason));
    return Message::Create(static_cast<uint16_t>(Tag::DisconnectionReason), w);
}

// A second call for the same request replaces the first script. The function runs on the server
// thread while the server holds its lock, so it should just return messages and not query the
// server.
void ScriptedLobby::On(Request request, std::function<std::vector<Message>(const Message&)> replies) {
    server.replies[static_cast<uint16_t>(request)] = std::move(replies);
}

void ScriptedLobby::On(Request request, std::vector<Message> replies) {
    // The list is captured by value, so it outlives the caller's, and each matching request gets
    // the same replies again.
    On(request, [replies](const Message&) { return replies; });
}

std::vector<Message> ScriptedLobby::Sent(Request request) {
    std::vector<Message> out;
    for (auto& r : server.receivedWithTag(static_cast<uint16_t>(request))) out.push_back(r.message);
    return out;
}

}  // namespace testing_support

namespace testing_support {

void LobbyTest::SetUp() {
    EngineTest::SetUp();
    quelmark::DarkRiftManager::InitializeDefaultTypes();
    quelmark::RegisterLobbyRecordClasses();
    // The player and the disconnect reasons are static, so values from an earlier test would carry
    // over without these resets.
    quelmark::StormvaleNetwork::localPlayer() = quelmark::LobbyPlayer();
    quelmark::StormvaleNetwork::SetPlayfabId("me");
    quelmark::StormvaleNetwork::SetPlayerName("Me");
    quelmark::StormvaleNetwork::lobbyserverDisconnectReason = quelmark::DisconnectionReason::DefaultDisconnect;
    quelmark::StormvaleNetwork::gameserverDisconnectReason = quelmark::DisconnectionReason::DefaultDisconnect;
    frontendService = engine::RegisterService<quelmark::ILobbyFrontend>(&ui);
    net = quelmark::StormvaleNetwork::instance();
}

void LobbyTest::TearDown() {
    // The front end stays registered while the engine shuts down; its token is released
    // afterwards.
    EngineTest::TearDown();
    frontendService.Release();
    offlineServerFactory.Release();
    quelmark::DarkRiftManager::Dispose();
}

bool LobbyTest::Until(const std::function<bool()>& pred, int maxFrames) {
    return runtime().RunUntil(
        [&] {
            // The pause gives the network threads real time to work between frames. At 2 ms each,
            // the default 600 frames allow at least about 1.2 s.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return pred();
        },
        maxFrames);
}

quelmark::UnityClient* LobbyTest::ConnectOnline() {
    auto* client = net->InitializeLobbyClient<quelmark::UnityClient>();
    client->clientSettings.greetingTimeoutMs = 500;
    client->clientSettings.clientIdTimeoutMs = 500;
    client->InitClient();
    // Subscribed after the manager's handler, so it runs once the manager is done.
    client->AddMessageReceived([this](quelmark::IUnityClient&, quelmark::MessageReceivedEventArgs&) { ++handledMessages; });
    client->ConnectInBackground(net->GenerateProfile(), lobby.server.host(), lobby.tcpPort(), lobby.udpPort(), true, nullptr);
    // Null means that the connection or the authentication did not finish in time, so callers
    // check the result before using it.
    if (!Until([&] { return client->connectionState() == quelmark::ConnectionState::Connected; })) return nullptr;
    // Authentication is pushed by the lobby here, not scripted as a reply, so it has to wait until
    // the connection is up.
    lobby.Authenticate();
    if (!Until([&] { return net->authenticated; })) return nullptr;
    return client;
}

bool LobbyTest::Deliver(const platform::net::Message& m) {
    // The count is taken before the send, so a quickly handled message is not missed: from 3, the
    // wait ends at 4. Whichever message is handled next ends it, so deliver one at a time.
    int before = handledMessages;
    if (!lobby.Send(m)) return false;
    return Until([&] { return handledMessages > before; });
}

}  // namespace testing_support

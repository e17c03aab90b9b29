#pragma once
// The connection component: one connection to a lobby or game server over the networking
// client. Adds the authenticated connect, the tag-0 keep-alive, a silent reconnection with
// tries and a queue for what is sent meanwhile, sends by tag with an owner id, and hands
// received messages and disconnections to the main thread (the dispatcher runs in Update).

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "net/connection/iunity_client.hpp"
#include "platform/net/client.hpp"
#include "platform/net/dispatcher.hpp"
#include "platform/net/message.hpp"

namespace quelmark {

struct MessageReceivedEventArgs {
    platform::net::Message message;
    platform::net::SendMode sendMode = platform::net::SendMode::Reliable;

    uint16_t tag() const { return message.tag; }
    // A reader over the payload; valid during the handler call.
    MessageReader GetReader() const { return message.GetReader(); }
};

struct DisconnectedEventArgs {
    bool localDisconnect = false;
    int error = platform::net::SocketError::Success;
};

// Object-cache sizes of the networking client.
struct ObjectCacheSettings {
    int maxWriters = 4, maxReaders = 4, maxMessages = 16, maxSocketEventArgs = 32, maxActionDispatcherTasks = 16;
};

class UnityClient : public engine::Component,
                    public IUnityClient,
                    public IUnityClientEvents<MessageReceivedEventArgs, DisconnectedEventArgs> {
public:
    // Settings.
    std::string host = "localhost";
    uint16_t tcpPort_ = 4296;
    uint16_t udpPort_ = 4296;
    float keepAliveTime = 2.0f;
    bool noDelay = false;
    bool connectOnStart = false;
    bool eventsFromDispatcher = true;
    bool sniffData = false;
    ObjectCacheSettings objectCacheSettings;
    // Handshake time limits of the networking client (for tests; the defaults are the protocol's).
    platform::net::ClientSettings clientSettings;
    // Time between connect tries of a silent reconnection, in seconds of real time.
    float reconnectTryDelay = 1.5f;
    // Tasks the dispatcher holds (taken when the client is made): a connection whose received
    // messages would overflow it is closed as a protocol error.
    size_t dispatcherCapacity = platform::net::Dispatcher::kDefaultCapacity;

    // Raised on the main thread; a failing listener is logged and the reconnection goes on.
    std::vector<std::function<void()>> silentReconnectStartedEvent;
    std::vector<std::function<void()>> silentReconnectSucceeded;
    // The profile a silent reconnection authenticates with (time stamp and the silent flag
    // are set by the reconnection). Without it the last connect's profile is reused.
    std::function<PlayerProfile()> reconnectProfileSource;

    ~UnityClient() override;

    // IUnityClient
    ConnectionState connectionState() const override;
    bool isInSilentReconnect() const override { return isInSilentReconnect_; }
    uint16_t port() const override { return tcpPort_; }
    void SetPort(uint16_t p) override { tcpPort_ = p; }
    uint16_t udpPort() const override { return udpPort_; }
    void SetUdpPort(uint16_t p) override { udpPort_ = p; }
    // Looks the host up (blocks); connecting code passes hostName() and lets the worker look up.
    std::string address() const override;
    std::string hostName() const override;
    void SetAddress(const std::string& a) override { host = a; }
    IServer* GetOfflineServer() const override { return nullptr; }
    void InitClient() override;
    bool ConnectWithAuthentication(std::shared_ptr<BasicAuthentication> authentication, const std::string& ip,
                                   int tcpPort, int udpPort, bool noDelay) override;
    void ConnectInBackgroundWithAuthentication(std::shared_ptr<BasicAuthentication> authentication,
                                               const std::string& host, int tcpPort, int udpPort, bool noDelay,
                                               ConnectCallback callback) override;
    // Encodes the payload and sends it with the owner id (queued during a silent reconnect
    // when cacheable). An unsupported plain value is dropped silently.
    void SendPayload(uint16_t tag, OutgoingPayload payload, bool isReliable, bool cacheForSilentReconnect,
                     int playerID) override;
    void ResetConnection() override;
    bool Disconnect() override;

    // Connects without an authentication record (the greeting is echoed).
    bool Connect(const std::string& ip, int tcpPort, int udpPort, bool noDelay);
    using IUnityClient::Connect;
    // Passes a finished message to the networking client.
    bool SendMessage(const platform::net::Message& message, platform::net::SendMode mode);
    using IUnityClient::SendMessage;

    void Close();
    void TestSilentReconnect();
    // Connects with up to reconnectAttempts tries; callback gets "" or "Failed to connect".
    void ConnectToServerWithTries(const std::string& ip, int tcpPort, int udpPort, int reconnectAttempts,
                                  ConnectCallback callback);

    uint16_t ID() const { return client_ ? client_->id() : 0; }
    platform::net::NetClient* Client() { return client_.get(); }
    platform::net::Dispatcher* Dispatcher() { return dispatcher_.get(); }
    size_t cachedMessageCount() const { return messagesCachedForReconnect_.size(); }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;
    IUnityClient& self() override { return *this; }

private:
    void Subscribe();
    void CancelPendingConnect();
    void Post(std::function<void()> task);
    bool Deliver(platform::net::Message message, platform::net::SendMode mode);
    void OnDisconnected(DisconnectedEventArgs args);
    void StartSilentReconnect(std::optional<DisconnectedEventArgs> args);
    void FinishSilentReconnect(bool ok, std::optional<DisconnectedEventArgs> args);
    void StartKeepAlive();
    void StopKeepAlive();
    void SendBuilt(platform::net::Message message, bool isReliable, bool cacheable);
    platform::net::Message Build(uint16_t tag, int playerID);
    void LogConnectResult(const std::string& ip, int tcpPort, int udpPort);
    platform::net::NetClient::AuthWriter AuthFor(std::shared_ptr<BasicAuthentication> auth);
    engine::Routine KeepAliveRoutine();
    engine::Routine TriesRoutine(std::string ip, int tcpPort, int udpPort, int attempts, ConnectCallback callback);

    std::unique_ptr<platform::net::NetClient> client_;
    std::shared_ptr<platform::net::Dispatcher> dispatcher_;
    bool isInSilentReconnect_ = false;
    std::deque<platform::net::Message> messagesCachedForReconnect_;
    engine::RoutineHandle cachedSilentReconnectRoutine_;
    engine::RoutineHandle cachedKeepAliveRoutine_;
    std::shared_ptr<BasicAuthentication> lastAuthentication_;
    MessageWriter writer_;  // reused for every send (main thread)
    bool closed_ = false;
    std::function<void()> pendingConnect_;  // settles the latest background connect as cancelled
};

}  // namespace quelmark

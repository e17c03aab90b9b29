#pragma once
// The loopback client: takes the place of the network connection in offline play. A send
// hands tag, player id and the payload object itself to the in-process server in the same
// call; the server answers through InvokeMessageReceived. Nothing is serialised.

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/gameobject.hpp"
#include "net/connection/iunity_client.hpp"
#include "net/connection/unity_client.hpp"

namespace quelmark {

// One message in either direction.
struct OfflineMessageReceivedEventsArgs {
    uint16_t Tag = 0;
    int customPlayerId = 0;
    // A NetworkedValue or record (as RecordPtr), a plain boxed value, a std::vector<std::any>,
    // a std::vector<RecordPtr>, a std::shared_ptr<MessageWriter>, or nothing.
    std::any data;

    OfflineMessageReceivedEventsArgs() = default;
    explicit OfflineMessageReceivedEventsArgs(uint16_t tag) : Tag(tag) {}
    OfflineMessageReceivedEventsArgs(uint16_t tag, std::any d) : Tag(tag), data(std::move(d)) {}
    OfflineMessageReceivedEventsArgs(int playerId, uint16_t tag) : Tag(tag), customPlayerId(playerId) {}
    OfflineMessageReceivedEventsArgs(int playerId, uint16_t tag, std::any d)
        : Tag(tag), customPlayerId(playerId), data(std::move(d)) {}

    const std::any& GetData() const { return data; }

    // Records (and NetworkedValue): std::shared_ptr<T>, null when there is no payload,
    // std::bad_cast when it is of another class. Other types: the stored value, which must be
    // exactly a T (std::bad_any_cast otherwise).
    template <class T>
    auto GetDataAs() const {
        if constexpr (std::is_base_of_v<ISerializable, T>) {
            if (!data.has_value()) return std::shared_ptr<T>();
            auto cast = std::dynamic_pointer_cast<T>(std::any_cast<const RecordPtr&>(data));
            if (!cast) throw std::bad_cast();
            return cast;
        } else {
            return std::any_cast<T>(data);
        }
    }
    // A reader over a copy of what a writer payload holds; throws when the payload is no writer.
    MessageReader GetAsReader() const;
};

struct OfflineDisconnectEventArgs {};

// An in-process server.
class IServer {
public:
    virtual ~IServer() = default;
    virtual void MessageReceived(OfflineMessageReceivedEventsArgs& args) = 0;
    virtual void Authenticate(const std::string& mapName) = 0;
};

class OfflineUnityClient : public engine::Component,
                           public IUnityClient,
                           public IUnityClientEvents<OfflineMessageReceivedEventsArgs, OfflineDisconnectEventArgs> {
public:
    IServer* server = nullptr;
    ObjectCacheSettings objectCacheSettings;
    // Sees every message the client hands to its server, just before the server reads it
    // (tools and tests that follow what reaches the server; none by default).
    std::function<void(const OfflineMessageReceivedEventsArgs&)> sendWatcher;

    ConnectionState connectionState() const override { return ConnectionState::Connected; }
    bool isInSilentReconnect() const override { return false; }
    uint16_t port() const override { return 0; }
    void SetPort(uint16_t) override {}
    uint16_t udpPort() const override { return 0; }
    void SetUdpPort(uint16_t) override {}
    std::string address() const override { return "0.0.0.0"; }
    void SetAddress(const std::string&) override {}
    IServer* GetOfflineServer() const override { return server; }
    void InitClient() override {}
    void ResetConnection() override {}
    bool ConnectWithAuthentication(std::shared_ptr<BasicAuthentication>, const std::string&, int, int, bool) override;
    void ConnectInBackgroundWithAuthentication(std::shared_ptr<BasicAuthentication>, const std::string&, int, int, bool,
                                               ConnectCallback) override;
    // Hands the payload object itself (a networked value or record as RecordPtr).
    void SendPayload(uint16_t tag, OutgoingPayload payload, bool isReliable, bool cacheForSilentReconnect,
                     int playerID) override;
    // Destroys the server when it is a component and raises Disconnected once.
    bool Disconnect() override;

protected:
    IUnityClient& self() override { return *this; }

private:
    void Hand(OfflineMessageReceivedEventsArgs& args);
    // The box a writer payload (every stream tick) travels in, handed back after the server
    // has read it, so a steady stream of writers boxes without allocating.
    std::any writerBox_;
    // The same for a list of records (returned hits).
    std::any listBox_;
};

}  // namespace quelmark

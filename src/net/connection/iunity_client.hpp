#pragma once
// The connection interface: the network manager holds its lobby and game-server connections
// through it. UnityClient implements it over the network, OfflineUnityClient in process.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"
#include "platform/net/client.hpp"

namespace quelmark {

using platform::net::ConnectionState;
class IServer;

// Completion of a background connect: the failure text, empty on success.
using ConnectCallback = std::function<void(const std::string& failure)>;

// What one send carries, by kind: nothing (tag only), a record, a list of records, a
// networked value, a plain boxed value, a list of boxed values (one networked value each),
// or a finished writer.
using OutgoingPayload = std::variant<std::monostate, RecordPtr, std::vector<RecordPtr>, std::shared_ptr<NetworkedValue>,
                                     std::any, std::vector<std::any>, std::shared_ptr<MessageWriter>>;

// Spare storage for record-list payloads: a sender takes a list (empty, keeping the capacity
// it had) and the client gives it back once the records are delivered or written, so a steady
// stream of such messages (returned hits) allocates no list. Any thread may take and give.
std::vector<RecordPtr> TakeRecordList();
void GiveBackRecordList(std::vector<RecordPtr>&& list);

// One callable from several lambdas, for std::visit.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Message tag of an event type: an enumeration over uint16_t, or a uint16_t itself.
template <class E>
constexpr uint16_t TagOf(E eventType) {
    if constexpr (std::is_enum_v<E>) {
        static_assert(std::is_same_v<std::underlying_type_t<E>, uint16_t>, "message tags are 16-bit unsigned");
        return static_cast<uint16_t>(eventType);
    } else {
        static_assert(std::is_same_v<E, uint16_t>, "message tags are 16-bit unsigned");
        return eventType;
    }
}

class IUnityClient {
public:
    virtual ~IUnityClient() = default;

    virtual ConnectionState connectionState() const = 0;
    virtual bool isInSilentReconnect() const = 0;
    virtual uint16_t port() const = 0;
    virtual void SetPort(uint16_t port) = 0;
    virtual uint16_t udpPort() const = 0;
    virtual void SetUdpPort(uint16_t port) = 0;
    virtual std::string address() const = 0;
    // The host as given (a name or an address), for connecting without a lookup here.
    virtual std::string hostName() const { return address(); }
    virtual void SetAddress(const std::string& address) = 0;
    virtual IServer* GetOfflineServer() const = 0;
    virtual void InitClient() = 0;

    template <class T>
    bool Connect(const T& authentication, const std::string& ip, int tcpPort, int udpPort, bool noDelay) {
        return ConnectWithAuthentication(std::make_shared<T>(authentication), ip, tcpPort, udpPort, noDelay);
    }
    template <class T>
    void ConnectInBackground(const T& authentication, const std::string& host, int tcpPort, int udpPort, bool noDelay,
                             ConnectCallback callback) {
        ConnectInBackgroundWithAuthentication(std::make_shared<T>(authentication), host, tcpPort, udpPort, noDelay,
                                              std::move(callback));
    }
    virtual bool ConnectWithAuthentication(std::shared_ptr<BasicAuthentication> authentication, const std::string& ip,
                                           int tcpPort, int udpPort, bool noDelay) = 0;
    virtual void ConnectInBackgroundWithAuthentication(std::shared_ptr<BasicAuthentication> authentication,
                                                       const std::string& host, int tcpPort, int udpPort, bool noDelay,
                                                       ConnectCallback callback) = 0;

    // Every send form ends here. Only a writer payload may opt out of the silent-reconnect
    // queue; the other forms always pass true.
    virtual void SendPayload(uint16_t tag, OutgoingPayload payload, bool isReliable, bool cacheForSilentReconnect,
                             int playerID) = 0;

    // SendMessage(eventType, payload, isReliable, playerID): picks the kind by the payload.
    template <class E, class T>
    void SendMessage(E eventType, T data, bool isReliable = true, int playerID = 0) {
        SendPayload(TagOf(eventType), PayloadOf(std::move(data)), isReliable, true, playerID);
    }
    // The writer form with its cache choice.
    template <class E>
    void SendMessage(E eventType, std::shared_ptr<MessageWriter> writer, bool isReliable, bool cacheForSilentReconnect,
                     int playerID) {
        SendPayload(TagOf(eventType), OutgoingPayload(std::in_place_type<std::shared_ptr<MessageWriter>>, std::move(writer)),
                    isReliable, cacheForSilentReconnect, playerID);
    }
    // Tag only.
    template <class E>
    void SendMessage(E eventType, bool isReliable, int playerID) {
        SendPayload(TagOf(eventType), OutgoingPayload{}, isReliable, true, playerID);
    }
    // object[]: one networked value per element.
    template <class E>
    void SendMessage(E eventType, bool isReliable, int playerID, std::vector<std::any> data) {
        SendPayload(TagOf(eventType), OutgoingPayload(std::in_place_type<std::vector<std::any>>, std::move(data)),
                    isReliable, true, playerID);
    }

    virtual void ResetConnection() = 0;
    virtual bool Disconnect() = 0;

private:
    template <class T>
    static OutgoingPayload PayloadOf(T data) {
        using D = std::decay_t<T>;
        auto as = [](auto&& v) {
            return OutgoingPayload(std::in_place_type<std::decay_t<decltype(v)>>, std::forward<decltype(v)>(v));
        };
        if constexpr (std::is_same_v<D, std::shared_ptr<NetworkedValue>> || std::is_same_v<D, std::shared_ptr<MessageWriter>> ||
                      std::is_same_v<D, std::vector<std::any>>)
            return as(std::move(data));
        else if constexpr (std::is_same_v<D, NetworkedValue>) return as(std::make_shared<NetworkedValue>(std::move(data)));
        else if constexpr (std::is_base_of_v<ISerializable, D>) return as(RecordPtr(std::make_shared<D>(std::move(data))));
        else if constexpr (detail::IsRecordPtr<D>::value) return as(RecordPtr(std::move(data)));
        else if constexpr (detail::IsRecordVector<D>::value) return as(std::vector<RecordPtr>(data.begin(), data.end()));
        else return as(Box(std::move(data)));
    }
};

// The handler lists of a connection, with its own argument types.
template <class TMessageArgs, class TDisconnectArgs>
class IUnityClientEvents {
public:
    using MessageHandler = std::function<void(IUnityClient& sender, TMessageArgs& args)>;
    using DisconnectHandler = std::function<void(IUnityClient& sender, TDisconnectArgs& args)>;

    virtual ~IUnityClientEvents() = default;
    int AddMessageReceived(MessageHandler h) {
        messageHandlers_.emplace_back(++nextId_, std::move(h));
        return nextId_;
    }
    void RemoveMessageReceived(int id) { Remove(messageHandlers_, id); }
    int AddDisconnected(DisconnectHandler h) {
        disconnectHandlers_.emplace_back(++nextId_, std::move(h));
        return nextId_;
    }
    void RemoveDisconnected(int id) { Remove(disconnectHandlers_, id); }
    size_t disconnectedListenerCount() const { return disconnectHandlers_.size(); }
    size_t messageReceivedListenerCount() const { return messageHandlers_.size(); }

    virtual void InvokeMessageReceived(TMessageArgs& args) { Raise(messageHandlers_, args); }
    virtual void InvokeDisconnect(TDisconnectArgs& args) { Raise(disconnectHandlers_, args); }

protected:
    virtual IUnityClient& self() = 0;

private:
    template <class L>
    static void Remove(L& list, int id) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->first == id) {
                list.erase(it);
                return;
            }
    }
    template <class L, class A>
    void Raise(L& list, A& args) {
        auto copy = list;  // handlers may add or remove handlers
        for (auto& [id, h] : copy)
            if (h) h(self(), args);
    }
    std::vector<std::pair<int, MessageHandler>> messageHandlers_;
    std::vector<std::pair<int, DisconnectHandler>> disconnectHandlers_;
    int nextId_ = 0;
};

}  // namespace quelmark

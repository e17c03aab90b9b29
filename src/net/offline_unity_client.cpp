/*
 * Stands in for a network connection by passing messages straight to a server object in the same
 * process. Each Send method wraps its payload in a std::any and goes through Hand, which calls the
 * server's MessageReceived before the send returns. The type held in the any is the contract with
 * the receiver, since nothing is serialized on the way.
 */
#include "net/offline_unity_client.hpp"

#include "engine/log.hpp"

namespace quelmark {

MessageReader OfflineMessageReceivedEventsArgs::GetAsReader() const {
    auto* w = std::any_cast<std::shared_ptr<MessageWriter>>(&data);
    // The pointer form of any_cast yields null on a type mismatch instead of throwing, so this one
    // check covers both another payload type and a null writer.
    if (!w || !*w) throw std::runtime_error("Only a writer can be converted to a reader");
    // The bytes are copied, so the reader does not depend on the writer's buffer.
    return MessageReader(std::vector<uint8_t>((*w)->data(), (*w)->data() + (*w)->length()));
}

bool OfflineUnityClient::ConnectWithAuthentication(std::shared_ptr<BasicAuthentication>, const std::string&, int, int,
                                                   bool) {
    engine::Debug::Log("Connected to offline Client");
    return true;
}

void OfflineUnityClient::ConnectInBackgroundWithAuthentication(std::shared_ptr<BasicAuthentication>,
                                                               const std::string&, int, int, bool, ConnectCallback) {
    engine::Debug::Log("Connected to offline Client");
}

void OfflineUnityClient::Hand(OfflineMessageReceivedEventsArgs args) {
    if (!server) {
        engine::Debug::LogError("The offline client has no server to send tag " + std::to_string(args.Tag) + " to");
        return;
    }
    server->MessageReceived(args);
}

void OfflineUnityClient::SendRecord(uint16_t tag, RecordPtr data, bool, int playerID) {
    // A null record becomes an empty any, the same payload SendTag delivers, so a receiver can
    // test has_value instead of unwrapping a null pointer.
    Hand({playerID, tag, data ? std::any(data) : std::any{}});
}
void OfflineUnityClient::SendRecords(uint16_t tag, std::vector<RecordPtr> data, bool, int playerID) {
    Hand({playerID, tag, std::any(std::move(data))});
}
void OfflineUnityClient::SendNetworkedValue(uint16_t tag, std::shared_ptr<NetworkedValue> data, bool, int playerID) {
    // Converted to RecordPtr first because any_cast matches the exact held type; a shared_ptr to
    // NetworkedValue would not be found by a cast to RecordPtr.
    Hand({playerID, tag, data ? std::any(RecordPtr(data)) : std::any{}});
}
void OfflineUnityClient::SendValue(uint16_t tag, std::any data, bool, int playerID) {
    Hand({playerID, tag, std::move(data)});
}
void OfflineUnityClient::SendValues(uint16_t tag, bool, int playerID, std::vector<std::any> data) {
    Hand({playerID, tag, std::any(std::move(data))});
}
void OfflineUnityClient::SendWriter(uint16_t tag, std::shared_ptr<MessageWriter> writer, bool, bool, int playerID) {
    Hand({playerID, tag, std::any(std::move(writer))});
}
void OfflineUnityClient::SendTag(uint16_t tag, bool, int playerID) { Hand({playerID, tag}); }

bool OfflineUnityClient::Disconnect() {
    if (auto* component = dynamic_cast<engine::Component*>(server)) engine::Destroy(component);
    // Cleared before the event is raised, so a handler that sends during it reaches the error log
    // in Hand and not the destroyed server.
    server = nullptr;
    OfflineDisconnectEventArgs args;
    InvokeDisconnect(args);
    return true;
}

}  // namespace quelmark

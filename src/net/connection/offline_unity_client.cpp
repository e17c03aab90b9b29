/*
 * Delivers each message to an in-process server during the send call itself, with no network
 * between. SendPayload puts the payload in a std::any, and Hand passes it to the watcher and then
 * the server. Writers and record lists travel in two kept boxes that are reused from send to send.
 * The server must be set first, or the message is logged and dropped.
 */
#include "net/connection/offline_unity_client.hpp"

#include "engine/log.hpp"

namespace quelmark {

// Copies the written bytes, so the reader does not depend on the writer, which SendPayload lets go
// after delivery. Other payloads and a null writer throw.
MessageReader OfflineMessageReceivedEventsArgs::GetAsReader() const {
    auto* w = std::any_cast<std::shared_ptr<MessageWriter>>(&data);
    if (!w || !*w) throw std::runtime_error("Only a writer can be converted to a reader");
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

void OfflineUnityClient::Hand(OfflineMessageReceivedEventsArgs& args) {
    if (!server) {
        engine::Debug::LogError("The offline client has no server to send tag " + std::to_string(args.Tag) + " to");
        return;
    }
    if (sendWatcher) sendWatcher(args);
    server->MessageReceived(args);
}

void OfflineUnityClient::SendPayload(uint16_t tag, OutgoingPayload payload, bool, bool, int playerID) {
    using WriterPtr = std::shared_ptr<MessageWriter>;
    // A null writer falls through to the general path below.
    if (auto* writer = std::get_if<WriterPtr>(&payload); writer && *writer) {
        OfflineMessageReceivedEventsArgs args(playerID, tag);
        // A message sent while the server reads this one (the box is out) boxes afresh.
        if (writerBox_.type() == typeid(WriterPtr)) args.data = std::move(writerBox_);
        else args.data = WriterPtr();
        // A moved-from any has an unspecified state; the reset makes a nested send see an empty
        // box.
        writerBox_.reset();
        std::any_cast<WriterPtr&>(args.data) = std::move(*writer);
        Hand(args);
        // The pointer cast tolerates a handler that replaced the data. Dropping the writer keeps
        // the idle box from prolonging its life.
        if (auto* held = std::any_cast<WriterPtr>(&args.data)) {
            held->reset();
            writerBox_ = std::move(args.data);
        }
        return;
    }
    using RecordList = std::vector<RecordPtr>;
    if (auto* list = std::get_if<RecordList>(&payload)) {
        OfflineMessageReceivedEventsArgs args(playerID, tag);
        // As with writers: the kept box carries the list; the box's own (emptied) storage goes
        // back to the spare lists for the next sender.
        if (listBox_.type() == typeid(RecordList)) args.data = std::move(listBox_);
        else args.data = RecordList();
        listBox_.reset();
        std::any_cast<RecordList&>(args.data).swap(*list);
        // Done before Hand, so a sender running during delivery can already take this storage.
        GiveBackRecordList(std::move(*list));
        Hand(args);
        if (auto* held = std::any_cast<RecordList>(&args.data)) {
            // Releases the records but keeps the capacity for the next swap.
            held->clear();
            listBox_ = std::move(args.data);
        }
        return;
    }
    std::any data = std::visit(Overloaded{[](std::monostate) { return std::any{}; },
                                          [](RecordPtr& r) { return r ? std::any(std::move(r)) : std::any{}; },
                                          [](std::shared_ptr<NetworkedValue>& v) {
                                              // Wrapped as a RecordPtr, so records and networked
                                              // values arrive as one type; null ones arrive empty,
                                              // like a tag-only message.
                                              return v ? std::any(RecordPtr(std::move(v))) : std::any{};
                                          },
                                          [](std::any& a) { return std::move(a); },
                                          [](auto& other) { return std::any(std::move(other)); }},
                               payload);
    OfflineMessageReceivedEventsArgs args(playerID, tag, std::move(data));
    Hand(args);
}

bool OfflineUnityClient::Disconnect() {
    if (auto* component = dynamic_cast<engine::Component*>(server)) engine::Destroy(component);
    // Cleared before the handlers run, so a send from one of them finds no server.
    server = nullptr;
    OfflineDisconnectEventArgs args;
    InvokeDisconnect(args);
    return true;
}

}  // namespace quelmark

// The base of the in-process match server's authority components (network_view.hpp).

#include "engine/log.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark {

IMatchServer* OfflineComponent::server() const {
    // Null when no loopback client is bound, and also when its server does not implement
    // IMatchServer.
    OfflineUnityClient* c = client.get();
    return c ? dynamic_cast<IMatchServer*>(c->server) : nullptr;
}

void OfflineComponent::Awake() { Bind(); }

// Fills in only what is still empty, so Awake and InitializeOfflineServerObject can both call it,
// in either order, without replacing a client, match or view already found. What is not available
// yet stays empty until the next call.
void OfflineComponent::Bind() {
    if (!offlineObjectDestroyedEvent) offlineObjectDestroyedEvent = std::make_unique<OfflineObjectDestroyedEvent>();
    if (StormvaleNetwork::hasInstance()) {
        StormvaleNetwork* net = StormvaleNetwork::instance();
        if (!client) client = dynamic_cast<OfflineUnityClient*>(net->localMatchClient());
        if (!match) match = net->currentMatch();
    }
    if (!view) view = GetNetworkView(&gameObject());
}

bool OfflineComponent::OnSyncValue(const MatchPlayerPtr& /*sender*/, const std::string& /*name*/,
                                   const NetworkedValue& /*value*/) {
    return false;
}

bool OfflineComponent::RPCReceived(const MatchPlayerPtr& /*sender*/, const std::string& /*methodName*/,
                                   const std::vector<std::shared_ptr<NetworkedValue>>& /*arguments*/) {
    return false;
}

void OfflineComponent::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    Bind();  // a component added to an inactive object has not had its creation hook yet
    networkedObject = record;
}

// Passes the hook's answer back as its own; the base RPCReceived answers false, meaning not taken.
bool OfflineComponent::OnRPC(const MatchPlayerPtr& sender, const RPCEvent& rpcEvent) {
    return RPCReceived(sender, rpcEvent.methodName, rpcEvent.itemValues);
}

// The payload goes through the server when that is a response sink, otherwise straight into the
// client as a received message. Without a client it is dropped silently.
void OfflineComponent::SendToClient(uint16_t tag, std::any payload) const {
    OfflineUnityClient* c = client.get();
    if (!c) return;
    if (auto* sink = dynamic_cast<IOfflineResponseSink*>(c->server)) {
        sink->Send(tag, std::move(payload), 0);
        return;
    }
    OfflineMessageReceivedEventsArgs message(tag, std::move(payload));
    c->InvokeMessageReceived(message);
}

MatchPlayerPtr OfflineComponent::Owner() const {
    MatchPlayerPtr owner;
    // A server-managed object, or an owner who is not among the match's players, also ends as null
    // here.
    if (!networkedObject || !match || !networkedObject->TryGetOwner(*match, owner)) return nullptr;
    return owner;
}

void OfflineComponent::Publish(const std::string& fieldName, std::any value) {
    if (!networkedObject) {
        engine::Debug::LogError("Offline component on " + gameObject().GetName() +
                                " has no networked object to synchronise " + fieldName + " on");
        return;
    }
    // The record's own table is updated first, because value is moved away below; after that the
    // type name has to be read from carried->Value.
    networkedObject->instantiationData->UpdateBoxed(fieldName, value);
    auto carried = std::make_shared<NetworkedValue>();
    carried->Value = std::move(value);
    carried->NameOfType = ShortTypeName(carried->Value);
    auto change = std::make_shared<SyncVar>(networkedObject->playerID, networkedObject->gameobjectID, fieldName,
                                            std::move(carried));
    // Wrapped as RecordPtr because std::any gives its content back only under the exact stored
    // type; a shared pointer to SyncVar would not match a cast to RecordPtr.
    SendToClient(static_cast<uint16_t>(GameServerResponseTags::ReceivedSyncValue), RecordPtr(std::move(change)));
}

void OfflineComponent::UpdateSyncVar(const std::string& fieldName, bool value) { Publish(fieldName, Box(value)); }
void OfflineComponent::UpdateSyncVar(const std::string& fieldName, float value) { Publish(fieldName, Box(value)); }
void OfflineComponent::UpdateSyncVar(const std::string& fieldName, RecordPtr value) {
    Publish(fieldName, Box(std::move(value)));
}

void OfflineComponent::SendNotification(const std::string& message) {
    MatchPlayerPtr owner = Owner();
    // Only a bot owner suppresses the popup; an object without an owner still sends it.
    if (owner && (owner->isBot() || owner->offlinePlayerData->isBot)) return;
    SendToClient(static_cast<uint16_t>(GameServerResponseTags::ShowCustomPopupMessage), message);
}

void OfflineComponent::RaiseDestroyed(bool silent) {
    if (!networkedObject) {
        engine::Debug::LogError("Offline component on " + gameObject().GetName() + " has no networked object to destroy");
        return;
    }
    // The flag is set before the dispatch, so a listener that calls Destroy again returns here.
    // The first call settles silent: DestroySilent followed by Destroy raises one event, with
    // silent true. A call refused above for want of a record leaves the flag unset.
    if (gone_) return;
    gone_ = true;
    if (!offlineObjectDestroyedEvent) offlineObjectDestroyedEvent = std::make_unique<OfflineObjectDestroyedEvent>();
    // Kept alive through the dispatch: a listener may end this component's object.
    NetworkedObjectPtr record = networkedObject;
    offlineObjectDestroyedEvent->Invoke(Owner(), record, silent);
}

void OfflineComponent::Destroy() { RaiseDestroyed(false); }
void OfflineComponent::DestroySilent() { RaiseDestroyed(true); }

}  // namespace quelmark

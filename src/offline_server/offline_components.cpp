// The small authority components, the markers, the objective item and the registrations.

#include "offline_server/offline_components.hpp"

#include "core/services/item_catalogue.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "match/match_player_ops.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/rpc.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/offline_gamemode.hpp"

namespace quelmark::offline_server {

// Carries votes, capture progress, detections and objective pickups into server-side objects, and
// shows them to clients by writing the object's table, by UpdateSyncVar or by an RPC. A detection
// on a plain marker goes through Detected, which latches hasBeenDetected_ and then calls the
// listeners gathered at initialisation; the objective item is one of them and passes the news to
// the round-based server. The latch and that server's own record must agree, so the item copies
// the record to its marker when it is initialised. The rest describes the component types to the
// reflection registry, run as a batch by RegisterOfflineComponentTypes.
IClassic* OfflineObjectivePlaceable::cqb() const { return dynamic_cast<IClassic*>(server()); }
// Asked anew at each call; the result is null when the server is not an IClassic, so test it
// before use.
IClassic* OfflineClassicSpawnPoint::cqb() const { return dynamic_cast<IClassic*>(server()); }

// ---------------------------------------------------------------- spawn point, capture area

void OfflineSpawnpoint::SetVotes(int32_t value) {
    votes_ = value;
    if (networkedObject) networkedObject->instantiationData->UpdateKeyValue("votes", value);
}

void OfflineAreaToCapture::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    // Must come first: the test below reads networkedObject, not the record passed in.
    OfflineComponent::InitializeOfflineServerObject(record);
    if (networkedObject) networkedObject->instantiationData->UpdateKeyValue("currentWeight", currentWeight_);
}

void OfflineAreaToCapture::SetCurrentWeight(float value) {
    // The value is neither clamped nor compared with the old one, so the 0 to 1 range is the
    // caller's to keep and an unchanged value is handed on again.
    UpdateSyncVar("currentWeight", value);
    currentWeight_ = value;
}

// ---------------------------------------------------------------- markers

void OfflineMarkerComponent::SetHasBeenDetected(bool value) {
    // The comparison needs the old value, so it has to precede the assignment; setting true twice
    // publishes once.
    if (value != hasBeenDetected_) UpdateSyncVar("hasBeenDetected", value);
    hasBeenDetected_ = value;
}

void OfflineMarkerComponent::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    OfflineComponent::InitializeOfflineServerObject(record);
    // Both lookups happen once, so a listener attached to the object later is not called.
    markerMaintainer = GetComponent<MarkerMaintainer>();
    // Every authority component of the object is attached before the first is initialised.
    listeners = GetComponents<IOfflineDetectionListener>();
}

void OfflineMarkerComponent::Detected(const MatchPlayerPtr& player, int32_t& detectionScore, bool /*isOutsideBuilding*/) {
    // Written before the early return, so the caller gets 0 even for a repeated detection.
    detectionScore = 0;
    if (onlyDetectableOnce && hasBeenDetected_) return;
    // Latched before the listeners run: with onlyDetectableOnce set, a listener that leads back
    // into this method stops at the guard above.
    SetHasBeenDetected(true);
    // The loop walks a copy of the vector, so a listener may change the list without breaking the
    // iteration. The pointers are borrowed, not owned.
    for (IOfflineDetectionListener* l : std::vector<IOfflineDetectionListener*>(listeners))
        if (l) l->Detected(player);
    // Listeners are told even without a networked object; only the RPC needs one.
    if (!networkedObject) return;
    auto call = std::make_shared<RPCEvent>(*networkedObject, "OnDetection", std::vector<std::any>{}, RPCTypes::ToAll);
    SendToClient(static_cast<uint16_t>(GameServerResponseTags::RPC), RecordPtr(std::move(call)));
}

// Replaces the plain marker's handling without calling it, so neither the listeners nor the
// "OnDetection" RPC are reached from here.
void OfflinePlayerMarker::Detected(const MatchPlayerPtr& player, int32_t& detectionScore, bool isOutsideBuilding) {
    detectionScore = 0;
    if (onlyDetectableOnce && hasBeenDetected_) return;
    // A marker without an owner skips the notification and the spotted flag but still goes on to
    // the score.
    if (MatchPlayerPtr owner = Owner()) {
        // Two players whose side is None do not count as teammates; the ID comparison below still
        // recognises the owner himself.
        bool sameSide = player && owner->side != PlayerSide::None && player->side == owner->side;
        bool himself = player && player->playerID == owner->playerID;
        // Inside the building, being seen by oneself or a teammate has no effect and scores 0.
        // Outside, the owner is notified whoever saw him.
        if ((sameSide || himself) && !isOutsideBuilding) return;
        SendNotification("You have been spotted");
        if (!hasBeenDetected_) owner->SetHasBeenSpotted(true);
    }
    // Outside the building the score stays 0. Inside, a first detection gives 100; the 10 is
    // reachable only with onlyDetectableOnce off, because the guard above otherwise returns first.
    if (!isOutsideBuilding) detectionScore = hasBeenDetected_ ? 10 : 100;
}

// ---------------------------------------------------------------- objective item

void OfflineObjectivePlaceable::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    OfflineComponent::InitializeOfflineServerObject(record);
    IClassic* classic = cqb();
    if (!classic) return;
    // Restores what the server already knows about this objective. If that is true and the marker
    // is detectable once, its next detection returns early and is not announced again.
    if (auto* marker = GetComponent<OfflineMarkerComponent>()) marker->SetHasBeenDetected(classic->IsObjectiveDetected(record));
}

void OfflineObjectivePlaceable::Detected(const MatchPlayerPtr& /*player*/) {
    // Stays empty when there is no object or item; the notification is sent all the same.
    std::string name;
    if (networkedObject)
        if (std::shared_ptr<ItemObject> item = networkedObject->itemObjectRef()) name = item->itemName();
    SendNotification(name + " has been detected");
    if (IClassic* classic = cqb()) classic->ToggleObjectiveDetected(networkedObject, true);
}

bool OfflineObjectivePlaceable::RPCReceived(const MatchPlayerPtr& sender, const std::string& methodName,
                                            const std::vector<std::shared_ptr<NetworkedValue>>& /*arguments*/) {
    if (methodName != "Remove") return false;
    // A missing sender is refused like a non-attacker, which also makes the later uses of sender
    // valid.
    if (!sender || sender->side != PlayerSide::Attacker) {
        // Refused: the objective stays where it lies. The sender's grab took it from the
        // client's world as it sent the call, so the client is told this copy is gone and gets
        // an equal one laid where the server holds it.
        auto* base = dynamic_cast<OfflineGamemodeBase*>(server());
        // This shared pointer keeps the old record alive and readable after the component lets go
        // of it.
        const NetworkedObjectPtr refused = networkedObject;
        // An object already gone is not laid again, so a repeated refused call cannot produce a
        // second copy.
        if (!base || !refused || gone()) return false;
        // The new record gets its own copy of the table instead of sharing the old one; a missing
        // table becomes an empty one.
        auto again = std::make_shared<NetworkedObject>(
            refused->objectID, refused->position, refused->rotation, refused->scale,
            std::make_shared<NetworkHashtable>(refused->instantiationData ? *refused->instantiationData : NetworkHashtable()));
        Destroy();  // may end this component: only locals from here on
        base->InstantiateServerObject(again, true);
        return true;  // answered: no other part of the object gets the call
    }
    // The claim is raised on the attacker's operator before the item is removed.
    if (NetworkedObjectPtr body = match::OperatorObject(*sender->offlinePlayerData))
        if (auto* op = body->GetComponent<OfflineOperator>()) op->SetObjectiveState(true);
    // Silent, unlike the refusal above, because the sender's client already took the item out of
    // its world.
    DestroySilent();
    return true;
}

}  // namespace quelmark::offline_server

// ---------------------------------------------------------------- registrations

namespace qos = quelmark::offline_server;
using QmOfflineDrone = qos::OfflineDrone;
// The macro argument becomes part of a function name (QmReflect_QmOfflineDrone), which cannot
// contain "::", hence the alias before each block. The string must equal the name objects use for
// the component.
QM_REFLECT(QmOfflineDrone) { engine::reflect::Type<qos::OfflineDrone>("OfflineDrone").Base<quelmark::OfflineComponent>(); }
using QmOfflineSpawnpoint = qos::OfflineSpawnpoint;
QM_REFLECT(QmOfflineSpawnpoint) {
    engine::reflect::Type<qos::OfflineSpawnpoint>("OfflineSpawnpoint").Base<quelmark::OfflineComponent>();
}
using QmOfflineAreaToCapture = qos::OfflineAreaToCapture;
QM_REFLECT(QmOfflineAreaToCapture) {
    engine::reflect::Type<qos::OfflineAreaToCapture>("OfflineAreaToCapture").Base<quelmark::OfflineComponent>();
}
using QmOfflineHitable = qos::OfflineHitable;
QM_REFLECT(QmOfflineHitable) {
    engine::reflect::Type<qos::OfflineHitable>("OfflineHitable").Base<quelmark::OfflineComponent>();
}
using QmOfflinePlayerHitable = qos::OfflinePlayerHitable;
QM_REFLECT(QmOfflinePlayerHitable) {
    engine::reflect::Type<qos::OfflinePlayerHitable>("OfflinePlayerHitable").Base<qos::OfflineHitable>();
}
using QmOfflineOperator = qos::OfflineOperator;
QM_REFLECT(QmOfflineOperator) {
    engine::reflect::Type<qos::OfflineOperator>("OfflineOperator").Base<quelmark::OfflineComponent>();
}
using QmOfflineMarkerComponent = qos::OfflineMarkerComponent;
QM_REFLECT(QmOfflineMarkerComponent) {
    engine::reflect::Type<qos::OfflineMarkerComponent>("OfflineMarkerComponent")
        .Base<quelmark::OfflineComponent>()
        .Field("onlyDetectableOnce", &qos::OfflineMarkerComponent::onlyDetectableOnce);
}
using QmOfflinePlayerMarker = qos::OfflinePlayerMarker;
QM_REFLECT(QmOfflinePlayerMarker) {
    engine::reflect::Type<qos::OfflinePlayerMarker>("OfflinePlayerMarker").Base<qos::OfflineMarkerComponent>();
}
using QmOfflineObjectivePlaceable = qos::OfflineObjectivePlaceable;
QM_REFLECT(QmOfflineObjectivePlaceable) {
    // Only the OfflineComponent base is declared; the listener interface the class also implements
    // is not.
    engine::reflect::Type<qos::OfflineObjectivePlaceable>("OfflineObjectivePlaceable")
        .Base<quelmark::OfflineComponent>()
        .Field("isMainObjective", &qos::OfflineObjectivePlaceable::isMainObjective);
}
using QmOfflineDetonationComponent = qos::OfflineDetonationComponent;
QM_REFLECT(QmOfflineDetonationComponent) {
    engine::reflect::Type<qos::OfflineDetonationComponent>("OfflineDetonationComponent")
        .Base<quelmark::OfflineComponent>();
}
using QmOfflineShardex = qos::OfflineShardex;
QM_REFLECT(QmOfflineShardex) {
    engine::reflect::Type<qos::OfflineShardex>("OfflineShardex").Base<quelmark::OfflineComponent>();
}
using QmOfflineWallDestruction = qos::OfflineWallDestruction;
QM_REFLECT(QmOfflineWallDestruction) {
    engine::reflect::Type<qos::OfflineWallDestruction>("OfflineWallDestruction").Base<qos::OfflineShardex>();
}
using QmOfflineFortification = qos::OfflineFortification;
QM_REFLECT(QmOfflineFortification) {
    engine::reflect::Type<qos::OfflineFortification>("OfflineFortification").Base<qos::OfflineShardex>();
}
using QmOfflineFortificationHitable = qos::OfflineFortificationHitable;
QM_REFLECT(QmOfflineFortificationHitable) {
    // Exposes the limit (3 by default), not the running count meleeHitsReceived.
    engine::reflect::Type<qos::OfflineFortificationHitable>("OfflineFortificationHitable")
        .Base<qos::OfflineHitable>()
        .Field("maxMeleeHitsCanReceive", &qos::OfflineFortificationHitable::maxMeleeHitsCanReceive);
}
using QmOfflineClassicSpawnPoint = qos::OfflineClassicSpawnPoint;
QM_REFLECT(QmOfflineClassicSpawnPoint) {
    engine::reflect::Type<qos::OfflineClassicSpawnPoint>("OfflineClassicSpawnPoint").Base<qos::OfflineSpawnpoint>();
}

namespace quelmark::offline_server {
// Bases are registered before the types that name them, for example OfflineShardex before
// OfflineWallDestruction and OfflineFortification. A new type needs its own line here, after its
// base.
void RegisterOfflineComponentTypes() {
    QmReflect_QmOfflineDrone();
    QmReflect_QmOfflineSpawnpoint();
    QmReflect_QmOfflineAreaToCapture();
    QmReflect_QmOfflineHitable();
    QmReflect_QmOfflinePlayerHitable();
    QmReflect_QmOfflineOperator();
    QmReflect_QmOfflineMarkerComponent();
    QmReflect_QmOfflinePlayerMarker();
    QmReflect_QmOfflineObjectivePlaceable();
    QmReflect_QmOfflineDetonationComponent();
    QmReflect_QmOfflineShardex();
    QmReflect_QmOfflineWallDestruction();
    QmReflect_QmOfflineFortification();
    QmReflect_QmOfflineFortificationHitable();
    QmReflect_QmOfflineClassicSpawnPoint();
}
}  // namespace quelmark::offline_server

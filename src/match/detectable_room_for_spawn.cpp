/*
 * Turns a trigger entry into a scan request: the entering collider is resolved to an active
 * network view, the view is filtered by side and object type, and the spawn point's object id goes
 * to the network's Scan with the entering player's hash. Nothing is remembered between entries, so
 * repeated scans are not held back here.
 */
#include "match/detectable_room_for_spawn.hpp"

#include <vector>

#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::match {

void DetectableRoomForSpawn::OnValidate() {
    if (!spawnPoint) spawnPoint = engine::Ref<CQBSpawnPointLogic>(GetComponentInParent<CQBSpawnPointLogic>(true));
}

void DetectableRoomForSpawn::Awake() {
    OnValidate();
    if (engine::Collider* c = GetComponent<engine::Collider>()) c->SetIsTrigger(true);
}

void DetectableRoomForSpawn::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    NetworkView* view = GetNetworkView(&other->gameObject());
    // A collider without an active view of its own may still stand for one through its
    // NetworkedCollider; that view must be active too, or the entry is ignored.
    if (!view || view->activeState != ActiveState::Active) {
        const NetworkedCollider* nc = other->GetComponent<NetworkedCollider>();
        view = nc ? nc->associatedNetworkView.get() : nullptr;
        if (!view || view->activeState != ActiveState::Active) return;
    }
    HandleView(view);
}

void DetectableRoomForSpawn::HandleView(NetworkView* view) {
    if (!view) return;
    const MatchPlayerPtr& player = view->currentPlayer();
    if (!player || player->side != PlayerSide::Attacker) return;
    if (view->objectType != StreamObjectType::Operator && view->objectType != StreamObjectType::Drone) return;
    CQBSpawnPointLogic* point = spawnPoint.get();
    NetworkView* pointView = point ? point->view() : nullptr;
    StormvaleNetwork* net = StormvaleNetwork::instance();
    // The scan needs both the spawn point's object id and a network instance, so an entry that
    // lacks either is dropped silently.
    if (!pointView || !net) return;
    net->Scan(std::vector<Guid>{pointView->objectID}, view->currentPlayerIDHash());
}

}  // namespace quelmark::match

using QmDetectableRoomForSpawn = quelmark::match::DetectableRoomForSpawn;
QM_REFLECT(QmDetectableRoomForSpawn) {
    engine::reflect::Type<QmDetectableRoomForSpawn>("DetectableRoomForSpawn")
        .Base<engine::Component>()
        .Field("spawnPoint", &QmDetectableRoomForSpawn::spawnPoint);
}

namespace quelmark::match {
void RegisterDetectableRoomTypes() { QmReflect_QmDetectableRoomForSpawn(); }
}  // namespace quelmark::match

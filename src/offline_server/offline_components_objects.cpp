// Explosions, destructible surfaces, fortifications and the round-based spawn points.

#include <algorithm>

#include "backend/item_damage.hpp"
#include "core/services/item_catalogue.hpp"
#include "engine/log.hpp"
#include "engine/transform.hpp"
#include "match/classic_spawn_point.hpp"
#include "match/match_player_ops.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/rpc.hpp"
#include "offline_server/component_server.hpp"
#include "offline_server/offline_components.hpp"

namespace quelmark::offline_server {

namespace {
constexpr uint16_t Tag(GameServerResponseTags t) { return static_cast<uint16_t>(t); }
// More shards than any surface has; a larger count in map data is refused.
constexpr int32_t kMaxShards = 1 << 20;
}  // namespace

// ---------------------------------------------------------------- explosions

void OfflineDetonationComponent::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    OfflineComponent::InitializeOfflineServerObject(record);
    // Cleared first so that a reused component does not keep the explosive of its earlier record.
    // An item that is not an explosive also leaves it null.
    explosiveObject = nullptr;
    if (record)
        explosiveObject = std::dynamic_pointer_cast<backend::ExplosiveObject>(ItemCatalogue().GetItemFromIDSync(record->objectID));
}

// Goes through the selected weapons in order and returns the first explosive, or null if there is
// none. The order of the selection therefore decides when a player carries two.
std::shared_ptr<backend::ExplosiveObject> OfflineDetonationComponent::HeldExplosive(const MatchPlayer& holder) {
    const std::shared_ptr<SelectionResult>& selection = holder.offlinePlayerData->selectionResult;
    if (!selection || !selection->selectedWeapons) return nullptr;
    for (const std::string& id : *selection->selectedWeapons) {
        std::shared_ptr<ItemObject> item = ItemCatalogue().GetItemFromIDSync(id);
        if (auto explosive = std::dynamic_pointer_cast<backend::ExplosiveObject>(item)) return explosive;
        // A gadget is listed as a weapon that refers to its explosive, so the reference is
        // followed when the item itself is not one.
        auto gadget = std::dynamic_pointer_cast<backend::WeaponObject>(item);
        if (gadget && gadget->itemObjectReference)
            if (auto explosive = std::dynamic_pointer_cast<backend::ExplosiveObject>(gadget->itemObjectReference.get()))
                return explosive;
    }
    return nullptr;
}

// Gives the component that stands for a charge its holder carries. It is created on the holder's
// view at the first call and found again by heldByHolder later, so repeated calls don't pile up
// components. Null comes back when the owner, the view or an explosive is missing.
OfflineDetonationComponent* OfflineDetonationComponent::ForHolder(const NetworkedObjectPtr& holder, const Match* match) {
    MatchPlayerPtr owner;
    if (!holder || !match || !holder->TryGetOwner(*match, owner) || !owner) return nullptr;
    auto* holderView = dynamic_cast<NetworkView*>(holder->associatedView.get());
    if (!holderView) return nullptr;
    std::shared_ptr<backend::ExplosiveObject> explosive = HeldExplosive(*owner);
    if (!explosive) return nullptr;
    OfflineDetonationComponent* held = nullptr;
    for (auto* c : holderView->gameObject().GetComponents<OfflineDetonationComponent>())
        if (c->heldByHolder) held = c;
    if (!held) {
        held = holderView->gameObject().AddComponent<OfflineDetonationComponent>();
        held->heldByHolder = true;
    }
    // This must come before the next assignment: it looks up the holder's own objectID and
    // overwrites explosiveObject with the result. The carried explosive is then put in its place.
    held->InitializeOfflineServerObject(holder);
    held->explosiveObject = std::move(explosive);
    return held;
}

// For a carried charge the record is the holder's, so its objectID would name the holder's item;
// the explosive's own id is used instead.
std::string OfflineDetonationComponent::ItemId() const {
    if (heldByHolder && explosiveObject) return explosiveObject->itemId();
    return networkedObject ? networkedObject->objectID : std::string();
}

// Prefers the live view, then the record, then this component's own transform, so a position is
// found even without a record.
engine::Vector3 OfflineDetonationComponent::CurrentPosition() const {
    if (view) return view->transform().position();
    return networkedObject ? networkedObject->position : transform().position();
}

float OfflineDetonationComponent::Reach() const { return explosiveObject ? backend::ExplosionRadius(*explosiveObject) : 0.0f; }

// Answers an impact report with a call to all clients holding two parameters in this order: the
// position and the reach. Both come from the server's own state and not from the arguments.
// Carried charges leave the call unhandled.
bool OfflineDetonationComponent::RPCReceived(const MatchPlayerPtr& /*sender*/, const std::string& methodName,
                                             const std::vector<std::shared_ptr<NetworkedValue>>& /*arguments*/) {
    if (methodName != "ExplosionImpact" || heldByHolder) return false;
    if (!networkedObject) return true;
    std::vector<std::any> parameters{RecordPtr(std::make_shared<Vector3Short>(CurrentPosition())), Reach()};
    auto call = std::make_shared<RPCEvent>(*networkedObject, "ExplosionImpact", parameters, RPCTypes::ToAll);
    SendToClient(Tag(GameServerResponseTags::RPC), RecordPtr(std::move(call)));
    return true;
}

// Applies the blast to the objects found in range, then removes the charge. Damage follows from
// the distance between the charge and each result's position. Results are applied one by one, so
// two results for the same object both count.
void OfflineDetonationComponent::VerifiedObjectsInRange(const std::vector<NetworkedObjectPtr>& availableObjects,
                                                        const std::vector<std::shared_ptr<ExplosiveHitableResult>>& result) {
    engine::Vector3 at = CurrentPosition();
    // Without an explosive entry there is no damage curve: nothing is damaged.
    if (!explosiveObject)
        engine::Debug::LogError("(OfflineDetonationComponent) The explosive " + ItemId() +
                                " has no entry in the catalogue; its blast damages nothing");
    if (explosiveObject) {
        for (const auto& r : result) {
            if (!r) continue;
            NetworkedObjectPtr target;
            for (const auto& o : availableObjects)
                if (o && o->gameobjectID == r->objectID) target = o;
            // An id that is not among the available objects is passed over; the other results
            // still apply.
            if (!target) continue;
            float damage = backend::ExplosionDamage(*explosiveObject, engine::Vector3::Distance(at, r->position));
            // The call is virtual, so a player, a fortification and a plain object each react in
            // their own way. Targets without health are left alone.
            if (auto* hitable = target->GetComponent<OfflineHitable>()) hitable->ApplyDamage(*this, damage, r->position);
        }
    }
    // Stands outside the test for the explosive, so a charge without a catalogue entry still
    // disappears. A carried one is kept because its record and view belong to the holder.
    if (!heldByHolder) Destroy();
}

// ---------------------------------------------------------------- destructible surfaces

void OfflineShardex::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    // The shard list is sized from the map data's "totalShards"; a missing key leaves 0. The count
    // is checked before the list is built, so a bad number cannot ask for a huge or negative size:
    // 1048576 is accepted, 1048577 gives an empty list.
    OfflineComponent::InitializeOfflineServerObject(record);
    shardexObject = GetComponentInChildren<IShardexSurface>(true);
    totalAmountOfShards = 0;
    if (!networkedObject) return;
    int32_t total = 0;
    networkedObject->instantiationData->TryGetValue("totalShards", total);
    if (total < 0 || total > kMaxShards) {
        engine::Debug::LogError("The surface " + networkedObject->objectID + " has " + std::to_string(total) +
                                " shards, outside 0 to " + std::to_string(kMaxShards) + "; it keeps none");
        total = 0;
    }
    totalAmountOfShards = total;
    shardIndexer = std::make_shared<WallSharedIndexer>(totalAmountOfShards);
    // The table and shardIndexer share one list, so changing it in place also changes the spawn
    // data.
    networkedObject->instantiationData->UpdateKeyValue("shardIndexer", RecordPtr(shardIndexer));
}

// A value that is no shard list is logged and dropped, leaving the present shards alone. Other
// names return false, so they count as not handled here.
bool OfflineShardex::OnSyncValue(const MatchPlayerPtr& /*sender*/, const std::string& name, const NetworkedValue& value) {
    if (name != "shardIndexer") return false;
    std::shared_ptr<WallSharedIndexer> reported;
    if (!value.TryGetValue(reported) || !reported) {
        engine::Debug::LogError("The destroyed shards reported for " + gameObject().GetName() + " are no shard list (" +
                                value.NameOfType + "); ignored");
        return true;
    }
    // A custom-mesh wall keeps the union of what its clients report (two clients breaking
    // different shards in the same tick each report only their own), at the size "totalShards"
    // gave it; an empty report (a reset) clears it. Other surfaces take the report as it is.
    const bool keepUnion = dynamic_cast<OfflineWallDestruction*>(this) != nullptr;
    // Missing bytes, a list of length 0 and a list of zeros all count as empty. Past this test a
    // report that isn't empty surely has bytes, which the merge below relies on.
    const bool empty = !reported->cachedBytes ||
                       std::all_of(reported->cachedBytes->begin(), reported->cachedBytes->end(), [](uint8_t b) { return b == 0; });
    if (keepUnion && shardIndexer && shardIndexer->cachedBytes) {
        // In place: the spawn data a late joiner receives holds this same list.
        if (empty) {
            shardIndexer->Reset();
            return true;
        }
        std::vector<uint8_t>& mine = *shardIndexer->cachedBytes;
        const std::vector<uint8_t>& theirs = *reported->cachedBytes;
        // Bits are only added: 0001 here and 0100 reported give 0101. The loop ends at the shorter
        // list, so a report of another length neither resizes this one nor reads past its end.
        for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) mine[i] |= theirs[i];
        return true;
    }
    shardIndexer = std::move(reported);
    return true;
}

void OfflineWallDestruction::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    OfflineShardex::InitializeOfflineServerObject(record);
    // Searches this object alone, while the base class also looks through the children for its
    // surface.
    shardexCustomMesh = GetComponent<IShardexSurface>();
}

// ---------------------------------------------------------------- fortifications

bool OfflineFortification::constructed() const {
    // A missing record or key reads as not built.
    bool value = false;
    if (networkedObject) networkedObject->instantiationData->TryGetValue("constructed", value);
    return value;
}

// Every change of state passes through here, whether it comes from a client or from damage. Shards
// and melee hits are cleared both when building and when breaking, so old marks don't carry over
// into the next build.
void OfflineFortification::SetConstructed(bool value) {
    UpdateSyncVar("constructed", value);
    if (shardIndexer) {
        shardIndexer->Reset();
        UpdateSyncVar("shardIndexer", RecordPtr(shardIndexer));
    }
    // The hitable is looked up by a separate component and may be absent; the state still changes
    // then.
    if (OfflineFortificationHitable* h = offlineFortificationHitable.get()) h->meleeHitsReceived = 0;
}

// A valid report goes through SetConstructed, so it also clears shards and melee hits. Anything
// that isn't a boolean is logged and ignored but still counts as handled.
bool OfflineFortification::OnSyncValue(const MatchPlayerPtr& sender, const std::string& name,
                                       const NetworkedValue& value) {
    if (name != "constructed") return OfflineShardex::OnSyncValue(sender, name, value);
    bool reported = false;
    if (!value.TryGetValue(reported)) {
        engine::Debug::LogError("The state reported for the fortification " + gameObject().GetName() +
                                " is no boolean (" + value.NameOfType + "); ignored");
        return true;
    }
    SetConstructed(reported);
    return true;
}

// Needs exactly one boolean argument. Any other count, a null entry or another type is logged and
// changes nothing.
bool OfflineFortification::RPCReceived(const MatchPlayerPtr& sender, const std::string& methodName,
                                       const std::vector<std::shared_ptr<NetworkedValue>>& arguments) {
    if (methodName != "UpdateFortificationManually") return OfflineShardex::RPCReceived(sender, methodName, arguments);
    bool state = false;
    if (arguments.size() != 1 || !arguments[0] || !arguments[0]->TryGetValue(state)) {
        engine::Debug::LogError("The build reported for the fortification " + gameObject().GetName() +
                                " carries no boolean state; ignored");
        return true;
    }
    SetConstructed(state);
    return true;
}

void OfflineFortification::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    OfflineShardex::InitializeOfflineServerObject(record);
    fortificationZone = GetComponent<IFortificationZone>();
    shardexCutMesh = nullptr;
    // The first surface that can be cut is taken and the search stops, so the order of the
    // children decides if there are several.
    for (IShardexSurface* surface : GetComponentsInChildren<IShardexSurface>(true))
        if (dynamic_cast<ICutMeshSurface*>(surface)) {
            shardexCutMesh = surface;
            break;
        }
    // The hitable makes the matching link back in its own initialization. Each side needs the view
    // to find the other.
    if (NetworkView* v = view.get()) offlineFortificationHitable = v->GetOfflineComponent<OfflineFortificationHitable>();
}

// Without a zone component the object is treated as a window barricade, and AllowDeconstructing
// asks the server about that kind.
Fortifications OfflineFortification::kind() const {
    const IFortificationZone* zone = fortificationZone.get();
    return zone ? zone->fortificationKind() : Fortifications::WINDOWBARRICADE;
}

// Only a standing fortification in a running match can be taken down, and the server must allow it
// for this kind.
bool OfflineFortification::AllowDeconstructing(const MatchPlayerPtr& /*sender*/) const {
    return constructed() && match && ServerAllowsFortification(server(), kind());
}

// Without a view the link stays unset, and both ApplyDamage versions then ignore every hit.
void OfflineFortificationHitable::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    OfflineHitable::InitializeOfflineServerObject(record);
    if (NetworkView* v = view.get()) fortification = v->GetOfflineComponent<OfflineFortification>();
}

// Replaces the base handling: a broken fortification is switched to not constructed and its object
// stays, so it can be built again. Shots drain health while melee hits are counted, and the two
// tallies do not affect each other.
void OfflineFortificationHitable::ApplyDamage(const NetworkedObjectPtr& /*offender*/, const HitObjectRequest& request) {
    OfflineFortification* f = fortification.get();
    // A fortification that is down has nothing left to break.
    if (!f || !f->constructed()) return;
    switch (request.typeOfHit) {
        case TypeOfHit::Shot:
        case TypeOfHit::Shotgun:
            health_->SetCurrentAmount(health_->currentAmount() - GetDamage(request));
            if (health_->currentAmount() <= 0) f->SetConstructed(false);
            break;
        case TypeOfHit::Melee:
            // The hit is counted before the comparison, so the one that reaches the limit breaks
            // it: with a limit of 3, the third hit does. SetConstructed then puts the count back
            // to 0.
            if (++meleeHitsReceived >= maxMeleeHitsCanReceive) f->SetConstructed(false);
            break;
        default: break;
    }
}

void OfflineFortificationHitable::ApplyDamage(OfflineDetonationComponent& offenderObject, float damage,
                                              engine::Vector3 /*hitPoint*/) {
    OfflineFortification* f = fortification.get();
    if (!f || !f->constructed()) return;
    std::string id = offenderObject.ItemId();
    // These two items bring the fortification down at once, whatever the distance made of the
    // damage. Other explosives take off their damage and break it only when health reaches 0.
    if (id == "PL01" || id == "PL04") {
        health_->SetCurrentAmount(0);
        f->SetConstructed(false);
        return;
    }
    health_->SetCurrentAmount(health_->currentAmount() - damage);
    if (health_->currentAmount() <= 0) f->SetConstructed(false);
}

// ---------------------------------------------------------------- round-based spawn points

void OfflineClassicSpawnPoint::InitializeOfflineServerObject(const NetworkedObjectPtr& record) {
    OfflineSpawnpoint::InitializeOfflineServerObject(record);
    cqbSpawnPointLogic = GetComponent<match::CQBSpawnPointLogic>();
    SetShowInSelection(true);
}

void OfflineClassicSpawnPoint::SetShowInSelection(bool value) {
    UpdateSyncVar("showInSelection", value);
    showInSelection_ = value;
}

// Setting the value it already has does nothing, so clients get no repeated update. Switching off
// changes the flag alone.
void OfflineClassicSpawnPoint::SetIsActiveCollider(bool value) {
    if (value == isActiveCollider_) return;
    UpdateSyncVar("isActiveCollider", value);
    isActiveCollider_ = value;
    if (value) SpawnColliders();
}

// Finds the map data's entry for this spawn point, or null without a record, gamemode data or a
// match. The ids are compared as well as the pointers, since the same object may be described by
// two record instances.
std::shared_ptr<match::ClassicSpawnPoint> OfflineClassicSpawnPoint::MapRecord() const {
    if (!networkedObject) return nullptr;
    std::shared_ptr<IGamemodeData> data = ServerGamemodeData(server());
    if (!data) return nullptr;
    for (const auto& point : data->GetSpawnPoints<match::ClassicSpawnPoint>()) {
        const NetworkedObjectPtr& ref = point->spawnPointReference;
        if (ref && (ref == networkedObject || ref->gameobjectID == networkedObject->gameobjectID)) return point;
    }
    return nullptr;
}

void OfflineClassicSpawnPoint::SpawnColliders() {
    // The volumes stay once built (switching off keeps them), so they are built once.
    if (!triggers_.empty()) return;
    const std::shared_ptr<match::ClassicSpawnPoint> point = MapRecord();
    // With no entry triggers_ stays empty, so a later switch from off to on tries to build the
    // volumes again.
    if (!point) return;
    for (const BoxColliderData& box : point->boxColliders) {
        auto* trigger = gameObject().AddComponent<engine::BoxCollider>();
        // A trigger reports what enters it, which is what OnTriggerEnter and OnTriggerExit react
        // to.
        trigger->SetIsTrigger(true);
        trigger->SetCenter(box.center.GetVector3());
        trigger->SetSize(box.size.GetVector3());
        // The list is also what marks the volumes as built for the test at the top.
        triggers_.emplace_back(trigger);
    }
}

namespace {
// The collider may sit on a child of the networked object, so the view is searched for upwards.
// Null means the thing that touched the volume is not networked.
NetworkedObjectPtr RecordOf(engine::Collider* other) {
    if (!other) return nullptr;
    auto* v = other->GetComponentInParent<NetworkView>(true);
    return v ? v->networkedObjectReference : nullptr;
}
}  // namespace

// The event is raised for any networked object. The detection below it is narrower: the object
// needs an owner in the match, must be an operator or a drone, and must belong to the other side
// than the area.
void OfflineClassicSpawnPoint::OnTriggerEnter(engine::Collider* other) {
    NetworkedObjectPtr entered = RecordOf(other);
    if (!entered) return;
    onTriggerEnter.Invoke(entered);
    MatchPlayerPtr owner;
    if (!match || !entered->TryGetOwner(*match, owner) || !owner) return;
    if (!entered->GetComponent<OfflineOperator>() && !entered->GetComponent<OfflineDrone>()) return;
    // The area's side is the map data's: the client object on the server may be a bare copy.
    const std::shared_ptr<match::ClassicSpawnPoint> point = MapRecord();
    if (!point || owner->side == point->team) return;
    // Without a classic gamemode there is no one to tell, and entering then has no effect beyond
    // the event.
    if (IClassic* classic = cqb()) classic->SetObjectiveDetected(*this, owner);
}

// Leaving raises the event but does not take back a detection made on entering.
void OfflineClassicSpawnPoint::OnTriggerExit(engine::Collider* other) {
    if (NetworkedObjectPtr left = RecordOf(other)) onTriggerExit.Invoke(left);
}

// Reports a detection directly, without the side and object tests of OnTriggerEnter, so the caller
// must have decided that it counts. A null player gets no intel, yet the classic gamemode is still
// told.
void OfflineClassicSpawnPoint::Detected(const MatchPlayerPtr& player) {
    if (player) match::AddIntel(*player, client.get(), "Detection", kDetectionIntel);
    if (IClassic* classic = cqb()) classic->SetObjectiveDetected(*this, player);
}

}  // namespace quelmark::offline_server

// The server's registry of the match's networked objects and its handling of the client's
// requests about them. The server does not simulate damage, death or destruction: it finds
// the object a request names and hands the request to the authority components on its view.
#include <cmath>
#include <exception>
#include <typeinfo>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "core/entity.hpp"
#include "core/helpers.hpp"
#include "engine/log.hpp"
#include "match/match_player_ops.hpp"
#include "match/spawn_point_logic.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/gameplay_requests.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/spawn_records.hpp"
#include "net/replication/sync_values.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "offline_server/offline_modules.hpp"
#include "offline_server/offline_requests.hpp"

namespace quelmark::offline_server {

using RQ = GameServerClientRequestTags;
using RS = GameServerResponseTags;

namespace {

// A squared distance below this counts as the same place.
constexpr float kSamePlaceSqr = 1e-10f;

// Works on squared lengths to spare a square root: 1e-10 squared is 0.00001 units of distance.
// Points 0.000005 apart on one axis give 2.5e-11 and match; points 0.00002 apart give 4e-10 and do
// not. Beyond coordinates of about 128 neighbouring floats are further apart than that, so there a
// match means equal values.
bool SamePlace(const engine::Vector3& a, const engine::Vector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < kSamePlaceSqr;
}

// A record payload of the expected class, or none after one logged error.
template <class T>
std::shared_ptr<T> RequestRecord(const OfflineMessageReceivedEventsArgs& args, const char* what) {
    // Both failures end in a null result, so a caller need only test the pointer before using the
    // record. The two log texts tell an absent payload from one whose class made GetDataAs throw.
    try {
        if (auto record = args.GetDataAs<T>()) return record;
        engine::Debug::LogError(std::string("(OfflineGamemode) Request ") + what + " without a payload; ignored");
    } catch (const std::exception&) {
        engine::Debug::LogError(std::string("(OfflineGamemode) Request ") + what +
                                " with a payload of the wrong kind; ignored");
    }
    return nullptr;
}

// A verified explosion: the client's record over the loopback, or its written form (what a
// game server reads). A written form that does not read (a Guid of another length than 16, more
// results than the bytes hold) is one logged error, and nothing is applied.
std::shared_ptr<VerifiedDetonationResult> VerifiedResult(const OfflineMessageReceivedEventsArgs& args) {
    // The pointer form of any_cast yields null on another type instead of throwing, so this is a
    // plain test for whether the payload is in written form.
    if (!std::any_cast<std::shared_ptr<MessageWriter>>(&args.GetData()))
        return RequestRecord<VerifiedDetonationResult>(args, "VerifiedThrowable");
    auto result = std::make_shared<VerifiedDetonationResult>();
    try {
        // Deserialize may throw after filling part of the result. The half-read record is dropped
        // with the return in the handler, so callers get a complete result or null.
        MessageReader reader = args.GetAsReader();
        result->Deserialize(reader);
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("(OfflineGamemode) Request VerifiedThrowable could not be read; ignored: ") +
                                e.what());
        return nullptr;
    }
    return result;
}

// Every object in search order (the players' attached objects, players in match order, then
// the server's own), until the visitor answers true.
template <class Visit>
void ForEachObject(const Match* match, const std::vector<std::shared_ptr<NetworkedObject>>& serverObjects, Visit&& visit) {
    // A true answer returns from the whole function, not just the inner loop, so the server's list
    // is not searched after a hit among the players. The loops run over the live vectors, so a
    // visitor must not add or remove registered objects.
    if (match)
        for (const MatchPlayerPtr& p : match->players)
            if (p)
                for (const auto& o : p->offlinePlayerData->attachedObjects)
                    if (o && visit(o)) return;
    for (const auto& o : serverObjects)
        if (o && visit(o)) return;
}

// Creates the table on first use, so callers can write to it without a null check. The returned
// pointer shares the object's own table; changes made through it are changes to the object.
std::shared_ptr<NetworkHashtable> DataOf(NetworkedObject& object) {
    if (!object.instantiationData) object.instantiationData = std::make_shared<NetworkHashtable>();
    return object.instantiationData;
}

}  // namespace

// ---------------------------------------------------------------- dispatch

void OfflineGamemodeBase::DispatchRequest(const MatchPlayerPtr& sender, OfflineMessageReceivedEventsArgs& args) {
    // Each case turns the payload into a typed record and calls one handler. A payload that fails
    // to convert has been logged by then, so the case just skips its handler. Tags without a case
    // here are passed over silently.
    switch (static_cast<RQ>(args.Tag)) {
        case RQ::SpawnNetworkedObject:
            if (auto object = RequestRecord<NetworkedObject>(args, "SpawnNetworkedObject"))
                InstantiateObjectForPlayer(sender, object);
            break;
        case RQ::SelectedLoadout:
            if (auto selection = RequestRecord<SelectionResult>(args, "SelectedLoadout"))
                PlayerSelectedLoadout(sender, selection);
            break;
        case RQ::HitObject: {
            // Hits arrive as a batch, so this case has its own reader in place of RequestRecord.
            // An empty batch stops here, which spares HitObject from sending a response with no
            // records.
            std::vector<std::shared_ptr<HitObjectRequest>> hits = HitObjectRequest::ReadRequests(args.data);
            if (hits.empty()) {
                engine::Debug::LogError("(OfflineGamemode) Request HitObject without hit records; ignored");
                break;
            }
            HitObject(sender, hits);
            break;
        }
        case RQ::DetectedObjects:
            if (auto result = RequestRecord<ScanObjectsResult>(args, "DetectedObjects")) DetectedObjects(sender, *result);
            break;
        case RQ::LoadedIntoScene: LoadedIntoScene(sender); break;
        case RQ::VerifiedThrowable:
            if (auto result = VerifiedResult(args)) VerifiedExplosive(sender, *result);
            break;
        case RQ::ConstructFortification:
            if (auto request = RequestRecord<ConstructFortification>(args, "ConstructFortification"))
                OnConstructFortification(sender, *request);
            break;
        case RQ::RPC:
            if (auto event = RequestRecord<RPCEvent>(args, "RPC")) OnRPC(sender, *event);
            break;
        case RQ::SendSnycValue: {
            // Empty until one of the two branches below fills it. The failing path leaves the
            // switch first, so the dereference at the call to OnReceiveSyncValue has a reader
            // behind it.
            std::optional<MessageReader> reader;
            // The client's own synchronised values cross the loopback as the change record
            // itself; its bytes are what a game server reads, so they are read the same way.
            const auto* record = std::any_cast<RecordPtr>(&args.GetData());
            // Two tests in one: the payload must hold a RecordPtr, and the record in it must be a
            // SyncVar. A null record fails the dynamic_cast and takes the other branch.
            if (record && dynamic_cast<const SyncVar*>(record->get())) {
                MessageWriter bytes(64);
                (*record)->Serialize(bytes);
                // The writer is local to this branch, so its bytes are copied into a vector for
                // the reader, which is used after the branch ends.
                reader.emplace(std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.length()));
            } else {
                try {
                    reader.emplace(args.GetAsReader());
                } catch (const std::exception& e) {
                    engine::Debug::LogError(std::string("(OfflineGamemode) Synchronised value ignored: ") + e.what());
                    break;
                }
            }
            OnReceiveSyncValue(sender, *reader);
            break;
        }
        case RQ::Suicide: RequestSelfDestruct(sender); break;
        case RQ::PingPosition:
            // The ping goes back as the game server hands it on (response 26 with the sender's
            // id), so the bots this client runs hear their team mate; the sender's HUD has shown
            // it already and passes over its own.
            if (auto ping = RequestRecord<PingRequest>(args, "PingPosition"); ping && sender)
                Send(RS::PingPosition,
                     RecordPtr(std::make_shared<PingPositionResponse>(ping->position, sender->playerID, ping->pingType,
                                                                      ping->normal, ping->physicsLayer)),
                     0);
            break;
        default: break;
    }
}

// ---------------------------------------------------------------- lookups

std::shared_ptr<NetworkedObject> OfflineGamemodeBase::FindObject(
    const std::function<bool(const NetworkedObject&)>& filter) const {
    // The first match in registry order wins, so an object attached to a player is found before a
    // server object that also passes the filter. An empty filter gives null, because calling an
    // empty std::function would throw.
    std::shared_ptr<NetworkedObject> found;
    if (filter)
        ForEachObject(match.get(), serverNetworkedObjects, [&](const std::shared_ptr<NetworkedObject>& o) {
            if (!filter(*o)) return false;
            found = o;
            return true;
        });
    return found;
}

std::shared_ptr<NetworkedObject> OfflineGamemodeBase::FindObject(const Guid& guid) const {
    return FindObject([&guid](const NetworkedObject& o) { return o.gameobjectID == guid; });
}

// The result follows registry order, not the order of the ids. Asking for {B, A, B} with A
// registered before B gives {A, B}: repeated ids add nothing, and ids without an object are left
// out. Callers must therefore pair results by id and not by index.
std::vector<std::shared_ptr<NetworkedObject>> OfflineGamemodeBase::FindObjects(const std::vector<Guid>& guids) const {
    std::vector<std::shared_ptr<NetworkedObject>> out;
    ForEachObject(match.get(), serverNetworkedObjects, [&](const std::shared_ptr<NetworkedObject>& o) {
        if (std::find(guids.begin(), guids.end(), o->gameobjectID) != guids.end()) out.push_back(o);
        // False keeps the walk going, since later objects may match too.
        return false;
    });
    return out;
}

// Looks at the server's own objects alone, so a player's gadget lying at the same spot is not
// returned. GenerateMapObjects and InitAllNetworkedObjects use it to avoid registering one map
// object twice.
std::shared_ptr<NetworkedObject> OfflineGamemodeBase::ServerObjectAt(const engine::Vector3& position) const {
    for (const auto& o : serverNetworkedObjects)
        if (o && SamePlace(o->position, position)) return o;
    return nullptr;
}

std::vector<std::shared_ptr<NetworkedObject>> OfflineGamemodeBase::FindAllObjectsByItemId(
    const std::string& itemId) const {
    std::vector<std::shared_ptr<NetworkedObject>> out;
    ForEachObject(match.get(), serverNetworkedObjects, [&](const std::shared_ptr<NetworkedObject>& o) {
        if (o->objectID == itemId) out.push_back(o);
        return false;
    });
    return out;
}

// ---------------------------------------------------------------- objects

void OfflineGamemodeBase::InstantiateServerObject(const std::shared_ptr<NetworkedObject>& object,
                                                  bool sendImmediately) {
    if (!object) return;
    // An object owned by the server carries the match id where a player's object carries the
    // player id. Owner and new Guid are both set before the object is registered and sent, so the
    // spawn record goes out complete.
    object->playerID = match ? match->matchID : std::string();
    object->gameobjectID = NewGuid();
    serverNetworkedObjects.push_back(object);
    // With sendImmediately false the object is registered but not announced; SpawnSpawnPoints uses
    // this and returns the objects to its caller.
    if (sendImmediately) Send(RS::SpawnedNetworkedObject, RecordPtr(object));
}

// The path for objects the server creates for a player: it assigns a new Guid and announces the
// spawn. InstantiateObjectForPlayer is the counterpart for objects the client has already made.
void OfflineGamemodeBase::InstantiateObject(const MatchPlayerPtr& player, const std::shared_ptr<NetworkedObject>& object) {
    if (!player || !object) return;
    object->playerID = player->playerID;
    object->gameobjectID = NewGuid();
    // The item id may be swapped for a bot variant here. That has to happen before the send, or
    // the spawn record would carry the old id.
    object->objectID = GetAiObjectFromItem(player, *object);
    player->offlinePlayerData->attachedObjects.push_back(object);
    Send(RS::SpawnedNetworkedObject, RecordPtr(object));
}

// Keeps the Guid that came with the client's record, so later requests naming that Guid find this
// object. No spawn response is sent from here; InstantiatedObjectFromClient takes over once the
// object is registered.
void OfflineGamemodeBase::InstantiateObjectForPlayer(const MatchPlayerPtr& player,
                                                     const std::shared_ptr<NetworkedObject>& object) {
    if (!player || !object) return;
    object->playerID = player->playerID;
    object->objectID = GetAiObjectFromItem(player, *object);
    player->offlinePlayerData->attachedObjects.push_back(object);
    InstantiatedObjectFromClient(player, object);
}

// Returns the id to spawn and does not assign it; the caller stores it. For a human player, or an
// item the database does not know, that is the object's present id. Either of the two bot flags is
// enough to go on.
std::string OfflineGamemodeBase::GetAiObjectFromItem(const MatchPlayerPtr& player, NetworkedObject& object) {
    if (!player || !(player->isBot() || player->offlinePlayerData->isBot)) return object.objectID;
    std::shared_ptr<ItemObject> item = backend::ItemDatabaseManager::GetItemFromIDSync(object.objectID);
    if (!item) return object.objectID;
    // Written for a bot's known item whether or not a variant exists, so this call changes the
    // object's data even when the id it returns is the same.
    DataOf(object)->UpdateKeyValue("currentOwner", StormvaleNetwork::playfabId());
    if (std::shared_ptr<ItemObject> variant = item->botItem.empty() ? nullptr : item->botItem.get())
        return variant->itemId();
    return object.objectID;
}

// Announces the destruction and nothing more: the object stays in its registry list. A caller must
// remove it as well, as RequestSelfDestruct does by clearing the list at its end.
void OfflineGamemodeBase::Destroy(const NetworkedObject& object) {
    Send(RS::ObjectDestroyed, RecordPtr(std::make_shared<NetworkBaseClass>(object.playerID, object.gameobjectID)));
}

// Takes the object by value, which keeps it alive after the list has let go of it; the response
// and the hook below still use it. A null player means the object belongs to the server's list.
void OfflineGamemodeBase::OnObjectDestroyedInternal(MatchPlayerPtr player, std::shared_ptr<NetworkedObject> object,
                                                   bool isSilent) {
    if (!object) return;
    auto removeFrom = [&object](std::vector<std::shared_ptr<NetworkedObject>>& list) {
        // Compares pointers, not Guids, so it removes this very instance and any repeated entries
        // of it. An object that is not in the list is no error.
        std::erase_if(list, [&object](const std::shared_ptr<NetworkedObject>& o) { return o == object; });
    };
    if (player)
        removeFrom(player->offlinePlayerData->attachedObjects);
    else
        removeFrom(serverNetworkedObjects);
    // Silent leaves out the response alone; the removal above and the hook at the end still take
    // place.
    if (!isSilent) {
        const std::string owner = player ? player->playerID : (match ? match->matchID : std::string());
        // A failed send ends the work here, with the object already removed but OnObjectDestroyed
        // not called.
        if (!Send(RS::ObjectDestroyed, RecordPtr(std::make_shared<NetworkBaseClass>(owner, object->gameobjectID))))
            return;
    }
    OnObjectDestroyed(player, object);
}

std::shared_ptr<SpawnPoint> OfflineGamemodeBase::GetSelectedSpawnPointFromPlayer(const MatchPlayerPtr& player) {
    if (!player || !gamemodeData_) return nullptr;
    // A reference to the player's own pointer, so a selection created on the next line is stored
    // with the player and not in a temporary.
    std::shared_ptr<SelectionResult>& selection = player->offlinePlayerData->selectionResult;
    if (!selection) selection = std::make_shared<SelectionResult>();
    const int32_t wanted = selection->spawnPointID;
    for (const auto& point : gamemodeData_->GetSpawnPoints())
        if (point && point->ID == wanted) return point;
    std::shared_ptr<SpawnPoint> point = gamemodeData_->GetRandomSpawnForTeam(player->side, true);
    // Writes the random choice back so that later calls look for the same point. With 7 wanted, no
    // point 7, and point 3 drawn, the selection now says 3 and the next call looks for 3 before it
    // draws again.
    if (point) selection->spawnPointID = point->ID;
    return point;
}

// The base rule lets all damage through. HitObject and VerifiedExplosive both ask it, victim first
// and offender second, before they hand anything to a component.
bool OfflineGamemodeBase::AllowApplyingDamage(const std::shared_ptr<NetworkedObject>&,
                                              const std::shared_ptr<NetworkedObject>&) {
    return true;
}

// ---------------------------------------------------------------- loadout and loading

void OfflineGamemodeBase::PlayerSelectedLoadout(const MatchPlayerPtr& sender, std::shared_ptr<SelectionResult> selection) {
    if (!sender || !selection) return;
    sender->offlinePlayerData->selectionResult = selection;
    // Overwrites whatever id the record brought, so the response names the player who sent the
    // request.
    selection->selectionOfPlayerID = sender->playerID;
    // The loop below appends to this list, so it must exist even when the client chose no weapons.
    if (!selection->selectedWeapons) selection->selectedWeapons = std::make_shared<std::vector<std::string>>();
    for (std::string& id : AddWeaponsToSelectionForPlayer(sender, *selection))
        selection->selectedWeapons->push_back(std::move(id));
    HandlePlayerSelectedLoadout(sender);
    // The handler runs before the response, so the connection is tested again here. The selection
    // stays stored with the player even when nothing is sent.
    if (!connected()) return;
    Send(RS::PlayerSelectedLoadout, RecordPtr(selection));
}

void OfflineGamemodeBase::LoadedIntoScene(const MatchPlayerPtr& player) {
    if (player) player->loadedIntoScene = true;
}

// ---------------------------------------------------------------- hits and damage

void OfflineGamemodeBase::HitObject(const MatchPlayerPtr& sender, const std::vector<std::shared_ptr<HitObjectRequest>>& hits) {
    if (!sender) return;
    // Hits are credited to the sender's operator object. Without one the whole batch is dropped
    // and gets no response.
    std::shared_ptr<NetworkedObject> offender = match::OperatorObject(*sender->offlinePlayerData);
    if (!offender) return;
    // Attacking gives up the shooter's own spawn protection. This comes before the hits are looked
    // up, so a batch that reaches no known object ends it too.
    if (auto* op = offender->GetComponent<OfflineOperator>(); op && op->isInSpawnProtection()) op->EndSpawnProtection();
    std::vector<RecordPtr> responses;
    responses.reserve(hits.size());
    for (const auto& hit : hits) {
        if (!hit) continue;
        std::shared_ptr<NetworkedObject> victim = FindObject(hit->gameobjectID);
        // Damage needs a registered victim, permission and an OfflineHitable component. The
        // response further down needs none of these, so a hit on something unregistered is still
        // answered.
        if (victim && AllowApplyingDamage(victim, offender))
            if (auto* hitable = victim->GetComponent<OfflineHitable>()) hitable->ApplyDamage(offender, *hit);
        // Tested once per hit, after its damage. When the connection is gone, the remaining hits
        // are not applied and the responses gathered so far are dropped.
        if (!connected()) return;
        responses.push_back(HitObjectReponse::CreateFromRequest(
            *hit, sender->playerID,
            [this](const HitObjectRequest& request, float distance) { return GetDamageForHitImpact(request, distance); }));
    }
    Send(RS::HitObject, std::move(responses), sender->playerIDHash);
}

// Damage is the weapon's curve value at the distance times its Breakables factor: a curve value of
// 40 and a factor of 0.5 give 20. An unknown weapon, an absent database or another type of hit
// gives 0.
float OfflineGamemodeBase::GetDamageForHitImpact(const HitObjectRequest& request, float distance) {
    backend::ItemDatabase* db = backend::ItemDatabaseManager::GetDatabase();
    std::shared_ptr<backend::WeaponObject> weapon = db ? db->GetWeaponByID(request.weaponID) : nullptr;
    if (!weapon) return 0;
    const engine::AnimationCurve* curve = nullptr;
    const std::map<BodyPartTypes, float>* table = nullptr;
    switch (request.typeOfHit) {
        case TypeOfHit::Shot:
        case TypeOfHit::Shotgun:
            curve = &weapon->damageCurve;
            table = &weapon->weaponBodyPartDamage;
            break;
        case TypeOfHit::Melee:
            curve = &weapon->meleeCurve;
            table = &weapon->meleeBodyPartDamage;
            break;
        default: return 0;
    }
    auto part = table->find(BodyPartTypes::Breakables);
    // A weapon without a Breakables entry does no damage here; the absent factor counts as 0, not
    // as 1.
    const float multiplier = part == table->end() ? 0.0f : part->second;
    return curve->Evaluate(distance) * multiplier;
}

void OfflineGamemodeBase::VerifiedExplosive(const MatchPlayerPtr& /*sender*/, const VerifiedDetonationResult& result) {
    // The id names the exploding object, or its holder when it went off in the hand. An unknown id
    // ends the request without a log entry.
    std::shared_ptr<NetworkedObject> offender = FindObject(result.objectID);
    if (!offender) return;
    std::vector<Guid> reached;
    reached.reserve(result.explosiveHitableResults.size());
    for (const auto& r : result.explosiveHitableResults)
        if (r) reached.push_back(r->objectID);
    std::vector<std::shared_ptr<NetworkedObject>> candidates;
    // FindObjects has already dropped ids without an object, so candidates hold registered objects
    // that AllowApplyingDamage accepted.
    for (const auto& candidate : FindObjects(reached))
        if (AllowApplyingDamage(candidate, offender)) candidates.push_back(candidate);
    auto* detonation = offender->GetComponent<OfflineDetonationComponent>();
    // A result under its holder's own view (a grenade going off in the hand): the holder's
    // object has no explosive of its own; the explosive is the one the holder was handed.
    if (!detonation) detonation = OfflineDetonationComponent::ForHolder(offender, match.get());
    // The candidates are filtered but the result list is passed whole. It can hold entries, even
    // null ones, that have no candidate, and its order need not match theirs.
    if (detonation) detonation->VerifiedObjectsInRange(candidates, result.explosiveHitableResults);
}

// ---------------------------------------------------------------- calls, values, detection

void OfflineGamemodeBase::OnRPC(const MatchPlayerPtr& sender, const RPCEvent& event) {
    // The local pointer keeps the object alive during the call, even if the call takes it out of
    // the registry. An id that matches nothing is ignored without a log entry.
    if (std::shared_ptr<NetworkedObject> object = FindObject(event.gameobjectID)) object->RPC(sender, event);
}

void OfflineGamemodeBase::OnReceiveSyncValue(const MatchPlayerPtr& sender, MessageReader& reader) {
    std::string name;
    Guid id;
    auto value = std::make_shared<NetworkedValue>();
    try {
        (void)reader.ReadString();
        // The reads must keep this order: a leading string that is discarded, the object's Guid,
        // the value's name, then the value itself. Leaving out the discarded string would shift
        // all that follows.
        id = Guid::ReadBytes(reader);
        name = reader.ReadString();
        value->Deserialize(reader);
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("(OfflineGamemode) A synchronised value could not be read; ignored: ") + e.what());
        return;
    }
    // Outside the try block on purpose of scope: an exception from the object's own handler is not
    // reported as an unreadable value.
    if (std::shared_ptr<NetworkedObject> object = FindObject(id)) object->OnSyncValue(sender, name, *value);
}

void OfflineGamemodeBase::DetectedObjects(const MatchPlayerPtr& sender, const ScanObjectsResult& result) {
    if (!sender) return;
    int32_t sum = 0;
    // Ids the client scanned but the server does not know are gone after FindObjects, and an id
    // listed twice yields one object, so it scores once.
    for (const auto& object : FindObjects(result.scannedObjects)) {
        auto* marker = object->GetComponent<OfflineMarkerComponent>();
        if (!marker) continue;
        // Starts at 0 for each object and is passed to Detected, which can raise it; a marker that
        // leaves it alone adds nothing to the sum.
        int32_t score = 0;
        marker->Detected(sender, score, false);
        if (!connected()) return;
        sum += score;
    }
    // One award covers the whole scan: markers scoring 25 and 50 give a single entry of 75. A
    // connection lost during the loop returns earlier, and then no award is made.
    if (sum > 0) match::AddIntel(*sender, client.get(), "Detection", sum);
}

// ---------------------------------------------------------------- fortifications

void OfflineGamemodeBase::OnConstructFortification(const MatchPlayerPtr& sender, const ConstructFortification& request) {
    std::shared_ptr<NetworkedObject> object = FindObject(request.objectID);
    if (!object) {
        engine::Debug::LogError("(OfflineGamemode) ConstructFortification names an unknown object " +
                                request.objectID.ToString() + "; ignored");
        return;
    }
    auto* fortification = object->GetComponent<OfflineFortification>();
    std::shared_ptr<FortificationModule> module = GetModule<FortificationModule>();
    // The request needs both the component on the object and the match's fortification module; the
    // one log text serves for either being absent.
    if (!fortification || !module) {
        engine::Debug::LogError("(OfflineGamemode) ConstructFortification on an object that is no fortification; ignored");
        return;
    }
    // The module decides first. The fortification's state changes only if it agreed and the
    // connection still stands after its work.
    if (module->ConstructFortification(sender, fortification, request.constructed) && connected())
        fortification->SetConstructed(request.constructed);
}

// ---------------------------------------------------------------- suicide and deaths

void OfflineGamemodeBase::RequestSelfDestruct(const MatchPlayerPtr& sender) {
    if (!sender) return;
    OfflinePlayerData& data = *sender->offlinePlayerData;
    // Makes a repeated request harmless: once the end of this method has set isDead, a second one
    // returns here.
    if (data.isDead) return;
    std::shared_ptr<NetworkedObject> op = match::OperatorObject(data);
    if (!op) return;
    // The gadgets go first (8 each); the death (17) follows them.
    std::shared_ptr<PlayerDiedEvent> died;
    // A copy, so the loop stays valid if a call inside it changes the player's list. It also holds
    // the objects until the method ends.
    const std::vector<std::shared_ptr<NetworkedObject>> attached = data.attachedObjects;
    for (const auto& object : attached) {
        if (!object) continue;
        if (object != op) {
            Destroy(*object);
        } else {
            // The registered position is the fallback; where the operator has a view, its current
            // position is used for the death.
            engine::Vector3 position = op->position;
            if (NetworkView* view = match::ViewOf(*op)) position = view->transform().position();
            // The sender's id and the operator's Guid each appear twice because a suicide has the
            // same player as offender and victim. The event is built here but sent after the loop,
            // behind the gadgets.
            died = std::make_shared<PlayerDiedEvent>(sender->playerID, sender->playerID, "", op->gameobjectID,
                                                     op->gameobjectID, position, false);
            OnPlayerDied(op, op);
        }
        if (!connected()) return;
    }
    if (died && !Send(RS::PlayerDied, RecordPtr(died))) return;
    // The list is cleared and the player marked dead last. A lost connection or a failed send
    // returns before this and leaves both untouched.
    data.attachedObjects.clear();
    data.isDead = true;
}

void OfflineGamemodeBase::OnPlayerDied(const std::shared_ptr<NetworkedObject>& offender,
                                       const std::shared_ptr<NetworkedObject>& victim) {
    engine::Debug::Log("Player " + (offender ? offender->playerID : std::string()) + " killed " +
                       (victim ? victim->playerID : std::string()));
}

void OfflineGamemodeBase::HandleAssistsOnPlayerDeath(const std::shared_ptr<NetworkedObject>& victim,
                                                     const std::shared_ptr<NetworkedObject>& offender) {
    if (!victim) return;
    MatchPlayerPtr victimOwner = GetPlayer(*victim);
    if (!victimOwner) return;
    const std::string offenderId = offender ? offender->playerID : std::string();
    // Works on a copy, so the loop does not depend on the victim's list staying unchanged while
    // properties are being synchronised.
    const std::vector<Assist> assists = victimOwner->offlinePlayerData->assists;
    for (const Assist& assist : assists) {
        // The killer gets no assist for the same death. With no offender the id is empty, so
        // helpers with an id all stay in.
        if (assist.playerID == offenderId) continue;
        MatchPlayerPtr helper;
        if (match)
            for (const MatchPlayerPtr& p : match->players)
                if (p && p->playerID == assist.playerID) helper = p;
        if (!helper) continue;
        helper->SetAssists(helper->assists() + 1);
        // Fetched anew for each helper, since the synchronising in the previous round may have
        // changed the client. The assist has been counted by then, so it stands even if it cannot
        // be sent.
        OfflineUnityClient* loopback = client.get();
        if (!loopback) return;
        match::SynchronizeCustomProperties(*helper, *loopback);
        if (!connected()) return;
    }
}

// Awards the victim item's scoreForDestroying to the offender's owner, with the sign set by whose
// object it was. An item worth 50 gives +50 from an opponent and -50 from a team mate; an item
// worth 0 or less gives nothing.
void OfflineGamemodeBase::AddIntelGatherScore(const std::string& infoText, const std::shared_ptr<NetworkedObject>& offender,
                                              const std::shared_ptr<NetworkedObject>& victim) {
    if (!offender || !victim) return;
    std::shared_ptr<ItemObject> item = victim->itemObjectRef();
    int32_t score = item ? item->scoreForDestroying : 0;
    if (score <= 0) return;
    MatchPlayerPtr offenderOwner = GetPlayer(*offender);
    MatchPlayerPtr victimOwner = GetPlayer(*victim);
    // Destroying another object of one's own earns neither reward nor penalty. When offender and
    // victim are the same object, the code goes on to the sign rules.
    if (offender != victim && offenderOwner && offenderOwner->playerID == victim->playerID) return;
    const bool serverObject = match && victim->isServerManaged(*match);
    // Objects managed by the server belong to no side, so they keep the positive score. The same
    // holds when the victim's owner is not found.
    if (!serverObject && offenderOwner && victimOwner) {
        if (victimOwner->side != PlayerSide::None) {
            // With sides in play, sharing a side makes the score negative. The branch below serves
            // a victim without a side, where only the offender's own object counts against them.
            if (offenderOwner->side == victimOwner->side) score = -score;
        } else if (offenderOwner == victimOwner) {
            score = -score;
        }
    }
    if (offenderOwner) match::AddIntel(*offenderOwner, client.get(), infoText, score);
}

// ---------------------------------------------------------------- map and scene objects

std::vector<std::shared_ptr<NetworkedObject>> OfflineGamemodeBase::GenerateMapObjects() {
    // Registers cameras, destructibles and fortifications without sending them; the caller gets
    // them back as a list. Two entries at one place share one object, which then appears twice in
    // that list.
    std::vector<std::shared_ptr<NetworkedObject>> result;
    const std::string owner = match ? match->matchID : std::string();
    // Merges the data into the object at the place, or makes a new server object there.
    auto place = [&](const std::string& objectID, const SerializeableTransform& t, NetworkHashtable data) {
        const engine::Vector3 position = t.position.GetVector3();
        // The first entry at a place decides the object's id, Guid, rotation and scale. A later
        // one adds its data and changes nothing else, so the order of the three loops below
        // matters where places coincide.
        if (std::shared_ptr<NetworkedObject> existing = ServerObjectAt(position)) {
            DataOf(*existing)->AddFromOtherHashtable(data);
            result.push_back(existing);
            return;
        }
        auto object = std::make_shared<NetworkedObject>(objectID, position, t.rotation.GetVector3(), t.scale.GetVector3(),
                                                        std::make_shared<NetworkHashtable>(std::move(data)));
        object->playerID = owner;
        object->gameobjectID = NewGuid();
        serverNetworkedObjects.push_back(object);
        result.push_back(object);
    };
    if (gamemodeData_)
        if (auto cameras = gamemodeData_->cameraSpawnPositions())
            for (const SerializeableTransform& t : *cameras) {
                // A new table for each camera, because it is moved into the object and must not be
                // shared between cameras.
                NetworkHashtable data;
                data.Add("isDestroyed", false);
                place("cctv", t, std::move(data));
            }
    for (const DestructibleObject& d : mapData.destructibleObjects) place(d.objectID, d, MapObjectData(d));
    for (const FortificationTransform& f : mapData.fortificationSpawns) place(f.fortificationID, f, MapObjectData(f));
    // Counts the whole server registry, including objects registered before this call, so it can
    // differ from the size of the result.
    engine::Debug::Log("Pre Initialized " + std::to_string(serverNetworkedObjects.size()) +
                       " Server Objects before match started");
    return result;
}

// Links the scene's views to the registry, so that requests can reach the components on them. An
// object GenerateMapObjects made at the same place receives the view; a view without such an
// object gets a new server object. Nothing is sent.
void OfflineGamemodeBase::InitAllNetworkedObjects() {
    const std::string owner = match ? match->matchID : std::string();
    for (NetworkView* view : EditorExtensions::FindAllObjectsOfTypeExpensive<NetworkView>()) {
        if (!view || !view->gameObject().activeInHierarchy()) continue;
        auto* entity = view->GetComponentInChildren<Entity>(true);
        if (!entity || !entity->identityType) continue;
        // Spawn points get their objects from SpawnSpawnPoints; taking them here as well would
        // register them a second way.
        if (dynamic_cast<match::SpawnPointLogic*>(entity)) continue;
        auto item = std::dynamic_pointer_cast<ItemObjectBase>(entity->identityType);
        if (!item) continue;
        const engine::Transform& t = view->transform();
        const engine::Vector3 position = t.position();
        // Position is the sole link between scene and map data: a view that has moved from its
        // listed place is registered as a separate object.
        if (std::shared_ptr<NetworkedObject> existing = ServerObjectAt(position)) {
            existing->SetAssociatedView(view);
            continue;
        }
        auto object = std::make_shared<NetworkedObject>(item->itemId(), position, t.eulerAngles(), t.localScale(), view);
        object->playerID = owner;
        object->gameobjectID = NewGuid();
        serverNetworkedObjects.push_back(object);
    }
}

std::vector<std::shared_ptr<NetworkedObject>> OfflineGamemodeBase::SpawnSpawnPoints() {
    std::vector<std::shared_ptr<NetworkedObject>> objects;
    if (!gamemodeData_) return objects;
    for (const auto& point : gamemodeData_->GetSpawnPoints()) {
        if (!point) continue;
        std::shared_ptr<NetworkedObject> object = point->CreateSpawnPointObject(point->position, point->rotation);
        if (!object) continue;
        // Registers the object under the match id with a new Guid but sends nothing, leaving the
        // announcement to whoever receives the list.
        InstantiateServerObject(object, false);
        objects.push_back(object);
    }
    return objects;
}

}  // namespace quelmark::offline_server

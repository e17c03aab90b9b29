/*
 * Carries spawns, removals and per-object messages between the match server and the local scene. A
 * local spawn runs through SetupObject, which records and files the object before sending the
 * request; a remote one runs through InstantiateObjectOther, which reuses a live view or starts
 * SpawnRoutine to load one over several frames. Two stores are shared by these paths: the record
 * lists of the current match and the directory of views. NetworkReplication decodes incoming
 * payloads, from the wire or from the in-process server, and looks up the target view in the
 * directory. A record without a filed view is an object still loading, so a removal marks that
 * record and an online value change is stored in its table.
 */
#include "net/replication/networked_objects.hpp"

#include "net/wire/fields.hpp"

#include <algorithm>
#include <cmath>

#include "core/services/item_catalogue.hpp"
#include "engine/log.hpp"
#include "engine/transform.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/interpolation.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark {

namespace {

using RQ = GameServerClientRequestTags;

// Null stands both for no registered service and for an empty function, so a caller that gets a
// pointer can call through it without a second test.
const LoadoutPreloader* Preloader() {
    const auto* p = engine::FindService<LoadoutPreloaderService>();
    return p && *p ? p : nullptr;
}

const std::function<RecordPtr()>* StateDataFactory() {
    const auto* f = engine::FindService<OperatorStateDataFactoryService>();
    return f && *f ? f : nullptr;
}

// Null entries in the player list are skipped. A null result is an ordinary answer here:
// InstantiateObjectOther goes on without an owner, and RemoveObjectFromPlayer tries the server's
// list next.
MatchPlayerPtr FindPlayer(const Match& match, const std::string& id) {
    for (const auto& p : match.players)
        if (p && p->playerID == id) return p;
    return nullptr;
}

MatchPlayerPtr FindPlayerByHash(const Match& match, int32_t hash) {
    for (const auto& p : match.players)
        if (p && p->playerIDHash == hash) return p;
    return nullptr;
}

// Erases one record per call and keeps the order of the others; the false result means the id was
// not listed.
bool RemoveFirst(std::vector<NetworkedObjectPtr>& list, const Guid& id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const NetworkedObjectPtr& r) { return r && r->gameobjectID == id; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Each Euler angle in [0, 360).
engine::Vector3 Wrap360(engine::Vector3 e) {
    // fmod keeps the sign of its input, so -30 stays -30 and becomes 330, while 725 becomes 5. A
    // tiny negative such as -1e-9 rounds to exactly 360 when 360 is added, which the last test
    // brings back to 0.
    auto w = [](float a) {
        float r = std::fmod(a, 360.0f);
        if (r < 0) r += 360.0f;
        if (r >= 360.0f) r -= 360.0f;
        return r;
    };
    return {w(e.x), w(e.y), w(e.z)};
}

// Position and rotation are set in world space but scale is local, which matches how SetupObject
// fills the record.
void PlaceLike(engine::Transform& t, const NetworkedObject& record) {
    t.SetPosition(record.position);
    t.SetEulerAngles(record.rotation);
    t.SetLocalScale(record.scale);
}

// The payloads of the replication tags are decoded whole, each field checked as it is read
// (the record's field list), before anything is applied; a failure propagates to the one catch
// of the game-server handling, which logs the tag and the record and field that failed.

// A record in the offline payload or on the wire.
template <class T>
std::shared_ptr<T> ReadRecord(GameMessagePayload& payload) {
    // The wire branch always returns a record or throws; the null checks in the callers are for
    // the offline branch, where the payload may not hold a T.
    if (payload.isOffline()) return payload.offline->GetDataAs<T>();
    auto record = std::make_shared<T>();
    record->Deserialize(*payload.reader);
    return record;
}

// Records of an offline list payload (a list of records or one record).
template <class T>
std::vector<std::shared_ptr<T>> OfflineList(const std::any& data) {
    // any_cast matches the exact stored type, so a list must be boxed as a vector of RecordPtr; a
    // vector of a derived record pointer would come out empty. Null entries and records of another
    // type are dropped silently.
    std::vector<std::shared_ptr<T>> out;
    if (auto* list = std::any_cast<std::vector<RecordPtr>>(&data)) {
        for (auto& r : *list)
            if (auto t = std::dynamic_pointer_cast<T>(r)) out.push_back(t);
    } else if (auto* one = std::any_cast<RecordPtr>(&data)) {
        if (auto t = std::dynamic_pointer_cast<T>(*one)) out.push_back(t);
    }
    return out;
}

// The spawn routine of a remote object: one step per frame.
engine::Routine SpawnRoutine(StormvaleNetwork* net, NetworkedObjectPtr record, MatchPlayerPtr owner) {
    // The network pointer, record and owner are taken by value because the routine outlives the
    // call that starts it; its frame keeps the record and the owner alive across the waits.
    std::shared_ptr<ItemObject> item = record->itemObjectRef();
    if (!item) {
        engine::Debug::LogError("Wasnt able to find Entity while trying to instantiate over the network: Tried to pool the ID: " +
                                record->objectID + " for player with ID: " + record->playerID);
        co_return;
    }
    std::any poolable;
    bool poolableFlag = record->instantiationData->TryGetValue("Poolable", poolable) && poolable.type() == typeid(bool);
    bool comparePosition = item->itemType == ItemType::PoolableObject || poolableFlag;
    struct Delivery {
        bool done = false;
        engine::Ref<Entity> entity;
    };
    // Shared with the callback, so a late delivery still has somewhere to write if the routine has
    // ended. The done flag is separate from the entity because a delivery of null is also an
    // answer, and waiting for a non-null entity would then never finish.
    auto delivery = std::make_shared<Delivery>();
    PoolingManager::GetFromPoolAsync(
        [delivery](Entity* e) {
            delivery->entity = e;
            delivery->done = true;
        },
        item, comparePosition, false, comparePosition ? std::optional<engine::Vector3>(record->position) : std::nullopt, true,
        nullptr);
    engine::WaitUntil delivered{[delivery] { return delivery->done; }};
    co_await delivered;
    Entity* entity = delivery->entity.get();
    if (!entity) {
        engine::Debug::LogError("Wasnt able to find Entity while trying to instantiate over the network: Tried to pool the ID: " +
                                record->objectID + " for player with ID: " + record->playerID);
        co_return;
    }
    // Pooling is barred while the routine waits, so the pool cannot take the entity back half set
    // up. Each later exit that still has the entity allows pooling again, either in giveBack or
    // after activation.
    entity->SetAllowPooling(false);
    engine::Ref<Entity> held(entity);
    // Gives the entity back to the pool when the spawn is dropped.
    auto giveBack = [&held] {
        // The reference is weak: an entity destroyed during the wait has nothing to give back.
        if (Entity* e = held.get()) {
            e->gameObject().SetActive(false);
            e->SetAllowPooling(true);
        }
    };

    std::any selectionBox;
    if (record->instantiationData->TryGetValue("selection", selectionBox)) {
        std::shared_ptr<SelectionResult> selection;
        if (auto* r = std::any_cast<RecordPtr>(&selectionBox)) selection = std::dynamic_pointer_cast<SelectionResult>(*r);
        // The wait is skipped when the table holds no selection record or no preloader is
        // registered; the object then spawns without preloading.
        if (selection && Preloader()) {
            auto loaded = std::make_shared<bool>(false);
            PoolingManager::CreatePoolAsyncFromDictionary((*Preloader())(*selection), [loaded] { *loaded = true; }, true);
            engine::WaitUntil preloaded{[loaded] { return *loaded; }};
            co_await preloaded;
        }
    }
    // The match can end during either wait, so it is tested again before anything is attached to
    // it.
    if (!net->currentMatch()) {
        giveBack();
        co_return;
    }
    // RemoveObjectsFromList sets this flag when a removal arrives before the view is filed. The
    // record was left in its list for this routine to find, so it is taken out here and the entity
    // goes back unused.
    if (record->wasDestroyed) {
        net->RemoveObjectFromPlayer(record->playerID, record->gameobjectID);
        engine::Debug::Log(record->objectID + " was destroyed before it got fully instantiated");
        giveBack();
        co_return;
    }
    // The raw pointer from before the wait may dangle by now, so it is fetched again from the weak
    // reference.
    entity = held.get();
    if (!entity) co_return;  // destroyed while loading
    if (owner && dynamic_cast<IPlayerEntity*>(entity)) owner->currentOperator = entity;
    engine::GameObject& go = entity->gameObject();
    // Placed while still inactive, so the object does not show up for a moment at the spot where
    // the pool left it.
    PlaceLike(go.transform(), *record);
    go.SetActive(true);
    entity->SetAllowPooling(true);
    // An entity without a view is placed and shown but not filed, so no later message can reach it
    // through the directory. With a view, its identity must be set before EnableView and before
    // filing, since the directory is searched by object id.
    if (NetworkView* view = go.GetComponent<NetworkView>()) {
        record->SetAssociatedView(view);
        view->SetPlayerValues(owner, record->gameobjectID, record->instantiationData, record);
        view->EnableView();
        net->PutInNetworkedList(view);
        // A bot view answers isMine with false, so a bot's operator does not raise the local
        // player's event.
        if (view->isMine() && view->currentObjectType() == StreamObjectType::Operator) net->onLocalPlayerSpawned.Invoke(&go);
    }
}

}  // namespace


// ---------------------------------------------------------------- local spawn

engine::GameObject* StormvaleNetwork::InstantiateObject(const std::shared_ptr<ItemObject>& identity,
                                                        std::optional<engine::Vector3> position,
                                                        std::optional<engine::Quaternion> rotation,
                                                        std::shared_ptr<NetworkHashtable> instData, int32_t playerIdHash) {
    if (!isInLobby() || !isInMatch()) return nullptr;
    if (!identity) {
        engine::Debug::LogError("Tried to spawn a networked object without a catalogue item");
        return nullptr;
    }
    engine::Vector3 pos = position.value_or(engine::Vector3{});
    engine::Quaternion rot = rotation.value_or(engine::Quaternion::identity());
    Entity* entity = PoolingManager::GetFromPool(identity, true, false, std::nullopt, true, nullptr);
    if (!entity) return nullptr;
    entity->transform().SetPosition(pos);
    entity->transform().SetRotation(rot);
    return SetupObject(entity, identity, pos, rot, std::move(instData), playerIdHash);
}

// Takes an entity the caller already holds and spawns it where it stands. If one of the checks
// here fails the entity is left untouched, but when SetupObject finds no owner it is switched off
// and released to the pool.
engine::GameObject* StormvaleNetwork::InstantiateObject(Entity* entity, const std::shared_ptr<ItemObject>& identity,
                                                        std::shared_ptr<NetworkHashtable> instData, int32_t playerIdHash) {
    if (!isInLobby() || !isInMatch()) return nullptr;
    if (!entity || !identity) return nullptr;
    return SetupObject(entity, identity, entity->transform().position(), entity->transform().rotation(), std::move(instData),
                       playerIdHash);
}

engine::GameObject* StormvaleNetwork::InstantiateOperator(const std::shared_ptr<ItemObject>& operatorID,
                                                          const SelectionResult& selection,
                                                          std::optional<engine::Vector3> position,
                                                          std::optional<engine::Quaternion> rotation, int32_t playerIdHash) {
    auto table = std::make_shared<NetworkHashtable>();
    // Boxed as a RecordPtr under this exact key because SpawnRoutine on the receiving clients
    // casts to that type to preload the loadout.
    table->Add("selection", RecordPtr(std::make_shared<SelectionResult>(selection)));
    // Without a registered factory the StateData key is absent, not present with a null value.
    if (const auto* factory = StateDataFactory()) table->Add("StateData", (*factory)());
    MatchPlayerPtr local = localMatchPlayer();
    // Hash 0 spawns the local player's own operator and leaves the text empty. Another hash names
    // the local player here, and a bot view's synchronised property of this name tells which
    // client runs the bot.
    table->Add("currentOwner", playerIdHash != 0 && local ? local->playerID : std::string());
    return InstantiateObject(operatorID, position, rotation, table, playerIdHash);
}

// The record and view are set up and filed before the request is sent, so an answer from the
// server about this id finds both. A playerIdHash of 0 means the local player; another value must
// match a player of the current match.
engine::GameObject* StormvaleNetwork::SetupObject(Entity* entity, const std::shared_ptr<ItemObject>& identity,
                                                  engine::Vector3 position, engine::Quaternion rotation,
                                                  std::shared_ptr<NetworkHashtable> instData, int32_t playerIdHash) {
    if (!entity || !identity) return nullptr;
    MatchPlayerPtr owner;
    if (currentMatch()) owner = playerIdHash != 0 ? FindPlayerByHash(*currentMatch(), playerIdHash) : localMatchPlayer();
    if (!owner) {
        // Never spawn an object nobody owns: hand the entity back to the pool.
        engine::Debug::LogError("Couldn't find the owner of " + identity->itemId() + " (player id hash " +
                                std::to_string(playerIdHash) + "), the object is not spawned");
        entity->gameObject().SetActive(false);
        entity->SetAllowPooling(true);
        return nullptr;
    }
    NetworkView* view = entity->GetComponent<NetworkView>();
    Guid guid = GenerateGuid();
    // The rotation goes into the record as Euler angles in [0, 360), the form PlaceLike applies on
    // the receiving side.
    auto record = std::make_shared<NetworkedObject>(identity->itemId(), position, Wrap360(rotation.eulerAngles()),
                                                    entity->transform().localScale(), instData, view);
    record->gameobjectID = guid;
    record->playerID = owner->playerID;
    owner->attachedObjects.push_back(record);
    if (view) {
        // The view is always given a table, an empty one when the caller passed none, so its
        // readers need no null test.
        view->SetPlayerValues(owner, guid, instData ? instData : std::make_shared<NetworkHashtable>(), record);
        PutInNetworkedList(view);
        // Three conditions must hold: the local client owns it, the catalogue item is the
        // operator, and the view is of the Operator type. Other owned objects, such as gadgets,
        // pass by without the event.
        if (view->isMine() && identity->itemId() == kOperatorItemId && view->currentObjectType() == StreamObjectType::Operator) {
            MatchPlayerPtr local = localMatchPlayer();
            if (local && dynamic_cast<IPlayerEntity*>(entity)) local->currentOperator = entity;
            onLocalPlayerSpawned.Invoke(&entity->gameObject());
        }
    }
    // Sent before EnableView, which can start the object's stream, so that no stream leaves for an
    // object whose spawn has not been sent.
    if (localMatchClient_) localMatchClient_->SendMessage(RQ::SpawnNetworkedObject, RecordPtr(record), true, playerIdHash);
    if (view) view->EnableView();
    return &entity->gameObject();
}

// ---------------------------------------------------------------- remote spawn

void StormvaleNetwork::InstantiateObjectOther(NetworkedObjectPtr result) {
    if (!currentMatch() || !result) return;
    Match& match = *currentMatch();
    MatchPlayerPtr owner;
    // The match id in place of a player id marks an object of the server; owner then stays null.
    // An id that fits neither the match nor a player adds no record, but the object is still
    // spawned without an owner.
    if (result->playerID == match.matchID) {
        bool known = std::any_of(match.serverObjects.begin(), match.serverObjects.end(),
                                 [&](const NetworkedObjectPtr& r) { return r && *r == *result; });
        if (!known) match.serverObjects.push_back(result);
    } else if ((owner = FindPlayer(match, result->playerID))) {
        auto& list = owner->attachedObjects;
        auto it = std::find_if(list.begin(), list.end(), [&](const NetworkedObjectPtr& r) { return r && *r == *result; });
        // A repeated spawn replaces the player's old record instead of adding a second one, so a
        // later removal by id leaves no duplicate behind.
        if (it != list.end()) *it = result;
        else list.push_back(result);
    }
    // A repeated spawn for an object already in the scene moves it to the record's place instead
    // of loading a second copy. A view that is Inactive or switched off in the hierarchy does not
    // count, since it may be lying in the pool.
    NetworkView* live = allNetworkedObjects().FindIf(result->gameobjectID, [](const NetworkView& v) {
        return v.activeState == ActiveState::Active && v.gameObject().activeInHierarchy();
    });
    if (live) {
        result->SetAssociatedView(live);
        PlaceLike(live->transform(), *result);
        return;
    }
    StartRoutine(SpawnRoutine(this, result, owner));
}

// Reads the view's lists as they stand now, so they must be bound before filing. A view with
// stream partners and remote methods but no synchronised properties gets Streamable and
// RemoteCall; OnRPC then finds it, while OnReceivedSyncValue does not.
void StormvaleNetwork::PutInNetworkedList(NetworkView* view) {
    if (!view) return;
    ViewUse uses = ViewUse::None;
    if (view->usesStream()) uses = uses | ViewUse::Streamable;
    if (view->usesRPCs()) uses = uses | ViewUse::RemoteCall;
    if (view->usesSyncValues()) uses = uses | ViewUse::SyncValue;
    if (view->GetComponent<IFortificationZone>()) uses = uses | ViewUse::Fortification;
    objects().File(*view, uses);
}

ObjectDirectory& StormvaleNetwork::objects() {
    // Created on first use; the const accessors below cannot do this and answer from a shared
    // empty directory instead.
    if (!objects_) objects_ = std::make_shared<ObjectDirectory>();
    return *objects_;
}

namespace {
const ObjectDirectory& NoViews() {
    static const ObjectDirectory none;
    return none;
}
}  // namespace

const ViewSet& StormvaleNetwork::streamableObjects() const { return (objects_ ? *objects_ : NoViews()).streamable(); }
const ViewSet& StormvaleNetwork::rpcObjects() const { return (objects_ ? *objects_ : NoViews()).remoteCalls(); }
const ViewSet& StormvaleNetwork::fortificationObjects() const {
    return (objects_ ? *objects_ : NoViews()).fortifications();
}
const ViewSet& StormvaleNetwork::syncValueObjects() const { return (objects_ ? *objects_ : NoViews()).syncValues(); }
const ViewSet& StormvaleNetwork::allNetworkedObjects() const { return (objects_ ? *objects_ : NoViews()).all(); }

void StormvaleNetwork::ClearViewLists() {
    if (!objects_) return;
    // Every view of the left match is closed (its stream stops, its object is disposed), so
    // none, pooled or not, goes on sending into the closed connection.
    for (NetworkView* view : objects_->all().Views())
        if (view && view->activeState == ActiveState::Active) view->DisableObject();
    // Views skipped above because they were already Inactive leave the directory here too.
    objects_->Clear();
}

// ---------------------------------------------------------------- removal

void StormvaleNetwork::Destroy(engine::GameObject* gameObject) {
    if (!isInLobby() || !isInMatch()) return;
    NetworkView* view = GetNetworkView(gameObject);
    // The master client may remove objects it does not own, and the same test refuses other
    // clients when there is no view at all. A master client's call without a view therefore passes
    // here and ends at the next check.
    if ((!view || !view->isMine()) && !isMasterClient()) {
        engine::Debug::LogError("Player isn't masterclient or doesn't own object!");
        return;
    }
    if (!view) return;  // an object without a view is never sent
    if (localMatchClient_)
        localMatchClient_->SendMessage(RQ::DespawnNetworkedObject,
                                       RecordPtr(std::make_shared<NetworkBaseClass>(view->playerID, view->objectID)), true, 0);
    view->DisableObject();
}

// What happens depends on whether the object's view is filed yet. A filed view is disabled and its
// record dropped; an object still loading only has its record marked, and SpawnRoutine does the
// rest when it resumes.
void StormvaleNetwork::RemoveObjectsFromList(const std::string& playerID, const Guid& objectID, bool dontDestroyObject) {
    NetworkView* view = allNetworkedObjects().Find(objectID);
    if (view) {
        // With the flag set a spawned object is left as it is, so such a call affects only objects
        // that are still loading.
        if (dontDestroyObject) return;
        view->DisableObject();
        RemoveObjectFromPlayer(playerID, objectID);
        // Set last, after the view has been disabled. InstantiateObjectOther and HitableOf test
        // this state, so a pooled copy is neither reused as a live object nor given health
        // changes.
        view->activeState = ActiveState::Inactive;
        return;
    }
    NetworkedObjectPtr record;
    if (TryGetObjectByGuid(objectID, record)) record->wasDestroyed = true;
}

// Players are tried first and the match id second, the reverse of the order in
// InstantiateObjectOther; an id that fits neither changes nothing.
void StormvaleNetwork::RemoveObjectFromPlayer(const std::string& playerID, const Guid& objectID) {
    if (!currentMatch()) return;
    if (MatchPlayerPtr p = FindPlayer(*currentMatch(), playerID)) {
        RemoveFirst(p->attachedObjects, objectID);
        return;
    }
    if (playerID == currentMatch()->matchID) RemoveFirst(currentMatch()->serverObjects, objectID);
}

// The out parameter is cleared first, so on false it is null and never a leftover from an earlier
// call.
bool StormvaleNetwork::TryGetObjectByGuid(const Guid& id, NetworkedObjectPtr& networkedObject) const {
    networkedObject = nullptr;
    if (!currentMatch()) return false;
    for (const auto& p : currentMatch()->players) {
        if (!p) continue;
        for (const auto& r : p->attachedObjects)
            if (r && r->gameobjectID == id) {
                networkedObject = r;
                return true;
            }
    }
    for (const auto& r : currentMatch()->serverObjects)
        if (r && r->gameobjectID == id) {
            networkedObject = r;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- the bridge

std::shared_ptr<IReplicationBridge> MakeReplicationBridge(StormvaleNetwork& network) {
    return std::make_shared<NetworkReplication>(network);
}

// The registry gets raw pointers to this bridge and its marker member, and the tokens hold the
// registrations, so the bridge must stay alive until Uninstall has released them.
void NetworkReplication::Install() {
    services_[0] = engine::RegisterService<IReplicationNetwork>(this);
    services_[1] = engine::RegisterService<IObjectStreamSender>(this);
    services_[2] = engine::RegisterService<IPositionQueueSender>(this);
    services_[3] = engine::RegisterService<IReplicationHandler>(this);
    services_[4] = engine::RegisterService<IMarkerNetwork>(&markerFacts_);
}

void NetworkReplication::Uninstall() {
    for (auto& token : services_) token.Release();
}

bool NetworkReplication::SendGameRecord(uint16_t tag, RecordPtr record, bool reliable, bool cache, int32_t ownerId) {
    IUnityClient* client = net_.localMatchClient();
    if (!client) return false;
    // The alternative is named explicitly so that the record pointer is stored as a RecordPtr
    // without overload resolution choosing for it.
    client->SendPayload(tag, OutgoingPayload(std::in_place_type<RecordPtr>, std::move(record)), reliable, cache, ownerId);
    return true;
}

bool NetworkReplication::SendObjectStream(std::shared_ptr<MessageWriter> writer, bool reliable, bool cache,
                                          int32_t ownerId) {
    IUnityClient* client = net_.localMatchClient();
    // Views keep their tick until their scene goes; once the match is over (its ended state, a
    // closed in-process server) their streams have nobody to go to.
    if (!client || !net_.isInMatch()) return false;
    client->SendMessage(RQ::SyncCustomValues, std::move(writer), reliable, cache, ownerId);
    return true;
}

bool NetworkReplication::SendPositionQueue(const ISerializable& response, int32_t ownerId) {
    IUnityClient* client = net_.localMatchClient();
    if (!client) return false;
    // Written now: the response refers to the caller's queue, which is emptied after the call.
    auto writer = std::make_shared<MessageWriter>(64);
    response.Serialize(*writer);
    client->SendMessage(RQ::SendPositionQueue, std::move(writer), IsReliable(RQ::SendPositionQueue), false, ownerId);
    return true;
}

// Either sign is enough: the client's type already tells an in-process server when there is no
// current match to ask.
bool NetworkReplication::isOfflineMatch() const {
    return (net_.currentMatch() && net_.currentMatch()->isOffline) ||
           dynamic_cast<OfflineUnityClient*>(net_.localMatchClient()) != nullptr;
}

const Match* NetworkReplication::currentMatch() const { return net_.currentMatch().get(); }
MatchPlayerPtr NetworkReplication::localMatchPlayer() const { return StormvaleNetwork::localMatchPlayer(); }

void NetworkReplication::OnSpawnedNetworkedObject(GameMessagePayload& payload) {
    if (auto record = ReadRecord<NetworkedObject>(payload)) net_.InstantiateObjectOther(record);
}

void NetworkReplication::OnObjectDestroyed(GameMessagePayload& payload) {
    if (auto record = ReadRecord<NetworkBaseClass>(payload)) net_.RemoveObjectsFromList(record->playerID, record->gameobjectID, false);
}

void NetworkReplication::OnSyncCustomValues(GameMessagePayload& payload) {
    // The header is decoded whole before the view is looked up; the sections behind it are the
    // view's partners' to read (each reads exactly what it wrote, see the stream contract).
    auto apply = [&](MessageReader& r) {
        // Reading the header also moves the reader to the first section, which is where the view's
        // OnSyncCustomValues expects it to stand.
        const ObjectStreamHeader header = ReadObjectStreamHeader(r);
        // A stream for an object that is not filed yet is dropped; unlike a synchronised value, it
        // is not kept in the record.
        if (NetworkView* view = net_.streamableObjects().Find(header.objectID, true)) view->OnSyncCustomValues(r);
    };
    if (payload.isOffline()) {
        MessageReader r = payload.offline->GetAsReader();
        apply(r);
    } else {
        apply(*payload.reader);
    }
}

namespace {
// The damageable part of the active streamed object with that id, owned here or elsewhere:
// every copy applies the authority's health records.
IHitable* HitableOf(const ViewSet& set, const Guid& id) {
    // The component is tested inside the search, so a filed view that has no damageable part is
    // passed over and the result is null.
    NetworkView* v = set.FindIf(id, [](const NetworkView& view) {
        return view.activeState == ActiveState::Active && view.GetComponent<IHitable>();
    });
    return v ? v->GetComponent<IHitable>() : nullptr;
}
}  // namespace

void NetworkReplication::OnDecreaseHealth(GameMessagePayload& payload) {
    auto e = ReadRecord<DecreaseHealthEvent>(payload);
    if (!e) return;
    // Health changes for an object that is still loading, or that was disabled, are dropped here
    // without a log line.
    if (IHitable* h = HitableOf(net_.streamableObjects(), e->gameobjectID)) h->DecreaseHealth(*e);
}

void NetworkReplication::OnAddHealth(GameMessagePayload& payload) {
    auto e = ReadRecord<AddHealthEvent>(payload);
    if (!e) return;
    if (IHitable* h = HitableOf(net_.streamableObjects(), e->gameobjectID)) h->AddHealth(*e);
}

void NetworkReplication::OnRPC(GameMessagePayload& payload) {
    auto e = ReadRecord<RPCEvent>(payload);
    if (!e) return;
    const std::string& player = e->playerID;
    // Both the object id and the owner id must match, so a call that names another owner than the
    // view's current one is not run.
    if (NetworkView* v = net_.rpcObjects().FindIf(e->gameobjectID, [&](const NetworkView& view) { return view.playerID == player; }))
        v->OnRPC(*e, true);
}

void NetworkReplication::OnRequestPlayerQueue(GameMessagePayload& payload) {
    auto request = ReadRecord<InterpolationRequest>(payload);
    if (!request) return;
    if (NetworkView* v = net_.streamableObjects().Find(request->gameobjectID))
        AnswerQueueRequest(v->GetComponent<NetworkedInterpolation>(), *request);
}

void NetworkReplication::OnReceivedSyncValue(GameMessagePayload& payload) {
    // Online the payload has the wire form of SyncVar (sender, object id, name, value).
    auto change = ReadRecord<SyncVar>(payload);
    if (!change) return;
    if (NetworkView* v = net_.syncValueObjects().Find(change->gameobjectID)) {
        v->OnSyncValueChange(*change);
        return;
    }
    if (payload.isOffline()) return;  // offline a value for an object not yet spawned is not kept
    NetworkedObjectPtr record;
    if (!net_.TryGetObjectByGuid(change->gameobjectID, record)) return;
    // SpawnRoutine hands this same table to SetPlayerValues, so a change that arrives while the
    // object loads replaces the value from the spawn record. A change without a value is stored as
    // an empty any.
    record->instantiationData->UpdateBoxed(change->propertyName, change->value ? change->value->Value : std::any{});
}

// Nothing is spawned while the list is being read: each record becomes a call for the caller to
// run later, so decoding is kept apart from changes to the scene.
void NetworkReplication::ReadSpawnList(GameMessagePayload& payload, std::vector<std::function<void()>>& spawns) {
    StormvaleNetwork* net = &net_;
    auto add = [&](NetworkedObjectPtr record) {
        // The closure holds a raw network pointer and may run after that network has gone, so the
        // pointer is compared with the live instance before it is used.
        spawns.push_back([net, record] {
            if (StormvaleNetwork::hasInstance() && StormvaleNetwork::instance() == net) net->InstantiateObjectOther(record);
        });
    };
    if (payload.isOffline()) {
        for (auto& r : OfflineList<NetworkedObject>(payload.offline->GetData())) add(r);
        return;
    }
    MessageReader& r = *payload.reader;
    int32_t n = r.ReadCount(4 * 10);
    for (int32_t i = 0; i < n; ++i) {
        auto record = std::make_shared<NetworkedObject>();
        record->Deserialize(r);
        add(record);
    }
}

void NetworkReplication::ReadRemovalList(GameMessagePayload& payload, std::vector<std::function<void()>>& removals) {
    StormvaleNetwork* net = &net_;
    auto add = [&](std::shared_ptr<NetworkBaseClass> record) {
        // The removal checks the network in the same way when it runs. It is looked up by id only
        // then, so an object spawned in the meantime is still found.
        removals.push_back([net, record] {
            if (StormvaleNetwork::hasInstance() && StormvaleNetwork::instance() == net)
                net->RemoveObjectsFromList(record->playerID, record->gameobjectID, false);
        });
    };
    if (payload.isOffline()) {
        for (auto& r : OfflineList<NetworkBaseClass>(payload.offline->GetData())) add(r);
        return;
    }
    MessageReader& r = *payload.reader;
    int32_t n = r.ReadCount(4 + 4 + 16);
    for (int32_t i = 0; i < n; ++i) {
        auto record = std::make_shared<NetworkBaseClass>();
        record->Deserialize(r);
        add(record);
    }
}

// An empty list is a real result, not nullopt: a count of 0 on the wire and an offline payload of
// another type both give an empty vector.
std::optional<std::vector<std::shared_ptr<HitObjectReponse>>> NetworkReplication::ReadHitObjects(GameMessagePayload& payload) {
    if (payload.isOffline()) return OfflineList<HitObjectReponse>(payload.offline->GetData());
    MessageReader& r = *payload.reader;
    int32_t n = r.ReadCount(4);
    std::vector<std::shared_ptr<HitObjectReponse>> out;
    out.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        auto hit = std::make_shared<HitObjectReponse>();
        hit->Deserialize(r);
        out.push_back(hit);
    }
    return out;
}

// Copies the event's fields into a plain struct, so the caller needs no replication record type;
// nullopt comes only from an offline payload without such a record.
std::optional<PlayerDiedInfo> NetworkReplication::ReadPlayerDied(GameMessagePayload& payload) {
    auto e = ReadRecord<PlayerDiedEvent>(payload);
    if (!e) return std::nullopt;
    PlayerDiedInfo info;
    info.playerWhoDiedID = e->playerWhoDiedID;
    info.offenderID = e->offenderID;
    info.weaponID = e->weaponID;
    info.position = e->position;
    info.headshot = e->headshot;
    info.gameobjectIDOfPlayerWhoDied = e->gameobjectIDOfPlayerWhoDied;
    return info;
}

std::optional<PingPositionInfo> NetworkReplication::ReadPingPosition(GameMessagePayload& payload) {
    auto e = ReadRecord<PingPositionResponse>(payload);
    if (!e) return std::nullopt;
    // Filled by position, so this order must follow the member order of PingPositionInfo.
    return PingPositionInfo{e->senderID, e->pingPosition, e->pingType, e->normal, e->physicsLayer};
}

void NetworkReplication::RemoveObjectsFromList(const std::string& playerID, const Guid& objectID, bool markOnly) {
    net_.RemoveObjectsFromList(playerID, objectID, markOnly);
}

void NetworkReplication::RemovePlayerObjects(const MatchPlayer& player) {
    // A copy is needed because each removal can erase from the player's own attachedObjects, which
    // would invalidate a loop over it.
    const auto objects = player.attachedObjects;
    // The test lowers i before the body runs: three objects are visited as 2, 1, 0, and an empty
    // list ends at once without the unsigned index wrapping into the body.
    for (size_t i = objects.size(); i-- > 0;)
        if (objects[i]) net_.RemoveObjectsFromList(objects[i]->playerID, objects[i]->gameobjectID, false);
}

}  // namespace quelmark

/*
 * Runs the life of a replicated object's view: it takes an owner and spawn data, enables
 * components, streams state at the tick rate and finally disposes of itself. SetPlayerValues has
 * to come before EnableView, which reads the owner and the spawn data it stored. Outgoing streams
 * go from a timed routine through SendStream to the sender service, and incoming ones arrive in
 * OnSyncCustomValues. The activeState and isBeingDisposed fields gate streaming and keep disposal
 * from running twice. The bot view reuses this path but starts and stops its stream by who
 * currently owns the bot, and networked objects pass calls on to the view's offline components.
 */
#include "net/replication/network_view.hpp"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark {

namespace {


// The manager when one exists; never creates one.
StormvaleNetwork* Manager() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }

bool OfflineMatch() {
    IReplicationNetwork* net = ReplicationNetwork();
    return net && net->isOfflineMatch();
}

const Match* CurrentMatch() {
    IReplicationNetwork* net = ReplicationNetwork();
    return net ? net->currentMatch() : nullptr;
}

MatchPlayerPtr LocalMatchPlayer() {
    IReplicationNetwork* net = ReplicationNetwork();
    return net ? net->localMatchPlayer() : nullptr;
}

}  // namespace

IObjectStreamSender* ObjectStreamSender() { return engine::GetService<IObjectStreamSender>(); }

// Seconds between two streams: a tick rate of 64 gives 1 / 64 = 0.015625. Without a manager, or
// with a rate of zero or below, 16 is used and the result is 0.0625, so the division is always by
// a positive number.
float DefaultSendRate() {
    int32_t tick = 16;
    if (StormvaleNetwork* net = Manager()) tick = net->networkSettings().currentTickRate();
    if (tick <= 0) tick = 16;
    return 1.0f / static_cast<float>(tick);
}

NetworkView* GetNetworkView(const engine::GameObject* go) { return go ? go->GetComponent<NetworkView>() : nullptr; }

// ---------------------------------------------------------------- NetworkView

bool NetworkView::isMine() const { return playerID == StormvaleNetwork::playfabId(); }

// The part of waking up that both view classes share. The validated lists have to be ready before
// spawn data is injected into them.
void NetworkView::BindLists() {
    sendRate_ = DefaultSendRate();
    syncValueInfos.ValidateAll(*this);
    rpcs.ValidateAll(*this);
}

void NetworkView::Awake() {
    BindLists();
    waitForTick = std::make_unique<engine::ResettableWait>(DefaultSendRate(), true);
}

// A null player means the server owns the object: the view then carries the current match's id as
// its player id, or an empty one without a match.
void NetworkView::SetPlayerValues(const MatchPlayerPtr& player, const Guid& id, std::shared_ptr<NetworkHashtable> instData,
                                  NetworkedObjectPtr networkedObject) {
    networkedObjectReference = std::move(networkedObject);
    if (player) {
        playerID = player->playerID;
    } else {
        const Match* match = CurrentMatch();
        playerID = match ? match->matchID : std::string();
    }
    _currentPlayerCached = player;
    objectID = id;
    // The directory files the view by this id, so it must be told after objectID has its new
    // value.
    directoryFiling_.KeyChanged(objectID);
    if (player) {
        playerIDHash = player->playerIDHash;
        controlledBy = ControlledBy::Player;
    } else {
        isServerManaged_ = true;
        controlledBy = ControlledBy::Server;
    }
    instantiationData = std::move(instData);
    // DisableObject and the stream routine act only on an active view, so a view taken up again
    // needs this reset after its last disposal.
    activeState = ActiveState::Active;
}

// The order matters: offline components are attached first, then components are switched on, and
// only then do the disposables hear of the spawn. Clearing isBeingDisposed lets a view that was
// disposed once be disposed again.
void NetworkView::EnableView() {
    isBeingDisposed = false;
    if (CurrentMatch() && OfflineMatch()) PreloadForOffline();
    ToggleComponents(true);
    ParseInstantiationData();
    // Only the owning client streams, and only for a player's view that has something to stream.
    // With a claimable controller on the object, no stream is started here.
    if (isMine() && controlledBy == ControlledBy::Player && usesStream() &&
        !GetComponent<IClaimableNetworkedController>())
        StartSyncRoutine();
}

// Attaches the authority components that other components on the object ask for by name, then
// initialises the whole list with the networked object.
void NetworkView::PreloadForOffline() {
    // The named types as the registry knows them; a name that is not a registered authority
    // component is left out (the server's library may not be part of the program).
    const engine::reflect::TypeInfo* offlineBase = engine::reflect::Find<OfflineComponent>();
    std::vector<const engine::reflect::TypeInfo*> types;
    for (auto* a : GetComponents<IAttachOfflineComponent>()) {
        for (const std::string& name : a->GetTypesToAttach()) {
            const engine::reflect::TypeInfo* t = engine::reflect::Find(name);
            if (!t || !t->isComponent() || !offlineBase || !t->IsA(*offlineBase)) continue;
            if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
        }
    }
    // A base type is dropped when a type derived from it is listed too.
    std::vector<const engine::reflect::TypeInfo*> kept;
    for (const auto* t : types) {
        // With a base type A and a derived type B both listed, only B stays, since it already
        // serves as an A. The o != t test is needed because a type also counts as being itself.
        bool derivedListed =
            std::any_of(types.begin(), types.end(), [&](const engine::reflect::TypeInfo* o) { return o != t && o->IsA(*t); });
        if (!derivedListed) kept.push_back(t);
    }
    // Drops the entries whose components were destroyed after the view's previous use.
    std::erase_if(offlineComponents, [](const engine::Ref<OfflineComponent>& c) { return !c; });
    for (const auto* t : kept) {
        bool present = false;
        // A component of the type, or of one derived from it, that is already on the object makes
        // a second one unnecessary, for instance when the view is enabled again.
        for (engine::Component* c : GetComponents<engine::Component>())
            if (t->Cast(c)) present = true;
        if (present) continue;
        if (auto* c = dynamic_cast<OfflineComponent*>(t->AddTo(gameObject()))) offlineComponents.emplace_back(c);
    }
    // Every component is attached before the first is initialised.
    for (auto& c : std::vector<engine::Ref<OfflineComponent>>(offlineComponents))
        if (c) c->InitializeOfflineServerObject(networkedObjectReference);
}

void NetworkView::ToggleComponents(bool enable) {
    for (auto& c : componentsOnStart)
        if (c) c->SetEnabled(enable);
    // Components meant for the owning client are left as they are on other clients, both when
    // enabling and when disabling.
    if (!isMine()) return;
    for (auto& c : componentsOnlyLocalClient)
        if (c) c->SetEnabled(enable);
}

void NetworkView::ParseInstantiationData() {
    // Spawn values go into the synchronised properties first, so the listeners below already see
    // them.
    if (instantiationData) InjectSnycValues(syncValueInfos.entries);
    const NetworkHashtable empty;
    // The walk uses a copy because a listener may add or remove entries while it runs. Each call
    // has its own handlers, so one that throws is logged and the rest still hear of the spawn.
    // Without spawn data they get an empty table, not a null.
    for (const auto& entry : std::vector<ViewSibling<IDisposableComponent>>(toDisposeableObjects)) {
        IDisposableComponent* d = entry.get();
        if (!d) continue;
        try {
            d->ObjectInstantiated(instantiationData ? *instantiationData : empty);
        } catch (const std::exception& e) {
            engine::Debug::LogError(fmt::format("Parsing inst data broke on {0}\n\n{1}", gameObject().GetName(), e.what()));
        } catch (...) {
            engine::Debug::LogError(fmt::format("Parsing inst data broke on {0}\n\n{1}", gameObject().GetName(), "unknown exception"));
        }
    }
}

// Can be called while a stream is running: the old routine is stopped before the new one starts,
// so a view has at most one.
void NetworkView::StartSyncRoutine() {
    if (sendRate_ == 0) sendRate_ = DefaultSendRate();
    // The bot view's Awake creates no wait, so it may be made here on the first start.
    if (!waitForTick) waitForTick = std::make_unique<engine::ResettableWait>(sendRate_, true);
    waitForTick->SetSeconds(sendRate_);  // the interval the partners are told of
    DisableSyncRoutine();
    cachedSyncRoutine = StartRoutine(SynchronizeStreamRoutine());
}

void NetworkView::DisableSyncRoutine() {
    if (cachedSyncRoutine.running()) StopRoutine(cachedSyncRoutine);
    cachedSyncRoutine = engine::RoutineHandle();
}

engine::Routine NetworkView::SynchronizeStreamRoutine() {
    // The routine keeps this raw pointer for its whole life, so waitForTick must not be replaced
    // while it runs. StartSyncRoutine therefore changes the seconds of the existing wait.
    engine::ResettableWait* wait = waitForTick.get();
    while (true) {
        co_await *wait;
        // An inactive view skips its turn but the routine goes on ticking. The call is virtual, so
        // a bot view sends through its own override.
        if (activeState == ActiveState::Active) SynchronizeObjectStream();
    }
}

// Writes the object id, the player id and then the sections of the synchronised views.
// OnSyncCustomValues reads the sections alone, so a receiver has to take both ids off the message
// first. The result is false when no sender service is registered.
bool NetworkView::SendStream(int32_t ownerId) {
    // A writer a sender (or a queued message) still holds is left to it, and a new one made.
    if (streamWriter_ && streamWriter_.use_count() == 1)
        streamWriter_->Clear();
    else
        streamWriter_ = std::make_shared<MessageWriter>(64);
    MessageWriter& writer = *streamWriter_;
    objectID.WriteBytes(writer);
    writer.Write(playerID);
    WriteStreamSections(toSynchronizeViews, writer);
    IObjectStreamSender* sender = ObjectStreamSender();
    return sender && sender->SendObjectStream(streamWriter_, true, true, ownerId);
}

bool NetworkView::SynchronizeObjectStream() { return SendStream(0); }

void NetworkView::OnSyncCustomValues(MessageReader& reader) {
    // A stream that arrives after the view was taken down is dropped unread.
    if (activeState == ActiveState::Inactive) return;
    // A malformed stream costs one update and a warning; the exception does not reach the caller.
    // Sections read before the failure are not rolled back here.
    try {
        ReadStreamSections(toSynchronizeViews, reader);
    } catch (const std::exception& e) {
        engine::Debug::LogWarning(fmt::format("Failed to read stream properly for {0}\n{1}", typeName(), e.what()));
    }
}

// The owner may change values, and for a server-managed object the master client may do so in the
// server's place.
bool NetworkView::AllowChangingSyncValues() const {
    return isMine() || (isServerManaged_ && StormvaleNetwork::isMasterClient());
}

// The values are listed before the spawn data is injected into them, and Attached comes last, so
// the synchronizer finds its values already filled. Its value list is fetched once so that both
// steps work on the same entries.
void NetworkView::Attach(IDynamicSynchronizer& synchronizer) {
    const auto values = synchronizer.syncValues();
    syncValueInfos.Attach(*this, values);
    rpcs.Attach(*this, synchronizer.rpcs());
    InjectSnycValues(values);
    synchronizer.Attached(instantiationData.get());
}

void NetworkView::Detach(IDynamicSynchronizer& synchronizer) {
    syncValueInfos.Detach(synchronizer.syncValues());
    rpcs.Detach(synchronizer.rpcs());
}

// Outside an offline match this does nothing, and neither does its counterpart below.
void NetworkView::AddToOfflineComponents(OfflineComponent* c) {
    if (!OfflineMatch()) return;
    offlineComponents.emplace_back(c);
}

void NetworkView::RemoveOfflineComponents(OfflineComponent* c) {
    if (!OfflineMatch()) return;
    auto it = std::find_if(offlineComponents.begin(), offlineComponents.end(),
                           [&](const engine::Ref<OfflineComponent>& r) { return r.get() == c; });
    if (it != offlineComponents.end()) offlineComponents.erase(it);
}

void NetworkView::OnDisable() {
    ToggleComponents(false);
    // The view's own step: a variant's DisableObject may deactivate the whole object.
    NetworkView::DisableObject();
}

// Lets disposal through once per activation: a view that is inactive or already being disposed is
// left alone.
void NetworkView::DisableObject() {
    if (activeState == ActiveState::Active && !isBeingDisposed) ForceDisableObject();
}

void NetworkView::ForceDisableObject() {
    DisableSyncRoutine();
    networkedObjectReference.reset();
    // Set before anything that can lead back here. Deactivating the object, below or from a
    // disposable, can raise OnDisable, whose DisableObject call then stops at this flag.
    isBeingDisposed = true;
    // With no disposables the view deactivates its object itself. Otherwise this method leaves the
    // object's active flag to them.
    if (toDisposeableObjects.empty()) {
        activeState = ActiveState::Inactive;
        gameObject().SetActive(false);
        return;
    }
    // Again a copy, as a disposable may unlist itself while it is disposed of. A throwing one is
    // logged and does not keep the others from their turn.
    for (const auto& entry : std::vector<ViewSibling<IDisposableComponent>>(toDisposeableObjects)) {
        IDisposableComponent* d = entry.get();
        if (!d) continue;
        try {
            d->DisposeObject();
        } catch (...) {
            engine::Debug::LogCurrentException();
        }
    }
    // Their destruction is queued to the end of the frame; until then they stay listed, so a
    // call this client raised in the frame it took the view down (an object taken up
    // deactivates itself when its own call runs here, before the call is sent) still reaches
    // them. The emptied entries go when the view is enabled again.
    for (auto& c : offlineComponents)
        if (c) engine::Destroy(c.get());
    // Both ids still hold their values here, which the manager needs to find the object under its
    // player.
    if (StormvaleNetwork* net = Manager()) net->RemoveObjectFromPlayer(playerID, objectID);
    activeState = ActiveState::Inactive;
}

void NetworkView::OnDestroy() {
    directoryFiling_.Release();  // a destroyed view is never found
    _currentPlayerCached.reset();
    activeState = ActiveState::Inactive;
    DisableSyncRoutine();
}

// ---------------------------------------------------------------- AINetworkView

bool AINetworkView::isLocalClientMaintaining() const {
    // Compares the synchronised currentOwner, not the view's playerID, so the answer follows each
    // change of the bot's owner.
    if (!Manager()) return false;
    MatchPlayerPtr local = LocalMatchPlayer();
    return local && local->playerID == currentOwner;
}

// Replaces the base step instead of extending it: it shares BindLists but makes no wait, which
// StartSyncRoutine supplies when the bot is first streamed.
void AINetworkView::Awake() {
    BindLists();
    // The bot view hears of its own instantiation and disposal.
    if (std::find(toDisposeableObjects.begin(), toDisposeableObjects.end(), static_cast<IDisposableComponent*>(this)) ==
        toDisposeableObjects.end())
        toDisposeableObjects.push_back(this);
    // Its own synchronised property is always in the list.
    bool listed = std::any_of(syncValueInfos.entries.begin(), syncValueInfos.entries.end(),
                              [](const SyncValueAttributePtr& e) { return e && e->nameOfProperty == "currentOwner"; });
    if (!listed)
        if (auto entry = SyncValueAttribute::For(this, *this, "currentOwner")) {
            // BindLists has already validated the list, so an entry added after it must be
            // validated on its own.
            entry->Validate(this);
            syncValueInfos.entries.push_back(entry);
        }
}

// Creates an event only when it is missing, which keeps existing subscribers. Claimed,
// ObjectInstantiated and DisposeObject invoke these pointers without a test, so both must exist
// before any of them runs.
void AINetworkView::OnValidate() {
    if (!aiClaimedByPlayer) aiClaimedByPlayer = std::make_unique<AIClaimedByPlayerEvent>();
    if (!aiUnclaimedByPlayer) aiUnclaimedByPlayer = std::make_unique<AIUnclaimedByPlayerEvent>();
}

void AINetworkView::EnableView() {
    NetworkView::EnableView();
    // SetPlayerValues may have marked the view as a player's. Once enabled, a bot view reads as
    // the server's whoever maintains it.
    controlledBy = ControlledBy::Server;
}

// Hands the sender the view's player hash as the owner id, where a plain view passes 0.
bool AINetworkView::SynchronizeObjectStream() { return SendStream(playerIDHash); }

// Only the client maintaining the bot may change its values; the base rule for the master client
// does not apply here.
bool AINetworkView::AllowChangingSyncValues() const { return isLocalClientMaintaining(); }

// On a claim, subscribers hear of it before the stream starts; on a release, the stream stops
// before they are told. The runner listeners are called last, when the stream already matches the
// new state.
void AINetworkView::Claimed(bool byLocal) {
    if (byLocal) {
        aiClaimedByPlayer->Invoke(this);
        StartSyncRoutine();
    } else {
        DisableSyncRoutine();
        aiUnclaimedByPlayer->Invoke(this);
    }
    for (auto* l : GetComponents<IBotRunnerListener>()) l->OnAgentOwnerChanged();
}

void AINetworkView::OnOwnerChanged(const std::string& /*oldOwner*/, const std::string& newOwner) {
    // Stored before Claimed runs, so a listener that asks isLocalClientMaintaining is answered for
    // the new owner. Without a local player the change counts as a release.
    currentOwner = newOwner;
    MatchPlayerPtr local = LocalMatchPlayer();
    Claimed(local && newOwner == local->playerID);
}

void AINetworkView::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {
    MatchPlayerPtr local = LocalMatchPlayer();
    // Reached from ParseInstantiationData after the spawn values were injected, so currentOwner
    // may already name an owner. The empty test keeps an unowned bot from matching a local player
    // whose id is empty.
    if (!currentOwner.empty() && local && currentOwner == local->playerID) {
        aiClaimedByPlayer->Invoke(this);
        StartSyncRoutine();
    } else {
        aiUnclaimedByPlayer->Invoke(this);
    }
    for (auto* l : GetComponents<IBotRunnerListener>()) l->OnAgentOwnerChanged();
}

// The view hears of its own disposal because Awake put it in its own list. ForceDisableObject has
// stopped the stream by then.
void AINetworkView::DisposeObject() { aiUnclaimedByPlayer->Invoke(this); }

// ---------------------------------------------------------------- NetworkedObject's offline side

std::vector<engine::Component*> OfflineComponentsOf(const NetworkedObject& record) {
    std::vector<engine::Component*> out;
    auto* view = dynamic_cast<NetworkView*>(record.associatedView.get());
    // A record without a view, or with one of another kind, has no offline components, and calls
    // on it report false.
    if (!view) return out;
    for (auto& c : view->offlineComponents)
        if (c) out.push_back(c.get());
    return out;
}

// The components are asked in list order and the first to return true ends the walk; false means
// that none took the call. The walk runs over a separate list, so a handler may add or remove
// offline components meanwhile.
bool NetworkedObject::RPC(const MatchPlayerPtr& sender, const RPCEvent& rpcEvent) {
    for (engine::Component* c : OfflineComponentsOf(*this))
        if (auto* oc = dynamic_cast<OfflineComponent*>(c); oc && oc->OnRPC(sender, rpcEvent)) return true;
    return false;
}

bool NetworkedObject::OnSyncValue(const MatchPlayerPtr& sender, const std::string& name, const NetworkedValue& value) {
    for (engine::Component* c : OfflineComponentsOf(*this))
        if (auto* oc = dynamic_cast<OfflineComponent*>(c); oc && oc->OnSyncValue(sender, name, value)) return true;
    return false;
}

}  // namespace quelmark

using QmNetworkView = quelmark::NetworkView;
using QmAINetworkView = quelmark::AINetworkView;
using QmOfflineComponent = quelmark::OfflineComponent;
// The macro's argument becomes part of a function name, as in QmReflect_QmOfflineComponent below,
// so each type is given an alias without a namespace.
QM_REFLECT(QmOfflineComponent) {
    engine::reflect::Type<quelmark::OfflineComponent>("OfflineComponent").Base<engine::Component>();
}
// The strings are the names reflection knows the fields by, and some differ from the members, as
// currentPlayerIDHash does from playerIDHash. Renaming a member must leave its string alone.
QM_REFLECT(QmNetworkView) {
    using T = quelmark::NetworkView;
    engine::reflect::Type<T>("NetworkView")
        .Base<engine::Component>()
        .Field("currentPlayerIDHash", &T::playerIDHash)
        .Field("sendRate", &T::sendRate_)
        .Field("isServerManaged", &T::isServerManaged_)
        .Field("objectType", &T::objectType)
        .Field("componentsOnlyLocalClient", &T::componentsOnlyLocalClient)
        .Field("componentsOnStart", &T::componentsOnStart);
}
// The hook named in SyncValue has to match the name given to Hook, and "currentOwner" is the same
// name that Awake looks for in the value list.
QM_REFLECT(QmAINetworkView) {
    using T = quelmark::AINetworkView;
    quelmark::Replicated<T>(engine::reflect::Type<T>("AINetworkView").Base<quelmark::NetworkView>())
        .Hook("OnOwnerChanged", &T::OnOwnerChanged)
        .SyncValue("currentOwner", &T::currentOwner, "OnOwnerChanged");
}

namespace quelmark {
// Base types go before the types that name them as a base. PreloadForOffline also depends on the
// first registration: without it no type passes its base test and nothing is attached.
void RegisterNetworkViewTypes() {
    QmReflect_QmOfflineComponent();
    QmReflect_QmNetworkView();
    QmReflect_QmAINetworkView();
}
}  // namespace quelmark

/*
 * Carries a shared controllable through spawn, claim, use, spectating, scanning and disposal, and
 * binds it to its network view. The core reaches the concrete object through virtual hooks, so a
 * claimable type can answer the same questions by its claimed id. A client that runs the object
 * synchronises its in-use flag, while a watching client sets isSpectatingThisObject, and the
 * change hooks use that flag to move the watcher elsewhere. Claiming and leaving both branch on
 * it, so the order in which it is set and cleared matters.
 */
#include "player/networked_controller.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "core/services/hit_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/sync_values.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::player {

namespace {

const Match* CurrentMatch() {
    IReplicationNetwork* net = ReplicationNetwork();
    return net ? net->currentMatch() : nullptr;
}

// Null without a network or a match player; SetCurrentlyActive then works purely locally.
MatchPlayerPtr LocalPlayer() {
    IReplicationNetwork* net = ReplicationNetwork();
    return net ? net->localMatchPlayer() : nullptr;
}

IControllableGameMode* GameModeRules() {
    auto* mode = engine::FindService<IControllableGameMode>();
    // The service is registered as a pointer, so both the entry and what it points to can be
    // absent.
    return mode ? *mode : nullptr;
}

void AskGameModeForSpectating() {
    if (IControllableGameMode* mode = GameModeRules()) mode->HandleSpectating();
}

// The view a scan finds for a collider: on its object, on the object's parent, or the one its
// networked collider names.
NetworkView* ScannedView(engine::Collider& collider) {
    engine::GameObject& go = collider.gameObject();
    // The nearest view wins: the object's own, then its direct parent's. Higher ancestors are not
    // searched; a deeper collider needs a NetworkedCollider that names the view.
    if (NetworkView* v = GetNetworkView(&go)) return v;
    if (engine::Transform* parent = go.transform().parent())
        if (NetworkView* v = GetNetworkView(&parent->gameObject())) return v;
    if (auto* nc = go.GetComponent<NetworkedCollider>()) return nc->associatedNetworkView.get();
    return nullptr;
}

bool IsSelfOrChild(const engine::Transform* hit, const engine::Transform& root) {
    // The walk starts at the hit itself, so the root counts as its own child. A null hit gives
    // false.
    for (const engine::Transform* t = hit; t; t = t->parent())
        if (t == &root) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- view and players

NetworkView* NetworkedControllerCore::netView() const {
    if (NetworkView* v = _cachedView.get()) return v;
    // The lookup fills the cache from a const method. A view that is not found is not remembered,
    // so the next call searches again.
    auto* self = const_cast<NetworkedControllerCore*>(this);
    self->_cachedView = self->host().GetComponent<NetworkView>();
    return _cachedView.get();
}

bool NetworkedControllerCore::viewIsMine() const {
    NetworkView* v = netView();
    return v && v->isMine();
}

bool NetworkedControllerCore::isMaintainingBot() const {
    NetworkView* v = netView();
    // This is separate from viewIsMine: SetCurrentlyActive accepts either, but only a maintained
    // bot has its agent and tree switched.
    return v && v->isBotView() && v->isLocalClientMaintaining();
}

bool NetworkedControllerCore::LocalPlayerIsSpectating() {
    MatchPlayerPtr local = LocalPlayer();
    return local && local->spectating;
}

const std::string& NetworkedControllerCore::LocalPlayerId() { return StormvaleNetwork::playfabId(); }

bool NetworkedControllerCore::ForeignIsSelectable() const {
    // Only a spectator may pick another client's controllable, and not the one already being
    // watched.
    if (!LocalPlayerIsSpectating() || isSpectatingThisObject) return false;
    MatchPlayerPtr local = LocalPlayer();
    NetworkView* v = netView();
    const MatchPlayerPtr owner = v ? v->currentPlayer() : nullptr;
    // Side None is excluded first, otherwise two players without a side would count as team mates.
    return local && owner && local->side != PlayerSide::None && local->side == owner->side;
}

bool NetworkedControllerCore::RPC(const std::string& methodName, RPCTypes sendTo, const std::vector<std::any>& parameters) {
    NetworkView* v = netView();
    return v && v->RPC(methodName, sendTo, parameters, 0);
}

void NetworkedControllerCore::SpectatePlayer(bool spectate, std::string playerID) {
    const Match* match = CurrentMatch();
    const bool known = match && std::any_of(match->players.begin(), match->players.end(),
                                            [&](const MatchPlayerPtr& p) { return p && p->playerID == playerID; });
    // An unknown id also covers the case of no match, so the match can be used without a check
    // below.
    if (!known) {
        engine::Debug::LogError(fmt::format("SpectatePlayer on {0}: \"{1}\" is no player of the current match, ignored",
                                            host().gameObject().GetName(), playerID));
        return;
    }
    if (spectate) {
        // Repeated ids are allowed, so this bounds the list: in a match of 10 players the eleventh
        // entry is refused.
        if (playersSpectating.size() >= match->players.size()) {
            engine::Debug::LogError(fmt::format("SpectatePlayer on {0}: already {1} spectators for {2} players, \"{3}\" ignored",
                                                host().gameObject().GetName(), playersSpectating.size(),
                                                match->players.size(), playerID));
            return;
        }
        playersSpectating.push_back(std::move(playerID));
        return;
    }
    auto it = std::find(playersSpectating.begin(), playersSpectating.end(), playerID);
    // Removing an id that is not listed does nothing.
    if (it != playersSpectating.end()) playersSpectating.erase(it);
}

// ---------------------------------------------------------------- use

void NetworkedControllerCore::FindBotParts() {
    // Only empty references are filled, so parts assigned beforehand are kept.
    if (!navMeshAgent) navMeshAgent = host().GetComponent<engine::NavMeshAgent>();
    if (!behaviorTree) behaviorTree = host().GetComponent<BehaviorTree>();
}

void NetworkedControllerCore::SetCurrentlyActive(bool active) {
    NetworkView* v = netView();
    engine::Debug::Log(fmt::format("set currently active with view is mine being {0} on {1}", v && v->isMine(),
                                   v ? v->playerID : std::string()));
    // Without a match player there is nobody to synchronise with; the flag is stored locally and
    // the bot parts are left alone.
    if (!LocalPlayer()) {
        SetUsedLocally(active);
        return;
    }
    const bool maintaining = isMaintainingBot();
    // On a client that neither owns the view nor runs its bot, the flag stays untouched.
    if (v && (v->isMine() || maintaining)) {
        if (v->SyncValue("isCurrentlyUsed", active)) {
            SetUsedLocally(active);
        } else {
            engine::Debug::LogError(fmt::format("Couldnt set currentlyUsed on controller: {0}\nFalling back to only set it to {1} locally",
                                                host().gameObject().GetName(), active));
            // A refused synchronisation still changes this client, so local play goes on with the
            // wanted value.
            SetUsedLocally(active);
        }
    }
    // While the local player watches the bot through this controllable, its agent and tree keep
    // their current state.
    if (maintaining && !isSpectatingThisObject) {
        if (engine::Component* agent = navMeshAgent.get()) agent->SetEnabled(active);
        if (engine::Component* tree = behaviorTree.get()) tree->SetEnabled(active);
    }
}

void NetworkedControllerCore::Spawned() {
    ControllerBase& c = controller();
    // Registration comes first, ahead of the switch below that may select this controllable.
    if (c.registerController) c.registerController->Invoke(&c);
    // The branch for the owner below does not cover bots, so the client that runs one puts it in
    // use here.
    if (forceSwitchControllerOnStart && isMaintainingBot()) SetCurrentlyActive(true);
    NetworkView* v = netView();
    const MatchPlayerPtr owner = v ? v->currentPlayer() : nullptr;
    const MatchPlayerPtr local = LocalPlayer();
    IControllableGameMode* mode = GameModeRules();
    c.SetDisableMarker(mode && mode->isClassicMode() && owner && local && owner->side != local->side);
    if (viewIsMine() && forceSwitchControllerOnStart) {
        // NetworkBaseSelect tests the local player's spectating flag and would run the spectator
        // setup, so the flag is updated before the switch.
        if (owner) owner->UpdateSpectating(false);
        ControllerHandler::TrySwitchController(&c, false, false);
    } else {
        c.ToggleComponents(false);
        c.controllerUnselected.Invoke();
    }
}

void NetworkedControllerCore::PreClaimNetworked() {
    // The owner takes the object into use. Any other client becomes a spectator, and reports its
    // id so that it is listed in playersSpectating.
    if (viewIsMine()) {
        SetInputEnabled(true);
        SetCurrentlyActive(true);
        return;
    }
    isSpectatingThisObject = true;
    SetInputEnabled(true);
    RPC("SpectatePlayer", RPCTypes::ToSpecifiedPlayer, {true, LocalPlayerId()});
}

void NetworkedControllerCore::PreUnclaimNetworked() {
    // The flag has to be tested before leaving, because DisableSpectatingOfThisObject clears it.
    if (isSpectatingThisObject) {
        DisableSpectatingOfThisObject();
        SetInputEnabled(false);
        return;
    }
    SetInputEnabled(false);
    // Must run before the in-use flag is dropped: ScanAreaCanceled does nothing once the object is
    // no longer used and mine, and the scan would keep running.
    ScanAreaCanceled();
    SetCurrentlyActive(false);
}

void NetworkedControllerCore::DisableSpectatingOfThisObject() {
    // Takes back the entry made by PreClaimNetworked; the owner has none to remove.
    if (!viewIsMine()) RPC("SpectatePlayer", RPCTypes::ToSpecifiedPlayer, {false, LocalPlayerId()});
    ControllerBase& c = controller();
    c.ToggleComponents(false);
    isSpectatingThisObject = false;
    InvokeOnPlayerSpectateDeInitalize();
    c.controllerUnselected.Invoke();
}

void NetworkedControllerCore::CurrentlyUsedChanged(bool oldState, bool newState) {
    engine::Debug::LogWarning(fmt::format("The CurrentlyUsed Callback has been called on {0} from: {1} to {2}",
                                          host().gameObject().GetName(), oldState, newState));
    MatchPlayerPtr player;
    const bool hasPlayer = networked().TryGetCurrentPlayer(player);
    // A watcher whose target has lost its player asks the game mode for another one. If the player
    // is still there and has merely left this controllable, the watcher tries to follow that
    // player.
    if (!hasPlayer && isSpectatingThisObject) {
        AskGameModeForSpectating();
    } else if (isSpectatingThisObject && !newState) {
        ControllerHandler::TrySpectating(player, &networked());
    }
}

void NetworkedControllerCore::StateChanged(ControllerStateUpdateEvent& event, const IControllerStateData* newData) {
    MatchPlayerPtr player;
    // The result is ignored on purpose: without a player the event is still raised, with a null
    // player.
    networked().TryGetCurrentPlayer(player);
    event.Invoke(player, newData);
}

void NetworkedControllerCore::Disposed() {
    playersSpectating.clear();
    // Written on this client only, without synchronising.
    WriteIsCurrentlyUsed(false);
    // Stopped directly, since ScanAreaCanceled would return early now that the in-use flag has
    // been cleared.
    if (scanRoutine.running()) host().StopRoutine(scanRoutine);
    scanRoutine = engine::RoutineHandle();
    ControllerBase& c = controller();
    if (isSpectatingThisObject) {
        // The spectator setup is undone before the game mode is asked, so the new target does not
        // meet a watcher still tied to this object.
        DisableSpectatingOfThisObject();
        AskGameModeForSpectating();
    } else {
        c.ToggleComponents(false);
        c.controllerUnselected.Invoke();
    }
    if (Entity* e = c.entity.get()) e->SetAllowPooling(true);
    if (c.unregisterController) c.unregisterController->Invoke(&c);
}

// ---------------------------------------------------------------- scan

void NetworkedControllerCore::ScanArea() {
    if (!isCurrentlyUsedAndMine()) return;
    // A second press restarts the scan, so two timers never report side by side.
    if (scanRoutine.running()) host().StopRoutine(scanRoutine);
    if (TimedActionHandler* bars = TimedActionHandler::instance()) bars->StartTimedEvent("CircleProgressBar", scanTimer, nullptr);
    scanRoutine = host().StartRoutine(PerformScan());
}

void NetworkedControllerCore::ScanAreaCanceled() {
    if (!isCurrentlyUsedAndMine()) return;
    if (scanRoutine.running()) host().StopRoutine(scanRoutine);
    scanRoutine = engine::RoutineHandle();
    if (TimedActionHandler* bars = TimedActionHandler::instance()) bars->StopTimedEvent("CircleProgressBar");
}

engine::Routine NetworkedControllerCore::PerformScan() {
    co_await engine::WaitSecondsRealtime{scanTimer};
    // Read after the wait, because the camera may have gone in the meantime.
    engine::Camera* cam = scanCamera.get();
    if (!cam) co_return;
    const engine::Transform& t = cam->transform();
    std::vector<Guid> ids = CollectScan(t.position(), t.forward());
    if (!ids.empty())
        if (StormvaleNetwork* net = StormvaleNetwork::instance()) net->Scan(ids, 0);
}

std::vector<Guid> NetworkedControllerCore::CollectScan(engine::Vector3 origin, engine::Vector3 forward) const {
    using engine::Physics;
    using engine::QueryTriggerInteraction;
    std::vector<Guid> ids;
    engine::RaycastHit aim;
    // The aim must meet a blocker within 200 units; looking into open space reports nothing.
    if (!Physics::Raycast(origin, forward, aim, 200.0f, blockerMask, QueryTriggerInteraction::Collide)) return ids;
    // A scan looks at no more than 64 colliders, whatever the radius covers.
    std::array<engine::Collider*, 64> found{};
    const int n = Physics::OverlapSphere(aim.point, scanRadius, found, scanLayerMask, QueryTriggerInteraction::Collide);
    for (int i = 0; i < n; ++i) {
        engine::Collider* collider = found[static_cast<size_t>(i)];
        if (!collider) continue;
        NetworkView* v = ScannedView(*collider);
        // An id is listed only once its collider has passed the sight test, so an object with one
        // hidden and one visible collider is still reported, and just once.
        if (!v || std::find(ids.begin(), ids.end(), v->objectID) != ids.end()) continue;
        engine::RaycastHit sight;
        const engine::Transform& target = collider->transform();
        // Sight runs to the collider's position. A hit on the target or one of its children does
        // not block it, since that is the object itself.
        if (Physics::Linecast(origin, target.position(), sight, blockerMask, QueryTriggerInteraction::Collide) &&
            !IsSelfOrChild(sight.transform(), target))
            continue;
        ids.push_back(v->objectID);
    }
    return ids;
}

// ---------------------------------------------------------------- claimable

bool ClaimableCore::TryGetClaimer(std::shared_ptr<MatchPlayer>& player) const {
    // True means that an id is set, not that its player was found: if the id is not in the match,
    // the result is true with a null player, so callers that need the player must test both.
    player = nullptr;
    if (claimedBy.empty()) return false;
    if (const Match* match = CurrentMatch())
        for (const MatchPlayerPtr& p : match->players)
            if (p && p->playerID == claimedBy) player = p;
    return true;
}

void ClaimableCore::PreClaimClaimable(NetworkedControllerCore& core, bool canBeControlledWhileSpectating) {
    // A spectator may take a free controllable that allows it. With the id of another player
    // present, everybody else only watches.
    const bool mayTake = claimedBy.empty() && canBeControlledWhileSpectating;
    const bool watchOnly = (NetworkedControllerCore::LocalPlayerIsSpectating() && !mayTake) ||
                           (!claimedBy.empty() && claimedBy != NetworkedControllerCore::LocalPlayerId());
    core.SetInputEnabled(true);
    if (watchOnly) {
        core.isSpectatingThisObject = true;
        return;
    }
    NetworkView* v = core.netView();
    if (!v) return;
    // The claim is the synchronised id itself; the view's sync routine starts once this client has
    // become the user.
    v->SyncValue("claimedBy", NetworkedControllerCore::LocalPlayerId());
    v->StartSyncRoutine();
}

void ClaimableCore::PreUnclaimClaimable(NetworkedControllerCore& core) {
    if (!StormvaleNetwork::instance() || !LocalPlayer()) return;
    if (!core.isSpectatingThisObject && isClaimedByLocal()) {
        core.SetInputEnabled(false);
        if (NetworkView* v = core.netView()) {
            // The sync routine is stopped before the id is emptied, because the empty id frees the
            // object for others.
            v->DisableSyncRoutine();
            v->SyncValue("claimedBy", std::string());
        }
        return;
    }
    core.DisableSpectatingOfThisObject();
    core.SetInputEnabled(false);
}

void ClaimableCore::ClaimStateChangedCore(NetworkedControllerCore& core, const std::string& oldID, const std::string& newID) {
    engine::Debug::Log("Claim State of " + core.host().gameObject().GetName() + " changed: from " + oldID + " to " + newID);
    // Only a client that is watching has to react to a new or ended claim.
    if (!core.isSpectatingThisObject) return;
    if (NetworkedControllerCore::LocalPlayerIsSpectating()) {
        MatchPlayerPtr claimer;
        if (TryGetClaimer(claimer) && claimer) {
            if (newID.empty()) ControllerHandler::TrySpectating(claimer, &core.networked());
        } else {
            AskGameModeForSpectating();
        }
        return;
    }
    // From here on the local player is an active one who was waiting for the object; as long as
    // somebody holds it, nothing changes.
    if (!newID.empty()) return;
    // The watching flag and the old id are cleared before the switch, since PreClaimClaimable
    // would otherwise see a claimed object and only watch again.
    core.controller().SetSpectatingObject(false);
    claimedBy = newID;
    ControllerHandler::TrySwitchController(&core.controller(), true, false);
}

// ---------------------------------------------------------------- binding

void BindNetworkedControllerToView(engine::Component& controller, NetworkView& view, bool claimable) {
    std::vector<SyncValueAttributePtr> values;
    // These names must match those given in RegisterNetworkedControllerValues; a name without an
    // entry is skipped.
    std::vector<std::string> names{"StateData", "isCurrentlyUsed"};
    if (claimable) names.emplace_back("claimedBy");
    for (const std::string& name : names)
        if (auto entry = SyncValueAttribute::For(&view, controller, name)) values.push_back(entry);
    view.syncValueInfos.Attach(view, values);
    std::vector<DRPCPtr> calls;
    if (auto entry = DRPC::For(controller, "SpectatePlayer")) calls.push_back(entry);
    view.rpcs.Attach(view, calls);
    // The search before each append keeps the partner lists free of duplicates when a controller
    // is bound again.
    if (auto* d = dynamic_cast<IDisposableComponent*>(&controller);
        d && std::find(view.toDisposeableObjects.begin(), view.toDisposeableObjects.end(), d) == view.toDisposeableObjects.end())
        view.toDisposeableObjects.push_back(d);
    if (auto* s = dynamic_cast<ISynchronizeView*>(&controller);
        s && std::find(view.toSynchronizeViews.begin(), view.toSynchronizeViews.end(), s) == view.toSynchronizeViews.end())
        view.toSynchronizeViews.push_back(s);
}

}  // namespace quelmark::player

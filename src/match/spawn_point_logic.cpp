/*
 * Spawn points here keep their votes, selection and use state, and raise events or run follow-up
 * work when a setter writes it. The synced values are registered with those same setters, so a
 * write through them has the same effects as a local call. Awake binds a point to its network
 * view, and the classic areas add trigger boxes that go on when their collider becomes active.
 * Defender areas also decide whether the local player gets an objective marker, from the detection
 * state, the player's side and the game mode.
 */
#include "match/spawn_point_logic.hpp"

#include "core/helpers.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"
#include "match/game_mode.hpp"
#include "match/spawn_point_records.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/session/stormvale_network.hpp"

// Declared at global scope because RegisterSpawnPointTypes, inside the namespace, calls the
// function that the block at the end defines.
QM_REFLECT_DECLARE(QmSpawnPointTypes);

namespace quelmark::match {

// ---------------------------------------------------------------- SpawnPointLogic

void SpawnPointLogic::SetVotes(int32_t value) {
    _votes = value;
    // Raised after the store, so a listener finds the new count, and raised even when the count is
    // unchanged.
    onSelectionCountChanged.Invoke(this);
}

// Only showing is announced; hiding just clears the flag.
void SpawnPointLogic::SetShowInSelection(bool value) {
    _showInSelection = value;
    if (value) showSpawnPointInSelectionEvent.Invoke(this);
}

void SpawnPointLogic::SetIsUsed(bool value) {
    _isUsed = value;
    UsedStateChanged(value);
}

// A point that is no longer used also leaves the selection: used and shown, then SetIsUsed(false),
// ends with both flags false. SetIsUsed(true) leaves the shown flag as it was.
void SpawnPointLogic::UsedStateChanged(bool used) {
    if (!used) SetShowInSelection(false);
}

NetworkView* SpawnPointLogic::view() {
    // The flag, not the pointer, marks the lookup as done, so a lookup that found nothing is not
    // repeated. The view must be in place before the first call.
    if (!viewLookedUp_) {
        viewLookedUp_ = true;
        _view = GetNetworkView(&gameObject());
    }
    return _view.get();
}

std::shared_ptr<SpawnPoint> SpawnPointLogic::GetSpawnPoint() {
    return std::make_shared<SpawnPoint>(MakeSpawnPoint(this));
}

void SpawnPointLogic::DrawGizmos() const {
    // Without a registered sphere sink nothing is drawn.
    if (const auto* spheres = engine::FindService<GizmosUtils::SphereSinkService>())
        (*spheres)(transform().position(), 1.0f);
}

void SpawnPointLogic::Awake() {
    Entity::Awake();
    NetworkView* v = view();
    // No view means nothing to attach to; the flag keeps a repeated Awake from attaching the same
    // values twice.
    if (!v || boundToView_) return;
    boundToView_ = true;
    // "isActiveCollider" is registered by the classic areas only.
    v->syncValueInfos.AttachNamed(*v, *this, {"votes", "showInSelection", "isActiveCollider"});
}

void SpawnPointLogic::ObjectInstantiated(const NetworkHashtable& /*table*/) {}

void SpawnPointLogic::DisposeObject() {
    SetIsUsed(false);
    SetShowInSelection(false);
}

// A disabled point drops its state, so it comes back unused and hidden until a setter says
// otherwise.
void SpawnPointLogic::OnDisable() {
    Entity::OnDisable();
    SetIsUsed(false);
    SetShowInSelection(false);
}

std::vector<std::string> SpawnPointLogic::GetTypesToAttach() {
    return {"OfflineSpawnpoint", "OfflineMarkerComponent"};
}

// ---------------------------------------------------------------- CQBSpawnPointLogic

void CQBSpawnPointLogic::SetIsActiveCollider(bool value) {
    // Stored before the reaction, so listeners of the collider event already find the new state.
    _isActiveCollider = value;
    ColliderStateChanged(!value, value);
}

void CQBSpawnPointLogic::SetTriggerBoxesActive(bool active) {
    for (const auto& box : triggerBoxes) {
        if (!box) continue;
        engine::GameObject& go = box->gameObject();
        // SetActive is called only where the box's own flag differs, so repeated calls leave
        // matching boxes alone.
        if (go.activeSelf() != active) go.SetActive(active);
    }
}

void CQBSpawnPointLogic::ColliderStateChanged(bool /*oldValue*/, bool newValue) {
    // Deactivation leaves the boxes as they are; the wait for players switches them off, as does
    // disposing a defender area. On activation they go on before the event, so its listeners find
    // them active.
    if (!newValue) return;
    SetTriggerBoxesActive(true);
    objectiveRegisteredColliderEvent.Invoke(this);
}

void CQBSpawnPointLogic::OnWaitingForPlayersToBeReadyInMatch(NetworkHashtable /*stateData*/) {
    SetTriggerBoxesActive(false);
}

void CQBSpawnPointLogic::Awake() {
    SpawnPointLogic::Awake();
    // The area's boxes tell who stands in it; they never block anyone.
    for (const auto& box : triggerBoxes)
        if (box) box->SetIsTrigger(true);
    WaitingForPlayersToBeReadyInMatch::AddGlobalListener(
        engine::Delegate<NetworkHashtable>::Bind<&CQBSpawnPointLogic::OnWaitingForPlayersToBeReadyInMatch>(this));
}

void CQBSpawnPointLogic::OnDestroy() {
    // The binding must name the same method and object as in Awake, or the global event would keep
    // a delegate to a destroyed area.
    WaitingForPlayersToBeReadyInMatch::RemoveGlobalListener(
        engine::Delegate<NetworkHashtable>::Bind<&CQBSpawnPointLogic::OnWaitingForPlayersToBeReadyInMatch>(this));
    SpawnPointLogic::OnDestroy();
}

std::vector<std::string> CQBSpawnPointLogic::GetTypesToAttach() {
    return {"OfflineClassicSpawnPoint"};
}

// ---------------------------------------------------------------- CQBDefenderSpawnPointLogic

void CQBDefenderSpawnPointLogic::Awake() {
    CQBSpawnPointLogic::Awake();
    // Guards against registering the listeners twice; OnDestroy clears the flag again.
    if (listening_) return;
    // An assigned maintainer wins over the one found on this object.
    if (!maintainer) maintainer = GetComponent<MarkerMaintainer>();
    ObjectiveDetectedEvent::AddGlobalListener(
        engine::Delegate<>::Bind<&CQBDefenderSpawnPointLogic::OnObjectiveDetected>(this));
    PreparationPhaseStarted::AddGlobalListener(
        engine::Delegate<NetworkHashtable>::Bind<&CQBDefenderSpawnPointLogic::OnPreparationPhase>(this));
    if (maintainer) {
        maintainer->onDetection.AddListener(
            engine::Delegate<>::Bind<&CQBDefenderSpawnPointLogic::OnObjectiveDetected>(this));
        // Without the custom flag the maintainer keeps its own marker transform.
        if (useCustomObjectiveSpawn) maintainer->markerTransform = customObjectiveSpawn;
    }
    listening_ = true;
}

void CQBDefenderSpawnPointLogic::OnDestroy() {
    if (listening_) {
        ObjectiveDetectedEvent::RemoveGlobalListener(
            engine::Delegate<>::Bind<&CQBDefenderSpawnPointLogic::OnObjectiveDetected>(this));
        PreparationPhaseStarted::RemoveGlobalListener(
            engine::Delegate<NetworkHashtable>::Bind<&CQBDefenderSpawnPointLogic::OnPreparationPhase>(this));
        if (maintainer)
            maintainer->onDetection.RemoveListener(
                engine::Delegate<>::Bind<&CQBDefenderSpawnPointLogic::OnObjectiveDetected>(this));
        listening_ = false;
    }
    CQBSpawnPointLogic::OnDestroy();
}

// The table is not read here, because EvaluateMarker takes the instantiation data from the view.
void CQBDefenderSpawnPointLogic::ObjectInstantiated(const NetworkHashtable& /*table*/) {
    EvaluateMarker();
}

void CQBDefenderSpawnPointLogic::DisposeObject() {
    SetIsUsed(false);
    SetShowInSelection(false);
    SetTriggerBoxesActive(false);
}

void CQBDefenderSpawnPointLogic::RemoveMarker() {
    if (maintainer) maintainer->SetMarker(nullptr);
}

void CQBDefenderSpawnPointLogic::OnObjectiveDetected() {
    RemoveMarker();
}

// Decided anew, since the local side and the mode's detection state may differ from those at
// instantiation.
void CQBDefenderSpawnPointLogic::OnPreparationPhase(NetworkHashtable /*stateData*/) {
    EvaluateMarker();
}

void CQBDefenderSpawnPointLogic::EvaluateMarker() {
    NetworkView* v = view();
    bool detected = false;
    // A missing view, data or key counts as not detected. A true value ends the decision before
    // the side is looked at.
    if (v && v->instantiationData && v->instantiationData->TryGetValue("isDetected", detected) && detected) {
        RemoveMarker();
        return;
    }
    StormvaleNetwork* net = StormvaleNetwork::instance();
    MatchPlayerPtr local = net ? net->localMatchPlayer() : nullptr;
    // The cast gives null both without a game mode and for one that isn't round-based; either way
    // the marker is removed.
    const auto* roundBased = dynamic_cast<const IRoundBasedMode*>(GameMode::instance());
    // A local attacker with the main objective undetected gets the marker; a defender in the same
    // round falls through to RemoveMarker, as does a missing local player.
    if (local && roundBased && local->side == PlayerSide::Attacker && !roundBased->isMainObjectiveDetected()) {
        if (maintainer) maintainer->InstantiateMarker();
        return;
    }
    RemoveMarker();
}

// ---------------------------------------------------------------- the mode's list

const std::vector<engine::Ref<SpawnPointLogic>>& GameMode::spawnPoints() {
    // The search runs once, even if it finds nothing, so points created after the first call are
    // not in the list.
    if (!spawnPointsFound_) {
        spawnPointsFound_ = true;
        for (SpawnPointLogic* p : engine::FindObjectsOfType<SpawnPointLogic>(true)) _spawnPoints.emplace_back(p);
    }
    return _spawnPoints;
}

// ---------------------------------------------------------------- registration

void RegisterSpawnPointTypes() {
    // The static initialiser runs on the first call only, so repeated registration is harmless.
    static const bool once = [] {
        QmReflect_QmSpawnPointTypes();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::match

QM_REFLECT(QmSpawnPointTypes) {
    using namespace quelmark;
    using namespace quelmark::match;
    engine::reflect::Type<SpawnPointTag>("SpawnPointTag").Base<engine::Component>().Field("floor", &SpawnPointTag::floor);
    // The fields bind the stored members directly, so writing through them raises no event, unlike
    // the synced values below.
    auto base = engine::reflect::Type<SpawnPointLogic>("SpawnPointLogic")
                    .Base<Entity>()
                    .Field("spawnPointName", &SpawnPointLogic::spawnPointName)
                    .Field("nameID", &SpawnPointLogic::nameID)
                    .Field("_votes", &SpawnPointLogic::_votes)
                    .Field("spawnCameraTransform", &SpawnPointLogic::spawnCameraTransform)
                    .Field("forTeam", &SpawnPointLogic::forTeam)
                    .Field("floor", &SpawnPointLogic::floor)
                    .Field("_showInSelection", &SpawnPointLogic::_showInSelection)
                    .Field("_isUsed", &SpawnPointLogic::_isUsed)
                    .Field("m_id", &SpawnPointLogic::m_id);
    // These names must match the ones Awake passes to AttachNamed.
    Replicated<SpawnPointLogic>(base)
        .SyncValue("votes", &SpawnPointLogic::votes, &SpawnPointLogic::SetVotes)
        .SyncValue("showInSelection", &SpawnPointLogic::showInSelection, &SpawnPointLogic::SetShowInSelection)
        .RemoteMethod("SelectSpawnPoint", &SpawnPointLogic::SelectSpawnPoint);
    auto cqb = engine::reflect::Type<CQBSpawnPointLogic>("CQBSpawnPointLogic")
                   .Base<SpawnPointLogic>()
                   .Field("childSpawns", &CQBSpawnPointLogic::childSpawns)
                   .Field("useCustomObjectiveSpawn", &CQBSpawnPointLogic::useCustomObjectiveSpawn)
                   .Field("customObjectiveSpawn", &CQBSpawnPointLogic::customObjectiveSpawn)
                   .Field("_isActiveCollider", &CQBSpawnPointLogic::_isActiveCollider)
                   .Field("childSpawnsForObjective", &CQBSpawnPointLogic::childSpawnsForObjective)
                   .Field("triggerBoxes", &CQBSpawnPointLogic::triggerBoxes);
    Replicated<CQBSpawnPointLogic>(cqb).SyncValue("isActiveCollider", &CQBSpawnPointLogic::isActiveCollider,
                                                  &CQBSpawnPointLogic::SetIsActiveCollider);
    engine::reflect::Type<CQBAttackerSpawnPointLogic>("CQBAttackerSpawnPointLogic")
        .Base<CQBSpawnPointLogic>()
        .Field("droneSpawns", &CQBAttackerSpawnPointLogic::droneSpawns)
        .Field("droneSpawnHolder", &CQBAttackerSpawnPointLogic::droneSpawnHolder);
    // If this field is left empty, Awake looks for the maintainer on the object itself.
    engine::reflect::Type<CQBDefenderSpawnPointLogic>("CQBDefenderSpawnPointLogic")
        .Base<CQBSpawnPointLogic>()
        .Field("maintainer", &CQBDefenderSpawnPointLogic::maintainer);
}

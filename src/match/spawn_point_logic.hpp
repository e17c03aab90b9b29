#pragma once
// The spawn points placed in the map scenes. A point knows its side, floor, name and id,
// counts the teammates that chose it (votes), and shows itself in the spawn selection while
// the server offers it (showInSelection); it is cleared of both whenever its networked object
// is disposed or its object is disabled. The round-based spawn areas (CQBSpawnPointLogic) add
// their single-operator spawn places and trigger boxes, which are switched off while the match
// waits for its players and on again when the server activates the area's collider; the
// defenders' area also carries the objective marker that attackers see until they find the
// objective.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "net/protocol/match_records.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/spawn_records.hpp"
#include "core/services/player_character_services.hpp"
#include "match/game_mode_events.hpp"
#include "net/wire/records.hpp"


namespace quelmark::match {

class SpawnPointLogic;
class CQBSpawnPointLogic;

class OnSpawnPointSelectionCountChangedEvent
    : public EventManager<OnSpawnPointSelectionCountChangedEvent, SpawnPointLogic*> {
public:
    OnSpawnPointSelectionCountChangedEvent() = default;
};
class ShowSpawnPointInSelectionEvent : public EventManager<ShowSpawnPointInSelectionEvent, SpawnPointLogic*> {
public:
    ShowSpawnPointInSelectionEvent() = default;
};
class ObjectiveRegisteredColliderEvent : public EventManager<ObjectiveRegisteredColliderEvent, CQBSpawnPointLogic*> {
public:
    ObjectiveRegisteredColliderEvent() = default;
};

// A plain marker of a spawn place's floor; nothing reads it.
class SpawnPointTag : public engine::Component {
public:
    Floor floor = Floor::Basement;
    const char* typeName() const override { return "SpawnPointTag"; }
};

class SpawnPointLogic : public Entity, public IPoolable, public IDisposableComponent, public IAttachOfflineComponent {
public:
    std::string spawnPointName;  // shown when nameID is 0 or less
    int32_t nameID = 0;          // word key of the localized name
    int32_t _votes = 0;
    engine::Ref<engine::Transform> spawnCameraTransform;
    PlayerSide forTeam = PlayerSide::None;
    Floor floor = Floor::Basement;
    // The selection screen's marker and button of this point, while shown.
    engine::Ref<engine::Component> spawnPointDisplay;
    engine::Ref<engine::Component> spawnPointSelectionEntry;
    OnSpawnPointSelectionCountChangedEvent onSelectionCountChanged;
    ShowSpawnPointInSelectionEvent showSpawnPointInSelectionEvent;
    bool _showInSelection = false;
    bool _isUsed = false;
    int32_t m_id = 0;

    int32_t votes() const { return _votes; }
    // Stores the count and raises onSelectionCountChanged with the point.
    void SetVotes(int32_t value);
    bool showInSelection() const { return _showInSelection; }
    // Stores the flag; true raises showSpawnPointInSelectionEvent (every time).
    virtual void SetShowInSelection(bool value);
    bool isUsed() const override { return _isUsed; }
    // Stores the flag, then UsedStateChanged(flag).
    void SetIsUsed(bool value) override;
    int32_t ID() const { return m_id; }
    Entity* entity() override { return this; }
    bool setObjectInactiveAfterRoundEnds() const override { return false; }
    bool reuseEvenWhenActive() const override { return true; }
    // The point's network view, looked up once (none when the object has no view).
    NetworkView* view();

    // The target of the teammates' remote call "SelectSpawnPoint"; the server does the counting.
    virtual void SelectSpawnPoint() {}
    // false: the point leaves the selection.
    virtual void UsedStateChanged(bool used);
    // A new record of this point (its transform, side, floor and id).
    virtual std::shared_ptr<SpawnPoint> GetSpawnPoint();
    // The editor's marker: a wire sphere of radius 1 at the point (to the gizmo sink, if any).
    virtual void DrawGizmos() const;

    // The entity's creation; then the point's synchronised properties join its view's list.
    void Awake() override;
    void ObjectInstantiated(const NetworkHashtable& table) override;
    // isUsed false, then showInSelection false.
    void DisposeObject() override;
    void OnDisable() override;
    std::vector<std::string> GetTypesToAttach() override;
    const char* typeName() const override { return "SpawnPointLogic"; }

private:
    engine::Ref<NetworkView> _view;
    bool viewLookedUp_ = false;
    bool boundToView_ = false;
};

// A spawn area of the round-based modes.
class CQBSpawnPointLogic : public SpawnPointLogic {
public:
    std::vector<engine::Ref<engine::Transform>> childSpawns;  // single operators appear here
    bool useCustomObjectiveSpawn = false;
    engine::Ref<engine::Transform> customObjectiveSpawn;
    bool _isActiveCollider = false;
    std::vector<engine::Ref<engine::Transform>> childSpawnsForObjective;
    std::vector<engine::Ref<engine::BoxCollider>> triggerBoxes;  // the area; triggers
    ObjectiveRegisteredColliderEvent objectiveRegisteredColliderEvent;

    bool isActiveCollider() const { return _isActiveCollider; }
    // Stores the flag and calls ColliderStateChanged(not flag, flag).
    void SetIsActiveCollider(bool value);
    // true: every inactive trigger box's object is activated, then
    // objectiveRegisteredColliderEvent is raised with the point.
    virtual void ColliderStateChanged(bool oldValue, bool newValue);
    // Deactivates every active trigger box's object.
    virtual void OnWaitingForPlayersToBeReadyInMatch(NetworkHashtable stateData);

    void Awake() override;
    void OnDestroy() override;
    std::vector<std::string> GetTypesToAttach() override;
    const char* typeName() const override { return "CQBSpawnPointLogic"; }

protected:
    void SetTriggerBoxesActive(bool active);
};

class CQBAttackerSpawnPointLogic : public CQBSpawnPointLogic {
public:
    std::vector<engine::Ref<engine::Transform>> droneSpawns;  // the attackers' drones start here
    engine::Ref<engine::Transform> droneSpawnHolder;
    const char* typeName() const override { return "CQBAttackerSpawnPointLogic"; }
};

class CQBDefenderSpawnPointLogic : public CQBSpawnPointLogic {
public:
    // The objective room's world marker; the one on the same object when not set.
    engine::Ref<MarkerMaintainer> maintainer;

    void Awake() override;
    void OnDestroy() override;
    // Evaluates the marker.
    void ObjectInstantiated(const NetworkHashtable& table) override;
    // isUsed false, showInSelection false, every trigger box deactivated.
    void DisposeObject() override;
    // Removed when the point's own instantiation table says "isDetected" true; created when
    // there is a local player, the mode is round-based, the local player attacks and the main
    // objective is not detected yet; removed in every other case.
    void EvaluateMarker();
    const char* typeName() const override { return "CQBDefenderSpawnPointLogic"; }

private:
    void OnObjectiveDetected();
    void OnPreparationPhase(NetworkHashtable stateData);
    void RemoveMarker();
    bool listening_ = false;
};

// Declares the spawn points (fields, synchronised values "votes", "showInSelection" and
// "isActiveCollider", the remote method "SelectSpawnPoint") to the registries.
void RegisterSpawnPointTypes();

}  // namespace quelmark::match

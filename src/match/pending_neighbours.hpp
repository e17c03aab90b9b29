/*
 * Defines phase events that carry a NetworkHashtable, and small components around them.
 * WorldComponent ties its two virtual hooks to the global phase events from Awake to OnDestroy, so
 * a derived component reacts by overriding a hook. The marker maintainer only records what was
 * asked of it, and the game mode is reached through a static pointer.
 */
#pragma once
// Least forms of the neighbours the spawn points and entrances listen to, until the game mode's
// own land: the phase events, the world component with its phase hooks, the objective marker's
// maintainer and the game mode's instance.

#include <optional>

#include "core/event_manager.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/transform.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

class WaitingForPlayersToBeReadyInMatch : public EventManager<WaitingForPlayersToBeReadyInMatch, NetworkHashtable> {
public:
    WaitingForPlayersToBeReadyInMatch() = default;
};
class PreparationPhaseStarted : public EventManager<PreparationPhaseStarted, NetworkHashtable> {
public:
    PreparationPhaseStarted() = default;
};
class RoundEndedPhase : public EventManager<RoundEndedPhase, NetworkHashtable> {
public:
    RoundEndedPhase() = default;
};
class ObjectiveDetectedEvent : public EventManager<ObjectiveDetectedEvent> {};

class WorldComponent : public engine::Component {
public:
    bool changeInPhases = false;
    virtual void OnPreparationPhase(NetworkHashtable /*stateData*/) {}
    virtual void OnGamePhase(NetworkHashtable /*stateData*/) {}
    // A derived class that overrides Awake must call this one, or its hooks are never subscribed.
    // The bound methods are virtual, so the derived version is what runs.
    void Awake() override {
        PreparationPhaseStarted::AddGlobalListener(
            engine::Delegate<NetworkHashtable>::Bind<&WorldComponent::OnPreparationPhase>(this));
        GamePhaseStarted::AddGlobalListener(engine::Delegate<NetworkHashtable>::Bind<&WorldComponent::OnGamePhase>(this));
    }
    // Must mirror Awake; a listener left behind would be called on a destroyed component.
    void OnDestroy() override {
        PreparationPhaseStarted::RemoveGlobalListener(
            engine::Delegate<NetworkHashtable>::Bind<&WorldComponent::OnPreparationPhase>(this));
        GamePhaseStarted::RemoveGlobalListener(
            engine::Delegate<NetworkHashtable>::Bind<&WorldComponent::OnGamePhase>(this));
    }
};

class MarkerMaintainer : public engine::Component {
public:
    engine::SerializableEvent<> onDetection;
    engine::Ref<engine::Transform> markerTransform;
    bool hasMarker = false;
    // Counts every InstantiateMarker call and is not reset by SetMarker: create, clear, create
    // leaves hasMarker true and this at 2.
    int instantiations = 0;
    void SetMarker(std::nullptr_t) { hasMarker = false; }
    void InstantiateMarker() {
        hasMarker = true;
        ++instantiations;
    }
    const char* typeName() const override { return "MarkerMaintainer"; }
};

class GameMode : public engine::Component {
public:
    // A plain pointer that owns nothing and starts null, so check it before use.
    static inline GameMode* instance = nullptr;
    // An empty answer means the mode does not say, which differs from false.
    virtual std::optional<bool> MainObjectiveDetected() const { return std::nullopt; }
};

}  // namespace quelmark

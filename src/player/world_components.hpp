#pragma once
// Scene components whose state follows the match phases. WorldComponent is their base: while
// it lives it listens to the preparation and game phase events, which run its two hooks.
// VaultArea holds vaultable geometry that the defending side does not see while it prepares.
// The phase events are raised by the client game mode; they are declared here so that the
// player layer's world components (vault areas, grapple walls) can listen to them.

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

// Raised by the client game mode when the match enters its preparation phase, with the
// phase's state data. (GamePhaseStarted is declared with the stream contract.)
class PreparationPhaseStarted : public EventManager<PreparationPhaseStarted, NetworkHashtable> {
public:
    PreparationPhaseStarted() = default;
};

}  // namespace quelmark

namespace quelmark::player {

// Base of scene components whose state follows the match phases: from its creation hook
// to its destruction hook it listens to PreparationPhaseStarted and GamePhaseStarted.
class WorldComponent : public Entity {
public:
    // Designer flag: the phase rules of the subclass apply.
    bool changeInPhases = true;

    virtual void OnPreparationPhase(const NetworkHashtable& stateData);
    virtual void OnGamePhase(const NetworkHashtable& stateData);

    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "WorldComponent"; }

    // The local match player exists and defends (the side that prepares behind closed walls).
    static bool LocalPlayerDefends();

private:
    bool listening_ = false;
};

// Vaultable geometry of a level (its children): hidden from a defending client during the
// preparation phase, shown to everybody when the game phase starts.
class VaultArea : public WorldComponent {
public:
    void OnPreparationPhase(const NetworkHashtable& stateData) override;
    void OnGamePhase(const NetworkHashtable& stateData) override;
    const char* typeName() const override { return "VaultArea"; }
};

// Registers the world component types (once however often it is called).
void RegisterWorldComponentTypes();

}  // namespace quelmark::player

#pragma once
// TutorialCheckpoint: a place of the tutorial scene the player respawns at once reached. Its
// trigger (the object's box collider) raises TutorialCheckpointEvent (payload the checkpoint) when the local player's
// operator enters it; `selectionResult`, the loadout to respawn with, is built from the
// authored operator and weapons when the checkpoint starts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "engine/gameobject.hpp"
#include "net/protocol/match_records.hpp"

namespace quelmark::match {

class TutorialCheckpoint;

class TutorialCheckpointEvent : public EventManager<TutorialCheckpointEvent, TutorialCheckpoint*> {
public:
    TutorialCheckpointEvent() = default;
};

class TutorialCheckpoint : public engine::Component {
public:
    // ---- authored
    int32_t level = 0;
    std::string selectedOperator = "rookie_attacker";
    std::vector<std::string> selectedWeapons;

    // ---- built at start
    std::shared_ptr<SelectionResult> selectionResult;
    TutorialCheckpointEvent tutorialCheckpointEvent;

    // The selection of the local player with the authored operator and weapons.
    void BuildSelection();
    // Raises the event with this checkpoint.
    void Reach();

    // The object's box collider becomes the checkpoint's trigger.
    void Awake() override;
    void Start() override { BuildSelection(); }
    void OnTriggerEnter(engine::Collider* other) override;
    const char* typeName() const override { return "TutorialCheckpoint"; }
};

void RegisterTutorialCheckpointType();

}  // namespace quelmark::match

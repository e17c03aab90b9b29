#pragma once
// TutorialCheckpoint: a place of the tutorial scene the player respawns at once reached. Its
// trigger (the object's box collider) raises TutorialCheckpointEvent (payload the checkpoint) when
// an operator enters it (the view of the collider's object, else the active view its networked
// collider is linked to; drones and other views raise nothing); `selectionResult`, the loadout
// to respawn with, is built from the authored operator, weapons and attachments when the
// checkpoint starts.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "engine/gameobject.hpp"
#include "net/protocol/match_records.hpp"

namespace quelmark {
class NetworkView;
}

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
    std::string selectedOperator;
    std::vector<std::string> selectedWeapons;
    // Weapon item id -> its attachment ids.
    std::map<std::string, std::vector<std::string>> selectedAttachments;

    // ---- built at start
    std::shared_ptr<SelectionResult> selectionResult;
    TutorialCheckpointEvent tutorialCheckpointReached;

    // The selection of the local player with the authored operator, weapons and attachments.
    void BuildSelection();
    // Raises the event with this checkpoint.
    void Reach();
    // Only an operator's view counts: it raises the event.
    void HandleView(NetworkView* view);

    // The object's box collider becomes the checkpoint's trigger.
    void Awake() override;
    void Start() override { BuildSelection(); }
    void OnTriggerEnter(engine::Collider* other) override;
    const char* typeName() const override { return "TutorialCheckpoint"; }
};

void RegisterTutorialCheckpointType();

}  // namespace quelmark::match

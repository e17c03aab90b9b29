#pragma once
// The pre-round selection screen in its least form, until the in-match HUD replaces it: it
// owns the pick being filled (selectionResult), opens the stages of the current match's mode
// in turn (stage lists per mode from the text asset "SelectionStages"), runs each entry's
// actions, sends the deselect request when the player backs out of the loadout stage and
// moves the spawn camera of the game mode. It sits with the match code because it reads the
// current match's mode, talks to the network manager and moves GameMode's camera.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/identity_type.hpp"
#include "core/services/hud_services.hpp"
#include "core/services/match_services.hpp"
#include "engine/assets.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "net/protocol/match_records.hpp"

namespace quelmark::match {

class SelectionStage;

// A stage asks the screen to open the stage at that index.
class OnMoveByIndexSelectionScreen : public EventManager<OnMoveByIndexSelectionScreen, int32_t> {};

// One step of a mode's selection: the actions run when it is reached, then the stage taken
// from the pool by its identity (none: the step only runs its actions).
struct SelectionStageHUD {
    engine::SerializableEvent<> actionsToTake;
    IdentityPtr selectionStageIdentity;
};

class SelectionUIManager : public engine::Component {
public:
    static constexpr const char* kStageListsAddress = "SelectionStages";
    static constexpr const char* kFallbackError =
        "Gamemode {0} wasn't setup for the selection UI - Falling back to FFA setup!";
    // Action names of the stage lists.
    static constexpr const char* kSendSelectionResult = "SendSelectionResult";
    static constexpr const char* kCloseSelection = "CloseSelection";

    std::shared_ptr<SelectionResult> selectionResult = std::make_shared<SelectionResult>();
    int32_t currentStageIndex = -1;
    engine::Ref<OperatorShowcaseEntity> selectedOperatorShowcase;
    std::map<MatchGameModeType, std::vector<SelectionStageHUD>> stagesPerMode;
    // Where the stages are placed, and the header that names the open one.
    engine::Ref<engine::Transform> stageParent;
    engine::Ref<engine::Text> headerText;
    // The stage lists' asset; read at creation when no list was set in code.
    engine::AssetReference stageListsAsset{kStageListsAddress};

    // Reads stage lists from JSON text ({"<mode>": [{"stage": "<identity address>",
    // "actions": ["SendSelectionResult", ...]}, ...]}); a bad document, mode, entry or action
    // gives one logged error and is left out. Replaces stagesPerMode; false when nothing was read.
    bool LoadStageLists(const std::string& jsonText, const std::string& sourceName);

    // Closes the open stage and returns it to the pool, runs the entry's actions, takes the
    // entry's stage from the pool, shows its header and initialises it. An index outside the
    // list gives one error and is ignored.
    void MoveToSpecificStage(int32_t index);
    // The list of the current match's mode, else (with kFallbackError) the free-for-all list.
    std::vector<SelectionStageHUD>* StagesForCurrentMode();
    // Back input: from the loadout stage the deselect request (game request 30) is sent and
    // the previous stage opens again; elsewhere nothing happens.
    void OnBack();
    // Moves the game mode's spawn selection camera to the transform's position and rotation.
    void SetSpawnCameraPosition(engine::Transform* target);

    // A fresh pick (the local player's), no showcase, then the first stage.
    void OpenSelection();
    // Closes the open stage.
    void CloseSelection();
    SelectionStage* currentStage() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "SelectionUIManager"; }

private:
    void OnMove(int32_t index) { MoveToSpecificStage(index); }
    void SendSelectionResult();
    void CloseCurrentStage();
    engine::Ref<SelectionStage> currentStage_;
    bool listening_ = false;
};

void RegisterSelectionTypes();

}  // namespace quelmark::match

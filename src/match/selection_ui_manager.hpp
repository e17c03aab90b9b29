#pragma once
// The pre-round selection screen: it owns the pick being filled (selectionResult), walks the
// stages of the current match's mode (stage lists per mode from the text asset
// "SelectionStages"), running each step's actions, shows the local side's name and emblem and
// the team's and enemy's status rows (marked ready as players lock their loadouts, filled and
// emptied as they join and leave), handles the back action (the deselect request from a
// loadout stage), moves and switches the game mode's spawn camera, and hands the finished pick
// to the game mode. The match HUD hosts it (its timer text, the mobile HUD hidden while it is
// open, its re-activation after a disable). It sits with the stages because they fill its pick
// and the mode scenes author it.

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
#include "engine/routine.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "net/protocol/match_records.hpp"
#include "net/session/network_static_behaviour.hpp"

namespace quelmark::match {

class SelectionStage;
class TeamStatusEntry;
class EnemyStatusEntry;

// A stage asks the screen to open the stage at that index.
class OnMoveByIndexSelectionScreen : public EventManager<OnMoveByIndexSelectionScreen, int32_t> {};

// One step of a mode's selection: the actions run when it is reached, then the stage taken
// from the pool by its identity (none: the step only runs its actions).
struct SelectionStageHUD {
    engine::SerializableEvent<> actionsToTake;
    IdentityPtr selectionStageIdentity;
};

// Nothing raises it; the screen holds one.
class OnSpawnSelectionEvent : public EventManager<OnSpawnSelectionEvent> {};

class SelectionUIManager : public NetworkStaticBehaviour {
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
    // The selection timer (written by the match HUD) and the back button.
    engine::Ref<engine::Text> timerText;
    engine::Ref<engine::Button> backButton;
    // The local side's name and emblem, the enemy's emblem, their panels and rows.
    std::map<PlayerSide, std::shared_ptr<engine::Sprite>> teamIcons;
    engine::Ref<engine::Text> teamNameText;
    engine::Ref<engine::Image> teamImage;
    engine::Ref<engine::GameObject> teamGameObject;
    std::vector<engine::Ref<TeamStatusEntry>> teamOverviewEntries;
    engine::Ref<engine::Image> enemyImage;
    engine::Ref<engine::GameObject> enemyGameObject;
    std::map<PlayerSide, engine::Color> enemyTeamOverviewColor;
    std::vector<engine::Ref<EnemyStatusEntry>> enemyTeamOverview;
    OnSpawnSelectionEvent onSpawnSelectionEvent;
    // Raised at the end of DeInitialize.
    engine::SerializableEvent<> deInitializeSelection;
    // The match the screen was initialised for.
    MatchPtr currentMatch;
    // The pending re-activation after a disable (run by the match HUD), if any.
    engine::RoutineHandle cachedEnableUIManagerRoutine;
    // Word keys of the side names.
    static constexpr int32_t kDefenderWord = 7;
    static constexpr int32_t kAttackerWord = 8;

    // Reads stage lists from JSON text ({"<mode>": [{"stage": "<identity address>",
    // "actions": ["SendSelectionResult", ...]}, ...]}); a bad document, mode, entry or action
    // gives one logged error and is left out. Replaces stagesPerMode; false when nothing was read.
    bool LoadStageLists(const std::string& jsonText, const std::string& sourceName);

    // Closes the open stage and returns it to the pool, runs the entry's actions, takes the
    // entry's stage from the pool, shows its header and initialises it. The step after the last
    // or a negative index only closes the open stage (the index is kept); an index further
    // beyond the list gives one error and changes nothing.
    void MoveToSpecificStage(int32_t index);
    // The list of the current match's mode, else (with kFallbackError) the free-for-all list.
    std::vector<SelectionStageHUD>* StagesForCurrentMode();
    // The back action: the operator preview hidden; from a loadout stage the deselect request
    // (game request 30); an operator stage's preview hidden; then the previous step (from the
    // first step this only closes the open stage).
    void HandleBackInput();
    void ToggleBackButton(bool toggle);
    // Moves the game mode's spawn selection camera to the transform's position and rotation.
    void SetSpawnCameraPosition(engine::Transform* target);
    // Switches the game mode's spawn selection camera on or off and hands its listener to
    // the audio manager.
    void DisableSpawnCamera(bool state);
    // Hides the operator preview and hands the pick to the game mode (OnSelectionResult).
    void SendSelectionResult();

    // Opens the screen for the current match (none: nothing): the pointer released, a fresh
    // pick (the local player's), no showcase, the side's name and emblems (both panels hidden
    // for side None), the first step, and the rows filled again.
    void Initialize();
    // Closes the open stage (hiding an operator stage's preview), hides the operator preview
    // and raises deInitializeSelection; the index is -1 after.
    void DeInitialize();
    // The rows: a teammate per team row (the rest emptied), an enemy per enemy row (the rest
    // disabled); maxPlayers / 2 rows a side.
    void ShowTeamStatus();
    void ShowEnemyTeamStatus();
    int32_t rowsPerTeam() const;
    void OnPlayerSelectedLoadout(std::string playerID, std::shared_ptr<SelectionResult> result);
    void OnNewPlayerJoinedMatch(const MatchPlayerPtr& player) override;
    void OnOldPlayerLeftMatch(const MatchPlayerPtr& player) override;
    SelectionStage* currentStage() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    const char* typeName() const override { return "SelectionUIManager"; }

private:
    void OnMove(int32_t index) { MoveToSpecificStage(index); }
    // Without a HUD that hosts the screen, the screen follows the selection events itself.
    static bool HostedByHud();
    void OnInitializeSelection();
    void OnDeInitializeSelection();
    void CloseCurrentStage();
    MatchPlayerPtr LocalPlayer() const;
    static constexpr float kReactivationSeconds = 1.0f;
    engine::Ref<GameplayUIManager> reactivator_;
    bool destroying_ = false;
    engine::Ref<SelectionStage> currentStage_;
    bool listening_ = false;
};

void RegisterSelectionTypes();

}  // namespace quelmark::match

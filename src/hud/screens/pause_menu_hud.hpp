#pragma once
// PauseMenuHUD: the in-match pause menu. The "UnselectGame" control opens and closes it; while
// it is open the local player is Frozen and the mode overlay's scoreboard renders into its page
// (or the in-game settings show, hiding the scoreboard). Closing sets the player back to Default
// and, in the preparation or game phase, shows the phone HUD again in play mode for the current
// controllable. Leaving asks first (a non-host member of a party is told it leaves the party
// too); respawning asks the game server for a suicide. A level change closes it.
// The menu's handler on "UnselectGame" goes at teardown with its other listeners, so a press
// after the match scene has gone reaches nothing.

#include <memory>

#include "core/core_events.hpp"
#include "core/event_manager.hpp"
#include "core/packaged_level.hpp"
#include "core/services/settings_hooks.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "hud/input/input_control.hpp"

namespace quelmark {
class GameplayUIManager;
}

namespace quelmark::hud {

class IScoreboard;

// Registers the pause menu's type with the reflection registry.
void RegisterPauseMenuTypes();

// Closes the pause menu (heard by the menu; nothing in the client raises it).
class PauseMenuClosedEvent : public EventManager<PauseMenuClosedEvent> {};

class PauseMenuHUD : public engine::Component {
public:
    static constexpr const char* kUnselectGame = "UnselectGame";
    static constexpr const char* kMissingControlError =
        "MAKE SURE TO CHECK YOUR STARTUP SCENE FOR ANY STRAGGLING MANAGERS.";
    // The confirmation's word keys: a party member who is not its host, everybody else.
    static constexpr int32_t kLeavePartyKey = 358;
    static constexpr int32_t kLeaveMatchKey = 359;

    engine::Ref<GameplayUIManager> _uiManager;
    engine::Ref<engine::Button> backButton;
    engine::Ref<engine::Button> leaveButton;
    engine::Ref<engine::Button> scoreboardButton;
    engine::Ref<engine::GameObject> scoreboardSingleUI;
    engine::Ref<engine::Transform> scoreboardContentSingle;
    engine::Ref<engine::GameObject> scoreboardDoubleUI;
    engine::Ref<engine::Transform> scoreboardContentDoubleRed;
    engine::Ref<engine::Transform> scoreboardContentDoubleBlue;
    // The menu package loaded after leaving (none: the game mode's menu scene).
    std::shared_ptr<PackagedLevel> menuScene;
    StartLoadingScenesEvent startLoadingScenesEvent;

    // The HUD manager (the scene's when the field is empty).
    GameplayUIManager* gameplayUIManager();
    // The mode overlay's scoreboard, or none.
    IScoreboard* overlayScoreboard();

    // Wires "UnselectGame", the buttons and the global listeners (once).
    void Initialize();
    // Toggles the menu.
    void OpenMenu(const InputEventData& data = std::nullopt);
    void Close();
    // Asks whether to leave; confirming leaves (the party first, for a non-host member), then
    // loads the menu package.
    void LeaveMatch();
    void Respawn();
    void PauseMenuClosed();
    void PauseMenuSettingsSelected(bool enable);
    // Scoreboard button: the in-game settings cleared, the scoreboard rendered.
    void ShowScoreboardPage();

    // Removes every listener the set-up added (the "UnselectGame" handler included); the HUD
    // manager calls it when it goes, as a menu that never showed gets no destruction hook.
    void Deinitialize();

    void OnEnable() override;
    void OnDestroy() override;
    bool initialized() const { return initialized_; }
    const char* typeName() const override { return "PauseMenuHUD"; }

private:
    // The control the menu's handler was added to (kept to remove it at teardown).
    InputControlButton* unselectGame_ = nullptr;
    bool initialized_ = false;
    bool tornDown_ = false;
};

}  // namespace quelmark::hud

#pragma once
// What the layers below the match HUD need of its scoreboard rows and what the HUD needs of the
// menus' yes/no window:
// - IScoreboardEntry: one scoreboard row; the after-match summary takes its rows from the pool
//   as this face and fills each with Render(player, colour). The HUD's row
//   (hud/screens/scoreboard_entry.hpp) implements it.
// - IInGameSettings: the in-game settings' clearing the pause menu's scoreboard button asks for.
// - IConfirmationWindows: the yes/no window (optionally with a text entry) the rows' friend
//   request and player report ask with. The menus register it; without it the rows log that no
//   window can be opened and do nothing else.

#include <functional>
#include <memory>
#include <string>

#include "core/entity.hpp"
#include "engine/services.hpp"

namespace quelmark {

class MatchPlayer;

class IScoreboardEntry : public Entity {
public:
    // Fills the row for the player; a non-empty colour replaces the white of another player's
    // name (the local player's row stays yellow).
    virtual void Render(const std::shared_ptr<MatchPlayer>& matchPlayer, const std::string& color) = 0;
    // The player the row shows, or none (never rendered, or reset since).
    virtual std::shared_ptr<MatchPlayer> shownPlayer() const = 0;
};

// A yes/no window to open. With useInput the question is a text entry titled inputTitle, and
// onConfirmInput receives the typed text; otherwise onConfirm runs. cache / duplicateCheck as
// the window manager takes them.
struct ConfirmationRequest {
    std::string description;
    bool useInput = false;
    std::string inputTitle;
    std::function<void()> onConfirm;
    std::function<void(const std::string&)> onConfirmInput;
    bool cache = false;
    bool duplicateCheck = false;
    bool blocking = false;
};

class IConfirmationWindows {
public:
    virtual ~IConfirmationWindows() = default;
    // Opens and shows the window; false when none could be opened.
    virtual bool ShowConfirmation(const ConfirmationRequest& request) = 0;
};

// The registered yes/no windows, or none.
inline IConfirmationWindows* ConfirmationWindows() { return engine::GetService<IConfirmationWindows>(); }

// What the pause menu asks of the in-game settings screen: clearing its shown category when the
// scoreboard page is chosen. The front end registers it; without it there is nothing to clear.
class IInGameSettings {
public:
    virtual ~IInGameSettings() = default;
    virtual void ClearTypeInstance() = 0;
};
inline void SettingsClearTypeInstance() {
    if (IInGameSettings* settings = engine::GetService<IInGameSettings>()) settings->ClearTypeInstance();
}

}  // namespace quelmark

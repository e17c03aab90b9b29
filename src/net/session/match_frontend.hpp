#pragma once
// What the game-server handling needs of the running game mode and its HUD, and of the
// front end's modal windows. The running game mode registers itself as the service while it
// lives (match/game_mode.hpp); without one, NoGameModeFrontend answers.

#include <functional>
#include <string>
#include <vector>

namespace quelmark {

// A simple modal window (title, text, one confirm button).
struct SimpleModal {
    std::string title;
    std::string text;
    std::string confirmText;
    bool caching = true;
    bool duplicateCheck = true;
    bool blocking = false;
};

class IMatchFrontend {
public:
    virtual ~IMatchFrontend() = default;
    // A game mode is running (its instance exists).
    virtual bool gameModeExists() const = 0;
    // The running game mode has its in-match HUD manager.
    virtual bool hudExists() const = 0;
    // The HUD's notice: shown for duration seconds, then completed runs (when given). With a
    // language key of 0 or more the HUD shows that key's localised text instead of text.
    virtual void ShowCustomInfo(const std::string& text, std::function<void()> completed, float duration,
                                int languageKey) = 0;
    // The match clock the HUD shows.
    virtual void SetHudTime(float seconds) = 0;
    // Opens a simple modal window.
    virtual void ShowSimpleModal(const SimpleModal& modal) = 0;
};

// The answer while no game mode runs: no game mode and no HUD; a modal opens the front end's
// simple modal window.
class NoGameModeFrontend : public IMatchFrontend {
public:
    bool gameModeExists() const override { return false; }
    bool hudExists() const override { return false; }
    // Without a HUD the notice is skipped and completed runs at once.
    void ShowCustomInfo(const std::string& text, std::function<void()> completed, float duration,
                        int languageKey) override;
    void SetHudTime(float) override {}
    void ShowSimpleModal(const SimpleModal& modal) override;
};

}  // namespace quelmark

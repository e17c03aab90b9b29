#pragma once
// What the game-server handling needs of the running game mode and its HUD, and of the
// front end's modal windows. The game modes and the HUD provide the real services; until
// then a recording stand-in answers.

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

// Records what it is asked. No game mode runs until gameMode is set; the HUD exists with
// the game mode unless hud is cleared.
class StandInMatchFrontend : public IMatchFrontend {
public:
    struct Notice {
        std::string text;
        std::function<void()> completed;
        float duration = 0;
        int languageKey = -1;
    };
    bool gameMode = false;
    bool hud = true;
    std::vector<Notice> notices;
    std::vector<SimpleModal> modals;
    std::vector<float> hudTimes;

    bool gameModeExists() const override { return gameMode; }
    bool hudExists() const override { return gameMode && hud; }
    void ShowCustomInfo(const std::string& text, std::function<void()> completed, float duration,
                        int languageKey) override {
        notices.push_back({text, std::move(completed), duration, languageKey});
    }
    void SetHudTime(float seconds) override { hudTimes.push_back(seconds); }
    void ShowSimpleModal(const SimpleModal& modal) override { modals.push_back(modal); }
};

}  // namespace quelmark

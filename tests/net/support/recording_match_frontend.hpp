#pragma once
// A recording stand-in for the running game mode and its HUD, as the network manager sees them.

#include <functional>
#include <string>
#include <vector>

#include "net/session/match_frontend.hpp"

namespace testing_support {

// No game mode runs until gameMode is set; the HUD exists with the game mode unless hud is cleared.
class RecordingMatchFrontend : public quelmark::IMatchFrontend {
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
    std::vector<quelmark::SimpleModal> modals;
    std::vector<float> hudTimes;

    bool gameModeExists() const override { return gameMode; }
    bool hudExists() const override { return gameMode && hud; }
    void ShowCustomInfo(const std::string& text, std::function<void()> completed, float duration,
                        int languageKey) override {
        notices.push_back({text, std::move(completed), duration, languageKey});
    }
    void SetHudTime(float seconds) override { hudTimes.push_back(seconds); }
    void ShowSimpleModal(const quelmark::SimpleModal& modal) override { modals.push_back(modal); }
};

}  // namespace testing_support

#pragma once
// The yes/no window the match HUD asks with (the scoreboard rows' friend request and report, the
// pause menu's leave), opened as the menus' confirmation window, and the in-game settings'
// clearing the pause menu asks for. Each is registered as its service for as long as the
// returned token lives.

#include "core/services/scoreboard_services.hpp"
#include "engine/services.hpp"

namespace quelmark::menus {

class MenuConfirmationWindows : public IConfirmationWindows {
public:
    bool ShowConfirmation(const ConfirmationRequest& request) override;
};

class MenuInGameSettings : public IInGameSettings {
public:
    void ClearTypeInstance() override;
};

engine::ServiceToken RegisterConfirmationWindows();
engine::ServiceToken RegisterInGameSettings();

}  // namespace quelmark::menus

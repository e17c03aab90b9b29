#include "hud/screens/pause_menu_hud.hpp"

#include "core/services/hud_services.hpp"
#include "hud/screens/scoreboard.hpp"

namespace quelmark::hud {

GameplayUIManager* PauseMenuHUD::gameplayUIManager() {
    if (!_uiManager) _uiManager = engine::Ref<GameplayUIManager>(GameplayUIManager::Find());
    return _uiManager.get();
}

IScoreboard* PauseMenuHUD::overlayScoreboard() { return nullptr; }
void PauseMenuHUD::Initialize() { initialized_ = true; }
void PauseMenuHUD::OpenMenu(const InputEventData& /*data*/) {}
void PauseMenuHUD::Close() {}
void PauseMenuHUD::LeaveMatch() {}
void PauseMenuHUD::Respawn() {}
void PauseMenuHUD::PauseMenuClosed() {}
void PauseMenuHUD::PauseMenuSettingsSelected(bool /*enable*/) {}
void PauseMenuHUD::ShowScoreboardPage() {}
void PauseMenuHUD::OnEnable() {}
void PauseMenuHUD::OnDestroy() { Teardown(); }
void PauseMenuHUD::Teardown() { tornDown_ = true; }

}  // namespace quelmark::hud

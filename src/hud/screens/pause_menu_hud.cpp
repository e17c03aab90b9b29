/*
 * Opens and closes the in-match pause menu and keeps the scoreboard, player state and touch
 * controls in step with it. Initialize hooks one input control, three buttons and three global
 * events to the handlers, and Deinitialize undoes this before the object goes. Enabling the object
 * draws the scoreboard and freezes the player; hiding it removes only the scoreboard, so each path
 * back to play must also restore the Default player state. Leaving the match goes through a
 * confirmation whose callback may run after the menu is gone.
 */
#include "hud/screens/pause_menu_hud.hpp"

#include <algorithm>

#include "core/services/hud_services.hpp"
#include "core/services/localization_services.hpp"
#include "core/services/mobile_hud_services.hpp"
#include "core/services/scoreboard_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "hud/input/controller_input_manager.hpp"
#include "hud/input/global_input_manager.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "hud/screens/scoreboard.hpp"
#include "match/game_mode.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/controller_handler.hpp"
#include "player/movement_controller.hpp"

namespace quelmark::hud {

namespace {
using ButtonListener = engine::Delegate<>;
using ToggledListener = PauseMenuSettingsToggledEvent::Listener;

// Prefers the handle the match UI holds directly and otherwise looks for the component on the
// mobile HUD object. Null means there is no touch HUD to update.
MobileHUDHandle* MobileHUDOf(GameplayUIManager* ui) {
    if (!ui) return nullptr;
    if (auto* match = dynamic_cast<MatchGameplayUIManager*>(ui))
        if (MobileHUDHandle* handle = match->mobileHUDHandle.get()) return handle;
    engine::GameObject* mobile = ui->mobileHUDEntity.get();
    return mobile ? mobile->GetComponent<MobileHUDHandle>() : nullptr;
}
}  // namespace

// Looks the manager up on first use and keeps it. While none is found, each call searches again,
// so callers must handle null.
GameplayUIManager* PauseMenuHUD::gameplayUIManager() {
    if (!_uiManager) _uiManager = engine::Ref<GameplayUIManager>(GameplayUIManager::Find());
    return _uiManager.get();
}

IScoreboard* PauseMenuHUD::overlayScoreboard() {
    auto* ui = dynamic_cast<MatchGameplayUIManager*>(gameplayUIManager());
    Entity* overlay = ui ? ui->overlayEntity.get() : nullptr;
    if (!overlay) return nullptr;
    // The argument true includes inactive children, so a scoreboard that is currently hidden is
    // still found.
    for (ScoreboardBase* board : overlay->gameObject().GetComponentsInChildren<ScoreboardBase>(true))
        if (board) return board;
    return nullptr;
}

void PauseMenuHUD::Initialize() {
    if (initialized_) return;
    // Set before the control is looked up, so a failed attempt is not repeated. Without the
    // control, no button or event is hooked either.
    initialized_ = true;
    GlobalInputManager* manager = GlobalInputManager::instance();
    ControllerInputManager* input = manager ? &manager->controllerInputManager : nullptr;
    auto* control = input ? input->GetInput<InputControlButton>(kUnselectGame) : nullptr;
    if (!control) {
        engine::Debug::LogError(kMissingControlError);
        return;
    }
    // Kept so that Deinitialize can remove the handler from this same control.
    unselectGame_ = control;
    control->performed += InputControlButtonEvent::Listener::Bind<&PauseMenuHUD::OpenMenu>(this);
    if (engine::Button* b = backButton.get()) b->onClick.AddListener(ButtonListener::Bind<&PauseMenuHUD::Close>(this));
    if (engine::Button* b = leaveButton.get()) b->onClick.AddListener(ButtonListener::Bind<&PauseMenuHUD::LeaveMatch>(this));
    if (engine::Button* b = scoreboardButton.get())
        b->onClick.AddListener(ButtonListener::Bind<&PauseMenuHUD::ShowScoreboardPage>(this));
    PauseMenuClosedEvent::AddGlobalListener(PauseMenuClosedEvent::Listener::Bind<&PauseMenuHUD::PauseMenuClosed>(this));
    // A scene load hides the menu through the plain closing step, which leaves the player state
    // and the mobile HUD alone.
    LoadingSceneEvent::AddGlobalListener(LoadingSceneEvent::Listener::Bind<&PauseMenuHUD::PauseMenuClosed>(this));
    PauseMenuSettingsToggledEvent::AddGlobalListener(ToggledListener::Bind<&PauseMenuHUD::PauseMenuSettingsSelected>(this));
}

void PauseMenuHUD::ShowScoreboardPage() {
    SettingsClearTypeInstance();
    if (IScoreboard* board = overlayScoreboard()) board->RenderScoreboardPauseMenu(this);
}

// Runs whenever the object becomes active, so opening the menu needs no separate call to draw the
// scoreboard or freeze the player.
void PauseMenuHUD::OnEnable() {
    engine::Component::OnEnable();
    if (IScoreboard* board = overlayScoreboard()) board->RenderScoreboardPauseMenu(this);
    player::PlayerState::SetPlayerState(player::PlayerStates::Frozen);
}

// One control works as a toggle: when the menu is already active, the same press closes it.
// Opening also hides the mobile HUD, which Close or Respawn brings back.
void PauseMenuHUD::OpenMenu(const InputEventData& /*data*/) {
    if (gameObject().activeSelf()) {
        Close();
        return;
    }
    gameObject().SetActive(true);
    if (GameplayUIManager* ui = gameplayUIManager())
        if (engine::GameObject* mobile = ui->mobileHUDEntity.get()) mobile->SetActive(false);
}

void PauseMenuHUD::Close() {
    PauseMenuClosed();
    player::PlayerState::SetPlayerState(player::PlayerStates::Default);
    StormvaleNetwork* net = Net();
    const MatchPtr match = net ? net->currentMatch() : MatchPtr{};
    // The touch controls return only while there is something to play. In other phases, or without
    // a match, the menu closes and the player state is reset, but the mobile HUD stays as it is.
    if (!match || (match->matchState != MatchState::PreparationPhase && match->matchState != MatchState::GamePhase)) return;
    GameplayUIManager* ui = gameplayUIManager();
    MobileHUDHandle* handle = MobileHUDOf(ui);
    engine::GameObject* mobile = ui ? ui->mobileHUDEntity.get() : nullptr;
    if (!handle && !mobile) return;
    if (mobile) mobile->SetActive(true);
    if (handle)
        handle->UpdateHUDCategory(handle->shownCategory(), handle->shownSide(), HudButtonMode::Play,
                                  player::ControllerHandler::currentController());
}

// The closing step shared by the buttons and the global events. It leaves the player state alone,
// so callers that return to play set that themselves.
void PauseMenuHUD::PauseMenuClosed() {
    gameObject().SetActive(false);
    if (IScoreboard* board = overlayScoreboard()) board->DisableScoreboardPauseMenu(this);
}

// Settings and scoreboard take turns: turning settings on removes the scoreboard, turning them off
// draws it again.
void PauseMenuHUD::PauseMenuSettingsSelected(bool enable) {
    IScoreboard* board = overlayScoreboard();
    if (!board) return;
    if (enable) board->DisableScoreboardPauseMenu(this);
    else board->RenderScoreboardPauseMenu(this);
}

void PauseMenuHUD::LeaveMatch() {
    StormvaleNetwork* net = Net();
    // True only for a non-host in a party that is not empty. A host, or a player without a party,
    // gets the plain leave-match question.
    const bool partyMember = net && net->party && !net->party->IsEmpty() && !net->party->IsHost();
    ConfirmationRequest request;
    request.cache = true;
    request.duplicateCheck = true;
    request.description = Localization::QuickFetch(partyMember ? kLeavePartyKey : kLeaveMatchKey);
    // The callback runs later, when the menu may already be destroyed, so it holds a checked
    // reference instead of this. The party answer is captured as well, so the action matches the
    // question the player saw.
    engine::Ref<PauseMenuHUD> self(this);
    request.onConfirm = [self, partyMember] {
        StormvaleNetwork* n = Net();
        // The order is party first, then the player state, then the menu scene, and the match
        // last. The state reset and LeaveMatch run even if the menu has gone; only the scene
        // request needs it.
        if (partyMember && n) n->LeaveParty();
        player::PlayerState::SetPlayerState(player::PlayerStates::Default);
        if (PauseMenuHUD* menu = self.get()) {
            std::shared_ptr<PackagedLevel> scene = menu->menuScene;
            // The menu's own scene takes precedence over the game mode's. With neither, the event
            // is sent with null.
            if (!scene)
                if (match::GameMode* mode = match::GameMode::instance()) scene = mode->MenuScene;
            menu->startLoadingScenesEvent.Invoke(scene.get());
        }
        StormvaleNetwork::LeaveMatch(false, false);
    };
    IConfirmationWindows* windows = ConfirmationWindows();
    if (!windows || !windows->ShowConfirmation(request))
        engine::Debug::LogError("(PauseMenuHUD) No confirmation window to ask with");
}

// The menu closes and the player is unfrozen even without a network session; only the respawn
// request itself is then replaced by a log entry.
void PauseMenuHUD::Respawn() {
    if (StormvaleNetwork* net = Net()) net->Suicide();
    else engine::Debug::LogError("You aren't connected to the server!");
    PauseMenuClosed();
    player::PlayerState::SetPlayerState(player::PlayerStates::Default);
    GameplayUIManager* ui = gameplayUIManager();
    MobileHUDHandle* handle = MobileHUDOf(ui);
    if (!handle) return;
    // ui needs no check here, because MobileHUDOf returns null for a null manager and that case
    // has already left.
    if (engine::GameObject* mobile = ui->mobileHUDEntity.get(); mobile && !mobile->activeInHierarchy()) mobile->SetActive(true);
    // Resets the category to NotBuildIn, where Close would keep the one on show, since the player
    // starts afresh.
    handle->UpdateHUDCategory(StreamObjectType::NotBuildIn, handle->shownSide(), HudButtonMode::Play, nullptr);
}

void PauseMenuHUD::OnDestroy() {
    // Unhook while this object is still whole, before the base class tears down its part.
    Deinitialize();
    engine::Component::OnDestroy();
}

void PauseMenuHUD::Deinitialize() {
    // Lets an explicit call be followed by OnDestroy without removing anything twice.
    if (tornDown_) return;
    tornDown_ = true;
    // Clears the whole listener list of each button, including any that were added from elsewhere.
    if (engine::Button* b = backButton.get()) b->onClick.RemoveAllListeners();
    if (engine::Button* b = leaveButton.get()) b->onClick.RemoveAllListeners();
    if (engine::Button* b = scoreboardButton.get()) b->onClick.RemoveAllListeners();
    // The delegates are bound anew, so removal relies on matching method and object; each must
    // name the same handler that Initialize added.
    PauseMenuClosedEvent::RemoveGlobalListener(PauseMenuClosedEvent::Listener::Bind<&PauseMenuHUD::PauseMenuClosed>(this));
    LoadingSceneEvent::RemoveGlobalListener(LoadingSceneEvent::Listener::Bind<&PauseMenuHUD::PauseMenuClosed>(this));
    PauseMenuSettingsToggledEvent::RemoveGlobalListener(
        ToggledListener::Bind<&PauseMenuHUD::PauseMenuSettingsSelected>(this));
    // The control belongs to the persistent global inputs: the handler must not outlive the
    // match scene.
    // (Only while the control is still registered: a control that has gone is not touched.)
    if (unselectGame_ && GlobalInputManager::hasInstance())
        if (ControllerInputManager* input = GlobalInputManager::input()) {
            const auto& list = input->inputs;
            // The stored pointer is only compared with the registered ones here; it is
            // dereferenced after a match is found.
            if (std::find(list.begin(), list.end(), static_cast<InputControl*>(unselectGame_)) != list.end())
                unselectGame_->performed -= InputControlButtonEvent::Listener::Bind<&PauseMenuHUD::OpenMenu>(this);
        }
    unselectGame_ = nullptr;
}

}  // namespace quelmark::hud

using QmHudPauseMenu = quelmark::hud::PauseMenuHUD;
// Lists the buttons and the containers for single and two-team scoreboards, under the same names
// as the members.
QM_REFLECT(QmHudPauseMenu) {
    using P = quelmark::hud::PauseMenuHUD;
    engine::reflect::Type<P>("PauseMenuHUD")
        .Base<engine::Component>()
        .Field("backButton", &P::backButton)
        .Field("leaveButton", &P::leaveButton)
        .Field("scoreboardButton", &P::scoreboardButton)
        .Field("scoreboardSingleUI", &P::scoreboardSingleUI)
        .Field("scoreboardContentSingle", &P::scoreboardContentSingle)
        .Field("scoreboardDoubleUI", &P::scoreboardDoubleUI)
        .Field("scoreboardContentDoubleRed", &P::scoreboardContentDoubleRed)
        .Field("scoreboardContentDoubleBlue", &P::scoreboardContentDoubleBlue);
}

void quelmark::hud::RegisterPauseMenuTypes() { QmReflect_QmHudPauseMenu(); }

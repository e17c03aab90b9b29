/*
 * Runs the overlay a spectating player sees, driven by three global controller events and by the
 * match callbacks. Initialize must come first: it subscribes to the events and leaves the object
 * inactive, and OnEnable and OnDisable do no overlay work until then. OnControllerChanged decides
 * whether the overlay is hidden or shown; activation goes through OnEnable, which builds the
 * teammate entries, and deactivation through OnDisable, which drops them. The other handlers keep
 * cachedPlayerItems and the environment button current, and CleanUp undoes the subscriptions once.
 */
#include "hud/screens/spectating_manager.hpp"

#include <algorithm>

#include "core/pooling.hpp"
#include "core/services/hud_services.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/rich_text.hpp"
#include "hud/screens/item_icons.hpp"
#include "match/game_mode.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/controller_handler.hpp"
#include "player/drone_controller.hpp"
#include "player/security_camera_controller.hpp"

namespace quelmark::hud {
namespace {

using ControllerDelegate = engine::Delegate<IController*>;

// A function-local static is built on first use, so it doesn't depend on the initialisation order
// of other source files.
engine::Ref<SpectatingManager>& Instance() {
    static engine::Ref<SpectatingManager> instance;
    return instance;
}

}  // namespace

SpectatingManager* SpectatingManager::instance() { return Instance().get(); }

void SpectatingManager::Awake() { TakeAuthoredData(); }

// The network notifications and the authored sprites and entry identity; run by whichever
// comes first of the creation hook and Initialize (an overlay made under an inactive HUD root
// is initialised before its creation hook runs).
void SpectatingManager::TakeAuthoredData() {
    // Awake and Initialize both come here, so the flag keeps the base class's Awake and the
    // loading to one run.
    if (awake_) return;
    awake_ = true;
    NetworkStaticBehaviour::Awake();
    // A sprite already set for a side wins over its asset. One that fails to load leaves no map
    // entry, and ValidateEnvironmentButton then gives the image a null sprite.
    for (const auto& [side, asset] : iconsForEnvironmentControllerAssets)
        if (!iconsForEnvironmentController.count(side))
            if (auto sprite = LoadSprite(asset)) iconsForEnvironmentController[side] = std::move(sprite);
    if (!playerItem && !playerItemAsset.empty())
        playerItem = LoadAuthoredIdentity(playerItemAsset, "SpectatingManager", "player item");
}

// The listeners are global and stay in place while the object is inactive, which matters because
// OnControllerChanged is what activates it. If another overlay is initialised later, it replaces
// this one as the registered instance.
void SpectatingManager::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    TakeAuthoredData();
    Instance() = engine::Ref<SpectatingManager>(this);
    ChangeUIForController::AddGlobalListener(ControllerDelegate::Bind<&SpectatingManager::OnControllerChanged>(this));
    RegisterControllerEvent::AddGlobalListener(ControllerDelegate::Bind<&SpectatingManager::OnControllerRegistered>(this));
    UnregisterControllerEvent::AddGlobalListener(
        ControllerDelegate::Bind<&SpectatingManager::OnControllerUnregistered>(this));
    gameObject().SetActive(false);
}

bool SpectatingManager::shown() const { return gameObject().activeSelf(); }

bool SpectatingManager::environmentButtonShown() const {
    const engine::Button* button = switchToEnvironmentControllerButton.get();
    return button && button->gameObject().activeSelf();
}

void SpectatingManager::Hide() {
    if (shown()) gameObject().SetActive(false);
}

// Leaves the overlay as it is when there is no match, no local player, or one who isn't
// spectating. Otherwise the change either hides it or shows it with at most one panel. A null
// controller can still show it, with no panel and an empty name.
void SpectatingManager::OnControllerChanged(IController* c) {
    const MatchPlayerPtr local = localPlayer();
    Match* m = match();
    if (!local || !local->spectating || !m) return;
    const MatchState state = m->matchState;
    bool ignored = state == MatchState::WaitingForPlayersToBeReadyInMatchPhase || state == MatchState::RoundEndedPhase ||
                   state == MatchState::MatchEndedPhase || (c && c->canBeControlledWhileSpectating());
    if (!ignored && c)
        if (match::GameMode* mode = match::GameMode::instance()) {
            const auto& kinds = mode->controllersToIgnoreInterface;
            ignored = std::find(kinds.begin(), kinds.end(), c->objectType()) != kinds.end();
        }
    if (ignored) {
        Hide();
        return;
    }
    // The panels go off first, so that the one activated at the end is the only one left on.
    // Activating only a hidden overlay keeps OnEnable from running again and adding the teammates
    // twice.
    DeactivatePanels();
    if (!shown()) gameObject().SetActive(true);
    if (GameplayUIManager* hud = GameplayUIManager::Find()) hud->ResetFX();
    RefreshEntries();
    engine::Text* name = playerNameText.get();
    auto it = c ? controllerPanels.find(c->objectType()) : controllerPanels.end();
    ControllerSpectateUI<>* panel = it != controllerPanels.end() ? it->second.get() : nullptr;
    if (!panel) {
        if (name) name->text.clear();
        return;
    }
    if (name) {
        MatchPlayerPtr current;
        auto* networked = dynamic_cast<INetworkedController*>(c);
        name->text = networked && networked->TryGetCurrentPlayer(current) && current
                         ? engine::EscapeMarkup(current->playerName)
                         : std::string();
        name->SetAllDirty();
    }
    panel->gameObject().SetActive(true);
}

// OnDisable has emptied the list, so the strip is rebuilt from the match's current players: same
// side as the local player, the local player left out.
void SpectatingManager::OnEnable() {
    NetworkStaticBehaviour::OnEnable();
    if (!initialized_) return;
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    const MatchPlayerPtr local = localPlayer();
    if (Match* m = match(); m && local)
        for (const MatchPlayerPtr& p : m->players)
            if (p && p->playerID != local->playerID && p->side == local->side) AddEntry(p);
    ValidateEnvironmentButton();
}

void SpectatingManager::AddEntry(const MatchPlayerPtr& player) {
    if (!playerItem) return;
    auto* entry = PoolingManager::GetFromPool<PlayerSpectationAvatar>(playerItem, playerContent.get());
    if (!entry) return;
    entry->SetPlayer(player);
    cachedPlayerItems.push_back(engine::Ref<PlayerSpectationAvatar>(entry));
}

// Entries are deactivated rather than destroyed, and the list is emptied so that the next OnEnable
// starts afresh. The base call runs even before Initialize.
void SpectatingManager::OnDisable() {
    if (initialized_) {
        DeactivatePanels();
        for (const auto& ref : cachedPlayerItems)
            if (PlayerSpectationAvatar* entry = ref.get()) entry->gameObject().SetActive(false);
        cachedPlayerItems.clear();
        ClearEnvironmentButton();
    }
    NetworkStaticBehaviour::OnDisable();
}

void SpectatingManager::DeactivatePanels() {
    for (const auto& [kind, ref] : controllerPanels) {
        ControllerSpectateUI<>* panel = ref.get();
        if (!panel) {
            engine::Debug::LogError(kMissingPanelError);
            continue;
        }
        if (panel->gameObject().activeSelf()) panel->gameObject().SetActive(false);
    }
}

void SpectatingManager::RefreshEntries() {
    for (const auto& ref : cachedPlayerItems)
        if (PlayerSpectationAvatar* entry = ref.get()) entry->UpdateInfo();
}

void SpectatingManager::ClearEnvironmentButton() {
    if (engine::Button* button = switchToEnvironmentControllerButton.get()) {
        button->gameObject().SetActive(false);
        button->onClick.RemoveAllListeners();
    }
}

// Picks the first candidate for the local side and binds the button to it. Defenders get the first
// security camera without further check. Attackers get the first drone whose view has a current
// player on their side, so a drone without a player is passed over. With no candidate the button
// is cleared.
void SpectatingManager::ValidateEnvironmentButton() {
    const MatchPlayerPtr local = localPlayer();
    const PlayerSide side = local ? local->side : PlayerSide::None;
    IController* first = nullptr;
    if (side == PlayerSide::Defender) {
        auto cameras = player::ControllerHandler::GetControllers<player::SecurityCameraController>();
        if (!cameras.empty()) first = cameras.front();
    } else if (side == PlayerSide::Attacker) {
        auto drones = player::ControllerHandler::GetControllers<player::DroneController>(
            [side](player::DroneController& drone) {
                NetworkView* view = drone.view();
                return view && view->currentPlayer() && view->currentPlayer()->side == side;
            });
        if (!drones.empty()) first = drones.front();
    }
    engine::Button* button = switchToEnvironmentControllerButton.get();
    if (!first) {
        ClearEnvironmentButton();
        return;
    }
    if (!button) return;
    button->gameObject().SetActive(true);
    if (engine::Image* image = switchToEnvironmentControllerImage.get()) {
        auto it = iconsForEnvironmentController.find(side);
        image->sprite = it != iconsForEnvironmentController.end() ? it->second : nullptr;
        image->SetAllDirty();
    }
    // Without this, each validation would add another listener and one click would try the old
    // targets too.
    button->onClick.RemoveAllListeners();
    // The click can come long after this call, so the lambda keeps references and checks both
    // again. Hide runs whatever the switch returns, and even when the target is gone.
    ControllerRef target(first);
    engine::Ref<SpectatingManager> self(this);
    button->onClick.AddListener(engine::Delegate<>([target, self] {
        if (IController* c = target.get()) player::ControllerHandler::TrySwitchController(c, false, false);
        if (SpectatingManager* overlay = self.get()) overlay->Hide();
    }));
}

// A null controller is logged but doesn't stop the refresh; the cast further down then yields
// null, so no switch is tried.
void SpectatingManager::OnControllerRegistered(IController* c) {
    if (!player::ControllerHandler::hasInstance()) {
        engine::Debug::LogError(kNoInstanceError);
        return;
    }
    if (!c) engine::Debug::LogError(kNoControllerError);
    RefreshEntries();
    const MatchPlayerPtr local = localPlayer();
    if (!local) {
        engine::Debug::LogError(kMissingLocalPlayerError);
        return;
    }
    if (!shown() || !local->spectating) return;
    ValidateEnvironmentButton();
    // With no current controller there is no view to watch, so the newly registered networked one
    // is tried.
    if (dynamic_cast<INetworkedController*>(c) && !player::ControllerHandler::currentController())
        player::ControllerHandler::TrySwitchController(c, true, false);
}

void SpectatingManager::OnControllerUnregistered(IController* /*c*/) {
    if (!player::ControllerHandler::hasInstance()) {
        engine::Debug::LogError(kNoInstanceError);
        return;
    }
    const MatchPlayerPtr local = localPlayer();
    if (local && shown() && local->spectating) ValidateEnvironmentButton();
}

// Nothing is added while hidden, as OnEnable reads the players from the match when the overlay
// next shows.
void SpectatingManager::OnNewPlayerJoinedMatch(const MatchPlayerPtr& player) {
    const MatchPlayerPtr local = localPlayer();
    if (player && local && player->side == local->side && shown()) AddEntry(player);
}

void SpectatingManager::OnOldPlayerLeftMatch(const MatchPlayerPtr& player) {
    if (!player || !shown()) return;
    for (auto it = cachedPlayerItems.begin(); it != cachedPlayerItems.end(); ++it) {
        PlayerSpectationAvatar* entry = it->get();
        if (!entry || !entry->player || entry->player->playerID != player->playerID) continue;
        // The erase invalidates the iterator, so the entry is fetched before it and the loop ends
        // right after.
        cachedPlayerItems.erase(it);
        entry->gameObject().SetActive(false);
        return;
    }
}

void SpectatingManager::OnPlayerDied(const MatchPlayerPtr& victim, const MatchPlayerPtr& /*offender*/,
                                     const std::string& /*weaponID*/, engine::Vector3 /*originPos*/) {
    if (!victim) return;
    for (const auto& ref : cachedPlayerItems)
        if (PlayerSpectationAvatar* entry = ref.get())
            if (entry->player && entry->player->playerID == victim->playerID) entry->DeadLook();
}

// OnControllerChanged refuses the same two states, so a change of view during them doesn't bring
// the overlay back.
void SpectatingManager::OnMatchStateChanged(MatchState /*oldState*/, MatchState newState, const NetworkHashtable& /*data*/) {
    if (newState == MatchState::RoundEndedPhase || newState == MatchState::MatchEndedPhase) Hide();
}

// Doesn't destroy the object itself. When OnDestroy follows, cleanedUp_ makes its CleanUp call
// return at once.
void SpectatingManager::ForceDestroy() {
    engine::Debug::Log(kForceDestroyLine);
    CleanUp();
}

void SpectatingManager::CleanUp() {
    if (cleanedUp_) return;
    cleanedUp_ = true;
    engine::Debug::Log(kDestroyLine);
    NetworkStaticBehaviour::OnDestroy();
    // Binds the same methods to the same object as Initialize did, so that the removals name the
    // listeners it added.
    ChangeUIForController::RemoveGlobalListener(ControllerDelegate::Bind<&SpectatingManager::OnControllerChanged>(this));
    RegisterControllerEvent::RemoveGlobalListener(
        ControllerDelegate::Bind<&SpectatingManager::OnControllerRegistered>(this));
    UnregisterControllerEvent::RemoveGlobalListener(
        ControllerDelegate::Bind<&SpectatingManager::OnControllerUnregistered>(this));
    // An overlay initialised later may have taken the slot, and it must stay registered when this
    // one goes.
    if (Instance().get() == this) Instance() = {};
}

void SpectatingManager::OnDestroy() { CleanUp(); }

}  // namespace quelmark::hud

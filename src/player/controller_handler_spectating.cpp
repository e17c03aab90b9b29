// The registry's spectating: choosing whom to watch, watching a chosen player, following the
// watched player from one controllable to the next, and the "Spectate" toggle.

#include "engine/time.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/controller_handler.hpp"
#include "player/controller_lookup.hpp"
#include "player/networked_controller.hpp"

namespace quelmark::player {

namespace {

StormvaleNetwork* Network() { return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr; }

const Match* CurrentMatch() {
    StormvaleNetwork* net = Network();
    return net ? net->currentMatch().get() : nullptr;
}

// What a watched player is seen through: its first active, in-use networked controllable,
// bots' views included. The looks repeated every frame of a hand-over are quiet.
INetworkedController* Watchable(const MatchPlayer& player, LookupMiss miss = LookupMiss::Logged) {
    return GetController<INetworkedController>(player, false, true, miss);
}

void AskGameModeToPick() {
    auto* mode = engine::FindService<IControllableGameMode>();
    if (mode && *mode) (*mode)->HandleSpectating();
}

}  // namespace

bool ControllerHandler::TrySpectating(std::shared_ptr<MatchPlayer>* playerSpectated) {
    if (playerSpectated) playerSpectated->reset();
    const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    const Match* match = CurrentMatch();
    if (!local || !match) return false;
    if (!local->spectating) local->UpdateSpectating(true);
    // Only the first candidate is tried.
    MatchPlayerPtr candidate;
    for (const MatchPlayerPtr& p : match->players) {
        if (p && !p->spectating && p->side == local->side) {
            candidate = p;
            break;
        }
    }
    if (!candidate) return false;
    INetworkedController* watchable = Watchable(*candidate);
    if (!watchable || !TrySwitchController(watchable, true, false)) return false;
    if (ControllerHandler* h = Live()) h->currentlySpectatedPlayer = candidate;
    if (playerSpectated) *playerSpectated = candidate;
    return true;
}

bool ControllerHandler::TrySpectating(const std::shared_ptr<MatchPlayer>& player) {
    if (!player) return false;
    INetworkedController* watchable = Watchable(*player);
    if (!watchable || !TrySwitchController(watchable, true, false)) return false;
    if (ControllerHandler* h = Live()) h->currentlySpectatedPlayer = player;
    return true;
}

void ControllerHandler::TrySpectating(const std::shared_ptr<MatchPlayer>& player, INetworkedController* oldController) {
    ControllerHandler* h = Live();
    if (!h) return;
    if (h->swapControllerInSpectatingRoutine.running()) h->StopRoutine(h->swapControllerInSpectatingRoutine);
    h->swapControllerInSpectatingRoutine =
        h->StartRoutine(h->AcceptNewControllerToSpectate(player, static_cast<IController*>(oldController)));
}

engine::Routine ControllerHandler::AcceptNewControllerToSpectate(std::shared_ptr<MatchPlayer> playerToSpectate,
                                                                 ControllerRef oldController) {
    // The old controllable by identity: it may be gone by the time the player moves on.
    const IController* old = oldController.get();
    INetworkedController* found = nullptr;
    float t = 0;
    LookupMiss miss = LookupMiss::Logged;  // the first look says when it misses, the others not
    while (t <= kSpectateHandOverSeconds) {
        found = playerToSpectate ? Watchable(*playerToSpectate, miss) : nullptr;
        miss = LookupMiss::Quiet;
        if (found && static_cast<IController*>(found) != old) break;
        found = nullptr;
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
    }
    if (t >= kSpectateHandOverSeconds || !found) {
        AskGameModeToPick();
        co_return;
    }
    if (!TrySwitchController(found, true, false)) AskGameModeToPick();
    swapControllerInSpectatingRoutine = engine::RoutineHandle();
}

void ControllerHandler::OnSpectateToggle() {
    const Match* match = CurrentMatch();
    const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    if (!match || !local) return;
    if (local->spectating) {
        INetworkedController* own = GetController<INetworkedController>(*local, true, true);
        if (!own) return;
        local->UpdateSpectating(false);
        TrySwitchController(own, false, false);
        return;
    }
    local->UpdateSpectating(true);
    AskGameModeToPick();
}

}  // namespace quelmark::player

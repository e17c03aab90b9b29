/*
 * Keeps one crosshair state for the whole program: the last enabled logic, the last visibility
 * asked for and the call counts. Guns change it through static calls, which reach a logic only
 * while one is enabled.
 */
#include "core/services/held_item_fx_services.hpp"

namespace quelmark {

namespace {
struct CrosshairState {
    engine::Ref<CrosshairLogic> current;
    std::optional<bool> shown;
    int shows = 0, hides = 0;
};
CrosshairState& Crosshair() {
    static CrosshairState s;
    return s;
}
}  // namespace

void CrosshairLogic::Switch(bool visible) {
    CrosshairState& s = Crosshair();
    s.shown = visible;
    ++(visible ? s.shows : s.hides);
    if (CrosshairLogic* logic = s.current.get()) logic->SetCrosshairVisible(visible);
}

void CrosshairLogic::ShowCrosshair() { Switch(true); }
void CrosshairLogic::HideCrosshair() { Switch(false); }
std::optional<bool> CrosshairLogic::shown() { return Crosshair().shown; }
int CrosshairLogic::showCalls() { return Crosshair().shows; }
int CrosshairLogic::hideCalls() { return Crosshair().hides; }
void CrosshairLogic::Reset() { Crosshair() = CrosshairState{}; }

// The last state asked for is not replayed to a newly enabled logic.
void CrosshairLogic::OnEnable() { Crosshair().current = this; }
void CrosshairLogic::OnDisable() {
    // With A enabled, then B, disabling A leaves B current.
    if (Crosshair().current.get() == this) Crosshair().current.reset();
}

}  // namespace quelmark


#include "core/services/held_item_fx_services.hpp"

#include "engine/reflect.hpp"
#include "engine/transform.hpp"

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
void Switch(bool visible) {
    CrosshairState& s = Crosshair();
    s.shown = visible;
    ++(visible ? s.shows : s.hides);
    if (CrosshairLogic* logic = s.current.get()) {
        engine::GameObject* target = logic->crosshair ? logic->crosshair.get() : &logic->gameObject();
        if (target != &logic->gameObject()) target->SetActive(visible);
    }
}
}  // namespace

void CrosshairLogic::ShowCrosshair() { Switch(true); }
void CrosshairLogic::HideCrosshair() { Switch(false); }
std::optional<bool> CrosshairLogic::shown() { return Crosshair().shown; }
int CrosshairLogic::showCalls() { return Crosshair().shows; }
int CrosshairLogic::hideCalls() { return Crosshair().hides; }
void CrosshairLogic::Reset() { Crosshair() = CrosshairState{}; }

void CrosshairLogic::OnEnable() { Crosshair().current = this; }
void CrosshairLogic::OnDisable() {
    if (Crosshair().current.get() == this) Crosshair().current.reset();
}

}  // namespace quelmark

using QmCrosshairLogic = quelmark::CrosshairLogic;
QM_REFLECT(QmCrosshairLogic) {
    engine::reflect::Type<quelmark::CrosshairLogic>("CrosshairLogic")
        .Base<engine::Component>()
        .Field("crosshair", &quelmark::CrosshairLogic::crosshair);
}

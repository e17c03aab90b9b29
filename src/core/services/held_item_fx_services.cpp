#include "core/services/held_item_fx_services.hpp"

#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark {

void UseableAudioHandler::PlayAudio(const std::string& event, bool playOcclusion, bool isOneshot, bool spatialize) {
    ++playCalls_;
    lastEvent_ = event;
    lastOcclusion_ = playOcclusion;
    lastOneshot_ = isOneshot;
    lastSpatialize_ = spatialize;
    if (event.empty()) return;
    platform::IAudioService& audio = platform::Audio();
    // A loop of the same event goes on; anything else starts again.
    if (playing_ && looping_ && !isOneshot && event == playingEvent_ && audio.IsValid(instance_)) return;
    if (audio.IsValid(instance_)) {
        audio.Stop(instance_, platform::StopMode::Immediate);
        audio.Release(instance_);
    }
    instance_ = audio.CreateInstance(event);
    playingEvent_ = event;
    playing_ = true;
    looping_ = !isOneshot;
    if (!audio.IsValid(instance_)) return;
    if (spatialize) audio.AttachInstanceToTransform(instance_, &transform());
    audio.Start(instance_);
}

void UseableAudioHandler::StopAudio() {
    if (!playing_) return;
    ++stopCalls_;
    playing_ = false;
    looping_ = false;
    platform::IAudioService& audio = platform::Audio();
    if (audio.IsValid(instance_)) {
        audio.Stop(instance_, platform::StopMode::AllowFadeout);
        audio.Release(instance_);
    }
    instance_ = {};
}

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

using QmUseableAudioHandler = quelmark::UseableAudioHandler;
QM_REFLECT(QmUseableAudioHandler) {
    engine::reflect::Type<quelmark::UseableAudioHandler>("UseableAudioHandler").Base<engine::Component>();
}
using QmCrosshairLogic = quelmark::CrosshairLogic;
QM_REFLECT(QmCrosshairLogic) {
    engine::reflect::Type<quelmark::CrosshairLogic>("CrosshairLogic")
        .Base<engine::Component>()
        .Field("crosshair", &quelmark::CrosshairLogic::crosshair);
}

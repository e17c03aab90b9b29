/*
 * Ties scene objects to the installed audio service. Enabled listeners sit in one shared list
 * whose last usable entry is the one heard through; the audio update and the rooms both ask for
 * it. An emitter owns at most one instance handle, which it creates on Play and gives up on Stop.
 * Rooms compare the listener's position with their box in LateUpdate. Each component's Awake makes
 * sure that the current runtime runs the audio update.
 */
#include "platform/audio_components.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace platform {

namespace {
// Enabled listeners in the order they were enabled.
std::vector<engine::Ref<StudioListener>>& Listeners() {
    static std::vector<engine::Ref<StudioListener>> list;
    return list;
}
}  // namespace

// ---------------------------------------------------------------- listener

StudioListener* StudioListener::Active() {
    auto& list = Listeners();
    // Looks from the back and drops entries that are destroyed or no longer active, so the
    // listener enabled before them takes over.
    while (!list.empty()) {
        if (StudioListener* l = list.back().get(); l && l->isActiveAndEnabled()) return l;
        list.pop_back();
    }
    return nullptr;
}

void StudioListener::Awake() { EnsureAudioUpdateHook(); }

void StudioListener::OnEnable() {
    auto& list = Listeners();
    // Removing the listener first keeps it in the list once and moves a re-enabled one to the end,
    // where Active looks first.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.emplace_back(this);
}

void StudioListener::OnDisable() {
    auto& list = Listeners();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// ---------------------------------------------------------------- emitter

void StudioEventEmitter::Play() {
    if (eventPath.empty()) return;
    IAudioService& audio = Audio();
    // A handle that is still valid is reused, so a second Play restarts the same instance instead
    // of layering another.
    if (!audio.IsValid(instance_)) instance_ = audio.CreateInstance(eventPath);
    if (!audio.IsValid(instance_)) return;
    // Parameters and position go in before Start, so the first audio update already computes gain
    // and pitch from them.
    for (const auto& p : parameters) audio.SetParameterByName(instance_, p.name, p.value);
    audio.Set3DAttributes(instance_, transform().position());
    audio.AttachInstanceToTransform(instance_, &transform());
    audio.Start(instance_);
}

void StudioEventEmitter::Stop() {
    IAudioService& audio = Audio();
    if (!audio.IsValid(instance_)) return;
    audio.Stop(instance_, allowFadeout ? StopMode::AllowFadeout : StopMode::Immediate);
    // After Release the service frees the instance when its fade ends. The handle is cleared at
    // once, so a Play during the fade creates a new instance.
    audio.Release(instance_);
    instance_ = {};
}

bool StudioEventEmitter::IsPlaying() const {
    PlaybackState s;
    // An instance that was started but not yet updated counts as playing, since only Stopped is
    // excluded. A dead handle gives an error result and so false.
    return Audio().GetPlaybackState(instance_, s) == AudioResult::Ok && s != PlaybackState::Stopped;
}

void StudioEventEmitter::SetParameter(const std::string& name, float value) {
    // The stored value is changed too, so the next Play applies it again. A name that is not in
    // the list reaches only the current instance.
    for (auto& p : parameters)
        if (p.name == name) p.value = value;
    Audio().SetParameterByName(instance_, name, value);
}

void StudioEventEmitter::SetParameter(ParameterId id, float value) { Audio().SetParameterByID(instance_, id, value); }

void StudioEventEmitter::Awake() { EnsureAudioUpdateHook(); }

void StudioEventEmitter::Start() {
    started_ = true;
    if (playEvent == EmitterGameEvent::ObjectStart) Play();
}

void StudioEventEmitter::OnEnable() {
    if (playEvent == EmitterGameEvent::ObjectEnable) Play();
}

void StudioEventEmitter::OnDisable() {
    if (stopEvent == EmitterGameEvent::ObjectDisable) Stop();
}

void StudioEventEmitter::OnDestroy() {
    // A destroyed emitter never keeps its sound alive, whatever its stop event.
    Stop();
}

// ---------------------------------------------------------------- room

bool ResonanceAudioRoom::Contains(const engine::Vector3& p) const {
    const engine::Vector3 c = transform().position();
    // Half the size on each side: with size.x = 4 and the centre at 10, x from 8 to 12 is inside.
    return std::abs(p.x - c.x) <= size.x * 0.5f && std::abs(p.y - c.y) <= size.y * 0.5f &&
           std::abs(p.z - c.z) <= size.z * 0.5f;
}

void ResonanceAudioRoom::Awake() { EnsureAudioUpdateHook(); }

// Forgetting the state makes the room fire again if the listener is still inside when it is
// re-enabled.
void ResonanceAudioRoom::OnDisable() { inside_ = false; }

void ResonanceAudioRoom::LateUpdate() {
    StudioListener* l = StudioListener::Active();
    const bool now = l && Contains(l->transform().position());
    const bool enteredNow = now && !inside_;
    // Stored before the notification goes out, so a handler that asks listenerInside() gets the
    // new state. Without an active listener the room counts as left.
    inside_ = now;
    if (enteredNow) entered.InvokeGuarded();
}

}  // namespace platform

using QmStudioListener = platform::StudioListener;
QM_REFLECT(QmStudioListener) {
    namespace r = engine::reflect;
    r::Type<platform::StudioListener>("StudioListener").Base<engine::Component>();
    r::Type<platform::EmitterParameter>("EmitterParameter")
        .Field("name", &platform::EmitterParameter::name)
        .Field("value", &platform::EmitterParameter::value);
    r::Type<platform::StudioEventEmitter>("StudioEventEmitter")
        .Base<engine::Component>()
        .Field("eventPath", &platform::StudioEventEmitter::eventPath)
        .Field("playEvent", &platform::StudioEventEmitter::playEvent)
        .Field("stopEvent", &platform::StudioEventEmitter::stopEvent)
        .Field("allowFadeout", &platform::StudioEventEmitter::allowFadeout)
        .Field("parameters", &platform::StudioEventEmitter::parameters);
    r::Type<platform::ResonanceAudioRoom>("ResonanceAudioRoom")
        .Base<engine::Component>()
        .Field("roomName", &platform::ResonanceAudioRoom::roomName)
        .Field("size", &platform::ResonanceAudioRoom::size)
        .Ignore("entered", &platform::ResonanceAudioRoom::entered);
}

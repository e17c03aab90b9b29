/*
 * Plays mapped sounds by name, as one-shots or as loops. Both AnimEvent forms resolve the name
 * through Mapped and do nothing without a path. One-shots block their own name in
 * currentRunningActions until a timer clears it, while loops keep their instance in instances for
 * the stop methods. Disabling the component ends both kinds of state.
 */
#include "core/audio/animation_event_audio_proxy.hpp"

#include <algorithm>

#include "core/audio/fmod_extensions.hpp"
#include "engine/reflect.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"

namespace quelmark {

// An entry with an empty path counts as not mapped. The pointer leads into eventMapping, so it
// must not be kept across a change of the map.
const std::string* AnimationEventAudioProxy::Mapped(const std::string& name) const {
    auto it = eventMapping.find(name);
    return it == eventMapping.end() || it->second.empty() ? nullptr : &it->second;
}

void AnimationEventAudioProxy::AnimEvent(const std::string& name) {
    const std::string* path = Mapped(name);
    if (!path) return;
    // With the default timeout of 0.5 s, events of one name at 0, 0.2 and 0.6 s play, do nothing
    // and play again.
    if (std::find(currentRunningActions.begin(), currentRunningActions.end(), name) != currentRunningActions.end())
        return;
    GlobalFmodEvent event;
    event.eventPath = *path;
    FmodExtensions::PlayOneShot(event, transform().position(), &transform());
    currentRunningActions.push_back(name);
    StartRoutine(TimeOut(name));
}

// Takes the name by value, because the routine outlives the caller's string.
engine::Routine AnimationEventAudioProxy::TimeOut(std::string name) {
    co_await engine::WaitSeconds{oneshotTimeout};
    auto it = std::find(currentRunningActions.begin(), currentRunningActions.end(), name);
    if (it != currentRunningActions.end()) currentRunningActions.erase(it);
}

void AnimationEventAudioProxy::AnimEvent(const std::string& name, bool /*loop*/) {
    const std::string* path = Mapped(name);
    if (!path) return;
    auto it = instances.find(name);
    if (it != instances.end()) {
        if (FmodExtensions::IsPlaying(it->second, true)) return;
        platform::Audio().Release(it->second);
        // Erased because emplace would keep an existing entry and not store the new instance.
        instances.erase(it);
    }
    GlobalFmodEvent event;
    event.eventPath = *path;
    instances.emplace(name, FmodExtensions::PlayLoopingAudio(event, transform().position(), &transform()));
    playingLoopedAudio = true;
}

// Leaves playingLoopedAudio set, so a later StopAllAudio still goes through the other loops.
void AnimationEventAudioProxy::StopAudio(const std::string& name) {
    auto it = instances.find(name);
    if (it == instances.end() || !FmodExtensions::IsPlaying(it->second, true)) return;
    FmodExtensions::StopLoopingAudioSafe(it->second, platform::StopMode::AllowFadeout);
    instances.erase(it);
}

void AnimationEventAudioProxy::StopAllAudio() {
    if (!playingLoopedAudio) return;
    for (auto& [name, instance] : instances)
        if (FmodExtensions::IsPlaying(instance, true)) FmodExtensions::StopLoopingAudioSafe(instance, platform::StopMode::AllowFadeout);
    instances.clear();
    playingLoopedAudio = false;
}

void AnimationEventAudioProxy::OnDisable() {
    StopAllAudio();
    currentRunningActions.clear();
    // Ends pending timers, so that an old one cannot unblock a name played again after the
    // component is re-enabled.
    StopAllRoutines();
}

}  // namespace quelmark

using QmAnimationEventAudioProxy = quelmark::AnimationEventAudioProxy;
QM_REFLECT(QmAnimationEventAudioProxy) {
    engine::reflect::Type<quelmark::AnimationEventAudioProxy>("AnimationEventAudioProxy")
        .Base<engine::Component>()
        .Field("oneshotTimeout", &quelmark::AnimationEventAudioProxy::oneshotTimeout)
        .Field("eventMapping", &quelmark::AnimationEventAudioProxy::eventMapping);
}

/*
 * Looks a sound name up in the authored table and plays the event path found there, either as a
 * one-shot or as a loop. Running loops are kept in loops_ under their sound name, which is how
 * StopAudio finds them again.
 */
#include "core/services/animation_audio_proxy.hpp"

#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark {

const std::string* AnimationEventAudioProxy::Mapped(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = events.find(name);
    return it == events.end() || it->second.empty() ? nullptr : &it->second;
}

void AnimationEventAudioProxy::AnimEvent(const std::string& name) {
    if (const std::string* path = Mapped(name)) platform::Audio().PlayOneShot(*path, transform().position());
}

void AnimationEventAudioProxy::AnimEvent(const std::string& name, bool loop) {
    if (!loop) {
        AnimEvent(name);
        return;
    }
    const std::string* path = Mapped(name);
    // A second start under the same name would leave an instance that emplace refuses to store, so
    // nothing could stop it later.
    if (!path || loops_.count(name)) return;
    platform::IAudioService& audio = platform::Audio();
    platform::EventInstance instance = audio.CreateInstance(*path);
    if (!audio.IsValid(instance)) return;
    audio.AttachInstanceToTransform(instance, &transform());
    audio.Start(instance);
    loops_.emplace(name, instance);
}

void AnimationEventAudioProxy::StopAudio(const std::string& name) {
    auto it = loops_.find(name);
    if (it == loops_.end()) return;
    platform::IAudioService& audio = platform::Audio();
    if (audio.IsValid(it->second)) {
        audio.Stop(it->second, platform::StopMode::AllowFadeout);
        audio.Release(it->second);
    }
    // The entry goes even when its instance is no longer valid, which lets the loop in
    // StopAllAudio end. That method passes the key stored in this entry, so name must not be read
    // after the erase.
    loops_.erase(it);
}

void AnimationEventAudioProxy::StopAllAudio() {
    while (!loops_.empty()) StopAudio(loops_.begin()->first);
}

}  // namespace quelmark

using QmAnimationEventAudioProxy = quelmark::AnimationEventAudioProxy;
QM_REFLECT(QmAnimationEventAudioProxy) {
    engine::reflect::Type<quelmark::AnimationEventAudioProxy>("AnimationEventAudioProxy")
        .Base<engine::Component>()
        .Field("events", &quelmark::AnimationEventAudioProxy::events);
}

/*
 * Runs a gun's fire sound as one audio instance driven by a routine. `PlayAudio` copies the event
 * into `cachedFmodEvent` and starts the routine, which creates `runningInstance` and keeps its
 * parameters current. `isPlaying` marks the sound as held: while it is set, further shots act on
 * the existing instance, and only `StopAudio` clears it. Parameters are addressed by their index
 * in the cached event's list.
 */
#include "core/audio/useable_audio_handler.hpp"

#include <array>

#include "core/audio/fmod_extensions.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark {

void UseableAudioHandler::Awake() {
    if (!weapon) weapon = gameObject().GetComponent<HeldItem>();
}

void UseableAudioHandler::PlayAudio(const std::string& eventPath, bool playOcclusion, bool isOneshot, bool spatialize) {
    // An empty path is still counted and recorded, but a sound already playing is left alone.
    if (eventPath.empty()) {
        ++playCalls_;
        lastEvent_.clear();
        return;
    }
    // The cached event is reused only when both path and parameter list match, which saves
    // building a new one for each repeated shot.
    if (cachedFmodEvent.eventPath != eventPath || cachedFmodEvent.parameters != fireParameters) {
        GlobalFmodEvent event;
        event.eventPath = eventPath;
        event.parameters = fireParameters;
        PlayAudio(event, playOcclusion, isOneshot, spatialize);
        return;
    }
    PlayAudio(cachedFmodEvent, playOcclusion, isOneshot, spatialize);
}

void UseableAudioHandler::PlayAudio(const GlobalFmodEvent& fmodEvent, bool playOcclusion, bool isOneshot,
                                    bool spatialize) {
    ++playCalls_;
    lastEvent_ = fmodEvent.eventPath;
    lastOcclusion_ = playOcclusion;
    lastOneshot_ = isOneshot;
    lastSpatialize_ = spatialize;
    platform::IAudioService& audio = platform::Audio();
    // While a sound is held, the event passed in is recorded for diagnostics but does not replace
    // the cached one.
    if (isPlaying) {
        if (isOneshot && audio.IsValid(runningInstance))
            audio.Start(runningInstance);
        else
            audio.KeyOff(runningInstance);
        return;
    }
    if (loopCoroutine.running()) return;
    isPlaying = true;
    // The routine reads the member, not the argument, because the argument may be a local of the
    // path overload that is gone once the routine resumes. The address test avoids copying the
    // cached event onto itself.
    if (&fmodEvent != &cachedFmodEvent) cachedFmodEvent = fmodEvent;
    loopCoroutine = StartRoutine(LoopRoutine(playOcclusion, isOneshot, spatialize));
}

void UseableAudioHandler::SetIndex(size_t index, float value) {
    platform::Audio().SetParameterByID(runningInstance, cachedFmodEvent.ParameterIdAt(index), value);
}

engine::Routine UseableAudioHandler::LoopRoutine(bool playOcclusion, bool isOneshot, bool spatialize) {
    HeldItem* gun = weapon.get();
    engine::Transform* head = gun ? gun->OwnerHeadCamera() : nullptr;
    engine::Transform* owner = gun ? gun->OwnerTransform() : nullptr;
    const engine::Vector3 soundPosition =
        (head ? head->position() : transform().position()) + engine::Vector3{0, 0, 0.1f};
    auto room = [&] {
        return spatialize ? static_cast<float>(AudioManager::GetSpatialEnvironmentRoom(soundPosition)) : 0.0f;
    };
    // Looks the gun up on each call, because this also runs after waits, when the pointers taken
    // at the start may no longer hold.
    auto muzzle = [this] {
        HeldItem* g = weapon.get();
        engine::Transform* m = g ? g->GunMuzzle() : nullptr;
        return m ? m->position() : transform().position();
    };
    const platform::ParameterId id0 = cachedFmodEvent.ParameterIdAt(0);
    const platform::ParameterId id1 = cachedFmodEvent.ParameterIdAt(1);
    const platform::ParameterId id2 = cachedFmodEvent.ParameterIdAt(2);
    // The pairs are packed without gaps: a one-shot without occlusion passes just the room size, a
    // loop with occlusion passes all three.
    std::array<ParameterPair, 3> pairs{};
    size_t count = 0;
    if (playOcclusion) pairs[count++] = {id0, AudioManager::ComputeOcclusion(muzzle(), false)};
    if (!isOneshot) pairs[count++] = {id1, 1.0f};
    pairs[count++] = {id2, room()};
    runningInstance = FmodExtensions::PlayLoopingAudio(cachedFmodEvent, soundPosition, owner ? owner : &transform(),
                                                       std::span<const ParameterPair>(pairs.data(), count));
    // A cooldown of 0.5 with the default offset of -0.1 waits 0.4 seconds, so the switch falls
    // just before the next shot is due.
    co_await engine::WaitSeconds{(gun ? gun->FireCoolDown() : 0.0f) + loopValueOffset};
    SetIndex(1, 0.0f);
    // Without occlusion the loop is never entered: the routine ends here, while `isPlaying` stays
    // true until `StopAudio`.
    while (isPlaying && playOcclusion) {
        if (spatialize) SetIndex(2, room());
        SetIndex(0, AudioManager::ComputeOcclusion(muzzle(), true));
        co_await engine::WaitSeconds{recomputerOcclusionTimer};
    }
    loopCoroutine = {};
}

void UseableAudioHandler::StopAudio() {
    if (loopCoroutine.running()) {
        // The routine goes first, so it cannot set parameters on an instance that is being
        // stopped.
        StopAllRoutines();
        loopCoroutine = {};
        if (!isPlaying) return;
    }
    // An empty cached path means no sound was ever started, as when the component is disabled
    // before its first shot.
    if (cachedFmodEvent.eventPath.empty()) return;
    if (isPlaying) ++stopCalls_;
    SetIndex(1, 1.0f);
    FmodExtensions::StopLoopingAudioSafe(runningInstance, platform::StopMode::AllowFadeout);
    isPlaying = false;
    loopCoroutine = {};
    platform::Audio().KeyOff(runningInstance);
}

}  // namespace quelmark

using QmUseableAudioHandler = quelmark::UseableAudioHandler;
// `weapon` is not among the registered fields; `Awake` looks for it on the same object when it is
// unset.
QM_REFLECT(QmUseableAudioHandler) {
    engine::reflect::Type<quelmark::UseableAudioHandler>("UseableAudioHandler")
        .Base<engine::Component>()
        .Field("loopValueOffset", &quelmark::UseableAudioHandler::loopValueOffset)
        .Field("recomputerOcclusionTimer", &quelmark::UseableAudioHandler::recomputerOcclusionTimer)
        .Field("fireParameters", &quelmark::UseableAudioHandler::fireParameters);
}

#pragma once
// The fire sound of a gun. The first shot starts the event as a loop at the owner's head
// (0.1 ahead on the world forward axis) attached to the owner, with the occlusion (index 0,
// third-person copies only), the loop switch (index 1 = 1, looping sounds only) and the room
// size (index 2) of the event's parameter list; after one fire interval less `loopValueOffset`
// the loop switch falls to 0. A third-person gun refreshes its room and occlusion (recalculated)
// every `recomputerOcclusionTimer` while it plays. Later shots while playing restart the same
// one-shot instance, or key off the loop. StopAudio raises the loop switch, fades the instance
// out and releases it.

#include <string>
#include <vector>

#include "core/audio/global_fmod_event.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "platform/audio.hpp"

namespace quelmark {

class HeldItem;

class UseableAudioHandler : public engine::Component {
public:
    // The gun on the same object (found at Awake when unset).
    engine::Ref<HeldItem> weapon;
    float loopValueOffset = -0.1f;
    float recomputerOcclusionTimer = 0.5f;
    // The parameter list given to a fire event named by path only.
    std::vector<std::string> fireParameters{"Occlusion", "Loop", "RoomSize"};

    platform::EventInstance runningInstance;
    bool isPlaying = false;
    engine::RoutineHandle loopCoroutine;
    GlobalFmodEvent cachedFmodEvent;

    void PlayAudio(const GlobalFmodEvent& fmodEvent, bool playOcclusion, bool isOneshot, bool spatialize);
    // The event by path, with `fireParameters` as its list (an empty path plays nothing).
    void PlayAudio(const std::string& eventPath, bool playOcclusion, bool isOneshot, bool spatialize);
    void StopAudio();

    // A sound was started and not stopped since.
    bool playing() const { return isPlaying; }
    // The calls since creation and the arguments of the last PlayAudio (diagnostics).
    int playCalls() const { return playCalls_; }
    int stopCalls() const { return stopCalls_; }
    const std::string& lastEvent() const { return lastEvent_; }
    bool lastOcclusion() const { return lastOcclusion_; }
    bool lastOneshot() const { return lastOneshot_; }
    bool lastSpatialize() const { return lastSpatialize_; }

    void Awake() override;
    void OnDisable() override { StopAudio(); }
    const char* typeName() const override { return "UseableAudioHandler"; }

private:
    engine::Routine LoopRoutine(bool playOcclusion, bool isOneshot, bool spatialize);
    void SetIndex(size_t index, float value);
    std::string lastEvent_;
    bool lastOcclusion_ = false, lastOneshot_ = false, lastSpatialize_ = false;
    int playCalls_ = 0, stopCalls_ = 0;
};

}  // namespace quelmark

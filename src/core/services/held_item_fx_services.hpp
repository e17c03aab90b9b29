#pragma once
// What a gun needs of the audio and HUD side until their owners land: the player of an item's
// fire sound (one instance per item: a one-shot is restarted, a loop kept going) and the
// crosshair switch, both counting what they were asked.

#include <optional>
#include <string>

#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "platform/audio.hpp"

namespace quelmark {

class UseableAudioHandler : public engine::Component {
public:
    // Starts the item's fire sound: a one-shot starts again from the beginning, a loop that is
    // already playing the same event keeps going. Spatialised sounds follow the handler's
    // object. An empty event plays nothing.
    void PlayAudio(const std::string& event, bool playOcclusion, bool isOneshot, bool spatialize);
    // Fades the sound out and releases it; nothing when none plays.
    void StopAudio();

    // A sound was started and not stopped since.
    bool playing() const { return playing_; }
    int playCalls() const { return playCalls_; }
    int stopCalls() const { return stopCalls_; }
    // The arguments of the last PlayAudio.
    const std::string& lastEvent() const { return lastEvent_; }
    bool lastOcclusion() const { return lastOcclusion_; }
    bool lastOneshot() const { return lastOneshot_; }
    bool lastSpatialize() const { return lastSpatialize_; }

    void OnDisable() override { StopAudio(); }
    const char* typeName() const override { return "UseableAudioHandler"; }

private:
    platform::EventInstance instance_;
    std::string lastEvent_;
    bool playing_ = false;
    bool looping_ = false;
    std::string playingEvent_;  // the event of the instance that plays
    bool lastOcclusion_ = false, lastOneshot_ = false, lastSpatialize_ = false;
    int playCalls_ = 0, stopCalls_ = 0;
};

// The HUD crosshair: the enabled logic's object (or its `crosshair`) is shown and hidden.
class CrosshairLogic : public engine::Component {
public:
    // The object switched; the logic's own object when unset.
    engine::Ref<engine::GameObject> crosshair;

    static void ShowCrosshair();
    static void HideCrosshair();
    // The last state asked for (none before either call) and the calls since the last Reset.
    static std::optional<bool> shown();
    static int showCalls();
    static int hideCalls();
    static void Reset();

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "CrosshairLogic"; }
};

}  // namespace quelmark

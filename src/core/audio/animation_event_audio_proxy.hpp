#pragma once
// A sound player on an animated object (a gun's third-person model, a drone, a camera):
// animation events and code name a sound, the proxy plays the event mapped to it. A one-shot
// of one name plays once per `oneshotTimeout` (repeated animation events of one action play
// once); a looping name runs one instance attached to the object until it is stopped.

#include <map>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "platform/audio.hpp"

namespace quelmark {

class AnimationEventAudioProxy : public engine::Component {
public:
    float oneshotTimeout = 0.5f;
    // Sound names to audio event paths (authored).
    std::map<std::string, std::string> eventMapping;
    std::map<std::string, platform::EventInstance> instances;
    std::vector<std::string> currentRunningActions;
    bool playingLoopedAudio = false;

    void AnimEvent(const std::string& name);
    // The loop flag is accepted and not used: this form always loops. A stored loop that no
    // longer plays is dropped and a fresh one starts.
    void AnimEvent(const std::string& name, bool loop);
    void StopAudio(const std::string& name);
    // Only after a looped sound was started: stops every stored loop that plays.
    void StopAllAudio();
    bool IsLooping(const std::string& name) const { return instances.count(name) != 0; }

    void OnDisable() override;
    const char* typeName() const override { return "AnimationEventAudioProxy"; }

private:
    const std::string* Mapped(const std::string& name) const;
    engine::Routine TimeOut(std::string name);
};

}  // namespace quelmark

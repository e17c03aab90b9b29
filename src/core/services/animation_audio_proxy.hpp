#pragma once
// A sound player on an animated object (a gun's third-person model, a controllable's audio
// object): animation events and code name a sound, the proxy plays the event mapped to it
// once, or as a looping instance attached to the object until stopped.

#include <map>
#include <string>

#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "platform/audio.hpp"

namespace quelmark {

class AnimationEventAudioProxy : public engine::Component {
public:
    // Sound names to audio event paths (authored).
    std::map<std::string, std::string> events;

    // Plays the mapped event once at the object's position (unmapped or empty names: nothing).
    void AnimEvent(const std::string& name);
    // With loop: starts the mapped event looping, attached to the object, unless one of that
    // name plays already; without: as AnimEvent(name).
    void AnimEvent(const std::string& name, bool loop);
    // Stops that looping instance with a fade-out and forgets it.
    void StopAudio(const std::string& name);
    // Stops every looping instance.
    void StopAllAudio();
    bool IsLooping(const std::string& name) const { return loops_.count(name) != 0; }

    void OnDestroy() override { StopAllAudio(); }
    const char* typeName() const override { return "AnimationEventAudioProxy"; }

private:
    const std::string* Mapped(const std::string& name) const;
    std::map<std::string, platform::EventInstance> loops_;
};

}  // namespace quelmark

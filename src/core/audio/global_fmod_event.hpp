#pragma once
// Authored sound assets: an audio event named by its path with an ordered list of parameter
// names (each caller knows which index carries which value: occlusion, loop switch, room size,
// material, volume), and its snapshot variant that runs one instance at a time.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "platform/audio.hpp"

namespace quelmark {

// One entry of an authored parameter list; code reads the identifier only.
struct FmodParameter {
    std::string parameterName;
    platform::ParameterId parameterID = 0;
    float parameterValue = 0;
};

class GlobalFmodEvent {
public:
    virtual ~GlobalFmodEvent() = default;
    // The event reference ("event:/…"; a snapshot's "snapshot:/…").
    std::string eventPath;
    // The event's parameters by name, positional.
    std::vector<std::string> parameters;

    // The identifier of the parameter at the index (the bank's id, else the name's hash); 0
    // for an index past the list.
    platform::ParameterId ParameterIdAt(size_t index) const;
    // The list as identifier records.
    std::vector<FmodParameter> ParameterList() const;

    // A fire-and-forget one-shot at the world origin, or at the position; the parameter list
    // is not applied.
    virtual void PlayAudio();
    virtual void PlayAudio(engine::Vector3 position);
};

// A snapshot asset: PlayAudio starts its instance only while none is valid; StopAudio stops a
// valid one with a fade-out and releases it.
class GlobalFmodSnapshot : public GlobalFmodEvent {
public:
    platform::EventInstance instance;

    void PlayAudio() override;
    void StopAudio();
    bool isPlaying() const;
};

}  // namespace quelmark

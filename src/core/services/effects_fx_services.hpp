#pragma once
// What the core needs of the effects and audio side: the animated overlay entity, the voice
// line categories, the touch pop-up kinds, a one-shot audio event record and an operator's
// voice-line manifest.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "engine/animator.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

namespace quelmark {

// An entity of an animated overlay effect; each of its animators gets the trigger "Start"
// when the effect plays.
class AnimVFXEntity : public Entity {
public:
    std::vector<engine::Ref<engine::Animator>> animators;
    const char* typeName() const override { return "AnimVFXEntity"; }
};

enum class VoiceLineCategory : int32_t { None = 0, Objective = 1, Match = 2, OperatorStatus = 4, Command = 8, All = -1 };

enum class PopupType : int32_t {
    Pickup = 1,
    Grapple = 2,
    Fortification = 4,
    DefuseBomb = 8,
    DefuseDefuser = 32,
    Revive = 64,
    OperatorGadgets = 128,
};

// An audio event of the middleware, named by its event path.
class GlobalFmodEvent {
public:
    virtual ~GlobalFmodEvent() = default;
    std::string eventPath;
    // The event's parameters by name, in the order the callers fill them (may be empty).
    std::vector<std::string> parameters;
    // Plays the event once at the world position.
    virtual void PlayAudio(engine::Vector3 position);
};

// An operator's voice lines: the audio event of each line by name (a data asset).
struct VoiceLineManifest {
    std::map<std::string, GlobalFmodEvent> voiceLines;
};

}  // namespace quelmark

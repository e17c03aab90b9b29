#pragma once
// What the core needs of the effects side: the animated overlay entity and the touch pop-up
// kinds (the sound assets and voice-line types are core/audio's).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/audio/global_fmod_event.hpp"
#include "core/audio/voice_lines.hpp"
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

enum class PopupType : int32_t {
    Pickup = 1,
    Grapple = 2,
    Fortification = 4,
    DefuseBomb = 8,
    DefuseDefuser = 32,
    Revive = 64,
    OperatorGadgets = 128,
};

}  // namespace quelmark

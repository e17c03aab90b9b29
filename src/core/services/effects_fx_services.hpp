#pragma once
// What the core needs of the effects side: the touch pop-up kinds (the sound assets and
// voice-line types are core/audio's; the animated overlay entity is core/effects').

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

#pragma once
// The entity of an animated overlay effect, prepared and played by the effects manager.

#include <vector>

#include "core/entity.hpp"
#include "engine/animator.hpp"
#include "engine/object.hpp"

namespace quelmark {

// Each of its animators gets the trigger "Start" when the effect plays.
class AnimVFXEntity : public Entity {
public:
    std::vector<engine::Ref<engine::Animator>> animators;
    const char* typeName() const override { return "AnimVFXEntity"; }
};

}  // namespace quelmark

#pragma once
// Small components of the operator's rig: the animation-event hook that shakes the camera and
// the empty line-renderer placeholder; and the registration of the rig's camera helpers.

#include "engine/gameobject.hpp"
#include "engine/impulse.hpp"
#include "engine/object.hpp"

namespace quelmark::player {

class AnimEventCameraImpulse : public engine::Component {
public:
    engine::Ref<engine::ImpulseSource> impulseSource;

    // Fires the source's default impulse (an animation event calls it); nothing without one.
    void Impulse();
    // The authoring tool's check: takes the impulse source of its parents when none is held.
    void OnValidate();
    const char* typeName() const override { return "AnimEventCameraImpulse"; }
};

// A placeholder on the rig: no fields, no behaviour.
class PlayerLineRenderer : public engine::Component {
public:
    const char* typeName() const override { return "PlayerLineRenderer"; }
};

// Declares the arm sway, the head bob, the helpers above, the scene camera and the bot's
// operator controllable to the type registry, and hands bot claims to the bot directory.
void RegisterCameraHelperTypes();

}  // namespace quelmark::player

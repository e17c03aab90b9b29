#pragma once
// The operator's neighbours as the entity and its body read them: health (health_component.hpp)
// and the upper-body IK driver (the operator controller is operator_controller.hpp) (the movement replication is the
// network layer's CharacterControllerNetwork). Each
// holds the fields and queries read here, with their defaults; the movement, controllable,
// health and IK code completes them.

#include <string>
#include <vector>

#include "core/services/player_character_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/animator_sync.hpp"
#include "net/replication/streams.hpp"
#include "net/replication/transform_sync.hpp"
#include "player/health_component.hpp"
#include "player/hitable.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"

namespace quelmark::player {

class PlayerEntity;
class PlayerModelEntity;

// The upper-body IK driver of a body model and the solvers it switches.
class UpperIKRotation : public engine::Component {
public:
    engine::Ref<PlayerModelEntity> entity;
    engine::Ref<PlayerEntity> owner;
    engine::Ref<engine::CharacterController> characterController;
    // Solver switches and targets (the IK code binds them to its solvers).
    bool aimHandlerEnabled = true;
    bool aimSolverEnabled = true;
    bool fullBodySolverEnabled = true;
    bool lookAtSolverEnabled = true;
    engine::Ref<engine::Transform> aimSolverTarget;
    engine::Ref<engine::Transform> lookAtSolverTarget;
    // Set from the item in hand at each switch: aim solving off, the aim solver's clamp weight,
    // the arms' downward factor, and the left hand's weapon transform (the twin's left-hand attach).
    bool disableIkAimSolving = false;
    float aimSolverClampWeight = 0.8f;
    float armDownMultiplier = 3;
    engine::Ref<engine::Transform> leftHandWeaponTransform;
    // The reload hold of the upper body (knocked out); counted until the IK code drives it.
    bool inReloadHold = false;
    void StartReload() { inReloadHold = true; }
    void EndReload() { inReloadHold = false; }
    const char* typeName() const override { return "UpperIKRotation"; }
};

}  // namespace quelmark::player

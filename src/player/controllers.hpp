#pragma once
// The operator's neighbours as the entity and its body read them: the networked
// operator controller, health and the upper-body IK driver (the movement replication is the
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
#include "player/hitable.hpp"
#include "player/movement_controller.hpp"

namespace quelmark::player {

class PlayerEntity;
class PlayerModelEntity;

// The operator's networked controller and its synchronised stance and camera angles.
class OperatorController : public engine::Component, public ISpectatedController, public IOperatorDeathHandler {
public:
    struct Death {
        MatchPlayerPtr offender;
        engine::Vector3 originPos;
        std::string weaponID;
    };
    // Deaths handed to this operator (recorded until the death camera lands).
    std::vector<Death> deaths;
    void HandleDeath(const MatchPlayerPtr& offender, engine::Vector3 originPos, const std::string& weaponID) override {
        deaths.push_back({offender, originPos, weaponID});
    }

    static constexpr const char* kControllerTypeName = "OperatorController";
    StanceState stanceState = StanceState::Stand;
    float cameraRotationX = 0;
    float cameraRotationY = 0;
    // The lean input and selector the movement controller writes each frame (streamed).
    float leanControl = 0;
    float leanSelector = 0;
    bool isCurrentlyUsed = false;
    // A foreign player watches this operator in first person.
    bool isForeignPlayerSpectating = false;

    // In use by the local player, on the local player's own copy.
    bool isCurrentlyUsedAndMine() const;

    bool isSpectatedByForeignPlayer() const override { return isForeignPlayerSpectating; }
    bool isSpectatedHere() const override { return false; }
    const char* typeName() const override { return "OperatorController"; }
};

// The operator's health.
class HealthComponent : public Hitable {
public:
    HealthComponent() { material = ImpactMaterial::MEAT; }
    std::vector<std::string> GetTypesToAttach() override;
    const char* typeName() const override { return "HealthComponent"; }
};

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
    // The reload hold of the upper body (knocked out); counted until the IK code drives it.
    bool inReloadHold = false;
    void StartReload() { inReloadHold = true; }
    void EndReload() { inReloadHold = false; }
    const char* typeName() const override { return "UpperIKRotation"; }
};

}  // namespace quelmark::player

#pragma once
// How a bot's navigation agent becomes an operator's movement, and how the agent crosses the
// mesh's gaps.
//
// AIMovementController: the bot's movement controller. Its per-step movement sets the agent's
// speed from the current stance's movement stat; tasks change the stance (Stand and Crouch only)
// and the agent's height and radius, the marker mount and the camera height converge toward the
// stance's values period after period; a knock-out raises the bot's ImDown callout. The
// operator's input-driven walking, leaning, vaulting and grappling never run for a bot.
//
// AgentLinkMover: takes the agent over on off-mesh links (automatic traversal off) and carries
// it across by its method: at once, walking at agent speed, a 2 m parabola over 0.5 s, or the
// authored curve over 0.5 s (raising "IsVaulting"). A link whose object carries an
// AINavMeshLinkType set to Door holds a bot (mover with playerEntity) at the link's start
// until something takes it off the link. Link ends are raised by the agent's base offset.
//
// AiDoorLink: the Door link the bot directory gives each door fortification zone at run time
// (a child of the zone: a Door-typed link across the door and a carving obstacle that cuts the
// doorway out of the mesh), active exactly while the zone stands, so bots reach a built
// barricade only over the held link and walk through an open door on the mesh.
// AIInteriorVolumeCheck: random points inside a box (the directory's test positions).
// AiInObjectiveZone: a trigger telling a bot (layer 10 colliders only) it stands in the zone.
// AIDroneController: a bot's drone; player input never moves it.

#include <cstdint>

#include "core/services/gadget_services.hpp"
#include "engine/curve.hpp"
#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "net/replication/network_view.hpp"
#include "player/drone_controller.hpp"
#include "player/movement_controller.hpp"

namespace quelmark::ai {

class AIMovementController : public player::MovementController {
public:
    engine::Ref<AINetworkView> aiView;
    engine::Ref<engine::NavMeshAgent> aiAgent;

    // Accepts Stand and Crouch only; a different value becomes the stance.
    void UpdateStanceState(StanceState state);
    void SetRunning(bool toggle) { m_isRunning = toggle; }

    void EmitStanceChangeLocal(StanceState stance) override;
    void HandleKnockOutState(bool isKnockedOut) override;
    void ResetController(bool switchController) override;
    void StanceTick() override;
    void DefaultMovement(engine::Vector3 dir) override;

    // Fills aiView, aiAgent and playerEntity, when missing, from the same object.
    void OnValidate();
    void Awake() override;
    void OnEnable() override {}
    // The stance convergence runs every frame on every client; the operator's input-driven
    // per-frame movement never runs for a bot.
    void Update() override;
    void LateUpdate() override {}
    void FixedUpdate() override;
    const char* typeName() const override { return "AIMovementController"; }
};

enum class OffMeshLinkMoveMethod : int32_t { Teleport = 0, NormalSpeed = 1, Parabola = 2, Curve = 3, Door = 4 };

class AgentLinkMover : public engine::Component {
public:
    static constexpr float kParabolaHeight = 2.0f;
    static constexpr float kMotionDuration = 0.5f;

    OffMeshLinkMoveMethod m_Method = OffMeshLinkMoveMethod::Parabola;
    engine::AnimationCurve m_Curve;
    // The bot; without it the door wait and the vault animation are skipped.
    engine::Ref<player::PlayerEntity> playerEntity;
    engine::RoutineHandle startCoroutine;

    void OnEnable() override;
    const char* typeName() const override { return "AgentLinkMover"; }

private:
    engine::Routine Traverse();
    engine::Routine NormalSpeed(engine::NavMeshAgent& agent);
    engine::Routine Parabola(engine::NavMeshAgent& agent, float height, float duration);
    engine::Routine Curve(engine::NavMeshAgent& agent, float duration);
    bool WaitsAtDoor(const engine::NavMeshAgent& agent) const;
};

// Marks an off-mesh link's object; only Door has an effect.
class AINavMeshLinkType : public engine::Component {
public:
    OffMeshLinkMoveMethod overrideMethod = OffMeshLinkMoveMethod::Parabola;
    const char* typeName() const override { return "AINavMeshLinkType"; }
};

// The link's object carries an AINavMeshLinkType set to Door (a bot's mover holds it there).
bool IsDoorLink(const engine::OffMeshLinkData& link);

// Lives on the zone's own object; its child carries the link and the obstacle.
class AiDoorLink : public engine::Component {
public:
    static constexpr const char* kName = "AiDoorLink";
    // A door zone stands at its door's centre, this far above the floor.
    static constexpr float kFloorDrop = 1.25f;
    // The link's ends lie this far before and behind the door plane.
    static constexpr float kReach = 1.5f;
    // The doorway the obstacle cuts out (the zone's local x, y and z).
    static constexpr float kDoorWidth = 2.0f;
    static constexpr float kDoorHeight = 2.5f;
    static constexpr float kDoorDepth = 0.5f;

    engine::Ref<IFortificationZone> zone;
    engine::Ref<engine::Transform> linkObject;

    // Gives a door zone its link once (other kinds and a zone that has one are left alone).
    static void Ensure(IFortificationZone& zone);
    // Keeps the link's object active exactly while the zone stands.
    void Sync();
    void Update() override { Sync(); }
    const char* typeName() const override { return "AiDoorLink"; }
};

class AIInteriorVolumeCheck : public engine::Component {
public:
    engine::Ref<engine::BoxCollider> volumeBox;
    // A uniform random point of the box's world bounds.
    engine::Vector3 GetPositionInVolume() const;
    // Fills volumeBox, when missing, from the same object.
    void OnValidate();
    void Awake() override { OnValidate(); }
    const char* typeName() const override { return "AIInteriorVolumeCheck"; }
};

class AiInObjectiveZone : public engine::Component {
public:
    static constexpr int kOperatorMovementLayer = 10;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    const char* typeName() const override { return "AiInObjectiveZone"; }
};

class AIDroneController : public player::DroneController {
public:
    void MovementUpdate() override {}
    const char* typeName() const override { return "AIDroneController"; }
};

}  // namespace quelmark::ai

#pragma once
// A navigation agent: follows a path corridor over the navigation mesh toward its destination,
// crosses off-mesh links (by itself, or held at the link's start for a mover to carry it) and
// moves its own transform. Agents step once per frame after LateUpdate; they do not avoid one
// another. Paths asked for with SetDestination are computed in the agent's next step.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/nav_mesh.hpp"

namespace engine {

enum class OffMeshLinkType { LinkTypeManual = 0, LinkTypeDropDown = 1, LinkTypeJumpAcross = 2 };

struct OffMeshLinkData {
    bool valid = false;
    bool activated = false;
    Vector3 startPos;
    Vector3 endPos;
    OffMeshLinkType linkType = OffMeshLinkType::LinkTypeManual;
    // The link component (and through it the link's scene object); null when none.
    NavMeshLink* link = nullptr;
    GameObject* owner() const { return link ? &link->gameObject() : nullptr; }
};

namespace navdetail {
struct AgentState;
}

class NavMeshAgent : public Component {
public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    float speed = 3.5f;
    float angularSpeed = 120.0f;  // degrees per second
    float acceleration = 8.0f;
    float stoppingDistance = 0.0f;
    bool autoBraking = true;
    float radius = 0.5f;
    float height = 2.0f;
    float baseOffset = 0.0f;  // the transform stands this far above the mesh
    uint32_t areaMask = NavMesh::AllAreas;
    bool autoTraverseOffMeshLink = true;
    bool updatePosition = true;
    bool updateRotation = true;
    // Brakes to a halt and keeps the path.
    bool isStopped = false;

    // Per-agent area costs; an area without an override uses the table's cost.
    float GetAreaCost(int area) const;
    void SetAreaCost(int area, float cost);
    void ClearAreaCosts();

    // False when p is not finite, the agent is not on a mesh or no mesh point lies near p
    // (the current path is kept). Otherwise the path is computed in the agent's next step.
    bool SetDestination(Vector3 p);
    Vector3 destination() const;
    // Synchronous path from the agent's position on its areas; does not change the agent.
    bool CalculatePath(Vector3 target, NavMeshPath& path);
    // Follows a computed path; false (and no change) for an invalid one.
    bool SetPath(const NavMeshPath& path);
    void ResetPath();
    // Moves onto the mesh at p, dropping the path and any link; false when no mesh is near.
    bool Warp(Vector3 p);
    // Leaves the current link at its end and goes on along the path.
    void CompleteOffMeshLink();

    bool pathPending() const;
    bool hasPath() const;
    NavMeshPathStatus pathStatus() const;
    // +infinity while a path is pending, 0 without a path, else the length along the corners.
    float remainingDistance() const;
    // Exactly zero at rest.
    Vector3 velocity() const;
    // Overrides the current velocity; steering goes on from it.
    void SetVelocity(Vector3 v);
    Vector3 desiredVelocity() const;
    // Position on the mesh (without the base offset).
    Vector3 nextPosition() const;
    bool isOnNavMesh() const;
    bool isOnOffMeshLink() const;
    OffMeshLinkData currentOffMeshLinkData() const;

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "NavMeshAgent"; }

private:
    friend struct navdetail::AgentState;
    std::array<float, NavMesh::kMaxAreas> costs_;
    std::unique_ptr<navdetail::AgentState> state_;
};

}  // namespace engine

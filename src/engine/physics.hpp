#pragma once
// Physics: colliders, rigid bodies, the character mover, the layer collision matrix,
// triggers and world queries.
//
// One physics world belongs to the runtime (every loaded scene shares it) and is stepped
// once per fixed step, after FixedUpdate. Transforms moved by code are picked up before
// every query and every step. Everything runs on the main thread and gives the same
// results for the same scene and inputs.
//
// Result order of the queries is fixed: hits by distance, overlaps by distance from the
// query centre to the collider, ties by collider creation order.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/mesh.hpp"

namespace engine {

class Collider;
class Rigidbody;
class CharacterController;

namespace detail {
class PhysicsWorld;
struct ColliderState;
}  // namespace detail

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

// Where the character mover touched something during the last Move (bit set).
enum CollisionFlags : uint32_t {
    CollisionFlagsNone = 0,
    CollisionFlagsSides = 1,
    CollisionFlagsAbove = 2,
    CollisionFlagsBelow = 4,
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    // Triangle of a mesh collider, -1 for other shapes.
    int triangleIndex = -1;

    GameObject* gameObject() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // pointing towards the receiver of the event
    float separation = 0.0f;
};

// What a collision-enter hook receives: the other side of the contact.
struct Collision {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    int layer = 0;
    Vector3 relativeVelocity;
    int contactCount = 0;
    std::array<ContactPoint, 4> contacts{};
};

// One contact of the character mover during Move.
struct ControllerColliderHit {
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Vector3 point;
    Vector3 normal;
    Vector3 moveDirection;
    float moveLength = 0.0f;
};

// Shape of a collider in its object's local space (before the object's scale).
struct ShapeDesc {
    enum class Kind { Box, Sphere, Capsule, TriangleMesh, ConvexMesh };
    Kind kind = Kind::Box;
    Vector3 center;
    Vector3 size{1, 1, 1};  // box
    float radius = 0.5f;    // sphere, capsule
    float height = 2.0f;    // capsule, end to end
    int direction = 1;      // capsule axis: 0 x, 1 y, 2 z
    std::shared_ptr<const Mesh> mesh;
};

// Describes the colliders' and bodies' fields to the scene files (physics.cpp).
struct PhysicsFields;

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool value);

    // World-space box around the collider; empty (zero size at the origin) when the collider
    // is not in the physics world.
    Bounds bounds() const;
    // The rigid body that moves this collider, if any.
    Rigidbody* attachedRigidbody() const;
    // Whether the collider takes part in physics (enabled, active, valid shape).
    bool inWorld() const;
    // Creation order of colliders; ties in query results are ordered by it.
    uint64_t creationOrder() const { return creationOrder_; }

    virtual ShapeDesc shape() const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Collider();
    // Call after a shape property changed; the change is visible to the next query.
    void ShapeChanged();

private:
    friend class detail::PhysicsWorld;
    friend class Rigidbody;
    friend class CharacterController;
    friend struct PhysicsFields;
    bool isTrigger_ = false;
    uint64_t creationOrder_ = 0;
    std::unique_ptr<detail::ColliderState> state_;
};

class BoxCollider : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c);
    Vector3 size() const { return size_; }
    void SetSize(Vector3 s);
    ShapeDesc shape() const override;
    const char* typeName() const override { return "BoxCollider"; }

private:
    friend struct PhysicsFields;
    Vector3 center_;
    Vector3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c);
    float radius() const { return radius_; }
    void SetRadius(float r);
    ShapeDesc shape() const override;
    const char* typeName() const override { return "SphereCollider"; }

private:
    friend struct PhysicsFields;
    Vector3 center_;
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c);
    float radius() const { return radius_; }
    void SetRadius(float r);
    // End to end, at least twice the radius.
    float height() const { return height_; }
    void SetHeight(float h);
    // Axis of the capsule: 0 x, 1 y, 2 z.
    int direction() const { return direction_; }
    void SetDirection(int axis);
    ShapeDesc shape() const override;
    const char* typeName() const override { return "CapsuleCollider"; }

private:
    friend struct PhysicsFields;
    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A triangle mesh (static surfaces) or, when convex, the convex hull of the mesh's vertices.
// Setting a mesh with no triangles clears the collider and disables it.
class MeshCollider : public Collider {
public:
    const std::shared_ptr<const Mesh>& sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<const Mesh> mesh);
    bool convex() const { return convex_; }
    void SetConvex(bool value);
    ShapeDesc shape() const override;
    const char* typeName() const override { return "MeshCollider"; }

private:
    friend struct PhysicsFields;
    std::shared_ptr<const Mesh> mesh_;
    bool convex_ = false;
    bool clearedByMesh_ = false;  // disabled because its mesh had no triangles
};

// Moves the colliders of its object by simulation (or by code when kinematic).
// The collider on the same object gives the body its shape.
class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float m);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool value);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool value);
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(Vector3 v);

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    // Pushes the body away from explosionPosition: full strength at the centre falling to
    // zero at explosionRadius (no fall-off when the radius is 0). upwardsModifier moves the
    // apparent centre down by that much, lifting the body.
    void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    // A body at rest sleeps; its velocities then read exactly zero.
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    const char* typeName() const override { return "Rigidbody"; }

private:
    friend class detail::PhysicsWorld;
    friend class Collider;
    friend struct PhysicsFields;
    void Rebuild();

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    Vector3 velocity_;         // while no body exists
    Vector3 angularVelocity_;  // while no body exists
    Collider* primary_ = nullptr;  // the collider that carries the simulated body
    bool attached_ = false;        // between OnEnable and OnDisable
};

// A capsule moved only by Move: collide and slide, climbing steps up to stepOffset and
// slopes up to slopeLimit. It applies no gravity of its own. Setting its transform teleports it.
class CharacterController : public Collider {
public:
    float height() const { return height_; }
    void SetHeight(float h);
    float radius() const { return radius_; }
    void SetRadius(float r);
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c);
    float stepOffset() const { return stepOffset_; }
    void SetStepOffset(float s) { stepOffset_ = s < 0 ? 0 : s; }
    float slopeLimit() const { return slopeLimit_; }  // degrees
    void SetSlopeLimit(float degrees) { slopeLimit_ = Mathf::Clamp(degrees, 0.0f, 180.0f); }
    float skinWidth() const { return skinWidth_; }
    void SetSkinWidth(float s) { skinWidth_ = s > 0.0001f ? s : 0.0001f; }

    // Moves by displacement; returns where it touched things (CollisionFlags bits).
    uint32_t Move(Vector3 displacement);
    // Move with gravity-free horizontal speed per second, the way simple movers use it.
    bool SimpleMove(Vector3 speed);

    uint32_t collisionFlags() const { return flags_; }
    bool isGrounded() const { return (flags_ & CollisionFlagsBelow) != 0; }
    // Displacement actually made by the last Move divided by the frame's delta time.
    Vector3 velocity() const { return velocity_; }

    // Called for every contact during Move.
    std::function<void(const ControllerColliderHit&)> onColliderHit;

    ShapeDesc shape() const override;
    const char* typeName() const override { return "CharacterController"; }

private:
    float height_ = 2.0f;
    float radius_ = 0.5f;
    Vector3 center_;
    float stepOffset_ = 0.3f;
    float slopeLimit_ = 45.0f;
    float skinWidth_ = 0.01f;
    uint32_t flags_ = 0;
    Vector3 velocity_;
    // The contacts of a move's two passes (with and without the step up), kept between moves
    // so moving allocates nothing once they have grown.
    std::vector<ControllerColliderHit> passHits_[2];
};

// Global settings and world queries. Layer masks have one bit per layer (0..31).
class Physics {
public:
    static constexpr uint32_t AllLayers = 0xFFFFFFFFu;
    static constexpr uint32_t IgnoreRaycastLayer = 1u << 2;
    static constexpr uint32_t DefaultRaycastLayers = ~IgnoreRaycastLayer;

    static Vector3 gravity();
    static void SetGravity(Vector3 g);
    // What QueryTriggerInteraction::UseGlobal means (default true).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool value);
    // When on (default), transforms moved by code are picked up before every query.
    static bool autoSyncTransforms();
    static void SetAutoSyncTransforms(bool value);
    static void SyncTransforms();

    // Layer collision matrix: whether colliders on the two layers collide (and trigger).
    // Queries are not affected by it.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);

    // Closest hit along the ray. A NaN or zero direction hits nothing.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                        uint32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        uint32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Every collider along the ray (its nearest hit), nearest first; returns how many were
    // written (at most results.size()).
    static int RaycastAll(Vector3 origin, Vector3 direction, std::span<RaycastHit> results,
                          float maxDistance = Mathf::Infinity, uint32_t layerMask = DefaultRaycastLayers,
                          QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // First hit on the segment from start to end.
    static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, uint32_t layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Linecast(Vector3 start, Vector3 end, uint32_t layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Sweeps a sphere; colliders that already overlap the sphere at the origin are not reported.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = Mathf::Infinity, uint32_t layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static int SphereCastAll(Vector3 origin, float radius, Vector3 direction, std::span<RaycastHit> results,
                             float maxDistance = Mathf::Infinity, uint32_t layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    // Colliders touching or inside the shape, nearest to the centre first.
    static int OverlapSphere(Vector3 center, float radius, std::span<Collider*> results,
                             uint32_t layerMask = AllLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static int OverlapCapsule(Vector3 point0, Vector3 point1, float radius, std::span<Collider*> results,
                              uint32_t layerMask = AllLayers,
                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static int OverlapBox(Vector3 center, Vector3 halfExtents, std::span<Collider*> results,
                          Quaternion orientation = Quaternion::identity(), uint32_t layerMask = AllLayers,
                          QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(Vector3 center, float radius, uint32_t layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool CheckCapsule(Vector3 point0, Vector3 point1, float radius,
                             uint32_t layerMask = DefaultRaycastLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool CheckBox(Vector3 center, Vector3 halfExtents, Quaternion orientation = Quaternion::identity(),
                         uint32_t layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    // Number of colliders in the world (for tools and tests).
    static int colliderCount();
};

}  // namespace engine

// Physics world on Bullet: registration of colliders and bodies, transform sync, the fixed
// step with contact and trigger events, and the world queries.

#include "engine/physics.hpp"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "engine/log.hpp"
#include "engine/physics_detail.hpp"
#include "engine/reflect.hpp"
#include "engine/runtime.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace engine {
namespace detail {

namespace {

// Separation at or below which two shapes count as touching.
constexpr float kTouch = 1e-4f;
// Sleeping thresholds (metres and radians per second).
constexpr float kSleepLinear = 0.1f;
// Both thresholds go into each body that Link creates. Bullet lets a body grow drowsy while its
// linear and its angular speed are both below them, so a ball spinning in place at 1 rad/s stays
// awake.
constexpr float kSleepAngular = 0.1f;

// B turns engine values into Bullet ones and V and Q turn them back. The float casts keep this
// compiling when Bullet's scalar is a double, and both quaternion types take x, y, z, w in that
// order.
btVector3 B(Vector3 v) { return btVector3(v.x, v.y, v.z); }
Vector3 V(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
btQuaternion B(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quaternion Q(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }

bool Finite(float f) { return std::isfinite(f); }
bool Finite(Vector3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(Quaternion q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The clamp keeps a layer usable as a shift count and as an index into the 32 rows of the
// collision matrix: layer 40 counts as 31 and layer -1 as 0.
int LayerOf(const Collider* c) { return Mathf::Clamp(c->gameObject().layer(), 0, 31); }

// Reads back the pointer Link stored on the Bullet object. A query probe never gets one, so
// callers must expect null.
Collider* ColliderOf(const btCollisionObject* o) {
    return o ? static_cast<Collider*>(o->getUserPointer()) : nullptr;
}

// Raised before use by each Collider constructor, so the first collider is number 1 and numbers
// are not reused. The numbers order the collider list, break ties between equal distances and form
// the keys of remembered pairs.
uint64_t gColliderSequence = 0;

// Touching tests for the simple shapes, without a general narrow phase: a sphere is a point and
// a capsule a segment, each grown by its radius; a box is its placed box.
struct Primitive {
    enum class Kind { None, Point, Segment, Box } kind = Kind::None;
    btVector3 a, b;       // point, or the segment's ends
    btScalar radius = 0;  // point, segment
    btTransform box;      // box's placement
    btVector3 half;       // box's half extents
};

// Reduces a Bullet object to a form PrimitivesTouch can measure in world space. Hulls and triangle
// meshes keep Kind::None, which makes the caller fall back to Bullet's own pair test.
Primitive PrimitiveOf(const btCollisionObject& o) {
    Primitive p;
    const btTransform& xf = o.getWorldTransform();
    const btCollisionShape* shape = o.getCollisionShape();
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            p.kind = Primitive::Kind::Point;
            p.a = xf.getOrigin();
            p.radius = static_cast<const btSphereShape*>(shape)->getRadius();
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCapsuleShape*>(shape);
            // Bullet's half height covers the straight part without the caps, so the segment ends
            // are the cap centres. A capsule of radius 0.5 and total height 2 has ends 0.5 either
            // side of its centre.
            btVector3 axis = xf.getBasis().getColumn(c->getUpAxis()) * c->getHalfHeight();
            p.kind = Primitive::Kind::Segment;
            p.a = xf.getOrigin() - axis;
            p.b = xf.getOrigin() + axis;
            p.radius = c->getRadius();
            break;
        }
        case BOX_SHAPE_PROXYTYPE:
            p.kind = Primitive::Kind::Box;
            p.box = xf;
            // Bullet stores a box shrunk by its collision margin; this call adds the margin back,
            // so the extents equal those BuildShape passed in.
            p.half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            break;
        default:
            break;
    }
    return p;
}

// Squared distance from a point in the box's frame to the box.
btScalar SqrDistanceToBox(const btVector3& local, const btVector3& half) {
    btScalar d2 = 0;
    for (int i = 0; i < 3; ++i) {
        btScalar over = std::fabs(local[i]) - half[i];
        if (over > 0) d2 += over * over;
    }
    return d2;
}

// Squared distance between the segments p0-p1 and q0-q1 (either may be a point).
btScalar SqrSegmentDistance(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1) {
    btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    constexpr btScalar kTiny = btScalar(1e-12);
    if (a <= kTiny && e <= kTiny) return r.length2();
    if (a <= kTiny) {
        t = btClamped(f / e, btScalar(0), btScalar(1));
    } else {
        btScalar c = d1.dot(r);
        if (e <= kTiny) {
            s = btClamped(-c / a, btScalar(0), btScalar(1));
        } else {
            btScalar b = d1.dot(d2), denom = a * e - b * b;
            // The denominator nears zero for parallel segments, where many s values are equally
            // good, so s starts at 0 and the clamping of t below corrects it. For (0,0,0)-(2,0,0)
            // and (3,1,0)-(5,1,0): s = 0, t = -1.5 is clamped to 0, s becomes 1, and the squared
            // distance is 1 + 1 = 2.
            s = denom > kTiny ? btClamped((b * f - c * e) / denom, btScalar(0), btScalar(1)) : btScalar(0);
            t = (b * s + f) / e;
            // Once t is clamped to an end of the second segment, the earlier s no longer belongs
            // to it, so s is solved again against that end point.
            if (t < 0) {
                t = 0;
                s = btClamped(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = btClamped((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return ((p0 + d1 * s) - (q0 + d2 * t)).length2();
}

// Squared distance from the segment a-b (in the box's frame) to the box: 0 when the segment
// passes through it, else the least of a convex function along the segment.
btScalar SqrSegmentBoxDistance(const btVector3& a, const btVector3& b, const btVector3& half) {
    btVector3 d = b - a;
    btScalar lo = 0, hi = 1;
    bool crosses = true;
    for (int i = 0; i < 3 && crosses; ++i) {
        // A segment running parallel to these faces would divide by almost zero. Its coordinate
        // hardly changes on this axis, so it can cross the box only when its start already lies
        // between the two faces.
        if (std::fabs(d[i]) < btScalar(1e-12)) {
            crosses = std::fabs(a[i]) <= half[i];
            continue;
        }
        btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
        // When the segment runs towards the negative side it meets the far face first. Swapping
        // keeps t0 as the entry and t1 as the exit, which the lo and hi narrowing relies on.
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        crosses = lo <= hi;
    }
    if (crosses) return 0;
    btScalar l = 0, r = 1;
    // Each round compares two inner points and drops the third that cannot hold the minimum, which
    // is valid because the distance is convex along a line. After 48 rounds the interval is
    // (2/3)^48, about 4e-9 of the segment.
    for (int k = 0; k < 48; ++k) {
        btScalar m1 = l + (r - l) / 3, m2 = r - (r - l) / 3;
        if (SqrDistanceToBox(a + d * m1, half) <= SqrDistanceToBox(a + d * m2, half)) r = m2;
        else l = m1;
    }
    return SqrDistanceToBox(a + d * ((l + r) / 2), half);
}

// Whether two placed boxes are apart by more than the gap on one of the separating axes.
bool BoxesApart(const Primitive& x, const Primitive& y, btScalar gap) {
    const btMatrix3x3& ra = x.box.getBasis();
    const btMatrix3x3& rb = y.box.getBasis();
    btVector3 axes[15];
    int n = 0;
    for (int i = 0; i < 3; ++i) axes[n++] = ra.getColumn(i);
    for (int i = 0; i < 3; ++i) axes[n++] = rb.getColumn(i);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            btVector3 c = ra.getColumn(i).cross(rb.getColumn(j));
            btScalar len2 = c.length2();
            // Parallel edges have a cross product near zero, and normalising it would give a
            // meaningless direction. Such an axis adds nothing to the face normals, so it is left
            // out and n stays below 15.
            if (len2 > btScalar(1e-10)) axes[n++] = c / std::sqrt(len2);
        }
    btVector3 between = y.box.getOrigin() - x.box.getOrigin();
    for (int k = 0; k < n; ++k) {
        const btVector3& l = axes[k];
        btScalar ex = 0, ey = 0;
        for (int i = 0; i < 3; ++i) {
            ex += x.half[i] * std::fabs(ra.getColumn(i).dot(l));
            ey += y.half[i] * std::fabs(rb.getColumn(i).dot(l));
        }
        if (std::fabs(between.dot(l)) - ex - ey > gap) return true;
    }
    return false;
}

// 1 touching, 0 apart, -1 a pair these tests do not cover.
int PrimitivesTouch(const Primitive& x, const Primitive& y, btScalar gap) {
    using K = Primitive::Kind;
    if (x.kind == K::None || y.kind == K::None) return -1;
    if (x.kind == K::Box && y.kind == K::Box) return BoxesApart(x, y, gap) ? 0 : 1;
    // Swaps the arguments so that a single box is always x. The box pair was answered above, so
    // this recurses at most once.
    if (y.kind == K::Box) return PrimitivesTouch(y, x, gap);
    btVector3 ya = y.a, yb = y.kind == K::Segment ? y.b : y.a;
    btScalar reach = y.radius + gap;
    if (x.kind == K::Box) {
        // Moving the other shape into the box's frame makes the box axis-aligned. The placement is
        // a rotation and a translation without scale, so distances stay the same.
        btTransform inv = x.box.inverse();
        btVector3 la = inv(ya), lb = inv(yb);
        btScalar d2 = y.kind == K::Point ? SqrDistanceToBox(la, x.half) : SqrSegmentBoxDistance(la, lb, x.half);
        return d2 <= reach * reach ? 1 : 0;
    }
    btVector3 xa = x.a, xb = x.kind == K::Segment ? x.b : x.a;
    // Two round shapes touch when their cores are within both radii plus the gap. Spheres of
    // radius 0.5 with centres 1.00005 apart touch with a gap of 0.0001, since the reach is 1.0001.
    reach += x.radius;
    return SqrSegmentDistance(xa, xb, ya, yb) <= reach * reach ? 1 : 0;
}

// Distance from p to the segment a-b.
float SegmentDistance(Vector3 p, Vector3 a, Vector3 b) {
    Vector3 ab = b - a;
    float len2 = ab.sqrMagnitude();
    float t = len2 > 0 ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2) : 0.0f;
    return (p - (a + ab * t)).magnitude();
}

}  // namespace

// What one collider owns in the Bullet world. The world pointer is set at the end of a successful
// Link and cleared by Unlink, so non-null means the shape and object exist and the collider is in
// the world's list. Members are destroyed in reverse order: object, then shape, then the mesh data
// the shape points into.
struct ColliderState {
    PhysicsWorld* world = nullptr;
    // Triangle data referenced by the mesh shape; declared before the shape so it outlives it.
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    // A typed view of the object above, not a second owner. It stays null for static colliders,
    // followers and character movers.
    btRigidBody* body = nullptr;      // set when this collider carries its rigid body
    Rigidbody* rigidbody = nullptr;   // body the collider moves with (carrier or follower)
    bool moving = false;              // has a rigid body or is a character mover
    bool upright = false;             // ignores its object's rotation (character mover)
    // Placement as last synced.
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};
    int layer = 0;
    // Shape in world units for distance ordering.
    ShapeDesc desc;
    Vector3 offset;  // scaled centre in the object's frame
    Vector3 halfExtents;
    float radius = 0, halfSegment = 0;
};

// The one simulation that colliders, bodies and queries share. Colliders enter and leave through
// Link and Unlink. Step and the queries first bring moved transforms in, then use Bullet; Step
// also writes simulated bodies back and sends events. Scratch lists are members, so results
// returned by reference last until the next query of the same kind.
class PhysicsWorld {
public:
    static PhysicsWorld& Get() {
        // The address of this static serves as a unique key in the runtime's service table. The
        // world is built on first use and belongs to the runtime, so a new runtime gets a new
        // world.
        static const char key = 0;
        auto& slot = Runtime::Get().services[&key];
        if (!slot) slot = std::make_shared<PhysicsWorld>();
        return *static_cast<PhysicsWorld*>(slot.get());
    }

    PhysicsWorld() {
        config_ = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
        broadphase_ = std::make_unique<btDbvtBroadphase>();
        broadphase_->getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback_);
        // This replaces Bullet's default group and mask test, so PairFilter has to make that test
        // itself. The pair cache keeps a bare pointer, which is why the filter is a member of the
        // world.
        broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(&filter_);
        solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
        world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                           config_.get());
        world_->setGravity(B(gravity_));
        // Boxes of resting objects are not recomputed every step: whatever moves them (the
        // transform sync, placing) updates them itself.
        world_->setForceUpdateAllAabbs(false);
        // Every layer starts out colliding with every layer, itself included; SetCollides clears
        // single bits.
        for (auto& m : collideMask_) m = 0xFFFFFFFFu;
        // From here on the simulation is driven by the runtime's fixed step, with no further call
        // needed from game code.
        hook_ = Runtime::Get().AddFixedStepHook([this](float dt) { Step(dt); });
    }

    ~PhysicsWorld() {
        // Colliders still registered (torn down with the runtime) leave the world first.
        auto all = colliders_;
        // Iterates over a copy because Unlink erases from the real list. Unlinking also clears
        // each collider's world pointer, so a collider destroyed later does not call into a world
        // that is gone.
        for (Collider* c : all) Unlink(c, false);
    }

    // ---- settings
    Vector3 gravity() const { return gravity_; }
    // Bullet hands new world gravity to awake bodies only, so the loop sets it on each body that
    // uses gravity and wakes it. Without that, a crate asleep on the floor would stay put after
    // gravity was turned upwards. A non-finite vector leaves the old gravity in force.
    void SetGravity(Vector3 g) {
        if (!Finite(g)) {
            Debug::LogError("Physics gravity must be finite.");
            return;
        }
        gravity_ = g;
        world_->setGravity(B(g));
        for (Collider* c : colliders_)
            if (c->state_->body && c->state_->rigidbody && c->state_->rigidbody->useGravity()) {
                c->state_->body->setGravity(B(g));
                c->state_->body->activate();
            }
    }
    bool hitTriggers = true;
    bool autoSync = true;

    // Both layers must be within 0 to 31. The public functions check this, and layers stored on
    // colliders come clamped from LayerOf.
    bool Collides(int a, int b) const { return (collideMask_[a] >> b) & 1u; }
    // Writes the bit in both rows to keep the matrix symmetric, since PairFilter asks in both
    // directions. Turning off 3 against 5 clears bit 5 of row 3 and bit 3 of row 5.
    void SetCollides(int a, int b, bool collide) {
        if (collide) {
            collideMask_[a] |= 1u << b;
            collideMask_[b] |= 1u << a;
        } else {
            collideMask_[a] &= ~(1u << b);
            collideMask_[b] &= ~(1u << a);
        }
        // Re-enter every collider so cached pairs follow the new matrix.
        for (Collider* c : colliders_) Refilter(c);
    }

    int count() const { return int(colliders_.size()); }

    // ---- registration
    void Link(Collider* c) {
        ColliderState& s = *c->state_;
        if (s.world || !c->alive() || !c->isActiveAndEnabled()) return;
        Transform& t = c->transform();
        s.position = t.position();
        s.rotation = t.rotation();
        s.scale = t.lossyScale();
        s.layer = LayerOf(c);
        // This must be known before BuildShape and WorldTransform run, as both ignore scale or
        // rotation for a character mover.
        s.upright = dynamic_cast<CharacterController*>(c) != nullptr;
        if (!Finite(s.position) || !Finite(s.rotation) || !Finite(s.scale)) {
            Debug::LogErrorf("Collider on '{}' has a non-finite position, rotation or scale; it is left out of physics.",
                             c->GetName());
            return;
        }
        if (!BuildShape(c, c->shape())) return;

        Rigidbody* rb = c->GetComponent<Rigidbody>();
        // A body that is not enabled counts as absent, so its colliders become static.
        // Rigidbody::OnEnable sets the flag and relinks them.
        if (rb && !rb->attached_) rb = nullptr;
        s.rigidbody = s.upright ? nullptr : rb;
        s.moving = s.upright || rb;
        // One collider carries the Bullet body: the first to be linked while the body has none.
        // With a box and a sphere on one object, whichever links first becomes the simulated body
        // and the other a follower that is moved along with the transform.
        bool carrier = rb && !s.upright && (!rb->primary_ || rb->primary_ == c);
        btTransform xf = WorldTransform(s);
        // The group is the single bit of the collider's own layer, and the mask is the matrix row
        // naming the layers it meets.
        int group = int(1u << s.layer), mask = int(collideMask_[s.layer]);
        if (carrier) {
            // Bullet cannot simulate a moving non-convex triangle mesh, so such a body is made
            // kinematic here while the Rigidbody's own setting stays as it is. Force functions
            // therefore have to ask the Bullet body too, not just that setting.
            bool kinematic = rb->isKinematic();
            if (!kinematic && (s.desc.kind == ShapeDesc::Kind::TriangleMesh)) {
                Debug::LogErrorf("Non-convex mesh collider on '{}' cannot move by simulation; its body is kinematic.",
                                 c->GetName());
                kinematic = true;
            }
            // Bullet reads a mass of zero as immovable, which a kinematic body needs. A simulated
            // one also needs inertia computed from its shape, so a new mass or shape means
            // building the body again.
            btScalar mass = kinematic ? 0 : rb->mass();
            btVector3 inertia(0, 0, 0);
            if (!kinematic) s.shape->calculateLocalInertia(mass, inertia);
            // No motion state is given, so Bullet does not report moves by itself; Step reads each
            // body's transform and writes it back.
            btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, s.shape.get(), inertia);
            ci.m_startWorldTransform = xf;
            ci.m_linearDamping = 0;
            ci.m_angularDamping = 0;
            ci.m_linearSleepingThreshold = kSleepLinear;
            ci.m_angularSleepingThreshold = kSleepAngular;
            auto body = std::make_unique<btRigidBody>(ci);
            s.body = body.get();
            s.object = std::move(body);
            if (kinematic) {
                s.body->setCollisionFlags(s.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                // A kinematic body put to sleep would stop acting on what rests against it, so it
                // is kept from deactivating.
                s.body->setActivationState(DISABLE_DEACTIVATION);
            }
            rb->primary_ = c;
        } else {
            s.object = std::make_unique<btCollisionObject>();
            s.object->setCollisionShape(s.shape.get());
            s.object->setWorldTransform(xf);
            // Followers and character movers are kinematic: they stop simulated bodies but are not
            // moved by the solver. A collider without a body is static.
            s.object->setCollisionFlags(s.moving ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                 : btCollisionObject::CF_STATIC_OBJECT);
        }
        // Without contact response the pair filter rejects the object, so a trigger makes no
        // contact manifolds. Its overlaps are searched for separately after each step.
        if (c->isTrigger())
            s.object->setCollisionFlags(s.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        s.object->setUserPointer(c);
        if (s.body) {
            world_->addRigidBody(s.body, group, mask);
            // This has to follow addRigidBody, because Bullet gives a body the world's gravity as
            // it is added and would overwrite a setting made earlier. The velocities below are
            // those Unlink saved, so a rebuild in mid-flight does not stop the body.
            ApplyBodySettings(c);
            s.body->setLinearVelocity(B(rb->velocity_));
            s.body->setAngularVelocity(B(rb->angularVelocity_));
        } else {
            world_->addCollisionObject(s.object.get(), group, mask);
            // A static collider rests as Bullet rests its own static bodies, so the step leaves its
            // box alone; the transform sync wakes it when code moves it.
            if (!s.moving) s.object->setActivationState(ISLAND_SLEEPING);
        }
        s.world = this;
        // Keeps the per-transform counts that let GatherColliders skip branches without colliders.
        // Unlink makes the matching decrement.
        c->transform().CountCollider(1);
        ++insertsSinceOptimize_;
        // Inserting by creation number keeps the list in the same order however often colliders
        // are switched off and on, so write-back and trigger scans run in a repeatable order.
        auto pos = std::lower_bound(colliders_.begin(), colliders_.end(), c, [](Collider* a, Collider* b) {
            return a->creationOrder() < b->creationOrder();
        });
        colliders_.insert(pos, c);
    }

    // Takes the collider out of the world. Pairs are forgotten without exit events unless
    // keepPairs (a rebuild of the same collider).
    void Unlink(Collider* c, bool keepPairs) {
        ColliderState& s = *c->state_;
        if (s.world != this) return;
        if (!keepPairs) ForgetPairs(c);
        if (s.body) {
            // The velocities must be read before the body is destroyed: the Rigidbody keeps them
            // for the next Link. Clearing primary_ lets another collider become the carrier, and
            // tells the Rigidbody's methods that there is no Bullet body to use.
            if (Rigidbody* rb = s.rigidbody) {
                rb->velocity_ = V(s.body->getLinearVelocity());
                rb->angularVelocity_ = V(s.body->getAngularVelocity());
                if (rb->primary_ == c) rb->primary_ = nullptr;
            }
            world_->removeRigidBody(s.body);
        } else if (s.object) {
            world_->removeCollisionObject(s.object.get());
        }
        // The object refers to the shape and a mesh shape refers to the arrays, so they go in that
        // order. Clearing the arrays first would leave the shape pointing at freed data.
        s.object.reset();
        s.body = nullptr;
        s.shape.reset();
        s.meshData.reset();
        s.meshVertices.clear();
        s.meshIndices.clear();
        s.rigidbody = nullptr;
        s.moving = false;
        s.world = nullptr;
        c->transform().CountCollider(-1);
        std::erase(colliders_, c);
    }

    // Rebuilds the collider with fresh settings. Pairs survive, so resizing a box inside a trigger
    // does not cause a second enter event. If the new shape is refused, the collider has really
    // left and its pairs are dropped after all.
    void Relink(Collider* c) {
        bool was = c->state_->world == this;
        if (was) Unlink(c, true);
        Link(c);
        if (was && c->state_->world != this) ForgetPairs(c);
    }

    // ---- shapes
    bool BuildShape(Collider* c, const ShapeDesc& d) {
        ColliderState& s = *c->state_;
        Vector3 sc = s.upright ? Vector3::one() : s.scale;
        // Sizes use the absolute scale while the centre keeps its sign, so mirroring moves a shape
        // without turning it inside out. A centre of (1, 0, 0) under scale (-2, 1, 1) lands at
        // (-2, 0, 0).
        Vector3 as = Abs(sc);
        s.desc = d;
        s.offset = Vector3::Scale(d.center, sc);
        auto refuse = [&](const char* what) {
            Debug::LogErrorf("Collider on '{}' refused: {}.", c->GetName(), what);
            s.shape.reset();
            return false;
        };
        if (!Finite(d.center)) return refuse("non-finite centre");
        switch (d.kind) {
            case ShapeDesc::Kind::Box: {
                // The size is the full edge length and Bullet wants half of it: size (2, 1, 1)
                // with scale (3, 1, 1) gives (3, 0.5, 0.5). Zero on any axis is refused.
                Vector3 h = Vector3::Scale(Abs(d.size), as) * 0.5f;
                if (!Finite(h) || h.x <= 0 || h.y <= 0 || h.z <= 0) return refuse("box of zero or invalid size");
                s.halfExtents = h;
                auto box = std::make_unique<btBoxShape>(B(h));
                s.shape = std::move(box);
                return true;
            }
            case ShapeDesc::Kind::Sphere: {
                // A sphere cannot be stretched, so the largest scale axis sets its radius.
                float r = d.radius * std::max({as.x, as.y, as.z});
                if (!Finite(r) || r <= 0) return refuse("sphere of zero or invalid radius");
                s.radius = r;
                s.shape = std::make_unique<btSphereShape>(r);
                return true;
            }
            case ShapeDesc::Kind::Capsule: {
                int axis = Mathf::Clamp(d.direction, 0, 2);
                // The radius follows the larger of the two scales across the capsule and the
                // height the scale along it. Radius 0.5 and height 2 on the y axis under scale (1,
                // 2, 3) give a radius of 1.5 and a height of 4.
                float other = axis == 0 ? std::max(as.y, as.z) : axis == 1 ? std::max(as.x, as.z) : std::max(as.x, as.y);
                float r = d.radius * other;
                float h = d.height * as[axis];
                if (!Finite(r) || !Finite(h) || r <= 0) return refuse("capsule of zero or invalid radius");
                // Bullet takes the length between the cap centres. With the numbers above that is
                // 4 - 3 = 1. A height below twice the radius gives 0, which makes the capsule a
                // sphere.
                float segment = std::max(0.0f, h - 2 * r);
                s.radius = r;
                s.halfSegment = segment * 0.5f;
                if (axis == 0) s.shape = std::make_unique<btCapsuleShapeX>(r, segment);
                else if (axis == 1) s.shape = std::make_unique<btCapsuleShape>(r, segment);
                else s.shape = std::make_unique<btCapsuleShapeZ>(r, segment);
                return true;
            }
            case ShapeDesc::Kind::TriangleMesh:
            case ShapeDesc::Kind::ConvexMesh: {
                if (!d.mesh || d.mesh->triangleCount() == 0) {
                    s.shape.reset();  // nothing to collide with yet: not an error
                    return false;
                }
                const Mesh& m = *d.mesh;
                // The index check must come before the loops below, which use the mesh's indices
                // to look up points without checking them.
                if (!m.Valid()) return refuse("mesh with invalid indices or non-finite vertices");
                std::vector<Vector3> pts;
                pts.reserve(m.vertices().size());
                for (const Vector3& v : m.vertices()) pts.push_back(Vector3::Scale(v, sc));
                if (d.kind == ShapeDesc::Kind::ConvexMesh) {
                    // A flat set of points gives no solid hull, so HasVolume looks at the scaled
                    // points; a scale of zero on one axis is caught here as well.
                    if (!HasVolume(pts)) return refuse("convex mesh without volume");
                    auto hull = std::make_unique<btConvexHullShape>();
                    // Passing false puts off the bounds update, which would otherwise scan the
                    // points again after every addition. The single recalculation after the loop
                    // is then required.
                    for (const Vector3& p : pts) hull->addPoint(B(p), false);
                    hull->recalcLocalAabb();
                    // Bullet grows a hull outwards by its margin, so a small one keeps the surface
                    // close to the real vertices.
                    hull->setMargin(0.001f);
                    s.shape = std::move(hull);
                    return true;
                }
                // Keep only triangles with area; a mesh made only of slivers is refused.
                s.meshIndices.clear();
                for (int sub = 0; sub < m.subMeshCount(); ++sub) {
                    const auto& tri = m.GetTriangles(sub);
                    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
                        Vector3 a = pts[tri[i]], b = pts[tri[i + 1]], cc = pts[tri[i + 2]];
                        // The cross product is twice the triangle's area, so this drops triangles
                        // of about 5e-8 square units or less, which have no dependable normal.
                        // Skipping them changes the numbering of the triangles that follow.
                        if (Vector3::Cross(b - a, cc - a).sqrMagnitude() <= 1e-14f) continue;
                        s.meshIndices.insert(s.meshIndices.end(), {tri[i], tri[i + 1], tri[i + 2]});
                    }
                }
                if (s.meshIndices.empty()) return refuse("mesh without triangles of any area");
                s.meshVertices.clear();
                for (const Vector3& p : pts) s.meshVertices.insert(s.meshVertices.end(), {p.x, p.y, p.z});
                // Bullet keeps pointers into these two vectors and copies nothing. They must not
                // grow or change while the shape exists. All vertices are stored, including those
                // used by dropped triangles alone, so the indices stay correct.
                s.meshData = std::make_unique<btTriangleIndexVertexArray>(
                    int(s.meshIndices.size() / 3), s.meshIndices.data(), int(3 * sizeof(int)),
                    int(pts.size()), s.meshVertices.data(), int(3 * sizeof(btScalar)));
                s.shape = std::make_unique<btBvhTriangleMeshShape>(s.meshData.get(), true);
                return true;
            }
        }
        return refuse("unknown shape");
    }

    // Takes the point farthest from the first, then the one farthest from the line through both,
    // then looks for one off the plane of those three. Points that coincide, lie on a line or lie
    // in a plane fail at the matching stage. The corners of a flat square fail at the last.
    static bool HasVolume(const std::vector<Vector3>& p) {
        if (p.size() < 4) return false;
        size_t a = 0, b = 0, c = 0;
        float best = 0;
        for (size_t i = 1; i < p.size(); ++i)
            if (float d = (p[i] - p[a]).sqrMagnitude(); d > best) best = d, b = i;
        if (best <= 1e-12f) return false;
        best = 0;
        for (size_t i = 0; i < p.size(); ++i)
            if (float d = Vector3::Cross(p[b] - p[a], p[i] - p[a]).sqrMagnitude(); d > best) best = d, c = i;
        if (best <= 1e-12f) return false;
        Vector3 n = Vector3::Cross(p[b] - p[a], p[c] - p[a]).normalized();
        for (const Vector3& q : p)
            if (std::fabs(Vector3::Dot(q - p[a], n)) > 1e-5f) return true;
        return false;
    }

    // Bullet places a shape by its centre, the engine by the object's origin, so the rotated
    // offset is added. Scale is already in the offset and the shape. Step undoes this sum when it
    // writes a body back.
    btTransform WorldTransform(const ColliderState& s) const {
        Quaternion r = s.upright ? Quaternion::identity() : s.rotation;
        return btTransform(B(r), B(s.position + r * s.offset));
    }

    void ApplyBodySettings(Collider* c) {
        ColliderState& s = *c->state_;
        Rigidbody* rb = s.rigidbody;
        if (!s.body || !rb) return;
        // Scales the drag and limits it to the 0 to 1 range Bullet accepts: drag 5 becomes 0.1,
        // and 50 or more becomes 1.
        s.body->setDamping(Mathf::Clamp01(rb->drag() * 0.02f), Mathf::Clamp01(rb->angularDrag() * 0.02f));
        if (rb->useGravity()) {
            // The flag and the vector must change together. The flag decides whether Bullet may
            // overwrite the body's gravity with the world's; the vector is what the next step
            // applies.
            s.body->setFlags(s.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            s.body->setGravity(B(gravity_));
        } else {
            s.body->setFlags(s.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            s.body->setGravity(btVector3(0, 0, 0));
        }
    }

    // Bullet reads group and mask when an object is added, so a new layer or matrix row takes
    // effect by removing and adding it again. The shape, the velocities and the remembered event
    // pairs are kept.
    void Refilter(Collider* c) {
        ColliderState& s = *c->state_;
        btBroadphaseProxy* proxy = s.object->getBroadphaseHandle();
        if (!proxy) return;
        s.layer = LayerOf(c);
        int group = int(1u << s.layer), mask = int(collideMask_[s.layer]);
        if (s.body) {
            world_->removeRigidBody(s.body);
            world_->addRigidBody(s.body, group, mask);
        } else {
            world_->removeCollisionObject(s.object.get());
            world_->addCollisionObject(s.object.get(), group, mask);
        }
    }

    // ---- transform sync
    void SyncIfNeeded() {
        if (autoSync) Sync(false);
        // Many insertions leave the broadphase tree unbalanced until steps have run.
        if (insertsSinceOptimize_ > 64) {
            broadphase_->optimize();
            insertsSinceOptimize_ = 0;
        }
    }

    // Re-reads transforms when any transform changed since the last sync (always when forced).
    // Layer changes are picked up in the same pass.
    // Only the colliders at and below the transforms listed as changed can have moved (or
    // changed layer), so unless forced only those are re-read, in the order of the whole list.
    void Sync(bool force) {
        // The stamp moves when a transform changes, so a run of queries with nothing moved in
        // between costs one comparison each.
        if (!force && Transform::changeStamp() == syncedStamp_) return;
        if (force) {
            // A full pass covers whatever is waiting, so the changed list is emptied unread;
            // otherwise the next partial sync would go over it again.
            Transform::TakeChanged([](Transform&) {});
            ForEachColliderSnapshot([this](Collider* c) { SyncOne(c); });
        } else {
            SyncChanged();
        }
        syncedStamp_ = Transform::changeStamp();
    }

    // Collects the colliders under each changed transform, puts them in creation order and syncs
    // each once. A call made while another is running uses its own list, since the shared one is
    // being iterated.
    void SyncChanged() {
        std::vector<Collider*> own;
        std::vector<Collider*>& list = changedInUse_ ? own : changedColliders_;
        const bool outer = !changedInUse_;
        changedInUse_ = true;
        Transform::TakeChanged([&](Transform& t) {
            if (t.collidersBelow() == 0) return;
            // A listed ancestor's walk covers this one.
            for (Transform* p = t.parent(); p; p = p->parent())
                if (p->changeListed()) return;
            GatherColliders(t, list);
        });
        std::sort(list.begin(), list.end(),
                  [](Collider* a, Collider* b) { return a->creationOrder() < b->creationOrder(); });
        // A collider can be reached through more than one listed transform. The sort has put its
        // repeats side by side, where unique can drop them.
        list.erase(std::unique(list.begin(), list.end()), list.end());
        for (Collider* c : list) SyncOne(c);
        list.clear();
        if (outer) changedInUse_ = false;
    }

    // Walks down from t and skips branches whose count is zero. The count must include the
    // transform's own colliders, because the early return comes before they are looked at.
    void GatherColliders(Transform& t, std::vector<Collider*>& out) {
        if (t.collidersBelow() == 0) return;
        if (t.ownColliders() > 0)
            for (const auto& component : t.gameObject().components())
                if (Collider* c = component->asCollider(); c && c->state_->world == this)
                    out.push_back(c);
        for (Transform* child : t.children()) GatherColliders(*child, out);
    }

    // Visits the colliders as they are now, while the visit may add or remove some. The
    // snapshot reuses one buffer (a nested visit makes its own), so a sync allocates nothing
    // once the buffer has grown.
    template <class F>
    void ForEachColliderSnapshot(F&& visit) {
        if (snapshotInUse_) {
            const std::vector<Collider*> list = colliders_;
            for (Collider* c : list) visit(c);
            return;
        }
        snapshotInUse_ = true;
        snapshot_.assign(colliders_.begin(), colliders_.end());
        for (Collider* c : snapshot_) visit(c);
        snapshot_.clear();
        snapshotInUse_ = false;
    }

    // Brings one collider's Bullet object in line with its transform. The world check comes first
    // because an earlier visit in the same pass may have unlinked it.
    void SyncOne(Collider* c) {
        ColliderState& s = *c->state_;
        if (s.world != this) return;
        if (LayerOf(c) != s.layer) Refilter(c);
        Transform& t = c->transform();
        Vector3 p = t.position();
        Quaternion r = t.rotation();
        Vector3 sc = t.lossyScale();
        // The comparison is exact on purpose. Step stores the values it reads back from the
        // transform, so a simulated body matches here and is not woken again by its own motion.
        if (p.x == s.position.x && p.y == s.position.y && p.z == s.position.z && r.x == s.rotation.x &&
            r.y == s.rotation.y && r.z == s.rotation.z && r.w == s.rotation.w && sc.x == s.scale.x &&
            sc.y == s.scale.y && sc.z == s.scale.z)
            return;
        if (!Finite(p) || !Finite(r) || !Finite(sc)) {
            Debug::LogErrorf("Collider on '{}' moved to a non-finite place; it is left out of physics.", c->GetName());
            // A non-finite placement would spoil the broadphase tree. The collider stays out until
            // it is enabled again or its shape changes while the transform is finite.
            Unlink(c, false);
            return;
        }
        bool rescaled = !s.upright && (sc.x != s.scale.x || sc.y != s.scale.y || sc.z != s.scale.z);
        s.position = p;
        s.rotation = r;
        // Scale is built into the shape, so a new scale needs a new shape. Relink reads the whole
        // placement again, which is why nothing below needs to run.
        if (rescaled) {
            s.scale = sc;
            Relink(c);
            return;
        }
        btTransform xf = WorldTransform(s);
        s.object->setWorldTransform(xf);
        if (s.body) {
            // The interpolation transform moves along too, so Bullet does not take the jump for
            // motion between two placements.
            s.body->setInterpolationWorldTransform(xf);
            if (!s.body->isKinematicObject()) s.body->activate(true);
        } else {
            WakeMoved(s);
        }
        // Automatic box updates are limited to awake objects, so a moved object updates its own.
        // Without this a query could search for it at the old place.
        world_->updateSingleAabb(s.object.get());
    }

    // A resting collider moved by code takes part in the step again (as it did before resting).
    static void WakeMoved(ColliderState& s) {
        if (!s.body && s.object->getActivationState() == ISLAND_SLEEPING) s.object->setActivationState(ACTIVE_TAG);
    }

    // Moves the Bullet object without touching the transform, for movers that test positions
    // before they settle on one. The caller still has to move the transform; the listing below
    // makes the next sync compare the two.
    void Place(Collider* c, Vector3 position) {
        ColliderState& s = *c->state_;
        if (s.world != this) return;
        s.position = position;
        // The next placement check compares the collider with its transform again.
        c->transform().ListChanged();
        btTransform xf = WorldTransform(s);
        s.object->setWorldTransform(xf);
        WakeMoved(s);
        world_->updateSingleAabb(s.object.get());
    }

    // ---- the step
    void Step(float dt) {
        if (dt <= 0) return;
        Sync(false);
        // Zero substeps tells Bullet to make one step of exactly dt, without collecting leftover
        // time or interpolating. The runtime already supplies fixed steps.
        world_->stepSimulation(dt, 0, dt);
        // Write simulated bodies back to their transforms.
        for (Collider* c : colliders_) {
            ColliderState& s = *c->state_;
            if (!s.body || s.body->isStaticOrKinematicObject()) continue;
            // A body that has fallen asleep may still hold a small leftover speed. Clearing it
            // keeps the body from drifting off with that speed when something wakes it.
            if (!s.body->isActive()) {
                s.body->setLinearVelocity(btVector3(0, 0, 0));
                s.body->setAngularVelocity(btVector3(0, 0, 0));
            }
            const btTransform& xf = s.body->getWorldTransform();
            Quaternion r = Q(xf.getRotation()).normalized();
            // Takes the offset back out to get from the shape's centre to the object's origin, the
            // reverse of WorldTransform.
            Vector3 p = V(xf.getOrigin()) - r * s.offset;
            Transform& t = c->transform();
            t.SetPositionAndRotation(p, r);
            // Read back rather than copied from p and r, because passing through a parent can
            // round them. SyncOne compares exactly and would otherwise see a move after every
            // step.
            s.position = t.position();
            s.rotation = t.rotation();
        }
        // Only colliders at and below the transforms the write-back moved can have moved with
        // them; those transforms wait in the changed list.
        SyncChanged();
        // Records that the write-back is already in the physics world, so the first query after a
        // step does not sync again.
        syncedStamp_ = Transform::changeStamp();
        CollectAndSendEvents();
    }

    // ---- events
    using PairKey = std::pair<uint64_t, uint64_t>;
    // Refs instead of bare pointers, because a hook may destroy either collider before the later
    // hooks of the same step are sent.
    struct Pair {
        Ref<Collider> a, b;
    };
    // Puts the lower number first, so both orders of a pair give one key: 7 with 3 and 3 with 7
    // are both (3, 7).
    static PairKey KeyOf(Collider* a, Collider* b) {
        uint64_t x = a->creationOrder(), y = b->creationOrder();
        return x < y ? PairKey{x, y} : PairKey{y, x};
    }

    // Drops the remembered pairs and sends nothing, so a trigger gets no exit event for a collider
    // that was disabled or destroyed inside it. If that collider comes back still overlapping, it
    // counts as a new enter.
    void ForgetPairs(Collider* c) {
        uint64_t id = c->creationOrder();
        std::erase_if(triggers_, [id](auto& p) { return p.first.first == id || p.first.second == id; });
        std::erase_if(contacts_, [id](auto& p) { return p.first.first == id || p.first.second == id; });
    }

    struct ContactInfo {
        Pair pair;
        Collision forA, forB;  // what each side is told about the other
    };

    // Zero for anything that does not carry a Bullet body, including followers and character
    // movers that code is moving.
    Vector3 VelocityOf(Collider* c) {
        ColliderState& s = *c->state_;
        return s.body ? V(s.body->getLinearVelocity()) : Vector3::zero();
    }

    Collision Describe(Collider* other) {
        Collision col;
        col.collider = other;
        col.rigidbody = other->attachedRigidbody();
        col.gameObject = &other->gameObject();
        col.transform = &other->transform();
        col.layer = other->gameObject().layer();
        return col;
    }

    // One step's pairs and events. Kept between steps so a step allocates nothing once they have
    // grown; a step run from inside an event (a hook stepping the world) uses lists of its own.
    struct EventScratch {
        std::vector<std::pair<PairKey, ContactInfo>> contacts;
        std::vector<std::pair<PairKey, Pair>> triggers;
        std::vector<std::pair<PairKey, ContactInfo>> contactsSorting;
        std::vector<std::pair<PairKey, Pair>> triggersSorting;
        std::vector<Collider*> found;
        std::vector<ContactInfo> collisionEnters;
        std::vector<Pair> enters, stays, exits;
        void clear() {
            contacts.clear();
            triggers.clear();
            found.clear();
            collisionEnters.clear();
            enters.clear();
            stays.clear();
            exits.clear();
        }
    };

    // Sorts by key, keeping the first entry of each key (as a map's first insertion wins). A
    // stable merge sort through `scratch` (kept between steps), since std::stable_sort takes a
    // fresh buffer on every call: short runs sorted in place, then merged pairwise.
    template <class V>
    static void SortUniqueByKey(std::vector<std::pair<PairKey, V>>& list, std::vector<std::pair<PairKey, V>>& scratch) {
        const auto less = [](const auto& x, const auto& y) { return x.first < y.first; };
        constexpr size_t kRun = 16;
        const size_t n = list.size();
        for (size_t lo = 0; lo < n; lo += kRun) {
            const size_t hi = std::min(lo + kRun, n);
            for (size_t i = lo + 1; i < hi; ++i)
                for (size_t j = i; j > lo && less(list[j], list[j - 1]); --j) std::swap(list[j], list[j - 1]);
        }
        if (n > kRun) {
            scratch.resize(n);
            std::vector<std::pair<PairKey, V>>* from = &list;
            std::vector<std::pair<PairKey, V>>* to = &scratch;
            for (size_t width = kRun; width < n; width *= 2) {
                for (size_t lo = 0; lo < n; lo += 2 * width) {
                    // The limits cut off the last block. When nothing is left for the second half,
                    // mid equals hi and the merge just copies, so both buffers always hold the
                    // full list.
                    const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
                    std::merge(from->begin() + static_cast<std::ptrdiff_t>(lo), from->begin() + static_cast<std::ptrdiff_t>(mid),
                               from->begin() + static_cast<std::ptrdiff_t>(mid), from->begin() + static_cast<std::ptrdiff_t>(hi),
                               to->begin() + static_cast<std::ptrdiff_t>(lo), less);
                }
                std::swap(from, to);
            }
            // The two buffers change roles after each pass, so an odd number of passes ends in
            // scratch. With 20 entries there is one pass and the swap is needed; with 40 there are
            // two, at widths 16 and 32, and the result is already in list.
            if (from != &list) list.swap(scratch);
            scratch.clear();
        }
        list.erase(std::unique(list.begin(), list.end(),
                               [](const auto& x, const auto& y) { return x.first == y.first; }),
                   list.end());
    }
    template <class V>
    static bool HasKey(const std::vector<std::pair<PairKey, V>>& sorted, const PairKey& key) {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                                   [](const auto& entry, const PairKey& k) { return entry.first < k; });
        return it != sorted.end() && it->first == key;
    }

    // Gathers this step's touching pairs, compares them with the last step's to find enters, stays
    // and exits, stores the new state, and only then calls hooks. Since the state is stored first,
    // a hook that steps the world or removes a collider works on up-to-date pairs.
    void CollectAndSendEvents() {
        EventScratch own;
        const bool outer = !eventScratchInUse_;
        EventScratch& e = outer ? eventScratch_ : own;
        eventScratchInUse_ = true;
        // Contacts between solid colliders.
        int n = dispatcher_->getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
            Collider* a = ColliderOf(m->getBody0());
            Collider* b = ColliderOf(m->getBody1());
            if (!a || !b || a->isTrigger() || b->isTrigger()) continue;
            // Bullet keeps a manifold while two shapes are merely near each other, so at least one
            // point has to be within the touching distance before the pair counts.
            int touching = 0;
            for (int k = 0; k < m->getNumContacts(); ++k)
                if (m->getContactPoint(k).getDistance() <= kTouch) ++touching;
            if (!touching) continue;
            PairKey key = KeyOf(a, b);
            // The older collider becomes a, whichever body Bullet listed first. The flag below
            // remembers whether that reversed the manifold's order, because the normal's direction
            // depends on it.
            if (a->creationOrder() > b->creationOrder()) std::swap(a, b);
            bool swapped = ColliderOf(m->getBody0()) != a;
            ContactInfo info{{a, b}, Describe(b), Describe(a)};
            // Each side receives the other's velocity minus its own, read after the step has been
            // solved. If a moves at 3 along x and b stands still, a is told -3 and b is told 3.
            info.forA.relativeVelocity = VelocityOf(b) - VelocityOf(a);
            info.forB.relativeVelocity = VelocityOf(a) - VelocityOf(b);
            for (int k = 0; k < m->getNumContacts() && info.forA.contactCount < 4; ++k) {
                const btManifoldPoint& cp = m->getContactPoint(k);
                if (cp.getDistance() > kTouch) continue;
                // normalWorldOnB points from body1 towards body0.
                Vector3 nB = V(cp.m_normalWorldOnB);
                // Each side is given the normal that points towards itself. Bullet's already
                // points at a when a is body0 and is turned round otherwise.
                Vector3 towardsA = swapped ? -nB : nB;
                Vector3 point = V(cp.getPositionWorldOnB());
                info.forA.contacts[info.forA.contactCount++] = {point, towardsA, float(cp.getDistance())};
                info.forB.contacts[info.forB.contactCount++] = {point, -towardsA, float(cp.getDistance())};
            }
            e.contacts.emplace_back(key, std::move(info));
        }
        SortUniqueByKey(e.contacts, e.contactsSorting);

        // Trigger overlaps, found per trigger by a narrow-phase test.
        for (Collider* t : colliders_) {
            if (!t->isTrigger()) continue;
            TriggerCallback cb(this, t);
            // Lends the kept buffer to the callback and takes it back at the end of the loop, so
            // scanning many triggers does not allocate for each one.
            std::swap(cb.found, e.found);
            cb.found.clear();
            TriggerOverlaps(*t->state_->object, cb);
            std::sort(cb.found.begin(), cb.found.end(),
                      [](Collider* x, Collider* y) { return x->creationOrder() < y->creationOrder(); });
            for (Collider* o : cb.found) {
                Collider* a = t->creationOrder() < o->creationOrder() ? t : o;
                Collider* b = a == t ? o : t;
                // Two overlapping triggers are found twice, once from each side. Both finds have
                // the same key, so the sort below leaves one pair.
                e.triggers.emplace_back(KeyOf(t, o), Pair{a, b});
            }
            std::swap(cb.found, e.found);
        }
        SortUniqueByKey(e.triggers, e.triggersSorting);

        // A collision is reported on the first step that it touches; a contact that goes on
        // produces no further event. Trigger pairs are split into enters and stays, and those
        // missing this time become exits.
        for (auto& [key, info] : e.contacts)
            if (!HasKey(contacts_, key)) e.collisionEnters.push_back(info);
        for (auto& [key, p] : e.triggers) (HasKey(triggers_, key) ? e.stays : e.enters).push_back(p);
        for (auto& [key, p] : triggers_)
            if (!HasKey(e.triggers, key)) e.exits.push_back(p);

        contacts_.clear();
        for (auto& [key, info] : e.contacts) contacts_.emplace_back(key, info.pair);
        // The swap stores this step's sorted pairs and leaves the old ones in the scratch list,
        // which is cleared at the end.
        triggers_.swap(e.triggers);

        for (auto& info : e.collisionEnters) {
            if (!info.pair.a.alive() || !info.pair.b.alive()) continue;
            Send(info.pair.a.get()->gameObject(), [&](Component* c) { c->OnCollisionEnter(info.forA); });
            // Checked again because the hooks just run for a may have destroyed either collider.
            // The trigger loop below fetches its pointers a second time for the same reason.
            if (!info.pair.a.alive() || !info.pair.b.alive()) continue;
            Send(info.pair.b.get()->gameObject(), [&](Component* c) { c->OnCollisionEnter(info.forB); });
        }
        auto sendPairs = [&](std::vector<Pair>& pairs, void (Component::*hook)(Collider*)) {
            for (auto& p : pairs) {
                Collider* a = p.a.get();
                Collider* b = p.b.get();
                if (!a || !b) continue;
                Send(a->gameObject(), [&](Component* c) { (c->*hook)(b); });
                a = p.a.get();
                b = p.b.get();
                if (!a || !b) continue;
                Send(b->gameObject(), [&](Component* c) { (c->*hook)(a); });
            }
        };
        // Exits go first, so an object passing straight from one trigger to another hears that it
        // left before it hears that it entered.
        sendPairs(e.exits, &Component::OnTriggerExit);
        sendPairs(e.enters, &Component::OnTriggerEnter);
        sendPairs(e.stays, &Component::OnTriggerStay);
        e.clear();
        if (outer) eventScratchInUse_ = false;
    }

    // Tells each component of the object, as the object has them now (a hook may add or remove
    // components). The lists are kept by depth, so nested sends have their own.
    template <class F>
    void Send(GameObject& go, F&& f) {
        // A dead or inactive object hears nothing, even if an earlier hook of the same step
        // switched it off.
        if (!go.alive() || !go.activeInHierarchy()) return;
        if (sendDepth_ >= sendLists_.size())
            sendLists_.push_back(std::make_unique<std::vector<Ref<Component>>>());
        // The lists are held through unique_ptr, so this reference stays valid when a nested send
        // adds a deeper list and the outer vector reallocates.
        std::vector<Ref<Component>>& list = *sendLists_[sendDepth_];
        ++sendDepth_;
        for (auto& c : go.components()) list.emplace_back(c.get());
        for (auto& r : list)
            if (Component* c = r.get()) {
                // An exception from one component is logged and the rest still get the event. It
                // also must not escape, or sendDepth_ and the scratch flag would never be reset.
                try {
                    f(c);
                } catch (...) {
                    Debug::LogCurrentException();
                }
            }
        list.clear();
        --sendDepth_;
    }

    // Gathers what one trigger touches, for pairs decided by Bullet's contact test. It also holds
    // the rule on which colliders count, and TriggerBroadphase asks it before testing any shape.
    struct TriggerCallback : btCollisionWorld::ContactResultCallback {
        PhysicsWorld* w;
        Collider* self;
        std::vector<Collider*> found;
        TriggerCallback(PhysicsWorld* world, Collider* t) : w(world), self(t) {
            m_collisionFilterGroup = -1;
            m_collisionFilterMask = -1;
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            Collider* o = ColliderOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
            if (!o || o == self || o->state_->world != w) return false;
            // Two colliders that both stand still do not trigger each other; one must have a body
            // or be a character mover. This also spares testing scenery against static triggers.
            if (!self->state_->moving && !o->state_->moving) return false;
            return w->Collides(self->state_->layer, o->state_->layer);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            if (cp.getDistance() > kTouch) return 0;
            Collider* o = ColliderOf(a->getCollisionObject());
            if (o == self) o = ColliderOf(b->getCollisionObject());
            // Bullet reports each contact point separately, so a collider touching at four points
            // would otherwise be listed four times.
            if (o && o != self && std::find(found.begin(), found.end(), o) == found.end()) found.push_back(o);
            return 0;
        }
    };

    // What a contact test of the trigger would find: the colliders its box overlaps in the
    // broadphase, each tested by shape (the simple shapes directly, others by Bullet's pair test).
    struct TriggerBroadphase : btBroadphaseAabbCallback {
        PhysicsWorld* w;
        const btCollisionObject* self;
        TriggerCallback* cb;
        Primitive mine;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (other == self || !cb->needsCollision(other->getBroadphaseHandle())) return true;
            // The direct tests answer for spheres, capsules and boxes. A hull or triangle mesh on
            // either side gives -1 and goes through Bullet's pair test, which reports to the same
            // callback.
            int touch = PrimitivesTouch(mine, PrimitiveOf(*other), kTouch);
            if (touch < 0) {
                w->world_->contactPairTest(const_cast<btCollisionObject*>(self), other, *cb);
            } else if (touch > 0) {
                Collider* o = ColliderOf(other);
                if (o && std::find(cb->found.begin(), cb->found.end(), o) == cb->found.end()) cb->found.push_back(o);
            }
            return true;
        }
    };
    // Looks in the broadphase with the trigger's current box and reduces the trigger to its
    // primitive once, for use against every candidate.
    void TriggerOverlaps(const btCollisionObject& trigger, TriggerCallback& cb) {
        btVector3 lo, hi;
        trigger.getCollisionShape()->getAabb(trigger.getWorldTransform(), lo, hi);
        TriggerBroadphase scan;
        scan.w = this;
        scan.self = &trigger;
        scan.cb = &cb;
        scan.mine = PrimitiveOf(trigger);
        broadphase_->aabbTest(lo, hi, scan);
    }

    // Pairs worth a narrow phase: layers that collide, at least one simulated body, no triggers.
    struct PairFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
            auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
            if (!a || !b) return false;
            if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
            if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
            return true;
        }
    };

    // ---- queries
    bool Accept(const Collider* c, uint32_t mask, bool triggers) const {
        return c && c->state_->world == this && ((mask >> c->state_->layer) & 1u) && (triggers || !c->isTrigger());
    }
    bool HitTriggers(QueryTriggerInteraction q) const {
        return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && hitTriggers);
    }

    // Length a query along dir from origin needs to cross everything in the world.
    float Reach(Vector3 origin, float maxDistance) const {
        btVector3 mn, mx;
        broadphase_->getBroadphaseAabb(mn, mx);
        Vector3 lo = V(mn), hi = V(mx);
        float far = 0;
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i choose the high or low side per axis; i = 5 takes high x,
            // low y and high z.
            Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
            far = std::max(far, (corner - origin).magnitude());
        }
        far = Finite(far) ? far + 1.0f : 1e6f;
        return std::min(maxDistance, far);
    }

    struct Found {
        float distance;
        Vector3 point, normal;
        Collider* collider;
        // Index among the triangles BuildShape kept, counted through the submeshes in order; -1
        // for anything other than a triangle mesh.
        int triangle;
    };

    // Equal distances are settled by creation order, so results do not depend on the order in
    // which Bullet visits objects.
    static void SortHits(std::vector<Found>& hits) {
        std::sort(hits.begin(), hits.end(), [](const Found& a, const Found& b) {
            if (a.distance != b.distance) return a.distance < b.distance;
            return a.collider->creationOrder() < b.collider->creationOrder();
        });
    }

    // With all off, the list holds at most the single nearest hit. With all on, it holds one hit
    // per collider, the nearest: a ray crossing one mesh at 2 and at 5 leaves the entry at 2.
    static void Keep(std::vector<Found>& hits, const Found& f, bool all) {
        if (!all) {
            if (hits.empty()) hits.push_back(f);
            else if (f.distance < hits[0].distance ||
                     (f.distance == hits[0].distance &&
                      f.collider->creationOrder() < hits[0].collider->creationOrder()))
                hits[0] = f;
            return;
        }
        for (auto& h : hits)
            if (h.collider == f.collider) {
                if (f.distance < h.distance) h = f;
                return;
            }
        hits.push_back(f);
    }

    struct RayCallback : btCollisionWorld::RayResultCallback {
        const PhysicsWorld* w;
        uint32_t mask;
        bool triggers, all;
        float length;
        Vector3 origin, dir;
        std::vector<Found>* hits = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return w->Accept(ColliderOf(static_cast<btCollisionObject*>(proxy->m_clientObject)), mask, triggers);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            Collider* c = ColliderOf(r.m_collisionObject);
            if (!c) return m_closestHitFraction;
            Vector3 nrm = normalInWorld ? V(r.m_hitNormalLocal)
                                        : V(r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
            // Bullet reports a fraction of the ray, so length has to be the same length the ray
            // was built with.
            float d = float(r.m_hitFraction) * length;
            int tri = -1;
            if (c->state_->desc.kind == ShapeDesc::Kind::TriangleMesh && r.m_localShapeInfo)
                tri = r.m_localShapeInfo->m_triangleIndex;
            Keep(*hits, {d, origin + dir * d, nrm.normalized(), c, tri}, all);
            // Lowering the fraction makes Bullet ignore whatever lies farther off. In the all mode
            // it stays at 1, so farther colliders are still reported.
            if (!all) m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            return m_closestHitFraction;
        }
    };

    // Broadphase walk that stops looking beyond the closest hit so far.
    struct FastRay : btBroadphaseRayCallback {
        btTransform from, to;
        RayCallback& cb;
        float length;
        FastRay(const btVector3& a, const btVector3& b, RayCallback& callback)
            : from(btQuaternion::getIdentity(), a), to(btQuaternion::getIdentity(), b), cb(callback) {
            btVector3 d = (b - a).normalized();
            for (int i = 0; i < 3; ++i) {
                // The broadphase multiplies by the inverse direction, so an axis along which the
                // ray does not move gets a huge number in place of a division by zero.
                m_rayDirectionInverse[i] = d[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[i];
                m_signs[i] = m_rayDirectionInverse[i] < 0;
            }
            length = float((b - a).length());
            m_lambda_max = length;
        }
        bool process(const btBroadphaseProxy* proxy) override {
            // A hit at the very start cannot be beaten, so the remaining objects are skipped.
            if (cb.m_closestHitFraction == btScalar(0)) return false;
            auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (cb.needsCollision(obj->getBroadphaseHandle())) {
                btCollisionWorld::rayTestSingle(from, to, obj, obj->getCollisionShape(), obj->getWorldTransform(), cb);
                // Shortens the walk to the nearest hit so far: after a hit at half of a ray of 20,
                // boxes beyond 10 are passed over without a shape test.
                if (!cb.all) m_lambda_max = cb.m_closestHitFraction * length;
            }
            return true;
        }
    };

    // The hits, closest first, in a scratch list kept between queries (main thread only): read
    // it before the next query. A ray allocates nothing once the list has grown.
    const std::vector<Found>& Ray(Vector3 origin, Vector3 direction, float maxDistance, uint32_t mask,
                                  QueryTriggerInteraction q, bool all) {
        std::vector<Found>& out = rayHits_;
        out.clear();
        // Bad input gives an empty result and no error. An infinite distance is accepted, since
        // Reach will shorten it.
        if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance <= 0) return out;
        Vector3 dir = direction.normalized();
        // A direction that normalises properly has a squared length of 1; one too short to
        // normalise falls under 0.5 and the query finds nothing.
        if (dir.sqrMagnitude() < 0.5f) return out;
        SyncIfNeeded();
        RayCallback cb;
        cb.w = this;
        cb.mask = mask;
        cb.triggers = HitTriggers(q);
        cb.all = all;
        cb.length = Reach(origin, maxDistance);
        cb.origin = origin;
        cb.dir = dir;
        cb.hits = &out;
        cb.m_collisionFilterGroup = -1;
        cb.m_collisionFilterMask = -1;
        FastRay ray(B(origin), B(origin + dir * cb.length), cb);
        broadphase_->rayTest(ray.from.getOrigin(), ray.to.getOrigin(), ray);
        std::erase_if(out, [&](const Found& f) { return f.distance > maxDistance; });
        SortHits(out);
        return out;
    }

    // Serves two kinds of sweep. Without self it filters by mask and trigger setting and skips
    // colliders overlapped at the start. With self it follows the layer matrix and ignores
    // triggers and the mover's own collider.
    struct SweepCallback : btCollisionWorld::ConvexResultCallback {
        const PhysicsWorld* w;
        uint32_t mask = 0;
        bool triggers = false, all = false;
        float length = 0;
        Vector3 dir;
        const std::vector<Collider*>* skip = nullptr;
        Collider* self = nullptr;  // character sweeps: own collider, matrix filtering, receding surfaces
        std::vector<Found>* hits = nullptr;  // the world's scratch list of the query
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            Collider* c = ColliderOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
            if (self) {
                return c && c != self && c->state_->world == w && !c->isTrigger() &&
                       w->Collides(self->state_->layer, c->state_->layer);
            }
            if (!w->Accept(c, mask, triggers)) return false;
            return !skip || std::find(skip->begin(), skip->end(), c) == skip->end();
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
            Collider* c = ColliderOf(r.m_hitCollisionObject);
            if (!c) return m_closestHitFraction;
            Vector3 nrm = normalInWorld
                              ? V(r.m_hitNormalLocal)
                              : V(r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
            nrm = nrm.normalized();
            // Lets a character leave a surface it is resting on or slightly inside. Otherwise such
            // a surface would be a hit at distance 0 and the mover would be stuck.
            if (self && Vector3::Dot(nrm, dir) >= 0) return m_closestHitFraction;  // moving away from it
            float d = float(r.m_hitFraction) * length;
            int tri = -1;
            if (c->state_->desc.kind == ShapeDesc::Kind::TriangleMesh && r.m_localShapeInfo)
                tri = r.m_localShapeInfo->m_triangleIndex;
            // The hit point is used as it comes, with no transform: in a convex sweep Bullet
            // already gives it in world space.
            Keep(*hits, {d, V(r.m_hitPointLocal), nrm, c, tri}, all);
            if (!all) m_closestHitFraction = r.m_hitFraction;
            return m_closestHitFraction;
        }
    };

    // As Ray, in its own scratch list.
    const std::vector<Found>& SphereSweep(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                          uint32_t mask, QueryTriggerInteraction q, bool all) {
        std::vector<Found>& out = sweepHits_;
        out.clear();
        if (!Finite(origin) || !Finite(direction) || !Finite(radius) || radius <= 0 || std::isnan(maxDistance) ||
            maxDistance <= 0)
            return out;
        Vector3 dir = direction.normalized();
        if (dir.sqrMagnitude() < 0.5f) return out;
        SyncIfNeeded();
        // Colliders the sphere already overlaps at the start are not hits.
        btSphereShape sphere(radius);
        std::vector<Collider*>& start = sweepStart_;
        // Runs before the sweep so that its callback can leave these colliders out. It uses the
        // same mask and trigger setting, so the two agree on which colliders count.
        Overlap(sphere, btTransform(btQuaternion::getIdentity(), B(origin)), mask, HitTriggers(q), start);
        SweepCallback cb;
        cb.w = this;
        cb.mask = mask;
        cb.triggers = HitTriggers(q);
        cb.all = all;
        cb.length = Reach(origin, maxDistance) + radius;
        cb.dir = dir;
        cb.skip = &start;
        cb.hits = &out;
        cb.m_collisionFilterGroup = -1;
        cb.m_collisionFilterMask = -1;
        btTransform from(btQuaternion::getIdentity(), B(origin));
        btTransform to(btQuaternion::getIdentity(), B(origin + dir * cb.length));
        world_->convexSweepTest(&sphere, from, to, cb, 0);
        // The sweep runs a radius longer than Reach, so it may find hits past the limit. With a
        // limit of 10 and a radius of 0.5, one at 10.2 is found and then dropped.
        std::erase_if(out, [&](const Found& f) { return f.distance > maxDistance; });
        SortHits(out);
        return out;
    }

    struct OverlapCallback : btCollisionWorld::ContactResultCallback {
        const PhysicsWorld* w;
        uint32_t mask;
        bool triggers;
        const btCollisionObject* probe;
        std::vector<Collider*> found;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            Collider* c = ColliderOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
            // An object is in this world's broadphase exactly while its collider is linked to
            // this world, so a query that takes every layer and triggers needs no more.
            if (mask == 0xFFFFFFFFu && triggers) return c != nullptr;
            // Reached when the query is limited to some layers or leaves triggers out.
            return w->Accept(c, mask, triggers);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            if (cp.getDistance() > kTouch) return 0;
            const btCollisionObject* other =
                a->getCollisionObject() == probe ? b->getCollisionObject() : a->getCollisionObject();
            Collider* c = ColliderOf(other);
            if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
            return 0;
        }
    };

    std::vector<Collider*> Overlap(btCollisionShape& shape, const btTransform& xf, uint32_t mask, bool triggers) {
        std::vector<Collider*> found;
        Overlap(shape, xf, mask, triggers, found);
        return found;
    }
    // The same into found (cleared first), reusing its storage.
    void Overlap(btCollisionShape& shape, const btTransform& xf, uint32_t mask, bool triggers,
                 std::vector<Collider*>& found) {
        found.clear();
        // The probe is never added to the world and lives just for this call. OverlapCallback
        // compares against its address to tell which side of a contact is the collider found.
        btCollisionObject probe;
        probe.setCollisionShape(&shape);
        probe.setWorldTransform(xf);
        OverlapCallback cb;
        cb.w = this;
        cb.mask = mask;
        cb.triggers = triggers;
        cb.probe = &probe;
        cb.m_collisionFilterGroup = -1;
        cb.m_collisionFilterMask = -1;
        std::swap(cb.found, found);
        world_->contactTest(&probe, cb);
        std::swap(cb.found, found);
    }

    // Distance from p to the collider's surface (0 inside); bounds for meshes.
    float DistanceTo(Collider* c, Vector3 p) const {
        const ColliderState& s = *c->state_;
        Quaternion r = s.upright ? Quaternion::identity() : s.rotation;
        Vector3 centre = s.position + r * s.offset;
        Vector3 local = Quaternion::Inverse(r) * (p - centre);
        switch (s.desc.kind) {
            case ShapeDesc::Kind::Sphere:
                return std::max(0.0f, local.magnitude() - s.radius);
            case ShapeDesc::Kind::Capsule: {
                Vector3 axis;
                // The half segment on the capsule's own axis gives one cap centre and its negative
                // gives the other.
                axis[Mathf::Clamp(s.desc.direction, 0, 2)] = s.halfSegment;
                return std::max(0.0f, SegmentDistance(local, -axis, axis) - s.radius);
            }
            case ShapeDesc::Kind::Box: {
                Bounds b(Vector3::zero(), s.halfExtents * 2.0f);
                return std::sqrt(b.SqrDistance(local));
            }
            default: {
                // Meshes use their world-aligned bounds, so the point is passed in world space
                // here and not as local.
                Bounds b = c->bounds();
                return std::sqrt(b.SqrDistance(p));
            }
        }
    }

    // Sorts what the shape touches by distance from the centre and copies as many as fit, so a
    // short results span keeps the nearest. The return value is the number written, which may be
    // less than the number found.
    int OverlapQuery(btCollisionShape& shape, const btTransform& xf, Vector3 centre, std::span<Collider*> results,
                     uint32_t mask, QueryTriggerInteraction q) {
        SyncIfNeeded();
        // Scratch lists kept between queries (main thread only): an overlap allocates nothing
        // once they have grown.
        std::vector<Collider*>& found = overlapFound_;
        std::vector<std::pair<float, Collider*>>& order = overlapOrder_;
        Overlap(shape, xf, mask, HitTriggers(q), found);
        order.clear();
        for (Collider* c : found) order.emplace_back(DistanceTo(c, centre), c);
        std::sort(order.begin(), order.end(), [](auto& a, auto& b) {
            if (a.first != b.first) return a.first < b.first;
            return a.second->creationOrder() < b.second->creationOrder();
        });
        int n = int(std::min(order.size(), results.size()));
        for (int i = 0; i < n; ++i) results[i] = order[i].second;
        return n;
    }

    int OverlapSphere(Vector3 centre, float radius, std::span<Collider*> out, uint32_t mask,
                      QueryTriggerInteraction q) {
        if (!Finite(centre) || !Finite(radius) || radius <= 0) return 0;
        btSphereShape shape(radius);
        return OverlapQuery(shape, btTransform(btQuaternion::getIdentity(), B(centre)), centre, out, mask, q);
    }

    int OverlapCapsule(Vector3 p0, Vector3 p1, float radius, std::span<Collider*> out, uint32_t mask,
                       QueryTriggerInteraction q) {
        if (!Finite(p0) || !Finite(p1) || !Finite(radius) || radius <= 0) return 0;
        Vector3 axis = p1 - p0;
        Vector3 mid = (p0 + p1) * 0.5f;
        float len = axis.magnitude();
        // With the ends this close there is no usable axis to divide by, and the capsule is a
        // sphere in all but name.
        if (len < 1e-6f) return OverlapSphere(mid, radius, out, mask, q);
        btCapsuleShape shape(radius, len);
        // Bullet's plain capsule stands along y, so it is turned from up to the direction between
        // the points. The length passed is the distance between the cap centres, which puts those
        // on p0 and p1.
        Quaternion r = Quaternion::FromToRotation(Vector3::up(), axis / len);
        return OverlapQuery(shape, btTransform(B(r), B(mid)), mid, out, mask, q);
    }

    int OverlapBox(Vector3 centre, Vector3 half, Quaternion rot, std::span<Collider*> out, uint32_t mask,
                   QueryTriggerInteraction q) {
        if (!Finite(centre) || !Finite(half) || !Finite(rot) || half.x <= 0 || half.y <= 0 || half.z <= 0) return 0;
        btBoxShape shape(B(half));
        return OverlapQuery(shape, btTransform(B(rot.normalized()), B(centre)), centre, out, mask, q);
    }

    // ---- character sweeps
    SweepResult SweepSelf(Collider& self, Vector3 from, Vector3 delta) {
        SweepResult res;
        ColliderState& s = *self.state_;
        float len = delta.magnitude();
        if (s.world != this || len < 1e-7f || !Finite(delta)) return res;
        // Bullet can sweep convex shapes only, so a collider with a triangle mesh reports no hit.
        auto* convex = dynamic_cast<btConvexShape*>(s.shape.get());
        if (!convex) return res;
        Quaternion r = s.upright ? Quaternion::identity() : s.rotation;
        Vector3 start = from + r * s.offset;
        SweepCallback cb;
        cb.w = this;
        cb.self = &self;
        cb.length = len;
        cb.dir = delta / len;
        selfSweepHits_.clear();
        // A list of its own, so a character sweep does not overwrite hits that a caller is still
        // reading from a sphere sweep.
        cb.hits = &selfSweepHits_;
        cb.m_collisionFilterGroup = -1;
        cb.m_collisionFilterMask = -1;
        world_->convexSweepTest(convex, btTransform(B(r), B(start)), btTransform(B(r), B(start + delta)), cb, 0);
        if (cb.hits->empty()) return res;
        const Found& f = (*cb.hits)[0];
        res.hit = true;
        res.distance = f.distance;
        res.point = f.point;
        res.normal = f.normal;
        res.collider = f.collider;
        return res;
    }

    // Collects one push that would take the mover out of what it overlaps, using the same rule on
    // what counts as solid as the character sweep.
    struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
        const PhysicsWorld* w;
        Collider* self;
        Vector3 push;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            Collider* c = ColliderOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return c && c != self && c->state_->world == w && !c->isTrigger() &&
                   w->Collides(self->state_->layer, c->state_->layer);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            float d = float(cp.getDistance());
            // Zero or a positive distance means touching or near, which needs no push.
            if (d >= 0) return 0;
            Vector3 n = V(cp.m_normalWorldOnB);  // from B towards A
            if (ColliderOf(a->getCollisionObject()) != self) n = -n;
            // The distance is negative, so this points out of the obstacle by the depth: -0.1
            // gives a step of 0.1. Taking the largest per axis below means two floor contacts of
            // 0.1 lift the mover by 0.1, not 0.2.
            Vector3 step = n * -d;
            // Keep the deepest push along each axis.
            for (int i = 0; i < 3; ++i)
                if (std::fabs(step[i]) > std::fabs(push[i])) push[i] = step[i];
            return 0;
        }
    };

    // Pushes the collider out of overlaps in up to four passes, since leaving one wall can mean
    // entering another. It returns the position reached and leaves the Bullet object there; the
    // transform is for the caller to move.
    Vector3 Depenetrate(Collider& self, Vector3 position) {
        ColliderState& s = *self.state_;
        if (s.world != this) return position;
        constexpr int kPasses = 4;
        Vector3 reached[kPasses + 1];
        reached[0] = position;
        for (int iter = 0; iter < kPasses; ++iter) {
            Place(&self, position);
            PenetrationCallback cb;
            cb.w = this;
            cb.self = &self;
            cb.m_collisionFilterGroup = -1;
            cb.m_collisionFilterMask = -1;
            world_->contactTest(s.object.get(), cb);
            if (cb.push.sqrMagnitude() < 1e-10f) break;
            // Goes slightly past the measured depth, so that rounding does not leave a sliver of
            // overlap for the next pass.
            position += cb.push * 1.001f;
            reached[iter + 1] = position;
            // Back where it stood two passes ago: wedged between opposing surfaces, the mover
            // would only swing between the same two places for the passes left, so it ends
            // where they would leave it.
            if (iter >= 1 && (position - reached[iter - 1]).sqrMagnitude() < 1e-10f) {
                // Works out where the swing would have ended. Returning at iter 1 leaves two
                // passes, an even number, so the present place stands; returning at iter 2 leaves
                // one, which would have ended at the previous place.
                if ((kPasses - iter - 1) % 2 != 0) position = reached[iter];
                break;
            }
        }
        Place(&self, position);
        return position;
    }

private:
    // The order of these members counts. The Bullet world holds bare pointers to the
    // configuration, dispatcher, broadphase and solver, so it is declared after them and destroyed
    // before them.
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::vector<Collider*> overlapFound_;
    std::vector<Found> rayHits_, sweepHits_, selfSweepHits_;
    std::vector<Collider*> sweepStart_;
    std::vector<std::pair<float, Collider*>> overlapOrder_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    btGhostPairCallback ghostCallback_;
    PairFilter filter_;
    Vector3 gravity_{0, -9.81f, 0};
    uint32_t collideMask_[32];
    std::vector<Collider*> colliders_;  // creation order
    std::vector<Collider*> snapshot_;   // ForEachColliderSnapshot's buffer
    std::vector<Collider*> changedColliders_;  // SyncChanged's buffer
    bool changedInUse_ = false;
    bool snapshotInUse_ = false;
    // Starts at the highest value so the first sync is not mistaken for one already done.
    uint64_t syncedStamp_ = ~uint64_t(0);
    std::vector<std::pair<PairKey, Pair>> triggers_;  // sorted by key
    std::vector<std::pair<PairKey, Pair>> contacts_;  // sorted by key
    EventScratch eventScratch_;
    bool eventScratchInUse_ = false;
    std::vector<std::unique_ptr<std::vector<Ref<Component>>>> sendLists_;
    size_t sendDepth_ = 0;
    int hook_ = 0;
    int insertsSinceOptimize_ = 0;
};

void SyncPhysicsTransforms() { PhysicsWorld::Get().SyncIfNeeded(); }
SweepResult SweepSelf(Collider& self, Vector3 from, Vector3 delta) {
    return PhysicsWorld::Get().SweepSelf(self, from, delta);
}
Vector3 Depenetrate(Collider& self, Vector3 position) { return PhysicsWorld::Get().Depenetrate(self, position); }
void PlaceCollider(Collider& self, Vector3 position) { PhysicsWorld::Get().Place(&self, position); }

}  // namespace detail

using detail::PhysicsWorld;

// ---------------------------------------------------------------- hits

GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

// ---------------------------------------------------------------- colliders

Collider::Collider() : creationOrder_(++detail::gColliderSequence), state_(std::make_unique<detail::ColliderState>()) {
    // Lets code that walks components, such as GatherColliders, ask for the collider without a
    // dynamic cast.
    asCollider_ = this;
}

// Covers a collider destroyed while still linked; otherwise the world would keep a dangling
// pointer in its list and on the Bullet object.
Collider::~Collider() {
    if (state_->world) state_->world->Unlink(this, false);
}

void Collider::OnEnable() { PhysicsWorld::Get().Link(this); }
void Collider::OnDisable() {
    if (state_->world) state_->world->Unlink(this, false);
}
void Collider::OnDestroy() {
    if (state_->world) state_->world->Unlink(this, false);
}

// The trigger flag is put on the Bullet object in Link, so changing it takes a rebuild.
void Collider::SetIsTrigger(bool value) {
    if (isTrigger_ == value) return;
    isTrigger_ = value;
    ShapeChanged();
}

// Setters and field checks go through here after changing a shape. A linked collider is rebuilt.
// An enabled one that is not linked, for instance because its last size was refused, gets another
// try, so a valid size brings it back.
void Collider::ShapeChanged() {
    if (state_->world) state_->world->Relink(this);
    else if (isActiveAndEnabled()) PhysicsWorld::Get().Link(this);
}

bool Collider::inWorld() const { return state_->world != nullptr; }

Rigidbody* Collider::attachedRigidbody() const { return state_->world ? state_->rigidbody : nullptr; }

// The world-aligned box at the last synced placement, not at a transform changed since then.
// Outside the world it is a default Bounds.
Bounds Collider::bounds() const {
    if (!state_->world || !state_->object) return Bounds();
    btVector3 mn, mx;
    state_->shape->getAabb(state_->object->getWorldTransform(), mn, mx);
    Bounds b;
    b.SetMinMax(detail::V(mn), detail::V(mx));
    return b;
}

void BoxCollider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}
// The value is stored unchecked; BuildShape decides. A zero size logs an error and takes the
// collider out of the world until a usable one is set.
void BoxCollider::SetSize(Vector3 s) {
    size_ = s;
    ShapeChanged();
}
ShapeDesc BoxCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Box;
    d.center = center_;
    d.size = size_;
    return d;
}

void SphereCollider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}
void SphereCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
ShapeDesc SphereCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Sphere;
    d.center = center_;
    d.radius = radius_;
    return d;
}

void CapsuleCollider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}
void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    ShapeChanged();
}
// A wrong axis is refused here and the old one stays, unlike sizes, which are judged when the
// shape is built.
void CapsuleCollider::SetDirection(int axis) {
    if (axis < 0 || axis > 2) {
        Debug::LogErrorf("Capsule direction must be 0, 1 or 2 (got {}).", axis);
        return;
    }
    direction_ = axis;
    ShapeChanged();
}
ShapeDesc CapsuleCollider::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Capsule;
    d.center = center_;
    d.radius = radius_;
    d.height = height_;
    d.direction = direction_;
    return d;
}

void MeshCollider::SetSharedMesh(std::shared_ptr<const Mesh> mesh) {
    mesh_ = std::move(mesh);
    if (!mesh_ || mesh_->triangleCount() == 0) {
        // Nothing left to collide with: cleared and switched off until a mesh with triangles comes.
        if (enabled()) {
            // Remembers that the missing mesh switched the collider off. One that game code had
            // disabled is not marked, so a later mesh does not turn it on.
            clearedByMesh_ = true;
            SetEnabled(false);
        }
        return;
    }
    if (clearedByMesh_) {
        clearedByMesh_ = false;
        // Enabling links with the new mesh already in place, so rebuilding afterwards would be
        // wasted work. If something else enabled the collider meanwhile, ShapeChanged below takes
        // the mesh in.
        if (!enabled()) {
            SetEnabled(true);  // links in OnEnable
            return;
        }
    }
    ShapeChanged();
}
void MeshCollider::SetConvex(bool value) {
    if (convex_ == value) return;
    convex_ = value;
    ShapeChanged();
}
ShapeDesc MeshCollider::shape() const {
    ShapeDesc d;
    d.kind = convex_ ? ShapeDesc::Kind::ConvexMesh : ShapeDesc::Kind::TriangleMesh;
    d.mesh = mesh_;
    return d;
}

ShapeDesc CharacterController::shape() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Capsule;
    d.center = center_;
    d.radius = radius_;
    d.height = height_;
    d.direction = 1;
    return d;
}
// A mover in the world given the size it has keeps its shape (stance code sets the size every
// frame; a rebuilt shape is a new entry in the broadphase tree).
void CharacterController::SetHeight(float h) {
    // The world test matters: a mover that is not linked goes on to ShapeChanged even with the
    // same value, which gives it another chance to link.
    if (h == height_ && state_->world) return;
    height_ = h;
    ShapeChanged();
}
void CharacterController::SetRadius(float r) {
    if (r == radius_ && state_->world) return;
    radius_ = r;
    ShapeChanged();
}
void CharacterController::SetCenter(Vector3 c) {
    if (c.x == center_.x && c.y == center_.y && c.z == center_.z && state_->world) return;
    center_ = c;
    ShapeChanged();
}

// ---------------------------------------------------------------- rigid bodies

Rigidbody::~Rigidbody() = default;

// Mass and the kinematic setting are fixed when the Bullet body is built, so changing them means
// relinking. Unlink and Link carry the velocity across. Colliders that are not linked read the new
// values when they are.
void Rigidbody::Rebuild() {
    for (Collider* c : GetComponents<Collider>())
        if (c->inWorld()) c->state_->world->Relink(c);
}

// The flag must be set before relinking, because Link ignores a body that is not attached.
// Colliders that link later find the body themselves, so it does not matter which of them is
// enabled first.
void Rigidbody::OnEnable() {
    attached_ = true;
    for (Collider* c : GetComponents<Collider>())
        if (c->inWorld()) c->state_->world->Relink(c);
}
// With the flag cleared first, relinking turns the colliders static. The body's last velocities
// are saved on the way and used again when it is enabled.
void Rigidbody::OnDisable() {
    attached_ = false;
    for (Collider* c : GetComponents<Collider>())
        if (c->inWorld()) c->state_->world->Relink(c);
}
void Rigidbody::OnDestroy() {
    if (attached_) OnDisable();
}

void Rigidbody::SetMass(float m) {
    if (!std::isfinite(m) || m <= 0) {
        Debug::LogErrorf("Rigidbody mass must be positive and finite (got {}).", m);
        return;
    }
    mass_ = m;
    Rebuild();
}
void Rigidbody::SetIsKinematic(bool v) {
    if (isKinematic_ == v) return;
    isKinematic_ = v;
    Rebuild();
}
// Gravity can be changed on the living body, so nothing is rebuilt. The body is woken because one
// asleep in mid-air would otherwise not start to fall.
void Rigidbody::SetUseGravity(bool v) {
    useGravity_ = v;
    if (primary_) {
        PhysicsWorld& w = *primary_->state_->world;
        w.ApplyBodySettings(primary_);
        primary_->state_->body->activate(true);
    }
}
// A negative, infinite or NaN drag is stored as 0, so ApplyBodySettings gets a usable number.
void Rigidbody::SetDrag(float d) {
    drag_ = std::isfinite(d) && d > 0 ? d : 0;
    if (primary_) primary_->state_->world->ApplyBodySettings(primary_);
}
void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = std::isfinite(d) && d > 0 ? d : 0;
    if (primary_) primary_->state_->world->ApplyBodySettings(primary_);
}

// The stored value answers while no collider carries the body. Whenever primary_ is set, its state
// holds a Bullet body, so the methods here use it without a further check.
Vector3 Rigidbody::velocity() const {
    if (!primary_) return velocity_;
    btRigidBody* b = primary_->state_->body;
    if (!b->isActive() && !b->isKinematicObject()) return Vector3::zero();
    return detail::V(b->getLinearVelocity());
}
void Rigidbody::SetVelocity(Vector3 v) {
    if (!detail::Finite(v)) return;
    velocity_ = v;
    if (primary_) {
        primary_->state_->body->setLinearVelocity(detail::B(v));
        // Setting zero does not wake a resting body, so code that stops an object every frame lets
        // it sleep.
        if (v.sqrMagnitude() > 0) primary_->state_->body->activate(true);
    }
}
Vector3 Rigidbody::angularVelocity() const {
    if (!primary_) return angularVelocity_;
    btRigidBody* b = primary_->state_->body;
    if (!b->isActive() && !b->isKinematicObject()) return Vector3::zero();
    return detail::V(b->getAngularVelocity());
}
void Rigidbody::SetAngularVelocity(Vector3 v) {
    if (!detail::Finite(v)) return;
    angularVelocity_ = v;
    if (primary_) {
        primary_->state_->body->setAngularVelocity(detail::B(v));
        if (v.sqrMagnitude() > 0) primary_->state_->body->activate(true);
    }
}

// Force and Acceleration act over the coming step, Impulse and VelocityChange at once. Without a
// carrier just the last two have an effect, on the stored velocity. An impulse of 10 on a mass of
// 2 adds 5 to the speed.
void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
    if (!detail::Finite(f) || isKinematic_) return;
    if (!primary_) {
        if (mode == ForceMode::VelocityChange) velocity_ += f;
        else if (mode == ForceMode::Impulse) velocity_ += f / mass_;
        return;
    }
    btRigidBody* b = primary_->state_->body;
    // The Bullet body may be kinematic even when the setting says otherwise, as Link does for
    // non-convex meshes.
    if (b->isStaticOrKinematicObject()) return;
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(detail::B(f));
            break;
        case ForceMode::Acceleration:
            // Multiplying by the mass cancels Bullet's division by it, so heavy and light bodies
            // gain speed alike.
            b->applyCentralForce(detail::B(f * mass_));
            break;
        case ForceMode::Impulse:
            b->setLinearVelocity(b->getLinearVelocity() + detail::B(f / mass_));
            break;
        case ForceMode::VelocityChange:
            b->setLinearVelocity(b->getLinearVelocity() + detail::B(f));
            break;
    }
    b->activate(true);
}

// Unlike AddForce, this needs a carrier for every mode; without one nothing is stored for later.
void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
    if (!detail::Finite(t) || isKinematic_ || !primary_) return;
    btRigidBody* b = primary_->state_->body;
    if (b->isStaticOrKinematicObject()) return;
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(detail::B(t));
            break;
        case ForceMode::Acceleration:
            b->applyTorque(detail::B(t * mass_));
            break;
        case ForceMode::Impulse:
            b->applyTorqueImpulse(detail::B(t));
            break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + detail::B(t));
            break;
    }
    b->activate(true);
}

// Pushes away from the centre with a strength that falls off evenly to zero at the radius. Force
// 100 with radius 10 at distance 4 gives 60. A radius of zero or less means full strength at any
// distance.
void Rigidbody::AddExplosionForce(float force, Vector3 centre, float radius, float upwards, ForceMode mode) {
    if (!std::isfinite(force) || !detail::Finite(centre) || !std::isfinite(radius) || !std::isfinite(upwards)) return;
    Vector3 p = primary_ && primary_->inWorld() ? detail::V(primary_->state_->object->getWorldTransform().getOrigin())
                                                : transform().position();
    float dist = (p - centre).magnitude();
    if (radius > 0 && dist > radius) return;
    float scale = radius > 0 ? 1.0f - dist / radius : 1.0f;
    // Moving the source down by `upwards` tilts the push upwards. Distance and falloff still use
    // the real centre.
    Vector3 apparent = centre - Vector3::up() * upwards;
    Vector3 dir = (p - apparent).normalized();
    // A body exactly at the lowered centre has no direction away from it, so it is thrown straight
    // up.
    if (dir.sqrMagnitude() < 0.5f) dir = Vector3::up();
    AddForce(dir * (force * scale), mode);
}

// A body that nothing carries, or that is kinematic, is never reported as asleep.
bool Rigidbody::IsSleeping() const {
    if (!primary_) return false;
    btRigidBody* b = primary_->state_->body;
    return !b->isKinematicObject() && !b->isActive();
}
void Rigidbody::WakeUp() {
    if (primary_) primary_->state_->body->activate(true);
}
// The velocities are cleared before the state changes, so waking later does not set the body
// moving again. A kinematic body must stay awake and is skipped.
void Rigidbody::Sleep() {
    if (!primary_) return;
    btRigidBody* b = primary_->state_->body;
    if (b->isKinematicObject()) return;
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

// ---------------------------------------------------------------- facade

Vector3 Physics::gravity() { return PhysicsWorld::Get().gravity(); }
void Physics::SetGravity(Vector3 g) { PhysicsWorld::Get().SetGravity(g); }
bool Physics::queriesHitTriggers() { return PhysicsWorld::Get().hitTriggers; }
void Physics::SetQueriesHitTriggers(bool v) { PhysicsWorld::Get().hitTriggers = v; }
bool Physics::autoSyncTransforms() { return PhysicsWorld::Get().autoSync; }
void Physics::SetAutoSyncTransforms(bool v) { PhysicsWorld::Get().autoSync = v; }
// Not forced: if no transform has changed since the last sync this returns at once. It is the call
// to make before queries when autoSync is off.
void Physics::SyncTransforms() { PhysicsWorld::Get().Sync(false); }
int Physics::colliderCount() { return PhysicsWorld::Get().count(); }

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Debug::LogErrorf("Layer numbers must be between 0 and 31 (got {} and {}).", a, b);
        return;
    }
    PhysicsWorld::Get().SetCollides(a, b, !ignore);
}
// Out-of-range layers report as not ignored, with no error, while IgnoreLayerCollision logs one.
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !PhysicsWorld::Get().Collides(a, b);
}

namespace {
RaycastHit ToHit(const PhysicsWorld::Found& f) {
    RaycastHit h;
    h.point = f.point;
    h.normal = f.normal;
    h.distance = f.distance;
    h.collider = f.collider;
    h.triangleIndex = f.triangle;
    return h;
}
// Copies at most as many hits as the caller has room for. The input is sorted by distance, so the
// nearest are kept.
int Fill(const std::vector<PhysicsWorld::Found>& found, std::span<RaycastHit> out) {
    int n = int(std::min(found.size(), out.size()));
    for (int i = 0; i < n; ++i) out[i] = ToHit(found[i]);
    return n;
}
}  // namespace

bool Physics::Raycast(Vector3 o, Vector3 d, float maxDistance, uint32_t mask, QueryTriggerInteraction q) {
    return !PhysicsWorld::Get().Ray(o, d, maxDistance, mask, q, false).empty();
}
bool Physics::Raycast(Vector3 o, Vector3 d, RaycastHit& hit, float maxDistance, uint32_t mask,
                      QueryTriggerInteraction q) {
    const auto& found = PhysicsWorld::Get().Ray(o, d, maxDistance, mask, q, false);
    if (found.empty()) return false;
    // Copied out at once, because the list belongs to the world and the next ray overwrites it. On
    // a miss the caller's hit is left as it was.
    hit = ToHit(found[0]);
    return true;
}
// Reports one hit per collider, nearest first, and returns the number written to results.
int Physics::RaycastAll(Vector3 o, Vector3 d, std::span<RaycastHit> results, float maxDistance, uint32_t mask,
                        QueryTriggerInteraction q) {
    return Fill(PhysicsWorld::Get().Ray(o, d, maxDistance, mask, q, true), results);
}
bool Physics::Linecast(Vector3 a, Vector3 b, RaycastHit& hit, uint32_t mask, QueryTriggerInteraction q) {
    float len = (b - a).magnitude();
    // Written this way round so that a NaN length is refused along with zero.
    if (!(len > 0)) return false;
    return Raycast(a, b - a, hit, len, mask, q);
}
bool Physics::Linecast(Vector3 a, Vector3 b, uint32_t mask, QueryTriggerInteraction q) {
    RaycastHit hit;
    return Linecast(a, b, hit, mask, q);
}
bool Physics::SphereCast(Vector3 o, float radius, Vector3 d, RaycastHit& hit, float maxDistance, uint32_t mask,
                         QueryTriggerInteraction q) {
    // Colliders the sphere overlaps at its start are not hits, so a sphere starting against a wall
    // can miss that wall. CheckSphere answers that case.
    const auto& found = PhysicsWorld::Get().SphereSweep(o, radius, d, maxDistance, mask, q, false);
    if (found.empty()) return false;
    hit = ToHit(found[0]);
    return true;
}
int Physics::SphereCastAll(Vector3 o, float radius, Vector3 d, std::span<RaycastHit> results, float maxDistance,
                           uint32_t mask, QueryTriggerInteraction q) {
    return Fill(PhysicsWorld::Get().SphereSweep(o, radius, d, maxDistance, mask, q, true), results);
}
int Physics::OverlapSphere(Vector3 c, float r, std::span<Collider*> results, uint32_t mask,
                           QueryTriggerInteraction q) {
    return PhysicsWorld::Get().OverlapSphere(c, r, results, mask, q);
}
int Physics::OverlapCapsule(Vector3 p0, Vector3 p1, float r, std::span<Collider*> results, uint32_t mask,
                            QueryTriggerInteraction q) {
    return PhysicsWorld::Get().OverlapCapsule(p0, p1, r, results, mask, q);
}
int Physics::OverlapBox(Vector3 c, Vector3 half, std::span<Collider*> results, Quaternion rot, uint32_t mask,
                        QueryTriggerInteraction q) {
    return PhysicsWorld::Get().OverlapBox(c, half, rot, results, mask, q);
}
bool Physics::CheckSphere(Vector3 c, float r, uint32_t mask, QueryTriggerInteraction q) {
    // One slot is enough to learn whether anything is there; the query still gathers and sorts all
    // it finds.
    Collider* one[1];
    return OverlapSphere(c, r, one, mask, q) > 0;
}
bool Physics::CheckCapsule(Vector3 p0, Vector3 p1, float r, uint32_t mask, QueryTriggerInteraction q) {
    Collider* one[1];
    return OverlapCapsule(p0, p1, r, one, mask, q) > 0;
}
bool Physics::CheckBox(Vector3 c, Vector3 half, Quaternion rot, uint32_t mask, QueryTriggerInteraction q) {
    Collider* one[1];
    return OverlapBox(c, half, one, rot, mask, q) > 0;
}

}  // namespace engine

namespace engine {

// The fields scene files and templates set. They are read before the object wakes; a copy
// read into an object already in the physics world takes its new shape at once.
struct PhysicsFields {
    // These name the fields once for the registrations at the end. Reading a scene through them
    // skips the setters and their checks, so the Check functions below have to do what the setters
    // would have done.
    static constexpr auto isTrigger = &Collider::isTrigger_;
    static constexpr auto boxCenter = &BoxCollider::center_;
    static constexpr auto boxSize = &BoxCollider::size_;
    static constexpr auto sphereCenter = &SphereCollider::center_;
    static constexpr auto sphereRadius = &SphereCollider::radius_;
    static constexpr auto capsuleCenter = &CapsuleCollider::center_;
    static constexpr auto capsuleRadius = &CapsuleCollider::radius_;
    static constexpr auto capsuleHeight = &CapsuleCollider::height_;
    static constexpr auto capsuleDirection = &CapsuleCollider::direction_;
    static constexpr auto convex = &MeshCollider::convex_;
    static constexpr auto mass = &Rigidbody::mass_;
    static constexpr auto drag = &Rigidbody::drag_;
    static constexpr auto angularDrag = &Rigidbody::angularDrag_;
    static constexpr auto isKinematic = &Rigidbody::isKinematic_;
    static constexpr auto useGravity = &Rigidbody::useGravity_;
    // A linked collider is rebuilt with the values just read. One not yet linked is left alone,
    // because OnEnable will build its shape.
    static void CheckCollider(Collider& c, reflect::ReadContext&) {
        if (c.inWorld()) c.ShapeChanged();
    }
    // Has to replace a bad axis because the value was written without SetDirection's check, and
    // shape() passes on whatever is stored.
    static void CheckCapsule(CapsuleCollider& c, reflect::ReadContext& ctx) {
        if (c.direction_ >= 0 && c.direction_ <= 2) return;
        ctx.Error(fmt::format("direction {} is not 0, 1 or 2; 1 (y) is used", c.direction_));
        c.direction_ = 1;
    }
    // Replaces values SetMass and the drag setters would not accept, reporting each, so later code
    // can divide by the mass.
    static void CheckBody(Rigidbody& b, reflect::ReadContext& ctx) {
        if (!std::isfinite(b.mass_) || b.mass_ <= 0) {
            ctx.Error(fmt::format("mass {} must be positive and finite; 1 is used", b.mass_));
            b.mass_ = 1;
        }
        for (float* drag : {&b.drag_, &b.angularDrag_})
            if (!std::isfinite(*drag) || *drag < 0) {
                ctx.Error(fmt::format("drag {} must be finite and not negative; 0 is used", *drag));
                *drag = 0;
            }
        // An attached body is rebuilt so that the new values reach Bullet. One not yet enabled is
        // picked up when its colliders link.
        if (b.attached_) b.Rebuild();
    }
};

}  // namespace engine

using QmCollider = engine::Collider;
QM_REFLECT(QmCollider) {
    using F = engine::PhysicsFields;
    // The quoted names are what scene files and templates refer to, so renaming one here breaks
    // the data that uses it, while the C++ member can be renamed freely.
    engine::reflect::Type<engine::Collider>("Collider")
        .Base<engine::Component>()
        .Field("isTrigger", F::isTrigger)
        .Check(&F::CheckCollider);
}
using QmBoxCollider = engine::BoxCollider;
QM_REFLECT(QmBoxCollider) {
    using F = engine::PhysicsFields;
    engine::reflect::Type<engine::BoxCollider>("BoxCollider")
        .Base<engine::Collider>()
        .Field("center", F::boxCenter)
        .Field("size", F::boxSize);
}
using QmSphereCollider = engine::SphereCollider;
QM_REFLECT(QmSphereCollider) {
    using F = engine::PhysicsFields;
    engine::reflect::Type<engine::SphereCollider>("SphereCollider")
        .Base<engine::Collider>()
        .Field("center", F::sphereCenter)
        .Field("radius", F::sphereRadius);
}
using QmCapsuleCollider = engine::CapsuleCollider;
QM_REFLECT(QmCapsuleCollider) {
    using F = engine::PhysicsFields;
    engine::reflect::Type<engine::CapsuleCollider>("CapsuleCollider")
        .Base<engine::Collider>()
        .Field("center", F::capsuleCenter)
        .Field("radius", F::capsuleRadius)
        .Field("height", F::capsuleHeight)
        .Field("direction", F::capsuleDirection)
        .Check(&F::CheckCapsule);
}
using QmMeshCollider = engine::MeshCollider;
QM_REFLECT(QmMeshCollider) {
    // Just the convex switch is read as a field here; the mesh itself arrives through
    // SetSharedMesh.
    engine::reflect::Type<engine::MeshCollider>("MeshCollider")
        .Base<engine::Collider>()
        .Field("convex", engine::PhysicsFields::convex);
}
using QmRigidbody = engine::Rigidbody;
QM_REFLECT(QmRigidbody) {
    using F = engine::PhysicsFields;
    // Both velocities are left out, so a body read from data keeps whatever velocity it already
    // had.
    engine::reflect::Type<engine::Rigidbody>("Rigidbody")
        .Base<engine::Component>()
        .Field("mass", F::mass)
        .Field("drag", F::drag)
        .Field("angularDrag", F::angularDrag)
        .Field("isKinematic", F::isKinematic)
        .Field("useGravity", F::useGravity)
        .Check(&F::CheckBody);
}

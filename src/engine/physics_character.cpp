// The character mover: collide and slide with step-up and a slope limit.

#include <cmath>
#include <vector>

#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/physics_detail.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace {

constexpr int kSlideIterations = 4;
// The most contacts one pass records: the lift, each slide and the drop.
constexpr size_t kMaxPassHits = 1 + kSlideIterations + 1;

bool FiniteVec(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Walkable(Vector3 n, float walkableCos) { return n.y >= walkableCos && n.y > 0.0f; }

// The surface under a contact (its normal, and the point in .point). A contact on an edge
// reports a normal between the faces; a short ray just beyond the contact, away from the
// mover's axis, finds the face the mover would stand on.
detail::SweepResult SurfaceUnder(const detail::SweepResult& r, Vector3 moverPosition) {
    Vector3 away{r.point.x - moverPosition.x, 0.0f, r.point.z - moverPosition.z};
    if (away.sqrMagnitude() < 1e-8f || !r.collider) return r;
    away = away.normalized();
    Vector3 origin = r.point + away * 0.01f + Vector3::up() * 0.05f;
    RaycastHit hits[4];
    int n = Physics::RaycastAll(origin, Vector3::down(), hits, 0.1f, Physics::AllLayers,
                                QueryTriggerInteraction::Ignore);
    for (int i = 0; i < n; ++i)
        if (hits[i].collider == r.collider) {
            detail::SweepResult s = r;
            s.normal = hits[i].normal;
            s.point = hits[i].point;
            return s;
        }
    return r;
}

struct Pass {
    Vector3 position;
    uint32_t flags = 0;
    std::vector<ControllerColliderHit>* hits = nullptr;  // the controller's list for this pass
    bool rejected = false;
};

}  // namespace

uint32_t CharacterController::Move(Vector3 displacement) {
    if (!FiniteVec(displacement)) {
        Debug::LogErrorf("CharacterController.Move on '{}' got a non-finite displacement.", GetName());
        return flags_;
    }
    if (!inWorld()) {
        Debug::LogError("CharacterController.Move called on inactive controller");
        return flags_;
    }
    detail::SyncPhysicsTransforms();
    Transform& t = transform();
    const Vector3 start = t.position();
    const Vector3 from = detail::Depenetrate(*this, start);
    const float skin = skinWidth_;
    const float walkableCos = std::cos(slopeLimit_ * Mathf::Deg2Rad);
    const float feet = from.y + center_.y - height_ * 0.5f;
    const Vector3 horizontal{displacement.x, 0.0f, displacement.z};
    const float rise = std::max(0.0f, displacement.y);
    const float fall = std::max(0.0f, -displacement.y);

    auto record = [&](Pass& pass, const detail::SweepResult& r, Vector3 dir, float len) {
        ControllerColliderHit h;
        h.controller = this;
        h.collider = r.collider;
        h.gameObject = r.collider ? &r.collider->gameObject() : nullptr;
        h.point = r.point;
        h.normal = r.normal;
        h.moveDirection = dir;
        h.moveLength = len;
        pass.hits->push_back(h);
    };

    auto run = [&](bool stepUp, std::vector<ControllerColliderHit>& hits) {
        Pass pass;
        hits.clear();
        pass.hits = &hits;
        Vector3 p = from;
        // 1. Up: the upward part of the move plus the step height.
        float lift = stepUp ? stepOffset_ : 0.0f;
        float up = rise + lift;
        float lifted = 0.0f;
        if (up > 0) {
            auto r = detail::SweepSelf(*this, p, {0, up, 0});
            float moved = r.hit ? std::max(0.0f, r.distance - skin) : up;
            p.y += moved;
            lifted = std::max(0.0f, moved - rise);
            if (r.hit && moved < rise + 1e-6f) {
                pass.flags |= CollisionFlagsAbove;
                record(pass, r, Vector3::up(), up);
            }
        }
        // 2. Along the ground: slide along what is hit. Surfaces too steep to walk act as
        // vertical walls so the mover never climbs them.
        Vector3 rest = horizontal;
        const Vector3 wanted = horizontal;
        for (int i = 0; i < kSlideIterations && rest.sqrMagnitude() > 1e-12f; ++i) {
            float len = rest.magnitude();
            Vector3 dir = rest / len;
            auto r = detail::SweepSelf(*this, p, rest);
            if (!r.hit) {
                p += rest;
                break;
            }
            float moved = std::max(0.0f, r.distance - skin);
            p += dir * moved;
            record(pass, r, dir, len);
            Vector3 n = r.normal;
            // Contacts higher above the feet than a step are walls whatever their slope.
            bool low = r.point.y - feet <= stepOffset_ + skin;
            if (low && Walkable(n, walkableCos)) {
                // Walkable ramp: follow it.
            } else {
                if (n.y < -0.7f) pass.flags |= CollisionFlagsAbove;
                else pass.flags |= CollisionFlagsSides;
                n.y = 0.0f;
                n = n.normalized();
                if (n.sqrMagnitude() < 0.5f) break;
            }
            Vector3 left = dir * (len - moved);
            rest = left - n * Vector3::Dot(left, n);
            if (Vector3::Dot(rest, wanted) <= 0.0f) break;
        }
        // 3. Down: undo the step lift and make the downward part of the move.
        float down = lifted + fall;
        if (down > 0) {
            auto r = detail::SweepSelf(*this, p, {0, -down, 0});
            if (r.hit) {
                p.y -= std::max(0.0f, r.distance - skin);
                pass.flags |= CollisionFlagsBelow;
                record(pass, r, Vector3::down(), down);
                // Landing on a steep surface after stepping up would let the mover creep up
                // it; landing higher than a step means the obstacle was too tall.
                auto ground = SurfaceUnder(r, p);
                bool walkable = Walkable(ground.normal, walkableCos);
                bool tooHigh = ground.point.y - feet > stepOffset_ + skin;
                if (stepUp && lifted > 0 && (!walkable || tooHigh)) pass.rejected = true;
            } else {
                p.y -= down;
            }
        }
        pass.position = p;
        return pass;
    };

    // Both lists hold a whole pass from the first move on, so no later move grows them (the
    // second pass, without the step up, may first run many frames in).
    for (auto& list : passHits_)
        if (list.capacity() < kMaxPassHits) list.reserve(kMaxPassHits);
    bool tryStep = stepOffset_ > 0 && horizontal.sqrMagnitude() > 1e-12f;
    Pass pass = run(tryStep, passHits_[0]);
    if (pass.rejected) pass = run(false, passHits_[1]);

    t.SetPosition(pass.position);
    detail::PlaceCollider(*this, pass.position);
    flags_ = pass.flags;
    float dt = Time::deltaTime();
    velocity_ = dt > 0 ? (pass.position - start) / dt : Vector3::zero();
    if (onColliderHit) {
        auto hook = onColliderHit;
        // The list is taken out while it is reported: a hook may move this controller again,
        // which fills the (then empty) list afresh. Its storage comes back when nothing took it.
        std::vector<ControllerColliderHit> hits;
        hits.swap(*pass.hits);
        for (const ControllerColliderHit& h : hits) hook(h);
        if (pass.hits->empty()) {
            hits.clear();
            pass.hits->swap(hits);
        }
    }
    return flags_;
}

bool CharacterController::SimpleMove(Vector3 speed) {
    Move(Vector3{speed.x, 0.0f, speed.z} * Time::deltaTime());
    return isGrounded();
}

}  // namespace engine

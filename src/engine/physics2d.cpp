/*
 * Keeps a list of the enabled box colliders, one list per runtime, and answers line casts against
 * it. Enabling a collider adds it to the list and disabling takes it out. A cast carries both end
 * points into each box's local space, clips the segment there to the x and y extents in turn, and
 * keeps the smallest entry fraction.
 */
#include "engine/physics2d.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/reflect.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace {
// The address of this constant is the key, not its value, so no other object can share it.
const char kCollidersKey = 0;

std::shared_ptr<std::vector<BoxCollider2D*>> ColliderList() {
    auto& slot = Runtime::Get().services[&kCollidersKey];
    if (!slot) slot = std::make_shared<std::vector<BoxCollider2D*>>();
    return std::static_pointer_cast<std::vector<BoxCollider2D*>>(slot);
}

// Clips the segment p + t d, t in [t0, t1], to one slab; false when nothing is left.
bool Clip(float p, float d, float lo, float hi, float& t0, float& t1) {
    // A segment parallel to the slab is wholly inside or outside, so the range stays as it is and
    // the division by a tiny d is avoided.
    if (std::fabs(d) < 1e-12f) return p >= lo && p <= hi;
    float a = (lo - p) / d, b = (hi - p) / d;
    // With p = -2, d = 4 and a slab from -0.5 to 0.5, a is 0.375 and b is 0.625. A negative d
    // yields them in reverse, hence the swap.
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
}
}  // namespace

void BoxCollider2D::OnEnable() {
    auto list = ColliderList();
    list->push_back(this);
    // Held weakly, so a collider does not keep the list alive; once the list is gone, OnDisable
    // has nothing to do.
    registry_ = list;
}
// Through the list kept at enabling: a collider may be disabled while its runtime is torn down.
void BoxCollider2D::OnDisable() {
    if (auto list = registry_.lock()) std::erase(*list, this);
}

RaycastHit2D Physics2D::Linecast(Vector2 a, Vector2 b, uint32_t layerMask) {
    RaycastHit2D best;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return best;
    auto list = ColliderList();
    for (BoxCollider2D* c : *list) {
        int layer = c->layer();
        // The range test comes first because shifting by a negative count or by 32 and more is
        // undefined.
        if (layer < 0 || layer > 31 || !(layerMask & (1u << layer))) continue;
        const Transform& t = c->transform();
        float z = t.position().z;
        Vector3 la = t.InverseTransformPoint({a.x, a.y, z});
        Vector3 lb = t.InverseTransformPoint({b.x, b.y, z});
        // A negative size gives the same box as a positive one; without fabs, lo would lie above
        // hi and Clip's parallel test could not pass.
        Vector2 half{std::fabs(c->size.x) * 0.5f, std::fabs(c->size.y) * 0.5f};
        float t0 = 0, t1 = 1;
        if (!Clip(la.x, lb.x - la.x, c->offset.x - half.x, c->offset.x + half.x, t0, t1)) continue;
        if (!Clip(la.y, lb.y - la.y, c->offset.y - half.y, c->offset.y + half.y, t0, t1)) continue;
        // The fraction along the segment is the same in local and world space.
        if (best.collider && (t0 > best.fraction ||
                              (t0 == best.fraction && c->GetInstanceID() > best.collider->GetInstanceID())))
            continue;
        best.collider = c;
        best.fraction = t0;
    }
    if (best.collider) {
        Vector2 d = b - a;
        best.point = a + d * best.fraction;
        best.distance = d.magnitude() * best.fraction;
    }
    return best;
}

}  // namespace engine

using QmBoxCollider2D = engine::BoxCollider2D;
QM_REFLECT(QmBoxCollider2D) {
    engine::reflect::Type<engine::BoxCollider2D>("BoxCollider2D")
        .Base<engine::Component>()
        .Field("offset", &engine::BoxCollider2D::offset)
        .Field("size", &engine::BoxCollider2D::size);
}

/*
 * Keeps a tree of placements: each transform stores a local position, rotation and scale, and its
 * world matrix and rotation are derived from the parent chain and cached behind dirty flags. World
 * setters convert their input into the parent's space, store the local value and call Changed().
 * Reparenting goes through DetachFromParent and then links the transform into exactly one list,
 * the new parent's children or the scene's roots. The same step moves the collider counts kept by
 * ancestors and reports a change of active state to the runtime.
 */
#include "engine/transform.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"

namespace engine {

Transform::~Transform() {
    // The slot is blanked, not erased, so the indices other transforms hold in listedAt_ stay
    // valid. Readers of changed_ must expect null entries.
    if (listedAt_ >= 0) changed_[size_t(listedAt_)] = nullptr;
}

namespace {

// a * b for two placements (matrices whose last row is 0 0 0 1): the products with that row's
// zeros are left out.
Matrix4x4 PlacementProduct(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            r(row, col) = a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col);
        r(row, 3) = a(row, 0) * b(0, 3) + a(row, 1) * b(1, 3) + a(row, 2) * b(2, 3) + a(row, 3);
    }
    r(3, 3) = 1.0f;
    return r;
}

// The same float to the bit: -0 and +0 differ.
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace

const Matrix4x4& Transform::RebuildWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    // Asking the parent for its matrix first makes the rebuild work from the root down, so the
    // product uses a current parent.
    worldMatrix_ = parent_ ? PlacementProduct(parent_->WorldMatrix(), local) : local;
    worldMatrixDirty_ = false;
    return worldMatrix_;
}

const Quaternion& Transform::RebuildWorldRotation() const {
    worldRotation_ = parent_ ? parent_->WorldRotation() * localRotation_ : localRotation_;
    worldRotationDirty_ = false;
    return worldRotation_;
}

// A world set that gives the local value already held (to the bit) changes nothing: no pose
// below it is recomputed and nothing is listed for the physics world. The change count still
// moves, as for any set, so a placement check asked for meanwhile still runs.
void Transform::SetPosition(const Vector3& p) {
    const Vector3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
    if (SameBits(local.x, localPosition_.x) && SameBits(local.y, localPosition_.y) && SameBits(local.z, localPosition_.z)) {
        ++changeStamp_;
        return;
    }
    localPosition_ = local;
    Changed();
}

void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent * local, so the local part is the parent's inverse times q.
    // Normalizing keeps rounding errors from building up over repeated sets.
    const Quaternion local = (parent_ ? Quaternion::Inverse(parent_->WorldRotation()) * q : q).normalized();
    if (SameBits(local.x, localRotation_.x) && SameBits(local.y, localRotation_.y) && SameBits(local.z, localRotation_.z) &&
        SameBits(local.w, localRotation_.w)) {
        ++changeStamp_;
        return;
    }
    localRotation_ = local;
    Changed();
}

// Multiplies the local scales component by component up to the root. Rotations in between are
// ignored, so with rotated, unevenly scaled parents this only approximates the matrix.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
    return s;
}

// A placement's last row is (0, 0, 0, 1): its inverse is the inverse of the 3x3 part (adjugate
// over determinant) applied after taking away the translation. Singular: the origin, as the
// general inverse's zero matrix gives.
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    const Matrix4x4& m = WorldMatrix();
    const float a = m(0, 0), b = m(0, 1), c = m(0, 2);
    const float d = m(1, 0), e = m(1, 1), f = m(1, 2);
    const float g = m(2, 0), h = m(2, 1), i = m(2, 2);
    // First-row cofactors, used for the determinant and again as the first column of the inverse.
    // With scale 2 and translation x = 10, world x = 14 gives ca = 4, det = 8, q.x = 4 and so
    // local x = 4 * 4 / 8 = 2.
    const float ca = e * i - f * h, cb = f * g - d * i, cc = d * h - e * g;
    const float det = a * ca + b * cb + c * cc;
    if (det == 0.0f || !std::isfinite(det)) return Vector3::zero();
    const float k = 1.0f / det;
    const Vector3 q = p - m.GetPosition();
    return {k * (ca * q.x + (c * h - b * i) * q.y + (b * f - c * e) * q.z),
            k * (cb * q.x + (a * i - c * g) * q.y + (c * d - a * f) * q.z),
            k * (cc * q.x + (b * g - a * h) * q.y + (a * e - b * d) * q.z)};
}

void Transform::Translate(const Vector3& delta, bool relativeToSelf) {
    SetPosition(position() + (relativeToSelf ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& euler, bool relativeToSelf) {
    Quaternion r = Quaternion::Euler(euler);
    // A turn about the object's own axes is multiplied on the right of the local rotation and
    // needs no parent. A turn about world axes goes on the left of the world rotation.
    if (relativeToSelf) {
        localRotation_ = (localRotation_ * r).normalized();
        Changed();
    } else
        SetRotation(r * rotation());
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 dir = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is left as it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

// The walk starts at this transform, so it counts as a child of itself. SetParent relies on that
// to refuse cycles.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// Leaves the object in neither a child list nor the root list while it still has its scene; the
// caller must link it again.
void Transform::DetachFromParent() {
    GameObject& go = gameObject();
    Changed();
    if (parent_) {
        // Every ancestor's count includes this subtree, so the whole chain is corrected, and this
        // must happen before parent_ is cleared.
        for (Transform* p = parent_; p && collidersBelow_; p = p->parent_)
            p->collidersBelow_ -= collidersBelow_;
        std::erase(parent_->children_, this);
        parent_ = nullptr;
        GameObject::HierarchyChanged();
    } else if (Scene* s = go.scene()) {
        std::erase(s->roots_, &go);
    }
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) {
        Debug::LogError("Cannot make a transform the child of itself or of one of its descendants.");
        return;
    }
    GameObject& go = gameObject();
    // Active state and world placement depend on the old parent, so they are read before
    // detaching.
    bool wasActive = go.activeInHierarchy();
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();

    DetachFromParent();
    parent_ = newParent;
    GameObject::HierarchyChanged();
    if (newParent) {
        newParent->children_.push_back(this);
        for (Transform* p = newParent; p && collidersBelow_; p = p->parent_)
            p->collidersBelow_ += collidersBelow_;
        if (newParent->gameObject().scene() != go.scene()) go.SetSceneRecursive(newParent->gameObject().scene());
    } else if (Scene* s = go.scene()) {
        s->roots_.push_back(&go);
    }

    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
        // World scale 6 under a parent scale of 2 becomes local 3. On an axis where the parent's
        // scale is 0 the world value is kept, avoiding a division by zero.
        auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
        localScale_ = Vector3{div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    // Needed even after the setters: they may return early on an unchanged local value, and the
    // scale is written directly.
    Changed();

    bool nowActive = go.activeInHierarchy();
    if (wasActive != nowActive) Runtime::Get().ActivationChanged(&go, nowActive);
}

int Transform::GetSiblingIndex() const {
    const std::vector<Transform*>* list = nullptr;
    if (parent_) {
        list = &parent_->children_;
        auto it = std::find(list->begin(), list->end(), this);
        return it == list->end() ? 0 : int(it - list->begin());
    }
    if (Scene* s = gameObject().scene()) {
        auto& roots = s->roots_;
        auto it = std::find(roots.begin(), roots.end(), &gameObject());
        return it == roots.end() ? 0 : int(it - roots.begin());
    }
    return 0;
}

namespace {
template <class T>
void MoveInList(std::vector<T>& list, T item, int index) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    // The index counts positions after the removal: in A B C, moving A to 2 gives B C A. Larger
    // values mean last and negative ones first.
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
    if (parent_)
        MoveInList(parent_->children_, this, index);
    else if (Scene* s = gameObject().scene())
        MoveInList(s->roots_, &gameObject(), index);
}

// Walks down one name per path segment, taking the first child that matches and never trying a
// later one of the same name. An empty path returns this transform, and "Arm/" finds the same
// child as "Arm".
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().GetName() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

}  // namespace engine

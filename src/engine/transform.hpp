#pragma once
// Position, rotation and scale of an object, and its place in the hierarchy.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace engine {

class Transform final : public Component {
public:
    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p) {
        localPosition_ = p;
        Changed();
    }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) {
        localRotation_ = q.normalized();
        Changed();
    }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) {
        localScale_ = s;
        Changed();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) {
        localRotation_ = Quaternion::Euler(e);
        Changed();
    }

    Vector3 position() const {
        return parent_ ? parent_->WorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
    }
    void SetPosition(const Vector3& p);
    Quaternion rotation() const { return WorldRotation(); }
    void SetRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
        SetPosition(p);
        SetRotation(q);
    }

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }

    Matrix4x4 localToWorldMatrix() const { return WorldMatrix(); }
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(const Vector3& p) const { return WorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return WorldMatrix().MultiplyVector(v); }

    void Translate(const Vector3& delta, bool relativeToSelf = true);
    void Rotate(const Vector3& eulerDegrees, bool relativeToSelf = true);
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::up());

    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
    // A parent that is this transform or one of its descendants is refused.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    bool IsChildOf(const Transform* other) const;
    // Child by name, or a "/"-separated path of names below this transform.
    Transform* Find(std::string_view path) const;

    const char* typeName() const override { return "Transform"; }

    // Bumped by every change of any transform's position, rotation, scale or parent
    // (lets services skip re-reading transforms when nothing moved).
    static uint64_t changeStamp() { return changeStamp_; }

    // Visits each transform changed (position, rotation, scale, parent, or its object's layer)
    // since the last visit while it had colliders at or below it, once each, then forgets them:
    // the physics world re-reads only the colliders at and below these. A transform changed while the visit runs and not yet listed
    // is visited too; the visit itself must not change transforms already listed.
    template <class F>
    static void TakeChanged(F&& visit) {
        for (size_t i = 0; i < changed_.size(); ++i)
            if (Transform* t = changed_[i]) visit(*t);
        for (Transform* t : changed_)
            if (t) t->listedAt_ = -1;
        changed_.clear();
    }
    // Whether this transform waits in the changed list.
    bool changeListed() const { return listedAt_ >= 0; }
    // Colliders in the physics world on this object, and on it and its descendants (kept by the
    // physics world as it adds and removes colliders, and by re-parenting).
    uint32_t ownColliders() const { return ownColliders_; }
    uint32_t collidersBelow() const { return collidersBelow_; }
    void CountCollider(int delta) {
        ownColliders_ = uint32_t(int64_t(ownColliders_) + delta);
        for (Transform* t = this; t; t = t->parent_) t->collidersBelow_ = uint32_t(int64_t(t->collidersBelow_) + delta);
    }
    // Lists this transform for the next visit without a change of its own (what is placed from
    // it elsewhere moved apart from it).
    void ListChanged() {
        if (listedAt_ >= 0) return;
        listedAt_ = int32_t(changed_.size());
        changed_.push_back(this);
    }

    ~Transform() override;

private:
    friend class GameObject;
    friend class Runtime;
    void DetachFromParent();
    // Only a transform with colliders at or below it is listed: nothing else is re-read from the
    // list (a collider entering the physics world reads its pose as it enters).
    void Changed() {
        ++changeStamp_;
        if (collidersBelow_ > 0) ListChanged();
        MarkWorldDirty();
    }
    // The world pose is kept as last computed until this transform or an ancestor changes.
    // A transform whose kept pose is out of date has every descendant's out of date too, so
    // marking stops at one already marked.
    void MarkWorldDirty() {
        if (worldMatrixDirty_ && worldRotationDirty_) return;
        worldMatrixDirty_ = worldRotationDirty_ = true;
        for (Transform* c : children_) c->MarkWorldDirty();
    }
    const Matrix4x4& WorldMatrix() const { return worldMatrixDirty_ ? RebuildWorldMatrix() : worldMatrix_; }
    const Quaternion& WorldRotation() const { return worldRotationDirty_ ? RebuildWorldRotation() : worldRotation_; }
    const Matrix4x4& RebuildWorldMatrix() const;
    const Quaternion& RebuildWorldRotation() const;

    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_ = Quaternion::identity();
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    int32_t listedAt_ = -1;  // slot in changed_, or -1
    uint32_t ownColliders_ = 0;
    uint32_t collidersBelow_ = 0;
    mutable bool worldMatrixDirty_ = true;
    mutable bool worldRotationDirty_ = true;
    mutable Matrix4x4 worldMatrix_;
    mutable Quaternion worldRotation_ = Quaternion::identity();
    inline static uint64_t changeStamp_ = 0;
    inline static std::vector<Transform*> changed_;
};

}  // namespace engine

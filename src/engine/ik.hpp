#pragma once
// Inverse kinematics on plain transform chains: aim, look-at, two-arm full-body and
// two-bone solvers, and weighted rigs of two-bone constraints.
//
// Solver components run after the animator (and the cut-scene director) in LateUpdate
// while they are enabled; an owner that drives them itself disables them and calls
// UpdateSolver() when it wants them solved. A solver with a non-finite target or zero-length
// bones leaves the pose as animated and warns once.

#include <string>
#include <string_view>
#include <vector>

#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace ik {
// Turns root and mid so that tip reaches target (straight toward it when out of reach),
// bending toward hint when given, else in the chain's current plane. weight blends the goal
// from the tip's animated position. False (pose unchanged) for zero-length bones or
// non-finite input.
bool SolveTwoBone(Transform& root, Transform& mid, Transform& tip, Vector3 target, const Vector3* hint, float weight);
}  // namespace ik

class IKSolverComponent : public Component {
public:
    // 0 leaves the pose as animated, 1 solves fully.
    float weight = 1;

    // Solves now.
    void UpdateSolver();
    void LateUpdate() override {
        if (!driven_) UpdateSolver();
    }
    // A component that solves this one itself, in its own order, marks it driven: its own
    // after-frame step then stands aside, and switching it off still keeps it unsolved.
    void SetDriven(bool driven) { driven_ = driven; }
    bool driven() const { return driven_; }
    int executionOrder() const override { return 1020; }

protected:
    virtual void Solve() = 0;
    // One warning per solver for the life of the component. Takes a view so a solver that
    // keeps failing every frame builds no string once it has warned.
    void WarnOnce(std::string_view message);

private:
    bool warned_ = false;
    bool driven_ = false;
};

struct IKBone {
    Ref<Transform> transform;
    float weight = 1;
};

// Turns a chain of bones so that the aimed local axis of the last bone points at the target.
class AimSolver : public IKSolverComponent {
public:
    Ref<Transform> target;          // when set, its position is the target
    Vector3 targetPosition{};       // the target without a transform
    float clampWeight = 0.1f;       // 0 free; 1 no turn: the turn is limited to (1 - clampWeight) x 180 degrees
    std::vector<IKBone> bones;      // root first; the last one carries the aimed axis
    Vector3 axis = Vector3::forward();
    int iterations = 4;

    const char* typeName() const override { return "AimSolver"; }

protected:
    void Solve() override;

private:
    std::vector<Quaternion> animated_;
};

// Turns spine bones partly and the head fully toward a target.
class LookAtSolver : public IKSolverComponent {
public:
    Ref<Transform> target;
    Vector3 targetPosition{};
    float headWeight = 1;
    float bodyWeight = 0.5f;  // shared by the spine bones
    float clampWeight = 0.5f;
    Ref<Transform> head;
    std::vector<Ref<Transform>> spine;  // lowest first
    Vector3 axis = Vector3::forward();  // the head's facing axis

    const char* typeName() const override { return "LookAtSolver"; }

protected:
    void Solve() override;

private:
    std::vector<IKBone> chain_;
    std::vector<Quaternion> animated_;
};

struct IKEffector {
    Ref<Transform> target;  // when set, its position and rotation are the goal
    Vector3 position{};
    Quaternion rotation = Quaternion::identity();
    float positionWeight = 0;
    float rotationWeight = 0;
};

struct IKArm {
    Ref<Transform> upperArm;
    Ref<Transform> forearm;
    Ref<Transform> hand;
    Ref<Transform> bendGoal;           // optional elbow hint
    float maintainRotationWeight = 0;  // keeps the hand's animated world rotation
};

// Two hand effectors, each arm solved as a two-bone chain.
class FullBodySolver : public IKSolverComponent {
public:
    IKEffector leftHandEffector;
    IKEffector rightHandEffector;
    IKArm leftArm;
    IKArm rightArm;
    // Runs after the arms are solved, in every update.
    SerializableEvent<> onPostUpdate;

    const char* typeName() const override { return "FullBodySolver"; }

protected:
    void Solve() override;

private:
    bool SolveArm(IKArm& arm, IKEffector& effector);
};

// A two-bone constraint of a rig; rigs apply it.
class TwoBoneConstraint : public Component {
public:
    Ref<Transform> root, mid, tip, target, hint;
    float weight = 1;

    // Applies the constraint with the rig's weight.
    void Apply(float rigWeight);
    const char* typeName() const override { return "TwoBoneConstraint"; }

private:
    bool warned_ = false;
};

// A weight over the constraints below it.
class AnimationRig : public Component {
public:
    float weight = 1;
    // The constraints below the rig, found when first needed; Refresh finds them again.
    const std::vector<Ref<TwoBoneConstraint>>& constraints();
    void Refresh() { found_ = false; }
    const char* typeName() const override { return "AnimationRig"; }

private:
    std::vector<Ref<TwoBoneConstraint>> constraints_;
    bool found_ = false;
};

struct RigLayer {
    Ref<AnimationRig> rig;
    bool active = true;
};

// Applies its active rigs in order after the animator every frame.
class RigBuilder : public Component {
public:
    // Without layers, the rigs below the builder are used.
    std::vector<RigLayer> layers;

    void Evaluate();
    void LateUpdate() override { Evaluate(); }
    int executionOrder() const override { return 1020; }
    const char* typeName() const override { return "RigBuilder"; }

private:
    std::vector<Ref<AnimationRig>> found_;
    bool searched_ = false;
};

}  // namespace engine

/*
 * Bends bone chains toward goals on top of the pose the animation left in the transforms. AimChain
 * turns a weighted chain step by step until its last bone points at a target, and serves the aim
 * and look-at solvers. ik::SolveTwoBone places a limb's tip with triangle geometry, and serves the
 * arm solver and the rig constraints. UpdateSolver is the gate in front of each solver's Solve,
 * while RigBuilder::Evaluate runs rigs, which run their constraints. Results are written straight
 * into the transforms, so each solve starts from what the previous one left. Bad input is reported
 * once per component, not on each solve.
 */
#include "engine/ik.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace engine {

namespace {

// Shorter bones are refused: their direction is mostly rounding, and SolveTwoBone divides by the
// upper length.
constexpr float kMinBone = 1e-5f;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Exact on purpose: it detects a rotation nobody wrote to, not one that is merely close. A
// quaternion and its negation count as different here although they turn alike.
bool SameRotation(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The target limited to a cone of (1 - clampWeight) x 180 degrees around the animated aim.
Vector3 ClampTarget(Vector3 pivot, Vector3 animatedDir, Vector3 target, float clampWeight) {
    // With clampWeight 0.5 the cone is 90 degrees: a target 120 degrees off the animated aim is
    // moved to 90 degrees on the same side, at its old distance from the pivot. At 1 the cone
    // closes and the target lands on the animated aim itself.
    if (clampWeight <= 0) return target;
    Vector3 to = target - pivot;
    float maxAngle = 180.0f * (1.0f - std::min(clampWeight, 1.0f));
    float angle = Vector3::Angle(animatedDir, to);
    if (angle <= maxAngle) return target;
    Vector3 ax = Vector3::Cross(animatedDir, to);
    // A target straight behind the aim gives no cross product, so a perpendicular axis is picked.
    // Up serves unless the aim is itself nearly vertical, where right is used instead.
    if (ax.sqrMagnitude() < 1e-12f) ax = Vector3::Cross(animatedDir, std::fabs(animatedDir.y) < 0.9f ? Vector3::up() : Vector3::right());
    Vector3 dir = Quaternion::AngleAxis(maxAngle, ax.normalized()) * animatedDir.normalized();
    return pivot + dir * to.magnitude();
}

// Size of the fixed pose arrays in AimChain; AncestorChain turns longer chains away so that they
// are not overrun.
constexpr size_t kMaxChain = 16;

// The squared sine of half the turn below which an aim counts as on its target (about 2e-6
// radians: the rounding of the chain's own arithmetic).
constexpr float kOnTarget = 1e-12f;

// Whether the bones form one line of descent (each an ancestor of the next), short enough for
// the solver's fixed scratch.
bool AncestorChain(const std::vector<IKBone>& bones) {
    if (bones.size() > kMaxChain) return false;
    // Neighbours are enough to test, since descent carries over from one link to the next. A bone
    // listed twice in a row is refused separately.
    for (size_t i = 1; i < bones.size(); ++i)
        if (bones[i].transform == bones[i - 1].transform || !bones[i].transform->IsChildOf(bones[i - 1].transform.get()))
            return false;
    return true;
}

// Aims the last bone's axis at target through the weighted chain, then blends every bone
// from its animated local rotation by weight. False (nothing changed) on bad input.
[[gnu::flatten]] bool AimChain(const std::vector<IKBone>& bones, std::vector<Quaternion>& animated, Vector3 axis,
                               Vector3 target, float clampWeight, float weight, int iterations,
                               const char*& problem) {
    // The comma stores the reason and makes the return value false. The reason is the middle of a
    // sentence that WarnOnce completes.
    if (bones.empty()) return problem = "has no bones", false;
    for (size_t i = 0; i < bones.size(); ++i) {
        if (!bones[i].transform) return problem = "has a missing bone", false;
        // The previous bone passed the null check in the round before, so both transforms can be
        // read here.
        if (i > 0 && Vector3::Distance(bones[i].transform->position(), bones[i - 1].transform->position()) < kMinBone)
            return problem = "has zero-length bones", false;
    }
    if (!Finite(target) || !Finite(axis) || axis.sqrMagnitude() < 1e-12f) return problem = "has a non-finite target", false;
    Transform& last = *bones.back().transform;
    Vector3 animatedDir = last.rotation() * axis;
    // The target sits on the last bone's pivot, so no direction leads to it. This counts as
    // success and raises no warning.
    if ((target - last.position()).sqrMagnitude() < 1e-12f) return true;  // nothing to aim at: keep the pose
    target = ClampTarget(last.position(), animatedDir, target, clampWeight);
    // The animated pose is only blended back to under a partial weight.
    if (weight < 1) {
        // Must be taken before the first bone turns, as the final blend needs the untouched local
        // rotations. The vector belongs to the caller and keeps its storage between solves.
        animated.resize(bones.size());
        for (size_t i = 0; i < bones.size(); ++i) animated[i] = bones[i].transform->localRotation();
    }
    // Bones that don't descend from one another, or are too many for the arrays, are turned
    // through their transforms. The aim and the pivot are read again for each bone, because the
    // last turn may have moved them.
    if (!AncestorChain(bones)) {
        for (int it = 0; it < std::max(1, iterations); ++it) {
            for (const IKBone& b : bones) {
                Vector3 aim = last.rotation() * axis;
                Quaternion q = Quaternion::FromToRotation(aim, target - last.position());
                float w = std::clamp(b.weight, 0.0f, 1.0f);
                if (w <= 0) continue;
                // The bone takes only its share of the error: weight 0.5 with 40 degrees left
                // turns it by 20. Turning a bone higher up also shifts the last pivot, which
                // changes the direction needed, hence several passes.
                Quaternion part = Quaternion::Slerp(Quaternion::identity(), q, w);
                b.transform->SetRotation(part * b.transform->rotation());
            }
        }
    } else {
        // Each bone here is an ancestor of the next: turning one turns the rest of the chain
        // about its pivot, so the passes run on the chain's world poses and the transforms take
        // their rotations once at the end (not once per bone and pass).
        std::array<Quaternion, kMaxChain> rot{};
        // World positions, carried along with the rotations because each turn swings the pivots
        // further down the chain.
        std::array<Vector3, kMaxChain> pos{};
        const size_t n = bones.size();
        for (size_t i = 0; i < n; ++i) {
            rot[i] = bones[i].transform->rotation();
            pos[i] = bones[i].transform->position();
        }
        for (int it = 0; it < std::max(1, iterations); ++it) {
            bool turned = false;
            // Runs from the ancestor down, so later bones correct what the earlier ones left over.
            for (size_t k = 0; k < n; ++k) {
                float w = std::clamp(bones[k].weight, 0.0f, 1.0f);
                if (w <= 0) continue;
                Vector3 aim = rot[n - 1] * axis;
                // Measured afresh for each bone, from the chain as the bones before it in this
                // pass have left it.
                Quaternion q = Quaternion::FromToRotation(aim, target - pos[n - 1]);
                // Already on target (a turn within rounding of none): this bone has nothing to add.
                if (q.x * q.x + q.y * q.y + q.z * q.z < kOnTarget) continue;
                turned = true;
                Quaternion part = Quaternion::Slerp(Quaternion::identity(), q, w);
                // Multiplying from the left applies the turn in world space. Normalizing stops
                // rounding from building up over bones and passes.
                rot[k] = (part * rot[k]).normalized();
                for (size_t j = k + 1; j < n; ++j) {
                    rot[j] = (part * rot[j]).normalized();
                    // Swings the pivot about bone k. With k at (0,1,0) and j at (0,2,0), a half
                    // turn about z reverses the offset (0,1,0) and puts j at (0,0,0).
                    pos[j] = pos[k] + part * (pos[j] - pos[k]);
                }
            }
            // A pass that turned no bone leaves the chain where it is: the later ones would too.
            if (!turned) break;
        }
        // Written from the ancestor down: setting a parent also turns its children, and each child
        // then receives its own final world rotation. In the reverse order the parents would spoil
        // rotations already set.
        for (size_t i = 0; i < n; ++i) bones[i].transform->SetRotation(rot[i]);
    }
    // Blends in local space, so that each bone's share is independent of how far its parents were
    // blended back. At full weight the solved pose stands as it is.
    if (weight < 1)
        for (size_t i = 0; i < bones.size(); ++i)
            bones[i].transform->SetLocalRotation(Quaternion::Slerp(animated[i], bones[i].transform->localRotation(), weight));
    return true;
}

}  // namespace

namespace ik {

// Turns root and mid so that the tip reaches the target, with the middle joint bending toward the
// hint or, without one, the way it already bends. Expects mid below root and tip below mid, as the
// turns must carry them along. False means bad input and an untouched pose; true also covers cases
// with nothing to do. The tip's own rotation isn't set, it just follows mid.
[[gnu::flatten]] bool SolveTwoBone(Transform& root, Transform& mid, Transform& tip, Vector3 target,
                                   const Vector3* hint, float weight) {
    if (!Finite(target) || (hint && !Finite(*hint)) || !std::isfinite(weight)) return false;
    Vector3 A = root.position(), B = mid.position(), C = tip.position();
    float a = Vector3::Distance(A, B), b = Vector3::Distance(B, C);
    if (a < kMinBone || b < kMinBone) return false;
    // Comes after the length check, so bones that are too short report failure even at zero
    // weight.
    if (weight <= 0) return true;
    // The tip already at its goal: nothing to turn (a solve would only add rounding).
    if (target.x == C.x && target.y == C.y && target.z == C.z) return true;
    // A partial weight moves the goal, not the rotations: at 0.25 the tip is sent a quarter of the
    // way along the straight line to the target.
    if (weight < 1) target = Vector3::Lerp(C, target, weight);
    Vector3 toT = target - A;
    float d = toT.magnitude();
    // A goal on the root itself gives no direction to reach in, so the pose is kept.
    if (d < kMinBone) return true;
    Vector3 dir = toT / d;
    // Limits the distance to what the bones can span. Lengths 3 and 2 with a goal 7 away give 5, a
    // straight limb pointing at the goal. The small margin keeps d above zero for equal lengths,
    // since cosA divides by it.
    d = std::clamp(d, std::fabs(a - b) + 1e-6f, a + b);
    Vector3 h = hint ? *hint - A : B - A;
    // Removes the part along the reach, leaving the sideways direction in which the middle joint
    // should stick out.
    Vector3 bend = h - dir * Vector3::Dot(h, dir);
    if (bend.sqrMagnitude() < 1e-10f) {
        // The hint or the middle joint lies on the line to the goal and shows no side, so the
        // lower bone's direction is tried before an arbitrary perpendicular.
        Vector3 c = C - B;
        bend = c - dir * Vector3::Dot(c, dir);
    }
    if (bend.sqrMagnitude() < 1e-10f)
        bend = Vector3::Cross(dir, std::fabs(dir.y) < 0.9f ? Vector3::up() : Vector3::right());
    bend = bend.normalized();
    // Law of cosines for the angle at the root. Lengths 3 and 4 with d 5 give cosA 18/30 = 0.6 and
    // sinA 0.8, so the elbow sits 1.8 along the reach and 2.4 to the side, which is 4 from the
    // goal. The clamp absorbs rounding that would make the square root's input negative.
    float cosA = std::clamp((a * a + d * d - b * b) / (2 * a * d), -1.0f, 1.0f);
    float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
    Vector3 elbow = A + (dir * cosA + bend * sinA) * a;
    root.SetRotation(Quaternion::FromToRotation(B - A, elbow - A) * root.rotation());
    // Read again after the root's turn, which moved both mid and tip; the old B and C no longer
    // hold.
    Vector3 midPos = mid.position();
    // Built from the limited distance, so a target out of reach is replaced by the nearest
    // reachable point on its line.
    Vector3 goal = A + dir * d;
    mid.SetRotation(Quaternion::FromToRotation(tip.position() - midPos, goal - midPos) * mid.rotation());
    return true;
}

}  // namespace ik

// ---------------------------------------------------------------- solvers

void IKSolverComponent::UpdateSolver() {
    // Zero, negative and non-finite weights skip the solve entirely. Weights above 1 pass and are
    // capped in the solvers.
    if (!std::isfinite(weight) || weight <= 0) return;
    Solve();
}

// One flag covers all messages of the component, so after the first problem a different one stays
// silent too.
void IKSolverComponent::WarnOnce(std::string_view message) {
    if (warned_) return;
    warned_ = true;
    Debug::LogWarningf("{} on '{}' {}; the pose is left as animated", typeName(), GetName(), message);
}

void AimSolver::Solve() {
    // A target transform takes precedence over the fixed position.
    Vector3 t = target ? target->position() : targetPosition;
    const char* problem = "";
    if (!AimChain(bones, animated_, axis, t, clampWeight, std::min(weight, 1.0f), iterations, problem)) WarnOnce(problem);
}

void LookAtSolver::Solve() {
    // The chain (spine bones sharing the body weight, then the head) is rebuilt only when its
    // bones changed; the weights are set every solve.
    bool same = chain_.size() == spine.size() + 1 && chain_.back().transform == head;
    // Safe to index: same is true here only if the chain holds one entry more than the spine.
    for (size_t i = 0; same && i < spine.size(); ++i) same = chain_[i].transform == spine[i];
    if (!same) {
        chain_.clear();
        for (auto& s : spine) chain_.push_back({s, 0.0f});
        chain_.push_back({head, 0.0f});
    }
    // The body weight is split evenly: 0.6 over three bones gives 0.2 each, and each takes that
    // share of the error still left when its turn comes. An empty spine skips the loop and thus
    // the division.
    for (size_t i = 0; i < spine.size(); ++i) chain_[i].weight = bodyWeight / float(spine.size());
    // The head comes last in the chain, so at weight 1 it closes whatever error the spine left.
    chain_.back().weight = headWeight;
    Vector3 t = target ? target->position() : targetPosition;
    const char* problem = "";
    if (!head)
        WarnOnce("has no head bone");
    else if (!AimChain(chain_, animated_, axis, t, clampWeight, std::min(weight, 1.0f), 4, problem))
        WarnOnce(problem);
}

// Bends one arm to its effector, then settles the hand's rotation. False asks Solve for a warning.
bool FullBodySolver::SolveArm(IKArm& arm, IKEffector& e) {
    // An incomplete arm is fine as long as its effector asks for nothing.
    if (!arm.upperArm || !arm.forearm || !arm.hand) return e.positionWeight <= 0 && e.rotationWeight <= 0;
    Transform& hand = *arm.hand;
    Vector3 pos = e.target ? e.target->position() : e.position;
    Quaternion rot = e.target ? e.target->rotation() : e.rotation;
    const float w = std::min(weight, 1.0f);
    // Taken before the solve, because turning the arm carries the hand with it.
    Quaternion animatedHand = hand.rotation();
    float pw = std::clamp(e.positionWeight, 0.0f, 1.0f) * w;
    if (pw > 0) {
        Vector3 hint;
        if (arm.bendGoal) hint = arm.bendGoal->position();
        if (!ik::SolveTwoBone(*arm.upperArm, *arm.forearm, hand, pos, arm.bendGoal ? &hint : nullptr, pw)) return false;
    }
    // Turns the hand back toward its animated world rotation, undoing what it picked up from the
    // arm.
    float mw = std::clamp(arm.maintainRotationWeight, 0.0f, 1.0f) * w;
    // A hand the solve left as it was already keeps its animated rotation.
    if (mw > 0 && !SameRotation(hand.rotation(), animatedHand))
        hand.SetRotation(Quaternion::Slerp(hand.rotation(), animatedHand, mw));
    // Applied last, so the effector's rotation blends over the maintained one and at full weight
    // replaces it.
    float rw = std::clamp(e.rotationWeight, 0.0f, 1.0f) * w;
    if (rw > 0) {
        if (!std::isfinite(rot.x) || !std::isfinite(rot.y) || !std::isfinite(rot.z) || !std::isfinite(rot.w)) return false;
        hand.SetRotation(Quaternion::Slerp(hand.rotation(), rot, rw));
    }
    return true;
}

void FullBodySolver::Solve() {
    bool ok = SolveArm(leftArm, leftHandEffector);
    // The call stands left of && so that the right arm is solved even when the left one failed.
    ok = SolveArm(rightArm, rightHandEffector) && ok;
    if (!ok) WarnOnce("has a non-finite goal, a missing or a zero-length arm bone");
    // Listeners run after both arms, also when one failed, but not when UpdateSolver skipped the
    // solve for its weight.
    onPostUpdate.InvokeGuarded();
}

// ---------------------------------------------------------------- rigs

void TwoBoneConstraint::Apply(float rigWeight) {
    // The two weights multiply: a constraint at 0.5 in a rig at 0.5 acts with 0.25.
    float w = std::clamp(weight, 0.0f, 1.0f) * std::clamp(rigWeight, 0.0f, 1.0f);
    // Written as a negated comparison so that a NaN weight is skipped too. Missing references are
    // skipped without a warning.
    if (!(w > 0) || !root || !mid || !tip || !target) return;
    Vector3 h;
    if (hint) h = hint->position();
    if (!ik::SolveTwoBone(*root, *mid, *tip, target->position(), hint ? &h : nullptr, w) && !warned_) {
        warned_ = true;
        Debug::LogWarningf("TwoBoneConstraint on '{}' has a non-finite target or zero-length bones; the pose is left as animated",
                           GetName());
    }
}

const std::vector<Ref<TwoBoneConstraint>>& AnimationRig::constraints() {
    // The search runs once and its result is kept; a constraint added later isn't picked up while
    // found_ is set. Inactive ones are included because Evaluate checks activity on each run.
    if (!found_) {
        found_ = true;
        constraints_.clear();
        for (auto* c : GetComponentsInChildren<TwoBoneConstraint>(true)) constraints_.emplace_back(c);
    }
    return constraints_;
}

void RigBuilder::Evaluate() {
    // Rigs are searched for below this object only when no layers were given, and only once.
    if (layers.empty() && !searched_) {
        searched_ = true;
        for (auto* r : GetComponentsInChildren<AnimationRig>(true)) found_.emplace_back(r);
    }
    // The weight test also rejects NaN. Handles are resolved on each run, so a rig or constraint
    // destroyed since the search is passed over.
    auto run = [](AnimationRig* rig) {
        if (!rig || !rig->isActiveAndEnabled() || !(rig->weight > 0)) return;
        for (auto& c : rig->constraints())
            if (TwoBoneConstraint* t = c.get(); t && t->isActiveAndEnabled()) t->Apply(rig->weight);
    };
    // Any listed layer replaces the found rigs completely, even if each one is switched off. Rigs
    // run in list order, and a later one works on the pose the earlier ones left.
    if (!layers.empty()) {
        for (auto& l : layers)
            if (l.active) run(l.rig.get());
    } else {
        for (auto& r : found_) run(r.get());
    }
}

}  // namespace engine

// ---------------------------------------------------------------- registration

using QmIKBone = engine::IKBone;
using QmIKEffector = engine::IKEffector;
using QmIKArm = engine::IKArm;
using QmRigLayer = engine::RigLayer;
// The names are written out by hand, so renaming a member leaves its registered name as it was.
// Working state such as the kept chain and the warning flags is not registered.
QM_REFLECT(QmIKRecords) {
    using namespace engine;
    reflect::Type<IKBone>("IKBone").Field("transform", &IKBone::transform).Field("weight", &IKBone::weight);
    reflect::Type<IKEffector>("IKEffector")
        .Field("target", &IKEffector::target)
        .Field("position", &IKEffector::position)
        .Field("rotation", &IKEffector::rotation)
        .Field("positionWeight", &IKEffector::positionWeight)
        .Field("rotationWeight", &IKEffector::rotationWeight);
    reflect::Type<IKArm>("IKArm")
        .Field("upperArm", &IKArm::upperArm)
        .Field("forearm", &IKArm::forearm)
        .Field("hand", &IKArm::hand)
        .Field("bendGoal", &IKArm::bendGoal)
        .Field("maintainRotationWeight", &IKArm::maintainRotationWeight);
    reflect::Type<RigLayer>("RigLayer").Field("rig", &RigLayer::rig).Field("active", &RigLayer::active);
    // The weight and UpdateSolver are registered here once; the solvers below name this type as
    // their base and don't repeat them.
    reflect::Type<IKSolverComponent>("IKSolverComponent").Base<Component>().Field("weight", &IKSolverComponent::weight)
        .Method("UpdateSolver", &IKSolverComponent::UpdateSolver);
    reflect::Type<AimSolver>("AimSolver")
        .Base<IKSolverComponent>()
        .Field("target", &AimSolver::target)
        .Field("targetPosition", &AimSolver::targetPosition)
        .Field("clampWeight", &AimSolver::clampWeight)
        .Field("bones", &AimSolver::bones)
        .Field("axis", &AimSolver::axis)
        .Field("iterations", &AimSolver::iterations);
    reflect::Type<LookAtSolver>("LookAtSolver")
        .Base<IKSolverComponent>()
        .Field("target", &LookAtSolver::target)
        .Field("targetPosition", &LookAtSolver::targetPosition)
        .Field("headWeight", &LookAtSolver::headWeight)
        .Field("bodyWeight", &LookAtSolver::bodyWeight)
        .Field("clampWeight", &LookAtSolver::clampWeight)
        .Field("head", &LookAtSolver::head)
        .Field("spine", &LookAtSolver::spine)
        .Field("axis", &LookAtSolver::axis);
    reflect::Type<FullBodySolver>("FullBodySolver")
        .Base<IKSolverComponent>()
        .Field("leftHandEffector", &FullBodySolver::leftHandEffector)
        .Field("rightHandEffector", &FullBodySolver::rightHandEffector)
        .Field("leftArm", &FullBodySolver::leftArm)
        .Field("rightArm", &FullBodySolver::rightArm);
    reflect::Type<TwoBoneConstraint>("TwoBoneConstraint")
        .Base<Component>()
        .Field("root", &TwoBoneConstraint::root)
        .Field("mid", &TwoBoneConstraint::mid)
        .Field("tip", &TwoBoneConstraint::tip)
        .Field("target", &TwoBoneConstraint::target)
        .Field("hint", &TwoBoneConstraint::hint)
        .Field("weight", &TwoBoneConstraint::weight);
    reflect::Type<AnimationRig>("AnimationRig").Base<Component>().Field("weight", &AnimationRig::weight);
    reflect::Type<RigBuilder>("RigBuilder").Base<Component>().Field("layers", &RigBuilder::layers);
}

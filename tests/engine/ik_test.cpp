// IK solvers on plain transform chains and the animator's IK pass.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/animator.hpp"
#include "engine/ik.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace engine;

class IKTest : public testing_support::EngineTest {
protected:
    // A chain of objects, each the child of the one before, at the given local offsets.
    std::vector<Transform*> Chain(const std::vector<Vector3>& offsets, const std::string& name = "Bone") {
        std::vector<Transform*> out;
        Transform* parent = nullptr;
        for (size_t i = 0; i < offsets.size(); ++i) {
            auto* go = GameObject::Create(name + std::to_string(i));
            // Passing false keeps the local values instead of the world pose. With no rotations
            // set, a bone's world position is the sum of the offsets up to it: {0,0,0}, {0,1,0},
            // {0,1,0} puts the bones at heights 0, 1 and 2.
            if (parent) go->transform().SetParent(parent, false);
            go->transform().SetLocalPosition(offsets[i]);
            parent = &go->transform();
            out.push_back(parent);
        }
        return out;
    }
    // The angle in degrees between the bone's axis, turned into world space, and the direction
    // from the bone to the target; 0 means it points straight at it.
    static float AimError(const Transform& t, Vector3 axis, Vector3 target) {
        return Vector3::Angle(t.rotation() * axis, target - t.position());
    }
};

// Both bones have length 1, so the chain reaches 2 units from its root. The first two targets are
// about 1.41 and 1.25 away and must be met; the third is about 5.1 away, so the chain has to end
// up straight, 2 units long and pointing at it.
TEST_F(IKTest, TwoBoneReachesAReachableTargetAndPointsAtAnUnreachableOne) {
    auto bones = Chain({{0, 0, 0}, {0, 1, 0}, {0, 1, 0}});
    struct Case {
        Vector3 target;
        bool reachable;
    };
    for (const Case& c : {Case{{1, 1, 0}, true}, Case{{0.3f, 0.2f, 1.2f}, true}, Case{{5, 1, 0}, false}}) {
        // The solver writes its result into the bones, so each case starts from the same pose
        // again. The 10 degree bend keeps the chain from being straight, as a straight chain has
        // no bend plane of its own.
        bones[0]->SetLocalRotation(Quaternion::identity());
        bones[1]->SetLocalRotation(Quaternion::Euler(0, 0, 10));
        ASSERT_TRUE(ik::SolveTwoBone(*bones[0], *bones[1], *bones[2], c.target, nullptr, 1.0f));
        if (c.reachable) {
            EXPECT_LT(Vector3::Distance(bones[2]->position(), c.target), 1e-3f);
        } else {
            EXPECT_LT(Vector3::Angle(bones[2]->position() - bones[0]->position(), c.target - bones[0]->position()), 0.1f);
            EXPECT_NEAR(Vector3::Distance(bones[2]->position(), bones[0]->position()), 2.0f, 1e-3f);
        }
    }
}

TEST_F(IKTest, RigBuilderAppliesItsRigsConstraintsByWeightAfterTheAnimator) {
    auto bones = Chain({{0, 0, 0}, {0, 1, 0}, {0, 1, 0}});
    auto* target = GameObject::Create("Target");
    target->transform().SetPosition({1, 1, 0});
    auto* rigObject = GameObject::Create("Rig");
    auto* builder = rigObject->AddComponent<RigBuilder>();
    auto* rig = rigObject->AddComponent<AnimationRig>();
    auto* c = rigObject->AddComponent<TwoBoneConstraint>();
    c->root = bones[0];
    c->mid = bones[1];
    c->tip = bones[2];
    c->target = &target->transform();
    bones[1]->SetLocalRotation(Quaternion::Euler(0, 0, 10));

    rig->weight = 0;  // weight 0 leaves the pose
    Vector3 before = bones[2]->position();
    Frames(1);
    EXPECT_LT(Vector3::Distance(bones[2]->position(), before), 1e-6f);
    // The test has added no layer to the builder yet, and the rig on the same object is applied
    // all the same.
    rig->weight = 1;
    Frames(1);
    EXPECT_LT(Vector3::Distance(bones[2]->position(), target->transform().position()), 1e-3f);
    builder->layers.push_back({Ref<AnimationRig>(rig), false});  // an inactive layer is skipped
    // The last frame left the tip on the target, where a skipped solve and a repeated one would
    // look alike. Posing the chain anew moves the tip away, so an unchanged position shows that
    // nothing was solved.
    bones[0]->SetLocalRotation(Quaternion::identity());
    bones[1]->SetLocalRotation(Quaternion::Euler(0, 0, 10));
    before = bones[2]->position();
    Frames(1);
    EXPECT_LT(Vector3::Distance(bones[2]->position(), before), 1e-6f);
}

TEST_F(IKTest, AimAndLookAtPointTheirAxisAtTheTargetAndTurnLessAtLowerWeight) {
    const Vector3 target{2, 1.5f, 3};
    for (bool lookAt : {false, true}) {
        for (float w : {1.0f, 0.5f}) {
            // Each of the four runs starts from an empty scene. The reset drops the objects of the
            // run before, which is why the bones and the solver are created inside the loop.
            Runtime::Reset();
            auto bones = Chain({{0, 0, 0}, {0, 1, 0}, {0, 0.5f, 0.1f}});
            auto* holder = GameObject::Create("Solver");
            IKSolverComponent* solver = nullptr;
            if (lookAt) {
                auto* s = holder->AddComponent<LookAtSolver>();
                s->spine = {bones[0], bones[1]};
                s->head = bones[2];
                s->targetPosition = target;
                // A clamp weight of 0 leaves the turn needed here unrestricted, so that only the
                // solver's weight decides how far the bones go.
                s->clampWeight = 0;
                solver = s;
            } else {
                auto* s = holder->AddComponent<AimSolver>();
                s->bones = {{bones[0], 0.5f}, {bones[1], 0.5f}, {bones[2], 1.0f}};
                s->targetPosition = target;
                s->clampWeight = 0;
                solver = s;
            }
            solver->weight = w;
            // The last bone sits at (0, 1.5, 0.1), so it starts about 35 degrees off the target.
            // Full weight must bring that under 1 degree; half weight must reduce it but leave
            // more than 5.
            float start = AimError(*bones[2], Vector3::forward(), target);
            Frames(1);
            float err = AimError(*bones[2], Vector3::forward(), target);
            if (w == 1.0f)
                EXPECT_LT(err, 1.0f) << (lookAt ? "look-at" : "aim");
            else
                EXPECT_GT(err, 5.0f) << (lookAt ? "look-at" : "aim");
            EXPECT_LT(err, start);
        }
    }
}

TEST_F(IKTest, ClampWeightLimitsTheTurn) {
    auto bones = Chain({{0, 0, 0}});
    auto* s = GameObject::Create("Solver")->AddComponent<AimSolver>();
    s->bones = {{bones[0], 1.0f}};
    s->targetPosition = {0, 0, -1};  // straight behind
    s->clampWeight = 0.5f;           // at most 90 degrees
    Frames(1);
    // Facing a target straight behind would take a 180 degree turn, and the clamp stops it at 90.
    // Either side is an equally short way round, so the angle is checked and not the direction.
    EXPECT_NEAR(Vector3::Angle(bones[0]->forward(), Vector3::forward()), 90.0f, 0.5f);
}

TEST_F(IKTest, DisabledSolverMovesOnlyOnUpdateSolverAndBadInputWarnsOnce) {
    auto bones = Chain({{0, 0, 0}, {0, 1, 0}});
    auto* s = GameObject::Create("Solver")->AddComponent<AimSolver>();
    s->bones = {{bones[0], 1.0f}, {bones[1], 1.0f}};
    s->targetPosition = {3, 0, 1};
    s->clampWeight = 0;
    s->SetEnabled(false);
    Quaternion before = bones[1]->rotation();
    Frames(2);
    EXPECT_FLOAT_EQ(Quaternion::Angle(before, bones[1]->rotation()), 0.0f);
    // A direct call solves even though the component is disabled; being disabled only keeps the
    // solver out of the frame loop.
    s->UpdateSolver();
    EXPECT_LT(AimError(*bones[1], Vector3::forward(), s->targetPosition), 1.0f);

    // Non-finite target: the pose stays, one warning.
    before = bones[1]->rotation();
    s->targetPosition = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    s->SetEnabled(true);
    // Three frames meet the bad target, but one warning is expected. The count is taken before the
    // next solver adds a warning of its own, and the later check therefore looks for text instead
    // of a number.
    Frames(3);
    EXPECT_FLOAT_EQ(Quaternion::Angle(before, bones[1]->rotation()), 0.0f);
    EXPECT_EQ(log.Count(LogType::Warning), 1);
    EXPECT_TRUE(log.ContainsSubstring("AimSolver on 'Solver' has a non-finite target"));

    // Zero-length bones: the pose stays.
    auto* z = GameObject::Create("Zero")->AddComponent<AimSolver>();
    // Both bones lie at the same point, so there is no direction from one to the other to work
    // with.
    auto same = Chain({{0, 0, 0}, {0, 0, 0}}, "Z");
    z->bones = {{same[0], 1.0f}, {same[1], 1.0f}};
    z->targetPosition = {1, 0, 0};
    Frames(2);
    EXPECT_FLOAT_EQ(Quaternion::Angle(Quaternion::identity(), same[1]->rotation()), 0.0f);
    EXPECT_TRUE(log.ContainsSubstring("AimSolver on 'Zero' has zero-length bones"));
}

TEST_F(IKTest, FullBodyHandsReachEffectorsKeepRotationAndCallBackAfterSolving) {
    auto right = Chain({{0, 0, 0}, {0.3f, 0, 0}, {0.3f, 0, 0}}, "R");
    auto left = Chain({{0, 0, 0.5f}, {-0.3f, 0, 0}, {-0.3f, 0, 0}}, "L");
    auto* fb = GameObject::Create("Body")->AddComponent<FullBodySolver>();
    fb->rightArm = {right[0], right[1], right[2], nullptr, 1.0f};
    fb->leftArm = {left[0], left[1], left[2], nullptr, 0.0f};
    fb->rightHandEffector.position = {0.35f, 0.2f, 0.1f};
    fb->rightHandEffector.positionWeight = 1;
    fb->leftHandEffector.position = {-0.2f, 0.1f, 0.7f};
    fb->leftHandEffector.positionWeight = 1;
    // Read before the solve, as the right hand must still have this rotation after its arm has
    // moved. The left arm is set up with 0 in the last field where the right has 1, and its hand
    // rotation is not checked.
    Quaternion animatedRightHand = right[2]->rotation();
    // A distance cannot be negative, so a value still at -1 afterwards would show that the
    // callback never ran.
    float distanceInCallback = -1;
    fb->onPostUpdate.AddListener([&] {
        distanceInCallback = Vector3::Distance(left[2]->position(), fb->leftHandEffector.position);
    });
    Frames(1);
    EXPECT_LT(Vector3::Distance(right[2]->position(), fb->rightHandEffector.position), 1e-3f);
    EXPECT_LT(Vector3::Distance(left[2]->position(), fb->leftHandEffector.position), 1e-3f);
    EXPECT_LT(Quaternion::Angle(right[2]->rotation(), animatedRightHand), 0.1f);  // maintained
    EXPECT_GE(distanceInCallback, 0.0f);
    EXPECT_LT(distanceInCallback, 1e-3f);  // the arms were solved before the callback

    // Weight 0 leaves the pose.
    fb->weight = 0;
    // The hand is still where the last solve left it, since nothing restores the bones between
    // frames. With weight 0 it must stay there although the goal moves.
    Vector3 hand = right[2]->position();
    fb->rightHandEffector.position = {0, 0.4f, 0};
    Frames(1);
    EXPECT_LT(Vector3::Distance(right[2]->position(), hand), 1e-6f);
}

TEST_F(IKTest, AnArmWhoseHandIsAtItsGoalKeepsItsPoseExactly) {
    // A bent arm, turned out of its parent's axes, with the hand's goal where the hand is (as the
    // aim handler places the right hand): nothing turns, to the last bit, however the hand's
    // rotation is kept.
    auto arm = Chain({{0.1f, 1.4f, 0}, {0.28f, -0.05f, 0.04f}, {0.25f, 0.06f, -0.03f}}, "A");
    arm[0]->SetLocalRotation(Quaternion::Euler(10, 35, -20));
    arm[1]->SetLocalRotation(Quaternion::Euler(-5, 40, 12));
    arm[2]->SetLocalRotation(Quaternion::Euler(3, -8, 25));
    auto* fb = GameObject::Create("Body")->AddComponent<FullBodySolver>();
    fb->rightArm = {arm[0], arm[1], arm[2], nullptr, 1.0f};
    fb->rightHandEffector.positionWeight = 1;
    for (float weight : {1.0f, 0.5f}) {
        SCOPED_TRACE(weight);
        fb->weight = weight;
        fb->rightHandEffector.position = arm[2]->position();
        std::vector<Quaternion> before;
        for (Transform* t : arm) before.push_back(t->localRotation());
        // Called directly, so the solver runs without the rest of a frame.
        fb->UpdateSolver();
        for (size_t i = 0; i < arm.size(); ++i) {
            const Quaternion q = arm[i]->localRotation();
            // The components are compared exactly, because a check by angle with a tolerance would
            // let through a tiny drift that could build up over many frames.
            EXPECT_TRUE(q.x == before[i].x && q.y == before[i].y && q.z == before[i].z && q.w == before[i].w) << i;
        }
    }
    // A goal a little away still bends the arm to it.
    fb->weight = 1;
    // The new goal is about 0.037 units from the hand, which shows that the exact stillness above
    // does not come from ignoring small distances.
    const Vector3 goal = arm[2]->position() + Vector3{0.02f, -0.03f, 0.01f};
    fb->rightHandEffector.position = goal;
    fb->UpdateSolver();
    EXPECT_LT(Vector3::Distance(arm[2]->position(), goal), 1e-3f);
}

// Placed on the same object as the animator, it notes the layer index of each callback and the
// object's local x at that moment, which tells whether the curves had been written by then.
struct IKListener : Component, AnimatorIKReceiver {
    std::vector<int> layers;
    float xAtIK = 0;
    void OnAnimatorIK(int layer) override {
        layers.push_back(layer);
        xAtIK = transform().localPosition().x;
    }
};

TEST_F(IKTest, IkPassLayersCallOnAnimatorIKAfterTheCurves) {
    auto* go = GameObject::Create("Body");
    auto* listener = go->AddComponent<IKListener>();
    auto* a = go->AddComponent<Animator>();
    a->SetController(AnimatorController::FromText(R"({"layers": [
        {"name": "Base", "ikPass": true, "states": [{"name": "S", "clip": {"length": 1, "curves": [
            {"path": "", "property": "localPosition.x", "keys": [[0, 7, 0, 0]]}]}}]},
        {"name": "NoIK", "states": [{"name": "E"}]},
        {"name": "Upper", "ikPass": true, "states": [{"name": "E"}]}]})",
                                                  "ik.animator.json"));
    a->Step(0.1f);
    // The index is the layer's place in the controller, not a count of the layers with an IK pass,
    // so the middle layer leaves a gap: 0, then 2.
    EXPECT_EQ(listener->layers, (std::vector<int>{0, 2}));
    // The Base clip's only key sets x to 7. An object that had not been animated yet would still
    // report 0 here.
    EXPECT_FLOAT_EQ(listener->xAtIK, 7.0f);
}

}  // namespace

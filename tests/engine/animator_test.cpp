// Animator: parameters, transitions, behaviours and bad controller data.

#include "engine/animator.hpp"
#include "support/engine_fixture.hpp"

namespace {

class AnimatorTest : public testing_support::EngineTest {};

// Shoot needs Fire and also Ammo above 0. Ammo starts at 3, so setting the trigger alone decides
// when the transition begins. The way back to Idle has no conditions and depends on the exit time
// only.
const char* kController = R"({
  "parameters": [ {"name": "Speed", "type": "Float", "default": 0.5}, {"name": "Fire", "type": "Trigger"},
                  {"name": "Ammo", "type": "Int", "default": 3}, {"name": "Aim", "type": "Bool"} ],
  "layers": [ { "name": "Base", "defaultState": "Idle", "states": [
      { "name": "Idle", "clip": {"length": 1, "loop": true},
        "transitions": [ {"to": "Shoot", "duration": 0.1, "conditions": [ {"parameter": "Fire"},
                                                                          {"parameter": "Ammo", "mode": "Greater", "threshold": 0} ]} ] },
      { "name": "Shoot", "clip": {"length": 0.5},
        "transitions": [ {"to": "Idle", "hasExitTime": true, "exitTime": 1} ] } ] },
    { "name": "Upper", "weight": 0.25, "states": [ {"name": "Empty"} ] } ] })";

TEST_F(AnimatorTest, ParametersTransitionsAndLayers) {
    auto* a = engine::GameObject::Create("Rifle")->AddComponent<engine::Animator>();
    a->SetController(engine::AnimatorController::FromText(kController, "rifle.animator.json"));
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.5f);
    EXPECT_EQ(a->GetInteger(engine::Animator::StringToHash("Ammo")), 3);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.25f);
    a->SetBool("Aim", true);
    EXPECT_TRUE(a->GetBool("Aim"));
    a->SetFloat("Nope", 1);  // unknown: a warning, nothing else
    EXPECT_TRUE(log.ContainsSubstring("does not exist"));

    // One frame with no trigger set shows that the animator rests in its default state before the
    // transition is tested.
    Frames(1);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    a->SetTrigger("Fire");
    Frames(1);
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Shoot"));
    // Starting the transition uses the trigger up; otherwise it would fire again on the return to
    // Idle.
    EXPECT_FALSE(a->GetBool("Fire"));  // consumed
    // Enough frames to outlast the 0.1 s transition, but not the half-second Shoot clip.
    Frames(10);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Shoot"));
    Frames(30);  // the half-second clip ends and its exit time returns it to Idle
    // The return may still be blending at this point, so Idle counts as either the current or the
    // next state.
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle") || a->GetNextAnimatorStateInfo(0).IsName("Idle"));

    // Damped floats approach the target without jumping.
    a->SetFloat("Speed", 1.0f, 0.2f, 1.0f / 60);
    float v = a->GetFloat("Speed");
    EXPECT_GT(v, 0.5f);
    EXPECT_LT(v, 1.0f);
}

// Faults inside a controller are logged and dropped one at a time, and the rest stays usable.
TEST_F(AnimatorTest, BadControllerEntriesAreSkipped) {
    auto c = engine::AnimatorController::FromText(R"({
      "parameters": [ {"name": "X", "type": "Vector"}, {"name": "Y", "type": "Bool"} ],
      "layers": [ { "name": "Base", "defaultState": "Missing", "states": [
          { "name": "A", "clip": {"length": -1, "events": [ {"time": 5, "function": "Late"} ]},
            "transitions": [ {"to": "Nowhere"}, {"to": "A", "conditions": [ {"parameter": "Z"} ]} ] } ] } ] })",
                                                  "bad.animator.json");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->parameters.size(), 1u);
    ASSERT_EQ(c->layers.size(), 1u);
    // The refused length of -1 gives way to 1, and the event at 5 lies beyond that.
    EXPECT_FLOAT_EQ(c->layers[0].states[0].clip.length, 1);
    EXPECT_TRUE(c->layers[0].states[0].clip.events.empty());
    // A transition with an unknown condition parameter is dropped whole, not kept without its
    // condition, which would let it fire freely.
    EXPECT_TRUE(c->layers[0].states[0].transitions.empty());
    // Six faults: parameter type, default state, clip length, event time, transition target and
    // condition parameter.
    EXPECT_GE(log.Count(engine::LogType::Error), 6);
    EXPECT_TRUE(log.ContainsSubstring("bad.animator.json: "));
    // Valid JSON whose root is not an object is refused just like malformed text.
    EXPECT_EQ(engine::AnimatorController::FromText("[1]", "x"), nullptr);
    EXPECT_EQ(engine::AnimatorController::FromText("{", "y"), nullptr);
}

}  // namespace

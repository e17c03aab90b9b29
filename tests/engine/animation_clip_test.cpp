// Animation clips with curves, their application by layers and transitions, and override
// controllers.

#include <gtest/gtest.h>

#include "engine/animator.hpp"
#include "engine/override_controller.hpp"
#include "engine/reflect_json.hpp"
#include "engine/transform.hpp"
#include "support/asset_fixture.hpp"

namespace {

using namespace engine;

// Target for the clips: fieldOfView is driven by a curve, and the two counters tell events of the
// base clip from those of its replacement.
struct ClipLens : Component {
    float fieldOfView = 60;
    int baseTicks = 0, newTicks = 0;
    void BaseTick() { ++baseTicks; }
    void NewTick() { ++newTicks; }
    const char* typeName() const override { return "ClipLens"; }
};

}  // namespace

// The JSON clips below name the component, its property and the event functions by these strings,
// so a rename has to be made in both places.
QM_REFLECT(AnimationClipTestTypes) {
    reflect::Type<ClipLens>("ClipLens")
        .Base<Component>()
        .Field("fieldOfView", &ClipLens::fieldOfView)
        .Method("BaseTick", &ClipLens::BaseTick)
        .Method("NewTick", &ClipLens::NewTick);
}

namespace {

class AnimationClipTest : public testing_support::AssetFolderTest {
protected:
    // Builds a Rig with the animator and one object below it. That object's name, Child, is the
    // path the curves use, and it carries its ClipLens before the controller is set.
    Animator* Make(const std::string& controllerJson, GameObject** child = nullptr) {
        GameObject* go = GameObject::Create("Rig");
        GameObject* c = GameObject::Create("Child");
        c->transform().SetParent(&go->transform(), false);
        c->AddComponent<ClipLens>();
        if (child) *child = c;
        auto* a = go->AddComponent<Animator>();
        a->SetController(AnimatorController::FromText(controllerJson, "test.animator.json"));
        return a;
    }
    // The check is not fatal: a clip that fails to parse marks the test as failed, yet the null
    // pointer still goes back to the caller.
    static std::shared_ptr<AnimationClip> Clip(const std::string& json) {
        auto c = AnimationClip::FromText(json, "clip.json");
        EXPECT_TRUE(c);
        return c;
    }
};

// x goes 0 -> 2 over 2 s along a straight line.
constexpr const char* kMoveX =
    R"({"name": "MoveX", "length": 2, "curves": [{"path": "Child", "property": "localPosition.x",
        "keys": [[0, 0, 1, 1], [2, 2, 1, 1]]}]})";

// Both layers drive the same localPosition.x with different values, so the result shows which
// layer counts and by how much. Upper starts at weight 0 and at first leaves the Base value alone.
TEST_F(AnimationClipTest, CurvesOfLayersAndTransitionsReachTheObjects) {
    GameObject* child = nullptr;
    Animator* a = Make(R"({"layers": [
      {"name": "Base", "states": [
        {"name": "Move", "clip": )" + std::string(kMoveX) + R"(},
        {"name": "Far", "clip": {"length": 1, "loop": true, "curves": [
            {"path": "Child", "property": "localPosition.x", "keys": [[0, 10, 0, 0]]}]}}]},
      {"name": "Upper", "weight": 0, "states": [
        {"name": "Pin", "clip": {"length": 1, "loop": true, "curves": [
            {"path": "Child", "property": "localPosition.x", "keys": [[0, 5, 0, 0]]},
            {"path": "Child", "component": "ClipLens", "property": "fieldOfView", "keys": [[0, 30, 0, 0], [1, 50, 0, 0]]}]}}]}]})",
                       &child);
    auto& t = child->transform();
    a->Step(1.0f);  // half of the linear pair
    EXPECT_NEAR(t.localPosition().x, 1.0f, 1e-4f);

    a->SetLayerWeight(1, 1.0f);  // the later layer at full weight wins
    // A step of zero applies the new weight without moving the clips on, so Base still stands at x
    // 1 for the checks that follow.
    a->Step(0.0f);
    EXPECT_NEAR(t.localPosition().x, 5.0f, 1e-4f);
    // The earlier step of 1 s is one full loop of this clip, so the first key's 30 is expected and
    // not the 50 of the key at 1 s.
    EXPECT_NEAR(child->GetComponent<ClipLens>()->fieldOfView, 30.0f, 1e-4f);
    a->SetLayerWeight(1, 0.5f);  // half weight: half way between the layers
    a->Step(0.0f);
    // Base gives 1 and Upper gives 5, so half weight yields 1 + (5 - 1) * 0.5 = 3.
    EXPECT_NEAR(t.localPosition().x, 3.0f, 1e-4f);
    // Takes Upper out again, so that the transition checks below see only the two Base states.
    a->SetLayerWeight(1, 0.0f);

    // A transition blends the two states by its progress.
    a->CrossFadeInFixedTime("Far", 1.0f, 0);
    a->Step(0.5f);  // Move at 1.5 s (x 1.5), Far at 10, half way through
    // Half of the 1 s transition has passed, so x is 1.5 + 8.5 * 0.5 = 5.75.
    EXPECT_NEAR(t.localPosition().x, 1.5f + (10.0f - 1.5f) * 0.5f, 1e-3f);
    // Brings the total to 1.1 s, just past the 1 s transition. Far has a single key, so x rests at
    // 10 wherever its loop stands.
    a->Step(0.6f);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_NEAR(t.localPosition().x, 10.0f, 1e-4f);
}

// An empty path addresses the animator's own object, and "Child" the object below it. The angle
// rises by 90 degrees per second with matching tangents, so it stays a straight line.
TEST_F(AnimationClipTest, ActiveCurveEulerAndScale) {
    GameObject* child = nullptr;
    Animator* a = Make(R"({"layers": [{"name": "Base", "states": [{"name": "S", "clip": {"length": 1, "curves": [
        {"path": "Child", "property": "active", "keys": [[0, 1, 0, 0], [0.5, 1, 0, 0], [0.6, 0, 0, 0]]},
        {"path": "", "property": "localEulerAngles.y", "keys": [[0, 0, 90, 90], [1, 90, 90, 90]]},
        {"path": "", "property": "localScale.z", "keys": [[0, 2, 0, 0]]}]}}]}]})",
                       &child);
    a->Step(0.25f);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_NEAR(a->transform().localEulerAngles().y, 22.5f, 1e-3f);
    // Only z has a curve; x and y must keep their value of 1.
    EXPECT_EQ(a->transform().localScale(), (Vector3{1, 1, 2}));
    // Now at 0.75 s, after the last key of the active curve (0 at 0.6 s), whose value holds. The
    // angle is 0.75 * 90 = 67.5.
    a->Step(0.5f);
    EXPECT_FALSE(child->activeSelf());
    EXPECT_NEAR(a->transform().localEulerAngles().y, 67.5f, 1e-3f);
}

// Each bad entry costs only itself: the clip still loads with whatever is valid in it.
TEST_F(AnimationClipTest, BadClipEntriesAreRefusedOneByOne) {
    auto c = AnimationClip::FromText(R"({"name": "Bad", "length": 1, "curves": [
        {"path": "A", "property": "localPosition.x", "keys": [[0, 0, 0, 0], [0.5, 1, 0, 0], [0.2, 2, 0, 0]]},
        {"path": "A", "property": "localPosition.w", "keys": [[0, 0, 0, 0]]},
        {"path": "A", "property": "localPosition.y", "keys": [[0, 0, 0]]},
        {"path": "A", "property": "localPosition.z", "keys": [[0, 1, 0, 0], [1, 2, 0, 0]]}],
      "events": [{"time": -1, "function": "Early"}]})",
                                     "bad.clip.json");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->curves.size(), 1u);
    // Axis 2 is z, which shows that the survivor is the fourth curve and not one of the refused
    // ones.
    EXPECT_EQ(c->curves[0].axis, 2);
    EXPECT_TRUE(c->events.empty());
    // Three curves (unordered keys, unknown property, a key of three numbers) and the event at a
    // negative time give one error each.
    EXPECT_EQ(log.Count(LogType::Error), 4);
    EXPECT_TRUE(log.ContainsSubstring("bad.clip.json: clip.curves[0].keys[2]: keys must be in increasing time order"));
    EXPECT_TRUE(log.ContainsSubstring("bad.clip.json: clip.curves[1]: unknown property 'localPosition.w'"));
    // Text that is not JSON at all leaves nothing to keep, so the result is null rather than an
    // empty clip.
    EXPECT_EQ(AnimationClip::FromText("{", "x"), nullptr);
}

// Reload and Reload2 use clips of the same name, and overrides are looked up by clip name, so one
// entry replaces the clip in both states. Only the clip of Reload carries an event.
constexpr const char* kArms = R"({"layers": [{"name": "Base", "defaultState": "Idle", "states": [
    {"name": "Idle", "clip": {"name": "ADeagleIdle", "length": 1, "loop": true}},
    {"name": "Reload", "clip": {"name": "ADeagleReload", "length": 1, "events": [{"time": 0.5, "function": "BaseTick"}]}},
    {"name": "Reload2", "clip": {"name": "ADeagleReload", "length": 1}}]}]})";

// The state and its normalised time must survive a controller swap, while length, events and clip
// come from the new controller.
TEST_F(AnimationClipTest, OverrideSwapMidStateKeepsNormalisedTimeAndPlaysTheNewClip) {
    Animator* a = Make(kArms);
    std::shared_ptr<const AnimatorController> base = a->baseController();
    // Clip events reach the animator's own object.
    auto* receiver = a->gameObject().AddComponent<ClipLens>();

    a->Play("Reload", 0, 0.25f);
    // Lets the requested state take effect without advancing its time, so the swap happens at
    // exactly 0.25.
    a->Step(0.0f);
    auto ov = std::make_shared<AnimatorOverrideController>(base, "New Override");
    ov->operator[]("ADeagleReload") = Clip(R"({"name": "ShotgunReload", "length": 2,
        "events": [{"time": 1.5, "function": "NewTick"}]})");
    a->SetController(ov);
    auto info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Reload"));
    // The fraction is kept, not the seconds: 0.25 of the one-second clip becomes 0.5 s of the
    // two-second one.
    EXPECT_NEAR(info.normalizedTime, 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(info.length, 2.0f);
    a->Step(1.0f);  // 0.5 s -> 1.5 s of the new clip
    // The step ends exactly on the event's time of 1.5 s, and that already counts as reached.
    EXPECT_EQ(receiver->newTicks, 1);
    EXPECT_EQ(receiver->baseTicks, 0);
    // The same clip in another state is replaced as well.
    EXPECT_EQ(a->PlayingClip(0, 2)->name, "ShotgunReload");

    // Back to the base: its clip and events again, still in the same state.
    a->SetController(base);
    // 1.5 s of the two-second clip is 0.75, and this fraction is carried over to the one-second
    // base clip.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 1.0f);

    // Writing an entry of the override an animator plays takes effect on its next step.
    a->SetController(ov);
    ASSERT_EQ(a->overrideController(), ov);
    // A null entry removes the replacement, so the base clip plays again. No second SetController
    // is needed, because the animator holds this same override object.
    a->overrideController()->Set("ADeagleReload", nullptr);
    a->Step(0.0f);
    EXPECT_EQ(a->PlayingClip(0, 1)->name, "ADeagleReload");
}

TEST_F(AnimationClipTest, OverrideEntriesAndClipLists) {
    auto base = AnimatorController::FromText(kArms, "arms.animator.json");
    auto clips = base->animationClips();
    // Three states but two clips: the clip name shared by Reload and Reload2 is listed once.
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0]->name, "ADeagleIdle");
    EXPECT_EQ(clips[1]->name, "ADeagleReload");
    EXPECT_FLOAT_EQ(clips[1]->length, 1.0f);

    AnimatorOverrideController ov(base, "New Override");
    auto reload = Clip(R"({"name": "R2", "length": 3})");
    ov.Set("ADeagleReload", reload);
    EXPECT_EQ(ov.Get("ADeagleReload"), reload);
    // Counts the clips that can be replaced, not those that are: only one has a replacement here.
    EXPECT_EQ(ov.overridesCount(), 2);
    uint64_t v = ov.version();
    ov.Set("Nope", reload);  // unknown: one warning, nothing changes
    EXPECT_EQ(log.CountMessage("AnimatorOverrideController 'New Override': the base controller has no clip 'Nope'"), 1);
    // A refused write must not raise the version, since no clip has changed.
    EXPECT_EQ(ov.version(), v);
    EXPECT_EQ(ov.Get("Nope"), nullptr);

    std::vector<AnimatorOverrideController::Override> pairs;
    // Gives one pair for each base clip in the base's order, with null as the second part where
    // nothing replaces it.
    ov.GetOverrides(pairs);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first->name, "ADeagleIdle");
    EXPECT_EQ(pairs[0].second, nullptr);
    EXPECT_EQ(pairs[1].second, reload);
    auto idle = Clip(R"({"name": "I2", "length": 4, "loop": true})");
    pairs[0].second = idle;
    pairs[1].second = nullptr;
    // Applies both edits together: Idle gains a replacement, and the null for Reload brings its
    // base clip back.
    ov.ApplyOverrides(pairs);
    auto now = ov.animationClips();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0]->name, "I2");
    EXPECT_FLOAT_EQ(now[0]->length, 4.0f);
    EXPECT_EQ(now[1]->name, "ADeagleReload");
}

// Covers the chain of addresses: the animator names an override, which names its base controller
// and a clip, and the base names that clip too.
TEST_F(AnimationClipTest, ClipsAndOverridesLoadByAddressAndAnimatorsTakeThem) {
    Put("manifest.json", R"({"assets": {
        "animators/arms": {"file": "arms.animator.json", "type": "animator"},
        "clips/long": {"file": "long.clip.json", "type": "animationClip"},
        "animators/arms_shotgun": {"file": "shotgun.override.json", "type": "animatorOverride"}}})");
    Put("arms.animator.json", R"({"layers": [{"name": "Base", "states": [
        {"name": "Idle", "clip": {"name": "ADeagleIdle", "length": 1, "loop": true}},
        {"name": "Move", "clip": {"asset": "clips/long"}}]}]})");
    Put("long.clip.json", kMoveX);
    Put("shotgun.override.json", R"({"name": "Shotgun", "controller": {"asset": "animators/arms"}, "overrides": [
        {"original": "ADeagleIdle", "clip": {"asset": "clips/long"}},
        {"original": "Missing", "clip": {"length": 1}},
        {"original": "ADeagleIdle"}]})");
    GameObject* go = GameObject::Create("Arms");
    GameObject* child = GameObject::Create("Child");
    child->transform().SetParent(&go->transform(), false);
    auto* a = go->AddComponent<Animator>();
    a->overrideControllerAsset.address = "animators/arms_shotgun";
    // Called by hand once the address is set; the controller must be there right afterwards, with
    // no frame in between.
    a->Awake();
    ASSERT_TRUE(a->runtimeAnimatorController());
    EXPECT_EQ(a->runtimeAnimatorController()->name, "Shotgun");
    EXPECT_EQ(a->PlayingClip(0, 0)->name, "MoveX");
    // The name comes from the clip's own data, not from its address "clips/long".
    EXPECT_EQ(a->baseController()->layers[0].states[1].clip.name, "MoveX");
    a->Step(1.0f);
    // The base Idle clip has no curves, so this movement can only come from the replacement: half
    // of 2 s gives x 1.
    EXPECT_NEAR(child->transform().localPosition().x, 1.0f, 1e-4f);
    // An unknown clip and an entry without a clip give one error each, while the first entry of
    // the same file still applies.
    EXPECT_EQ(log.Count(LogType::Error), 2);
    EXPECT_TRUE(log.ContainsSubstring("shotgun.override.json: overrides[1]: the base controller has no clip 'Missing'"));
    EXPECT_TRUE(log.ContainsSubstring("shotgun.override.json: overrides[2]: expected"));
}

}  // namespace

// Animation-event bridge: clip events reach the event bus; state behaviours blend layer weights.

#include <memory>

#include "core/animation_events.hpp"
#include "core/core_types.hpp"
#include "engine/animator.hpp"
#include "engine/math.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;

class AnimationEventsTest : public testing_support::EngineTest {
protected:
    // The controller text names its behaviour as a string and one test finds methods by name, so
    // the types are registered before a test body runs.
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreTypes();
    }
    // Base layer with an Idle and an Armed state; layers 1 and 2 exist for the blends.
    static std::shared_ptr<engine::AnimatorController> Controller(const std::string& behaviourFields) {
        // The argument is spliced in as the value of "fields" and has to be a complete JSON
        // object. Arm leads from Idle to Armed and Disarm back, which gives the behaviour on Armed
        // one entry and one exit. Upper is layer 1 and Lower layer 2, both starting at weight 0,
        // so a weight read later comes from a blend.
        std::string text = R"({ "parameters": [ {"name": "Arm", "type": "Trigger"}, {"name": "Disarm", "type": "Trigger"} ],
          "layers": [ { "name": "Base", "defaultState": "Idle", "states": [
              { "name": "Idle", "clip": {"length": 1, "loop": true},
                "transitions": [ {"to": "Armed", "conditions": [ {"parameter": "Arm"} ]} ] },
              { "name": "Armed", "clip": {"length": 1, "loop": true},
                "behaviours": [ {"type": "ToggleLayerOverride", "fields": )" +
                           behaviourFields + R"(} ],
                "transitions": [ {"to": "Idle", "conditions": [ {"parameter": "Disarm"} ]} ] } ] },
            { "name": "Upper", "weight": 0, "states": [ {"name": "Empty"} ] },
            { "name": "Lower", "weight": 0, "states": [ {"name": "Empty"} ] } ] })";
        return engine::AnimatorController::FromText(text, "test.animator.json");
    }
    // Puts the blend host on the parent and the animator on a child, so the behaviour has to find
    // its host further up the hierarchy. Also sets the host member for the test to inspect.
    engine::Animator* MakeAnimated(const std::string& behaviourFields) {
        auto* root = engine::GameObject::Create("Operator");
        host = root->AddComponent<RunAnimationLerpCoroutine>();
        auto* arms = engine::GameObject::Create("Arms");
        arms->transform().SetParent(&root->transform());
        auto* a = arms->AddComponent<engine::Animator>();
        a->SetController(Controller(behaviourFields));
        return a;
    }
    // Null until MakeAnimated runs; tests that build their own objects keep a local pointer
    // instead.
    RunAnimationLerpCoroutine* host = nullptr;
};

TEST_F(AnimationEventsTest, ClipEventsReachTheEventBus) {
    auto controller = engine::AnimatorController::FromText(R"({ "layers": [ { "name": "Base", "states": [
        { "name": "Reload", "clip": { "length": 1.0, "loop": true, "events": [
            {"time": 0.0, "function": "BeginChamberingRounds"}, {"time": 0.5, "function": "ReloadTick"},
            {"time": 0.9, "function": "Unheard"} ] } } ] } ] })",
                                                           "reload.animator.json");
    auto* go = engine::GameObject::Create("Arms");
    auto* handler = go->AddComponent<AnimationEventHandler>();
    auto* animator = go->AddComponent<engine::Animator>();
    animator->SetController(controller);
    int chamber = 0, ticks = 0, instance = 0;
    engine::Delegate<> onChamber([&] { ++chamber; });
    engine::Delegate<> onTick([&] { ++ticks; });
    // The delegates are named variables because the same ones are needed again to remove the
    // listeners at the end.
    BeginChamberingRounds::AddGlobalListener(onChamber);
    ReloadTick::AddGlobalListener(onTick);
    // This listener sits on the component's own event, so one marker is seen to reach both the
    // instance and the global listeners.
    handler->reloadTick.AddListener(engine::Delegate<>([&] { ++instance; }));

    animator->Step(0.25f);  // enters at 0: the chambering marker
    EXPECT_EQ(chamber, 1);
    EXPECT_EQ(ticks, 0);
    // Clip time goes from 0.25 to 0.75.
    animator->Step(0.5f);  // passes 0.5
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(instance, 1);
    EXPECT_FALSE(log.ContainsSubstring("AnimationEvent 'Unheard'"));
    // Clip time goes from 0.75 to 1.75, across the loop at 1. The markers at 0 and 0.5 are met
    // again at 1.0 and 1.5, which brings both counts to 2.
    animator->Step(1.0f);  // 0.9 (no component has it), then the next loop's 0 and 0.5
    EXPECT_TRUE(log.ContainsSubstring("AnimationEvent 'Unheard'"));
    EXPECT_EQ(chamber, 2);
    EXPECT_EQ(ticks, 2);

    // The global lists outlive the test while the lambdas refer to its local counters, so a
    // listener left behind would write to dead variables.
    BeginChamberingRounds::RemoveGlobalListener(onChamber);
    ReloadTick::RemoveGlobalListener(onTick);
}

TEST_F(AnimationEventsTest, BridgeOperationsRaiseTheirEvents) {
    auto* go = engine::GameObject::Create("Wall");
    go->AddComponent<WallFortifcationEvents>();
    go->AddComponent<FortificationAnimEventListeners>();
    go->AddComponent<GadgetEvents>();
    int slams = 0, attach = 0, place = 0;
    engine::Delegate<> a([&] { ++slams; }), b([&] { ++attach; }), c([&] { ++place; });
    Slam::AddGlobalListener(a);
    FortificationAttachEvent::AddGlobalListener(b);
    Place::AddGlobalListener(c);
    // The animator calls the operations by marker name through the type registry.
    for (const char* name : {"Slam", "Attach", "Place"})
        for (auto& comp : go->components())
            if (auto* t = engine::reflect::FindFor(comp.get()))
                if (auto* m = t->FindMethod(name)) m->Invoke(t->Cast(comp.get()), nullptr, 0);
    // Each name is tried on all components and skipped where no such method exists. A count of one
    // means the event was raised once over that whole walk.
    EXPECT_EQ(slams, 1);
    EXPECT_EQ(attach, 1);
    EXPECT_EQ(place, 1);
    Slam::RemoveGlobalListener(a);
    FortificationAttachEvent::RemoveGlobalListener(b);
    Place::RemoveGlobalListener(c);
}

TEST_F(AnimationEventsTest, EntryBlendStepsAndSkipsLayer111) {
    // The controller has layers 0 to 2 only. The entry for 111 must start no blend, and must not
    // keep the entry after it from being handled.
    auto* animator = MakeAnimated(R"({"layers": [
        {"layer": 111, "weights": {"enterWeight": 1, "exitWeight": 0}},
        {"layer": 1, "weights": {"enterWeight": 1, "exitWeight": 0, "lerpSpeed": 10}} ]})");
    animator->SetTrigger("Arm");
    Frames(1);  // the Idle state is entered, the trigger moves to Armed and its entry starts the blend
    // One step at once (factor 10/60), one at the end of the same frame.
    float once = 1.0f / 6.0f;
    // Each step covers a sixth of what is left: 1/6 + 5/6 * 1/6 = 11/36, about 0.306.
    float twice = once + (1 - once) * once;
    EXPECT_NEAR(animator->GetLayerWeight(1), twice, 1e-5f);
    const auto* records = host->RecordsOf(*animator);
    ASSERT_TRUE(records);
    // One record for two configured layers: 111 left none.
    EXPECT_EQ(records->size(), 1u);
    Frames(120);
    // Ends once approximately 1.
    EXPECT_NEAR(animator->GetLayerWeight(1), 1.0f, 1e-5f);
    // A finished blend keeps its record; only its coroutine has ended.
    EXPECT_FALSE((*host->RecordsOf(*animator))[0].coroutine.running());
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(111), 0.0f);
}

TEST_F(AnimationEventsTest, FirstStepAndLongFrames) {
    auto* go = engine::GameObject::Create("A");
    auto* h = go->AddComponent<RunAnimationLerpCoroutine>();
    auto* animator = go->AddComponent<engine::Animator>();
    // With no layers configured the behaviour starts nothing, so the blends here come from the
    // direct calls alone.
    animator->SetController(Controller(R"({"layers": []})"));
    Frames(1);
    Weights w;
    w.lerpSpeed = 10;
    h->CreateCoroutine(*animator, 1, 1.0f, w, true);
    // No frame has run since the call, so the first step is taken inside CreateCoroutine, with the
    // delta time of the frame before: 10 * 1/60.
    EXPECT_NEAR(animator->GetLayerWeight(1), 1.0f / 6.0f, 1e-6f);
    // A frame long enough that the factor clamps to 1 reaches the target and ends the blend.
    Frames(1, 0.2);
    // The last frame took 0.2 s, so the factor is 10 * 0.2 = 2, clamped to 1, and the target is
    // reached within the call.
    h->CreateCoroutine(*animator, 2, 1.0f, w, true);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(2), 1.0f);
    EXPECT_FALSE(h->RecordsOf(*animator)->back().coroutine.running());
}

TEST_F(AnimationEventsTest, NegativeEntryWeightLeavesLayerAloneAndExitBlendKeepsRunning) {
    auto* animator = MakeAnimated(R"({"layers": [ {"layer": 1, "weights": {"enterWeight": -1, "exitWeight": 0.5}} ]})");
    animator->SetTrigger("Arm");
    Frames(2);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.0f);
    // No record list exists for an animator until a blend was started, so the result is null and
    // not an empty list.
    EXPECT_EQ(host->RecordsOf(*animator), nullptr);
    animator->SetTrigger("Disarm");
    Frames(300);
    EXPECT_NEAR(animator->GetLayerWeight(1), 0.5f, 1e-4f);
    ASSERT_TRUE(host->RecordsOf(*animator));
    // Unlike the entry blend, the exit blend is still running after 300 frames, though the weight
    // is within 1e-4 of its target.
    EXPECT_TRUE((*host->RecordsOf(*animator))[0].coroutine.running());
    // Deactivating the host stops it.
    host->gameObject().SetActive(false);
    EXPECT_FALSE((*host->RecordsOf(*animator))[0].coroutine.running());
}

TEST_F(AnimationEventsTest, TwoSlotPriorityRule) {
    auto* go = engine::GameObject::Create("A");
    auto* h = go->AddComponent<RunAnimationLerpCoroutine>();
    auto* animator = go->AddComponent<engine::Animator>();
    animator->SetController(Controller(R"({"layers": []})"));
    Frames(1);
    Weights plain;
    // Slow on purpose: a step covers 1/60 of the distance, so both blends are still under way when
    // the third request comes.
    plain.lerpSpeed = 1;
    Weights exitPriority = plain;
    exitPriority.exitPriority = true;

    // Describes the second blend's flags, the kind of the third request, and what should be left
    // after it.
    struct Case {
        const char* name;
        Weights second;
        bool thirdIsEnter;
        size_t recordsAfter;
        bool firstStillRunning;
    };
    const Case cases[] = {
        {"exit priority blocks an entry", exitPriority, true, 2, false},
        {"exit priority lets an exit through", exitPriority, false, 1, false},
        {"no flags: replaced", plain, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one host, so records and coroutines of the previous case are cleared
        // first. The layer weights are not reset, and no check depends on them.
        h->animatorCoroutines.clear();
        h->StopAllRoutines();
        h->CreateCoroutine(*animator, 1, 0.5f, plain, true);
        h->CreateCoroutine(*animator, 2, 0.5f, c.second, true);
        // Copies of the handles, since the third request may remove the records, and the old runs
        // must still be readable afterwards.
        auto firstRun = (*h->RecordsOf(*animator))[0].coroutine;
        auto secondRun = (*h->RecordsOf(*animator))[1].coroutine;
        ASSERT_TRUE(firstRun.running());
        ASSERT_TRUE(secondRun.running());
        // In the first case the request is dropped: both records stay and the second blend runs
        // on. In the other two it replaces them, leaving a single record and both earlier blends
        // stopped.
        h->CreateCoroutine(*animator, 1, 0.1f, plain, c.thirdIsEnter);
        EXPECT_EQ(h->RecordsOf(*animator)->size(), c.recordsAfter);
        // The walk stops the records it passes before a drop.
        EXPECT_EQ(firstRun.running(), c.firstStillRunning);
        EXPECT_EQ(secondRun.running(), c.recordsAfter == 2);
    }
}

}  // namespace

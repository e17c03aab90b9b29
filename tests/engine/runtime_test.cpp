/*
 * Exercises the engine's runtime through GoogleTest cases: component hooks, object destruction,
 * transforms, coroutine routines and scene loading. Most tests build a few objects, advance time
 * with Frames(count, seconds), then compare what was recorded with an exact expected sequence.
 * Lifecycle hooks append to one global log, while routine tests keep a list inside their host
 * component. Because hooks already run while objects are being built, tests often clear the log
 * just before the part they check. Frame lengths are chosen against a fixed step of 0.02 s, so a
 * change of that step or of the default frame length shifts many expectations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"

#include <algorithm>
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

// Shared by the components of all tests here, so its order is the real order of calls across
// objects. It outlives a single test and is emptied in SetUp.
std::vector<std::string> g_calls;

// Writes one "tag.Hook" entry per hook call, which lets a whole frame be compared as a list of
// strings. The tag tells several recorders apart, and the order value feeds executionOrder, so one
// type can take any place in the frame.
struct Recorder : Component {
    std::string tag;
    int order = 0;
    explicit Recorder(std::string t = "r", int o = 0) : tag(std::move(t)), order(o) {}
    int executionOrder() const override { return order; }
    void Awake() override { g_calls.push_back(tag + ".Awake"); }
    void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    void FixedUpdate() override { g_calls.push_back(tag + ".FixedUpdate"); }
    void Update() override { g_calls.push_back(tag + ".Update"); }
    void LateUpdate() override { g_calls.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
};

class RuntimeTest : public testing_support::EngineTest {
protected:
    // The base set-up runs first and the log is cleared after it, so entries left by an earlier
    // test or by the set-up itself cannot reach the first expectation.
    void SetUp() override {
        EngineTest::SetUp();
        g_calls.clear();
    }
};

}  // namespace

TEST_F(RuntimeTest, LifecycleOrderWithinOneFrame) {
    auto* go = GameObject::Create("a");
    go->AddComponent<Recorder>("a");
    // Awake and OnEnable run inside AddComponent, before any frame. Start does not: it waits for
    // the first frame, where it comes ahead of the fixed step.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    g_calls.clear();
    Frames(1, 0.02);  // exactly one fixed step
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(RuntimeTest, FixedStepsFollowScaledTime) {
    auto* go = GameObject::Create("a");
    go->AddComponent<Recorder>("a");
    auto count = [] { return std::count(g_calls.begin(), g_calls.end(), "a.FixedUpdate"); };
    // 0.05 s holds two steps of 0.02 s and leaves 0.01 s. The next frame's 0.01 s fills that
    // remainder up to 0.02 s, which gives the third step.
    Frames(1, 0.05);  // 2 fixed steps, 0.01 carried
    EXPECT_EQ(count(), 2);
    Frames(1, 0.01);  // carried remainder completes a third
    EXPECT_EQ(count(), 3);
    // At scale 0 the five frames add no scaled time, so the count must stay at 3 although 0.25 s
    // of frame time goes by.
    Time::SetTimeScale(0);
    Frames(5, 0.05);
    EXPECT_EQ(count(), 3);
}

// The components are added in the order 10, -5, 0, 0, so neither plain creation order nor its
// reverse would pass. The two with order 0 show that ties keep the order in which they were added.
TEST_F(RuntimeTest, ExecutionOrderRunsLowerFirstThenCreationOrder) {
    auto* go = GameObject::Create("a");
    go->AddComponent<Recorder>("late", 10);
    go->AddComponent<Recorder>("first", -5);
    go->AddComponent<Recorder>("mid1", 0);
    go->AddComponent<Recorder>("mid2", 0);
    Frames(1, 0.001);
    std::vector<std::string> updates;
    // Only entries ending in ".Update" are kept; the dot matters, since "FixedUpdate" and
    // "LateUpdate" also end in "Update".
    for (auto& c : g_calls)
        if (c.ends_with(".Update")) updates.push_back(c);
    EXPECT_EQ(updates, (std::vector<std::string>{"first.Update", "mid1.Update", "mid2.Update", "late.Update"}));
}

TEST_F(RuntimeTest, SetActiveRunsHooksAtOnceAndReachesChildren) {
    auto* parent = GameObject::Create("p");
    auto* child = GameObject::Create("c");
    child->transform().SetParent(&parent->transform());
    parent->AddComponent<Recorder>("p");
    child->AddComponent<Recorder>("c");
    // Adding the two recorders has already logged their Awake and OnEnable calls, so the log is
    // cleared to leave just the hooks SetActive causes.
    g_calls.clear();
    parent->SetActive(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnDisable", "c.OnDisable"}));
    EXPECT_FALSE(child->activeInHierarchy());
    // Switching the parent off leaves the child's own flag set; only its effective state changes.
    // That is why switching the parent back on is enough to enable the child again.
    EXPECT_TRUE(child->activeSelf());
    g_calls.clear();
    Frames(1);
    EXPECT_TRUE(g_calls.empty());  // inactive objects get no updates
    parent->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnEnable", "c.OnEnable"}));
}

TEST_F(RuntimeTest, InactiveObjectAwakesOnFirstActivation) {
    auto* go = GameObject::Create("a");
    // The object is switched off before the component is added, so AddComponent must hold back
    // both Awake and OnEnable. The later activation runs them at once, in the usual order and
    // without needing a frame.
    go->SetActive(false);
    go->AddComponent<Recorder>("a");
    EXPECT_TRUE(g_calls.empty());
    go->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
}

TEST_F(RuntimeTest, DestroyIsDeferredToEndOfFrameAndHandlesGoAbsent) {
    auto* go = GameObject::Create("a");
    auto* rec = go->AddComponent<Recorder>("a");
    Ref<Recorder> ref(rec);
    Ref<GameObject> goRef(go);
    // One frame runs first so that Start is already done. Any Start or Update entry found after
    // the clear would then come from the doomed object itself.
    Frames(1, 0.001);
    g_calls.clear();
    Destroy(go);
    EXPECT_TRUE(ref.alive());  // still there until the end of the frame
    Frames(1, 0.001);
    EXPECT_FALSE(ref.alive());
    EXPECT_FALSE(goRef);
    EXPECT_EQ(ref.get(), nullptr);
    // get() gives a null pointer for a destroyed target, whereas going through the arrow throws.
    // Code that may hold a dead reference has to test it before using the arrow.
    EXPECT_THROW(ref->Update(), MissingReferenceError);
    // A doomed object runs no more updates; the frame ends with its disable and destroy hooks.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}));
}

TEST_F(RuntimeTest, DestroyComponentLeavesObjectAndDelayedDestroyWaitsScaledTime) {
    auto* go = GameObject::Create("a");
    Ref<Recorder> rec(go->AddComponent<Recorder>("a"));
    Destroy(rec.get());
    Frames(1);
    EXPECT_FALSE(rec);
    EXPECT_TRUE(go->alive());
    // The lookup must miss the destroyed component while its object lives on, so the component has
    // to leave the object's list and not just be marked dead.
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);

    Ref<GameObject> later(GameObject::Create("later"));
    // Default frames last 1/60 s: after 20 of them 0.33 s have passed, short of 0.5 s, and after
    // 40 it is 0.67 s, so the object must go in the second batch.
    Destroy(later.get(), 0.5f);
    Frames(20);  // 0.33 s
    EXPECT_TRUE(later);
    Frames(20);
    EXPECT_FALSE(later);
}

TEST_F(RuntimeTest, DestroyingParentTakesChildren) {
    auto* parent = GameObject::Create("p");
    Ref<GameObject> child(GameObject::Create("c"));
    child->transform().SetParent(&parent->transform());
    // The child is checked without running a frame, so DestroyImmediate has to take the whole
    // subtree before it returns.
    DestroyImmediate(parent);
    EXPECT_FALSE(child);
}

TEST_F(RuntimeTest, DestroyHooksMayDestroyTheirOwnTreeAgain) {
    // Its destroy hook re-enters destruction three ways while its own object is being destroyed:
    // the child at once, itself at once, and its own object through the queue. None of these may
    // run a hook twice or leave the queue working on a freed object.
    struct Greedy : Component {
        GameObject* child = nullptr;
        void OnDestroy() override {
            DestroyImmediate(child);
            DestroyImmediate(this);
            Destroy(&gameObject());
        }
    };
    auto* parent = GameObject::Create("p");
    auto* child = GameObject::Create("c");
    child->transform().SetParent(&parent->transform());
    child->AddComponent<Recorder>("c");
    parent->AddComponent<Greedy>()->child = child;
    Ref<GameObject> c(child);
    DestroyImmediate(parent);
    EXPECT_FALSE(c);
    Frames(1);  // the queued destroy of the gone object is a no-op
    // Both the parent's teardown and the hook reach the child, so a count of exactly 1 shows that
    // whichever comes second finds it already handled.
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "c.OnDestroy"), 1);
}

// Destroy hooks that move part of the dying tree elsewhere (as an owner hands a pooled child
// back) take it along; an object hung under the tree by a hook lives on as a root. Either way
// no scene or parent keeps a freed object (the runtime's teardown walks the roots).
TEST_F(RuntimeTest, DestroyHooksThatMoveTheTreeLeaveNoFreedObjectBehind) {
    // Changes the tree in the middle of its destruction: OnDisable moves the child out, and
    // OnDestroy hangs a newly created object under the dying one. Both happen while the runtime is
    // working through that same tree.
    struct Mover : Component {
        GameObject* child = nullptr;
        Transform* to = nullptr;  // the new parent; none: the scene's roots
        // Points at a reference owned by the test, because the component is freed by the
        // destruction under test and could not hand the new object back itself.
        Ref<GameObject>* hung = nullptr;
        void OnDisable() override { child->transform().SetParent(to); }
        void OnDestroy() override {
            *hung = Ref<GameObject>(GameObject::Create("hung"));
            (*hung)->transform().SetParent(&transform());
        }
    };
    // The two targets take different paths: with a null parent the child joins the scene's root
    // list, otherwise it joins another object's child list. Each is a place where a pointer to a
    // freed object could stay behind.
    for (bool toOther : {false, true}) {
        SCOPED_TRACE(toOther ? "moved under another object" : "moved to the roots");
        auto* other = GameObject::Create("other");
        auto* parent = GameObject::Create("p");
        auto* child = GameObject::Create("c");
        child->transform().SetParent(&parent->transform());
        auto* grandchild = GameObject::Create("g");
        grandchild->transform().SetParent(&child->transform());
        auto* mover = parent->AddComponent<Mover>();
        mover->child = child;
        mover->to = toOther ? &other->transform() : nullptr;
        Ref<GameObject> hung;
        mover->hung = &hung;
        // The grandchild is tracked too, as it is never moved directly. It has to go along with
        // the child wherever the hook puts it.
        Ref<GameObject> c(child), g(grandchild);
        DestroyImmediate(parent);
        EXPECT_FALSE(c);
        EXPECT_FALSE(g);
        EXPECT_EQ(other->transform().childCount(), 0u);
        // A freed object still listed among the roots would be touched here, so the loop checks
        // the list itself and not just the references above.
        for (GameObject* root : other->scene()->rootObjects()) EXPECT_TRUE(root->alive());
        // The lines below go through this reference, so the test has to stop here if the hung
        // object did not survive.
        ASSERT_TRUE(hung);
        EXPECT_EQ(hung->transform().parent(), nullptr);
        Frames(1);
        // The survivors are destroyed so that the second round starts without leftovers from the
        // first.
        DestroyImmediate(other);
        DestroyImmediate(hung.get());
    }
}

TEST_F(RuntimeTest, ComponentLookupsByTypeAndInterface) {
    // IMarker does not derive from Component, so finding it means the lookup must match on the
    // object's dynamic type and hand back the interface part of it.
    struct IMarker {
        virtual ~IMarker() = default;
    };
    struct Marked : Component, IMarker {};
    auto* root = GameObject::Create("root");
    auto* mid = GameObject::Create("mid");
    auto* leaf = GameObject::Create("leaf");
    mid->transform().SetParent(&root->transform());
    leaf->transform().SetParent(&mid->transform());
    auto* m = mid->AddComponent<Marked>();
    // The search starts at leaf, which has no such component, and climbs to mid. The next line
    // searches downwards from root, and the plain GetComponent after it must look at root alone.
    EXPECT_EQ(leaf->GetComponentInParent<IMarker>(), m);
    EXPECT_EQ(root->GetComponentInChildren<Marked>(), m);
    EXPECT_EQ(root->GetComponent<Marked>(), nullptr);
    // Searches skip inactive objects unless true is passed. The same rule is checked for
    // FindObjectsOfType, which gives 0 hits without the flag and 1 with it.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Marked>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Marked>(true), m);
    EXPECT_EQ(FindObjectsOfType<IMarker>().size(), 0u);
    EXPECT_EQ(FindObjectsOfType<IMarker>(true).size(), 1u);
}

TEST_F(RuntimeTest, ReparentKeepsOrDropsWorldPose) {
    auto* parent = GameObject::Create("p");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    auto* a = GameObject::Create("a");
    a->transform().SetPosition({1, 2, 3});
    a->transform().SetParent(&parent->transform(), true);
    // With true the world pose is kept, so the local values must be recomputed under the moved and
    // turned parent. The extra parentheses are needed because the macro would otherwise split its
    // argument at the commas inside the braces.
    EXPECT_TRUE((a->transform().position() == Vector3{1, 2, 3}));
    auto* b = GameObject::Create("b");
    b->transform().SetPosition({1, 0, 0});
    // With false the local values are kept, and the world position changes instead.
    b->transform().SetParent(&parent->transform(), false);
    EXPECT_TRUE((b->transform().localPosition() == Vector3{1, 0, 0}));
    // Local +x under a parent turned 90 degrees about y points along world -z.
    EXPECT_TRUE((b->transform().position() == Vector3{10, 0, -1}));
    // A parent cycle is refused.
    parent->transform().SetParent(&b->transform());
    EXPECT_EQ(parent->transform().parent(), nullptr);
    EXPECT_TRUE(log.ContainsSubstring("child of itself"));
}

TEST_F(RuntimeTest, InverseTransformPointUndoesTheWholePlacementAndAFlatOneGivesTheOrigin) {
    auto* root = GameObject::Create("root");
    root->transform().SetPosition({3, -2, 5});
    root->transform().SetRotation(Quaternion::Euler(30, 45, 10));
    // Uneven scale above a turned child cannot be written as a single position, rotation and
    // scale, so an inverse that merged the two levels that way would miss these points.
    root->transform().SetLocalScale({2, 0.5f, 3});
    auto* child = GameObject::Create("child");
    child->transform().SetParent(&root->transform(), false);
    child->transform().SetLocalPosition({1, 2, -1});
    child->transform().SetLocalRotation(Quaternion::Euler(-20, 70, 5));
    const Transform& t = child->transform();
    for (Vector3 local : {Vector3{0, 0, 0}, Vector3{1, -4, 2.5f}, Vector3{-30, 12, 7}}) {
        SCOPED_TRACE(testing::Message() << local.x << "," << local.y << "," << local.z);
        Vector3 back = t.InverseTransformPoint(t.TransformPoint(local));
        EXPECT_NEAR(back.x, local.x, 1e-4f);
        EXPECT_NEAR(back.y, local.y, 1e-4f);
        EXPECT_NEAR(back.z, local.z, 1e-4f);
        // The coordinates are rotated into another order to get a point that did not come out of
        // TransformPoint. It then serves to compare the direct inverse with the matrix one.
        Vector3 world{local.z, local.x, local.y};
        Vector3 viaMatrix = t.worldToLocalMatrix().MultiplyPoint3x4(world);
        Vector3 direct = t.InverseTransformPoint(world);
        EXPECT_NEAR(direct.x, viaMatrix.x, 1e-4f);
        EXPECT_NEAR(direct.y, viaMatrix.y, 1e-4f);
        EXPECT_NEAR(direct.z, viaMatrix.z, 1e-4f);
    }
    // A zero y scale flattens the space, so many local points share one world point and no inverse
    // exists. The result has to be the zero vector rather than infinities or NaN from a division
    // by zero.
    root->transform().SetLocalScale({1, 0, 1});
    EXPECT_TRUE((t.InverseTransformPoint({4, 5, 6}) == Vector3::zero()));
}

// ---------------------------------------------------------------- routines

namespace {
// Each routine logs to the host's own list on both sides of its waits, so the list shows how far
// it got and in which frame. The routines are members and use the host through this, so they
// depend on it staying alive.
struct RoutineHost : Component {
    std::vector<std::string> steps;
    // With n = 2, "step0" is logged on start, "step1" after one frame and "done" after the second.
    // With n = 0 it would log "done" without waiting at all.
    Routine Counting(int n) {
        for (int i = 0; i < n; ++i) {
            steps.push_back("step" + std::to_string(i));
            co_await NextFrame{};
        }
        steps.push_back("done");
    }
    Routine Inner() {
        steps.push_back("inner.begin");
        co_await NextFrame{};
        steps.push_back("inner.end");
    }
    Routine Outer() {
        steps.push_back("outer.begin");
        co_await Inner();
        steps.push_back("outer.end");
    }
    // The co_return is what makes this function a coroutine, since its body awaits nothing. It
    // finishes without ever suspending, which gives OuterImmediate a nested routine that is over
    // at once.
    Routine Immediate() {
        steps.push_back("imm");
        co_return;
    }
    Routine OuterImmediate() {
        co_await Immediate();
        steps.push_back("after");
    }
    Routine Seconds(float s, bool real) {
        if (real)
            co_await WaitSecondsRealtime{s};
        else
            co_await WaitSeconds{s};
        steps.push_back("waited");
    }
    Routine Throws() {
        // Waiting a frame first makes the exception leave a later resume inside the frame loop,
        // not the StartRoutine call.
        co_await NextFrame{};
        throw std::runtime_error("boom");
    }
};
}  // namespace

// A transform keeps its world pose between reads; every change above it (its own, a parent's,
// a grandparent's, a new parent) is seen by the next read, read before or not, and the kept
// values are those a fresh computation gives.
TEST_F(RuntimeTest, WorldPosesFollowEveryChangeAboveThemBetweenReads) {
    auto* root = GameObject::Create("root");
    auto* mid = GameObject::Create("mid");
    auto* leaf = GameObject::Create("leaf");
    auto* other = GameObject::Create("other");
    mid->transform().SetParent(&root->transform(), false);
    leaf->transform().SetParent(&mid->transform(), false);
    mid->transform().SetLocalPosition({0, 1, 0});
    leaf->transform().SetLocalPosition({0, 0, 2});
    other->transform().SetPosition({5, 0, 0});
    // The changes build on each other, so their order matters. The leaf starts at (0, 1, 2).
    // Moving root gives (10, 1, 2); turning it 90 degrees about y swings +z to +x, giving (12, 1,
    // 0); a z scale of 3 on mid stretches the offset from 2 to 6, giving (16, 1, 0); moving the
    // leaf to z = 1 makes it 3, giving (13, 1, 0).
    struct Case {
        const char* name;
        std::function<void()> change;
        Vector3 leafAt;
    } cases[] = {
        {"root moved", [&] { root->transform().SetPosition({10, 0, 0}); }, {10, 1, 2}},
        {"root turned", [&] { root->transform().SetRotation(Quaternion::Euler(0, 90, 0)); }, {12, 1, 0}},
        {"middle scaled", [&] { mid->transform().SetLocalScale({1, 1, 3}); }, {16, 1, 0}},
        {"leaf moved", [&] { leaf->transform().SetLocalPosition({0, 0, 1}); }, {13, 1, 0}},
        {"middle re-parented", [&] { mid->transform().SetParent(&other->transform(), false); }, {5, 1, 3}},
        {"old parent moved", [&] { root->transform().SetPosition({-50, 0, 0}); }, {5, 1, 3}},
        {"middle turned by itself", [&] { mid->transform().Rotate({0, 90, 0}); }, {8, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read (and kept) before the change.
        (void)leaf->transform().position();
        (void)mid->transform().rotation();
        // The last three cases run under other at (5, 0, 0). The offset of 3 points along +z
        // again, giving (5, 1, 3). Moving the former parent must not affect it, and turning mid by
        // 90 degrees gives (8, 1, 0).
        c.change();
        const Vector3 p = leaf->transform().position();
        EXPECT_NEAR(p.x, c.leafAt.x, 1e-4f);
        EXPECT_NEAR(p.y, c.leafAt.y, 1e-4f);
        EXPECT_NEAR(p.z, c.leafAt.z, 1e-4f);
        // The same as multiplying up the chain afresh.
        const Transform& t = leaf->transform();
        // The chain is three deep in every case, so parent()->parent() is root or, after the move,
        // other. The components are compared exactly, so the kept value must come from the same
        // multiplications in the same order.
        const Quaternion fresh = t.parent()->parent()->localRotation() * t.parent()->localRotation() * t.localRotation();
        const Quaternion kept = t.rotation();
        EXPECT_EQ(kept.x, fresh.x);
        EXPECT_EQ(kept.y, fresh.y);
        EXPECT_EQ(kept.z, fresh.z);
        EXPECT_EQ(kept.w, fresh.w);
    }
}

TEST_F(RuntimeTest, AWorldSetOfTheHeldValueChangesNothingAndAnyOtherValueDoes) {
    auto* root = GameObject::Create("root");
    auto* child = GameObject::Create("child");
    child->transform().SetParent(&root->transform(), false);
    child->transform().SetLocalPosition({0, 2, 0});
    child->AddComponent<BoxCollider>();
    root->transform().SetPosition({1, 2, 3});
    root->transform().SetRotation(Quaternion::Euler(0, 30, 0));
    // Empties the list of changed transforms that the set-up filled. Without this the root would
    // still be listed, and the check below could not tell an old entry from a new one.
    Transform::TakeChanged([](Transform&) {});
    const uint64_t stamp = Transform::changeStamp();
    // The value it holds: nothing is listed for the physics world, the count still moves.
    root->transform().SetPosition(root->transform().position());
    EXPECT_FALSE(root->transform().changeListed());
    EXPECT_GT(Transform::changeStamp(), stamp);
    // The turn about y leaves the child's offset of (0, 2, 0) as it is, so the expected position
    // is (1, 2, 3) plus that offset, which is (1, 4, 3).
    const Vector3 p = child->transform().position();
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.y, 4, 1e-5f);
    EXPECT_NEAR(p.z, 3, 1e-5f);
    // A new value is a change, and so is a zero of the other sign.
    root->transform().SetPosition({1, 5, 3});
    EXPECT_TRUE(root->transform().changeListed());
    EXPECT_NEAR(child->transform().position().y, 7, 1e-5f);
    auto* flat = GameObject::Create("flat");
    flat->AddComponent<BoxCollider>();
    flat->transform().SetPosition({0, 0, 0});
    Transform::TakeChanged([](Transform&) {});
    // -0.0f == 0.0f is true, so a plain comparison would treat this as the held value and drop it.
    // The stored sign is read with signbit for the same reason.
    flat->transform().SetPosition({-0.0f, 0, 0});
    EXPECT_TRUE(std::signbit(flat->transform().localPosition().x));
    EXPECT_TRUE(flat->transform().changeListed());
}

TEST_F(RuntimeTest, ActiveInHierarchyFollowsEveryChangeAboveItBetweenReads) {
    auto* root = GameObject::Create("root");
    auto* mid = GameObject::Create("mid");
    auto* leaf = GameObject::Create("leaf");
    auto* off = GameObject::Create("off");
    mid->transform().SetParent(&root->transform(), false);
    leaf->transform().SetParent(&mid->transform(), false);
    off->SetActive(false);
    // A plain component with no hooks is enough here: isActiveAndEnabled has to follow its
    // object's effective state, its own flag being left on.
    auto* part = leaf->AddComponent<Component>();
    // Each case starts from the state the one before it left. Mid, for example, is still switched
    // off when it moves to the root, so the leaf stays inactive until mid itself comes back on.
    struct Case {
        const char* name;
        std::function<void()> change;
        bool leafActive;
    } cases[] = {
        {"all active", [] {}, true},
        {"root switched off", [&] { root->SetActive(false); }, false},
        {"root back on", [&] { root->SetActive(true); }, true},
        {"middle switched off", [&] { mid->SetActive(false); }, false},
        {"middle moved under an active root elsewhere", [&] { mid->transform().SetParent(nullptr); }, false},
        {"middle back on at the root", [&] { mid->SetActive(true); }, true},
        {"middle under a switched-off object", [&] { mid->transform().SetParent(&off->transform()); }, false},
        {"that object switched on", [&] { off->SetActive(true); }, true},
        {"leaf taken out to the root", [&] { leaf->transform().SetParent(nullptr); off->SetActive(false); }, true},
        {"leaf itself off", [&] { leaf->SetActive(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read (and kept) before the change.
        (void)leaf->activeInHierarchy();
        (void)mid->activeInHierarchy();
        c.change();
        EXPECT_EQ(leaf->activeInHierarchy(), c.leafActive);
        EXPECT_EQ(part->isActiveAndEnabled(), c.leafActive);
        // The same as asking every object up the chain afresh.
        bool fresh = true;
        // Walks from the leaf to its root and combines each object's own flag. This is the
        // definition the kept value has to agree with after any change.
        for (const Transform* t = &leaf->transform(); t; t = t->parent()) fresh = fresh && t->gameObject().activeSelf();
        EXPECT_EQ(leaf->activeInHierarchy(), fresh);
    }
}

TEST_F(RuntimeTest, RoutineFirstStepRunsInsideStartAndThenOncePerFrame) {
    auto* host = GameObject::Create("h")->AddComponent<RoutineHost>();
    auto handle = host->StartRoutine(host->Counting(2));
    // StartRoutine runs the body up to its first wait before it returns, so the first step is
    // there without a frame.
    EXPECT_EQ(host->steps, (std::vector<std::string>{"step0"}));
    EXPECT_TRUE(handle.running());
    Frames(1);
    EXPECT_EQ(host->steps.back(), "step1");
    Frames(1);
    EXPECT_EQ(host->steps.back(), "done");
    EXPECT_FALSE(handle.running());
}

TEST_F(RuntimeTest, NestedRoutinesResumeTheCallerWhenTheyEnd) {
    auto* host = GameObject::Create("h")->AddComponent<RoutineHost>();
    host->StartRoutine(host->Outer());
    EXPECT_EQ(host->steps, (std::vector<std::string>{"outer.begin", "inner.begin"}));
    Frames(1);
    // The inner routine's end and the rest of its caller run in the same frame; returning from a
    // nested routine costs no extra one.
    EXPECT_EQ(host->steps, (std::vector<std::string>{"outer.begin", "inner.begin", "inner.end", "outer.end"}));
    host->steps.clear();
    host->StartRoutine(host->OuterImmediate());
    // A nested routine that never suspends lets its caller go on inside StartRoutine, so both
    // entries are present before any frame.
    EXPECT_EQ(host->steps, (std::vector<std::string>{"imm", "after"}));
}

// Routines started and ended again and again take their frames from the pool once it has
// their size, small and nested ones alike; a frame too large to pool still runs.
TEST_F(RuntimeTest, RoutinesStartedAgainReuseTheirFrames) {
    struct Big : Component {
        int sum = 0;
        Routine Large() {
            // The array is written before the wait and read after it, so it has to live in the
            // coroutine frame. That makes the frame larger than 8192 bytes, and volatile keeps the
            // accesses from being optimized away.
            volatile char scratch[8192];
            scratch[0] = 1;
            co_await NextFrame{};
            sum += scratch[0];
        }
    };
    auto* host = GameObject::Create("h")->AddComponent<RoutineHost>();
    auto cycle = [&] {
        host->StartRoutine(host->Counting(1));
        host->StartRoutine(host->Outer());
        Frames(2);
    };
    // The first cycle may take frames from the heap; its counts are the baseline for the twenty
    // that follow.
    cycle();
    const auto warm = detail::RoutineFramePoolStatsOfThisThread();
    for (int i = 0; i < 20; ++i) cycle();
    const auto after = detail::RoutineFramePoolStatsOfThisThread();
    EXPECT_EQ(after.fresh, warm.fresh) << "no frame taken from the heap once warm";
    // Each cycle starts Counting and Outer, and Outer starts Inner, so 20 cycles use 20 * 3 = 60
    // frames. "outer.end" appears 21 times because the warm-up cycle counts as well.
    EXPECT_GE(after.reused - warm.reused, 60u) << "three frames a cycle";
    EXPECT_EQ(std::count(host->steps.begin(), host->steps.end(), "outer.end"), 21);

    auto* big = GameObject::Create("b")->AddComponent<Big>();
    const uint64_t unpooled = after.unpooled;
    big->StartRoutine(big->Large());
    Frames(2);
    EXPECT_EQ(big->sum, 1);
    EXPECT_EQ(detail::RoutineFramePoolStatsOfThisThread().unpooled, unpooled + 1);
}

TEST_F(RuntimeTest, ScaledWaitStallsAtTimeScaleZeroButRealtimeWaitEnds) {
    auto* scaled = GameObject::Create("s")->AddComponent<RoutineHost>();
    auto* real = GameObject::Create("r")->AddComponent<RoutineHost>();
    scaled->StartRoutine(scaled->Seconds(0.5f, false));
    real->StartRoutine(real->Seconds(0.5f, true));
    Time::SetTimeScale(0);
    // 40 default frames make about 0.67 s, more than the 0.5 s asked for. The realtime wait
    // therefore ends, while the scaled one has made no progress and still needs its full time once
    // the scale is back at 1.
    Frames(40);
    EXPECT_TRUE(scaled->steps.empty());
    EXPECT_EQ(real->steps, (std::vector<std::string>{"waited"}));
    Time::SetTimeScale(1);
    Frames(40);
    EXPECT_EQ(scaled->steps, (std::vector<std::string>{"waited"}));
}

TEST_F(RuntimeTest, WaitSecondsEndsInTheFrameTheTimeIsReached) {
    auto* host = GameObject::Create("h")->AddComponent<RoutineHost>();
    host->StartRoutine(host->Seconds(0.1f, false));
    Frames(4, 0.02);  // 0.08 s
    EXPECT_TRUE(host->steps.empty());
    // The wait has to end in the fifth frame and not the sixth, although neither 0.02 nor 0.1 is
    // exact in binary floating point.
    Frames(1, 0.02);  // 0.10 s
    EXPECT_EQ(host->steps.size(), 1u);
}

TEST_F(RuntimeTest, ObjectQueuedForDestructionRunsNoFurtherStartUpdateOrRoutineStep) {
    // Queues its own object for destruction from inside OnEnable, which runs during AddComponent.
    // The object is thus doomed before its first frame.
    struct SelfDestroying : Recorder {
        SelfDestroying() : Recorder("dup") {}
        void OnEnable() override {
            Recorder::OnEnable();
            Destroy(&gameObject());
        }
    };
    struct Stepper : Component {
        // The tag is taken by value, so the coroutine frame holds its own copy. A reference to the
        // temporary passed in would dangle after the first wait.
        Routine Steps(std::string tag) {
            for (int i = 0;; ++i) {
                g_calls.push_back(tag + std::to_string(i));
                co_await NextFrame{};
            }
        }
        Routine Inner() {
            co_await NextFrame{};
            g_calls.push_back("inner.end");
        }
        Routine Outer() {
            co_await Inner();
            g_calls.push_back("outer.end");
        }
    };
    // A copy that destroys its own object in its enable step: neither it nor its children
    // start or update.
    auto* dup = GameObject::Create("dup");
    auto* child = GameObject::Create("child");
    child->transform().SetParent(&dup->transform());
    child->AddComponent<Recorder>("child");
    dup->AddComponent<SelfDestroying>();
    Ref<GameObject> dupRef(dup);
    Frames(1);
    EXPECT_FALSE(dupRef);
    for (const std::string& call : g_calls) {
        // "Update" also matches FixedUpdate and LateUpdate, so one search rules out all three.
        EXPECT_EQ(call.find("Start"), std::string::npos) << call;
        EXPECT_EQ(call.find("Update"), std::string::npos) << call;
    }
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "dup.OnDestroy"), 1);

    // Routines of a destroyed component take no further step, nor does a caller whose nested
    // routine would end in that frame; a component queued for a later destroy runs on.
    auto* doomed = GameObject::Create("doomed")->AddComponent<Stepper>();
    auto* later = GameObject::Create("later")->AddComponent<Stepper>();
    doomed->StartRoutine(doomed->Steps("doomed"));
    // Inner's wait would be over in the very next frame, so both "inner.end" and "outer.end" would
    // show up if the queued destroy did not hold the routine back.
    doomed->StartRoutine(doomed->Outer());
    later->StartRoutine(later->Steps("later"));
    Destroy(doomed);
    // The delay of 1 s is far longer than the two frames below. "later0" was logged by
    // StartRoutine before the clear, so the list begins with "later1".
    Destroy(&later->gameObject(), 1.0f);
    g_calls.clear();
    Frames(2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"later1", "later2"}));
}

TEST_F(RuntimeTest, RoutinesStopByHandleWithComponentAndOnDeactivate) {
    auto* go = GameObject::Create("h");
    auto* host = go->AddComponent<RoutineHost>();
    auto a = host->StartRoutine(host->Counting(100));
    auto b = host->StartRoutine(host->Counting(100));
    // Stopping by handle must end that one routine only; b runs the same function on the same host
    // and has to go on.
    host->StopRoutine(a);
    EXPECT_FALSE(a.running());
    EXPECT_TRUE(b.running());
    // Switching the object off ends the routines of its components, so a host that needs one after
    // reactivation has to start it again, as is done for c.
    go->SetActive(false);
    EXPECT_FALSE(b.running());
    go->SetActive(true);
    auto c = host->StartRoutine(host->Counting(100));
    Destroy(host);
    Frames(1);
    EXPECT_FALSE(c.running());
    // Starting on an inactive object is refused with an error.
    go->SetActive(false);
    // The earlier host is gone after that frame, so the pointer to it is unusable and a new
    // component takes its place.
    auto* other = go->AddComponent<RoutineHost>();
    EXPECT_FALSE(other->StartRoutine(other->Counting(1)).running());
    EXPECT_EQ(log.Count(LogType::Error), 1);
}

TEST_F(RuntimeTest, RoutineExceptionIsLoggedAndEndsOnlyThatRoutine) {
    auto* host = GameObject::Create("h")->AddComponent<RoutineHost>();
    auto bad = host->StartRoutine(host->Throws());
    auto good = host->StartRoutine(host->Counting(3));
    Frames(1);
    // The exception must neither escape from Frames nor stop the second routine on the same host.
    EXPECT_FALSE(bad.running());
    EXPECT_TRUE(good.running());
    EXPECT_EQ(log.Count(LogType::Exception), 1);
}

TEST_F(RuntimeTest, PredicateFixedEndOfFrameAndResettableWaits) {
    struct Host : Component {
        std::vector<std::string> steps;
        bool flag = false;
        // One wait object is awaited twice by Repeat, so every new wait on it has to count its
        // time from the start again.
        ResettableWait wait{0.1f};
        Routine Until() {
            // The awaiter is a local, so it and its predicate stay in the coroutine frame for as
            // long as the wait lasts. The predicate reads the host's flag through this.
            WaitUntil raised{[this] { return flag; }};
            co_await raised;
            steps.push_back("until");
        }
        Routine Fixed() {
            co_await WaitFixedStep{};
            steps.push_back("fixed");
        }
        Routine End() {
            co_await WaitEndOfFrame{};
            steps.push_back("end");
        }
        Routine Repeat() {
            for (int i = 0; i < 2; ++i) {
                co_await wait;
                steps.push_back("tick");
            }
        }
        void LateUpdate() override { steps.push_back("late"); }
    };
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    // This frame leaves 0.005 s towards the next fixed step. The two frames of 0.01 s bring it to
    // 0.015 s, which is still short, and then to 0.025 s, which passes 0.02 s and runs one step.
    Frames(1, 0.005);
    h->steps.clear();
    h->StartRoutine(h->End());
    h->StartRoutine(h->Until());
    Frames(1, 0.01);  // no fixed step this frame
    EXPECT_EQ(h->steps, (std::vector<std::string>{"late", "end"}));
    h->steps.clear();
    h->StartRoutine(h->Fixed());
    h->flag = true;
    Frames(1, 0.01);  // the carried 0.01 completes a fixed step
    // Shows where each wait resumes in a frame: fixed-step waits first, then predicates, both
    // before LateUpdate. The end-of-frame wait above came after LateUpdate.
    EXPECT_EQ(h->steps, (std::vector<std::string>{"fixed", "until", "late"}));
    h->steps.clear();
    h->StartRoutine(h->Repeat());
    // Six frames make 0.12 s, enough for one wait of 0.1 s. If the second wait kept the first
    // one's elapsed time, a second tick would already be here; it is due by 0.22 s.
    Frames(6, 0.02);
    EXPECT_EQ(std::count(h->steps.begin(), h->steps.end(), "tick"), 1);
    Frames(5, 0.02);
    EXPECT_EQ(std::count(h->steps.begin(), h->steps.end(), "tick"), 2);
}

// ---------------------------------------------------------------- scenes

namespace {
// The name is captured by value because the builder is stored and called later, after this
// function has returned. It serves as both object name and recorder tag, so the log tells which
// scene was built.
SceneBuilder Holder(std::string objectName) {
    return [objectName](Scene&) {
        GameObject::Create(objectName)->AddComponent<Recorder>(objectName);
        return true;
    };
}
}  // namespace

TEST_F(RuntimeTest, SingleLoadReplacesScenesButKeepsPersistentObjects) {
    SceneManager::RegisterSceneBuilder("One", Holder("one"));
    SceneManager::RegisterSceneBuilder("Two", Holder("two"));
    SceneManager::LoadScene("One");
    // The load is requested first and carried out by the frame that follows, so a frame must run
    // before the scene is looked at.
    Frames(1);
    // The lines below use the active scene and its first root, so the test stops here if the load
    // did not happen.
    ASSERT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "One");
    auto* keeper = GameObject::Create("keeper");
    DontDestroyOnLoad(keeper);
    Ref<GameObject> one(SceneManager::GetActiveScene()->GetRootGameObjects()[0]);
    SceneManager::LoadScene("Two");
    Frames(1);
    EXPECT_FALSE(one);
    EXPECT_TRUE(keeper->alive());
    EXPECT_TRUE(keeper->persistent());
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Two");
    // Create hooks of a loaded scene run after the whole scene exists.
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "two.Awake"), g_calls.end());
}

TEST_F(RuntimeTest, AsyncAdditiveLoadReportsProgressAndCanBeHeld) {
    SceneManager::RegisterSceneBuilder("Base", Holder("base"));
    SceneManager::RegisterSceneBuilder("Extra", Holder("extra"));
    SceneManager::LoadScene("Base");
    Frames(1);
    auto op = SceneManager::LoadSceneAsync("Extra", LoadSceneMode::Additive);
    // Set before any frame runs, since the load could otherwise complete in the first one. While
    // held, progress stays at 0.9 however many frames pass.
    op->allowSceneActivation = false;
    int completed = 0;
    op->OnCompleted([&](AsyncOperation&) { ++completed; });
    Frames(5);
    EXPECT_FALSE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    op->allowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(completed, 1);
    ASSERT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetSceneAt(0)->name(), "Base");
    EXPECT_EQ(SceneManager::GetSceneAt(1)->name(), "Extra");
    // An additive load appends its scene after the loaded ones and does not make it the active
    // scene.
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Base");
    SceneManager::UnloadSceneAsync("Extra");
    Frames(1);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
}

TEST_F(RuntimeTest, UnknownSceneFailsWithOneError) {
    auto op = SceneManager::LoadSceneAsync("Nowhere");
    Frames(3);
    // A failed load still counts as done, so code waiting for isDone does not hang; failed() tells
    // the two outcomes apart. Three frames run to show that the error is not logged again each
    // frame.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_EQ(log.Count(LogType::Error), 1);
}

namespace {
// Components that override only some frame hooks; each phase reaches exactly those that have it.
struct OnlyLate : Component {
    std::string tag;
    int order;
    OnlyLate(std::string t, int o) : tag(std::move(t)), order(o) {}
    int executionOrder() const override { return order; }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    void LateUpdate() override { g_calls.push_back(tag + ".LateUpdate"); }
};
struct UpdatesBase : Component {
    void Update() override { g_calls.push_back("base.Update"); }
};
struct InheritsUpdate : UpdatesBase {};  // the hook comes from its base
struct NoHooks : Component {
    void Start() override { g_calls.push_back("bare.Start"); }
};
// Adds a component of lower order, destroys one and disables one while the frame runs.
struct Meddler : Component {
    Component* victim = nullptr;
    Component* paused = nullptr;
    // Keeps the changes to a single run. Update is called in later frames too, and a second pass
    // would destroy a victim that is already freed.
    bool done = false;
    // All three changes hit the component lists while the update phase is going through them, and
    // all concern the late phase of the same frame. victim and paused must be set before the first
    // frame.
    void Update() override {
        g_calls.push_back("meddler.Update");
        if (done) return;
        done = true;
        gameObject().AddComponent<OnlyLate>("added", -10);
        DestroyImmediate(victim);
        paused->SetEnabled(false);
    }
};
}  // namespace

TEST_F(RuntimeTest, EachPhaseRunsTheComponentsWithItsHookInFrameOrder) {
    auto* go = GameObject::Create("a");
    go->AddComponent<NoHooks>();
    auto* late2 = go->AddComponent<OnlyLate>("late2", 5);
    auto* late1 = go->AddComponent<OnlyLate>("late1", 0);
    go->AddComponent<InheritsUpdate>();
    auto* meddler = go->AddComponent<Meddler>();
    meddler->victim = late2;
    meddler->paused = late1;
    g_calls.clear();
    Frames(1, 0.001);  // no fixed step
    // late2 was added before late1 but has order 5, so it starts after it. No LateUpdate appears:
    // late2 is destroyed, late1 is disabled and the added component has not started yet.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"bare.Start", "late1.Start", "late2.Start", "base.Update",
                                                 "meddler.Update"}));
    g_calls.clear();
    Frames(1, 0.001);
    // The added component starts in the next frame's first pass and runs before the others by
    // its order; the destroyed one and the disabled one are gone from the late phase.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"added.Start", "base.Update", "meddler.Update", "added.LateUpdate"}));
    g_calls.clear();
    late1->SetEnabled(true);
    Frames(1, 0.001);
    // late1 gets no second Start after being enabled again, and it follows the added component
    // because its order is 0 against -10.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"base.Update", "meddler.Update", "added.LateUpdate",
                                                 "late1.LateUpdate"}));
}

// A component that is switched off (its own flag or its object's) waits for its first Start
// through any number of frames, and starts in the first frame after it comes on, however it
// comes on; a component that came on and started is not started again.
TEST_F(RuntimeTest, ComponentsSwitchedOffStartInTheFrameAfterTheyComeOn) {
    // The three pairs switch the same recorder off and on through its own flag, its object and its
    // object's parent, so each route to the active state is held to the same rule.
    struct Case {
        const char* name;
        std::function<void(GameObject&, Recorder&)> off, on;
    };
    const Case cases[] = {
        {"own flag", [](GameObject&, Recorder& r) { r.SetEnabled(false); },
         [](GameObject&, Recorder& r) { r.SetEnabled(true); }},
        {"object", [](GameObject& go, Recorder&) { go.SetActive(false); },
         [](GameObject& go, Recorder&) { go.SetActive(true); }},
        {"parent", [](GameObject& go, Recorder&) { go.transform().parent()->gameObject().SetActive(false); },
         [](GameObject& go, Recorder&) { go.transform().parent()->gameObject().SetActive(true); }},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        auto* parent = GameObject::Create("parent");
        auto* go = GameObject::Create("child");
        go->transform().SetParent(&parent->transform());
        auto* started = GameObject::Create("other")->AddComponent<Recorder>("other");
        auto* r = go->AddComponent<Recorder>("r");
        // Switched off before the first frame, when Awake and OnEnable have already run but Start
        // is still due. The other recorder stays on and shows that frames do run Start meanwhile.
        c.off(*go, *r);
        Frames(3, 0.02);
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "r.Start"), 0) << c.name;
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "other.Start"), 1) << c.name;
        c.on(*go, *r);
        Frames(1, 0.02);
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "r.Start"), 1) << c.name;
        // The second round of off and on comes after Start has run, so the count must stay at 1.
        c.off(*go, *r);
        Frames(1, 0.02);
        c.on(*go, *r);
        Frames(2, 0.02);
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "r.Start"), 1) << c.name;
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "other.Start"), 1) << c.name;
        // Taking the parent removes the child with it, but the other object is a root of its own
        // and needs its own call. The frame after them carries out both before the next case.
        Destroy(parent);
        Destroy(&started->gameObject());
        Frames(1, 0.02);
    }
}

/*
 * Exercises the physics queries (rays, lines, sphere casts, overlaps and checks) on small scenes
 * built with the helpers from physics_test. A test places colliders, may move, switch or reshape
 * them, then queries at once and compares the collider, distance or count with values worked out
 * by hand from the shapes. Queries have to pick up such changes by themselves: the one test that
 * steps a frame does so to let a deferred destroy happen. The error log is part of the result,
 * since refused shapes must log while refused query arguments and empty meshes must stay quiet.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/gameobject.hpp"
#include "engine/mesh.hpp"
#include "engine/physics.hpp"
#include "engine/physics_helpers.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;
using namespace physics_test;

namespace {
// Ordered comparisons with NaN are false, so a check such as x <= 0 does not catch it. The tests
// pass it as direction, origin, distance, radius, size and position.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
class PhysicsQueryTest : public testing_support::EngineTest {};
}  // namespace

// A unit box reaches 0.5 to each side of its centre, so the boxes at x = 3, 6 and 9 are entered at
// 2.5, 5.5 and 8.5.
TEST_F(PhysicsQueryTest, RayReportsClosestHitAndAllHitsByDistance) {
    // Created far to near so that creation order differs from distance order.
    auto* far = Box("far", {9, 0, 0});
    auto* near = Box("near", {3, 0, 0});
    auto* mid = Box("mid", {6, 0, 0});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, near);
    EXPECT_EQ(hit.gameObject(), &near->gameObject());
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    EXPECT_NEAR(hit.point.x, 2.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);

    // There is more room than hits here, so the return value, not the array size, tells how many
    // entries are filled.
    RaycastHit all[4];
    ASSERT_EQ(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, all), 3);
    EXPECT_EQ(all[0].collider, near);
    EXPECT_EQ(all[1].collider, mid);
    EXPECT_EQ(all[2].collider, far);
    EXPECT_NEAR(all[2].distance, 8.5f, 1e-4f);

    // With room for two, the nearest two are kept in order, and the result is the number written
    // rather than the number of boxes on the ray.
    RaycastHit two[2];
    ASSERT_EQ(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, two), 2);
    EXPECT_EQ(two[1].collider, mid);

    // The near face lies at 2.5: a reach of 2.0 ends before it and 2.6 goes past it.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 2.0f));
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 2.6f));
    // Linecast takes an end point where Raycast takes a direction. The segment to x = 4 crosses
    // the face at 2.5; the one to x = 2 stops short.
    EXPECT_TRUE(Physics::Linecast({0, 0, 0}, {4, 0, 0}, hit));
    EXPECT_EQ(hit.collider, near);
    EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {2, 0, 0}));
    // From inside a collider the ray does not report it.
    ASSERT_TRUE(Physics::Raycast({3, 0, 0}, {1, 0, 0}, hit));
    // The start at x = 3 is the middle of near, which spans 2.5 to 3.5, so the first surface
    // reported is that of mid at 5.5.
    EXPECT_EQ(hit.collider, mid);
}

// Runs one ray and one box overlap per row, changing just the layer mask, the trigger policy and
// the global flag. The boxes are 0.2 thin along x, so they stand apart at 2, 3 and 4 and the ray
// meets them in that order.
TEST_F(PhysicsQueryTest, MasksAndTriggerPoliciesChooseWhatIsHit) {
    auto* onLayer8 = Box("layer8", {2, 0, 0}, {0.2f, 1, 1}, 8);
    auto* trigger = Box("trigger", {3, 0, 0}, {0.2f, 1, 1});
    trigger->SetIsTrigger(true);
    auto* solid = Box("solid", {4, 0, 0}, {0.2f, 1, 1});
    // The collision matrix does not affect queries.
    Physics::IgnoreLayerCollision(0, 8);

    // The overlap box is centred on the trigger; the other two tie on distance.
    struct Case {
        // Bit n admits layer n: ~(1u << 8) drops the layer 8 box, while 1u << 5 matches nothing in
        // this scene.
        uint32_t mask;
        // UseGlobal follows the flag below; Ignore and Collide override it. Collide with the flag
        // off still finds the trigger, and Ignore with it on passes through to solid.
        QueryTriggerInteraction q;
        bool globalHitsTriggers;
        Collider* ray;
        // The overlap box spans x from 1.5 to 4.5 and touches all three. Without the trigger,
        // layer8 and solid are both 1 away, so with all layers admitted the earlier created layer8
        // wins.
        Collider* overlap;
    } cases[] = {
        {Physics::AllLayers, QueryTriggerInteraction::UseGlobal, true, onLayer8, trigger},
        {~(1u << 8), QueryTriggerInteraction::UseGlobal, true, trigger, trigger},
        {~(1u << 8), QueryTriggerInteraction::UseGlobal, false, solid, solid},
        {Physics::AllLayers, QueryTriggerInteraction::UseGlobal, false, onLayer8, onLayer8},
        {~(1u << 8), QueryTriggerInteraction::Ignore, true, solid, solid},
        {~(1u << 8), QueryTriggerInteraction::Collide, false, trigger, trigger},
        {1u << 8, QueryTriggerInteraction::UseGlobal, true, onLayer8, onLayer8},
        {1u << 5, QueryTriggerInteraction::Collide, true, nullptr, nullptr},
    };
    // The global flag outlives a query, so each row sets it again instead of inheriting the value
    // of the row before.
    for (const auto& c : cases) {
        Physics::SetQueriesHitTriggers(c.globalHitsTriggers);
        RaycastHit hit;
        bool got = Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 100, c.mask, c.q);
        // A miss is compared as null, which lets the last row share this check and avoids reading
        // a hit that was not reported.
        EXPECT_EQ(got ? hit.collider : nullptr, c.ray) << "mask " << c.mask << " q " << int(c.q);
        // One slot is enough, because overlaps put the nearest collider first.
        Collider* over[1] = {nullptr};
        int n = Physics::OverlapBox({3, 0, 0}, {1.5f, 0.5f, 0.5f}, over, Quaternion::identity(), c.mask, c.q);
        EXPECT_EQ(n ? over[0] : nullptr, c.overlap) << "overlap mask " << c.mask << " q " << int(c.q);
    }
}

// A wall stands in the way of the casts and around the overlap positions, so an empty result can
// come only from the argument under test.
TEST_F(PhysicsQueryTest, BadQueryInputHitsNothing) {
    Box("wall", {3, 0, 0}, {1, 10, 10});
    Collider* out[2];
    RaycastHit hit;
    // Control case: the same ray with good values does hit the wall.
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {kNaN, 0, 0}));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, kNaN, 0}, hit));
    EXPECT_FALSE(Physics::Raycast({kNaN, 0, 0}, {1, 0, 0}));
    // A zero direction cannot be normalised, so it counts as no ray at all.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, kNaN));
    EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, 0.5f, {kNaN, 0, 0}, hit));
    EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, kNaN, {1, 0, 0}, hit));
    EXPECT_EQ(Physics::OverlapSphere({3, 0, 0}, kNaN, out), 0);
    // One zero half extent makes the box flat, and that alone is enough to find nothing although
    // its centre is inside the wall.
    EXPECT_EQ(Physics::OverlapBox({3, 0, 0}, {0, 1, 1}, out), 0);
    EXPECT_EQ(Physics::OverlapCapsule({3, kNaN, 0}, {3, 1, 0}, 0.5f, out), 0);
    // Query arguments are refused quietly, unlike degenerate collider shapes, which log an error.
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

// The sphere at the origin reaches x = 0.5 and the first box spans -0.2 to 0.8, so they overlap
// before the cast moves.
TEST_F(PhysicsQueryTest, SphereCastSkipsCollidersOverlappingTheStart) {
    auto* atStart = Box("atStart", {0.3f, 0, 0});
    auto* ahead = Box("ahead", {5, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {1, 0, 0}, hit, 20));
    EXPECT_EQ(hit.collider, ahead);
    // The distance is how far the sphere's centre travels: the face at 4.5 less the radius 0.5
    // gives 4.0. The hit point lies on the face itself, at 4.5.
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 4.5f, 1e-3f);
    RaycastHit all[4];
    // The variant that collects all hits leaves the overlapped box out too, rather than listing it
    // at distance 0.
    ASSERT_EQ(Physics::SphereCastAll({0, 0, 0}, 0.5f, {1, 0, 0}, all, 20), 1);
    EXPECT_EQ(all[0].collider, ahead);
    // A cast that starts clear of it hits the first box.
    ASSERT_TRUE(Physics::SphereCast({-3, 0, 0}, 0.5f, {1, 0, 0}, hit, 20));
    EXPECT_EQ(hit.collider, atStart);
    EXPECT_NEAR(hit.distance, 2.3f, 1e-3f);  // stops with its centre at -0.7
}

// Colliders are created out of distance order, so a result in plain creation order would fail.
// tieA and tieB are both 4 from the origin, and tieA goes first because it was created first.
TEST_F(PhysicsQueryTest, OverlapsComeNearestFirstThenInCreationOrder) {
    auto* at5 = Ball("at5", {5, 0, 0});
    auto* tieA = Ball("tieA", {0, 0, 4});
    auto* at2 = Ball("at2", {2, 0, 0});
    auto* tieB = Ball("tieB", {-4, 0, 0});
    auto* inside = Box("inside", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    Ball("outside", {20, 0, 0});

    Collider* out[8] = {};
    ASSERT_EQ(Physics::OverlapSphere({0, 0, 0}, 6, out), 5);
    Collider* expected[] = {inside, at2, tieA, tieB, at5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expected[i]) << i;

    // A short buffer must receive the nearest collider, not the first created, which is at5.
    Collider* one[1];
    ASSERT_EQ(Physics::OverlapSphere({0, 0, 0}, 6, one), 1);
    EXPECT_EQ(one[0], inside);
    Collider* two[2];
    // This thin capsule along x touches inside, at2, tieB and at5. The two slots go to those
    // nearest its middle, although at5 was created before both.
    ASSERT_EQ(Physics::OverlapCapsule({-10, 0, 0}, {10, 0, 0}, 0.1f, two), 2);
    EXPECT_EQ(two[0], inside);
    EXPECT_EQ(two[1], at2);

    // The ball at x = 5 and the test sphere both have radius 0.5, so they meet while their centres
    // are less than 1.0 apart: 0.9 touches, 1.1 does not.
    EXPECT_TRUE(Physics::CheckSphere({5, 0, 0.9f}, 0.5f));
    EXPECT_FALSE(Physics::CheckSphere({5, 0, 1.1f}, 0.5f));
    // The upright capsule at x = 2 runs through at2. At x = 3 it covers 2.9 to 3.1, in the gap
    // between at2, which ends at 2.5, and at5, which starts at 4.5.
    EXPECT_TRUE(Physics::CheckCapsule({2, 5, 0}, {2, -5, 0}, 0.1f));
    EXPECT_FALSE(Physics::CheckCapsule({3, 5, 0}, {3, -5, 0}, 0.1f));
}

// Half extents of 2 along x put the turned box's end near (1.41, 1.41), just past the ball at
// (1.2, 1.2). Unturned, its top is at y = 0.1, far below the ball.
TEST_F(PhysicsQueryTest, OverlapBoxHonoursItsRotation) {
    Ball("target", {1.2f, 1.2f, 0}, 0.2f);
    // A long thin box along x misses the target; turned 45 degrees about z it reaches it.
    EXPECT_FALSE(Physics::CheckBox({0, 0, 0}, {2, 0.1f, 0.1f}));
    EXPECT_TRUE(Physics::CheckBox({0, 0, 0}, {2, 0.1f, 0.1f}, Quaternion::Euler(0, 0, 45)));
    // The opposite turn points the box to (1.41, -1.41), so a rotation applied with the wrong sign
    // would be caught here.
    EXPECT_FALSE(Physics::CheckBox({0, 0, 0}, {2, 0.1f, 0.1f}, Quaternion::Euler(0, 0, -45)));
}

// Changes one property at a time and reads the new face position from the ray distance; the steps
// build on each other, so their order matters.
TEST_F(PhysicsQueryTest, ShapesFollowTransformsScaleRotationAndCentre) {
    auto* box = Box("box", {0, 0, 10});
    // The offset lifts the box to y 0.5 to 1.5, so the ray at y = 0 passes beneath it and the one
    // at y = 1 hits.
    box->SetCenter({0, 1, 0});
    EXPECT_FALSE(Physics::Raycast({-5, 0, 10}, {1, 0, 0}));
    EXPECT_TRUE(Physics::Raycast({-5, 1, 10}, {1, 0, 0}));
    // Moved by code: the next query sees it.
    box->transform().SetPosition({0, 0, 20});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-5, 1, 20}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    box->transform().SetLocalScale({4, 1, 1});
    ASSERT_TRUE(Physics::Raycast({-5, 1, 20}, {1, 0, 0}, hit));
    // Scaled by 4, the box reaches 2 to each side, so its face is at x = -2, which is 3 from the
    // start at -5.
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
    // Rotated a quarter turn about y, the long side now lies along z.
    box->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    ASSERT_TRUE(Physics::Raycast({-5, 1, 20}, {1, 0, 0}, hit));
    // The extent along x is 0.5 again, so the distance returns to 4.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    // Bounds are in world space: the length of 4 shows up on z after the turn, and the centre
    // keeps its offset of 1 because the turn is about y.
    Bounds b = box->bounds();
    EXPECT_NEAR(b.size().z, 4.0f, 1e-3f);
    EXPECT_NEAR(b.center.y, 1.0f, 1e-3f);

    auto* capsule = Place("capsule", {0, 0, 30})->AddComponent<CapsuleCollider>();
    capsule->SetDirection(0);  // along x: 2 long, radius 0.5
    ASSERT_TRUE(Physics::Raycast({-5, 0, 30}, {1, 0, 0}, hit));
    // Half of the length 2 puts the tip at x = -1, 4.0 from the start. From above, the side at y =
    // 0.5 is 4.5 away.
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    ASSERT_TRUE(Physics::Raycast({0, 5, 30}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 5e-3f);
}

// Queries re-read only what changed since the last one: every change that moves a collider
// (its own transform, an ancestor's, a new parent, a layer) is still seen by the next query,
// and a changed transform destroyed before it does no harm.
TEST_F(PhysicsQueryTest, QueriesSeeEveryChangeAboveAColliderSinceTheLastQuery) {
    // The box sits 3 above its root at (0, 0, 100), below a middle object.
    struct Case {
        const char* name;
        // Runs between two queries, on the live objects of the current row.
        std::function<void(GameObject& root, GameObject& middle, BoxCollider& box)> change;
        Vector3 hitFrom;  // a ray along +x from here hits the box afterwards
        uint32_t hitMask = Physics::DefaultRaycastLayers;
        uint32_t oldMask = Physics::DefaultRaycastLayers;  // the ray from the old place misses
    } cases[] = {
        {"own position",
         [](GameObject&, GameObject&, BoxCollider& b) {
             // The local offset goes from 3 up to 3 along z, so the box lands at (0, 0, 103).
             b.transform().SetLocalPosition({0, 0, 3});
         },
         {-5, 0, 103}},
        {"parent's position",
         [](GameObject&, GameObject& m, BoxCollider&) {
             // The offsets add up: 4 for the middle object and 3 for the box give y = 7.
             m.transform().SetLocalPosition({0, 4, 0});
         },
         {-5, 7, 100}},
        {"root's rotation",
         [](GameObject& r, GameObject&, BoxCollider&) {
             // A quarter turn about z carries the box from (0, 3) to (-3, 0), hence the ray
             // starting further back at x = -10.
             r.transform().SetRotation(Quaternion::Euler(0, 0, 90));
         },
         {-10, 0, 100}},
        {"root's scale",
         [](GameObject& r, GameObject&, BoxCollider&) {
             // The scale stretches the offset as well as the box: 3 times 3 gives y = 9, and the
             // box now spans 7.5 to 10.5, clear of the old ray at y = 3.
             r.transform().SetLocalScale({1, 3, 1});
         },
         {-5, 9, 100}},
        {"new parent",
         [](GameObject&, GameObject&, BoxCollider& b) {
             auto* other = GameObject::Create("other");
             other->transform().SetPosition({0, -6, 100});
             // Passing false keeps the local offset of 3, so the box ends at -6 + 3 = -3 instead
             // of staying where it was.
             b.transform().SetParent(&other->transform(), false);
         },
         {-5, -3, 100}},
        {"layer",
         [](GameObject&, GameObject&, BoxCollider& b) {
             // The box does not move in this row. The same ray must hit with the mask for layer 5
             // and miss with the one for layer 0.
             b.gameObject().SetLayer(5);
             // Picked up by the placement check that follows any move.
             GameObject::Create("mover")->transform().SetPosition({1, 1, 1});
         },
         {-5, 3, 100},
         1u << 5,
         1u << 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty world, so a box left by the previous row cannot answer its
        // rays.
        Runtime::Reset();
        auto* root = Place("root", {0, 0, 100});
        auto* middle = Place("middle", {0, 0, 0});
        middle->transform().SetParent(&root->transform(), false);
        auto* box = Box("box", {0, 0, 0});
        box->transform().SetParent(&middle->transform(), false);
        box->transform().SetLocalPosition({0, 3, 0});
        // Many colliders that do not move.
        for (int i = 0; i < 50; ++i) Ball("still", {float(i) * 3, 50, 0});
        // This query makes the starting state known. Without it the change would be part of the
        // first read, and nothing would be tested about later updates.
        ASSERT_TRUE(Physics::Raycast({-5, 3, 100}, {1, 0, 0}, 20));
        // A changed transform destroyed before the next query.
        auto* gone = Place("gone", {0, 0, 0});
        gone->transform().SetPosition({0, 1, 0});
        // Removed at once, so the next query runs with a moved transform that no longer exists.
        DestroyImmediate(gone);
        c.change(*root, *middle, *box);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.hitFrom, {1, 0, 0}, hit, 20, c.hitMask));
        EXPECT_EQ(hit.collider, box);
        // The old place must be empty as well, or the collider would be found in two places.
        EXPECT_FALSE(Physics::Raycast({-5, 3, 100}, {1, 0, 0}, 20, c.oldMask));
    }
}

// Moving a transform with no active collider below it changes nothing a query could find. The pose
// must therefore be read when a collider arrives, whether it is added, switched on or moved under
// a new parent.
TEST_F(PhysicsQueryTest, ACollidersPlaceIsReadAsItEntersUnderATransformThatMovedBefore) {
    auto* root = Place("root", {0, 0, 0});
    auto* holder = Place("holder", {0, 0, 0});
    holder->transform().SetParent(&root->transform(), false);
    auto hits = [](Vector3 from) { return Physics::Raycast(from, {1, 0, 0}, 20); };
    // Moved while nothing below it collides, then a box added below it.
    root->transform().SetPosition({0, 0, 200});
    auto* box = holder->AddComponent<BoxCollider>();
    EXPECT_TRUE(hits({-5, 0, 200}));
    // Moved while the box is switched off, then the box switched on again.
    box->SetEnabled(false);
    EXPECT_FALSE(hits({-5, 0, 200}));
    root->transform().SetPosition({0, 10, 200});
    // The holder sits at the root's position, so this turn spins the box in place and it stays on
    // the ray.
    holder->transform().SetLocalRotation(Quaternion::Euler(0, 45, 0));
    box->SetEnabled(true);
    EXPECT_TRUE(hits({-5, 10, 200}));
    EXPECT_FALSE(hits({-5, 0, 200}));
    // And moved with the box in place.
    root->transform().SetPosition({0, -10, 200});
    EXPECT_TRUE(hits({-5, -10, 200}));
    EXPECT_FALSE(hits({-5, 10, 200}));
    // A box brought in from elsewhere under a transform moved while it was empty.
    auto* other = Place("other", {0, 0, 0});
    auto* ball = Ball("ball", {0, 0, 0});
    other->transform().SetPosition({0, 30, 200});
    // With false the ball keeps its local zero and jumps to the new parent's place at (0, 30,
    // 200).
    ball->transform().SetParent(&other->transform(), false);
    EXPECT_TRUE(hits({-5, 30, 200}));
}

// Each row builds a collider that cannot form a valid shape. The component still exists, but it
// must stay out of the world, log at least one error and be invisible to queries.
TEST_F(PhysicsQueryTest, DegenerateShapesAreRefusedWithAnError) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<Collider*()> make;
    } cases[] = {
        {"zero box", [] { return Box("z", {0, 0, 0}, {0, 1, 1}); }},
        {"nan box", [] { return Box("n", {0, 0, 0}, {1, kNaN, 1}); }},
        {"zero sphere", [] { return Ball("s", {0, 0, 0}, 0.0f); }},
        {"infinite sphere", [] { return Ball("s", {0, 0, 0}, inf); }},
        {"nan position", [] { return Box("p", {kNaN, 0, 0}); }},
        {"infinite position", [] { return Ball("p", {0, inf, 0}); }},
        {"zero capsule",
         [] {
             auto* c = Place("c", {0, 0, 0})->AddComponent<CapsuleCollider>();
             c->SetRadius(0);
             return c;
         }},
        {"sliver mesh",
         [] {
             auto* m = Place("m", {0, 0, 0})->AddComponent<MeshCollider>();
             // The three points lie on one line, so the only triangle has no area.
             m->SetSharedMesh(std::make_shared<Mesh>(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
                                                     std::vector<int>{0, 1, 2}));
             return m;
         }},
        {"bad index mesh",
         [] {
             auto* m = Place("m", {0, 0, 0})->AddComponent<MeshCollider>();
             // Index 7 points past the three vertices, whose valid indices are 0 to 2.
             m->SetSharedMesh(std::make_shared<Mesh>(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                                                     std::vector<int>{0, 1, 7}));
             return m;
         }},
        {"flat convex",
         [] {
             auto* m = Place("m", {0, 0, 0})->AddComponent<MeshCollider>();
             // Set before the mesh, so the quad is taken as a hull; its points share one plane and
             // enclose no volume.
             m->SetConvex(true);
             m->SetSharedMesh(Quad(1, 0));
             return m;
         }},
    };
    for (auto& c : cases) {
        // Cleared for each row, so an error from an earlier shape cannot satisfy the count.
        log.Clear();
        Collider* col = c.make();
        EXPECT_FALSE(col->inWorld()) << c.name;
        EXPECT_GE(log.Count(LogType::Error), 1) << c.name;
        EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 3)) << c.name;
        DestroyImmediate(&col->gameObject());
    }
    EXPECT_EQ(Physics::colliderCount(), 0);
}

TEST_F(PhysicsQueryTest, MeshColliderIsReplacedForTheNextQueryAndClearedWhenEmpty) {
    auto* mc = Place("surface", {0, 0, 0})->AddComponent<MeshCollider>();
    mc->SetSharedMesh(Quad(2, 0));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.5f, 5, 0.5f}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_GE(hit.triangleIndex, 0);

    mc->SetSharedMesh(Quad(2, 1));
    ASSERT_TRUE(Physics::Raycast({0.5f, 5, 0.5f}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);

    // A mesh without triangles is not an error: the collider switches itself off, and a later
    // usable mesh switches it on again.
    mc->SetSharedMesh(std::make_shared<Mesh>());
    EXPECT_FALSE(mc->enabled());
    EXPECT_FALSE(Physics::Raycast({0.5f, 5, 0.5f}, {0, -1, 0}));
    EXPECT_EQ(log.Count(LogType::Error), 0);

    mc->SetSharedMesh(Quad(2, 2));
    EXPECT_TRUE(mc->enabled());
    ASSERT_TRUE(Physics::Raycast({0.5f, 5, 0.5f}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-4f);

    // Convex hull of a cube's corners.
    auto* hull = Place("hull", {10, 0, 0})->AddComponent<MeshCollider>();
    hull->SetConvex(true);
    std::vector<Vector3> corners;
    // The three bits of i choose the signs of x, y and z: i = 5 gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    // The one triangle lies in the plane z = -0.5 and the ray runs at z = 0, so a hit proves that
    // the hull is made from all the vertices. Its face at x = 9.5 is 4.5 from the start.
    hull->SetSharedMesh(std::make_shared<Mesh>(corners, std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(Physics::Raycast({5, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, hull);
    EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
}

TEST_F(PhysicsQueryTest, DisabledAndInactiveCollidersLeaveTheWorld) {
    auto* box = Box("box", {3, 0, 0});
    EXPECT_EQ(Physics::colliderCount(), 1);
    box->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}));
    box->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}));
    box->gameObject().SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}));
    // Active again first, so that the destroy is tested on a collider that is in the world.
    box->gameObject().SetActive(true);
    Destroy(&box->gameObject());
    // Destroy is deferred, so a frame has to pass before the collider is gone.
    Frames(1);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}));
    EXPECT_EQ(Physics::colliderCount(), 0);
}

TEST_F(PhysicsQueryTest, MeshColliderTakesTheTrianglesOfEverySubMesh) {
    // Sub-mesh 0 is a quad at x in [-1, 1]; sub-mesh 1 a quad at x in [4, 6]; both at y = 0.
    auto mesh = std::make_shared<Mesh>();
    ASSERT_TRUE(mesh->SetIndexFormat(IndexFormat::UInt32));
    ASSERT_TRUE(mesh->SetVertices({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1},
                                   {4, 0, -1}, {6, 0, -1}, {6, 0, 1}, {4, 0, 1}}));
    ASSERT_TRUE(mesh->SetTriangles({0, 2, 1, 0, 3, 2}, 0));
    // Indices count through the whole vertex list, so the second quad uses 4 to 7. The triangles
    // of both quads are wound to face up, towards the rays.
    ASSERT_TRUE(mesh->SetTriangles({4, 6, 5, 4, 7, 6}, 1));
    auto* mc = Place("m", {0, 0, 0})->AddComponent<MeshCollider>();
    mc->SetSharedMesh(mesh);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, -1, 0}, hit));
    EXPECT_TRUE(Physics::Raycast({5, 1, 0}, {0, -1, 0}, hit));
    // x = 2.5 falls in the gap between the quads, which a shape made from the mesh's bounds would
    // have filled.
    EXPECT_FALSE(Physics::Raycast({2.5f, 1, 0}, {0, -1, 0}, hit));
}

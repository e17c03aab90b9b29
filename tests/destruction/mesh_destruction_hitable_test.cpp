// Shots, blows and explosions on a destructible wall: the nearest intact pair, area hits,
// bullet holes and their sweep, publication of the broken indexes, and the batched explosion
// routine with its profiles, damage range, debris and repeat counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/developer_build.hpp"
#include "core/helpers.hpp"
#include "gadgets/detonation_component.hpp"
#include "gadgets/gadget_types.hpp"
#include "hit_fixture.hpp"

using namespace quelmark;
using namespace quelmark::destruction;
using destruction_test::DestroyedSet;
using destruction_test::HitTest;

namespace {

// Drives a wall's hit receiver through single shots, area hits and explosions, then reads the
// result from three places: the wall's shard records, the shared index list and the recorded
// debris bursts. Shots and area hits take effect within the call, with only the mesh rebuild left
// to the end of the frame. An explosion runs as a routine over several frames and shows its
// totals, list and debris only when it finishes, so those tests advance frames before checking. A
// wall of w by h points has 2wh shards, and front shard i is paired with i + wh on the back face.
// Published reads through the receiver's surface, so it needs a receiver that has found one.
std::vector<int32_t> Published(MeshDestructionHitable& h) { return h.meshShardexObject->shardIndexer->GetIndexes(); }

}  // namespace

TEST_F(HitTest, TheComponentFindsItsSurfaceAndStartsWithFifteenShardsAFrame) {
    MeshDestructionHitable* h = Hitable(4, 4);
    ASSERT_TRUE(h->meshShardexObject);
    EXPECT_EQ(h->meshShardexObject.get(), static_cast<ShardexObject*>(&WallOf(*h)));
    EXPECT_FLOAT_EQ(h->batchHandleAmount, 15);
    // OnValidate replaces the amount outright, so the tests that depend on 15 shards a frame must
    // not call it.
    h->OnValidate();
    EXPECT_FLOAT_EQ(h->batchHandleAmount, 1000);

    auto* parent = engine::GameObject::Create("Parent");
    auto* child = engine::GameObject::Create("Child");
    child->transform().SetParent(&parent->transform());
    // The child is switched off before it gets its mesh, so the parent can only find that mesh
    // through a search that includes inactive objects.
    child->SetActive(false);
    auto* inner = child->AddComponent<ShardexCustomMesh>();
    auto* above = parent->AddComponent<MeshDestructionHitable>();
    EXPECT_EQ(above->meshShardexObject.get(), static_cast<ShardexObject*>(inner)) << "an inactive child's surface";
    // IHitable's damage does nothing.
    const float before = WallOf(*h).cachedShards[0].health;
    h->DecreaseHealth(50, TypeOfHit::Shot);
    EXPECT_FLOAT_EQ(WallOf(*h).cachedShards[0].health, before);
}

// With 4 × 4 points a face has 16 shards, so shard 5 is paired with 21 and 6 with 22. The impact
// lies 0.5 m from both 5 and 6, and the lower index wins. The pair counts as one in
// totalDestroyedShards, gives one debris position and raises the regeneration event once, although
// both of its indexes are published.
TEST_F(HitTest, AShotBreaksTheNearestPairTiesToTheLowerIndexAndPublishesThoseTwo) {
    MeshDestructionHitable* h = Hitable(4, 4);  // 3 × 3 m, one metre between points
    int regenerated = 0;
    h->meshRegenedEvent.AddListener(engine::Delegate<>([&] { ++regenerated; }));
    // Halfway between shards 5 and 6 of the front face.
    const engine::Vector3 mid = (At(*h, 5) + At(*h, 6)) * 0.5f;
    h->OnHitImpact(100, mid, {0, 0, 1}, 0, true);
    EXPECT_EQ(DestroyedSet(WallOf(*h)), (std::set<int>{5, 21}));
    EXPECT_EQ(Published(*h), (std::vector<int32_t>{5, 21}));
    EXPECT_EQ(WallOf(*h).totalDestroyedShards, 1);
    EXPECT_EQ(regenerated, 1);
    ASSERT_EQ(debris->bursts.size(), 1u);
    EXPECT_FALSE(debris->bursts[0].explosion);
    EXPECT_TRUE(debris->bursts[0].allowSound);
    ASSERT_EQ(debris->bursts[0].positions.size(), 1u);
    EXPECT_EQ(debris->bursts[0].positions[0], At(*h, 5));
    EXPECT_TRUE(WallOf(*h).rebuildPending()) << "rebuilt at the end of the frame";
    // Taken while the first shot's rebuild is still pending, so the single rebuild expected after
    // the frame has to cover both shots.
    const int rebuilds = WallOf(*h).rebuildCount();
    h->OnHitImpact(100, mid, {0, 0, 1}, 0, false);  // the next nearest: 6
    EXPECT_EQ(Published(*h), (std::vector<int32_t>{5, 6, 21, 22}));
    Frames(1);
    EXPECT_EQ(WallOf(*h).rebuildCount(), rebuilds + 1) << "once a frame";
    for (auto* hole : ring.holes) EXPECT_EQ(hole->enableCalls, 0) << "a hit that breaks leaves no hole";
}

// Every shard within the distance is pushed, and each push damages its whole pair, so a pair with
// both faces in reach is counted twice. At 1.01 the front shards 1, 4, 5, 6 and 9 lie at most 1 m
// away and their sisters at most √(1 + 0.05²) ≈ 1.00125 m. That is ten pushes on five pairs, hence
// a total of 10. The diagonal neighbours, at about 1.41 m, stay out.
TEST_F(HitTest, AnAreaHitCountsEveryPushedShardAgain) {
    struct Case {
        float distance;
        std::set<int> destroyed;
        int total;
    };
    // Damage 100 breaks a pair at the first touch; the faces lie 0.05 apart.
    const Case cases[] = {
        {0.05f, {5, 21}, 1},                                  // the knife's reach: the shard alone
        {0.2f, {5, 21}, 2},                                   // melee: the sister again
        {1.01f, {1, 4, 5, 6, 9, 17, 20, 21, 22, 25}, 10},     // a shotgun sphere of 1.01
    };
    // Each case needs a new wall, because broken shards and the running total would carry over to
    // the next distance.
    for (const Case& c : cases) {
        MeshDestructionHitable* h = Hitable(4, 4);
        h->OnHitImpactMultiShard(100, At(*h, 5), {0, 0, 1}, c.distance, true);
        EXPECT_EQ(DestroyedSet(WallOf(*h)), c.destroyed) << c.distance;
        EXPECT_EQ(WallOf(*h).totalDestroyedShards, c.total) << c.distance;
        // A std::set iterates in ascending order, which is also the order of the published list,
        // so the two can be compared element by element.
        std::vector<int32_t> expected(c.destroyed.begin(), c.destroyed.end());
        EXPECT_EQ(Published(*h), expected) << c.distance;
        engine::DestroyImmediate(&h->gameObject());
    }
}

// Damage of 20 is too little for shard 5, the one nearest to the impact, but enough for 6 and 22,
// which are weakened to 10. Whether a hit publishes its breaks or leaves a hole must therefore
// depend on any shard of the area breaking, not on the nearest one alone.
TEST_F(HitTest, AnAreaHitWhereOnlyNeighboursBreakStillPublishesAndPlacesNoHole) {
    MeshDestructionHitable* h = Hitable(4, 4);
    ShardexCustomMesh& wall = WallOf(*h);
    // Both halves of the pair are weakened, since each shard keeps its own health.
    wall.cachedShards[6].health = 10;
    wall.cachedShards[22].health = 10;
    h->OnHitImpactMultiShard(20, At(*h, 5), {0, 0, 1}, 1.01f, true);
    EXPECT_FALSE(wall.cachedShards[5].isDestroyed);
    EXPECT_EQ(Published(*h), (std::vector<int32_t>{6, 22}));
    for (auto* hole : ring.holes) EXPECT_EQ(hole->enableCalls, 0);
}

// A hit of 10 breaks nothing, so the receiver takes a hole from the shared ring, places it at the
// impact and records the nearest shard in it. A later break sweeps the list: holes whose shard is
// gone are disabled and dropped, and the others stay.
TEST_F(HitTest, AHitThatBreaksNothingLeavesAHoleOnTheNearestShardSweptWhenItBreaks) {
    MeshDestructionHitable* h = Hitable(4, 4);
    h->OnHitImpact(10, At(*h, 5), {0, 0, 1}, 0, true);
    ASSERT_EQ(h->bulletHoles.size(), 1u);
    BulletHoleEntity* hole = h->bulletHoles[0].get();
    EXPECT_EQ(hole, ring.holes[0]);
    EXPECT_EQ(hole->assignedShard, 5);
    EXPECT_EQ(hole->enableCalls, 1);
    EXPECT_TRUE(hole->meshRenderer->enabled());
    EXPECT_EQ(hole->transform().position(), At(*h, 5));
    const engine::Vector3 forward = hole->transform().forward();
    EXPECT_NEAR(forward.z, 1, 1e-4f) << "facing impact + normal";
    // The roll is random, so the test checks only that it is within 0.01 of a whole number of
    // degrees.
    const float roll = hole->transform().localEulerAngles().z;
    EXPECT_NEAR(roll, std::round(roll), 1e-2f) << "a whole-degree roll";
    EXPECT_TRUE(Published(*h).empty());

    // This hole sits on a shard that stays intact, which shows that the sweep picks holes by their
    // shard and does not simply empty the list.
    h->OnHitImpact(10, At(*h, 10), {0, 0, 1}, 0, true);  // a second hole on shard 10
    ASSERT_EQ(h->bulletHoles.size(), 2u);
    h->OnHitImpact(100, At(*h, 5), {0, 0, 1}, 0, true);  // shard 5 breaks
    ASSERT_EQ(h->bulletHoles.size(), 1u);
    EXPECT_EQ(h->bulletHoles[0]->assignedShard, 10);
    EXPECT_EQ(hole->disableCalls, 1);
    EXPECT_FALSE(hole->meshRenderer->enabled());
}

// Holes are shared by all surfaces through the ring, so a receiver's list can hold one only until
// the ring hands it out again. If the first wall kept its stale entry, its next sweep would switch
// off a hole now shown on the second wall.
TEST_F(HitTest, AHoleHandedToAnotherSurfaceLeavesTheFirstOnesList) {
    // The fixture's ring is released and replaced by one with a single hole, which forces the
    // second hit to reuse the hole of the first.
    ringToken.Release();
    MakeHoleRing(1);
    MeshDestructionHitable* a = Hitable(4, 4);
    MeshDestructionHitable* b = Hitable(4, 4, 3, 3, {10, 0, 0});
    a->OnHitImpact(10, At(*a, 5), {0, 0, 1}, 0, true);
    ASSERT_EQ(a->bulletHoles.size(), 1u);
    b->OnHitImpact(10, At(*b, 6), {0, 0, 1}, 0, true);
    EXPECT_TRUE(a->bulletHoles.empty());
    ASSERT_EQ(b->bulletHoles.size(), 1u);
    // Shard 5 of the first wall breaking does not hide the hole that now marks the second.
    a->OnHitImpact(100, At(*a, 5), {0, 0, 1}, 0, true);
    EXPECT_EQ(ring.holes[0]->disableCalls, 0);
}

TEST_F(HitTest, AHoleWithoutAShardIsRemovedByTheNextSweep) {
    MeshDestructionHitable* h = Hitable(4, 4);
    ShardexCustomMesh& wall = WallOf(*h);
    // The flags are set directly, without a hit, so no index is published and no sweep runs before
    // the shot. The search for the nearest intact shard then finds none and the hole gets -1.
    for (auto& s : wall.cachedShards) s.isDestroyed = true;
    h->OnHitImpact(10, At(*h, 5), {0, 0, 1}, 0, true);  // no intact shard: a hole without one
    ASSERT_EQ(h->bulletHoles.size(), 1u);
    EXPECT_EQ(h->bulletHoles[0]->assignedShard, -1);
    h->SweepBulletHoles();
    EXPECT_TRUE(h->bulletHoles.empty());
}

// Without a surface all three entry points must return early. The checks read the receiver's own
// state and the debris, because Published would dereference the absent surface.
TEST_F(HitTest, OtherSurfacesGetNoHoleAndAHitableWithoutASurfaceIgnoresHits) {
    auto* go = engine::GameObject::Create("Bare");
    auto* h = go->AddComponent<MeshDestructionHitable>();
    EXPECT_FALSE(h->meshShardexObject);
    h->OnHitImpact(100, {}, {0, 0, 1}, 0, true);
    h->OnHitImpactMultiShard(100, {}, {0, 0, 1}, 1, true);
    h->OnThrowableImpactLocal("frag", {}, 0, 0, nullptr);
    EXPECT_TRUE(h->bulletHoles.empty());
    EXPECT_TRUE(debris->bursts.empty());
    EXPECT_EQ(h->runningExplosions(), 0);
}

// ---------------------------------------------------------------- explosions

TEST_F(HitTest, AnExplosionTakesOneStepPerSixteenShardsAndFinishesAFrameAfterTheLast) {
    // A batch amount of 15 handles 16 shards a step. The first step runs inside the call, each
    // further one takes a frame, and finishing takes one more. 4 × 4 points give 32 shards and 2
    // steps, 5 × 4 give 40 and 3 steps, the last one with 8 shards.
    struct Case {
        int w, h;
        int steps;  // ⌈N ÷ 16⌉
    };
    for (const Case c : {Case{2, 4, 1}, Case{4, 4, 2}, Case{5, 4, 3}}) {
        MeshDestructionHitable* h = Hitable(c.w, c.h);
        ShardexCustomMesh& wall = WallOf(*h);
        h->OnThrowableImpactLocal("frag", {0, 0, 0.5f}, 0, 0, nullptr);
        // The total stays at 0 on all these frames, since the routine adds its count only when it
        // finishes.
        for (int frame = 1; frame < c.steps + 1; ++frame) {
            EXPECT_EQ(h->runningExplosions(), 1) << c.w << "x" << c.h << " frame " << frame;
            EXPECT_EQ(wall.totalDestroyedShards, 0);
            Frames(1);
        }
        EXPECT_EQ(h->runningExplosions(), 0) << c.w << "x" << c.h;
        // Each visit breaks or re-hits a shard and its sister and counts both, so 16 shards give
        // 32.
        EXPECT_EQ(wall.totalDestroyedShards, 2 * int(wall.cachedShards.size())) << "two per broken visit";
        engine::DestroyImmediate(&h->gameObject());
    }
    // No shards yet: done within the call, without effect.
    debris->bursts.clear();
    ShardexCustomMesh* unbuilt = MakeWall("Unbuilt");
    // This wall has not been built and has no shard records, so the routine has nothing to step
    // through and needs no frame to finish.
    auto* h = unbuilt->gameObject().AddComponent<MeshDestructionHitable>();
    h->OnThrowableImpactLocal("frag", {}, 0, 0, nullptr);
    EXPECT_EQ(h->runningExplosions(), 0);
    EXPECT_TRUE(debris->bursts.empty());
}

TEST_F(HitTest, TheSphereReachesTheRadiusEdgeAndStopsAtABlocker) {
    // Front shards 0 (-1,-0.5), 1 (1,-0.5), 2 (-1,0.5), 3 (1,0.5); the blast 4 m out along x.
    MeshDestructionHitable* h = Hitable(2, 2, 2, 1);
    const engine::Vector3 E{3, -0.5f, 0.025f};
    h->OnThrowableImpactLocal("frag", E, 1u << kBlockers, 0, nullptr);
    Frames(1);
    // From x = 3, shard 0 is 4 m away and still counts, while shard 2 is √(4² + 1²) ≈ 4.12 m away
    // and does not. Shard 4 lies a hair beyond 4 m because of the wall's thickness, and breaks
    // only as the sister of 0.
    EXPECT_EQ(DestroyedSet(WallOf(*h)), (std::set<int>{0, 1, 3, 4, 5, 7})) << "shard 0 at exactly 4 m; 2 beyond";
    engine::DestroyImmediate(&h->gameObject());

    MeshDestructionHitable* shielded = ShieldedWall();
    shielded->OnThrowableImpactLocal("frag", E, 1u << kBlockers, 0, nullptr);
    Frames(1);
    // The blocker cuts the sight lines to the lower shards 0 and 1 and shard 2 is out of range,
    // which leaves 3 and its sister 7.
    EXPECT_EQ(DestroyedSet(WallOf(*shielded)), (std::set<int>{3, 7}));
}

// The blast lies 50 m from the wall, so distance plays no part in this profile. The box stands at
// x = -1 and takes in the left column only: 0 and 2 in front, 4 and 6 behind.
TEST_F(HitTest, TheBoxDamagesOnlyInsideItsColliderAtAnyDistance) {
    MeshDestructionHitable* h = Hitable(2, 2, 2, 1);
    engine::BoxCollider* box = DamageBox({-1, 0, 0});
    h->OnThrowableImpactLocal("frag", {-1, 0, 50}, 1u << kBlockers, 1, nullptr, box);
    Frames(1);
    EXPECT_EQ(DestroyedSet(WallOf(*h)), (std::set<int>{0, 2, 4, 6}));
}

#if QM_DEVELOPER_BUILD
// Developer builds draw each tested shard's sight line from the blast on the gizmo overlay: to
// the point 0.1 m in front of the shard when the Sphere's line is blocked, else to the shard;
// in the Box profile to the shard, for the shards inside the box only.
TEST_F(HitTest, DeveloperBuildsDrawTheSightLineOfEveryShardTested) {
    // Declared before the sink, whose lambda writes to it by reference, so the list outlives the
    // registration.
    std::vector<std::pair<engine::Vector3, engine::Vector3>> lines;
    engine::ServiceToken sink = engine::RegisterService<quelmark::GizmosUtils::LineSinkService>(
        [&](engine::Vector3 from, engine::Vector3 to) { lines.emplace_back(from, to); });
    MeshDestructionHitable* shielded = ShieldedWall();
    const engine::Vector3 E{3, -0.5f, 0.025f};
    shielded->OnThrowableImpactLocal("frag", E, 1u << kBlockers, 0, nullptr);
    Frames(1);
    const ShardexCustomMesh& wall = WallOf(*shielded);
    ASSERT_EQ(lines.size(), wall.cachedShards.size()) << "every shard is tested, also beyond the radius";
    for (size_t i = 0; i < lines.size(); ++i) {
        const engine::Vector3 P = wall.cachedShards[i].worldPosition();
        // The blocker shades the lower row, at y = -0.5. For those shards the line ends 0.1 m
        // short of the shard, on the side of the blast.
        const bool blocked = std::abs(P.y + 0.5f) < 1e-4f;
        const engine::Vector3 to = blocked ? P + (E - P).normalized() * 0.1f : P;
        EXPECT_EQ(lines[i].first, E) << i;
        EXPECT_LT((lines[i].second - to).magnitude(), 1e-5f) << i << (blocked ? " blocked" : " in sight");
    }

    lines.clear();
    // Placed 5 m behind the shielded wall, which still exists, with its damage box moved along.
    MeshDestructionHitable* h = Hitable(2, 2, 2, 1, {0, 0, 5});
    engine::BoxCollider* box = DamageBox({-1, 0, 5});
    h->OnThrowableImpactLocal("frag", {-1, 0, 50}, 1u << kBlockers, 1, nullptr, box);
    Frames(1);
    ASSERT_EQ(lines.size(), 4u) << "the left column of both faces";
    for (const auto& line : lines) EXPECT_LT(std::abs(line.second.x + 1), 1e-4f);
}
#endif

// Every shard is damaged twice, by its own visit and by its sister's, and each time by a draw
// between D and D × m. With m = 0.5 a shard loses 1000 to 2000 in all, with m = 2 it loses 2000 to
// 4000.
TEST_F(HitTest, EachShardLosesTwoIndependentDrawsWithinTheDamageRange) {
    for (const float m : {0.5f, 2.0f}) {
        frag->destructableDamageMult = m;
        MeshDestructionHitable* h = Hitable(4, 4);
        ShardexCustomMesh& wall = WallOf(*h);
        // Far above the largest possible loss of 4000, so nothing breaks and the loss can be read
        // from the remaining health.
        for (auto& s : wall.cachedShards) s.health = 1e6f;
        h->OnThrowableImpactLocal("frag", {0, 0, 0.5f}, 0, 0, nullptr);
        Frames(2);
        // The multiplier may lie below or above 1, so the two ends of the range have to be sorted.
        const float D = 1000, lo = std::min(D * m, D), hi = std::max(D * m, D);
        std::set<float> losses;
        for (const auto& s : wall.cachedShards) {
            const float loss = 1e6f - s.health;
            EXPECT_GE(loss, 2 * lo - 1) << m;  // once as the shard, once as the sister
            EXPECT_LE(loss, 2 * hi + 1) << m;
            losses.insert(loss);
        }
        EXPECT_GT(losses.size(), 1u) << "fresh draws";
        EXPECT_EQ(wall.totalDestroyedShards, 0);
        EXPECT_TRUE(debris->bursts.empty()) << "nothing broken: no debris";
        EXPECT_TRUE(Published(*h).empty());
        engine::DestroyImmediate(&h->gameObject());
    }
}

// The charge's material list is shared by the walls it hits. The first wall to finish finds its
// material there, removes it and plays the sound; the second finds the list empty and stays
// silent.
TEST_F(HitTest, OneDebrisSoundPerMaterialAndAtMostAHundredPositions) {
    auto* charge = engine::GameObject::Create("Charge")->AddComponent<gadgets::DetonationComponent>();
    charge->explosionMaterials = {DebrisMaterial::DRYWALL};
    MeshDestructionHitable* a = Hitable(10, 10, 3, 3);
    MeshDestructionHitable* b = Hitable(4, 4, 3, 3, {0, 0, 2});
    a->debrisMaterial = b->debrisMaterial = DebrisMaterial::DRYWALL;
    // Large enough for the 200 shards of the first wall to fit in one step, so both routines
    // finish on the next frame, in the order they were started.
    a->batchHandleAmount = b->batchHandleAmount = 1000;
    a->OnThrowableImpactLocal("frag", {0, 0, 1}, 0, 0, charge);
    b->OnThrowableImpactLocal("frag", {0, 0, 1}, 0, 0, charge);
    Frames(1);
    ASSERT_EQ(debris->bursts.size(), 2u);
    EXPECT_TRUE(debris->bursts[0].explosion);
    EXPECT_TRUE(debris->bursts[0].allowSound);
    EXPECT_FALSE(debris->bursts[1].allowSound);
    EXPECT_TRUE(charge->explosionMaterials.empty());
    EXPECT_EQ(debris->bursts[0].positions.size(), 100u) << "of 200 broken visits";
    EXPECT_EQ(debris->bursts[0].from, (engine::Vector3{0, 0, 1}));
}

// The routine does not skip broken shards. Each pass over the 16 shards adds 32 to the total,
// raises the event and sends a burst of 16 positions, even when nothing new breaks.
TEST_F(HitTest, ASecondExplosionOverBrokenShardsCountsThemAgain) {
    MeshDestructionHitable* h = Hitable(2, 4);
    int regenerated = 0;
    h->meshRegenedEvent.AddListener(engine::Delegate<>([&] { ++regenerated; }));
    h->OnThrowableImpactLocal("frag", {0, 0, 0.5f}, 0, 0, nullptr);
    Frames(1);
    EXPECT_EQ(WallOf(*h).totalDestroyedShards, 32);
    h->OnThrowableImpactLocal("frag", {0, 0, 0.5f}, 0, 0, nullptr);
    Frames(1);
    EXPECT_EQ(WallOf(*h).totalDestroyedShards, 64);
    EXPECT_EQ(regenerated, 2);
    ASSERT_EQ(debris->bursts.size(), 2u);
    EXPECT_EQ(debris->bursts[1].positions.size(), 16u);
}

TEST_F(HitTest, AnIdentifierThatNamesNoExplosiveDamagesNothing) {
    MeshDestructionHitable* h = Hitable(2, 4);
    log.Clear();
    h->OnThrowableImpactLocal("nothing", {0, 0, 0.5f}, 0, 0, nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_EQ(h->runningExplosions(), 0);
    Frames(1);
    EXPECT_TRUE(DestroyedSet(WallOf(*h)).empty());
    EXPECT_TRUE(Published(*h).empty());
}

TEST_F(HitTest, DisablingStopsTheRoutinesAndANegativeBatchIsClamped) {
    MeshDestructionHitable* h = Hitable(4, 4);
    h->OnThrowableImpactLocal("frag", {0, 0, 0.5f}, 0, 0, nullptr);
    EXPECT_EQ(h->runningExplosions(), 1);
    // The first 16 shards were handled inside the call. Stopping here drops the routine before its
    // final step, so neither the total nor the index list ever changes.
    h->SetEnabled(false);
    EXPECT_EQ(h->runningExplosions(), 0);
    Frames(2);
    EXPECT_EQ(WallOf(*h).totalDestroyedShards, 0) << "nothing finished";
    EXPECT_TRUE(Published(*h).empty());

    auto* go = engine::GameObject::Create("Late");
    // The object is inactive while the component is added and given its bad value, so the clamp
    // and its error come with the activation below.
    go->SetActive(false);
    auto* negative = go->AddComponent<MeshDestructionHitable>();
    negative->batchHandleAmount = -3;
    log.Clear();
    go->SetActive(true);
    EXPECT_FLOAT_EQ(negative->batchHandleAmount, 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

// Runs the whole path from the detonation's search for targets to the broken wall. The wall needs
// its tag, a layer within validLayers and a network id, since the result names the objects hit by
// that id.
TEST_F(HitTest, ABlastEvaluatedByTheDetonationBreaksTheWallWithOneDebrisSound) {
    quelmark::gadgets::RegisterGadgetTypes();
    MeshDestructionHitable* h = Hitable(4, 4);
    ShardexCustomMesh& wall = WallOf(*h);
    wall.gameObject().SetTag("Breakable");
    wall.gameObject().SetLayer(16);
    wall.shardIndexer = std::make_shared<WallSharedIndexer>(32);
    NetworkView* wallView = wall.GetComponent<NetworkView>();
    wallView->objectID = Guid::NewGuid();
    h->debrisMaterial = DebrisMaterial::DRYWALL;
    auto* go = engine::GameObject::Create("frag");
    go->transform().SetPosition({0, 0, 1});
    go->AddComponent<NetworkView>()->objectID = Guid::NewGuid();
    auto* d = go->AddComponent<gadgets::DetonationComponent>();
    d->explosiveID = frag;
    d->disableAfterDetonation = false;
    d->validLayers = 1u << 16;
    d->blockerLayerMask = 1u << kBlockers;
    // Physics queries see moved objects only after their transforms are synchronised.
    engine::Physics::SyncTransforms();
    d->EvaluateExplosion({0, 0, 1}, 4);
    EXPECT_EQ(h->runningExplosions(), 1);
    ASSERT_EQ(d->lastResult().explosiveHitableResults.size(), 1u);
    EXPECT_EQ(d->lastResult().explosiveHitableResults[0]->objectID, wallView->objectID);
    Frames(2);
    EXPECT_EQ(h->runningExplosions(), 0);
    EXPECT_EQ(DestroyedSet(wall).size(), 32u);
    EXPECT_EQ(Published(*h).size(), 32u);
    ASSERT_EQ(debris->bursts.size(), 1u);
    EXPECT_TRUE(debris->bursts[0].explosion);
    EXPECT_TRUE(debris->bursts[0].allowSound);
    EXPECT_TRUE(d->explosionMaterials.empty()) << "the sound took the material";
}

// The routine works on shard records that InitializeMesh replaces halfway through. It has to
// notice this and end without publishing, or damage done to the old grid would be reported for the
// new one.
TEST_F(HitTest, AnExplosionEndsWhenItsWallLaysItsGridAnew) {
    MeshDestructionHitable* h = Hitable(4, 4);
    h->OnThrowableImpactLocal("frag", {0, 0, 0.5f}, 0, 0, nullptr);
    ASSERT_EQ(h->runningExplosions(), 1);
    WallOf(*h).InitializeMesh();  // the shard records the routine holds are replaced
    Frames(2);
    EXPECT_EQ(h->runningExplosions(), 0);
    EXPECT_EQ(WallOf(*h).totalDestroyedShards, 0);
    EXPECT_TRUE(Published(*h).empty());
}

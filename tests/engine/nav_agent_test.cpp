/*
 * Drives navigation agents frame by frame through small scenes and checks how they plan, walk,
 * brake, wait on links and replan. A typical test places floors and walls with the nav_test
 * helpers, adds a surface and an agent, sets a destination and then runs frames until a condition
 * holds. SetDestination only accepts the request and the path is there one frame later, so many
 * wait conditions pair zero velocity with "no path pending" or a used-up remaining distance. One
 * frame stands for 1/60 s, as 120 frames are counted as two seconds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime.hpp"
#include "engine/scene_file.hpp"
#include "nav_helpers.hpp"

using namespace nav_test;
using engine::NavMesh;
using engine::NavMeshAgent;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;

class NavAgentTest : public testing_support::EngineTest {
protected:
    // Passes on the result of RunUntil, which the tests assert, so an agent that never settles
    // fails the test instead of looping for ever. The default of 1200 frames is 20 seconds of
    // walking.
    bool WalkUntil(const std::function<bool()>& done, int maxFrames = 1200) {
        return runtime().RunUntil(done, maxFrames);
    }
};

TEST_F(NavAgentTest, ArrivesWithinTheStoppingDistanceAndRestsAtZeroVelocity) {
    Floor("floor", 0, 0, 20, 20);
    Solid("box", {0, 1, 0}, {2, 2, 2});
    Surface();
    auto* a = Agent("bot", {-5, 0, 0});
    // With a stopping distance the agent may come to rest up to 0.5 m short of the target, which
    // is why the final position is checked against that radius and not against the point itself.
    a->stoppingDistance = 0.5f;
    ASSERT_TRUE(a->SetDestination({5, 0, 0}));
    EXPECT_TRUE(a->pathPending());
    // Infinity while the path is pending means that code testing for a small remaining distance
    // can't take a waiting agent for one that has arrived.
    EXPECT_EQ(a->remainingDistance(), engine::Mathf::Infinity);
    Frames(1);
    EXPECT_FALSE(a->pathPending());
    EXPECT_TRUE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    // The straight line is 10 m, but the box grown by the 0.5 m agent radius reaches 1.5 m from
    // the centre. Two legs of sqrt(3.5² + 1.5²) = 3.81 m plus 3 m along its side give about 10.6
    // m.
    EXPECT_GT(a->remainingDistance(), 10.0f);
    EXPECT_LT(a->remainingDistance(), 11.5f);
    float lastRemaining = a->remainingDistance();
    float maxSpeed = 0;
    ASSERT_TRUE(WalkUntil([&] {
        maxSpeed = std::max(maxSpeed, a->velocity().magnitude());
        // The remaining distance has to shrink along the whole walk; 0.05 m is allowed for small
        // corrections between frames.
        EXPECT_LE(a->remainingDistance(), lastRemaining + 0.05f);
        lastRemaining = a->remainingDistance();
        return a->velocity() == Vector3::zero();
    }));
    EXPECT_LE(Flat(a->transform().position(), {5, 0, 0}), 0.5f + 1e-3f);
    EXPECT_NEAR(a->transform().position().y, 0.0f, 0.15f);
    EXPECT_LE(maxSpeed, a->speed + 1e-4f);
    // The lower bound shows that the agent really got up to speed. Without it, a wait that ended
    // before the first step would meet the upper bound as well.
    EXPECT_GT(maxSpeed, a->speed - 0.1f);
    // At rest it stays at rest, exactly.
    Vector3 rest = a->transform().position();
    Frames(10);
    EXPECT_EQ(a->velocity(), Vector3::zero());
    EXPECT_EQ(a->desiredVelocity(), Vector3::zero());
    EXPECT_EQ(a->transform().position(), rest);
    // It faces where it went.
    EXPECT_GT(a->transform().forward().x, 0.5f);
}

TEST_F(NavAgentTest, SpeedWrittenEveryPhysicsStepIsRespected) {
    // Writes the speed from the physics step, as game code might, to show that the agent takes up
    // the new value while it is walking.
    struct Governor : engine::Component {
        NavMeshAgent* agent = nullptr;
        void FixedUpdate() override { agent->speed = 1.5f; }
    };
    Floor("floor", 0, 0, 20, 20);
    Surface();
    auto* a = Agent("bot", {-6, 0, 0});
    // The pointer is filled in before any frame runs, because FixedUpdate uses it without a null
    // check.
    a->gameObject().AddComponent<Governor>()->agent = a;
    ASSERT_TRUE(a->SetDestination({6, 0, 0}));
    float maxSpeed = 0;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        maxSpeed = std::max(maxSpeed, a->velocity().magnitude());
    }
    EXPECT_LE(maxSpeed, 1.5f + 1e-4f);
    EXPECT_GT(maxSpeed, 1.4f);
    // Two seconds at no more than 1.5 m/s.
    EXPECT_LE(a->transform().position().x, -6 + 3.0f + 0.05f);
    // At a steady 1.5 m/s two seconds cover 3 m; asking for only 2 m leaves room for planning and
    // speeding up.
    EXPECT_GT(a->transform().position().x, -6 + 2.0f);
}

TEST_F(NavAgentTest, StoppedAgentBrakesAndKeepsItsPathResetPathDropsIt) {
    Floor("floor", 0, 0, 20, 20);
    Surface();
    auto* a = Agent("bot", {-6, 0, 0});
    ASSERT_TRUE(a->SetDestination({6, 0, 0}));
    Frames(30);
    // Half a second of walking gives the agent speed to lose, so the next wait tests real braking.
    ASSERT_GT(a->velocity().magnitude(), 1.0f);
    // Stopping slows the agent down over some frames but leaves the path in place, so clearing the
    // flag is enough to go on without a new destination.
    a->isStopped = true;
    ASSERT_TRUE(WalkUntil([&] { return a->velocity() == Vector3::zero(); }, 120));
    EXPECT_TRUE(a->hasPath());
    Vector3 held = a->transform().position();
    Frames(10);
    EXPECT_EQ(a->transform().position(), held);
    a->isStopped = false;
    Frames(10);
    EXPECT_GT(a->transform().position().x, held.x);

    // The path is dropped within the call, with no frame in between, while the speed still has to
    // run down over the frames that follow.
    a->ResetPath();
    EXPECT_FALSE(a->hasPath());
    // No path reads as 0, unlike a pending path, which reads as infinity. A small remaining
    // distance alone therefore doesn't prove an arrival.
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    ASSERT_TRUE(WalkUntil([&] { return a->velocity() == Vector3::zero(); }, 120));
    held = a->transform().position();
    Frames(5);
    EXPECT_EQ(a->transform().position(), held);
}

TEST_F(NavAgentTest, DisabledAgentDoesNotMove) {
    Floor("floor", 0, 0, 20, 20);
    Surface();
    auto* a = Agent("bot", {-6, 0, 0});
    ASSERT_TRUE(a->SetDestination({6, 0, 0}));
    Frames(10);
    // Disabling drops the speed to zero rather than braking: the position taken straight after the
    // call must still hold exactly 30 frames later.
    a->SetEnabled(false);
    Vector3 p = a->transform().position();
    Frames(30);
    EXPECT_EQ(a->transform().position(), p);
    EXPECT_EQ(a->velocity(), Vector3::zero());
    // The same target was accepted while the agent was enabled, so the refusal comes from the
    // disabled state and not from the point.
    EXPECT_FALSE(a->SetDestination({6, 0, 0}));
}

TEST_F(NavAgentTest, DestinationOffTheMeshIsRefusedAndTheCurrentPathKept) {
    Floor("floor", 0, 0, 20, 20);
    Surface();
    auto* a = Agent("bot", {-6, 0, 0});
    ASSERT_TRUE(a->SetDestination({6, 0, 0}));
    Frames(5);
    // One target lies 50 m above the floor and the other isn't a finite point. Both are refused in
    // the call itself, before anything of the current path is touched.
    EXPECT_FALSE(a->SetDestination({0, 50, 0}));
    EXPECT_FALSE(a->SetDestination({NAN, 0, 0}));
    // A refused request must not leave a plan pending, or the next frame could replace the good
    // path.
    EXPECT_FALSE(a->pathPending());
    EXPECT_TRUE(a->hasPath());
    EXPECT_NEAR(a->destination().x, 6, 0.01f);
    Frames(30);
    EXPECT_GT(a->velocity().x, 0.5f);  // still heading for the old destination, not the origin
}

TEST_F(NavAgentTest, CalculatePathThenSetPath) {
    Gap();
    Surface();
    auto* a = Agent("bot", {-6, 0, 0});
    NavMeshPath path;
    // The call succeeds although the far floor can't be reached: a partial path counts as a
    // result, so callers have to look at the status too. It only fills the given path; the agent
    // has none until SetPath.
    ASSERT_TRUE(a->CalculatePath({6, 0, 0}, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    EXPECT_FALSE(a->hasPath());
    ASSERT_TRUE(a->SetPath(path));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    // The agent also stands still before its first step, so zero velocity alone could end the wait
    // too early. The remaining distance counts to the end of the partial path, near x = -2.5, not
    // to the requested point 8.5 m further on.
    ASSERT_TRUE(WalkUntil([&] { return a->velocity() == Vector3::zero() && a->remainingDistance() < 0.01f; }));
    EXPECT_NEAR(a->transform().position().x, -2.5f, 0.3f);
    // A path that was never calculated has nothing to follow and is refused.
    NavMeshPath none;
    EXPECT_FALSE(a->SetPath(none));
}

// Gives its tests two floors joined by one link, with the agent on the near floor, so a target on
// the far floor can only be reached over that link.
class NavLinkTest : public NavAgentTest {
protected:
    void SetUp() override {
        // The base setup goes first, since the objects made below need the engine it prepares.
        NavAgentTest::SetUp();
        Gap();
        // The walkable edges lie at x = -2.5 and 2.5, so ends at -2.6 and 2.6 stand 0.1 m inside
        // the mesh on either side.
        link = Link("gap", {-2.6f, 0, 0}, {2.6f, 0, 0});
        Surface();
        agent = Agent("bot", {-6, 0, 0});
    }
    // Plain pointers to components owned by their game objects. SetUp fills them in anew for each
    // test, and the fixture never deletes them.
    engine::NavMeshLink* link = nullptr;
    NavMeshAgent* agent = nullptr;
};

TEST_F(NavLinkTest, AutomaticTraversalCrossesTheLink) {
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    bool sawLink = false;
    ASSERT_TRUE(WalkUntil([&] {
        // The agent is on the link for only part of the walk, so the flag keeps the sighting once
        // it has been made.
        sawLink = sawLink || agent->isOnOffMeshLink();
        // Before the path is planned the velocity is zero as well; without the pending check the
        // wait could end at the start.
        return agent->velocity() == Vector3::zero() && !agent->pathPending();
    }));
    EXPECT_TRUE(sawLink);
    EXPECT_NEAR(agent->transform().position().x, 6, 0.01f);
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
}

TEST_F(NavLinkTest, WithoutAutomaticTraversalTheAgentWaitsUntilTheLinkIsCompleted) {
    agent->autoTraverseOffMeshLink = false;
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    ASSERT_TRUE(WalkUntil([&] { return agent->isOnOffMeshLink(); }));
    // This is a copy, so endPos can still be compared after CompleteOffMeshLink has ended the link
    // state.
    auto data = agent->currentOffMeshLinkData();
    ASSERT_TRUE(data.valid);
    EXPECT_EQ(data.link, link);
    EXPECT_EQ(data.owner(), &link->gameObject());
    EXPECT_NEAR(data.startPos.x, -2.6f, 0.05f);
    EXPECT_NEAR(data.endPos.x, 2.6f, 0.25f);  // on the mesh near the link's end
    Vector3 held = agent->transform().position();
    Frames(60);
    EXPECT_TRUE(agent->isOnOffMeshLink());
    EXPECT_EQ(agent->velocity(), Vector3::zero());
    EXPECT_EQ(agent->transform().position(), held);
    // A mover carries the transform itself; the agent leaves it alone while on the link.
    agent->transform().SetPosition({0, 1, 0});
    Frames(1);
    EXPECT_EQ(agent->transform().position(), (Vector3{0, 1, 0}));
    // Completing puts the agent on the link's end point at once, wherever the mover left the
    // transform, here at (0, 1, 0). The old path stays in use and leads on to x = 6.
    agent->CompleteOffMeshLink();
    EXPECT_FALSE(agent->isOnOffMeshLink());
    EXPECT_EQ(agent->transform().position(), data.endPos);
    ASSERT_TRUE(WalkUntil([&] { return agent->velocity() == Vector3::zero() && agent->remainingDistance() < 0.01f; }));
    EXPECT_NEAR(agent->transform().position().x, 6, 0.01f);
}

TEST_F(NavLinkTest, WarpEndsTheWaitOnALink) {
    agent->autoTraverseOffMeshLink = false;
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    ASSERT_TRUE(WalkUntil([&] { return agent->isOnOffMeshLink(); }));
    // Warping to the spot where the agent already stands changes no position, so what the checks
    // below see is purely the clearing of link state and path.
    ASSERT_TRUE(agent->Warp(agent->transform().position()));
    EXPECT_FALSE(agent->isOnOffMeshLink());
    EXPECT_FALSE(agent->currentOffMeshLinkData().valid);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_NEAR(agent->transform().position().x, -2.6f, 0.1f);
    Frames(10);
    EXPECT_EQ(agent->velocity(), Vector3::zero());
    EXPECT_FALSE(agent->Warp({0, 40, 0}));  // nowhere near the mesh
}

TEST_F(NavAgentTest, AgentWalkingAcrossARebuiltTileReplans) {
    Floor("floor", 0, 0, 16, 16);
    auto* wall = Solid("wall", {0, 1, -1}, {1, 2, 14});  // z -8..6, open beyond
    // 16 cells of 0.25 m make tiles of 4 m, so the 16 m floor is split into several tiles and a
    // rebuild can replace part of it.
    auto* surface = Surface(16);
    auto* a = Agent("bot", {-5, 0, 0});
    ASSERT_TRUE(a->SetDestination({5, 0, 0}));
    Frames(20);
    const float around = a->remainingDistance();
    // The way round the wall's open end passes near (-1, 6.5) and (1, 6.5): two legs of 7.63 m and
    // 2 m between them, about 17.3 m less what 20 frames have covered.
    EXPECT_GT(around, 12.0f);
    // The bounds are read first because they name the area to redo. The wall must be switched off
    // before RebuildArea, or it would be built in again.
    engine::Bounds b = wall->bounds();
    wall->gameObject().SetActive(false);
    surface->RebuildArea(b);
    Frames(1);
    EXPECT_TRUE(a->hasPath());
    // One frame is enough for the agent to drop the detour by itself; the destination isn't set
    // again.
    EXPECT_LT(a->remainingDistance(), around - 3.0f);
    ASSERT_TRUE(WalkUntil([&] { return a->velocity() == Vector3::zero(); }));
    EXPECT_LT(Flat(a->transform().position(), {5, 0, 0}), 0.01f);
}

TEST_F(NavAgentTest, ObstacleOnTheCorridorMakesTheAgentStopShortThenGoOn) {
    WallWithOpening();
    Surface();
    auto* door = engine::GameObject::Create("door");
    door->transform().SetPosition({0, 1, 0});
    auto* ob = door->AddComponent<engine::NavMeshObstacle>();
    // At z -2..2 the obstacle fills the 4 m opening exactly, so no way through the wall is left.
    ob->size = {1, 2, 4};
    ob->carving = true;
    auto* a = Agent("bot", {-5, 0, 0});
    ASSERT_TRUE(a->SetDestination({5, 0, 0}));
    ASSERT_TRUE(WalkUntil([&] { return !a->pathPending() && a->velocity() == Vector3::zero(); }));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    // The near face of the wall is at x = -0.5, so the agent has to halt before the door, not in
    // it.
    EXPECT_LT(a->transform().position().x, -0.5f);
    door->SetActive(false);
    // The mesh gets frames to open again before the new request, which would otherwise be planned
    // against the closed door.
    Frames(2);
    ASSERT_TRUE(a->SetDestination({5, 0, 0}));
    ASSERT_TRUE(WalkUntil([&] { return !a->pathPending() && a->velocity() == Vector3::zero(); }));
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_LT(Flat(a->transform().position(), {5, 0, 0}), 0.01f);
}

TEST_F(NavAgentTest, AgentCostsAndAreaMask) {
    // A costly strip across the middle: with its cost the agent walks round it.
    Floor("floor", 0, 0, 16, 16);
    auto* vol = engine::GameObject::Create("mud")->AddComponent<engine::NavMeshModifierVolume>();
    vol->size = {2, 4, 10};  // z -5..5
    vol->area = 3;
    Surface();
    auto* a = Agent("bot", {-5, 0, 0});
    NavMeshPath cheap, dear, masked;
    ASSERT_TRUE(a->CalculatePath({5, 0, 0}, cheap));
    // Straight through the 2 m strip now weighs 8 + 2 * 20 = 48, while the way round its end is
    // roughly 15 m at cost 1. Before this call the direct 10 m were the cheapest.
    a->SetAreaCost(3, 20);
    EXPECT_FLOAT_EQ(a->GetAreaCost(3), 20.0f);
    ASSERT_TRUE(a->CalculatePath({5, 0, 0}, dear));
    EXPECT_NEAR(cheap.length(), 10.0f, 0.1f);
    EXPECT_GT(dear.length(), 12.0f);
    // The costs are cleared first, so the detour that follows comes from the mask alone.
    a->ClearAreaCosts();
    a->areaMask = NavMesh::AllAreas & ~(1u << 3);
    ASSERT_TRUE(a->CalculatePath({5, 0, 0}, masked));
    EXPECT_EQ(masked.status(), NavMeshPathStatus::PathComplete);
    EXPECT_GT(masked.length(), 12.0f);
}

TEST_F(NavAgentTest, AgentWithoutAMeshReturnsFalseWithOneWarning) {
    auto* a = Agent("bot", {0, 0, 0});
    NavMeshPath path;
    EXPECT_FALSE(a->SetDestination({1, 0, 0}));
    EXPECT_FALSE(a->CalculatePath({1, 0, 0}, path));
    EXPECT_FALSE(a->Warp({1, 0, 0}));
    Frames(3);
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_EQ(a->velocity(), Vector3::zero());
    // Three refused calls and three frames add up to a single warning, so an agent without a mesh
    // doesn't flood the log.
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
}

TEST_F(NavAgentTest, AgentWalksAcrossAGeneratedMapAndOverALink) {
    // A 40 x 40 m floor with a grid of boxes, then a gap to a second floor joined by a link.
    Floor("floor", 0, 0, 40, 40);
    // A fixed seed gives the same crates in every run. The unsigned product wraps around by
    // definition, and the shift drops the low bits, which repeat soonest in this kind of
    // generator.
    uint32_t seed = 7;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) {
            // Widths run from 1.00 to 2.99 m. The last row stands at z = 15.5, so a crate ends
            // before z = 17 and leaves the link's start at 19.4 free.
            float w = 1.0f + float(next() % 200) / 100.0f;
            Solid("crate", {i * 7.0f, 1, j * 7.0f + 1.5f}, {w, 2, w});
        }
    Floor("island", 0, 30, 10, 10);
    Link("bridge", {0, 0, 19.4f}, {0, 0, 25.6f});
    Surface();
    auto* a = Agent("bot", {-17, 0, -17});
    a->speed = 6;
    ASSERT_TRUE(a->SetDestination({0, 0, 32}));
    bool crossed = false;
    ASSERT_TRUE(WalkUntil([&] {
        crossed = crossed || a->isOnOffMeshLink();
        // The walk is at least 52 m, about 9 seconds or 520 frames at speed 6, so the limit of
        // 3000 leaves ample room for detours.
        return !a->pathPending() && a->velocity() == Vector3::zero();
    }, 3000));
    EXPECT_TRUE(crossed);
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_LT(Flat(a->transform().position(), {0, 0, 32}), 0.01f);
}

TEST_F(NavAgentTest, SceneDataNamesTheNavigationComponents) {
    engine::RegisterNavigationTypes();
    auto doc = engine::scene_file::ParseText(R"({"objects": [
  {"id": 1, "name": "Bot", "components": [{"type": "NavMeshAgent", "fields": {"speed": 5, "stoppingDistance": 1.5,
      "areaMask": 5, "autoTraverseOffMeshLink": false, "baseOffset": 1}}]},
  {"id": 2, "name": "Door", "components": [{"type": "NavMeshLink", "fields": {"startPoint": [0, 0, -1],
      "endPoint": [0, 0, 1], "bidirectional": false, "area": 2}},
      {"type": "NavMeshObstacle", "fields": {"shape": 0, "radius": 0.7, "carving": true}}]},
  {"id": 3, "name": "Level", "components": [{"type": "NavMeshSurface", "fields": {"agentRadius": 0.4, "tileSize": 64}},
      {"type": "NavMeshModifierVolume", "fields": {"size": [2, 2, 2], "area": 2}}]}
]})", "nav");
    ASSERT_NE(doc, nullptr);
    auto roots = engine::scene_file::Build(*doc, engine::SceneManager::GetActiveScene());
    // The checks below index the roots in the order of the objects in the text, so a wrong count
    // has to end the test here.
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    auto* a = roots[0]->GetComponent<NavMeshAgent>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 5);
    EXPECT_EQ(a->stoppingDistance, 1.5f);
    // 5 is binary 101: areas 0 and 2 are allowed, area 1 is not.
    EXPECT_EQ(a->areaMask, 5u);
    EXPECT_FALSE(a->autoTraverseOffMeshLink);
    EXPECT_EQ(a->baseOffset, 1);
    auto* l = roots[1]->GetComponent<engine::NavMeshLink>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->endPoint, (Vector3{0, 0, 1}));
    EXPECT_FALSE(l->bidirectional);
    EXPECT_EQ(l->area, 2);
    auto* o = roots[1]->GetComponent<engine::NavMeshObstacle>();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->shape, engine::NavMeshObstacleShape::Capsule);
    EXPECT_TRUE(o->carving);
    EXPECT_EQ(roots[2]->GetComponent<engine::NavMeshSurface>()->tileSize, 64);
    EXPECT_EQ(roots[2]->GetComponent<engine::NavMeshModifierVolume>()->area, 2);
}

TEST_F(NavAgentTest, MovedTransformIsFollowedAndATeleportReplans) {
    Floor("floor", 0, 0, 20, 20);
    Surface();
    auto* a = Agent("bot", {-6, 0, 0});
    ASSERT_TRUE(a->SetDestination({6, 0, 0}));
    Frames(10);
    Vector3 p = a->transform().position();
    // A small push is taken over as the agent's new place, and it isn't pulled back onto its old
    // line.
    a->transform().SetPosition(p + Vector3{0, 0, 0.3f});  // nudged
    Frames(1);
    EXPECT_NEAR(a->transform().position().z, p.z + 0.3f, 0.1f);
    // The jump leaves the old path far behind. The agent has to stay where it was put and plan
    // again to the same destination without another SetDestination.
    a->transform().SetPosition({5, 0, 8});  // respawned elsewhere
    Frames(1);
    EXPECT_GT(a->transform().position().z, 7.5f);
    ASSERT_TRUE(WalkUntil([&] { return !a->pathPending() && a->velocity() == Vector3::zero(); }));
    EXPECT_LT(Flat(a->transform().position(), {6, 0, 0}), 0.01f);
}

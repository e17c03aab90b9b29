/*
 * Checks how bots move: stance and agent speed, the ways of crossing a navigation link, waiting at
 * doors, objective zones and random test positions. The fixture's helpers build either a complete
 * bot with a movement controller or a bare walker with a link mover, and leave the result in
 * agent, mover and link for the test to read. Link tests follow one path: build floors and link,
 * build the surface, place the walker at x = -6, send it to x = 6 and step frames until it stands
 * on the link. Waits are counted in frames, 60 to the second.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/bot_fixture.hpp"
#include "engine/nav_helpers.hpp"
#include "engine/physics.hpp"
#include "engine/physics_layers.hpp"
#include "engine/runtime.hpp"
#include "support/test_fortification_zone.hpp"

namespace {

using namespace bot_test;
using ai::OffMeshLinkMoveMethod;

class BotMovementTest : public BotTest {
protected:
    // A bot with a navigation agent, a bot movement controller and the given stance table.
    Bot MakeWalker(const std::string& name, Vector3 at) {
        Bot b = MakeBot(name, match->players[0], at);
        // MakeBot returns an active bot, so it is switched off again to let the agent and
        // controller wake with their fields already filled in.
        b.go->SetActive(false);
        agent = b.go->AddComponent<engine::NavMeshAgent>();
        agent->height = 1.8f;
        agent->radius = 0.4f;
        mover = b.go->AddComponent<ai::AIMovementController>();
        mover->playerEntity = b.entity;
        mover->StandHeight = 1.8f;
        mover->standRadius = 0.4f;
        mover->crouchHeight = 1.2f;
        mover->crouchRadius = 0.3f;
        // Not what sets the walking pace: agent->speed follows the stance's stat times
        // speedMultiplier, as the physics step test shows.
        mover->StandSpeed = mover->crouchSpeed = 0.3f;
        b.entity->movementController = mover;
        b.go->SetActive(true);
        return b;
    }
    // The gap world: two floors 4 m apart joined by a link carried by the bot's mover.
    ai::AgentLinkMover* GapWithLink(OffMeshLinkMoveMethod method, bool withPlayer,
                                    const OffMeshLinkMoveMethod* linkType = nullptr) {
        nav_test::Gap();
        // The link spans 5.2 m over a gap of 4 m, which leaves room for its ends to rest on the
        // floors.
        link = nav_test::Link("gap", {-2.6f, 0, 0}, {2.6f, 0, 0});
        // The override sits on the link's own object; with a null linkType the link has none and
        // the mover's m_Method decides alone.
        if (linkType) link->gameObject().AddComponent<ai::AINavMeshLinkType>()->overrideMethod = *linkType;
        nav_test::Surface();
        return LinkWalker(method, withPlayer);
    }
    // A walker at (-6, 0, 0) whose mover crosses links by the method (a bot's when withPlayer).
    ai::AgentLinkMover* LinkWalker(OffMeshLinkMoveMethod method, bool withPlayer) {
        auto* go = engine::GameObject::Create("walker");
        go->SetActive(false);
        go->transform().SetPosition({-6, 0, 0});
        agent = go->AddComponent<engine::NavMeshAgent>();
        auto* linkMover = go->AddComponent<ai::AgentLinkMover>();
        linkMover->m_Method = method;
        // Without this reference the mover is not tied to a bot, and a Door link does not hold it.
        if (withPlayer) linkMover->playerEntity = go->AddComponent<player::PlayerEntity>();
        go->SetActive(true);
        return linkMover;
    }
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 1200) {
        // Returns false if the condition does not hold within maxFrames; the default of 1200 is 20
        // s. Callers assert the result, so a stuck agent fails the test instead of hanging it.
        return engine::Runtime::Get().RunUntil(done, maxFrames);
    }
    // Set by the latest helper call and replaced by the next one; mover stays null in tests that
    // use LinkWalker alone.
    engine::NavMeshAgent* agent = nullptr;
    ai::AIMovementController* mover = nullptr;
    engine::NavMeshLink* link = nullptr;
};

TEST_F(BotMovementTest, OnlyStandAndCrouchAreAcceptedAndTheAgentConvergesToTheStance) {
    MakeWalker("bot", {});
    // Unsupported stances are ignored, not mapped to a near one: after Prone and KnockedOut the
    // bot still stands.
    mover->UpdateStanceState(StanceState::Prone);
    EXPECT_EQ(mover->stanceState(), StanceState::Stand);
    mover->UpdateStanceState(StanceState::KnockedOut);
    EXPECT_EQ(mover->stanceState(), StanceState::Stand);
    mover->UpdateStanceState(StanceState::Crouch);
    EXPECT_EQ(mover->stanceState(), StanceState::Crouch);
    mover->UpdateStanceState(StanceState::Crouch);
    EXPECT_EQ(mover->stanceState(), StanceState::Crouch);
    float previous = agent->height;
    // The agent shrinks gradually and must not grow back on the way. After 8 periods, 2.4 s, at
    // most 0.02 of the 0.6 m difference between standing and crouching may remain.
    for (int period = 0; period < 8; ++period) {
        Frames(18);  // one 0.3 s period
        EXPECT_LE(agent->height, previous);
        previous = agent->height;
    }
    EXPECT_NEAR(agent->height, 1.2f, 0.02f);
    EXPECT_NEAR(agent->radius, 0.3f, 0.02f);
    // A reset snaps to the standing size at once: no frame passes before the exact comparisons.
    mover->ResetController(false);
    EXPECT_EQ(mover->stanceState(), StanceState::Stand);
    EXPECT_EQ(agent->height, 1.8f);
    EXPECT_EQ(agent->radius, 0.4f);
}

TEST_F(BotMovementTest, ThePhysicsStepSetsTheAgentSpeedFromTheStanceStat) {
    Bot bot = MakeWalker("bot", {});
    mover->speedMultiplier = 0.5f;
    // Gives the physics step time to run, since the speed is set there and not by the stance call
    // itself.
    Frames(3);
    const float stand = bot.entity->statReader.movementStat->currentAmount();
    // Rules out a comparison of zero with zero in the next check.
    EXPECT_GT(stand, 0);
    EXPECT_FLOAT_EQ(agent->speed, stand * 0.5f);
    mover->UpdateStanceState(StanceState::Crouch);
    Frames(3);
    EXPECT_FLOAT_EQ(agent->speed, bot.entity->statReader.crouchStat->currentAmount() * 0.5f);
}

TEST_F(BotMovementTest, AParabolaPeaksTwoMetresUpAndLandsAtTheLinkEndAfterHalfASecond) {
    GapWithLink(OffMeshLinkMoveMethod::Parabola, false);
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    ASSERT_TRUE(RunUntil([&] { return agent->isOnOffMeshLink(); }));
    // The agent's automatic crossing is off, so the mover is what carries it over.
    EXPECT_FALSE(agent->autoTraverseOffMeshLink);
    // Taken while the agent is still on the link, because the end point is needed after it has
    // left.
    const engine::OffMeshLinkData data = agent->currentOffMeshLinkData();
    const float startY = agent->transform().position().y;
    float peak = -100;
    int frames = 0;
    // The cap of 120 frames ends the loop if the crossing does not; such a run then fails the
    // check on the upper frame count.
    while (agent->isOnOffMeshLink() && frames < 120) {
        Frames(1);
        ++frames;
        peak = std::max(peak, agent->transform().position().y - startY);
    }
    EXPECT_NEAR(peak, 2.0f, 0.05f);
    // Half a second is 30 frames; the range allows for a frame or two at the start and end.
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 32);
    EXPECT_NEAR(agent->transform().position().x, data.endPos.x, 0.3f);
    ASSERT_TRUE(RunUntil([&] { return agent->velocity() == Vector3::zero() && agent->remainingDistance() < 0.01f; }));
    EXPECT_NEAR(agent->transform().position().x, 6, 0.05f);
}

TEST_F(BotMovementTest, ACurveOfTheEmptyCurveIsAStraightLineOverHalfASecond) {
    GapWithLink(OffMeshLinkMoveMethod::Curve, true);
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    ASSERT_TRUE(RunUntil([&] { return agent->isOnOffMeshLink(); }));
    const float startY = agent->transform().position().y;
    int frames = 0;
    float lift = 0;
    while (agent->isOnOffMeshLink() && frames < 120) {
        Frames(1);
        ++frames;
        // The absolute value catches a dip below the start height as well as a rise above it.
        lift = std::max(lift, std::abs(agent->transform().position().y - startY));
    }
    EXPECT_LT(lift, 0.05f);
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 32);
}

TEST_F(BotMovementTest, ATeleportIsCompletedInTheFrameTheAgentReachesTheLink) {
    GapWithLink(OffMeshLinkMoveMethod::Teleport, true);
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    ASSERT_TRUE(RunUntil([&] { return agent->isOnOffMeshLink(); }));
    Frames(1);
    EXPECT_FALSE(agent->isOnOffMeshLink());
    // The link starts at x = -2.6 and ends at 2.6, so a value above 2 means that the agent is
    // already on the far side.
    EXPECT_GT(agent->transform().position().x, 2);
}

TEST_F(BotMovementTest, ADoorLinkHoldsABotButNotAMoverWithoutItsBotAndOtherTypesChangeNothing) {
    const OffMeshLinkMoveMethod door = OffMeshLinkMoveMethod::Door;
    const OffMeshLinkMoveMethod curve = OffMeshLinkMoveMethod::Curve;
    // Door holds the walker only in combination with a bot. A Curve override does not hold it, and
    // neither does a link without an override.
    const struct {
        const OffMeshLinkMoveMethod* linkType;
        bool withPlayer;
        bool waits;
    } cases[] = {{&door, true, true}, {&door, false, false}, {&curve, true, false}, {nullptr, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.linkType ? static_cast<int>(*c.linkType) : -1) << " " << c.withPlayer);
        // Teleport crosses within a frame, so a walker still on the link after 120 frames is being
        // held and is not just slow.
        GapWithLink(OffMeshLinkMoveMethod::Teleport, c.withPlayer, c.linkType);
        ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
        ASSERT_TRUE(RunUntil([&] { return agent->isOnOffMeshLink(); }));
        Frames(120);
        EXPECT_EQ(agent->isOnOffMeshLink(), c.waits);
        if (c.waits) {
            EXPECT_NEAR(agent->transform().position().x, -2.6f, 0.3f);
        }
        // Clears the world that GapWithLink built, since the next case builds objects with the
        // same names. Destroy takes effect at the end of the frame, so the objects stay readable
        // during the loop, and the single frame after it must pass before building again.
        for (auto* t : engine::FindObjectsOfType<engine::Transform>(true))
            for (const char* name : {"near", "far", "gap", "NavSurface", "walker"})
                if (t->gameObject().GetName() == name) engine::Destroy(&t->gameObject());
        Frames(1);
    }
}

TEST_F(BotMovementTest, TheObjectiveZoneReactsToMovementCollidersOfBotsOnly) {
    Bot bot = MakeBot("bot", match->players[0]);
    auto* body = bot.go->AddComponent<engine::CapsuleCollider>();
    auto* zone = engine::GameObject::Create("zone")->AddComponent<ai::AiInObjectiveZone>();
    bot.go->SetLayer(0);
    // The callback is called directly, so no physics overlap is needed. The same collider is
    // ignored on layer 0 and accepted once its object is on the movement layer.
    zone->OnTriggerEnter(body);
    EXPECT_FALSE(bot.entity->isInObjectiveZone);
    bot.go->SetLayer(ai::AiInObjectiveZone::kOperatorMovementLayer);
    zone->OnTriggerEnter(body);
    EXPECT_TRUE(bot.entity->isInObjectiveZone);
    zone->OnTriggerExit(body);
    EXPECT_FALSE(bot.entity->isInObjectiveZone);
}

TEST_F(BotMovementTest, TestPositionsAreDrawnInsideTheVolumeAndZeroWithoutOne) {
    EXPECT_EQ(Directory()->GetTestPosition(), Vector3{});
    auto* go = engine::GameObject::Create("volume");
    go->transform().SetPosition({10, 2, -5});
    // Centre (10, 2, -5) with size (4, 2, 6) gives x 8 to 12, y 1 to 3 and z -8 to -2. The zero
    // vector returned without a volume lies outside this, so a failed draw could not pass the
    // checks below.
    go->AddComponent<engine::BoxCollider>()->SetSize({4, 2, 6});
    auto* volume = go->AddComponent<ai::AIInteriorVolumeCheck>();
    Directory()->TestPositionVolumeCheckIn(volume);
    for (int i = 0; i < 50; ++i) {
        const Vector3 p = Directory()->GetTestPosition();
        EXPECT_GE(p.x, 8);
        EXPECT_LE(p.x, 12);
        EXPECT_GE(p.y, 1);
        EXPECT_LE(p.y, 3);
        EXPECT_GE(p.z, -8);
        EXPECT_LE(p.z, -2);
    }
}

// Each objective the directory lists gets one trigger zone that tells a bot it is at the site.
TEST_F(BotMovementTest, EveryListedObjectiveGetsOneBotZoneThatSightAndShotsLeaveAlone) {
    auto* mode = MakeMode<PlainMode>();
    auto* site = engine::GameObject::Create("site")->AddComponent<Entity>();
    site->transform().SetPosition({4, 0, 2});
    mode->objectives.emplace_back(site);
    // Listing the objectives is also what creates the zones, so a mere read adds children to the
    // sites; the second call must find the zone and not add another.
    ASSERT_EQ(Directory()->GetObjectives(false).size(), 1u);
    Directory()->GetObjectives(false);
    ASSERT_EQ(site->transform().children().size(), 1u) << "one zone however often the sites are listed";
    engine::GameObject& zone = site->transform().children()[0]->gameObject();
    EXPECT_EQ(zone.GetName(), ai::AIManager::kObjectiveZoneName);
    EXPECT_EQ(zone.layer(), ai::AIManager::kObjectiveZoneLayer);
    auto* box = zone.GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger());
    EXPECT_NE(zone.GetComponent<ai::AiInObjectiveZone>(), nullptr);
    // The zone's centre sits 1 m above the site's origin at (4, 0, 2).
    EXPECT_EQ(zone.transform().position(), (Vector3{4, 1, 2}));
    const uint32_t sight = engine::PhysicsLayers::MaskOf(engine::PhysicsLayers::StaticWorld) |
                           engine::PhysicsLayers::MaskOf(engine::PhysicsLayers::Barricade);
    // The zone's layer must share no bit with the static world and barricade layers, or the
    // trigger would block lines of sight.
    EXPECT_EQ(sight & engine::PhysicsLayers::MaskOf(ai::AIManager::kObjectiveZoneLayer), 0u);
}

// A standing door barricade: its zone gets one Door link across the doorway, whose obstacle cuts
// the doorway out of the mesh, so a bot walking through is held at the link; once the zone is
// down the link is gone and the bot walks through the doorway on the mesh.
TEST_F(BotMovementTest, ADoorZoneGetsOneDoorLinkThatHoldsABotWhileTheBarricadeStands) {
    nav_test::Floor("floor", 0, 0, 16, 16);
    // The walls cover z from -8 to -1 and from 1 to 8 on a floor of 16 by 16, so the 2 m doorway
    // in the middle is the only way from negative to positive x.
    nav_test::Solid("wallA", {0, 1, -4.5f}, {1, 2, 7});
    nav_test::Solid("wallB", {0, 1, 4.5f}, {1, 2, 7});
    auto* doorObject = engine::GameObject::Create("door");
    doorObject->transform().SetPosition({0, ai::AiDoorLink::kFloorDrop, 0});
    // The quarter turn points the door's forward along x, so the link runs through the wall and
    // the walker is held on its near side at x = -kReach.
    doorObject->transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));
    auto* zone = doorObject->AddComponent<testing_support::TestFortificationZone>();
    zone->fortification = Fortifications::DOORBARRICADE;
    zone->constructed = true;
    auto* window = engine::GameObject::Create("window")->AddComponent<testing_support::TestFortificationZone>();
    // Also constructed, but its fortification stays at the default, so the type and not the state
    // keeps it from getting a link.
    window->constructed = true;
    ai::AIManager::EnsureDoorLinks();
    ai::AIManager::EnsureDoorLinks();
    EXPECT_EQ(window->transform().children().size(), 0u) << "only door zones get a link";
    ASSERT_EQ(doorObject->transform().children().size(), 1u) << "one link however often the zones are visited";
    engine::GameObject& child = doorObject->transform().children()[0]->gameObject();
    EXPECT_EQ(child.GetName(), ai::AiDoorLink::kName);
    ASSERT_NE(child.GetComponent<engine::NavMeshLink>(), nullptr);
    ASSERT_NE(child.GetComponent<ai::AINavMeshLinkType>(), nullptr);
    EXPECT_EQ(child.GetComponent<ai::AINavMeshLinkType>()->overrideMethod, OffMeshLinkMoveMethod::Door);
    EXPECT_TRUE(child.activeSelf());
    nav_test::Surface();
    // NormalSpeed would simply walk across, so the two seconds spent on the link below come from
    // the door and not from the crossing method.
    LinkWalker(OffMeshLinkMoveMethod::NormalSpeed, true);
    Frames(2);
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    ASSERT_TRUE(RunUntil([&] { return agent->isOnOffMeshLink(); }));
    EXPECT_EQ(agent->currentOffMeshLinkData().owner(), &child);
    Frames(120);
    EXPECT_TRUE(agent->isOnOffMeshLink()) << "held at the standing barricade";
    EXPECT_NEAR(agent->transform().position().x, -ai::AiDoorLink::kReach, 0.3f);

    zone->constructed = false;
    // The link reacts to the zone's state as frames pass, not at the moment the flag changes. Its
    // object is switched off and not destroyed, so child stays valid.
    Frames(2);
    EXPECT_FALSE(child.activeSelf());
    // The walker still stood on the link that has just gone; warping it to its own position starts
    // it afresh on the mesh before the new destination is set.
    agent->Warp(agent->transform().position());
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    bool linked = false;
    ASSERT_TRUE(RunUntil([&] {
        // Gathered over all frames, so even a single frame on a link is remembered when the walker
        // arrives.
        linked = linked || agent->isOnOffMeshLink();
        return agent->transform().position().x > 5.5f;
    }));
    EXPECT_FALSE(linked) << "an open door is walked through on the mesh";
    zone->constructed = true;
    Frames(2);
    EXPECT_TRUE(child.activeSelf()) << "a barricade built again brings the link back";
}

}  // namespace

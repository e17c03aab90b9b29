// Shots stepped by the scene's projectile simulation on a small range of penetrable walls, in
// virtual time, their requests read where the loopback's game server receives them.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ballistics_level.hpp"
#include "core/core_events.hpp"
#include "core/services/ballistics_services.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/physics.hpp"
#include "engine/services.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/support/replication_world.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "support/recording_impacts.hpp"
#include "support/recording_hitable.hpp"
#include "weapons/projectile_simulation.hpp"

namespace {

using namespace quelmark;
using engine::Vector3;
using quelmark::weapons::ProjectileBody;
using quelmark::weapons::ProjectileBodyRing;
using quelmark::weapons::SimulationHandler;
using RQ = GameServerClientRequestTags;
using quelmark::testing::RecordingImpacts;

// Layer of the sphere tests' target wall. The mask table below uses the same layer, 15, for other
// players' hit boxes, which stop both a player's and a bot's shot.
constexpr int kLivingLayer = 15;

// Gives each test a handler, a shooter bound to players[0] and a row of walls along +x. A wall
// placed at x is hit at x - 0.1, so the range reports 9.9, 19.9, 29.9 and 39.9. Tests fire with
// Execute, step virtual time with Frames and read the outcome from the server's messages, the
// recorded impacts and the handler's own counters.
class ProjectileSimulationTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        weapons::RegisterProjectileSimulationTypes();
        // The registry gets a pointer to a member of this fixture, so the token has to be released
        // before the fixture goes away.
        impactToken = engine::RegisterService<IBulletImpactSpawner>(static_cast<IBulletImpactSpawner*>(&impacts));
        range = ballistics_level::BuildRange();
        sim = SimulationHandler::Current();
        ASSERT_NE(sim, nullptr);
        shooter = MakeObject("Shooter", false);
        shooter->SetPlayerValues(match->players[0], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        Frames(1);
        // Setting up the world and the shooter may leave messages and log lines behind; dropping
        // them lets a test count just what its own shots cause.
        server->got.clear();
        log.Clear();
    }
    // The recorder is unregistered first, so the base teardown runs with no service pointing at
    // it.
    void TearDown() override {
        impactToken.Release();
        WorldTest::TearDown();
    }

    // projectileFrom takes a direction, not a point: {1, 0, 0} flies along +x from
    // projectileStart. At speed 50 one simulation step covers 50 units, so the whole range, which
    // ends at x = 40, lies within the first step.
    static ProjectileBody Body(Vector3 from, int maxPenetration, Vector3 start = {0, 0, 0}) {
        ProjectileBody b;
        b.projectileFrom = from;
        b.projectileStart = start;
        b.maxPenetrationSteps = maxPenetration;
        b.projectileSpeed = 50;
        b.weaponID = "TestRifle";
        return b;
    }
    // The requests of each HitObjects message the server received, in order.
    std::vector<std::vector<std::shared_ptr<HitObjectRequest>>> Messages() const {
        std::vector<std::vector<std::shared_ptr<HitObjectRequest>>> out;
        // Messages with other tags are skipped, so the outer size counts hit messages and each
        // inner list is one message's batch. The decoded requests are shared with the server's
        // list, and keeping the result keeps those requests alive.
        for (const auto& g : server->got)
            if (g.tag == static_cast<uint16_t>(RQ::HitObject)) out.push_back(HitObjectRequest::ReadRequests(g.data));
        return out;
    }
    static float X(const std::shared_ptr<HitObjectRequest>& r) { return r->position->GetVector3().x; }

    // Declared before the token, so it is destroyed after it.
    RecordingImpacts impacts;
    engine::ServiceToken impactToken;
    ballistics_level::Range range;
    SimulationHandler* sim = nullptr;
    NetworkView* shooter = nullptr;
};

TEST_F(ProjectileSimulationTest, OpenSpaceRuns128CastsOverThreeFramesAndSendsNothing) {
    // Along -x there is no wall, so the shot can end only by using up its step limit.
    sim->Execute(shooter, Body({-1, 0, 0}, 2), false, false, 0.1f);
    ASSERT_EQ(sim->shotsInFlight(), 1u);
    // The casts are split as 51 in Execute, 50 in the next frame and the remaining 27 in the
    // third: 51 + 50 + 27 = 128.
    EXPECT_EQ(sim->inFlightBody(0)->simSteps, 51);
    EXPECT_FLOAT_EQ(sim->inFlightBody(0)->currentProjectilePosition.x, -51 * 50.0f);
    Frames(1);
    EXPECT_EQ(sim->inFlightBody(0)->simSteps, 101);
    Frames(1);
    ASSERT_EQ(sim->shotsInFlight(), 1u);  // sent (nothing) in this frame; the tracer follows
    EXPECT_EQ(sim->inFlightBody(0)->simSteps, 128);
    EXPECT_FLOAT_EQ(sim->inFlightBody(0)->currentProjectilePosition.x, -128 * 50.0f);
    EXPECT_EQ(sim->tracerCalls(), 0);
    // The shot stays in flight one frame past its last step, and the tracer call comes in that
    // extra frame, even for a shot that hit nothing.
    Frames(1);
    EXPECT_EQ(sim->shotsInFlight(), 0u);
    EXPECT_EQ(sim->tracerCalls(), 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(impacts.impacts.empty());
}

TEST_F(ProjectileSimulationTest, PenetrationReportsEveryPenetrableWallAndTheFirstOtherSurface) {
    // A limit of n lets the shot through n walls and reports the surface after them too, so 2
    // gives three hits. With 3 the fourth hit is the solid wall at 40, and with 9 the list is the
    // same.
    struct Case {
        int maxPenetration;
        std::vector<float> hitX;
    } cases[] = {
        {0, {9.9f}},
        {2, {9.9f, 19.9f, 29.9f}},
        {3, {9.9f, 19.9f, 29.9f, 39.9f}},
        {9, {9.9f, 19.9f, 29.9f, 39.9f}},  // the solid wall stops it whatever is left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxPenetration);
        server->got.clear();
        // Impacts accumulate over the fixture's life, so they are emptied per case for the count
        // below to match this shot alone.
        impacts.impacts.clear();
        sim->Execute(shooter, Body({1, 0, 0}, c.maxPenetration), false, false, 0.1f);
        // Stopped in the first frame: one message at once, for the whole shot.
        auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        ASSERT_EQ(messages[0].size(), c.hitX.size());
        for (size_t i = 0; i < c.hitX.size(); ++i) {
            EXPECT_NEAR(X(messages[0][i]), c.hitX[i], 1e-3f);
            EXPECT_EQ(messages[0][i]->typeOfHit, TypeOfHit::Shot);
            EXPECT_EQ(messages[0][i]->weaponID, "TestRifle");
            // rootPosition is where the shot started, here the origin, and not where it hit.
            EXPECT_NEAR(messages[0][i]->rootPosition->GetVector3().x, 0.0f, 1e-6f);
        }
        // Each reported surface also shows one impact, the walls that were passed included.
        ASSERT_EQ(impacts.impacts.size(), c.hitX.size());
        EXPECT_EQ(impacts.impacts[0].material, ImpactMaterial::CONCRETE);
        EXPECT_FALSE(impacts.impacts[0].breakable);
        Frames(1);
        EXPECT_EQ(sim->shotsInFlight(), 0u);
        // The reported points must be gone once the shot has ended. The next case hits x = 9.9
        // again, and a point still listed there would keep its hit from being reported.
        EXPECT_TRUE(sim->lastHitLocation.empty());
    }
}

// Scenery requests of an ended shot serve later shots once nothing holds them: a request kept
// by a receiver is never refilled, and a refilled one carries only the new shot's values.
TEST_F(ProjectileSimulationTest, LaterShotsRequestsCarryTheirOwnValuesAndHeldOnesStayAsSent) {
    sim->Execute(shooter, Body({1, 0, 0}, 0), false, false, 0.1f);
    Frames(1);
    // This copy shares ownership of the first shot's request, so the request stays in use even
    // after the server's list is cleared.
    const auto held = Messages();
    ASSERT_EQ(held.size(), 1u);
    ASSERT_EQ(held[0].size(), 1u);
    const std::shared_ptr<HitObjectRequest> kept = held[0][0];
    // Held by the server's list and here: the next shot makes its own.
    ProjectileBody second = Body({1, 0, 0}, 2, {0, 0.25f, 0});
    // A different weapon, start height and hit count make any overwrite of the kept request show
    // up in the checks that follow.
    second.weaponID = "OtherRifle";
    sim->Execute(shooter, second, false, false, 0.1f);
    Frames(1);
    EXPECT_NEAR(X(kept), 9.9f, 1e-3f);
    EXPECT_EQ(kept->weaponID, "TestRifle");
    EXPECT_NEAR(kept->rootPosition->GetVector3().y, 0.0f, 1e-6f);
    // Requests let go before their shot ends are refilled by the next shots.
    const HitObjectRequest* last = nullptr;
    // Rounds 0 and 2 hit one wall and round 1 hits three, at heights 0, 0.5 and 1.0. Values left
    // over from an earlier round would therefore differ from the expected ones.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        server->got.clear();
        ProjectileBody b = Body({1, 0, 0}, round == 1 ? 2 : 0, {0, 0.5f * float(round), 0});
        b.weaponID = round == 1 ? "ThirdRifle" : "TestRifle";
        sim->Execute(shooter, b, false, false, 0.1f);
        {
            // The inner scope drops this list before the shot ends. If it lived on, its shared
            // pointers would still hold the requests and they could not be refilled.
            const auto messages = Messages();
            ASSERT_EQ(messages.size(), 1u);
            const std::vector<float> hitX =
                round == 1 ? std::vector<float>{9.9f, 19.9f, 29.9f} : std::vector<float>{9.9f};
            ASSERT_EQ(messages[0].size(), hitX.size());
            // A raw pointer remembers the address without holding the request. Round 2 needs one
            // request and is expected to get this one, the third hit of round 1.
            if (round == 1) last = messages[0][2].get();
            if (round == 2) {
                EXPECT_EQ(messages[0][0].get(), last);  // the last one let go, refilled
            }
            for (size_t i = 0; i < hitX.size(); ++i) {
                const HitObjectRequest& r = *messages[0][i];
                EXPECT_NEAR(r.position->GetVector3().x, hitX[i], 1e-3f);
                EXPECT_NEAR(r.position->GetVector3().y, 0.5f * float(round), 1e-3f);
                EXPECT_NEAR(r.rootPosition->GetVector3().y, 0.5f * float(round), 1e-6f);
                EXPECT_NEAR(r.normalPosition->GetVector3().x, -1.0f, 1e-3f);
                EXPECT_EQ(r.weaponID, b.weaponID);
                EXPECT_EQ(r.typeOfHit, TypeOfHit::Shot);
                // A plain wall belongs to no player and no networked object, so a refilled request
                // must have both ids empty and the default type.
                EXPECT_TRUE(r.hitPlayerID.empty());
                EXPECT_EQ(r.gameobjectID, Guid());
                EXPECT_EQ(r.hitType(), HitRequestType::Default);
            }
        }
        // The order matters: the list is cleared before the frame in which the shot ends, because
        // that is when its unheld requests become available again.
        server->got.clear();  // the message is written: nothing holds its requests now
        Frames(1);
    }
    // The request held since the first shot still has its own values after four later shots.
    EXPECT_NEAR(X(kept), 9.9f, 1e-3f);
    EXPECT_EQ(kept->weaponID, "TestRifle");
}

TEST_F(ProjectileSimulationTest, ASolidSurfaceInTheFirstStepStopsTheShotThere) {
    ballistics_level::Wall("Near", 3, 0);
    // The wall was just created; the sync brings its position into the physics world before the
    // cast, which runs inside Execute.
    engine::Physics::SyncTransforms();
    // Five penetrations are allowed, yet the layer 0 wall stops the shot, so the limit applies
    // only to penetrable surfaces.
    sim->Execute(shooter, Body({1, 0, 0}, 5), false, false, 0.1f);
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(messages[0].size(), 1u);
    EXPECT_NEAR(X(messages[0][0]), 2.9f, 1e-3f);
    EXPECT_EQ(sim->inFlightBody(0)->simSteps, 0);  // stopped before the step count grew
}

// A handler no scene authored (a range, a level without one) casts as the match scenes do: a
// player's shot passes the movement capsules and the local player's own body and hit boxes (he
// shoots from inside them), a bot's shot passes only the capsules, so it meets his hit boxes.
TEST_F(ProjectileSimulationTest, UnauthoredMasksLetAPlayersShotPassHisOwnBodyAndABotsShotMeetIt) {
    // A cleared bit is a layer the shot passes. 4294967295 - 4286446591 = 8520704 = 2^23 + 2^17 +
    // 2^10, so layers 10, 17 and 23 are let through. The bot mask below lacks only 1024 = 2^10,
    // which is layer 10.
    EXPECT_EQ(sim->bulletCollisionMask, 4286446591u) << "the match scenes' player mask";
    EXPECT_EQ(sim->aibulletCollisionMask, 4294966271u) << "the match scenes' bot mask";
    EXPECT_EQ(sim->livingSphereCastTargetMask, sim->bulletCollisionMask) << "a slug passes what a shot passes";
    EXPECT_EQ(sim->sphereCastBlockerMask, sim->bulletCollisionMask);
    struct Case {
        int layer;
        bool bot;
        float firstX;  // 2.9: the near surface stopped the shot; 9.9: it went on to the range
    } cases[] = {
        {10, false, 9.9f}, {10, true, 9.9f},   // movement capsules
        {17, false, 9.9f}, {17, true, 2.9f},   // the local player's own body model
        {23, false, 9.9f}, {23, true, 2.9f},   // the local player's own hit boxes
        {15, false, 2.9f}, {15, true, 2.9f},   // others' hit boxes
        {0, false, 2.9f},  {0, true, 2.9f},    // plain walls
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layer) + (c.bot ? " bot" : " player"));
        server->got.clear();
        engine::GameObject* near = ballistics_level::Wall("Near", 3, c.layer);
        engine::Physics::SyncTransforms();
        // The third argument marks a bot's shot and so selects the mask. With no penetrations the
        // first surface the mask includes is the one reported.
        sim->Execute(shooter, Body({1, 0, 0}, 0), c.bot, false, 0.1f);
        Frames(3);
        auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        ASSERT_EQ(messages[0].size(), 1u);
        EXPECT_NEAR(X(messages[0][0]), c.firstX, 1e-3f);
        // The near wall has to be gone before the next case, or it would stop a shot that is
        // expected to reach 9.9.
        engine::Destroy(near);
        Frames(1);
    }
}

TEST_F(ProjectileSimulationTest, ASecondShotAtAReportedPointReportsNothingAndMeetsItUntilItsStepLimit) {
    // One penetrable wall with open space behind it: the first shot passes it and flies on.
    for (auto* go : range.penetrable) engine::Destroy(go);
    engine::Destroy(range.solid);
    // Lets the destruction of the range take effect before the new wall is put in the same place.
    Frames(1);
    ballistics_level::Wall("Only", 10, ballistics_level::kPenetrableLayer);
    engine::Physics::SyncTransforms();
    sim->Execute(shooter, Body({1, 0, 0}, 3), false, false, 0.1f);
    // Fired while the first shot is still in flight, so the point at 9.9 is still listed as
    // reported.
    sim->Execute(shooter, Body({1, 0, 0}, 3), false, false, 0.1f);
    ASSERT_EQ(sim->shotsInFlight(), 2u);
    // The second shot's cast start never left the muzzle.
    EXPECT_FLOAT_EQ(sim->inFlightBody(1)->lastProjectilePosition.x, 0.0f);
    // The refused point costs no penetration and does not move the cast start forward. Each later
    // step casts from the muzzle again and meets the same wall, until 128 steps are used up.
    EXPECT_EQ(sim->inFlightBody(1)->PenetrationSteps, 0);
    Frames(2);
    EXPECT_EQ(sim->inFlightBody(1)->simSteps, 128);
    EXPECT_FLOAT_EQ(sim->inFlightBody(1)->lastProjectilePosition.x, 0.0f);
    Frames(1);
    EXPECT_EQ(sim->shotsInFlight(), 0u);
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);  // the second list was empty: never sent
    ASSERT_EQ(messages[0].size(), 1u);
    EXPECT_NEAR(X(messages[0][0]), 9.9f, 1e-3f);
}

TEST_F(ProjectileSimulationTest, ShotsInFlightKeepTheirOwnStartPointsWhileTheGunRefillsItsBodies) {
    // A far wall: the first shot meets it in its second frame of steps.
    for (auto* go : range.penetrable) engine::Destroy(go);
    engine::Destroy(range.solid);
    Frames(1);
    // At 50 units a step, the 51 steps in Execute reach x = 2550. The wall at 3000 is met around
    // step 60, in the next frame, which leaves time to change the gun's body in between.
    ballistics_level::Wall("Far", 60 * 50, 0);
    engine::Physics::SyncTransforms();
    ProjectileBodyRing ring;
    ProjectileBody& first = ring.Next();
    first = Body({1, 0, 0}, 0, {0, 0.5f, 0});
    sim->Execute(shooter, first, false, false, 0.1f);
    // The gun refills the same body (the worst case) and then the next one of its ring.
    first.projectileStart = {0, -1.5f, 0};
    ProjectileBody& second = ring.Next();
    EXPECT_NE(&first, &second);
    second = Body({1, 0, 0}, 0, {0, 1.5f, 0});
    Frames(1);
    // Fired a frame later, so the two shots send separate messages, in firing order.
    sim->Execute(shooter, second, false, false, 0.1f);
    Frames(3);
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    // If the handler read the gun's body instead of its own copy, this would be -1.5, the value
    // written after firing.
    EXPECT_NEAR(messages[0][0]->rootPosition->GetVector3().y, 0.5f, 1e-6f);
    EXPECT_NEAR(messages[1][0]->rootPosition->GetVector3().y, 1.5f, 1e-6f);
}

TEST_F(ProjectileSimulationTest, TheRingHandsOutItsBodiesInTurn) {
    ProjectileBodyRing ring;
    std::vector<const ProjectileBody*> seen;
    // One call more than the ring holds, so the last body handed out must be the first one again.
    // current() names the body handed out last, without advancing.
    for (size_t i = 0; i < ProjectileBodyRing::kSize + 1; ++i) seen.push_back(&ring.Next());
    for (size_t i = 1; i < ProjectileBodyRing::kSize; ++i) EXPECT_NE(seen[i], seen[i - 1]);
    EXPECT_EQ(seen[ProjectileBodyRing::kSize], seen[0]);
    EXPECT_EQ(&ring.current(), seen.back());
}

// The shotgun's slug: a living target behind a blocker, a clear living target, nothing.
class SphereShotTest : public ProjectileSimulationTest {
protected:
    // The base setup comes first because it provides the handler and the range changed here.
    void SetUp() override {
        ProjectileSimulationTest::SetUp();
        // By default both masks equal the player's bullet mask. Splitting them makes layer 15
        // count as a target and layer 0 as a blocker, so each test decides which role a wall
        // plays.
        sim->livingSphereCastTargetMask = 1u << kLivingLayer;
        sim->sphereCastBlockerMask = 1u << 0;
        // With the range gone, the wall at 10 is the one surface ahead, and a blocker is there
        // only if a test adds it.
        for (auto* go : range.penetrable) engine::Destroy(go);
        engine::Destroy(range.solid);
        Frames(1);
        target = ballistics_level::Wall("Target", 10, kLivingLayer);
        engine::Physics::SyncTransforms();
    }
    engine::GameObject* target = nullptr;
};

TEST_F(SphereShotTest, ABlockerBeforeASeenTargetIsReportedByTwoIdenticalRequests) {
    ballistics_level::Wall("Blocker", 5, 0);
    engine::Physics::SyncTransforms();
    // The fourth argument selects the sphere cast of the shotgun's slug.
    sim->Execute(shooter, Body({1, 0, 0}, 3), false, true, 0.2f);
    EXPECT_TRUE(Messages().empty());  // sent after a frame
    Frames(1);
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(messages[0].size(), 2u);
    // Both entries are the same request object, listed twice in one message, while the impact is
    // shown once.
    EXPECT_EQ(messages[0][0], messages[0][1]);
    EXPECT_NEAR(X(messages[0][0]), 4.9f, 1e-3f);
    EXPECT_EQ(messages[0][0]->typeOfHit, TypeOfHit::Shotgun);
    ASSERT_EQ(impacts.impacts.size(), 1u);
    EXPECT_EQ(impacts.impacts[0].type, TypeOfHit::Shotgun);
    EXPECT_EQ(sim->tracerCalls(), 1);
}

TEST_F(SphereShotTest, AClearTargetIsReportedOnceAndAMissSendsNothing) {
    sim->Execute(shooter, Body({1, 0, 0}, 3), false, true, 0.2f);
    Frames(1);
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(messages[0].size(), 1u);
    EXPECT_NEAR(X(messages[0][0]), 9.9f, 1e-3f);
    // Along -x nothing lies within 25.
    server->got.clear();
    sim->Execute(shooter, Body({-1, 0, 0}, 3), false, true, 0.2f);
    Frames(1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(sim->shotsInFlight(), 0u);
    // The tracer call is counted for the miss as well as for the hit.
    EXPECT_EQ(sim->tracerCalls(), 2);
}

TEST_F(SphereShotTest, ASlugShowsMeatMetalOrConcreteAndTheSurfacesBreakability) {
    // shown is what the impact displays for a surface's own material: wood falls back to concrete,
    // metal and meat stay as they are, and meat alone adds one blood splatter.
    struct Case {
        const char* name;
        ImpactMaterial material;
        ImpactMaterial shown;
        int blood;
    } cases[] = {
        {"wood", ImpactMaterial::WOOD, ImpactMaterial::CONCRETE, 0},
        {"metal", ImpactMaterial::METAL, ImpactMaterial::METAL, 0},
        {"meat", ImpactMaterial::MEAT, ImpactMaterial::MEAT, 1},
    };
    // This component gives the target a material and makes its impacts breakable; the bare walls
    // of the range report false.
    auto* surface = target->AddComponent<testing_support::RecordingHitable>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        impacts.impacts.clear();
        surface->material = c.material;
        // The counter runs on across cases, so each case compares against its value before the
        // shot.
        const int blood = sim->bloodSplatterCalls();
        sim->Execute(shooter, Body({1, 0, 0}, 1), false, true, 0.2f);
        Frames(1);
        ASSERT_EQ(impacts.impacts.size(), 1u);
        EXPECT_EQ(impacts.impacts[0].material, c.shown);
        EXPECT_TRUE(impacts.impacts[0].breakable);
        EXPECT_EQ(sim->bloodSplatterCalls() - blood, c.blood);
    }
}

TEST_F(ProjectileSimulationTest, ALevelLoadForgetsTheReportedPoints) {
    // Put in by hand, since a shot's own points are cleared when it ends and would not show what
    // the event does.
    sim->lastHitLocation.push_back({1, 2, 3});
    LoadingSceneEvent().Invoke();
    EXPECT_TRUE(sim->lastHitLocation.empty());
}

TEST_F(SphereShotTest, NoPenetrationStepsCastNothing) {
    // The target stands in the clear, so a cast would have reported it. A line shot differs here:
    // with 0 it still reports its first surface.
    sim->Execute(shooter, Body({1, 0, 0}, 0), false, true, 0.2f);
    Frames(1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(impacts.impacts.empty());
}

// Hit markers on a hit box of another player's object.
class HitMarkerTest : public ProjectileSimulationTest {
protected:
    // The hit box stands at 5, in front of the range, and is the first surface a shot along +x
    // meets. Its view ties it to players[1], whose side is compared with the shooter's.
    void SetUp() override {
        ProjectileSimulationTest::SetUp();
        hud = engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();
        victim = MakeObject("Victim", false);
        victim->SetPlayerValues(match->players[1], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        auto* box = ballistics_level::Wall("HitBox", 5, 0);
        box->transform().SetParent(&victim->transform(), true);
        hitBox = box->AddComponent<NetworkedCollider>();
        hitBox->associatedNetworkView = victim;
        engine::Physics::SyncTransforms();
    }
    RecordingGameplayUIManager* hud = nullptr;
    NetworkView* victim = nullptr;
    NetworkedCollider* hitBox = nullptr;
};

TEST_F(HitMarkerTest, PulsesForOpponentsOrEveryoneWithFriendlyFireOrWithoutASide) {
    // A hit on a head raises both counters (1, 1) and one on a body only the plain one (1, 0). The
    // marker needs an allowing hit box, a shot from players[0]'s view, and opposing sides,
    // friendly fire or no side.
    struct Case {
        const char* name;
        PlayerSide mine, theirs;
        bool friendlyFire;
        BodyPartTypes part;
        bool allow;
        bool shooterIsMine;
        int pulses, critical;
    } cases[] = {
        {"opponent head", PlayerSide::Attacker, PlayerSide::Defender, false, BodyPartTypes::Head, true, true, 1, 1},
        {"opponent body", PlayerSide::Attacker, PlayerSide::Defender, false, BodyPartTypes::Body, true, true, 1, 0},
        {"team mate", PlayerSide::Attacker, PlayerSide::Attacker, false, BodyPartTypes::Head, true, true, 0, 0},
        {"team mate, friendly fire", PlayerSide::Attacker, PlayerSide::Attacker, true, BodyPartTypes::Head, true, true,
         1, 1},
        {"no side", PlayerSide::None, PlayerSide::None, false, BodyPartTypes::Body, true, true, 1, 0},
        {"marker not allowed", PlayerSide::Attacker, PlayerSide::Defender, false, BodyPartTypes::Head, false, true, 0,
         0},
        {"someone else's shot", PlayerSide::Attacker, PlayerSide::Defender, false, BodyPartTypes::Head, true, false, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        match->players[0]->SetSide(c.mine);
        match->players[1]->SetSide(c.theirs);
        // The match may have no settings yet, and the friendly fire flag is written through them.
        if (!match->settings) match->settings = std::make_shared<MatchSettings>();
        match->settings->isFriendlyFire = c.friendlyFire;
        hitBox->bodyPart = c.part;
        hitBox->allowHitmarker = c.allow;
        hud->hitMarkerPulses = hud->criticalHitMarkerPulses = 0;
        // In the last case the shot comes from the victim's own view, so it stands for a shot
        // someone else fired.
        NetworkView* from = c.shooterIsMine ? shooter : victim;
        sim->Execute(from, Body({1, 0, 0}, 0), false, false, 0.1f);
        Frames(1);
        EXPECT_EQ(hud->hitMarkerPulses, c.pulses);
        EXPECT_EQ(hud->criticalHitMarkerPulses, c.critical);
    }
    // A hit box reports its material: meat, with the blood splatter.
    EXPECT_EQ(impacts.impacts.back().material, ImpactMaterial::MEAT);
    EXPECT_GT(sim->bloodSplatterCalls(), 0);
}

TEST_F(ProjectileSimulationTest, BadAuthoredValuesAreLoggedWithObjectAndFieldAndDefaultsUsed) {
    // Zero and a negative count are both unusable; each is replaced by its default and logged
    // once.
    sim->maxSimSteps = 0;
    sim->maxStepBatch = -3;
    sim->CheckAuthoredValues();
    EXPECT_EQ(sim->maxSimSteps, 128);
    EXPECT_EQ(sim->maxStepBatch, 50);
    EXPECT_EQ(log.CountSubstring("SimulationHandler.maxSimSteps"), 1);
    EXPECT_EQ(log.CountSubstring("SimulationHandler.maxStepBatch"), 1);
    EXPECT_TRUE(log.ContainsSubstring(sim->gameObject().GetName()));
    log.Clear();
    // Every ordered comparison with NaN is false, so a plain test for a speed of zero or less
    // would let it through.
    EXPECT_FLOAT_EQ(weapons::CheckedProjectileSpeed(std::numeric_limits<float>::quiet_NaN(), "TestRifle"), 50.0f);
    EXPECT_FLOAT_EQ(weapons::CheckedProjectileSpeed(0, "TestRifle"), 50.0f);
    EXPECT_FLOAT_EQ(weapons::CheckedProjectileSpeed(80, "TestRifle"), 80.0f);
    // Two lines, for NaN and for 0; the valid 80 is returned unchanged and logs nothing.
    EXPECT_EQ(log.CountSubstring("TestRifle: projectileSpeed"), 2);
    // A shot whose body carries a bad speed flies at the default.
    log.Clear();
    ProjectileBody body = Body({-1, 0, 0}, 0);
    body.projectileSpeed = -1;
    sim->Execute(shooter, body, false, false, 0.1f);
    // Velocity is direction times speed, so -1 * 50 = -50. The bad speed of -1 would have given
    // +1, a shot flying backwards.
    EXPECT_FLOAT_EQ(sim->inFlightBody(0)->projectileVelocity.x, -50.0f);
    EXPECT_EQ(log.CountSubstring("projectileSpeed"), 1);
}

TEST_F(ProjectileSimulationTest, DestroyingTheHandlerStopsShotsUnsentAndClearsTracking) {
    sim->bulletTrackingEnabled = true;
    // Nothing lies along -x, so the shot is still in flight when its handler is destroyed.
    sim->Execute(shooter, Body({-1, 0, 0}, 0), false, false, 0.1f);
    engine::Destroy(&sim->gameObject());
    // Four frames are more than an open-space shot needs to finish, so any work left over from it
    // would have run by now.
    Frames(4);
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(quelmark::SimulationHandler::hasInstance());
}

}  // namespace

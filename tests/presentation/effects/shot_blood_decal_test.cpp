// A shot of the bullet simulation into an operator's hit box on the small range: the flesh hit's
// splatter places the next blood decal of the simulation's ring on the wall behind the body,
// facing back along the shot, and the decal goes out 10 s after its last hit.

#include <gtest/gtest.h>

#include <memory>

#include "core/effects/blood_decal.hpp"
#include "core/services/hit_services.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/support/replication_world.hpp"
#include "support/recording_impacts.hpp"
#include "weapons/ballistics_level.hpp"
#include "weapons/projectile_simulation.hpp"

namespace {

using namespace quelmark;
using quelmark::testing::RecordingImpacts;
using quelmark::weapons::ProjectileBody;
using quelmark::weapons::SimulationHandler;

class ShotBloodDecalTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        weapons::RegisterProjectileSimulationTypes();
        impactToken = engine::RegisterService<IBulletImpactSpawner>(static_cast<IBulletImpactSpawner*>(&impacts));
        range = ballistics_level::BuildRange();
        sim = SimulationHandler::Current();
        ASSERT_NE(sim, nullptr);
        shooter = MakeObject("Shooter", false);
        shooter->SetPlayerValues(match->players[0], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        // The other player's operator body stands at x = 5, in front of the first wall (x = 10).
        victim = MakeObject("Victim", false);
        victim->SetPlayerValues(match->players[1], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        auto* box = ballistics_level::Wall("Body", 5, 0);
        box->transform().SetParent(&victim->transform(), true);
        box->AddComponent<NetworkedCollider>()->associatedNetworkView = victim;
        engine::Physics::SyncTransforms();
        Frames(1);  // the handler's start builds its decal ring
        log.Clear();
    }
    void TearDown() override {
        impactToken.Release();
        WorldTest::TearDown();
    }
    void Shoot() {
        ProjectileBody b;
        b.projectileFrom = {1, 0, 0};
        b.projectileStart = {0, 0, 0};
        b.maxPenetrationSteps = 0;
        b.projectileSpeed = 50;
        b.weaponID = "TestRifle";
        sim->Execute(shooter, b, false, false, 0.1f);
    }

    RecordingImpacts impacts;
    engine::ServiceToken impactToken;
    ballistics_level::Range range;
    SimulationHandler* sim = nullptr;
    NetworkView* shooter = nullptr;
    NetworkView* victim = nullptr;
};

TEST_F(ShotBloodDecalTest, AFleshHitLeavesBloodOnTheWallBehindForTenSecondsAfterTheLastHit) {
    ASSERT_EQ(sim->bloodSplatterDecals.size(), 10u);
    Shoot();
    // The flight, then the splatter's quarter second.
    int frames = 0;
    while (sim->bloodSplatterDecalIndex == 0 && frames < 60) {
        Frames(1);
        ++frames;
    }
    EXPECT_GE(frames, 15);
    ASSERT_FALSE(impacts.impacts.empty());
    EXPECT_EQ(impacts.impacts.back().material, ImpactMaterial::MEAT);
    ASSERT_EQ(sim->bloodSplatterDecalIndex, 1);
    BloodDecalEntity* decal = sim->bloodSplatterDecals[1].get();
    ASSERT_NE(decal, nullptr);
    EXPECT_NEAR(decal->transform().position().x, 9.9f, 1e-3f) << "on the wall behind the body";
    // The wall's face looks back along the shot; the decal's forward axis is that normal.
    EXPECT_NEAR(decal->transform().forward().x, -1, 1e-3f);
    ASSERT_NE(decal->baseProjector.get(), nullptr);
    EXPECT_TRUE(decal->baseProjector->enabled());
    EXPECT_FALSE(decal->allowPooling());

    // A second shot 5 s later lands on the next decal of the ring; the first one keeps its 10 s.
    Frames(300);
    Shoot();
    Frames(30);
    ASSERT_EQ(sim->bloodSplatterDecalIndex, 2);
    EXPECT_TRUE(decal->baseProjector->enabled());
    Frames(600 - 330 - 3);  // 9.95 s after the first decal's hit
    EXPECT_TRUE(decal->baseProjector->enabled());
    Frames(6);
    EXPECT_FALSE(decal->baseProjector->enabled()) << "out 10 s after its hit";
    EXPECT_TRUE(decal->allowPooling());
    EXPECT_TRUE(sim->bloodSplatterDecals[2]->baseProjector->enabled()) << "the second one still shows";
}

}  // namespace

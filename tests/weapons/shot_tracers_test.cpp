// The visible side of the projectile simulation on the small range: the tracer ring drawn
// for the local player's shots, the regional tint of the blood decals and the splatter
// routine that places the next decal of its ring on the surface behind a flesh hit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ballistics_level.hpp"
#include "core/identity_type.hpp"
#include "core/pooling.hpp"
#include "core/services/hit_services.hpp"
#include "engine/application.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "held_items_fixture.hpp"
#include "net/support/replication_world.hpp"
#include "support/regional_languages.hpp"
#include "support/recording_hitable.hpp"
#include "weapons/projectile_simulation.hpp"

namespace {

using namespace quelmark;
using engine::Color;
using engine::SystemLanguage;
using engine::Vector3;
using quelmark::weapons::ProjectileBody;
using quelmark::weapons::SimulationHandler;

class ShotTracersTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        weapons::RegisterProjectileSimulationTypes();
        range = ballistics_level::BuildRange();
        sim = SimulationHandler::Current();
        ASSERT_NE(sim, nullptr);
        // The local player's operator: its item holder's muzzle is where tracers start.
        const held_items::OperatorParts parts = held_items::MakeOperator();
        parts.entity->weaponController = parts.wc;
        muzzle = engine::GameObject::Create("Muzzle");
        muzzle->transform().SetPosition({0, 1, 0});
        parts.wc->SetWeaponTracerExitPos(&muzzle->transform());
        match->players[0]->currentOperator = parts.entity;
        mine = MakeObject("Mine", false);
        mine->SetPlayerValues(match->players[0], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        theirs = MakeObject("Theirs", false);
        theirs->SetPlayerValues(match->players[1], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
        Frames(1);  // the handler's start builds its rings
    }
    void TearDown() override {
        engine::Application::SetSystemLanguage(SystemLanguage::English);
        WorldTest::TearDown();
    }

    static ProjectileBody Body(Vector3 from, Vector3 start = {0, 0, 0}) {
        ProjectileBody b;
        b.projectileFrom = from;
        b.projectileStart = start;
        b.projectileSpeed = 50;
        b.weaponID = "TestRifle";
        return b;
    }
    // Fires and runs the shot to its end (its tracer included).
    void Shoot(NetworkView* view, Vector3 from, bool sphere = false) {
        sim->Execute(view, Body(from), false, sphere, 0.1f);
        Frames(4);
        ASSERT_EQ(sim->shotsInFlight(), 0u);
    }
    // Bullet tracking on, with a pooled marker.
    void TrackBullets() {
        auto marker = std::make_shared<IdentityType>();
        marker->name = "MuzzleFlash";
        marker->addressablePath = "prefabs/match/MuzzleFlash";
        marker->OnValidate();
        sim->bulletTrackerID = marker;
        sim->bulletTrackingEnabled = true;
    }
    // The active marker at a point, if any.
    static Entity* MarkerAt(Vector3 point) {
        for (Entity* e : engine::FindObjectsOfType<Entity>(false))
            if (Vector3::Distance(e->transform().position(), point) < 1e-3f) return e;
        return nullptr;
    }
    engine::LineRenderer* Tracer(size_t slot) const { return sim->clientSideTracers.at(slot).get(); }

    ballistics_level::Range range;
    SimulationHandler* sim = nullptr;
    engine::GameObject* muzzle = nullptr;
    NetworkView* mine = nullptr;
    NetworkView* theirs = nullptr;
};

TEST_F(ShotTracersTest, RingsAreBuiltOnceAtStart) {
    ASSERT_EQ(sim->clientSideTracers.size(), 5u);
    ASSERT_EQ(sim->bloodSplatterDecals.size(), 10u);
    for (const auto& tracer : sim->clientSideTracers) {
        ASSERT_TRUE(tracer);
        EXPECT_TRUE(tracer->gameObject().activeSelf());
        EXPECT_EQ(tracer->transform().parent(), &sim->transform());
    }
    for (const auto& decal : sim->bloodSplatterDecals) {
        ASSERT_TRUE(decal);
        EXPECT_TRUE(decal->baseProjector);
    }
    const auto first = sim->clientSideTracers[0];
    sim->BuildVisuals();
    EXPECT_EQ(sim->clientSideTracers[0], first);
}

TEST_F(ShotTracersTest, TheSixthShotReusesTheFirstShotsTracer) {
    for (int i = 0; i < 6; ++i) {
        muzzle->transform().SetPosition({0, static_cast<float>(i), 0});
        Shoot(mine, {1, 0, 0});
    }
    EXPECT_EQ(sim->tracerIterator(), 1);
    // Slot 0 now starts at the sixth shot's muzzle, slot 1 still at the second's.
    EXPECT_FLOAT_EQ(Tracer(0)->GetPosition(0).y, 5.0f);
    EXPECT_FLOAT_EQ(Tracer(1)->GetPosition(0).y, 1.0f);
    // A line-cast shot that hit the first wall ends short of it, back along its direction.
    EXPECT_NEAR(Tracer(0)->GetPosition(1).x, 9.9f - 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Tracer(0)->startWidth, 0.07f);
}

TEST_F(ShotTracersTest, OthersShotsDrawNoTracer) {
    Shoot(theirs, {1, 0, 0});
    EXPECT_EQ(sim->tracerIterator(), 0);
    for (const auto& tracer : sim->clientSideTracers) EXPECT_EQ(tracer->positionCount(), 0);
    EXPECT_EQ(sim->tracerCalls(), 1);
}

TEST_F(ShotTracersTest, AMissStreaksOutwardBetweenTheJitterBounds) {
    sim->maxStartPos = 2;
    sim->maxEndPos = 3;
    for (int i = 0; i < 5; ++i) {
        Shoot(mine, {-1, 0, 0});
        const engine::LineRenderer* tracer = Tracer(static_cast<size_t>(i));
        const float start = tracer->GetPosition(0).x;  // muzzle at x = 0, direction -x
        const float end = tracer->GetPosition(1).x;
        EXPECT_LE(start, -0.01f);
        EXPECT_GE(start, -2.0f);
        EXPECT_LE(end, -2.0f);
        EXPECT_GE(end, -5.0f);
        EXPECT_FLOAT_EQ(tracer->GetPosition(1).y, 1.0f);
    }
}

TEST_F(ShotTracersTest, AShotgunShotDrawsTheWideTracer) {
    Shoot(mine, {1, 0, 0}, true);
    EXPECT_EQ(sim->tracerIterator(), 1);
    EXPECT_FLOAT_EQ(Tracer(0)->startWidth, 0.3f);
}

TEST_F(ShotTracersTest, BulletTrackingMarksTheLastHit) {
    TrackBullets();
    Shoot(mine, {1, 0, 0});
    const Entity* placed = MarkerAt({9.9f, 0, 0});
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->allowPooling());
    EXPECT_LT(Vector3::Distance(placed->transform().forward(), {-1, 0, 0}), 1e-4f);  // along the wall's normal
    EXPECT_EQ(placed->transform().parent(), nullptr);  // the wall is no damage receiver: nothing to follow
}

TEST_F(ShotTracersTest, ALineShotsMarkerFollowsOnlyWhatThatShotHit) {
    TrackBullets();
    range.penetrable[0]->AddComponent<testing_support::RecordingHitable>();  // a damage receiver
    Shoot(mine, {1, 0, 0});
    const Entity* first = MarkerAt({9.9f, 0, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->transform().parent(), &range.penetrable[0]->transform());
    // A later shot into a plain wall has nothing to follow.
    ballistics_level::Wall("BackWall", -10, 0);
    engine::Physics::SyncTransforms();
    Shoot(mine, {-1, 0, 0});
    const Entity* second = MarkerAt({-9.9f, 0, 0});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->transform().parent(), nullptr);
    EXPECT_EQ(sim->colliderTransform(), nullptr);
}

TEST_F(ShotTracersTest, AShotgunShotsMarkerIsLeftUnparented) {
    TrackBullets();
    range.penetrable[0]->AddComponent<testing_support::RecordingHitable>();
    Shoot(mine, {1, 0, 0});
    Entity* marker = MarkerAt({9.9f, 0, 0});
    ASSERT_NE(marker, nullptr);
    ASSERT_EQ(marker->transform().parent(), &range.penetrable[0]->transform());
    marker->gameObject().SetActive(false);  // back to the pool, still under the wall
    PoolingManager::NoteMayBeFree(*marker);
    ProjectileBody pellets = Body({1, 0, 0});
    pellets.maxPenetrationSteps = 1;  // the sphere meets the receiving wall
    sim->Execute(mine, pellets, false, true, 0.1f);
    Frames(4);
    ASSERT_TRUE(marker->gameObject().activeSelf());  // the pool handed the same marker out again
    EXPECT_EQ(marker->transform().parent(), nullptr);
}

TEST_F(ShotTracersTest, RegionalTintOfTheDecalMaterials) {
    const Color normal{1, 0, 0, 1};
    const Color censored{0, 1, 0, 1};
    for (const testing_support::RegionalCase& c : testing_support::kRegionalCases) {
        SCOPED_TRACE(c.name);
        engine::DestroyImmediate(&sim->gameObject());
        engine::Application::SetSystemLanguage(c.language);
        sim = SimulationHandler::Current();
        ASSERT_NE(sim, nullptr);
        sim->regionalVariant = c.regionalVariant;
        sim->debugLocalization = c.debugLocalization;
        sim->normalColor = normal;
        sim->censoredColor = censored;
        sim->BuildVisuals();
        ASSERT_EQ(sim->decalMaterials.size(), 2u);
        for (const auto& material : sim->decalMaterials) {
            ASSERT_TRUE(material);
            EXPECT_EQ(material->HasProperty("_BaseColor"), c.censored);
            EXPECT_EQ(material->HasProperty("_MultiplyColor"), !c.censored);
            if (c.censored) EXPECT_EQ(material->GetColor("_BaseColor"), censored);
            else EXPECT_EQ(material->GetColor("_MultiplyColor"), normal);
        }
    }
}

TEST_F(ShotTracersTest, ASplatterPlacesTheNextDecalBehindTheHit) {
    // A flesh hit at x = 5 shot along +x: the first wall (x = 10) is 4.9 behind it.
    sim->BloodSplatterEffect({5, 0, 0}, {1, 0, 0});
    Frames(14);  // not yet a quarter second
    EXPECT_EQ(sim->bloodSplatterDecalIndex, 0);
    Frames(2);
    ASSERT_EQ(sim->bloodSplatterDecalIndex, 1);  // the first splatter uses slot 1
    const BloodDecalEntity* decal = sim->bloodSplatterDecals[1].get();
    EXPECT_NEAR(decal->transform().position().x, 9.9f, 1e-4f);
    const auto& material = decal->baseProjector->material;
    ASSERT_TRUE(material);
    EXPECT_TRUE(material == sim->decalMaterials[0] || material == sim->decalMaterials[1]);
    EXPECT_FALSE(sim->bloodSplatterDecals[2]->baseProjector->material);
}

TEST_F(ShotTracersTest, ASplatterThatFindsNothingLeavesNoDecal) {
    // Open space behind the hit (along -x) within the ray's 15.
    sim->BloodSplatterEffect({5, 0, 0}, {-1, 0, 0});
    Frames(30);
    EXPECT_EQ(sim->bloodSplatterDecalIndex, 0);
    for (const auto& decal : sim->bloodSplatterDecals) EXPECT_FALSE(decal->baseProjector->material);
    // A surface beyond the ray's reach is nothing too.
    sim->BloodSplatterEffect({-10, 0, 0}, {1, 0, 0});  // the first wall is 19.9 away
    Frames(30);
    EXPECT_EQ(sim->bloodSplatterDecalIndex, 0);
}

TEST_F(ShotTracersTest, TheDecalRingWrapsAfterTen) {
    for (int i = 0; i < 10; ++i) {
        sim->BloodSplatterEffect({5, 0, 0}, {1, 0, 0});
        Frames(16);
    }
    EXPECT_EQ(sim->bloodSplatterDecalIndex, 0);  // slots 1..9, then 0
    EXPECT_TRUE(sim->bloodSplatterDecals[0]->baseProjector->material);
}

}  // namespace

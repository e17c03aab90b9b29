/*
 * Places boxes in the physics world, evaluates one hit sphere against them and checks the damage
 * they take, the material handed back and the impact shown. The fixture registers a recording
 * impact spawner as the service and creates a single sphere that the cases of a test share. Its
 * Evaluate helper switches that sphere on again before each call, since an evaluation leaves the
 * object inactive. Boxes stay in the world during a test, so loops that add one per case move on
 * by 10 along x to keep the cases apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/services/ballistics_services.hpp"
#include "core/services/hit_services.hpp"
#include "engine/curve.hpp"
#include "engine/physics.hpp"
#include "engine/services.hpp"
#include "net/replication/networked_collider.hpp"
#include "player/hit_sphere.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_impacts.hpp"
#include "support/recording_hitable.hpp"

using namespace quelmark;
using quelmark::player::HitSphere;
using engine::Vector3;
using quelmark::testing::RecordingImpacts;

namespace {

// A damageable part that records its local decreases.
class CountingHitable : public engine::Component, public IHitable {
public:
    struct Decrease {
        float damage;
        TypeOfHit type;
    };
    std::vector<Decrease> decreases;
    // The event overloads stay empty, so decreases holds just the hits applied through the local
    // call.
    void DecreaseHealth(const DecreaseHealthEvent&) override {}
    void AddHealth(const AddHealthEvent&) override {}
    void DecreaseHealth(float baseDamage, TypeOfHit typeOfHit) override { decreases.push_back({baseDamage, typeOfHit}); }
};

class HitSphereTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        impactsToken = engine::RegisterService<IBulletImpactSpawner>(static_cast<IBulletImpactSpawner*>(&spawner));
        sphere = engine::GameObject::Create("sphere")->AddComponent<HitSphere>();
    }
    void TearDown() override {
        // The service was registered with a raw pointer to the spawner member, so the token is
        // dropped before the base fixture tears the engine down.
        impactsToken = {};
        EngineTest::TearDown();
    }
    // A unit cube centred on the given point: placed at z = 5, its front face is at z = 4.5, which
    // decides how far a sphere in front of it must reach.
    static engine::GameObject* Box(Vector3 at, bool trigger = false) {
        auto* go = engine::GameObject::Create("box");
        go->transform().SetPosition(at);
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->SetSize({1, 1, 1});
        box->SetIsTrigger(trigger);
        return go;
    }
    static testing_support::RecordingHitable* Breakable(Vector3 at, bool disableExtraMelee) {
        auto* go = Box(at);
        go->SetTag("Breakable");
        auto* surface = go->AddComponent<testing_support::RecordingHitable>();
        surface->disableExtraMelee = disableExtraMelee;
        return surface;
    }
    // A damageable part behind a networked collider of that material.
    static CountingHitable* Part(Vector3 at, ImpactMaterial material) {
        auto* go = Box(at);
        // The damageable goes on before the networked collider, which links to it when added; in
        // the opposite order its hitable stays null.
        auto* hitable = go->AddComponent<CountingHitable>();
        auto* part = go->AddComponent<NetworkedCollider>();
        part->isLocal = true;
        part->material = material;
        return hitable;
    }
    ImpactMaterial Evaluate(Vector3 at, float radius, TypeOfHit type, bool allowSound, float damage = 40) {
        sphere->gameObject().SetActive(true);
        sphere->SetPosition(at);
        sphere->radius = radius;
        // No test expects METAL, so a matching result shows that Evaluate wrote the material.
        ImpactMaterial mat = ImpactMaterial::METAL;
        sphere->Evaluate(damage, {0, 0, -1}, mat, type, allowSound);
        return mat;
    }

    RecordingImpacts spawner;
    engine::ServiceToken impactsToken;
    HitSphere* sphere = nullptr;
};

TEST_F(HitSphereTest, ABreakableSurfaceTakesShardDamageByHitKind) {
    struct Impact {
        bool multi;
        float distance;
    };
    struct Case {
        const char* what;
        TypeOfHit type;
        bool disableExtraMelee;
        std::vector<Impact> impacts;
    };
    const float radius = 0.4f;
    // With extra shards a knife makes one multi-shard impact at 0.05, a shotgun one at the
    // sphere's radius (0.4) and melee one at 0.2, the last two followed by a plain impact. A
    // surface that disables the extras gets the plain one alone, as does a shot even when they are
    // allowed.
    const std::vector<Case> cases = {
        {"knife with extra shards", TypeOfHit::Knife, false, {{true, 0.05f}}},
        {"knife without", TypeOfHit::Knife, true, {{false, 0}}},
        {"shotgun with extra shards", TypeOfHit::Shotgun, false, {{true, radius}, {false, 0}}},
        {"shotgun without", TypeOfHit::Shotgun, true, {{false, 0}}},
        {"melee with extra shards", TypeOfHit::Melee, false, {{true, 0.2f}, {false, 0}}},
        {"melee without", TypeOfHit::Melee, true, {{false, 0}}},
        {"shot", TypeOfHit::Shot, false, {{false, 0}}},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spawner.impacts.clear();
        testing_support::RecordingHitable* surface = Breakable({x, 0, 5}, c.disableExtraMelee);
        const Vector3 at{x, 0, 4.6f};
        EXPECT_EQ(Evaluate(at, radius, c.type, true, 25), ImpactMaterial::CONCRETE);
        ASSERT_EQ(surface->impacts.size(), c.impacts.size());
        for (size_t i = 0; i < c.impacts.size(); ++i) {
            EXPECT_EQ(surface->impacts[i].multiShard, c.impacts[i].multi) << i;
            if (c.impacts[i].multi) {
                EXPECT_FLOAT_EQ(surface->impacts[i].distance, c.impacts[i].distance) << i;
            }
            EXPECT_EQ(surface->impacts[i].damage, 25) << i;
            EXPECT_TRUE(surface->impacts[i].allowSound) << i;
            EXPECT_LT(Vector3::Distance(surface->impacts[i].position, at), 1e-4f) << i;
        }
        // One impact is shown per evaluation, even where the surface took two.
        ASSERT_EQ(spawner.impacts.size(), 1u);
        EXPECT_EQ(spawner.impacts[0].type, c.type);
        EXPECT_TRUE(spawner.impacts[0].breakable);
        EXPECT_FALSE(sphere->gameObject().activeSelf());
        EXPECT_EQ(sphere->typeOfHit, c.type);
        x += 10;
    }
}

TEST_F(HitSphereTest, TwoDamageablesBothTakeTheFullDamageAsShotsAndTheFirstGivesTheMaterial) {
    CountingHitable* nearer = Part({0, 0, 5}, ImpactMaterial::MEAT);
    CountingHitable* farther = Part({0.9f, 0, 5}, ImpactMaterial::WOOD);
    // The sphere overlaps both boxes. The first box's face is 0.05 away; the second begins at x =
    // 0.4, so it is about 0.21 away (0.2 across, 0.05 deep), still within the radius of 0.3.
    EXPECT_EQ(Evaluate({0.2f, 0, 4.45f}, 0.3f, TypeOfHit::Shotgun, true), ImpactMaterial::MEAT);
    ASSERT_EQ(nearer->decreases.size(), 1u);
    ASSERT_EQ(farther->decreases.size(), 1u);
    for (const CountingHitable* h : {nearer, farther}) {
        EXPECT_EQ(h->decreases[0].damage, 40);
        // Damageables get Shot though the sphere was called with Shotgun, and the 40 is not split
        // between them.
        EXPECT_EQ(h->decreases[0].type, TypeOfHit::Shot);
    }
    // The impact keeps the shotgun's kind, on flesh and not breakable.
    ASSERT_EQ(spawner.impacts.size(), 1u);
    EXPECT_EQ(spawner.impacts[0].type, TypeOfHit::Shotgun);
    EXPECT_EQ(spawner.impacts[0].material, ImpactMaterial::MEAT);
    EXPECT_FALSE(spawner.impacts[0].breakable);
}

// A shipped hit box has no health of its own: it still counts as the damageable and gives its
// material (a hit player replays as flesh, not concrete).
TEST_F(HitSphereTest, AHitBoxWithoutADamageablePartStillGivesItsMaterial) {
    struct Case {
        const char* what;
        bool laterDamageable;  // a damageable part added after the networked collider linked
    };
    const Case cases[] = {{"no damageable part at all", false}, {"damageable part added later", true}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spawner.impacts.clear();
        auto* go = Box({x, 0, 5});
        auto* part = go->AddComponent<NetworkedCollider>();  // flesh by default
        CountingHitable* later = c.laterDamageable ? go->AddComponent<CountingHitable>() : nullptr;
        // Null in both cases: the collider linked before the later part existed, and adding that
        // part does not fill the link in. The hit on it below therefore cannot depend on this
        // pointer being set beforehand.
        ASSERT_EQ(part->hitable, nullptr);
        EXPECT_EQ(Evaluate({x, 0, 4.45f}, 0.3f, TypeOfHit::Shot, true), ImpactMaterial::MEAT);
        if (later) {
            ASSERT_EQ(later->decreases.size(), 1u);
            EXPECT_EQ(later->decreases[0].damage, 40);
        }
        ASSERT_EQ(spawner.impacts.size(), 1u);
        EXPECT_EQ(spawner.impacts[0].material, ImpactMaterial::MEAT);
        x += 10;
    }
}

// The flag also holds back the visible impact, but damage and material do not depend on it.
TEST_F(HitSphereTest, WithoutSoundTheDamageStaysAndNoImpactIsShown) {
    CountingHitable* part = Part({0, 0, 5}, ImpactMaterial::WOOD);
    EXPECT_EQ(Evaluate({0, 0, 4.5f}, 0.3f, TypeOfHit::Shot, false), ImpactMaterial::WOOD);
    EXPECT_EQ(part->decreases.size(), 1u);
    EXPECT_TRUE(spawner.impacts.empty());
}

TEST_F(HitSphereTest, AnEmptySphereSpawnsNothingAndTriggersAreNotSeen) {
    auto* trigger = Box({0, 0, 5}, true);
    auto* inTrigger = trigger->AddComponent<CountingHitable>();
    // Finding nothing gives CONCRETE, the same as a breakable surface, so the empty lists below
    // are what tells a miss from a hit.
    EXPECT_EQ(Evaluate({0, 0, 4.6f}, 0.3f, TypeOfHit::Shot, true), ImpactMaterial::CONCRETE);
    EXPECT_TRUE(inTrigger->decreases.empty());
    EXPECT_TRUE(spawner.impacts.empty());
    EXPECT_FALSE(sphere->gameObject().activeSelf());
}

TEST_F(HitSphereTest, AnUnusableRadiusOverlapsNothingWarnsOnceAndGoesBack) {
    CountingHitable* part = Part({0, 0, 5}, ImpactMaterial::WOOD);
    const float cases[] = {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
    for (float radius : cases) {
        SCOPED_TRACE(radius);
        log.Clear();
        // The centre at z = 4.6 is inside the box, whose front face is at 4.5, so even a tiny
        // overlap would have hit the part.
        EXPECT_EQ(Evaluate({0, 0, 4.6f}, radius, TypeOfHit::Shot, true), ImpactMaterial::CONCRETE);
        EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
        EXPECT_TRUE(log.ContainsSubstring("unusable radius"));
        EXPECT_FALSE(sphere->gameObject().activeSelf());
    }
    EXPECT_TRUE(part->decreases.empty());
    EXPECT_TRUE(spawner.impacts.empty());
}

TEST_F(HitSphereTest, TheCurveFormScalesTheDamageByDistanceFromTheStart) {
    auto* close = Box({1, 0, 0})->AddComponent<CountingHitable>();
    auto* far = Box({2, 0, 0})->AddComponent<CountingHitable>();
    auto* outside = Box({9, 0, 0})->AddComponent<CountingHitable>();
    // With radius 1 the sphere covers x 0.5 to 2.5, reaching the first two boxes and ending well
    // short of the third, which begins at 8.5.
    sphere->SetPosition({1.5f, 0, 0});
    sphere->radius = 1;
    // The curve falls from 1 at distance 0 to 0 at distance 4. From the start at x = 0 the box at
    // 1 takes 100 * 0.75 = 75 and the one at 2 takes 100 * 0.5 = 50. Measured from the sphere's
    // centre at 1.5 the two would be equal.
    sphere->Evaluate(engine::AnimationCurve::Linear(0, 1, 4, 0), 100, {0, 0, 0}, TypeOfHit::Knife);
    ASSERT_EQ(close->decreases.size(), 1u);
    ASSERT_EQ(far->decreases.size(), 1u);
    EXPECT_NEAR(close->decreases[0].damage, 75, 1e-3);
    EXPECT_NEAR(far->decreases[0].damage, 50, 1e-3);
    // This form passes the given hit kind on, where the other one reports Shot.
    EXPECT_EQ(close->decreases[0].type, TypeOfHit::Knife);
    EXPECT_TRUE(outside->decreases.empty());
    EXPECT_EQ(sphere->typeOfHit, TypeOfHit::Knife);
    EXPECT_FALSE(sphere->gameObject().activeSelf());
    EXPECT_TRUE(spawner.impacts.empty());
}

}  // namespace

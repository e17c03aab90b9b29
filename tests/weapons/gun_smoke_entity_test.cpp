// The muzzle smoke a gun feeds with every shot: its opacity gathers per shot, never fades in a
// frame with a shot, and once firing stops decays and stops by itself.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gameobject.hpp"
#include "engine/particles.hpp"
#include "support/engine_fixture.hpp"
#include "weapons/gun_smoke_entity.hpp"

namespace {

using quelmark::weapons::GunSmokeEntity;

class GunSmokeEntityTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto* go = engine::GameObject::Create("Smoke");
        go->SetActive(false);
        particles = go->AddComponent<engine::ParticleSystem>();
        particles->main.playOnAwake = false;
        particles->emission.rateOverTime = 0;  // no live particles: a stop ends the play at once
        particles->main.startColor = engine::Color{0.5f, 0.5f, 0.5f, 0.9f};
        smoke = go->AddComponent<GunSmokeEntity>();
        smoke->gunSmokeParticle = particles;
        go->SetActive(true);
    }
    float Alpha() const { return particles->main.startColor.color().a; }

    engine::ParticleSystem* particles = nullptr;
    GunSmokeEntity* smoke = nullptr;
};

TEST_F(GunSmokeEntityTest, EnablingKeepsTheColourAndClearsTheOpacity) {
    const engine::Color c = particles->main.startColor.color();
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 0.0f);
    EXPECT_FALSE(particles->isPlaying());
}

TEST_F(GunSmokeEntityTest, TenShotsThenTheFadeAndTheStop) {
    for (int i = 0; i < 10; ++i) {
        smoke->PlayParticle();
        Frames(1);  // a shot in every frame: no fading
    }
    EXPECT_NEAR(Alpha(), 0.35f, 1e-5f);
    EXPECT_TRUE(particles->isPlaying());

    // Firing stops: each frame takes dt x fadeOutMultiplier of what is left.
    Frames(1);
    EXPECT_NEAR(Alpha(), 0.35f * (1 - 1.0f / 60), 1e-5f);
    float previous = Alpha();
    int frames = 1;
    while (particles->isPlaying() && frames < 1000) {
        Frames(1);
        ++frames;
        EXPECT_LT(Alpha(), previous);
        previous = Alpha();
    }
    EXPECT_FALSE(particles->isPlaying());
    EXPECT_LT(Alpha(), 0.0035f);
    // It stops in the first frame below a tenth of one shot: ln(0.0035 / 0.35) / ln(59/60).
    const int expected = static_cast<int>(std::ceil(std::log(0.01) / std::log(59.0 / 60.0)));
    EXPECT_NEAR(frames, expected, 1);
    // Stopped smoke does not fade any further.
    const float stopped = Alpha();
    Frames(5);
    EXPECT_FLOAT_EQ(Alpha(), stopped);
}

TEST_F(GunSmokeEntityTest, AShotGathersWithoutACap) {
    smoke->maxAlpha = 0.1f;  // a designer value only
    for (int i = 0; i < 40; ++i) {
        smoke->PlayParticle();
        Frames(1);
    }
    EXPECT_NEAR(Alpha(), 40 * 0.035f, 1e-4f);
}

TEST_F(GunSmokeEntityTest, SmokeWithoutParticlesIsHarmless) {
    smoke->gunSmokeParticle = nullptr;
    smoke->PlayParticle();
    Frames(2);
}

}  // namespace

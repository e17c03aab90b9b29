/*
 * Steps particle systems through whole frames and compares live counts, play states and particle
 * values with numbers worked out by hand. The tests get a system from `System`, change further
 * settings if they need to, then advance it with `Run` or add particles directly with `Emit`. A
 * system is already playing when it is returned, so settings must be in place before the first
 * `Run` to count from the first frame.
 */
#include <gtest/gtest.h>

#include "engine/particles.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;

namespace {

// Frames of 1/8 s, so rates and lifetimes come out exact.
constexpr double kDt = 0.125;

class ParticlesTest : public testing_support::EngineTest {
protected:
    // Loops by default, so emission goes on until stopped. With kDt, a rate of 8 gives 8 * 0.125 =
    // 1 particle a frame and a lifetime of 1 spans 8 frames; a rate of 0 leaves only bursts and
    // Emit as sources.
    ParticleSystem* System(float rate, float lifetime, bool loop = true) {
        auto* ps = GameObject::Create("P")->AddComponent<ParticleSystem>();
        ps->main.startLifetime = lifetime;
        ps->main.loop = loop;
        ps->emission.rateOverTime = rate;
        return ps;
    }
    void Run(int frames) { Frames(frames, kDt); }
};

TEST_F(ParticlesTest, RateOverTimeCountsWithLifetime) {
    ParticleSystem* ps = System(8, 1);
    EXPECT_TRUE(ps->isPlaying());  // plays on awake
    std::vector<int> counts;
    for (int i = 0; i < 12; ++i) {
        Run(1);
        counts.push_back(ps->particleCount());
    }
    // One particle a frame; each lives 8 frames.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8}));
}

TEST_F(ParticlesTest, BurstsAndTheEndOfANonLoopingSystem) {
    ParticleSystem* ps = System(0, 0.5f, false);
    ps->main.duration = 1;
    // An entry gives start time, count, cycles and interval: 30 at once, then 5 at 0.25 and 5 more
    // at 0.5. With a lifetime of 0.5 s the 30 are gone when the last five arrive, which leaves 10.
    ps->emission.bursts = {{0.0f, 30, 1, 0.01f}, {0.25f, 5, 2, 0.25f}};
    Run(1);
    EXPECT_EQ(ps->particleCount(), 30);
    Run(2);  // t = 0.25: the second burst's first cycle
    EXPECT_EQ(ps->particleCount(), 35);
    Run(2);  // t = 0.5: its second cycle; the first burst has died
    EXPECT_EQ(ps->particleCount(), 10);
    // These frames pass both the 1 s duration and the last burst's death, after which the system
    // has stopped by itself.
    Run(6);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticlesTest, MaximumCountLimitsEveryEmission) {
    struct Case {
        int max;
        int expected;
    } cases[] = {{20, 20}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) {
        // Uncapped, 80 * 0.125 = 10 a frame would give 40 after four frames, and a 5 s life lets
        // none die, so the cap alone sets the count. A negative cap acts as 0.
        ParticleSystem* ps = System(80, 5);
        ps->main.maxParticles = c.max;
        Run(4);
        EXPECT_EQ(ps->particleCount(), c.expected) << c.max;
        ps->Emit(50);
        EXPECT_EQ(ps->particleCount(), c.expected) << c.max;
    }
}

TEST_F(ParticlesTest, EmitAtAPosition) {
    for (auto space : {ParticleSystemSimulationSpace::World, ParticleSystemSimulationSpace::Local}) {
        ParticleSystem* ps = System(0, 2);
        ps->transform().SetPosition({10, 0, 0});
        ps->main.simulationSpace = space;
        ps->main.startSpeed = 0;
        ParticleSystem::EmitParams p;
        p.hasPosition = true;
        p.position = {1, 2, 3};
        p.hasStartColor = true;
        p.startColor = Color::red();
        ps->Emit(p, 2);
        ASSERT_EQ(ps->particleCount(), 2);
        std::vector<Particle> got(5);
        ASSERT_EQ(ps->GetParticles(got), 2);
        // A given position is stored as it is in either space; the emitter's offset of 10 isn't
        // added.
        EXPECT_EQ(got[0].position, (Vector3{1, 2, 3}));
        EXPECT_EQ(got[1].color, Color::red());
        // Plain Emit uses the shape around the emitter.
        ps->shape.enabled = false;
        ps->Emit(1);
        ps->GetParticles(got);
        const Vector3 origin = space == ParticleSystemSimulationSpace::World ? Vector3{10, 0, 0} : Vector3{};
        EXPECT_EQ(got[2].position, origin);
    }
}

TEST_F(ParticlesTest, StopLetsParticlesDieClearRemovesThem) {
    ParticleSystem* ps = System(8, 1);
    Run(4);
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    // Still playing while particles live, though emission has ended.
    EXPECT_TRUE(ps->isPlaying());
    Run(1);
    EXPECT_EQ(ps->particleCount(), 4);  // none new, none old enough to die
    Run(8);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());

    ps->Play();
    Run(3);
    EXPECT_EQ(ps->particleCount(), 3);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    Run(1);
    EXPECT_EQ(ps->particleCount(), 1);  // still emitting
    ps->Stop(true, true);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());
    // Particles emitted by hand into the stopped system age and die; nothing more is emitted.
    ps->Emit(3);
    Run(1);
    EXPECT_EQ(ps->particleCount(), 3);
    Run(8);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticlesTest, TwoRunsWithTheSameSeedAreEqual) {
    auto run = [this](uint32_t seed) {
        ParticleSystem* ps = System(16, 1);
        // The system plays as soon as it is created, so it is stopped before the seed and ranges
        // are set; Play then starts with them in place.
        ps->Stop(false, true);
        ps->randomSeed = seed;
        ps->main.startSpeed = MinMaxFloat(1, 5);
        ps->main.startSize = MinMaxFloat(0.1f, 0.5f);
        ps->main.startRotation = MinMaxFloat(0, 360);
        ps->main.startColor = MinMaxColor(Color::red(), Color::blue());
        ps->shape.shapeType = ParticleSystemShapeType::Sphere;
        ps->Play();
        Run(6);
        return ps->particles();
    };
    auto a = run(7), b = run(7), c = run(8);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].size, b[i].size);
        EXPECT_EQ(a[i].rotation, b[i].rotation);
        EXPECT_EQ(a[i].color, b[i].color);
        differs = differs || !(a[i].position == c[i].position);
    }
    EXPECT_TRUE(differs);
}

TEST_F(ParticlesTest, StartColourChangedAtRunTimeReachesNewParticles) {
    ParticleSystem* ps = System(8, 5);
    ps->main.startColor = Color::white();
    Run(1);
    Color smoke = Color::white();
    smoke.a = 0.3f;
    ps->main.startColor = smoke;
    Run(1);
    std::vector<Particle> got(2);
    // Colour is fixed at emission: one particle comes from each frame, oldest first, and the 5 s
    // life keeps both.
    ASSERT_EQ(ps->GetParticles(got), 2);
    EXPECT_EQ(got[0].color, Color::white());
    EXPECT_EQ(got[1].color, smoke);
}

TEST_F(ParticlesTest, GravityAndOverLifetimeModules) {
    ParticleSystem* ps = System(0, 2);
    ps->main.startSpeed = 0;
    ps->main.gravityModifier = 1;
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->shape.enabled = false;
    ps->colorOverLifetime = {true, Color::white(), Color::clear()};
    ps->sizeOverLifetime = {true, 1.0f, 0.0f};
    ps->main.startSize = 2;
    ps->Emit(1);
    Run(8);  // one second of a two-second life
    const Particle& p = ps->particles()[0];
    EXPECT_NEAR(p.velocity.y, -9.81f, 0.01f);
    // Exact free fall gives -4.905 after 1 s, but eight discrete steps land near -4.29 or -5.52,
    // depending on whether position or velocity is updated first, so the bound is loose.
    EXPECT_LT(p.position.y, -4.0f);
    // At half the life the size factor is 0.5 on a start size of 2, and alpha is midway from 1 to
    // 0.
    EXPECT_NEAR(p.size, 1.0f, 1e-4f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-4f);
}

}  // namespace

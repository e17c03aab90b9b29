#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics.hpp"
#include "engine/physics_helpers.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;
using namespace physics_test;

namespace {

class PhysicsMotionTest : public testing_support::EngineTest {
protected:
    void Steps(int n) { Frames(n, 0.02); }

    BoxCollider* Floor() { return Box("floor", {0, -0.5f, 0}, {40, 1, 40}); }

    CharacterController* Mover(Vector3 feet) {
        auto* cc = Place("mover", feet)->AddComponent<CharacterController>();
        cc->SetCenter({0, 1, 0});  // 2 m tall, feet at the object's position
        return cc;
    }

    // Walks the mover in steps of `step` with a little downward pull, like gravity would.
    uint32_t Walk(CharacterController* cc, Vector3 step, int frames) {
        uint32_t all = 0;
        for (int i = 0; i < frames; ++i) {
            all |= cc->Move(step + Vector3{0, -0.05f, 0});
            Frames(1, 0.02);
        }
        return all;
    }
};

// Wedge: a box turned about z so that its top face rises along +x at `degrees`.
BoxCollider* Ramp(float degrees, float x) {
    auto* b = Box("ramp", {x, 0, 0}, {10, 1, 6});
    b->transform().SetRotation(Quaternion::Euler(0, 0, degrees));
    return b;
}

}  // namespace

TEST_F(PhysicsMotionTest, BodyComesExactlyToRest) {
    Floor();
    auto* ball = Ball("ball", {0, 3, 0});
    auto* rb = ball->gameObject().AddComponent<Rigidbody>();
    EXPECT_EQ(rb->mass(), 1.0f);
    Steps(10);
    EXPECT_LT(rb->velocity().y, -1.0f);
    EXPECT_FALSE(rb->IsSleeping());
    Steps(400);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rb->velocity().x, 0.0f);
    EXPECT_EQ(rb->velocity().y, 0.0f);
    EXPECT_EQ(rb->velocity().z, 0.0f);
    EXPECT_EQ(rb->angularVelocity().sqrMagnitude(), 0.0f);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
    // A push wakes it.
    rb->AddForce({0, 5, 0}, ForceMode::VelocityChange);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_NEAR(rb->velocity().y, 5.0f, 1e-4f);
}

TEST_F(PhysicsMotionTest, ForcesImpulsesGravityAndKinematicBodies) {
    auto* ball = Ball("ball", {0, 10, 0});
    auto* rb = ball->gameObject().AddComponent<Rigidbody>();
    rb->SetMass(2);
    rb->SetUseGravity(false);
    rb->AddForce({4, 0, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-5f);
    rb->AddForce({0, 0, 1}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-5f);
    Steps(50);  // one second, no gravity
    EXPECT_NEAR(ball->transform().position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(ball->transform().position().y, 10.0f, 1e-4f);
    // A continuous force of m*a for one second adds a to the speed.
    rb->SetVelocity({0, 0, 0});
    for (int i = 0; i < 50; ++i) {
        rb->AddForce({0, 6, 0});
        Steps(1);
    }
    EXPECT_NEAR(rb->velocity().y, 3.0f, 1e-3f);

    rb->SetVelocity({0, 0, 0});
    rb->SetUseGravity(true);
    Steps(50);
    EXPECT_NEAR(rb->velocity().y, -9.81f, 0.01f);

    rb->SetIsKinematic(true);
    Vector3 at = ball->transform().position();
    Steps(10);
    EXPECT_EQ(ball->transform().position(), at);
    rb->AddForce({100, 0, 0}, ForceMode::VelocityChange);
    Steps(10);
    EXPECT_EQ(ball->transform().position(), at);
}

TEST_F(PhysicsMotionTest, ExplosionForceFallsOffAndLifts) {
    struct Case {
        Vector3 at;
        float upwards;
        Vector3 expected;
    } cases[] = {
        {{3, 0, 0}, 0, {5, 0, 0}},  // half way to the radius: half strength
        {{0, 0, 9}, 0, {0, 0, 0}},  // outside the radius
        {{3, 0, 0}, 3, {5 * 0.70710678f, 5 * 0.70710678f, 0}},
    };
    for (const auto& c : cases) {
        auto* ball = Ball("ball", c.at);
        auto* rb = ball->gameObject().AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->AddExplosionForce(10, {0, 0, 0}, 6, c.upwards, ForceMode::VelocityChange);
        EXPECT_NEAR(rb->velocity().x, c.expected.x, 1e-4f);
        EXPECT_NEAR(rb->velocity().y, c.expected.y, 1e-4f);
        EXPECT_NEAR(rb->velocity().z, c.expected.z, 1e-4f);
        DestroyImmediate(&ball->gameObject());
    }
}

TEST_F(PhysicsMotionTest, SameSceneGivesTheSameResult) {
    auto run = [this] {
        Runtime::Reset();
        Floor();
        std::vector<Transform*> crates;
        for (int i = 0; i < 12; ++i) {
            auto* b = Box("crate", {0.3f * float(i % 3), 1.0f + 1.1f * float(i), 0.2f * float(i % 2)});
            b->gameObject().AddComponent<Rigidbody>();
            crates.push_back(&b->transform());
        }
        Steps(150);
        std::vector<float> out;
        for (Transform* t : crates) {
            Vector3 p = t->position();
            Quaternion q = t->rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return out;
    };
    auto a = run();
    auto b = run();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
}

TEST_F(PhysicsMotionTest, MoverSlidesAlongAWall) {
    Floor();
    Box("wall", {1.5f, 1, 0}, {1, 2, 20});  // face at x = 1
    auto* cc = Mover({0, 0.01f, 0});
    std::vector<ControllerColliderHit> hits;
    cc->onColliderHit = [&](const ControllerColliderHit& h) { hits.push_back(h); };
    uint32_t flags = Walk(cc, {0.1f, 0, 0.1f}, 30);
    Vector3 p = cc->transform().position();
    EXPECT_TRUE(flags & CollisionFlagsSides);
    EXPECT_LE(p.x, 0.5f + 1e-3f);
    EXPECT_GT(p.x, 0.45f);
    EXPECT_GT(p.z, 2.5f);  // kept moving along the wall
    EXPECT_NEAR(p.y, 0.0f, 0.02f);
    EXPECT_TRUE(cc->isGrounded());
    bool sawWall = false;
    for (auto& h : hits) sawWall |= h.gameObject && h.gameObject->GetName() == "wall";
    EXPECT_TRUE(sawWall);
    // Last velocity: the sliding part of the last step per second.
    EXPECT_NEAR(cc->velocity().z, 0.1f / 0.02f, 0.05f);
}

// A hit hook that moves the controller again gets that move's own contacts reported to it,
// and the outer move's contacts are all still reported, none twice.
TEST_F(PhysicsMotionTest, AHookMovingTheControllerAgainKeepsEachMovesContacts) {
    Floor();
    Box("wall", {1.5f, 1, 0}, {1, 2, 20});
    auto* cc = Mover({0.45f, 0.01f, 0});
    int depth = 0, outer = 0, inner = 0;
    cc->onColliderHit = [&](const ControllerColliderHit& h) {
        if (depth == 0) {
            ++outer;
            if (h.gameObject && h.gameObject->GetName() == "wall") {
                ++depth;
                cc->Move({0, -0.05f, 0});  // only the floor below
                --depth;
            }
        } else {
            ++inner;
            EXPECT_EQ(h.gameObject ? h.gameObject->GetName() : std::string(), "floor");
        }
    };
    cc->Move({0.2f, -0.05f, 0});
    EXPECT_EQ(outer, 2) << "the wall, then the floor";
    EXPECT_EQ(inner, 1);
}

TEST_F(PhysicsMotionTest, MoverClimbsLowStepsOnly) {
    struct Case {
        float stepHeight;
        bool climbs;
    } cases[] = {{0.3f, true}, {0.2f, true}, {0.45f, false}};
    for (const auto& c : cases) {
        Runtime::Reset();
        Floor();
        Box("step", {3, c.stepHeight / 2, 0}, {2, c.stepHeight, 4});  // front face at x = 2
        auto* cc = Mover({0, 0.01f, 0});
        Walk(cc, {0.05f, 0, 0}, 60);
        Vector3 p = cc->transform().position();
        if (c.climbs) {
            EXPECT_GT(p.x, 2.5f) << c.stepHeight;
            EXPECT_NEAR(p.y, c.stepHeight, 0.03f) << c.stepHeight;
        } else {
            EXPECT_LT(p.x, 1.55f) << c.stepHeight;
            EXPECT_NEAR(p.y, 0.0f, 0.03f) << c.stepHeight;
        }
        EXPECT_TRUE(cc->isGrounded()) << c.stepHeight;
    }
}

TEST_F(PhysicsMotionTest, MoverWalksUpGentleSlopesAndStopsAtSteepOnes) {
    struct Case {
        float degrees;
        bool climbs;
    } cases[] = {{30, true}, {60, false}};
    for (const auto& c : cases) {
        Runtime::Reset();
        Floor();
        Ramp(c.degrees, 3);  // the slope meets the floor at x = 2 (30 degrees) or 2.4 (60)
        auto* cc = Mover({0, 0.01f, 0});
        Walk(cc, {0.05f, 0, 0}, 120);
        Vector3 p = cc->transform().position();
        if (c.climbs) {
            EXPECT_GT(p.y, 0.8f) << c.degrees;
        } else {
            EXPECT_LT(p.y, 0.35f) << c.degrees;
        }
        float stoppedAt = p.x;
        Walk(cc, {0.05f, 0, 0}, 40);
        if (!c.climbs) {
            EXPECT_NEAR(cc->transform().position().x, stoppedAt, 0.02f) << c.degrees;
        }
    }
}

TEST_F(PhysicsMotionTest, MoverFallsOntoTheFloorTeleportsAndRaisesTriggers) {
    Floor();
    auto* cc = Mover({0, 2, 0});
    std::vector<std::string> events;
    cc->gameObject().AddComponent<EventLog>(&events);
    EXPECT_EQ(cc->Move({0, -1, 0}), 0u);
    EXPECT_NEAR(cc->transform().position().y, 1.0f, 1e-4f);
    EXPECT_EQ(cc->Move({0, -5, 0}), uint32_t(CollisionFlagsBelow));
    EXPECT_NEAR(cc->transform().position().y, cc->skinWidth(), 2e-3f);
    // Writing the transform teleports it.
    cc->transform().SetPosition({10, 0.01f, 10});
    cc->Move({0.1f, -0.05f, 0});
    EXPECT_NEAR(cc->transform().position().x, 10.1f, 1e-3f);
    EXPECT_NEAR(cc->transform().position().z, 10.0f, 1e-3f);
    // Ceilings stop it and report Above.
    Box("ceiling", {10, 3, 10}, {4, 1, 4});  // underside at 2.5
    EXPECT_TRUE(cc->Move({0, 1, 0}) & CollisionFlagsAbove);
    EXPECT_LT(cc->transform().position().y, 0.51f);
    // Walking into a trigger raises events on the mover's object.
    auto* zone = Box("zone", {14, 1, 10}, {2, 2, 2});
    zone->SetIsTrigger(true);
    for (int i = 0; i < 40; ++i) {
        cc->Move({0.1f, -0.05f, 0});
        Frames(1, 0.02);
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "mover.Enter:zone");
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

// A mover standing where the ceiling is lower than it is tall is pushed out of the ceiling into
// the floor and back: the push-out passes end where the mover stood, every frame, and moving on
// out from under the ceiling still works.
TEST_F(PhysicsMotionTest, AMoverWedgedUnderALowCeilingStaysWhereItStands) {
    Floor();
    Box("low ceiling", {0, 2.0f, 0}, {4, 1, 4});  // underside at 1.5, the mover is 2 m tall
    auto* cc = Mover({0, 0.0f, 0});
    const Vector3 start = cc->transform().position();
    for (int i = 0; i < 5; ++i) {
        cc->Move(Vector3::zero());
        const Vector3 p = cc->transform().position();
        EXPECT_NEAR(p.x, start.x, 1e-4f) << "frame " << i;
        EXPECT_NEAR(p.y, start.y, 1e-3f) << "frame " << i;
        EXPECT_NEAR(p.z, start.z, 1e-4f) << "frame " << i;
        Frames(1, 0.02);
    }
    for (int i = 0; i < 60; ++i) {
        cc->Move({0.1f, -0.05f, 0});
        Frames(1, 0.02);
    }
    EXPECT_GT(cc->transform().position().x, 2.0f);  // out from under the ceiling
    EXPECT_NEAR(cc->transform().position().y, cc->skinWidth(), 0.02f);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

// Recoil of a held gun in virtual time: the spray's length and impulses, the curve time over
// a burst, the camera kick's cooldown, the arm kick, the recovery window, the pull-back, bots.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/curve.hpp"
#include "engine/impulse.hpp"
#include "engine/time.hpp"
#include "held_items_fixture.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace held_items;

// Fires a rifle through Recoil() or Fire() and advances the engine in frames as long as the fixed
// step, so a duration can be checked as a number of frames. The fixture replaces the spray curves
// with constants and fixes the modifiers, which makes the expected impulses plain products. Tests
// then read the outcome from state the gun shares with its owner: the entity's impulses, the
// cached pitch and the arms transform, together with the gun's coroutine handles and counters. A
// shot only starts the coroutines, so most checks need steps between the shot and the reading.
constexpr float kStep = 0.02f;  // one fixed step per frame

class WeaponRecoilTest : public HeldItemsTest {
protected:
    // The base SetUp must come first, because the gun is attached to the entity it provides. The
    // fixed step is engine-wide state, so the old value is kept for TearDown to put back.
    void SetUp() override {
        HeldItemsTest::SetUp();
        previousStep = engine::Time::fixedDeltaTime();
        engine::Time::SetFixedDeltaTime(kStep);
        gun = Gun("rifle", UseableAttribute::Primary);
        gun->gameObject().SetActive(true);
        gun->playerEntity = entity;
        entry()->recoilTimeModifier = 5;
        entry()->yRecoilValueModifier = 2;
        entry()->xRecoilValueModifier = 3;
        gun->baseRecoilDeviation = 0;  // no random deviation: exact impulses
        // Four different constants show which curve was read, and a constant gives the same
        // impulse at whatever curve time a frame samples it.
        gun->unpreparedSprayYCurve = engine::AnimationCurve::Constant(0, 10, 1.5f);
        gun->unpreparedSprayXCurve = engine::AnimationCurve::Constant(0, 10, 0.5f);
        gun->preparedSprayYCurve = engine::AnimationCurve::Constant(0, 10, 0.25f);
        gun->preparedSprayXCurve = engine::AnimationCurve::Constant(0, 10, 0.125f);
        gun->recoilDelay = 0.1f;
        arms = engine::GameObject::Create("arms");
        entity->armsTweanGO = &arms->transform();
    }
    void TearDown() override {
        engine::Time::SetFixedDeltaTime(previousStep);
        HeldItemsTest::TearDown();
    }
    // The cast is unchecked, so the gun's identityType must hold a WeaponObject. Writes through
    // the pointer change the very object the gun refers to.
    backend::WeaponObject* entry() { return static_cast<backend::WeaponObject*>(gun->identityType.get()); }
    void Step(int n = 1) { Frames(n, kStep); }

    // Frames (one fixed step each) while the owner's pitch impulse is not 0, from now on.
    int SprayFrames(int limit = 200) {
        // Both loops draw on the same limit, so a spray that never starts gives 0 and one that
        // never ends stops counting, instead of hanging the test. If the impulse is already set,
        // counting begins with the current frame.
        int frames = 0;
        while (entity->impulseY == 0 && limit-- > 0) Step();
        while (entity->impulseY != 0 && limit-- > 0) {
            ++frames;
            Step();
        }
        return frames;
    }

    float previousStep = 0.02f;
    Weapon* gun = nullptr;
    engine::GameObject* arms = nullptr;
};

TEST_F(WeaponRecoilTest, HipSprayFollowsTheHipCurvesForOneFifthOfASecondAfterTheDelay) {
    const float start = engine::Time::time();
    gun->Recoil();
    EXPECT_EQ(entity->impulseY, 0) << "nothing before the delay";
    while (entity->impulseY == 0 && engine::Time::time() - start < 1) Step();
    EXPECT_GE(engine::Time::time() - start, gun->recoilDelay - 1e-4f);
    // Curve value times aim factor times modifier, negated: 1.5 * 1 * 2 gives -3 for pitch and 0.5
    // * 1 * 3 gives -1.5 for yaw.
    EXPECT_FLOAT_EQ(entity->impulseY, -(1.5f * 1 * 2));
    EXPECT_FLOAT_EQ(entity->impulseX, -(0.5f * 1 * 3));
    const int frames = SprayFrames();
    // 0.2 s of steps of 0.02 s (the last one may fall past 1 by rounding)
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 10);
    EXPECT_EQ(entity->impulseX, 0);
    EXPECT_FALSE(gun->realRecoilCoroutine) << "the pull-back ended within its length";
}

TEST_F(WeaponRecoilTest, AimedSprayUsesTheAimedCurvesAndFactors) {
    gun->isPrepared = true;
    gun->SetAdsYRecoilModifierConst(4);
    gun->SetAdsXRecoilModifierConst(2);
    gun->Recoil();
    while (entity->impulseY == 0 && engine::Time::time() < 5) Step();
    // The aimed curves give -2 and -0.75 here; the hip curves without the aimed factors would give
    // -3 and -1.5.
    EXPECT_FLOAT_EQ(entity->impulseY, -(0.25f * 4 * 2));
    EXPECT_FLOAT_EQ(entity->impulseX, -(0.125f * 2 * 3));
}

TEST_F(WeaponRecoilTest, SprayLengthIsOneOverTheCurveTimeRate) {
    const struct {
        float rate;
        // The spray ends when curve time reaches 1, after 1 / rate seconds. A rate of 2.5 gives
        // 0.4 s, or 20 steps of 0.02 s, and one frame fewer is accepted for rounding.
        int minFrames, maxFrames;
    } cases[] = {{5, 9, 10}, {2.5f, 19, 20}, {1, 49, 50}};
    for (const auto& c : cases) {
        entry()->recoilTimeModifier = c.rate;
        gun->Recoil();
        const int frames = SprayFrames();
        EXPECT_GE(frames, c.minFrames) << c.rate;
        EXPECT_LE(frames, c.maxFrames) << c.rate;
        Step(10);
    }
}

TEST_F(WeaponRecoilTest, CurveTimeContinuesBetweenShotsOfABurst) {
    gun->recoilDelay = 0;
    gun->Recoil();
    Step(5);  // 0.1 s
    const float afterFirst = gun->globalRecoilTime;
    EXPECT_GT(afterFirst, 0);
    gun->Recoil();  // the second shot stops the first spray and goes on along the curves
    Step(5);
    EXPECT_GT(gun->globalRecoilTime, afterFirst);
    // Five steps at rate 5 advance the curve time by about 0.5, and the tolerance is half of that,
    // 0.25. A second shot that restarted the curves would end near afterFirst and miss by about
    // 0.5.
    EXPECT_NEAR(gun->globalRecoilTime, 2 * afterFirst, 5 * kStep * 5 * 0.5f);
}

TEST_F(WeaponRecoilTest, CameraKicksAtMostOncePerImpulseCooldown) {
    auto* source = engine::GameObject::Create("shake")->AddComponent<engine::ImpulseSource>();
    gun->impulseSource = source;
    gun->recoilDelay = 0;
    std::vector<float> kicks;
    float last = gun->lastImpulseTime;
    for (int shot = 0; shot < 12; ++shot) {  // a shot every 0.04 s for 0.48 s
        gun->Recoil();
        // A kick is recognised by a changed lastImpulseTime. The assignment inside push_back also
        // moves the reference on, so shots within the cooldown add nothing.
        if (gun->lastImpulseTime != last) kicks.push_back(last = gun->lastImpulseTime);
        Step(2);
    }
    ASSERT_GE(kicks.size(), 3u);
    EXPECT_LE(kicks.size(), 4u);
    for (size_t i = 1; i < kicks.size(); ++i) EXPECT_GE(kicks[i] - kicks[i - 1], gun->impulseCooldown - 1e-4f);
}

TEST_F(WeaponRecoilTest, ArmKickOnlyWhenAimedAndAllowed) {
    gun->preparedZRecoil = engine::AnimationCurve::Constant(0, 1, 0.3f);
    gun->unpreparedZRecoil = engine::AnimationCurve::Constant(0, 1, 0.3f);
    gun->SetZSpeedModifierConst(10);
    const struct {
        bool allow, aimed, kicks;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        gun->allowZRecoil = c.allow;
        gun->isPrepared = c.aimed;
        // Puts the arms back at z = 0 for each case; the non-zero x shows that the kick leaves the
        // sideways offset alone.
        arms->transform().SetLocalPosition({0.1f, 0.2f, 0});
        gun->Recoil();
        Step(2);
        EXPECT_EQ(arms->transform().localPosition().z < 0, c.kicks) << c.allow << c.aimed;
        EXPECT_EQ(bool(gun->zRecoilCoroutine), c.kicks);
        EXPECT_FLOAT_EQ(arms->transform().localPosition().x, 0.1f);
        if (c.kicks) {
            EXPECT_NEAR(arms->transform().localPosition().z, -0.3f, 1e-5f);
            for (int i = 0; i < 100 && gun->zRecoilCoroutine; ++i) Step();
            EXPECT_FALSE(gun->zRecoilCoroutine);
            EXPECT_FLOAT_EQ(arms->transform().localPosition().z, 0) << "back after the kick time";
        }
        // One second lets the 0.1 s delay and the 0.2 s spray run out before the next case fires.
        Step(50);
    }
}

TEST_F(WeaponRecoilTest, RecoveryWindowCountsTheBurstAndRemembersItsStartPitch) {
    mc->SetYCachedRotation(-7);
    gun->RecoilRecoveryCooldown = gun->StartRoutine(gun->WeaponRecoilCooldown());
    mc->SetYCachedRotation(-9);
    gun->StopRoutine(gun->RecoilRecoveryCooldown);
    // Restarting the routine extends the window without clearing the count. No frame passes before
    // the checks, so the counting happens as soon as the routine starts.
    gun->RecoilRecoveryCooldown = gun->StartRoutine(gun->WeaponRecoilCooldown());
    EXPECT_EQ(gun->recoilIterator, 2);
    EXPECT_FLOAT_EQ(mc->impulsedYCache, -7) << "only the burst's first shot remembers the pitch";
    // Set by hand, as no spray runs here: the closing window itself has to clear it, somewhere
    // between 0.5 s and 0.7 s after the restart.
    entity->impulseY = 1;
    Frames(25, kStep);  // 0.5 s
    EXPECT_EQ(gun->recoilIterator, 2);
    Frames(10, kStep);
    EXPECT_EQ(gun->recoilIterator, 0);
    EXPECT_EQ(entity->impulseY, 0);
    EXPECT_FALSE(gun->RecoilRecoveryCooldown);
}

TEST_F(WeaponRecoilTest, SprayEndEndsTheRecoveryWindow) {
    gun->recoilDelay = 0;
    gun->recoilRecoverSpeed = 10;
    gun->RecoilRecoveryCooldown = gun->StartRoutine(gun->WeaponRecoilCooldown());
    gun->Recoil();
    // 0.3 s covers the 0.2 s spray and leaves five steps for what follows it.
    Step(15);
    EXPECT_FALSE(gun->RecoilRecoveryCooldown);
    EXPECT_EQ(gun->recoilIterator, 0);
}

TEST_F(WeaponRecoilTest, PullBackMovesThePitchTowardTheKickPitchForAtMostItsLength) {
    entry()->recoverSpeed = 10;  // pitch units per second: 0.2 per step
    gun->recoilDelay = 0;
    gun->recoilPullbackLength = 0.05f;  // three steps
    mc->SetYCachedRotation(0);
    mc->impulsedYCache = 5;
    gun->Recoil();
    for (int i = 0; i < 10 && entity->impulseY == 0; ++i) Step();
    // Without a running spray both waits below would end at once and the pitch check would mean
    // nothing.
    ASSERT_NE(entity->impulseY, 0);
    mc->SetYCachedRotation(-10);  // the look step climbed with the spray
    for (int i = 0; i < 100 && entity->impulseY != 0; ++i) Step();
    for (int i = 0; i < 10 && gun->realRecoilCoroutine; ++i) Step();
    EXPECT_FALSE(gun->realRecoilCoroutine);
    // Steps of 0.02 s first pass 0.05 s at the third, so the pitch moves 3 * 0.2 = 0.6, from -10
    // to -9.4, and stops far short of 0.
    EXPECT_NEAR(mc->yCachedRotation(), -10 + 3 * 0.2f, 1e-4f) << "toward 0, the pitch at the kick";
}

TEST_F(WeaponRecoilTest, BotShotLeavesImpulsesUntouched) {
    entity->isAI = true;
    // A non-zero start value exposes both an overwrite by the spray and a reset to 0 at its end.
    entity->impulseY = 0.5f;
    gun->recoilDelay = 0;
    gun->Recoil();
    Step(5);
    EXPECT_FLOAT_EQ(entity->impulseY, 0.5f);
    EXPECT_FALSE(gun->realRecoilCoroutine);
}

TEST_F(WeaponRecoilTest, CurveTimeRateThatStallsIsReportedOnceAndOneIsUsed) {
    for (float bad : {0.0f, -2.0f, NAN}) {
        // Each rate gets a fresh gun, so its single report is counted separately. The calls stay
        // balanced with the test framework's own: the first TearDown closes its SetUp, and its
        // final TearDown closes the last SetUp here.
        WeaponRecoilTest::TearDown();
        WeaponRecoilTest::SetUp();
        testing_support::LogCapture log;
        entry()->recoilTimeModifier = bad;
        gun->recoilDelay = 0;
        gun->Recoil();
        const int frames = SprayFrames();
        // With the substitute rate of 1 the spray lasts 1 s, which is 50 steps, or 49 after
        // rounding.
        EXPECT_GE(frames, 49) << bad;
        EXPECT_LE(frames, 50) << bad;
        // A second shot with the same bad rate must not add another report.
        gun->Recoil();
        Step();
        EXPECT_EQ(log.CountSubstring("recoilTimeModifier"), 1) << bad;
    }
}

TEST_F(WeaponRecoilTest, ShotsOfABurstCountInTheWindowAndReleaseRestartsTheCurves) {
    auto* eye = engine::GameObject::Create("eye");
    gun->playerCamera = eye->AddComponent<engine::Camera>();
    auto* muzzle = engine::GameObject::Create("muzzle");
    muzzle->transform().SetParent(&gun->transform(), false);
    gun->tracerExitPosition = &muzzle->transform();
    gun->coolDownRate = 0.1f;
    gun->recoilDelay = 0;
    gun->Fire();
    EXPECT_EQ(gun->recoilIterator, 1);
    EXPECT_TRUE(gun->realRecoilCoroutine);
    // 0.16 s is longer than the 0.1 s fire interval, so the second shot is accepted, and short
    // enough for the burst count to go on to 2.
    Step(8);  // past the fire interval, inside the window
    gun->Fire();
    EXPECT_EQ(gun->recoilIterator, 2);
    Step(2);
    EXPECT_GT(gun->globalRecoilTime, 0);
    EXPECT_NE(entity->impulseY, 0);
    gun->OnRelease();
    EXPECT_EQ(gun->globalRecoilTime, 0) << "the next burst starts at the curves' beginning";
    Step(40);  // 0.8 s: the window closed
    EXPECT_EQ(gun->recoilIterator, 0);
    EXPECT_EQ(entity->impulseY, 0);
}

}  // namespace

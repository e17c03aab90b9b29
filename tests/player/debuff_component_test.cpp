/*
 * Checks how an operator reacts to debuffs and near misses: movement slow-down, blocked sprint,
 * screen effects, damage requests and fly-by sounds. A debuff enters through the entity, which
 * counts it; the debuff component then reacts and may withdraw it again. An electrocution also
 * starts a timed routine of 2.5 s, and many tests are about what happens when death, deactivation
 * or a second application meets that routine. Frames stand for sixtieths of a second, so the waits
 * are chosen to fall just before or just after an end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/time.hpp"
#include "net/protocol/hit_records.hpp"
#include "player/debuff_component.hpp"
#include "player/health_component.hpp"
#include "player/movement_controller.hpp"
#include "player/near_hit_component.hpp"
#include "player/player_world.hpp"

namespace {

using namespace player_world;

// Holds a spawned local operator and its debuff component, and logs the screen effects the
// component asks for.
class DebuffTest : public PlayerWorldTest {
protected:
    // The base class has to run first, since it makes the world in which the operator is spawned.
    // The listener is added before any debuff is applied, so screen holds the complete record.
    void SetUp() override {
        PlayerWorldTest::SetUp();
        me = SpawnLocalReady();
        ASSERT_NE(me, nullptr);
        debuff = me->GetComponent<DebuffComponent>();
        ASSERT_NE(debuff, nullptr) << "the operator template carries the debuff reactions";
        ASSERT_EQ(me->debuffComponent.get(), debuff);
        debuff->screenEffectsEvent->AddListener(
            [this](const ScreenEffects& e, const bool& on) { screen.emplace_back(e, on); });
    }
    MovementController& Movement() { return *me->movementController; }
    // Turns seconds into frames at 60 per second. It rounds to the nearest frame, so a product a
    // hair under a whole number does not lose one: 1.45 s is 87 frames.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60.0f))); }
    // The entity's own count of applications, which can differ from what the component does about
    // them.
    int Count(DebuffStates d) { return me->debuffs[d]; }

    PlayerEntity* me = nullptr;
    DebuffComponent* debuff = nullptr;
    // Each request in order: the effect, and whether it was switched on or off.
    std::vector<std::pair<ScreenEffects, bool>> screen;
};

// The slow-down is tied to being trapped at all, not to the number of traps. The count goes 1, 2,
// 1, 0 while the speed stays at 0.4; multiplied per trap, the second step would give 0.16. Speed
// and sprint come back only when the count reaches 0.
TEST_F(DebuffTest, TwoTrapsSlowOnceAndOnlyTheLastReleaseFreesTheOperator) {
    struct Step {
        bool apply;
        float speed;
        bool sprintBlocked;
    };
    const std::vector<Step> steps = {
        {true, 0.4f, true},    // the first trap
        {true, 0.4f, true},    // a second changes nothing
        {false, 0.4f, true},   // one released: still trapped
        {false, 1.0f, false},  // the last released
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].apply)
            me->ApplyDebuff(DebuffStates::MAGNETICTRAP);
        else
            me->RemoveDebuff(DebuffStates::MAGNETICTRAP, true);
        EXPECT_FLOAT_EQ(Movement().speedMultiplier, steps[i].speed) << "step " << i;
        EXPECT_EQ(Movement().disableSprint, steps[i].sprintBlocked) << "step " << i;
    }
    EXPECT_TRUE(screen.empty()) << "a trap has no screen effect";
}

// The side is looked at when the debuff is applied, so it is changed first. The component does not
// react, yet the entity's count still goes up, so a later release has something to take away.
TEST_F(DebuffTest, ADefenderSteppingOnATrapIsNeitherSlowedNorBlocked) {
    match->players[0]->SetSide(PlayerSide::Defender);
    me->ApplyDebuff(DebuffStates::MAGNETICTRAP);
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 1.0f);
    EXPECT_FALSE(Movement().disableSprint);
    EXPECT_EQ(Count(DebuffStates::MAGNETICTRAP), 1) << "the entity still counts it";
}

// Only the first application starts the 2.5 s. One that arrives in the meantime is taken off the
// count again and neither slows, shows nor prolongs anything.
TEST_F(DebuffTest, AnElectrocutionShocksForItsTimeAndASecondOneIsWithdrawn) {
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 0.8f);
    EXPECT_TRUE(Movement().disableSprint);
    EXPECT_TRUE(debuff->electrocuted());
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_EQ(screen[0], std::make_pair(ScreenEffects::ElectricEffect, true));
    // Read after the electrocution has been applied and compared at the very end, so it covers the
    // whole shock.
    const float healthBefore = me->health();

    Seconds(1.0f);
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);
    EXPECT_EQ(Count(DebuffStates::ELECTROCUTED), 1) << "the second application is withdrawn";
    // A second multiplication would give 0.64.
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 0.8f) << "and slows no further";
    EXPECT_EQ(screen.size(), 1u);

    // 1 + 1.45 = 2.45 s since the first application, just inside its time.
    Seconds(1.45f);
    EXPECT_TRUE(debuff->electrocuted()) << "still inside the first 2.5 s";
    // Now 2.55 s. Had the second application restarted the time, the shock would last until 3.5 s.
    Seconds(0.1f);
    EXPECT_FALSE(debuff->electrocuted()) << "not extended by the second";
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 1.0f);
    EXPECT_FALSE(Movement().disableSprint);
    EXPECT_EQ(Count(DebuffStates::ELECTROCUTED), 0);
    ASSERT_EQ(screen.size(), 2u);
    EXPECT_EQ(screen[1], std::make_pair(ScreenEffects::ElectricEffect, false));
    EXPECT_EQ(me->health(), healthBefore) << "only the authority's records change an operator's health";
}

// The two slow-downs multiply: 0.4 * 0.8 = 0.32. The end of the electrocution sets the speed to 1
// and frees the sprint outright, without going back to the trap's 0.4, so count and speed no
// longer go together afterwards.
TEST_F(DebuffTest, AnElectrocutionDuringATrapMultipliesAndItsEndResetsSpeedWhileStillTrapped) {
    me->ApplyDebuff(DebuffStates::MAGNETICTRAP);
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);
    EXPECT_NEAR(Movement().speedMultiplier, 0.32f, 1e-6f);
    Seconds(2.6f);
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 1.0f);
    EXPECT_FALSE(Movement().disableSprint);
    EXPECT_EQ(Count(DebuffStates::MAGNETICTRAP), 1) << "the trap count stays while its slow-down is gone";
}

// The amplifier uses the same screen effect as the electrocution but leaves movement alone. When
// its time is up only the effect goes; the count stays.
TEST_F(DebuffTest, TheAmplifiersScreenEffectRunsItsTimeAndIsWithdrawnDuringAnElectrocution) {
    me->ApplyDebuff(DebuffStates::AMP);
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 1.0f) << "a screen effect only";
    Seconds(2.6f);
    ASSERT_EQ(screen.size(), 2u);
    EXPECT_EQ(screen[0], std::make_pair(ScreenEffects::ElectricEffect, true));
    EXPECT_EQ(screen[1], std::make_pair(ScreenEffects::ElectricEffect, false));
    EXPECT_EQ(Count(DebuffStates::AMP), 1) << "the amplifier's count is the gadget's to remove";

    screen.clear();
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);
    // The count was still 1 from the first half, rises with this call and is brought back to 1, so
    // an earlier amplifier is not lost when a later one is withdrawn.
    me->ApplyDebuff(DebuffStates::AMP);
    EXPECT_EQ(Count(DebuffStates::AMP), 1) << "withdrawn during the electrocution";
    EXPECT_EQ(screen.size(), 1u) << "no second effect over the electrocution's";
}

TEST_F(DebuffTest, OtherDebuffsHaveNoReactionHere) {
    // Applied one on top of the other without release, so a reaction to any of the four would show
    // in the checks below.
    for (DebuffStates d : {DebuffStates::DAZED, DebuffStates::FLASHED, DebuffStates::HEALING, DebuffStates::DEVIL})
        me->ApplyDebuff(d);
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 1.0f);
    EXPECT_FALSE(Movement().disableSprint);
    EXPECT_TRUE(screen.empty());
}

// Death undoes the effects but does not stop the routine. On one clock: first shock at 0, death at
// 1.0, second shock at 1.5, first routine's end at 2.5, second's end at 4.0.
TEST_F(DebuffTest, DeathUndoesTheElectrocutionAndALaterOneKeepsItsOwnTime) {
    me->ApplyDebuff(DebuffStates::MAGNETICTRAP);
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);
    Seconds(1.0f);
    me->OnDeath();
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 1.0f);
    EXPECT_FALSE(Movement().disableSprint);
    EXPECT_EQ(Count(DebuffStates::ELECTROCUTED), 0);
    EXPECT_FALSE(debuff->electrocuted());
    ASSERT_EQ(screen.size(), 2u);
    EXPECT_EQ(screen[1], std::make_pair(ScreenEffects::ElectricEffect, false));

    // A new electrocution 0.5 s later. The first routine runs on to its end at 2.5 s (its
    // reset of the speed lands on the new one) but does not take the new one's handle: a
    // third application is still withdrawn until the new one's own end.
    Seconds(0.5f);
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 0.8f);
    // Now at 2.6 s. The first routine has just ended and put the speed back to 1, while the second
    // shock is still running.
    Seconds(1.1f);
    EXPECT_TRUE(debuff->electrocuted());
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 1.0f);
    // Taken just before the third application, because what matters is that this call leaves the
    // count unchanged, whatever it stands at.
    const int before = Count(DebuffStates::ELECTROCUTED);
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);
    EXPECT_EQ(Count(DebuffStates::ELECTROCUTED), before) << "withdrawn";
    // The four are on, off at the death, on again, and off when the first routine ended.
    EXPECT_EQ(screen.size(), 4u) << "no effect for the withdrawn one";
    // Reaches 3.6 s, before the second shock's end at 4.0; the next wait goes past it, to 4.1 s.
    Seconds(1.0f);
    EXPECT_TRUE(debuff->electrocuted()) << "the new one lasts its own 2.5 s";
    Seconds(0.5f);
    EXPECT_FALSE(debuff->electrocuted());
}

// Deactivation has to clean up at once, as an inactive operator cannot wait for the shock to end.
// Speed, sprint, count and screen effect are all checked before the object is active again.
TEST_F(DebuffTest, AnOperatorDeactivatedMidElectrocutionComesBackUnslowed) {
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);
    me->ApplyDebuff(DebuffStates::AMP);
    Seconds(1.0f);
    me->gameObject().SetActive(false);
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 1.0f);
    EXPECT_FALSE(Movement().disableSprint);
    EXPECT_EQ(Count(DebuffStates::ELECTROCUTED), 0);
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen.back(), std::make_pair(ScreenEffects::ElectricEffect, false));
    me->gameObject().SetActive(true);
    EXPECT_FALSE(debuff->electrocuted());
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);
    // 0.8 and not 0.64, so nothing of the first slow-down was left to multiply with.
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 0.8f) << "a new electrocution is accepted, once";
}

// Here only the component is disabled while the operator stays active. Unlike after a death, the
// old routine must have no effect at all on a shock that starts later.
TEST_F(DebuffTest, AComponentSwitchedOffMidElectrocutionLeavesALaterOneAlone) {
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);
    Seconds(1.0f);
    debuff->SetEnabled(false);
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 1.0f);
    EXPECT_FALSE(Movement().disableSprint);
    EXPECT_EQ(Count(DebuffStates::ELECTROCUTED), 0);
    EXPECT_EQ(screen.back(), std::make_pair(ScreenEffects::ElectricEffect, false));

    debuff->SetEnabled(true);
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);
    // Remembered after the new shock has switched its effect on, so that any later request would
    // show as a larger size.
    const size_t effects = screen.size();
    // The first electrocution would have ended 1.5 s from here; the new one runs 2.5 s.
    Seconds(2.0f);
    EXPECT_TRUE(debuff->electrocuted());
    EXPECT_FLOAT_EQ(Movement().speedMultiplier, 0.8f) << "the old routine's end does not reset the new one";
    EXPECT_TRUE(Movement().disableSprint);
    EXPECT_EQ(Count(DebuffStates::ELECTROCUTED), 1) << "nor takes its count";
    EXPECT_EQ(screen.size(), effects) << "nor switches its effect off";
    // 2.6 s after the new shock began, so it has ended by its own time.
    Seconds(0.6f);
    EXPECT_FALSE(debuff->electrocuted());
    EXPECT_EQ(Count(DebuffStates::ELECTROCUTED), 0);
}

// Records the local decreases an operator's health is asked for.
class RecordingHealth : public HealthComponent {
public:
    using HealthComponent::DecreaseHealth;
    // Notes the request and then passes it on, so the component behaves as it would without the
    // recording.
    void DecreaseHealth(float baseDamage, TypeOfHit hitType) override {
        decreases.emplace_back(baseDamage, hitType);
        HealthComponent::DecreaseHealth(baseDamage, hitType);
    }
    std::vector<std::pair<float, TypeOfHit>> decreases;
};

// The shock asks for its damage once, not once per second or per application. The wait runs past
// the full 2.5 s so that a later request would be caught as well.
TEST_F(DebuffTest, AnElectrocutionAsksTheHealthForOneLocalShotOfFive) {
    auto* health = engine::GameObject::Create("Health")->AddComponent<RecordingHealth>();
    // Put in place before the first debuff, because the request goes to whichever health component
    // the entity holds at that time.
    me->healthComponent = health;
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);
    me->ApplyDebuff(DebuffStates::ELECTROCUTED);  // withdrawn: no second request
    Seconds(2.6f);
    ASSERT_EQ(health->decreases.size(), 1u);
    EXPECT_FLOAT_EQ(health->decreases[0].first, 5.0f);
    EXPECT_EQ(health->decreases[0].second, TypeOfHit::Shot);
}

// The path runs level, half a unit above the head, from 10 units on one side to 10 on the other.
// Its nearest point to the head is therefore straight above it, and that is where the sound plays.
TEST_F(DebuffTest, TwoNearMissesWithinTheCooldownGiveOneFlyBy) {
    auto* nearHit = me->GetComponent<NearHitComponent>();
    ASSERT_NE(nearHit, nullptr);
    nearHit->bulletFlyByReference = "event:/BulletFlyBy";
    std::vector<std::pair<ScreenEffects, engine::Vector3>> effects;
    engine::GameObject* effectObject = nullptr;
    nearHit->nearHitScreenEffectsEvent.AddListener(
        [&](const ScreenEffects& e, const engine::Vector3& from, engine::GameObject* const& go) {
            effects.emplace_back(e, from);
            effectObject = go;
        });
    // Drops sounds recorded while the operator was being spawned, so the counts below belong to
    // the near misses.
    audio->Clear();
    const engine::Vector3 head = me->headCamera->position();
    const engine::Vector3 from = head + engine::Vector3{-10, 0.5f, 0};
    const engine::Vector3 to = head + engine::Vector3{10, 0.5f, 0};

    me->OnNearHit(from, to);
    Seconds(0.3f);
    // 0.3 s after the first, still within the cooldown: neither a sound nor a screen effect
    // follows.
    me->OnNearHit(from, to);
    ASSERT_EQ(audio->oneShots().size(), 1u);
    EXPECT_EQ(audio->oneShots()[0].eventPath, "event:/BulletFlyBy");
    const engine::Vector3 at = audio->oneShots()[0].position;
    EXPECT_NEAR(at.x, head.x, 1e-4f);
    EXPECT_NEAR(at.y, head.y + 0.5f, 1e-4f);
    EXPECT_NEAR(at.z, head.z, 1e-4f);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].first, ScreenEffects::NearHitEffect);
    // The screen effect is given the shot's starting point, unlike the sound, which is placed at
    // the nearest point.
    EXPECT_EQ(effects[0].second, from);
    EXPECT_EQ(effectObject, &me->gameObject());

    // 0.55 s after the first near miss but only 0.25 s after the ignored one. As 0.3 s was too
    // soon before, a reaction now shows that an ignored near miss does not restart the cooldown.
    Seconds(0.25f);
    me->OnNearHit(from, to);
    EXPECT_EQ(audio->oneShots().size(), 2u) << "past the cooldown it reacts again";
}

// The shot stops 3 units short of the head. The nearest point on the endless line would be above
// the head, but the sound may not be placed beyond where the bullet came to rest.
TEST_F(DebuffTest, ANearMissEndingBeforeTheHeadPlaysTheFlyByAtItsEnd) {
    auto* nearHit = me->GetComponent<NearHitComponent>();
    ASSERT_NE(nearHit, nullptr);
    nearHit->bulletFlyByReference = "event:/BulletFlyBy";
    audio->Clear();
    const engine::Vector3 head = me->headCamera->position();
    const engine::Vector3 from = head + engine::Vector3{-10, 0.5f, 0};
    const engine::Vector3 to = head + engine::Vector3{-3, 0.5f, 0};
    me->OnNearHit(from, to);
    ASSERT_EQ(audio->oneShots().size(), 1u);
    EXPECT_EQ(audio->oneShots().back().position, to);
}

// The point's share of the way along the segment is held between 0 and 1. For (4, 3, 0) it is 40 /
// 100 = 0.4, giving (4, 0, 0); for x -5 it is -0.5 and becomes 0; for x 15 it is 1.5 and becomes
// 1. A segment of no length would divide by zero, so its own point is expected. The function is
// static, so no player world is needed.
TEST(NearHitSegment, TheNearestPointStopsAtTheSegmentsEnds) {
    using V = engine::Vector3;
    struct Case {
        V a, b, p, expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {10, 0, 0}, {4, 3, 0}, {4, 0, 0}},     // inside
        {{0, 0, 0}, {10, 0, 0}, {-5, 2, 0}, {0, 0, 0}},    // before the start
        {{0, 0, 0}, {10, 0, 0}, {15, -1, 1}, {10, 0, 0}},  // beyond the end
        {{2, 2, 2}, {2, 2, 2}, {9, 9, 9}, {2, 2, 2}},      // a segment of no length
    };
    for (const Case& c : cases) {
        const V got = quelmark::player::NearHitComponent::GetClosestPointOnLineSegment(c.a, c.b, c.p);
        // The coordinates are printed because a plain mismatch would not say which axis is off.
        EXPECT_EQ(got, c.expected) << got.x << "," << got.y << "," << got.z;
    }
}

}  // namespace

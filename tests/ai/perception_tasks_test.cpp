/*
 * Checks the behaviour tree tasks that sense the world: each test places bots, walls or links,
 * runs one task and compares its status with the variables it wrote. Time passes only through
 * Frames, Step and RunUntil, so intervals, cooldowns and waits are counted in frames of 1/60 s.
 * Tests of CheckForTargets let 30 frames go by before an update, because the task searches only
 * once per interval. Where a task draws random numbers, a second generator with the same seed
 * repeats the draws, and equal next bits prove equal counts. LinkTest uses a walking agent held on
 * an off-mesh link instead of fighters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/test_fortification_zone.hpp"
#include "ai/task_fixture.hpp"
#include "ai/tasks/perception_tasks.hpp"
#include "core/services/gadget_services.hpp"
#include "engine/time.hpp"
#include "support/log_capture.hpp"
#include "weapons/useable.hpp"

namespace {

using namespace task_test;
using ai::AreWeTargets;
using ai::CheckForTargets;

// Measures the angle from straight ahead (+z) toward the right (+x) at ground level. AtAngle(90,
// 5) is about (5, 0, 0), and AtAngle(-30, 9) is about (-4.5, 0, 7.8).
Vector3 AtAngle(float degrees, float distance) {
    const float r = degrees * engine::Mathf::Deg2Rad;
    return {std::sin(r) * distance, 0, std::cos(r) * distance};
}

class PerceptionTest : public TaskTest {
protected:
    void SetUp() override {
        TaskTest::SetUp();
        // 30 frames are 0.5 s, more than the 0.33 s between two searches.
        Frames(30);  // past the first check interval
    }
    // Empties the directory lists only; the bots of an earlier case stay in the scene. Loops that
    // create new bots for each case call this first, so that a task does not pick up the old ones
    // through the lists.
    void ClearLists() {
        Directory()->allEntities.clear();
        Directory()->playerEntities.clear();
    }
    // Sets the owner before OnStart. Callers let 30 frames pass between this and their first
    // OnUpdate so that the update really searches.
    CheckForTargets* Targets(Bot& bot) {
        auto* t = Node<CheckForTargets>("CheckForTargets", R"({"targetLayerMask": ["Default"]})", bot.go);
        t->owner.SetValue(bot.entity);
        t->OnStart();
        return t;
    }
};

TEST_F(PerceptionTest, CheckForTargetsSeesBelowItsConeAngleOnly) {
    struct Case {
        float degrees;
        bool seen;
    };
    // 119 and 121 degrees bracket the limit from both sides. The angle is measured from straight
    // ahead, so even an enemy well behind the bot's shoulder is seen.
    for (const Case c : {Case{119, true}, Case{121, false}, Case{0, true}}) {
        SCOPED_TRACE(c.degrees);
        ClearLists();
        Bot bot = Fighter("bot", match->players[0], {});
        Bot enemy = Fighter("enemy", match->players[1], AtAngle(c.degrees, 5));
        HeadAtRoot(enemy);
        CheckForTargets* task = Targets(bot);
        Frames(30);
        EXPECT_EQ(task->OnUpdate(), c.seen ? TaskStatus::Success : TaskStatus::Failure);
        EXPECT_EQ(bot.entity->currentTarget(), c.seen ? enemy.entity : nullptr);
        // The target on the entity and the tree variables must agree, since other code may read
        // either of them.
        EXPECT_EQ(task->targetInLOS.Value(), c.seen);
        if (c.seen) {
            EXPECT_EQ(task->targetEntity.Value(), enemy.entity);
        }
    }
}

TEST_F(PerceptionTest, DronesAreTargetsOfDefendersOnlyAndAreNoPersons) {
    for (PlayerSide side : {PlayerSide::Defender, PlayerSide::Attacker}) {
        SCOPED_TRACE(static_cast<int>(side));
        ClearLists();
        Bot bot = Fighter("bot", AddPlayer(side == PlayerSide::Defender ? "d" : "a", side), {});
        // A plain Entity listed in allEntities only and not among the players, which is how the
        // task meets something that is not a person.
        auto* drone = engine::GameObject::Create("drone")->AddComponent<Entity>();
        drone->transform().SetPosition({0, 0.2f, 4});
        Directory()->allEntities.emplace_back(drone);
        CheckForTargets* task = Targets(bot);
        // Starts as true so that the false expected below can only come from the task writing it.
        task->targetIsPerson.SetValue(true);
        Frames(30);
        const TaskStatus s = task->OnUpdate();
        if (side == PlayerSide::Defender) {
            EXPECT_EQ(s, TaskStatus::Success);
            EXPECT_EQ(bot.entity->currentTarget(), drone);
            EXPECT_FALSE(task->targetIsPerson.Value());
        } else {
            EXPECT_EQ(s, TaskStatus::Failure);
            EXPECT_EQ(bot.entity->currentTarget(), nullptr);
        }
    }
}

TEST_F(PerceptionTest, CheckForTargetsSearchesOncePerIntervalAndRepeatsItsLastResultBetween) {
    Bot bot = Fighter("bot", match->players[0], {});
    CheckForTargets* task = Targets(bot);
    Frames(30);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);  // searched: nobody
    // The enemy appears just after a search that found nobody, so the stored Failure is repeated
    // although the enemy is in plain view.
    Bot enemy = Fighter("enemy", match->players[1], {0, 0, 6});
    int frames = 0;
    // The first pass runs in the frame of the search itself and each further pass one frame later,
    // so frames is the number of frames until the next search. 19 frames are only 0.317 s.
    while (task->OnUpdate() == TaskStatus::Failure && frames < 60) {
        Frames(1);
        ++frames;
    }
    // 20 frames of 1/60 s are the first to reach 0.33 s.
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(bot.entity->currentTarget(), enemy.entity);
}

TEST_F(PerceptionTest, ADeadTargetIsDroppedOnTheNextTickAndAnUnseenOneAfterTheLoseTime) {
    Bot bot = Fighter("bot", match->players[0], {});
    Bot enemy = Fighter("enemy", match->players[1], {0, 0, 6});
    CheckForTargets* task = Targets(bot);
    Frames(30);
    ASSERT_EQ(task->OnUpdate(), TaskStatus::Success);
    Kill(enemy);
    // A single tick is enough: a target's death is noticed without waiting for the next search.
    // Both the entity's target and the tree variable are cleared.
    EXPECT_EQ(Step(task), TaskStatus::Failure);
    EXPECT_EQ(bot.entity->currentTarget(), nullptr);
    EXPECT_EQ(task->targetEntity.Value(), nullptr);
    enemy.go->transform().SetPosition({0, 0, -6});  // out of the cone

    // Behind a wall: dropped on the 31st failed check.
    Bot other = Fighter("other", AddPlayer("p3", PlayerSide::Defender), {0, 0, 8});
    Frames(30);
    ASSERT_EQ(task->OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(bot.entity->currentTarget(), other.entity);
    nav_test::Solid("wall", {0, 1, 4}, {4, 4, 0.5f});
    int checks = 0;
    // 20 frames are one interval, so every pass after the first is a new search.
    while (task->OnUpdate() == TaskStatus::Success && checks < 40) {
        Frames(20);
        ++checks;
    }
    // The first pass repeats the stored success of the update above. The next 30 are failed checks
    // that still return Success, which makes 31, and the 31st failed check ends the loop.
    EXPECT_EQ(checks, 31);
    EXPECT_EQ(task->targetPosition.Value(), Vector3{});
    EXPECT_EQ(bot.entity->currentTarget(), nullptr);
}

TEST_F(PerceptionTest, TheNearerOfTwoEnemiesWinsAndTheFartherFirstDrawsTheDelayTwice) {
    struct Case {
        bool fartherFirst;
        int draws;
    };
    // A delay is drawn whenever an enemy becomes the best one so far. Meeting the enemy at 8 m
    // first and then the one at about 5 m makes two draws; in the other order the farther one
    // never replaces the nearer, so there is one.
    for (const Case c : {Case{true, 2}, Case{false, 1}}) {
        SCOPED_TRACE(c.fartherFirst);
        ClearLists();
        Bot bot = Fighter("bot", match->players[0], {});
        // The draw count in the name gives the added player a different ID in each case.
        auto p3 = AddPlayer("p3" + std::to_string(c.draws), PlayerSide::Defender);
        Bot first = Fighter("first", match->players[1], {0, 0, c.fartherFirst ? 8.0f : 5.0f});
        Bot second = Fighter("second", p3, {1, 0, c.fartherFirst ? 5.0f : 8.0f});
        CheckForTargets* task = Targets(bot);
        Frames(30);
        // Seeded only after the bots, the task and the waiting frames, so that nothing but the
        // update below can draw from the global generator.
        engine::Random::InitState(7);
        ASSERT_EQ(task->OnUpdate(), TaskStatus::Success);
        EXPECT_EQ(bot.entity->currentTarget(), c.fartherFirst ? second.entity : first.entity);
        engine::Random reference(7);
        for (int i = 0; i < c.draws; ++i) reference.Range(0.3f, 1.0f);
        // Two generators with the same seed yield the same next bits only after the same number of
        // draws, so this compares the counts without looking into the task.
        EXPECT_EQ(engine::Random::Global().NextBits(), reference.NextBits());
    }
}

TEST_F(PerceptionTest, APlayerWithoutMatchPlayerIsWarnedAboutAndCountsAsNoAlly) {
    Bot bot = Fighter("bot", match->players[0], {});
    // Has no match player, so its side cannot be read. The task warns and treats it as an enemy,
    // which means that a missing player never hides a target.
    Bot stranger = Fighter("stranger", nullptr, {0, 0, 5});
    CheckForTargets* task = Targets(bot);
    Frames(30);
    // Created after the waiting frames, so the single warning belongs to the one search below.
    testing_support::LogCapture logs;
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(bot.entity->currentTarget(), stranger.entity);
    EXPECT_EQ(logs.CountMessage("Player is not set on the agent"), 1);
}

TEST_F(PerceptionTest, AreWeTargetsHidesOnAnEmptyClipLowHealthOrWhenTheThreatSeesIt) {
    Bot bot = Fighter("bot", match->players[0], {});
    // Turned by 180 degrees, so the enemy looks back at the bot. The last part of this test
    // depends on it.
    Bot enemy = Fighter("enemy", match->players[1], {0, 0, 6}, 180);
    auto* task = Node<AreWeTargets>("AreWeTargets", R"({"lineOfSightMask": ["Default"]})");
    task->owner.SetValue(bot.entity);
    // With nothing in hand, full health and no known threat there is no reason to hide. Each
    // reason is then added alone and taken away again, so each Success has one cause.
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);

    auto* gun = engine::GameObject::Create("gun")->AddComponent<Useable>();
    bot.weapons->currentUseable = gun;  // an empty clip
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    bot.weapons->currentUseable = nullptr;

    // 20 health in a range of 0 to 100 counts as low; the full 100 is put back afterwards.
    bot.entity->statReader.healthStat = std::make_shared<player::Stats>(0.0f, 100.0f, 20.0f);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    bot.entity->statReader.healthStat = std::make_shared<player::Stats>(0.0f, 100.0f, 100.0f);

    // The enemy faces the bot: seen; a wall comes between: hides on for the drawn wait.
    task->targetEntity.SetValue(enemy.entity);
    // The threat has to be known to the task and has to have the bot as its own target, with a
    // free line between them.
    enemy.entity->SetCurrentTarget(bot.entity);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    nav_test::Solid("wall", {0, 1, 3}, {4, 4, 0.5f});
    // One frame passes so that the new wall is part of the world when the sight is tested again.
    Frames(1);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    // Losing sight does not end the hiding at once: a wait between 2 and 5 s is drawn, and the
    // task keeps succeeding until it is over.
    EXPECT_TRUE(task->isWaitingForLOS);
    EXPECT_GE(task->currentWaitTime, 2.0f);
    EXPECT_LE(task->currentWaitTime, 5.0f);
    const double lost = engine::Time::time();
    int frames = 0;
    // 400 frames are about 6.7 s, more than the longest wait of 5 s, so the cap is reached only if
    // the wait never ends.
    while (task->OnUpdate() == TaskStatus::Success && frames < 400) {
        Frames(1);
        ++frames;
    }
    // The lower bound allows for rounding; the upper one allows 0.05 s, three frames, for the
    // update that notices the end.
    EXPECT_GE(engine::Time::time() - lost, task->currentWaitTime - 1e-3);
    EXPECT_LT(engine::Time::time() - lost, task->currentWaitTime + 0.05);
}

TEST_F(PerceptionTest, FieldOfViewScansOnePlayerPerTickAndWithoutSightTakesTheLastInTheCone) {
    Bot bot = Fighter("bot", match->players[0], {});
    Fighter("a", match->players[1], {0, 0, 5});
    Fighter("outside", AddPlayer("p3", PlayerSide::Defender), AtAngle(80, 5));
    Bot b = Fighter("b", AddPlayer("p4", PlayerSide::Defender), AtAngle(-30, 9));
    Fighter("c", AddPlayer("p5", PlayerSide::Defender), AtAngle(120, 4));
    // Stands between the bot and everyone in front of it. The task is built without lineOfSight
    // here, so the wall must make no difference.
    nav_test::Solid("wall", {0, 1, 3}, {20, 4, 0.5f});
    auto* task = Node<ai::FieldOfView>("FieldOfView");
    task->owner.SetValue(bot.entity);
    const int entries = static_cast<int>(Directory()->playerEntities.size());
    // One directory entry is tested per tick, and a pass gives its result only on the tick after
    // its last entry. With this many entries, that many failures come first.
    for (int i = 0; i < entries; ++i) EXPECT_EQ(Step(task), TaskStatus::Failure) << i;
    EXPECT_EQ(task->gameObjectsToCheck.Value().size(), static_cast<size_t>(entries));
    EXPECT_EQ(Step(task), TaskStatus::Success);
    // Both a at 0 degrees and b at -30 are in the cone. Without sight a later match replaces an
    // earlier one, so b wins although it stands at 9 m and a at 5 m.
    EXPECT_EQ(task->target.Value(), b.entity);
    // The success cooldown: 3 s of successes without testing.
    EXPECT_TRUE(task->succeeded);
    // 170 frames are about 2.8 s, still inside the 3 s cooldown.
    Frames(170);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
}

TEST_F(PerceptionTest, FieldOfViewWithSightKeepsTheClosestVisibleEnemyAndNeverAnAllyAtChanceZero) {
    Bot bot = Fighter("bot", match->players[0], {});
    Fighter("ally", AddPlayer("p3", PlayerSide::Attacker), {0, 0, 2});
    Bot near = Fighter("near", match->players[1], {0.5f, 0, 4});
    Fighter("far", AddPlayer("p4", PlayerSide::Defender), {-0.5f, 0, 7});
    auto* task = Node<ai::FieldOfView>("FieldOfView", R"({"lineOfSight": true, "losLayerMask": ["Default"]})");
    task->owner.SetValue(bot.entity);
    TaskStatus s = TaskStatus::Failure;
    // Four players take four ticks, and the fifth gives the result, so five steps cover exactly
    // one pass.
    for (int i = 0; i < 5 && s != TaskStatus::Success; ++i) s = Step(task);
    EXPECT_EQ(s, TaskStatus::Success);
    // The ally at 2 m would be the closest, but is left out; near at about 4 m beats far at about
    // 7 m.
    EXPECT_EQ(task->target.Value(), near.entity);
}

TEST_F(PerceptionTest, CheckMatchTimeDrawsOnceAtTheSoftThresholdAndSucceedsFromTheHardOne) {
    MakeMode<PlainMode>();
    match->matchState = MatchState::GamePhase;
    // Seeds whose first draw passes and fails the 25 % chance.
    uint64_t passing = 0, failing = 0;
    // Looks for the seeds instead of fixing them, so the test does not depend on which numbers a
    // certain seed gives. It stops as soon as both kinds are found.
    for (uint64_t seed = 1; (passing == 0 || failing == 0) && seed < 200; ++seed) {
        engine::Random r(seed);
        (r.Range(0, 100) < 25 ? passing : failing) = seed;
    }
    for (const bool pass : {true, false}) {
        SCOPED_TRACE(pass);
        auto* task = Node<ai::CheckMatchTime>("CheckMatchTime", R"({"softThresholdTime": 60, "hardThresholdTime": 30})");
        // Seeded after the node is built, so the first number taken is the one for the soft
        // threshold.
        engine::Random::InitState(pass ? passing : failing);
        // One second above the soft threshold nothing is drawn yet; the draw comes at 60 and its
        // result is then kept.
        match->matchTimer = 61;
        EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
        match->matchTimer = 60;
        EXPECT_EQ(task->OnUpdate(), pass ? TaskStatus::Success : TaskStatus::Failure);
        engine::Random reference(pass ? passing : failing);
        reference.Range(0, 100);
        // From 59 down to 31 the answer must stay the same. A new draw each tick would let a
        // failed chance pass sooner or later.
        for (uint32_t t = 59; t > 30; --t) {
            match->matchTimer = t;
            EXPECT_EQ(task->OnUpdate(), pass ? TaskStatus::Success : TaskStatus::Failure) << t;
        }
        EXPECT_EQ(engine::Random::Global().NextBits(), reference.NextBits());  // one draw only
        // At the hard threshold the task succeeds even with the seed whose draw failed.
        match->matchTimer = 30;
        EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
        // Zero lies below both thresholds and yet fails, so a timer that has run out does not
        // count as little time left.
        match->matchTimer = 0;
        EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
        // The restart forgets the draw, so the next run of the tree gets its own chance.
        task->OnBehaviorRestart();
        EXPECT_FALSE(task->softCheckDone);
    }
    // 10 s would be a sure success during the game phase, so only the phase can cause this
    // Failure.
    match->matchState = MatchState::RoundEndedPhase;
    match->matchTimer = 10;
    auto* other = Node<ai::CheckMatchTime>("CheckMatchTime", R"({"softThresholdTime": 60, "hardThresholdTime": 30})");
    EXPECT_EQ(other->OnUpdate(), TaskStatus::Failure);
}

class LinkTest : public TaskTest {
protected:
    // A bot held at the start of a manual link across the gap; the link is a door's (Door-typed,
    // below its zone), or, without a zone, a plain vault link or a door link of no zone.
    Bot HeldOnLink(bool constructed, bool inAiUse, Fortifications kind = Fortifications::DOORBARRICADE,
                   bool withZone = true, bool doorTyped = true) {
        // The ground has a gap that the agent can cross only by the link, so its way from x = -5
        // to x = 5 must lead over it.
        nav_test::Gap();
        engine::NavMeshLink* link = nav_test::Link("door", {-2.6f, 0, 0}, {2.6f, 0, 0});
        if (doorTyped) link->gameObject().AddComponent<ai::AINavMeshLinkType>()->overrideMethod = ai::OffMeshLinkMoveMethod::Door;
        // Without a zone, constructed, inAiUse and kind have no effect, and the zone member stays
        // null.
        if (withZone) {
            auto* zoneObject = engine::GameObject::Create("doorway");
            link->transform().SetParent(&zoneObject->transform(), false);
            zone = zoneObject->AddComponent<testing_support::TestFortificationZone>();
            zone->fortification = kind;
            zone->constructed = constructed;
            zone->inAiUse = inAiUse;
        }
        nav_test::Surface();
        Bot b = Walker("bot", match->players[0], {-5, 0, 0});
        engine::NavMeshAgent* agent = b.entity->aiAgent();
        // With automatic crossing switched off the agent stays on the link after reaching it,
        // which is the state the task has to deal with.
        agent->autoTraverseOffMeshLink = false;
        agent->SetDestination({5, 0, 0});
        // An expectation rather than an assertion, since this helper returns a value. 600 frames
        // give the agent 10 s to walk to the link.
        EXPECT_TRUE(RunUntil([&] { return agent->isOnOffMeshLink(); }, 600));
        return b;
    }
    testing_support::TestFortificationZone* zone = nullptr;
};

TEST_F(LinkTest, AnOpenDoorLinkWarpsTheBotOffAndFails) {
    Bot b = HeldOnLink(false, false);
    auto* task = Node<ai::BlockingFortification>("BlockingFortification");
    task->owner.SetValue(b.entity);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
    // An open door needs no breaching, so the bot is taken off the link, and the variable stays
    // null so that no later task works on a zone.
    EXPECT_FALSE(b.entity->aiAgent()->isOnOffMeshLink());
    EXPECT_EQ(task->fortificationZone.Value(), nullptr);
}

// Only a door link holds the bot; on any other link the mover is carrying it across, and a
// warp there would drop its path halfway (the bot would never cross a vault).
TEST_F(LinkTest, ADoorLinkOfNoZoneWarpsTheBotOffAndFails) {
    Bot b = HeldOnLink(false, false, Fortifications::DOORBARRICADE, false, true);
    auto* task = Node<ai::BlockingFortification>("BlockingFortification");
    task->owner.SetValue(b.entity);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
    EXPECT_FALSE(b.entity->aiAgent()->isOnOffMeshLink());
    // The warp costs the bot its path, so it needs a new destination before it walks on.
    EXPECT_FALSE(b.entity->aiAgent()->hasPath());
}

TEST_F(LinkTest, AVaultLinkOfNoZoneIsLeftToTheMoverAndFails) {
    Bot b = HeldOnLink(false, false, Fortifications::DOORBARRICADE, false, false);
    auto* task = Node<ai::BlockingFortification>("BlockingFortification");
    task->owner.SetValue(b.entity);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
    engine::NavMeshAgent* agent = b.entity->aiAgent();
    EXPECT_TRUE(agent->isOnOffMeshLink());
    EXPECT_TRUE(agent->hasPath()) << "the path across is kept";
    EXPECT_EQ(task->fortificationZone.Value(), nullptr);
    // Stands in for the mover, which would end the crossing itself; automatic crossing is off in
    // this test. The agent then continues on its kept path toward x = 5.
    agent->CompleteOffMeshLink();
    EXPECT_TRUE(RunUntil([&] { return b.entity->transform().position().x > 4.5f; }, 600)) << "it walks on";
}

TEST_F(LinkTest, ADoorBarricadeInUseKeepsRunningAndAFreeOneIsTheResult) {
    Bot b = HeldOnLink(true, true);
    auto* task = Node<ai::BlockingFortification>("BlockingFortification");
    task->owner.SetValue(b.entity);
    // Another bot is working on the door, so this one keeps waiting on the link and is not moved
    // off it.
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Running);
    EXPECT_TRUE(b.entity->aiAgent()->isOnOffMeshLink());
    zone->inAiUse = false;
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(task->fortificationZone.Value(), zone);
    // The zone is still built and free; only its kind changes, so the kind alone decides this
    // Failure.
    zone->fortification = Fortifications::WINDOWBARRICADE;
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
}

TEST_F(PerceptionTest, CheckForBarricadesTurnsTheLookTowardABuiltDoorBarricadeAhead) {
    Bot bot = Fighter("bot", match->players[0], {});
    engine::BoxCollider* door = nav_test::Solid("door", {0, 1, 0.8f}, {2, 2, 0.2f});
    // The layer must be one in barricadeLayer, or the ray would pass the door without noticing it.
    door->gameObject().SetLayer(engine::PhysicsLayers::Barricade);
    auto* zone = door->gameObject().AddComponent<testing_support::TestFortificationZone>();
    zone->fortification = Fortifications::DOORBARRICADE;
    auto* task = Node<ai::CheckForBarricades>("CheckForBarricades", R"({"barricadeLayer": ["Barricade"]})", bot.go);
    // No owner is set by the test: OnStart finds the entity on the bot's game object.
    task->OnStart();
    EXPECT_EQ(task->owner.Value(), bot.entity);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);  // not built
    // The zone that was hit is remembered even though it is not built and the task fails.
    EXPECT_EQ(task->barricadeTarget.get(), zone);
    zone->constructed = true;
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(task->targetSpeed.Value(), 2.0f);
    const engine::Vector2 look = task->targetDirection.Value();
    // Level with the head and 0.8 m ahead, offset by up to 5 m each way: any yaw of the front half.
    EXPECT_TRUE(look.y <= 90.0f || look.y >= 270.0f) << look.y;
    // The cooldown: successes without a ray until 1 s of ticks has passed.
    zone->constructed = false;
    int successes = 0;
    while (Step(task) == TaskStatus::Success && successes < 100) ++successes;
    EXPECT_GE(successes, 60);
    EXPECT_LE(successes, 61);
}

TEST_F(PerceptionTest, PingTypeCheckRecordsADirectPingThatArrivesWhileItIsNotRunning) {
    auto* task = Node<ai::PingTypeCheck>("PingTypeCheck");
    task->OnStart();
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
    // The task has ended, but its listener stays. A ping sent between two runs is kept and
    // reported by the next update.
    task->OnEnd();
    ai::PingCommand ping{{1, 2, 3}, {0, 1, 0}, PingType::Plant, 9};
    task->tree()->SendEvent(ai::kDirectEvent, ping);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(task->currentPingType.Value(), PingType::Plant);
    EXPECT_EQ(task->pingTypeComparer, PingType::Plant);
    EXPECT_EQ(task->pingPosition.Value(), (Vector3{1, 2, 3}));
    EXPECT_EQ(task->pingNormal.Value(), (Vector3{0, 1, 0}));
    EXPECT_EQ(task->pingLayer.Value(), 9);
    task->OnEnd();
    testing_support::LogCapture logs;
    // A position that is not a number is refused with one warning and not recorded. The Failure
    // also shows that the earlier ping is not reported a second time.
    ping.position.x = std::nanf("");
    task->tree()->SendEvent(ai::kDirectEvent, ping);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
    EXPECT_EQ(logs.Count(engine::LogType::Warning), 1);
}

TEST_F(PerceptionTest, TreeTimerRandomisedWaitsForItsDrawAndPlainWithZeroLengthSucceedsEveryTick) {
    auto* plain = Node<ai::TreeTimer>("TreeTimer");
    // A length of zero is reached on every tick, so the plain timer never holds its branch back.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Step(plain), TaskStatus::Success);

    // The seed is set before the node is built because the length is drawn while building: it is
    // compared below before the first Step.
    engine::Random::InitState(3);
    auto* drawn = Node<ai::TreeTimer>("TreeTimer", R"({"randomizeTimer": true, "timerLength": 30})");
    engine::Random reference(3);
    // The range runs from 20 up to the configured timerLength of 30.
    EXPECT_EQ(drawn->randomizedLength, reference.Range(20.0f, 30.0f));
    int frames = 0;
    while (Step(drawn) == TaskStatus::Failure && frames < 2000) ++frames;
    // The loop counts the failed ticks only, and the tick that succeeds adds one more. A draw of
    // 25 s would take about 1500 ticks; the cap of 2000, about 33 s, covers the longest draw.
    EXPECT_NEAR((frames + 1) / 60.0, drawn->randomizedLength, 1.0 / 60 + 1e-3);
    // The timer goes back to 0 with the success, so the next period starts afresh.
    EXPECT_EQ(drawn->timer, 0.0f);
}

TEST_F(PerceptionTest, IsSelfComparesInstancesNotTemplates) {
    Bot a = Fighter("a", match->players[0], {});
    Bot b = Fighter("b", match->players[1], {2, 0, 0});
    auto identity = std::make_shared<IdentityType>();
    identity->addressableHashTableID = 77;
    // Both bots share one identity object and so the same ID. A comparison by identity would call
    // them the same, so the Failure below shows that the entities themselves are compared.
    a.entity->identityType = b.entity->identityType = identity;
    auto* task = Node<ai::IsSelf>("IsSelf");
    task->owner.SetValue(a.entity);
    task->entityToCheck.SetValue(b.entity);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
    task->entityToCheck.SetValue(a.entity);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    task->entityToCheck.SetValue(nullptr);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
}

TEST_F(PerceptionTest, GetAgentsAroundUsLeavesOutTheOwnersColliders) {
    Bot bot = Fighter("bot", match->players[0], {});
    // Lies within the radius and on a searched layer, so the first update would succeed if the
    // owner's own colliders were counted.
    auto* own = bot.go->AddComponent<engine::CapsuleCollider>();
    (void)own;
    auto* task = Node<ai::GetAgentsAroundUs>("GetAgentsAroundUs", R"({"radius": 3, "layerMask": ["Default"]})", bot.go);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
    EXPECT_TRUE(task->agentsInRadius.Value().empty());
    engine::BoxCollider* crate = nav_test::Solid("crate", {1, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    ASSERT_EQ(task->agentsInRadius.Value().size(), 1u);
    EXPECT_EQ(task->agentsInRadius.Value()[0].get(), &crate->gameObject());
}

TEST_F(PerceptionTest, AnEmptyMaskWhereACastNeedsOneIsWarnedAtLoad) {
    testing_support::LogCapture logs;
    // The mask is left out on purpose. The warning comes from building the node, so no update is
    // needed.
    Node<CheckForTargets>("CheckForTargets");
    EXPECT_EQ(logs.CountSubstring("'targetLayerMask' has an empty layer mask"), 1);
}

TEST_F(PerceptionTest, SmallTestsCompareTheirVariables) {
    auto* allegiance = Node<ai::AllegianceCheck>("AllegianceCheck");
    allegiance->ownerAllegiance.SetValue(PlayerSide::Attacker);
    allegiance->allegianceCompare.SetValue(PlayerSide::Defender);
    EXPECT_EQ(allegiance->OnUpdate(), TaskStatus::Failure);
    allegiance->allegianceCompare.SetValue(PlayerSide::Attacker);
    EXPECT_EQ(allegiance->OnUpdate(), TaskStatus::Success);

    auto* destination = Node<ai::DestinationTypeCheck>("DestinationTypeCheck", R"({"successIfNotNone": true})");
    EXPECT_EQ(destination->OnUpdate(), TaskStatus::Success);  // None equals None
    destination->destinationComparer.SetValue(ai::DestinationType::Ping);
    EXPECT_EQ(destination->OnUpdate(), TaskStatus::Failure);
    // Patrol differs from the wanted Ping, but successIfNotNone also accepts any destination other
    // than None. Before this line the current type was None and Ping was wanted, which failed.
    destination->currentDestinationType.SetValue(ai::DestinationType::Patrol);
    EXPECT_EQ(destination->OnUpdate(), TaskStatus::Success);

    auto* zero = Node<ai::Vector3ZeroComparison>("Vector3ZeroComparison");
    EXPECT_EQ(zero->OnUpdate(), TaskStatus::Success);
    // One millimetre away from zero is already not zero.
    zero->vector.SetValue({0, 0.001f, 0});
    EXPECT_EQ(zero->OnUpdate(), TaskStatus::Failure);

    auto* alert = Node<ai::EvaluateAlert>("EvaluateAlert");
    EXPECT_EQ(alert->OnUpdate(), TaskStatus::Failure);
    alert->alertStatus.SetValue(true);
    EXPECT_EQ(alert->OnUpdate(), TaskStatus::Success);
}

}  // namespace

namespace {

TEST_F(PerceptionTest, SightTestsOfOneTargetAndOnePoint) {
    Bot bot = Fighter("bot", match->players[0], {});
    Bot enemy = Fighter("enemy", match->players[1], {0.5f, 0, 6});
    auto* line = Node<ai::SimpleLineCastToTarget>("SimpleLineCastToTarget", R"({"layermask": ["Default"]})", bot.go);
    line->OnStart();
    line->target.SetValue(enemy.entity);
    EXPECT_EQ(line->OnUpdate(), TaskStatus::Success);
    EXPECT_TRUE(line->lineCastHit.Value());
    auto* range = Node<ai::TargetInRange>("TargetInRange", R"({"losBlockersMask": ["Default"]})", bot.go);
    range->OnStart();
    range->target.SetValue(enemy.entity);
    EXPECT_EQ(range->OnUpdate(), TaskStatus::Success);
    EXPECT_TRUE(range->succeeded.Value());
    auto* point = Node<ai::PositionInRange>("PositionInRange", "{}", bot.go);
    point->OnStart();
    // The points lie 5 m away at head height, 10 and 20 degrees to the right. The first is inside
    // the allowed angle and the second is outside.
    point->target.SetValue(Vector3{0, 1, 0} + AtAngle(10, 5));
    EXPECT_EQ(point->OnUpdate(), TaskStatus::Success);
    // Cleared by hand so that the second point is not judged with the result of the first still in
    // the variable.
    point->succeeded.SetValue(false);
    point->target.SetValue(Vector3{0, 1, 0} + AtAngle(20, 5));
    EXPECT_EQ(point->OnUpdate(), TaskStatus::Failure);

    nav_test::Solid("wall", {0, 1, 3}, {4, 4, 0.5f});
    EXPECT_EQ(line->OnUpdate(), TaskStatus::Failure);
    EXPECT_FALSE(line->lineCastHit.Value());
    // By default the task succeeds on a free line. With reverseOutput off the same blocked line
    // gives Success, so the flag turns the status round.
    line->reverseOutput = false;
    EXPECT_EQ(line->OnUpdate(), TaskStatus::Success);
    Kill(enemy);
    EXPECT_EQ(range->OnUpdate(), TaskStatus::Failure);
    EXPECT_FALSE(range->succeeded.Value());
}

TEST_F(PerceptionTest, FieldOfViewAlertSkipsAlliesAndWritesWhetherItSawSomeone) {
    Bot bot = Fighter("bot", match->players[0], {});
    Fighter("ally", AddPlayer("mate", PlayerSide::Attacker), {0, 0, 3});
    auto* task = Node<ai::FieldOfViewAlert>("FieldOfViewAlert");
    task->owner.SetValue(bot.entity);
    // Set to true first so that the false after the pass must have been written by the task.
    task->isInLOS.SetValue(true);
    // The bot and its ally are the two entries. Two ticks test them, and the third closes the pass
    // with nobody found.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Step(task), TaskStatus::Failure);
    EXPECT_EQ(Step(task), TaskStatus::Failure);  // through: nobody but the ally
    EXPECT_FALSE(task->isInLOS.Value());
    Bot enemy = Fighter("enemy", match->players[1], {1, 0, 4});
    TaskStatus s = TaskStatus::Failure;
    // The enemy makes three entries, so a full pass and its closing tick fit into four steps.
    for (int i = 0; i < 4 && s != TaskStatus::Success; ++i) s = Step(task);
    EXPECT_EQ(s, TaskStatus::Success);
    EXPECT_EQ(task->target.Value(), enemy.entity);
    EXPECT_TRUE(task->isInLOS.Value());
}

TEST_F(PerceptionTest, IsDefuserBeingDefusedHearsOthersOnlyAndKeepsItsValueAcrossARestart) {
    Bot bot = Fighter("bot", match->players[0], {});
    auto* task = Node<ai::IsDefuserBeingDefused>("IsDefuserBeingDefused");
    task->owner.SetValue(bot.entity);
    task->OnStart();
    // The test raises the event on an object of its own that the task never sees, so subscriptions
    // belong to the event type and not to one instance.
    player::OnEmpBombDefusingStateChangedEvent event;
    // Carries the bot's own player ID and is ignored: the task reports only a defusal done by
    // somebody else.
    event.Invoke(true, bot.view->playerID);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
    event.Invoke(true, "someone else");
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    task->OnBehaviorRestart();
    EXPECT_FALSE(task->eventSubscribed);
    // The restart has removed the listener, so this end of the defusal is not heard, and the value
    // from before is still true.
    event.Invoke(false, "someone else");
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
}

TEST_F(PerceptionTest, ListenForObjectiveDetectionSucceedsOnlyThroughABoundVariable) {
    trees_.push_back(ai::bt::LoadTree(R"({"root": "n", "variables": [{"name": "seen", "type": "Bool"}],
        "nodes": [{"id": "n", "type": "ListenForObjectiveDetection", "bind": {"eventEnabled": "seen"}}]})",
                                      "listen"));
    auto* bound = dynamic_cast<ai::ListenForObjectiveDetection*>(trees_.back()->root());
    ASSERT_NE(bound, nullptr);
    auto* unbound = Node<ai::ListenForObjectiveDetection>("ListenForObjectiveDetection");
    EXPECT_EQ(bound->OnUpdate(), TaskStatus::Failure);
    // Neither task was started, yet the bound one hears this, so listening begins when the tree is
    // loaded.
    match::OnObjectiveDetected().Invoke();
    EXPECT_EQ(bound->OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(*trees_.front()->GetVariableValue<bool>("seen"), true);
    // The unbound task gets the same event but has no tree variable to keep it in, so it goes on
    // failing.
    EXPECT_EQ(unbound->OnUpdate(), TaskStatus::Failure);
    bound->OnBehaviorComplete();
    // The count covers all listeners of the event type, so it drops to 1 once the bound task has
    // unsubscribed.
    EXPECT_EQ(match::OnObjectiveDetected::listenerCount(), 1);  // the unbound one's
}

TEST_F(PerceptionTest, OurDistanceFromByWhatTheAssetBinds) {
    struct Case {
        const char* bind;
        bool withObject;
        TaskStatus status;
        float distance;
    };
    Bot bot = Fighter("bot", match->players[0], {});
    auto* other = engine::GameObject::Create("other");
    other->transform().SetPosition({0, 0, 4});
    int n = 0;
    // A bound object with a value wins over the position: 4 m, not 3. If it is null the position
    // is used. If the object is bound but null and there is no position, the task still succeeds
    // and writes nothing. With nothing bound it fails.
    for (const Case c : {Case{R"({"targetObject": "o", "targetPosition": "p"})", true, TaskStatus::Success, 4},
                         Case{R"({"targetObject": "o", "targetPosition": "p"})", false, TaskStatus::Success, 3},
                         Case{R"({"targetObject": "o"})", false, TaskStatus::Success, -1},
                         Case{R"({"targetPosition": "p"})", false, TaskStatus::Success, 3},
                         Case{"{}", false, TaskStatus::Failure, -1}}) {
        SCOPED_TRACE(n);
        trees_.push_back(ai::bt::LoadTree(std::string(R"({"root": "n", "variables": [{"name": "o", "type": "GameObject"},
            {"name": "p", "type": "Vector3", "default": [3, 0, 0]}], "nodes": [{"id": "n", "type": "OurDistanceFrom", "bind": )") +
                                              c.bind + "}]}",
                                          "distance" + std::to_string(n++)));
        ai::bt::Tree* tree = trees_.back().get();
        ASSERT_NE(tree, nullptr);
        tree->SetGameObject(bot.go);
        auto* task = dynamic_cast<ai::OurDistanceFrom*>(tree->root());
        if (c.withObject) task->targetObject.SetValue(other);
        // No real distance is negative, so a -1 left in the variable shows that the task did not
        // write it.
        task->distance.SetValue(-1);
        EXPECT_EQ(task->OnUpdate(), c.status);
        EXPECT_FLOAT_EQ(task->distance.Value(), c.distance);
    }
}

TEST_F(PerceptionTest, AgentCheckPathWritesTwentyWhileThePathIsUnknown) {
    TwoRooms();
    Bot bot = Walker("bot", match->players[0], {-6, 0, -6});
    auto* task = Node<ai::AgentCheckPath>("AgentCheckPath");
    // Without an owner there is no agent to ask, so the task fails.
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
    task->owner.SetValue(bot.entity);
    task->OnStart();
    bot.entity->aiAgent()->SetDestination({-6, 0, 2});
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    // The destination was set in this same frame and the path is not computed yet, so the task
    // succeeds with the placeholder distance and not with 0, which would look like an arrival.
    EXPECT_EQ(task->pathRemaining.Value(), ai::kUnknownPathRemaining);
    Frames(2);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    // From z = -6 to z = 2 in a straight line is 8 m; the tolerance covers the little the bot has
    // walked and the shape of the mesh.
    EXPECT_NEAR(task->pathRemaining.Value(), 8.0f, 0.6f);
}

TEST_F(PerceptionTest, BombTestsStopLookingInAnotherModeUntilTheTreeRestarts) {
    MakeMode<PlainMode>();
    auto* plant = Node<ai::CheckForBombPlant>("CheckForBombPlant");
    auto* carrier = Node<ai::CheckForBombCarrier>("CheckForBombCarrier");
    EXPECT_EQ(plant->OnUpdate(), TaskStatus::Failure);
    EXPECT_EQ(carrier->OnUpdate(), TaskStatus::Failure);
    // The flag starts as true and is cleared by the first update that finds another mode. It stays
    // cleared until a restart sets it again, so a mode that changes in between goes unnoticed
    // until then.
    EXPECT_FALSE(plant->isBombDefuseGamemode);
    EXPECT_FALSE(carrier->isBombDefuseGamemode);
    plant->OnBehaviorRestart();
    carrier->OnBehaviorRestart();
    EXPECT_TRUE(plant->isBombDefuseGamemode);
    EXPECT_TRUE(carrier->isBombDefuseGamemode);
}

}  // namespace

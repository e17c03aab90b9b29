/*
 * Drives the passive-seeking behavior task and a few related tree nodes through small scenes,
 * checking task state, voice lines and the bot's movement. Tests build a bot and a task node, put
 * the task in a known state through its fields or a tree event, then tick it with Step or with
 * OnUpdate inside a RunUntil predicate. The fixture's mode pointer is the state that links
 * objectives to the match, while spoken lines are read back from the shared voice recorder. Order
 * matters: recorder resets, log captures and random seeds come just before the action they
 * measure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/task_fixture.hpp"
#include "ai/tasks/seeking_tasks.hpp"
#include "core/audio/voice_lines.hpp"
#include "engine/random.hpp"
#include "support/log_capture.hpp"
#include "support/recording_audio.hpp"

namespace {

using namespace task_test;
using ai::DynamicPassiveSeeking;

// Heading in degrees in [0, 360), with 0 along +z and 90 along +x; y is ignored. atan2 returns
// negative angles for directions with negative x, so (-1, 0, 0) gives -90 and is wrapped to 270.
float Yaw(Vector3 d) {
    float y = std::atan2(d.x, d.z) * engine::Mathf::Rad2Deg;
    return y < 0 ? y + 360 : y;
}

class SeekingTest : public TaskTest {
protected:
    // Builds the node from its JSON fields first, then sets owner and side directly on it. OnStart
    // is not called here, so a test that needs the event handlers calls it itself.
    DynamicPassiveSeeking* Seeker(Bot& bot, PlayerSide side, const std::string& fields = "{}") {
        auto* t = Node<DynamicPassiveSeeking>("DynamicPassiveSeeking", fields, bot.go);
        t->owner.SetValue(bot.entity);
        t->teamAllegiance.SetValue(side);
        return t;
    }
    Entity* Objective(Vector3 at) {
        // The first objective creates the mode and later ones append to the same list, so a test
        // can place several or clear them through mode.
        if (!mode) mode = MakeMode<PlainMode>();
        auto* objective = engine::GameObject::Create("objective")->AddComponent<Entity>();
        objective->transform().SetPosition(at);
        mode->objectives.emplace_back(objective);
        return objective;
    }
    // The scan as a defender on the defending option starts it.
    static void StartScan(DynamicPassiveSeeking* t, Vector3 objective) {
        t->movementOption = DynamicPassiveSeeking::Defending;
        // This flag makes the following ticks cast rays. rayIterator and currentAngle are left
        // alone, so counts that start from zero rely on a newly built task.
        t->calculatingInitialDestination = true;
        t->currentPosToCalculate = objective;
    }
    // Counts lines of one category since the recorder was last reset, so other recorded calls do
    // not disturb the totals.
    static int StatusLines() {
        int n = 0;
        for (const auto& c : testsupport::VoiceRecorder().calls)
            if (c.op == "PlayVoiceLine" && c.line.Category == "OperatorStatus") ++n;
        return n;
    }
    // Null until Objective is first called. GoogleTest builds a new fixture object for each test,
    // so no mode pointer carries over.
    PlainMode* mode = nullptr;
};

TEST_F(SeekingTest, SevenRaysAreCast51DegreesApartOnePerTickAndTheEighthTickConcludes) {
    TwoRooms();
    Bot bot = Walker("bot", match->players[0], {-5, 0, -5});
    Objective({-4, 0, -4});
    // A ring of four walls 2.5 m around the objective catches every ray.
    nav_test::Solid("n", {-4, 1, -1.5f}, {6, 2, 0.2f});
    // The walls are 6 m long but stand 2.5 m from the centre, so they overlap at the corners and
    // leave no gap for a diagonal ray.
    nav_test::Solid("s", {-4, 1, -6.5f}, {6, 2, 0.2f});
    nav_test::Solid("e", {-1.5f, 1, -4}, {0.2f, 2, 6});
    nav_test::Solid("w", {-6.5f, 1, -4}, {0.2f, 2, 6});
    DynamicPassiveSeeking* task =
        Seeker(bot, PlayerSide::Defender, R"({"raycasts": 7, "defensivePositionLayers": ["Default"]})");
    StartScan(task, {-4, 0, -4});
    for (int ray = 1; ray <= 7; ++ray) {
        EXPECT_EQ(Step(task), TaskStatus::Running);
        EXPECT_EQ(task->rayIterator, ray);
        // The angle is already advanced for the next ray: the first ray goes out at 0 and leaves
        // 51, the seventh goes out at 306 and leaves 357.
        EXPECT_EQ(task->currentAngle, 51.0f * static_cast<float>(ray));
        EXPECT_TRUE(task->calculatingInitialDestination);
    }
    EXPECT_EQ(Step(task), TaskStatus::Running);
    EXPECT_FALSE(task->calculatingInitialDestination);
    EXPECT_EQ(task->rayIterator, 0);
    ASSERT_EQ(task->testPositions.size(), 7u);  // fallback points: nothing on the blocking layers
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(Yaw(task->testPositions[i] - Vector3{-4, 0.5f, -4}), 51.0f * static_cast<float>(i), 0.05f) << i;
    // Which of the seven points wins is not fixed, so membership is all that is checked.
    EXPECT_NE(std::find(task->testPositions.begin(), task->testPositions.end(), task->currentDestination),
              task->testPositions.end());
}

TEST_F(SeekingTest, ADefenderWalksToACoverPointOrWithoutHitsToTheObjectiveAndCrouchesThere) {
    struct Case {
        const char* fields;
        bool cover;
    };
    TwoRooms();
    Objective({-4, 0, -4});
    nav_test::Solid("crate", {-4, 0.5f, -2}, {1, 1, 1});
    // Gives the bot of each case its own name.
    int n = 0;
    for (const Case c : {Case{R"({"defensivePositionLayers": ["Default"], "blockingLayers": ["Default"]})", true},
                         Case{"{}", false}}) {
        SCOPED_TRACE(c.cover);
        Bot bot = Walker("bot" + std::to_string(n++), match->players[1], {-6, 0, -6});
        DynamicPassiveSeeking* task = Seeker(bot, PlayerSide::Defender, c.fields);
        StartScan(task, {-4, 0, -4});
        // One ray per tick plus a concluding tick, so 37 steps are enough for a scan of up to 36
        // rays.
        for (int i = 0; i < 37; ++i) Step(task);
        ASSERT_FALSE(task->calculatingInitialDestination) << task->rayIterator << " " << task->currentAngle;
        const Vector3 goal = task->currentDestination;
        if (c.cover) {
            // A hit on the crate or the middle wall, both on the blocking layers too.
            EXPECT_NE(std::find(task->testPositions.begin(), task->testPositions.end(), goal),
                      task->testPositions.end());
            EXPECT_NEAR(goal.y, 0.5f, 1e-3f);
        } else {
            // With no layers configured the crate yields no points, and the destination falls back
            // to the objective itself.
            EXPECT_TRUE(task->testPositions.empty());
            EXPECT_EQ(goal, (Vector3{-4, 0, -4}));
        }
        ASSERT_TRUE(RunUntil(
            [&] {
                // The predicate ticks the task, so polling for the crouch is also what moves the
                // bot along.
                task->OnUpdate();
                return bot.entity->aiMovementController->stanceState() == StanceState::Crouch;
            },
            900));
        EXPECT_LT(nav_test::Flat(bot.go->transform().position(), goal), 1.2f);
        // Holding: running while the hold time lasts, in place.
        EXPECT_EQ(Step(task), TaskStatus::Running);
        EXPECT_EQ(task->movementOption, DynamicPassiveSeeking::Defending);
        // Ending the task must undo the crouch, or the stance would leak into whatever runs next.
        task->OnEnd();
        EXPECT_EQ(bot.entity->aiMovementController->stanceState(), StanceState::Stand);
    }
}

TEST_F(SeekingTest, ACommandPingRedirectsTheSeekerWithOneBarkPerCooldown) {
    TwoRooms();
    Bot bot = Walker("bot", match->players[0], {-6, 0, -6});
    DynamicPassiveSeeking* task = Seeker(bot, PlayerSide::None);
    task->OnStart();
    EXPECT_EQ(task->tree()->HandlerCount(ai::kCommandEvent), 1);
    Step(task);
    // Drops anything recorded during start-up, so the counts below cover only the pings.
    testsupport::VoiceRecorder().Reset();
    task->tree()->SendEvent(ai::kCommandEvent, PingType::DefaultPing, Vector3{-3, 0, 5});
    EXPECT_EQ(StatusLines(), 1);
    // A reference into the recorder's list, read before the next ping can add to it.
    const auto& first = testsupport::VoiceRecorder().calls.back();
    EXPECT_EQ(first.line, VoiceLineID::FromOperatorStatus(OperatorStatusVoiceLine::MovingToLocation));
    EXPECT_FALSE(task->allowBark);
    // A second ping within the cooldown changes the destination without a line.
    task->tree()->SendEvent(ai::kCommandEvent, PingType::Push, Vector3{-5, 0, 5});
    // The ping type differs from the first one, which shows that the cooldown is shared between
    // these types.
    EXPECT_EQ(StatusLines(), 1);
    EXPECT_EQ(task->pingPosition, (Vector3{-5, 0, 5}));
    // The ping position itself becomes the destination on a later tick, and the bot goes there.
    ASSERT_TRUE(RunUntil(
        [&] {
            // Both conditions are needed: the destination has been taken over and the pending flag
            // has been cleared.
            task->OnUpdate();
            return task->currentDestination == Vector3{-5, 0, 5} && !task->pingEventReceived;
        },
        60));
    ASSERT_TRUE(RunUntil(
        [&] {
            task->OnUpdate();
            return nav_test::Flat(bot.go->transform().position(), {-5, 0, 5}) < 1.0f;
        },
        900));
    // After the cooldown the next ping barks again (Defend: DefendingArea).
    RunUntil([&] {
        task->OnUpdate();
        return task->allowBark;
    });
    task->tree()->SendEvent(ai::kCommandEvent, PingType::Defend, Vector3{-5, 0, 3});
    EXPECT_EQ(StatusLines(), 2);
    EXPECT_EQ(testsupport::VoiceRecorder().calls.back().line,
              VoiceLineID::FromOperatorStatus(OperatorStatusVoiceLine::DefendingArea));
    EXPECT_TRUE(task->loopPingRequest);
    // A non-finite ping is ignored with a warning.
    testing_support::LogCapture logs;
    task->tree()->SendEvent(ai::kCommandEvent, PingType::Defend, Vector3{std::nanf(""), 0, 0});
    EXPECT_EQ(logs.Count(engine::LogType::Warning), 1);
    // The rejected ping leaves the last good position in place.
    EXPECT_EQ(task->pingPosition, (Vector3{-5, 0, 3}));
}

TEST_F(SeekingTest, SendDestinationOverrideReachesTheSeekerNamedByNodeId) {
    TwoRooms();
    Bot bot = Walker("bot", match->players[0], {-6, 0, -6});
    const char* json = R"({"root": "seq", "nodes": [
        {"id": "seq", "type": "Sequence", "children": ["send", "seek"]},
        {"id": "send", "type": "SendDestinationOverride", "fields": {"seeker": "seek", "destination": [-2, 0, 6]}},
        {"id": "seek", "type": "DynamicPassiveSeeking"}]})";
    trees_.push_back(ai::bt::LoadTree(json, "override"));
    // trees_ keeps ownership; this raw pointer is only valid while the entry stays there.
    ai::bt::Tree* tree = trees_.back().get();
    ASSERT_NE(tree, nullptr);
    auto* send = dynamic_cast<ai::SendDestinationOverride*>(tree->FindTask("send"));
    auto* seek = dynamic_cast<DynamicPassiveSeeking*>(tree->FindTask("seek"));
    ASSERT_TRUE(send && seek);
    // The loader has turned the id string "seek" into a pointer to that very node.
    EXPECT_EQ(send->seeker.task, seek);
    seek->owner.SetValue(bot.entity);
    // The nodes are called by hand instead of through the Sequence, so the state after each call
    // can be checked separately.
    EXPECT_EQ(send->OnUpdate(), TaskStatus::Success);
    EXPECT_TRUE(seek->overridingPosition);
    EXPECT_EQ(seek->overridePosition, (Vector3{-2, 0, 6}));
    EXPECT_EQ(seek->currentDestination, (Vector3{-2, 0, 6}));
    seek->OnStart();  // the override stands: no new pick
    EXPECT_EQ(seek->currentDestination, (Vector3{-2, 0, 6}));
    ASSERT_TRUE(RunUntil(
        [&] {
            seek->OnUpdate();
            return nav_test::Flat(bot.go->transform().position(), {-2, 0, 6}) < 1.0f;
        },
        900));
    // Restarting drops the override and also removes the impact handler, so a restarted tree does
    // not keep stale subscriptions.
    tree->Restart();
    EXPECT_FALSE(seek->overridingPosition);
    EXPECT_EQ(tree->HandlerCount(ai::kImpactEvent), 0);
}

TEST_F(SeekingTest, AnImpactTurnsTheHeadTowardIt) {
    TwoRooms();
    Bot bot = Walker("bot", match->players[0], {-6, 0, -6});
    DynamicPassiveSeeking* task = Seeker(bot, PlayerSide::None);
    task->OnStart();
    Step(task);
    const Vector3 impact{-6, 1.6f, 0};  // due north of the bot
    task->tree()->SendEvent(ai::kImpactEvent, impact);
    // Bot and impact share x = -6, so the wanted heading is 0. The starting error is read after
    // the event but before the next tick.
    const float before = std::abs(engine::Mathf::DeltaAngle(bot.entity->headCamera->eulerAngles().y, 0));
    for (int i = 0; i < 50; ++i) Step(task);
    const float after = std::abs(engine::Mathf::DeltaAngle(bot.entity->headCamera->eulerAngles().y, 0));
    // The error must shrink to under 30 percent: from 90 degrees to below 27. The floor of 10
    // keeps the limit at 3 degrees when the head already starts almost on target.
    EXPECT_LT(after, 0.3f * std::max(before, 10.0f)) << before;
    EXPECT_LT(nav_test::Flat(task->currentDestination, impact), 1e-3f);
}

TEST_F(SeekingTest, AnAttackerWhoseDrawIsTwoWithoutACarrierRoamsFreely) {
    TwoRooms();
    // An objective has to exist, since an empty list leads to free roaming by itself and would
    // hide the effect of the draw.
    Objective({4, 0, -4});
    Bot bot = Walker("bot", match->players[0], {-6, 0, -6});
    DynamicPassiveSeeking* task = Seeker(bot, PlayerSide::Attacker);
    // Searches for a seed whose first Range(0, 3) draw is 2, then seeds the shared generator with
    // it. This holds only while that draw is the first one SetNewDestination takes.
    uint64_t seed = 1;
    while (engine::Random(seed).Range(0, 3) != 2) ++seed;
    engine::Random::InitState(seed);
    task->SetNewDestination();
    EXPECT_EQ(task->movementOption, DynamicPassiveSeeking::FreeRoaming);
    EXPECT_EQ(task->followTargetTransform.get(), nullptr);
    // A side: the test position, the zero vector without a volume, is an ordinary destination.
    EXPECT_EQ(task->currentDestination, Vector3{});
    EXPECT_TRUE(task->isPathCalculating);

    // Without objectives every side roams freely.
    mode->objectives.clear();
    for (int i = 0; i < 10; ++i) {
        // Reset on each pass, so FreeRoaming must come from this call and not from the previous
        // one. Repeating covers different random draws.
        task->movementOption = DynamicPassiveSeeking::Attacking;
        task->SetNewDestination();
        EXPECT_EQ(task->movementOption, DynamicPassiveSeeking::FreeRoaming);
    }
}

TEST_F(SeekingTest, GetPositionVolumeNeedsAnAgentAndADirectory) {
    Bot bot = Fighter("bot", match->players[0], {});
    auto* task = Node<ai::GetPositionVolume>("GetPositionVolume", "{}", bot.go);
    task->OnStart();
    // Created after OnStart, so only messages from OnUpdate are counted.
    testing_support::LogCapture logs;
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
    EXPECT_EQ(logs.CountMessage("NavMeshAgent is null"), 1);
    auto* stub = Node<ai::Vector3Comparison>("Vector3Comparison", R"({"operation": "EqualTo"})");
    // The operation name is parsed from JSON into the enum, yet with no operands configured the
    // node still reports Failure.
    EXPECT_EQ(stub->operation, ai::Vector3Comparison::Operation::EqualTo);
    EXPECT_EQ(stub->OnUpdate(), TaskStatus::Failure);
}

}  // namespace

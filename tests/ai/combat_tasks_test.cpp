/*
 * Drives single combat behaviour-tree tasks against bots in a small test world and checks the
 * values and side effects they leave behind. A test builds a node from a JSON field list, fills
 * its shared values by hand in place of the tasks that would normally feed it, and calls OnStart
 * where the task needs its setup. It then either calls OnUpdate directly or uses Step, which also
 * moves the world on. Results are read back from the node's public fields, the bot's agent and
 * head, or the recording weapons. Values must be set before the step that reads them.
 */
#include <gtest/gtest.h>

#include "ai/task_fixture.hpp"
#include "ai/tasks/combat_tasks.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "support/log_capture.hpp"
#include "weapons/useable.hpp"

namespace {

using namespace task_test;
using ai::AttackPush;

// Stands in for a held item and counts the calls that reach it, so a test can tell an action on
// the item from a shot that goes through the bot's weapons.
class RecordingItem : public Useable {
public:
    int melees = 0;
    int reloads = 0;
    void Melee() override { ++melees; }
    void Reload() override { ++reloads; }
    const char* typeName() const override { return "RecordingItem"; }
};

class CombatTest : public TaskTest {
protected:
    // Builds a ready AttackPush. The radius is spliced into the JSON text, so 1 gives
    // "searchRadius": 1}. Target, line of sight and position are set before OnStart. The position
    // is a snapshot: moving the enemy later does not change targetPosition.
    AttackPush* Push(Bot& bot, Bot& enemy, int searchRadius = 10) {
        auto* t = Node<AttackPush>("AttackPush",
                                   R"({"enemyVisibilityBlockers": ["Default"], "searchRadius": )" +
                                       std::to_string(searchRadius) + "}",
                                   bot.go);
        t->owner.SetValue(bot.entity);
        t->target.SetValue(enemy.entity);
        t->targetInLOS.SetValue(true);
        t->targetPosition.SetValue(enemy.go->transform().position());
        t->OnStart();
        return t;
    }
};

TEST_F(CombatTest, AttackPushWalksTheGridPathCellByCellTowardAPointBehindTheTarget) {
    TwoRooms();
    Bot bot = Walker("bot", match->players[0], {-5, 0, -4});
    Bot enemy = Fighter("enemy", match->players[1], {2, 0, 0});
    AttackPush* task = Push(bot, enemy);
    ASSERT_EQ(Step(task), TaskStatus::Running);
    ASSERT_FALSE(task->path.empty());
    // The first cell of the path is the first destination; it leads through the opening.
    EXPECT_EQ(task->currentDestination, task->path[0]);
    // pathIndex names the next cell to take: path[0] is already the destination, so the index
    // stands at 1.
    EXPECT_EQ(task->pathIndex, 1u);
    const Vector3 last = task->path.back();
    EXPECT_GT(last.x, 2.0f);  // beyond the target, seen from the bot
    size_t walked = 0;
    // The loop stops once the last cell has been handed out, or after 900 steps so that a stuck
    // bot cannot hang the test.
    for (int i = 0; i < 900 && task->pathIndex < task->path.size(); ++i) {
        EXPECT_EQ(Step(task), TaskStatus::Running);
        walked = std::max(walked, task->pathIndex);
    }
    // More than 3 means the index reached at least 4, so path[3] became a destination and the bot
    // moved on from several cells rather than staying with the first.
    EXPECT_GT(walked, 3u);
    EXPECT_GT(bot.go->transform().position().x, 0.0f);  // through the opening into the other room
}

TEST_F(CombatTest, AttackPushWithoutAGridPathGoesToTheTargetPositionItself) {
    TwoRooms();
    Bot bot = Walker("bot", match->players[0], {-6, 0, -6});
    Bot enemy = Fighter("enemy", match->players[1], {5, 0, 5});
    // A radius of 1 leaves the path empty here, with the target 11 units away on both axes. The
    // task must then use targetPosition unchanged and still report Running.
    AttackPush* task = Push(bot, enemy, 1);
    ASSERT_EQ(Step(task), TaskStatus::Running);
    EXPECT_TRUE(task->path.empty());
    EXPECT_EQ(task->currentDestination, (Vector3{5, 0, 5}));
}

TEST_F(CombatTest, AttackPushFiresOnlyThroughTheBotsOwnRule) {
    TwoRooms();
    Bot bot = Walker("bot", match->players[0], {-3, 0, 0}, 90);
    Bot enemy = Fighter("enemy", match->players[1], {3, 0, 0});
    // This mask belongs to the bot and is separate from the task's own enemyVisibilityBlockers,
    // because the test is about the bot's decision to fire.
    bot.entity->sightBlockingLayermask = kWalls;
    AttackPush* task = Push(bot, enemy);
    bot.entity->SetCurrentTarget(enemy.entity);  // the reaction delay starts now (0.3 to 1 s)
    // Read after SetCurrentTarget, since that call sets the timer.
    const float reactAt = bot.entity->_attackReactionTimer;
    // The 0.02 s margin is wider than one step of 1/60 s (about 0.017 s). A step begun just inside
    // the limit therefore still ends before reactAt, and zero shots is a fair demand for each
    // pass.
    while (engine::Time::time() < reactAt - 0.02f) {
        Step(task);
        EXPECT_EQ(bot.weapons->fires, 0);
    }
    // Ten steps cover about 0.17 s, well past the margin left by the loop above.
    for (int i = 0; i < 10; ++i) Step(task);
    EXPECT_GT(bot.weapons->fires, 0);
    // The wall comes between them: no more shots.
    bot.go->transform().SetPosition({-3, 0, -6});
    enemy.go->transform().SetPosition({3, 0, -6});
    // The agent is warped along with the transform so that both agree on where the bot stands and
    // the agent does not steer from its old place.
    bot.entity->aiAgent()->Warp({-3, 0, -6});
    Frames(2);
    // The count is taken after the two settling frames, so a shot fired during them is not held
    // against the 30 steps that follow.
    const int before = bot.weapons->fires;
    for (int i = 0; i < 30; ++i) Step(task);
    EXPECT_EQ(bot.weapons->fires, before);
}

TEST_F(CombatTest, AttackEntityGoesToTheBestScoredCellAroundTheTarget) {
    TwoRooms();
    Bot bot = Walker("bot", match->players[0], {-6, 0, -6});
    Bot enemy = Fighter("enemy", match->players[1], {5, 0, 0});
    auto* task = Node<ai::AttackEntity>("AttackEntity", R"({"enemyVisibilityBlockers": ["Default"], "searchRadius": 3})",
                                        bot.go);
    task->owner.SetValue(bot.entity);
    task->target.SetValue(enemy.entity);
    task->targetPosition.SetValue({5, 0, 0});
    task->OnStart();
    ASSERT_EQ(Step(task), TaskStatus::Running);
    // The limit is 4.5, which leaves room for a cell 3 units off on both axes, at a flat distance
    // of about 4.24.
    EXPECT_LE(nav_test::Flat(task->currentDestination, {5, 0, 0}), 3.0f * 1.5f);
    // The path takes two steps: the first chooses the cell and starts the calculation, the second
    // takes up the finished path. OnEnd then asks for a new path, so the next run does not rely on
    // this one.
    EXPECT_TRUE(task->isPathCalculating);
    EXPECT_EQ(Step(task), TaskStatus::Running);
    EXPECT_TRUE(task->isNavigatingPath);
    task->OnEnd();
    EXPECT_TRUE(task->forcePathRecalculation);
}

TEST_F(CombatTest, HandleTargetEntityTakesTheDefensiveBranchForDrawsUpToItsChance) {
    Bot bot = Fighter("bot", match->players[0], {});
    // A player with no side still counts as an enemy of the bot, as the ENEMY orientation below
    // shows.
    Bot enemy = Fighter("enemy", AddPlayer("sideless", PlayerSide::None), {0, 0, 5});
    auto* task = Node<ai::HandleTargetEntity>("HandleTargetEntity");
    task->owner.SetValue(bot.entity);
    task->targetEntity.SetValue(enemy.entity);
    engine::Random::InitState(75);
    // A second generator with the same seed predicts the task's draws. This works only while one
    // OnUpdate takes exactly one Range(0, 100) from the global generator; an extra draw would put
    // the two out of step.
    engine::Random reference(75);
    int defensive = 0;
    for (int i = 0; i < 200; ++i) {
        // The outputs are put back to other values before each update, so the checks prove that
        // this update wrote them.
        task->combatStance.SetValue(false);
        task->alertStatus.SetValue(false);
        task->resetDestination.SetValue(ai::DestinationType::Ping);
        ASSERT_EQ(task->OnUpdate(), TaskStatus::Success);
        const int r = reference.Range(0, 100);
        EXPECT_EQ(task->combatStance.Value(), r <= 50) << r;
        EXPECT_EQ(task->orientation.Value(), ai::TargetOrientation::ENEMY);
        EXPECT_TRUE(task->alertStatus.Value());
        EXPECT_EQ(task->resetDestination.Value(), ai::DestinationType::None);
        defensive += r <= 50;
    }
    int outOf100 = 0;
    // The comparison includes the limit, so the draws 0 to 50 qualify: 51 of 100, one more than
    // the chance of 50 suggests. Over 200 draws about 102 are expected, and 70 is a loose lower
    // bound.
    for (int r = 0; r < 100; ++r) outOf100 += r <= task->chanceToBeDefensive;
    EXPECT_EQ(outOf100, 51);
    EXPECT_GT(defensive, 70);
    // Straight ahead, level with the chest below the head: pitched down, yaw 0.
    EXPECT_NEAR(task->targetDirection.Value().y, 0.0f, 1e-3f);
    EXPECT_GT(task->targetDirection.Value().x, 0.0f);

    // An ally: no alert; a target without a match player: the warning and failure.
    Bot ally = Fighter("ally", AddPlayer("mate", PlayerSide::Attacker), {0, 0, 3});
    task->targetEntity.SetValue(ally.entity);
    // Set to true first, so the false below shows that an ally clears the alert rather than
    // leaving it alone.
    task->alertStatus.SetValue(true);
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(task->orientation.Value(), ai::TargetOrientation::ALLY);
    EXPECT_FALSE(task->alertStatus.Value());
    Bot stranger = Fighter("stranger", nullptr, {0, 0, 3});
    task->targetEntity.SetValue(stranger.entity);
    testing_support::LogCapture logs;
    EXPECT_EQ(task->OnUpdate(), TaskStatus::Failure);
    EXPECT_EQ(logs.CountMessage("Targets player is null, failing task..."), 1);
}

TEST_F(CombatTest, MeleeAtOneMetreShootAndManualReloadActOnTheHeldItem) {
    Bot bot = Fighter("bot", match->players[0], {});
    Fighter("enemy", match->players[1], {0, 0, 1});
    auto* item = engine::GameObject::Create("knife")->AddComponent<RecordingItem>();
    bot.weapons->currentUseable = item;
    auto* melee = Node<ai::MeleeTarget>("MeleeTarget");
    melee->playerEntity.SetValue(bot.entity);
    EXPECT_EQ(melee->OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(item->melees, 1);
    auto* shoot = Node<ai::ShootTarget>("ShootTarget");
    shoot->playerEntity.SetValue(bot.entity);
    EXPECT_EQ(shoot->OnUpdate(), TaskStatus::Success);
    // The shot is counted by the bot's weapons, whereas the melee above was counted by the item
    // itself.
    EXPECT_EQ(bot.weapons->fires, 1);
    auto* reload = Node<ai::ManualReload>("ManualReload");
    EXPECT_EQ(reload->OnUpdate(), TaskStatus::Failure);  // no owner
    reload->owner.SetValue(bot.entity);
    EXPECT_EQ(reload->OnUpdate(), TaskStatus::Success);
}

TEST_F(CombatTest, PassiveLookScanningFailsWhileItWaitsAndNeverLooksAtYaw180) {
    Bot bot = Fighter("bot", match->players[0], {});
    auto* task = Node<ai::PassiveLookScanning>("PassiveLookScanning", "{}", bot.go);
    task->OnStart();
    EXPECT_EQ(task->playerEntity.Value(), bot.entity);
    EXPECT_EQ(task->headObject.Value().get(), &bot.entity->headCamera->gameObject());
    int successes = 0;
    // 3600 steps of 1/60 s make 60 s. At one success every 3 s that gives 20; 19 is accepted
    // because rounding in the summed time can push the last one past the end.
    for (int i = 0; i < 60 * 60; ++i) {
        const TaskStatus s = Step(task);
        ASSERT_NE(s, TaskStatus::Running);  // nothing blocks: the first try succeeds
        if (s != TaskStatus::Success) continue;
        ++successes;
        const engine::Vector2 look = task->targetRotation.Value();
        // The yaw range is half open: -180 is allowed and 180 is not, so the same direction has
        // one value.
        EXPECT_GE(look.y, -180.0f);
        EXPECT_LT(look.y, 180.0f);
        EXPECT_LE(std::abs(look.x), 70.0f);
        EXPECT_EQ(task->lookSpeed.Value(), 0.5f);
    }
    // The wait stays the constructed 3 s: one success every 3 s.
    EXPECT_GE(successes, 19);
    EXPECT_LE(successes, 20);
}

TEST_F(CombatTest, LookInDirectionTurnsTheHeadInLocalAnglesForZeroAndWorldAnglesOtherwise) {
    Bot bot = Fighter("bot", match->players[0], {}, 90);
    auto* task = Node<ai::LookInDirection>("LookInDirection");
    task->headObject.SetValue(&bot.entity->headCamera->gameObject());
    // Fast enough to finish any turn within a single step, so the angles can be checked at once.
    task->lookSpeed.SetValue(1000);
    task->targetRotation.SetValue({10, 200});
    ASSERT_EQ(Step(task), TaskStatus::Success);
    EXPECT_NEAR(bot.entity->headCamera->eulerAngles().y, 200, 1e-2);
    EXPECT_NEAR(bot.entity->headCamera->eulerAngles().x, 10, 1e-2);
    // A rotation of exactly zero is taken relative to the body, which faces 90, so the head ends
    // at world yaw 90. Read as a world angle it would end at 0.
    task->targetRotation.SetValue({0, 0});
    ASSERT_EQ(Step(task), TaskStatus::Success);
    EXPECT_NEAR(bot.entity->headCamera->eulerAngles().y, 90, 1e-2);  // local 0 under the body's yaw
}

TEST_F(CombatTest, SetDestinationCustomClearsThePathAndUnstopsWhatHaltMovementStopped) {
    TwoRooms();
    Bot bot = Walker("bot", match->players[0], {-6, 0, -6});
    auto* halt = Node<ai::HaltMovement>("HaltMovement", "{}", bot.go);
    auto* go = Node<ai::SetDestinationCustom>("SetDestinationCustom", R"({"destinationToSet": "Patrol"})", bot.go);
    halt->OnStart();
    go->OnStart();
    go->destination.SetValue({-6, 0, 6});
    EXPECT_EQ(go->OnUpdate(), TaskStatus::Success);
    EXPECT_EQ(go->setDestination.Value(), ai::DestinationType::Patrol);
    Frames(5);
    // A destination is set first to show that halting also clears it, besides stopping the agent.
    halt->hasDestination.SetValue(ai::DestinationType::Ping);
    EXPECT_EQ(halt->OnUpdate(), TaskStatus::Success);
    EXPECT_TRUE(bot.entity->aiAgent()->isStopped);
    EXPECT_EQ(halt->hasDestination.Value(), ai::DestinationType::None);
    go->destination.SetValue({-3, 0, -6});
    EXPECT_EQ(go->OnUpdate(), TaskStatus::Success);
    EXPECT_FALSE(bot.entity->aiAgent()->isStopped);
    EXPECT_LT(nav_test::Flat(bot.entity->aiAgent()->destination(), {-3, 0, -6}), 0.5f);

    // Without a game object there is no agent to find, so the update logs the message and fails.
    auto* lone = Node<ai::HaltMovement>("HaltMovement");
    lone->OnStart();
    testing_support::LogCapture logs;
    EXPECT_EQ(lone->OnUpdate(), TaskStatus::Failure);
    EXPECT_EQ(logs.CountMessage("NavMeshAgent is null"), 1);
}

}  // namespace

/*
 * Runs small behaviour trees, written as JSON in each test, and checks their statuses, hooks,
 * events, variables and load errors. Load wraps the nodes in a tree document and builds it with a
 * factory that knows the stock tasks and the test tasks below. RecordingAction writes every hook
 * call into the global gHooks, and TickOnce clears that list, advances the clock by a second and
 * returns what one update added. The other test tasks expose a flag, a shared number, event
 * handlers or authored fields for a test to inspect by node id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/bt/behavior_tree.hpp"
#include "ai/bt/stock_tasks.hpp"
#include "ai/bt/system_variables.hpp"
#include "ai/bt/tree_asset.hpp"
#include "ai/navigation/ai_entity.hpp"
#include "core/services/hit_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/nav_agent.hpp"
#include "player/player_entity.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark::ai;
using namespace quelmark::ai::bt;

// One list for every RecordingAction of every tree, in call order, with entries such as "a:tick".
// It outlives a test, so whoever compares it must clear it first.
std::vector<std::string> gHooks;

void Hook(const Task& t, const char* what) { gHooks.push_back(t.nodeId() + ":" + what); }

// An action that runs `runningTicks` updates, then returns `result` (2 success, 1 failure).
class RecordingAction : public Action {
public:
    int32_t result = 2;
    // Counts the updates that return Running before the one that gives the result. The tests use
    // 100 for a task that must still be running when they end.
    int32_t runningTicks = 0;
    void OnAwake() override { Hook(*this, "awake"); }
    void OnStart() override {
        Hook(*this, "start");
        // Reset on each start and not in OnAwake, so a task that is run again takes its full
        // number of updates again.
        ticks_ = 0;
    }
    TaskStatus OnUpdate() override {
        Hook(*this, "tick");
        // The counter is compared before it is raised. With runningTicks 1 the first update
        // compares 0 < 1 and keeps running, the second compares 1 < 1 and returns the result; with
        // 0 the first update already ends the task.
        return ticks_++ < runningTicks ? TaskStatus::Running : static_cast<TaskStatus>(result);
    }
    void OnEnd() override { Hook(*this, "end"); }
    void OnConditionalAbort() override { Hook(*this, "abort"); }
    void OnBehaviorRestart() override { Hook(*this, "restart"); }
    void OnBehaviorComplete() override { Hook(*this, "complete"); }

private:
    int32_t ticks_ = 0;
};

// A test of a shared flag.
class FlagCondition : public Conditional {
public:
    // True unless authored or bound, so an unbound condition succeeds.
    SharedBool flag = true;
    TaskStatus OnUpdate() override { return flag.Value() ? TaskStatus::Success : TaskStatus::Failure; }
};

// Writes its number into a shared int each update and records what it read before.
class Counter : public Action {
public:
    SharedInt value;
    int32_t write = 0;
    // Stays -1 until the first update, which tells a counter that never ran from one that read 0.
    int32_t seen = -1;
    TaskStatus OnUpdate() override {
        // The read must come before the write, or seen would only ever show the task's own number.
        seen = value.Value();
        value.SetValue(write);
        return TaskStatus::Success;
    }
};

// Listens to the tree events while it lives.
class Listener : public Action {
public:
    std::vector<std::string> heard;
    void OnAwake() override {
        // Handlers are registered in OnAwake, which runs while the tree loads. The task therefore
        // hears events before its first start and while another branch is running.
        tree()->RegisterEvent("Command", this, &Listener::OnCommand);
        tree()->RegisterEvent("Impact", this, &Listener::OnImpact);
    }
    // The parameter types and their order are the event's signature: a Command must be sent as a
    // ping type followed by a vector.
    void OnCommand(quelmark::PingType type, engine::Vector3 p) {
        heard.push_back(nodeId() + " command " + std::to_string(static_cast<int>(type)) + " " + std::to_string(p.x));
    }
    void OnImpact(engine::Vector3 p) { heard.push_back(nodeId() + " impact " + std::to_string(p.x)); }
    // Not registered on awake. A test adds it by hand to have a second method of the same owner
    // under one event name.
    void OnOther(engine::Vector3 p) { heard.push_back(nodeId() + " other " + std::to_string(p.x)); }
    TaskStatus OnUpdate() override { return heard.empty() ? TaskStatus::Running : TaskStatus::Success; }
};

// Fields of every authored kind and entity reads through two declared types.
class Owners : public Action {
public:
    // Bound to the same variable as agent in one test, though the two declare different component
    // types. A read casts the stored component to the declared type and gives null when it does
    // not fit.
    SharedPlayerEntity owner;
    SharedAIEntity self;
    SharedNavmeshAgent agent;
    SharedTeamAllegiance team;
    SharedVector3 point;
    quelmark::StanceState stance = quelmark::StanceState::Stand;
    // Authored as a list of layer names, each of which sets one bit.
    uint32_t mask = 0;
    std::string label;
    // Accepts only a node that is a RecordingAction, while the list below takes a task of any
    // type.
    TaskRef<RecordingAction> buddy;
    TaskRefList<Task> others;
};

// A factory of the tests' own, so the test task types stay out of the global one. Both statics are
// initialised on the first call only, which keeps each type registered once although every Load
// comes through here.
TaskFactory& Factory() {
    static TaskFactory f;
    static const bool once = [] {
        RegisterStockTasks(f);
        // The registered name is what a node's "type" holds, and the field names are the keys of
        // its "fields" and "bind" objects.
        f.Register<RecordingAction>("Rec")
            .Field("result", &RecordingAction::result)
            .Field("runningTicks", &RecordingAction::runningTicks);
        f.Register<FlagCondition>("Flag").Field("flag", &FlagCondition::flag);
        f.Register<Counter>("Counter").Field("value", &Counter::value).Field("write", &Counter::write);
        f.Register<Listener>("Listener");
        f.Register<Owners>("Owners")
            .Field("owner", &Owners::owner)
            .Field("self", &Owners::self)
            .Field("agent", &Owners::agent)
            .Field("team", &Owners::team)
            .Field("point", &Owners::point)
            .Field("stance", &Owners::stance)
            .LayerMaskField("mask", &Owners::mask)
            .Field("label", &Owners::label)
            .Field("buddy", &Owners::buddy)
            .Field("others", &Owners::others);
        return true;
    }();
    (void)once;
    return f;
}

// Returns null when the asset has a fault. The nodes must include one with the id "root". The
// extra text is pasted directly behind the variables, so it has to bring its own leading comma, as
// in , "restartWhenComplete": false.
std::unique_ptr<Tree> Load(const std::string& nodes, const std::string& variables = "[]",
                           const std::string& extra = "") {
    const std::string text = R"({"root": "root", "variables": )" + variables + extra + R"(, "nodes": )" + nodes + "}";
    return LoadTree(text, "test.tree.json", Factory());
}

class BehaviorTreeTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The list is global and would otherwise still hold the hooks of the test before.
        gHooks.clear();
    }
    // Ticks at one-second steps and returns the hooks of that update.
    std::vector<std::string> TickOnce(Tree& tree) {
        // Drops the awake hooks of the load and anything a direct call such as Restart left
        // behind, so that the result is this update's alone.
        gHooks.clear();
        // The clock is raised before the update, so the first update of a test happens at 1 s and
        // the second at 2 s.
        tree.Tick(time_ += 1.0);
        return gHooks;
    }
    double time_ = 0;
    testing_support::LogCapture& log_ = log;
};

using Hooks = std::vector<std::string>;

// ---------------------------------------------------------------- composites

TEST_F(BehaviorTreeTest, CompositesCallTheHooksInOrder) {
    // Each row gives the hooks of two updates. The complete hooks come once the whole tree has
    // ended and reach each child, even one that never started: in the failing Sequence b has no
    // start, tick or end, yet still gets its complete. In the Parallel rows b ends in the first
    // update and is not ticked again in the second, while a's result decides the status.
    const struct {
        const char* composite;
        int32_t firstResult;
        Hooks firstTick, secondTick;
        TaskStatus afterSecond;
    } cases[] = {
        // a runs one update, then ends with its result; b succeeds at once.
        {"Sequence", 2, {"a:start", "a:tick"}, {"a:tick", "a:end", "b:start", "b:tick", "b:end", "a:complete", "b:complete"},
         TaskStatus::Success},
        {"Sequence", 1, {"a:start", "a:tick"}, {"a:tick", "a:end", "a:complete", "b:complete"}, TaskStatus::Failure},
        {"Selector", 2, {"a:start", "a:tick"}, {"a:tick", "a:end", "a:complete", "b:complete"}, TaskStatus::Success},
        {"Selector", 1, {"a:start", "a:tick"}, {"a:tick", "a:end", "b:start", "b:tick", "b:end", "a:complete", "b:complete"},
         TaskStatus::Success},
        {"Parallel", 2, {"a:start", "a:tick", "b:start", "b:tick", "b:end"}, {"a:tick", "a:end", "a:complete", "b:complete"},
         TaskStatus::Success},
        {"Parallel", 1, {"a:start", "a:tick", "b:start", "b:tick", "b:end"}, {"a:tick", "a:end", "a:complete", "b:complete"},
         TaskStatus::Failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.composite) + " " + std::to_string(c.firstResult));
        // Cleared before the load, so the comparison below sees the awake hooks of this tree only.
        gHooks.clear();
        auto tree = Load(std::string(R"([{"id": "root", "type": ")") + c.composite +
                         R"(", "children": ["a", "b"]},
            {"id": "a", "type": "Rec", "fields": {"runningTicks": 1, "result": )" +
                         std::to_string(c.firstResult) + R"(}},
            {"id": "b", "type": "Rec"}])");
        ASSERT_TRUE(tree);
        // Awake has run for both tasks before any update, in the order of the children.
        EXPECT_EQ(gHooks, (Hooks{"a:awake", "b:awake"}));
        EXPECT_EQ(TickOnce(*tree), c.firstTick);
        EXPECT_EQ(tree->executionStatus(), TaskStatus::Running);
        EXPECT_EQ(TickOnce(*tree), c.secondTick);
        EXPECT_EQ(tree->executionStatus(), c.afterSecond);
    }
}

// Runs each tree for a number of updates and checks the status after the last. Repeater runs its
// child once per update, so a count of 3 is still running after two updates and succeeds after the
// third, unless endOnFailure lets a failing child end it at once. Without children a Sequence
// succeeds and a Selector fails.
TEST_F(BehaviorTreeTest, DecoratorsAndWaitGiveTheirStatuses) {
    const struct {
        const char* nodes;
        int ticks;
        TaskStatus status;
    } cases[] = {
        {R"([{"id": "root", "type": "Inverter", "children": ["a"]}, {"id": "a", "type": "Rec", "fields": {"result": 2}}])", 1,
         TaskStatus::Failure},
        {R"([{"id": "root", "type": "Inverter", "children": ["a"]}, {"id": "a", "type": "Rec", "fields": {"result": 1}}])", 1,
         TaskStatus::Success},
        // three runs, one per update
        {R"([{"id": "root", "type": "Repeater", "fields": {"count": 3}, "children": ["a"]}, {"id": "a", "type": "Rec"}])", 2,
         TaskStatus::Running},
        {R"([{"id": "root", "type": "Repeater", "fields": {"count": 3}, "children": ["a"]}, {"id": "a", "type": "Rec"}])", 3,
         TaskStatus::Success},
        {R"([{"id": "root", "type": "Repeater", "fields": {"count": 3, "endOnFailure": true}, "children": ["a"]},
             {"id": "a", "type": "Rec", "fields": {"result": 1}}])", 1, TaskStatus::Failure},
        {R"([{"id": "root", "type": "UntilFailure", "children": ["a"]}, {"id": "a", "type": "Rec", "fields": {"result": 1}}])", 1,
         TaskStatus::Success},
        {R"([{"id": "root", "type": "UntilFailure", "children": ["a"]}, {"id": "a", "type": "Rec"}])", 5, TaskStatus::Running},
        // updates at 0, 1, 2 s: two seconds have passed at the third
        {R"([{"id": "root", "type": "Wait", "fields": {"waitTime": 2}}])", 2, TaskStatus::Running},
        {R"([{"id": "root", "type": "Wait", "fields": {"waitTime": 2}}])", 3, TaskStatus::Success},
        {R"([{"id": "root", "type": "Sequence"}])", 1, TaskStatus::Success},
        {R"([{"id": "root", "type": "Selector"}])", 1, TaskStatus::Failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nodes);
        auto tree = Load(c.nodes);
        ASSERT_TRUE(tree);
        tree->Tick(0);
        // One update at time 0 has already run, so this adds ticks - 1 more: for 3 ticks they come
        // at 1 and 2 s, and for 1 tick the loop does nothing.
        for (int i = 1; i < c.ticks; ++i) tree->Tick(i);
        EXPECT_EQ(tree->executionStatus(), c.status);
    }
}

// With a duration of 3 the child runs at 0 and is refused at 1 and 2.9. At exactly 3 it runs
// again, so the limit is inclusive, and that run begins a new period, which is why 4 fails. The
// tree starts over after completing, so each tick enters the Cooldown afresh.
TEST_F(BehaviorTreeTest, CooldownFailsAtOnceUntilItsTimeHasPassed) {
    auto tree = Load(R"([{"id": "root", "type": "Cooldown", "fields": {"duration": 3}, "children": ["a"]},
                         {"id": "a", "type": "Rec"}])");
    ASSERT_TRUE(tree);
    const struct {
        double time;
        TaskStatus status;
        bool childRan;
    } steps[] = {{0, TaskStatus::Success, true},  {1, TaskStatus::Failure, false}, {2.9, TaskStatus::Failure, false},
                 {3, TaskStatus::Success, true},  {4, TaskStatus::Failure, false}};
    for (const auto& s : steps) {
        gHooks.clear();
        tree->Tick(s.time);
        EXPECT_EQ(tree->executionStatus(), s.status) << s.time;
        // Looks for the child's own tick as well, because the status alone would not show whether
        // the child had been run or skipped.
        EXPECT_EQ(std::find(gHooks.begin(), gHooks.end(), "a:tick") != gHooks.end(), s.childRan) << s.time;
    }
}

// ---------------------------------------------------------------- conditional aborts

TEST_F(BehaviorTreeTest, ConditionalAbortsInterruptTheRunningAction) {
    // Self: a sequence [flag, long] whose flag turns false while long runs.
    // LowerPriority: a selector [sequence(flag, a), long] whose flag turns true while long runs.
    const struct {
        // The abort type is set on the sequence that holds the flag. Self reacts while that
        // sequence itself is running, LowerPriority while a later sibling of it runs, Both in
        // either case and None in neither.
        const char* abort;
        bool selfCase;
        bool aborts;
    } cases[] = {{"Self", true, true},          {"Both", true, true},           {"LowerPriority", true, false},
                 {"None", true, false},         {"LowerPriority", false, true}, {"Both", false, true},
                 {"Self", false, false},        {"None", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.abort) + (c.selfCase ? " in its own branch" : " of a lower branch"));
        gHooks.clear();
        std::unique_ptr<Tree> tree;
        // The start value has to bring long into its run. In its own branch the flag must pass
        // first, so it begins true; in the selector the guarded sequence must fail first, so it
        // begins false.
        const std::string vars = R"([{"name": "go", "type": "Bool", "default": )" + std::string(c.selfCase ? "true" : "false") + "}]";
        if (c.selfCase) {
            tree = Load(std::string(R"([{"id": "root", "type": "Sequence", "abort": ")") + c.abort + R"(", "children": ["flag", "long"]},
                {"id": "flag", "type": "Flag", "bind": {"flag": "go"}},
                {"id": "long", "type": "Rec", "fields": {"runningTicks": 100}}])",
                        vars);
        } else {
            tree = Load(std::string(R"([{"id": "root", "type": "Selector", "children": ["guarded", "long"]},
                {"id": "guarded", "type": "Sequence", "abort": ")") + c.abort + R"(", "children": ["flag", "a"]},
                {"id": "flag", "type": "Flag", "bind": {"flag": "go"}},
                {"id": "a", "type": "Rec", "fields": {"runningTicks": 100}},
                {"id": "long", "type": "Rec", "fields": {"runningTicks": 100}}])",
                        vars);
        }
        ASSERT_TRUE(tree);
        TickOnce(*tree);
        // Without this precondition the rows that expect no abort would prove nothing.
        ASSERT_TRUE(tree->FindTask("long")->isRunning());
        // Flips the variable away from its start value: true to false in the task's own branch,
        // false to true for the lower one.
        tree->SetVariableValue("go", !c.selfCase);
        const Hooks hooks = TickOnce(*tree);
        if (!c.aborts) {
            // The changed flag is not acted on, and the running task simply gets its next tick.
            EXPECT_EQ(hooks, (Hooks{"long:tick"}));
            EXPECT_TRUE(tree->FindTask("long")->isRunning());
        } else if (c.selfCase) {
            // The aborted task is not ticked again; it gets its abort hook and then its end. The
            // flag's failure fails the root sequence, so the tree completes in the same update and
            // the complete hook follows.
            EXPECT_EQ(hooks, (Hooks{"long:abort", "long:end", "long:complete"}));
            EXPECT_EQ(tree->executionStatus(), TaskStatus::Failure);
        } else {
            // The guarded branch takes over within the same update. There is no complete hook
            // here, since the tree goes on running with a.
            EXPECT_EQ(hooks, (Hooks{"long:abort", "long:end", "a:start", "a:tick"}));
            EXPECT_TRUE(tree->FindTask("a")->isRunning());
        }
    }
}

// ---------------------------------------------------------------- restart

TEST_F(BehaviorTreeTest, RestartEndsTheRunningBranchAndStartsFromTheRootNextUpdate) {
    auto tree = Load(R"([{"id": "root", "type": "Sequence", "children": ["a", "b"]},
        {"id": "a", "type": "Rec"}, {"id": "b", "type": "Rec", "fields": {"runningTicks": 100}}])");
    ASSERT_TRUE(tree);
    TickOnce(*tree);
    // Restart is called outside TickOnce, so the list has to be emptied by hand to show its hooks
    // alone.
    gHooks.clear();
    tree->Restart();
    // Only b gets an end, because a had already ended in the update before, but the restart hook
    // reaches both. Neither an abort nor a complete is called, and nothing starts until the next
    // tick.
    EXPECT_EQ(gHooks, (Hooks{"b:end", "a:restart", "b:restart"}));
    EXPECT_EQ(TickOnce(*tree), (Hooks{"a:start", "a:tick", "a:end", "b:start", "b:tick"}));
}

// Once complete, such a tree turns inactive and a tick calls no hooks. Restart makes it active
// again for one more full run.
TEST_F(BehaviorTreeTest, ATreeThatDoesNotRestartStopsAfterCompleting) {
    auto tree = Load(R"([{"id": "root", "type": "Rec"}])", "[]", R"(, "restartWhenComplete": false)");
    ASSERT_TRUE(tree);
    EXPECT_EQ(TickOnce(*tree), (Hooks{"root:start", "root:tick", "root:end", "root:complete"}));
    EXPECT_FALSE(tree->isActive());
    EXPECT_TRUE(TickOnce(*tree).empty());
    tree->Restart();
    EXPECT_EQ(TickOnce(*tree), (Hooks{"root:start", "root:tick", "root:end", "root:complete"}));
}

// ---------------------------------------------------------------- events

TEST_F(BehaviorTreeTest, EventsReachEveryHandlerOfTheNameAndUnregisterByIdentity) {
    // The tree is never ticked in this test: loading it is enough for both listeners to receive
    // events.
    auto tree = Load(R"([{"id": "root", "type": "Parallel", "children": ["one", "two"]},
        {"id": "one", "type": "Listener"}, {"id": "two", "type": "Listener"}])");
    ASSERT_TRUE(tree);
    auto* one = static_cast<Listener*>(tree->FindTask("one"));
    auto* two = static_cast<Listener*>(tree->FindTask("two"));
    tree->SendEvent("Impact", engine::Vector3{1, 0, 0});
    EXPECT_EQ(one->heard, (std::vector<std::string>{"one impact 1.000000"}));
    EXPECT_EQ(two->heard, (std::vector<std::string>{"two impact 1.000000"}));
    // Registering the same owner and method again keeps one handler; another method of the
    // same owner, or the same method of another owner, is a handler of its own.
    tree->RegisterEvent("Impact", one, &Listener::OnImpact);
    // One handler for each of the two listeners, so the repeated registration added nothing.
    EXPECT_EQ(tree->HandlerCount("Impact"), 2);
    tree->RegisterEvent("Impact", one, &Listener::OnOther);
    EXPECT_EQ(tree->HandlerCount("Impact"), 3);
    tree->UnregisterEvent("Impact", one, &Listener::OnImpact);
    tree->UnregisterEvent("Impact", one, &Listener::OnOther);
    // Only the handler of the second listener is left. Removing a method of the first did not
    // touch the same method of the other owner.
    EXPECT_EQ(tree->HandlerCount("Impact"), 1);
    tree->SendEvent("Impact", engine::Vector3{2, 0, 0});
    // Still the one entry from the first event, as the second was sent after its handlers had
    // gone.
    EXPECT_EQ(one->heard.size(), 1u);
    EXPECT_EQ(two->heard.back(), "two impact 2.000000");
}

TEST_F(BehaviorTreeTest, ACommandIsHandledWhileItsTaskIsNotRunning) {
    // The busy task runs through the first update, so the selector has not yet reached the
    // listener when the command is sent.
    auto tree = Load(R"([{"id": "root", "type": "Selector", "children": ["busy", "listener"]},
        {"id": "busy", "type": "Rec", "fields": {"runningTicks": 1}}, {"id": "listener", "type": "Listener"}])");
    ASSERT_TRUE(tree);
    TickOnce(*tree);
    auto* listener = static_cast<Listener*>(tree->FindTask("listener"));
    ASSERT_FALSE(listener->isRunning());
    tree->SendEvent("Command", quelmark::PingType::Push, engine::Vector3{4, 0, 0});
    // The first 4 is the number of the Push ping type, the second the x of the position.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"listener command 4 4.000000"}));
}

// Four sends give two errors. Impact is sent once with a wrong type and once with too many
// arguments but is reported a single time, and Command has the right types in the wrong order.
// Nobody has no handlers, so sending it is not an error.
TEST_F(BehaviorTreeTest, EventsOfTheWrongTypesReachNoHandlerAndLogOncePerName) {
    auto tree = Load(R"([{"id": "root", "type": "Listener"}])");
    ASSERT_TRUE(tree);
    auto* listener = static_cast<Listener*>(tree->root());
    log_.Clear();
    tree->SendEvent("Impact", 1.0f);
    tree->SendEvent("Impact", 1.0f, 2.0f);
    tree->SendEvent("Command", engine::Vector3{}, quelmark::PingType::Plant);
    tree->SendEvent("Nobody", 1.0f);
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_EQ(log_.Count(engine::LogType::Error), 2);
    EXPECT_TRUE(log_.Contains("BehaviorTree 'test.tree.json': event 'Impact' was sent with arguments of the wrong types"));
}

// ---------------------------------------------------------------- variables

TEST_F(BehaviorTreeTest, TasksBoundToOneNameSeeEachOthersWritesInTheSameUpdate) {
    // The sequence runs all three in one update. The first reads the default 3 and writes 7, the
    // second reads 7 and writes 9. The third has a value of its own, so it reads 5 and writes 11
    // without changing the shared variable.
    auto tree = Load(R"([{"id": "root", "type": "Sequence", "children": ["first", "second", "private"]},
        {"id": "first", "type": "Counter", "fields": {"write": 7}, "bind": {"value": "shared"}},
        {"id": "second", "type": "Counter", "fields": {"write": 9}, "bind": {"value": "shared"}},
        {"id": "private", "type": "Counter", "fields": {"write": 11, "value": 5}}])",
                     R"([{"name": "shared", "type": "Int", "default": 3}])");
    ASSERT_TRUE(tree);
    tree->Tick(0);
    auto seen = [&](const char* id) { return static_cast<Counter*>(tree->FindTask(id))->seen; };
    EXPECT_EQ(seen("first"), 3);
    EXPECT_EQ(seen("second"), 7);
    EXPECT_EQ(seen("private"), 5);
    EXPECT_EQ(*tree->GetVariableValue<int32_t>("shared"), 9);
    EXPECT_EQ(static_cast<Counter*>(tree->FindTask("private"))->value.Value(), 11);
    EXPECT_FALSE(static_cast<Counter*>(tree->FindTask("private"))->value.isBound());
}

TEST_F(BehaviorTreeTest, OneVariableServesTwoDeclaredComponentTypesAndAFailedCastReadsNone) {
    auto tree = Load(R"([{"id": "root", "type": "Owners", "bind": {"owner": "SelfEntity", "agent": "SelfEntity", "team": "Team"},
        "fields": {"point": [1, 2, 3], "stance": "Crouch", "mask": ["Default", "Barricade"], "label": "x"}}])",
                     R"([{"name": "SelfEntity", "type": "AIEntity"}, {"name": "Team", "type": "TeamAllegiance", "default": "Defender"}])");
    ASSERT_TRUE(tree);
    auto* owners = static_cast<Owners*>(tree->root());
    EXPECT_EQ(owners->team.Value(), quelmark::PlayerSide::Defender);
    EXPECT_EQ(owners->point.Value(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(owners->stance, quelmark::StanceState::Crouch);
    // Default is layer 0 and Barricade layer 22; the names are combined into one mask.
    EXPECT_EQ(owners->mask, (1u << 0) | (1u << 22));
    auto* agent = engine::GameObject::Create("bot")->AddComponent<engine::NavMeshAgent>();
    // The variable is declared as an AIEntity, yet a nav agent can be stored in it. The
    // component's type is checked when a field reads it, not when it is set.
    EXPECT_TRUE(tree->SetVariableValue(kSelfEntityVariable, agent));
    // The same variable through two declared types: the agent reads as an agent, not as a player.
    EXPECT_EQ(owners->agent.Value(), agent);
    EXPECT_EQ(owners->owner.Value(), nullptr);
    EXPECT_EQ(owners->self.Value(), nullptr);  // unbound: private and empty
    // A write through a bound field goes to the variable itself, so it is empty for every field
    // bound to it.
    owners->agent.SetValue(nullptr);
    EXPECT_EQ(tree->GetVariableValue<ComponentHandle>("SelfEntity")->get(), nullptr);
    // A component destroyed reads none.
    EXPECT_TRUE(tree->SetVariableValue(kSelfEntityVariable, agent));
    // The variable is not cleared here. It still holds its handle, which reads as null once the
    // component is destroyed.
    engine::DestroyImmediate(agent);
    EXPECT_EQ(owners->agent.Value(), nullptr);
}

// One name is undeclared and one value is a float for an Int variable. The float is refused rather
// than rounded, so the variable keeps its 1 until a real integer is set.
TEST_F(BehaviorTreeTest, SettingAMissingOrMistypedVariableLogsOneErrorAndChangesNothing) {
    auto tree = Load(R"([{"id": "root", "type": "Rec"}])", R"([{"name": "MovementOption", "type": "Int", "default": 1}])");
    ASSERT_TRUE(tree);
    log_.Clear();
    EXPECT_FALSE(tree->SetVariableValue("Team", quelmark::PlayerSide::Attacker));
    EXPECT_FALSE(tree->SetVariableValue("MovementOption", 2.5f));
    EXPECT_EQ(log_.Count(engine::LogType::Error), 2);
    EXPECT_TRUE(log_.Contains("BehaviorTree 'test.tree.json': no variable named 'Team'"));
    EXPECT_EQ(*tree->GetVariableValue<int32_t>("MovementOption"), 1);
    EXPECT_TRUE(tree->SetVariableValue("MovementOption", 2));
    EXPECT_EQ(*tree->GetVariableValue<int32_t>("MovementOption"), 2);
}

// A copy takes the value but shares no storage with its source, so writing 4 to b leaves a at 2.5.
TEST_F(BehaviorTreeTest, SharedVariablesConstructFromTheirValueAndCopyUnbound) {
    SharedFloat a = 2.5f;
    SharedFloat b = a;
    b.SetValue(4);
    EXPECT_EQ(a.Value(), 2.5f);
    EXPECT_EQ(b.Value(), 4.0f);
    SharedDestinationType d = DestinationType::Retreating;
    // Pins the numbers behind the enumerators: putting a new one ahead of them would shift the
    // values and fail here.
    EXPECT_EQ(static_cast<int>(d.Value()), 5);
    EXPECT_EQ(static_cast<int>(TargetOrientation::ENEMY), 1);
    SharedCallbackEvent callbacks;
    int calls = 0;
    // Ref gives access to the stored list itself, so the callback added through it is found by
    // Value below.
    callbacks.Ref().push_back([&] { ++calls; });
    for (auto& c : callbacks.Value()) c();
    EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------- bad assets

TEST_F(BehaviorTreeTest, EachFaultOfAnAssetIsOneErrorNamingTheNodeAndNoTreeLoads) {
    // Each row carries a single fault and the message expected after the asset's name. The faults
    // range from a node's type, fields and bindings to the shape of the tree: cycles, stray nodes,
    // a second parent or a wrong number of children.
    const struct {
        const char* nodes;
        const char* variables;
        const char* error;
    } cases[] = {
        {R"([{"id": "root", "type": "Dance"}])", "[]", "node 'root': unknown task type 'Dance'"},
        {R"([{"id": "root", "type": "Wait", "fields": {"waitTime": "long"}}])", "[]",
         "node 'root': field 'waitTime' has a value of the wrong type"},
        {R"([{"id": "root", "type": "Wait", "fields": {"colour": 1}}])", "[]", "node 'root': a Wait has no field 'colour'"},
        {R"([{"id": "root", "type": "Flag", "bind": {"flag": "ghost"}}])", "[]",
         "node 'root': field 'flag' is bound to the undeclared variable 'ghost'"},
        {R"([{"id": "root", "type": "Flag", "bind": {"flag": "n"}}])", R"([{"name": "n", "type": "Int"}])",
         "node 'root': field 'flag' cannot hold the variable 'n'"},
        {R"([{"id": "root", "type": "Sequence", "children": ["a"]}, {"id": "a", "type": "Rec"}, {"id": "a", "type": "Rec"}])", "[]",
         "node 'a': duplicate node id"},
        {R"([{"id": "root", "type": "Sequence", "children": ["a", "missing"]}, {"id": "a", "type": "Rec"}])", "[]",
         "node 'root': references missing node 'missing'"},
        {R"([{"id": "root", "type": "Owners", "fields": {"buddy": "nobody"}}])", "[]",
         "node 'root': field 'buddy' references missing node 'nobody'"},
        {R"([{"id": "root", "type": "Sequence", "children": ["a"]}, {"id": "a", "type": "Sequence", "children": ["b"]},
             {"id": "b", "type": "Sequence", "children": ["a"]}])", "[]", "node 'a': is part of a cycle (through 'b')"},
        {R"([{"id": "root", "type": "Sequence", "abort": "Sometimes"}])", "[]", "node 'root': unknown abort type \"Sometimes\""},
        {R"([{"id": "root", "type": "Inverter"}])", "[]", "node 'root': a Inverter needs exactly 1 child"},
        {R"([{"id": "root", "type": "Rec", "children": ["a"]}, {"id": "a", "type": "Rec"}])", "[]", "node 'root': a Rec has no children"},
        {R"([{"id": "root", "type": "Rec"}])", R"([{"name": "v", "type": "Colour"}])", "variable 'v' has the unknown type 'Colour'"},
        {R"([{"id": "root", "type": "Rec"}, {"id": "stray", "type": "Rec"}])", "[]", "node 'stray': is not reachable from the root"},
        {R"([{"id": "root", "type": "Parallel", "children": ["a", "b"]}, {"id": "a", "type": "Sequence", "children": ["c"]},
             {"id": "b", "type": "Sequence", "children": ["c"]}, {"id": "c", "type": "Rec"}])", "[]",
         "node 'c': has more than one parent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nodes);
        log_.Clear();
        EXPECT_EQ(Load(c.nodes, c.variables), nullptr);
        // Exactly one error: the fault must be reported, and it must not set off further messages
        // about the same asset.
        EXPECT_EQ(log_.Count(engine::LogType::Error), 1) << ::testing::PrintToString(log_.messages());
        // Some messages follow the asset's name after a space and others after a colon. The rows
        // leave that prefix out, so both forms are tried.
        EXPECT_TRUE(log_.ContainsSubstring(std::string("BehaviorTree asset 'test.tree.json' ") + c.error) ||
                    log_.ContainsSubstring(std::string("BehaviorTree asset 'test.tree.json': ") + c.error))
            << ::testing::PrintToString(log_.messages());
    }
    log_.Clear();
    // Calls LoadTree directly, because Load would wrap the text in a JSON object.
    EXPECT_EQ(LoadTree("not json", "broken.tree.json", Factory()), nullptr);
    EXPECT_TRUE(log_.Contains("BehaviorTree asset 'broken.tree.json': not a JSON object"));
}

TEST_F(BehaviorTreeTest, TaskReferencesResolveByNodeIdWithTheirTypeChecked) {
    // The reference to a stands before a's own entry in the node list, so the order of the nodes
    // does not matter. References are not child links either: a keeps its one parent, and naming
    // the root from below it is no cycle.
    auto tree = Load(R"([{"id": "root", "type": "Sequence", "children": ["owners", "a"]},
        {"id": "owners", "type": "Owners", "fields": {"buddy": "a", "others": ["a", "root"]}}, {"id": "a", "type": "Rec"}])");
    ASSERT_TRUE(tree);
    auto* owners = static_cast<Owners*>(tree->FindTask("owners"));
    EXPECT_EQ(owners->buddy.task, tree->FindTask("a"));
    EXPECT_EQ(owners->others.tasks, (std::vector<Task*>{tree->FindTask("a"), tree->root()}));
    log_.Clear();
    // The node named here exists, but it is an Owners and not a RecordingAction, so the load fails
    // on the type rather than on a missing id.
    EXPECT_EQ(Load(R"([{"id": "root", "type": "Owners", "fields": {"buddy": "root"}}])"), nullptr);
    EXPECT_TRUE(log_.ContainsSubstring("node 'root': field 'buddy' references node 'root' of the wrong type"));
}

}  // namespace

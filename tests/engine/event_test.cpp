/*
 * Checks how delegates compare, call and react to a dead target, then how an event built from them
 * orders its calls and copes with exceptions and with changes made while it runs. Most tests
 * record each call as a name followed by its argument, such as "A1", so comparing one vector
 * checks which calls ran, in which order and with what value.
 */
#include "engine/event.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/log_capture.hpp"

namespace {

using engine::Delegate;
using engine::SerializableEvent;

// Deriving from engine::Object lets a delegate see whether its target is alive. Kill only marks
// the object dead while its storage stays valid, so a test can call through a delegate afterwards.
// OnA and OnB need out to be set first; the equality test leaves it null because it never calls
// them.
struct Target : engine::Object {
    std::vector<std::string>* out = nullptr;
    void OnA(int v) { out->push_back("A" + std::to_string(v)); }
    void OnB(int v) { out->push_back("B" + std::to_string(v)); }
    void Kill() { MarkDead(); }
};

struct Plain {
    int sum = 0;
    void Add(int v) { sum += v; }
};

// Shared by the whole program, so a test that counts calls sets it to 0 first.
int freeCalls = 0;
void FreeA(int) { ++freeCalls; }
void FreeB(int) {}

// A delegate made from a lambda equals its own copies but not one made from another lambda with
// the same text. Code that wants to remove a lambda listener later must therefore keep a copy of
// the delegate it added.
TEST(Delegate, EqualWhenTargetAndFunctionAreEqual) {
    Target t1, t2;
    auto lambda = Delegate<int>([](int) {});
    struct Case {
        const char* name;
        Delegate<int> a, b;
        bool equal;
    };
    Case cases[] = {
        {"same target and method", Delegate<int>::Bind<&Target::OnA>(&t1), Delegate<int>::Bind<&Target::OnA>(&t1), true},
        {"other target", Delegate<int>::Bind<&Target::OnA>(&t1), Delegate<int>::Bind<&Target::OnA>(&t2), false},
        {"other method", Delegate<int>::Bind<&Target::OnA>(&t1), Delegate<int>::Bind<&Target::OnB>(&t1), false},
        {"free function pointer", Delegate<int>(&FreeA), Delegate<int>(&FreeA), true},
        {"other free function", Delegate<int>(&FreeA), Delegate<int>(&FreeB), false},
        {"free function as argument", Delegate<int>::Bind<&FreeA>(), Delegate<int>::Bind<&FreeA>(), true},
        {"lambda and its copy", lambda, lambda, true},
        {"two equal-looking lambdas", Delegate<int>([](int) {}), Delegate<int>([](int) {}), false},
        {"two empty ones", Delegate<int>(), Delegate<int>(nullptr), true},
        {"empty and bound", Delegate<int>(), Delegate<int>::Bind<&Target::OnA>(&t1), false},
    };
    for (auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.name;
}

TEST(Delegate, CallsTheBoundFunction) {
    std::vector<std::string> out;
    Target t;
    t.out = &out;
    Plain p;
    freeCalls = 0;
    Delegate<int>::Bind<&Target::OnA>(&t)(1);
    Delegate<int>::Bind<&Plain::Add>(&p)(5);
    Delegate<int> free(&FreeA);
    free(0);
    int seen = 0;
    Delegate<int>([&](int v) { seen = v; })(7);
    EXPECT_EQ(out, std::vector<std::string>{"A1"});
    EXPECT_EQ(p.sum, 5);
    EXPECT_EQ(freeCalls, 1);
    EXPECT_EQ(seen, 7);
    // Calling an empty delegate throws; it is not a silent no-op.
    EXPECT_THROW(Delegate<int>()(1), std::bad_function_call);
}

TEST(Delegate, DeadTargetThrowsMissingReference) {
    std::vector<std::string> out;
    Target t;
    t.out = &out;
    auto member = Delegate<int>::Bind<&Target::OnA>(&t);
    int calls = 0;
    // This form ties a lambda to an object's life. The lambda never touches t, yet once t is dead
    // the call throws before the lambda runs, so calls stays 0.
    auto scoped = Delegate<int>::Bind(&t, [&](int) { ++calls; });
    t.Kill();
    EXPECT_FALSE(member.targetAlive());
    EXPECT_THROW(member(1), engine::MissingReferenceError);
    EXPECT_THROW(scoped(1), engine::MissingReferenceError);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(calls, 0);
}

struct EventFixture : ::testing::Test {
    std::vector<std::string> out;
    testing_support::LogCapture log;
    // The delegate captures the fixture, so it must not outlive the test. Rec("a") called with 1
    // appends "a1".
    Delegate<int> Rec(std::string name) {
        return Delegate<int>([this, name](int v) { out.push_back(name + std::to_string(v)); });
    }
};

// The runtime listener is added first and still runs last. A null target means the call has no
// target to lose, so "s3" is recorded, while the call with the dead target is passed over but
// still counts towards the three.
TEST_F(EventFixture, PersistentCallsRunFirstAndDeadTargetsAreSkipped) {
    SerializableEvent<int> ev;
    Target alive, dead;
    dead.Kill();
    ev.AddListener(Rec("runtime"));
    ev.AddPersistentCall({engine::Ref<engine::Object>(&alive), "OnA", [this](int v) { out.push_back("p" + std::to_string(v)); }});
    ev.AddPersistentCall({engine::Ref<engine::Object>(&dead), "OnA", [this](int) { out.push_back("dead"); }});
    ev.AddPersistentCall({nullptr, "Static", [this](int v) { out.push_back("s" + std::to_string(v)); }});
    EXPECT_EQ(ev.persistentCallCount(), 3);
    ev.Invoke(3);
    EXPECT_EQ(out, (std::vector<std::string>{"p3", "s3", "runtime3"}));
}

TEST_F(EventFixture, ExceptionEndsTheBlockAndEscapesOrIsLogged) {
    SerializableEvent<int> ev;
    ev.AddListener(Rec("a"));
    ev.AddListener([](int) { throw std::runtime_error("boom"); });
    ev.AddListener(Rec("c"));
    EXPECT_THROW(ev.Invoke(1), std::runtime_error);
    EXPECT_EQ(out, std::vector<std::string>{"a1"});
    // The guarded form stops at the same listener, so "c" is missing again, but it logs the
    // exception once and returns normally.
    ev.InvokeGuarded(2);
    EXPECT_EQ(out, (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
    EXPECT_TRUE(log.ContainsSubstring("boom"));
}

TEST_F(EventFixture, ChangesDuringInvokeApplyToLaterCalls) {
    SerializableEvent<int> ev;
    auto b = Rec("b");
    auto late = Rec("late");
    // a removes b (not yet called) and adds a listener: neither runs in this Invoke.
    ev.AddListener([&](int) {
        out.push_back("a");
        ev.RemoveListener(b);
        ev.AddListener(late);
    });
    ev.AddListener(b);
    ev.Invoke(1);
    EXPECT_EQ(out, std::vector<std::string>{"a"});
    EXPECT_EQ(ev.listenerCount(), 2);
    out.clear();
    ev.RemoveListener(late);
    // Here the first listener removes b again, which is harmless although b is long gone, and adds
    // late again, which once more waits for a later call.
    ev.Invoke(2);
    EXPECT_EQ(out, std::vector<std::string>{"a"});
    ev.RemoveAllListeners();
    EXPECT_EQ(ev.listenerCount(), 0);
}

TEST_F(EventFixture, RemoveListenerUsesEquality) {
    SerializableEvent<int> ev;
    Target t;
    t.out = &out;
    ev.AddListener(Delegate<int>::Bind<&Target::OnA>(&t));
    ev.AddListener(Delegate<int>::Bind<&Target::OnB>(&t));
    // The delegate passed in is bound afresh, not the one that was added; matching target and
    // method is enough. OnB has the same target but another method, so it stays.
    ev.RemoveListener(Delegate<int>::Bind<&Target::OnA>(&t));
    ev.Invoke(4);
    EXPECT_EQ(out, std::vector<std::string>{"B4"});
}

}  // namespace

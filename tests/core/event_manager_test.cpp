#include "core/event_manager.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "support/log_capture.hpp"

namespace quelmark {
namespace {

using engine::Delegate;

// Event types of their own per test, so no test sees another's global listeners.
class PingEvent : public EventManager<PingEvent, int> {};
class PongEvent : public EventManager<PongEvent, int> {};
class OrderEvent : public EventManager<OrderEvent, int> {};
class WalkEvent : public EventManager<WalkEvent, int> {};
class StopEvent : public EventManager<StopEvent, int> {};
class NestEvent : public EventManager<NestEvent, int> {};
class BareEvent : public EventManager<BareEvent> {};
class PairEvent : public EventManager<PairEvent, int, int> {};

// Adds global listeners and removes whatever is left of them at the end of the test.
template <class E>
struct Globals {
    std::vector<typename E::Listener> added;
    void Add(typename E::Listener l) {
        added.push_back(l);
        E::AddGlobalListener(l);
    }
    ~Globals() {
        for (auto& l : added) E::RemoveGlobalListener(l);
        EXPECT_EQ(E::listenerCount(), 0);
    }
};

struct EventManagerTest : ::testing::Test {
    std::vector<std::string> out;
    testing_support::LogCapture log;
    Delegate<int> Rec(std::string name) {
        return Delegate<int>([this, name](int) { out.push_back(name); });
    }
};

struct Subscriber {
    std::vector<std::string>* out;
    void OnPing(int v) { out->push_back("sub" + std::to_string(v)); }
};

TEST_F(EventManagerTest, InstanceListenersFirstThenGlobalsLastAddedFirst) {
    Globals<OrderEvent> g;
    OrderEvent ev;
    g.Add(Rec("A"));
    g.Add(Rec("B"));
    g.Add(Rec("C"));
    ev.AddListener(Rec("i1"));
    ev.AddListener(Rec("i2"));
    ev.Invoke(0);
    EXPECT_EQ(out, (std::vector<std::string>{"i1", "i2", "C", "B", "A"}));
}

TEST_F(EventManagerTest, DuplicatesAreIgnoredAndRebuiltListenersRemove) {
    Subscriber s{&out};
    PingEvent::AddGlobalListener(Delegate<int>::Bind<&Subscriber::OnPing>(&s));
    PingEvent::AddGlobalListener(Delegate<int>::Bind<&Subscriber::OnPing>(&s));
    EXPECT_EQ(PingEvent::listenerCount(), 1);
    PingEvent().Invoke(1);
    EXPECT_EQ(out, std::vector<std::string>{"sub1"});
    // Different event types never share global listeners.
    EXPECT_EQ(PongEvent::listenerCount(), 0);
    PongEvent().Invoke(2);
    EXPECT_EQ(out.size(), 1u);
    PingEvent::RemoveGlobalListener(Delegate<int>::Bind<&Subscriber::OnPing>(&s));
    PingEvent::RemoveGlobalListener(Delegate<int>::Bind<&Subscriber::OnPing>(&s));  // absent: ignored
    EXPECT_EQ(PingEvent::listenerCount(), 0);
}

TEST_F(EventManagerTest, FailuresAreLoggedAndDispatchGoesOn) {
    Globals<OrderEvent> g;
    OrderEvent a, b;
    g.Add(Rec("first"));
    g.Add([](int) { throw std::runtime_error("global failed"); });
    a.AddListener([](int) { throw std::runtime_error("instance failed"); });
    a.AddListener(Rec("after-instance-failure"));
    a.Invoke(0);
    // The instance pass ends at its failure; every global still runs.
    EXPECT_EQ(out, std::vector<std::string>{"first"});
    EXPECT_EQ(log.Count(engine::LogType::Exception), 2);
    // Another object of the type has its own instance listeners but the same globals.
    out.clear();
    b.Invoke(0);
    EXPECT_EQ(out, std::vector<std::string>{"first"});
}

// The walk over the live list: each case lists what the listener named "act" does, and
// the calls expected in the first dispatch and in the one after it.
TEST_F(EventManagerTest, ChangesDuringTheWalk) {
    struct Case {
        const char* name;
        const char* change;  // which listener "act" removes ("" for none), or "+" to add one
        std::vector<std::string> first, second;
    };
    // Added in the order A, act, B; the walk runs B, act, A.
    Case cases[] = {
        {"removes one below it", "A", {"B", "act"}, {"B", "act"}},
        {"removes one above it (already called)", "B", {"B", "act", "A"}, {"act", "A"}},
        {"removes itself", "act", {"B", "act", "A"}, {"B", "A"}},
        {"adds a listener", "+", {"B", "act", "A"}, {"new", "B", "act", "A"}},
    };
    for (auto& c : cases) {
        out.clear();
        Globals<WalkEvent> g;
        auto A = Rec("A"), B = Rec("B"), added = Rec("new");
        std::string change = c.change;
        bool armed = true;
        Delegate<int> act;
        act = Delegate<int>([&](int) {
            out.push_back("act");
            if (!armed) return;
            if (change == "A") WalkEvent::RemoveGlobalListener(A);
            if (change == "B") WalkEvent::RemoveGlobalListener(B);
            if (change == "act") WalkEvent::RemoveGlobalListener(act);
            if (change == "+") WalkEvent::AddGlobalListener(added);
        });
        g.Add(A);
        g.Add(act);
        g.Add(B);
        g.added.push_back(added);
        WalkEvent().Invoke(0);
        EXPECT_EQ(out, c.first) << c.name;
        out.clear();
        armed = false;
        WalkEvent().Invoke(0);
        EXPECT_EQ(out, c.second) << c.name;
    }
}

TEST_F(EventManagerTest, StopExecutingEndsOnlyTheCurrentPass) {
    Globals<StopEvent> g;
    StopEvent ev;
    ev.AddListener(Rec("instance"));
    g.Add(Rec("A"));
    g.Add([this](int v) {
        out.push_back("stopper");
        if (v == 1) StopEvent::stopExecuting = true;
    });
    g.Add(Rec("C"));
    ev.Invoke(1);
    EXPECT_EQ(out, (std::vector<std::string>{"instance", "C", "stopper"}));
    EXPECT_FALSE(StopEvent::stopExecuting);
    out.clear();
    ev.Invoke(0);
    EXPECT_EQ(out, (std::vector<std::string>{"instance", "C", "stopper", "A"}));
    // A flag set outside any dispatch ends the next global pass before it starts.
    out.clear();
    StopEvent::stopExecuting = true;
    ev.Invoke(0);
    EXPECT_EQ(out, std::vector<std::string>{"instance"});
    EXPECT_FALSE(StopEvent::stopExecuting);
    // ... and is cleared even by a type without global listeners.
    BareEvent::stopExecuting = true;
    BareEvent().Invoke();
    EXPECT_FALSE(BareEvent::stopExecuting);
}

TEST_F(EventManagerTest, NestedDispatchOfTheSameType) {
    Globals<NestEvent> g;
    auto A = Rec("A");
    g.Add(A);
    g.Add([&](int depth) {
        out.push_back("nest" + std::to_string(depth));
        if (depth == 0) {
            NestEvent::RemoveGlobalListener(A);  // gone for both walks
            NestEvent().Invoke(1);
        }
    });
    g.Add(Rec("B"));
    NestEvent().Invoke(0);
    EXPECT_EQ(out, (std::vector<std::string>{"B", "nest0", "B", "nest1"}));
    EXPECT_EQ(NestEvent::listenerCount(), 2);
    out.clear();
    NestEvent().Invoke(2);
    EXPECT_EQ(out, (std::vector<std::string>{"B", "nest2"}));
}

TEST_F(EventManagerTest, EmptyEntries) {
    {
        Globals<BareEvent> g;
        int calls = 0;
        g.Add(Delegate<>());
        g.Add([&] { ++calls; });
        BareEvent().Invoke();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
    }
    {
        Globals<PairEvent> g;
        int sum = 0;
        g.Add([&](int a, int b) { sum += a + b; });
        g.Add(Delegate<int, int>());
        PairEvent().Invoke(2, 3);
        EXPECT_EQ(sum, 5);
        EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
    }
}

TEST_F(EventManagerTest, CoreEventsCarryTheirPayloads) {
    std::vector<std::function<void()>> seen;
    auto l = Delegate<PackagedLevel*, std::vector<std::function<void()>>>(
        [&](PackagedLevel* level, const std::vector<std::function<void()>>& actions) {
            EXPECT_EQ(level, nullptr);
            seen = actions;
        });
    StartLoadingScenesWithActionsEvent::AddGlobalListener(l);
    int ran = 0;
    StartLoadingScenesWithActionsEvent().Invoke(nullptr, {[&] { ++ran; }});
    StartLoadingScenesWithActionsEvent::RemoveGlobalListener(l);
    ASSERT_EQ(seen.size(), 1u);
    seen[0]();
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace quelmark

#include <gtest/gtest.h>

#include <vector>

#include "net/session/network_listeners.hpp"

using quelmark::ListenerList;

namespace {
struct L {
    int id;
};
}  // namespace

// Registration rules of the fan-out: the snapshot taken when the call begins, minus what was
// removed before its turn; duplicates called as often as registered; nested fan-outs.
TEST(ListenerListTest, FanOutFollowsRegistrationsAsTheyStandAtEachTurn) {
    L a{1}, b{2}, c{3}, late{4};
    ListenerList<L> list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    list.Add(&a);  // registered twice
    std::vector<int> calls;
    std::vector<int> nested;
    list.ForEach([&](L& l) {
        calls.push_back(l.id);
        if (l.id == 1 && calls.size() == 1) {
            list.Remove(&c);    // removed before its turn: not called
            list.Add(&late);    // added during the call: first called next time
            list.ForEach([&](L& inner) { nested.push_back(inner.id); });
        }
    });
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(nested, (std::vector<int>{1, 2, 1, 4}));
    calls.clear();
    list.ForEach([&](L& l) { calls.push_back(l.id); });
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 4}));
    list.Remove(&a);  // the first registration goes; the second stays
    EXPECT_EQ(list.items(), (std::vector<L*>{&b, &a, &late}));
}

namespace {
struct Base {
    virtual ~Base() = default;
    int id = 0;
};
struct Loud : virtual Base {};
struct Quiet : virtual Base {};
struct Both : Loud, Quiet {};
}  // namespace

// A fan-out to one interface reaches exactly the registrations implementing it, in order, and
// follows registrations made and ended (by token) since the last fan-out and during it.
TEST(ListenerListTest, FanOutToAnInterfaceFollowsTokensAndChanges) {
    Loud loud;
    Quiet quiet;
    Both both;
    loud.id = 1;
    quiet.id = 2;
    both.id = 3;
    ListenerList<Base> list;
    quelmark::ListenerToken tLoud = list.Register(&loud);
    quelmark::ListenerToken tQuiet = list.Register(&quiet);
    list.Add(&both);
    auto loudIds = [&] {
        std::vector<int> ids;
        list.ForEachOf<Loud>([&](Loud& l) { ids.push_back(l.id); });
        return ids;
    };
    EXPECT_EQ(loudIds(), (std::vector<int>{1, 3}));
    std::vector<int> quietIds;
    list.ForEachOf<Quiet>([&](Quiet& q) { quietIds.push_back(q.id); });
    EXPECT_EQ(quietIds, (std::vector<int>{2, 3}));
    tLoud.Release();
    EXPECT_EQ(loudIds(), (std::vector<int>{3}));
    // Ended during the fan-out, before its turn: not called.
    quelmark::ListenerToken tLate = list.Register(&loud);
    std::vector<int> calls;
    list.ForEachOf<Loud>([&](Loud& l) {
        calls.push_back(l.id);
        if (l.id == 3) tLate.Release();
    });
    EXPECT_EQ(calls, (std::vector<int>{3}));
    EXPECT_EQ(list.items(), (std::vector<Base*>{&quiet, &both}));
    tQuiet = quelmark::ListenerToken();  // assigning over a token ends its registration
    EXPECT_EQ(list.items(), (std::vector<Base*>{&both}));
}

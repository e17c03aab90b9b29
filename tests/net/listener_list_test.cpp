#include <gtest/gtest.h>

#include <vector>

#include "net/network_listeners.hpp"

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

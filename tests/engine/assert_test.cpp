/*
 * Checks that QM_ASSERT evaluates its condition once and yields its value, and that a broken one
 * ends the process or yields false, depending on QM_ASSERTIONS.
 */
#include <gtest/gtest.h>

#include "engine/assert.hpp"

namespace {

int Guarded(const int* p) {
    if (!QM_ASSERT(p != nullptr)) return -1;
    return *p;
}

}  // namespace

TEST(Assert, AHoldingConditionIsTrueAndEvaluatedOnce) {
    int calls = 0;
    EXPECT_TRUE(QM_ASSERT(++calls == 1));
    EXPECT_EQ(calls, 1);
    int v = 7;
    EXPECT_EQ(Guarded(&v), 7);
}

#ifdef QM_ASSERTIONS
TEST(AssertDeathTest, TheCheckedBuildStopsAtABrokenCondition) {
    // The pattern includes the assertion's position in this source, so moving Guarded breaks the
    // match.
    EXPECT_DEATH(Guarded(nullptr), "Assertion failed: p != nullptr \\(.*assert_test.cpp:8\\)");
}
#else
TEST(Assert, OtherBuildsReturnSafely) { EXPECT_EQ(Guarded(nullptr), -1); }
#endif

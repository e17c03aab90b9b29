/*
 * Checks that UtcNow reads a registered UtcClock service while its token lives, and the system
 * clock before and after that.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/services.hpp"
#include "net/wire/records.hpp"
#include "support/engine_fixture.hpp"

namespace {

using quelmark::DateTimeTicks::UtcClock;
using quelmark::DateTimeTicks::UtcNow;

class UtcClockTest : public testing_support::EngineTest {};

TEST_F(UtcClockTest, ARegisteredClockTellsTheTimeUntilItsTokenDies) {
    const int64_t real = UtcNow();
    // 2024-01-31 to 2100-01-01: the system clock's ticks since 0001-01-01.
    EXPECT_GT(real, 638422848000000000LL);
    EXPECT_LT(real, 662380128000000000LL);
    int64_t fake = 638422848000000000LL;  // 2024-01-31T00:00:00Z
    {
        // The lambda holds fake by reference, so the later change shows without registering again;
        // declared outside the block, fake outlives the token.
        engine::ServiceToken token = engine::RegisterService<UtcClock>([&fake] { return fake; });
        EXPECT_EQ(UtcNow(), fake);
        fake += 864000000000LL;  // one day later
        EXPECT_EQ(UtcNow(), 638423712000000000LL);
    }
    EXPECT_LT(std::llabs(UtcNow() - real), 600LL * 10000000LL);  // back on the system clock
}

}  // namespace

/*
 * Both clocks add elapsed time to a UTC anchor taken once, so later wall-clock changes do not
 * reach the stages.
 */
#include "offline_server/stage_clock.hpp"

#include <chrono>
#include <cmath>

#include "engine/services.hpp"
#include "engine/time.hpp"
#include "net/wire/records.hpp"

namespace quelmark::offline_server {

namespace {
int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
int64_t RealTimeTicks() {
    return std::llround(engine::Time::realtimeSinceStartup() * double(kTicksPerSecond));
}
}  // namespace

MonotonicStageClock::MonotonicStageClock() : anchorTicks_(DateTimeTicks::UtcNow()), anchorSteadyNs_(SteadyNs()) {}

int64_t MonotonicStageClock::NowTicks() const {
    // A tick is 100 ns, so 2,500 ns of elapsed time add 25 ticks.
    return anchorTicks_ + (SteadyNs() - anchorSteadyNs_) / 100;
}

// Subtracting the time already run makes the first reading equal the current UTC time.
EngineRealTimeStageClock::EngineRealTimeStageClock() : anchorTicks_(DateTimeTicks::UtcNow() - RealTimeTicks()) {}

int64_t EngineRealTimeStageClock::NowTicks() const {
    return anchorTicks_ + RealTimeTicks();
}

int64_t StageClockNow() {
    if (IStageClock* clock = engine::GetService<IStageClock>()) return clock->NowTicks();
    // Built on the first call that finds no registered clock, then kept.
    static const MonotonicStageClock fallback;
    return fallback.NowTicks();
}

}  // namespace quelmark::offline_server

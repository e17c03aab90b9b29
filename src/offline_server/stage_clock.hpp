#pragma once
// The time the in-process server's stage clock reads, in 100 ns ticks of UTC.
//
// The clock is a service (engine/services.hpp): while an IStageClock is registered the stages
// read it, otherwise they read the default, a monotonic clock anchored at the UTC time of its
// first reading, so a wall-clock change (a daylight-saving shift, a clock adjustment) neither
// stalls nor skips a stage. Tests and headless runs register EngineRealTimeStageClock, which
// follows the engine's real time since start-up and so runs in virtual time.

#include <cstdint>

namespace quelmark::offline_server {

inline constexpr int64_t kTicksPerSecond = 10'000'000;

class IStageClock {
public:
    virtual ~IStageClock() = default;
    virtual int64_t NowTicks() const = 0;
};

// Anchored at the UTC time when made; then the steady clock's elapsed time.
class MonotonicStageClock : public IStageClock {
public:
    MonotonicStageClock();
    int64_t NowTicks() const override;

private:
    int64_t anchorTicks_;
    int64_t anchorSteadyNs_;
};

// Anchored at the UTC time when made; then the engine's real time since start-up, which tests
// step in virtual time.
class EngineRealTimeStageClock : public IStageClock {
public:
    EngineRealTimeStageClock();
    int64_t NowTicks() const override;

private:
    int64_t anchorTicks_;
};

// The registered clock's time, else the default's.
int64_t StageClockNow();

}  // namespace quelmark::offline_server

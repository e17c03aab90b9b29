#pragma once
// Frame time as components see it. The runtime advances it; tests step it in virtual time.

#include <cstdint>

namespace engine {

struct Time {
    // Seconds of the current frame scaled by timeScale (inside a fixed step: the fixed step).
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float timeScale();
    static void SetTimeScale(float scale);
    // Scaled seconds since start-up at the start of this frame.
    static float time();
    static float unscaledTime();
    static float fixedTime();
    static double realtimeSinceStartup();
    static int64_t frameCount();
    static bool inFixedTimeStep();
    // Upper bound of one frame's scaled delta (so a stall does not run hundreds of fixed steps).
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
};

}  // namespace engine

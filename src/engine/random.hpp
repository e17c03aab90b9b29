#pragma once
// The one random source of the process. Every draw in the game (ids, picks, jitter) comes from
// `Random::Global()` or from a generator seeded from it, so seeding it once makes a virtual-time
// run repeat exactly. Not thread-safe: draw on the main thread, or give a worker its own
// generator seeded from this one.

#include <cstdint>
#include <random>

#include "engine/math.hpp"

namespace engine {

// The splitmix64 mix: a well-spread 64-bit hash of x, the same on every platform.
inline uint64_t SplitMix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
// The next value of a splitmix64 stream: a tiny allocation-free generator for an engine part
// that owns its own sequence (seeded from its data, or from Random::Global()).
inline uint64_t SplitMixNext(uint64_t& state) {
    uint64_t v = SplitMix64(state);
    state += 0x9E3779B97F4A7C15ull;
    return v;
}

class Random {
public:
    explicit Random(uint64_t seed = kDefaultSeed) : rng_(seed) {}

    // The process-wide generator. Seeded from the system's entropy at first use unless a test
    // (or the application) seeded it.
    static Random& Global();
    // Reseeds the process-wide generator.
    static void InitState(uint64_t seed) { Global().Seed(seed); }

    void Seed(uint64_t seed) { rng_.seed(seed); }
    // A seed for a generator owned by a subsystem, drawn from this one.
    uint64_t NextSeed() { return rng_(); }
    // 64 raw bits.
    uint64_t NextBits() { return rng_(); }

    // A float in [min, max] (min when the range is empty or reversed).
    float Range(float min, float max);
    // An int in [min, max) as the engine's ranges go: min when max <= min.
    int Range(int min, int max);
    // An index in [0, count) (0 when count is 0).
    size_t Index(size_t count);
    // A value in [0, 1].
    float value() { return Range(0.0f, 1.0f); }
    // A point inside (or on) the unit sphere / unit circle.
    Vector3 insideUnitSphere();
    Vector2 insideUnitCircle();

    // The generator itself, for standard distributions.
    using Engine = std::mt19937_64;
    Engine& engine() { return rng_; }

    static constexpr uint64_t kDefaultSeed = 0x9e3779b97f4a7c15ull;

private:
    Engine rng_;
};

}  // namespace engine

/*
 * Wraps the standard distributions around one generator, so the sequence of draws depends only on
 * its seed and the order of calls.
 */
#include "engine/random.hpp"

namespace engine {

Random& Random::Global() {
    // The only place that asks the system for entropy.
    static Random global{(static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()};
    return global;
}

float Random::Range(float min, float max) {
    // The negated test also returns min when either bound is NaN.
    if (!(max > min)) return min;
    float v = std::uniform_real_distribution<float>(min, max)(rng_);
    // Rounding to float must not push a draw above max.
    return v > max ? max : v;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(rng_);
}

size_t Random::Index(size_t count) {
    if (count == 0) return 0;
    return std::uniform_int_distribution<size_t>(0, count - 1)(rng_);
}

Vector3 Random::insideUnitSphere() {
    // Draws from the enclosing cube until a point fits; about 52% do, so two tries are typical.
    for (;;) {
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
}

}  // namespace engine

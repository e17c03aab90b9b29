/*
 * Rounds and converts doubles to integers with fixed results at halves, range ends and NaN, and
 * orders cells by cost for the heap.
 */
#include "ai/navigation/cell.hpp"

#include <cmath>
#include <limits>

namespace quelmark::ai {

double RoundHalfToEven(double value) {
    // Infinities and NaN go back unchanged, since the difference from their floor would be NaN.
    if (!std::isfinite(value)) return value;
    const double below = std::floor(value);
    const double rest = value - below;
    if (rest < 0.5) return below;
    if (rest > 0.5) return below + 1.0;
    // On an exact half the even neighbour wins. For -2.5, below is -3 and fmod gives -1, so the
    // result is -2.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

int32_t SaturatedInt32(double value) {
    if (std::isnan(value)) return 0;
    // The limits are tested before the cast because converting an out-of-range double to int32_t
    // is undefined behaviour.
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

int32_t TruncatedInt32(double value) { return SaturatedInt32(std::trunc(value)); }

engine::Vector3 Cell::RoundPosition() const {
    return {float(RoundHalfToEven(position.x)), float(RoundHalfToEven(position.y)),
            float(RoundHalfToEven(position.z))};
}

int Cell::CompareTo(const Cell& other) const {
    const int64_t f = fCost(), of = other.fCost();
    int compare = f < of ? -1 : (f > of ? 1 : 0);
    if (compare == 0) compare = hCost < other.hCost ? -1 : (hCost > other.hCost ? 1 : 0);
    // The sign is turned for the heap: fCost 12 against 20 compares as -1 and returns 1, so the
    // cheaper cell rises.
    return -compare;
}

}  // namespace quelmark::ai

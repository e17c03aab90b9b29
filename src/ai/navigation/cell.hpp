#pragma once
// One place of the influence grid where the navigation mesh passes: the mesh point found there,
// the influence written into it and the fields the searches and sorts use. Cells belong to
// their grid; `parent` and `neighbors` point at other cells of the same grid.

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/math.hpp"

namespace quelmark::ai {

// Nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4, -2.5 gives -2).
double RoundHalfToEven(double value);
// An integral double as an int32, saturated at the int32 range (NaN gives 0).
int32_t SaturatedInt32(double value);
// RoundHalfToEven as an int32, saturated.
inline int32_t RoundedInfluence(double value) { return SaturatedInt32(RoundHalfToEven(value)); }
// Truncated toward zero as an int32, saturated.
int32_t TruncatedInt32(double value);

inline bool IsFinite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class Cell {
public:
    int32_t gridIndex = 0;
    engine::Vector3 position;
    int32_t gCost = 0;
    int32_t hCost = 0;
    int32_t modifierValue = 0;
    Cell* parent = nullptr;
    std::vector<Cell*> neighbors;
    int32_t HeapIndex = 0;

    int64_t fCost() const { return int64_t(gCost) + hCost + modifierValue; }
    engine::Vector3 RoundPosition() const;
    // Lower fCost, then lower hCost, compares greater (rises in a heap).
    int CompareTo(const Cell& other) const;
};

}  // namespace quelmark::ai

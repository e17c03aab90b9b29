#pragma once
// Boolean operations on 2D polygons (closed point lists, either winding) and their areas, for
// level tools and tests. Coordinates are kept to 1e-6 units; results are outer outlines and
// holes as the operation leaves them (a hole winds opposite to its outline).

#include <vector>

#include "engine/math.hpp"

namespace platform {

using Polygon2 = std::vector<engine::Vector2>;

enum class PolygonOperation { Intersection = 0, Difference = 1, ExclusiveOr = 2, Union = 3 };

// subject op clip, with the non-zero fill rule for both inputs.
std::vector<Polygon2> ClipPolygons(const std::vector<Polygon2>& subject, const std::vector<Polygon2>& clip,
                                   PolygonOperation operation);
// The signed area (positive when counter-clockwise) by the shoelace formula.
double SignedArea(const Polygon2& polygon);
// The area a set of outlines and holes covers: the sum of their signed areas, taken positive.
double CoveredArea(const std::vector<Polygon2>& polygons);

}  // namespace platform

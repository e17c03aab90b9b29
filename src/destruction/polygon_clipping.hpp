#pragma once
// Polygon operations of the fragmentor: the union of two crossing outlines by a Weiler-Atherton
// boundary walk, and a Sutherland-Hodgman variant that returns the pieces of a polygon outside a
// convex clip polygon, with the four booleans built from it. Polygons are point lists closed
// implicitly (the last point joins the first). A polygon of fewer than three points or of zero
// area is refused with one logged error.

#include <vector>

#include "engine/math.hpp"

namespace quelmark::destruction {

using Polygon2D = std::vector<engine::Vector2>;

// The line of one clip-polygon edge: through the edge's midpoint, with the normal (-t.y, t.x) of
// the edge's direction t. Positive distances lie on the normal's side: the inside of a
// counter-clockwise clip polygon.
struct ClippingLine {
    engine::Vector2 point;
    engine::Vector2 normal;
    float SignedDistance(engine::Vector2 p) const {
        return (p.x - point.x) * normal.x + (p.y - point.y) * normal.y;
    }
};

namespace clipping {
// One clipping line per edge of the polygon (point i to i + 1, the last to the first).
std::vector<ClippingLine> ClippingLinesOf(const Polygon2D& polygon);
// Whether the segments a-b and c-d meet, touching end points included; the point where they do.
bool SegmentsIntersect(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c, engine::Vector2 d,
                       engine::Vector2& at);
double SignedArea(const Polygon2D& polygon);
// False (with one error naming the operation) for fewer than three points or zero area.
bool UsablePolygon(const Polygon2D& polygon, const char* operation);
}  // namespace clipping

class WeilerAtherton {
public:
    static constexpr int kMaxWalkSteps = 1001;
    // The outline of the union, or an empty list when the two outlines do not cross. Logs the
    // four walks' point counts ("A: n" ... "D: n"), "Found Our Final" for each walk that closes
    // and "Endless loop when creating clipped polygon" for one that does not within the bound.
    static Polygon2D ClipPolygons_Union(const Polygon2D& polygonA, const Polygon2D& polygonB);
};

class SutherlandHodgmanModified {
public:
    enum BooleanOperation { Intersection = 0, Difference = 1, ExclusiveOr = 2, Union = 3 };
    // The pieces of poly outside the clipping lines, one per line that cuts something off.
    static std::vector<Polygon2D> ClipPolygonInverted(const Polygon2D& poly,
                                                      const std::vector<ClippingLine>& clippingPlanes);
    // The points of poly kept on the inner side of every line (Sutherland-Hodgman).
    static Polygon2D ClipPolygon(const Polygon2D& poly, const std::vector<ClippingLine>& clippingPlanes);
    static std::vector<Polygon2D> BooleanOperations(const Polygon2D& poly, const Polygon2D& clipPoly,
                                                    int booleanOperation);
};

}  // namespace quelmark::destruction

/*
 * Runs polygon booleans through Clipper, which works on integers: ToPaths scales the float points
 * up, ClipPolygons executes the operation and scales the solution back down. The area functions
 * work directly on the float polygons and suit the outlines and holes that ClipPolygons returns.
 */
#include "platform/polygon_boolean.hpp"

#include <clipper.hpp>

#include <cmath>

namespace platform {

namespace {

// Integer steps per unit: 1.5 becomes 1500000 and returns as 1.5. ToPaths and ClipPolygons must
// use the same factor, or results come back at the wrong size.
constexpr double kScale = 1e6;

ClipperLib::Paths ToPaths(const std::vector<Polygon2>& polygons) {
    ClipperLib::Paths paths;
    paths.reserve(polygons.size());
    for (const Polygon2& polygon : polygons) {
        ClipperLib::Path path;
        path.reserve(polygon.size());
        for (const engine::Vector2& p : polygon)
            path.emplace_back(ClipperLib::cInt(std::llround(double(p.x) * kScale)),
                              ClipperLib::cInt(std::llround(double(p.y) * kScale)));
        paths.push_back(std::move(path));
    }
    return paths;
}

ClipperLib::ClipType ToClipType(PolygonOperation operation) {
    switch (operation) {
        case PolygonOperation::Intersection: return ClipperLib::ctIntersection;
        case PolygonOperation::Difference: return ClipperLib::ctDifference;
        case PolygonOperation::ExclusiveOr: return ClipperLib::ctXor;
        case PolygonOperation::Union: break;
    }
    // Union leaves the switch by `break`, and a value outside the enum ends up here too.
    return ClipperLib::ctUnion;
}

}  // namespace

std::vector<Polygon2> ClipPolygons(const std::vector<Polygon2>& subject, const std::vector<Polygon2>& clip,
                                   PolygonOperation operation) {
    ClipperLib::Clipper clipper;
    const ClipperLib::Paths s = ToPaths(subject), c = ToPaths(clip);
    // Degenerate paths (fewer than three points) are refused by the library and simply left out.
    clipper.AddPaths(s, ClipperLib::ptSubject, true);
    clipper.AddPaths(c, ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    // Subject and clip each get the non-zero rule, so overlapping paths of the same winding within
    // one input count as filled instead of cancelling out.
    clipper.Execute(ToClipType(operation), solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    std::vector<Polygon2> out;
    out.reserve(solution.size());
    for (const ClipperLib::Path& path : solution) {
        Polygon2 polygon;
        polygon.reserve(path.size());
        for (const ClipperLib::IntPoint& p : path)
            polygon.push_back({float(double(p.X) / kScale), float(double(p.Y) / kScale)});
        out.push_back(std::move(polygon));
    }
    return out;
}

// Sums the cross product of each edge and halves it. The unit square (0,0), (1,0), (1,1), (0,1)
// gives 0 + 1 + 1 + 0 = 2, hence 1; reversed it gives -1. An empty polygon skips the loop, so the
// modulo never sees n = 0.
double SignedArea(const Polygon2& polygon) {
    double twice = 0;
    for (size_t i = 0, n = polygon.size(); i < n; ++i) {
        const engine::Vector2 a = polygon[i], b = polygon[(i + 1) % n];
        twice += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    return twice / 2;
}

double CoveredArea(const std::vector<Polygon2>& polygons) {
    double sum = 0;
    for (const Polygon2& polygon : polygons) sum += SignedArea(polygon);
    // Opposite windings make holes subtract: a 4 by 4 outline with a 2 by 2 hole gives 16 - 4 =
    // 12. The absolute value covers sets whose outlines run clockwise.
    return std::fabs(sum);
}

}  // namespace platform

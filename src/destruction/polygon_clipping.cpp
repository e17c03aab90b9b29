/*
 * Works on flat outlines in two independent ways that share the helpers in the clipping namespace.
 * The union links both outlines into circular vertex lists, inserts each crossing into both as a
 * pair of twins, then walks along one list and switches to the other at a crossing. The booleans
 * split a polygon by one line at a time: what falls outside a line becomes a finished piece, and
 * the rest goes on to the next line. Both ways refuse degenerate outlines before any geometry is
 * computed, and no state is kept between calls.
 */
#include "destruction/polygon_clipping.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/log.hpp"

namespace quelmark::destruction {

// ---------------------------------------------------------------- primitives

namespace clipping {

// For the edge (0,0) to (4,0) the point is (2,0) and the normal (0,1), so (1,3) lies at distance
// 3.
std::vector<ClippingLine> ClippingLinesOf(const Polygon2D& polygon) {
    std::vector<ClippingLine> lines;
    lines.reserve(polygon.size());
    for (size_t i = 0, n = polygon.size(); i < n; ++i) {
        const engine::Vector2 a = polygon[i], b = polygon[(i + 1) % n];
        float tx = b.x - a.x, ty = b.y - a.y;
        const float length = std::sqrt(tx * tx + ty * ty);
        // A repeated point gives an edge without direction. Its normal stays zero, so every point
        // is at distance 0 from that line, counts as inside and nothing is cut off.
        if (length > 0) {
            tx /= length;
            ty /= length;
        }
        lines.push_back({{(a.x + b.x) / 2, (a.y + b.y) / 2}, {-ty, tx}});
    }
    return lines;
}

// Solves a + t*r = c + u*s with cross products, in double because the products of float
// differences lose digits. For (0,0)-(4,0) and (1,-1)-(1,3) the denominator is 16 and t = u =
// 4/16, which gives (1,0). The output point is written only when the result is true.
bool SegmentsIntersect(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c, engine::Vector2 d,
                       engine::Vector2& at) {
    const double rx = double(b.x) - a.x, ry = double(b.y) - a.y;
    const double sx = double(d.x) - c.x, sy = double(d.y) - c.y;
    const double denominator = rx * sy - ry * sx;
    if (std::fabs(denominator) < 1e-12) return false;  // parallel or collinear: no single point
    const double qx = double(c.x) - a.x, qy = double(c.y) - a.y;
    const double t = (qx * sy - qy * sx) / denominator;
    const double u = (qx * ry - qy * rx) / denominator;
    // The small margin on both parameters keeps a crossing at an end point from being lost to
    // rounding.
    constexpr double kTouch = 1e-9;
    if (t < -kTouch || t > 1 + kTouch || u < -kTouch || u > 1 + kTouch) return false;
    at = {float(a.x + t * rx), float(a.y + t * ry)};
    return true;
}

// Shoelace sum: positive for counter-clockwise order, negative for clockwise. The rectangle (0,0),
// (2,0), (2,1), (0,1) adds up to 4 and returns 2.
double SignedArea(const Polygon2D& polygon) {
    double twice = 0;
    for (size_t i = 0, n = polygon.size(); i < n; ++i) {
        const engine::Vector2 a = polygon[i], b = polygon[(i + 1) % n];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return twice / 2;
}

bool UsablePolygon(const Polygon2D& polygon, const char* operation) {
    if (polygon.size() < 3) {
        engine::Debug::LogError(fmt::format("{0}: a polygon of {1} points is skipped", operation, polygon.size()));
        return false;
    }
    // Collinear points end here, and so does a self-crossing outline whose lobes cancel out.
    // Clockwise outlines pass, because only the magnitude is tested.
    if (std::fabs(SignedArea(polygon)) < 1e-12) {
        engine::Debug::LogError(fmt::format("{0}: a polygon of zero area is skipped", operation));
        return false;
    }
    return true;
}

}  // namespace clipping

// ---------------------------------------------------------------- union

namespace {

// A polygon as a circular doubly linked list of vertices; its own points come first, in order.
struct VertexList {
    struct Vertex {
        engine::Vector2 p;
        // Links are indexes into v, not pointers, so they stay valid when an insertion makes the
        // vector grow.
        int next = 0, prev = 0;
        bool intersection = false;
        int twin = -1;  // the same point in the other polygon's list
        float along = 0;  // an intersection's distance from the start of its edge
    };
    std::vector<Vertex> v;
    int own = 0;

    explicit VertexList(const Polygon2D& polygon) : own(int(polygon.size())) {
        v.reserve(polygon.size() * 2);
        for (int i = 0; i < own; ++i) v.push_back({polygon[size_t(i)], (i + 1) % own, (i + own - 1) % own});
    }
    // Inserts an intersection on the edge from own point i, after those nearer its start.
    int Insert(int i, engine::Vector2 p) {
        // On an edge from (0,0) to (10,0) that has crossings at 2 and 7, a new one at 5 steps past
        // the 2, stops at the 7 and is linked between them. The search cannot leave the edge,
        // because the own point at its end is not an intersection.
        const engine::Vector2 s = v[size_t(i)].p;
        const float along = std::hypot(p.x - s.x, p.y - s.y);
        int before = i;
        while (v[size_t(v[size_t(before)].next)].intersection && v[size_t(v[size_t(before)].next)].along < along)
            before = v[size_t(before)].next;
        const int after = v[size_t(before)].next, index = int(v.size());
        // Appended at the end, so own points keep the indexes 0 to own - 1 that the callers use as
        // edge numbers. The twin stays -1 until the caller has inserted the point in both lists.
        v.push_back({p, after, before, true, -1, along});
        v[size_t(before)].next = index;
        v[size_t(after)].prev = index;
        return index;
    }
};

// Walks from own point 0 of the starting list and keeps its direction when it changes lists. The
// first point is not repeated at the end, since outlines close implicitly.
struct Walker {
    const VertexList* lists[2];
    Polygon2D Walk(int start, bool forward) const {
        Polygon2D out;
        const VertexList* on = lists[start];
        const VertexList* home = on;
        out.push_back(on->v[0].p);
        int at = forward ? on->v[0].next : on->v[0].prev;
        for (int step = 0; step < WeilerAtherton::kMaxWalkSteps; ++step) {
            // Index 0 of the other list is an ordinary point, so the list has to match as well as
            // the index.
            if (on == home && at == 0) {
                engine::Debug::Log("Found Our Final");
                return out;
            }
            const auto& vertex = on->v[size_t(at)];
            if (vertex.intersection) {
                const VertexList* other = on == lists[0] ? lists[1] : lists[0];
                const auto& twin = other->v[size_t(vertex.twin)];
                out.push_back(twin.p);
                on = other;
                // Continues from the twin's neighbour, because the twin itself has just been
                // added. Staying on the twin would switch straight back.
                at = forward ? twin.next : twin.prev;
            } else {
                out.push_back(vertex.p);
                at = forward ? vertex.next : vertex.prev;
            }
        }
        engine::Debug::LogWarning("Endless loop when creating clipped polygon");
        return out;
    }
};

}  // namespace

Polygon2D WeilerAtherton::ClipPolygons_Union(const Polygon2D& polygonA, const Polygon2D& polygonB) {
    const bool aIsP = polygonA.size() >= polygonB.size();
    const Polygon2D& P = aIsP ? polygonA : polygonB;
    const Polygon2D& Q = aIsP ? polygonB : polygonA;
    // P has at least as many points as Q, so an empty P means that both are empty: a quiet result,
    // without the logged error.
    if (P.empty()) return {};
    if (!clipping::UsablePolygon(P, "Union") || !clipping::UsablePolygon(Q, "Union")) return {};
    VertexList p(P), q(Q);
    bool crossed = false;
    // Edges are taken from the original outlines, not from the lists, so crossings already
    // inserted do not split an edge into new ones to test.
    for (int i = 0; i < p.own; ++i)
        for (int j = 0; j < q.own; ++j) {
            engine::Vector2 at;
            if (!clipping::SegmentsIntersect(P[size_t(i)], P[size_t((i + 1) % p.own)], Q[size_t(j)],
                                             Q[size_t((j + 1) % q.own)], at))
                continue;
            const int pi = p.Insert(i, at), qi = q.Insert(j, at);
            p.v[size_t(pi)].twin = qi;
            q.v[size_t(qi)].twin = pi;
            crossed = true;
        }
    // Separate outlines, and one lying wholly within the other, end here before a walk is made or
    // logged.
    if (!crossed) return {};
    const Walker walker{{&p, &q}};
    // For the squares (0,0)-(2,2) and (1,1)-(3,3), both counter-clockwise, the walks from the
    // first square's corner collect 8 points, the union's outline. Those from (1,1) collect 4, the
    // overlap.
    const Polygon2D walks[4] = {walker.Walk(0, true), walker.Walk(1, true), walker.Walk(0, false),
                                walker.Walk(1, false)};
    const char* names[4] = {"A", "B", "C", "D"};
    for (int k = 0; k < 4; ++k) engine::Debug::Log(fmt::format("{0}: {1}", names[k], walks[k].size()));
    // The choice goes by number of points, not by area. On a tie the later walk wins, so with 8
    // points each way the backward one is returned and the result's winding is reversed.
    const Polygon2D& forward = walks[0].size() > walks[1].size() ? walks[0] : walks[1];
    const Polygon2D& backward = walks[2].size() > walks[3].size() ? walks[2] : walks[3];
    return forward.size() > backward.size() ? forward : backward;
}

// ---------------------------------------------------------------- outside pieces and booleans

namespace {

// One pass of the variant over every line: the outside pieces into pieces (when given), the
// inside polygon returned.
Polygon2D ClipAll(const Polygon2D& poly, const std::vector<ClippingLine>& lines, std::vector<Polygon2D>* pieces) {
    Polygon2D current = poly, inside, outside;
    for (const ClippingLine& line : lines) {
        inside.clear();
        outside.clear();
        for (size_t i = 0, n = current.size(); i < n; ++i) {
            const engine::Vector2 a = current[i], b = current[(i + 1) % n];
            const float da = line.SignedDistance(a), db = line.SignedDistance(b);
            const auto crossing = [&] {
                // Called only when one distance is negative and the other is not, so the divisor
                // cannot be zero. Distances -1 and 3 give t = 0.25.
                const float t = da / (da - db);
                return engine::Vector2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            };
            // A point exactly on the line counts as inside. Each case adds the end of its edge and
            // not the start, which the previous edge has already added.
            if (da >= 0 && db >= 0) {
                inside.push_back(b);
            } else if (da < 0 && db < 0) {
                outside.push_back(b);
            } else if (da < 0) {  // entering
                const engine::Vector2 x = crossing();
                outside.push_back(x);
                inside.push_back(x);
                inside.push_back(b);
            } else {  // leaving
                const engine::Vector2 x = crossing();
                outside.push_back(x);
                outside.push_back(b);
                inside.push_back(x);
            }
        }
        if (pieces && !outside.empty()) pieces->push_back(outside);
        // The next line sees only what this one kept, so an area already cut off is not handed out
        // again in a later piece.
        current.swap(inside);
    }
    return current;
}

}  // namespace

std::vector<Polygon2D> SutherlandHodgmanModified::ClipPolygonInverted(const Polygon2D& poly,
                                                                      const std::vector<ClippingLine>& clippingPlanes) {
    std::vector<Polygon2D> pieces;
    // Having no lines is tested first, so it returns no pieces without logging an error.
    if (clippingPlanes.empty() || !clipping::UsablePolygon(poly, "Outside pieces")) return pieces;
    ClipAll(poly, clippingPlanes, &pieces);
    return pieces;
}

Polygon2D SutherlandHodgmanModified::ClipPolygon(const Polygon2D& poly, const std::vector<ClippingLine>& clippingPlanes) {
    if (!clipping::UsablePolygon(poly, "Clipping")) return {};
    return ClipAll(poly, clippingPlanes, nullptr);
}

std::vector<Polygon2D> SutherlandHodgmanModified::BooleanOperations(const Polygon2D& poly, const Polygon2D& clipPoly,
                                                                    int booleanOperation) {
    if (booleanOperation < Intersection || booleanOperation > Union) return {};
    if (!clipping::UsablePolygon(poly, "Boolean operation") || !clipping::UsablePolygon(clipPoly, "Boolean operation"))
        return {};
    const std::vector<ClippingLine> byClip = clipping::ClippingLinesOf(clipPoly);
    // The list has one entry even when the polygons do not overlap; that entry is then an empty
    // polygon.
    if (booleanOperation == Intersection) return {ClipAll(poly, byClip, nullptr)};
    std::vector<Polygon2D> result = ClipPolygonInverted(poly, byClip);
    if (booleanOperation == Difference) return result;
    // Here poly does the cutting, so for these two operations it too must be convex and
    // counter-clockwise.
    for (Polygon2D& piece : ClipPolygonInverted(clipPoly, clipping::ClippingLinesOf(poly))) result.push_back(std::move(piece));
    // The union comes back as separate tiles, not as one outline. The squares (0,0)-(2,2) and
    // (1,1)-(3,3) give two pieces of area 3 from each side and the overlap of area 1: five
    // polygons with a total area of 7.
    if (booleanOperation == Union) result.push_back(ClipAll(poly, byClip, nullptr));
    return result;
}

}  // namespace quelmark::destruction

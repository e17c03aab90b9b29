/*
 * Supplies planar geometry: orientation and hull tests, scaling to a unit box, triangulation with
 * fixed edges, and seeded noise. Triangulate collects the corners of an outline and its holes,
 * inserts them one at a time into one large triangle, flips edges until the polygon sides are
 * present, restores the Delaunay rule elsewhere and keeps the triangles inside the shape. These
 * steps share the object's point, triangle and edge lists, so their order matters and one object
 * serves one call at a time.
 */
#include "destruction/fragmentor_geometry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/log.hpp"
#include "engine/random.hpp"

namespace quelmark::destruction {

// ---------------------------------------------------------------- primitives

namespace geometry2d {

// Twice the signed area of a-b-c, positive when counter-clockwise: (0, 0), (1, 0), (0, 1) gives 1.
// Floats are widened before subtracting, so near-flat cases lose less to rounding.
double Orientation(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c) {
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

Triangle2D Oriented(Triangle2D t, bool counterClockwise) {
    if ((Orientation(t[0], t[1], t[2]) > 0) != counterClockwise) std::swap(t[1], t[2]);
    return t;
}

// Sweeps the sorted points along the lower side and back along the upper one, giving a
// counter-clockwise hull. The <= 0 tests drop points on a straight side, so input on one line
// leaves its two ends. Fewer than three distinct points come back sorted as they are.
Polygon2D ConvexHull(std::vector<engine::Vector2> points) {
    std::sort(points.begin(), points.end(), [](engine::Vector2 a, engine::Vector2 b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    points.erase(std::unique(points.begin(), points.end(),
                             [](engine::Vector2 a, engine::Vector2 b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    if (points.size() < 3) return points;
    Polygon2D hull(points.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {  // lower chain
        while (k >= 2 && Orientation(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {  // upper chain
        while (k >= lower && Orientation(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The upper chain ends on the starting point again, so the last entry goes.
    hull.resize(k - 1);
    return hull;
}

// Counts the sides that a ray towards greater x crosses; an odd count is inside. Only sides with
// ends on different sides of p.y count, which leaves out level ones and so avoids dividing by
// zero. An empty polygon holds no point.
bool PointInPolygon(engine::Vector2 p, const Polygon2D& polygon) {
    bool inside = false;
    for (size_t i = 0, n = polygon.size(), j = n - 1; i < n; j = i++) {
        const engine::Vector2 a = polygon[i], b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) &&
            double(p.x) < (double(b.x) - a.x) * (double(p.y) - a.y) / (double(b.y) - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

}  // namespace geometry2d

// ---------------------------------------------------------------- normaliser

void Normaliser::Fit(const std::vector<const Polygon2D*>& polygons) {
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Polygon2D* polygon : polygons)
        for (const engine::Vector2& p : *polygon) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    if (!(minX <= maxX)) {
        min_ = {0, 0};
        scale_ = 1;
        return;
    }
    min_ = {minX, minY};
    const float side = std::max(maxX - minX, maxY - minY);
    scale_ = side > 0 ? side : 1.0f;
}

engine::Vector2 Normaliser::Normalise(engine::Vector2 p) const {
    return {(p.x - min_.x) / scale_, (p.y - min_.y) / scale_};
}

engine::Vector2 Normaliser::Denormalise(engine::Vector2 p) const {
    return {p.x * scale_ + min_.x, p.y * scale_ + min_.y};
}

Polygon2D Normaliser::Normalise(const Polygon2D& polygon) const {
    Polygon2D out;
    out.reserve(polygon.size());
    for (const engine::Vector2& p : polygon) out.push_back(Normalise(p));
    return out;
}

// ---------------------------------------------------------------- constrained Delaunay

namespace {

using geometry2d::Orientation;

// Whether d lies strictly inside the circumcircle of the counter-clockwise triangle a-b-c.
bool InCircle(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c, engine::Vector2 d) {
    const double ax = double(a.x) - d.x, ay = double(a.y) - d.y;
    const double bx = double(b.x) - d.x, by = double(b.y) - d.y;
    const double cx = double(c.x) - d.x, cy = double(c.y) - d.y;
    const double det = (ax * ax + ay * ay) * (bx * cy - cx * by) - (bx * bx + by * by) * (ax * cy - cx * ay) +
                       (cx * cx + cy * cy) * (ax * by - bx * ay);
    return det > 0;
}

// Whether the segments a-b and c-d cross at a point inside both (shared end points do not).
bool ProperlyCross(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c, engine::Vector2 d) {
    const double o1 = Orientation(a, b, c), o2 = Orientation(a, b, d);
    const double o3 = Orientation(c, d, a), o4 = Orientation(c, d, b);
    return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

}  // namespace

// Equal points share one index, so polygons that touch at a corner stay joined there, and repeated
// neighbours add no zero-length edge. A polygon whose last point repeats the first gets no extra
// closing edge.
void ConstrainedDelaunay::AddPolygon(const Polygon2D& polygon) {
    int first = -1, previous = -1;
    for (const engine::Vector2& p : polygon) {
        int index = -1;
        for (size_t i = 0; i < points_.size(); ++i)
            if (points_[i].x == p.x && points_[i].y == p.y) {
                index = int(i);
                break;
            }
        if (index < 0) {
            index = int(points_.size());
            points_.push_back(p);
        }
        if (first < 0) first = index;
        if (previous >= 0 && previous != index) constraints_.push_back({previous, index});
        previous = index;
    }
    if (previous >= 0 && previous != first) constraints_.push_back({previous, first});
}

// Direction matters: triangles are counter-clockwise, so u to v and v to u find the triangles on
// either side of an edge, and -1 means that side has none.
int ConstrainedDelaunay::FindEdge(int u, int v) const {
    for (size_t t = 0; t < tris_.size(); ++t) {
        const Tri& T = tris_[t];
        for (int k = 0; k < 3; ++k)
            if (T[size_t(k)] == u && T[size_t((k + 1) % 3)] == v) return int(t);
    }
    return -1;
}

bool ConstrainedDelaunay::IsConstraint(int u, int v) const {
    for (const auto& c : constraints_)
        if ((c[0] == u && c[1] == v) || (c[0] == v && c[1] == u)) return true;
    return false;
}

// Removes the triangles whose circumcircle holds the point and fans new ones from the cavity's
// border to it. Border edges keep the direction of their old triangle, which makes the new ones
// counter-clockwise too.
void ConstrainedDelaunay::Insert(int point) {
    const engine::Vector2 p = points_[size_t(point)];
    bad_.assign(tris_.size(), 0);
    for (size_t t = 0; t < tris_.size(); ++t) {
        const Tri& T = tris_[t];
        if (InCircle(points_[size_t(T[0])], points_[size_t(T[1])], points_[size_t(T[2])], p)) bad_[t] = 1;
    }
    // The cavity's border: the bad triangles' edges that no other bad triangle shares.
    cavity_.clear();
    for (size_t t = 0; t < tris_.size(); ++t) {
        if (!bad_[t]) continue;
        const Tri& T = tris_[t];
        for (int k = 0; k < 3; ++k) {
            const int u = T[size_t(k)], v = T[size_t((k + 1) % 3)];
            bool shared = false;
            for (size_t s = 0; s < tris_.size() && !shared; ++s) {
                if (s == t || !bad_[s]) continue;
                const Tri& S = tris_[s];
                for (int j = 0; j < 3; ++j)
                    if (S[size_t(j)] == v && S[size_t((j + 1) % 3)] == u) shared = true;
            }
            if (!shared) cavity_.push_back({u, v});
        }
    }
    size_t kept = 0;
    for (size_t t = 0; t < tris_.size(); ++t)
        if (!bad_[t]) tris_[kept++] = tris_[t];
    tris_.resize(kept);
    for (const auto& e : cavity_) tris_.push_back({e[0], e[1], point});
}

// Brings in the edge a-b by flipping the edges that cross it, without adding points. New diagonals
// that don't cross a-b go to flipped_ for Legalise. False, with unrecovered_ raised, means the
// edge is still absent or the step bound was reached.
bool ConstrainedDelaunay::Recover(int a, int b) {
    if (FindEdge(a, b) >= 0 || FindEdge(b, a) >= 0) return true;
    const engine::Vector2 A = points_[size_t(a)], B = points_[size_t(b)];
    crossing_.clear();
    for (const Tri& T : tris_)
        for (int k = 0; k < 3; ++k) {
            const int u = T[size_t(k)], v = T[size_t((k + 1) % 3)];
            if (u < v && ProperlyCross(A, B, points_[size_t(u)], points_[size_t(v)])) crossing_.push_back({u, v});
        }
    const size_t bound = 64 * (crossing_.size() + 8);
    size_t head = 0;
    for (size_t step = 0; head < crossing_.size() && step < bound; ++step) {
        const auto e = crossing_[head++];
        const int u = e[0], v = e[1];
        const int t1 = FindEdge(u, v), t2 = FindEdge(v, u);
        if (t1 < 0 || t2 < 0) continue;
        // Taking the two known corners from the sum leaves the third: triangle (4, 7, 9) with edge
        // 7-9 gives 20 - 16 = 4.
        const int p = tris_[size_t(t1)][0] + tris_[size_t(t1)][1] + tris_[size_t(t1)][2] - u - v;
        const int q = tris_[size_t(t2)][0] + tris_[size_t(t2)][1] + tris_[size_t(t2)][2] - u - v;
        const engine::Vector2 P = points_[size_t(p)], Q = points_[size_t(q)];
        if (!ProperlyCross(P, Q, points_[size_t(u)], points_[size_t(v)])) {
            crossing_.push_back(e);  // not convex yet: later flips open it
            continue;
        }
        // t1 = (u, v, p) and t2 = (v, u, q): the quad u, q, v, p takes the diagonal p-q.
        tris_[size_t(t1)] = {u, q, p};
        tris_[size_t(t2)] = {q, v, p};
        if (p != a && p != b && q != a && q != b && ProperlyCross(A, B, P, Q))
            crossing_.push_back({p, q});
        else
            flipped_.push_back({p, q});
    }
    if (head < crossing_.size() || (FindEdge(a, b) < 0 && FindEdge(b, a) < 0)) {
        ++unrecovered_;
        return false;
    }
    return true;
}

// Flips diagonals until they meet the Delaunay rule, leaving polygon sides alone. Each flip can
// upset the quad's four outer sides, so these are queued in turn; the step bound ends the work
// should rounding make flips repeat.
void ConstrainedDelaunay::Legalise() {
    const size_t bound = 16 * (flipped_.size() + tris_.size() + 8);
    for (size_t step = 0; !flipped_.empty() && step < bound; ++step) {
        const auto e = flipped_.back();
        flipped_.pop_back();
        const int u = e[0], v = e[1];
        if (IsConstraint(u, v)) continue;
        const int t1 = FindEdge(u, v), t2 = FindEdge(v, u);
        if (t1 < 0 || t2 < 0) continue;
        const int r = tris_[size_t(t1)][0] + tris_[size_t(t1)][1] + tris_[size_t(t1)][2] - u - v;
        const int s = tris_[size_t(t2)][0] + tris_[size_t(t2)][1] + tris_[size_t(t2)][2] - u - v;
        const engine::Vector2 U = points_[size_t(u)], V = points_[size_t(v)], R = points_[size_t(r)],
                              S = points_[size_t(s)];
        if (!InCircle(U, V, R, S) || !ProperlyCross(R, S, U, V)) continue;
        tris_[size_t(t1)] = {u, s, r};
        tris_[size_t(t2)] = {s, v, r};
        for (const std::array<int, 2>& next : {std::array<int, 2>{u, s}, {s, v}, {v, r}, {r, u}}) flipped_.push_back(next);
    }
    flipped_.clear();
}

// Tests against usableHoles_, so a hole that failed the polygon check cuts nothing out. Its
// pointers refer to the caller's holes and are meant for use during Triangulate only.
bool ConstrainedDelaunay::InsideDomain(engine::Vector2 p, const Polygon2D& outline,
                                       const std::vector<Polygon2D>& /*holes*/) const {
    if (!geometry2d::PointInPolygon(p, outline)) return false;
    for (const Polygon2D* hole : usableHoles_)
        if (geometry2d::PointInPolygon(p, *hole)) return false;
    return true;
}

// Gives false only for an unusable outline. An edge that can't be kept is logged and counted, and
// the result is still true.
bool ConstrainedDelaunay::Triangulate(const Polygon2D& outline, const std::vector<Polygon2D>& holes,
                                      std::vector<Triangle2D>& out) {
    out.clear();
    unrecovered_ = 0;
    if (!clipping::UsablePolygon(outline, "Triangulation")) return false;
    points_.clear();
    tris_.clear();
    constraints_.clear();
    flipped_.clear();
    usableHoles_.clear();
    AddPolygon(outline);
    for (const Polygon2D& hole : holes) {
        if (!clipping::UsablePolygon(hole, "Triangulation hole")) continue;
        usableHoles_.push_back(&hole);
        AddPolygon(hole);
    }
    const int n = int(points_.size());
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const engine::Vector2& p : points_) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // The enclosing triangle is far larger than the shape: a 1 x 0.5 box centred on (0.5, 0.25)
    // gets corners (-19.5, -9.75), (20.5, -9.75) and (0.5, 20.25). The 1e-6 floor stops d from
    // being zero.
    const float d = std::max({maxX - minX, maxY - minY, 1e-6f}), cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    points_.push_back({cx - 20 * d, cy - 10 * d});
    points_.push_back({cx + 20 * d, cy - 10 * d});
    points_.push_back({cx, cy + 20 * d});
    tris_.push_back({n, n + 1, n + 2});
    for (int i = 0; i < n; ++i) Insert(i);
    for (const auto& c : constraints_)
        if (!Recover(c[0], c[1]))
            engine::Debug::LogError(fmt::format("Triangulation: the edge ({0}, {1}) - ({2}, {3}) could not be kept",
                                                points_[size_t(c[0])].x, points_[size_t(c[0])].y,
                                                points_[size_t(c[1])].x, points_[size_t(c[1])].y));
    Legalise();
    for (const Tri& T : tris_) {
        // Indexes from n up are the enclosing triangle's corners. For the rest the centroid is
        // enough, because a triangle can't straddle a polygon side that has been kept as an edge.
        if (T[0] >= n || T[1] >= n || T[2] >= n) continue;
        const engine::Vector2 a = points_[size_t(T[0])], b = points_[size_t(T[1])], c = points_[size_t(T[2])];
        const engine::Vector2 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
        if (!InsideDomain(centroid, outline, holes)) continue;
        out.push_back({a, b, c});
    }
    return true;
}

// ---------------------------------------------------------------- noise

PerlinNoise::PerlinNoise(uint64_t seed) {
    std::array<uint8_t, 256> p{};
    std::iota(p.begin(), p.end(), uint8_t{0});
    engine::Random random(seed);
    for (size_t i = p.size() - 1; i > 0; --i) std::swap(p[i], p[random.Index(i + 1)]);
    for (size_t i = 0; i < 512; ++i) perm_[i] = p[i & 255];
}

namespace {
// The slope is zero at 0 and 1, so neighbouring cells join smoothly; 0, 0.5 and 1 map to
// themselves.
float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
float Gradient(uint8_t hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}
}  // namespace

// Blends the gradients of the cell's four corners. The floor and the mask also cover negative
// input: x = -0.25 falls in cell 255 at 0.75, and the pattern repeats every 256. At whole
// coordinates the result is 0.5 whatever the seed, so sample between them.
float PerlinNoise::Sample(float x, float y) const {
    const float fx = std::floor(x), fy = std::floor(y);
    const int xi = int(int64_t(fx) & 255), yi = int(int64_t(fy) & 255);
    const float xf = x - fx, yf = y - fy;
    const float u = Fade(xf), v = Fade(yf);
    const size_t a = size_t(perm_[size_t(xi)]) + size_t(yi), b = size_t(perm_[size_t(xi) + 1]) + size_t(yi);
    const uint8_t aa = perm_[a], ab = perm_[a + 1], ba = perm_[b], bb = perm_[b + 1];
    const float x1 = Gradient(aa, xf, yf) + u * (Gradient(ba, xf - 1, yf) - Gradient(aa, xf, yf));
    const float x2 = Gradient(ab, xf, yf - 1) + u * (Gradient(bb, xf - 1, yf - 1) - Gradient(ab, xf, yf - 1));
    const float value = x1 + v * (x2 - x1);  // about -1 to 1
    return std::clamp(0.5f + 0.5f * value, 0.0f, 1.0f);
}

}  // namespace quelmark::destruction

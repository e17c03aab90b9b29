#pragma once
// The 2D geometry of the polygon fragmentor: convex hulls, the unit-box normaliser, triangle
// orientation, a constrained Delaunay triangulation of a polygon with holes, and seeded 2D
// Perlin noise for the holes' outlines.

#include <array>
#include <cstdint>
#include <vector>

#include "destruction/polygon_clipping.hpp"
#include "engine/math.hpp"

namespace quelmark::destruction {

using Triangle2D = std::array<engine::Vector2, 3>;

namespace geometry2d {
// The convex hull without collinear points, counter-clockwise (fewer than three distinct points:
// those points).
Polygon2D ConvexHull(std::vector<engine::Vector2> points);
// Twice the signed area of a-b-c: positive when counter-clockwise.
double Orientation(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c);
// The triangle turned counter-clockwise (or clockwise) when it is not already.
Triangle2D Oriented(Triangle2D t, bool counterClockwise);
bool PointInPolygon(engine::Vector2 p, const Polygon2D& polygon);
}  // namespace geometry2d

// Maps points into the unit box of a set: (p - the set's minimum corner) / the box's larger side.
class Normaliser {
public:
    void Fit(const std::vector<const Polygon2D*>& polygons);
    engine::Vector2 Normalise(engine::Vector2 p) const;
    engine::Vector2 Denormalise(engine::Vector2 p) const;
    Polygon2D Normalise(const Polygon2D& polygon) const;

private:
    engine::Vector2 min_{0, 0};
    float scale_ = 1;
};

// Constrained Delaunay triangulation of an outline with holes: Bowyer-Watson insertion of every
// point, recovery of every outline and hole edge by flips (restoring the Delaunay property of the
// flipped edges), then removal of the triangles outside the outline or inside a hole. Its work
// arrays are kept between runs, so a triangulator reused for polygons of a similar size
// allocates nothing.
class ConstrainedDelaunay {
public:
    // The triangles (counter-clockwise) into out; false with one logged error for an outline of
    // fewer than three points or zero area (degenerate holes are logged and left out).
    bool Triangulate(const Polygon2D& outline, const std::vector<Polygon2D>& holes, std::vector<Triangle2D>& out);
    // Constraint edges the last run could not recover (a point lying on another edge, crossing holes).
    int unrecoveredEdges() const { return unrecovered_; }

private:
    using Tri = std::array<int, 3>;
    void AddPolygon(const Polygon2D& polygon);
    void Insert(int point);
    bool Recover(int a, int b);
    void Legalise();
    int FindEdge(int u, int v) const;  // the triangle holding the directed edge u->v, else -1
    bool IsConstraint(int u, int v) const;
    bool InsideDomain(engine::Vector2 p, const Polygon2D& outline, const std::vector<Polygon2D>& holes) const;

    std::vector<engine::Vector2> points_;
    std::vector<Tri> tris_;
    std::vector<uint8_t> bad_;
    std::vector<std::array<int, 2>> cavity_;
    std::vector<std::array<int, 2>> constraints_;
    std::vector<std::array<int, 2>> crossing_;
    std::vector<std::array<int, 2>> flipped_;
    std::vector<const Polygon2D*> usableHoles_;
    int unrecovered_ = 0;
};

// Classic 2D gradient noise on a permutation drawn from a seeded generator, scaled to about 0 to 1
// (0.5 at every lattice point).
class PerlinNoise {
public:
    explicit PerlinNoise(uint64_t seed = 1);
    float Sample(float x, float y) const;

private:
    std::array<uint8_t, 512> perm_{};
};

}  // namespace quelmark::destruction

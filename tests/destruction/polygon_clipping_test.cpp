// The fragmentor's polygon operations against the 2D boolean library's areas: the union walk,
// the outside pieces and the booleans built from them; degenerate polygons refused.
#include <gtest/gtest.h>

#include <cmath>

#include "destruction/polygon_clipping.hpp"
#include "platform/polygon_boolean.hpp"
#include "support/log_capture.hpp"

namespace destruction_test {
namespace {

using quelmark::destruction::Polygon2D;
using quelmark::destruction::SutherlandHodgmanModified;
using quelmark::destruction::WeilerAtherton;
namespace clipping = quelmark::destruction::clipping;

// Compares the polygon clipping code with an independent 2D boolean library by covered area, so
// the order and starting point of the vertices seldom matter. Small builders make squares and L
// shapes, an oracle asks the library for the expected area, and the tests run pairs of outlines
// through the union walk, the outside pieces and the numbered boolean operations. Log messages are
// part of the checked behaviour, so each case opens its own capture and counts from zero.
Polygon2D Square(float x, float y, float side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}
// An L of two arms of width w along +x and +y from (x, y), each `length` long.
Polygon2D L(float x, float y, float length, float w) {
    // Counter-clockwise like the square, with its one inward corner at (x + w, y + w). The area is
    // w × (2 × length − w), so length 4 and width 1 give 7.
    return {{x, y}, {x + length, y}, {x + length, y + w}, {x + w, y + w}, {x + w, y + length}, {x, y + length}};
}
double Area(const Polygon2D& p) {
    // The signed area depends on the winding, which the absolute value removes.
    return std::fabs(clipping::SignedArea(p));
}
// Overlapping pieces are counted twice here, so a sum that matches the library also shows that the
// pieces do not overlap.
double Sum(const std::vector<Polygon2D>& pieces) {
    double s = 0;
    for (const Polygon2D& p : pieces) s += Area(p);
    return s;
}
double Oracle(const Polygon2D& a, const Polygon2D& b, platform::PolygonOperation op) {
    return platform::CoveredArea(platform::ClipPolygons({a}, {b}, op));
}

struct Pair {
    const char* name;
    Polygon2D a, b;
};

TEST(Clipping, TheUnionWalkCoversWhatTheLibrarysUnionCovers) {
    const Pair pairs[] = {
        {"overlapping squares", Square(0, 0, 2), Square(1, 1, 2)},
        {"a square over a side", Square(0, 0, 4), Square(3, 1, 2)},
        {"an L and a square on its arm", L(0, 0, 4, 1), Square(2, -0.5f, 1)},
        {"two crossing Ls", L(0, 0, 4, 1), L(0.5f, 0.5f, 4, 1)},
        {"an L crossing a square's corner", L(1, 1, 3, 1), Square(0, 0, 1.5f)},
    };
    for (const Pair& c : pairs) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture log;
        const Polygon2D u = WeilerAtherton::ClipPolygons_Union(c.a, c.b);
        ASSERT_FALSE(u.empty());
        // For the first pair that is 4 + 4 − 1 = 7, and for the second 16 + 4 − 2 = 18.
        EXPECT_NEAR(Area(u), Oracle(c.a, c.b, platform::PolygonOperation::Union), 1e-4);
        EXPECT_EQ(log.CountSubstring("A: "), 1);
        EXPECT_EQ(log.CountSubstring("D: "), 1);
        EXPECT_EQ(log.CountMessage("Found Our Final"), 4);
        EXPECT_EQ(log.CountMessage("Endless loop when creating clipped polygon"), 0);
    }
}

// The walk needs crossings to switch between the outlines. Without them it returns an empty
// polygon, even when one square contains the other and the true union is the larger square.
TEST(Clipping, OutlinesThatDoNotCrossHaveNoUnionAndACornerTouchCrosses) {
    EXPECT_TRUE(WeilerAtherton::ClipPolygons_Union(Square(0, 0, 1), Square(3, 3, 1)).empty());
    EXPECT_TRUE(WeilerAtherton::ClipPolygons_Union(Square(0, 0, 4), Square(1, 1, 1)).empty()) << "inside";
    testing_support::LogCapture log;
    WeilerAtherton::ClipPolygons_Union(Square(0, 0, 1), Square(1, 1, 1));
    EXPECT_EQ(log.CountSubstring("A: "), 1) << "touching corners count as crossing";
}

TEST(Clipping, TheWalkOfEquallyLongOutlinesStartsOnTheFirst) {
    testing_support::LogCapture log;
    const Polygon2D u = WeilerAtherton::ClipPolygons_Union(Square(0, 0, 2), Square(1, 1, 2));
    // Three corners of each square lie outside the other, and the outlines cross at (2, 1) and (1,
    // 2), which makes eight points.
    ASSERT_EQ(u.size(), 8u);
    EXPECT_EQ(u[0].x, 0);
    EXPECT_EQ(u[0].y, 0);
    EXPECT_TRUE(log.Contains("A: 8"));
    EXPECT_TRUE(log.Contains("B: 4"));
}

TEST(Clipping, OutsidePiecesAndBooleansCoverTheLibrarysAreas) {
    using Op = platform::PolygonOperation;
    // The second outline is a square in every pair, so its edges can serve as clipping lines,
    // while the first may be an L.
    const Pair pairs[] = {
        {"overlapping squares", Square(0, 0, 2), Square(1, 1, 2)},
        {"a square across a side", Square(-1, 1, 3), Square(0, 0, 4)},
        {"an L through a square", L(0, 0, 4, 1), Square(0.5f, -1, 2)},
        {"an L round a square's corner", L(-1, -1, 3, 1), Square(0, 0, 3)},
    };
    for (const Pair& c : pairs) {
        SCOPED_TRACE(c.name);
        const double difference = Oracle(c.a, c.b, Op::Difference);
        const auto pieces = SutherlandHodgmanModified::ClipPolygonInverted(c.a, clipping::ClippingLinesOf(c.b));
        EXPECT_NEAR(Sum(pieces), difference, 1e-4);
        EXPECT_NEAR(Sum(SutherlandHodgmanModified::BooleanOperations(c.a, c.b, 1)), difference, 1e-4);
        // The last argument selects the operation: 0 intersection, 1 difference, 2 exclusive or, 3
        // union. Any intersection here is a single region, so one piece is expected.
        const auto inside = SutherlandHodgmanModified::BooleanOperations(c.a, c.b, 0);
        ASSERT_EQ(inside.size(), 1u);
        EXPECT_NEAR(Area(inside[0]), Oracle(c.a, c.b, Op::Intersection), 1e-4);
    }
    // Two convex outlines: exclusive or and union as the library's.
    const Polygon2D a = Square(0, 0, 2), b = Square(1, 1, 2);
    // The squares share an area of 1, so the exclusive or covers 3 + 3 = 6 and the union 7. The
    // unknown operation 4 yields no pieces.
    EXPECT_NEAR(Sum(SutherlandHodgmanModified::BooleanOperations(a, b, 2)), Oracle(a, b, Op::ExclusiveOr), 1e-4);
    EXPECT_NEAR(Sum(SutherlandHodgmanModified::BooleanOperations(a, b, 3)), Oracle(a, b, Op::Union), 1e-4);
    EXPECT_TRUE(SutherlandHodgmanModified::BooleanOperations(a, b, 4).empty());
}

TEST(Clipping, APolygonInsideHasNoOutsidePieceAndOneBeyondTheFirstLineIsOnePiece) {
    const auto lines = clipping::ClippingLinesOf(Square(0, 0, 4));
    EXPECT_TRUE(SutherlandHodgmanModified::ClipPolygonInverted(Square(1, 1, 1), lines).empty());
    // With no clipping lines there is no outside, so the result is empty and not the polygon
    // itself.
    EXPECT_TRUE(SutherlandHodgmanModified::ClipPolygonInverted(Square(1, 1, 1), {}).empty());
    // Below the first edge (y = 0): every point goes to the first piece.
    const auto pieces = SutherlandHodgmanModified::ClipPolygonInverted(Square(1, -3, 1), lines);
    // The first line takes the whole square, corners unchanged, and leaves nothing for the other
    // three lines to cut.
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].size(), 4u);
    EXPECT_NEAR(Area(pieces[0]), 1, 1e-6);
}

TEST(Clipping, DegeneratePolygonsAreLoggedAndSkipped) {
    struct Case {
        const char* name;
        Polygon2D polygon;
    };
    // The middle case has three points but no area, so a check of the point count alone would let
    // it through.
    for (const Case& c : {Case{"two points", {{0, 0}, {1, 1}}}, Case{"a line", {{0, 0}, {1, 1}, {2, 2}}}, Case{"none", {}}}) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture log;
        EXPECT_TRUE(WeilerAtherton::ClipPolygons_Union(Square(0, 0, 2), c.polygon).empty());
        EXPECT_TRUE(SutherlandHodgmanModified::BooleanOperations(c.polygon, Square(0, 0, 2), 3).empty());
        EXPECT_TRUE(SutherlandHodgmanModified::ClipPolygonInverted(c.polygon, clipping::ClippingLinesOf(Square(0, 0, 2))).empty());
        // One error from each of the three calls above.
        EXPECT_EQ(log.Count(engine::LogType::Error), 3);
    }
    // A self-crossing outline walks within its step bound.
    const Polygon2D bow{{0, 0}, {3, 3}, {3, 0}, {0, 1}};
    testing_support::LogCapture log;
    WeilerAtherton::ClipPolygons_Union(bow, Square(1, -1, 2));
    EXPECT_EQ(log.CountSubstring("D: "), 1);
}

}  // namespace
}  // namespace destruction_test

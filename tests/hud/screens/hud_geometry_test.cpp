#include "hud/screens/hud_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quelmark::hud {
namespace {

using engine::Vector2;
using engine::Vector3;

TEST(MarkerLimitsTest, FullHdScreenFortyPixelImageMarginTen) {
    const MarkerLimits l = MarkerScreenLimits(1920, 1080, 40, 40, 10);
    EXPECT_FLOAT_EQ(l.minX, 30);
    EXPECT_FLOAT_EQ(l.maxX, 1880);
    EXPECT_FLOAT_EQ(l.minY, 30);
    EXPECT_FLOAT_EQ(l.maxY, 1040);
}

TEST(MarkerPlacementTest, ClampsAndPinsMarkersBehindTheView) {
    const MarkerLimits l = MarkerScreenLimits(1920, 1080, 40, 40, 10);
    struct Case {
        Vector3 screen;
        bool behind;
        Vector2 expected;
    };
    const Case cases[] = {
        {{960, 540, 5}, false, {960, 540}},     // inside: unchanged
        {{-50, -50, 5}, false, {30, 30}},       // beyond the left and bottom edges
        {{3000, 2000, 5}, false, {1880, 1040}},  // beyond the right and top edges
        {{100, 500, -5}, true, {1880, 500}},    // behind, left of centre: the right limit
        {{959, 500, -5}, true, {1880, 500}},
        {{960, 500, -5}, true, {30, 500}},      // behind, at the centre: the left limit
        {{1500, 2000, -5}, true, {30, 1040}},   // behind, right of centre; y still clamped
    };
    for (const Case& c : cases) {
        const Vector2 p = PlaceMarker(c.screen, c.behind, l, 1920);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.screen.x << "," << c.screen.y;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.screen.x << "," << c.screen.y;
    }
}

TEST(MarkerPlacementTest, BehindTheCameraIsTheNegativeSideOfItsForward) {
    EXPECT_FALSE(IsBehindCamera({0, 0, 5}, {0, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(IsBehindCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 1}));
    EXPECT_FALSE(IsBehindCamera({5, 0, 0}, {0, 0, 0}, {0, 0, 1}));  // beside: not behind
}

TEST(MarkerDistanceTextTest, WholeMetresFollowedByM) {
    struct Case {
        float distance;
        const char* text;
    };
    const Case cases[] = {{12.4f, "12m"}, {12.6f, "13m"}, {12.5f, "12m"}, {13.5f, "14m"},
                          {0, "0m"},      {0.4f, "0m"},   {1234.2f, "1234m"},
                          {std::numeric_limits<float>::quiet_NaN(), "m"}};
    std::string out = "old text";
    for (const Case& c : cases) {
        FormatMarkerDistance(c.distance, out);
        EXPECT_EQ(out, c.text) << c.distance;
    }
}

TEST(CompassTest, HeadingNorthZeroEastNinetyAndRoundedHalvesToEven) {
    EXPECT_FLOAT_EQ(*CompassHeading({0, 0, 1}), 0);
    EXPECT_FLOAT_EQ(*CompassHeading({1, 0, 0}), 90);
    EXPECT_FLOAT_EQ(*CompassHeading({0, 0, -1}), 180);
    EXPECT_FLOAT_EQ(*CompassHeading({-1, 0, 0}), 270);
    EXPECT_FLOAT_EQ(*CompassHeading({2, 5, 0}), 90);  // the vertical part does not count
    EXPECT_EQ(CompassHeadingDegrees(359.6f), 360);
    EXPECT_EQ(CompassHeadingDegrees(44.5f), 44);
    EXPECT_EQ(CompassHeadingDegrees(45.5f), 46);
    EXPECT_EQ(CompassHeadingDegrees(0.4f), 0);
}

TEST(CompassTest, LookingStraightDownOrUpHasNoHeading) {
    EXPECT_FALSE(CompassHeading({0, -1, 0}).has_value());
    EXPECT_FALSE(CompassHeading({0, 1, 0}).has_value());
    EXPECT_FALSE(CompassHeading({1e-6f, -1, 0}).has_value());
}

TEST(CompassTest, BearingsOfMarkersAroundANorthFacingController) {
    const Vector2 at{10, 10};
    const Vector2 north{0, 1};
    struct Case {
        Vector2 marker;
        float bearing;
    };
    const Case cases[] = {
        {{20, 10}, 90},    // due east: right
        {{0, 10}, -90},    // due west: left
        {{10, 30}, 0},     // ahead
        {{10, 0}, 180},    // behind: the zero cross product counts as right
        {{20, 20}, 45},
        {{10, 10}, 0},     // on the controller: no direction
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CompassBearing(at, north, c.marker), c.bearing, 1e-3) << c.marker.x << "," << c.marker.y;
    EXPECT_FLOAT_EQ(CompassBearing(at, {0, 0}, {20, 10}), 0);  // no forward
}

TEST(PointerAngleTest, ShooterBehindInFrontAboveAndToEitherSide) {
    const Vector3 victim{0, 0, 0};
    const Vector3 facing{0, 0, 1};
    struct Case {
        Vector3 shooter;
        float angle;
    };
    const Case cases[] = {
        {{0, 0, -10}, 180},  // straight behind: exact zero cross product counts as +
        {{0, 0, 10}, 0},     // in front
        {{0, 10, 0}, 0},     // directly above: no horizontal offset
        {{10, 0, 0}, 90},    // to the right
        {{-10, 0, 0}, -90},  // to the left
        {{0, 0, 0}, 0},      // on the victim
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PointerAngle(victim, facing, c.shooter), c.angle, 1e-3)
            << c.shooter.x << "," << c.shooter.y << "," << c.shooter.z;
    // The victim's pitch does not count, only its horizontal facing.
    EXPECT_NEAR(PointerAngle(victim, {0, -0.9f, 0.1f}, {10, 0, 0}), 90, 1e-3);
}

TEST(MapTest, RemapsAndClamps) {
    EXPECT_FLOAT_EQ(Map(0.175f, 0, 0.35f, 0, 1, true), 0.5f);
    EXPECT_FLOAT_EQ(Map(1, 0, 0.35f, 0, 1, true), 1);
    EXPECT_FLOAT_EQ(Map(-1, 0, 0.35f, 0, 1, true), 0);
    EXPECT_FLOAT_EQ(Map(0.7f, 0, 0.35f, 0, 1, false), 2);
    EXPECT_FLOAT_EQ(Map(5, 1, 1, 3, 4, true), 3);
}

}  // namespace
}  // namespace quelmark::hud

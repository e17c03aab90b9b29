/*
 * Checks the engine's vectors, quaternions, matrices, scalar helpers, colours, boxes, animation
 * curves and string hash against values worked out by hand. Much of it fixes conventions other
 * code depends on: z forward and y up, angles in degrees, column-major matrices and Euler rotation
 * in the order z, x, y. Helpers at the top compare with a tolerance and describe a mismatch; exact
 * comparison is kept for results that must match to the bit. Tests share nothing but constant
 * direction vectors, so they can run in any order.
 */
#include "engine/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/curve.hpp"
#include "engine/hash.hpp"

namespace engine {
namespace {

std::string Str(Vector3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// The tolerance applies to each component by itself, not to the distance. A NaN component makes
// its comparison false and so counts as a failure.
testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tol = 1e-4f) {
    if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
        std::fabs(actual.z - expected.z) <= tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << Str(actual) << ", expected " << Str(expected);
}

// Compares by the angle between the two rotations, because q and -q are the same rotation and a
// component check would call them different.
testing::AssertionResult SameRotation(Quaternion a, Quaternion b, float tolDeg = 0.05f) {
    const float angle = Quaternion::Angle(a, b);
    if (angle <= tolDeg) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

// Stops at the first element that differs and names its row and column.
testing::AssertionResult NearMatrix(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a(r, c) - b(r, c)) > tol)
                return testing::AssertionFailure()
                       << "element (" << r << "," << c << "): " << a(r, c) << " vs " << b(r, c);
    return testing::AssertionSuccess();
}

const Vector3 kFwd = Vector3::forward(), kRight = Vector3::right(), kUp = Vector3::up();
const Vector3 kDown = Vector3::down(), kBack = Vector3::back(), kLeft = Vector3::left();

// ------------------------------------------------------------------------------------------
// Rotations

TEST(MathTest, EulerAxisConventionsAndOrder) {
    struct Case {
        Vector3 euler, input, expected;
    };
    // Traced for {90, 0, 90} on right: the roll about z turns right to up, then the pitch about x
    // turns up to forward. With the pitch first, right would stay put and the roll would end at
    // up.
    const Case cases[] = {
        {{0, 90, 0}, kFwd, kRight},  // yaw right
        {{90, 0, 0}, kFwd, kDown},   // pitch down
        {{0, 0, 90}, kRight, kUp},   // roll
        {{90, 0, 0}, kUp, kFwd},
        {{0, -90, 0}, kFwd, kLeft},
        {{0, 180, 0}, kFwd, kBack},
        // Order z, then x, then y: each of these ends elsewhere under any other order.
        {{0, 90, 90}, kRight, kUp},
        {{90, 90, 0}, kFwd, kDown},
        {{90, 0, 90}, kRight, kFwd},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.input, c.expected))
            << "Euler" << Str(c.euler) << " applied to " << Str(c.input);
        // The overload with three floats must agree with the one that takes a vector.
        EXPECT_TRUE(Near(Quaternion::Euler(c.euler.x, c.euler.y, c.euler.z) * c.input, c.expected));
    }
}

TEST(MathTest, EulerAnglesRoundTrip) {
    // Includes pitches of exactly 90 and -90, where yaw and roll turn about the same axis and many
    // angle triples describe one rotation.
    const Vector3 angles[] = {
        {0, 0, 0},       {10, 20, 30}, {-10, -20, -30}, {45, 135, 270},     {89, 10, 20},
        {-89, 200, 300}, {30, 359, 1}, {0, 0, 180},     {179, 0, 0},        {270, 45, 45},
        {90, 30, 0},     {-90, 30, 0}, {90, 40, 25},    {0.5f, 0.5f, 0.5f},
    };
    for (const Vector3 e : angles) {
        const Quaternion q = Quaternion::Euler(e);
        const Vector3 back = q.eulerAngles();
        for (int i = 0; i < 3; ++i) {
            // Angles come back in the range from 0 up to but not including 360, also for negative
            // input.
            EXPECT_GE(back[i], 0.0f) << Str(e);
            EXPECT_LT(back[i], 360.0f) << Str(e);
        }
        // Rotations are compared and not angles, as {179, 0, 0} may come back as another triple
        // with the same effect.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(back), q)) << Str(e) << " -> " << Str(back);
    }
    // Away from gimbal lock with x in (-90, 90) the angles themselves come back (mod 360).
    const Vector3 unique[] = {{10, 20, 30}, {-10, -20, -30}, {89, 10, 20}, {-45, 200, 300}, {30, 359, 1}};
    for (const Vector3 e : unique) {
        const Vector3 back = Quaternion::Euler(e).eulerAngles();
        // The difference is taken on the circle: -10 comes back as 350, and DeltaAngle between the
        // two is 0.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(Mathf::DeltaAngle(back[i], e[i]), 0.0f, 0.02f) << Str(e);
    }
}

TEST(MathTest, AngleAxisAndInverse) {
    EXPECT_TRUE(Near(Quaternion::AngleAxis(90, kUp) * kFwd, kRight));
    EXPECT_TRUE(Near(Quaternion::AngleAxis(90, Vector3{0, 5, 0}) * kFwd, kRight));  // axis normalised
    // A zero axis has no direction, so the result is the identity and not NaN.
    EXPECT_TRUE(Quaternion::AngleAxis(30, Vector3::zero()) == Quaternion::identity());
    const Quaternion q = Quaternion::Euler(33, -71, 140);
    const Vector3 v{1, -2, 3};
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity()));
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v));
    // Composition applies the right-hand rotation first.
    const Quaternion a = Quaternion::AngleAxis(90, kUp), b = Quaternion::AngleAxis(90, kRight);
    EXPECT_TRUE(Near((a * b) * v, a * (b * v)));
    // The pitch b turns forward to down first; the yaw a then leaves down where it is.
    EXPECT_TRUE(Near((a * b) * kFwd, kDown));
}

TEST(MathTest, LookRotation) {
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(kRight), Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(kBack), Quaternion::Euler(0, 180, 0)));
    // With right given as the up direction, up must turn to right while forward stays, which is a
    // roll of -90.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(kFwd, kRight), Quaternion::Euler(0, 0, -90)));
    // A zero direction gives the identity.
    EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero()) == Quaternion::identity());
    // Forward parallel to up still looks the right way.
    EXPECT_TRUE(Near(Quaternion::LookRotation(kDown) * kFwd, kDown));

    struct Case {
        Vector3 forward, up;
    };
    // None of these up vectors is perpendicular to its forward, or they differ in length, so the
    // method must build its own perpendicular axes.
    const Case cases[] = {
        {{1, 2, 3}, kUp}, {{-4, 0.5f, -1}, kUp}, {{0, 0, 7}, {1, 1, 0}}, {{3, -3, 1}, {0, 0, 1}}};
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        const Vector3 f = c.forward.normalized();
        EXPECT_TRUE(Near(q * kFwd, f)) << Str(c.forward);
        // Right is up x forward, normalised. Swapping the operands would mirror the frame.
        EXPECT_TRUE(Near(q * kRight, Vector3::Cross(c.up, f).normalized())) << Str(c.forward);
        EXPECT_GT(Vector3::Dot(q * kUp, c.up), 0.0f);  // up stays on the same side
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    }
}

TEST(MathTest, FromToRotation) {
    struct Case {
        Vector3 from, to;
    };
    // For opposite directions such as up and down there is no single shortest arc, and the plain
    // cross product is zero, so the method must still choose some axis to turn 180 degrees about.
    // The lengths of the inputs do not matter.
    const Case cases[] = {
        {kFwd, kRight},         {kFwd, kUp},   {{1, 2, 3}, {-3, 0.5f, 2}},
        {kUp, kDown},           {kFwd, kBack}, {{1, 1, 0}, {-2, -2, 0}},
        {{0, 3, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized())) << Str(c.from) << " -> " << Str(c.to);
        // Shortest arc: the rotation angle equals the angle between the directions.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), Vector3::Angle(c.from, c.to), 0.05f);
    }
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(kFwd, kRight), Quaternion::Euler(0, 90, 0)));
}

TEST(MathTest, SlerpEndpointsMidpointAndClamping) {
    const Quaternion a = Quaternion::Euler(10, 20, 30), b = Quaternion::Euler(-40, 100, 5);
    const float total = Quaternion::Angle(a, b);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0), a));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 1), b));
    // Outside 0 to 1 the parameter is clamped, so -1 gives a and 2 gives b.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, -1), a));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2), b));
    const Quaternion mid = Quaternion::Slerp(a, b, 0.5f);
    // Half the angle on both sides shows the midpoint is on the arc between a and b, not merely at
    // the right distance from one of them.
    EXPECT_NEAR(Quaternion::Angle(a, mid), total / 2, 0.05f);
    EXPECT_NEAR(Quaternion::Angle(mid, b), total / 2, 0.05f);
    // Unclamped extrapolates past b.
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::SlerpUnclamped(a, b, 1.5f)), total * 1.5f, 0.1f);
    // The opposite-sign representation of b is the same rotation: still the short way.
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    // Taken literally, the path to -b would be the long way round, so the sign has to be flipped
    // before blending.
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, negB, 0.5f)), total / 2, 0.05f);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Lerp(a, negB, 0.5f)), total / 2, 1.0f);
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 5), b));
}

TEST(MathTest, RotateTowardsStopsAtTarget) {
    const Quaternion from = Quaternion::identity(), to = Quaternion::Euler(0, 90, 0);
    // The step is an angle in degrees: 30 of the 90 are covered and 60 remain.
    const Quaternion step = Quaternion::RotateTowards(from, to, 30);
    EXPECT_NEAR(Quaternion::Angle(from, step), 30.0f, 0.05f);
    EXPECT_NEAR(Quaternion::Angle(step, to), 60.0f, 0.05f);
    // A step larger than the remaining angle ends at the target instead of passing it.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 500), to));
}

TEST(MathTest, QuaternionApproximateEquality) {
    const Quaternion q = Quaternion::Euler(20, 30, 40);
    // Equality treats both signs of a quaternion as one rotation.
    EXPECT_TRUE(q == (Quaternion{-q.x, -q.y, -q.z, -q.w}));
    // The tolerance is between the two angles tried here: 0.05 degrees still counts as equal and
    // 0.5 does not.
    EXPECT_TRUE(q == q * Quaternion::AngleAxis(0.05f, kUp));
    EXPECT_FALSE(q == q * Quaternion::AngleAxis(0.5f, kUp));
    EXPECT_TRUE(q != q * Quaternion::AngleAxis(0.5f, kUp));
}

// ------------------------------------------------------------------------------------------
// Matrices

TEST(MathTest, TrsAgreesWithQuaternionRotation) {
    struct Case {
        Vector3 pos;
        Vector3 euler;
        Vector3 scale;
    };
    // The last case has a negative x scale, which mirrors, something a rotation alone cannot do.
    const Case cases[] = {
        {{0, 0, 0}, {0, 90, 0}, {1, 1, 1}},
        {{1, 2, 3}, {30, -45, 60}, {2, 0.5f, 3}},
        {{-5, 0, 8}, {170, 10, -100}, {-1, 1, 1}},
    };
    const Vector3 points[] = {{0, 0, 0}, {1, 0, 0}, {0.3f, -2, 5}, {-1, -1, -1}};
    for (const Case& c : cases) {
        const Quaternion rot = Quaternion::Euler(c.euler);
        const Matrix4x4 m = Matrix4x4::TRS(c.pos, rot, c.scale);
        // Read from the right: points are scaled, then rotated, then moved. Another order would
        // rotate the offset or skew the scale.
        EXPECT_TRUE(
            NearMatrix(m, Matrix4x4::Translate(c.pos) * Matrix4x4::Rotate(rot) * Matrix4x4::Scale(c.scale)));
        // The translation is in the last column, and the bottom row of an affine matrix ends in 1.
        EXPECT_TRUE(Near(ToVector3(m.GetColumn(3)), c.pos));
        EXPECT_EQ(m.GetRow(3).w, 1.0f);
        for (const Vector3 p : points) {
            const Vector3 expected = c.pos + rot * Vector3::Scale(c.scale, p);
            EXPECT_TRUE(Near(m.MultiplyPoint(p), expected)) << Str(p);
            EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), expected)) << Str(p);
            // Directions take scale and rotation but no translation, so c.pos is missing from the
            // expected value.
            EXPECT_TRUE(Near(m.MultiplyVector(p), rot * Vector3::Scale(c.scale, p))) << Str(p);
        }
    }
}

TEST(MathTest, MatrixLayoutAccessors) {
    Matrix4x4 m;
    // Filling each element with its own index makes a read value name the slot it came from. Row
    // 1, column 2 is slot 2 * 4 + 1 = 9.
    for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i);
    EXPECT_EQ(m(1, 2), 9.0f);  // column-major: m[col * 4 + row]
    EXPECT_TRUE(m.GetColumn(2) == (Vector4{8, 9, 10, 11}));
    EXPECT_TRUE(m.GetRow(1) == (Vector4{1, 5, 9, 13}));
    // Transposing swaps row and column, so (2, 1) now holds what was at (1, 2).
    EXPECT_EQ(m.transpose()(2, 1), 9.0f);
    EXPECT_TRUE(m.transpose().transpose() == m);
    // Matrix product: rows of a times columns of b.
    const Matrix4x4 p = m * Matrix4x4::Translate({1, 0, 0});
    // Translating by 1 along x adds column 0 once to the last column: {0, 1, 2, 3} + {12, 13, 14,
    // 15}.
    EXPECT_TRUE(p.GetColumn(3) == m.GetColumn(0) + m.GetColumn(3));
}

TEST(MathTest, MatrixInverse) {
    const Matrix4x4 trs = Matrix4x4::TRS({3, -2, 7}, Quaternion::Euler(25, 80, -33), {2, 3, 0.5f});
    // The inverse is checked from both sides.
    EXPECT_TRUE(NearMatrix(trs * trs.inverse(), Matrix4x4::identity()));
    EXPECT_TRUE(NearMatrix(trs.inverse() * trs, Matrix4x4::identity()));
    // Rotation and translation do not change the determinant, which leaves the product of the
    // scales: 2 * 3 * 0.5 = 3.
    EXPECT_NEAR(trs.determinant(), 3.0f, 1e-4f);

    // A perspective-style matrix (non-affine bottom row).
    Matrix4x4 proj;
    // The 1 at (3, 2) makes w depend on z, so an inverse that takes the bottom row to be 0, 0, 0,
    // 1 would fail here.
    proj(0, 0) = 1.2f, proj(1, 1) = 1.8f, proj(2, 2) = 1.002f, proj(2, 3) = -0.2f, proj(3, 2) = 1.0f;
    proj(0, 2) = 0.1f;
    EXPECT_TRUE(NearMatrix(proj * proj.inverse(), Matrix4x4::identity()));
    const Vector3 p{0.5f, -0.25f, 4};
    // The round trip works only if MultiplyPoint divides by w both on the way in and on the way
    // back.
    EXPECT_TRUE(Near(proj.inverse().MultiplyPoint(proj.MultiplyPoint(p)), p));

    // A dense general matrix.
    Matrix4x4 g;
    const float vals[16] = {2, 1, -0.5f, 3, -1, 4, 2, 0.7f, 0.5f, -2, 3, 1, 1, 2, -1, 5};  // no zero entries
    for (int i = 0; i < 16; ++i) g.m[i] = vals[i];
    EXPECT_TRUE(NearMatrix(g * g.inverse(), Matrix4x4::identity()));

    // A zero scale on y flattens space and has no inverse; the zero matrix is returned instead of
    // a division by zero.
    EXPECT_TRUE(Matrix4x4::Scale({1, 0, 1}).inverse() == Matrix4x4::zero());
}

// ------------------------------------------------------------------------------------------
// Vectors

TEST(MathTest, VectorEqualityThreshold) {
    const Vector3 bases[] = {{0, 0, 0}, {1, 2, 3}, {-0.5f, 0.25f, -1}};
    // The diagonal direction shows that the distance is measured and not each component by itself.
    const Vector3 dirs[] = {kRight, kUp, Vector3{1, -1, 1}.normalized()};
    for (const Vector3 base : bases)
        for (const Vector3 dir : dirs) {
            // Two vectors are equal when less than 1e-5 apart. The offsets 0.9e-5 and 1.1e-5 lie
            // just either side of that limit, and == and != must be exact opposites.
            EXPECT_TRUE(base == base + dir * 0.9e-5f) << Str(base);
            EXPECT_FALSE(base != base + dir * 0.9e-5f) << Str(base);
            EXPECT_FALSE(base == base + dir * 1.1e-5f) << Str(base);
            EXPECT_TRUE(base != base + dir * 1.1e-5f) << Str(base);
        }
    EXPECT_TRUE((Vector2{1, 1}) == (Vector2{1, 1.000009f}));
    // Vector2 has the same limit: 9e-6 apart is equal, 1.1e-5 is not.
    EXPECT_FALSE((Vector2{1, 1}) == (Vector2{1, 1.000011f}));
}

TEST(MathTest, VectorBasics) {
    // Right x up gives forward, which fixes the handedness of the axes.
    EXPECT_TRUE(Vector3::Cross(kRight, kUp) == kFwd);
    EXPECT_TRUE(Vector3::Cross(kUp, kFwd) == kRight);
    // 4 - 10 + 18 = 12.
    EXPECT_EQ(Vector3::Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    EXPECT_TRUE(Vector3::Scale({1, 2, 3}, {2, 3, 4}) == (Vector3{2, 6, 12}));
    EXPECT_TRUE((2.0f * Vector3{1, 2, 3}) == (Vector3{2, 4, 6}));
    EXPECT_TRUE((-Vector3{1, 2, 3} / 2.0f) == (Vector3{-0.5f, -1, -1.5f}));
    EXPECT_TRUE((Vector3{1, 2, 3} * 2.0f) == (Vector3{2, 4, 6}));
    // The square root of 9 + 16 + 144 = 169.
    EXPECT_FLOAT_EQ((Vector3{3, 4, 12}).magnitude(), 13.0f);
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5.0f);
    EXPECT_TRUE((Vector3{0, 0, 9}).normalized() == kFwd);
    // A vector as short as 9e-6 gives zero, since dividing by such a length would only enlarge
    // rounding noise.
    EXPECT_TRUE((Vector3{0, 9e-6f, 0}).normalized() == Vector3::zero());
    Vector3 v{0, -3, 0};
    v.Normalize();
    EXPECT_TRUE(v == kDown);
    EXPECT_TRUE(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 0.5f) == (Vector3{5, 10, 15}));
    // Lerp clamps the parameter to 1, while LerpUnclamped below runs on past the start.
    EXPECT_TRUE(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 2) == (Vector3{10, 20, 30}));
    EXPECT_TRUE(Vector3::LerpUnclamped({0, 0, 0}, {10, 20, 30}, -1) == (Vector3{-10, -20, -30}));
    EXPECT_TRUE(Vector3::Min({1, 5, -2}, {3, 0, -1}) == (Vector3{1, 0, -2}));
    EXPECT_TRUE(Vector3::Max({1, 5, -2}, {3, 0, -1}) == (Vector3{3, 5, -1}));
    // The length is 50, so the vector is scaled by 5 / 50. The next line is already shorter than
    // the limit and stays as it is.
    EXPECT_TRUE(Vector3::ClampMagnitude({0, 30, 40}, 5) == (Vector3{0, 3, 4}));
    EXPECT_TRUE(Vector3::ClampMagnitude({0, 3, 0}, 5) == (Vector3{0, 3, 0}));
    // The direction has length 2, and the result must not depend on that.
    EXPECT_TRUE(Vector3::Project({3, 4, 5}, {0, 2, 0}) == (Vector3{0, 4, 0}));
    EXPECT_TRUE(Vector3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}) == (Vector3{3, 0, 5}));
    // Projecting on a zero vector gives zero and not NaN.
    EXPECT_TRUE(Vector3::Project({3, 4, 5}, Vector3::zero()) == Vector3::zero());
    EXPECT_TRUE(ToVector2(ToVector3(Vector2{1, 2}, 3)) == (Vector2{1, 2}));
    EXPECT_EQ(ToVector3(Vector2{1, 2}, 3).z, 3.0f);

    Vector3 idx{7, 8, 9};
    idx[1] = 1;
    // 7 + 1 + 9 = 17, so the write through operator[] reached y and left the others alone.
    EXPECT_EQ(idx[0] + idx[1] + idx[2], 17.0f);
    // Indices past the last component, or negative ones, throw instead of reading next to the
    // vector.
    EXPECT_THROW(idx[3], std::out_of_range);
    EXPECT_THROW((Vector2{}[-1]), std::out_of_range);
}

TEST(MathTest, VectorAngles) {
    struct Case {
        Vector3 from, to;
        float angle;
    };
    // A zero vector has no direction; its angle to anything is given as 0.
    const Case cases[] = {
        {kFwd, kRight, 90},      {kFwd, kBack, 180},         {kFwd, {0, 0, 5}, 0},
        {{1, 1, 0}, kRight, 45}, {kFwd, Vector3::zero(), 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 0.01f) << Str(c.from);
    EXPECT_NEAR(Vector3::SignedAngle(kFwd, kRight, kUp), 90, 0.01f);
    EXPECT_NEAR(Vector3::SignedAngle(kFwd, kLeft, kUp), -90, 0.01f);
    // The sign is taken as seen along the given axis, so reversing the axis reverses it.
    EXPECT_NEAR(Vector3::SignedAngle(kFwd, kRight, kDown), -90, 0.01f);
    // Signed angle about y matches the yaw convention of Euler.
    EXPECT_NEAR(Vector3::SignedAngle(kFwd, Quaternion::Euler(0, 40, 0) * kFwd, kUp), 40, 0.01f);
    EXPECT_NEAR(Vector2::Angle({1, 0}, {0, 1}), 90, 0.01f);
    // In two dimensions counterclockwise is positive, so turning from +x to -y is -90.
    EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, -1}), -90, 0.01f);
}

TEST(MathTest, MoveTowardsNeverOvershoots) {
    const Vector3 start{1, 2, 3}, target{4, -2, 3};  // 5 apart
    const float steps[] = {0.7f, 1.0f, 2.5f, 4.9f};
    for (const float step : steps) {
        Vector3 p = start;
        float last = Vector3::Distance(p, target);
        int n = 0;
        // Compares components exactly, because == would accept a point up to 1e-5 away. The cap of
        // 100 ends the loop if the target is not reached.
        while (!(p.x == target.x && p.y == target.y && p.z == target.z) && n < 100) {
            p = Vector3::MoveTowards(p, target, step);
            const float d = Vector3::Distance(p, target);
            EXPECT_LE(d, last) << step;
            EXPECT_NEAR(Vector3::Distance(start, p) + d, 5.0f, 1e-4f);  // stays on the segment
            last = d;
            ++n;
        }
        // A step of 0.7 needs ceil(7.14) = 8 moves and 2.5 needs exactly 2; the last move is cut
        // short to end on the target.
        EXPECT_EQ(n, static_cast<int>(std::ceil(5.0f / step)));  // lands exactly on the target
    }
    EXPECT_TRUE(Vector3::MoveTowards(start, target, 100) == target);
    // One unit along a direction of length 5: 3 / 5 and 4 / 5.
    EXPECT_TRUE((Vector2::MoveTowards({0, 0}, {3, 4}, 1)) == (Vector2{0.6f, 0.8f}));

    struct Case {
        float current, target, delta, expected;
    };
    // Covers moving up, moving down, a step larger than the way left, and a start already at the
    // target. The step is given as positive in either direction.
    const Case scalar[] = {{0, 10, 3, 3}, {0, 10, 30, 10}, {10, 0, 4, 6}, {0, -1, 5, -1}, {5, 5, 1, 5}};
    for (const Case& c : scalar)
        EXPECT_FLOAT_EQ(Mathf::MoveTowards(c.current, c.target, c.delta), c.expected);
    // From 350 the short way to 10 is 20 degrees up through 360, so a step of 5 gives 355.
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355);
    // A step beyond the remaining 20 returns the target as given, 10 and not 370.
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 50), 10);
}

// ------------------------------------------------------------------------------------------
// Mathf

TEST(MathTest, Approximately) {
    struct Case {
        float a, b;
        bool expected;
    };
    // The tolerance grows with the size of the numbers: 0.5 apart is equal at a million, while
    // 1e-5 apart is not at one. Near zero a tiny absolute margin applies, which takes in 1e-44 but
    // not 1e-40.
    const Case cases[] = {
        {1.0f, 1.0f, true},        {1.0f, 1.0000001f, true},   {1.0f, 1.00001f, false},
        {0.0f, 0.0f, true},        {0.0f, 1e-44f, true},       {0.0f, 1e-40f, false},
        {1e6f, 1e6f + 0.5f, true}, {1e6f, 1e6f + 2.0f, false}, {-3.0f, -3.0000019f, true},
        {-3.0f, 3.0f, false},      {0.1f + 0.2f, 0.3f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(Mathf::Approximately(c.b, c.a), c.expected) << c.b << " vs " << c.a;
    }
    // This is the smallest positive float, a subnormal value, and not the rounding step at 1.
    EXPECT_EQ(Mathf::Epsilon, 1.401298e-45f);
}

TEST(MathTest, RoundingHalvesToEven) {
    struct Case {
        float in, round;
        int floorInt, ceilInt;
    };
    // Halves go to the even neighbour: 0.5 to 0, 1.5 and 2.5 both to 2. Floor and ceil of
    // negatives go down and up on the number line and not toward zero, so -1.5 gives -2 and -1.
    const Case cases[] = {
        {0.5f, 0, 0, 1},   {1.5f, 2, 1, 2},     {2.5f, 2, 2, 3},     {3.5f, 4, 3, 4},
        {-0.5f, 0, -1, 0}, {-1.5f, -2, -2, -1}, {-2.5f, -2, -3, -2}, {2.4f, 2, 2, 3},
        {2.6f, 3, 2, 3},   {-2.6f, -3, -3, -2}, {7.0f, 7, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::Round(c.in), c.round) << c.in;
        EXPECT_EQ(Mathf::RoundToInt(c.in), static_cast<int>(c.round)) << c.in;
        EXPECT_EQ(Mathf::FloorToInt(c.in), c.floorInt) << c.in;
        EXPECT_EQ(Mathf::CeilToInt(c.in), c.ceilInt) << c.in;
    }
}

TEST(MathTest, ScalarHelpers) {
    EXPECT_EQ(Mathf::Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(Mathf::Clamp(-5, 0, 3), 0);
    EXPECT_EQ(Mathf::Clamp01(0.25f), 0.25f);
    // Zero counts as positive, so the result is 1 and not 0.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.1f), -1.0f);
    EXPECT_EQ(Mathf::Lerp(2, 4, 1.5f), 4.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(2, 4, 1.5f), 5.0f);
    EXPECT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    // With both ends equal there is no range to divide by, and the result is 0.
    EXPECT_EQ(Mathf::InverseLerp(2, 2, 3), 0.0f);
    // The easing 3t^2 - 2t^3 is 0.75 - 0.25 = 0.5 at the middle. A parameter of 2 is clamped to 1.
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 2), 10.0f);

    struct AngleCase {
        float current, target, delta;
    };
    // The result is the short way round with its sign, also for inputs beyond a full turn: 720 to
    // -30 is -750, which leaves -30. A half turn comes out as +180 and not -180.
    const AngleCase deltas[] = {{0, 90, 90},   {350, 10, 20}, {10, 350, -20},
                                {0, 180, 180}, {0, 540, 180}, {720, -30, -30}};
    for (const AngleCase& c : deltas) EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.delta, 1e-3f);
    // Half of the 20 degrees is added to 350, and the sum is not wrapped back to 0.
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360, 1e-3f);

    struct WrapCase {
        float t, length, repeat, pingpong;
    };
    // For 2.5 with length 2, Repeat starts over and gives 0.5, while PingPong turns back and gives
    // 2 - 0.5 = 1.5. Negative input still lands inside the range: -0.5 repeats to 1.5.
    const WrapCase wraps[] = {{0.5f, 2, 0.5f, 0.5f},
                              {2.5f, 2, 0.5f, 1.5f},
                              {4.5f, 2, 0.5f, 0.5f},
                              {-0.5f, 2, 1.5f, 0.5f},
                              {3, 2, 1, 1}};
    for (const WrapCase& c : wraps) {
        EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-5f) << c.t;
        EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingpong, 1e-5f) << c.t;
    }
}

TEST(MathTest, SmoothDampConvergesWithoutOvershoot) {
    const float targets[] = {10.0f, -4.0f};
    for (const float target : targets) {
        // The velocity is passed by reference and carries the motion from one step to the next, so
        // it must outlive the loop body and start at 0 for each target.
        float x = 0, velocity = 0;
        // 200 steps of 1/60 s are 3.3 s, about eleven times the smoothing time of 0.3 s, which is
        // ample for the value to settle.
        for (int i = 0; i < 200; ++i) {
            x = Mathf::SmoothDamp(x, target, velocity, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
            EXPECT_LE(std::fabs(x), std::fabs(target) + 1e-5f);  // never past the target
        }
        EXPECT_NEAR(x, target, 1e-2f);
        EXPECT_NEAR(velocity, 0.0f, 0.05f);
    }
    // maxSpeed limits the distance covered per step.
    float x = 0, velocity = 0;
    for (int i = 0; i < 10; ++i) {
        const float before = x;
        x = Mathf::SmoothDamp(x, 100, velocity, 0.1f, 2.0f, 0.1f);
        // At most 2 units per second over 0.1 s, so 0.2 per step, however far away the target is.
        EXPECT_LE(x - before, 2.0f * 0.1f + 1e-4f);
    }
}

// ------------------------------------------------------------------------------------------
// Colour, Rect, Bounds

TEST(MathTest, ColorLerpAndEquality) {
    // A default colour is opaque.
    EXPECT_EQ(Color{}.a, 1.0f);
    EXPECT_TRUE(Color::Lerp(Color::black(), Color::white(), 0.5f) == Color::gray());
    EXPECT_TRUE(Color::Lerp(Color::black(), Color::white(), 3) == Color::white());
    // Multiplying by a number scales alpha as well.
    EXPECT_TRUE(Color::red() * 0.5f == (Color{0.5f, 0, 0, 0.5f}));
    EXPECT_TRUE(Color::white() * Color::blue() == Color::blue());
    EXPECT_TRUE(Color::clear() != Color::black());
    // Colours compare with a tolerance too, and 9e-6 is within it.
    EXPECT_TRUE((Color{0.5f, 0.5f, 0.5f, 1.000009f}) == Color::gray());
}

TEST(MathTest, RectContainsAndOverlaps) {
    const Rect r{1, 2, 4, 3};  // x 1..5, y 2..5
    EXPECT_EQ(r.xMax(), 5.0f);
    EXPECT_EQ(r.yMax(), 5.0f);
    EXPECT_TRUE(r.center() == (Vector2{3, 3.5f}));
    struct Case {
        Vector2 p;
        bool inside;
    };
    // The lower edges belong to the rectangle and the upper ones do not, so two rectangles side by
    // side do not both claim a point on their common edge.
    const Case points[] = {
        {{1, 2}, true}, {{4.99f, 4.99f}, true}, {{5, 3}, false}, {{3, 5}, false}, {{0.9f, 3}, false}};
    for (const Case& c : points) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(r.Overlaps({4, 4, 5, 5}));
    EXPECT_FALSE(r.Overlaps({5, 2, 1, 1}));  // touching edge only
    EXPECT_TRUE(r.Overlaps({2, 3, 1, 1}));   // contained
}

TEST(MathTest, BoundsQueries) {
    // Built from centre and full size, while extents holds half the size.
    Bounds b({0, 0, 0}, {2, 4, 6});
    EXPECT_TRUE(b.extents == (Vector3{1, 2, 3}));
    EXPECT_TRUE(b.min() == (Vector3{-1, -2, -3}));
    EXPECT_TRUE(b.max() == (Vector3{1, 2, 3}));
    // A corner counts as inside: unlike Rect, a box includes its upper faces.
    EXPECT_TRUE(b.Contains({1, 2, 3}));
    EXPECT_FALSE(b.Contains({1.01f, 0, 0}));
    // Each axis is clamped by itself, and a point already inside comes back unchanged.
    EXPECT_TRUE(b.ClosestPoint({5, 0, -10}) == (Vector3{1, 0, -3}));
    EXPECT_TRUE(b.ClosestPoint({0.5f, 0.5f, 0.5f}) == (Vector3{0.5f, 0.5f, 0.5f}));
    // The nearest point is (1, 2, 3), so the offset is (3, 4, 0).
    EXPECT_FLOAT_EQ(b.SqrDistance({4, 6, 3}), 9 + 16);
    EXPECT_EQ(b.SqrDistance({0, 0, 0}), 0.0f);
    // The second box covers x from 1 to 3 and shares the face at x = 1, which counts as
    // intersecting. Moved by 0.1 it no longer does.
    EXPECT_TRUE(b.Intersects(Bounds({2, 0, 0}, {2, 2, 2})));  // touching faces
    EXPECT_FALSE(b.Intersects(Bounds({2.1f, 0, 0}, {2, 2, 2})));

    // Changes the box in place, and the checks that follow build on the grown box.
    b.Encapsulate(Vector3{5, 0, 0});
    EXPECT_TRUE(b.min() == (Vector3{-1, -2, -3}));
    EXPECT_TRUE(b.max() == (Vector3{5, 2, 3}));
    b.Encapsulate(Bounds({0, -10, 0}, {1, 1, 1}));
    // The added box reaches half a unit below -10. The other sides lie inside the box already and
    // stay put.
    EXPECT_TRUE(b.min() == (Vector3{-1, -10.5f, -3}));
    EXPECT_TRUE(b.max() == (Vector3{5, 2, 3}));
    EXPECT_TRUE(b.size() == (Vector3{6, 12.5f, 6}));
}

// ------------------------------------------------------------------------------------------
// Curves

TEST(CurveTest, EmptyAndSingleKey) {
    AnimationCurve empty;
    // A curve without keys evaluates to 0.
    EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(empty.length(), 0);
    AnimationCurve one;
    one.AddKey(2, 7);
    // With one key the value is the same at any time, before and after it.
    for (const float t : {-5.0f, 2.0f, 9.0f}) EXPECT_EQ(one.Evaluate(t), 7.0f);
}

TEST(CurveTest, LinearCurveIsLinearAndClampsOutside) {
    // From (1, 10) to (3, 30) the slope is 10 per time unit, so 1.5 gives 15. Outside the keys the
    // end values hold.
    const AnimationCurve c = AnimationCurve::Linear(1, 10, 3, 30);
    struct Case {
        float t, v;
    };
    const Case cases[] = {{1, 10}, {1.5f, 15}, {2, 20},     {2.9f, 29},
                          {3, 30}, {-100, 10}, {0.99f, 10}, {3.5f, 30}};
    for (const Case& k : cases) EXPECT_NEAR(c.Evaluate(k.t), k.v, 1e-4f) << k.t;

    const AnimationCurve flat = AnimationCurve::Constant(0, 5, 2);
    for (const float t : {-1.0f, 0.0f, 2.5f, 5.0f, 6.0f}) EXPECT_NEAR(flat.Evaluate(t), 2.0f, 1e-6f);
}

TEST(CurveTest, HermiteHonoursSlopeTangents) {
    // Segment of length 4 with given slopes: the curve's derivative at each end must equal the
    // tangent (tangents are per time unit, so they are scaled by the segment length).
    struct Case {
        float outTangent, inTangent;
    };
    const Case cases[] = {{0, 0}, {1, -1}, {3, 0.5f}, {-2, 2}};
    for (const Case& c : cases) {
        const AnimationCurve curve({Keyframe{2, 1, 0, c.outTangent}, Keyframe{6, 5, c.inTangent, 0}});
        // The slope is estimated over a short stretch, in which the curve already bends a little,
        // so the tolerance is wider than for the values at the keys.
        const float h = 1e-2f;
        EXPECT_NEAR((curve.Evaluate(2 + h) - curve.Evaluate(2)) / h, c.outTangent, 0.05f);
        EXPECT_NEAR((curve.Evaluate(6) - curve.Evaluate(6 - h)) / h, c.inTangent, 0.05f);
        EXPECT_NEAR(curve.Evaluate(2), 1.0f, 1e-5f);
        EXPECT_NEAR(curve.Evaluate(6), 5.0f, 1e-5f);
    }
    // Ease in/out: symmetric S shape through the midpoint.
    const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 2, 1);
    EXPECT_NEAR(ease.Evaluate(1), 0.5f, 1e-5f);
    // A quarter of the way along, 3 * 0.25^2 - 2 * 0.25^3 = 0.1875 - 0.03125.
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.15625f, 1e-5f);
    EXPECT_NEAR(ease.Evaluate(0.5f) + ease.Evaluate(1.5f), 1.0f, 1e-5f);
}

TEST(CurveTest, InfiniteTangentHoldsLeftValue) {
    const float inf = Mathf::Infinity;
    // An infinite out tangent turns the segment into a step: it stays at 1 right up to the next
    // key and takes the value 3 exactly at that key.
    const AnimationCurve outStep({Keyframe{0, 1, 0, inf}, Keyframe{1, 3, 0, 0}, Keyframe{2, 5, 0, 0}});
    EXPECT_EQ(outStep.Evaluate(0.0f), 1.0f);
    EXPECT_EQ(outStep.Evaluate(0.5f), 1.0f);
    EXPECT_EQ(outStep.Evaluate(0.999f), 1.0f);
    EXPECT_EQ(outStep.Evaluate(1.0f), 3.0f);
    EXPECT_GT(outStep.Evaluate(1.5f), 3.0f);  // next segment is smooth again
    // An infinite in tangent on the right-hand key has the same effect, so either end is enough to
    // make a step.
    const AnimationCurve inStep({Keyframe{0, 1, 0, 0}, Keyframe{1, 3, inf, 0}});
    EXPECT_EQ(inStep.Evaluate(0.5f), 1.0f);
    EXPECT_EQ(inStep.Evaluate(1.0f), 3.0f);
}

TEST(CurveTest, KeyEditingKeepsOrder) {
    AnimationCurve c;
    // AddKey returns the index at which the key was put, which keeps the keys sorted by time: 2
    // goes between 1 and 3 and gets index 1.
    EXPECT_EQ(c.AddKey(1, 10), 0);
    EXPECT_EQ(c.AddKey(3, 30), 1);
    EXPECT_EQ(c.AddKey(2, 20), 1);
    EXPECT_EQ(c.AddKey(Keyframe{0, 0, 0, 0}), 0);
    EXPECT_EQ(c.AddKey(2, 99), -1);  // time already taken
    ASSERT_EQ(c.length(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.keys[static_cast<size_t>(i)].time, static_cast<float>(i));

    // Moving a key can change its index: from time 0 to time 5 it goes from first to last, and the
    // times are now 1, 2, 3, 5.
    EXPECT_EQ(c.MoveKey(0, Keyframe{5, 50, 0, 0}), 3);
    EXPECT_EQ(c.keys.back().value, 50.0f);
    EXPECT_EQ(c.keys.front().time, 1.0f);
    EXPECT_EQ(c.MoveKey(0, Keyframe{2, 0, 0, 0}), -1);  // would collide with the key at t=2
    // A refused move leaves the key with its old time and value.
    EXPECT_EQ(c.keys.front().value, 10.0f);
    // An index that does not exist is answered with -1 as well.
    EXPECT_EQ(c.MoveKey(9, Keyframe{7, 0, 0, 0}), -1);

    c.RemoveKey(1);
    // Removing an index that does not exist does nothing. The call before took out time 2, which
    // leaves 1, 3 and 5.
    c.RemoveKey(42);
    ASSERT_EQ(c.length(), 3);
    EXPECT_EQ(c.keys[1].time, 3.0f);
    EXPECT_NEAR(c.Evaluate(3), 30.0f, 1e-6f);

    // The constructor sorts its keys, so callers may pass them in any order.
    const AnimationCurve unsorted({Keyframe{2, 2, 0, 0}, Keyframe{0, 0, 0, 0}, Keyframe{1, 1, 0, 0}});
    EXPECT_EQ(unsorted.keys[0].time, 0.0f);
    EXPECT_EQ(unsorted.keys[2].time, 2.0f);
}

// ------------------------------------------------------------------------------------------
// Hashing

TEST(HashTest, Fnv1aKnownVectors) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    // Published FNV-1a results. Hashes that have been stored stay usable only as long as these
    // values do not change.
    const Case cases[] = {{"", 0x811c9dc5u}, {"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}};
    for (const Case& c : cases) {
        EXPECT_EQ(StableHash32(c.text), c.hash) << c.text;
        // StringToHash returns the same 32 bits as a signed number.
        EXPECT_EQ(static_cast<uint32_t>(StringToHash(c.text)), c.hash) << c.text;
    }
    static_assert(StableHash32("a") == 0xe40c292cu, "usable at compile time");
    EXPECT_LT(StringToHash("a"), 0);  // high bit set: same bits, negative as int32
}

TEST(HashTest, DependsOnEveryByte) {
    // Upper and lower case differ, and so does the order of the characters.
    EXPECT_NE(StableHash32("Speed"), StableHash32("speed"));
    EXPECT_NE(StableHash32("ab"), StableHash32("ba"));
    // The explicit length keeps the zero byte and the b in the text; hashing has to go by length
    // and not stop at the zero.
    EXPECT_NE(StableHash32(std::string_view("a\0b", 3)), StableHash32("a"));
    // Put together at run time, so the hash must come from the characters and not from the address
    // of a literal.
    const std::string dynamic = std::string("Sp") + "eed";
    EXPECT_EQ(StableHash32(dynamic), StableHash32("Speed"));
}

}  // namespace
}  // namespace engine

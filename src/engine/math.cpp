/*
 * Computes angle wrapping, spring smoothing, vector geometry, quaternion rotations and 4x4 matrix
 * algebra. The functions keep no state; SmoothDamp alone writes back through an argument, its
 * velocity. Larger operations are built from smaller ones: Euler multiplies three AngleAxis
 * results, LookRotation goes through FromBasis or falls back on FromToRotation, and RotateTowards
 * measures with Angle before calling SlerpUnclamped. The determinant and the inverse share one set
 * of 2x2 minors. Many functions test for degenerate input first and return zero, identity or the
 * target instead of dividing by a vanishing length.
 */
#include "engine/math.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

using detail::kNormalizeEpsilon;

// Angle in [0, 360) degrees.
float WrapDegrees(float degrees) {
    // fmod keeps the sign of its input, so -90 stays -90 here and the next line lifts it to 270.
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;  // fmod(-tiny) + 360 can round up to 360
    return d;
}

// Any unit vector perpendicular to v (v need not be normalised).
Vector3 AnyPerpendicular(Vector3 v) {
    Vector3 axis = Vector3::Cross(Vector3::right(), v);
    // right x v vanishes when v lies along the x axis, so up takes over there. Scaling the limit
    // by v's own squared length makes the test depend on direction alone: it trips when the sine
    // of the angle to the x axis is below 0.001.
    if (axis.sqrMagnitude() < 1e-6f * v.sqrMagnitude()) axis = Vector3::Cross(Vector3::up(), v);
    return axis.normalized();
}

// Rotation from an orthonormal basis given as the images of right, up and forward.
Quaternion FromBasis(Vector3 r, Vector3 u, Vector3 f) {
    // Matrix element (row, col): column 0 = r, column 1 = u, column 2 = f.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    Quaternion q;
    // The trace equals 4w² - 1, so a positive one means w is large enough to divide by. Otherwise
    // the largest diagonal element picks x, y or z as the divisor; in each branch s is four times
    // that component. A half turn about y has diagonal (-1, 1, -1): the trace is -1, m11 wins, s =
    // 4 and y = 1.
    const float trace = m00 + m11 + m22;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    // Removes the length error left by rounding or a basis that is slightly off orthonormal.
    return q.normalized();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Mathf

namespace Mathf {

float Round(float f) {
    const float lower = std::floor(f);
    const float frac = f - lower;  // exact for floats
    if (frac < 0.5f) return lower;
    if (frac > 0.5f) return lower + 1.0f;
    // A tie goes to whichever neighbour is even: 2.5 has lower = 2 and stays there, 3.5 has lower
    // = 3 and goes to 4. Since floor rounds down, -2.5 has lower = -3 and gives -2.
    return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

bool Approximately(float a, float b) {
    // The comparison is strict, so without the Epsilon term two zeros would not count as equal.
    // For 1000 the tolerance is 0.001.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

float Repeat(float t, float length) {
    // floor, unlike truncation, brings negative t into range: Repeat(-30, 360) is -30 + 360 = 330.
    // Clamp absorbs rounding at the ends. length must be positive, as zero gives NaN.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    // One period is there and back. With t = 7 and length 5, the wrapped 7 lies 2 past the turning
    // point and gives 3.
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
    // From 10 to 350 the wrapped difference is 340, which becomes -20. Exactly 180 stays positive.
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float LerpAngle(float a, float b, float t) {
    // The result is not wrapped: halfway from 350 to 10 is 360.
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    // Within reach, target is returned as given, so 350 towards 10 with a limit of 30 yields 10,
    // not 370. Otherwise the step aims at current + delta, which keeps it on the short way round;
    // a limit of 5 yields 355.
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    // Keeps the division below finite when smoothTime is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Padé-style approximation of exp(-x), accurate enough for the spring and cheap.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // target is moved below when the distance is capped, but the overshoot test needs the real
    // one.
    const float originalTarget = target;
    // Capping the distance the spring sees is what limits the speed. An infinite maxSpeed leaves
    // the distance untouched.
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    // This and the next two lines are the closed-form solution of a critically damped spring over
    // deltaTime. velocity must be updated after temp, which needs the old value.
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the real target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        // Reached when the target was above and the output passed it, or when the target was not
        // above and the output is at or below it. Clearing velocity lets the next call start from
        // rest.
        output = originalTarget;
        velocity = 0.0f;
    }
    return output;
}

}  // namespace Mathf

// ---------------------------------------------------------------------------------------------
// Vectors

Vector2 Vector2::normalized() const {
    const float mag = magnitude();
    return mag > kNormalizeEpsilon ? *this / mag : zero();
}
float Vector2::Distance(Vector2 a, Vector2 b) {
    return (a - b).magnitude();
}
Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    const Vector2 delta = target - current;
    const float sqrDist = delta.sqrMagnitude();
    // The zero test avoids 0/0 in the step below. A negative maxDistanceDelta moves away from
    // target; without the sign check its square would be positive and could snap to target
    // instead. From (0,0) to (3,4) with a limit of 2, 25 exceeds 4 and the step is (1.2, 1.6).
    if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + delta / std::sqrt(sqrDist) * maxDistanceDelta;
}
float Vector2::Angle(Vector2 from, Vector2 to) {
    const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}
float Vector2::SignedAngle(Vector2 from, Vector2 to) {
    // The sign comes from the z component of the cross product. Sign(0) is 1, so exactly opposite
    // vectors give +180.
    return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}
Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    const float sqr = v.sqrMagnitude();
    // Comparing squares leaves the square root to vectors that are too long. A zero vector fails
    // the test and so is not divided by its length.
    return sqr > maxLength * maxLength ? v / std::sqrt(sqr) * maxLength : v;
}

float Vector3::Distance(Vector3 a, Vector3 b) {
    return (a - b).magnitude();
}
Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    const Vector3 delta = target - current;
    const float sqrDist = delta.sqrMagnitude();
    if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + delta / std::sqrt(sqrDist) * maxDistanceDelta;
}
float Vector3::Angle(Vector3 from, Vector3 to) {
    const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}
float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}
Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    const float sqr = onNormal.sqrMagnitude();
    // Epsilon is the smallest positive float, so this catches a squared length of zero, including
    // one that underflowed.
    if (sqr < Mathf::Epsilon) return zero();
    // Dividing by the squared length means onNormal need not be a unit vector: (2,3,0) onto
    // (0,2,0) is 6 / 4 = 1.5 times it, or (0,3,0).
    return onNormal * (Dot(v, onNormal) / sqr);
}
Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    // A zero planeNormal leaves v unchanged, because Project then returns zero.
    return v - Project(v, planeNormal);
}
Vector3 Vector3::Reflect(Vector3 inDirection, Vector3 inNormal) {
    // inNormal must be unit length, since it is not normalised here. (1,-1,0) against (0,1,0) has
    // a dot of -1 and becomes (1,1,0).
    return inDirection - 2.0f * Dot(inNormal, inDirection) * inNormal;
}
Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    const float sqr = v.sqrMagnitude();
    return sqr > maxLength * maxLength ? v / std::sqrt(sqr) * maxLength : v;
}

Vector4 Vector4::normalized() const {
    const float mag = magnitude();
    return mag > kNormalizeEpsilon ? *this / mag : zero();
}
float Vector4::Distance(Vector4 a, Vector4 b) {
    return (a - b).magnitude();
}
Vector4 Vector4::MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
    const Vector4 delta = target - current;
    const float sqrDist = delta.sqrMagnitude();
    if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + delta / std::sqrt(sqrDist) * maxDistanceDelta;
}

// ---------------------------------------------------------------------------------------------
// Quaternion

[[gnu::flatten]] Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const Vector3 n = axis.normalized();
    if (n.sqrMagnitude() == 0.0f) return identity();
    // A unit quaternion stores half the angle: 90 degrees about up gives y and w of about 0.7071.
    const float half = degrees * Mathf::Deg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

[[gnu::flatten]] Quaternion Quaternion::Euler(Vector3 degrees) {
    const Quaternion qx = AngleAxis(degrees.x, Vector3::right());
    const Quaternion qy = AngleAxis(degrees.y, Vector3::up());
    const Quaternion qz = AngleAxis(degrees.z, Vector3::forward());
    // The rightmost factor acts first. eulerAngles relies on this exact order, so the two must
    // change together.
    return qy * qx * qz;
}

Vector3 Quaternion::eulerAngles() const {
    // Rotation matrix R = Ry * Rx * Rz has
    //   R(1,2) = -sin x,
    //   R(0,2) = sin y cos x,  R(2,2) = cos y cos x,
    //   R(1,0) = cos x sin z,  R(1,1) = cos x cos z.
    const Quaternion q = normalized();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    const float r12 = 2.0f * (yz - wx);
    const float sinX = Mathf::Clamp(-r12, -1.0f, 1.0f);
    float ex, ey, ez;
    // Within about 0.06 degrees of straight up or down, cos x is so small that both atan2
    // arguments below would be mostly rounding noise.
    if (std::fabs(sinX) < 0.9999995f) {
        ex = std::asin(sinX);
        ey = std::atan2(2.0f * (xz + wy), 1.0f - 2.0f * (xx + yy));
        ez = std::atan2(2.0f * (xy + wz), 1.0f - 2.0f * (xx + zz));
    } else {
        // Gimbal lock: y and z rotate about the same axis; fold everything into y.
        ex = sinX > 0.0f ? Mathf::PI * 0.5f : -Mathf::PI * 0.5f;
        // With z set to 0, R(2,0) is -sin y and R(0,0) is cos y, which gives y directly.
        ey = std::atan2(-2.0f * (xz - wy), 1.0f - 2.0f * (yy + zz));
        ez = 0.0f;
    }
    return {WrapDegrees(ex * Mathf::Rad2Deg), WrapDegrees(ey * Mathf::Rad2Deg),
            WrapDegrees(ez * Mathf::Rad2Deg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    Vector3 r = Vector3::Cross(up, f);
    // An up that is zero or parallel to f defines no right vector, so the shortest turn from world
    // forward is used.
    if (r.sqrMagnitude() < 1e-10f) return FromToRotation(Vector3::forward(), f);
    r.Normalize();
    // f and r are perpendicular unit vectors, so this is already unit length. It replaces the
    // caller's up, which may lean towards f.
    const Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

[[gnu::flatten]] Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.normalized(), b = to.normalized();
    if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
    const float d = Vector3::Dot(a, b);
    // For opposite directions the cross product and 1 + d both vanish, leaving nothing to
    // normalise, so a perpendicular axis is chosen.
    if (d < -0.999999f) {
        const Vector3 axis = AnyPerpendicular(a);
        return {axis.x, axis.y, axis.z, 0.0f};  // half turn
    }
    const Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin θ and w is 1 + cos θ, which stand in the ratio sin(θ/2) to
    // cos(θ/2). Normalising therefore gives the half-angle quaternion without trigonometry.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}


float Quaternion::Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, so the sign of the dot is dropped. It is the cosine of half
    // the angle, hence the doubling below; rotations less than about 0.16 degrees apart report
    // exactly 0.
    const float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

[[gnu::flatten]] Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    a = a.normalized();
    b = b.normalized();
    float cosTheta = Dot(a, b);
    if (cosTheta < 0.0f) {  // take the short way round
        b = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    float wa, wb;
    // Close together, sin θ nears zero and the division below loses precision, so plain linear
    // weights are used. The final normalisation restores the length they lose.
    if (cosTheta > 0.9995f) {
        wa = 1.0f - t;
        wb = t;
    } else {
        const float theta = std::acos(cosTheta);
        const float sinTheta = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    return Quaternion{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w}
        .normalized();
}

[[gnu::flatten]] Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    // Negating b keeps its rotation but puts it on the near side, so the blend takes the short
    // arc.
    if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t}
        .normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    // Avoids dividing by zero and lands exactly on to once Angle reports no difference.
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a limit of 30, t is 1/3. Capping t at 1 prevents passing to.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}



// ---------------------------------------------------------------------------------------------
// Matrix4x4


Matrix4x4 Matrix4x4::Translate(Vector3 v) {
    Matrix4x4 r = identity();
    // Elements 12 to 14 are rows 0 to 2 of column 3, as storage is column-major.
    r.m[12] = v.x;
    r.m[13] = v.y;
    r.m[14] = v.z;
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 v) {
    Matrix4x4 r = identity();
    r.m[0] = v.x;
    r.m[5] = v.y;
    r.m[10] = v.z;
    return r;
}


Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    const Matrix4x4& a = *this;
    const float x = a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3);
    const float y = a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3);
    const float z = a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3);
    const float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
    // w is 1 for an affine matrix, so the division changes nothing there. A point that maps to w =
    // 0 yields infinities or NaN.
    const float inv = 1.0f / w;
    return {x * inv, y * inv, z * inv};
}



namespace {

// 2x2 sub-determinants of the top two rows (s) and bottom two rows (c), shared by determinant
// and inverse (Laplace expansion along row pairs).
struct Minors {
    // Both arrays list column pairs in the order 01, 02, 03, 12, 13, 23, so s[i] and c[5 - i]
    // cover complementary columns.
    float s[6], c[6];
};

Minors ComputeMinors(const Matrix4x4& a) {
    Minors r;
    r.s[0] = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    r.s[1] = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    r.s[2] = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    r.s[3] = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    r.s[4] = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    r.s[5] = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    r.c[5] = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    r.c[4] = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    r.c[3] = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    r.c[2] = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    r.c[1] = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    r.c[0] = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    return r;
}

float DeterminantFrom(const Minors& n) {
    // Each product joins a top minor with the bottom minor of the other two columns. For
    // Scale(2,4,5), s[0] = 8 and c[5] = 5 give 40.
    return n.s[0] * n.c[5] - n.s[1] * n.c[4] + n.s[2] * n.c[3] + n.s[3] * n.c[2] - n.s[4] * n.c[1] +
           n.s[5] * n.c[0];
}

}  // namespace

float Matrix4x4::determinant() const {
    return DeterminantFrom(ComputeMinors(*this));
}

Matrix4x4 Matrix4x4::inverse() const {
    const Matrix4x4& a = *this;
    const Minors n = ComputeMinors(a);
    const float det = DeterminantFrom(n);
    // An overflowed or NaN determinant is treated like a singular matrix.
    if (det == 0.0f || !std::isfinite(det)) return zero();
    const float k = 1.0f / det;
    const float* s = n.s;
    const float* c = n.c;
    Matrix4x4 r;
    // Each entry is a signed cofactor, transposed, times 1 / det. Columns 0 and 1 use the bottom
    // minors and columns 2 and 3 the top ones. For Scale(2,4,5) this entry is 4 * 5 / 40 = 0.5.
    r(0, 0) = (a(1, 1) * c[5] - a(1, 2) * c[4] + a(1, 3) * c[3]) * k;
    r(0, 1) = (-a(0, 1) * c[5] + a(0, 2) * c[4] - a(0, 3) * c[3]) * k;
    r(0, 2) = (a(3, 1) * s[5] - a(3, 2) * s[4] + a(3, 3) * s[3]) * k;
    r(0, 3) = (-a(2, 1) * s[5] + a(2, 2) * s[4] - a(2, 3) * s[3]) * k;
    r(1, 0) = (-a(1, 0) * c[5] + a(1, 2) * c[2] - a(1, 3) * c[1]) * k;
    r(1, 1) = (a(0, 0) * c[5] - a(0, 2) * c[2] + a(0, 3) * c[1]) * k;
    r(1, 2) = (-a(3, 0) * s[5] + a(3, 2) * s[2] - a(3, 3) * s[1]) * k;
    r(1, 3) = (a(2, 0) * s[5] - a(2, 2) * s[2] + a(2, 3) * s[1]) * k;
    r(2, 0) = (a(1, 0) * c[4] - a(1, 1) * c[2] + a(1, 3) * c[0]) * k;
    r(2, 1) = (-a(0, 0) * c[4] + a(0, 1) * c[2] - a(0, 3) * c[0]) * k;
    r(2, 2) = (a(3, 0) * s[4] - a(3, 1) * s[2] + a(3, 3) * s[0]) * k;
    r(2, 3) = (-a(2, 0) * s[4] + a(2, 1) * s[2] - a(2, 3) * s[0]) * k;
    r(3, 0) = (-a(1, 0) * c[3] + a(1, 1) * c[1] - a(1, 2) * c[0]) * k;
    r(3, 1) = (a(0, 0) * c[3] - a(0, 1) * c[1] + a(0, 2) * c[0]) * k;
    r(3, 2) = (-a(3, 0) * s[3] + a(3, 1) * s[1] - a(3, 2) * s[0]) * k;
    r(3, 3) = (a(2, 0) * s[3] - a(2, 1) * s[1] + a(2, 2) * s[0]) * k;
    return r;
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
    return r;
}

bool Matrix4x4::isIdentity() const {
    // The comparison is exact, so a product that is identity only up to rounding returns false.
    return *this == identity();
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    // Filling a separate result keeps a = a * b correct, since both inputs stay intact until the
    // end.
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r(row, col) =
                a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col) + a(row, 3) * b(3, col);
    return r;
}

Vector4 operator*(const Matrix4x4& a, Vector4 v) {
    // Unlike MultiplyPoint, the resulting w is returned and not divided out.
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    // No tolerance here, unlike the vector operators. 0 equals -0, and a matrix holding NaN is
    // unequal even to itself.
    return std::equal(a.m, a.m + 16, b.m);
}

}  // namespace engine

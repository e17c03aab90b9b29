#include "hud/screens/hud_geometry.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace quelmark::hud {

namespace {
constexpr float kRadToDeg = 57.29578f;

// The unsigned angle between a and b in degrees; 0 when the product of their lengths is below
// 1e-15.
float UnsignedAngle(float dot, float lengthProduct) {
    if (lengthProduct < 1e-15f) return 0;
    return std::acos(std::clamp(dot / lengthProduct, -1.0f, 1.0f)) * kRadToDeg;
}
}  // namespace

float Map(float x, float inMin, float inMax, float outMin, float outMax, bool clamp) {
    if (inMax == inMin) return outMin;
    if (clamp) x = std::clamp(x, std::min(inMin, inMax), std::max(inMin, inMax));
    return (outMax - outMin) * (x - inMin) / (inMax - inMin) + outMin;
}

MarkerLimits MarkerScreenLimits(float screenW, float screenH, float imageW, float imageH, float margin) {
    MarkerLimits l;
    l.minX = imageW / 2 + margin;
    l.maxX = screenW - l.minX - margin;
    l.minY = imageH / 2 + margin;
    l.maxY = screenH - l.minY - margin;
    return l;
}

engine::Vector2 PlaceMarker(engine::Vector3 screenPoint, bool behindCamera, const MarkerLimits& limits,
                            int screenWidth) {
    float x = screenPoint.x;
    // The centre is the width halved as a whole number.
    const int centre = screenWidth / 2;
    if (behindCamera) x = x < static_cast<float>(centre) ? limits.maxX : limits.minX;
    // The limits can cross on a screen smaller than the image; the left and bottom ones win.
    const float px = std::max(std::min(x, limits.maxX), limits.minX);
    const float py = std::max(std::min(screenPoint.y, limits.maxY), limits.minY);
    return {px, py};
}

bool IsBehindCamera(engine::Vector3 p, engine::Vector3 c, engine::Vector3 forward) {
    return engine::Vector3::Dot(p - c, forward) < 0;
}

long RoundHalfEven(double v) {
    if (!std::isfinite(v)) return 0;
    const double r = std::nearbyint(v);  // the default rounding mode: to nearest, ties to even
    if (r >= 9.2e18) return 0;
    if (r <= -9.2e18) return 0;
    return static_cast<long>(r);
}

void FormatMarkerDistance(float distance, std::string& out) {
    out.clear();
    if (std::isfinite(distance)) {
        std::array<char, 24> buf{};
        auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), RoundHalfEven(distance));
        if (ec == std::errc()) out.append(buf.data(), end);
    }
    out.push_back('m');
}

std::optional<float> CompassHeading(engine::Vector3 forward) {
    const float sq = forward.x * forward.x + forward.z * forward.z;
    if (sq < 1e-10f) return std::nullopt;
    float h = std::atan2(forward.x, forward.z) * kRadToDeg;
    if (h < 0) h += 360;
    if (h >= 360) h -= 360;
    return h;
}

long CompassHeadingDegrees(float heading) { return RoundHalfEven(heading); }

float CompassBearing(engine::Vector2 controllerXZ, engine::Vector2 forwardXZ, engine::Vector2 markerXZ) {
    const engine::Vector2 d{markerXZ.x - controllerXZ.x, markerXZ.y - controllerXZ.y};
    const engine::Vector2 g = forwardXZ;
    const float angle = UnsignedAngle(engine::Vector2::Dot(g, d), g.magnitude() * d.magnitude());
    // (x, z) pairs: g.z * d.x - g.x * d.z >= 0 when d lies to the right of g.
    return g.y * d.x - g.x * d.y >= 0 ? angle : -angle;
}

float PointerAngle(engine::Vector3 victimPosition, engine::Vector3 victimForward, engine::Vector3 shooterPosition) {
    const engine::Vector3 d = victimPosition - shooterPosition;
    const float length = d.magnitude();
    const engine::Vector3 n = length > 1e-5f ? d / length : engine::Vector3::zero();
    const engine::Vector3 toShooter{-n.x, 0, -n.z};
    const engine::Vector3 facing{victimForward.x, 0, victimForward.z};
    const float angle = UnsignedAngle(engine::Vector3::Dot(facing, toShooter), facing.magnitude() * toShooter.magnitude());
    const engine::Vector3 cross = engine::Vector3::Cross(facing, toShooter);
    return engine::Vector3::Dot(engine::Vector3::up(), cross) >= 0 ? angle : -angle;
}

}  // namespace quelmark::hud

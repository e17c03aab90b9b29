#pragma once
// The HUD's screen geometry: where a world marker lands on screen (edge limits, the pin of a
// marker behind the view, the height lift of markers over controllables), its distance text,
// the compass heading and the bearings of its icons, and the angle of a damage-direction
// pointer. Plain functions of positions and directions (engine coordinates: left-handed, y up,
// z forward); the displays call them every frame, so none of them allocates.

#include <optional>
#include <string>

#include "engine/math.hpp"

namespace quelmark::hud {

// Linear remap of x from [inMin, inMax] to [outMin, outMax]; with clamp, x is first limited to
// [inMin, inMax]. An empty input range gives outMin.
float Map(float x, float inMin, float inMax, float outMin, float outMax, bool clamp);

// Where a marker image of w x h may stand on a screen of screenW x screenH: the left and bottom
// limits lie half the image plus the margin in, the right and top ones one margin further.
struct MarkerLimits {
    float minX = 0;
    float maxX = 0;
    float minY = 0;
    float maxY = 0;
};
MarkerLimits MarkerScreenLimits(float screenW, float screenH, float imageW, float imageH, float margin);

// The on-screen place of a marker from its camera screen point: a marker behind the view is
// pinned to the far edge (projected x left of the screen's centre, halved as a whole number:
// the right limit, else the left one); then both coordinates are limited to the limits.
engine::Vector2 PlaceMarker(engine::Vector3 screenPoint, bool behindCamera, const MarkerLimits& limits,
                            int screenWidth);

// True when p lies behind a camera at c looking along forward.
bool IsBehindCamera(engine::Vector3 p, engine::Vector3 c, engine::Vector3 forward);

// Whole number rounded to nearest, halves to the even neighbour (the HUD's "0" and "00").
long RoundHalfEven(double v);

// Writes the distance in whole metres followed by "m" (12.4 -> "12m") into out, reusing its
// storage. A distance that is not finite writes nothing but "m".
void FormatMarkerDistance(float distance, std::string& out);

// The heading of a horizontal forward in degrees: north (+z) 0, east (+x) 90, in [0, 360).
// None when the horizontal forward is (about) zero: looking straight up or down.
std::optional<float> CompassHeading(engine::Vector3 forward);
// The heading as the compass writes it: rounded, halves to even, so 359.6 shows 360.
long CompassHeadingDegrees(float heading);

// The signed bearing in degrees from the controllable's horizontal forward g to the marker:
// + when the marker lies to the right; 0 when either direction is (about) zero.
float CompassBearing(engine::Vector2 controllerXZ, engine::Vector2 forwardXZ, engine::Vector2 markerXZ);

// The damage-direction pointer's angle for a victim at victimPosition facing victimForward and
// a shooter at shooterPosition: the unsigned angle between the victim's horizontal facing and
// the horizontal direction to the shooter, + when the shooter lies to the victim's right (an
// exact zero counts as +), so a shooter straight behind gives +180 and one in front or straight
// above 0.
float PointerAngle(engine::Vector3 victimPosition, engine::Vector3 victimForward, engine::Vector3 shooterPosition);

}  // namespace quelmark::hud

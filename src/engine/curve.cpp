/*
 * Builds, edits and samples keyframe curves. The factories build through the constructor, which
 * sorts, and AddKey finds its place by binary search, so both keep the time order. Evaluate relies
 * on that order to find the two keys around a time, then blends their values and tangents.
 */
#include "engine/curve.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool KeyBefore(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {
    SortKeys();
}

void AnimationCurve::SortKeys() {
    std::stable_sort(keys.begin(), keys.end(), KeyBefore);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v0, 0.0f, 0.0f}});
    // The slope is the same whichever end comes first: (2, 10) to (0, 0) gives -10 / -2 = 5, and
    // the constructor sorts the keys.
    const float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve({Keyframe{t0, v0, 0.0f, 0.0f}});
    return AnimationCurve({Keyframe{t0, v0, 0.0f, 0.0f}, Keyframe{t1, v1, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
    return Linear(t0, v, t1, v);
}

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;

    // First key strictly after t; it exists and is not the first key because of the checks above.
    const auto right = std::upper_bound(keys.begin(), keys.end(), t,
                                        [](float time, const Keyframe& k) { return time < k.time; });
    const Keyframe& k0 = *(right - 1);
    const Keyframe& k1 = *right;
    const float dt = k1.time - k0.time;
    if (!(dt > 0.0f)) return k1.value;
    // Answered before the blend, where an infinite tangent would give infinity or NaN.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;

    const float s = (t - k0.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are per time unit while s runs from 0 to 1, hence the factor dt. EaseInOut(0, 0, 2,
    // 10) at t = 0.5 has s = 0.25 and h01 = 0.15625, giving 1.5625.
    return h00 * k0.value + h10 * k0.outTangent * dt + h01 * k1.value + h11 * k1.inTangent * dt;
}

int AnimationCurve::AddKey(float time, float value) {
    return AddKey(Keyframe{time, value, 0.0f, 0.0f});
}

int AnimationCurve::AddKey(const Keyframe& key) {
    const auto it = std::lower_bound(keys.begin(), keys.end(), key, KeyBefore);
    if (it != keys.end() && it->time == key.time) return -1;
    const auto index = it - keys.begin();
    keys.insert(it, key);
    return static_cast<int>(index);
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
    if (index < 0 || index >= length()) return -1;
    // Tested before the erase, so a refusal leaves the curve whole. The moved key is skipped, so
    // it can keep its time. With times 0, 1, 2, moving index 0 to 1.5 returns 1.
    for (int i = 0; i < length(); ++i)
        if (i != index && keys[static_cast<size_t>(i)].time == key.time) return -1;
    keys.erase(keys.begin() + index);
    return AddKey(key);
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= length()) return;
    keys.erase(keys.begin() + index);
}

}  // namespace engine

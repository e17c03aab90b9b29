#pragma once
// Keyframed float curves (animation clips, particle and audio curves).

#include <vector>

namespace engine {

// One key of an AnimationCurve. Tangents are slopes (value units per time unit). An infinite
// tangent on either side of a segment makes the segment a step that holds the left key's value.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

// Piecewise cubic Hermite curve. `keys` is kept sorted by time with no two keys at the same time;
// code that writes `keys` directly must keep it that way (or call SortKeys).
class AnimationCurve {
public:
    std::vector<Keyframe> keys;

    AnimationCurve() = default;
    // Takes the keys in any order; they are sorted by time.
    explicit AnimationCurve(std::vector<Keyframe> k);

    // Straight line from (t0, v0) to (t1, v1); a single key when t0 == t1.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat tangents at both ends (slow in, slow out); a single key when t0 == t1.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    // Value v from t0 to t1.
    static AnimationCurve Constant(float t0, float t1, float v);

    // Value at time t. Before the first key / after the last key the end values hold; an empty
    // curve gives 0.
    float Evaluate(float t) const;

    // Inserts a key with flat (zero) tangents. Returns its index, or -1 (curve unchanged) when a
    // key already exists at that time.
    int AddKey(float time, float value);
    // Inserts the key. Returns its index, or -1 (curve unchanged) when a key exists at that time.
    int AddKey(const Keyframe& key);
    // Replaces the key at index with `key`, keeping the order. Returns the key's new index, or -1
    // (curve unchanged) when index is out of range or another key already sits at key.time.
    int MoveKey(int index, const Keyframe& key);
    // Removes the key at index; out-of-range indices are ignored.
    void RemoveKey(int index);
    // Number of keys.
    int length() const { return static_cast<int>(keys.size()); }
    // Restores time order after direct edits of `keys` (stable for equal times).
    void SortKeys();
};

}  // namespace engine

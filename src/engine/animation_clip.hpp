#pragma once
// Animation clips: a length, a loop flag, events and float curves on properties of the
// objects below the animated object. Clips are assets (type label "animationClip") shared by
// animator controllers, override controllers and timelines:
//
//   { "name": "Wave", "length": 2.0, "loop": false,
//     "events": [ {"time": 0.5, "function": "OnStep"} ],
//     "curves": [ {"path": "Arm/Hand", "property": "localPosition.x", "keys": [[0, 0, 0, 0], [2, 1, 0, 0]]},
//                 {"path": "", "property": "active", "keys": [[0, 1, 0, 0]]},
//                 {"path": "Lens", "component": "LensSettings", "property": "fieldOfView", "keys": [...]} ] }
//
// A curve's path names an object relative to the animated one ("" is the object itself,
// "A/B" a grandchild). Properties: localPosition.x|y|z, localEulerAngles.x|y|z,
// localScale.x|y|z, active (above 0.5 is active) and, with "component", a float field of that
// registered component type. Keys are [time, value, inTangent, outTangent] in increasing time.
// Bad entries are logged once each with the file and the place and skipped.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/curve.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

#include <nlohmann/json_fwd.hpp>

namespace engine {

class GameObject;
class Transform;
class Component;

struct AnimationEvent {
    float time = 0;  // seconds into the clip
    std::string functionName;
};

enum class CurveProperty : int32_t {
    LocalPosition = 0,
    LocalEulerAngles = 1,
    LocalScale = 2,
    Active = 3,
    ComponentFloat = 4,
};

struct AnimationCurveBinding {
    std::string path;
    CurveProperty property = CurveProperty::LocalPosition;
    int axis = 0;               // x 0, y 1, z 2 for the vector properties
    std::string componentType;  // ComponentFloat: the registered type name
    std::string field;          // ComponentFloat: the float field's name
    AnimationCurve curve;
};

struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimationEvent> events;  // sorted by time
    std::vector<AnimationCurveBinding> curves;

    // The clip time that playback time t (seconds, unbounded for loops) samples.
    float SampleTime(float t) const;

    // Reads a clip object (the asset form above). Bad entries are reported through err with
    // their place and skipped; false only when j is not an object.
    static bool Read(const nlohmann::json& j, AnimationClip& out, const std::string& source, const std::string& place);
    static std::shared_ptr<AnimationClip> FromText(const std::string& text, const std::string& source);
    // Registers the "animationClip" asset loader (idempotent).
    static void RegisterLoader();
};

// A clip given inline ({...}) or as an asset ({"asset": "address"}, loaded at once). nullptr
// after a logged error.
std::shared_ptr<const AnimationClip> ReadClipValue(const nlohmann::json& j, const std::string& source,
                                                   const std::string& place);

// Applies clip curves to the objects below a root. Targets are resolved once per clip and
// kept; a frame samples layers in order (each blending over the result so far by its
// weight) and then writes every touched property once. Nothing is allocated in a frame once
// every clip has been seen.
class CurveApplier {
public:
    void SetRoot(GameObject* root);
    // Forget every resolved target (clips changed or went away).
    void Clear();

    void BeginFrame();
    // One layer: clip a at time ta, blended toward clip b at tb by progress (b may be null),
    // the result blended over the layers below by weight.
    void SampleLayer(const AnimationClip* a, float ta, const AnimationClip* b, float tb, float progress, float weight);
    void Commit();

    // Whether the clip has any curve (no work otherwise).
    static bool Animates(const AnimationClip* c) { return c && !c->curves.empty(); }

private:
    struct Target {
        CurveProperty property = CurveProperty::LocalPosition;
        Ref<Transform> transform;
        Ref<Component> component;
        float* field = nullptr;
        Vector3 value{};       // value so far this frame
        Vector3 a{}, b{};      // this layer's samples
        bool touched[3] = {};  // written this frame (per axis)
        bool hasA[3] = {}, hasB[3] = {};
        bool read = false;     // value holds the object's current value
        Vector3 lastEuler{};   // last written Euler angles (keeps the authored representation)
        Quaternion lastRotation = Quaternion::identity();
        bool wroteEuler = false;
    };
    struct Slot {
        int target = -1;
        int axis = 0;
    };
    const std::vector<Slot>& SlotsOf(const AnimationClip* clip);
    int Resolve(const AnimationCurveBinding& b, const std::string& clipName);
    void ReadCurrent(Target& t);

    Ref<GameObject> root_;
    std::vector<Target> targets_;
    std::unordered_map<const AnimationClip*, std::vector<Slot>> slots_;
    std::vector<int> touchedList_;
};

}  // namespace engine

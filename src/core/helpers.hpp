#pragma once
// Small shared helpers without state: angle, vector and curve math, a bit-flag test,
// lookups of scene objects, debug line shapes, editor group labels, an XML file reader and
// writer of registered records; and two components: one
// that merges static meshes when its scene starts, and one that shows an in-world
// advertisement surface only once the advertising placement has filled it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/identity_type.hpp"
#include "core/services/effects_fx_services.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/render_data.hpp"
#include "engine/scene.hpp"
#include "engine/xml.hpp"

namespace quelmark {

struct MathfExtension {
    static bool FastApproximately(float a, float b, float threshold);
    static bool VectorFastApproximately(engine::Vector3 a, engine::Vector3 b, float threshold);
    static float Map(float x, float inMin, float inMax, float outMin, float outMax, bool clamp);
    // Intersection of the infinite lines A1A2 and B1B2 in the x-y plane; (0, 0) and "Delta is 0"
    // in the log for parallel lines.
    static engine::Vector2 CalculateInterceptPoint(engine::Vector3 a1, engine::Vector3 a2, engine::Vector3 b1,
                                                   engine::Vector3 b2);
    // Bounding-box test of the segment A1A2, ends included, in double precision.
    static bool IsInsideLine(engine::Vector3 a1, engine::Vector3 a2, double x, double y);
};

struct VectorExtensions {
    // Each angle into [-180, 180) (for inputs in [-180, 540)).
    static engine::Vector3 GetSignedEulerAngles(engine::Vector3 angles);
    // Signed angle in degrees of v about the axis, measured from forward.
    static float AngleOfAxis(engine::Vector3 v, engine::Vector3 forward, engine::Vector3 axis, bool clockwise);
    // Cubic Bezier point of the first four positions (an error in the log unless exactly four).
    static engine::Vector3 GetPositionOnBezierCubed(const std::vector<engine::Vector3>& positions, float t);
    static engine::Vector3 RotatePointAroundPivot(engine::Vector3 point, engine::Vector3 pivot, engine::Vector3 angles);
};

// True when the values share a bit (a zero second value gives false).
struct EnumExtensions {
    static bool HasFlag(PoolingType a, PoolingType b);
    static bool HasFlag(PopupType a, PopupType b);
    static bool HasFlag(VoiceLineCategory a, VoiceLineCategory b);
};

struct EditorExtensions {
    // Root objects of every loaded scene, scene by scene in index order.
    static std::vector<engine::GameObject*> RootObjects();
    // Every T below every root, inactive ones included.
    template <class T>
    static std::vector<T*> FindAllObjectsOfTypeExpensive() {
        std::vector<T*> out;
        for (engine::GameObject* root : RootObjects())
            for (T* t : root->GetComponentsInChildren<T>(true)) out.push_back(t);
        return out;
    }
    // The T of the first root that itself holds one; children are not searched.
    template <class T>
    static T* FindObjectOfTypeExpensive() {
        for (engine::GameObject* root : RootObjects())
            if (T* t = root->GetComponent<T>()) return t;
        engine::Debug::LogError("");
        return nullptr;
    }
};

// Debug shapes as lines, handed to the installed sink (the editor's scene view). Without a
// sink nothing is drawn.
// XML files of records registered with the engine's type registry (engine/xml.hpp gives the
// document form). Each failure logs one error naming the file.
struct XmlSerializer {
    // Writes the item, as its run-time registered type, into a new file at the path, replacing
    // any file there atomically. False when the type is not registered or the file cannot be
    // written (a file already at the path then stays as it was).
    template <class T>
    [[nodiscard]] static bool Serialize(const T& item, const std::string& path) {
        const engine::reflect::TypeInfo* type = nullptr;
        if constexpr (std::is_base_of_v<engine::Object, T>) type = engine::reflect::FindFor(&item);
        else type = engine::reflect::Find<T>();
        return Serialize(type, &item, path);
    }
    // A T read from the file; nothing when the file is missing or unreadable, holds a document
    // of another type, or a field does not fit.
    template <class T>
    static std::optional<T> Deserialize(const std::string& path) {
        T value{};
        if (!Deserialize(engine::reflect::Find<T>(), &value, path)) return std::nullopt;
        return value;
    }

    static bool Serialize(const engine::reflect::TypeInfo* type, const void* item, const std::string& path);
    static bool Deserialize(const engine::reflect::TypeInfo* type, void* item, const std::string& path);
};

struct GizmosUtils {
    using LineSink = std::function<void(engine::Vector3 from, engine::Vector3 to)>;
    using SphereSink = std::function<void(engine::Vector3 centre, float radius)>;
    // Where the shapes go (nowhere until registered): the services of these keys.
    struct LineSinkService {
        using ServiceValue = LineSink;
    };
    struct SphereSinkService {
        using ServiceValue = SphereSink;
    };

    static void DrawCircle(engine::Vector3 centre, float radius, int steps);
    static void DrawCircle2D(engine::Vector3 centre, float radius, int steps);
    static void DrawArc(engine::Vector3 centre, float radius, float startAngle, float endAngle, int steps);
    static void DrawSegment(engine::Vector3 centre, float radius, float startAngle, float endAngle, int steps);
    static void DrawPoints(const std::vector<engine::Vector3>& points);
    static void DrawLocator(engine::Vector3 centre, float size);
    static void DrawWireCapsule(engine::Vector3 start, engine::Vector3 end, float radius);

    // Upper bound of the steps of one shape.
    static constexpr int kMaxSteps = 4096;
};

struct Group {
    static constexpr const char* Debug = "Debug";
    static constexpr const char* Lists = "Lists";
    static constexpr const char* Events = "Events";
    static constexpr const char* Properties = "Properties";
    static constexpr const char* Gadget = "Gadget";
    static constexpr const char* Audio = "Audio";
    static constexpr const char* AI = "AI";
    static constexpr const char* Animation = "Animation";
};

struct LobbyGroup {
    static constexpr const char* GeneralGame = "General Game";
    static constexpr const char* CustomGame = "Custom Game";
    static constexpr const char* RandomGame = "Random Game";
};

// Merges the static meshes below groups of parents into one mesh per group when its scene starts.
class MeshCombineManager : public engine::Component {
public:
    struct CombineGroup {
        std::vector<engine::Ref<engine::Transform>> parents;
        std::shared_ptr<engine::Material> material;
    };
    std::vector<CombineGroup> toCombineParents;

    void Start() override;
    const char* typeName() const override { return "MeshCombineManager"; }
};

// The advertising SDK's placement: notifies once when its advertisement is shown and once
// when it failed to register. This platform has no advertising SDK, so the default placement
// reports "failed to register" when it starts.
class AdvertyPlacement : public engine::Component {
public:
    engine::SerializableEvent<> onActivated;
    engine::SerializableEvent<> onFailedToRegister;

    // The SDK reports through these (at most once each).
    void ReportActivated();
    void ReportFailedToRegister();

    void Start() override;
    const char* typeName() const override { return "AdvertyPlacement"; }

    // Placements created from now on are filled (tests of an SDK that shows ads).
    static void SetSdkAvailable(bool available);
    static bool sdkAvailable();

private:
    bool reported_ = false;
};

class TrackAdvertyAd : public engine::Component {
public:
    engine::Ref<AdvertyPlacement> adPlacement;
    engine::Ref<engine::MeshRenderer> meshRenderer;

    // Edit-time validation: fills empty references from the same object.
    void OnValidate();
    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "TrackAdvertyAd"; }

private:
    void OnActivated();
    void OnFailed();
    engine::Ref<AdvertyPlacement> subscribed_;
};

}  // namespace quelmark

/*
 * Works out the post-processing settings for a camera from a single global volume. Awake turns a
 * volume's asset address into a loaded profile, and Effective picks the winning volume and blends
 * that profile with the neutral values.
 */
#include "engine/post_process.hpp"

#include <cmath>

#include "engine/camera.hpp"
#include "engine/math.hpp"
#include "engine/object_internal.hpp"
#include "engine/reflect_json.hpp"

namespace engine {

float PostProcessSetting::Neutral(const std::string& name) { return name == bloomThreshold ? 0.9f : 0.0f; }

void PostProcessVolume::Awake() {
    // A profile assigned before Awake is kept, and the asset is then not loaded.
    if (!profile && !profileAsset.empty()) profile = LoadAssetNow<PostProcessProfile>(profileAsset.address);
}

std::map<std::string, float> PostProcessVolume::Effective(const Camera* camera) {
    std::map<std::string, float> out;
    if (!IsAlive(camera) || !camera->renderPostProcessing) return out;
    const PostProcessVolume* best = nullptr;
    for (PostProcessVolume* v : FindObjectsOfType<PostProcessVolume>())
        if (v->enabled() && v->isGlobal && v->profile && (!best || v->priority > best->priority)) best = v;
    if (!best) return out;
    // A weight that is not finite counts as 0, which leaves each listed setting neutral.
    const float w = std::isfinite(best->weight) ? Mathf::Clamp01(best->weight) : 0.0f;
    for (const auto& [name, value] : best->profile->settings) {
        const float n = PostProcessSetting::Neutral(name);
        // A bloomThreshold of 0.5 at weight 0.25 gives 0.9 + (0.5 - 0.9) * 0.25 = 0.8.
        out[name] = n + (value - n) * w;
    }
    return out;
}

}  // namespace engine

using QmPostProcessProfile = engine::PostProcessProfile;
QM_REFLECT(QmPostProcessProfile) {
    engine::reflect::Type<engine::PostProcessProfile>("PostProcessProfile")
        .Field("settings", &engine::PostProcessProfile::settings);
}
using QmPostProcessVolume = engine::PostProcessVolume;
QM_REFLECT(QmPostProcessVolume) {
    using T = engine::PostProcessVolume;
    // The data field "profile" fills profileAsset, not the profile pointer, which Awake sets from
    // it.
    engine::reflect::Type<T>("PostProcessVolume")
        .Base<engine::Component>()
        .Field("isGlobal", &T::isGlobal)
        .Field("weight", &T::weight)
        .Field("priority", &T::priority)
        .Field("profile", &T::profileAsset);
}

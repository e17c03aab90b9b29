#pragma once
// Post-processing as data: a profile asset of named float settings and the volumes that
// carry one. The renderer applies the settings it knows (the names below); nothing is drawn
// headless.

#include <map>
#include <memory>
#include <string>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"

namespace engine {

class Camera;

namespace PostProcessSetting {
inline constexpr const char* exposure = "exposure";
inline constexpr const char* contrast = "contrast";
inline constexpr const char* saturation = "saturation";
inline constexpr const char* vignetteIntensity = "vignetteIntensity";
inline constexpr const char* bloomIntensity = "bloomIntensity";
inline constexpr const char* bloomThreshold = "bloomThreshold";
// The value a setting has when no volume applies: 0.9 for the bloom threshold, 0 otherwise.
float Neutral(const std::string& name);
}  // namespace PostProcessSetting

struct PostProcessProfile {
    std::map<std::string, float> settings;
};

class PostProcessVolume : public Component {
public:
    bool isGlobal = true;
    float weight = 1.0f;  // 0..1
    float priority = 0.0f;
    std::shared_ptr<PostProcessProfile> profile;
    // In data files the profile is named by address and loaded when the volume is created.
    AssetReference profileAsset;

    // The settings a camera renders with: those of the highest-priority enabled global volume
    // with a profile (the first found on a tie), each moved from its neutral value toward the
    // profile's by the volume's weight. Empty for no camera, a camera that does not render
    // post-processing, or no such volume.
    static std::map<std::string, float> Effective(const Camera* camera);

    void Awake() override;
    const char* typeName() const override { return "PostProcessVolume"; }
};

}  // namespace engine

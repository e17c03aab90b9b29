#pragma once
// Level packages: what to load for one place of the application (scenes, loading screen,
// effects to prepare), and the catalogue of every map that answers for the current match.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/effects/vfx_video_clip.hpp"
#include "core/identity_type.hpp"
#include "core/scene_field.hpp"
#include "core/services/match_services.hpp"
#include "engine/assets.hpp"

namespace quelmark {

enum class LoadingType : int32_t { Default = 0, loadingBare = 1, LoadingUI = 2, LoadingUIText = 3 };

using VideoClips = std::map<std::string, std::shared_ptr<VFXVideoClip>>;

class PackagedLevel {
public:
    virtual ~PackagedLevel() = default;

    std::string name;
    std::vector<SceneField> scenesPack;
    LoadingType loadingtypes = LoadingType::Default;
    std::string mapName = "Default Map Name";
    engine::AssetReference mapBackground;
    VideoClips videoClipsToPrepareForScene;
    std::vector<IdentityPtr> animationsToPrepareForScene;

    virtual std::vector<SceneField> GetScenes() const { return scenesPack; }
    virtual VideoClips GetVFX() const { return videoClipsToPrepareForScene; }
    virtual std::vector<IdentityPtr> GetVFXIdentities() const { return animationsToPrepareForScene; }
    // Whether the package can be loaded now; reason says why not.
    virtual bool IsValid(std::string& reason) const {
        reason.clear();
        return true;
    }
};

struct PackagedGamemode {
    std::vector<SceneField> gamemodeScenes;
    VideoClips videoClipsToPrepareForGamemode;
    std::vector<IdentityPtr> animationsToPrepareForGamemode;
};

struct PackagedMap {
    std::vector<SceneField> mapScenes;
    VideoClips videoClipsToPrepareForMap;
    std::vector<IdentityPtr> animationsToPrepareForGamemode;
    std::map<MatchGameModeType, PackagedGamemode> gamemodeScenes;
};

// Every map with its scenes per mode; its own scenesPack holds what every match loads.
class GlobalMapsPackage : public PackagedLevel {
public:
    std::map<std::string, PackagedMap> maps;

    // The map's scenes, the common scenes, then the mode's scenes (empty without a match).
    std::vector<SceneField> GetScenes() const override;
    // A new dictionary: the package's clips, then the map's and the mode's clips whose names
    // are not taken yet. The package itself is left unchanged.
    VideoClips GetVFX() const override;
    bool IsValid(std::string& reason) const override;
};

}  // namespace quelmark

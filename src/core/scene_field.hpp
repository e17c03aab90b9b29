#pragma once
// A serialisable reference to a scene: the name the scene loader hands to the engine, with
// the scene asset's path beside it.

#include <string>

#include "engine/assets.hpp"

namespace quelmark {

class SceneField {
public:
    SceneField() = default;
    SceneField(std::string sceneName, std::string assetPath = {})
        : sceneName_(std::move(sceneName)), assetPath_(std::move(assetPath)) {}

    const std::string& SceneName() const { return sceneName_; }
    const std::string& AssetPath() const { return assetPath_; }
    // The scene asset picked in the editor (editor data).
    const engine::AssetReference& _sceneAsset() const { return sceneAsset_; }

    operator std::string() const { return sceneName_; }
    friend bool operator==(const SceneField&, const SceneField&) = default;

    // Registers the record's fields with the type registry.
    static void Reflect();

private:
    engine::AssetReference sceneAsset_;
    std::string sceneName_;
    std::string assetPath_;
};

}  // namespace quelmark

#pragma once
// Load-data components of lighting and graphics: RealtimeLightingLoadData re-applies the
// stored realtime-lighting switch (an object shown or hidden, the sun's shadows soft or none)
// on its first frame and on every GlobalTriggerLoadEvent. ApplyGraphicsSettings,
// RegenerateLights and UpdateLightmaprResolution only carry authored data.

#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/light.hpp"
#include "engine/render_data.hpp"

namespace quelmark {

class RealtimeLightingLoadData : public engine::Component {
public:
    const char* typeName() const override { return "RealtimeLightingLoadData"; }
    std::string SAVE_KEY = "REALTIMELIGHTS";
    engine::Ref<engine::GameObject> toggleGameobject;
    engine::Ref<engine::Light> realtimeSun;

    void LoadSavedData();
    void Start() override;
    void OnDestroy() override;
};

// Authored material swap set for a performance shader; nothing runs.
class ApplyGraphicsSettings : public engine::Component {
public:
    const char* typeName() const override { return "ApplyGraphicsSettings"; }
    std::string performanceShader;
    // Material assets by address.
    std::vector<engine::AssetReference> materials;
    std::vector<engine::AssetReference> newMaterials;
    std::vector<engine::Ref<engine::MeshRenderer>> meshRenderers;
    bool doNotAutoValidate = true;
};

class RegenerateLights : public engine::Component {
public:
    const char* typeName() const override { return "RegenerateLights"; }
};

class UpdateLightmaprResolution : public engine::Component {
public:
    const char* typeName() const override { return "UpdateLightmaprResolution"; }
};

// Registers the components above with the type registry.
void RegisterLightingLoadDataTypes();

}  // namespace quelmark

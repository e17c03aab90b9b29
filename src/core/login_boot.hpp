#pragma once
// LoginBoot, in the managers scene, asks for the login package once the device settings are
// applied (once per component); the scene loader carries the request out.

#include <memory>

#include "core/core_events.hpp"
#include "core/packaged_level.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"

namespace quelmark {

class LoginBoot : public engine::Component {
public:
    const char* typeName() const override { return "LoginBoot"; }
    // Designer data: the address of the login package.
    engine::AssetReference loginPackage;

    void Awake() override;
    void OnDestroy() override;

private:
    void OnDeviceSettingsApplied();
    std::shared_ptr<PackagedLevel> package_;
    bool requested_ = false;
    StartLoadingScenesEvent startLoadingScenesEvent_;
};

// Registers the package record (and its scene fields) and the boot component with the type
// registry.
void RegisterSceneLoadingTypes();

}  // namespace quelmark

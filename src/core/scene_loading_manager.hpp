#pragma once
// The scene loader in its least form: it carries out the level requests
// StartLoadingScenesEvent and StartLoadingScenesWithActionsEvent. For each accepted request it
// raises LoadingSceneEvent, loads the package's scenes one after the other (the first alone,
// replacing the loaded scenes; the rest beside it), visits every active custom scene loader
// of the loaded scenes in turn (its loadingText is shown, its OnSceneLoad runs to its end),
// starts the loaded map's influence grid, then runs the actions queued for the end of the load. No loading screen, base scene or
// clean-up of pools and effects yet. LoginBoot, beside it in the managers scene, asks for the
// login package once the device settings are applied.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "core/packaged_level.hpp"
#include "core/singleton.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "engine/scene.hpp"

namespace quelmark {

// A scene component the loader waits for after a level has loaded.
class ICustomSceneLoader {
public:
    virtual ~ICustomSceneLoader() = default;
    // Shown while the loader waits for this component.
    virtual std::string loadingText() const = 0;
    virtual engine::Routine OnSceneLoad() = 0;
};

class SceneLoadingManager : public SingletonMonoBehaviour<SceneLoadingManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Frontend.SceneLoadingManager";
    const char* typeName() const override { return "SceneLoadingManager"; }

    // Designer data: the address of the menu package.
    engine::AssetReference menuSceneAsset;
    // The menu package (loaded from menuSceneAsset when the manager is created).
    std::shared_ptr<PackagedLevel> menuScene;
    // Run once after the next load.
    std::vector<std::function<void()>> actionsToExecuteAfterSceneLoaded;
    // mapName of the package current when the latest accepted request arrived.
    std::string previousSceneName;
    // The package of the latest accepted request (only compared, never read after its start).
    const PackagedLevel* currentLevel() const { return currentLevel_; }
    // The status line of the loading screen (the custom loaders' texts).
    const std::string& loadingText() const { return loadingText_; }
    bool isLoading() const { return bool(loading_); }
    // Accepted requests so far (tests).
    int loadsStarted() const { return loadsStarted_; }

    LoadingSceneEvent loadingSceneEvent;

    void Awake() override;
    void OnDestroy() override;

    void LoadNewScenePackage(PackagedLevel* level);
    void LoadNewScenePackageWithActions(PackagedLevel* level, const std::vector<std::function<void()>>& actions);

protected:
    void OnSingletonEnabled() override;

private:
    void StartAssignScenePack(const PackagedLevel& level);
    engine::Routine LoadScenes(std::vector<std::string> scenes);
    engine::Routine WaitForCustomLoads();
    void ExecuteActionsAfterSceneLoaded();

    engine::RoutineHandle loading_;
    std::shared_ptr<engine::AsyncOperation> sceneLoad_;
    const PackagedLevel* currentLevel_ = nullptr;
    std::string currentMapName_;
    std::string loadingText_;
    int loadsStarted_ = 0;
};

// Asks for the login package once the device settings have been applied (once per component).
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

// Registers the package record, the loader and the boot component with the type registry.
void RegisterSceneLoadingTypes();

}  // namespace quelmark

#pragma once
// The one place where levels change after start-up. For each accepted level request the loader
// raises LoadingSceneEvent, shows the loading screen the package's loading type asks for,
// replaces the whole scene set by the small base scene (uncovering the screen, closing the
// waiting window, clearing effects, pools, ambience, the voice bank and loaded assets),
// prepares the package's effects, adds its scenes one by one, builds the bots' grid, refreshes
// the audio rooms, waits for every custom scene loader, unloads the base scene, runs the
// actions queued for the end of the load and hides the loading screen. A match that ends (or
// whose server drops) while it is being loaded from the menu sends the player back to the menu.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "core/packaged_level.hpp"
#include "core/scene_field.hpp"
#include "core/services/scene_loading_services.hpp"
#include "core/singleton.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/routine.hpp"
#include "engine/scene.hpp"
#include "engine/services.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "net/protocol/lobby_tags.hpp"

namespace quelmark::frontend {

class SceneLoadingManager : public SingletonMonoBehaviour<SceneLoadingManager>, public ISceneLoader {
public:
    static constexpr const char* kTypeName = "Quelmark.Frontend.SceneLoadingManager";
    const char* typeName() const override { return "SceneLoadingManager"; }
    static constexpr const char* kDefaultVersionLine =
        "VERSION 0.9.0EA121125  //  SOFT LAUNCH BUILD 72 (WORK IN PROGRESS - CONTENT SUBJECT TO CHANGE)";
    // The scene-file extension of base-scene asset paths.
    static constexpr const char* kSceneExtension = ".scene.json";

    SceneField baseScene;
    std::shared_ptr<PackagedLevel> menuScene;
    engine::AssetReference menuSceneAsset;
    float loadWaitTime = 1;
    bool allowShaderSwitch = false;
    engine::Ref<engine::GameObject> loadingScreenBare;
    engine::Ref<engine::GameObject> loadingScreenWithUI, loadingScreenBlackBackground, loadingScreenUIElements;
    engine::Ref<engine::Slider> LoadingsliderUI;
    engine::Ref<engine::Text> LoadingTextUI;
    engine::Ref<engine::Image> loadingUI;
    engine::Ref<engine::GameObject> loadingScreenWithUIT;
    engine::Ref<engine::Slider> LoadingsliderUIT;
    engine::Ref<engine::Image> backgroundImageUIT;
    engine::Ref<engine::Text> mapNameUIT, randomTipUIT;
    std::vector<std::string> tipsList;
    LoadingSceneEvent loadingSceneEvent;
    StartLoadingScenesEvent startLoadingSceneEvent;
    bool EnableDevNoticeNetworkFeed = false;
    engine::Ref<engine::Text> DevNoticeText;
    std::string DevNoticeVersionLine = kDefaultVersionLine;
    float DevNoticeUpdateIntervalSeconds = 5;
    std::vector<std::function<void()>> actionsToExecuteAfterSceneLoaded;
    std::string previousSceneName;

    const PackagedLevel* currentLevel() const { return currentLevel_; }
    bool isLoading() const { return isLoading_.running() || loadingMarked_; }

    void LoadNewScenePackage(PackagedLevel* level);
    void LoadNewScenePackageWithActions(PackagedLevel* level, const std::vector<std::function<void()>>& actions);
    void EmergencyLane();
    void EmergencyLaneReason(DisconnectionReason reason);
    // The developer notice's status line.
    std::string BuildDevNoticeStatusLine() const;

    // ---- ISceneLoader (served while this is the registered loader)
    PackagedLevel* menuPackage() override { return menuScene.get(); }
    bool loadingPackage() const override { return isLoading(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

protected:
    void OnSingletonEnabled() override;

private:
    // What a load needs of its package, taken when it starts (the package is only borrowed).
    struct Load {
        std::vector<SceneField> scenes;
        VideoClips vfx;
        std::vector<IdentityPtr> vfxIdentities;
        std::string mapName;
        engine::AssetReference mapBackground;
    };
    void StartAssignScenePack(PackagedLevel& level);
    engine::Routine LoadSupportingScenesDefault(Load load);
    engine::Routine LoadSupportingScenesBare(Load load);
    engine::Routine LoadSupportingScenesWithUI(Load load);
    engine::Routine LoadSupportingScenesWithUIText(Load load);
    engine::Routine LoadBaseScene();
    engine::Routine Prepare(Load load);
    // The scene loop; with a slider the progress line and bar of the LoadingUI screen (bar
    // 0) or the LoadingUIText bar (bar 1) are kept.
    engine::Routine LoadScenes(std::vector<SceneField> scenes, int bar);
    void AfterLoop(bool withText);
    engine::Routine UnLoadBaseScene();
    engine::Routine WaitForCustomLoads();
    void ExecuteActionsAfterSceneLoaded();
    engine::Routine FadeIn(engine::Ref<engine::GameObject> object);
    engine::Routine FadeOut(engine::Ref<engine::GameObject> object);
    engine::Routine FadeList(std::vector<engine::Ref<engine::GameObject>> objects, bool in);
    engine::Routine DevNotice();
    void MissingScreen();

    engine::RoutineHandle isLoading_;
    // A routine that ended early on a missing loading screen still counts as a running load.
    bool loadingMarked_ = false;
    engine::RoutineHandle devNotice_;
    PackagedLevel* currentLevel_ = nullptr;
    std::string currentMapName_;
    std::string devNoticeBase_;
    engine::ServiceToken service_;
};

// Registers the loader (and the package records it reads) with the type registry.
void RegisterSceneLoadingManagerType();

}  // namespace quelmark::frontend

#pragma once
// The scene-package loader over code-built scenes: a base scene, scenes "A", "B", "C", the
// four loading screens, short fades, and recorders for the bots' grid and the audio rooms.

#include <memory>
#include <string>
#include <vector>

#include "core/packaged_level.hpp"
#include "core/services/influence_grid_services.hpp"
#include "engine/scene.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "net/session/stormvale_network.hpp"
#include "engine/ui.hpp"
#include "engine/ui_controls.hpp"
#include "frontend/gui_controller_manager.hpp"
#include "frontend/scene_loading_manager.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_audio.hpp"

namespace loader_test {

struct CountingGrid : quelmark::IMapInfluenceGrid {
    int builds = 0;
    void StartLoadedMapInfluenceGrid() override { ++builds; }
};

struct CountingAudio : testsupport::RecordingAudioManager {
    int roomRefreshes = 0;
    void UpdateEnvironmentRoomList() override { ++roomRefreshes; }
};

class LoaderTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (const char* name : {"Base", "A", "B", "C", "Other"})
            engine::SceneManager::RegisterSceneBuilder(name, [](engine::Scene&) { return true; });
        audioToken = engine::RegisterService<quelmark::IAudioManager>(&audio);
        fades = quelmark::frontend::GUIControllerManager::instance();
        fades->fadeInCurve = engine::AnimationCurve::Linear(0, 0, 0.1f, 1);
        fades->fadeOutCurve = engine::AnimationCurve::Linear(0, 1, 0.1f, 0);
        engine::GameObject* go = engine::GameObject::Create("Loader");
        go->SetActive(false);
        loader = go->AddComponent<quelmark::frontend::SceneLoadingManager>();
        loader->baseScene = quelmark::SceneField("Base");
        loader->loadWaitTime = 0.2f;
        engine::GameObject* canvas = engine::GameObject::Create("LoadingCanvas");
        canvas->AddComponent<engine::Canvas>();
        // Under the loader, which lives across level loads.
        canvas->transform().SetParent(&go->transform(), false);
        auto layer = [&](const char* name) {
            engine::GameObject* o = engine::GameObject::Create(name);
            o->transform().SetParent(&canvas->transform(), false);
            o->AddComponent<engine::Image>();
            o->SetActive(false);
            return engine::Ref<engine::GameObject>(o);
        };
        loader->loadingScreenBare = layer("Bare");
        loader->loadingScreenBlackBackground = layer("BlackBackground");
        loader->loadingScreenWithUI = layer("WithUI");
        loader->loadingScreenUIElements = layer("UIElements");
        loader->loadingScreenWithUIT = layer("WithUIText");
        auto child = [](engine::GameObject* parent, const char* name) {
            engine::GameObject* o = engine::GameObject::Create(name);
            o->transform().SetParent(&parent->transform(), false);
            return o;
        };
        engine::GameObject* ui = loader->loadingScreenUIElements.get();
        loader->LoadingTextUI = engine::Ref<engine::Text>(child(ui, "Text")->AddComponent<engine::Text>());
        loader->LoadingsliderUI = engine::Ref<engine::Slider>(child(ui, "Slider")->AddComponent<engine::Slider>());
        loader->loadingUI = engine::Ref<engine::Image>(child(ui, "Spinner")->AddComponent<engine::Image>());
        engine::GameObject* uit = loader->loadingScreenWithUIT.get();
        loader->LoadingsliderUIT = engine::Ref<engine::Slider>(child(uit, "Slider")->AddComponent<engine::Slider>());
        loader->mapNameUIT = engine::Ref<engine::Text>(child(uit, "MapName")->AddComponent<engine::Text>());
        loader->randomTipUIT = engine::Ref<engine::Text>(child(uit, "Tip")->AddComponent<engine::Text>());
        loader->backgroundImageUIT = engine::Ref<engine::Image>(child(uit, "Background")->AddComponent<engine::Image>());
        menu = Package("Menu", {}, quelmark::LoadingType::Default);
        loader->menuScene = menu;
    }
    void Start() {
        loader->gameObject().SetActive(true);
        Frames(1);
    }
    void TearDown() override {
        for (const char* name : {"Base", "A", "B", "C", "Other"}) engine::SceneManager::UnregisterSceneBuilder(name);
        audioToken = {};
        EngineTest::TearDown();
    }
    static std::shared_ptr<quelmark::PackagedLevel> Package(const std::string& name, std::vector<std::string> scenes,
                                                            quelmark::LoadingType type) {
        auto p = std::make_shared<quelmark::PackagedLevel>();
        p->name = name;
        p->mapName = name + "Map";
        for (auto& s : scenes) p->scenesPack.emplace_back(s);
        p->loadingtypes = type;
        return p;
    }
    void Request(const std::shared_ptr<quelmark::PackagedLevel>& p) { quelmark::StartLoadingScenesEvent().Invoke(p.get()); }
    // Runs frames until the load is done (at most `limit`).
    void RunLoad(int limit = 600) {
        for (int i = 0; i < limit && loader->isLoading(); ++i) Frames(1);
    }

    quelmark::frontend::SceneLoadingManager* loader = nullptr;
    quelmark::frontend::GUIControllerManager* fades = nullptr;
    std::shared_ptr<quelmark::PackagedLevel> menu;
    CountingAudio audio;
    engine::ServiceToken audioToken;
};

}  // namespace loader_test

/*
 * Builds a complete scene loader in code so that tests can request packages and step through a
 * load frame by frame. SetUp registers empty scenes, installs the counting audio service and wires
 * the loading screens while the loader is still inactive. A test then adjusts what it needs, calls
 * Start to wake the loader, sends a package with Request and advances it with RunLoad. The fixture
 * is a template over its base, so the same setup works with or without a network world.
 */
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

// Only counts the calls. LoaderTestOn doesn't register it as a service, so a test that needs it
// has to do that itself.
struct CountingGrid : quelmark::IMapInfluenceGrid {
    int builds = 0;
    void StartLoadedMapInfluenceGrid() override { ++builds; }
};

// Everything but the room refresh keeps the behaviour of the recording base class.
struct CountingAudio : testsupport::RecordingAudioManager {
    int roomRefreshes = 0;
    void UpdateEnvironmentRoomList() override { ++roomRefreshes; }
};

// A new object under parent.
inline engine::GameObject* Child(engine::GameObject* parent, const char* name) {
    engine::GameObject* o = engine::GameObject::Create(name);
    o->transform().SetParent(&parent->transform(), false);
    return o;
}
template <class T>
engine::Ref<T> ChildWith(engine::GameObject* parent, const char* name) {
    // Only the component's reference is returned; the object that carries it stays reachable
    // through the component.
    return engine::Ref<T>(Child(parent, name)->AddComponent<T>());
}

// On any engine fixture (the plain one, or one with the network manager).
template <class Base>
class LoaderTestOn : public Base {
protected:
    using Base::Frames;
    using Base::log;
    void SetUp() override {
        Base::SetUp();
        // The builders add nothing and report success, so a load exercises the loader and not
        // scene content. The same names must be listed in TearDown.
        for (const char* name : {"Base", "A", "B", "C", "Other"})
            engine::SceneManager::RegisterSceneBuilder(name, [](engine::Scene&) { return true; });
        // The service refers to the audio member directly, so the token has to be released before
        // that member is destroyed.
        audioToken = engine::RegisterService<quelmark::IAudioManager>(&audio);
        fades = quelmark::frontend::GUIControllerManager::instance();
        // Fades last 0.1 s, about six frames, which keeps the loads short.
        fades->fadeInCurve = engine::AnimationCurve::Linear(0, 0, 0.1f, 1);
        fades->fadeOutCurve = engine::AnimationCurve::Linear(0, 1, 0.1f, 0);
        engine::GameObject* go = engine::GameObject::Create("Loader");
        // Switched off before the component is added, so the fields below are filled in before the
        // loader becomes active in Start.
        go->SetActive(false);
        loader = go->AddComponent<quelmark::frontend::SceneLoadingManager>();
        loader->baseScene = quelmark::SceneField("Base");
        loader->loadWaitTime = 0.2f;
        engine::GameObject* canvas = engine::GameObject::Create("LoadingCanvas");
        canvas->AddComponent<engine::Canvas>();
        // Under the loader, which lives across level loads.
        canvas->transform().SetParent(&go->transform(), false);
        // Makes one full loading screen, a hidden object with an image under the canvas. A screen
        // found active later was therefore turned on by the loader.
        auto layer = [&](const char* name) -> engine::Ref<engine::GameObject> {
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
        // The controls hang under their own screen, so they show and hide with it.
        engine::GameObject* ui = loader->loadingScreenUIElements.get();
        loader->LoadingTextUI = ChildWith<engine::Text>(ui, "Text");
        loader->LoadingsliderUI = ChildWith<engine::Slider>(ui, "Slider");
        loader->loadingUI = ChildWith<engine::Image>(ui, "Spinner");
        engine::GameObject* uit = loader->loadingScreenWithUIT.get();
        loader->LoadingsliderUIT = ChildWith<engine::Slider>(uit, "Slider");
        loader->mapNameUIT = ChildWith<engine::Text>(uit, "MapName");
        loader->randomTipUIT = ChildWith<engine::Text>(uit, "Tip");
        loader->backgroundImageUIT = ChildWith<engine::Image>(uit, "Background");
        // The menu package lists no scenes of its own.
        menu = Package("Menu", {}, quelmark::LoadingType::Default);
        loader->menuScene = menu;
    }
    void Start() {
        // Call it once a test has finished changing the loader's fields; the extra frame lets the
        // loader start up.
        loader->gameObject().SetActive(true);
        Frames(1);
    }
    void TearDown() override {
        for (const char* name : {"Base", "A", "B", "C", "Other"}) engine::SceneManager::UnregisterSceneBuilder(name);
        // Assigning an empty token ends the registration while audio still exists and before the
        // base tears the engine down.
        audioToken = {};
        Base::TearDown();
    }
    static std::shared_ptr<quelmark::PackagedLevel> Package(const std::string& name, std::vector<std::string> scenes,
                                                            quelmark::LoadingType type) {
        auto p = std::make_shared<quelmark::PackagedLevel>();
        p->name = name;
        // The map name differs from the package name ("A" gives "AMap"), so a test can tell which
        // of the two is displayed.
        p->mapName = name + "Map";
        for (auto& s : scenes) p->scenesPack.emplace_back(s);
        p->loadingtypes = type;
        return p;
    }
    // The event carries a raw pointer, so the caller must keep the package alive while it is being
    // loaded.
    void Request(const std::shared_ptr<quelmark::PackagedLevel>& p) { quelmark::StartLoadingScenesEvent().Invoke(p.get()); }
    // Runs frames until the load is done (at most `limit`).
    void RunLoad(int limit = 600) {
        // Returns at once if no load is running, and stops silently at the limit. A test that
        // depends on completion should check isLoading() afterwards.
        for (int i = 0; i < limit && loader->isLoading(); ++i) Frames(1);
    }

    quelmark::frontend::SceneLoadingManager* loader = nullptr;
    quelmark::frontend::GUIControllerManager* fades = nullptr;
    std::shared_ptr<quelmark::PackagedLevel> menu;
    // Declared before audioToken, so it is destroyed after it and the registration can't outlive
    // the object.
    CountingAudio audio;
    engine::ServiceToken audioToken;
};

using LoaderTest = LoaderTestOn<testing_support::EngineTest>;

}  // namespace loader_test

/*
 * Turns load requests into one routine at a time. Requests arrive through the two global events or
 * by direct call and end in Load, which refuses a null or duplicate level, stops a load under way
 * and starts LoadScenes. The running flag and current level decide what counts as a duplicate,
 * while the pending scene operation outlives a stopped routine so that the next one can wait for
 * it. Queued actions stay in a public list until the routine reaches its end.
 */
#pragma once
// A scene loader for the suites below the front end: it carries out StartLoadingScenesEvent
// and StartLoadingScenesWithActionsEvent by loading the package's scenes one after the other
// (the first alone, the rest beside it), refreshing the audio rooms, running every custom scene
// loader of the loaded scenes to its end, starting the loaded map's influence grid and then
// the queued actions. No loading screen, base scene or clean-up. Serves ISceneLoader while it
// lives. Only for tests (it includes core headers, so its users link core).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "core/login_boot.hpp"
#include "core/packaged_level.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/influence_grid_services.hpp"
#include "core/services/scene_loading_services.hpp"
#include "core/singleton.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/services.hpp"

namespace testing_support {

class LeastSceneLoader : public quelmark::SingletonMonoBehaviour<LeastSceneLoader>, public quelmark::ISceneLoader {
public:
    static constexpr const char* kTypeName = "Testing.LeastSceneLoader";
    const char* typeName() const override { return "LeastSceneLoader"; }

    std::shared_ptr<quelmark::PackagedLevel> menuScene;
    std::vector<std::function<void()>> actionsToExecuteAfterSceneLoaded;
    std::string previousSceneName;
    std::string loadingText;
    int loadsStarted = 0;
    bool isLoading() const { return running_; }

    quelmark::PackagedLevel* menuPackage() override { return menuScene.get(); }
    bool loadingPackage() const override { return isLoading(); }

    // Undoes OnSingletonEnabled: the service and both listeners refer to this object and must not
    // outlive it.
    void OnDestroy() override {
        SingletonMonoBehaviour<LeastSceneLoader>::OnDestroy();
        service_.Release();
        actionsToExecuteAfterSceneLoaded.clear();
        quelmark::StartLoadingScenesEvent::RemoveGlobalListener(Plain());
        quelmark::StartLoadingScenesWithActionsEvent::RemoveGlobalListener(WithActions());
    }

    void LoadWithActions(quelmark::PackagedLevel* level, const std::vector<std::function<void()>>& actions) {
        actionsToExecuteAfterSceneLoaded = actions;
        // The same conditions under which Load refuses, so a refused request leaves no actions
        // queued.
        if (!level || (isLoading() && level == current_)) actionsToExecuteAfterSceneLoaded.clear();
        Load(level);
    }
    // Does not touch the action list: when a plain load replaces one under way, the actions queued
    // earlier run after the new level.
    void Load(quelmark::PackagedLevel* level) {
        if (!level) {
            engine::Debug::LogError("Scene to load is null!");
            return;
        }
        if (isLoading() && level == current_) {
            engine::Debug::LogError("Tried to load same scene");
            return;
        }
        if (isLoading()) StopRoutine(loading_);
        std::vector<std::string> scenes;
        // The names are copied out, so the routine never reads the level while it waits over
        // frames.
        for (const quelmark::SceneField& s : level->GetScenes()) scenes.push_back(s.SceneName());
        ++loadsStarted;
        quelmark::LoadingSceneEvent().Invoke();
        // Set before the routine starts, because the routine clears it at its end; in the other
        // order, a load that finished without waiting would stay marked as running.
        running_ = true;
        loading_ = StartRoutine(LoadScenes(std::move(scenes)));
        // Must come before currentName_ is overwritten. Loading map A and then map B leaves A here
        // and B as the current name.
        previousSceneName = currentName_;
        current_ = level;
        currentName_ = level->mapName;
    }

protected:
    void OnSingletonEnabled() override {
        service_ = engine::RegisterService<quelmark::ISceneLoader>(this);
        quelmark::StartLoadingScenesEvent::AddGlobalListener(Plain());
        quelmark::StartLoadingScenesWithActionsEvent::AddGlobalListener(WithActions());
    }

private:
    // Adding and removing both build the delegate here, so the removal names the same object and
    // method as the registration.
    engine::Delegate<quelmark::PackagedLevel*> Plain() {
        return engine::Delegate<quelmark::PackagedLevel*>::Bind<&LeastSceneLoader::Load>(this);
    }
    engine::Delegate<quelmark::PackagedLevel*, std::vector<std::function<void()>>> WithActions() {
        return engine::Delegate<quelmark::PackagedLevel*, std::vector<std::function<void()>>>::Bind<
            &LeastSceneLoader::LoadWithActions>(this);
    }
    engine::Routine LoadScenes(std::vector<std::string> scenes) {
        while (sceneLoad_ && !sceneLoad_->isDone()) co_await engine::NextFrame{};
        for (size_t i = 0; i < scenes.size(); ++i) {
            // An unknown scene is logged and skipped, and the rest of the package still loads.
            if (scenes[i].empty() || !engine::SceneManager::CanLoad(scenes[i])) {
                engine::Debug::LogErrorf("(LeastSceneLoader) No scene named '{}'", scenes[i]);
                continue;
            }
            // The mode goes by list position: of three scenes, index 0 replaces what is loaded,
            // and 1 and 2 are added to it.
            auto op = engine::SceneManager::LoadSceneAsync(
                scenes[i], i == 0 ? engine::LoadSceneMode::Single : engine::LoadSceneMode::Additive);
            sceneLoad_ = op;
            while (op && !op->isDone()) co_await engine::NextFrame{};
        }
        quelmark::AudioManager::UpdateEnvironmentRoomList();
        // Held as references because the loop below waits over frames, and one loader may destroy
        // another's component meanwhile.
        std::vector<engine::Ref<engine::Component>> found;
        for (engine::Component* c : engine::FindObjectsOfType<engine::Component>())
            if (dynamic_cast<quelmark::ICustomSceneLoader*>(c)) found.emplace_back(c);
        for (const engine::Ref<engine::Component>& ref : found) {
            engine::Component* c = ref.get();
            if (!c) continue;
            auto* custom = dynamic_cast<quelmark::ICustomSceneLoader*>(c);
            loadingText = custom->loadingText();
            // Runs on the loader's own component, and the wait below lets the next loader start
            // only when this one has ended.
            engine::RoutineHandle h = c->StartRoutine(custom->OnSceneLoad());
            while (h.running()) co_await engine::NextFrame{};
        }
        // Cleared before the actions run, so an action may request a level, even this one, without
        // being refused as a duplicate or stopping the routine it runs in.
        running_ = false;
        quelmark::StartLoadedMapInfluenceGrid();
        quelmark::RunActionsAfterSceneLoaded(actionsToExecuteAfterSceneLoaded);
    }

    engine::RoutineHandle loading_;
    bool running_ = false;
    std::shared_ptr<engine::AsyncOperation> sceneLoad_;
    // Only compared with later requests, never dereferenced, so it does not keep the level alive.
    const quelmark::PackagedLevel* current_ = nullptr;
    std::string currentName_;
    engine::ServiceToken service_;
};

}  // namespace testing_support

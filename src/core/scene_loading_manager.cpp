/*
 * Loads packages of scenes one at a time and starts the login package at boot. A request arrives
 * by event, is checked, and becomes a routine that loads the scenes in order, waits for custom
 * loaders and then runs the requester's actions. A different package replaces a load in progress,
 * while the same one is refused. loading_ holds the current routine, and sceneLoad_ keeps the
 * scene operation so that a replacing routine can wait for it.
 */
#include "core/scene_loading_manager.hpp"

#include <exception>

#include "core/dynamic_settings.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/influence_grid_services.hpp"
#include "core/services/windows.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/scene.hpp"

namespace quelmark {

namespace {
// Registers the types first, so that a package can be read however early this is called. The
// caller must keep the returned pointer for as long as the package is in use.
std::shared_ptr<PackagedLevel> LoadPackage(const engine::AssetReference& ref) {
    if (ref.empty()) return nullptr;
    RegisterSceneLoadingTypes();
    return engine::LoadAssetNow<PackagedLevel>(ref.address);
}

// Adding and removing both build the listener here, so the two always use the same binding.
engine::Delegate<PackagedLevel*> PlainListener(SceneLoadingManager* m) {
    return engine::Delegate<PackagedLevel*>::Bind<&SceneLoadingManager::LoadNewScenePackage>(m);
}
engine::Delegate<PackagedLevel*, std::vector<std::function<void()>>> ActionsListener(SceneLoadingManager* m) {
    return engine::Delegate<PackagedLevel*, std::vector<std::function<void()>>>::Bind<
        &SceneLoadingManager::LoadNewScenePackageWithActions>(m);
}
}  // namespace

void SceneLoadingManager::Awake() {
    // A menu package that is already set is kept.
    if (!menuScene) menuScene = LoadPackage(menuSceneAsset);
}

void SceneLoadingManager::OnSingletonEnabled() {
    StartLoadingScenesEvent::AddGlobalListener(PlainListener(this));
    StartLoadingScenesWithActionsEvent::AddGlobalListener(ActionsListener(this));
}

void SceneLoadingManager::OnDestroy() {
    SingletonMonoBehaviour<SceneLoadingManager>::OnDestroy();
    actionsToExecuteAfterSceneLoaded.clear();
    // The listeners are bound to this object, so they must go before it does.
    StartLoadingScenesEvent::RemoveGlobalListener(PlainListener(this));
    StartLoadingScenesWithActionsEvent::RemoveGlobalListener(ActionsListener(this));
}

void SceneLoadingManager::LoadNewScenePackageWithActions(PackagedLevel* level,
                                                         const std::vector<std::function<void()>>& actions) {
    // The new list replaces the old one, so actions of an overridden load do not run after the new
    // load.
    actionsToExecuteAfterSceneLoaded = actions;
    // Clears the list for the two requests that LoadNewScenePackage refuses. The test must come
    // before that call, which changes currentLevel_.
    if (!level || (isLoading() && level == currentLevel_)) actionsToExecuteAfterSceneLoaded.clear();
    LoadNewScenePackage(level);
}

void SceneLoadingManager::LoadNewScenePackage(PackagedLevel* level) {
    if (!level) {
        engine::Debug::LogError("Scene to load is null!");
        return;
    }
    // Once a load is over, the same package may be requested again; it is refused only while it is
    // still loading.
    if (!isLoading()) {
        StartAssignScenePack(*level);
        engine::Debug::Log("LOADING SCENE");
    } else if (level != currentLevel_) {
        StopRoutine(loading_);
        // Emptied before the new start, because an invalid package returns early and would leave
        // the handle of the stopped routine behind.
        loading_ = {};
        StartAssignScenePack(*level);
        engine::Debug::LogWarning("Overriding the current scene that is being loaded with a new one");
    } else {
        engine::Debug::LogError("Tried to load same scene");
        return;
    }
    // Copied before currentMapName_ is overwritten: going from map A to map B leaves A here.
    previousSceneName = currentMapName_;
    currentLevel_ = level;
    currentMapName_ = level->mapName;
}

void SceneLoadingManager::StartAssignScenePack(const PackagedLevel& level) {
    engine::Debug::Log("Loading scene package " + level.name);
    std::string reason;
    // An invalid package stops here, before the event is raised or a routine started, and the
    // player sees the reason in a window.
    if (!level.IsValid(reason)) {
        engine::Debug::LogErrorf("{} isnt setup properly: {}", level.name, reason);
        if (SimpleModalWindow* w = WindowManager::SetupWindow<SimpleModalWindow>(true, true))
            w->SetDescription(reason)->SetTitle("Scene Loading failed")->Show(false);
        return;
    }
    ++loadsStarted_;
    loadingSceneEvent.Invoke();
    // The scene list is taken now: the package is only borrowed from its requester.
    std::vector<std::string> scenes;
    for (const SceneField& s : level.GetScenes()) scenes.push_back(s.SceneName());
    loading_ = StartRoutine(LoadScenes(std::move(scenes)));
}

// The list is taken by value so that the routine owns it across its waits; a reference could
// outlive the caller's list.
engine::Routine SceneLoadingManager::LoadScenes(std::vector<std::string> scenes) {
    // A scene still arriving for a load that was overridden lands first.
    while (sceneLoad_ && !sceneLoad_->isDone()) co_await engine::NextFrame{};
    for (size_t i = 0; i < scenes.size(); ++i) {
        const std::string& name = scenes[i];
        if (name.empty() || !engine::SceneManager::CanLoad(name)) {
            engine::Debug::LogErrorf("(SceneLoadingManager) No scene named '{}'", name);
            continue;
        }
        // The first scene replaces what is loaded and the later ones are added to it, each
        // finished before the next begins. A scene that cannot be loaded is logged and the rest
        // continue.
        auto op = engine::SceneManager::LoadSceneAsync(
            name, i == 0 ? engine::LoadSceneMode::Single : engine::LoadSceneMode::Additive);
        // Kept in a member because it outlives this routine: if the routine is stopped, the next
        // one waits for this operation first.
        sceneLoad_ = op;
        while (op && !op->isDone()) co_await engine::NextFrame{};
        if (op && op->failed()) engine::Debug::LogErrorf("(SceneLoadingManager) The scene '{}' failed to load", name);
    }
    // The audio rooms of the new scenes.
    AudioManager::UpdateEnvironmentRoomList();
    co_await WaitForCustomLoads();
    // Cleared before the actions run, since an action may start another load, and clearing
    // afterwards would wipe the new handle.
    loading_ = {};
    StartLoadedMapInfluenceGrid();
    ExecuteActionsAfterSceneLoaded();
}

engine::Routine SceneLoadingManager::WaitForCustomLoads() {
    // Held by handle: a loader may go away while an earlier one runs.
    std::vector<engine::Ref<engine::Component>> found;
    for (engine::Component* c : engine::FindObjectsOfType<engine::Component>())
        if (dynamic_cast<ICustomSceneLoader*>(c)) found.emplace_back(c);
    // Loaders run one after another, and loadingText_ shows the text of the current one.
    for (const engine::Ref<engine::Component>& ref : found) {
        engine::Component* c = ref.get();
        if (!c) continue;
        auto* loader = dynamic_cast<ICustomSceneLoader*>(c);
        loadingText_ = loader->loadingText();
        // Run on the loader itself, so that its routine ends with it.
        engine::RoutineHandle h = c->StartRoutine(loader->OnSceneLoad());
        while (h.running()) co_await engine::NextFrame{};
    }
}

void SceneLoadingManager::ExecuteActionsAfterSceneLoaded() {
    // Moved out first, so that an action requesting another load can store new actions without
    // disturbing this loop. The clear is needed because a moved-from vector has no guaranteed
    // content.
    std::vector<std::function<void()>> actions = std::move(actionsToExecuteAfterSceneLoaded);
    actionsToExecuteAfterSceneLoaded.clear();
    for (const auto& action : actions) {
        if (!action) continue;
        // Caught per action, so that one failure does not keep the later actions from running.
        try {
            action();
        } catch (const std::exception& e) {
            engine::Debug::LogErrorf("Custom action after scene loaded failed!\n{}", e.what());
        } catch (...) {
            engine::Debug::LogError("Custom action after scene loaded failed!\nunknown exception");
        }
    }
}

// ---------------------------------------------------------------- boot

void LoginBoot::Awake() {
    DeviceSettingsAppliedEvent::AddGlobalListener(
        engine::Delegate<>::Bind<&LoginBoot::OnDeviceSettingsApplied>(this));
}

void LoginBoot::OnDestroy() {
    DeviceSettingsAppliedEvent::RemoveGlobalListener(
        engine::Delegate<>::Bind<&LoginBoot::OnDeviceSettingsApplied>(this));
}

void LoginBoot::OnDeviceSettingsApplied() {
    // Only the first event counts. The flag is set before loading, so a missing package is not
    // tried again.
    if (requested_) return;
    requested_ = true;
    package_ = LoadPackage(loginPackage);
    if (!package_) {
        engine::Debug::LogError("(LoginBoot) No login package to load");
        return;
    }
    // Called for its effect alone: the manager must be listening before the event below is raised.
    SceneLoadingManager::instance();
    startLoadingScenesEvent_.Invoke(package_.get());
}

}  // namespace quelmark

using QmPackagedLevel = quelmark::PackagedLevel;
QM_REFLECT(QmPackagedLevel) {
    using P = quelmark::PackagedLevel;
    engine::reflect::Type<P>("PackagedLevel")
        .Field("name", &P::name)
        .Field("scenesPack", &P::scenesPack)
        .Field("loadingtypes", &P::loadingtypes)
        .Field("mapName", &P::mapName)
        .Field("mapBackground", &P::mapBackground);
}
using QmSceneLoadingManager = quelmark::SceneLoadingManager;
QM_REFLECT(QmSceneLoadingManager) {
    using M = quelmark::SceneLoadingManager;
    // The name "menuScene" maps to the asset reference, from which Awake loads the package.
    engine::reflect::Type<M>("SceneLoadingManager")
        .Base<engine::Component>()
        .Field("destroyable", &M::destroyable)
        .Field("menuScene", &M::menuSceneAsset);
}
using QmLoginBoot = quelmark::LoginBoot;
QM_REFLECT(QmLoginBoot) {
    engine::reflect::Type<quelmark::LoginBoot>("LoginBoot")
        .Base<engine::Component>()
        .Field("loginPackage", &quelmark::LoginBoot::loginPackage);
}

QM_REFLECT_DECLARE(QmSceneField);

namespace quelmark {
// LoadPackage calls this for every non-empty reference, so it must tolerate repeated calls.
void RegisterSceneLoadingTypes() {
    QmReflect_QmSceneField();
    QmReflect_QmPackagedLevel();
    QmReflect_QmSceneLoadingManager();
    QmReflect_QmLoginBoot();
}
}  // namespace quelmark

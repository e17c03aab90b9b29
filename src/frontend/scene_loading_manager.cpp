/*
 * Turns level requests into one coroutine per load and carries the game from one set of scenes to
 * the next through a small base scene. Requests come by direct call or through the global events
 * joined in Start, pass LoadNewScenePackage and StartAssignScenePack, and end in one of four
 * routines that share their middle steps and differ in the screen they show. isLoading_ and
 * loadingMarked_ together say whether a load is running, which decides if a request starts,
 * overrides or is refused. Queued actions wait until UnLoadBaseScene has cleared both.
 */
#include "frontend/scene_loading_manager.hpp"

#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "core/asset_load_helpers.hpp"
#include "core/login_boot.hpp"
#include "core/pooling.hpp"
#include "core/save_load_manager.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/influence_grid_services.hpp"
#include "core/services/match_found_listener.hpp"
#include "core/vfx_manager.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "frontend/gui_controller_manager.hpp"
#include "frontend/network_state_names.hpp"
#include "frontend/window_manager.hpp"
#include "hud/screens/spectating_manager.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::frontend {

namespace {
// Start and OnDestroy build their delegates through these four helpers, so the delegate taken off
// names the same method and object as the one added.
engine::Delegate<PackagedLevel*> PlainListener(SceneLoadingManager* m) {
    return engine::Delegate<PackagedLevel*>::Bind<&SceneLoadingManager::LoadNewScenePackage>(m);
}
engine::Delegate<PackagedLevel*, std::vector<std::function<void()>>> ActionsListener(SceneLoadingManager* m) {
    return engine::Delegate<PackagedLevel*, std::vector<std::function<void()>>>::Bind<
        &SceneLoadingManager::LoadNewScenePackageWithActions>(m);
}
engine::Delegate<> EndedListener(SceneLoadingManager* m) {
    return engine::Delegate<>::Bind<&SceneLoadingManager::EmergencyLane>(m);
}
engine::Delegate<DisconnectionReason> DisconnectListener(SceneLoadingManager* m) {
    return engine::Delegate<DisconnectionReason>::Bind<&SceneLoadingManager::EmergencyLaneReason>(m);
}

// A reference that yields no widget is passed over, so a screen that lacks one of its texts can
// still be used.
void SetText(const engine::Ref<engine::Text>& widget, const std::string& text) {
    if (engine::Text* t = widget.get()) t->text = text;
}
// Setting without notifying keeps a bar moved from code from firing the slider's change listeners.
void SetSlider(const engine::Ref<engine::Slider>& slider, float value) {
    if (engine::Slider* s = slider.get()) s->SetValueWithoutNotify(value);
}
bool ActiveInHierarchy(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }


// The message window the loader opens by its class name (the window lives in the menus).
void OpenModal(const std::string& title, const std::string& description, std::function<void()> confirm,
               const std::string& confirmText, bool cache) {
    auto* w = WindowManager::SetupWindowNamed<WindowEntity<SimpleModalWindowInfo>>("SimpleModalWindow", cache, cache);
    // Without a window the message is dropped together with its confirm action, so callers cannot
    // count on the action being run.
    if (!w) return;
    SimpleModalWindowInfo info;
    info.title = title;
    info.description = description;
    info.confirmCallback = std::move(confirm);
    info.confirmButtonText = confirmText;
    w->UsePopupInfo(info);
    w->Show(false);
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void SceneLoadingManager::Awake() {
    RegisterSceneLoadingTypes();
    // A menu package assigned beforehand wins; otherwise the reference is resolved here, after the
    // types are registered. If neither yields a package, menuScene stays null and EmergencyLane
    // does nothing.
    if (!menuScene && !menuSceneAsset.empty()) menuScene = engine::LoadAssetNow<PackagedLevel>(menuSceneAsset.address);
}

void SceneLoadingManager::Start() {
    StormvaleNetwork::gameServerDisconnect().AddGlobalListener(DisconnectListener(this));
    MatchEndedEvent::AddGlobalListener(EndedListener(this));
    // A missing record and the text "{}" both count as nothing saved and leave allowShaderSwitch
    // as it is. Only a boolean changes it: {"shaderState":true} sets it, while {"shaderState":1}
    // is logged and ignored.
    const std::string saved = SaveLoadManager::LoadStatic("ALLOWSHADERSWITCH").value_or(std::string());
    if (!saved.empty() && saved != "{}") {
        // parse throws on malformed text. Catching it here lets Start go on to the listeners
        // below, without which level requests sent as events would not arrive.
        try {
            auto j = nlohmann::json::parse(saved);
            if (j.is_object() && j.contains("shaderState") && j["shaderState"].is_boolean())
                allowShaderSwitch = j["shaderState"].get<bool>();
            else
                engine::Debug::LogError("(SceneLoadingManager) The saved ALLOWSHADERSWITCH record has no shaderState");
        } catch (const std::exception& e) {
            engine::Debug::LogErrorf("(SceneLoadingManager) The saved ALLOWSHADERSWITCH record is damaged: {}", e.what());
        }
    }
    if (baseScene.SceneName().empty()) engine::Debug::LogError("You are missing a the base Scene!");
    StartLoadingScenesEvent::AddGlobalListener(PlainListener(this));
    StartLoadingScenesWithActionsEvent::AddGlobalListener(ActionsListener(this));
    if (EnableDevNoticeNetworkFeed) {
        if (!DevNoticeText) {
            engine::Debug::LogError("(SceneLoadingManager - Start) DevNoticeText is null");
        } else {
            // The base text is kept apart because DevNotice rewrites the whole widget on each
            // pass. An empty version line falls back to the text the widget already holds.
            devNoticeBase_ = DevNoticeVersionLine.empty() ? DevNoticeText->text : DevNoticeVersionLine;
            DevNoticeText->text = devNoticeBase_;
            devNotice_ = StartRoutine(DevNotice());
        }
    }
}

void SceneLoadingManager::OnSingletonEnabled() {
    // A registration that is still held is kept, so enabling the object again does not register it
    // twice.
    if (!service_.registered()) service_ = engine::RegisterService<ISceneLoader>(this);
}

// Undoes what Start and OnSingletonEnabled set up. The delegates are bound to this object's plain
// pointer, so a listener left behind would be called on a destroyed object. Any listener added in
// Start needs its counterpart here.
void SceneLoadingManager::OnDestroy() {
    SingletonMonoBehaviour<SceneLoadingManager>::OnDestroy();
    service_.Release();
    actionsToExecuteAfterSceneLoaded.clear();
    StormvaleNetwork::gameServerDisconnect().RemoveGlobalListener(DisconnectListener(this));
    MatchEndedEvent::RemoveGlobalListener(EndedListener(this));
    StartLoadingScenesEvent::RemoveGlobalListener(PlainListener(this));
    StartLoadingScenesWithActionsEvent::RemoveGlobalListener(ActionsListener(this));
    if (devNotice_.running()) StopRoutine(devNotice_);
}

void SceneLoadingManager::Update() {
    // The spinner turns by 5 degrees plus the frame's duration every frame.
    if (ActiveInHierarchy(loadingScreenWithUI))
        if (engine::Image* spinner = loadingUI.get())
            spinner->gameObject().transform().Rotate({0, 0, 5.0f + engine::Time::deltaTime()});
}

// ---------------------------------------------------------------- requests

void SceneLoadingManager::LoadNewScenePackageWithActions(PackagedLevel* level,
                                                         const std::vector<std::function<void()>>& actions) {
    // The new list replaces the old one and is stored before the level starts, so the routine
    // finds it at its end. Each refusal below empties it, so the actions of a refused request
    // cannot run after some later load.
    actionsToExecuteAfterSceneLoaded = actions;
    if (!level) {
        engine::Debug::LogError("Scene to load is null!");
        actionsToExecuteAfterSceneLoaded.clear();
        return;
    }
    // LoadNewScenePackage makes the same test, but it returns nothing, so the refusal has to be
    // recognised here for the list to be emptied.
    if (isLoading() && level == currentLevel_) {
        engine::Debug::LogError("Tried to load same scene");
        actionsToExecuteAfterSceneLoaded.clear();
        return;
    }
    LoadNewScenePackage(level);
}

// With no load running, any level starts, even the current one again. During a load, a different
// level takes over and the same level is refused. The queued actions are left alone, which
// EmergencyLane relies on.
void SceneLoadingManager::LoadNewScenePackage(PackagedLevel* level) {
    if (!level) {
        engine::Debug::LogError("Scene to load is null!");
        return;
    }
    if (!isLoading()) {
        StartAssignScenePack(*level);
        engine::Debug::Log("LOADING SCENE");
    } else if (level != currentLevel_) {
        // The old routine may already have ended, with only loadingMarked_ keeping the load alive,
        // hence the running() test. Both signs of a load are cleared before the new one starts.
        if (isLoading_.running()) StopRoutine(isLoading_);
        isLoading_ = {};
        loadingMarked_ = false;
        StartAssignScenePack(*level);
        engine::Debug::LogWarning("Overriding the current scene that is being loaded with a new one");
    } else {
        engine::Debug::LogError("Tried to load same scene");
        return;
    }
    // The old name comes from the stored copy, because the package behind currentLevel_ is only
    // borrowed; the old pointer is merely tested for null. Going from "Menu" to "Arena" leaves
    // "Menu" in previousSceneName, the value EmergencyLane compares.
    previousSceneName = currentLevel_ ? currentMapName_ : std::string();
    currentLevel_ = level;
    currentMapName_ = level->mapName;
}

void SceneLoadingManager::StartAssignScenePack(PackagedLevel& level) {
    engine::Debug::Log(level.name);
    std::string reason;
    // An invalid package stops here, before the loading event is raised and before any scene is
    // touched. The player sees the reason that IsValid filled in.
    if (!level.IsValid(reason)) {
        engine::Debug::LogErrorf("{} isnt setup properly: {}", level.name, reason);
        OpenModal(
            "Scene Loading failed", reason,
            [] {
                // This runs when the player confirms, which may be much later, so the network
                // object is looked up again instead of being captured.
                if (!StormvaleNetwork::hasInstance()) return;
                StormvaleNetwork::instance()->LeaveCustomMatch(false);
                StormvaleNetwork::LeaveMatch(false, false);
            },
            "Close", true);
        if (IMatchFoundListener* listener = MatchFoundListener()) listener->StopIgnoringMatchCallbacks();
        return;
    }
    loadingSceneEvent.Invoke();
    // Everything the routine needs is copied out of the package here. The routines take the copy
    // by value because this local is gone by the time they resume in a later frame.
    Load load{level.GetScenes(), level.GetVFX(), level.GetVFXIdentities(), level.mapName, level.mapBackground};
    // Cleared before the routine starts, because a routine that finds its screen missing sets it
    // through MissingScreen.
    loadingMarked_ = false;
    switch (level.loadingtypes) {
        case LoadingType::Default: isLoading_ = StartRoutine(LoadSupportingScenesDefault(std::move(load))); break;
        case LoadingType::loadingBare: isLoading_ = StartRoutine(LoadSupportingScenesBare(std::move(load))); break;
        case LoadingType::LoadingUI: isLoading_ = StartRoutine(LoadSupportingScenesWithUI(std::move(load))); break;
        case LoadingType::LoadingUIText:
            isLoading_ = StartRoutine(LoadSupportingScenesWithUIText(std::move(load)));
            break;
        default: break;
    }
}

// ---------------------------------------------------------------- common steps

engine::Routine SceneLoadingManager::FadeIn(engine::Ref<engine::GameObject> object) {
    // The flag is shared by the routine and the callback. A newer request can stop the load in
    // mid-fade, and the callback may still write to the flag after the routine's own variables are
    // gone.
    auto done = std::make_shared<bool>(false);
    GUIControllerManager::FadeInStatic(object.get(), [done] { *done = true; }, nullptr, 1.0f);
    engine::WaitUntil finished{[done] { return *done; }};
    co_await finished;
}

engine::Routine SceneLoadingManager::FadeOut(engine::Ref<engine::GameObject> object) {
    auto done = std::make_shared<bool>(false);
    GUIControllerManager::FadeOutStatic(object.get(), [done] { *done = true; }, nullptr, 1.0f);
    engine::WaitUntil finished{[done] { return *done; }};
    co_await finished;
}

// Starts all fades together and then waits once, so the layers take as long as the slowest fade,
// not the sum. The shared count rises by one per finished fade, and an empty list passes at once
// since 0 >= 0.
engine::Routine SceneLoadingManager::FadeList(std::vector<engine::Ref<engine::GameObject>> objects, bool in) {
    auto count = std::make_shared<size_t>(0);
    for (const auto& o : objects) {
        if (in)
            GUIControllerManager::FadeInStatic(o.get(), [count] { ++*count; }, nullptr, 1.0f);
        else
            GUIControllerManager::FadeOutStatic(o.get(), [count] { ++*count; }, nullptr, 1.0f);
    }
    const size_t n = objects.size();
    engine::WaitUntil all{[count, n] { return *count >= n; }};
    co_await all;
}

engine::Routine SceneLoadingManager::LoadBaseScene() {
    {
        auto done = std::make_shared<bool>(false);
        // Without a fade controller nothing would set the flag and the wait below would never end,
        // so it is set by hand.
        if (GUIControllerManager* fades = GUIControllerManager::instance())
            fades->FadeOut([done] { *done = true; }, nullptr, 1.0f);
        else
            *done = true;
        engine::WaitUntil uncovered{[done] { return *done; }};
        co_await uncovered;
    }
    WindowManager::CloseWindow("WaitingWindowEntity");
    if (VFXManager::hasInstance()) VFXManager::instance()->ClearVFX();
    PoolingManager::EmptyPool();
    AudioManager::StopAmbience();
    VoiceLineManager::ClearAudioBank();
    co_await AddressableExtensions::ReleaseAllAsyncOperationHandles();
    // The spectating overlay's clean-up runs before its scene goes.
    if (hud::SpectatingManager* spectating = hud::SpectatingManager::instance()) spectating->ForceDestroy();
    const std::string path = "Assets/" + baseScene.SceneName() + kSceneExtension;
    engine::Debug::Log(path);
    // Single mode replaces the whole set of open scenes, so the clean-up above has to come first,
    // while the old level's objects still exist. The base scene then holds the place until
    // UnLoadBaseScene removes it.
    auto op = engine::SceneManager::LoadSceneAsync(baseScene.SceneName(), engine::LoadSceneMode::Single);
    // A null operation counts as finished; otherwise a load that could not start would hang here.
    engine::WaitUntil loaded{[op] { return !op || op->isDone(); }};
    co_await loaded;
}

// The two batches are prepared one after the other, before any of the level's scenes is added.
// Without an effects manager the step is skipped and the load goes on.
engine::Routine SceneLoadingManager::Prepare(Load load) {
    if (VFXManager* vfx = VFXManager::instance()) {
        co_await vfx->PreloadVideoPlayers(load.vfx);
        co_await vfx->PreloadAnimators(load.vfxIdentities);
    }
}

// Scenes are added strictly one after another. One that is unnamed, unknown or fails to load is
// logged and passed over, so the load still reaches its end. Routines without a bar pass -1.
engine::Routine SceneLoadingManager::LoadScenes(std::vector<SceneField> scenes, int bar) {
    int counter = 0;
    const int count = static_cast<int>(scenes.size());
    if (bar == 0) SetSlider(LoadingsliderUI, 0);
    for (int i = 0; i < count; ++i) {
        const std::string& name = scenes[size_t(i)].SceneName();
        ++counter;
        if (name.empty() || !engine::SceneManager::CanLoad(name)) {
            engine::Debug::LogErrorf("(SceneLoadingManager) No scene named '{}'", name);
            continue;
        }
        auto op = engine::SceneManager::LoadSceneAsync(name, engine::LoadSceneMode::Additive);
        while (op && !op->isDone()) {
            if (bar == 0) {
                // The current scene is counted as done already: with 4 scenes the first shows 25%,
                // and the last shows 100% with the waiting text while it is still loading. For the
                // last scene the division gives exactly 1, so the exact comparison below holds.
                const float part = float(counter) / float(count);
                SetSlider(LoadingsliderUI, part);
                const int percent = static_cast<int>(part * 100.0f);
                SetText(LoadingTextUI, part * 100.0f == 100.0f
                                           ? std::string("LOADING 100% (WAITING FOR ALL CONNECTIONS)")
                                           : fmt::format("LOADING Scene: {} at {}%", name, percent));
            } else if (bar == 1) {
                // This bar also follows the progress inside a scene: the second of 4 scenes, half
                // loaded, gives (1 + 0.5) / 4 = 0.375.
                SetSlider(LoadingsliderUIT, (float(i) + op->progress()) / float(count));
            }
            co_await engine::NextFrame{};
        }
        if (op && op->failed()) engine::Debug::LogErrorf("(SceneLoadingManager) The scene '{}' failed to load", name);
    }
    // The loop stops drawing once an operation is done, and skipped scenes draw nothing, so the
    // bar is brought to its end here.
    if (bar == 1 && count > 0) SetSlider(LoadingsliderUIT, 1);
}

// Runs between the scene loop and the removal of the base scene. The grid and its line of text
// depend on a registered grid service; the room list is refreshed either way.
void SceneLoadingManager::AfterLoop(bool withText) {
    if (engine::GetService<IMapInfluenceGrid>()) {
        if (withText) SetText(LoadingTextUI, "Generating Tactical AI GRID");
        StartLoadedMapInfluenceGrid();
    }
    AudioManager::UpdateEnvironmentRoomList();
}

engine::Routine SceneLoadingManager::WaitForCustomLoads() {
    std::vector<engine::Ref<engine::Component>> found;
    // The search goes over all components and picks the loaders by cast. References are kept
    // instead of plain pointers because the loaders run over many frames.
    for (engine::Component* c : engine::FindObjectsOfType<engine::Component>())
        if (dynamic_cast<ICustomSceneLoader*>(c)) found.emplace_back(c);
    for (const auto& ref : found) {
        engine::Component* c = ref.get();
        // A component found at the start may have been destroyed while an earlier loader ran, so
        // it is checked again at its turn.
        if (!c) continue;
        auto* loader = dynamic_cast<ICustomSceneLoader*>(c);
        SetText(LoadingTextUI, loader->loadingText());
        // The routine is started on the loader's own component, and its handle is awaited before
        // the next loader begins, so they run one at a time.
        engine::RoutineHandle h = c->StartRoutine(loader->OnSceneLoad());
        engine::WaitWhile running{[h] { return h.running(); }};
        co_await running;
    }
}

engine::Routine SceneLoadingManager::UnLoadBaseScene() {
    co_await WaitForCustomLoads();
    if (!baseScene.SceneName().empty() && engine::SceneManager::GetSceneByName(baseScene.SceneName())) {
        auto op = engine::SceneManager::UnloadSceneAsync(baseScene.SceneName());
        engine::WaitUntil unloaded{[op] { return !op || op->isDone(); }};
        co_await unloaded;
    }
    // Both signs are cleared before the actions run, so an action that asks for a level starts a
    // new load; otherwise it would count as an override, or be refused if it named the same level.
    // The screen's closing fade therefore runs when isLoading() is already false.
    isLoading_ = {};
    loadingMarked_ = false;
    ExecuteActionsAfterSceneLoaded();
}

void SceneLoadingManager::ExecuteActionsAfterSceneLoaded() {
    RunActionsAfterSceneLoaded(actionsToExecuteAfterSceneLoaded);
}

// The mark holds until a request for a different level clears it; meanwhile the same level is
// refused as already loading.
void SceneLoadingManager::MissingScreen() {
    engine::Debug::LogError("Error: No Loading UI attached on " + gameObject().GetName());
    // Nothing loads, but the load still counts as running.
    loadingMarked_ = true;
}

// ---------------------------------------------------------------- the four routines

engine::Routine SceneLoadingManager::LoadSupportingScenesDefault(Load load) {
    // Brings up no loading screen of its own and adds no loadWaitTime; only the bare screen is
    // faded out at the end.
    co_await LoadBaseScene();
    co_await Prepare(load);
    co_await LoadScenes(load.scenes, -1);
    AfterLoop(false);
    co_await UnLoadBaseScene();
    co_await FadeOut(loadingScreenBare);
}

// The screen is checked before anything is unloaded, so a missing one leaves the old scenes in
// place. loadWaitTime is spent twice, after the fade-in and before the fade-out: its default of 1
// adds 2 seconds.
engine::Routine SceneLoadingManager::LoadSupportingScenesBare(Load load) {
    if (!loadingScreenBare) {
        MissingScreen();
        co_return;
    }
    co_await FadeIn(loadingScreenBare);
    co_await engine::WaitSeconds{loadWaitTime};
    co_await LoadBaseScene();
    co_await Prepare(load);
    co_await LoadScenes(load.scenes, -1);
    AfterLoop(false);
    co_await UnLoadBaseScene();
    co_await engine::WaitSeconds{loadWaitTime};
    co_await FadeOut(loadingScreenBare);
}

engine::Routine SceneLoadingManager::LoadSupportingScenesWithUI(Load load) {
    if (!loadingScreenWithUI) {
        MissingScreen();
        co_return;
    }
    // A screen that is already up, for instance from a load that this one overrides, keeps its
    // text; a hidden one starts from 0%.
    if (!loadingScreenWithUI->activeInHierarchy()) {
        SetText(LoadingTextUI, "LOADING 0%");
        for (auto* go : {loadingScreenWithUI.get(), loadingScreenBlackBackground.get(), loadingScreenUIElements.get()})
            if (go) go->SetActive(true);
    }
    std::vector<engine::Ref<engine::GameObject>> layers = {loadingScreenBlackBackground, loadingScreenWithUI,
                                                           loadingScreenUIElements};
    co_await FadeList(layers, true);
    co_await engine::WaitSeconds{loadWaitTime};
    co_await LoadBaseScene();
    co_await Prepare(load);
    co_await LoadScenes(load.scenes, 0);
    AfterLoop(true);
    co_await UnLoadBaseScene();
    co_await engine::WaitSeconds{loadWaitTime};
    co_await FadeList(layers, false);
}

engine::Routine SceneLoadingManager::LoadSupportingScenesWithUIText(Load load) {
    if (!loadingScreenWithUIT) {
        MissingScreen();
        co_return;
    }
    // The bar shows this load only: from 0, the scenes done plus the current one's progress.
    SetSlider(LoadingsliderUIT, 0);
    // A level without a background clears the sprite, so the picture of the previous load does not
    // stay on the screen.
    if (engine::Image* bg = backgroundImageUIT.get())
        bg->sprite = load.mapBackground.empty() ? nullptr : engine::LoadAssetNow<engine::Sprite>(load.mapBackground.address);
    SetText(mapNameUIT, load.mapName);
    // Without tips the tip line stays empty.
    SetText(randomTipUIT,
            tipsList.empty() ? std::string() : "TIP - " + tipsList[engine::Random::Global().Index(tipsList.size())]);
    if (!loadingScreenWithUIT->activeSelf()) loadingScreenWithUIT->SetActive(true);
    co_await FadeIn(loadingScreenWithUIT);
    co_await engine::WaitSeconds{loadWaitTime};
    co_await LoadBaseScene();
    co_await Prepare(load);
    co_await LoadScenes(load.scenes, 1);
    AfterLoop(false);
    co_await UnLoadBaseScene();
    co_await engine::WaitSeconds{loadWaitTime};
    co_await FadeOut(loadingScreenWithUIT);
}

// ---------------------------------------------------------------- emergency lane

void SceneLoadingManager::EmergencyLaneReason(DisconnectionReason) { EmergencyLane(); }

// Acts only while a level entered from the menu is loading. Going from "Menu" to "Arena",
// previousSceneName is "Menu" and the test passes. The request sent below turns it into "Arena",
// so if the match end and the disconnect both arrive, the second call returns here and one message
// is queued, not two.
void SceneLoadingManager::EmergencyLane() {
    if (!isLoading() || !menuScene || previousSceneName != menuScene->mapName) return;
    // The message is queued so that it opens once the menu's scenes are in, and it has to be added
    // before the event is raised. The event leads to the plain request; the one with actions would
    // overwrite the list.
    actionsToExecuteAfterSceneLoaded.push_back([] {
        OpenModal("Match entered ended while loading into it",
                  "This can happen everytime you join a valid match a few seconds before its going to end, so you "
                  "will be kicked back into the menu.",
                  nullptr, {}, false);
    });
    startLoadingSceneEvent.Invoke(menuScene.get());
}

// ---------------------------------------------------------------- developer notice

std::string SceneLoadingManager::BuildDevNoticeStatusLine() const {
    // In this line "n/a" means that the manager itself does not exist, and "null" that the network
    // exists but has no such client or match. The disconnect reasons are static, so they are read
    // in both cases.
    std::string net;
    if (!StormvaleNetwork::hasInstance()) {
        net = "NET lobby:n/a match:n/a inLobby:n/a inMatch:n/a loaded:n/a state:n/a";
    } else {
        StormvaleNetwork* n = StormvaleNetwork::instance();
        IUnityClient* lobby = n->localClient();
        IUnityClient* match = n->localMatchClient();
        net = fmt::format("NET lobby:{} match:{} inLobby:{} inMatch:{} loaded:{} state:{}",
                          lobby ? ConnectionStateName(lobby->connectionState()) : "null",
                          match ? ConnectionStateName(match->connectionState()) : "null", BoolName(n->isInLobby()),
                          BoolName(n->isInMatch()), BoolName(n->loadedIntoMatchScene),
                          n->currentMatch() ? MatchStateName(n->currentMatch()->matchState) : "null");
    }
    std::string fade = "GUI fade:n/a";
    if (GUIControllerManager::hasInstance()) {
        GUIControllerManager* g = GUIControllerManager::instance();
        fade = fmt::format("GUI fade:{}", BoolName(g->defaultFullScreenFadeObject && g->defaultFullScreenFadeObject->activeSelf()));
    }
    return fmt::format("{} gsReason:{} lsReason:{} | {} | SLM loading:{} blackBG:{} ui:{}", net,
                       DisconnectionReasonName(StormvaleNetwork::gameserverDisconnectReason),
                       DisconnectionReasonName(StormvaleNetwork::lobbyserverDisconnectReason), fade, BoolName(isLoading()),
                       BoolName(ActiveInHierarchy(loadingScreenBlackBackground)), BoolName(ActiveInHierarchy(loadingScreenWithUI)));
}

// Loops until OnDestroy stops it. Each pass starts from devNoticeBase_ and not from what the
// widget shows, so status lines do not pile up.
engine::Routine SceneLoadingManager::DevNotice() {
    while (true) {
        SetText(DevNoticeText, devNoticeBase_ + "\n" + BuildDevNoticeStatusLine());
        co_await engine::WaitSecondsRealtime{DevNoticeUpdateIntervalSeconds};
    }
}

}  // namespace quelmark::frontend

using QmFrontSceneLoadingManager = quelmark::frontend::SceneLoadingManager;
// The alias is needed because the macro builds a function name from its argument, and a name with
// "::" in it could not be pasted. The field called "menuScene" fills menuSceneAsset, the reference
// that Awake resolves into the menuScene pointer.
QM_REFLECT(QmFrontSceneLoadingManager) {
    using M = quelmark::frontend::SceneLoadingManager;
    engine::reflect::Type<M>("SceneLoadingManager")
        .Base<engine::Component>()
        .Field("destroyable", &M::destroyable)
        .Field("baseScene", &M::baseScene)
        .Field("menuScene", &M::menuSceneAsset)
        .Field("loadWaitTime", &M::loadWaitTime)
        .Field("loadingScreenBare", &M::loadingScreenBare)
        .Field("loadingScreenWithUI", &M::loadingScreenWithUI)
        .Field("loadingScreenBlackBackground", &M::loadingScreenBlackBackground)
        .Field("loadingScreenUIElements", &M::loadingScreenUIElements)
        .Field("LoadingsliderUI", &M::LoadingsliderUI)
        .Field("LoadingTextUI", &M::LoadingTextUI)
        .Field("loadingUI", &M::loadingUI)
        .Field("loadingScreenWithUIT", &M::loadingScreenWithUIT)
        .Field("LoadingsliderUIT", &M::LoadingsliderUIT)
        .Field("backgroundImageUIT", &M::backgroundImageUIT)
        .Field("mapNameUIT", &M::mapNameUIT)
        .Field("randomTipUIT", &M::randomTipUIT)
        .Field("tipsList", &M::tipsList)
        .Field("EnableDevNoticeNetworkFeed", &M::EnableDevNoticeNetworkFeed)
        .Field("DevNoticeText", &M::DevNoticeText)
        .Field("DevNoticeVersionLine", &M::DevNoticeVersionLine)
        .Field("DevNoticeUpdateIntervalSeconds", &M::DevNoticeUpdateIntervalSeconds);
}

namespace quelmark::frontend {
// Awake registers the record types as well, so that call has to bear being repeated.
void RegisterSceneLoadingManagerType() {
    RegisterSceneLoadingTypes();
    QmReflect_QmFrontSceneLoadingManager();
}
}  // namespace quelmark::frontend

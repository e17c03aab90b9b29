/*
 * Runs the client side of a match scene, from creation through scene loading and the match phases
 * to teardown. Awake loads the authored assets, and if a match exists it subscribes to the global
 * events and registers the services; setUp_ records that this happened, so that OnDestroy undoes
 * it only then. OnSceneLoad then fills the object pools, reports to the network and runs the
 * mode's initialisation. After that control comes from outside: OnMatchStateChanged turns a state
 * change into a virtual hook followed by an event, and the other listeners act on the local
 * player, the HUD or the controller. Subclasses change the behaviour by overriding the hooks,
 * while the HUD manager in uiManager_ and the counts in fortificationsLeft are shared between the
 * methods.
 */
#include "match/game_mode.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "core/item_object.hpp"
#include "core/login_boot.hpp"
#include "core/save_load_manager.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/item_catalogue.hpp"
#include "core/services/windows.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/quality.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/ui.hpp"
#include "match/in_world_ads.hpp"
#include "match/match_player_ops.hpp"
#include "net/replication/networked_objects.hpp"
#include "player/controller_handler.hpp"
#include "player/scene_camera_controller.hpp"

namespace quelmark::match {

namespace {
// A function-local static is built on first use, so the slot exists whichever translation unit
// asks first. It is returned by reference because Awake assigns through it.
engine::Ref<GameMode>& InstanceSlot() {
    static engine::Ref<GameMode> slot;
    return slot;
}

// An empty reference and a failed load both give null, so callers must be ready for a missing
// package. The exception stops here and becomes a log line, which lets Awake go on.
std::shared_ptr<PackagedLevel> LoadPackage(const engine::AssetReference& ref) {
    if (ref.empty()) return nullptr;
    // Comes before the load, so that the types of scene loading are registered by the time the
    // package is read.
    RegisterSceneLoadingTypes();
    try {
        return engine::LoadAssetNow<PackagedLevel>(ref.address);
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("(GameMode) The level package could not be loaded: ") + e.what());
        return nullptr;
    }
}

// The match is exact and case-sensitive: "DOORBARRICADE" gives a kind, "DoorBarricade" gives
// nullopt. ReadMatchSettings counts a nullopt as a skipped entry.
std::optional<Fortifications> ParseFortification(const std::string& name) {
    static constexpr std::pair<const char*, Fortifications> kNames[] = {
        {"WINDOWBARRICADE", Fortifications::WINDOWBARRICADE},
        {"WALLBARRICADE", Fortifications::WALLBARRICADE},
        {"DOORBARRICADE", Fortifications::DOORBARRICADE},
        {"HATCHBARRICADE", Fortifications::HATCHBARRICADE},
    };
    for (const auto& [n, v] : kNames)
        if (name == n) return v;
    return std::nullopt;
}
}  // namespace

// Falls back to the null object when no service is registered, so callers can use the result
// without a check. The service is looked up on each call, so the reference need not be kept.
IInWorldAds& InWorldAds() {
    IInWorldAds* ads = engine::GetService<IInWorldAds>();
    return ads ? *ads : NullAds();
}
NullInWorldAds& NullAds() {
    static NullInWorldAds ads;
    return ads;
}

// Tries three sources, from the nearest to the widest: the objects attached to the victim, the
// victim's current operator, then the registered views. Only the last list mixes players, which is
// why only that loop compares playerID.
IOperatorDeathHandler* GameMode::FindOperatorOf(const MatchPlayer& victim) {
    for (const NetworkedObjectPtr& o : victim.attachedObjects) {
        // The list may hold null pointers, and a null object is treated like one without a view.
        NetworkView* v = o ? ViewOf(*o) : nullptr;
        if (!v || v->objectType != StreamObjectType::Operator) continue;
        if (auto* op = v->GetComponent<IOperatorDeathHandler>()) return op;
    }
    if (engine::Component* body = victim.currentOperator.get())
        if (auto* op = body->GetComponent<IOperatorDeathHandler>()) return op;
    for (NetworkView* v : RegisteredViews()) {
        if (!v || v->objectType != StreamObjectType::Operator || v->playerID != victim.playerID) continue;
        if (auto* op = v->GetComponent<IOperatorDeathHandler>()) return op;
    }
    return nullptr;
}

// Filled by an Awake that found a match; an Awake that leaves early does not touch the slot.
GameMode* GameMode::instance() { return InstanceSlot().get(); }

// Null has three causes: no network instance, no local match client, or an offline server that is
// not an IMatchServer.
IMatchServer* GameMode::offlineGamemode() const {
    if (!StormvaleNetwork::hasInstance()) return nullptr;
    IUnityClient* client = StormvaleNetwork::instance()->localMatchClient();
    return client ? dynamic_cast<IMatchServer*>(client->GetOfflineServer()) : nullptr;
}

// The fallback is a fresh object on each call, so the result is never null, but changes made to
// the fallback do not reach a player.
std::shared_ptr<SelectionResult> GameMode::selectionResult() const {
    MatchPlayerPtr local = localPlayer();
    if (local && local->selectionResult) return local->selectionResult;
    return std::make_shared<SelectionResult>();
}

// Without a popup service the text goes to the log, so the message is not lost.
void GameMode::OpenModal(const std::string& title, const std::string& text) {
    if (IPopupWindows* popups = PopupWindows()) popups->ShowModal(ModalWindowRequest{title, text, nullptr, true, true, false});
    else engine::Debug::Log(title + ": " + text);
}

// ---------------------------------------------------------------- lifecycle

void GameMode::Awake() {
    // The packages are loaded before the match check because the exit for a missing match hands
    // MenuScene to the scene loader.
    if (!MenuScene) MenuScene = LoadPackage(menuSceneAsset);
    if (!afterMatchScene) afterMatchScene = LoadPackage(afterMatchSceneAsset);
    // Pairs the address of each identity member with its reference, so the loop can write the
    // loaded identity back into the member. An identity that is already set is left alone.
    const std::pair<IdentityPtr*, const engine::AssetReference*> identities[] = {
        {&hitSphereID, &hitSphereIDAsset},
        {&projectileTracerID, &projectileTracerIDAsset},
        {&muzzleFlashID, &muzzleFlashIDAsset},
        {&bulletHoleIdentity, &bulletHoleIdentityAsset},
        {&tempShotgunImpact, &tempShotgunImpactAsset}};
    for (const auto& [identity, ref] : identities)
        if (!*identity) *identity = LoadAuthoredIdentity(*ref, "GameMode", "hit presentation");
    LoadAuthoredImpacts();
    LoadAuthoredTimelinesAndPrePool();
    // Without a match the player is sent back to the menu, and the modal travels along as an
    // action of that scene load. The early return leaves setUp_ false, so OnDestroy will not
    // remove listeners or call the base teardown for a setup that did not take place.
    if (!match()) {
        std::vector<std::function<void()>> actions{[] { OpenModal(kNoMatchTitle, kNoMatchText); }};
        startLoadingScenesWithActionsEvent.Invoke(MenuScene.get(), actions);
        return;
    }
    InWorldAds().Start();
    NetworkStaticBehaviour::Awake();
    fortificationPopupBinder = GetComponent<FortificationPopupBinder>();
    FillBulletHoles();
    StormvaleNetwork::frontend().FadeOutNetworkUI();
    InstanceSlot() = this;
    uiManager_ = GameplayUIManager::Find();
    Subscribe();
    // The tokens hold the registrations until OnDestroy resets them. Each cast converts the
    // pointer to the matching interface part of this object, which matters because the class has
    // several bases.
    frontendService_ = engine::RegisterService<IMatchFrontend>(static_cast<IMatchFrontend*>(this));
    controllableService_ = engine::RegisterService<player::IControllableGameMode>(static_cast<player::IControllableGameMode*>(this));
    fortifyService_ = engine::RegisterService<IFortifyRules>(static_cast<IFortifyRules*>(this));
    impactService_ = engine::RegisterService<IBulletImpactSpawner>(static_cast<IBulletImpactSpawner*>(this));
    // The lambda captures nothing, so it does not depend on this instance. It passes no pool,
    // which gives each selection a pool of its own.
    preloaderService_ = engine::RegisterService<LoadoutPreloaderService>(LoadoutPreloader([](const SelectionResult& s) {
        auto pool = CreatePreLoadPoolFromPlayerSelection(&s, nullptr);
        return pool ? *pool : IdentityCounts{};
    }));
    setUp_ = true;
    // Reads the settings the match already holds, without waiting for an update. It comes after
    // fortificationPopupBinder is found, since ReadMatchSettings tells the binder about the new
    // counts.
    if (Match* m = match())
        if (NetworkHashtable* table = m->matchCustomProperties()) ReadMatchSettings(*table);
}

void GameMode::LoadAuthoredImpacts() {
    static constexpr std::pair<const char*, ImpactMaterial> kMaterials[] = {
        {"CONCRETE", ImpactMaterial::CONCRETE}, {"DIRT", ImpactMaterial::DIRT},
        {"METAL", ImpactMaterial::METAL},       {"MEAT", ImpactMaterial::MEAT},
        {"SAND", ImpactMaterial::SAND},         {"ELECTRONIC", ImpactMaterial::ELECTRONIC},
        {"WOOD", ImpactMaterial::WOOD},         {"BROKENTILE", ImpactMaterial::BROKENTILE},
        {"TILE", ImpactMaterial::TILE}};
    for (const auto& entry : bulletImpactIDAssets) {
        const std::string& name = entry.first;
        const engine::AssetReference& ref = entry.second;
        const auto* material =
            std::find_if(std::begin(kMaterials), std::end(kMaterials), [&](const auto& m) { return name == m.first; });
        // An unknown name costs only its own entry; the remaining materials are still loaded.
        if (material == std::end(kMaterials)) {
            engine::Debug::LogError("(GameMode) bulletImpactID: no surface material named '" + name + "'; the entry is skipped");
            continue;
        }
        // The subscript creates a null entry for a new material. If the load then fails the entry
        // is erased again, so the map does not keep a material with a null identity.
        IdentityPtr& identity = bulletImpactID[material->second];
        if (!identity) identity = LoadAuthoredIdentity(ref, "GameMode", "impact");
        if (!identity) bulletImpactID.erase(material->second);
    }
}

void GameMode::LoadAuthoredTimelinesAndPrePool() {
    static constexpr std::pair<const char*, PlayerSide> kSides[] = {
        {"None", PlayerSide::None}, {"Attacker", PlayerSide::Attacker}, {"Defender", PlayerSide::Defender}};
    for (const auto& entry : timelineAssets) {
        const std::string& name = entry.first;
        const engine::AssetReference& ref = entry.second;
        const auto* side = std::find_if(std::begin(kSides), std::end(kSides), [&](const auto& s) { return name == s.first; });
        if (side == std::end(kSides)) {
            engine::Debug::LogError("(GameMode) timelines: no side named '" + name + "'; the entry is skipped");
            continue;
        }
        // A side that is already a key is skipped, even if its timeline is null. An empty
        // reference is passed over without an error, unlike an unknown side name.
        if (ref.empty() || timelines.count(side->second)) continue;
        // A load that fails has logged why; the side keeps no cut scene.
        engine::TimelineAsset::RegisterLoader();
        if (auto timeline = engine::LoadAssetNow<engine::TimelineAsset>(ref.address)) timelines[side->second] = timeline;
    }
    for (const auto& [address, count] : preloadPoolAssets) {
        // Zero and negative counts are refused before the load, so no item is loaded for them.
        if (count <= 0) {
            engine::Debug::LogError("(GameMode) preloadPool: the count of '" + address + "' is not above 0; skipped");
            continue;
        }
        // A catalogue item, loaded as the item (a load that fails has logged why).
        if (IdentityPtr identity = item_link_detail::LoadItem(address)) preloadPool.preloadAsyncIds.Set(identity, count);
    }
}

void GameMode::SetCurrentlyUsedStateOnAttachedObjects(const MatchPlayer& player, const INetworkedController* keep) {
    // The namespace qualifier selects the free function. An unqualified call would find this
    // member again and recurse without end.
    match::SetCurrentlyUsedStateOnAttachedObjects(player, keep);
}

void GameMode::OnDestroy() {
    // Nothing to undo if Awake left early, and a second call returns here too because the flag is
    // cleared next.
    if (!setUp_) return;
    setUp_ = false;
    NetworkStaticBehaviour::OnDestroy();
    InWorldAds().Stop();
    Unsubscribe();
    frontendService_ = {};
    preloaderService_ = {};
    controllableService_ = {};
    fortifyService_ = {};
    impactService_ = {};
}

// Each listener holds a delegate bound to this object, so every line here needs its counterpart in
// Unsubscribe; a listener left behind would point at a destroyed mode.
void GameMode::Subscribe() {
    HealthRemovedEvent::AddGlobalListener(engine::Delegate<DecreaseHealthEvent>::Bind<&GameMode::DecreaseHealth>(this));
    CinematicsStateChanged::AddGlobalListener(
        engine::Delegate<CinematicState>::Bind<&GameMode::CinematicStateChanged>(this));
    OnDroneDisabled::AddGlobalListener(engine::Delegate<>::Bind<&GameMode::OnDroneDestroyed>(this));
    OnSelectionResult::AddGlobalListener(
        engine::Delegate<std::shared_ptr<SelectionResult>>::Bind<&GameMode::SelectionResultReceived>(this));
    ShowPopUpOnTriggerCondition::AddGlobalListener(
        engine::Delegate<ShowPopupOnTrigger*, PopupType, bool>::Bind<&GameMode::PopupCondition>(this));
    CCTVDestroyed::AddGlobalListener(engine::Delegate<ISecurityCamera*>::Bind<&GameMode::CCTVGotDestroyed>(this));
}

// Subscribe does not keep its delegates, so each is built again here from the same method and
// object. A handler changed in one of the two methods must be changed in the other.
void GameMode::Unsubscribe() {
    HealthRemovedEvent::RemoveGlobalListener(engine::Delegate<DecreaseHealthEvent>::Bind<&GameMode::DecreaseHealth>(this));
    CinematicsStateChanged::RemoveGlobalListener(
        engine::Delegate<CinematicState>::Bind<&GameMode::CinematicStateChanged>(this));
    OnDroneDisabled::RemoveGlobalListener(engine::Delegate<>::Bind<&GameMode::OnDroneDestroyed>(this));
    OnSelectionResult::RemoveGlobalListener(
        engine::Delegate<std::shared_ptr<SelectionResult>>::Bind<&GameMode::SelectionResultReceived>(this));
    ShowPopUpOnTriggerCondition::RemoveGlobalListener(
        engine::Delegate<ShowPopupOnTrigger*, PopupType, bool>::Bind<&GameMode::PopupCondition>(this));
    CCTVDestroyed::RemoveGlobalListener(
        engine::Delegate<ISecurityCamera*>::Bind<&GameMode::CCTVGotDestroyed>(this));
}

// ---------------------------------------------------------------- scene load

engine::Routine GameMode::OnSceneLoad() {
    gamemodeSceneLoadedEvent.Invoke();
    // An exception from collecting the poolables or from switching the controller is logged and
    // the loading goes on, so the client still reaches the steps below.
    try {
        PoolingManager::GetIPoolables(nullptr, nullptr);
        Match* m = match();
        // The scene camera takes over only while the match has not passed the waiting state. The
        // comparison relies on the numeric order of MatchState, so a new state must be inserted at
        // the right place in the enum.
        if (m && static_cast<int>(m->matchState) <=
                     static_cast<int>(MatchState::WaitingForPlayersToLoadIntoTheScenePhase))
            player::ControllerHandler::TrySwitchController<player::SceneCameraController>(true, false);
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("(GameMode) Collecting the scene's poolables failed: ") + e.what());
    }
    co_await PreloadAssets();
    // Placed after the awaited preload, so the load is reported only once the pools have been
    // filled.
    if (StormvaleNetwork::hasInstance()) StormvaleNetwork::instance()->LoadedIntoScene();
    UpdatePlayerHighlights();
    AudioManager::SetEnvironmentSounds(environmentAmbience);
    co_await InitializeGamemode();
}

// Works in three steps, each awaited before the next: the authored pool, the generic voice lines,
// then the pool made from the players' selections.
engine::Routine GameMode::PreloadAssets() {
    // The flag is shared with the completion callback, so it stays valid for whichever of the two
    // lives longer. The loop polls it once per frame instead of blocking.
    auto done = std::make_shared<bool>(false);
    PoolingManager::CreatePoolAsyncFromDictionary(preloadPool.preloadAsyncIds, [done] { *done = true; }, false);
    while (!*done) co_await engine::NextFrame{};
    // A manifest set in code wins over the address. If the load fails the pointer stays null and
    // the generic voice lines are simply not preloaded.
    if (!preloadVoiceLine && !preloadVoiceLineAddress.empty()) {
        engine::AssetHandle<VoiceLineManifest> handle = engine::LoadAsset<VoiceLineManifest>(preloadVoiceLineAddress);
        while (!handle.isDone()) co_await engine::NextFrame{};
        // The shared pointer is taken before the handle is released, so the manifest stays owned
        // after the handle is gone.
        if (!handle.failed()) preloadVoiceLine = handle.shared();
        handle.Release();
    }
    if (preloadVoiceLine) VoiceLineManager::PreloadGenericVoiceLines(preloadVoiceLine->GetVoiceLineDictionary());
    auto allDone = std::make_shared<bool>(false);
    std::shared_ptr<PrePool> pool = CreatePreLoadPoolFromAllPlayerSelections();
    // The call is made even for an empty pool, because the wait below ends only through its
    // callback.
    PoolingManager::CreatePoolAsyncFromDictionary(pool ? *pool : PrePool{}, [allDone] { *allDone = true; }, true);
    while (!*allDone) co_await engine::NextFrame{};
}

engine::Routine GameMode::InitializeGamemode() {
    Match* m = match();
    // OnMatchStateChanged hides the waiting text when the match leaves the waiting state; this
    // covers a match that is already past it when loading ends.
    if (m && static_cast<int>(m->matchState) > static_cast<int>(MatchState::WaitingForPlayersToLoadIntoTheScenePhase))
        ToggleWaitingForPlayersText(false);
    initializeSelection.Invoke();
    co_return;
}

// ---------------------------------------------------------------- match states

void GameMode::OnMatchStateChanged(MatchState oldState, MatchState newState, const NetworkHashtable& stateData) {
    // In each phase the virtual hook runs before the event, so listeners see the mode after its
    // own reaction. The events for leaving a state come after the switch: going from
    // WaitingForPlayersToBeReadyInMatchPhase to PreparationPhase runs OnPreparationPhase, raises
    // preparationPhaseStarted, and then allPlayersAreReadyInMatchScene.
    switch (newState) {
        case MatchState::MatchCinematicsPhase:
            OnCinematics();
            cinematicsStateChanged.Invoke(CinematicState::Start);
            cinematicsPhaseStarted.Invoke(stateData);
            break;
        case MatchState::WaitingForPlayersToBeReadyInMatchPhase:
            WaitingForPlayersToBeReadyInMatch();
            waitingForPlayersToBeReadyInMatch.Invoke(stateData);
            break;
        case MatchState::PreparationPhase:
            OnPreparationPhase();
            preparationPhaseStarted.Invoke(stateData);
            break;
        case MatchState::GamePhase:
            OnGamePhase();
            gamePhaseStarted.Invoke(stateData);
            break;
        case MatchState::RoundEndedPhase:
            OnRoundEnded(stateData);
            roundEndedPhase.Invoke(stateData);
            StopTension();
            break;
        case MatchState::MatchEndedPhase:
            OnMatchEnded();
            matchEndedPhase.Invoke(stateData);
            StopTension();
            break;
        default:
            break;
    }
    if (oldState == MatchState::WaitingForPlayersToBeReadyInMatchPhase) {
        allPlayersAreReadyInMatchScene.Invoke(stateData);
    } else if (oldState == MatchState::WaitingForPlayersToLoadIntoTheScenePhase) {
        playersLoadedIntoScene.Invoke(stateData);
        ToggleWaitingForPlayersText(false);
    }
}

void GameMode::StopTension() {
    // The instance may never have been started, so it is checked first; the stop lets the sound
    // fade out.
    if (lastManTensionInstance.isValid()) FmodExtensions::StopLoopingAudioSafe(lastManTensionInstance, platform::StopMode::AllowFadeout);
}

void GameMode::OnCinematics() { AudioManager::StopPlaylist(); }

// The highlights are worked out again from the local player's present side. Of the pools, only the
// weapon and operator types are emptied here.
void GameMode::WaitingForPlayersToBeReadyInMatch() {
    UpdatePlayerHighlights();
    if (PoolingManager* pools = PoolingManager::instance()) {
        pools->EmptyTypeFromPool(PoolingType::Weapon);
        pools->EmptyTypeFromPool(PoolingType::Operator);
    }
}

// Empty by default; a subclass overrides it for its own preparation, and OnMatchStateChanged
// raises the phase event either way.
void GameMode::OnPreparationPhase() {}

void GameMode::OnGamePhase() {
    AudioManager::StopPlaylist();
    if (!endPreparationSFX.eventPath.empty()) FmodExtensions::PlayOneShot(endPreparationSFX, engine::Vector3{});
}

void GameMode::OnRoundEnded(const NetworkHashtable&) {
    engine::Transform* parent = operatorShowcasePosTrans.get();
    if (!parent) return;
    if (auto* showcase = parent->GetComponentInChildren<OperatorShowcaseEntity>(true)) showcase->gameObject().SetActive(false);
}

void GameMode::OnMatchEnded() {
    // Played before the checks below, so the music does not depend on a match still being there to
    // save.
    if (!endMatchMusic.eventPath.empty()) FmodExtensions::PlayOneShot(endMatchMusic, engine::Vector3{});
    if (!StormvaleNetwork::hasInstance()) return;
    const MatchPtr& m = StormvaleNetwork::instance()->currentMatch();
    if (!m) return;
    // The match cache is written while currentMatch still holds the match; without a save manager
    // this step is skipped.
    if (SaveLoadManager* saves = SaveLoadManager::instance()) saves->SaveMatchCache(m, StormvaleNetwork::localMatchPlayer());
}

// ---------------------------------------------------------------- other listener operations

void GameMode::OnMatchStarted() { cinematicsStateChanged.Invoke(CinematicState::End); }

void GameMode::OnMatchCanceled() {
    engine::Debug::Log("Match has been canceled..");
    // The match is left before the menu load is requested. The modal is passed as an action of
    // that load instead of being opened in the scene being left.
    StormvaleNetwork::LeaveMatch(false, false);
    std::vector<std::function<void()>> actions{[] { OpenModal(kDisbandedTitle, kDisbandedText); }};
    startLoadingScenesWithActionsEvent.Invoke(MenuScene.get(), actions);
}

// Unlike uiManager(), which only reads the field, this searches when the field is empty. Both use
// uiManager_, so a manager found here serves the other HUD calls as well.
GameplayUIManager* GameMode::StreamUiManager() {
    // Find keeps its answer (a miss too) until a manager is made or destroyed.
    if (!uiManager_) uiManager_ = GameplayUIManager::Find();
    return uiManager_.get();
}

void GameMode::OnMatchStreamReceived() {
    GameplayUIManager* ui = StreamUiManager();
    Match* m = match();
    if (ui && m) ui->time = static_cast<float>(m->matchTimer);
}

void GameMode::OnSpottedEnemies(const NetworkHashtable& table) { spottedPlayers.Invoke(table); }

void GameMode::OnMatchCustomSettingsUpdated(const NetworkHashtable& table) { ReadMatchSettings(table); }

// Three outcomes: a missing key keeps the counts, a value that is not a table keeps them and logs
// an error, and a table replaces them all. With 2 window barricades stored, a table holding just
// DOORBARRICADE = 3 leaves 3 doors and no windows.
void GameMode::ReadMatchSettings(const NetworkHashtable& table) {
    static constexpr const char* kKey = "fortificationsLeft";
    if (!table.HasKey(kKey)) return;
    std::shared_ptr<NetworkHashtable> entries;
    if (!table.TryGetValue(kKey, entries) || !entries) {
        engine::Debug::LogError("(GameMode) \"fortificationsLeft\" is not a table; the reinforcement counts are kept");
        return;
    }
    // Cleared only after the table is known to be usable. From here on, a kind that is absent or
    // skipped has no count, and an empty table removes every count.
    fortificationsLeft.clear();
    int skipped = 0;
    // Keys and values are parallel lists, so one index reads both.
    for (size_t i = 0; i < entries->keys.size(); ++i) {
        std::optional<Fortifications> kind = ParseFortification(entries->keys[i]);
        int32_t count = 0;
        const auto& value = entries->values[i];
        // A bad entry is counted and passed over, so the good ones still take effect; the total is
        // reported in one error after the loop.
        if (!kind || !value || !value->TryGetValue(count) || !value->Value.has_value()) {
            ++skipped;
            continue;
        }
        fortificationsLeft[*kind] = count;
    }
    if (skipped > 0)
        engine::Debug::LogError("(GameMode) \"fortificationsLeft\": " + std::to_string(skipped) +
                                " entries with an unknown kind or a count that is not an integer were skipped");
    // Comes last, so the binder refreshes after the map is complete, even if entries were skipped.
    if (FortificationPopupBinder* binder = fortificationPopupBinder.get()) binder->UpdateFortificationCount();
}

// The number is cast without a range check; a value that matches no listed side is just not found
// and gives false, as does an empty list.
bool GameMode::SideMayFortify(int32_t side) const {
    return std::find(allowedSidesForFortifying.begin(), allowedSidesForFortifying.end(), static_cast<PlayerSide>(side)) !=
           allowedSidesForFortifying.end();
}

int32_t GameMode::FortificationsLeft(Fortifications kind) const {
    // Uses find because the subscript would insert an entry, which a const method cannot do.
    auto found = fortificationsLeft.find(kind);
    return found == fortificationsLeft.end() ? 0 : found->second;
}

void GameMode::CinematicStateChanged(CinematicState state) {
    // End, which OnMatchStarted raises, needs no work here.
    if (state != CinematicState::Start) return;
    engine::TimelineDirector* director = playableDirector.get();
    if (!director) return;
    // The director's object is activated before Play is called on it.
    director->gameObject().SetActive(true);
    MatchPlayerPtr local = localPlayer();
    PlayerSide side = local ? local->side : PlayerSide::None;
    // Without a local player the None timeline is looked up. A side that has no timeline still
    // starts the director, just without naming one.
    auto it = timelines.find(side);
    if (it != timelines.end() && it->second) director->Play(it->second);
    else director->Play();
}

// A null result is neither stored nor sent, yet the playlist stops, the selection is closed and
// the HUD appears. A valid result goes to the local player first and to the network afterwards.
void GameMode::SelectionResultReceived(std::shared_ptr<SelectionResult> result) {
    AudioManager::StopPlaylist();
    MatchPlayerPtr local = localPlayer();
    if (local && result) local->SelectedLoadout(result);
    if (StormvaleNetwork::hasInstance() && result) StormvaleNetwork::instance()->SelectionComplete(*result);
    deInitializeSelection.Invoke();
    if (GameplayUIManager* ui = uiManager()) ui->ShowMobileHUD();
}

void GameMode::OnDroneDestroyed() {
    // Control goes to the first operator in the list if it is also an IController. An empty list,
    // or a first entry of another type, falls through to spectating.
    auto operators = GetObjectsOfType<IOperatorDeathHandler>(StreamObjectType::Operator);
    if (operators && !operators->empty()) {
        if (auto* c = dynamic_cast<IController*>(operators->front())) {
            player::ControllerHandler::TrySwitchController(c, false, false);
            return;
        }
    }
    // The local player is marked as spectating before HandleSpectating chooses what to look at.
    if (MatchPlayerPtr local = localPlayer()) local->UpdateSpectating(true);
    HandleSpectating();
}

void GameMode::PopupCondition(ShowPopupOnTrigger* trigger, PopupType type, bool enable) {
    // Hiding is passed on before the controller is checked, so a popup can be closed when nothing
    // is being controlled.
    if (!enable) {
        showDynamicPopupEvent.Invoke(trigger, type, false);
        return;
    }
    // The cast gives null both for no controller and for one that is not a component; in either
    // case a request to show is dropped.
    auto* controlled = dynamic_cast<engine::Component*>(player::ControllerHandler::currentController());
    if (!controlled) return;
    // A fortification popup is shown only if the controlled object has a movement state and is not
    // grappling. Otherwise the event is still raised, with false, which hides a popup that was
    // open.
    if (type == PopupType::Fortification) {
        bool show = false;
        if (auto* movement = controlled->GetComponent<IMovementState>()) show = !movement->isGrappling();
        showDynamicPopupEvent.Invoke(trigger, type, show);
        return;
    }
    showDynamicPopupEvent.Invoke(trigger, type, true);
}

// Does nothing by default; the subscription is there for subclasses that override it.
void GameMode::CCTVGotDestroyed(ISecurityCamera*) {}

void GameMode::DecreaseHealth(const DecreaseHealthEvent& event) {
    MatchPlayerPtr local = localPlayer();
    if (!local) return;
    // The lookup uses the local player's ID, so damage to an object that is not found under that
    // ID draws no indicator.
    NetworkView* view = GetObject(local->playerID, event.gameobjectID);
    GameplayUIManager* ui = uiManager();
    if (view && ui) ui->RenderHitImage(event.offenderPosition, &view->gameObject());
}

void GameMode::OnPlayerDied(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender, const std::string& weaponID,
                            engine::Vector3 originPos) {
    // Raised before the null check, so listeners hear of a death even without a victim. The
    // victim's input handling and operator follow, in that order.
    onPlayerDiedEvent.Invoke(victim, offender, weaponID, originPos);
    if (!victim) return;
    GlobalInputManager::PlayerDied(victim->playerID);
    if (IOperatorDeathHandler* op = FindOperatorOf(*victim)) op->HandleDeath(offender, originPos, weaponID);
}

void GameMode::FadeInOutForPlayerSpawn(std::function<void()> callback) {
    // The camera is optional: without one the fade is started with a null object, and the callback
    // is handed over all the same.
    engine::Camera* cam = spawnPointSelectionCam.get();
    FrontendFx::FadeIn(cam ? &cam->gameObject() : nullptr, std::move(callback), &fadeInCurveForPlayerSpawn, 1.0f);
}

// ---------------------------------------------------------------- pre-pooling

void GameMode::AddIdentityTypeToPrePool(PrePool& pool, const IdentityPtr& identity, int32_t count) {
    // A null identity must not become a key, so it is only logged; the operator's arms, for
    // instance, are passed in unchecked.
    if (!identity) {
        engine::Debug::LogWarning("Tried to add null identity for pre pool");
        return;
    }
    // A new key starts at 0 and repeated identities add up: two calls with count 1 leave 2.
    pool[identity] += count;
}

// Adds to the given pool in place and returns that same pool, which is why the caller that gathers
// all players can ignore the result. Item IDs the catalogue does not know are left out without a
// message.
std::shared_ptr<PrePool> GameMode::CreatePreLoadPoolFromPlayerSelection(const SelectionResult* selection,
                                                                        std::shared_ptr<PrePool> pool) {
    if (!selection || selection->IsEmpty()) {
        engine::Debug::LogWarning("Player didn't have a selection result yet!");
        return std::make_shared<PrePool>();
    }
    if (!pool) pool = std::make_shared<PrePool>();
    IItemCatalogue& catalogue = ItemCatalogue();
    if (auto op = catalogue.GetItemFromIDSync(selection->selectedOperator)) {
        AddIdentityTypeToPrePool(*pool, op, 1);
        AddIdentityTypeToPrePool(*pool, catalogue.GetOperatorFPArms(selection->selectedOperator), 1);
    }
    if (selection->selectedWeapons)
        for (const std::string& id : *selection->selectedWeapons)
            if (auto weapon = catalogue.GetItemFromIDSync(id)) AddIdentityTypeToPrePool(*pool, weapon, 1);
    // Attachments count 2 each, the other items 1. If two players pick the same operator and each
    // has the same sight on one weapon, and the catalogue returns one identity for each item, the
    // pool asks for 2 operators and 4 sights.
    for (const auto& [weapon, ids] : selection->selectedAttachments)
        for (const std::string& id : ids)
            if (!id.empty())
                if (auto a = catalogue.GetItemFromIDSync(id)) AddIdentityTypeToPrePool(*pool, a, 2);
    for (const auto& [weapon, ids] : selection->selectedCosmetics)
        for (const std::string& id : ids)
            if (auto c = catalogue.GetItemFromIDSync(id)) AddIdentityTypeToPrePool(*pool, c, 1);
    return pool;
}

// Sums the selections into one pool and never returns null. Without a match the pool is empty, and
// a player with no selection adds nothing beyond a warning in the log.
std::shared_ptr<PrePool> GameMode::CreatePreLoadPoolFromAllPlayerSelections() const {
    auto pool = std::make_shared<PrePool>();
    Match* m = match();
    if (!m) return pool;
    for (const MatchPlayerPtr& p : m->players)
        if (p) CreatePreLoadPoolFromPlayerSelection(p->selectionResult.get(), pool);
    return pool;
}

// ---------------------------------------------------------------- highlights and texts

void GameMode::UpdatePlayerHighlights() {
    MatchPlayerPtr local = localPlayer();
    PlayerSide side = local ? local->side : PlayerSide::None;
    // Each case sets both features, because the one for the previous side may still be on. A side
    // outside the three cases leaves both as they are.
    switch (side) {
        case PlayerSide::Attacker:
            engine::RenderPipeline::SetRendererFeatureActive("AttackerHighlight", true);
            engine::RenderPipeline::SetRendererFeatureActive("DefenderHighlight", false);
            break;
        case PlayerSide::Defender:
            engine::RenderPipeline::SetRendererFeatureActive("AttackerHighlight", false);
            engine::RenderPipeline::SetRendererFeatureActive("DefenderHighlight", true);
            break;
        case PlayerSide::None:
            engine::RenderPipeline::SetRendererFeatureActive("AttackerHighlight", false);
            engine::RenderPipeline::SetRendererFeatureActive("DefenderHighlight", false);
            break;
        default:
            break;
    }
}

void GameMode::ToggleWaitingForPlayersText(bool enable) {
    // Both the scene camera and its canvas are optional, so a scene without the text needs no
    // special handling.
    engine::GameObject* cam = sceneCam.get();
    if (!cam) return;
    if (auto* canvas = cam->GetComponentInChildren<engine::Canvas>(true)) canvas->gameObject().SetActive(enable);
}

// ---------------------------------------------------------------- the network manager's view

void GameMode::ShowCustomInfo(const std::string& text, std::function<void()> completed, float duration,
                              int languageKey) {
    // The callback is passed on to the HUD; without a HUD it runs at once, so a caller that
    // continues from it is not left waiting.
    if (GameplayUIManager* ui = uiManager()) ui->OnShowCustomInfo(text, std::move(completed), duration, languageKey);
    else if (completed) completed();
}

void GameMode::SetHudTime(float seconds) {
    // Writes the same field as OnMatchStreamReceived, so the next stream message replaces this
    // value. Without a HUD the time is dropped.
    if (GameplayUIManager* ui = uiManager()) ui->time = seconds;
}

void GameMode::ShowSimpleModal(const SimpleModal& modal) { OpenModal(modal.title, modal.text); }

}  // namespace quelmark::match

using QmGameMode = quelmark::match::GameMode;
QM_REFLECT(QmGameMode) {
    using G = quelmark::match::GameMode;
    // The strings are the names under which the scene's settings are bound, so changing one cuts
    // off the data stored under it. Several differ from their member: "menuScene" fills
    // menuSceneAsset and "timelines" fills timelineAssets, from which Awake loads MenuScene and
    // timelines. "preloadVoiceLine" fills only the address, which PreloadAssets resolves later.
    engine::reflect::Type<G>("GameMode")
        .Base<engine::Component>()
        .Field("menuScene", &G::menuSceneAsset)
        .Field("preloadVoiceLine", &G::preloadVoiceLineAddress)
        .Field("afterMatchScene", &G::afterMatchSceneAsset)
        .Field("operatorShowcasePosTrans", &G::operatorShowcasePosTrans)
        .Field("playableDirector", &G::playableDirector)
        .Field("sceneCam", &G::sceneCam)
        .Field("spawnPointSelectionCam", &G::spawnPointSelectionCam)
        .Field("spawnPointTOPRenderCam", &G::spawnPointTOPRenderCam)
        .Field("mapName", &G::mapName)
        .Field("mapOverlay", &G::mapOverlay)
        .Field("allowedSidesForFortifying", &G::allowedSidesForFortifying)
        .Field("controllersToIgnoreInterface", &G::controllersToIgnoreInterface)
        .Field("hitSphereID", &G::hitSphereIDAsset)
        .Field("projectileTracerID", &G::projectileTracerIDAsset)
        .Field("muzzleFlashID", &G::muzzleFlashIDAsset)
        .Field("bulletHoleIdentity", &G::bulletHoleIdentityAsset)
        .Field("tempShotgunImpact", &G::tempShotgunImpactAsset)
        .Field("bulletImpactID", &G::bulletImpactIDAssets)
        .Field("nearHitLayerCheck", &G::nearHitLayerCheck)
        .Field("nearHitRadius", &G::nearHitRadius)
        .Field("environmentAmbience", &G::environmentAmbience)
        .Field("endMatchMusic", &G::endMatchMusic)
        .Field("endPreparationSFX", &G::endPreparationSFX)
        .Field("roundEndingTension", &G::roundEndingTension)
        .Field("timelines", &G::timelineAssets)
        .Field("preloadPool", &G::preloadPoolAssets)
        .Field("fadeInCurveForPlayerSpawn", &G::fadeInCurveForPlayerSpawn);
}

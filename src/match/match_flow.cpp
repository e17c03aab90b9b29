#include "match/match_flow.hpp"

#include <cstdio>

#include "core/login_boot.hpp"
#include "core/services/localization_services.hpp"
#include "core/services/windows.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "match/game_mode.hpp"
#include "match/global_maps_asset.hpp"

namespace quelmark::match {

namespace {
bool IsMapsPackage(const PackagedLevel* level) { return dynamic_cast<const GlobalMapsPackage*>(level) != nullptr; }
void KeepAcrossLoads(engine::Component& c) {
    if (!c.transform().parent()) engine::DontDestroyOnLoad(&c.gameObject());
}

template <class T>
engine::Delegate<PackagedLevel*> Plain(T* t) {
    return engine::Delegate<PackagedLevel*>::Bind<&T::OnLoadRequested>(t);
}
template <class T>
engine::Delegate<PackagedLevel*, std::vector<std::function<void()>>> WithActions(T* t) {
    return engine::Delegate<PackagedLevel*, std::vector<std::function<void()>>>::Bind<&T::OnLoadWithActionsRequested>(t);
}
template <class T>
void ListenToLoads(T* t, bool on) {
    if (on) {
        StartLoadingScenesEvent::AddGlobalListener(Plain(t));
        StartLoadingScenesWithActionsEvent::AddGlobalListener(WithActions(t));
    } else {
        StartLoadingScenesEvent::RemoveGlobalListener(Plain(t));
        StartLoadingScenesWithActionsEvent::RemoveGlobalListener(WithActions(t));
    }
}
}  // namespace

// ---------------------------------------------------------------- match-found listener

void MatchMessageListener::Awake() {
    KeepAcrossLoads(*this);
    NetworkStaticBehaviour::Awake();
    ignoreMatchCallbacks = false;
    if (!mapsAndGamemodesPackages && !mapsAndGamemodesPackageAsset.empty()) {
        RegisterSceneLoadingTypes();
        RegisterGlobalMapsAsset();
        try {
            mapsAndGamemodesPackages = engine::LoadAssetNow<GlobalMapsPackage>(mapsAndGamemodesPackageAsset.address);
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("(MatchMessageListener) The maps package could not be loaded: ") + e.what());
        }
    }
    ListenToLoads(this, true);
}

void MatchMessageListener::OnDestroy() {
    NetworkStaticBehaviour::OnDestroy();
    ListenToLoads(this, false);
    ignoreMatchCallbacks = false;
}

void MatchMessageListener::OnLoadRequested(PackagedLevel* level) { ignoreMatchCallbacks = IsMapsPackage(level); }
void MatchMessageListener::OnLoadWithActionsRequested(PackagedLevel* level, const std::vector<std::function<void()>>&) {
    OnLoadRequested(level);
}

PackagedLevel* MatchMessageListener::MapsPackage() {
    return mapsAndGamemodesPackages ? mapsAndGamemodesPackages.get() : StormvaleNetwork::frontend().mapsAndGamemodesPackages();
}

void MatchMessageListener::RequestMatchLevel() { startLoadingScenesEvent.Invoke(MapsPackage()); }

void MatchMessageListener::OnFoundMatch() {
    if (ignoreMatchCallbacks) return;
    Match* m = match();
    engine::Debug::Log("MATCH FOUND - min: " + std::to_string(m ? m->minPlayers() : 0) +
                       " current: " + std::to_string(m ? m->currentPlayerCount() : 0));
    StormvaleNetwork::ReadyForMatch();
    ILobbyFrontend& ui = StormvaleNetwork::frontend();
    ui.UpdateLoadingText("Found match...");
    if (!m) return;
    if (m->canJoinImmediately()) {
        StormvaleNetwork::ReadyForMatch();
        ui.UpdateLoadingText("Ready for match, loading in it...");
        ui.FadeOutNetworkUI();
        RequestMatchLevel();
    } else {
        ui.UpdateLoadingText("Waiting for it to start...");
    }
}

void MatchMessageListener::OnMatchStateChanged(MatchState, MatchState newState, const NetworkHashtable&) {
    if (ignoreMatchCallbacks) return;
    if (static_cast<int>(newState) <= static_cast<int>(MatchState::InitializingMatchPhase)) return;
    RequestMatchLevel();
    StormvaleNetwork::frontend().FadeOutNetworkUI();
}

void MatchMessageListener::OnFoundCustomMatch() {
    if (ignoreMatchCallbacks) return;
    openNewPageEvent.Invoke(customMatchIdentity);
}

void MatchMessageListener::OnMatchCanceled() {
    if (ignoreMatchCallbacks) return;
    engine::Debug::Log("Match canceled callback invoked on LobbyHandler!");
    GameMode::OpenModal(GameMode::kDisbandedTitle, GameMode::kDisbandedText);
}

// ---------------------------------------------------------------- search failures

namespace {
engine::Delegate<std::string> FailedListener(MatchSearchWatcher* w) {
    return engine::Delegate<std::string>::Bind<&MatchSearchWatcher::OnGameServerFailed>(w);
}
engine::Delegate<DisconnectionReason> LostListener(MatchSearchWatcher* w) {
    return engine::Delegate<DisconnectionReason>::Bind<&MatchSearchWatcher::OnGameServerLost>(w);
}
}  // namespace

void MatchSearchWatcher::Awake() {
    KeepAcrossLoads(*this);
    NetworkStaticBehaviour::Awake();
    FailedToConnectToGameServerEvent::AddGlobalListener(FailedListener(this));
    GameServerDisconnect::AddGlobalListener(LostListener(this));
    ListenToLoads(this, true);
}

void MatchSearchWatcher::OnDestroy() {
    NetworkStaticBehaviour::OnDestroy();
    FailedToConnectToGameServerEvent::RemoveGlobalListener(FailedListener(this));
    GameServerDisconnect::RemoveGlobalListener(LostListener(this));
    ListenToLoads(this, false);
}

void MatchSearchWatcher::FixedUpdate() {
    secondsCount += engine::Time::unscaledDeltaTime();
    if (secondsCount >= 60.0f) {
        secondsCount = 0;
        minuteCount += 1;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minuteCount), static_cast<int>(secondsCount));
    timerText = text;
}

void MatchSearchWatcher::ResetQuickSearch() {
    timerText = "00:00";
    secondsCount = 0;
    minuteCount = 0;
}

void MatchSearchWatcher::CancelSearch() {
    if (StormvaleNetwork::hasInstance() && StormvaleNetwork::instance()->currentMatch())
        StormvaleNetwork::LeaveMatch(false, true);
    else
        StormvaleNetwork::CancelSearchForMatch();
    ResetQuickSearch();
    searchRunning_ = false;
}

void MatchSearchWatcher::OnGameServerFailed(const std::string&) { HandleFailure(); }
void MatchSearchWatcher::OnGameServerLost(DisconnectionReason) { HandleFailure(); }

void MatchSearchWatcher::HandleFailure() {
    if (!searchRunning_) return;
    ResetQuickSearch();
    GameMode::OpenModal(Localization::QuickFetch(201), Localization::QuickFetch(200));
    CancelSearch();
    cancelButtonShown = true;
}

void MatchSearchWatcher::OnLoadRequested(PackagedLevel* level) {
    if (IsMapsPackage(level)) searchRunning_ = false;
}
void MatchSearchWatcher::OnLoadWithActionsRequested(PackagedLevel* level, const std::vector<std::function<void()>>&) {
    OnLoadRequested(level);
}

// ---------------------------------------------------------------- after the match

namespace {
engine::Delegate<NetworkHashtable> EndedListener(AfterMatchLoader* l) {
    return engine::Delegate<NetworkHashtable>::Bind<&AfterMatchLoader::OnMatchEnded>(l);
}
std::weak_ptr<MatchResult>& LastShownResult() {
    static std::weak_ptr<MatchResult> last;
    return last;
}
}  // namespace

void AfterMatchLoader::Awake() {
    KeepAcrossLoads(*this);
    MatchEndedPhase::AddGlobalListener(EndedListener(this));
}

void AfterMatchLoader::OnDestroy() { MatchEndedPhase::RemoveGlobalListener(EndedListener(this)); }

void AfterMatchLoader::OnMatchEnded(const NetworkHashtable&) {
    GameMode* mode = GameMode::instance();
    std::shared_ptr<PackagedLevel> scene = mode ? mode->afterMatchScene : nullptr;
    if (!scene) {
        engine::Debug::LogError("(AfterMatchLoader) The game mode has no after-match scene");
        return;
    }
    StartRoutine(LoadAfterMatch(std::move(scene), LastShownResult().lock()));
}

engine::Routine AfterMatchLoader::LoadAfterMatch(std::shared_ptr<PackagedLevel> scene,
                                                 std::shared_ptr<MatchResult> previous) {
    double until = engine::Time::realtimeSinceStartup() + resultWaitSeconds;
    auto fresh = [previous] {
        if (!StormvaleNetwork::hasInstance()) return false;
        const auto& result = StormvaleNetwork::instance()->lastMatchResult;
        return result && result != previous;
    };
    while (!fresh() && engine::Time::realtimeSinceStartup() < until) co_await engine::NextFrame{};
    if (StormvaleNetwork::hasInstance()) LastShownResult() = StormvaleNetwork::instance()->lastMatchResult;
    startLoadingScenesEvent.Invoke(scene.get());
    // The package must outlive the load it asked for.
    kept_ = std::move(scene);
}

}  // namespace quelmark::match

using QmMatchMessageListener = quelmark::match::MatchMessageListener;
QM_REFLECT(QmMatchMessageListener) {
    engine::reflect::Type<quelmark::match::MatchMessageListener>("MatchMessageListener")
        .Base<engine::Component>()
        .Field("mapsAndGamemodesPackages", &quelmark::match::MatchMessageListener::mapsAndGamemodesPackageAsset);
}
using QmMatchSearchWatcher = quelmark::match::MatchSearchWatcher;
QM_REFLECT(QmMatchSearchWatcher) {
    engine::reflect::Type<quelmark::match::MatchSearchWatcher>("MatchSearchWatcher").Base<engine::Component>();
}
using QmAfterMatchLoader = quelmark::match::AfterMatchLoader;
QM_REFLECT(QmAfterMatchLoader) {
    engine::reflect::Type<quelmark::match::AfterMatchLoader>("AfterMatchLoader")
        .Base<engine::Component>()
        .Field("resultWaitSeconds", &quelmark::match::AfterMatchLoader::resultWaitSeconds);
}

namespace quelmark::match {
engine::GameObject* CreateMatchFlow() {
    RegisterMatchFlowTypes();
    auto* go = engine::GameObject::Create("MatchFlow");
    go->SetActive(false);
    go->AddComponent<MatchMessageListener>()->mapsAndGamemodesPackageAsset.address = kMapsPackageAddress;
    go->AddComponent<MatchSearchWatcher>();
    go->AddComponent<AfterMatchLoader>();
    engine::DontDestroyOnLoad(go);
    go->SetActive(true);
    return go;
}

void RegisterMatchFlowTypes() {
    QmReflect_QmMatchMessageListener();
    QmReflect_QmMatchSearchWatcher();
    QmReflect_QmAfterMatchLoader();
}
}  // namespace quelmark::match

/*
 * Turns match callbacks from the network layer into loading the maps package, opening the custom
 * match page or showing the disbanded window. It listens to all scene-load requests, its own
 * included, and keeps one flag: set while the last requested package was the maps package, which
 * mutes further match callbacks. A found match is either loaded at once or left waiting until a
 * later state change asks for the load. CreateMatchFlow assembles the object and wakes it after
 * the package address is set.
 */
#include "menus/match_message_listener.hpp"

#include <string>

#include "core/login_boot.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "match/game_mode.hpp"
#include "match/global_maps_asset.hpp"
#include "match/match_flow.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::menus {

namespace {
// The cast yields null for a null level as well, so a request without a package counts as "not the
// maps package".
bool IsMapsPackage(const PackagedLevel* level) { return dynamic_cast<const GlobalMapsPackage*>(level) != nullptr; }
using PlainLoad = engine::Delegate<PackagedLevel*>;
using LoadWithActions = engine::Delegate<PackagedLevel*, std::vector<std::function<void()>>>;
}  // namespace

// The delegates are bound anew on each call, so removal relies on two bindings of the same method
// and object comparing equal. The service token guards against registering twice.
void MatchMessageListener::Listen(bool on) {
    const auto plain = PlainLoad::Bind<&MatchMessageListener::OnLoadRequested>(this);
    const auto withActions = LoadWithActions::Bind<&MatchMessageListener::OnLoadWithActionsRequested>(this);
    if (on) {
        StartLoadingScenesEvent::AddGlobalListener(plain);
        StartLoadingScenesWithActionsEvent::AddGlobalListener(withActions);
        if (!service_.registered()) service_ = engine::RegisterService<IMatchFoundListener>(this);
    } else {
        StartLoadingScenesEvent::RemoveGlobalListener(plain);
        StartLoadingScenesWithActionsEvent::RemoveGlobalListener(withActions);
        service_.Release();
    }
}

void MatchMessageListener::Awake() {
    // Keeping an object across scene loads works on root objects; under a parent, the listener
    // lives as long as that parent.
    if (!transform().parent()) engine::DontDestroyOnLoad(&gameObject());
    NetworkStaticBehaviour::Awake();
    ignoreMatchCallbacks = false;
    if (!mapsAndGamemodesPackages && !mapsAndGamemodesPackageAsset.empty()) {
        // The types are registered before the load, so that the asset can be read into them. If
        // loading throws, the error is logged, the pointer stays null and MapsPackage falls back
        // to the front end's package.
        RegisterSceneLoadingTypes();
        match::RegisterGlobalMapsAsset();
        try {
            mapsAndGamemodesPackages = engine::LoadAssetNow<GlobalMapsPackage>(mapsAndGamemodesPackageAsset.address);
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("(MatchMessageListener) The maps package could not be loaded: ") + e.what());
        }
    }
    Listen(true);
}

void MatchMessageListener::OnDestroy() {
    NetworkStaticBehaviour::OnDestroy();
    // Drops the global listeners and the service entry, which would otherwise keep calling into a
    // destroyed object.
    Listen(false);
    ignoreMatchCallbacks = false;
}

// Assigns the result instead of just setting the flag: a maps package mutes the match callbacks,
// and a request for any other level hears them again.
void MatchMessageListener::OnLoadRequested(PackagedLevel* level) { ignoreMatchCallbacks = IsMapsPackage(level); }
void MatchMessageListener::OnLoadWithActionsRequested(PackagedLevel* level, const std::vector<std::function<void()>>&) {
    OnLoadRequested(level);
}

PackagedLevel* MatchMessageListener::MapsPackage() {
    return mapsAndGamemodesPackages ? mapsAndGamemodesPackages.get() : StormvaleNetwork::frontend().mapsAndGamemodesPackages();
}

// The event comes back through the global listener to OnLoadRequested, which sets
// ignoreMatchCallbacks. A state change arriving afterwards thus returns early and does not request
// the same load again.
void MatchMessageListener::RequestMatchLevel() { startLoadingScenesEvent.Invoke(MapsPackage()); }

void MatchMessageListener::OnFoundMatch() {
    if (ignoreMatchCallbacks) return;
    Match* m = match();
    engine::Debug::Log("MATCH FOUND - min: " + std::to_string(m ? m->minPlayers() : 0) +
                       " current: " + std::to_string(m ? m->currentPlayerCount() : 0));
    StormvaleNetwork::ReadyForMatch();
    ILobbyFrontend& ui = StormvaleNetwork::frontend();
    ui.UpdateLoadingText("Found match...");
    // Without a match object the server has still been told the client is ready and the loading
    // text is updated, but no load is requested.
    if (!m) return;
    if (m->canJoinImmediately()) {
        StormvaleNetwork::ReadyForMatch();
        ui.UpdateLoadingText("Ready for match, loading in it...");
        ui.FadeOutNetworkUI();
        RequestMatchLevel();
    } else {
        // Nothing is requested yet, so the flag stays clear and OnMatchStateChanged can start the
        // load later.
        ui.UpdateLoadingText("Waiting for it to start...");
    }
}

void MatchMessageListener::OnMatchStateChanged(MatchState, MatchState newState, const NetworkHashtable&) {
    if (ignoreMatchCallbacks) return;
    // Compares by the enum's numeric order: InitializingMatchPhase and everything below it are
    // skipped, and the first state above it loads the level. Reordering MatchState would change
    // when loading starts.
    if (static_cast<int>(newState) <= static_cast<int>(MatchState::InitializingMatchPhase)) return;
    RequestMatchLevel();
    StormvaleNetwork::frontend().FadeOutNetworkUI();
}

void MatchMessageListener::OnFoundCustomMatch() {
    if (ignoreMatchCallbacks) return;
    openNewPageEvent.Invoke(customMatchIdentity);
}

void MatchMessageListener::OnMatchCanceled() {
    // Once the maps package has been requested, a cancellation no longer opens the window from
    // here.
    if (ignoreMatchCallbacks) return;
    engine::Debug::Log("Match canceled callback invoked on LobbyHandler!");
    match::GameMode::OpenModal(match::GameMode::kDisbandedTitle, match::GameMode::kDisbandedText);
}

}  // namespace quelmark::menus

using QmMatchMessageListener = quelmark::menus::MatchMessageListener;
QM_REFLECT(QmMatchMessageListener) {
    // The name is bound to the asset reference; Awake loads the package from it into the pointer
    // member of that name.
    engine::reflect::Type<QmMatchMessageListener>("MatchMessageListener")
        .Base<engine::Component>()
        .Field("mapsAndGamemodesPackages", &QmMatchMessageListener::mapsAndGamemodesPackageAsset);
}

namespace quelmark::menus {
void RegisterMatchMessageListenerType() { QmReflect_QmMatchMessageListener(); }

engine::GameObject* CreateMatchFlow() {
    RegisterMatchMessageListenerType();
    engine::GameObject* go = match::CreateMatchFlow();
    // Its address is set before it wakes.
    go->SetActive(false);
    // Added to an active object, the component could wake with an empty reference, skip the load
    // and depend on the front end's package.
    go->AddComponent<MatchMessageListener>()->mapsAndGamemodesPackageAsset.address = match::kGlobalMapsPackageAddress;
    go->SetActive(true);
    return go;
}
}  // namespace quelmark::menus

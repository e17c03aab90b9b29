#pragma once
// The front end's part of going into and out of an offline match, in its least form until the
// menu pages land; each lives in the managers scene and stays across scene loads.
// - MatchMessageListener: the match-found listener. On a found match it tells the server the
//   client is ready and requests the map-and-mode package at once (joinable state) or at the
//   first state change past initialising; from the moment a map package is requested it
//   ignores match callbacks, until any other package is requested.
// - MatchSearchWatcher: while a search runs (sent, no map package requested yet) a failed
//   game-server connection or a game-server disconnect resets the search timer, opens the
//   modal window of word keys 201 (title) and 200 (text) and cancels the search.
// - AfterMatchLoader: after the match-ended phase (and the match result, waited for a while)
//   loads the running mode's after-match scene.

#include <memory>
#include <string>

#include "core/core_events.hpp"
#include "core/packaged_level.hpp"
#include "engine/assets.hpp"
#include "engine/routine.hpp"
#include "net/session/network_static_behaviour.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::match {

// Opens a page of the menu (the page's identity).
class OpenNewPageEvent : public EventManager<OpenNewPageEvent, IdentityPtr> {};

class MatchMessageListener : public NetworkStaticBehaviour {
public:
    bool ignoreMatchCallbacks = false;
    // The package of every map and mode (from the address, else the front end's).
    engine::AssetReference mapsAndGamemodesPackageAsset;
    std::shared_ptr<PackagedLevel> mapsAndGamemodesPackages;
    IdentityPtr customMatchIdentity;
    StartLoadingScenesEvent startLoadingScenesEvent;
    OpenNewPageEvent openNewPageEvent;

    void OnFoundMatch() override;
    void OnFoundCustomMatch() override;
    void OnMatchStateChanged(MatchState oldState, MatchState newState, const NetworkHashtable& data) override;
    void OnMatchCanceled() override;

    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "MatchMessageListener"; }

    void OnLoadRequested(PackagedLevel* level);
    void OnLoadWithActionsRequested(PackagedLevel* level, const std::vector<std::function<void()>>& actions);

private:
    PackagedLevel* MapsPackage();
    void RequestMatchLevel();
};

class MatchSearchWatcher : public NetworkStaticBehaviour {
public:
    // The search timer.
    float secondsCount = 0;
    float minuteCount = 0;
    std::string timerText = "00:00";
    bool cancelButtonShown = true;
    // A search was sent and no map package has been requested since.
    bool searchRunning() const { return searchRunning_; }
    void SetSearchRunning(bool running) { searchRunning_ = running; }

    void ResetQuickSearch();
    void CancelSearch();

    void JoinedQueue() override { searchRunning_ = true; }
    void OnMatchServerFound(const MatchFoundResponse&) override { searchRunning_ = true; }

    void Awake() override;
    void OnDestroy() override;
    void FixedUpdate() override;
    const char* typeName() const override { return "MatchSearchWatcher"; }

    void OnGameServerFailed(const std::string& reason);
    void OnGameServerLost(DisconnectionReason reason);
    void OnLoadRequested(PackagedLevel* level);
    void OnLoadWithActionsRequested(PackagedLevel* level, const std::vector<std::function<void()>>& actions);

private:
    void HandleFailure();
    bool searchRunning_ = false;
};

class AfterMatchLoader : public engine::Component {
public:
    // How long to wait for the match result after the match ended (real seconds).
    float resultWaitSeconds = 3.0f;
    StartLoadingScenesEvent startLoadingScenesEvent;

    void Awake() override;
    void OnDestroy() override;
    void OnMatchEnded(const NetworkHashtable& data);
    const char* typeName() const override { return "AfterMatchLoader"; }

private:
    engine::Routine LoadAfterMatch(std::shared_ptr<PackagedLevel> scene, std::shared_ptr<MatchResult> previous);
    std::shared_ptr<PackagedLevel> kept_;
};

// Registers the three with the type registry.
void RegisterMatchFlowTypes();
inline constexpr const char* kMapsPackageAddress = "levels/GlobalMapsPackage";
// The object holding the three, kept across scene loads (made once by the executable).
engine::GameObject* CreateMatchFlow();

}  // namespace quelmark::match

#pragma once
// The match-found listener: lives beside the backend facade and stays registered as long as it
// exists. On a found match it tells the server the client is ready and requests the
// map-and-mode package at once (joinable state) or at the first state change past
// initialising; a found custom room opens the custom lobby page; a cancelled initialisation
// shows the disbanded window. From the moment a map package is requested it ignores match
// callbacks, until any other package is requested (or the scene loader re-arms it after a
// package that could not be loaded).

#include <functional>
#include <memory>
#include <vector>

#include "core/core_events.hpp"
#include "core/packaged_level.hpp"
#include "core/services/match_found_listener.hpp"
#include "engine/assets.hpp"
#include "engine/services.hpp"
#include "match/match_flow.hpp"
#include "net/session/network_static_behaviour.hpp"

namespace quelmark::menus {

class MatchMessageListener : public NetworkStaticBehaviour, public IMatchFoundListener {
public:
    bool ignoreMatchCallbacks = false;
    // The package of every map and mode (from the address, else the front end's).
    engine::AssetReference mapsAndGamemodesPackageAsset;
    std::shared_ptr<PackagedLevel> mapsAndGamemodesPackages;
    IdentityPtr customMatchIdentity;
    StartLoadingScenesEvent startLoadingScenesEvent;
    match::OpenNewPageEvent openNewPageEvent;

    void OnFoundMatch() override;
    void OnFoundCustomMatch() override;
    void OnMatchStateChanged(MatchState oldState, MatchState newState, const NetworkHashtable& data) override;
    void OnMatchCanceled() override;
    void StopIgnoringMatchCallbacks() override { ignoreMatchCallbacks = false; }

    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "MatchMessageListener"; }

    void OnLoadRequested(PackagedLevel* level);
    void OnLoadWithActionsRequested(PackagedLevel* level, const std::vector<std::function<void()>>& actions);

private:
    PackagedLevel* MapsPackage();
    void RequestMatchLevel();
    void Listen(bool on);
    engine::ServiceToken service_;
};

void RegisterMatchMessageListenerType();
// The match flow object (kept across scene loads) with the match-found listener beside it,
// reading the maps package from its shipped address (made once by the executable).
engine::GameObject* CreateMatchFlow();

}  // namespace quelmark::menus

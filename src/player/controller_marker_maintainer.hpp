#pragma once
// The world-marker rules of controllables (operators, drones, cameras): a teammate's
// controllable shows its marker, one's own shows it while the player looks through another,
// the one in use shows none; an enemy's detection shows a free spotting marker where it stands.

#include <string>
#include <vector>

#include "core/identity_type.hpp"
#include "core/markers.hpp"
#include "core/services/controller_interfaces.hpp"
#include "engine/assets.hpp"

namespace quelmark::player {

class ControllerMarkerMaintainer : public MarkerMaintainer {
public:
    // The controllable of this object (found on it when missing).
    ControllerRef controller;
    // The free marker shown where an enemy controllable is spotted.
    IdentityPtr markerForSpotting;
    engine::AssetReference markerForSpottingAsset;

    void ObjectInstantiated(const NetworkHashtable& data) override;
    void OnDetection() override;
    bool CanHoverOverPlayer(IController* viewer) override;
    bool DisableOnDescend() override;
    void DisposeObject() override;
    void OnValidate() override;
    void Awake() override;
    void OnDestroy() override;
    const char* typeName() const override { return "ControllerMarkerMaintainer"; }

    // The controllable is the local player's current view (in use here, or watched).
    bool IsLocalPlayersCurrent() const;

private:
    void OnSelected();
    void OnUnselected();
    void Listen(bool on);
    // The controllable whose events are heard.
    ControllerRef heard_;
};

}  // namespace quelmark::player

#pragma once
// The HUD's world-marker display and the compass as the layers below the HUD see them; the
// match HUD's `MarkerDisplay` and `HUDCompass` (hud/screens/marker_display.hpp) derive from them
// and place the markers, the strip and the icons on screen. `MarkerManager` registers a maintainer's marker on `AddToMarkerManagerEvent` (parents it to
// the marker canvas with identity rotation and calls its `Init`) and unregisters it on
// `RemoveFromMarkerManagerEvent`; it sets or clears a maintainer's hover when asked (the camera
// ray of the HUD asks); it shows free markers (pings, spotted enemies) from the pool. `Compass`
// keeps every compass twin `AddCompassMarkerEvent` hands it, each once.

#include <vector>

#include "core/identity_type.hpp"
#include "core/markers.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

namespace quelmark {

class IController;

class MarkerManager : public engine::Component {
public:
    // Where registered markers hang (this object when none is set).
    engine::Ref<engine::Transform> markerCanvas;

    // The first enabled marker display of the loaded scenes, or none.
    static MarkerManager* Live();

    // The markers registered now, in order of registration.
    const std::vector<engine::Ref<MarkerBase>>& markers() const { return markers_; }
    bool IsRegistered(const MarkerBase* marker) const;

    // The camera ray rests on target (none: on no maintainer) while the viewer looks: a
    // different maintainer hovered before loses its hover; target gains it when it is not
    // hovered and CanHoverOverPlayer(viewer) allows.
    void HoverRequest(MarkerMaintainer* target, IController* viewer);
    // A free pooled marker at the position (a ping marker gets the kind first); none, with the
    // error "No MarkerBase associated to this marker", when the pool gives none.
    MarkerBase* DisplayCustomMarkerFromEntity(const IdentityPtr& identity, engine::Vector3 position, PingType pingType);
    // Drops every registered marker (a round's end).
    void ClearAllMarkers();

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "MarkerManager"; }

protected:
    std::vector<engine::Ref<MarkerBase>> markers_;
    engine::Ref<MarkerMaintainer> hovered_;

private:
    void OnAdd(MarkerMaintainer* maintainer);
    void OnRemove(MarkerMaintainer* maintainer);
    void Register(MarkerBase& marker);
};

class Compass : public engine::Component {
public:
    // The twins handed over, in order; dead or disabled ones are dropped at the next hand-over.
    const std::vector<engine::Ref<CompassMarker>>& markers() const { return markers_; }
    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "Compass"; }

protected:
    std::vector<engine::Ref<CompassMarker>> markers_;

private:
    void OnAddCompassMarker(CompassMarker* marker);
};

}  // namespace quelmark

#pragma once
// The match HUD's world markers and compass on screen.
//
// `MarkerDisplay` is the marker display the layers below reach as `MarkerManager`: while the
// match is in PreparationPhase or GamePhase it shows its marker canvas and, every frame, draws
// every listed marker for the controllable the local player looks through (its active camera):
// scaled by distance, its distance text in whole metres, lifted by the height curve over a
// controllable, pinned to the far edge when behind the view, kept inside the screen edges. A
// marker whose object has gone or is inactive leaves the list at the next draw. Every other
// state hides the canvas and clears the markers.
//
// `HUDCompass` is the heading strip: the strip's texture scrolls one width per turn with the
// controllable's yaw, the degrees text shows the heading (north 0, east 90, rounded halves to
// even), and each listed compass icon sits at its marker's bearing times `compassUnit`. While
// the view looks straight up or down the strip still scrolls, the degrees and icons hold.

#include <cstdint>
#include <optional>
#include <string>

#include "core/services/marker_manager.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/ui.hpp"
#include "net/protocol/lobby_tags.hpp"

namespace engine {
class Camera;
}

namespace quelmark::hud {

class MarkerDisplay : public MarkerManager {
public:
    // The marker layer (shown only in PreparationPhase and GamePhase); none: always drawn.
    engine::Ref<engine::GameObject> showMarkerCanvas;

    // Shows or hides the canvas for the match state; any state but PreparationPhase and
    // GamePhase clears the markers.
    void ShowMarkerCanvas(MatchState state);
    bool drawing() const { return drawing_; }

    // Draws every listed marker for a camera and the controllable at controllerPosition on a
    // screen of screenWidth x screenHeight pixels (overlay canvas: pixels are world x and y).
    void RenderMarkers(const engine::Camera& camera, engine::Vector3 controllerPosition, int screenWidth,
                       int screenHeight);
    void RenderMarkerOnScreen(MarkerBase& marker, const engine::Camera& camera, engine::Vector3 controllerPosition,
                              int screenWidth, int screenHeight);

    // What the hover ray can hit.
    uint32_t hoveredValidLayers = 0xFFFFFFFFu;
    // The ray from the camera along its view (triggers ignored): the maintainer of the hit
    // collider's object is hovered (when it allows the viewer), anything else releases the
    // hovered one.
    void CheckHoveredObject(const engine::Camera& camera, IController* viewer);
    MarkerMaintainer* currentHoveredMaintainer() const { return hovered_.get(); }

    // Follows the current match's state, draws for the current controllable and runs the
    // hover ray (a controllable without a camera releases the hover).
    void Update() override;
    const char* typeName() const override { return "MarkerDisplay"; }

private:
    bool drawing_ = false;
    std::optional<MatchState> lastState_;
};

class HUDCompass : public Compass {
public:
    // The heading strip; its texture spans 360 degrees.
    engine::Ref<engine::RawImage> compassImage;
    // The controllable the local player is using.
    engine::Ref<engine::Transform> controllerTransform;
    engine::Ref<engine::Text> compassDegreesText;
    engine::Ref<engine::Text> compassRoomText;
    bool updateDegrees = true;
    // Screen units per degree: the strip's width / 360 (computed at start).
    float compassUnit = 0;

    void Start() override;
    void Update() override;
    // One compass frame (what Update runs while a controllable is set).
    void UpdateCompass();
    const char* typeName() const override { return "HUDCompass"; }

private:
    std::string degrees_;
};

}  // namespace quelmark::hud

/*
 * Draws the world markers and the compass each frame, and registers the reflected types of the
 * match HUD. MarkerDisplay::Update first follows the match state, which sets drawing_, then places
 * the markers for the current controllable's camera and last casts the hover ray. HUDCompass works
 * from controllerTransform, which has to be set before it draws, and from compassUnit, which Start
 * computes. Both classes walk a markers_ list that their own code here does not fill.
 */
#include "hud/screens/marker_display.hpp"
#include "hud/screens/pause_menu_hud.hpp"
#include "hud/screens/scoreboard.hpp"
#include "hud/screens/vc_entity.hpp"
#include "hud/screens/timed_actions.hpp"

#include <charconv>

#include "core/services/controller_interfaces.hpp"
#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "hud/screens/hud_geometry.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/controller_marker_maintainer.hpp"

namespace quelmark::hud {

// lastState_ is recorded here rather than in Update, so a direct call with the match's current
// state also keeps Update from applying that state a second time.
void MarkerDisplay::ShowMarkerCanvas(MatchState state) {
    lastState_ = state;
    const bool show = state == MatchState::PreparationPhase || state == MatchState::GamePhase;
    if (showMarkerCanvas) showMarkerCanvas->SetActive(show);
    if (!show) ClearAllMarkers();
    drawing_ = show;
}

void MarkerDisplay::RenderMarkers(const engine::Camera& camera, engine::Vector3 controllerPosition, int screenWidth,
                                  int screenHeight) {
    // The index stays put after an erase because the next marker slides into the freed place:
    // dropping B from A, B, C at index 1 leaves C at index 1, and advancing would skip it for this
    // frame.
    for (size_t i = 0; i < markers_.size();) {
        MarkerBase* marker = markers_[i].get();
        if (!marker || !marker->gameObject().activeInHierarchy()) {
            markers_.erase(markers_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        RenderMarkerOnScreen(*marker, camera, controllerPosition, screenWidth, screenHeight);
        ++i;
    }
}

void MarkerDisplay::RenderMarkerOnScreen(MarkerBase& marker, const engine::Camera& camera,
                                         engine::Vector3 controllerPosition, int screenWidth, int screenHeight) {
    // A marker without a current main image is skipped whole, its distance text included.
    engine::Image* image = marker.GetCurrentMainImage();
    if (!image) return;
    const engine::Vector3 p = marker.position();
    // The distance runs from the controllable, not from the camera, and feeds the scale, the text
    // and the height curve alike.
    const float dist = (p - controllerPosition).magnitude();
    engine::RectTransform& rect = image->rectTransform();
    // A marker template without a scale curve keeps its size.
    const float scale = marker.scalingCurve.keys.empty() ? 1.0f : marker.scalingCurve.Evaluate(dist);
    rect.transform().SetLocalScale(engine::Vector3{scale, scale, scale});
    if (engine::Text* text = marker.distanceText.get()) FormatMarkerDistance(dist, text->text);
    const engine::Rect r = rect.rect();
    const MarkerLimits limits = MarkerScreenLimits(static_cast<float>(screenWidth), static_cast<float>(screenHeight),
                                                   r.width, r.height, marker.margin);
    engine::Vector3 s = camera.WorldToScreenPoint(p);
    // The lift multiplies the screen height: y 400 with a curve value of 1.1 and a modifier of 1
    // becomes 440. It comes before PlaceMarker so that the edge limits apply to the lifted point.
    // Markers of other maintainers keep their projected height.
    if (dynamic_cast<player::ControllerMarkerMaintainer*>(marker.maintainer()))
        s.y = s.y * marker.yDistanceCurve.Evaluate(dist) * marker.yDistanceModifier;
    // Tested with world positions, since a projected x and y alone do not tell a point in front of
    // the camera from one behind it.
    const bool behind = IsBehindCamera(p, camera.transform().position(), camera.transform().forward());
    const engine::Vector2 at = PlaceMarker(s, behind, limits, screenWidth);
    // The layout places rectangles from their anchored positions, so the place is kept there too.
    if (const engine::RectTransform* parent = rect.parentRect()) {
        engine::Vector2 local;
        if (engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, at, nullptr, local)) {
            const engine::Rect pr = parent->rect();
            // ax and ay give the anchor point as a fraction of the parent, and the anchored
            // position is the offset from it. In a parent with x -960 and width 1920, anchors 0 to
            // 1 with pivot 0.5 give ax 0.5 and a reference of 0, so local x 100 stays 100; with
            // both anchors at 0 the reference is -960 and the result 1060.
            const float ax = rect.anchorMin.x + (rect.anchorMax.x - rect.anchorMin.x) * rect.pivot.x;
            const float ay = rect.anchorMin.y + (rect.anchorMax.y - rect.anchorMin.y) * rect.pivot.y;
            rect.anchoredPosition = {local.x - (pr.x + pr.width * ax), local.y - (pr.y + pr.height * ay)};
        }
    }
    // Also reached without a parent rectangle or when the conversion fails, so the image still
    // lands on its pixel.
    rect.transform().SetPosition(engine::Vector3{at.x, at.y, 0});
}

// The match state is followed before drawing_ is tested, so the frame in which the match enters a
// drawn state already draws.
void MarkerDisplay::Update() {
    if (StormvaleNetwork::hasInstance()) {
        const MatchPtr& match = StormvaleNetwork::instance()->currentMatch();
        // An empty lastState_ lets the first match through whatever its state is; after that a
        // change of state is needed.
        if (match && (!lastState_ || *lastState_ != match->matchState)) ShowMarkerCanvas(match->matchState);
    }
    if (!drawing_) return;
    // The canvas can be active itself and still be hidden by a parent; then neither the markers
    // nor the hover ray run.
    if (showMarkerCanvas && !showMarkerCanvas->activeInHierarchy()) return;
    auto* handler = engine::GetService<IControllerHandler>();
    IController* controller = handler ? handler->currentControllable() : nullptr;
    if (!controller) return;
    engine::Camera* camera = controller->activeCamera();
    if (!camera) {
        HoverRequest(nullptr, controller);
        return;
    }
    engine::Transform* at = controller->transformRef();
    if (!at) return;
    RenderMarkers(*camera, at->position(), engine::Screen::width(), engine::Screen::height());
    CheckHoveredObject(*camera, controller);
}

// target stays null on a miss, on a hit without an object and on an object without a maintainer.
// HoverRequest is called in all these cases, because the null is what releases the hover.
void MarkerDisplay::CheckHoveredObject(const engine::Camera& camera, IController* viewer) {
    engine::RaycastHit hit;
    const engine::Transform& view = camera.transform();
    MarkerMaintainer* target = nullptr;
    if (engine::Physics::Raycast(view.position(), view.forward(), hit, engine::Mathf::Infinity, hoveredValidLayers,
                                 engine::QueryTriggerInteraction::Ignore))
        if (engine::GameObject* go = hit.gameObject()) target = go->GetComponent<MarkerMaintainer>();
    HoverRequest(target, viewer);
}

void HUDCompass::Start() {
    // A strip 720 wide gives 2 units per degree, so a bearing of 45 puts an icon at x 90. The
    // width is read once, here; without an image the unit stays 0 and the icons sit at x 0.
    if (compassImage) compassUnit = compassImage->rectTransform().rect().width / 360.0f;
}

void HUDCompass::Update() {
    if (controllerTransform && updateDegrees) UpdateCompass();
}

void HUDCompass::UpdateCompass() {
    engine::Transform* controller = controllerTransform.get();
    if (!controller) return;
    // A yaw of 90 scrolls the strip by 0.25 of its texture. The strip reads the local yaw, while
    // the text and the icons work from the forward vector.
    if (compassImage) compassImage->uvRect = engine::Rect{controller->localEulerAngles().y / 360.0f, 0, 1, 1};
    const engine::Vector3 forward = controller->forward();
    const std::optional<float> heading = CompassHeading(forward);
    if (!heading) return;
    if (compassDegreesText) {
        degrees_.clear();
        // The buffer has room for the sign and digits of a 64-bit integer. to_chars writes no
        // terminator, so the text ends at the returned pointer, and degrees_ is a member so that
        // its storage is reused from frame to frame.
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, CompassHeadingDegrees(*heading));
        if (ec == std::errc()) degrees_.append(buf, end);
        if (compassDegreesText->text != degrees_) compassDegreesText->text = degrees_;
    }
    const engine::Vector3 c3 = controller->position();
    // Bearings are taken on the ground plane, from x and z, so a height difference between viewer
    // and marker does not move the icon.
    const engine::Vector2 c{c3.x, c3.z};
    const engine::Vector2 g{forward.x, forward.z};
    for (const engine::Ref<CompassMarker>& ref : markers_) {
        CompassMarker* m = ref.get();
        // An entry whose marker is gone, whose parent is disabled or missing, or which has no
        // image is passed over but stays in the list.
        if (!m || !m->parentEnabled || !m->parentMarkerBase || !m->markerImage) continue;
        const engine::Vector3 p = m->parentMarkerBase->position();
        const float bearing = CompassBearing(c, g, {p.x, p.z});
        m->markerImage->rectTransform().SetAnchoredPosition({bearing * compassUnit, 0});
    }
}

}  // namespace quelmark::hud

using QmHudMarkerDisplay = quelmark::hud::MarkerDisplay;
// The alias gives the macro one plain identifier to build the QmReflect_ function name from; a
// name with :: in it could not form one. The field strings are separate from the members, so
// renaming a member leaves its registered name unchanged.
QM_REFLECT(QmHudMarkerDisplay) {
    engine::reflect::Type<quelmark::hud::MarkerDisplay>("MarkerDisplay")
        .Base<quelmark::MarkerManager>()
        .Field("showMarkerCanvas", &quelmark::hud::MarkerDisplay::showMarkerCanvas)
        .Field("hoveredValidLayers", &quelmark::hud::MarkerDisplay::hoveredValidLayers);
}
using QmHudCompass = quelmark::hud::HUDCompass;
QM_REFLECT(QmHudCompass) {
    engine::reflect::Type<quelmark::hud::HUDCompass>("HUDCompass")
        .Base<quelmark::Compass>()
        .Field("compassImage", &quelmark::hud::HUDCompass::compassImage)
        .Field("controllerTransform", &quelmark::hud::HUDCompass::controllerTransform)
        .Field("compassDegreesText", &quelmark::hud::HUDCompass::compassDegreesText)
        .Field("compassRoomText", &quelmark::hud::HUDCompass::compassRoomText)
        .Field("updateDegrees", &quelmark::hud::HUDCompass::updateDegrees);
}

using QmHudKillFeedEntry = quelmark::hud::KillFeedEntryManager;
// Registered here although the methods of this type, like those of the manager and the blood
// screen below, are defined in match_hud_manager.cpp.
QM_REFLECT(QmHudKillFeedEntry) {
    using E = quelmark::hud::KillFeedEntryManager;
    engine::reflect::Type<E>("KillFeedEntryManager")
        .Base<engine::Component>()
        .Field("offenderText", &E::offenderText)
        .Field("victimText", &E::victimText)
        .Field("basicKillImage", &E::basicKillImage)
        .Field("weaponIconImage", &E::weaponIconImage)
        .Field("fellDownImage", &E::fellDownImage);
}
using QmHudMatchManager = quelmark::hud::MatchGameplayUIManager;
QM_REFLECT(QmHudMatchManager) {
    using M = quelmark::hud::MatchGameplayUIManager;
    engine::reflect::Type<M>("MatchGameplayUIManager")
        .Base<quelmark::GameplayUIManager>()
        .Field("timerText", &M::timerText)
        .Field("hitMarkerImage", &M::hitMarkerImage)
        .Field("hitPointerHolder", &M::hitPointerHolder)
        .Field("nearHitPointerHolder", &M::nearHitPointerHolder)
        .Field("killFeedEntryPrefab", &M::killFeedEntryPrefab)
        .Field("killFeedPanel", &M::killFeedPanel)
        .Field("killPopText", &M::killPopText)
        .Field("killPopupAnim", &M::killPopupAnim)
        .Field("markerManager", &M::markerManager)
        .Field("hudCompass", &M::hudCompass)
        .Field("customInfoPopup", &M::customInfoPopup)
        .Field("scoreFeedEntryPrefab", &M::scoreFeedEntryPrefab)
        .Field("scoreFeedParent", &M::scoreFeedParent)
        .Field("bloodScreenFX", &M::bloodScreenFX)
        .Field("hudPanel", &M::hudPanel);
}
using QmHudBloodScreen = quelmark::hud::BloodScreenFX;
QM_REFLECT(QmHudBloodScreen) {
    using B = quelmark::hud::BloodScreenFX;
    engine::reflect::Type<B>("BloodScreenFX")
        .Base<engine::Component>()
        .Field("image", &B::image)
        .Field("fadeInStartAmount", &B::fadeInStartAmount)
        .Field("maxOpacity", &B::maxOpacity)
        .Field("control", &B::control)
        .Field("opacity", &B::opacity);
}

namespace quelmark::hud {
// Types reflected in this file are registered through their QmReflect_ functions, the other groups
// through a function of their own, so a type newly reflected here needs its call added to this
// list.
void RegisterHudScreenTypes() {
    QmReflect_QmHudMarkerDisplay();
    QmReflect_QmHudCompass();
    QmReflect_QmHudKillFeedEntry();
    QmReflect_QmHudMatchManager();
    QmReflect_QmHudBloodScreen();
    RegisterTimedActionTypes();
    RegisterAvatarTypes();
    RegisterScoreboardTypes();
    RegisterModeOverlayTypes();
    RegisterSymbolIndicatorTypes();
    RegisterSpectatingTypes();
    RegisterPauseMenuTypes();
    RegisterVCEntityTypes();
}
}  // namespace quelmark::hud

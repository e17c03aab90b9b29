// The HUD's marker display and compass on engine objects: markers placed and clamped through
// the camera, pinned when behind it, their distance text, dropped when gone or inactive, the
// canvas by match state; the compass strip, heading and icon bearings.

#include "hud/screens/marker_display.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/core_types.hpp"
#include "core/markers.hpp"
#include "engine/camera.hpp"
#include "engine/physics.hpp"
#include "engine/gameobject.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "engine/reflect.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "support/engine_fixture.hpp"

namespace quelmark::hud {
namespace {

// Drives the marker display and the compass by hand on real engine objects. The two Listed
// subclasses append straight to the inherited marker list, so a test picks exactly what is shown
// without going through registration. Tests then call RenderMarkers, CheckHoveredObject,
// ShowMarkerCanvas or UpdateCompass directly and read the result at once, with no frame in
// between. The hover, canvas and compass tests call the same object several times, and later
// expectations build on the state left by earlier calls.
class ListedDisplay : public MarkerDisplay {
public:
    void List(MarkerBase* m) { markers_.emplace_back(m); }
};

class ListedCompass : public HUDCompass {
public:
    void List(CompassMarker* m) { markers_.emplace_back(m); }
};

class MarkerDisplayTest : public testing_support::EngineTest {
protected:
    // Builds the image and the marker on one object. The world point goes in through SetPosition
    // and is read back with position(), while the screen point chosen by RenderMarkers lands on
    // the image's transform, which Placed reads.
    MarkerBase* Marker(engine::Vector3 at, const char* name = "marker") {
        auto* go = engine::GameObject::Create(name);
        auto* image = go->AddComponent<engine::Image>();
        image->rectTransform().SetSizeDelta({40, 40});
        auto* m = go->AddComponent<MarkerBase>();
        m->mainImage = engine::Ref<engine::Image>(image);
        m->SetPosition(at);
        return m;
    }
    engine::Camera* Camera() {
        auto* cam = engine::GameObject::Create("camera")->AddComponent<engine::Camera>();
        return cam;
    }
    static engine::Vector3 Placed(MarkerBase* m) { return m->mainImage->transform().position(); }
};

TEST_F(MarkerDisplayTest, MarkersAreClampedToTheEdgesAndPinnedWhenBehind) {
    auto* display = engine::GameObject::Create("hud")->AddComponent<ListedDisplay>();
    engine::Camera* cam = Camera();
    // At x 1000 and depth 10 the marker projects far beyond the right edge, so its x must be cut
    // to the limit. The other two mirror each other at x -3 and 3 behind the camera.
    MarkerBase* farRight = Marker({1000, 0, 10});
    MarkerBase* behindLeft = Marker({-3, 0, -10});
    MarkerBase* behindRight = Marker({3, 0, -10});
    for (MarkerBase* m : {farRight, behindLeft, behindRight}) display->List(m);
    // The screen the camera draws to (a 40 x 40 image, margin 10: 30 in from the left and
    // bottom, 40 from the right and top).
    const int w = cam->pixelWidth();
    const int h = cam->pixelHeight();
    display->RenderMarkers(*cam, {0, 0, 0}, w, h);
    EXPECT_FLOAT_EQ(Placed(farRight).x, static_cast<float>(w - 40));
    for (MarkerBase* m : {behindLeft, behindRight}) {
        // The expected edge follows the projected x, not the marker's world side, because
        // projecting a point behind the camera can flip it.
        const engine::Vector3 s = cam->WorldToScreenPoint(m->position());
        const int centre = w / 2;
        // Left of centre goes to the right limit, and the centre itself counts as right. With w =
        // 1920 the centre is 960, so 959 gives 1880 and 960 gives 30.
        const float expected = s.x < static_cast<float>(centre) ? static_cast<float>(w - 40) : 30;
        EXPECT_FLOAT_EQ(Placed(m).x, expected);
        EXPECT_GE(Placed(m).y, 30);
        EXPECT_LE(Placed(m).y, static_cast<float>(h - 40));
    }
    // The two behind markers lie on either side, so they land on opposite edges.
    EXPECT_NE(Placed(behindLeft).x, Placed(behindRight).x);
}

TEST_F(MarkerDisplayTest, APlacedMarkerUnderACanvasKeepsItsPlaceThroughTheLayout) {
    auto* display = engine::GameObject::Create("hud")->AddComponent<ListedDisplay>();
    engine::Camera* cam = Camera();
    const int w = cam->pixelWidth();
    const int h = cam->pixelHeight();
    // A full-screen marker layer with its corner at the screen's origin, as the HUD authors it.
    auto* layer = engine::GameObject::Create("markers");
    engine::RectTransform& canvas = engine::EnsureRectTransform(*layer);
    canvas.anchorMin = {0, 0};
    canvas.anchorMax = {0, 0};
    canvas.pivot = {0, 0};
    canvas.sizeDelta = {static_cast<float>(w), static_cast<float>(h)};
    canvas.Apply();
    MarkerBase* m = Marker({0.5f, 0.2f, 5});
    // Parenting without keeping the world position leaves the local values as they are; the Apply
    // that follows lays the child out under its new parent before it is placed.
    m->transform().SetParent(&layer->transform(), false);
    canvas.Apply();
    display->List(m);
    display->RenderMarkers(*cam, {0, 0, 0}, w, h);
    const engine::Vector3 placed = Placed(m);
    // A point at x 0.5 and depth 5 projects right of the middle. A marker that was not moved there
    // fails here, before the layout comparison could pass for the wrong reason.
    ASSERT_GT(placed.x, w / 2.0f);
    canvas.Apply();  // the layout pass
    EXPECT_NEAR(Placed(m).x, placed.x, 1e-3f);
    EXPECT_NEAR(Placed(m).y, placed.y, 1e-3f);
}

TEST_F(MarkerDisplayTest, DistanceTextInWholeMetresAndGoneMarkersLeaveTheList) {
    auto* display = engine::GameObject::Create("hud")->AddComponent<ListedDisplay>();
    engine::Camera* cam = Camera();
    MarkerBase* near = Marker({0, 0, 12.4f});
    auto* textObject = engine::GameObject::Create("distance");
    near->distanceText = engine::Ref<engine::Text>(textObject->AddComponent<engine::Text>());
    MarkerBase* hidden = Marker({0, 0, 5}, "hidden");
    MarkerBase* gone = Marker({0, 0, 5}, "gone");
    display->List(near);
    display->List(hidden);
    display->List(gone);
    hidden->gameObject().SetActive(false);
    // Destroyed at once, so the list already holds a dead reference when RenderMarkers runs; the
    // hidden marker is alive but inactive. Both must be dropped, and gone must not be dereferenced
    // after this.
    engine::DestroyImmediate(&gone->gameObject());
    display->RenderMarkers(*cam, {0, 0, 0}, 1920, 1080);
    EXPECT_EQ(near->distanceText->text, "12m");
    ASSERT_EQ(display->markers().size(), 1u);
    EXPECT_EQ(display->markers()[0].get(), near);
}

TEST_F(MarkerDisplayTest, TheHoverRayHoversTheMaintainerItHitsAndReleasesItWhenItLeaves) {
    auto* display = engine::GameObject::Create("hud")->AddComponent<ListedDisplay>();
    engine::Camera* cam = Camera();
    auto* target = engine::GameObject::Create("target");
    target->transform().SetPosition({0, 0, 5});
    target->AddComponent<engine::BoxCollider>();
    auto* maintainer = target->AddComponent<MarkerMaintainer>();
    maintainer->showOnHover = true;
    auto* plain = engine::GameObject::Create("wall");
    plain->transform().SetPosition({30, 0, 5});
    plain->AddComponent<engine::BoxCollider>();
    // The objects were moved after creation and no frame runs here, so the colliders' new
    // positions are pushed to physics before the first ray.
    engine::Physics::SyncTransforms();

    display->CheckHoveredObject(*cam, nullptr);
    EXPECT_TRUE(maintainer->isHovered());
    EXPECT_EQ(display->currentHoveredMaintainer(), maintainer);
    display->CheckHoveredObject(*cam, nullptr);  // still on it
    EXPECT_TRUE(maintainer->isHovered());

    // The ray on a collider without a maintainer, then on nothing.
    cam->transform().SetPosition({30, 0, 0});
    display->CheckHoveredObject(*cam, nullptr);
    EXPECT_FALSE(maintainer->isHovered());
    EXPECT_EQ(display->currentHoveredMaintainer(), nullptr);
    cam->transform().SetPosition({0, 0, 0});
    // An empty layer mask lets the ray hit nothing, though the camera faces the target again; if
    // the mask were ignored, the maintainer would become hovered once more.
    display->hoveredValidLayers = 0;
    display->CheckHoveredObject(*cam, nullptr);
    EXPECT_FALSE(maintainer->isHovered());
}

TEST_F(MarkerDisplayTest, CanvasShownOnlyInPreparationAndGamePhaseOthersClear) {
    auto* display = engine::GameObject::Create("hud")->AddComponent<ListedDisplay>();
    auto* canvas = engine::GameObject::Create("canvas");
    display->showMarkerCanvas = engine::Ref<engine::GameObject>(canvas);
    for (int i = 0; i < 3; ++i) display->List(Marker({0, 0, 5}));
    display->ShowMarkerCanvas(MatchState::PreparationPhase);
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_TRUE(display->drawing());
    display->ShowMarkerCanvas(MatchState::GamePhase);
    // Moving from preparation to the game phase keeps the three markers; the list is emptied only
    // by the round-ended call below.
    EXPECT_EQ(display->markers().size(), 3u);
    display->ShowMarkerCanvas(MatchState::RoundEndedPhase);
    EXPECT_FALSE(canvas->activeSelf());
    EXPECT_FALSE(display->drawing());
    EXPECT_TRUE(display->markers().empty());
}

TEST_F(MarkerDisplayTest, CompassScrollsShowsTheHeadingAndPlacesIconsAtTheirBearings) {
    auto* hud = engine::GameObject::Create("compass");
    auto* compass = hud->AddComponent<ListedCompass>();
    auto* strip = engine::GameObject::Create("strip")->AddComponent<engine::RawImage>();
    strip->rectTransform().SetSizeDelta({720, 20});
    compass->compassImage = engine::Ref<engine::RawImage>(strip);
    compass->compassDegreesText =
        engine::Ref<engine::Text>(engine::GameObject::Create("degrees")->AddComponent<engine::Text>());
    // Start derives the unit from the strip's width, so the size must be set first: 720 / 360
    // degrees = 2 per degree.
    compass->Start();
    EXPECT_FLOAT_EQ(compass->compassUnit, 2);

    auto* controller = engine::GameObject::Create("controller");
    compass->controllerTransform = engine::Ref<engine::Transform>(&controller->transform());
    MarkerBase* east = Marker({10, 0, 0}, "east");
    auto* iconObject = engine::GameObject::Create("icon");
    auto* icon = iconObject->AddComponent<CompassMarker>();
    icon->markerImage = engine::Ref<engine::Image>(iconObject->AddComponent<engine::Image>());
    icon->parentMarkerBase = engine::Ref<MarkerBase>(east);
    icon->parentEnabled = true;
    compass->List(icon);

    compass->UpdateCompass();  // facing north
    EXPECT_EQ(compass->compassDegreesText->text, "0");
    // Facing north, a marker due east has bearing 90, so the icon sits 90 * 2 = 180 from the
    // middle.
    EXPECT_FLOAT_EQ(icon->markerImage->rectTransform().anchoredPosition.x, 90 * 2);

    controller->transform().SetLocalRotation(engine::Quaternion::Euler(0, 90, 0));  // east
    compass->UpdateCompass();
    EXPECT_EQ(compass->compassDegreesText->text, "90");
    // Heading 90 scrolls the strip by 90 / 360 = 0.25, and the marker now lies dead ahead, at
    // offset 0.
    EXPECT_NEAR(strip->uvRect.x, 0.25f, 1e-5);
    EXPECT_NEAR(icon->markerImage->rectTransform().anchoredPosition.x, 0, 1e-3);

    // Looking straight down: the strip still scrolls, the degrees and icons hold.
    controller->transform().SetLocalRotation(engine::Quaternion::Euler(90, 180, 0));
    compass->UpdateCompass();
    EXPECT_NEAR(strip->uvRect.x, 0.5f, 1e-3);
    EXPECT_EQ(compass->compassDegreesText->text, "90");
    EXPECT_NEAR(icon->markerImage->rectTransform().anchoredPosition.x, 0, 1e-3);
}

}  // namespace
}  // namespace quelmark::hud

namespace quelmark::hud {
namespace {
class HudScreenTypesTest : public testing_support::EngineTest {};

TEST_F(HudScreenTypesTest, RegisteredForScenes) {
    RegisterCoreTypes();
    RegisterHudScreenTypes();
    // Lookup is by string, so renaming one of these registered types means changing its name here
    // too.
    for (const char* name : {"MarkerDisplay", "HUDCompass", "KillFeedEntryManager", "MatchGameplayUIManager"})
        EXPECT_NE(engine::reflect::Find(name), nullptr) << name;
}
}  // namespace
}  // namespace quelmark::hud

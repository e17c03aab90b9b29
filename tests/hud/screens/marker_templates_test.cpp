// The shipped world markers as the HUD's marker layer draws them: each template is a small icon
// with its own picture (no graphic of it is a plain tinted square), a teammate's marker stands
// where its anchor over the head is seen (not pulled halfway down the screen), and the markers
// drawn over a plain ground match their reference image (tests/data/reference_images/markers.png).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core_types.hpp"
#include "core/identity_type.hpp"
#include "core/markers.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "engine/scene_file.hpp"
#include "engine/texture.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/screens/marker_display.hpp"
#include "net/net_types.hpp"
#include "player/controller_marker_maintainer.hpp"
#include "player/player_markers.hpp"
#include "player/player_types.hpp"
#include "support/shipped_hud_fixture.hpp"
#include "support/reference_image.hpp"
#include "support/render_fixture.hpp"

namespace quelmark::hud {
namespace {

constexpr int kReferenceScale = 1;
const char* const kTemplates[] = {"PlayerMarker", "DroneMarker", "SpottedMarker", "PingMarker", "DeathMarker"};

class ListedDisplay : public MarkerDisplay {
public:
    void List(MarkerBase* m) { markers_.emplace_back(m); }
};

class MarkerTemplatesTest : public testing_support::ShippedHudTest {
protected:
    void TearDown() override {
        device.reset();
        engine::QualitySettings::ResetForTests();
        engine::RenderSettings::ResetForTests();
        ShippedHudTest::TearDown();
    }
    static MarkerBase* Take(const std::string& name, engine::Transform* parent = nullptr) {
        IdentityPtr identity =
            LoadAuthoredIdentity(engine::AssetReference{"identities/markers/" + name}, "test", "marker");
        if (!identity) return nullptr;
        return dynamic_cast<MarkerBase*>(PoolingManager::GetFromPool(identity, true, false, std::nullopt, false, parent));
    }

    std::unique_ptr<engine::RenderDevice> device;
    engine::Camera* cam = nullptr;
    engine::Canvas* canvas = nullptr;
};

}  // namespace

TEST_F(MarkerTemplatesTest, EveryMarkerIsASmallIconWithItsPictureAndNoPlainSquare) {
    for (const char* name : kTemplates) {
        SCOPED_TRACE(name);
        MarkerBase* marker = Take(name);
        ASSERT_NE(marker, nullptr);
        engine::Image* main = marker->GetCurrentMainImage();
        ASSERT_NE(main, nullptr);
        const engine::Rect r = main->rectTransform().rect();
        EXPECT_LE(r.width, 40.0f) << "the marker's icon is no small icon";
        EXPECT_LE(r.height, 40.0f);
        EXPECT_GE(r.width, 16.0f);
        // Every layout shown (the looked-at one, the knocked-out icons), as each comes up in play.
        for (engine::Transform* t : marker->GetComponentsInChildren<engine::Transform>(true)) t->gameObject().SetActive(true);
        for (engine::Image* image : marker->GetComponentsInChildren<engine::Image>(true)) {
            SCOPED_TRACE(image->gameObject().GetName());
            EXPECT_TRUE(image->sprite) << "a graphic without a picture draws a plain tinted square";
            const engine::Rect ir = image->rectTransform().rect();
            EXPECT_LE(ir.width, 180.0f);
            EXPECT_LE(ir.height, 50.0f);
        }
        // The distance stands beside the icon, not over it.
        if (engine::Text* distance = marker->distanceText.get()) {
            const engine::Vector2 at = distance->rectTransform().anchoredPosition;
            EXPECT_GE(std::abs(at.y), r.height / 2) << "the distance is written over the icon";
        }
    }
}

// The teammate's marker anchor is 2.1 m over his feet, ten metres ahead: the marker stands where
// the camera sees that point (a little higher, never lower), whatever the height curve's factor.
TEST_F(MarkerTemplatesTest, ATeammatesMarkerStandsWhereItsAnchorIsSeen) {
    engine::Screen::SetResolution(1560, 720, false);
    auto* camera = engine::GameObject::Create("camera")->AddComponent<engine::Camera>();
    camera->transform().SetPosition({0, 1.6f, 0});
    auto* teammate = engine::GameObject::Create("teammate");
    teammate->transform().SetPosition({1, 0, 10});
    auto* anchor = engine::GameObject::Create("MarkerPoint");
    anchor->transform().SetParent(&teammate->transform(), false);
    anchor->transform().SetLocalPosition({0, 2.1f, 0});
    auto* maintainer = teammate->AddComponent<player::ControllerMarkerMaintainer>();
    maintainer->markerTransform = engine::Ref<engine::Transform>(&anchor->transform());

    auto* display = engine::GameObject::Create("hud")->AddComponent<ListedDisplay>();
    for (const char* name : {"PlayerMarker", "DroneMarker"}) {
        SCOPED_TRACE(name);
        MarkerBase* marker = Take(name);
        ASSERT_NE(marker, nullptr);
        marker->MarkerBase::Setup(nullptr, maintainer);
        display->List(marker);
        const int w = camera->pixelWidth(), h = camera->pixelHeight();
        display->RenderMarkers(*camera, {0, 0, 0}, w, h);
        const engine::Vector3 seen = camera->WorldToScreenPoint(anchor->transform().position());
        const engine::Vector3 placed = marker->GetCurrentMainImage()->transform().position();
        EXPECT_NEAR(placed.x, seen.x, 1.0f);
        EXPECT_GE(placed.y, seen.y - 1.0f) << "the marker is drawn under its anchor";
        EXPECT_LE(placed.y, seen.y * 1.1f + 1.0f) << "the marker floats far over its anchor";
    }
}

// What the player sees: a teammate's marker (its health bar 60 % full), the same while looked at
// (picture, name and bar), a drone's, a spotted enemy's, a ping's and a death spot's, each with
// its distance, on a grey-blue ground.
TEST_F(MarkerTemplatesTest, TheMarkersAsDrawn) {
    const std::string why =
        testing_support::OpenOffscreenCanvas(640, 200, {0.32f, 0.42f, 0.5f, 1}, device, cam, canvas);
    if (!device) QM_SKIP_WITHOUT_GL(why);
    struct Placed {
        const char* name;
        float x;
        const char* distance;
    };
    const Placed placed[] = {{"PlayerMarker", 70, "4m"},  {"PlayerMarker", 200, "12m"}, {"DroneMarker", 320, "3m"},
                             {"SpottedMarker", 410, ""}, {"PingMarker", 490, "18m"},   {"DeathMarker", 580, "7m"}};
    int index = 0;
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.name);
        MarkerBase* marker = Take(p.name, &canvas->transform());
        ASSERT_NE(marker, nullptr);
        // The canvas is 640 x 200 and the markers hang from its middle.
        marker->GetCurrentMainImage()->rectTransform().SetAnchoredPosition({p.x - 320, -20});
        if (engine::Text* distance = marker->distanceText.get()) distance->text = p.distance;
        if (auto* player = dynamic_cast<player::PlayerMarker*>(marker)) {
            player->healthSliderDefault->SetFillAmount(0.6f);
            player->healthSliderInSight->SetFillAmount(0.6f);
            if (index == 1) {
                player->markerParentDefault->gameObject().SetActive(false);
                player->markerParentForInSight->gameObject().SetActive(true);
                player->playerNameText->text = "Teammate";
            }
        }
        ++index;
    }
    auto shot = std::make_shared<engine::Texture2D>();
    device->CaptureNextFrame(shot);
    device->RenderFrame();
    const std::string reference = std::string(QM_HUD_TEST_SOURCE_DIR) + "/../data/reference_images/markers.png";
    const auto r =
        testing_support::CompareWithReference(*testing_support::ReduceImage(*shot, kReferenceScale), reference, "markers");
    EXPECT_TRUE(r.passed) << r.message;
}

}  // namespace quelmark::hud

// The settings screen drawn offscreen at 1280 x 720: the side bar and the first category's rows
// from the tree's settings asset and words; the slider rows differ between two volumes. The
// screenshots land in the build's reference_images folder (QM_SCREENSHOT_DIR names another).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/dynamic_settings.hpp"
#include "core/save_load_manager.hpp"
#include "engine/prefab.hpp"
#include "engine/quality.hpp"
#include "engine/ui_layout.hpp"
#include "engine/texture.hpp"
#include "frontend/localization_manager.hpp"
#include "frontend/settings/setting_handler.hpp"
#include "support/asset_fixture.hpp"
#include "support/reference_image.hpp"
#include "support/render_fixture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::frontend;
using engine::Color;
using engine::GameObject;

// Canvas, window and pictures share this size, so two pictures can be compared pixel by pixel.
constexpr int kWidth = 1280, kHeight = 720;

class SettingsRenderTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        RegisterSaveAndSettingsTypes();
        // The helper fills device, cam and canvas. If the device stays null, the test is skipped
        // with the returned reason and does not fail.
        const std::string why =
            testing_support::OpenOffscreenCanvas(kWidth, kHeight, Color{0.05f, 0.05f, 0.08f, 1}, device, cam, canvas);
        if (!device) QM_SKIP_WITHOUT_GL(why);
    }
    void TearDown() override {
        // The device goes before the base fixture is torn down, the reverse of SetUp. On a null
        // pointer reset() does nothing, so this also holds when no device was opened.
        device.reset();
        AuthoredAssetsTest::TearDown();
        // These settings are shared by the whole process, so a value changed by one test would
        // otherwise carry over into the next.
        engine::QualitySettings::ResetForTests();
        engine::RenderSettings::ResetForTests();
        ResetSharedSettingDataForTests();
    }
    GameObject* Box(const char* name, GameObject* parent, engine::Vector2 size, engine::Vector2 at) {
        auto* go = GameObject::Create(name);
        go->transform().SetParent(&parent->transform(), false);
        auto& rt = engine::EnsureRectTransform(*go);
        rt.sizeDelta = size;
        rt.anchoredPosition = at;
        // Size and position are written as plain fields, so Apply comes after both.
        rt.Apply();
        return go;
    }
    // Builds the smallest screen the handler can work with. The object is inactive while it is put
    // together and switched on last, so the handler first becomes active with its side bar, scroll
    // view and content already set.
    SettingHandler* Screen() {
        auto* go = GameObject::Create("Settings");
        go->SetActive(false);
        go->transform().SetParent(&canvas->transform(), false);
        engine::EnsureRectTransform(*go).SetSizeDelta({kWidth, kHeight});
        auto* h = go->AddComponent<SettingHandler>();
        h->destroyable = true;
        // Measured from the centre, the side bar spans -620 to -320 and the view below -280 to
        // 620. That leaves a gap of 40 between them and 20 to each edge of the 1280 wide canvas.
        h->categorySideBarContent = &engine::EnsureRectTransform(*Box("Side", go, {300, 640}, {-470, 0}));
        auto* view = Box("View", go, {900, 640}, {170, 0});
        auto* content = Box("Content", view, {0, 640}, {0, 0});
        auto& cr = engine::EnsureRectTransform(*content);
        // The anchors stretch along the parent's top edge, so a width of 0 means the full 900 of
        // the view. With the pivot at the top, a taller list grows downwards.
        cr.anchorMin = {0, 1};
        cr.anchorMax = {1, 1};
        cr.pivot = {0.5f, 1};
        cr.Apply();
        auto* scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = &cr;
        h->scrollRectRef = scroll;
        h->typeMiddleBarContent = &cr;
        go->SetActive(true);
        return h;
    }
    std::shared_ptr<engine::Texture2D> Draw(const char* name) {
        // One frame lets changes made just before the call reach the picture.
        Frames(1);
        auto shot = std::make_shared<engine::Texture2D>();
        // The capture is only requested here and filled by RenderFrame, so the order of the two
        // calls matters.
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        const char* dir = std::getenv("QM_SCREENSHOT_DIR");
        const std::string path = (dir ? std::string(dir) : testing_support::ReferenceOutputDir()) + "/" + name + ".png";
        EXPECT_TRUE(testing_support::WritePng(*shot, path)) << path;
        // Kept so that a test can check the files of all its pictures at the end.
        written.push_back(path);
        return shot;
    }
    // Pixels that differ inside the rows [y0, y1) of the picture.
    static int Differing(const engine::Texture2D& a, const engine::Texture2D& b, int y0 = 0, int y1 = kHeight) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Color p = a.GetPixel(x, y), q = b.GetPixel(x, y);
                // The whole comparison is added as 0 or 1, so a pixel counts once however many
                // channels differ. Alpha is not compared.
                n += p.r != q.r || p.g != q.g || p.b != q.b;
            }
        return n;
    }

    std::unique_ptr<engine::RenderDevice> device;
    // The camera and canvas are plain pointers that the fixture does not delete; only the device
    // is owned here.
    engine::Camera* cam = nullptr;
    engine::Canvas* canvas = nullptr;
    std::vector<std::string> written;
};

TEST_F(SettingsRenderTest, TheAudioPageIsDrawnAndItsSliderRowsFollowTheVolume) {
    engine::Display::SetSystemSize(kWidth, kHeight);  // the resolution row keeps the window's size
    auto* managers = GameObject::Create("Managers");
    managers->AddComponent<LocalizationManager>();
    managers->AddComponent<SaveLoadManager>();
    managers->AddComponent<DynamicSettings>();
    Frames(10);
    engine::Screen::SetResolution(kWidth, kHeight, false);
    SettingHandler* h = Screen();
    Frames(12);
    std::vector<SettingTypeTemplate*> rows;
    // Objects without a row template are passed over, so the count of four below is about setting
    // rows alone.
    for (auto& o : h->cachedTypeObjects)
        if (auto* r = o->GetComponent<SettingTypeTemplate>()) rows.push_back(r);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->typeNameText->text, "Master volume");
    // All sliders go to 5 for the first picture and to 45 for the second, so the two pictures
    // differ in the slider rows of one and the same page.
    for (auto* r : rows) r->sliderValues->SetValue(5);
    Frames(70);  // the rows' fade
    auto low = Draw("settings_audio_low");
    for (auto* r : rows) r->sliderValues->SetValue(45);
    // No frame has run since SetValue, so the number beside the slider has to follow at once.
    EXPECT_EQ(rows[0]->valueText->text, "45");
    auto high = Draw("settings_audio_high");

    ASSERT_EQ(low->width, kWidth);
    ASSERT_EQ(low->height, kHeight);
    // The picture has 1280 x 720 = 921600 pixels, so 10000 is a little over 1 percent. The limit
    // of 2000 below is lower because only the slider rows change.
    EXPECT_GT(Differing(*low, engine::Texture2D(kWidth, kHeight)), 10000);  // not one colour
    EXPECT_GT(Differing(*low, *high), 2000);
    // The other pages draw their blocks, switches, drop-downs and tiles.
    for (int tab : {1, 2}) {
        h->cachedCategoryObjects[size_t(tab)]->GetComponent<SettingCategoryTemplate>()->currentButton->Press();
        Frames(90);
        auto page = Draw(tab == 1 ? "settings_controls" : "settings_graphics");
        ASSERT_EQ(page->width, kWidth);
        EXPECT_GT(Differing(*page, *high), 10000) << tab;
    }
    // Opened at its end, the file gives its size through tellg. A file that cannot be opened gives
    // -1 and fails too.
    for (const std::string& path : written) EXPECT_GT(std::ifstream(path, std::ios::ate).tellg(), 1000) << path;
    h->gameObject().SetActive(false);
}

// The menu book's settings page as authored: the prefab's screen under a 1920 x 1080 canvas.
TEST_F(SettingsRenderTest, TheMenuPageFromItsPrefabShowsTheSideBarAndTheFirstCategory) {
    RegisterSettingsTypes();
    engine::Display::SetSystemSize(kWidth, kHeight);
    auto* managers = GameObject::Create("Managers");
    managers->AddComponent<LocalizationManager>();
    managers->AddComponent<SaveLoadManager>();
    managers->AddComponent<DynamicSettings>();
    Frames(10);
    auto* scaler = canvas->gameObject().AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1920, 1080};
    // A value of 1 scales by height: 720 / 1080 is about 0.67. The width has the same ratio, 1280
    // / 1920, so the page fits exactly.
    scaler->matchWidthOrHeight = 1;
    const int errors = log.Count(engine::LogType::Error);  // a first start's own
    GameObject* page = engine::Instantiate(std::string("prefabs/pages/SettingsPage"), &canvas->transform());
    ASSERT_NE(page, nullptr);
    auto* h = page->GetComponentInChildren<SettingHandler>();
    ASSERT_NE(h, nullptr);
    Frames(80);
    EXPECT_EQ(h->cachedCategoryObjects.size(), 4u);
    EXPECT_EQ(h->cachedTypeObjects.size(), 4u);
    auto shot = Draw("settings_page");
    EXPECT_GT(Differing(*shot, engine::Texture2D(kWidth, kHeight)), 10000);
    // Comparing with the count taken before Instantiate means that neither building nor drawing
    // the page may log an error.
    EXPECT_EQ(log.Count(engine::LogType::Error), errors);
    engine::DestroyImmediate(page);
}

}  // namespace

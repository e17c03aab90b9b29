// A page of texts drawn offscreen (SDL's offscreen driver) in English, then Arabic, then
// English again: the Arabic frame differs, the two English frames are the same. With
// QM_SCREENSHOT_DIR set, the frames are written there as PNG files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/light.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "engine/texture.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "frontend/localization_components.hpp"
#include "frontend/localization_manager.hpp"
#include "support/render_fixture.hpp"
#include "support/asset_fixture.hpp"

namespace {

using namespace engine;
using quelmark::frontend::LocalizationManager;

constexpr int kWidth = 640, kHeight = 360;
const Color kClear{0.1f, 0.1f, 0.15f, 1.0f};

// Needs a working offscreen device; without one the tests are skipped and not failed.
class LocalizationRenderTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        quelmark::frontend::RegisterLocalizationTypes();
        // On failure the device stays null and the returned text gives the reason for the skip.
        const std::string why = testing_support::OpenOffscreenCanvas(kWidth, kHeight, kClear, device, cam, canvas);
        if (!device) QM_SKIP_WITHOUT_GL(why);
    }
    void TearDown() override {
        // The device goes before the base class tears down the scene it draws. After a skip it is
        // already null, and the reset does nothing.
        device.reset();
        AuthoredAssetsTest::TearDown();
        // These settings are global and would otherwise carry over into the next test.
        QualitySettings::ResetForTests();
        RenderSettings::ResetForTests();
    }
    // The text is read from the current table, so a language has to be built before labels are
    // made. The position is an offset from the canvas centre, upwards for positive y.
    Text* Label(int key, float y) {
        auto* go = GameObject::Create("Label");
        go->transform().SetParent(&canvas->transform(), false);
        auto& rt = EnsureRectTransform(*go);
        rt.sizeDelta = {600, 60};
        rt.anchoredPosition = {0, y};
        rt.Apply();
        auto* t = go->AddComponent<Text>();
        t->fontSize = 28;
        t->alignment = TextAnchor::MiddleCenter;
        t->color = Color::white();
        t->text = LocalizationManager::QuickFetch(key);
        return t;
    }
    void Switch(SystemLanguage lang) {
        LocalizationManager::instance()->SetLocalizedLanguage(lang);
        LocalizationManager::InitializeLanguage();
        Frames(6);
    }
    std::shared_ptr<Texture2D> Draw(const char* name) {
        // One frame runs first so that changed texts are laid out before they are drawn.
        Frames(1);
        auto shot = std::make_shared<Texture2D>();
        // The capture is requested before the frame is rendered, because it applies to the next
        // one.
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        if (const char* dir = std::getenv("QM_SCREENSHOT_DIR")) {
            const auto png = shot->EncodeToPNG();
            std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        return shot;
    }
    // Counts pixels that differ in red, green or blue, compared exactly; alpha is ignored. Both
    // images must cover the full canvas size.
    static int Differing(const Texture2D& a, const Texture2D& b) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Color p = a.GetPixel(x, y), q = b.GetPixel(x, y);
                n += p.r != q.r || p.g != q.g || p.b != q.b;
            }
        return n;
    }

    std::unique_ptr<RenderDevice> device;
    Camera* cam = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(LocalizationRenderTest, APageOfTextsIsDrawnInArabicAndBackInEnglish) {
    Switch(SystemLanguage::English);
    auto* page = GameObject::Create("Page");
    page->transform().SetParent(&canvas->transform(), false);
    std::vector<Text*> labels;
    float y = 120;
    // The labels sit at y = 120, 40, -40 and -120.
    for (int key : {7, 8, 112, 1012}) labels.push_back(Label(key, y)), y -= 80;
    // The handler searches below its own object, so the labels move under the page before the
    // fetch.
    for (Text* t : labels) t->transform().SetParent(&page->transform(), false);
    auto* handler = page->AddComponent<quelmark::frontend::LocalizationHandler>();
    handler->FetchAllTextObjects();
    ASSERT_EQ(handler->currentSceneList.size(), labels.size());

    auto english = Draw("localization_english");
    Switch(SystemLanguage::Arabic);
    EXPECT_EQ(labels[0]->text, "المدافعون");
    auto arabic = Draw("localization_arabic");
    Switch(SystemLanguage::ChineseSimplified);
    auto chinese = Draw("localization_chinese_simplified");
    // Pixels alone would not reveal a missing glyph, as a placeholder box is lit too, so the
    // layout is asked directly.
    for (Text* t : labels) EXPECT_EQ(t->layout().missingGlyphCount(), 0) << t->text;
    Switch(SystemLanguage::English);
    auto again = Draw("localization_english_again");

    EXPECT_GT(Differing(*english, Texture2D(kWidth, kHeight)), 1000);  // not one colour
    EXPECT_GT(Differing(*english, *arabic), 1000);
    EXPECT_GT(Differing(*english, *chinese), 1000);
    // Returning to English must reproduce the first image exactly, so nothing from the other
    // languages may remain in the layout or the glyphs.
    EXPECT_EQ(Differing(*english, *again), 0);
    for (Text* t : labels) EXPECT_EQ(t->layout().missingGlyphCount(), 0) << t->text;
    // Lit pixels in every label's band: none is blank.
    for (size_t i = 0; i < labels.size(); ++i) {
        // Rows count from the top, so label 0 at y = 120 is centred on row 180 - 120 = 60 and
        // label 3 on row 300. The bands reach 20 rows each way and labels are 80 apart, so no band
        // touches another.
        const int row = kHeight / 2 - (120 - 80 * int(i));
        int lit = 0;
        for (int dy = -20; dy <= 20; ++dy)
            for (int x = 0; x < kWidth; ++x) {
                const Color c = arabic->GetPixel(x, row + dy);
                // The background red is 0.1 and the text is white, so 0.5 separates the two.
                lit += c.r > 0.5f;
            }
        EXPECT_GT(lit, 50) << i;
    }
}

}  // namespace

// The interface drawn by the OpenGL renderer offscreen (SDL's offscreen driver) at 64 x 64 over
// a camera's clear colour; pixels compared with a tolerance of 2 of 255. The batching itself is
// checked without a device.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/font.hpp"
#include "engine/light.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/ui_batch.hpp"
#include "engine/render_data.hpp"
#include "engine/texture.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "engine/ui_draw.hpp"
#include "engine/ui_mask.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace engine;

constexpr int kSize = 64;
const Color kClear{0.2f, 0.3f, 0.4f, 1.0f};
const Color kRed{0.8f, 0.2f, 0.2f, 1.0f};
const Color kGreen{0.2f, 0.8f, 0.2f, 1.0f};

void ExpectNear(const Color& got, const Color& want, const char* where) {
    constexpr float tol = 2.5f / 255.0f;
    EXPECT_NEAR(got.r, want.r, tol) << where;
    EXPECT_NEAR(got.g, want.g, tol) << where;
    EXPECT_NEAR(got.b, want.b, tol) << where;
}
bool Near(const Color& a, const Color& b) {
    constexpr float tol = 2.5f / 255.0f;
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

class UiRenderTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        QualitySettings::ResetForTests();
        RenderSettings::ResetForTests();
        Screen::SetResolution(kSize, kSize, false);
        RenderDeviceOptions o;
        o.width = o.height = kSize;
        o.visible = false;
        std::string why;
        device = RenderDevice::Create(o, &why);
        if (!device) GTEST_SKIP() << "No OpenGL 3.3 context can be made here: " << why;
        RenderPipeline::SetRenderScale(1.0f);
        RenderPipeline::SetMsaaSampleCount(1);
        RenderPipeline::SetSupportsHDR(false);
        RenderPipeline::SetPostProcessing(false);
        auto* cam = GameObject::Create("Main")->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = kClear;
        canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    }
    void TearDown() override {
        device.reset();
        EngineTest::TearDown();
        QualitySettings::ResetForTests();
        RenderSettings::ResetForTests();
    }
    // A widget of the size at the offset from its parent's centre (the canvas's: 32, 32).
    GameObject* Make(const char* name, GameObject* parent, Vector2 size, Vector2 offset = {0, 0}) {
        auto* go = GameObject::Create(name);
        go->transform().SetParent(parent ? &parent->transform() : &canvas->transform(), false);
        auto& rt = EnsureRectTransform(*go);
        rt.sizeDelta = size;
        rt.anchoredPosition = offset;
        rt.Apply();
        return go;
    }
    Image* MakeImage(const char* name, GameObject* parent, Vector2 size, Vector2 offset, Color c) {
        auto* img = Make(name, parent, size, offset)->AddComponent<Image>();
        img->color = c;
        return img;
    }
    std::shared_ptr<Texture2D> Draw() {
        Frames(1);
        auto shot = std::make_shared<Texture2D>();
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        return shot;
    }

    std::unique_ptr<RenderDevice> device;
    Canvas* canvas = nullptr;
};

TEST_F(UiRenderTest, SolidImagesFillTheirRectanglesWithColourOrSpriteTexture) {
    MakeImage("Plain", nullptr, {20, 16}, {-10, 5}, kRed);  // x 12..32, y 29..45
    auto tex = std::make_shared<Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, kGreen);
    tex->Apply();
    MakeImage("Textured", nullptr, {10, 10}, {15, -15}, Color::white())->sprite =
        Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f});  // x 42..52, y 12..22
    auto bare = std::make_shared<Sprite>();  // no texture: drawn as its colour
    bare->rect = {0, 0, 8, 8};
    MakeImage("Bare", nullptr, {10, 10}, {-15, -15}, kRed)->sprite = bare;  // x 12..22, y 12..22
    auto shot = Draw();
    ExpectNear(shot->GetPixel(13, 30), kRed, "plain lower left");
    ExpectNear(shot->GetPixel(31, 44), kRed, "plain upper right");
    ExpectNear(shot->GetPixel(11, 37), kClear, "left of plain");
    ExpectNear(shot->GetPixel(33, 37), kClear, "right of plain");
    ExpectNear(shot->GetPixel(20, 28), kClear, "below plain");
    ExpectNear(shot->GetPixel(20, 46), kClear, "above plain");
    ExpectNear(shot->GetPixel(47, 17), kGreen, "textured");
    ExpectNear(shot->GetPixel(53, 17), kClear, "right of textured");
    ExpectNear(shot->GetPixel(17, 17), kRed, "bare sprite");
    EXPECT_GE(device->stats().uiBatches, 2);
}

TEST_F(UiRenderTest, RadialFillAtAQuarterCoversOneQuadrant) {
    auto* img = MakeImage("Fill", nullptr, {40, 40}, {0, 0}, kRed);  // 12..52
    img->type = ImageType::Filled;
    img->fillMethod = FillMethod::Radial360;
    img->fillOrigin = 0;
    img->fillClockwise = true;
    img->SetFillAmount(0.25f);
    auto shot = Draw();
    // From the bottom, clockwise: the lower left quadrant.
    ExpectNear(shot->GetPixel(20, 20), kRed, "lower left");
    ExpectNear(shot->GetPixel(44, 20), kClear, "lower right");
    ExpectNear(shot->GetPixel(20, 44), kClear, "upper left");
    ExpectNear(shot->GetPixel(44, 44), kClear, "upper right");
}

TEST_F(UiRenderTest, RectMaskCutsItsChildAtTheMaskEdge) {
    auto* mask = Make("Mask", nullptr, {20, 20});  // 22..42
    mask->AddComponent<RectMask>();
    MakeImage("Child", mask, {40, 10}, {0, 0}, kRed);  // x 12..52, y 27..37
    auto shot = Draw();
    ExpectNear(shot->GetPixel(22, 32), kRed, "inside at the left edge");
    ExpectNear(shot->GetPixel(41, 32), kRed, "inside at the right edge");
    ExpectNear(shot->GetPixel(21, 32), kClear, "just left of the mask");
    ExpectNear(shot->GetPixel(42, 32), kClear, "just right of the mask");
    ExpectNear(shot->GetPixel(14, 32), kClear, "child outside the mask");
    ExpectNear(shot->GetPixel(32, 40), kClear, "above the child");
}

TEST_F(UiRenderTest, CanvasGroupAlphaBlendsAndAtZeroDrawsNothingButStillTakesPointers) {
    auto* group = Make("Group", nullptr, {64, 64});
    auto* cg = group->AddComponent<CanvasGroup>();
    cg->alpha = 0.5f;
    MakeImage("Child", group, {20, 20}, {0, 0}, kRed);
    auto shot = Draw();
    const Color half{(kRed.r + kClear.r) / 2, (kRed.g + kClear.g) / 2, (kRed.b + kClear.b) / 2, 1};
    ExpectNear(shot->GetPixel(32, 32), half, "half blended");
    ExpectNear(shot->GetPixel(5, 5), kClear, "outside");
    cg->alpha = 0;
    shot = Draw();
    ExpectNear(shot->GetPixel(32, 32), kClear, "alpha 0");
    EXPECT_EQ(device->stats().uiBatches, 0);
    EXPECT_NE(EventSystem::current().TopmostAt({32, 32}), nullptr);
}

TEST_F(UiRenderTest, TextGlyphPixelsDifferFromTheBackgroundInsideItsBoundsOnly) {
    auto* go = Make("Label", nullptr, {60, 30});
    auto* text = go->AddComponent<Text>();
    ASSERT_TRUE(text->font || Font::Default()) << "the default font is missing from the assets";
    text->text = "HWH";
    text->fontSize = 20;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = Color::white();
    auto shot = Draw();
    const Rect b = text->layout().renderedBounds();
    ASSERT_GT(b.width, 0);
    // The label's pivot is at the screen's centre.
    const float x0 = 32 + b.x, y0 = 32 + b.y, x1 = x0 + b.width, y1 = y0 + b.height;
    int inside = 0, outside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool differs = !Near(shot->GetPixel(x, y), kClear);
            const bool in = float(x) >= std::floor(x0) - 1 && float(x) <= std::ceil(x1) && float(y) >= std::floor(y0) - 1 &&
                            float(y) <= std::ceil(y1);
            if (differs) (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(UiRenderTest, GlyphsAreDrawnUpright) {
    auto* text = Make("Label", nullptr, {60, 30})->AddComponent<Text>();
    text->text = "TTT";
    text->fontSize = 24;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = Color::white();
    auto shot = Draw();
    const Rect b = text->layout().renderedBounds();
    ASSERT_GT(b.height, 4);
    // A "T" is wide at the top and one stem at the bottom.
    auto litRow = [&](float localY) {
        int lit = 0;
        for (int x = 0; x < kSize; ++x) lit += !Near(shot->GetPixel(x, int(32 + localY)), kClear);
        return lit;
    };
    EXPECT_GT(litRow(b.y + b.height - 2), 2 * litRow(b.y + 2));
}

TEST_F(UiRenderTest, GlyphsAddedToAnUploadedPageAppearTheNextFrame) {
    auto* text = Make("Label", nullptr, {60, 30})->AddComponent<Text>();
    text->text = "I";
    text->fontSize = 24;
    text->alignment = TextAnchor::MiddleLeft;
    text->color = Color::white();
    Draw();
    // New glyphs go onto the page already on the device; its change counter moves.
    text->text = "I@";
    auto shot = Draw();
    const auto& quads = text->layout().quads();
    ASSERT_EQ(quads.size(), 2u);
    const Rect r = quads[1].rect;  // the "@", right of the first frame's glyph
    int lit = 0;
    for (int y = int(32 + r.y); y < int(32 + r.y + r.height); ++y)
        for (int x = int(32 + r.x); x < int(32 + r.x + r.width); ++x) lit += !Near(shot->GetPixel(x, y), kClear);
    EXPECT_GT(lit, 10);
}

// ---------------------------------------------------------------- batching, no device

class UiBatchTest : public testing_support::EngineTest {};

TEST_F(UiBatchTest, MalformedVertexListsAreSkippedWithOneWarningPerGraphic) {
    auto* c = GameObject::Create("Canvas")->AddComponent<Canvas>();
    auto make = [&](const char* name) {
        auto* go = GameObject::Create(name);
        go->transform().SetParent(&c->transform(), false);
        EnsureRectTransform(*go).SetSizeDelta({10, 10});
        return go->AddComponent<Image>();
    };
    make("Good");
    make("IndexPast");
    make("NotFinite");
    make("Good2");
    std::vector<UIDrawItem> items;
    CollectInterfaceGeometry(items);
    ASSERT_EQ(items.size(), 4u);
    // The draw list's geometry is the graphics' own; break two of them in place.
    auto& past = const_cast<VertexHelper&>(*items[1].geometry);
    past.vertices().pop_back();
    auto& nan = const_cast<VertexHelper&>(*items[2].geometry);
    nan.vertices()[0].position.x = std::numeric_limits<float>::quiet_NaN();
    UiBatcher batcher;
    for (int frame = 0; frame < 2; ++frame) batcher.Build(items);
    // Both good images share the white texture and no clip: one batch of two quads.
    ASSERT_EQ(batcher.batches().size(), 1u);
    EXPECT_EQ(batcher.batches()[0].indexCount, 12u);
    EXPECT_EQ(batcher.vertices().size(), 8u);
    EXPECT_EQ(log.CountSubstring("malformed vertex list"), 2);
    EXPECT_EQ(log.CountSubstring("'IndexPast'"), 1);
    EXPECT_EQ(log.CountSubstring("'NotFinite'"), 1);
}

TEST_F(UiBatchTest, ClipRectanglesAndTexturesSplitBatchesAndEmptyClipsBuildNone) {
    VertexHelper quad;
    quad.AddQuad({0, 0}, {10, 10}, {255, 255, 255, 255}, {0, 0}, {1, 1});
    auto* g = GameObject::Create("G")->AddComponent<Image>();
    Texture2D tex(2, 2);
    auto item = [&](const Texture* t, bool clipped, Rect r) {
        UIDrawItem i;
        i.graphic = g;
        i.geometry = &quad;
        i.texture = t;
        i.clipped = clipped;
        i.clipRect = r;
        return i;
    };
    const std::vector<UIDrawItem> items = {
        item(nullptr, false, {}),         item(nullptr, false, {}),          // one batch
        item(&tex, false, {}),                                                // new texture
        item(&tex, true, {0, 0, 5, 5}),   item(&tex, true, {0, 0, 5, 5}),    // clipped: one batch
        item(&tex, true, {0, 0, 0, 5}),                                       // nothing visible
    };
    UiBatcher batcher;
    batcher.Build(items);
    ASSERT_EQ(batcher.batches().size(), 3u);
    EXPECT_EQ(batcher.batches()[0].indexCount, 12u);
    EXPECT_EQ(batcher.batches()[1].texture, &tex);
    EXPECT_TRUE(batcher.batches()[2].clipped);
    EXPECT_EQ(batcher.batches()[2].indexCount, 12u);
    EXPECT_EQ(batcher.batches()[2].firstIndex, 18u);
}

}  // namespace

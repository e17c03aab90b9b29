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
#include "engine/particles.hpp"
#include "engine/render/effects_batch.hpp"
#include "engine/rich_text.hpp"
#include "support/engine_fixture.hpp"
#include "support/render_fixture.hpp"

namespace {

using namespace engine;

// Builds small interfaces and scenes, renders them and checks single pixels, then checks the batch
// builders through the lists they produce. In the pixel tests Make and MakeImage place widgets,
// Draw runs an engine frame and returns the captured picture, and ExpectNear or ExpectPixels
// compares it. Offsets count from the centre (32, 32) with y upwards, so a 20-wide image at x -10
// covers 12..32. The device and the batchers keep state between frames, so a second Draw or Build
// in a test often checks what is reused or not repeated.
constexpr int kSize = 64;
// kRed differs from this by 0.6 in red and kGreen by 0.5 in green, far beyond the tolerance, so
// the three can't be mistaken for each other.
const Color kClear{0.2f, 0.3f, 0.4f, 1.0f};
const Color kRed{0.8f, 0.2f, 0.2f, 1.0f};
const Color kGreen{0.2f, 0.8f, 0.2f, 1.0f};

// The limit lies between two and three steps of an 8-bit channel, so rounding by two steps passes
// and three fail. Alpha is not compared.
void ExpectNear(const Color& got, const Color& want, const char* where) {
    constexpr float tol = 2.5f / 255.0f;
    EXPECT_NEAR(got.r, want.r, tol) << where;
    EXPECT_NEAR(got.g, want.g, tol) << where;
    EXPECT_NEAR(got.b, want.b, tol) << where;
}
// The same test as ExpectNear but as an answer, for loops that count pixels, where a difference
// from the background is a result and not a failure. Keep the two tolerances equal.
bool Near(const Color& a, const Color& b) {
    constexpr float tol = 2.5f / 255.0f;
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

class UiRenderTest : public testing_support::EngineTest {
protected:
    // Fills device, cam and canvas. Without a device the test is skipped with the reason given, so
    // the test bodies use device without checking it.
    void SetUp() override {
        EngineTest::SetUp();
        const std::string why = testing_support::OpenOffscreenCanvas(kSize, kSize, kClear, device, cam, canvas);
        if (!device) QM_SKIP_WITHOUT_GL(why);
    }
    // The device goes before the engine's objects are torn down. The quality and render settings
    // are global, so they are reset to keep one test's changes out of the next. This also runs
    // after a skip, when device is already null.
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
        // Size and position are written as plain fields, then applied together.
        rt.Apply();
        return go;
    }
    Image* MakeImage(const char* name, GameObject* parent, Vector2 size, Vector2 offset, Color c) {
        auto* img = Make(name, parent, size, offset)->AddComponent<Image>();
        img->color = c;
        return img;
    }
    // The engine frame comes first, so that changes made by the test are processed before drawing.
    // The capture has to be requested before RenderFrame, as it applies to the next frame
    // rendered. Each call renders one frame, so device->stats() read afterwards describes that
    // picture.
    std::shared_ptr<Texture2D> Draw() {
        Frames(1);
        auto shot = std::make_shared<Texture2D>();
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        return shot;
    }

    // The material is unlit, so that a visible face has exactly the given colour and can be
    // compared without working out any lighting.
    MeshRenderer* AddCube(const char* name, Vector3 pos, Vector3 scale, const Color& c) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(pos);
        go->transform().SetLocalScale(scale);
        go->AddComponent<MeshFilter>()->sharedMesh = testing_support::CubeMesh();
        auto* r = go->AddComponent<MeshRenderer>();
        auto m = std::make_shared<Material>("Unlit");
        m->SetColor(c);
        r->SetSharedMaterial(m);
        return r;
    }
    static std::shared_ptr<Material> Unlit(const Color& c, const char* shader = "Unlit") {
        auto m = std::make_shared<Material>(shader);
        m->SetColor(c);
        return m;
    }
    // Where the main camera sees a world point, in pixels.
    Vector2 Pixel(Vector3 world) const { return RectTransformUtility::WorldToScreenPoint(cam, world); }
    struct Probe {
        Vector2 at;  // pixels
        Color want;
        const char* where;
    };
    static void ExpectPixels(const std::shared_ptr<Texture2D>& shot, std::initializer_list<Probe> probes) {
        // The casts drop the fraction: a projected point at x 31.9 is read from pixel 31.
        for (const Probe& p : probes) ExpectNear(shot->GetPixel(int(p.at.x), int(p.at.y)), p.want, p.where);
    }

    std::unique_ptr<RenderDevice> device;
    Camera* cam = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(UiRenderTest, SolidImagesFillTheirRectanglesWithColourOrSpriteTexture) {
    MakeImage("Plain", nullptr, {20, 16}, {-10, 5}, kRed);  // x 12..32, y 29..45
    auto tex = std::make_shared<Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, kGreen);
    tex->Apply();
    // White leaves the texture's colour as it is, so green pixels can only come from the texture.
    MakeImage("Textured", nullptr, {10, 10}, {15, -15}, Color::white())->sprite =
        Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f});  // x 42..52, y 12..22
    auto bare = std::make_shared<Sprite>();  // no texture: drawn as its colour
    bare->rect = {0, 0, 8, 8};
    MakeImage("Bare", nullptr, {10, 10}, {-15, -15}, kRed)->sprite = bare;  // x 12..22, y 12..22
    auto shot = Draw();
    // For the span 12..32 the probes sit one pixel inside (13 and 31) and one pixel outside (11
    // and 33), which catches a rectangle that is shifted or has the wrong size.
    ExpectNear(shot->GetPixel(13, 30), kRed, "plain lower left");
    ExpectNear(shot->GetPixel(31, 44), kRed, "plain upper right");
    ExpectNear(shot->GetPixel(11, 37), kClear, "left of plain");
    ExpectNear(shot->GetPixel(33, 37), kClear, "right of plain");
    ExpectNear(shot->GetPixel(20, 28), kClear, "below plain");
    ExpectNear(shot->GetPixel(20, 46), kClear, "above plain");
    ExpectNear(shot->GetPixel(47, 17), kGreen, "textured");
    ExpectNear(shot->GetPixel(53, 17), kClear, "right of textured");
    ExpectNear(shot->GetPixel(17, 17), kRed, "bare sprite");
    // The textured image can't share a batch with the two untextured ones, so two is the least.
    // Drawn strictly in order there would be three, which passes as well.
    EXPECT_GE(device->stats().uiBatches, 2);
}

TEST_F(UiRenderTest, RadialFillAtAQuarterCoversOneQuadrant) {
    auto* img = MakeImage("Fill", nullptr, {40, 40}, {0, 0}, kRed);  // 12..52
    img->type = ImageType::Filled;
    img->fillMethod = FillMethod::Radial360;
    img->fillOrigin = 0;
    img->fillClockwise = true;
    // A quarter of 360 degrees is a 90 degree sweep about the image's centre. A wrong origin or
    // direction would fill another quadrant, which is why all four are probed.
    img->SetFillAmount(0.25f);
    auto shot = Draw();
    // From the bottom, clockwise: the lower left quadrant.
    ExpectNear(shot->GetPixel(20, 20), kRed, "lower left");
    ExpectNear(shot->GetPixel(44, 20), kClear, "lower right");
    ExpectNear(shot->GetPixel(20, 44), kClear, "upper left");
    ExpectNear(shot->GetPixel(44, 44), kClear, "upper right");
}

TEST_F(UiRenderTest, RectMaskCutsItsChildAtTheMaskEdge) {
    // Made without an image: this mask cuts by its rectangle and needs no graphic of its own.
    auto* mask = Make("Mask", nullptr, {20, 20});  // 22..42
    mask->AddComponent<RectMask>();
    MakeImage("Child", mask, {40, 10}, {0, 0}, kRed);  // x 12..52, y 27..37
    auto shot = Draw();
    // The span 22..42 holds the pixels 22 to 41, so 22 and 41 are the last ones inside and 21 and
    // 42 the first ones outside. An edge that is off by one pixel fails here.
    ExpectNear(shot->GetPixel(22, 32), kRed, "inside at the left edge");
    ExpectNear(shot->GetPixel(41, 32), kRed, "inside at the right edge");
    ExpectNear(shot->GetPixel(21, 32), kClear, "just left of the mask");
    ExpectNear(shot->GetPixel(42, 32), kClear, "just right of the mask");
    ExpectNear(shot->GetPixel(14, 32), kClear, "child outside the mask");
    // Inside the mask, which reaches y 42, but above the child, which ends at y 37: the mask must
    // not paint anything itself.
    ExpectNear(shot->GetPixel(32, 40), kClear, "above the child");
}

TEST_F(UiRenderTest, CanvasGroupAlphaBlendsAndAtZeroDrawsNothingButStillTakesPointers) {
    auto* group = Make("Group", nullptr, {64, 64});
    auto* cg = group->AddComponent<CanvasGroup>();
    cg->alpha = 0.5f;
    MakeImage("Child", group, {20, 20}, {0, 0}, kRed);
    auto shot = Draw();
    // Half of the image plus half of the background: red (0.8 + 0.2) / 2 = 0.5, green 0.25, blue
    // 0.3.
    const Color half{(kRed.r + kClear.r) / 2, (kRed.g + kClear.g) / 2, (kRed.b + kClear.b) / 2, 1};
    ExpectNear(shot->GetPixel(32, 32), half, "half blended");
    ExpectNear(shot->GetPixel(5, 5), kClear, "outside");
    cg->alpha = 0;
    shot = Draw();
    ExpectNear(shot->GetPixel(32, 32), kClear, "alpha 0");
    // At alpha 0 the image is left out of the batches altogether, not drawn transparent. The
    // pointer check after it shows that this concerns drawing only.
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
    // The bounds are relative to the label's pivot and are read after Draw, when the text has been
    // laid out with its final settings.
    const Rect b = text->layout().renderedBounds();
    ASSERT_GT(b.width, 0);
    // The label's pivot is at the screen's centre.
    const float x0 = 32 + b.x, y0 = 32 + b.y, x1 = x0 + b.width, y1 = y0 + b.height;
    int inside = 0, outside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool differs = !Near(shot->GetPixel(x, y), kClear);
            // One pixel of slack on each side, since the smooth edge of a glyph can tint the pixel
            // next to its bounds.
            const bool in = float(x) >= std::floor(x0) - 1 && float(x) <= std::ceil(x1) && float(y) >= std::floor(y0) - 1 &&
                            float(y) <= std::ceil(y1);
            if (differs) (in ? inside : outside)++;
        }
    // The lower limit only asks for some visible glyphs, without fixing their exact shape; outside
    // the bounds not one pixel may differ.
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
    // The rows compared below lie 2 above the bottom and 2 below the top. At a height of 4 they
    // would be the same row, so anything up to that proves nothing.
    ASSERT_GT(b.height, 4);
    // A "T" is wide at the top and one stem at the bottom.
    auto litRow = [&](float localY) {
        int lit = 0;
        for (int x = 0; x < kSize; ++x) lit += !Near(shot->GetPixel(x, int(32 + localY)), kClear);
        return lit;
    };
    // Upside down, the wide row would be at the bottom and the comparison would fail. It fails for
    // an empty picture too, as 0 is not greater than 0.
    EXPECT_GT(litRow(b.y + b.height - 2), 2 * litRow(b.y + 2));
}

TEST_F(UiRenderTest, GlyphsAddedToAnUploadedPageAppearTheNextFrame) {
    auto* text = Make("Label", nullptr, {60, 30})->AddComponent<Text>();
    text->text = "I";
    text->fontSize = 24;
    text->alignment = TextAnchor::MiddleLeft;
    text->color = Color::white();
    // Drawn only to get the glyph page onto the device while it holds no "@"; the picture is
    // dropped.
    Draw();
    // New glyphs go onto the page already on the device; its change counter moves.
    text->text = "I@";
    auto shot = Draw();
    const auto& quads = text->layout().quads();
    // One quad for each character, so quads[1] belongs to the new glyph.
    ASSERT_EQ(quads.size(), 2u);
    const Rect r = quads[1].rect;  // the "@", right of the first frame's glyph
    int lit = 0;
    for (int y = int(32 + r.y); y < int(32 + r.y + r.height); ++y)
        for (int x = int(32 + r.x); x < int(32 + r.x + r.width); ++x) lit += !Near(shot->GetPixel(x, y), kClear);
    // With an outdated page on the device the quad would still be drawn, but would sample a place
    // where the glyph is missing, and too few pixels would light up.
    EXPECT_GT(lit, 10);
}

TEST_F(UiRenderTest, AReplacedSpriteTextureIsDrawnTheNextFrameWhileOtherCanvasesKeepTheirBuffers) {
    auto solid = [](const Color& c) {
        auto t = std::make_shared<Texture2D>(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) t->SetPixel(x, y, c);
        t->Apply();
        return t;
    };
    auto* img = MakeImage("Swapped", nullptr, {20, 20}, {-15, 0}, Color::white());  // x 7..27
    img->sprite = Sprite::Create(solid(kRed), {0, 0, 2, 2}, {0.5f, 0.5f});
    // A canvas of its own, so its geometry is kept apart from that of the canvas whose sprite
    // changes.
    auto* other = GameObject::Create("Other")->AddComponent<Canvas>();
    other->sortingOrder = 1;
    auto* go = GameObject::Create("Still");
    go->transform().SetParent(&other->transform(), false);
    EnsureRectTransform(*go).SetSizeDelta({10, 10});
    EnsureRectTransform(*go).SetAnchoredPosition({15, 0});  // x 42..52
    go->AddComponent<Image>()->color = kGreen;
    auto shot = Draw();
    ExpectPixels(shot, {{{17, 32}, kRed, "the first sprite"}, {{47, 32}, kGreen, "the other canvas"}});
    // The old sprite and its texture are gone before the next frame.
    img->sprite = Sprite::Create(solid(kGreen), {0, 0, 2, 2}, {0.5f, 0.5f});
    // Once the old texture is freed, the new one may be given the same address. A renderer that
    // went by the address alone could then go on drawing red.
    shot = Draw();
    ExpectPixels(shot, {{{17, 32}, kGreen, "the new sprite"}, {{47, 32}, kGreen, "the other canvas, kept"}});
    // One upload for the canvas that changed and none for the other. The frame after it, with
    // nothing changed, uploads nothing at all.
    EXPECT_EQ(device->stats().uiUploads, 1);
    shot = Draw();
    EXPECT_EQ(device->stats().uiUploads, 0);
    ExpectPixels(shot, {{{17, 32}, kGreen, "unchanged"}, {{47, 32}, kGreen, "unchanged too"}});
}

TEST_F(UiRenderTest, StencilMaskCutsItsChildToTheMaskGraphicsOpaquePixels) {
    // The mask's sprite: its left half transparent, its right half opaque; not shown itself.
    auto tex = std::make_shared<Texture2D>(2, 1);
    // Point sampling gives a hard edge between the two texels, at x 32. Linear filtering would
    // turn the alpha into a ramp and make the border of the mask unclear.
    tex->filterMode = FilterMode::Point;
    tex->SetPixel(0, 0, Color{1, 1, 1, 0});
    tex->SetPixel(1, 0, Color::white());
    tex->Apply();
    auto* maskImage = MakeImage("Mask", nullptr, {40, 40}, {0, 0}, Color::white());  // 12..52
    maskImage->sprite = Sprite::Create(tex, {0, 0, 2, 1}, {0.5f, 0.5f});
    maskImage->gameObject().AddComponent<Mask>()->showMaskGraphic = false;
    MakeImage("Child", &maskImage->gameObject(), {60, 20}, {0, 0}, kRed);  // x 2..62, y 22..42
    MakeImage("After", nullptr, {6, 6}, {-12, 20}, kGreen);                // x 17..23, y 49..55
    auto shot = Draw();
    // The child spans x 2..62 and the mask 12..52, so 5 and 56 test the mask's rectangle, while 20
    // tests its transparent half. The point (40, 48) lies above the child and would show the
    // mask's own graphic.
    ExpectPixels(shot, {
        {{40, 32}, kRed, "over the opaque half"},
        {{50, 32}, kRed, "at the mask's right edge"},
        {{20, 32}, kClear, "over the transparent half"},
        {{56, 32}, kClear, "right of the mask"},
        {{5, 32}, kClear, "left of the mask"},
        {{40, 48}, kClear, "the hidden mask graphic"},
    });
    // The stencil is lowered again after the children: a later image over the transparent
    // half of the mask is drawn.
    ExpectPixels(shot, {{{20, 52}, kGreen, "after the mask"}});
    // Shown, the mask graphic draws its opaque half too.
    maskImage->GetComponent<Mask>()->showMaskGraphic = true;
    // Drawn again after the switch: the mask graphic now appears where it is opaque, and the child
    // still lies over it.
    shot = Draw();
    ExpectPixels(shot, {
        {{40, 48}, Color::white(), "the shown mask graphic"},
        {{20, 48}, kClear, "its transparent half"},
        {{40, 32}, kRed, "the child over it"},
    });
}

TEST_F(UiRenderTest, MasksNestedPastEightClipByTheOuterEightWithOneWarning) {
    // Nine masks, each 2 pixels smaller on every side than the one above it; the ninth's child
    // spans more than the ninth.
    GameObject* parent = nullptr;
    float size = 50;
    std::vector<GameObject*> masks;
    // The size is 50 - 4 * i: the eighth mask (i = 7) is 22 wide and the ninth (i = 8) is 18. The
    // 2 pixels between their edges are where the two can be told apart.
    for (int i = 0; i < 9; ++i, size -= 4) {
        auto* img = MakeImage("Mask", parent, {size, size}, {0, 0}, Color::white());
        img->gameObject().AddComponent<Mask>()->showMaskGraphic = false;
        masks.push_back(&img->gameObject());
        parent = &img->gameObject();
    }
    // The eighth spans 32 +- 11 (21..43), the ninth 32 +- 9 (23..41).
    MakeImage("Child", masks[8], {60, 4}, {0, 0}, kRed);
    // Comes after the ninth mask in drawing order, so it also shows that the mask past the limit
    // leaves the stencil level of the eighth as it was.
    MakeImage("Sibling", masks[7], {60, 4}, {0, 8}, kGreen);  // beside the ninth, inside the eighth
    // Drawn twice on purpose: the count of one warning below shows that it isn't repeated in each
    // frame.
    Draw();
    auto shot = Draw();
    ExpectPixels(shot, {
        {{42, 32}, kRed, "past the ninth mask, inside the eighth"},
        {{22, 32}, kRed, "past the ninth mask on the left"},
        {{44, 32}, kClear, "outside the eighth mask"},
        {{42, 40}, kGreen, "the eighth's other child"},
        {{45, 40}, kClear, "the eighth's other child, outside it"},
    });
    EXPECT_EQ(log.CountSubstring("nested deeper than 8 masks"), 1);
    // Pointers are still cut by every mask, the ninth too.
    EXPECT_EQ(EventSystem::current().TopmostAt({42, 32}), masks[7]);
    EXPECT_EQ(EventSystem::current().TopmostAt({32, 32}), &masks[8]->transform().children()[0]->gameObject());
}

TEST_F(UiRenderTest, ScreenSpaceCameraCanvasIsDrawnBehindANearerCube) {
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    // Puts the canvas between the two cubes, at 5 and 20, so that one has to cover it and the
    // other has to be covered by it.
    canvas->planeDistance = 10;
    MakeImage("Backdrop", nullptr, {64, 64}, {0, 0}, kRed);
    AddCube("Near", {0, 0, 5}, {1, 1, 1}, kGreen);
    AddCube("Far", {3, 0, 20}, {2, 2, 2}, kGreen);  // behind the canvas: hidden by it
    auto shot = Draw();
    ExpectPixels(shot, {
        {Pixel({0, 0, 5}), kGreen, "the nearer cube"},
        {{4, 4}, kRed, "the canvas"},
        {Pixel({3, 0, 20}), kRed, "the farther cube behind the canvas"},
    });
    // Without the canvas the farther cube shows there.
    canvas->gameObject().SetActive(false);
    // The control for the red pixel above: the farther cube does show at this point when nothing
    // is in front of it.
    shot = Draw();
    ExpectPixels(shot, {{Pixel({3, 0, 20}), kGreen, "the farther cube"}});
}

TEST_F(UiRenderTest, WorldCanvasIsDepthTestedInTheScene) {
    canvas->renderMode = RenderMode::WorldSpace;
    canvas->worldCamera = cam;
    auto& rt = EnsureRectTransform(canvas->gameObject());
    rt.sizeDelta = {400, 400};
    // Between the cubes at z 5 and z 12. The canvas covers -2..2 in x and y after scaling, so both
    // cubes lie within its outline and only the depth test decides which is seen.
    canvas->transform().SetPosition({0, 0, 8});
    canvas->transform().SetLocalScale({0.01f, 0.01f, 0.01f});  // 4 x 4 world units
    rt.Apply();
    MakeImage("Panel", nullptr, {400, 400}, {0, 0}, kRed);
    AddCube("Near", {-1, 0, 5}, {1, 1, 1}, kGreen);
    AddCube("Behind", {1, 0, 12}, {1, 1, 1}, kGreen);
    auto shot = Draw();
    ExpectPixels(shot, {
        {Pixel({-1, 0, 5}), kGreen, "a cube in front of the canvas"},
        {Pixel({1, 0, 12}), kRed, "a cube behind it"},
        {Pixel({0, 1.5f, 8}), kRed, "the canvas"},
        {{1, 1}, kClear, "outside the canvas"},
    });
}

TEST_F(UiRenderTest, SpriteRendererDrawsItsSpriteInTheScene) {
    auto tex = std::make_shared<Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, Color::white());
    tex->Apply();
    auto* go = GameObject::Create("Sprite");
    go->transform().SetPosition({0, 0, 5});
    auto* sr = go->AddComponent<SpriteRenderer>();
    // Four texels at 4 per unit make one unit, so the sprite reaches 0.5 from its centre: 0.4 is
    // inside and 0.7 is beside it.
    sr->sprite = Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f}, 4);  // 1 x 1 world unit
    sr->color = kRed;
    auto shot = Draw();
    ExpectPixels(shot, {
        {Pixel({0, 0, 5}), kRed, "the sprite"},
        {Pixel({0.4f, 0.4f, 5}), kRed, "its corner"},
        {Pixel({0.7f, 0, 5}), kClear, "beside it"},
    });
}

TEST_F(UiRenderTest, LineRendererDrawsACameraFacingStrip) {
    auto* go = GameObject::Create("Tracer");
    auto* line = go->AddComponent<LineRenderer>();
    line->SetPositions(std::vector<Vector3>{{-1, 0, 5}, {1, 0, 5}});
    // A width of 0.4 reaches 0.2 to each side of the line, so the probe at 0.15 hits and the one
    // at 0.3 misses.
    line->startWidth = line->endWidth = 0.4f;
    line->startColor = line->endColor = kRed;
    // A white material leaves the line's own colours unchanged, so the red must come from
    // startColor and endColor.
    line->SetSharedMaterial(Unlit(Color::white()));
    auto shot = Draw();
    ExpectPixels(shot, {
        {Pixel({0, 0, 5}), kRed, "the middle"},
        {Pixel({-0.9f, 0.15f, 5}), kRed, "near the start, within the width"},
        {Pixel({0, 0.3f, 5}), kClear, "above the strip"},
        {Pixel({1.2f, 0, 5}), kClear, "past the end"},
    });
}

TEST_F(UiRenderTest, ParticleBurstDrawsBillboardsAtTheParticles) {
    auto* go = GameObject::Create("Burst");
    go->transform().SetPosition({0, 0, 5});
    auto* ps = go->AddComponent<ParticleSystem>();
    // Not playing, with no emission rate, no speed and a long lifetime, the system holds only the
    // two particles emitted below, and they are still in place when the frame is drawn.
    ps->main.playOnAwake = false;
    ps->main.startSpeed = 0.0f;
    ps->main.startLifetime = 10.0f;
    // The positions below are world positions. Taken relative to the object at z 5, they would end
    // up at z 10.
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->emission.rateOverTime = 0;
    auto* pr = go->AddComponent<ParticleSystemRenderer>();
    pr->sharedMaterial = Unlit(Color::white());
    ParticleSystem::EmitParams p;
    p.hasPosition = true;
    p.hasStartSize = true;
    // A billboard of 0.5 reaches 0.25 from its particle, so the probe 0.4 above the first one has
    // to miss.
    p.startSize = 0.5f;
    p.hasStartColor = true;
    p.startColor = kRed;
    for (Vector3 at : {Vector3{-1, 0, 5}, Vector3{1, 0.5f, 5}}) {
        p.position = at;
        ps->Emit(p, 1);
    }
    auto shot = Draw();
    ExpectPixels(shot, {
        {Pixel({-1, 0, 5}), kRed, "the first billboard"},
        {Pixel({1, 0.5f, 5}), kRed, "the second billboard"},
        {Pixel({0, 0, 5}), kClear, "between them"},
        {Pixel({-1, 0.4f, 5}), kClear, "above the first"},
    });
}

TEST_F(UiRenderTest, DecalDarkensTheSurfaceUnderItOnly) {
    const Color wall{0.8f, 0.8f, 0.8f, 1};
    // It spans x -3..0, so the decal centred on x 0 has a surface behind its left half only.
    AddCube("Wall", {-1.5f, 0, 6}, {3, 6, 1}, wall);  // the left half of the view, front face at z 5.5
    auto* go = GameObject::Create("Blood");
    go->transform().SetPosition({0, 0, 5.5f});
    auto* decal = go->AddComponent<DecalProjector>();
    // With a zero pivot the box is centred on the object: x -1..1 and z 4.5..6.5, which encloses
    // part of the wall's front face. Hence -0.5 is darkened, -2 is outside the box, and 0.5 is
    // inside it with nothing to darken.
    decal->size = {2, 2, 2};
    decal->pivot = {0, 0, 0};
    decal->material = std::make_shared<Material>("Decal");
    decal->material->SetColor(Color{0, 0, 0, 0.5f});
    auto shot = Draw();
    // Black at alpha 0.5 leaves half of the wall's colour: 0.8 becomes 0.4.
    const Color dark{wall.r * 0.5f, wall.g * 0.5f, wall.b * 0.5f, 1};
    ExpectPixels(shot, {
        {Pixel({-0.5f, 0, 5.5f}), dark, "the wall inside the decal"},
        {Pixel({-2, 0, 5.5f}), wall, "the wall outside it"},
        {Pixel({0.5f, 0, 5.5f}), kClear, "inside the box with no surface"},
    });
}

TEST_F(UiRenderTest, WorldTextDrawsUprightGlyphsAtItsObject) {
    auto* go = GameObject::Create("Damage");
    go->transform().SetPosition({0, 0, 5});
    auto* text = go->AddComponent<WorldText>();
    if (!text->font) text->font = Font::Default();
    ASSERT_TRUE(text->font) << "the default font is missing from the assets";
    text->SetText("TTT");
    text->fontSize = 1;
    text->color = Color::white();
    auto shot = Draw();
    const Rect b = text->layout().renderedBounds();
    ASSERT_GT(b.height, 0.2f);
    int inside = 0, outside = 0;
    // The object is unrotated and at x 0, y 0, so the layout's local bounds serve directly as
    // world coordinates in the plane z 5.
    const Vector2 lo = Pixel({b.x, b.y, 5}), hi = Pixel({b.x + b.width, b.y + b.height, 5});
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (Near(shot->GetPixel(x, y), kClear)) continue;
            // The same one-pixel slack for smooth glyph edges as in the label test, here around
            // the projected bounds.
            const bool in = x >= int(lo.x) - 1 && x <= int(hi.x) + 1 && y >= int(lo.y) - 1 && y <= int(hi.y) + 1;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
    // A "T": wide at the top, one stem at the bottom.
    auto litRow = [&](float wy) {
        const int y = int(Pixel({0, wy, 5}).y);
        int lit = 0;
        for (int x = 0; x < kSize; ++x) lit += !Near(shot->GetPixel(x, y), kClear);
        return lit;
    };
    // Sampled at fractions of the height, as the bounds are in world units here and not in pixels.
    // Glyphs drawn upside down would put the wide row at the lower sample.
    EXPECT_GT(litRow(b.y + b.height * 0.9f), 2 * litRow(b.y + b.height * 0.2f));
}

// ---------------------------------------------------------------- batching, no device

class UiBatchTest : public testing_support::EngineTest {};

// Breaks the geometry of two of four images and checks that the batcher drops just those two,
// keeps the others and names each bad one in the log once.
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
    // The index list is left alone, so it now refers to a vertex past the end of the shortened
    // list.
    past.vertices().pop_back();
    auto& nan = const_cast<VertexHelper&>(*items[2].geometry);
    nan.vertices()[0].position.x = std::numeric_limits<float>::quiet_NaN();
    UiBatcher batcher;
    // The same broken items are built twice without collecting again, so a warning given on every
    // build would be counted twice.
    for (int frame = 0; frame < 2; ++frame) batcher.Build(items);
    ASSERT_EQ(batcher.segments().size(), 1u);
    const UiGeometryList& lists = batcher.segments()[0]->lists;
    // Both good images share the white texture and no clip: one batch of two quads.
    ASSERT_EQ(lists.batches.size(), 1u);
    // Two quads of 6 indices and 4 vertices each. The skipped images lie between the two good ones
    // and still don't split the batch.
    EXPECT_EQ(lists.batches[0].indexCount, 12u);
    EXPECT_EQ(lists.vertices.size(), 8u);
    EXPECT_EQ(log.CountSubstring("malformed vertex list"), 2);
    EXPECT_EQ(log.CountSubstring("'IndexPast'"), 1);
    EXPECT_EQ(log.CountSubstring("'NotFinite'"), 1);
}

TEST_F(UiBatchTest, ClipRectanglesAndTexturesSplitBatchesAndEmptyClipsBuildNone) {
    VertexHelper quad;
    quad.AddQuad({0, 0}, {10, 10}, {255, 255, 255, 255}, {0, 0}, {1, 1});
    auto* g = GameObject::Create("G")->AddComponent<Image>();
    Texture2D tex(2, 2);
    // All items share one graphic and one quad and differ only in texture and clip, so nothing
    // else can cause a split.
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
    ASSERT_EQ(batcher.segments().size(), 1u);
    const UiGeometryList& lists = batcher.segments()[0]->lists;
    // Six items make three batches: the untextured pair, the unclipped textured one and the
    // clipped pair. The last item's clip rectangle has no width, so it adds neither a batch nor
    // indices.
    ASSERT_EQ(lists.batches.size(), 3u);
    EXPECT_EQ(lists.batches[0].indexCount, 12u);
    EXPECT_EQ(lists.batches[1].texture, &tex);
    EXPECT_TRUE(lists.batches[2].clipped);
    EXPECT_EQ(lists.batches[2].indexCount, 12u);
    // The two batches before it hold 12 and 6 indices, so the third starts at 18.
    EXPECT_EQ(lists.batches[2].firstIndex, 18u);
}

// Uses one batcher for all the builds, since what is kept from the previous build is the thing
// under test. A fresh batcher would rebuild both canvases each time.
TEST_F(UiBatchTest, OnlyChangedCanvasesAreRebuilt) {
    auto make = [&](const char* name, int order) {
        auto* c = GameObject::Create(name)->AddComponent<Canvas>();
        // The order fixes which segment is which: canvas A comes first as segment 0 and B as
        // segment 1.
        c->sortingOrder = order;
        auto* go = GameObject::Create("Image");
        go->transform().SetParent(&c->transform(), false);
        EnsureRectTransform(*go).SetSizeDelta({10, 10});
        return go->AddComponent<Image>();
    };
    Image* a = make("A", 0);
    make("B", 1);
    std::vector<UIDrawItem> items;
    UiBatcher batcher;
    CollectInterfaceGeometry(items);
    batcher.Build(items);
    ASSERT_EQ(batcher.segments().size(), 2u);
    EXPECT_EQ(batcher.rebuiltCount(), 2);
    // Remembered from the first build, to show later that B's segment stayed the same while A's
    // was replaced.
    const uint64_t revA = batcher.segments()[0]->revision, revB = batcher.segments()[1]->revision;
    CollectInterfaceGeometry(items);
    batcher.Build(items);
    EXPECT_EQ(batcher.rebuiltCount(), 0);
    // A colour change rebuilds that canvas alone; the other keeps its lists and revision.
    a->color = kRed;
    CollectInterfaceGeometry(items);
    batcher.Build(items);
    EXPECT_EQ(batcher.rebuiltCount(), 1);
    EXPECT_NE(batcher.segments()[0]->revision, revA);
    EXPECT_EQ(batcher.segments()[1]->revision, revB);
    // The new colour has reached the vertices, not just the counter: the green of kRed, 0.2, is
    // stored as 51.
    EXPECT_EQ(batcher.segments()[0]->lists.vertices[0].color.g, ToColor32(kRed).g);
    // Moving it rebuilds it too.
    a->rectTransform().SetAnchoredPosition({5, 0});
    CollectInterfaceGeometry(items);
    batcher.Build(items);
    // The batcher still knows the state after the colour change, so this single rebuild is due to
    // the move alone.
    EXPECT_EQ(batcher.rebuiltCount(), 1);
}

TEST_F(UiBatchTest, ParticleSystemsDrawAtMostTheirMaximumBackToFront) {
    auto* cam = GameObject::Create("Cam")->AddComponent<Camera>();
    auto* go = GameObject::Create("Smoke");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.startSpeed = 0.0f;
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    auto* pr = go->AddComponent<ParticleSystemRenderer>();
    auto mat = std::make_shared<Material>("Particles/Additive");
    pr->sharedMaterial = mat;
    ParticleSystem::EmitParams p;
    p.hasPosition = true;
    // Ten particles at z 1 to 10, emitted nearest first, so that drawing them in the order of
    // emission would give the wrong result below.
    for (int i = 0; i < 10; ++i) {
        p.position = {0, 0, float(i + 1)};
        ps->Emit(p, 1);
    }
    ASSERT_EQ(ps->particleCount(), 10);
    // Set after the particles were emitted: the ten are already there, so the limit has to hold
    // when the geometry is built as well.
    ps->main.maxParticles = 3;  // lowered below what lives
    EffectBatcher fx;
    fx.Build(*cam, {}, {pr}, {});
    ASSERT_EQ(fx.draws().size(), 1u);
    // Three particles of 4 vertices each.
    EXPECT_EQ(fx.lists().vertices.size(), 12u);
    ASSERT_EQ(fx.lists().batches.size(), 1u);
    EXPECT_TRUE(fx.lists().batches[0].additive);
    // The farthest of the three first.
    EXPECT_GT(fx.lists().vertices[0].z, fx.lists().vertices[4].z);
    // Vertices 0, 4 and 8 are the first corners of the three quads, so their falling z values show
    // the order from far to near.
    EXPECT_GT(fx.lists().vertices[4].z, fx.lists().vertices[8].z);
    // The temporary material lives until the end of the full expression, so the raw pointer stays
    // valid during the call.
    EXPECT_FALSE(BlendsAdditively(std::make_shared<Material>("Particles/Unlit").get()));
    mat->shader = "Particles/Unlit";
    // The same shader name was not additive just above, so here the result depends on the
    // material's _Blend value and not on the name.
    mat->SetFloat("_Blend", 2);
    EXPECT_TRUE(BlendsAdditively(mat.get()));
}

}  // namespace

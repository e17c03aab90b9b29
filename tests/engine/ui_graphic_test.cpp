// Interface graphics: the geometry every graphic builds, effects on its vertex colours, and
// cross-fades.

#include <cmath>
#include <string>

#include "engine/application.hpp"
#include "engine/texture.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "engine/ui_draw.hpp"
#include "engine/ui_effects.hpp"
#include "engine/ui_layout.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Vector2;

class UiGraphicTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        canvas_ = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    }
    template <class G>
    G* Make(Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
        auto* go = engine::GameObject::Create("Widget");
        go->transform().SetParent(&canvas_->transform());
        auto& rt = engine::EnsureRectTransform(*go);
        rt.pivot = pivot;
        rt.SetSizeDelta(size);
        return go->AddComponent<G>();
    }
    // A 100 x 100 sprite cut from a 200 x 100 texture at x = 100.
    std::shared_ptr<engine::Sprite> SpriteOf(engine::Vector4 border = {0, 0, 0, 0}) {
        auto tex = std::make_shared<engine::Texture2D>(200, 100);
        auto s = engine::Sprite::Create(tex, {100, 0, 100, 100}, {0.5f, 0.5f});
        s->border = border;
        return s;
    }
    engine::Canvas* canvas_ = nullptr;
};

// The centroid of the drawn area.
Vector2 Centroid(const engine::VertexHelper& vh) {
    double ax = 0, ay = 0, total = 0;
    const auto& v = vh.vertices();
    const auto& idx = vh.indices();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const auto& a = v[idx[i]].position;
        const auto& b = v[idx[i + 1]].position;
        const auto& c = v[idx[i + 2]].position;
        const double area = std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) * 0.5;
        ax += area * (a.x + b.x + c.x) / 3, ay += area * (a.y + b.y + c.y) / 3, total += area;
    }
    return total > 0 ? Vector2{float(ax / total), float(ay / total)} : Vector2{0, 0};
}

TEST_F(UiGraphicTest, FilledImagesCoverTheirShareAtEveryMethod) {
    using M = engine::FillMethod;
    // A 100 x 100 image centred on its pivot. Area fractions by fill amount 0, 0.25, 0.5, 1;
    // radial fills sweep angles in the rectangle's unit square, so a quarter of a radial 90
    // fill is the triangle up to 22.5 degrees and of a radial 180 the one up to 45.
    const float tan225 = std::tan(22.5f * engine::Mathf::Deg2Rad);
    struct Case {
        M method;
        int origin;
        bool clockwise;
        float area[4];
        Vector2 quarterCentroid;  // where the drawn part lies at 0.25 (sign of x and y only)
    } cases[] = {
        {M::Horizontal, 0, true, {0, 0.25f, 0.5f, 1}, {-1, 0}},
        {M::Horizontal, 1, true, {0, 0.25f, 0.5f, 1}, {1, 0}},
        {M::Vertical, 0, true, {0, 0.25f, 0.5f, 1}, {0, -1}},
        {M::Vertical, 1, true, {0, 0.25f, 0.5f, 1}, {0, 1}},
        // About the bottom-left corner, clockwise from the top edge.
        {M::Radial90, 0, true, {0, tan225 / 2, 0.5f, 1}, {-1, 1}},
        {M::Radial90, 0, false, {0, tan225 / 2, 0.5f, 1}, {1, -1}},
        {M::Radial90, 2, true, {0, tan225 / 2, 0.5f, 1}, {1, -1}},
        // About the bottom edge's middle, clockwise from the left.
        {M::Radial180, 0, true, {0, 0.125f, 0.5f, 1}, {-1, -1}},
        {M::Radial180, 0, false, {0, 0.125f, 0.5f, 1}, {1, -1}},
        {M::Radial180, 2, true, {0, 0.125f, 0.5f, 1}, {1, 1}},
        // About the centre, clockwise from straight down: the bottom-left quarter first.
        {M::Radial360, 0, true, {0, 0.25f, 0.5f, 1}, {-1, -1}},
        {M::Radial360, 0, false, {0, 0.25f, 0.5f, 1}, {1, -1}},
        {M::Radial360, 2, true, {0, 0.25f, 0.5f, 1}, {1, 1}},
        {M::Radial360, 3, true, {0, 0.25f, 0.5f, 1}, {-1, 1}},
    };
    const float amounts[4] = {0, 0.25f, 0.5f, 1};
    auto* image = Make<engine::Image>({100, 100});
    image->sprite = SpriteOf();
    image->type = engine::ImageType::Filled;
    for (const Case& c : cases) {
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillClockwise = c.clockwise;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "method " << int(c.method) << " origin " << c.origin << " clockwise "
                                            << c.clockwise << " amount " << amounts[k]);
            image->SetFillAmount(amounts[k]);
            const engine::VertexHelper& vh = image->geometry();
            EXPECT_NEAR(vh.TriangleArea(), c.area[k] * 10000, 0.5f);
            if (amounts[k] == 0) {
                EXPECT_EQ(vh.currentVertCount(), 0);
            }
            if (amounts[k] == 1) {
                EXPECT_EQ(vh.currentVertCount(), 4);
            }
            if (amounts[k] == 0.25f) {
                const Vector2 at = Centroid(vh);
                if (c.quarterCentroid.x != 0) {
                    EXPECT_GT(at.x * c.quarterCentroid.x, 1) << at.x;
                }
                if (c.quarterCentroid.y != 0) {
                    EXPECT_GT(at.y * c.quarterCentroid.y, 1) << at.y;
                }
            }
            // UVs follow the positions inside the sprite's part of the texture (u 0.5..1).
            for (const auto& v : vh.vertices()) {
                EXPECT_NEAR(v.uv0.x, 0.5f + (v.position.x + 50) / 200, 1e-5f);
                EXPECT_NEAR(v.uv0.y, (v.position.y + 50) / 100, 1e-5f);
            }
        }
    }
}

TEST_F(UiGraphicTest, SlicedImagesKeepTheirBorders) {
    auto* image = Make<engine::Image>({200, 120}, {0, 0});
    image->sprite = SpriteOf({10, 20, 30, 40});  // left, bottom, right, top
    image->type = engine::ImageType::Sliced;
    const auto& vh = image->geometry();
    ASSERT_EQ(vh.currentVertCount(), 9 * 4);
    // Column x = 1, row y = 1 is the centre quad: from (10, 20) to (170, 80).
    const auto& v = vh.vertices();
    const int centre = (1 * 3 + 1) * 4;
    EXPECT_EQ(v[size_t(centre)].position, (engine::Vector3{10, 20, 0}));
    EXPECT_EQ(v[size_t(centre + 2)].position, (engine::Vector3{170, 80, 0}));
    EXPECT_NEAR(v[size_t(centre)].uv0.x, (100 + 10) / 200.0f, 1e-6f);
    EXPECT_NEAR(v[size_t(centre)].uv0.y, 20 / 100.0f, 1e-6f);
    EXPECT_NEAR(v[size_t(centre + 2)].uv0.x, (200 - 30) / 200.0f, 1e-6f);
    EXPECT_NEAR(v[size_t(centre + 2)].uv0.y, (100 - 40) / 100.0f, 1e-6f);
    EXPECT_NEAR(vh.TriangleArea(), 200 * 120, 1e-2f);
    // Without the centre, the hole is left.
    image->fillCenter = false;
    EXPECT_EQ(image->geometry().currentVertCount(), 8 * 4);
    EXPECT_NEAR(image->geometry().TriangleArea(), 200 * 120 - 160 * 60, 1e-2f);
    // A rectangle narrower than both borders shrinks them in proportion (10 : 30 over 20).
    image->fillCenter = true;
    image->rectTransform().SetSizeDelta({20, 120});
    const auto& small = image->geometry().vertices();
    EXPECT_NEAR(small[size_t(centre)].position.x, 5, 1e-5f);
    EXPECT_NEAR(small[size_t(centre + 2)].position.x, 5, 1e-5f);
    // Minimum size for layouts: the borders.
    EXPECT_FLOAT_EQ(image->minWidth(), 40);
    EXPECT_FLOAT_EQ(image->minHeight(), 60);
}

TEST_F(UiGraphicTest, TiledImagesRepeatTheSpriteAndCutTheLastTile) {
    auto* image = Make<engine::Image>({250, 100}, {0, 0});
    image->sprite = SpriteOf();
    image->type = engine::ImageType::Tiled;
    const auto& vh = image->geometry();
    ASSERT_EQ(vh.currentVertCount(), 3 * 4);
    const auto& last = vh.vertices()[8];
    EXPECT_FLOAT_EQ(last.position.x, 200);
    EXPECT_FLOAT_EQ(vh.vertices()[10].position.x, 250);
    EXPECT_NEAR(vh.vertices()[10].uv0.x, 0.75f, 1e-6f);  // half the sprite's u range 0.5..1
    EXPECT_NEAR(vh.TriangleArea(), 250 * 100, 1e-2f);
    // A tiny tile over a huge rectangle is bounded.
    image->pixelsPerUnitMultiplier = 1000;
    image->rectTransform().SetSizeDelta({100000, 100000});
    EXPECT_LE(image->geometry().currentVertCount(), 4 * 16000);
}

TEST_F(UiGraphicTest, RawImageUsesItsUVRectangleAndSimpleImagesTheirSprite) {
    auto* raw = Make<engine::RawImage>({64, 32}, {0, 0});
    raw->uvRect = {0.25f, 0.5f, 0.5f, 0.25f};
    raw->color = {1, 0.5f, 0, 1};
    const auto& v = raw->geometry().vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].uv0, (Vector2{0.25f, 0.5f}));
    EXPECT_EQ(v[1].uv0, (Vector2{0.25f, 0.75f}));
    EXPECT_EQ(v[2].uv0, (Vector2{0.75f, 0.75f}));
    EXPECT_EQ(v[3].uv0, (Vector2{0.75f, 0.5f}));
    EXPECT_EQ(v[2].position, (engine::Vector3{64, 32, 0}));
    // 0.5 x 255 = 127.5 rounds to the even 128.
    EXPECT_EQ(v[0].color, (engine::Color32{255, 128, 0, 255}));
    EXPECT_EQ(raw->geometry().indices(), (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));

    auto* image = Make<engine::Image>({10, 10});
    image->sprite = SpriteOf();
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform().rect().size(), (Vector2{100, 100}));
    EXPECT_EQ(image->geometry().vertices()[0].uv0, (Vector2{0.5f, 0}));
}

TEST_F(UiGraphicTest, GeometryIsBuiltAgainOnlyWhenItsInputsChange) {
    auto* image = Make<engine::Image>({100, 100});
    image->geometry();
    const int built = image->geometryBuildCount();
    image->geometry();
    EXPECT_EQ(image->geometryBuildCount(), built);
    image->color = engine::Color::red();
    EXPECT_EQ(image->geometry().vertices()[0].color, (engine::Color32{255, 0, 0, 255}));
    image->rectTransform().SetSizeDelta({50, 50});
    image->geometry();
    image->SetVerticesDirty();
    image->geometry();
    EXPECT_EQ(image->geometryBuildCount(), built + 3);
}

// A graphic drawing its own quads (a graph), marking itself dirty when its data changes.
class BarGraph : public engine::Graphic {
public:
    std::vector<float> values;
    void SetValues(std::vector<float> v) {
        values = std::move(v);
        SetVerticesDirty();
    }
    void OnPopulateMesh(engine::VertexHelper& vh) override {
        const engine::Rect r = rectTransform().rect();
        const float w = values.empty() ? 0 : r.width / float(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            vh.AddQuad({r.x + w * float(i), r.y}, {r.x + w * float(i + 1), r.y + r.height * values[i]},
                       engine::ToColor32(color), {0, 0}, {1, 1});
    }
};

TEST_F(UiGraphicTest, SubclassesFillTheirOwnQuads) {
    auto* graph = Make<BarGraph>({100, 50}, {0, 0});
    graph->SetValues({1, 0.5f});
    EXPECT_EQ(graph->geometry().currentVertCount(), 8);
    EXPECT_NEAR(graph->geometry().TriangleArea(), 50 * 50 + 50 * 25, 1e-3f);
    graph->SetValues({1, 1, 1});
    EXPECT_EQ(graph->geometry().currentVertCount(), 12);
}

TEST_F(UiGraphicTest, TextGeometryIsItsGlyphQuads) {
    auto* text = Make<engine::Text>({300, 40});
    text->text = "Score";
    text->fontSize = 20;
    const auto& vh = text->geometry();
    EXPECT_EQ(vh.currentVertCount(), int(text->layout().quads().size()) * 4);
    EXPECT_EQ(vh.currentVertCount(), 5 * 4);
    const engine::GlyphQuad& q = text->layout().quads()[0];
    EXPECT_EQ(vh.vertices()[0].position, (engine::Vector3{q.rect.xMin(), q.rect.yMin(), 0}));
    EXPECT_EQ(vh.vertices()[2].uv0, q.uv.max());
}

TEST_F(UiGraphicTest, GradientBlendsVertexColoursAlongItsAngle) {
    auto* image = Make<engine::Image>({200, 100});
    auto* gradient = image->gameObject().AddComponent<engine::UIGradient>();
    gradient->color1 = engine::Color::red();
    gradient->color2 = engine::Color::blue();
    // Corners: bottom left, top left, top right, bottom right.
    const engine::Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, mid{128, 0, 128, 255};
    struct Case {
        float angle;
        engine::Color32 corners[4];
    } cases[] = {
        {0, {red, red, blue, blue}},      // left to right
        {90, {red, blue, blue, red}},     // bottom to top
        {180, {blue, blue, red, red}},    // right to left
        {270, {blue, red, red, blue}},    // top to bottom
        {45, {red, mid, blue, mid}},      // corner to corner: the other two halfway (127.5 -> 128)
    };
    for (const Case& c : cases) {
        gradient->angle = c.angle;
        const auto& v = image->geometry().vertices();
        for (int i = 0; i < 4; ++i) {
            const engine::Color32 got = v[size_t(i)].color;
            EXPECT_NEAR(got.r, c.corners[i].r, 1) << "angle " << c.angle << " corner " << i;
            EXPECT_NEAR(got.b, c.corners[i].b, 1) << "angle " << c.angle << " corner " << i;
        }
    }
    // The graphic's own colour is multiplied in; disabled, the gradient leaves it alone.
    image->color = {0.5f, 0.5f, 0.5f, 1};
    gradient->angle = 0;
    EXPECT_EQ(image->geometry().vertices()[0].color, (engine::Color32{128, 0, 0, 255}));
    gradient->SetEnabled(false);
    EXPECT_EQ(image->geometry().vertices()[0].color, (engine::Color32{128, 128, 128, 255}));
}

TEST_F(UiGraphicTest, ShineBandSweepsAcrossWhileOn) {
    auto* image = Make<engine::Image>({100, 100});
    image->color = {0, 0, 0, 1};
    auto* shine = image->gameObject().AddComponent<engine::ShineEffect>();
    shine->shineColor = engine::Color::white();
    shine->bandWidth = 0.5f;
    shine->duration = 1;
    shine->delay = 10;
    auto left = [&] { return image->geometry().vertices()[0].color.r; };
    auto right = [&] { return image->geometry().vertices()[2].color.r; };
    EXPECT_EQ(left(), 0);
    shine->SetShineOn(true);
    EXPECT_FLOAT_EQ(shine->location(), -0.25f);
    shine->SetLocation(0);  // the band's centre on the left edge
    EXPECT_EQ(left(), 255);
    EXPECT_EQ(right(), 0);
    Frames(60);  // one second sweeps it past the right edge
    EXPECT_FLOAT_EQ(shine->location(), 1.25f);
    shine->SetLocation(1);
    EXPECT_EQ(right(), 255);
    EXPECT_EQ(left(), 0);
    shine->SetShineOn(false);
    EXPECT_EQ(right(), 0);
}

TEST_F(UiGraphicTest, CrossFadesClampTheirTargetAndRunInUnscaledTime) {
    auto* image = Make<engine::Image>({10, 10});
    image->CrossFadeAlpha(0, 0, true);  // at once
    EXPECT_FLOAT_EQ(image->canvasRendererColor().a, 0);
    engine::Time::SetTimeScale(0);
    image->CrossFadeAlpha(100, 1, true);  // toward full opacity, not past it
    Frames(30);
    EXPECT_NEAR(image->canvasRendererColor().a, 0.5f, 1e-3f);
    Frames(40);
    EXPECT_FLOAT_EQ(image->canvasRendererColor().a, 1);
    EXPECT_FLOAT_EQ(image->EffectiveAlpha(), 1);
    // In scaled time a fade waits while time stands still.
    image->CrossFadeAlpha(0, 1, false);
    Frames(30);
    EXPECT_FLOAT_EQ(image->canvasRendererColor().a, 1);
    // A colour fade leaves the alpha when told to; negative targets clamp to 0.
    image->CrossFadeColor({-2, 0.5f, 3, 0}, -1, true, false, true);
    EXPECT_EQ(image->canvasRendererColor(), (engine::Color{0, 0.5f, 1, 1}));
    engine::Time::SetTimeScale(1);
}

TEST_F(UiGraphicTest, DrawListHoldsEveryVisibleGraphicInDrawOrder) {
    auto* back = Make<engine::Image>({100, 100});
    auto* popup = Make<engine::Image>({50, 50});
    auto* front = Make<engine::Image>({100, 100});
    auto* hidden = Make<engine::Image>({10, 10});
    hidden->color.a = 0;
    front->gameObject().AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
    std::vector<engine::UIDrawItem> items;
    engine::CollectInterfaceGeometry(items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].graphic, back);
    EXPECT_EQ(items[1].graphic, popup);
    EXPECT_EQ(items[2].graphic, front);
    EXPECT_FLOAT_EQ(items[2].tint.a, 0.5f);
    EXPECT_EQ(items[0].geometry->currentVertCount(), 4);
    // World x and y of an overlay canvas are screen pixels.
    const engine::Vector3 corner = items[0].localToWorld.MultiplyPoint3x4(items[0].geometry->vertices()[2].position);
    const engine::Vector2 screen = engine::Canvas::ScreenSize();
    EXPECT_NEAR(corner.x, screen.x / 2 + 50, 1e-3f);
    EXPECT_NEAR(corner.y, screen.y / 2 + 50, 1e-3f);
    // A nested canvas overriding sorting draws its graphics above the later ones.
    auto* nested = popup->gameObject().AddComponent<engine::Canvas>();
    nested->overrideSorting = true;
    nested->sortingOrder = 5;
    engine::CollectInterfaceGeometry(items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].graphic, popup);
    EXPECT_EQ(items[2].sortingOrder, 5);
}

}  // namespace

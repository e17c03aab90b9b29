// Scroll views and their scrollbars: drag, wheel, code, elastic edges and inertia.

#include <cmath>
#include <vector>

#include "engine/input.hpp"
#include "engine/ui_controls.hpp"
#include "engine/ui_mask.hpp"
#include "support/ui_fixture.hpp"

namespace {

using engine::InputInjector;
using engine::Vector2;

// Build fills view and bar, so a test that uses those pointers, contentY or reported has to call
// it first. Two of the tests make their own widgets instead and leave the pointers null. The tests
// inject input, run frames so that it takes effect, and compare the result with positions worked
// out from the sizes given here.
class UiScrollTest : public testing_support::UiTest {
protected:
    // A 300 x 200 view at the screen centre (y 440 .. 640) over content 600 high hanging from its
    // top, with a vertical scrollbar at its right.
    void Build(float contentHeight, engine::MovementType movement, bool inertia) {
        auto* go = Make("Scroll View", nullptr, {300, 200});
        go->AddComponent<engine::RectMask>();
        auto* content = Make("Content", go, {0, contentHeight});
        // Anchors across the view's top edge with the pivot on the content's own top make
        // anchoredPosition.y the distance scrolled: 0 at the start, and contentHeight - 200 at the
        // end when the content is the taller of the two.
        auto& cr = Anchor(content, {0, 1}, {1, 1}, {0.5f, 1});
        // Offset 170 from the centre puts the bar at x 1120 .. 1140, just clear of the view's
        // right edge at 1110. A drag at x 1130 therefore lands on the bar and not on the content.
        auto* barGo = Make("Scrollbar", nullptr, {20, 200}, {170, 0});
        auto* area = Make("Sliding Area", barGo, {0, 0}, {0, 0}, false);
        Stretch(area);
        auto* handle = Make("Handle", area, {0, 0});
        bar = barGo->AddComponent<engine::Scrollbar>();
        // The handle is made with no size of its own because the scrollbar sets its anchors, as
        // fractions of the sliding area, from value and size.
        bar->handleRect = &engine::EnsureRectTransform(*handle);
        bar->direction = engine::SliderDirection::BottomToTop;
        view = go->AddComponent<engine::ScrollRect>();
        view->content = &cr;
        view->horizontal = false;
        view->movementType = movement;
        view->inertia = inertia;
        view->verticalScrollbar = bar;
        view->onValueChanged.AddListener([this](Vector2 p) { reported.push_back(p.y); });
        // The tests read the bar's size and value straight after Build, so a frame has to run
        // first for the view to pass them on.
        Frames(1);
    }
    float contentY() const { return view->content->anchoredPosition.y; }

    engine::ScrollRect* view = nullptr;
    engine::Scrollbar* bar = nullptr;
    // Vertical positions in the order the view reported them, 1 being the top and 0 the bottom.
    std::vector<float> reported;
};

TEST_F(UiScrollTest, DragWheelAndCodeMoveTheViewAndItsScrollbarBothWays) {
    Build(600, engine::MovementType::Clamped, false);
    // The bar's listeners hear the view move as they hear the bar dragged.
    std::vector<float> barHeard;
    bar->onValueChanged.AddListener([&](float v) { barHeard.push_back(v); });
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);
    EXPECT_FLOAT_EQ(bar->value(), 1);
    // The size is the visible share of the content, 200 / 600.
    EXPECT_NEAR(bar->size(), 1.0f / 3, 1e-5f);
    // The drag starts once the pointer is past the threshold (y 560) and carries the content.
    Drag({960, 540}, {{960, 545}, {960, 560}, {960, 660}});
    // Only the travel after the drag starts counts: 660 - 560 = 100. With 600 - 200 = 400 pixels
    // hidden, the position becomes 1 - 100 / 400 = 0.75.
    EXPECT_FLOAT_EQ(contentY(), 100);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0.75f);
    EXPECT_FLOAT_EQ(bar->value(), 0.75f);
    ASSERT_FALSE(reported.empty());
    EXPECT_FLOAT_EQ(reported.back(), 0.75f);
    ASSERT_FALSE(barHeard.empty());
    EXPECT_FLOAT_EQ(barHeard.back(), 0.75f);
    // The wheel toward the user shows what is below.
    view->scrollSensitivity = 50;
    InputInjector::MouseMove({960, 540});
    InputInjector::Scroll({0, -1});
    Frames(1);
    // One notch of -1 at sensitivity 50 adds 50 to the 100 already scrolled, and 1 - 150 / 400 =
    // 0.625.
    EXPECT_FLOAT_EQ(contentY(), 150);
    EXPECT_FLOAT_EQ(bar->value(), 0.625f);
    // Code, then the bar from code.
    view->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(contentY(), 400);
    EXPECT_FLOAT_EQ(bar->value(), 0);
    bar->SetValue(1);
    EXPECT_FLOAT_EQ(contentY(), 0);
    // The bar's handle dragged down by 100 of its 133.3 free pixels.
    const float handleCentre = 640 - 200.0f / 6;
    Drag({1130, handleCentre}, {{1130, handleCentre - 50}, {1130, handleCentre - 100}});
    // Unlike the content drag, the whole distance from the press counts here: 1 - 100 / 133.3 =
    // 0.25, which leaves the content at 0.75 * 400 = 300.
    EXPECT_NEAR(bar->value(), 0.25f, 1e-4f);
    EXPECT_NEAR(view->verticalNormalizedPosition(), 0.25f, 1e-4f);
    EXPECT_NEAR(contentY(), 300, 1e-2f);
    // Clamped: pulled far past the bottom, the content stops at its end.
    Drag({960, 540}, {{960, 560}, {960, 900}});
    // The pull asks for 300 + (900 - 560) = 640, and the clamp holds it at the 400 that are
    // hidden.
    EXPECT_FLOAT_EQ(contentY(), 400);
    EXPECT_FLOAT_EQ(bar->value(), 0);
}

TEST_F(UiScrollTest, ScrollbarHandleFollowsValueSizeAndDirection) {
    struct Case {
        engine::SliderDirection dir;
        Vector2 min, max;
    };
    // Size 0.5 leaves half the track free, so value 0.25 starts the handle at 0.25 * 0.5 = 0.125
    // and ends it at 0.625. The reversed directions measure from the far end: 1 - 0.625 = 0.375 to
    // 0.875. Across the bar the handle fills the full 0 .. 1.
    const Case cases[] = {
        {engine::SliderDirection::LeftToRight, {0.125f, 0}, {0.625f, 1}},
        {engine::SliderDirection::RightToLeft, {0.375f, 0}, {0.875f, 1}},
        {engine::SliderDirection::BottomToTop, {0, 0.125f}, {1, 0.625f}},
        {engine::SliderDirection::TopToBottom, {0, 0.375f}, {1, 0.875f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dir));
        auto* go = Make("Bar", nullptr, {200, 200});
        auto* handle = Make("Handle", go, {0, 0});
        auto* b = go->AddComponent<engine::Scrollbar>();
        b->handleRect = &engine::EnsureRectTransform(*handle);
        b->direction = c.dir;
        b->SetSize(0.5f);
        b->SetValue(0.25f);
        EXPECT_EQ(b->handleRect->anchorMin, c.min);
        EXPECT_EQ(b->handleRect->anchorMax, c.max);
        engine::DestroyImmediate(go);
    }
    // A press on the track off the handle pages one handle length toward it.
    auto* go = Make("Bar", nullptr, {400, 20});  // x 760 .. 1160
    auto* handle = Make("Handle", go, {0, 0});
    auto* b = go->AddComponent<engine::Scrollbar>();
    b->handleRect = &engine::EnsureRectTransform(*handle);
    b->SetSize(0.25f);
    b->SetValue(0);
    Frames(1);
    // At value 0 the handle covers x 760 .. 860, so 1100 is bare track beyond it, and the click
    // raises the value by the size, 0.25.
    Click({1100, 540});
    EXPECT_FLOAT_EQ(b->value(), 0.25f);
    b->numberOfSteps = 3;
    b->SetValue(0.3f);
    // Three steps allow 0, 0.5 and 1, and 0.3 is nearest to 0.5.
    EXPECT_FLOAT_EQ(b->value(), 0.5f);
}

TEST_F(UiScrollTest, ASecondFingerDoesNotTakeOverADrag) {
    Build(600, engine::MovementType::Clamped, false);
    InputInjector::TouchBegin(0, {960, 540});
    Frames(1);
    // Two moves go in before the frame: the first passes the threshold and starts the drag at 560,
    // the second carries the content by 600 - 560 = 40.
    InputInjector::TouchMove(0, {960, 560});
    InputInjector::TouchMove(0, {960, 600});
    Frames(1);
    EXPECT_FLOAT_EQ(contentY(), 40);
    InputInjector::TouchBegin(1, {900, 500});
    Frames(1);
    InputInjector::TouchMove(1, {900, 520});
    InputInjector::TouchMove(1, {900, 620});
    Frames(1);
    EXPECT_FLOAT_EQ(contentY(), 40);
    InputInjector::TouchEnd(1, {900, 620});
    // The second finger has lifted, yet the first still holds its drag: 620 - 560 = 60.
    InputInjector::TouchMove(0, {960, 620});
    Frames(1);
    EXPECT_FLOAT_EQ(contentY(), 60);
    InputInjector::TouchEnd(0, {960, 620});
    Frames(1);
    EXPECT_FALSE(view->dragging());
}

TEST_F(UiScrollTest, ElasticEdgesGiveAndSpringBack) {
    Build(600, engine::MovementType::Elastic, false);
    // The last argument keeps the button down, so the stretched state can be read before the
    // release further on.
    Drag({960, 540}, {{960, 560}, {960, 460}}, false);
    // 100 past the top shows as a rubber pull of 200 * (1 - 1 / 1.275).
    EXPECT_NEAR(contentY(), -200 * (1 - 1 / 1.275f), 1e-2f);
    InputInjector::MouseButtonUp(0);
    // Inertia is off, so the return to the edge in these frames comes from the elastic spring
    // alone.
    Frames(60);
    EXPECT_NEAR(contentY(), 0, 0.5f);
    EXPECT_NEAR(view->verticalNormalizedPosition(), 1, 1e-2f);
}

TEST_F(UiScrollTest, AReleasedDragGlidesOnAndSlowsDown) {
    Build(2000, engine::MovementType::Elastic, true);
    Drag({960, 540}, {{960, 560}, {960, 590}, {960, 620}, {960, 650}}, false);
    const float held = contentY();
    EXPECT_FLOAT_EQ(held, 90);
    InputInjector::MouseButtonUp(0);
    Frames(1);
    const float v0 = view->velocity().y;
    EXPECT_GT(v0, 500);
    Frames(10);
    const float after = contentY();
    EXPECT_GT(after, held + 20);
    EXPECT_LT(view->velocity().y, v0 * 0.9f);
    Frames(600);
    // The speed has to reach exactly 0 and not merely shrink. The content must also stop short of
    // its end at 2000 - 200 = 1800, which shows that slowing down stopped it and not the edge.
    EXPECT_EQ(view->velocity().y, 0);
    EXPECT_LT(contentY(), 1800);
}

TEST_F(UiScrollTest, ContentSmallerThanTheViewStaysAtItsStart) {
    Build(100, engine::MovementType::Elastic, false);
    EXPECT_EQ(view->verticalNormalizedPosition(), 0);
    // Nothing is hidden, so a request for the middle has nowhere to go and the content stays put.
    view->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(contentY(), 0);
    EXPECT_FLOAT_EQ(bar->size(), 1);
    EXPECT_EQ(bar->value(), 0);
    InputInjector::MouseMove({960, 600});
    view->scrollSensitivity = 30;
    InputInjector::Scroll({0, -1});
    Frames(60);
    EXPECT_NEAR(contentY(), 0, 0.5f);
    // With no hidden height to divide by, a careless position would come out infinite or not a
    // number, and listeners must not receive that.
    for (float y : reported) EXPECT_TRUE(std::isfinite(y));
    EXPECT_EQ(view->verticalNormalizedPosition(), 0);
}

TEST_F(UiScrollTest, BothAxesTakeANormalisedPosition) {
    auto* go = Make("Scroll View", nullptr, {300, 200});
    auto* content = Make("Content", go, {600, 600});
    auto* v = go->AddComponent<engine::ScrollRect>();
    v->content = &engine::EnsureRectTransform(*content);
    v->movementType = engine::MovementType::Clamped;
    Frames(1);
    // The content is centred and 300 wider and 400 higher than the view, so both axes have room to
    // scroll.
    v->SetNormalizedPosition({0.5f, 0.25f});
    EXPECT_NEAR(v->horizontalNormalizedPosition(), 0.5f, 1e-5f);
    EXPECT_NEAR(v->verticalNormalizedPosition(), 0.25f, 1e-5f);
    v->SetHorizontalNormalizedPosition(0);
    // The content's left edge is at x - 300 and the view's at -150, both from the view's centre,
    // so they meet at x = 150.
    EXPECT_NEAR(v->content->anchoredPosition.x, 150, 1e-3f);  // left edges meet
    EXPECT_NEAR(v->normalizedPosition().y, 0.25f, 1e-5f);
}

}  // namespace

// Interface layout: groups, layout elements, size fitters, rebuild passes and canvas scaling.

#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/scene_file.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "engine/ui_layout.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::RectTransform;

// Builds small widget trees under one canvas on a 1920 x 1080 screen, lays them out and compares
// the resulting rectangles with sums worked out by hand. Layout runs either at once, through
// ForceRebuildLayoutImmediate, or at the next canvas update, which handles whatever was marked or
// noticed as changed. Some tests also read LayoutRebuilder's pending and rebuild counts to show
// that work is neither repeated nor left over. The remaining ones cover canvas scaling, pointer
// order between canvases and the clamping of values read from scene files.
class UiLayoutTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The resolution is static state that outlives a test, so it is saved before the change
        // and put back in TearDown. Positions such as the screen centre {960, 540} depend on the
        // fixed size.
        saved_ = engine::Screen::currentResolution();
        engine::Screen::SetResolution(1920, 1080, false);
        canvas_ = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        engine::Screen::SetResolution(saved_.width, saved_.height, false);
        EngineTest::TearDown();
    }
    // A null parent means the canvas itself. The size is given as a size delta, which equals the
    // rectangle's size as long as the anchors coincide; a test that stretches a widget must set
    // the delta again. The widget draws nothing, so a test that needs it hit by pointers adds an
    // Image.
    RectTransform& Widget(const std::string& name, engine::Transform* parent, engine::Vector2 size = {100, 100}) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(parent ? parent : &canvas_->transform());
        auto& rt = engine::EnsureRectTransform(*go);
        rt.SetSizeDelta(size);
        return rt;
    }
    // The left and top edges of a child's rectangle, measured inside its parent's rectangle.
    static engine::Vector2 LeftTop(const RectTransform& child, const RectTransform& parent) {
        // Corner 1 is the top left one. World y grows upwards, so the y difference is taken parent
        // minus child, which makes a distance down from the parent's top positive.
        engine::Vector3 c[4], p[4];
        child.GetWorldCorners(c);
        parent.GetWorldCorners(p);
        return {c[1].x - p[1].x, p[1].y - c[1].y};
    }
    static float Width(const RectTransform& r) { return r.rect().width; }
    engine::Resolution saved_;
    engine::Canvas* canvas_ = nullptr;
};

TEST_F(UiLayoutTest, HorizontalGroupPlacesChildrenByPaddingSpacingAndAlignment) {
    // A 400 x 100 group, padding left 10, right 20, top 5, bottom 15, spacing 8, three
    // children 50 x 20 (their own sizes, or 50 preferred when the group controls the width).
    struct Case {
        engine::TextAnchor alignment;
        bool controlWidth, expandWidth, reverse;
        // Indexed by child, not by place in the row, so the reversed case lists its largest offset
        // first. The padding leaves 400 - 30 = 370 across and the children with their spacing take
        // 3 * 50 + 2 * 8 = 166, so 204 is spare: centring starts at 10 + 102 = 112 and right
        // alignment at 10 + 204 = 214.
        float left[3];
        float width;
        // The height inside the padding is 100 - 20 = 80, and a child of 20 leaves 60 spare: upper
        // gives 5, middle 5 + 30 = 35 and lower 5 + 60 = 65.
        float top;
    } cases[] = {
        {engine::TextAnchor::UpperLeft, false, false, false, {10, 68, 126}, 50, 5},
        {engine::TextAnchor::MiddleCenter, false, false, false, {112, 170, 228}, 50, 35},
        {engine::TextAnchor::LowerRight, false, false, false, {214, 272, 330}, 50, 65},
        {engine::TextAnchor::UpperRight, false, false, true, {330, 272, 214}, 50, 5},
        // Force expand shares the 204 surplus as flexible space: each child 50 + 68.
        {engine::TextAnchor::UpperLeft, true, true, false, {10, 136, 262}, 118, 5},
        // Expanded but not controlled: each cell is 118 wide, the child centred in it.
        {engine::TextAnchor::MiddleCenter, false, true, false, {44, 170, 296}, 50, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << int(c.alignment) << " control " << c.controlWidth
                                        << " expand " << c.expandWidth << " reverse " << c.reverse);
        // Each case gets a new group, so no setting or child position carries over from the one
        // before.
        RectTransform& group = Widget("Group", nullptr, {400, 100});
        auto* h = group.gameObject().AddComponent<engine::HorizontalLayoutGroup>();
        h->padding = {10, 20, 5, 15};
        h->spacing = 8;
        h->childAlignment = c.alignment;
        h->childControlWidth = c.controlWidth;
        h->childForceExpandWidth = c.expandWidth;
        // With both height options off the children stay 20 high, which leaves spare height for
        // the vertical alignment to act on.
        h->childControlHeight = false;
        h->childForceExpandHeight = false;
        h->reverseArrangement = c.reverse;
        RectTransform* kids[3];
        for (int i = 0; i < 3; ++i) {
            kids[i] = &Widget("Child" + std::to_string(i), &group.transform(), {50, 20});
            auto* e = kids[i]->gameObject().AddComponent<engine::LayoutElement>();
            // Read only when the group controls the width; otherwise the widget's own 50 counts.
            // Both are 50, so the same sums serve every case.
            e->preferredWidthValue = 50;
        }
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(group);
        for (int i = 0; i < 3; ++i) {
            const engine::Vector2 lt = LeftTop(*kids[i], group);
            EXPECT_NEAR(lt.x, c.left[i], 1e-3f) << "child " << i;
            EXPECT_NEAR(lt.y, c.top, 1e-3f) << "child " << i;
            EXPECT_NEAR(Width(*kids[i]), c.width, 1e-3f) << "child " << i;
        }
        // The preferred width is 196 in every case: it is what the contents ask for, whatever
        // alignment or expansion does with the spare space.
        EXPECT_FLOAT_EQ(h->preferredWidth(), 10 + 20 + 3 * 50 + 2 * 8);
        engine::DestroyImmediate(&group.gameObject());
    }
}

TEST_F(UiLayoutTest, VerticalGroupStacksTopDownAndStretchesAcross) {
    RectTransform& group = Widget("Group", nullptr, {200, 300});
    auto* v = group.gameObject().AddComponent<engine::VerticalLayoutGroup>();
    v->padding = {4, 6, 10, 0};
    v->spacing = 5;
    // Otherwise the spare height, 300 - 115 = 185, would be shared out and the children would not
    // keep 40 and 60.
    v->childForceExpandHeight = false;
    RectTransform& a = Widget("A", &group.transform(), {10, 10});
    RectTransform& b = Widget("B", &group.transform(), {10, 10});
    a.gameObject().AddComponent<engine::LayoutElement>()->preferredHeightValue = 40;
    b.gameObject().AddComponent<engine::LayoutElement>()->preferredHeightValue = 60;
    // An ignored child is left where it is.
    RectTransform& free = Widget("Free", &group.transform(), {10, 10});
    free.gameObject().AddComponent<engine::LayoutElement>()->ignoreLayoutValue = true;
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(group);
    EXPECT_EQ(LeftTop(a, group), (engine::Vector2{4, 10}));
    // B starts below the top padding, A and one spacing: 10 + 40 + 5 = 55.
    EXPECT_EQ(LeftTop(b, group), (engine::Vector2{4, 55}));
    // The width is left to the group's defaults, which stretch a child over the space inside the
    // side padding: 200 - 4 - 6 = 190, in place of its own 10.
    EXPECT_FLOAT_EQ(Width(a), 190);
    EXPECT_FLOAT_EQ(a.rect().height, 40);
    EXPECT_FLOAT_EQ(b.rect().height, 60);
    EXPECT_FLOAT_EQ(Width(free), 10);
    // The ignored child adds neither its height nor a second spacing, so the sum is 115.
    EXPECT_FLOAT_EQ(v->preferredHeight(), 10 + 40 + 5 + 60);
}

TEST_F(UiLayoutTest, TextWidgetsGiveTheirPreferredSizes) {
    RectTransform& group = Widget("Row", nullptr, {1000, 50});
    auto* h = group.gameObject().AddComponent<engine::HorizontalLayoutGroup>();
    // Without this the spare part of the 1000 would widen both texts past their preferred widths.
    h->childForceExpandWidth = false;
    h->spacing = 10;
    RectTransform& label = Widget("Label", &group.transform(), {10, 10});
    auto* text = label.gameObject().AddComponent<engine::Text>();
    text->text = "Master volume";
    text->fontSize = 20;
    text->wrapping = false;
    RectTransform& value = Widget("Value", &group.transform(), {10, 10});
    auto* valueText = value.gameObject().AddComponent<engine::Text>();
    valueText->text = "100";
    valueText->fontSize = 20;
    valueText->wrapping = false;
    engine::Canvas::ForceUpdateCanvases();
    const float w1 = text->preferredWidth(), w2 = valueText->preferredWidth();
    ASSERT_GT(w1, w2);
    ASSERT_GT(w2, 0);
    EXPECT_NEAR(Width(label), w1, 1e-3f);
    EXPECT_NEAR(Width(value), w2, 1e-3f);
    EXPECT_NEAR(LeftTop(value, group).x, w1 + 10, 1e-3f);
    // The group reports the sum of its children's preferred widths plus spacing, which is what a
    // group further up would read.
    EXPECT_NEAR(engine::LayoutUtility::GetPreferredWidth(group), w1 + w2 + 10, 1e-3f);

    // A longer text is noticed by the canvas update and relaid out.
    valueText->text = "100000";
    engine::Canvas::ForceUpdateCanvases();
    // The test marks nothing here: changing the text is enough for the next canvas update to
    // measure it again.
    EXPECT_NEAR(Width(value), valueText->preferredWidth(), 1e-3f);
    EXPECT_GT(Width(value), w2);
}

TEST_F(UiLayoutTest, FitterSizesItsRectangleAndSettlesUnderAGroupInOneRebuild) {
    // A fitted badge inside a row whose children keep their own sizes: the fitter resizes the
    // badge during the row's own passes; the row must still place the next child after the
    // badge's new width, in the same rebuild, and ask for none after it.
    RectTransform& row = Widget("Row", nullptr, {800, 60});
    auto* h = row.gameObject().AddComponent<engine::HorizontalLayoutGroup>();
    // The row must not set child sizes, or it and the fitter would both decide the badge's width.
    h->childControlWidth = h->childControlHeight = false;
    h->childForceExpandWidth = h->childForceExpandHeight = false;
    h->spacing = 4;
    RectTransform& badge = Widget("Badge", &row.transform(), {10, 10});
    auto* text = badge.gameObject().AddComponent<engine::Text>();
    text->text = "Legendary";
    text->fontSize = 24;
    text->wrapping = false;
    auto* fit = badge.gameObject().AddComponent<engine::ContentSizeFitter>();
    fit->horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    fit->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    RectTransform& after = Widget("After", &row.transform(), {30, 30});

    engine::Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(Width(badge), text->preferredWidth(), 1e-3f);
    EXPECT_NEAR(badge.rect().height, text->preferredHeight(), 1e-3f);
    // An offset still based on the badge's first width of 10 would be 14; the row has to use the
    // fitted width.
    EXPECT_NEAR(LeftTop(after, row).x, text->preferredWidth() + 4, 1e-3f);
    EXPECT_EQ(engine::LayoutRebuilder::pendingCount(), 0);
    // The count is compared after five idle frames and one more update. It would rise if the
    // fitter's resize and the row's placement kept marking each other.
    const int rebuilds = engine::LayoutRebuilder::rebuildCount();
    Frames(5);
    engine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(engine::LayoutRebuilder::rebuildCount(), rebuilds);

    // Minimum size: a text states none, so the rectangle collapses to 0.
    fit->horizontalFit = engine::ContentSizeFitter::FitMode::MinSize;
    engine::Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(Width(badge), 0);
}

// Records the order in which the passes reach it.
class PassRecorder : public engine::Component, public engine::ILayoutElement, public engine::ILayoutSelfController {
public:
    // Shared by the recorders of one test, so that calls on different objects land in a single
    // sequence. It points to a vector the test owns and must be set before the first layout pass,
    // because the callbacks write through it directly.
    std::vector<std::string>* log = nullptr;
    void CalculateLayoutInputHorizontal() override { log->push_back(GetName() + ".inputH"); }
    void CalculateLayoutInputVertical() override { log->push_back(GetName() + ".inputV"); }
    void SetLayoutHorizontal() override { log->push_back(GetName() + ".setH"); }
    void SetLayoutVertical() override { log->push_back(GetName() + ".setV"); }
    float preferredWidth() const override { return 20; }
    float preferredHeight() const override { return 20; }
};

TEST_F(UiLayoutTest, ControllerPassesRunHorizontalThenVerticalChildrenInputsFirst) {
    std::vector<std::string> log;
    RectTransform& root = Widget("Root", nullptr, {300, 300});
    root.gameObject().AddComponent<engine::VerticalLayoutGroup>();
    root.gameObject().AddComponent<PassRecorder>()->log = &log;
    RectTransform& child = Widget("Child", &root.transform());
    child.gameObject().AddComponent<PassRecorder>()->log = &log;
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    // Inputs go from the child up, because a parent's size is summed from its children's; sizes
    // are set from the root down, because a child is placed inside a parent already sized. The
    // whole horizontal half comes first, so that a height which depends on the width, as with
    // wrapped text, can use the final one.
    const std::vector<std::string> want = {"Child.inputH", "Root.inputH", "Root.setH", "Child.setH",
                                           "Child.inputV", "Root.inputV", "Root.setV", "Child.setV"};
    EXPECT_EQ(log, want);
}

TEST_F(UiLayoutTest, MarkedLayoutsWaitForTheCanvasUpdateAndImmediateRebuildsDoNot) {
    RectTransform& row = Widget("Row", nullptr, {500, 40});
    auto* h = row.gameObject().AddComponent<engine::HorizontalLayoutGroup>();
    // Keeps A at its preferred 70 rather than stretching it over the row's 500.
    h->childForceExpandWidth = false;
    RectTransform& a = Widget("A", &row.transform());
    auto* e = a.gameObject().AddComponent<engine::LayoutElement>();
    e->preferredWidthValue = 70;
    engine::Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(Width(a), 70);

    // A new child marks the row; nothing moves until the update.
    RectTransform& b = Widget("B", &row.transform());
    b.gameObject().AddComponent<engine::LayoutElement>()->preferredWidthValue = 30;
    e->preferredWidthValue = 90;
    engine::LayoutRebuilder::MarkLayoutForRebuild(a);
    // The new child and the explicit mark on A both lead to the row, which is queued once.
    EXPECT_EQ(engine::LayoutRebuilder::pendingCount(), 1);
    EXPECT_FLOAT_EQ(Width(a), 70);
    // Ray casts see the layout brought up to date.
    engine::EventSystem::current().RaycastAll({0, 0});
    EXPECT_FLOAT_EQ(Width(a), 90);
    // The spacing is left at its default of 0, so B starts where A's 90 ends.
    EXPECT_NEAR(LeftTop(b, row).x, 90, 1e-4f);

    // An immediate rebuild applies now, with no canvas update.
    e->preferredWidthValue = 10;
    // The group is passed, not the changed child, since B has to move as well.
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    EXPECT_FLOAT_EQ(Width(a), 10);
    EXPECT_NEAR(LeftTop(b, row).x, 10, 1e-4f);
}

TEST_F(UiLayoutTest, AChangedWidgetRelaysOutItsGroupAndClimbsOnlyWhileSizesChange) {
    // A column of two rows sized to their contents; each row holds a text in a cell of fixed
    // width and a text sized to itself.
    RectTransform& column = Widget("Column", nullptr, {1000, 400});
    auto* v = column.gameObject().AddComponent<engine::VerticalLayoutGroup>();
    // Without expansion the rows keep the size of their contents, so a change in a row's width can
    // show up and reach the column.
    v->childForceExpandWidth = v->childForceExpandHeight = false;
    engine::Text* fixedText[2];
    engine::Text* freeText[2];
    RectTransform* rows[2];
    for (int r = 0; r < 2; ++r) {
        rows[r] = &Widget("Row", &column.transform());
        auto* h = rows[r]->gameObject().AddComponent<engine::HorizontalLayoutGroup>();
        h->childForceExpandWidth = false;
        RectTransform& cell = Widget("Fixed", &rows[r]->transform());
        // The element's 120 takes precedence over the preferred width of the text on the same
        // object, so this cell asks for the same width whatever the text says.
        cell.gameObject().AddComponent<engine::LayoutElement>()->preferredWidthValue = 120;
        fixedText[r] = cell.gameObject().AddComponent<engine::Text>();
        fixedText[r]->text = "12";
        RectTransform& free = Widget("Free", &rows[r]->transform());
        freeText[r] = free.gameObject().AddComponent<engine::Text>();
        freeText[r]->text = "Name";
        freeText[r]->wrapping = false;
    }
    engine::Canvas::ForceUpdateCanvases();
    const float rowWidth = Width(*rows[1]);
    // The row has no spacing or padding, so its width is just the fixed cell plus the free text.
    EXPECT_NEAR(rowWidth, 120 + freeText[1]->preferredWidth(), 1e-3f);

    // The fixed cell keeps its row's sizes: the row alone is laid out again.
    int before = engine::LayoutRebuilder::rebuildCount();
    fixedText[1]->text = "99999";
    engine::Canvas::ForceUpdateCanvases();
    // One rebuild, for row 1. Its preferred size is unchanged, so the column is not laid out
    // again, and row 0 is not touched either.
    EXPECT_EQ(engine::LayoutRebuilder::rebuildCount(), before + 1);

    // A longer free text widens its row, which the column then lays out again.
    before = engine::LayoutRebuilder::rebuildCount();
    freeText[1]->text = "A much longer name";
    engine::Canvas::ForceUpdateCanvases();
    // Two rebuilds: the row, then the column, because the row's preferred width grew. Row 0 adds
    // none of its own.
    EXPECT_EQ(engine::LayoutRebuilder::rebuildCount(), before + 2);
    EXPECT_NEAR(Width(*rows[1]), 120 + freeText[1]->preferredWidth(), 1e-3f);
    EXPECT_GT(Width(*rows[1]), rowWidth);
    EXPECT_EQ(engine::LayoutRebuilder::pendingCount(), 0);
    // Nothing more to do after that.
    before = engine::LayoutRebuilder::rebuildCount();
    Frames(3);
    EXPECT_EQ(engine::LayoutRebuilder::rebuildCount(), before);
}

TEST_F(UiLayoutTest, AGroupUnderAPlainRectangleInsideAnotherGroupLaysOutItsChildrenInTheSameRebuild) {
    // A row of cards; a card is a plain rectangle (no group of its own) whose stretched content
    // holds a group of tiles. Cards and their tiles arrive together, so the row's rebuild covers
    // the content's: its inputs pass must reach the content's group too, through the card.
    struct Case {
        const char* name;
        bool immediate;  // an immediate rebuild of the row, or the marked ones at the canvas update
    } cases[] = {{"marked", false}, {"immediate", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform& row = Widget("Row", nullptr, {600, 150});
        auto* h = row.gameObject().AddComponent<engine::HorizontalLayoutGroup>();
        h->childForceExpandWidth = false;
        // The card has no layout component to state a width, so the row must leave it at its own
        // 240.
        h->childControlWidth = false;
        // Settles the empty row first, so that what follows is caused only by the card and tiles
        // added after it.
        engine::Canvas::ForceUpdateCanvases();
        RectTransform& card = Widget("Card", &row.transform(), {240, 150});
        RectTransform& content = Widget("Content", &card.transform());
        // Anchors at opposite corners with a zero size delta make the content exactly as large as
        // the card. The delta must be cleared because Widget set it to 100 x 100, which would now
        // be added to the card's size.
        content.SetAnchorMin({0, 0});
        content.SetAnchorMax({1, 1});
        content.SetSizeDelta({0, 0});
        auto* tiles = content.gameObject().AddComponent<engine::HorizontalLayoutGroup>();
        tiles->spacing = 8;
        tiles->childControlWidth = tiles->childControlHeight = false;
        tiles->childForceExpandWidth = tiles->childForceExpandHeight = false;
        RectTransform* tile[2];
        for (int i = 0; i < 2; ++i) {
            tile[i] = &Widget("Tile" + std::to_string(i), &content.transform(), {100, 80});
            // Placed at the content's corner the way a pooled entry is, before the layout runs.
            tile[i]->SetAnchorMin({0, 1});
            // Both tiles start at the same spot, so they lie on top of each other unless the
            // content's group really runs.
            tile[i]->SetAnchorMax({0, 1});
            tile[i]->SetAnchoredPosition({0, 0});
        }
        if (c.immediate)
            engine::LayoutRebuilder::ForceRebuildLayoutImmediate(row);
        else
            engine::Canvas::ForceUpdateCanvases();
        EXPECT_NEAR(LeftTop(*tile[0], content).x, 0, 1e-3f);
        // The first tile's width plus the spacing: 100 + 8 = 108.
        EXPECT_NEAR(LeftTop(*tile[1], content).x, 108, 1e-3f) << "the second tile sits on the first";
        EXPECT_NEAR(LeftTop(*tile[0], content).y, 0, 1e-3f);
        // The group has collected each tile once, even though its rebuild was covered by the
        // row's.
        EXPECT_EQ(tiles->rectChildren().size(), 2u);
        // Removed at once, so the next case starts with no other row under the canvas.
        engine::DestroyImmediate(&row.gameObject());
    }
}

TEST_F(UiLayoutTest, ScalerSetsTheCanvasScaleFactor) {
    auto* scaler = canvas_->gameObject().AddComponent<engine::CanvasScaler>();
    scaler->scaleFactor = 2;
    engine::Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(canvas_->scaleFactor, 2);
    // The canvas is measured in its own units, the screen width divided by the scale: 1920 / 2 =
    // 960.
    EXPECT_FLOAT_EQ(canvas_->GetComponent<RectTransform>()->rect().width, 960);

    using Mode = engine::CanvasScaler::ScreenMatchMode;
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1920, 1080};
    struct Case {
        engine::Vector2 screen;
        Mode mode;
        // 0 follows the width ratio and 1 the height ratio. On 2560 x 1080 these are 1.3333 and 1,
        // and 0.5 gives the square root of their product, 1.1547. Expand takes the smaller ratio
        // and Shrink the larger, whatever the match value.
        float match;
        float scale;
    } cases[] = {
        {{1920, 1080}, Mode::MatchWidthOrHeight, 1, 1},
        {{1280, 720}, Mode::MatchWidthOrHeight, 1, 720.0f / 1080},
        {{2560, 1080}, Mode::MatchWidthOrHeight, 1, 1},
        {{2560, 1080}, Mode::MatchWidthOrHeight, 0, 2560.0f / 1920},
        {{2560, 1080}, Mode::MatchWidthOrHeight, 0.5f, 1.1547005f},  // the geometric mean
        {{2560, 1080}, Mode::Expand, 0, 1},
        {{2560, 1080}, Mode::Shrink, 0, 2560.0f / 1920},
    };
    for (const Case& c : cases) {
        scaler->screenMatchMode = c.mode;
        scaler->matchWidthOrHeight = c.match;
        // The screen size is passed in, so the table can try several sizes without changing the
        // real resolution.
        EXPECT_NEAR(scaler->ScaleFactorFor(c.screen), c.scale, 1e-5f) << c.screen.x << " match " << c.match;
    }
    // The menus' setting on a 1280 x 720 screen: a 1920 x 1080 canvas scaled by 2/3.
    engine::Screen::SetResolution(1280, 720, false);
    scaler->screenMatchMode = Mode::MatchWidthOrHeight;
    scaler->matchWidthOrHeight = 1;
    engine::Canvas::ForceUpdateCanvases();
    EXPECT_NEAR(canvas_->scaleFactor, 2.0f / 3, 1e-5f);
    // The height ratio alone sets the scale, so the canvas keeps the reference height: 720 / (2/3)
    // = 1080.
    EXPECT_NEAR(canvas_->GetComponent<RectTransform>()->rect().height, 1080, 1e-2f);
}

TEST_F(UiLayoutTest, NestedCanvasOverridingSortingTakesPointersAboveLaterSiblings) {
    RectTransform& popup = Widget("Popup", nullptr, {200, 200});
    auto* nested = popup.gameObject().AddComponent<engine::Canvas>();
    RectTransform& list = Widget("List", &popup.transform(), {200, 200});
    // The image is on the list, not on the popup, so the list is the object expected under the
    // pointer.
    list.gameObject().AddComponent<engine::Image>();
    RectTransform& later = Widget("Later", nullptr, {200, 200});
    later.gameObject().AddComponent<engine::Image>();
    // The screen's centre, where the list and the later sibling overlap completely.
    const engine::Vector2 centre{960, 540};
    // A nested canvas that does not override sorting keeps its place in the hierarchy, so the
    // later sibling is on top.
    EXPECT_EQ(engine::EventSystem::current().TopmostAt(centre), &later.gameObject());
    nested->overrideSorting = true;
    // The order counts once overriding is on: 30 lifts the nested canvas and everything in it
    // above the widgets of the outer one.
    nested->sortingOrder = 30;
    EXPECT_EQ(engine::EventSystem::current().TopmostAt(centre), &list.gameObject());
}

TEST_F(UiLayoutTest, OutOfRangeFieldsFromSceneFilesAreClampedWithOneError) {
    const char* scene = R"({"objects": [
        {"id": 1, "name": "Row", "components": [
            {"type": "RectTransform"},
            {"type": "HorizontalLayoutGroup", "fields": {"spacing": -5, "padding": {"left": -3, "top": 2}}}
        ]}]})";
    auto doc = engine::scene_file::ParseText(scene, "menu.scene.json");
    ASSERT_TRUE(doc);
    // Built under the canvas of this test, with no scene given.
    std::vector<engine::GameObject*> roots = engine::scene_file::Build(*doc, nullptr, &canvas_->transform());
    ASSERT_EQ(roots.size(), 1u);
    auto* h = roots[0]->GetComponent<engine::HorizontalLayoutGroup>();
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(h->spacing, 0);
    EXPECT_EQ(h->padding.left, 0);
    // A valid value next to a clamped one in the same padding is kept and is not named in the
    // message.
    EXPECT_EQ(h->padding.top, 2);
    // Both corrections share one error for the component. It lists the padding before the spacing
    // although the JSON gives them the other way round, so the order does not come from the file.
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.Contains("menu.scene.json: object 'Row' (id 1), component 'HorizontalLayoutGroup': out of range, "
                             "clamped: padding.left -3 -> 0, spacing -5 -> 0"));
}

}  // namespace

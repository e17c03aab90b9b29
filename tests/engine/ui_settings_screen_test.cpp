// A settings screen of sliders, toggles, a drop-down and a text field in a scrolling list,
// driven headless by injected pointers, wheel and text, with every widget's geometry ready for
// the renderer.

#include <string>
#include <vector>

#include "engine/input.hpp"
#include "engine/ui_controls.hpp"
#include "engine/ui_draw.hpp"
#include "engine/ui_input_field.hpp"
#include "engine/ui_layout.hpp"
#include "engine/ui_mask.hpp"
#include "support/ui_fixture.hpp"

namespace {

using engine::GameObject;
using engine::InputInjector;
using engine::KeyCode;
using engine::Vector2;

// What the rows write to, like a settings model.
struct Model {
    int volume = 0;
    bool vibration = false;
    int quality = 0;
    std::string name;
    // Seven entries of 20, one for each sensitivity row. The rows are set to 20 without notifying,
    // so the model has to start out equal to them.
    std::vector<float> sensitivity = std::vector<float>(7, 20);
};

// SetUp builds the whole screen through the row helpers and connects most controls to the model by
// listeners, so the test can check what a user's action stores as well as what the widgets show.
// Each helper puts its control on the right half of a row and returns the component, with its
// starting value set quietly where it has one.
class UiSettingsScreenTest : public testing_support::UiTest {
protected:
    void SetUp() override {
        // The base fixture goes first because the canvas used on the next line comes from it.
        UiTest::SetUp();
        auto* scaler = canvas->gameObject().AddComponent<engine::CanvasScaler>();
        scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1920, 1080};
        // A match of 1 scales by height alone. The screen points in this file count on a scale of
        // 1, where canvas units and pixels agree.
        scaler->matchWidthOrHeight = 1;
        // An 800 x 600 view at the centre (560..1360, 240..840) with a scrollbar at its right.
        viewGo = Make("Scroll View", nullptr, {800, 600});
        viewGo->AddComponent<engine::RectMask>();
        // The content starts without a size: its anchors give it the view's width, and the fitter
        // below gives it the height its rows ask for.
        auto* content = Make("Content", viewGo, {0, 0}, {0, 0}, false);
        auto& cr = Anchor(content, {0, 1}, {1, 1}, {0.5f, 1});
        auto* column = content->AddComponent<engine::VerticalLayoutGroup>();
        column->padding = {10, 10, 10, 10};
        column->spacing = 10;
        // Rows keep their preferred 60 and do not share out spare height, which the expected total
        // of 850 depends on.
        column->childForceExpandHeight = false;
        auto* fitter = content->AddComponent<engine::ContentSizeFitter>();
        fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
        auto* barGo = Make("Scrollbar", nullptr, {20, 600}, {415, 0});
        auto* area = Make("Sliding Area", barGo, {0, 0}, {0, 0}, false);
        Stretch(area);
        bar = barGo->AddComponent<engine::Scrollbar>();
        bar->handleRect = &engine::EnsureRectTransform(*Make("Handle", area, {0, 0}));
        bar->direction = engine::SliderDirection::BottomToTop;
        view = viewGo->AddComponent<engine::ScrollRect>();
        view->content = &cr;
        view->horizontal = false;
        view->movementType = engine::MovementType::Clamped;
        view->inertia = false;
        view->scrollSensitivity = 50;
        view->verticalScrollbar = bar;

        // The order of these calls is the order of the rows down the list. The test relies on it:
        // the volume row scrolls out at the top, and the last sensitivity row starts below the
        // view.
        volume = SliderRow(content, "Master volume", 0, 100, true);
        // The slider is limited to whole numbers, so the cast to int loses nothing.
        volume->onValueChanged.AddListener([this](float v) { model.volume = int(v); });
        vibration = ToggleRow(content, "Vibration");
        vibration->onValueChanged.AddListener([this](bool on) { model.vibration = on; });
        quality = DropdownRow(content, "Quality");
        quality->AddOptions(std::vector<std::string>{"Low", "Medium", "High"});
        quality->onValueChanged.AddListener([this](int v) { model.quality = v; });
        name = InputRow(content, "Player name");
        name->characterLimit = 12;
        // The name is stored when editing ends and not at each keystroke, so the model stays empty
        // until Return.
        name->onEndEdit.AddListener([this](const std::string& t) { model.name = t; });
        for (int i = 0; i < 7; ++i) {
            auto* s = SliderRow(content, ("Sensitivity " + std::to_string(i)).c_str(), 1, 50, false);
            s->SetValueWithoutNotify(20);
            // The index is captured by value because the listener runs long after the loop
            // variable is gone.
            s->onValueChanged.AddListener([this, i](float v) { model.sensitivity[size_t(i)] = v; });
            sensitivity.push_back(s);
        }
        // This toggle has no listener and is never pressed, so it serves as the switched-off row
        // when the checkmarks are compared at the end.
        fps = ToggleRow(content, "Show FPS");
        Frames(1);
    }

    // A 60-high row: a label on its left half, the control on its right half.
    GameObject* Row(GameObject* content, const char* label) {
        auto* row = Make(label, content, {0, 60});
        auto* element = row->AddComponent<engine::LayoutElement>();
        // The column reads this height when it lays out the rows and adds up the content's height.
        element->preferredHeightValue = 60;
        auto* text = Make("Label", row, {0, 0}, {0, 0}, false);
        auto& tr = Stretch(text);
        tr.anchorMax = {0.5f, 1};
        tr.Apply();
        auto* t = text->AddComponent<engine::Text>();
        t->text = label;
        t->fontSize = 24;
        // The label is for show and must not take presses or the wheel meant for what lies around
        // it.
        t->raycastTarget = false;
        auto* control = Make("Control", row, {0, 0}, {0, 0}, false);
        // The inset of 10 on each side makes the control 60 - 20 = 40 high, centred in its row.
        auto& cr = Stretch(control, 10);
        cr.anchorMin = {0.5f, 0};
        cr.Apply();
        return control;
    }
    engine::Slider* SliderRow(GameObject* content, const char* label, float lo, float hi, bool whole) {
        auto* go = Row(content, label);
        Stretch(Make("Background", go, {0, 0}));
        auto* fillArea = Make("Fill Area", go, {0, 0}, {0, 0}, false);
        Stretch(fillArea);
        auto* fill = Make("Fill", fillArea, {0, 0});
        auto* handleArea = Make("Handle Slide Area", go, {0, 0}, {0, 0}, false);
        // The fill and handle areas both span the whole control, so a point at fraction t along
        // the control stands for the value at fraction t of the range.
        Stretch(handleArea);
        auto* handle = Make("Handle", handleArea, {20, 0});
        auto* s = go->AddComponent<engine::Slider>();
        s->fillRect = &engine::EnsureRectTransform(*fill);
        s->handleRect = &engine::EnsureRectTransform(*handle);
        s->SetMinValue(lo);
        s->SetMaxValue(hi);
        // The range and the whole-number rule are in place before the value is set, so the value
        // is judged against the final limits. Setting it without notifying keeps construction from
        // looking like a user's change.
        s->SetWholeNumbers(whole);
        s->SetValueWithoutNotify(lo);
        return s;
    }
    engine::Toggle* ToggleRow(GameObject* content, const char* label) {
        auto* go = Row(content, label);
        auto* box = Make("Background", go, {40, 40});
        auto* check = Make("Checkmark", box, {30, 30});
        // A press on the checkmark falls through to the box behind it, and from there it reaches
        // the toggle on the parent.
        check->GetComponent<engine::Image>()->raycastTarget = false;
        auto* t = go->AddComponent<engine::Toggle>();
        t->graphic = check->GetComponent<engine::Image>();
        t->SetIsOnWithoutNotify(false);
        return t;
    }
    engine::Dropdown* DropdownRow(GameObject* content, const char* label) {
        auto* go = Row(content, label);
        // The caption ignores pointers, so the control needs an image of its own to be pressed at
        // all.
        go->AddComponent<engine::Image>();
        auto* caption = Make("Label", go, {0, 0}, {0, 0}, false);
        Stretch(caption, 4);
        auto* captionText = caption->AddComponent<engine::Text>();
        captionText->raycastTarget = false;
        auto* templ = Make("Template", go, {0, 120});
        // Anchored to the control's bottom edge with its pivot on top, the list hangs below the
        // control, 120 high: room for three items of 40.
        auto& tr = Anchor(templ, {0, 0}, {1, 0}, {0.5f, 1});
        auto* item = Make("Item", templ, {0, 40});
        Anchor(item, {0, 1}, {1, 1}, {0.5f, 1});
        // The opened list holds one such toggle per option, and the test finds and presses the
        // options through them.
        item->AddComponent<engine::Toggle>();
        auto* itemLabel = Make("Item Label", item, {0, 0}, {0, 0}, false);
        Stretch(itemLabel, 4);
        auto* itemText = itemLabel->AddComponent<engine::Text>();
        itemText->raycastTarget = false;
        auto* d = go->AddComponent<engine::Dropdown>();
        d->templateRect = &tr;
        d->captionText = captionText;
        d->itemText = itemText;
        return d;
    }
    engine::InputField* InputRow(GameObject* content, const char* label) {
        auto* go = Row(content, label);
        // Both texts inside the field ignore pointers, so this image is what a click lands on.
        go->AddComponent<engine::Image>();
        auto* textGo = Make("Text", go, {0, 0}, {0, 0}, false);
        Stretch(textGo, 4);
        auto* text = textGo->AddComponent<engine::Text>();
        text->raycastTarget = false;
        auto* hintGo = Make("Placeholder", go, {0, 0}, {0, 0}, false);
        Stretch(hintGo, 4);
        auto* hint = hintGo->AddComponent<engine::Text>();
        hint->text = "Your name";
        hint->raycastTarget = false;
        auto* f = go->AddComponent<engine::InputField>();
        f->textComponent = text;
        f->placeholder = hint;
        return f;
    }
    // The screen point at fraction t along a control from its left edge, at its middle.
    static Vector2 Along(engine::Component* c, float t) {
        engine::Vector3 corners[4];
        engine::EnsureRectTransform(c->gameObject()).GetWorldCorners(corners);
        // Corner 0 is the bottom left, 1 the top left and 3 the bottom right. Because they are
        // read at the call, the point follows a row that has scrolled.
        return {corners[0].x + (corners[3].x - corners[0].x) * t, (corners[0].y + corners[1].y) * 0.5f};
    }

    Model model;
    GameObject* viewGo = nullptr;
    engine::ScrollRect* view = nullptr;
    engine::Scrollbar* bar = nullptr;
    engine::Slider* volume = nullptr;
    engine::Toggle* vibration = nullptr;
    engine::Dropdown* quality = nullptr;
    engine::InputField* name = nullptr;
    std::vector<engine::Slider*> sensitivity;
    engine::Toggle* fps = nullptr;
};

TEST_F(UiSettingsScreenTest, InjectedPointersAndTextDriveEveryRowAndEveryWidgetHasGeometry) {
    // The list: 12 rows of 60 with 10 between and 10 around, 850 high in a 600-high view.
    EXPECT_FLOAT_EQ(view->content->rect().height, 850);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);
    // The rows take 12 * 60, the gaps 11 * 10 and the padding 20, which makes 850, of which 600
    // are visible.
    EXPECT_NEAR(bar->size(), 600.0f / 850, 1e-5f);

    // Volume pressed at 0.3 and dragged to three quarters.
    Drag(Along(volume, 0.3f), {Along(volume, 0.5f), Along(volume, 0.75f)});
    // Three quarters of the way along a range of 0 to 100 gives 75, and the fill covers the same
    // share of the control's width.
    EXPECT_EQ(model.volume, 75);
    EXPECT_NEAR(engine::EnsureRectTransform(volume->fillRect->gameObject()).rect().width,
                0.75f * engine::EnsureRectTransform(volume->gameObject()).rect().width, 1e-3f);
    // Vibration on.
    Click(Centre(&vibration->gameObject()));
    EXPECT_TRUE(model.vibration);
    // Quality: the list opens below the row, over the rows beneath, and "High" is chosen.
    Click(Centre(&quality->gameObject()));
    ASSERT_TRUE(quality->IsExpanded());
    auto items = quality->list()->GetComponentsInChildren<engine::Toggle>();
    // The check stops the test here on a wrong count, since the next step indexes the third item.
    ASSERT_EQ(items.size(), 3u);
    Click(Centre(&items[2]->gameObject()));
    EXPECT_EQ(model.quality, 2);
    EXPECT_FALSE(quality->IsExpanded());
    // The name: typed, over the limit, one Backspace, then Return.
    Frames(1);
    Click(Centre(&name->gameObject()));
    InputInjector::TypeText("Ace_Pilot 2000!");
    Frames(1);
    InputInjector::KeyPress(KeyCode::Backspace);
    Frames(1);
    InputInjector::KeyPress(KeyCode::Return);
    Frames(1);
    // The limit of 12 cuts the typed text to "Ace_Pilot 20", and Backspace then removes the 0.
    EXPECT_EQ(model.name, "Ace_Pilot 2");

    // The wheel scrolls to the end; the last sensitivity row comes into view and takes a drag.
    engine::Slider* last = sensitivity.back();
    const Vector2 hiddenAt = Along(last, 0.5f);
    // The row's middle is 10 + 10 * 70 + 30 = 740 below the content's top at 840, so it sits at y
    // 100.
    EXPECT_LT(hiddenAt.y, 240);  // below the view
    EXPECT_NE(engine::EventSystem::current().TopmostAt(hiddenAt), &last->handleRect->gameObject());
    InputInjector::MouseMove({960, 540});
    // Six notches of 50 ask for 300, more than the 850 - 600 = 250 that are hidden, so the clamp
    // leaves the view exactly at its end.
    for (int i = 0; i < 6; ++i) InputInjector::Scroll({0, -1});
    Frames(1);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0);
    EXPECT_FLOAT_EQ(bar->value(), 0);
    // The points are worked out again here because the row has moved up by 250 since hiddenAt was
    // taken.
    Drag(Along(last, 0.02f), {Along(last, 0.5f), Along(last, 1.0f)});
    EXPECT_FLOAT_EQ(model.sensitivity.back(), 50);
    // The volume row has scrolled above the view: a press where it is now reaches nothing.
    const float before = volume->value();
    // Scrolled by 250, the volume row's middle is at y 1050: still on the screen but above the
    // view's top at 840. The mask has to stop the press, not the edge of the screen.
    Drag(Along(volume, 0.1f), {Along(volume, 0.4f)});
    EXPECT_EQ(volume->value(), before);
    // The scrollbar takes the view back to the top.
    bar->SetValue(1);
    EXPECT_FLOAT_EQ(view->content->anchoredPosition.y, 0);

    // Every drawn widget has its vertices; those in the list are clipped to the view.
    engine::Canvas::ForceUpdateCanvases();
    engine::Rect viewOnScreen = engine::Rect::MinMaxRect(560, 240, 1360, 840);
    int drawn = 0;
    for (engine::Graphic* g : canvas->gameObject().GetComponentsInChildren<engine::Graphic>()) {
        if (!g->isActiveAndEnabled() || !engine::GraphicIsDrawn(*g)) continue;
        auto* text = dynamic_cast<engine::Text*>(g);
        // A text with nothing in it has no glyphs and so no vertices to expect.
        if (text && text->text.empty()) continue;
        SCOPED_TRACE(g->gameObject().GetName());
        const engine::VertexHelper& vh = g->geometry();
        // Four vertices and six indices are one quad drawn as two triangles, the least a visible
        // widget can have.
        EXPECT_GE(vh.currentVertCount(), 4);
        EXPECT_GE(vh.currentIndexCount(), 6);
        const engine::Rect r = g->rectTransform().rect();
        // Text is left out because glyphs may reach past their rectangle, while the other graphics
        // have to stay within its width.
        if (!text)
            for (const engine::UIVertex& v : vh.vertices()) {
                EXPECT_GE(v.position.x, r.xMin() - 1e-3f);
                EXPECT_LE(v.position.x, r.xMax() + 1e-3f);
            }
        engine::Rect clip;
        const bool inList = g->transform().IsChildOf(&view->content->transform());
        // The view's own background and the scrollbar are outside the content, so they must report
        // no clip, while every graphic under the content must report one.
        EXPECT_EQ(engine::UiClipRect(*g, clip), inList);
        if (inList) {
            EXPECT_EQ(clip, viewOnScreen);
        }
        ++drawn;
    }
    // The loop skips a good deal, so a minimum count keeps it from passing with hardly anything
    // checked.
    EXPECT_GT(drawn, 40);
    // The draw list the renderer takes: the same graphics, those in the list with their clip.
    std::vector<engine::UIDrawItem> drawList;
    engine::CollectInterfaceGeometry(drawList);
    EXPECT_GE(int(drawList.size()), drawn);
    int clipped = 0;
    for (const engine::UIDrawItem& item : drawList) {
        const bool inList = item.graphic->transform().IsChildOf(&view->content->transform());
        // The flag is compared for every item before those outside the list are skipped, so a
        // stray clip on an outside graphic is caught too.
        EXPECT_EQ(item.clipped, inList) << item.graphic->gameObject().GetName();
        if (!inList) continue;
        EXPECT_EQ(item.clipRect, viewOnScreen);
        ++clipped;
    }
    EXPECT_GT(clipped, 30);
    // The caption shows the choice; the checkmark of the row switched on is drawn.
    EXPECT_EQ(quality->captionText->text, "High");
    EXPECT_TRUE(vibration->graphic->enabled());
    EXPECT_FALSE(fps->graphic->enabled());
}

}  // namespace

// Sliders, toggles and drop-downs, from code and from injected pointers.

#include "engine/ui_controls.hpp"

#include <memory>
#include <string>
#include <vector>

#include "engine/input.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/texture.hpp"
#include "engine/ui_draw.hpp"
#include "engine/ui_mask.hpp"
#include "support/ui_fixture.hpp"

namespace {

using engine::Vector2;
using testing_support::UiTest;

// Background, a fill area with its fill and a handle area with a 20-wide handle, spanning
// the slider (Unity's default layout without the insets).
engine::Slider* MakeSlider(UiTest& t, engine::GameObject* go) {
    // The false argument leaves out the Image that Make otherwise adds, so the two area objects
    // serve only as frames that the fill and the handle are anchored in.
    auto* fillArea = t.Make("Fill Area", go, {0, 0}, {0, 0}, false);
    UiTest::Stretch(fillArea);
    auto* fill = t.Make("Fill", fillArea, {0, 0});
    auto* handleArea = t.Make("Handle Slide Area", go, {0, 0}, {0, 0}, false);
    UiTest::Stretch(handleArea);
    // Only the width matters along a horizontal slider: the slider puts both anchors at one point
    // on that axis, so the handle keeps its 20 while it moves.
    auto* handle = t.Make("Handle", handleArea, {20, 0});
    auto* s = go->AddComponent<engine::Slider>();
    s->fillRect = &engine::EnsureRectTransform(*fill);
    s->handleRect = &engine::EnsureRectTransform(*handle);
    // The rectangles are assigned after the component was added, so the placement is refreshed by
    // hand here; otherwise the fill and handle would wait for the next change to be placed.
    s->UpdateVisuals();
    return s;
}

// Adds a ready-made slider to the interface fixture. The default is 200 wide and centred, so two
// screen pixels are 0.01 of the slider's normalized value.
class UiControlsTest : public UiTest {
protected:
    engine::Slider* Slider(Vector2 size = {200, 20}, Vector2 offset = {0, 0}) {
        return MakeSlider(*this, Make("Slider", nullptr, size, offset));
    }
};

// The range is set before the listener is added, so a value change caused by clamping to it would
// not be recorded. After that only real changes made through the notifying setters may reach the
// handler.
TEST_F(UiControlsTest, SliderSetFromCodeRaisesItsHandlerButNotWithoutNotify) {
    auto* s = Slider();
    s->SetMinValue(1);
    s->SetMaxValue(50);
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    s->SetValue(20);
    s->SetValue(20);  // unchanged: no call
    s->SetValueWithoutNotify(30);
    s->SetValue(80);  // clamped to the maximum
    s->SetNormalizedValue(0);
    // Five sets leave three calls: 20, then 80 clamped to 50, then normalized 0, which is the
    // minimum 1. The repeated 20 and the silent 30 are absent.
    EXPECT_EQ(seen, (std::vector<float>{20, 50, 1}));
    EXPECT_FLOAT_EQ(s->value(), 1);
    s->SetWholeNumbers(true);
    s->SetValue(7.6f);
    EXPECT_FLOAT_EQ(s->value(), 8);
    // 7.6 was rounded to 8, and the range starts at 1, so the normalized value is (8 - 1) / (50 -
    // 1).
    EXPECT_FLOAT_EQ(s->normalizedValue(), 7.0f / 49.0f);
    // A filled fill image shows the value by its fill amount and spans its area.
    auto* fill = s->fillRect->gameObject().GetComponent<engine::Image>();
    fill->type = engine::ImageType::Filled;
    fill->fillMethod = engine::FillMethod::Horizontal;
    // Whole numbers are still on, so 25.5 becomes 26 and the fill amount is (26 - 1) / 49.
    s->SetValue(25.5f);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 25.0f / 49.0f);
    // With a filled image the anchors no longer carry the value. If they still did, the fill would
    // be shortened twice, once by its rectangle and once by its fill amount.
    EXPECT_EQ(s->fillRect->anchorMax, (Vector2{1, 1}));
}

TEST_F(UiControlsTest, SliderPlacesFillAndHandleAlongItsDirection) {
    struct Case {
        engine::SliderDirection dir;
        Vector2 fillMin, fillMax, handleMin;
    };
    // Expected anchors for a value of 0.25 in the default range 0 to 1. The reversed directions
    // measure from the far end: the fill runs from 0.75 to 1 and the handle sits at 1 - 0.25 =
    // 0.75.
    const Case cases[] = {
        {engine::SliderDirection::LeftToRight, {0, 0}, {0.25f, 1}, {0.25f, 0}},
        {engine::SliderDirection::RightToLeft, {0.75f, 0}, {1, 1}, {0.75f, 0}},
        {engine::SliderDirection::BottomToTop, {0, 0}, {1, 0.25f}, {0, 0.25f}},
        {engine::SliderDirection::TopToBottom, {0, 0.75f}, {1, 1}, {0, 0.75f}},
    };
    for (const Case& c : cases) {
        auto* s = Slider();
        s->SetDirection(c.dir);
        s->SetValue(0.25f);
        SCOPED_TRACE(int(c.dir));
        EXPECT_EQ(s->fillRect->anchorMin, c.fillMin);
        EXPECT_EQ(s->fillRect->anchorMax, c.fillMax);
        EXPECT_EQ(s->handleRect->anchorMin, c.handleMin);
        // Relies on the order of the enum: the two horizontal directions come first (0 and 1,
        // giving axis 0 for x), then the two vertical ones (2 and 3, giving axis 1 for y).
        // Reordering the enum breaks this line.
        const int axis = int(c.dir) / 2;
        // Equal anchors on the sliding axis make the handle a point there, with its size coming
        // from its own size delta.
        EXPECT_FLOAT_EQ(s->handleRect->anchorMax[axis], c.handleMin[axis]);
        // Destroyed at once, not at the end of a frame, so that each round starts without the
        // previous slider.
        engine::DestroyImmediate(&s->gameObject());
    }
}

TEST_F(UiControlsTest, SliderFollowsAPressAndADrag) {
    auto* s = Slider();  // x 860 .. 1060 on the screen
    Frames(1);
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // A press off the handle jumps there; the drag carries it on; past the end it stops at 1.
    Drag({910, 540}, {{930, 545}, {1010, 545}, {1200, 540}});
    // One call for the press and one for each of the three moves; the release adds none. The
    // values are (x - 860) / 200: 910 gives 0.25, 930 gives 0.35, 1010 gives 0.75, and 1200 would
    // give 1.7 but is clamped. The change in y has no effect on a horizontal slider.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_NEAR(seen[0], 0.25f, 1e-4f);
    EXPECT_NEAR(seen[1], 0.35f, 1e-4f);
    EXPECT_NEAR(seen[2], 0.75f, 1e-4f);
    EXPECT_FLOAT_EQ(seen[3], 1.0f);
    // Taken by the handle off its centre, it keeps the point it was held at.
    s->SetValue(0.5f);  // handle centre at 960
    // Setting the value to 0.5 raised the handler as well, so that call is dropped before the next
    // drag is counted.
    seen.clear();
    // The press lands 5 right of the handle's centre and changes nothing by itself. Moving to 985
    // keeps those 5, so the centre goes to 980 and the value to (980 - 860) / 200 = 0.6. Without
    // the kept offset it would be 0.625.
    Drag({965, 540}, {{985, 540}});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0], 0.6f, 1e-4f);
    // Not interactable: nothing moves.
    s->SetInteractable(false);
    // On an interactable slider the press at 870 would have jumped to 0.05, so an unchanged 0.6
    // shows that both the press and the drag were ignored.
    Drag({870, 540}, {{880, 540}});
    EXPECT_NEAR(s->value(), 0.6f, 1e-4f);
}

TEST_F(UiControlsTest, SliderMinimumAboveMaximumIsSwappedWithOneWarning) {
    auto* s = Slider();
    // Writing the fields directly bypasses the setters, so the reversed range stays until the next
    // SetValue finds it and swaps the ends.
    s->minValue = 10;
    s->maxValue = 2;
    s->SetValue(5);
    // By now the ends are in order, so this call only clamps 20 to the new maximum 10 and logs
    // nothing more.
    s->SetValue(20);
    EXPECT_EQ(log.CountSubstring("minimum 10 is above maximum 2; swapped"), 1);
    EXPECT_FLOAT_EQ(s->minValue, 2);
    EXPECT_FLOAT_EQ(s->maxValue, 10);
    EXPECT_FLOAT_EQ(s->value(), 10);
    // Setting the ends one by one passes through a reversed range without a warning.
    s->SetMinValue(20);
    // Between the two setters the range is 20 to 10. It must not be swapped at that moment, or the
    // maximum set here would replace the wrong end.
    s->SetMaxValue(50);
    s->SetValue(30);
    EXPECT_EQ(log.CountSubstring("swapped"), 1);
    EXPECT_FLOAT_EQ(s->value(), 30);
}

TEST_F(UiControlsTest, ToggleShowsItsCheckAndFlipsOnAClick) {
    auto* go = Make("Toggle", nullptr, {40, 40});
    auto* check = Make("Checkmark", go, {30, 30})->GetComponent<engine::Image>();
    // The check lies over the toggle's centre, where the clicks go. With its raycasts off, the
    // press lands on the toggle's own image.
    check->raycastTarget = false;
    auto* t = go->AddComponent<engine::Toggle>();
    t->graphic = check;
    // Starts from a known off state without a call, and brings the check in line with it now that
    // the graphic is assigned.
    t->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(check->enabled());
    std::vector<bool> seen;
    t->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    Frames(1);
    Click(Centre(go));
    EXPECT_TRUE(t->isOn());
    EXPECT_TRUE(check->enabled());
    Click(Centre(go));
    EXPECT_FALSE(check->enabled());
    t->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(check->enabled());
    t->SetIsOn(false);
    // Two false entries follow each other because the switch to on between them was silent;
    // SetIsOn(false) was still a real change and so raised the handler.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
}

// A drop-down in Unity's layout: caption label, and an inactive template holding a viewport,
// a content of one 30-high item with a label and an image.
struct DropdownParts {
    engine::Dropdown* dropdown;
    engine::Text* caption;
    engine::GameObject* templ;
};

// Builds the hierarchy and wires its parts to the component. The template is left active here; the
// drop-down has hidden it by the time one frame has run. Options are added by the caller, after
// the caption and item references are set, so that the caption can follow them.
DropdownParts MakeDropdown(UiTest& t, Vector2 offset) {
    auto* go = t.Make("Dropdown", nullptr, {160, 30}, offset);
    auto* label = t.Make("Label", go, {0, 0}, {0, 0}, false);
    UiTest::Stretch(label);
    auto* caption = label->AddComponent<engine::Text>();
    auto* templ = t.Make("Template", go, {0, 150});
    // Hangs the template from the drop-down's bottom edge at full width: the anchors lie on that
    // edge and the pivot is at the template's top. The offset of 2 then makes it overlap the
    // drop-down slightly.
    auto& tr = UiTest::Anchor(templ, {0, 0}, {1, 0}, {0.5f, 1});
    tr.SetAnchoredPosition({0, 2});
    auto* viewport = t.Make("Viewport", templ, {0, 0}, {0, 0}, false);
    UiTest::Stretch(viewport);
    auto* content = t.Make("Content", viewport, {0, 30}, {0, 0}, false);
    // Anchored to the top with the pivot there too, so the content grows downward as items are
    // added.
    UiTest::Anchor(content, {0, 1}, {1, 1}, {0.5f, 1});
    auto* item = t.Make("Item", content, {0, 30});
    UiTest::Anchor(item, {0, 1}, {1, 1}, {0.5f, 1});
    auto* toggle = item->AddComponent<engine::Toggle>();
    auto* itemLabel = t.Make("Item Label", item, {0, 0}, {0, 0}, false);
    UiTest::Stretch(itemLabel);
    auto* itemText = itemLabel->AddComponent<engine::Text>();
    // Label and icon take no raycasts, so a pointer over an item finds the item itself, which
    // carries the toggle. The topmost-object check in the opening test depends on this.
    itemText->raycastTarget = false;
    auto* itemIcon = t.Make("Item Icon", item, {20, 20});
    itemIcon->GetComponent<engine::Image>()->raycastTarget = false;
    (void)toggle;
    auto* d = go->AddComponent<engine::Dropdown>();
    d->templateRect = &tr;
    d->captionText = caption;
    d->itemText = itemText;
    d->itemImage = itemIcon->GetComponent<engine::Image>();
    return {d, caption, templ};
}

TEST_F(UiControlsTest, DropdownOpensItsListChoosesAnItemAndCloses) {
    auto parts = MakeDropdown(*this, {0, 200});
    auto* d = parts.dropdown;
    // A button under where the list opens: the list and its blocker sit above it.
    auto* under = Make("Under", nullptr, {400, 400}, {0, -50});
    // The button spans y 290 to 690, so it lies under the third item as well as under the point
    // (960, 400) used later for the press outside the list.
    auto* button = under->AddComponent<engine::Button>();
    int pressed = 0;
    button->onClick.AddListener([&] { ++pressed; });
    d->AddOptions(std::vector<std::string>{"Low", "Medium", "High"});
    std::vector<int> seen;
    d->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    Frames(1);
    EXPECT_FALSE(parts.templ->activeSelf());
    // Options added to an empty drop-down show the first one straight away; no selection was made,
    // and the handler list checked below confirms that no call was raised.
    EXPECT_EQ(parts.caption->text, "Low");

    Click(Centre(&d->gameObject()));
    ASSERT_TRUE(d->IsExpanded());
    std::vector<engine::Toggle*> items;
    for (auto* t : d->list()->GetComponentsInChildren<engine::Toggle>()) items.push_back(t);
    // Three toggles for three options: the item the copies are made from must not remain in the
    // list as a fourth.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0]->isOn());
    EXPECT_FALSE(items[2]->isOn());
    EXPECT_EQ(items[1]->gameObject().GetComponentInChildren<engine::Text>()->text, "Medium");
    // Items stack downward from the dropdown's bottom edge (y 725, raised by 2).
    EXPECT_NEAR(Centre(&items[0]->gameObject()).y, 727 - 15, 1e-3f);
    // The third item's centre is at y 652, inside the button's area, so the next check really
    // compares two overlapping widgets.
    EXPECT_NEAR(Centre(&items[2]->gameObject()).y, 727 - 75, 1e-3f);
    // The list is drawn above the button it covers.
    EXPECT_EQ(engine::EventSystem::current().TopmostAt(Centre(&items[2]->gameObject())),
              &items[2]->gameObject());

    Click(Centre(&items[2]->gameObject()));
    EXPECT_EQ(d->value(), 2);
    EXPECT_EQ(seen, (std::vector<int>{2}));
    EXPECT_EQ(parts.caption->text, "High");
    EXPECT_FALSE(d->IsExpanded());
    // The click was over the button too, so a count of 0 shows that the list took it alone.
    EXPECT_EQ(pressed, 0);
    Frames(1);  // the list and the blocker are gone at the end of the frame
    EXPECT_EQ(engine::EventSystem::current().TopmostAt({960, 540}), under);

    // Opened again, a press elsewhere only closes it; the widget there does not take it.
    Click(Centre(&d->gameObject()));
    ASSERT_TRUE(d->IsExpanded());
    // Below the list but on the button: the blocker takes this press and closes the list.
    Click({960, 400});
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(d->value(), 2);
    // The blocker lasts until the end of the frame. Only after this does the same click reach the
    // button.
    Frames(1);
    Click({960, 400});
    EXPECT_EQ(pressed, 1);
}

TEST_F(UiControlsTest, ADropdownNearTheScreensBottomOpensUpward) {
    auto parts = MakeDropdown(*this, {0, -480});  // y 45 .. 75: no room for 150 below
    // Five items of 30 fill the template's 150 exactly. Opened downward from y 47, the list would
    // end at -103, below the screen.
    parts.dropdown->AddOptions(std::vector<std::string>{"a", "b", "c", "d", "e"});
    Frames(1);
    Click(Centre(&parts.dropdown->gameObject()));
    ASSERT_TRUE(parts.dropdown->IsExpanded());
    engine::Vector3 corners[4];
    engine::EnsureRectTransform(*parts.dropdown->list()).GetWorldCorners(corners);
    // Corner 0 is the bottom left and corner 1 the top left. The drop-down's top edge is at 75, so
    // the list starts at 75 - 2 = 73 and ends at 223.
    EXPECT_NEAR(corners[0].y, 73, 1e-3f);  // mirrored: it overlaps the top edge by 2 as it did the bottom
    EXPECT_GE(corners[0].y, 0);
    EXPECT_LE(corners[1].y, 1080);
}

TEST_F(UiControlsTest, DropdownValueIsClampedAndNoOptionsShowAnEmptyCaption) {
    auto parts = MakeDropdown(*this, {0, 0});
    auto* d = parts.dropdown;
    std::vector<int> seen;
    d->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    d->AddOptions(std::vector<engine::DropdownOption>{{"A", nullptr}, {"B", nullptr}, {"C", nullptr}});
    d->SetValue(7);
    EXPECT_EQ(d->value(), 2);
    d->SetValue(-3);
    EXPECT_EQ(d->value(), 0);
    d->SetValueWithoutNotify(1);
    EXPECT_EQ(parts.caption->text, "B");
    // The clamped values are what the handler receives, 2 for 7 and 0 for -3; the silent 1 is
    // missing.
    EXPECT_EQ(seen, (std::vector<int>{2, 0}));
    d->ClearOptions();
    EXPECT_EQ(parts.caption->text, "");
    // With no options there is no valid index, so every request must settle at 0 and must not
    // index into the empty list.
    d->SetValue(4);
    d->RefreshShownValue();
    EXPECT_EQ(d->value(), 0);
    EXPECT_EQ(parts.caption->text, "");
    // The list of no options opens empty and closes again.
    Frames(1);
    d->Show();
    ASSERT_TRUE(d->IsExpanded());
    EXPECT_TRUE(d->list()->GetComponentsInChildren<engine::Toggle>().empty());
    d->Hide();
    EXPECT_FALSE(d->IsExpanded());
}

TEST_F(UiControlsTest, OutOfRangeFieldsFromAFileAreMendedWithOneErrorEach) {
    // Objects 2 to 5 each hold one component with fields out of range. Object 6 is well formed and
    // shows that the toggle and mask types load with their fields as written.
    const std::string text = R"({"objects": [
        {"id": 1, "name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}]},
        {"id": 2, "name": "Volume", "parent": 1, "components": [{"type": "RectTransform"},
            {"type": "Slider", "fields": {"minValue": 10, "maxValue": 2, "value": 4}}]},
        {"id": 3, "name": "Bar", "parent": 1, "components": [{"type": "RectTransform"},
            {"type": "Scrollbar", "fields": {"size": 3, "numberOfSteps": -2}}]},
        {"id": 4, "name": "List", "parent": 1, "components": [{"type": "RectTransform"},
            {"type": "Dropdown", "fields": {"options": [{"text": "a"}, {"text": "b"}], "value": 9}}]},
        {"id": 5, "name": "Scroll", "parent": 1, "components": [{"type": "RectTransform"},
            {"type": "ScrollRect", "fields": {"decelerationRate": 4, "elasticity": -1}}]},
        {"id": 6, "name": "Vibration", "parent": 1, "components": [{"type": "RectTransform"},
            {"type": "Toggle", "fields": {"isOn": true}}, {"type": "Mask", "fields": {"showMaskGraphic": false}},
            {"type": "RectMask"}]}
    ]})";
    // The text is parsed from memory; the name passed here is what the error messages quote as the
    // file.
    auto doc = engine::scene_file::ParseText(text, "settings.scene.json");
    ASSERT_TRUE(doc);
    auto roots = engine::scene_file::Build(*doc, engine::SceneManager::GetActiveScene());
    // Five of the six objects have the canvas as parent, so only the canvas is a root and the
    // lookups below search under it.
    ASSERT_EQ(roots.size(), 1u);
    // One error per component, naming the file and the place.
    EXPECT_EQ(log.Count(engine::LogType::Error), 4);
    EXPECT_TRUE(log.ContainsSubstring("settings.scene.json: object 'Volume' (id 2), component 'Slider'"));
    EXPECT_TRUE(log.ContainsSubstring("minValue 10 above maxValue 2: swapped"));
    EXPECT_TRUE(log.ContainsSubstring("'Bar' (id 3), component 'Scrollbar'"));
    // Two bad fields in one component share one message, which is why four components give four
    // errors although six fields or pairs are mended.
    EXPECT_TRUE(log.ContainsSubstring("size 3 -> 1, numberOfSteps -2 -> 0"));
    // Two options make 1 the last valid index.
    EXPECT_TRUE(log.ContainsSubstring("value 9 -> 1"));
    EXPECT_TRUE(log.ContainsSubstring("decelerationRate 4 -> 1"));
    EXPECT_EQ(log.CountSubstring("swapped"), 1);  // mended once, not again when enabled
    auto* s = roots[0]->GetComponentInChildren<engine::Slider>();
    EXPECT_FLOAT_EQ(s->minValue, 2);
    EXPECT_FLOAT_EQ(s->maxValue, 10);
    // The swap touches only the ends; 4 already lies within 2 to 10 and is kept.
    EXPECT_FLOAT_EQ(s->value(), 4);
    auto* bar = roots[0]->GetComponentInChildren<engine::Scrollbar>();
    EXPECT_FLOAT_EQ(bar->size(), 1);
    EXPECT_EQ(bar->numberOfSteps, 0);
    EXPECT_EQ(roots[0]->GetComponentInChildren<engine::Dropdown>()->value(), 1);
    auto* scroll = roots[0]->GetComponentInChildren<engine::ScrollRect>();
    EXPECT_FLOAT_EQ(scroll->decelerationRate, 1);
    EXPECT_FLOAT_EQ(scroll->elasticity, 0);
    EXPECT_TRUE(roots[0]->GetComponentInChildren<engine::Toggle>()->isOn());
    EXPECT_FALSE(roots[0]->GetComponentInChildren<engine::Mask>()->showMaskGraphic);
    EXPECT_NE(roots[0]->GetComponentInChildren<engine::RectMask>(), nullptr);
}

TEST_F(UiControlsTest, DropdownOptionImagesShowInTheCaptionAndTheItems) {
    auto parts = MakeDropdown(*this, {0, 0});
    auto* d = parts.dropdown;
    auto* icon = Make("Caption Icon", &d->gameObject(), {20, 20});
    d->captionImage = icon->GetComponent<engine::Image>();
    // An empty sprite is enough, since the checks compare only which sprite is shown.
    auto flag = std::make_shared<engine::Sprite>();
    d->AddOptions(std::vector<engine::DropdownOption>{{"Plain", nullptr}, {"Flag", flag}});
    // The first option has no image, so the caption's image is disabled; left enabled without a
    // sprite it could draw as a plain rectangle.
    EXPECT_FALSE(d->captionImage->enabled());
    d->SetValue(1);
    EXPECT_EQ(d->captionImage->sprite, flag);
    EXPECT_TRUE(d->captionImage->enabled());
    Frames(1);
    d->Show();
    ASSERT_TRUE(d->IsExpanded());
    auto items = d->list()->GetComponentsInChildren<engine::Toggle>();
    ASSERT_EQ(items.size(), 2u);
    auto* firstIcon = items[0]->gameObject().GetComponentInChildren<engine::Image>(true);
    auto images = items[1]->gameObject().GetComponentsInChildren<engine::Image>(true);
    ASSERT_EQ(images.size(), 2u);  // the item's own and its icon
    EXPECT_EQ(images[1]->sprite, flag);
    EXPECT_TRUE(images[1]->enabled());
    (void)firstIcon;
    // Index 0 is the item's own background and index 1 its icon. Each copy sets its icon from its
    // own option, so the plain item hides it while the other shows the flag.
    EXPECT_FALSE(items[0]->gameObject().GetComponentsInChildren<engine::Image>(true)[1]->enabled());
}

TEST_F(UiControlsTest, ADropdownDestroyedWhileOpenTakesItsListAndBlockerWithIt) {
    auto parts = MakeDropdown(*this, {0, 0});
    parts.dropdown->AddOptions(std::vector<std::string>{"a", "b"});
    Frames(1);
    parts.dropdown->Show();
    ASSERT_TRUE(parts.dropdown->IsExpanded());
    engine::Destroy(&parts.dropdown->gameObject());
    // Destroy is deferred, so frames must run before the canvas is counted. No children at all
    // means the list and the blocker went too; a blocker left behind would keep swallowing
    // presses.
    Frames(2);
    EXPECT_EQ(canvas->transform().children().size(), 0u);
    Click({960, 540});  // nothing left to take it
}

TEST_F(UiControlsTest, SelectableStatesTintOrSwapTheTargetGraphicAsDrawn) {
    auto* go = Make("Button", nullptr, {200, 100});
    auto* button = go->AddComponent<engine::Button>();
    button->colors.colorMultiplier = 1.0f;
    auto* image = go->GetComponent<engine::Image>();
    // Reads the tint from the draw list, so the test sees the fade as it would be drawn and not
    // just the state's target colour. The -1 colour marks an image missing from the list and
    // cannot match a real tint.
    auto drawnTint = [&] {
        std::vector<engine::UIDrawItem> items;
        engine::CollectInterfaceGeometry(items);
        for (const auto& it : items)
            if (it.graphic == image) return it.tint;
        return engine::Color{-1, -1, -1, -1};
    };
    Frames(1);
    EXPECT_EQ(drawnTint(), engine::Color::white());
    auto& es = engine::EventSystem::current();
    es.PointerMove(engine::ScreenCenterOf(*go->GetComponent<engine::RectTransform>()));
    Frames(1);
    // Faded in over 0.1 s.
    EXPECT_GT(drawnTint().r, button->colors.highlightedColor.r);
    // With the first frame this makes 11 frames at 60 a second, about 0.18 s, which is past the
    // end of the fade.
    Frames(10);
    EXPECT_NEAR(drawnTint().r, button->colors.highlightedColor.r, 1e-4f);
    button->SetInteractable(false);
    Frames(10);
    EXPECT_NEAR(drawnTint().r, button->colors.disabledColor.r, 1e-4f);
    EXPECT_NEAR(drawnTint().a, button->colors.disabledColor.a, 1e-4f);
    // The multiplier scales the state's colour.
    button->colors.colorMultiplier = 0.5f;
    // Writing to the colours does not start a transition by itself. Passing true applies the state
    // at once, so the tint can be read without running a frame.
    button->ApplyTransition(true);
    EXPECT_NEAR(drawnTint().r, button->colors.disabledColor.r * 0.5f, 1e-4f);

    // Sprite swap: the highlighted sprite replaces the image's own while hovered.
    button->transition = engine::SelectableTransition::SpriteSwap;
    auto tex = std::make_shared<engine::Texture2D>(2, 2);
    auto glow = engine::Sprite::Create(tex, {0, 0, 2, 2}, {0.5f, 0.5f});
    button->spriteState.highlightedSprite = glow;
    // The pointer has not left the button, so enabling it leads straight back to the highlighted
    // state without another move.
    button->SetInteractable(true);
    Frames(1);
    EXPECT_EQ(image->overrideSprite, glow);
    EXPECT_EQ(image->mainTexture(), tex.get());
    es.PointerMove({5, 5});
    Frames(1);
    EXPECT_EQ(image->overrideSprite, nullptr);
    // The image has no sprite of its own, so once the override is cleared no texture remains.
    EXPECT_EQ(image->mainTexture(), nullptr);
}

}  // namespace

// Interface widgets: layout, hit tests and pointer routing.

#include "engine/application.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "support/engine_fixture.hpp"

namespace {

// Each test runs against a 1920x1080 windowed screen, so the expected pixel positions can be
// written as constants.
class UiTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        saved_ = engine::Screen::currentResolution();
        // The refreshRate field is borrowed to carry the full-screen flag as 1 or 0. TearDown
        // compares it with 1 to restore the mode, so saved_ can't be used as a real resolution in
        // between.
        saved_.refreshRate = engine::Screen::fullScreen() ? 1 : 0;
        engine::Screen::SetResolution(1920, 1080, false);
    }
    void TearDown() override {
        engine::Screen::SetResolution(saved_.width, saved_.height, saved_.refreshRate == 1);
        EngineTest::TearDown();
    }
    engine::Resolution saved_;
    // Parents the new object first and then gives it a RectTransform, so callers can dereference
    // GetComponent<RectTransform>() without a null check.
    engine::GameObject* Widget(const std::string& name, engine::Transform* parent) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(parent);
        engine::EnsureRectTransform(*go);
        return go;
    }
};

TEST_F(UiTest, LayoutFollowsAnchorsAndPivot) {
    auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    auto* panel = Widget("Panel", &canvas->transform());
    auto& rt = *panel->GetComponent<engine::RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    // The anchors span the whole parent, so the delta is added to its size: 1920 - 20 = 1900 and
    // 1080 - 20 = 1060.
    rt.sizeDelta = {-20, -20};
    rt.Apply();
    EXPECT_FLOAT_EQ(rt.rect().width, 1900);
    EXPECT_FLOAT_EQ(rt.rect().height, 1060);
    auto* corner = Widget("Corner", &panel->transform());
    auto& c = *corner->GetComponent<engine::RectTransform>();
    // With both anchors on the panel's top right corner, the size is the delta alone. The pivot at
    // (1, 1) makes the rectangle grow left and down from there, covering x 1810 to 1910 and y 1020
    // to 1070.
    c.anchorMin = c.anchorMax = {1, 1};
    c.pivot = {1, 1};
    c.SetSizeDelta({100, 50});
    engine::Vector3 w[4];
    c.GetWorldCorners(w);
    EXPECT_NEAR(w[2].x, 1910, 1e-3f);  // top right inside the 10 px margin
    EXPECT_NEAR(w[2].y, 1070, 1e-3f);
    // This is the rectangle's centre. The next point, at x 1800, lies 10 px left of its edge.
    EXPECT_TRUE(c.ContainsScreenPoint({1860, 1045}));
    EXPECT_FALSE(c.ContainsScreenPoint({1800, 1045}));
    // Offsets are the corners relative to the anchors.
    EXPECT_EQ(c.offsetMin(), engine::Vector2(-100, -50));
    // Rotation of the hierarchy applies to hit tests.
    corner->transform().SetLocalEulerAngles({0, 0, 90});
    // The turn is about the pivot at (1910, 1070) and sends the local span x -100 to 0, y -50 to 0
    // to x 0 to 50, y -100 to 0. On screen that is x 1910 to 1960 and y 970 to 1070, so the old
    // centre now falls outside.
    EXPECT_TRUE(c.ContainsScreenPoint({1930, 1000}));
    EXPECT_FALSE(c.ContainsScreenPoint({1860, 1045}));
}

TEST_F(UiTest, PointerEventsReachTheTopmostInteractableButton) {
    auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    auto* back = Widget("Back", &canvas->transform());
    back->AddComponent<engine::Image>();
    auto* button = back->AddComponent<engine::Button>();
    back->GetComponent<engine::RectTransform>()->SetSizeDelta({200, 200});
    auto* label = Widget("Label", &back->transform());
    label->AddComponent<engine::Text>();  // a child graphic: clicks bubble to the button
    int clicks = 0;
    button->onClick.AddListener(engine::Delegate<>([&] { ++clicks; }));
    auto& es = engine::EventSystem::current();
    const engine::Vector2 centre{960, 540};
    // The child is hit before its parent, yet the click below is still counted by the parent's
    // button.
    EXPECT_EQ(es.TopmostAt(centre), label);
    es.Click(centre);
    EXPECT_EQ(clicks, 1);
    // The pointer hasn't left the button after the click, so the state settles on Highlighted.
    EXPECT_EQ(button->currentSelectionState(), engine::SelectionState::Highlighted);
    // Down on the button, up elsewhere: no click.
    es.PointerDown(centre);
    EXPECT_EQ(button->currentSelectionState(), engine::SelectionState::Pressed);
    es.PointerUp({10, 10});
    EXPECT_EQ(clicks, 1);
    // Not interactable (itself or through a canvas group): no click.
    button->SetInteractable(false);
    es.Click(centre);
    // Switched back on so that the next click can be refused only by the group.
    button->SetInteractable(true);
    auto* group = back->AddComponent<engine::CanvasGroup>();
    group->interactable = false;
    es.Click(centre);
    // Covers both refused clicks, the one on the disabled button and the one under the group.
    EXPECT_EQ(clicks, 1);
    // A group that does not block ray casts lets the pointer through.
    group->blocksRaycasts = false;
    // The group sits on Back and so takes out the label as well as Back itself, leaving nothing
    // under the pointer.
    EXPECT_EQ(es.TopmostAt(centre), nullptr);
    group->alpha = 0.5f;
    EXPECT_FLOAT_EQ(label->GetComponent<engine::Text>()->EffectiveAlpha(), 0.5f);
    // A higher canvas covers the lower one.
    group->interactable = true;
    // Both flags go back on first; otherwise the click below could fail because of the group and
    // prove nothing about the covering canvas.
    group->blocksRaycasts = true;
    auto* top = engine::GameObject::Create("Top")->AddComponent<engine::Canvas>();
    top->sortingOrder = 5;
    auto* cover = Widget("Cover", &top->transform());
    // An image without a button is enough to stop the click from reaching the canvas below.
    cover->AddComponent<engine::Image>();
    es.Click(centre);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(es.TopmostAt(centre), cover);
}

}  // namespace

namespace {

// Records what the release handlers of a press are handed.
class PressRecorder : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    void OnPointerDown(engine::PointerEventData& e) override { rawAtDown = e.rawPointerPress.get(); }
    void OnPointerUp(engine::PointerEventData& e) override {
        ++ups;
        rawAtUp = e.rawPointerPress.get();
        pressAtUp = e.pointerPress.get();
    }
    engine::GameObject* rawAtDown = nullptr;
    // Starts as a non-null marker, so a null found later proves that OnPointerUp wrote it. It is
    // only compared and must not be dereferenced.
    engine::GameObject* rawAtUp = reinterpret_cast<engine::GameObject*>(1);
    engine::GameObject* pressAtUp = nullptr;
    int ups = 0;
};

TEST_F(UiTest, ReleaseAfterThePressedObjectWasDestroyedSeesItAbsent) {
    auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    auto* back = Widget("Back", &canvas->transform());
    back->AddComponent<engine::Image>();
    back->GetComponent<engine::RectTransform>()->SetSizeDelta({200, 200});
    auto* recorder = back->AddComponent<PressRecorder>();
    auto* label = Widget("Label", &back->transform());
    label->AddComponent<engine::Text>();
    auto& es = engine::EventSystem::current();
    const engine::Vector2 centre{960, 540};
    es.PointerDown(centre);
    // The handler sits on Back, but the raw press names the object that was actually hit.
    EXPECT_EQ(recorder->rawAtDown, label);
    engine::Destroy(label);
    Frames(1);  // the label is freed while the press is held
    es.PointerUp(centre);
    EXPECT_EQ(recorder->ups, 1);
    EXPECT_EQ(recorder->rawAtUp, nullptr);
    // The handler's own object outlived the label, so the release is still delivered to it.
    EXPECT_EQ(recorder->pressAtUp, back);
}

}  // namespace

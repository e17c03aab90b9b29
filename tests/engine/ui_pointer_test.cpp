// Several pointers at once through the event system, fed from device input.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/input.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::InputInjector;
using engine::Vector2;

// Feeds touch and mouse input through the event system and checks which widgets were told what,
// and in which order. Each Probe appends lines such as "Left down 0" (object, event, pointer id)
// to the vector behind g_log, which the fixture points at its own list. A test injects input, runs
// a frame so that the input is dispatched, then compares the list and empties it with Take. The
// handlers use g_log without a null check, so it has to be set for as long as a probe can be
// called.
std::vector<std::string>* g_log = nullptr;

// Handles nine kinds of event at once, so that one sent by mistake shows up as an extra log entry
// and fails the exact comparison.
class Probe : public engine::Component,
              public engine::IPointerEnterHandler,
              public engine::IPointerExitHandler,
              public engine::IPointerDownHandler,
              public engine::IPointerUpHandler,
              public engine::IPointerClickHandler,
              public engine::IBeginDragHandler,
              public engine::IDragHandler,
              public engine::IEndDragHandler,
              public engine::IScrollHandler {
public:
    bool sawMoving = false;
    // A marker that is neither null nor a real camera: a test can tell "no press arrived" from "a
    // press arrived without a camera". It is only compared, never dereferenced.
    engine::Camera* pressCamera = reinterpret_cast<engine::Camera*>(1);
    void OnPointerEnter(engine::PointerEventData& e) override { Note("enter", e); }
    void OnPointerExit(engine::PointerEventData& e) override { Note("exit", e); }
    void OnPointerDown(engine::PointerEventData& e) override {
        pressCamera = e.pressEventCamera.get();
        Note("down", e);
    }
    void OnPointerUp(engine::PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(engine::PointerEventData& e) override { Note("click", e); }
    void OnBeginDrag(engine::PointerEventData& e) override { Note("begin", e); }
    void OnDrag(engine::PointerEventData& e) override {
        // Sampled inside the callback, because the answer holds for one frame only: it turns false
        // in the next frame without movement.
        sawMoving = e.IsPointerMoving();
        Note("drag", e);
    }
    void OnEndDrag(engine::PointerEventData& e) override { Note("end", e); }
    void OnScroll(engine::PointerEventData& e) override {
        // Logs the whole part of the vertical scroll amount where the other entries have the
        // pointer id, so {0, 3} gives "Left scroll 3".
        g_log->push_back(gameObject().GetName() + " scroll " + std::to_string(int(e.scrollDelta.y)));
    }
    void Note(const char* what, const engine::PointerEventData& e) {
        g_log->push_back(gameObject().GetName() + " " + what + " " + std::to_string(e.pointerId));
    }
    const char* typeName() const override { return "Probe"; }
};

class UiPointerTest : public testing_support::EngineTest {
protected:
    // The old resolution is read before it is replaced, for TearDown to restore. The fixed 1920 x
    // 1080 screen puts the centre at (960, 540), on which the touch positions below depend: Left
    // at offset -400 is centred on x 560.
    void SetUp() override {
        EngineTest::SetUp();
        g_log = &events;
        saved_ = engine::Screen::currentResolution();
        engine::Screen::SetResolution(1920, 1080, false);
        canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
        left = Widget("Left", {-400, 0});
        right = Widget("Right", {400, 0});
        Frames(1);
    }
    void TearDown() override {
        engine::Screen::SetResolution(saved_.width, saved_.height, false);
        EngineTest::TearDown();
        // Cleared after the base teardown, so that a probe called while the objects go away still
        // finds a list to write to.
        g_log = nullptr;
    }
    // A 200 x 200 widget at the offset from the screen centre (960, 540).
    Probe* Widget(const char* name, Vector2 offset) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(&canvas->transform());
        auto& rt = engine::EnsureRectTransform(*go);
        rt.SetSizeDelta({200, 200});
        rt.SetAnchoredPosition(offset);
        go->AddComponent<engine::Image>();
        return go->AddComponent<Probe>();
    }
    // Hands over the entries since the last call and starts afresh. Tests also call it with the
    // result dropped, to discard the events of a press they only need as a starting point.
    std::vector<std::string> Take() {
        auto out = events;
        events.clear();
        return out;
    }
    using V = std::vector<std::string>;
    std::vector<std::string> events;
    engine::Canvas* canvas = nullptr;
    Probe* left = nullptr;
    Probe* right = nullptr;
    engine::Resolution saved_;
    // The first two are the widgets' centres. kEmpty lies above both, as their top edge is at y
    // 640.
    const Vector2 kLeft{560, 540}, kRight{1360, 540}, kEmpty{960, 900};
};

TEST_F(UiPointerTest, TwoFingersPressTwoButtonsAtOnce) {
    InputInjector::TouchBegin(0, kLeft);
    InputInjector::TouchBegin(1, kRight);
    Frames(1);
    // Both touches arrive in one frame, yet each finger's enter and down stay together, in the
    // order the fingers were injected. The touch id serves as the pointer id.
    EXPECT_EQ(Take(), (V{"Left enter 0", "Left down 0", "Right enter 1", "Right down 1"}));
    InputInjector::TouchEnd(1, kRight);
    Frames(1);
    EXPECT_EQ(Take(), (V{"Right up 1", "Right click 1", "Right exit 1"}));
    InputInjector::TouchEnd(0, kLeft);
    Frames(1);
    EXPECT_EQ(Take(), (V{"Left up 0", "Left click 0", "Left exit 0"}));
    // A tap inside one frame is a down, an up and a click.
    InputInjector::TouchBegin(4, kRight);
    InputInjector::TouchEnd(4, kRight);
    Frames(1);
    EXPECT_EQ(Take(), (V{"Right enter 4", "Right down 4", "Right up 4", "Right click 4", "Right exit 4"}));
}

TEST_F(UiPointerTest, APressOnACameraCanvasCarriesItsCamera) {
    auto* cam = engine::GameObject::Create("UICam")->AddComponent<engine::Camera>();
    // Moved and turned, so the widget's place on the screen can't be read off its offset; it is
    // asked for below, after a frame has run.
    cam->transform().SetPositionAndRotation({3, 1, -4}, engine::Quaternion::Euler(0, 30, 0));
    auto* camCanvas = engine::GameObject::Create("CamCanvas")->AddComponent<engine::Canvas>();
    camCanvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    camCanvas->worldCamera = cam;
    camCanvas->planeDistance = 10;
    auto* go = engine::GameObject::Create("OnCamera");
    go->transform().SetParent(&camCanvas->transform());
    auto& rt = engine::EnsureRectTransform(*go);
    rt.SetSizeDelta({200, 100});
    rt.SetAnchoredPosition({0, 300});
    go->AddComponent<engine::Image>();
    auto* probe = go->AddComponent<Probe>();
    Frames(1);
    const Vector2 drawn = engine::ScreenCenterOf(rt);
    InputInjector::TouchBegin(0, drawn);
    InputInjector::TouchBegin(1, kLeft);  // the overlay canvas: no camera
    Frames(1);
    EXPECT_EQ(Take(), (V{"OnCamera enter 0", "OnCamera down 0", "Left enter 1", "Left down 1"}));
    EXPECT_EQ(probe->pressCamera, cam);
    EXPECT_EQ(engine::EventSystem::current().pointer(0)->enterEventCamera, cam);
    // Null and not the initial marker value: the press did reach the probe, and it carried no
    // camera.
    EXPECT_EQ(left->pressCamera, nullptr);
    EXPECT_EQ(engine::EventSystem::current().pointer(1)->pressEventCamera, nullptr);
}

TEST_F(UiPointerTest, AFingerSlidingOffItsButtonStillReleasesOnIt) {
    InputInjector::TouchBegin(0, kLeft);
    Frames(1);
    Take();
    // The finger moves 400 across and 360 up, about 538 pixels, which is far enough to begin a
    // drag as well as to leave the button.
    InputInjector::TouchMove(0, kEmpty);
    Frames(1);
    EXPECT_EQ(Take(), (V{"Left exit 0", "Left begin 0", "Left drag 0"}));
    InputInjector::TouchMove(0, kRight);
    InputInjector::TouchEnd(0, kRight);
    Frames(1);
    // The press's object gets the up and the end of the drag, no click; the other only hover.
    EXPECT_EQ(Take(), (V{"Right enter 0", "Left drag 0", "Left up 0", "Left end 0", "Right exit 0"}));
}

TEST_F(UiPointerTest, DragBeginsPastTheThresholdAndReportsMovement) {
    auto& es = engine::EventSystem::current();
    struct Case {
        int threshold;
        float firstMove;
        bool begins;
    };
    // The distance has to exceed the threshold: 10 pixels at a threshold of 10 begin nothing, 11
    // do. The last case moves 25 pixels at 30, so it fails if a changed threshold is ignored.
    for (Case c : {Case{10, 10, false}, Case{10, 11, true}, Case{30, 25, false}}) {
        SCOPED_TRACE(c.threshold);
        es.pixelDragThreshold = c.threshold;
        InputInjector::TouchBegin(0, kLeft);
        Frames(1);
        Take();
        InputInjector::TouchMove(0, kLeft + Vector2{c.firstMove, 0});
        Frames(1);
        EXPECT_EQ(Take(), (c.begins ? V{"Left begin 0", "Left drag 0"} : V{}));
        if (c.begins) {
            EXPECT_TRUE(left->sawMoving);
            EXPECT_TRUE(es.pointer(0)->IsPointerMoving());
            EXPECT_TRUE(es.pointer(0)->dragging);
            EXPECT_EQ(es.pointer(0)->delta, Vector2(c.firstMove, 0));
            EXPECT_EQ(es.pointer(0)->pressPosition, kLeft);
            Frames(1);  // no movement this frame
            EXPECT_FALSE(es.pointer(0)->IsPointerMoving());
        }
        // Ends the touch where it already is, still on the widget (25 at most of its 100 pixels to
        // the edge). Releasing also frees id 0 for the next case.
        InputInjector::TouchEnd(0, kLeft + Vector2{c.firstMove, 0});
        Frames(1);
        auto tail = Take();
        // An end is sent only for a drag that began, and then exactly once.
        EXPECT_EQ(std::count(tail.begin(), tail.end(), "Left end 0"), c.begins ? 1 : 0);
    }
}

TEST_F(UiPointerTest, APressedObjectDestroyedOrDeactivatedMidPressGetsNothingMore) {
    InputInjector::TouchBegin(0, kLeft);
    Frames(1);
    Take();
    engine::Destroy(&left->gameObject());
    // Runs the destruction before more input comes. From here on left points to a dead object, so
    // the rest of the test uses right alone.
    Frames(1);
    InputInjector::TouchMove(0, kLeft + Vector2{50, 0});
    InputInjector::TouchEnd(0, kLeft + Vector2{50, 0});
    Frames(1);
    EXPECT_EQ(Take(), V{});
    // Deactivated while pressed: nothing either; the next press works.
    InputInjector::TouchBegin(1, kRight);
    Frames(1);
    Take();
    // No frame runs between this and the input below, so the event system has to notice the
    // inactive object while it handles the move and the release.
    right->gameObject().SetActive(false);
    InputInjector::TouchMove(1, kRight + Vector2{50, 0});
    InputInjector::TouchEnd(1, kRight);
    Frames(1);
    EXPECT_EQ(Take(), V{});
    right->gameObject().SetActive(true);
    InputInjector::TouchBegin(2, kRight);
    InputInjector::TouchEnd(2, kRight);
    Frames(1);
    EXPECT_EQ(Take(), (V{"Right enter 2", "Right down 2", "Right up 2", "Right click 2", "Right exit 2"}));
}

TEST_F(UiPointerTest, FocusLossLetsPointersGoWithoutClicks) {
    InputInjector::MouseMove(kLeft);
    InputInjector::MouseButtonDown(0);
    InputInjector::TouchBegin(0, kRight);
    Frames(1);
    EXPECT_EQ(Take(), (V{"Left enter -1", "Left down -1", "Right enter 0", "Right down 0"}));
    InputInjector::Focus(false);
    Frames(1);
    auto got = Take();
    // Sorted because the order in which the mouse and the finger are let go is not part of the
    // check. Each gets an up and an exit but no click, though both are still over their widgets.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (V{"Left exit -1", "Left up -1", "Right exit 0", "Right up 0"}));
}

TEST_F(UiPointerTest, MouseButtonsScrollAndSelection) {
    auto* button = left->gameObject().AddComponent<engine::Button>();
    InputInjector::MouseMove(kLeft);
    InputInjector::Scroll({0, 3});
    Frames(1);
    EXPECT_EQ(Take(), (V{"Left enter -1", "Left scroll 3"}));
    // The right button is a pointer of its own; hover stays with the mouse.
    InputInjector::MouseButtonDown(1);
    InputInjector::MouseButtonUp(1);
    Frames(1);
    // No enter for -2: the object was already entered by the mouse's pointer -1.
    EXPECT_EQ(Take(), (V{"Left down -2", "Left up -2", "Left click -2"}));
    auto& es = engine::EventSystem::current();
    EXPECT_EQ(es.currentSelectedGameObject(), &left->gameObject());
    EXPECT_EQ(es.pointer(-2)->clickCount, 1);
    // A second quick press counts up; pressing empty space deselects.
    InputInjector::MouseButtonDown(1);
    Frames(1);
    // The count goes up with the press: the button is still down here and the second click has not
    // been sent.
    EXPECT_EQ(es.pointer(-2)->clickCount, 2);
    InputInjector::MouseButtonUp(1);
    InputInjector::MouseMove(kEmpty);
    InputInjector::MouseButtonDown(0);
    Frames(1);
    EXPECT_EQ(es.currentSelectedGameObject(), nullptr);
    // Deselected, released and no longer hovered, the button has nothing left to hold it in
    // another state.
    EXPECT_EQ(button->currentSelectionState(), engine::SelectionState::Normal);
}

}  // namespace

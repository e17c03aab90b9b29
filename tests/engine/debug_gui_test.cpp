/*
 * Small components draw debug controls in OnDebugGUI, and the tests check what arrives at a
 * RecordingDebugGui. RunDebugGUI makes one pass over the components with that recorder as the
 * sink, and the recorder keeps the calls of its latest pass with their scaled rectangles. Clicks
 * go the other way: they are queued on the recorder by label and come back as return values of the
 * controls in the next pass. The scale is shared state, reset between components and after a pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/debug_gui.hpp"
#include "engine/gameobject.hpp"
#include "engine/runtime.hpp"
#include "support/engine_fixture.hpp"

using namespace engine;
using Kind = DebugGuiCallKind;

namespace {

// The log view of the developer tools: the last message in a text area laid out for a
// 1200 x 900 screen and scaled to the real one.
class LogView : public Component {
public:
    std::string text = "*begin log";
    bool show = true;
    void OnDebugGUI() override {
        if (!show) return;
        // The axes scale separately: a 600 x 1800 screen gives 0.5 and 2, so {10, 10, 540, 800}
        // becomes {5, 20, 270, 1600}.
        DebugGui::SetScale({Screen::width() / 1200.0f, Screen::height() / 900.0f});
        DebugGui::TextArea({10, 10, 540, 800}, text);
    }
};

// The touch pad's debug panel while no finger is down.
class PadPanel : public Component {
public:
    int calls = 0;
    void OnDebugGUI() override {
        DebugGui::Box({5, 5, 600, 340}, "Touch Control Debug");
        float y = 10;
        // Draws one line and moves y down for the next, so line i starts at 10 + 18 * i and the
        // third at 46.
        auto line = [&](const std::string& s) {
            DebugGui::Label({10, y, 580, 20}, s, 12);
            y += 18;
        };
        line("Touch Active: False");
        line("DeltaUpdate Calls: " + std::to_string(calls) + " | Current Frame: 3 | Last Drag Frame: 0");
        line("Touch not active - touch the screen to see debug info");
    }
};

class Controls : public Component {
public:
    bool flag = false;
    int pressed = 0;
    void OnDebugGUI() override {
        if (DebugGui::Button({0, 0, 100, 30}, "Reset")) ++pressed;
        // Toggle returns the new state and keeps none itself, so the result must be stored or a
        // click would be lost.
        flag = DebugGui::Toggle({0, 40, 100, 30}, flag, "Trail");
    }
};

// Has no OnDebugGUI of its own, so it shows that such a component still updates but adds nothing
// to a pass.
class UpdateOnly : public Component {
public:
    int updates = 0;
    void Update() override { ++updates; }
};

bool SameRect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Puts the screen size back for the tests that follow.
class DebugGuiTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        width_ = Screen::width();
        height_ = Screen::height();
        fullScreen_ = Screen::fullScreen();
    }
    void TearDown() override {
        Screen::SetResolution(width_, height_, fullScreen_);
        EngineTest::TearDown();
    }

private:
    int width_ = 0, height_ = 0;
    bool fullScreen_ = false;
};

TEST_F(DebugGuiTest, LogTextAreaScalesWithTheScreen) {
    struct Case {
        int w, h;
        Rect expected;
    };
    const Case cases[] = {{1200, 900, {10, 10, 540, 800}},
                          {2400, 1800, {20, 20, 1080, 1600}},
                          {600, 1800, {5, 20, 270, 1600}}};
    auto* view = GameObject::Create("log")->AddComponent<LogView>();
    Frames(1);
    for (const Case& c : cases) {
        // No frame runs between the resize and the pass, so the view has to read the screen size
        // while drawing.
        Screen::SetResolution(c.w, c.h, false);
        RecordingDebugGui gui;
        runtime().RunDebugGUI(gui);
        // Stops the test here if the count is wrong, because the next line reads the first call.
        ASSERT_EQ(gui.calls().size(), 1u) << c.w;
        const auto& call = gui.calls()[0];
        EXPECT_EQ(call.kind, Kind::TextArea);
        EXPECT_TRUE(SameRect(call.rect, c.expected)) << c.w << "x" << c.h << ": " << call.rect.x << ","
                                                      << call.rect.y << "," << call.rect.width << ","
                                                      << call.rect.height;
        EXPECT_EQ(call.text, "*begin log");
        EXPECT_FLOAT_EQ(call.scale.x, c.w / 1200.0f);
    }
    view->show = false;
    RecordingDebugGui gui;
    runtime().RunDebugGUI(gui);
    EXPECT_TRUE(gui.calls().empty());
}

TEST_F(DebugGuiTest, PadPanelGivesItsBoxAndLines) {
    GameObject::Create("pad")->AddComponent<PadPanel>();
    Frames(1);
    RecordingDebugGui gui;
    runtime().RunDebugGUI(gui);
    ASSERT_EQ(gui.calls().size(), 4u);
    EXPECT_EQ(gui.calls()[0].kind, Kind::Box);
    EXPECT_TRUE(SameRect(gui.calls()[0].rect, {5, 5, 600, 340}));
    EXPECT_EQ(gui.calls()[0].text, "Touch Control Debug");
    const auto labels = gui.CallsOf(Kind::Label);
    const char* texts[] = {"Touch Active: False", "DeltaUpdate Calls: 0 | Current Frame: 3 | Last Drag Frame: 0",
                           "Touch not active - touch the screen to see debug info"};
    ASSERT_EQ(labels.size(), 3u);
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].text, texts[i]);
        EXPECT_EQ(labels[i].fontSize, 12);
        EXPECT_TRUE(SameRect(labels[i].rect, {10, 10 + 18.0f * float(i), 580, 20})) << i;
        EXPECT_FLOAT_EQ(labels[i].scale.x, 1.0f);
    }
}

TEST_F(DebugGuiTest, ScaleIsResetForEachComponentAndEachPass) {
    Screen::SetResolution(2400, 1800, false);
    GameObject::Create("log")->AddComponent<LogView>();
    GameObject::Create("pad")->AddComponent<PadPanel>();
    Frames(1);
    RecordingDebugGui gui;
    runtime().RunDebugGUI(gui);
    // One text area and the panel's box with three labels.
    ASSERT_EQ(gui.calls().size(), 5u);
    EXPECT_EQ(gui.calls()[0].kind, Kind::TextArea);  // creation order
    // On this screen the log view has just set a scale of 2. The panel sets none, so its box must
    // arrive unscaled.
    EXPECT_TRUE(SameRect(gui.calls()[1].rect, {5, 5, 600, 340}));
    EXPECT_FLOAT_EQ(DebugGui::scale().x, 1.0f);
    EXPECT_FALSE(DebugGui::inPass());
    runtime().RunDebugGUI(gui);
    EXPECT_EQ(gui.passes(), 2);
    EXPECT_EQ(gui.calls().size(), 5u);  // the last pass only
}

TEST_F(DebugGuiTest, ClicksReachButtonsAndTogglesOnce) {
    auto* c = GameObject::Create("controls")->AddComponent<Controls>();
    Frames(1);
    RecordingDebugGui gui;
    // Both clicks are queued before the pass and wait there for the control with that label.
    gui.Click("Reset");
    gui.Click("Trail");
    runtime().RunDebugGUI(gui);
    EXPECT_EQ(c->pressed, 1);
    EXPECT_TRUE(c->flag);
    const auto toggles = gui.CallsOf(Kind::Toggle);
    ASSERT_EQ(toggles.size(), 1u);
    // The record holds the state before the click, while the component's flag already has the
    // state after it.
    EXPECT_FALSE(toggles[0].value);  // the value passed in
    // The clicks were used up by the first pass. The button reports nothing new, and the toggle
    // gives back the true it is handed.
    runtime().RunDebugGUI(gui);
    EXPECT_EQ(c->pressed, 1);
    EXPECT_TRUE(c->flag);
}

TEST_F(DebugGuiTest, OnlyEnabledOverridingComponentsDraw) {
    auto* go = GameObject::Create("a");
    auto* panel = go->AddComponent<PadPanel>();
    auto* plain = go->AddComponent<UpdateOnly>();
    Frames(1);
    panel->SetEnabled(false);
    RecordingDebugGui gui;
    runtime().RunDebugGUI(gui);
    EXPECT_TRUE(gui.calls().empty());
    EXPECT_EQ(plain->updates, 1);
    panel->SetEnabled(true);
    // The panel itself is enabled again, so only the inactive object can keep it from drawing.
    go->SetActive(false);
    runtime().RunDebugGUI(gui);
    EXPECT_TRUE(gui.calls().empty());
    // Made active again first, so that the empty pass below is due to the destruction alone.
    go->SetActive(true);
    Destroy(go);
    Frames(1);
    runtime().RunDebugGUI(gui);
    EXPECT_TRUE(gui.calls().empty());
}

TEST_F(DebugGuiTest, CallsOutsideAPassDrawNothing) {
    EXPECT_FALSE(DebugGui::inPass());
    EXPECT_FALSE(DebugGui::Button({0, 0, 10, 10}, "x"));
    // Outside a pass the toggle hands back the value it was given, so code that stores the result
    // keeps its state.
    EXPECT_TRUE(DebugGui::Toggle({0, 0, 10, 10}, true, "x"));
    DebugGui::Label({0, 0, 10, 10}, "x", 12);  // no sink: ignored
}

}  // namespace

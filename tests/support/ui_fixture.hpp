#pragma once
// A 1920 x 1080 overlay canvas and small builders for interface widgets, driven by injected
// mouse input (tests of the interface controls).

#include <vector>

#include "engine/application.hpp"
#include "engine/input.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "support/engine_fixture.hpp"

namespace testing_support {

class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        saved_ = engine::Screen::currentResolution();
        engine::Screen::SetResolution(1920, 1080, false);
        canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        engine::Screen::SetResolution(saved_.width, saved_.height, false);
        EngineTest::TearDown();
    }

public:
    // A widget of the size at the offset from its parent's centre (the canvas when no parent).
    engine::GameObject* Make(const char* name, engine::GameObject* parent, engine::Vector2 size,
                             engine::Vector2 offset = {0, 0}, bool image = true) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(parent ? &parent->transform() : &canvas->transform(), false);
        auto& rt = engine::EnsureRectTransform(*go);
        rt.sizeDelta = size;
        rt.anchoredPosition = offset;
        rt.Apply();
        if (image) go->AddComponent<engine::Image>();
        return go;
    }
    // Spans its parent, inset by pad on every side.
    static engine::RectTransform& Stretch(engine::GameObject* go, float pad = 0) {
        auto& rt = engine::EnsureRectTransform(*go);
        rt.anchorMin = {0, 0};
        rt.anchorMax = {1, 1};
        rt.anchoredPosition = {0, 0};
        rt.sizeDelta = {-2 * pad, -2 * pad};
        rt.Apply();
        return rt;
    }
    // Sets the anchors and the pivot (the offsets stay).
    static engine::RectTransform& Anchor(engine::GameObject* go, engine::Vector2 min, engine::Vector2 max,
                                         engine::Vector2 pivot) {
        auto& rt = engine::EnsureRectTransform(*go);
        rt.anchorMin = min;
        rt.anchorMax = max;
        rt.pivot = pivot;
        rt.Apply();
        return rt;
    }
    static engine::Vector2 Centre(engine::GameObject* go) {
        return engine::ScreenCenterOf(engine::EnsureRectTransform(*go));
    }

    // The left mouse button pressed and let go at p, in one frame.
    void Click(engine::Vector2 p) {
        engine::InputInjector::MouseMove(p);
        engine::InputInjector::MouseButtonDown(0);
        engine::InputInjector::MouseButtonUp(0);
        Frames(1);
    }
    // Pressed at from, moved through every point (a frame each), let go at the last.
    void Drag(engine::Vector2 from, const std::vector<engine::Vector2>& through, bool release = true) {
        engine::InputInjector::MouseMove(from);
        engine::InputInjector::MouseButtonDown(0);
        Frames(1);
        for (engine::Vector2 p : through) {
            engine::InputInjector::MouseMove(p);
            Frames(1);
        }
        if (!release) return;
        engine::InputInjector::MouseButtonUp(0);
        Frames(1);
    }

    engine::Canvas* canvas = nullptr;

private:
    engine::Resolution saved_;
};

}  // namespace testing_support

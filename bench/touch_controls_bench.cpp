// One physics step of the phone's touch controls: the look pad following a finger that moves
// every step, the move stick dragged and the fire stick held (the pad owns the look input, so
// the stick writes no look), beside the input singleton's queue-apply step with the same
// number of updates written by hand, timed in the same run ("ratio": touch step / baseline)
// with the heap allocations per step ("allocs_per_step", 0 with the debug switches off) and
// the updates queued per step ("updates_per_step").

#include <benchmark/benchmark.h>

#include "measure_loop.hpp"


#include "core/platform_handler.hpp"
#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "hud/input/global_input_manager.hpp"
#include "hud/touch/joysticks.hpp"
#include "hud/touch/touch_control.hpp"

namespace {

using quelmark::GlobalInputManager;
namespace touch = quelmark::touch;

template <class T>
T* Make(engine::Canvas* canvas, const char* input, engine::Vector2 centre) {
    auto* go = engine::GameObject::Create(input);
    go->transform().SetParent(&canvas->transform(), false);
    auto& rt = engine::EnsureRectTransform(*go);
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.sizeDelta = {300, 300};
    rt.anchoredPosition = centre;
    rt.Apply();
    T* c = go->AddComponent<T>();
    c->buttonMode = touch::ButtonMode::Play;
    c->buttonHUDMatchObject = std::make_shared<touch::CustomHUDItem>();
    c->buttonHUDMatchObject->inputName = input;
    return c;
}

void BM_TouchControlsStep(benchmark::State& state) {
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    engine::Screen::SetResolution(1560, 720, false);
    quelmark::PlatformHandler::SetPlatformType(quelmark::PlatformType::Mobile);
    GlobalInputManager* manager = GlobalInputManager::instance();
    auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    auto* pad = Make<touch::FixedTouchControl>(canvas, "LookPad", {1100, 400});
    pad->showDebugVisualization = false;
    auto* move = Make<touch::CustomJoystick>(canvas, "Movement", {250, 200});
    auto* fire = Make<touch::CustomJoystickWithInput>(canvas, "RightShoot", {1350, 150});
    engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
    // Every step in one frame is processed (a saved 30 frames-per-second setting would let the
    // pad process one step per rendered frame only).
    pad->fps = 60;

    engine::PointerEventData look, stick, shoot;
    look.pointerId = 0, look.position = {1100, 400};
    stick.pointerId = 1, stick.position = {250, 200};
    shoot.pointerId = 2, shoot.position = {1350, 150};
    pad->OnPointerDown(look);
    move->OnPointerDown(stick);
    fire->OnPointerDown(shoot);
    pad->OnDrag(look);
    int round = 0;
    auto touchStep = [&] {
        const float wiggle = float(round++ % 7);
        look.position = {1100 + wiggle * 3, 400 + wiggle};
        pad->OnDrag(look);
        stick.position = {250 + wiggle * 5, 260};
        move->OnDrag(stick);
        shoot.position = {1350 + wiggle, 150};
        fire->OnDrag(shoot);
        manager->FixedUpdate();
    };
    size_t perStep = 0;
    // The baseline: the same number of updates written by hand, then the same applied step.
    auto baseline = [&] {
        for (size_t i = 0; i < perStep; ++i) GlobalInputManager::WriteInput("LookAround", quelmark::MouseDeltaUpdate({1, 1}, 0));
        manager->FixedUpdate();
    };
    for (int i = 0; i < 100; ++i) touchStep();  // the queue and the histories reach their size
    {
        // Count what one step queues (the queue is emptied by the applied step).
        pad->OnDrag(look);
        move->OnDrag(stick);
        fire->OnDrag(shoot);
        manager->updateDeltaValueEvent.Invoke();
        perStep = manager->inputUpdates().size();
        manager->FixedUpdate();
    }
    for (int i = 0; i < 100; ++i) baseline();
    const benchsupport::LoopFigures run = benchsupport::RunPaired(state, touchStep, baseline);
    state.counters["ratio"] = run.ratio();
    state.counters["allocs_per_step"] = run.allocationsPerIteration();
    state.counters["updates_per_step"] = double(perStep);
    quelmark::PlatformHandler::SetPlatformType(quelmark::PlatformType::PC);
    engine::Runtime::Reset();
}

}  // namespace

BENCHMARK(BM_TouchControlsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// The input singleton's per-step work on phones: one physics step applying a queue of 40 named
// updates to 40 registered buttons (each with a listener), beside the same number of plain name
// compares, timed in the same run ("ratio": step / baseline) with the heap allocations per step
// ("allocs_per_step", 0 in steady state). And the desktop end-of-frame poll of an operator's
// controls beside a plain loop reading the same keys ("ratio", "allocs_per_frame").

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/platform_handler.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "hud/input/input_controls.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using quelmark::GlobalInputManager;
using quelmark::InputControlButton;
using quelmark::InputControlButtonEvent;

constexpr int kControls = 40;
// Gives the listener a visible effect, so that calling it is real work.
int presses = 0;
void OnPress() { ++presses; }

// The clock is steady, so a change of the system time can't make an interval negative.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void BM_MobileInputStep(benchmark::State& state) {
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    quelmark::PlatformHandler::SetPlatformType(quelmark::PlatformType::Mobile);
    GlobalInputManager* manager = GlobalInputManager::instance();
    std::vector<std::unique_ptr<InputControlButton>> buttons;
    std::vector<std::string> names;
    for (int i = 0; i < kControls; ++i) {
        // Counting from 100 gives every name three digits, MobileControl100 to MobileControl139.
        // With equal lengths and a shared prefix, a compare can't be settled by the length and has
        // to look at the characters.
        names.push_back("MobileControl" + std::to_string(100 + i));
        // The manager is handed raw pointers while this vector owns the buttons. Each is allocated
        // on its own, so its address holds when the vector grows.
        buttons.push_back(std::make_unique<InputControlButton>(names.back(), engine::KeyCode::None));
        manager->controllerInputManager.CreateCustomInput(buttons.back().get());
        buttons.back()->performed += InputControlButtonEvent::PlainListener::Bind<&OnPress>();
    }
    int round = 0;
    // Even rounds write true and odd ones false, so each step gives every button a value opposite
    // to its last. WriteInput comes first for all names, then one FixedUpdate handles them
    // together.
    auto step = [&] {
        const bool value = (round++ % 2) == 0;
        for (int i = 0; i < kControls; ++i) GlobalInputManager::WriteInput(names[i], value);
        manager->FixedUpdate();
    };
    // The baseline: one name compare per update against each registered name until it matches.
    const std::vector<quelmark::InputControl*>& registered = manager->controllerInputManager.GetInputList();
    // If the list holds just these forty in the order of registration, name i matches at compare i
    // + 1, which makes 1 + 2 + ... + 40 = 820 compares per call. The count is returned so the
    // search has a result to keep.
    auto baseline = [&] {
        int found = 0;
        for (int i = 0; i < kControls; ++i)
            for (const quelmark::InputControl* c : registered)
                if (c->inputName == names[i]) {
                    ++found;
                    break;
                }
        return found;
    };
    // An even number of warm-up rounds, so the first measured step writes true again.
    for (int i = 0; i < 100; ++i) step();  // the queue reaches its size
    double stepTime = 0, baseTime = 0;
    long allocs = 0;
    while (state.KeepRunning()) {
        // The allocation count is read on both sides of the step alone, so the baseline adds
        // nothing to it.
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        Clock::time_point t0 = Clock::now();
        step();
        stepTime += Seconds(t0);
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        // The baseline runs with the benchmark's timer paused: the reported row time is the
        // step's, while the ratio uses the two sums kept here.
        state.PauseTiming();
        t0 = Clock::now();
        benchmark::DoNotOptimize(baseline());
        baseTime += Seconds(t0);
        state.ResumeTiming();
    }
    // A baseline too short for the clock to see would sum to zero; the ratio is then reported as 0
    // instead of dividing by it.
    state.counters["ratio"] = baseTime > 0 ? stepTime / baseTime : 0;
    state.counters["allocs_per_step"] = double(allocs) / double(state.iterations());
    // The buttons die with the vector at the end of this function, so the manager has to drop its
    // pointers to them first.
    for (auto& b : buttons) manager->controllerInputManager.RemoveCustomInput(b.get());
    engine::Runtime::Reset();
}

// Holds W and toggles the crouch key every other frame, with a mouse movement each frame.
void Feed(int frame) {
    // W goes down once and is never released here, so it counts as held in all later frames. C
    // goes down on even frames and up on odd ones. The events are injected before BeginFrame so
    // that they belong to the frame it starts.
    if (frame == 0) engine::InputInjector::KeyDown(engine::KeyCode::W);
    if (frame % 2)
        engine::InputInjector::KeyUp(engine::KeyCode::C);
    else
        engine::InputInjector::KeyDown(engine::KeyCode::C);
    engine::InputInjector::MouseMoveBy({float(frame % 7), 1});
    engine::Input::BeginFrame();
}

// Storage for the plain loop's results. Indices wrap at 32, so control 35 writes slot 3 and any
// number of controls fits.
std::array<bool, 32> keys{};

void BM_DesktopOperatorPoll(benchmark::State& state) {
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    quelmark::PlatformHandler::SetPlatformType(quelmark::PlatformType::PC);
    auto* inputs = engine::GameObject::Create("Operator")->AddComponent<quelmark::OperatorInputsComponent>();
    // Controls that aren't buttons give a null cast and get no listener.
    for (quelmark::InputControl* c : inputs->GetInputControls())
        if (auto* b = dynamic_cast<InputControlButton*>(c)) b->performed += InputControlButtonEvent::PlainListener::Bind<&OnPress>();
    GlobalInputManager* manager = GlobalInputManager::instance();
    // Fetched once here, so the plain loop isn't charged for GetInputControls.
    const std::vector<quelmark::InputControl*> controls = inputs->GetInputControls();
    int frame = 0;
    auto plain = [&] {
        int held = 0;
        size_t i = 0;
        for (const quelmark::InputControl* c : controls) {
            const auto* b = dynamic_cast<const InputControlButton*>(c);
            // A control that isn't a button, or has no key, stores false without asking the input
            // system. The index advances only in the next line, so the same slot is written and
            // then read.
            keys[i % keys.size()] = b && b->keyCode != engine::KeyCode::None && engine::Input::GetKey(b->keyCode);
            held += keys[i++ % keys.size()] ? 1 : 0;
        }
        return held;
    };
    // Frames 0 to 99 take the first press of W out of the measurement; measuring starts at frame
    // 100, with C going down.
    for (int i = 0; i < 100; ++i) {
        Feed(frame++);
        manager->OnEndOfFrame();
    }
    double pollTime = 0, baseTime = 0;
    long allocs = 0;
    while (state.KeepRunning()) {
        // Feeding the input is left out of the row time and of both sums.
        state.PauseTiming();
        Feed(frame++);
        state.ResumeTiming();
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        Clock::time_point t0 = Clock::now();
        manager->OnEndOfFrame();
        pollTime += Seconds(t0);
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        // The plain loop runs after the poll and before the next Feed, so both read the same key
        // state.
        state.PauseTiming();
        t0 = Clock::now();
        benchmark::DoNotOptimize(plain());
        baseTime += Seconds(t0);
        state.ResumeTiming();
    }
    state.counters["ratio"] = baseTime > 0 ? pollTime / baseTime : 0;
    state.counters["allocs_per_frame"] = double(allocs) / double(state.iterations());
    engine::Runtime::Reset();
}

}  // namespace

BENCHMARK(BM_MobileInputStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DesktopOperatorPoll)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

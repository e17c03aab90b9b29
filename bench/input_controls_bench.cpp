// The input manager applying one frame's keys and mouse movement to an operator's named
// controls (with a listener on every button), beside a plain loop that reads the same keys
// into an array; the time ratio is printed from the same run, with the heap allocations per
// applied frame.

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"

#include <array>
#include <chrono>
#include <cstdio>

#include "core/platform_handler.hpp"
#include "core/services/input_controls.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"

namespace {

using quelmark::GlobalInputManager;
using quelmark::InputControlButton;
using quelmark::InputControlButtonEvent;
using quelmark::OperatorInputsComponent;

int presses = 0;
void OnPress() { ++presses; }

OperatorInputsComponent* Build() {
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    quelmark::PlatformHandler::SetPlatformType(quelmark::PlatformType::PC);
    auto* inputs = engine::GameObject::Create("Operator")->AddComponent<OperatorInputsComponent>();
    for (quelmark::InputControl* c : inputs->controls())
        if (auto* b = dynamic_cast<InputControlButton*>(c))
            b->performed += InputControlButtonEvent::PlainListener::Bind<&OnPress>();
    return inputs;
}

// Holds W and toggles the crouch key every other frame, with a mouse movement each frame.
void Feed(int frame) {
    if (frame == 0) engine::InputInjector::KeyDown(engine::KeyCode::W);
    if (frame % 2)
        engine::InputInjector::KeyUp(engine::KeyCode::C);
    else
        engine::InputInjector::KeyDown(engine::KeyCode::C);
    engine::InputInjector::MouseMoveBy({float(frame % 7), 1});
    engine::Input::BeginFrame();
}

void ApplyFrame(int frame) {
    Feed(frame);
    GlobalInputManager::instance()->ApplyInput();
}

std::array<bool, 32> keys{};
int PlainFrame(const OperatorInputsComponent& inputs, int frame) {
    Feed(frame);
    int held = 0;
    size_t i = 0;
    for (quelmark::InputControl* c : inputs.controls()) {
        keys[i % keys.size()] = c->keyCode != engine::KeyCode::None && engine::Input::GetKey(c->keyCode);
        held += keys[i++ % keys.size()] ? 1 : 0;
    }
    return held;
}

// ApplyInput runs once per frame count; a fresh frame number each call.
void Step() { engine::Runtime::Get().Step(1.0 / 60); }

void BM_ApplyOperatorControls(benchmark::State& state) {
    Build();
    int frame = 0;
    for (int i = 0; i < 100; ++i) {
        Step();
        ApplyFrame(frame++);
    }
    long allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Step();
        state.ResumeTiming();
        long before = benchsupport::allocations.load(std::memory_order_relaxed);
        ApplyFrame(frame++);
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_frame"] = double(allocs) / double(state.iterations());
    engine::Runtime::Reset();
}

void BM_PlainKeyLoop(benchmark::State& state) {
    OperatorInputsComponent* inputs = Build();
    int frame = 0;
    for (auto _ : state) benchmark::DoNotOptimize(PlainFrame(*inputs, frame++));
    engine::Runtime::Reset();
}

}  // namespace

BENCHMARK(BM_ApplyOperatorControls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainKeyLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Applying the controls over reading the same keys, in the same run.
    OperatorInputsComponent* inputs = Build();
    int frame = 0;
    for (int i = 0; i < 100; ++i) {
        Step();
        ApplyFrame(frame++);
    }
    constexpr int kCalls = 500;
    double applied = 0;
    long allocs = 0;
    for (int i = 0; i < kCalls; ++i) {
        Step();
        long before = benchsupport::allocations.load(std::memory_order_relaxed);
        auto t0 = std::chrono::steady_clock::now();
        ApplyFrame(frame++);
        applied += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
    }
    int sink = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) sink += PlainFrame(*inputs, frame++);
    const double plain = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(sink);
    std::printf("Named controls applied / plain key loop time ratio: %.1f (allocations per applied frame: %.1f)\n",
                applied / plain, double(allocs) / kCalls);
    engine::Runtime::Reset();
    return 0;
}

// Routing five moving touches over a HUD of 300 graphics, one frame's first step per
// iteration, beside a plain loop that tests the same five points against the same 300
// rectangles; the time ratio is printed from the same run, with the routing's heap
// allocations per frame.

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"

#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/application.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"

namespace {

constexpr int kGraphics = 300;
constexpr int kTouches = 5;

struct Hud {
    std::vector<engine::Rect> rects;  // screen rectangles of the graphics, in draw order
};

// 300 images of 80 x 60 pixels in a 20 x 15 grid over a 1920 x 1080 screen, under 15 row panels.
Hud BuildHud() {
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    engine::Screen::SetResolution(1920, 1080, false);
    auto* canvas = engine::GameObject::Create("Hud")->AddComponent<engine::Canvas>();
    Hud hud;
    for (int row = 0; row < 15; ++row) {
        auto* panel = engine::GameObject::Create("Row");
        panel->transform().SetParent(&canvas->transform());
        auto& prt = engine::EnsureRectTransform(*panel);
        prt.SetSizeDelta({1920, 72});
        prt.SetAnchoredPosition({0, -540 + 36 + 72.0f * row});
        for (int col = 0; col < 20; ++col) {
            auto* go = engine::GameObject::Create("Graphic");
            go->transform().SetParent(&panel->transform());
            auto& rt = engine::EnsureRectTransform(*go);
            rt.SetSizeDelta({80, 60});
            rt.SetAnchoredPosition({-960 + 48 + 96.0f * col, 0});
            go->AddComponent<engine::Image>();
            hud.rects.push_back({48 + 96.0f * col - 40, 36 + 72.0f * row - 30, 80, 60});
        }
    }
    engine::Runtime::Get().Step(1.0 / 60);
    for (int i = 0; i < kTouches; ++i) engine::InputInjector::TouchBegin(i, {100.0f + 300 * i, 100});
    engine::Runtime::Get().Step(1.0 / 60);
    return hud;
}

engine::Vector2 TouchPoint(int touch, int frame) {
    // Each finger sweeps across a few graphics and back, so enters and exits happen too.
    float x = 100.0f + 300 * touch + float((frame * 7) % 200);
    float y = 100.0f + 150 * touch + float((frame * 3) % 90);
    return {x, y};
}

void RouteFrame(int frame) {
    for (int i = 0; i < kTouches; ++i) engine::InputInjector::TouchMove(i, TouchPoint(i, frame));
    engine::Input::BeginFrame();
}

int PlainFrame(const Hud& hud, int frame) {
    int found = 0;
    for (int i = 0; i < kTouches; ++i) {
        engine::Vector2 p = TouchPoint(i, frame);
        int top = -1;
        for (int g = 0; g < int(hud.rects.size()); ++g)
            if (hud.rects[size_t(g)].Contains(p)) top = g;
        found += top;
    }
    return found;
}

void BM_RouteFiveTouches(benchmark::State& state) {
    BuildHud();
    int frame = 0;
    for (int i = 0; i < 100; ++i) RouteFrame(frame++);  // warm the buffers
    long allocs = 0;
    for (auto _ : state) {
        long before = benchsupport::allocations.load(std::memory_order_relaxed);
        RouteFrame(frame++);
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_frame"] = double(allocs) / double(state.iterations());
    engine::Runtime::Reset();
}

void BM_PlainRectangleLoop(benchmark::State& state) {
    Hud hud = BuildHud();
    engine::Runtime::Reset();
    int frame = 0;
    for (auto _ : state) benchmark::DoNotOptimize(PlainFrame(hud, frame++));
}

template <class F>
double Seconds(F&& f, int calls) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) f(i);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

}  // namespace

BENCHMARK(BM_RouteFiveTouches)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRectangleLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Routing time over the plain loop's time on the same rectangles, in the same run.
    Hud hud = BuildHud();
    for (int i = 0; i < 100; ++i) RouteFrame(i);
    long before = benchsupport::allocations.load(std::memory_order_relaxed);
    const double routed = Seconds([](int i) { RouteFrame(1000 + i); }, 500);
    const double allocs = double(benchsupport::allocations.load(std::memory_order_relaxed) - before) / 500;
    int sink = 0;
    const double plain = Seconds([&](int i) { sink += PlainFrame(hud, 1000 + i); }, 500);
    benchmark::DoNotOptimize(sink);
    std::printf("Touch routing / plain rectangle loop time ratio: %.1f (allocations per routed frame: %.1f)\n",
                routed / plain, allocs);
    engine::Runtime::Reset();
    return 0;
}

// The interface pass's batching without a device: a HUD of 200 widgets (100 labels, 100
// images, in two rect-masked panels) unchanged between frames, flattened into the screen-pixel
// vertex list and its batches, beside collecting the same draw list alone in the same run
// (ratio); the batching's heap allocations per frame are printed (0 in steady state).

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "render_scene.hpp"

#include <chrono>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/render/ui_batch.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "engine/ui_draw.hpp"
#include "engine/ui_mask.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// Seconds since t0 on the steady clock, used for both sides of the ratio.
double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void BM_HudBatchesBesideCollecting(benchmark::State& state) {
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    engine::Screen::SetResolution(1920, 1080, false);
    auto* canvas = engine::GameObject::Create("Hud")->AddComponent<engine::Canvas>();
    for (int panel = 0; panel < 2; ++panel) {
        // Two panels 900 wide with centres at -460 and 460, so they span -910 to -10 and 10 to 910
        // and do not overlap.
        auto* p = benchsupport::Widget(canvas->transform(), {900, 1000}, {panel ? 460.0f : -460.0f, 0});
        p->AddComponent<engine::RectMask>();
        for (int i = 0; i < 100; ++i) {
            const int column = i % 10, row = i / 10;
            // A grid of ten by ten about the panel's centre. Column 0 sits at x = -405 and column
            // 9 at 405, and with a width of 80 they reach 445 of the panel's 450. Rows reach 470
            // of 500, so the mask cuts no widget.
            auto* w = benchsupport::Widget(p->transform(), {80, 40}, {float(column) * 90 - 405, float(row) * 100 - 450});
            // Odd widgets are labels and even ones images, so the two kinds alternate along a row
            // and neighbours in creation order differ in what they draw.
            if (i % 2) {
                auto* t = w->AddComponent<engine::Text>();
                t->text = "Score " + std::to_string(i);
                t->fontSize = 18;
            } else {
                w->AddComponent<engine::Image>()->color = engine::Color{0.2f, 0.6f, 0.9f, 0.8f};
            }
        }
    }
    std::vector<engine::UIDrawItem> items;
    engine::UiBatcher batcher;
    // Two rounds before the count let the item list and the batcher's buffers grow to the HUD's
    // size.
    for (int k = 0; k < 2; ++k) {
        engine::CollectInterfaceGeometry(items);
        batcher.Build(items);
    }
    double batchTime = 0, collectTime = 0;
    long allocs = 0;
    for (auto _ : state) {
        (void)_;
        auto t0 = Clock::now();
        // Collected anew although nothing changed, since Build takes this list as its input.
        engine::CollectInterfaceGeometry(items);
        collectTime += Seconds(t0);
        // Read after collecting, so that the count covers Build alone.
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        t0 = Clock::now();
        batcher.Build(items);
        batchTime += Seconds(t0);
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(batcher.segments().data());
    }
    state.counters["ratio_to_collect"] = collectTime > 0 ? batchTime / collectTime : 0;
    state.counters["allocs_per_frame"] = state.iterations() ? double(allocs) / double(state.iterations()) : 0;
    size_t batches = 0, vertices = 0;
    // Sums what the last Build left behind, so these are the figures of one frame and not totals
    // over the run.
    for (const engine::UiSegment* seg : batcher.segments())
        batches += seg->lists.batches.size(), vertices += seg->lists.vertices.size();
    state.counters["batches"] = double(batches);
    state.counters["vertices"] = double(vertices);
    // Comes after the segments have been read and clears the HUD from the shared runtime.
    engine::Runtime::Reset();
}

}  // namespace

BENCHMARK(BM_HudBatchesBesideCollecting);
BENCHMARK_MAIN();

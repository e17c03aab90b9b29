// One frame of the OpenGL renderer with a HUD of 200 widgets (100 images and 100 labels in two
// masked panels: one rect mask, one stencil mask) over 1,000 mesh renderers, offscreen at
// 640 x 360: the main thread's CPU time of the frame with nothing changed, and with 10 % of
// the widgets recoloured every frame, beside the same scene's frame without the HUD measured
// first in the same run (ratio), and the heap allocations of the measured frames. Without a
// GL context the benchmark is skipped.

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "render_scene.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/light.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "engine/ui_mask.hpp"

namespace {

// The HUD's graphics, in the order they were made.
std::vector<engine::Graphic*> BuildHud() {
    std::vector<engine::Graphic*> out;
    auto* canvas = engine::GameObject::Create("Hud")->AddComponent<engine::Canvas>();
    for (int panel = 0; panel < 2; ++panel) {
        auto* p = benchsupport::Widget(canvas->transform(), {300, 340}, {panel ? 160.0f : -160.0f, 0});
        if (panel) {
            p->AddComponent<engine::Image>()->color = engine::Color{1, 1, 1, 0.2f};
            p->AddComponent<engine::Mask>();
        } else {
            p->AddComponent<engine::RectMask>();
        }
        for (int i = 0; i < 100; ++i) {
            const int column = i % 10, row = i / 10;
            auto* w = benchsupport::Widget(p->transform(), {26, 14}, {float(column) * 30 - 135, float(row) * 34 - 153});
            if (i % 2) {
                auto* t = w->AddComponent<engine::Text>();
                t->text = "Score " + std::to_string(i);
                t->fontSize = 10;
                out.push_back(t);
            } else {
                auto* img = w->AddComponent<engine::Image>();
                img->color = engine::Color{0.2f, 0.6f, 0.9f, 0.8f};
                out.push_back(img);
            }
        }
    }
    return out;
}

void BM_HudOverScene(benchmark::State& state) {
    auto device = benchsupport::OpenOffscreenDevice();
    if (!device) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    benchsupport::BuildBoxScene(1000);
    // The scene alone first.
    constexpr int kBaselineFrames = 30;
    for (int i = 0; i < 3; ++i) device->RenderFrame();
    double sceneTime = 0;
    for (int i = 0; i < kBaselineFrames; ++i) {
        const double t0 = benchsupport::ThreadSeconds();
        device->RenderFrame();
        sceneTime += benchsupport::ThreadSeconds() - t0;
    }
    sceneTime /= kBaselineFrames;
    // Then with the HUD.
    const std::vector<engine::Graphic*> hud = BuildHud();
    engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
    const int percentChanged = int(state.range(0));
    const size_t changed = hud.size() * size_t(percentChanged) / 100;
    int frame = 0;
    auto change = [&] {
        ++frame;
        for (size_t i = 0; i < changed; ++i) {
            engine::Graphic* g = hud[(i * hud.size()) / std::max<size_t>(changed, 1)];
            g->color.r = frame % 2 ? 0.3f : 0.7f;
        }
    };
    for (int i = 0; i < 3; ++i) change(), device->RenderFrame();
    double frameTime = 0;
    long allocs = 0;
    for (auto _ : state) {
        change();
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        const double t0 = benchsupport::ThreadSeconds();
        device->RenderFrame();
        frameTime += benchsupport::ThreadSeconds() - t0;
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
    }
    const double perFrame = state.iterations() ? frameTime / double(state.iterations()) : 0;
    state.counters["ratio_to_scene_alone"] = sceneTime > 0 ? perFrame / sceneTime : 0;
    state.counters["allocs_per_frame"] = state.iterations() ? double(allocs) / double(state.iterations()) : 0;
    state.counters["ui_batches"] = device->stats().uiBatches;
    engine::Runtime::Reset();
    device.reset();
}
BENCHMARK(BM_HudOverScene)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

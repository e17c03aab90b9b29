// One frame of the OpenGL renderer for 1,000 and 5,000 mesh renderers, offscreen at 640 x 360
// (SDL's offscreen driver): the main thread's CPU time of the frame (gathering, culling,
// sorting and submission; llvmpipe rasterises on its own threads), beside a plain loop
// computing the same renderers' world matrices and world bounds in the same run (ratio), and
// the heap allocations of the measured frames. Without a GL context the benchmark is skipped.

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "alloc_counter.hpp"
#include "render_scene.hpp"
#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/light.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"

namespace {

void BM_RenderFrame(benchmark::State& state) {
    auto device = benchsupport::OpenOffscreenDevice();
    if (!device) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const std::vector<engine::MeshRenderer*> renderers = benchsupport::BuildBoxScene(int(state.range(0)));
    device->RenderFrame();  // device copies made
    std::vector<engine::Matrix4x4> matrices(renderers.size());
    std::vector<engine::Bounds> bounds(renderers.size());
    double frameTime = 0, plainTime = 0;
    long allocs = 0;
    for (auto _ : state) {
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        double t0 = benchsupport::ThreadSeconds();
        device->RenderFrame();
        frameTime += benchsupport::ThreadSeconds() - t0;
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        t0 = benchsupport::ThreadSeconds();
        for (size_t i = 0; i < renderers.size(); ++i) {
            matrices[i] = renderers[i]->transform().localToWorldMatrix();
            bounds[i] = renderers[i]->bounds();
        }
        plainTime += benchsupport::ThreadSeconds() - t0;
        benchmark::DoNotOptimize(matrices.data());
        benchmark::DoNotOptimize(bounds.data());
    }
    state.counters["ratio_to_plain_loop"] = plainTime > 0 ? frameTime / plainTime : 0;
    state.counters["allocs_per_frame"] = double(allocs) / double(state.iterations());
    state.counters["draws"] = device->stats().draws;
    engine::Runtime::Reset();
    device.reset();
}
BENCHMARK(BM_RenderFrame)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

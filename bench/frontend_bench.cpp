// The front end's hot paths. Fades: a page-sized canvas (500 graphics, 50 renderers) faded
// in and out, one frame per iteration, beside the same number of plain alpha writes in the same
// run ("ratio": fade frame time over plain writes time), with allocations per steady-state
// frame ("alloc_per_frame"). Windows: a cached window opened and closed 1000 times beside the
// engine's activate/deactivate of the same template ("ratio"), with allocations per open and
// close ("alloc_per_cycle").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "core/identity_type.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/render_data.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "frontend/gui_controller_manager.hpp"
#include "frontend/window_manager.hpp"
#include "menus/windows/common_windows.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using quelmark::frontend::GUIControllerManager;
using quelmark::frontend::WindowManager;

void Fresh() {
    engine::Debug::SetWriteToStderr(false);
    quelmark::PoolingManager::ResetForTests();
    engine::Assets::ResetForTests();
    engine::Runtime::Reset();
}

void BM_PageFadeOverPlainAlphaWrites(benchmark::State& state) {
    Fresh();
    constexpr int kGraphics = 500, kRenderers = 50;
    engine::GameObject* page = engine::GameObject::Create("Page");
    page->AddComponent<engine::Canvas>();
    std::vector<engine::Image*> images;
    std::vector<std::shared_ptr<engine::Material>> materials;
    for (int i = 0; i < kGraphics; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Graphic");
        go->transform().SetParent(&page->transform(), false);
        images.push_back(go->AddComponent<engine::Image>());
    }
    for (int i = 0; i < kRenderers; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Renderer");
        go->transform().SetParent(&page->transform(), false);
        auto* r = go->AddComponent<engine::MeshRenderer>();
        materials.push_back(std::make_shared<engine::Material>());
        r->sharedMaterials = {materials.back()};
    }
    GUIControllerManager* fades = GUIControllerManager::instance();
    // Long curves: the fades stay in their steady state while measured.
    const auto in = engine::AnimationCurve::Linear(0, 0, 1e6f, 1);
    const auto out = engine::AnimationCurve::Linear(0, 1, 1e6f, 0);
    engine::Runtime& rt = engine::Runtime::Get();
    bool fadingIn = true;
    fades->FadeIn(page, nullptr, &in, 1);
    rt.Step(1.0 / 60.0);
    Clock::duration fadeTime{}, plainTime{};
    long allocs = 0, frames = 0;
    constexpr int kFramesPerFade = 64;
    int frameInFade = 0;
    for ([[maybe_unused]] auto _ : state) {
        if (++frameInFade == kFramesPerFade) {
            frameInFade = 0;
            fadingIn = !fadingIn;
            if (fadingIn)
                fades->FadeIn(page, nullptr, &in, 1);
            else
                fades->FadeOut(page, nullptr, &out, 1);
            rt.Step(1.0 / 60.0);  // the fade's first step collects its parts
        }
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        const auto t0 = Clock::now();
        rt.Step(1.0 / 60.0);
        const auto t1 = Clock::now();
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        ++frames;
        float a = float(frames % 100) / 100.0f;
        for (auto* img : images) img->color.a = a;
        for (auto& m : materials) {
            engine::Color c = m->color();
            m->SetColor({c.r, c.g, c.b, a});
        }
        benchmark::ClobberMemory();
        fadeTime += t1 - t0;
        plainTime += Clock::now() - t1;
    }
    state.counters["ratio"] = double(fadeTime.count()) / double(std::max<Clock::rep>(plainTime.count(), 1));
    state.counters["alloc_per_frame"] = frames ? double(allocs) / double(frames) : 0.0;
    Fresh();
}

void BM_CachedWindowOverActivateDeactivate(benchmark::State& state) {
    Fresh();
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    engine::Assets::ReloadManifest();
    quelmark::menus::RegisterCommonWindowTypes();
    engine::GameObject* managerObject = engine::GameObject::Create("WindowManager");
    auto* manager = managerObject->AddComponent<WindowManager>();
    engine::GameObject* canvasObject = engine::GameObject::Create("WindowCanvas");
    canvasObject->transform().SetParent(&managerObject->transform(), false);
    manager->panelToAttachWindow = engine::Ref<engine::Canvas>(canvasObject->AddComponent<engine::Canvas>());
    manager->windows["WaitingWindowEntity"] = quelmark::LoadAuthoredIdentity(
        engine::AssetReference{"identities/windows/WaitingWindowEntity"}, "bench", "WaitingWindowEntity");
    using quelmark::menus::WaitingWindowEntity;
    WaitingWindowEntity* window = WindowManager::SetupWindow<WaitingWindowEntity>(true, true);
    if (!window) {
        state.SkipWithError("no window template at " QM_BENCH_ASSETS_DIR);
        return;
    }
    window->Close(false);
    engine::GameObject& go = window->gameObject();
    constexpr int kCycles = 1000;
    Clock::duration windowTime{}, plainTime{};
    long allocs = 0, plainAllocs = 0, cycles = 0;
    for ([[maybe_unused]] auto _ : state) {
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        const auto t0 = Clock::now();
        for (int i = 0; i < kCycles; ++i) {
            WaitingWindowEntity* w = WindowManager::SetupWindow<WaitingWindowEntity>(true, true);
            w->Show(false);
            w->Close(false);
        }
        const auto t1 = Clock::now();
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        cycles += kCycles;
        const long beforePlain = benchsupport::allocations.load(std::memory_order_relaxed);
        for (int i = 0; i < kCycles; ++i) {
            go.SetActive(true);
            go.SetActive(false);
        }
        plainAllocs += benchsupport::allocations.load(std::memory_order_relaxed) - beforePlain;
        benchmark::ClobberMemory();
        windowTime += t1 - t0;
        plainTime += Clock::now() - t1;
    }
    state.counters["ratio"] = double(windowTime.count()) / double(std::max<Clock::rep>(plainTime.count(), 1));
    state.counters["alloc_per_cycle"] = cycles ? double(allocs) / double(cycles) : 0.0;
    // What the engine's own activate/deactivate of the template allocates, for comparison.
    state.counters["alloc_per_cycle_baseline"] = cycles ? double(plainAllocs) / double(cycles) : 0.0;
    Fresh();
}

}  // namespace

BENCHMARK(BM_PageFadeOverPlainAlphaWrites);
BENCHMARK(BM_CachedWindowOverActivateDeactivate);

BENCHMARK_MAIN();

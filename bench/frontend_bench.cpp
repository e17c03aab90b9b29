// The front end's hot paths. Fades: a page-sized canvas (500 graphics, 50 renderers) faded
// in and out, one frame per iteration, beside the same number of plain alpha writes in the same
// run ("ratio": fade frame time over plain writes time), with allocations per steady-state
// frame ("alloc_per_frame"). Windows: a cached window opened and closed 1000 times beside the
// engine's activate/deactivate of the same template ("ratio"), with allocations per open and
// close ("alloc_per_cycle"). Curve graph: the fall-off graph's mesh of a 400-unit-wide widget
// rebuilt beside filling the same number of plain quads ("ratio"), with allocations per rebuild
// once the buffers have grown ("alloc_per_rebuild"). Page change: the menu container changes to
// a page holding 50 list entries (cover, spawn, Initialize, uncover) beside instantiating the
// same page template and its entries directly ("ratio", frames per change "frames_per_change",
// allocations per change "alloc_per_change").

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
#include "frontend/page_container.hpp"
#include "frontend/window_manager.hpp"
#include "menus/item_displays.hpp"
#include "menus/stats_display.hpp"
#include "menus/windows/common_windows.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using quelmark::frontend::GUIControllerManager;
using quelmark::frontend::WindowManager;

// Drops pooled objects, loaded assets and the runtime's state, so that no benchmark inherits
// objects from the one before. Logging to stderr is switched off so that its writes do not enter
// the timings.
void Fresh() {
    engine::Debug::SetWriteToStderr(false);
    quelmark::PoolingManager::ResetForTests();
    engine::Assets::ResetForTests();
    engine::Runtime::Reset();
}

// Only the single step between t0 and t1 counts as fade time. The library's own time column also
// covers the plain writes and the fade restarts, so the ratio counter is the figure to compare.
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
        // Each renderer gets a material of its own, so there are 50 separate colours to write. The
        // list keeps the same materials at hand for the plain loop.
        r->sharedMaterials = {materials.back()};
    }
    GUIControllerManager* fades = GUIControllerManager::instance();
    // Long curves: the fades stay in their steady state while measured.
    const auto in = engine::AnimationCurve::Linear(0, 0, 1e6f, 1);
    // Both curves are handed over by address, so they are declared outside the loop and outlive
    // every fade started with them.
    const auto out = engine::AnimationCurve::Linear(0, 1, 1e6f, 0);
    engine::Runtime& rt = engine::Runtime::Get();
    bool fadingIn = true;
    fades->FadeIn(page, nullptr, &in, 1);
    // Takes the first fade's collecting step before measuring starts, as the step after each
    // change of direction does inside the loop.
    rt.Step(1.0 / 60.0);
    Clock::duration fadeTime{}, plainTime{};
    long allocs = 0, frames = 0;
    constexpr int kFramesPerFade = 64;
    int frameInFade = 0;
    for ([[maybe_unused]] auto _ : state) {
        // The direction flips on iterations 64, 128, 192 and so on, and the first flip is to a
        // fade out. Starting the new fade and its first step both lie before the counter and the
        // clock are read, so neither reaches alloc_per_frame or the ratio.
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
        // Runs from 0 to 0.99 and wraps: frame 1 writes 0.01, frame 100 writes 0. The plain loop
        // thus stores a different value each frame.
        float a = float(frames % 100) / 100.0f;
        for (auto* img : images) img->color.a = a;
        for (auto& m : materials) {
            // The material's colour is set as a whole, so it is read first to carry red, green and
            // blue over unchanged.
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

// One iteration is 1000 window cycles followed by 1000 bare toggles, so the library's time column
// covers both batches, while the allocation counters are divided down to a single cycle.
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
    // The template is stored under the window class's name before the first SetupWindow call.
    manager->windows["WaitingWindowEntity"] = quelmark::LoadAuthoredIdentity(
        engine::AssetReference{"identities/windows/WaitingWindowEntity"}, "bench", "WaitingWindowEntity");
    using quelmark::menus::WaitingWindowEntity;
    // This first setup happens before measuring, so the cost of making the window is not charged
    // to the loop. A null result ends the benchmark with an error instead of timing nothing. The
    // message is joined by literal concatenation, so the assets macro must expand to a string
    // literal.
    WaitingWindowEntity* window = WindowManager::SetupWindow<WaitingWindowEntity>(true, true);
    if (!window) {
        state.SkipWithError("no window template at " QM_BENCH_ASSETS_DIR);
        return;
    }
    // Leaves the window closed, the state each later cycle also starts from.
    window->Close(false);
    engine::GameObject& go = window->gameObject();
    constexpr int kCycles = 1000;
    Clock::duration windowTime{}, plainTime{};
    long allocs = 0, plainAllocs = 0, cycles = 0;
    for ([[maybe_unused]] auto _ : state) {
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        const auto t0 = Clock::now();
        for (int i = 0; i < kCycles; ++i) {
            // The window is asked for again in each cycle rather than kept from the setup above,
            // so the manager's lookup is part of the measured cost.
            WaitingWindowEntity* w = WindowManager::SetupWindow<WaitingWindowEntity>(true, true);
            w->Show(false);
            w->Close(false);
        }
        const auto t1 = Clock::now();
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        cycles += kCycles;
        const long beforePlain = benchsupport::allocations.load(std::memory_order_relaxed);
        for (int i = 0; i < kCycles; ++i) {
            // Toggles the window's own object, so the baseline has the same hierarchy to switch
            // but none of the manager's or the window's opening and closing logic.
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

// The graph is a plain local with no game object or canvas, and BuildMesh is called on it
// directly, so only the filling of the vertex buffer is timed.
void BM_CurveMeshOverPlainQuads(benchmark::State& state) {
    Fresh();
    quelmark::menus::CurveUIElement graph;
    graph.curve = engine::AnimationCurve::Linear(0, 1, 1, 0);
    const engine::Rect rect{0, 0, 400, 120};
    engine::VertexHelper curveMesh, plainMesh;
    graph.BuildMesh(curveMesh, rect);  // the buffers grow once
    // A quad takes four vertices, so a curve mesh of 1,600 vertices would be matched by 400 plain
    // quads.
    const int quads = curveMesh.currentVertCount() / 4;
    Clock::duration curveTime{}, plainTime{};
    long allocs = 0, rebuilds = 0;
    for ([[maybe_unused]] auto _ : state) {
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        const auto t0 = Clock::now();
        graph.BuildMesh(curveMesh, rect);
        const auto t1 = Clock::now();
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        // The plain mesh has no warm-up: its buffers grow in the first iteration. That growth
        // falls in plainTime but not in allocs, which was closed just before.
        plainMesh.Clear();
        for (int i = 0; i < quads; ++i)
            plainMesh.AddQuad({float(i), 0}, {float(i) + 1, 1}, {255, 255, 255, 255}, {0, 0}, {1, 1});
        benchmark::DoNotOptimize(plainMesh.currentVertCount());
        curveTime += t1 - t0;
        plainTime += Clock::now() - t1;
        ++rebuilds;
    }
    state.counters["ratio"] = double(curveTime.count()) / double(std::max<Clock::rep>(plainTime.count(), 1));
    state.counters["alloc_per_rebuild"] = rebuilds ? double(allocs) / double(rebuilds) : 0.0;
}

// Each iteration drives a full page change through the container by stepping frames, then builds
// and destroys the same page directly. The change's time therefore includes every frame stepped
// while waiting, not only the spawning.
void BM_PageChangeOverDirectInstantiation(benchmark::State& state) {
    Fresh();
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    quelmark::frontend::RegisterPageContainerTypes();
    quelmark::menus::RegisterItemDisplayTypes();
    GUIControllerManager::instance();
    engine::GameObject* area = engine::GameObject::Create("Pages");
    area->AddComponent<engine::RectTransform>();
    engine::GameObject* cover = engine::GameObject::Create("Cover");
    cover->AddComponent<engine::Image>();
    cover->SetActive(false);
    engine::GameObject* host = engine::GameObject::Create("PageContainer");
    // The host is inactive while the component is added and its fields are filled, so that the
    // container only starts up, on the later SetActive(true), with its menu book, page area, cover
    // and curves in place.
    host->SetActive(false);
    auto* c = host->AddComponent<quelmark::frontend::PageContainer>();
    c->destroyable = true;
    c->menuBook = quelmark::frontend::LoadMenuBook("menu/MenuBook");
    c->spawnPageTransform = engine::Ref<engine::RectTransform>(area->GetComponent<engine::RectTransform>());
    c->fadeUIGameObject = engine::Ref<engine::GameObject>(cover);
    c->fadeInCurve = engine::AnimationCurve::Linear(0, 0, 0.05f, 1);
    c->fadeOutCurve = engine::AnimationCurve::Linear(0, 1, 0.05f, 0);
    host->SetActive(true);
    engine::Runtime& rt = engine::Runtime::Get();
    // One second of stepped time lets the container finish its own start-up before the first
    // measured change.
    for (int i = 0; i < 60; ++i) rt.Step(1.0 / 60.0);
    quelmark::frontend::PagePtr pages[2];
    for (const auto& p : c->menuBook->ownedIdentities) {
        if (p->name == "WelcomePage") pages[0] = p;
        if (p->name == "PlayPage") pages[1] = p;
    }
    // Each opened page gets the 50 entries (the shipped templates hold none).
    auto fill = [](engine::Transform& page) {
        for (int i = 0; i < 50; ++i) {
            engine::GameObject* go = engine::GameObject::Create("Entry");
            go->transform().SetParent(&page, false);
            go->AddComponent<quelmark::menus::ItemDisplay>();
        }
    };
    Clock::duration changeTime{}, plainTime{};
    long allocs = 0, changes = 0, frames = 0;
    // Alternates 1, 0, 1, 0, so two successive requests never name the same page.
    int next = 1;
    for ([[maybe_unused]] auto _ : state) {
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        const auto t0 = Clock::now();
        // Taken before the request, so that the wait below can tell this change from the one
        // before it.
        const uint64_t change = c->pageChangeNumber();
        c->SearchMenuPage(pages[next]);
        next = 1 - next;
        int n = 0;
        // Waits until the change number has moved and the area holds exactly one page; the number
        // alone could move while the area is empty or holds two. The cap of 120 frames, two
        // seconds of stepped time, keeps a change that never completes from hanging the benchmark.
        while (n < 120 && (c->pageChangeNumber() == change || area->transform().childCount() != 1)) {
            rt.Step(1.0 / 60.0);
            ++n;
        }
        // Skipped if the wait ran out without a single page in place. The fill lies inside the
        // timed span because the direct build below pays for the same 50 entries.
        if (area->transform().childCount() == 1) fill(*area->transform().GetChild(0));
        // Thirty steps are half a second, enough for the 0.4 s. They count in n as well: a wait of
        // 10 frames is reported as 40 frames per change.
        for (int i = 0; i < 30; ++i, ++n) rt.Step(1.0 / 60.0);  // the 0.4 s and the uncover
        const auto t1 = Clock::now();
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        changeTime += t1 - t0;
        frames += n;
        ++changes;
        // The same page template and entries made directly, then destroyed.
        auto* direct = quelmark::PoolingManager::GetFromPool(pages[next], true, true, std::nullopt, true, nullptr);
        if (direct) {
            fill(direct->transform());
            // Destroyed at once, so that the teardown is charged to the direct side and no
            // leftover is cleaned up during the next change's timed steps.
            engine::DestroyImmediate(&direct->gameObject());
        }
        plainTime += Clock::now() - t1;
    }
    state.counters["ratio"] = double(changeTime.count()) / double(std::max<Clock::rep>(plainTime.count(), 1));
    state.counters["frames_per_change"] = changes ? double(frames) / double(changes) : 0.0;
    state.counters["alloc_per_change"] = changes ? double(allocs) / double(changes) : 0.0;
}

BENCHMARK(BM_PageFadeOverPlainAlphaWrites);
BENCHMARK(BM_CachedWindowOverActivateDeactivate);
BENCHMARK(BM_CurveMeshOverPlainQuads);
// A fixed count replaces the library's search for one, since each iteration steps at least 30
// frames. With the alternation, 20 iterations request each page ten times.
BENCHMARK(BM_PageChangeOverDirectInstantiation)->Iterations(20);

BENCHMARK_MAIN();

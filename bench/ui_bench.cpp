// Interface layout and geometry: a HUD of 200 widgets (20 rows of a horizontal group, each
// with 5 labels and 5 radial fills, under one vertical group) where 10 % of the widgets change
// (texts and fill amounts) every iteration, brought up to date by the canvas update and collected for drawing,
// beside a full rebuild of the same HUD (every layout and every graphic) in the same run;
// the ratio of the two times and the update's heap allocations per iteration are printed.

#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"

#include <chrono>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "engine/ui_draw.hpp"
#include "engine/ui_layout.hpp"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr int kRows = 20;
constexpr int kPerRow = 10;

struct Hud {
    engine::RectTransform* root = nullptr;
    std::vector<engine::Text*> labels;
    std::vector<engine::Graphic*> graphics;
};

engine::RectTransform& Child(engine::Transform& parent, const char* name, engine::Vector2 size) {
    auto* go = engine::GameObject::Create(name);
    go->transform().SetParent(&parent);
    auto& rt = engine::EnsureRectTransform(*go);
    rt.SetSizeDelta(size);
    return rt;
}

Hud BuildHud() {
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    engine::Screen::SetResolution(1920, 1080, false);
    auto* canvas = engine::GameObject::Create("Hud")->AddComponent<engine::Canvas>();
    Hud hud;
    hud.root = &Child(canvas->transform(), "Column", {1800, 1000});
    auto* column = hud.root->gameObject().AddComponent<engine::VerticalLayoutGroup>();
    column->spacing = 4;
    column->childForceExpandHeight = false;
    for (int r = 0; r < kRows; ++r) {
        auto& row = Child(hud.root->transform(), "Row", {1800, 46});
        auto* h = row.gameObject().AddComponent<engine::HorizontalLayoutGroup>();
        h->spacing = 6;
        h->padding = {4, 4, 2, 2};
        h->childForceExpandWidth = false;
        auto* fit = row.gameObject().AddComponent<engine::LayoutElement>();
        fit->preferredHeightValue = 46;
        for (int c = 0; c < kPerRow; ++c) {
            auto& cell = Child(row.transform(), "Cell", {60, 40});
            if (c % 2 == 0) {
                // Counters in cells of a fixed width, as HUDs lay them out.
                cell.gameObject().AddComponent<engine::LayoutElement>()->preferredWidthValue = 120;
                auto* t = cell.gameObject().AddComponent<engine::Text>();
                t->text = "Ammo " + std::to_string(r * kPerRow + c);
                t->fontSize = 18;
                t->wrapping = false;
                hud.labels.push_back(t);
                hud.graphics.push_back(t);
            } else {
                auto* image = cell.gameObject().AddComponent<engine::Image>();
                image->type = engine::ImageType::Filled;
                image->fillMethod = engine::FillMethod::Radial360;
                image->SetFillAmount(0.6f);
                cell.gameObject().AddComponent<engine::LayoutElement>()->preferredWidthValue = 40;
                hud.graphics.push_back(image);
            }
        }
    }
    return hud;
}

void BM_HudChangedTenthBesideFullRebuild(benchmark::State& state) {
    Hud hud = BuildHud();
    std::vector<engine::UIDrawItem> items;
    items.reserve(256);
    // 10 % of the widgets change: 10 counters take one of two texts (swapped every iteration,
    // so their glyphs are cached) and 10 radial fills move, spread over the rows.
    constexpr size_t kChanged = 10;
    std::vector<std::string> texts[2];
    for (size_t i = 0; i < kChanged; ++i) {
        texts[0].push_back("Ammo " + std::to_string(i % 31) + "/90");
        texts[1].push_back("Player " + std::to_string(1000 + i));
    }
    std::vector<engine::Image*> fills;
    for (engine::Graphic* g : hud.graphics)
        if (auto* image = dynamic_cast<engine::Image*>(g)) fills.push_back(image);
    auto change = [&](int k) {
        for (size_t i = 0; i < kChanged; ++i) {
            hud.labels[i * 10]->text = texts[k][i];
            fills[i * 10 + 3]->SetFillAmount(k ? 0.3f : 0.8f);
        }
    };
    for (int k = 0; k < 2; ++k) {
        change(k);
        engine::CollectInterfaceGeometry(items);
    }
    double partTime = 0, fullTime = 0;
    long allocs = 0, roots = 0;
    int flip = 0;
    for (auto _ : state) {
        (void)_;
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        const int rebuildsBefore = engine::LayoutRebuilder::rebuildCount();
        auto t0 = Clock::now();
        change(flip);
        engine::CollectInterfaceGeometry(items);
        partTime += Seconds(t0);
        roots += engine::LayoutRebuilder::rebuildCount() - rebuildsBefore;
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(items.data());

        t0 = Clock::now();
        change(flip);
        for (engine::Graphic* g : hud.graphics) g->SetVerticesDirty();
        // Every text laid out again (a line spacing it keeps for the next update).
        for (engine::Text* t : hud.labels) t->lineSpacing = flip ? 1.0f : 1.001f;
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*hud.root);
        engine::CollectInterfaceGeometry(items);
        fullTime += Seconds(t0);
        benchmark::DoNotOptimize(items.data());
        flip ^= 1;
    }
    state.counters["ratio_to_full_rebuild"] = fullTime > 0 ? partTime / fullTime : 0;
    state.counters["allocs_per_iteration"] = state.iterations() ? double(allocs) / double(state.iterations()) : 0;
    state.counters["drawn"] = double(items.size());
    state.counters["layout_roots_per_iteration"] = state.iterations() ? double(roots) / double(state.iterations()) : 0;
    engine::Runtime::Reset();
}

}  // namespace

BENCHMARK(BM_HudChangedTenthBesideFullRebuild);
BENCHMARK_MAIN();

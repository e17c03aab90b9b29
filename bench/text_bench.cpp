// Text: laying out the 200 short labels of a HUD after each changed its text, beside summing
// the same strings' advances straight from FreeType in the same run (the ratio); and filling a
// fresh glyph atlas with 500 glyphs. Counts the heap allocations of the relayout.

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <chrono>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/assets.hpp"
#include "engine/font.hpp"
#include "engine/log.hpp"
#include "engine/text.hpp"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr int kLabels = 200;

std::string AssetsRoot() { return QM_BENCH_ASSETS_DIR; }

// Both sides handle the same text set in an iteration, so the ratio compares like with like.
void BM_HudLabelsRelayout(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(false);
    engine::Assets::SetRoot(AssetsRoot());
    auto font = engine::Font::Default();
    if (!font) {
        state.SkipWithError("default font missing");
        return;
    }
    // Two texts per label, swapped every iteration, as counters and names change.
    std::vector<std::string> texts[2];
    // Label 45 alternates between "Ammo 14/90" and "Player 1045".
    for (int i = 0; i < kLabels; ++i) {
        texts[0].push_back("Ammo " + std::to_string(i % 31) + "/90");
        texts[1].push_back("Player " + std::to_string(1000 + i));
    }
    // One layout per label, kept across iterations so that it can reuse its storage.
    std::vector<engine::TextLayout> layouts(kLabels);
    engine::TextSettings s;
    s.font = font, s.fontSize = 18, s.rect = engine::Rect{0, 0, 160, 24};
    // Lays out both sets once before anything is counted. Set 1 comes last and the loop starts
    // with set 0, so even the first measured update is a real change of text.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < kLabels; ++i) layouts[static_cast<size_t>(i)].Update(texts[k][static_cast<size_t>(i)], s, engine::Color::white());

    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, (AssetsRoot() + "/fonts/DejaVuSans.ttf").c_str(), 0, &face);
    // The same 18 as s.fontSize. A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, 18);
    std::vector<std::vector<uint32_t>> decoded[2];
    for (int k = 0; k < 2; ++k)
        for (auto& t : texts[k]) {
            // Decoded ahead, so the plain side times the advance lookups and not the UTF-8 work.
            std::vector<uint32_t> cps;
            engine::DecodeUtf8(t, cps);
            decoded[k].push_back(cps);
        }

    double layoutTime = 0, plainTime = 0;
    long allocs = 0;
    int flip = 0;
    for (auto _ : state) {
        const auto& set = texts[flip];
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        auto t0 = Clock::now();
        for (int i = 0; i < kLabels; ++i) layouts[static_cast<size_t>(i)].Update(set[static_cast<size_t>(i)], s, engine::Color::white());
        layoutTime += Seconds(t0);
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        t0 = Clock::now();
        FT_Fixed sum = 0;
        for (const auto& cps : decoded[flip])
            for (uint32_t c : cps) {
                FT_Fixed a = 0;
                // Two steps per character: code point to glyph index, then that glyph's unhinted
                // advance. There is no kerning or line breaking, which makes this a floor for the
                // layout's cost.
                FT_Get_Advance(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING, &a);
                sum += a;
            }
        plainTime += Seconds(t0);
        // Keeps the sum in use, as the compiler could otherwise drop it.
        benchmark::DoNotOptimize(sum);
        // Swaps 0 and 1, so no label gets the text it already has.
        flip ^= 1;
    }
    state.counters["ratio_to_freetype_advances"] = plainTime > 0 ? layoutTime / plainTime : 0;
    state.counters["allocs_per_iteration"] = state.iterations() ? double(allocs) / double(state.iterations()) : 0;
    // The face goes first, because closing the library also frees its faces and would leave this
    // one dangling.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// Loads a new font in each iteration, so the atlas starts empty. Loading and freeing it are both
// done with the timer paused, which leaves the 500 glyph requests in the time.
void BM_FillAtlas500Glyphs(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(false);
    const std::string path = AssetsRoot() + "/fonts/DejaVuSans.ttf";
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        auto font = engine::Font::FromFiles(path, "", {}, error);
        state.ResumeTiming();
        // Glyph indices, not characters. Index 0, the missing-glyph shape, is skipped, and no
        // index repeats, so no request can be served by an earlier one of the same loop.
        for (uint32_t g = 1; g <= 500; ++g) benchmark::DoNotOptimize(font->Glyph(0, 32, g, false, false).w);
        state.PauseTiming();
        font.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_HudLabelsRelayout);
BENCHMARK(BM_FillAtlas500Glyphs)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

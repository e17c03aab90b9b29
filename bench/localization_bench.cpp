// The word table: a build from a 10,000-line English file and its translation beside splitting
// the same two texts into lines (the ratio); 200 lookups a frame (the visible texts of a page)
// beside as many plain hash-map finds, with the heap allocations per frame; and the layout
// of a 200-character Arabic paragraph beside a Latin one of the same length.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/assets.hpp"
#include "engine/font.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/text.hpp"
#include "frontend/localization_manager.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// Gives the time since t0 as fractional seconds, so short spans can be summed without rounding to
// whole units.
double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}
using quelmark::frontend::LocalizationManager;

// Builds n numbered lines with a newline between them but none at the end: "a" and 3 give "a 0",
// "a 1" and "a 2", with no empty fourth line. The number makes every line distinct.
std::string Lines(const char* word, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += '\n';
        s += word;
        s += ' ';
        s += std::to_string(i);
    }
    return s;
}

void BM_BuildTenThousandLines(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(false);
    // Both texts have the same line count and numbering, so line i of one is the translation of
    // line i of the other.
    const std::string english = Lines("Connecting to the lobby", 10000);
    const std::string russian = Lines("Подключение к лобби", 10000);
    double build = 0, split = 0;
    while (state.KeepRunning()) {
        auto t0 = Clock::now();
        auto table = LocalizationManager::BuildWordTable(english, russian, 1);
        build += Seconds(t0);
        // Using the size keeps the compiler from dropping the work. It happens after the time is
        // taken, and the table and the split lines are freed at the end of the iteration, outside
        // both sums.
        benchmark::DoNotOptimize(table.size());
        t0 = Clock::now();
        auto a = quelmark::frontend::SplitWordLines(english);
        auto b = quelmark::frontend::SplitWordLines(russian);
        split += Seconds(t0);
        benchmark::DoNotOptimize(a.size() + b.size());
    }
    state.counters["ratio_to_splitting"] = split > 0 ? build / split : 0;
}

void BM_PageLookupsPerFrame(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(false);
    engine::Assets::ResetForTests();
    engine::Runtime::Reset();
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    quelmark::frontend::RegisterLocalizationTypes();
    auto* manager = engine::GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
    // The language is chosen before InitializeLanguage. The eight frames after it give the build
    // time to finish, and buildsFinished shows whether it did.
    manager->SetLocalizedLanguage(engine::SystemLanguage::Russian);
    LocalizationManager::InitializeLanguage();
    engine::Runtime::Get().RunFrames(8, 1.0 / 60.0);
    if (manager->buildsFinished() == 0) {
        state.SkipWithError("the word files did not load");
        return;
    }
    // The keys of a page: every translated key, repeated to 200.
    std::vector<int32_t> keys;
    // Keys without a translation are left out, because the copy into the plain map below
    // dereferences translatedWord.
    for (const auto& [key, word] : manager->localizationCache->wordCache)
        if (word.translatedWord) keys.push_back(key);
    while (keys.size() < 200) keys.insert(keys.end(), keys.begin(), keys.end());
    keys.resize(200);
    std::unordered_map<int32_t, std::string> plain;
    // Repeated keys collapse here, so the map may hold fewer than 200 entries, yet the timed loop
    // still makes 200 finds.
    for (int32_t k : keys) plain[k] = *manager->localizationCache->wordCache.at(k).translatedWord;
    std::vector<std::string> texts(keys.size());
    // This first pass gives each string the capacity for its text. The timed loop writes the same
    // key into the same slot, so growth of the strings does not show up as allocations.
    for (size_t i = 0; i < keys.size(); ++i) LocalizationManager::QuickFetchInto(keys[i], texts[i]);

    double fetch = 0, find = 0;
    long allocs = 0;
    while (state.KeepRunning()) {
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        auto t0 = Clock::now();
        for (size_t i = 0; i < keys.size(); ++i) LocalizationManager::QuickFetchInto(keys[i], texts[i]);
        fetch += Seconds(t0);
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        t0 = Clock::now();
        size_t sum = 0;
        // Every key was inserted above, so find cannot return end. Summing the sizes makes each
        // find reach its entry.
        for (int32_t k : keys) sum += plain.find(k)->second.size();
        find += Seconds(t0);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ratio_to_hash_finds"] = find > 0 ? fetch / find : 0;
    state.counters["allocs_per_frame"] = state.iterations() ? double(allocs) / double(state.iterations()) : 0;
    engine::DestroyImmediate(&manager->gameObject());
}

void BM_ArabicParagraphLayout(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(false);
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    auto font = engine::Font::Default();
    if (!font) {
        state.SkipWithError("default font missing");
        return;
    }
    // Length is counted in code points for Arabic, whose letters take two bytes each in UTF-8. The
    // Latin text is plain ASCII, where bytes and characters agree: eight copies of its
    // 27-character phrase make 216, cut to 200.
    std::string arabic, latin;
    std::vector<uint32_t> cps;
    while (engine::DecodeUtf8(arabic, cps), cps.size() < 200) arabic += "الكلمة الأولى ثم الثانية ";
    while (latin.size() < 200) latin += "the first word then second ";
    arabic = std::string(engine::Utf8Prefix(arabic, 200));
    latin.resize(200);
    engine::TextSettings s;
    s.font = font, s.fontSize = 20, s.rect = engine::Rect{0, 0, 400, 400};
    // Each text keeps its own layout for the whole run, so after the first iteration a rebuild
    // always follows one of the same text. Settings and box are shared, which leaves the text as
    // the only difference.
    engine::TextLayout a, l;
    double arabicTime = 0, latinTime = 0;
    while (state.KeepRunning()) {
        auto t0 = Clock::now();
        a.Rebuild(arabic, s, engine::Color::white());
        arabicTime += Seconds(t0);
        t0 = Clock::now();
        l.Rebuild(latin, s, engine::Color::white());
        latinTime += Seconds(t0);
    }
    state.counters["ratio_to_latin"] = latinTime > 0 ? arabicTime / latinTime : 0;
}

}  // namespace

BENCHMARK(BM_BuildTenThousandLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageLookupsPerFrame);
BENCHMARK(BM_ArabicParagraphLayout);
BENCHMARK_MAIN();

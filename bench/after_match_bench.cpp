// The after-match progression page's frame while its level bar ticks and its mission rows
// spawn one after another, beside the frame of the same page once idle, in the same run
// ("ratio": busy frame time over idle frame time), with allocations per busy frame
// ("alloc_per_frame", and "alloc_per_frame_between_spawns" over the frames that spawned no row).
// The rows come from a warmed pool: taking one instantiates nothing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "alloc_counter.hpp"
#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/scene_file.hpp"
#include "frontend/page_container.hpp"
#include "match/match_types.hpp"
#include "menus/after_match.hpp"
#include "net/session/stormvale_network.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace quelmark;

constexpr int kMissions = 400;

MatchResultPtr Result(float gainedXP, bool withMissions) {
    auto r = std::make_shared<MatchResult>();
    auto& lp = r->progression.levelProgress;
    lp.currentXP = 1200;
    lp.gainedXP = gainedXP;
    for (int32_t level = 2; level <= 60; ++level) {
        auto info = std::make_shared<LevelInfo>();
        info->level = level;
        info->minXP = (level - 1) * 1000;
        lp.levelInfos.push_back(info);
    }
    if (withMissions)
        for (int i = 0; i < kMissions; ++i) {
            auto m = std::make_shared<MissionProgress>();
            m->missionID = "M" + std::to_string(i);
            m->currentProgress = static_cast<float>(i % 10);
            r->progression.missionProgresses.push_back(m);
        }
    return r;
}

menus::ProgressionAfterMatchPageSummary* OpenPage(const IdentityPtr& pageId) {
    auto* page = PoolingManager::GetFromPool<menus::ProgressionAfterMatchPageSummary>(pageId, true, false, false, nullptr);
    if (!page) return nullptr;
    page->Initialize();
    page->InitializeMissionList();
    return page;
}

void BM_ProgressionPageTickingAndSpawningOverIdle(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(false);
    PoolingManager::ResetForTests();
    engine::Assets::ResetForTests();
    engine::Runtime::Reset();
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    engine::scene_file::Install();
    frontend::RegisterPageContainerTypes();
    match::RegisterMatchTypes();
    menus::RegisterAfterMatchTypes();
    engine::Runtime& rt = engine::Runtime::Get();

    auto db = std::make_shared<backend::ItemDatabase>();
    backend::PlayerLevelProfile profile;
    for (int32_t level = 1; level <= 61; ++level) {
        backend::PlayerLevelStage stage;
        stage.level = level;
        stage.minXP = (level - 1) * 1000;
        profile.levels.push_back(stage);
    }
    db->levelProfile = profile;
    for (int i = 0; i < kMissions; ++i) {
        backend::PlayerMissionObject m;
        m.missionGUID = "M" + std::to_string(i);
        m.missionName = "Mission";
        m.missionProgressMax = 10;
        db->playerMissionsListCache.push_back(m);
    }
    backend::ItemDatabaseManager::instance()->SetDatabase(db);
    StormvaleNetwork* net = StormvaleNetwork::instance();
    const IdentityPtr pageId =
        LoadAuthoredIdentity(engine::AssetReference{"identities/pages/AfterMatchProgressionPage"}, "bench", "page");
    const IdentityPtr rowId = LoadAuthoredIdentity(engine::AssetReference{"identities/menu/MissionEntity"}, "bench", "row");
    if (!net || !pageId || !rowId) {
        state.SkipWithError("the page or its rows did not load");
        return;
    }
    // Warm the row pool: as many rows as the page will ask for, made and put back (a pooled
    // entity is free again once inactive; DestroyPooledObject would destroy it).
    std::vector<Entity*> warm;
    for (int i = 0; i < kMissions; ++i) warm.push_back(PoolingManager::GetFromPool<Entity>(rowId, true, false, false, nullptr));
    for (Entity* e : warm)
        if (e) e->gameObject().SetActive(false);
    rt.Step(1.0 / 60.0);

    // Busy: a bar with far more XP than the run ticks, and a row every 0.1 s.
    net->lastMatchResult = Result(1.0e7f, true);
    menus::ProgressionAfterMatchPageSummary* busy = OpenPage(pageId);
    if (!busy) {
        state.SkipWithError("the page did not open");
        return;
    }
    for (int i = 0; i < 30; ++i) rt.Step(1.0 / 60.0);
    Clock::duration busyTime{};
    long allocs = 0, frames = 0, quietAllocs = 0, quietFrames = 0;
    for ([[maybe_unused]] auto _ : state) {
        const size_t rows = busy->missionRows().size();
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        const auto t0 = Clock::now();
        rt.Step(1.0 / 60.0);
        busyTime += Clock::now() - t0;
        const long made = benchsupport::allocations.load(std::memory_order_relaxed) - before;
        allocs += made;
        ++frames;
        if (busy->missionRows().size() == rows) {
            // A frame that ticked the bar and moved the rows but spawned none.
            quietAllocs += made;
            ++quietFrames;
        }
    }
    const bool stillBusy = busy->levelProgressionSlider && busy->levelProgressionSlider->ticking() && !busy->missionsDone();
    engine::Destroy(&busy->gameObject());
    rt.Step(1.0 / 60.0);

    // Idle: the same page with nothing left to tick or spawn.
    net->lastMatchResult = Result(0, false);
    menus::ProgressionAfterMatchPageSummary* idle = OpenPage(pageId);
    for (int i = 0; i < 30; ++i) rt.Step(1.0 / 60.0);
    Clock::duration idleTime{};
    for (long i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        rt.Step(1.0 / 60.0);
        idleTime += Clock::now() - t0;
    }
    state.counters["ratio"] = double(busyTime.count()) / double(std::max<Clock::rep>(idleTime.count(), 1));
    state.counters["alloc_per_frame"] = frames ? double(allocs) / double(frames) : 0.0;
    state.counters["alloc_per_frame_between_spawns"] = quietFrames ? double(quietAllocs) / double(quietFrames) : 0.0;
    state.counters["busy_throughout"] = stillBusy ? 1 : 0;
    if (idle) engine::Destroy(&idle->gameObject());
    rt.Step(1.0 / 60.0);
}

BENCHMARK(BM_ProgressionPageTickingAndSpawningOverIdle)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();

// The social page's friends window rebuilt from a 200-friend list (the old rows destroyed,
// 200 rows taken from the pool and set up with their dots and buttons) beside taking 200 plain
// rows of the same template from the pool and returning them, in the same run ("ratio":
// rebuild time over the plain spawns' time), with allocations per rebuild ("alloc_per_rebuild").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "frontend/page_container.hpp"
#include "frontend/window_manager.hpp"
#include "menus/social.hpp"
#include "menus/social_page.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace quelmark;

void BM_SocialFriendsRebuildOverPlainRows(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(false);
    PoolingManager::ResetForTests();
    engine::Assets::ResetForTests();
    engine::Runtime::Reset();
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    frontend::RegisterWindowManagerTypes();
    frontend::RegisterPageContainerTypes();
    menus::RegisterSocialTypes();
    menus::RegisterSocialPageTypes();
    engine::Runtime& rt = engine::Runtime::Get();

    IdentityPtr windowId = LoadAuthoredIdentity(engine::AssetReference{"identities/social/SocialFriendsWindow"},
                                                "SocialBench", "window");
    auto* window = windowId ? PoolingManager::GetFromPool<menus::SocialFriendsWindow>(windowId) : nullptr;
    if (!window || !window->friendProfileIdentity) {
        state.SkipWithError("the friends window did not load");
        return;
    }
    std::vector<SvlFriendInfoPtr> friends;
    for (int i = 0; i < 200; ++i) {
        auto f = std::make_shared<SvlFriendInfo>();
        f->id = "F-" + std::to_string(i);
        f->username = "Friend " + std::to_string(i);
        f->status = static_cast<FriendStatus>(i % 3);
        friends.push_back(f);
    }
    for (int i = 0; i < 3; ++i) {
        window->ShowFriends(friends);
        rt.Step(1.0 / 60.0);
    }

    Clock::duration rebuildTime{}, plainTime{};
    long allocs = 0, rebuilds = 0;
    engine::Transform* list = &window->listTransform->gameObject().transform();
    std::vector<Entity*> made;
    made.reserve(friends.size());
    for ([[maybe_unused]] auto _ : state) {
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        const auto t0 = Clock::now();
        window->ShowFriends(friends);
        rt.Step(1.0 / 60.0);
        const auto t1 = Clock::now();
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        rebuildTime += t1 - t0;
        ++rebuilds;

        // The same number of rows from the pool, plain, given back.
        made.clear();
        for (size_t i = 0; i < friends.size(); ++i)
            made.push_back(PoolingManager::GetFromPool<Entity>(window->friendProfileIdentity, list));
        for (Entity* e : made)
            if (e) PoolingManager::DestroyPooledObject(e);
        rt.Step(1.0 / 60.0);
        plainTime += Clock::now() - t1;
    }
    state.counters["ratio"] = double(rebuildTime.count()) / double(std::max<Clock::rep>(plainTime.count(), 1));
    state.counters["alloc_per_rebuild"] = rebuilds ? double(allocs) / double(rebuilds) : 0.0;
    window->ClearFriendRequestList();
}

BENCHMARK(BM_SocialFriendsRebuildOverPlainRows)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();

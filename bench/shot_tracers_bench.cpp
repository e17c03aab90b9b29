// The visible side of one of the local player's shots: its tracer taken from the ring of five
// and drawn from the operator's muzzle toward its last hit, timed in turns against the bare
// line update it comes down to (the same two points written into one line renderer), so the
// `ratio` does not move with the machine's load. `allocs_per_tracer` must stay 0 once the ring
// is built; `allocs_per_splatter` counts a blood splatter (its routine, its delayed ray and the
// next decal of the ring) beyond the empty frames it waits through.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>

#include "alloc_counter.hpp"
#include "loopback_network.hpp"
#include "core/pooling.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/player_entity.hpp"
#include "player/player_types.hpp"
#include "weapons/projectile_simulation.hpp"
#include "weapons/weapon_controller.hpp"

using namespace quelmark;
using engine::Vector3;

namespace {

struct World {
    weapons::SimulationHandler* sim = nullptr;
    NetworkView* shooter = nullptr;
    engine::LineRenderer* plain = nullptr;
};

// The local player's match, its operator with a muzzle, a wall at x = 10 and the simulation
// with its rings built.
std::unique_ptr<World> Build() {
    engine::Debug::SetWriteToStderr(false);
    engine::Runtime::Reset();
    PoolingManager::ResetForTests();
    auto w = std::make_unique<World>();
    const benchsupport::LoopbackNetwork loopback = benchsupport::StartLoopbackNetwork();
    player::RegisterPlayerTypes();
    auto match = std::make_shared<Match>();
    match->matchID = "bench";
    match->players.push_back(std::make_shared<MatchPlayer>("me", "me", false));
    loopback.net->SetCurrentMatch(match);

    auto* wall = engine::GameObject::Create("wall");
    wall->transform().SetPosition({10, 0, 0});
    wall->AddComponent<engine::BoxCollider>()->SetSize({0.2f, 4, 4});
    engine::Physics::SyncTransforms();

    auto* op = engine::GameObject::Create("operator");
    auto* holder = op->AddComponent<weapons::WeaponController>();
    auto* entity = op->AddComponent<player::PlayerEntity>();
    entity->weaponController = holder;
    auto* muzzle = engine::GameObject::Create("muzzle");
    muzzle->transform().SetPosition({0, 1, 0});
    holder->SetWeaponTracerExitPos(&muzzle->transform());
    match->players[0]->currentOperator = entity;

    auto* go = engine::GameObject::Create("shooter");
    w->shooter = go->AddComponent<NetworkView>();
    w->shooter->playerID = "me";
    w->shooter->objectID = Guid::NewGuid();
    w->shooter->SetPlayerValues(match->players[0], w->shooter->objectID, std::make_shared<NetworkHashtable>(), nullptr);
    w->plain = engine::GameObject::Create("plain line")->AddComponent<engine::LineRenderer>();
    w->sim = weapons::SimulationHandler::Current();
    engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
    return w;
}

weapons::ProjectileBody Body() {
    weapons::ProjectileBody b;
    b.projectileFrom = {1, 0, 0};
    b.projectileSpeed = 50;
    b.weaponID = "rifle";
    return b;
}

void BM_TracerOverLineUpdate(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto w = Build();
    const weapons::ProjectileBody body = Body();
    const Vector3 hit{9.9f, 0, 0};
    const Vector3 normal{-1, 0, 0};
    for (int i = 0; i < 10; ++i) w->sim->DrawTracer(w->shooter, body, hit, normal, false);  // every slot drawn once
    Clock::duration tracers{}, plain{};
    long allocs = 0, count = 0;
    while (state.KeepRunning()) {
        const long a0 = benchsupport::allocations.load();
        const auto t0 = Clock::now();
        w->sim->DrawTracer(w->shooter, body, hit, normal, false);
        const auto t1 = Clock::now();
        allocs += benchsupport::allocations.load() - a0;
        const std::array<Vector3, 2> points{Vector3{0, 1, 0}, hit};
        w->plain->SetPositions(points.data(), points.size());
        plain += Clock::now() - t1;
        tracers += t1 - t0;
        ++count;
    }
    state.counters["ratio"] = double(tracers.count()) / double(std::max<Clock::rep>(plain.count(), 1));
    state.counters["allocs_per_tracer"] = double(allocs) / double(std::max<long>(count, 1));
    state.SetItemsProcessed(count);
}
BENCHMARK(BM_TracerOverLineUpdate);

void BM_SplatterOverEmptyFrames(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kFrames = 16;  // a quarter second and one frame at 60 per second
    auto w = Build();
    for (int i = 0; i < 12; ++i) {  // every decal slot placed once
        w->sim->BloodSplatterEffect({5, 0, 0}, {1, 0, 0});
        engine::Runtime::Get().RunFrames(kFrames, 1.0 / 60.0);
    }
    Clock::duration splatters{}, empty{};
    long allocs = 0, count = 0;
    while (state.KeepRunning()) {
        const long a0 = benchsupport::allocations.load();
        const auto t0 = Clock::now();
        w->sim->BloodSplatterEffect({5, 0, 0}, {1, 0, 0});
        engine::Runtime::Get().RunFrames(kFrames, 1.0 / 60.0);
        const auto t1 = Clock::now();
        const long a1 = benchsupport::allocations.load();
        engine::Runtime::Get().RunFrames(kFrames, 1.0 / 60.0);
        const auto t2 = Clock::now();
        allocs += (a1 - a0) - (benchsupport::allocations.load() - a1);
        splatters += t1 - t0;
        empty += t2 - t1;
        ++count;
    }
    const double work = double(std::max<Clock::rep>((splatters - empty).count(), 0));
    state.counters["us_per_splatter"] = work / 1000.0 / double(std::max<long>(count, 1));
    state.counters["ratio"] = double(splatters.count()) / double(std::max<Clock::rep>(empty.count(), 1));
    state.counters["allocs_per_splatter"] = double(allocs) / double(std::max<long>(count, 1));
    state.SetItemsProcessed(count);
}
BENCHMARK(BM_SplatterOverEmptyFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// One bullet's full ballistics on the shooter's client: through three penetrable walls
// (layer 16) into a solid wall (four casts, one HitObjects message of four requests), and into
// open space (128 casts over three frames, nothing sent), each through to the frame that ends
// its routine. Timed in turns within one benchmark against the same number of empty frames
// (subtracted) and against the same number of plain engine line casts of the same length (50)
// on the same range, so the `ratio` (the simulation's cost over the bare physics ray budget) does
// not move with the machine's load. `allocs_per_shot` counts the heap allocations beyond those
// of the empty frames once the shot slots are warm: 0 in open space; with hits, the engine's
// casts that hit (`raw_casts_allocs`, the same in the baseline), the network's request records
// and the message.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "loopback_network.hpp"
#include "core/pooling.hpp"
#include "core/services/ballistics_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/runtime.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "weapons/projectile_simulation.hpp"

using namespace quelmark;
using engine::Vector3;

namespace {

constexpr float kSpeed = 50;
constexpr int kPenetrableLayer = 16;

// The game mode's impact face, counting.
class CountingImpacts : public IBulletImpactSpawner {
public:
    long impacts = 0;
    void SpawnBulletImpact(TypeOfHit, Vector3, Vector3, ImpactMaterial, bool) override { ++impacts; }
};

void Wall(float x, int layer) {
    auto* go = engine::GameObject::Create("wall");
    go->SetLayer(layer);
    go->transform().SetPosition({x, 0, 0});
    go->AddComponent<engine::BoxCollider>()->SetSize({0.2f, 4, 4});
}

struct World {
    weapons::SimulationHandler* sim = nullptr;
    NetworkView* shooter = nullptr;
    benchsupport::HitCountingServer* server = nullptr;
    CountingImpacts impacts;
    engine::ServiceToken impactToken;
};

// The network manager with the local player's match and its view, the range (walls at x = 10,
// 20, 30 on layer 16, a solid one at 40, nothing along -x) and the scene's simulation.
std::unique_ptr<World> Build() {
    engine::Debug::SetWriteToStderr(false);
    engine::Runtime::Reset();
    PoolingManager::ResetForTests();
    auto w = std::make_unique<World>();
    const benchsupport::LoopbackNetwork loopback = benchsupport::StartLoopbackNetwork();
    StormvaleNetwork* net = loopback.net;
    w->server = loopback.server;
    auto match = std::make_shared<Match>();
    match->matchID = "bench";
    match->players.push_back(std::make_shared<MatchPlayer>("me", "me", false));
    net->SetCurrentMatch(match);

    for (int i = 1; i <= 3; ++i) Wall(10.0f * float(i), kPenetrableLayer);
    Wall(40, 0);
    engine::Physics::SyncTransforms();

    auto* go = engine::GameObject::Create("shooter");
    w->shooter = go->AddComponent<NetworkView>();
    w->shooter->playerID = "me";
    w->shooter->objectID = Guid::NewGuid();
    w->impactToken = engine::RegisterService<IBulletImpactSpawner>(static_cast<IBulletImpactSpawner*>(&w->impacts));
    w->sim = weapons::SimulationHandler::Current();
    engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
    return w;
}

weapons::ProjectileBody Body(Vector3 direction) {
    weapons::ProjectileBody b;
    b.projectileFrom = direction;
    b.projectileStart = {0, 0, 0};
    b.maxPenetrationSteps = 3;
    b.projectileSpeed = kSpeed;
    b.weaponID = "rifle";
    return b;
}

// Fires one shot and steps frames until its routine has ended; the frames it took.
int Shoot(World& w, const weapons::ProjectileBody& body) {
    w.sim->Execute(w.shooter, body, false, false, 0.1f);
    int frames = 0;
    while (w.sim->shotsInFlight() > 0 && frames < 10) {
        engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
        ++frames;
    }
    return frames;
}

void RunOverLineCasts(benchmark::State& state, Vector3 direction, int casts) {
    using Clock = std::chrono::steady_clock;
    auto w = Build();
    const weapons::ProjectileBody body = Body(direction);
    for (int i = 0; i < 3; ++i) Shoot(*w, body);  // warm the slots and the request list
    // The baseline's casts: the same count, the same length, from the same places.
    std::vector<std::pair<Vector3, Vector3>> segments;
    {
        Vector3 from{0, 0, 0};
        for (int i = 0; i < casts; ++i) {
            engine::RaycastHit hit;
            const Vector3 to = from + direction * kSpeed;
            segments.push_back({from, to});
            from = engine::Physics::Linecast(from, to, hit) ? hit.point + direction * (kSpeed * 0.1f) : to;
        }
    }
    Clock::duration shooting{}, empty{}, raw{};
    long allocs = 0, rawAllocs = 0, frameAllocs = 0, frameCount = 0, shots = 0, hits = 0;
    const long messages0 = w->server->messages;
    while (state.KeepRunning()) {
        const long a0 = benchsupport::allocations.load();
        const auto t0 = Clock::now();
        const int frames = Shoot(*w, body);
        const auto t1 = Clock::now();
        const long a1 = benchsupport::allocations.load();
        engine::Runtime::Get().RunFrames(frames, 1.0 / 60.0);
        const auto t2 = Clock::now();
        const long a2 = benchsupport::allocations.load();
        allocs += (a1 - a0) - (a2 - a1);
        frameAllocs += a2 - a1;
        frameCount += frames;
        const long r0 = benchsupport::allocations.load();
        for (const auto& [from, to] : segments) {
            engine::RaycastHit hit;
            hits += engine::Physics::Linecast(from, to, hit, engine::Physics::AllLayers,
                                              engine::QueryTriggerInteraction::Ignore);
        }
        raw += Clock::now() - t2;
        rawAllocs += benchsupport::allocations.load() - r0;
        shooting += t1 - t0;
        empty += t2 - t1;
        ++shots;
    }
    benchmark::DoNotOptimize(hits);
    const double work = double(std::max<Clock::rep>((shooting - empty).count(), 0));
    state.counters["us_per_shot"] = work / 1000.0 / double(std::max<long>(shots, 1));
    state.counters["raw_casts_us"] = double(raw.count()) / 1000.0 / double(std::max<long>(shots, 1));
    state.counters["ratio"] = work / double(std::max<Clock::rep>(raw.count(), 1));
    state.counters["casts_per_shot"] = casts;
    state.counters["messages_per_shot"] =
        double(w->server->messages - messages0) / double(std::max<long>(shots, 1));
    state.counters["allocs_per_shot"] = double(allocs) / double(std::max<long>(shots, 1));
    state.counters["raw_casts_allocs"] = double(rawAllocs) / double(std::max<long>(shots, 1));
    state.counters["frame_allocs"] = double(frameAllocs) / double(std::max<long>(frameCount, 1));
    state.SetItemsProcessed(shots);
}

void BM_ShotThroughThreeWallsOverLineCasts(benchmark::State& state) { RunOverLineCasts(state, {1, 0, 0}, 4); }
BENCHMARK(BM_ShotThroughThreeWallsOverLineCasts)->Unit(benchmark::kMicrosecond);

void BM_ShotIntoOpenSpaceOverLineCasts(benchmark::State& state) { RunOverLineCasts(state, {-1, 0, 0}, 128); }
BENCHMARK(BM_ShotIntoOpenSpaceOverLineCasts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Debris bursts: a 500-position explosion and 10 simultaneous small bursts through the debris
// manager, run until every piece is placed, beside placing the same number of pooled objects
// 10 a frame without debris logic, in the same run; the allocations of a burst are counted
// (only the burst's own position and piece lists and its routine may allocate). Every round
// starts from a full pool: the pieces of the round before are handed back and their bursts
// end, in both worlds, so that neither carries thousands of waiting hand-backs or bodies
// piled up from earlier rounds into the next.

#include <benchmark/benchmark.h>

#include "measure_loop.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/services/debris_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/prefab.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "presentation/effects/debris_manager.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::presentation;

constexpr double kDt = 1.0 / 60.0;
constexpr int kPieces = 500;

engine::GameObject* Template() {
    engine::GameObject* root = engine::GameObject::Create("Piece");
    root->AddComponent<TurnOffRigidbody>();
    engine::GameObject* body = engine::GameObject::Create("Body");
    body->transform().SetParent(&root->transform(), false);
    body->AddComponent<engine::BoxCollider>();
    body->AddComponent<engine::Rigidbody>();
    root->SetActive(false);
    return root;
}

struct DebrisWorld {
    DebrisManager* manager = nullptr;
    std::vector<engine::Vector3> explosion;
    std::vector<engine::Vector3> small{{0, 1, 0}, {0.2f, 1, 0}};
    DebrisWorld() {
        engine::Runtime::Reset();
        engine::GameObject* go = engine::GameObject::Create("DebrisManager");
        go->SetActive(false);
        manager = go->AddComponent<DebrisManager>();
        manager->piecesToSpawn = kPieces;
        manager->objectsToInstantiate[DebrisMaterial::WOOD] = {Template(), Template()};
        auto* burst = engine::GameObject::Create("Burst")->AddComponent<CollisionParticleComponent>();
        burst->debrisMaterial = DebrisMaterial::WOOD;
        manager->particles[DebrisMaterial::WOOD] = burst;
        go->SetActive(true);
        for (int i = 0; i < kPieces; ++i)
            explosion.push_back({static_cast<float>(i % 25), 0.5f * static_cast<float>(i - i % 25) / 25.0f, 0});
    }
    ~DebrisWorld() { engine::Runtime::Reset(); }
    // The bursts of the round before end and their pieces go back to the pool.
    void HandBack() {
        if (CollisionParticleComponent* burst = manager->particles[DebrisMaterial::WOOD].get()) burst->StopAllRoutines();
        for (const auto& piece : manager->debris[DebrisMaterial::WOOD].debrisRigidBodies)
            if (TurnOffRigidbody* p = piece.get()) p->gameObject().SetActive(false);
    }
    // One explosion, run until its last batch is placed; gives the burst's allocations.
    long Explosion() {
        HandBack();
        const long burst = benchsupport::CountAllocations(
            [&] { SpawnDebrisParticles(DebrisMaterial::WOOD, explosion, {0, 0, 0}, nullptr, true, false); });
        engine::Runtime::Get().RunFrames(kPieces / 10 + 1, kDt);
        return burst;
    }
    long TenBursts() {
        HandBack();
        const long bursts = benchsupport::CountAllocations([&] {
            for (int i = 0; i < 10; ++i) SpawnDebrisParticles(DebrisMaterial::WOOD, small, {0, 0, 0}, nullptr, false, false);
        });
        engine::Runtime::Get().RunFrames(1, kDt);
        return bursts;
    }
};

// The same number of pooled objects placed 10 a frame, without debris logic.
struct PlainWorld {
    std::vector<engine::GameObject*> pool;
    size_t next = 0;
    PlainWorld() {
        engine::Runtime::Reset();
        for (int i = 0; i < kPieces; ++i) pool.push_back(engine::Instantiate(Template(), nullptr));
    }
    ~PlainWorld() { engine::Runtime::Reset(); }
    void HandBack() {
        for (engine::GameObject* go : pool) go->SetActive(false);
        next = 0;
    }
    void Place(int n, bool spread) {
        for (int i = 0; i < n; ++i) {
            engine::GameObject* go = pool[next];
            next = (next + 1) % pool.size();
            // Where the debris bursts put their pieces.
            go->transform().SetPosition(spread ? engine::Vector3{static_cast<float>(i % 25), 0.2f, 0}
                                               : engine::Vector3{(i / 4) % 2 == 0 ? 0.0f : 0.2f, 1.2f, 0});
            go->SetActive(true);
        }
    }
    long Explosion() {
        HandBack();
        for (int f = 0; f < kPieces / 10; ++f) {
            Place(10, true);
            engine::Runtime::Get().RunFrames(1, kDt);
        }
        engine::Runtime::Get().RunFrames(1, kDt);
        return 0;
    }
    // Gives the placement's allocations (the bodies made again as the objects come back on).
    long TenBursts() {
        HandBack();
        const long placed = benchsupport::CountAllocations([&] { Place(40, false); });
        engine::Runtime::Get().RunFrames(1, kDt);
        return placed;
    }
};

// The counted allocations are those of the burst calls, not of the frames after them.
void BM_DebrisExplosion500(benchmark::State& state) {
    DebrisWorld world;
    benchsupport::LoopFigures run;
    while (state.KeepRunning()) run.allocations += world.Explosion();
    run.iterations = state.iterations();
    state.counters["alloc_per_burst"] = run.allocationsPerIteration();
}

void BM_DebrisTenBursts(benchmark::State& state) {
    DebrisWorld world;
    benchsupport::LoopFigures run;
    while (state.KeepRunning()) run.allocations += world.TenBursts();
    run.iterations = state.iterations();
    state.counters["alloc_per_burst"] = run.allocationsPerIteration(10);
}

void BM_PlainPooledPlacement500(benchmark::State& state) {
    PlainWorld world;
    while (state.KeepRunning()) benchmark::DoNotOptimize(world.Explosion());
}

// What placing a burst's four pooled objects allocates without debris logic.
void BM_PlainPooledPlacement40(benchmark::State& state) {
    PlainWorld world;
    benchsupport::LoopFigures run;
    while (state.KeepRunning()) run.allocations += world.TenBursts();
    run.iterations = state.iterations();
    state.counters["alloc_per_burst"] = run.allocationsPerIteration(10);
}

}  // namespace

BENCHMARK(BM_DebrisExplosion500);
BENCHMARK(BM_DebrisTenBursts);
BENCHMARK(BM_PlainPooledPlacement500);
BENCHMARK(BM_PlainPooledPlacement40);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double explosion = 0, bursts = 0, plainExplosion = 0, plainBursts = 0;
    {
        DebrisWorld world;
        explosion = benchsupport::MeanSeconds([&] { return world.Explosion(); }, 20);
        bursts = benchsupport::MeanSeconds([&] { return world.TenBursts(); }, 200);
    }
    {
        PlainWorld world;
        plainExplosion = benchsupport::MeanSeconds([&] { return world.Explosion(); }, 20);
        plainBursts = benchsupport::MeanSeconds([&] { return world.TenBursts(); }, 200);
    }
    std::printf("ratio debris explosion of 500 / plain pooled placement of 500: %.2f\n", explosion / plainExplosion);
    std::printf("ratio ten debris bursts / plain pooled placement of 40: %.2f\n", bursts / plainBursts);
    return 0;
}

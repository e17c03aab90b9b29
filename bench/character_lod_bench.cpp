// Character level of detail: 50 operators' LOD components evaluated against a camera that
// walks back and forth through their distance bands (so levels change and meshes and materials
// are swapped), beside the same 50 plain distance checks, in the same run ("ratio"); the
// evaluation's heap allocations are counted ("allocs_per_frame", 0 expected).

#include <benchmark/benchmark.h>

#include "measure_loop.hpp"

#include <memory>
#include <vector>

#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/mesh.hpp"
#include "engine/quality.hpp"
#include "engine/render_data.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "presentation/effects/small_components.hpp"

namespace {

using quelmark::presentation::CharacterLOD;

constexpr int kModels = 50;

void BM_FiftyCharacterLods(benchmark::State& state) {
    engine::Runtime::Reset();
    engine::QualitySettings::SetLodBias(1);
    auto* cameraGo = engine::GameObject::Create("Main Camera");
    engine::Camera* camera = cameraGo->AddComponent<engine::Camera>();
    std::vector<CharacterLOD*> lods;
    for (int i = 0; i < kModels; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Operator");
        go->SetActive(false);
        const int row = i / 10;
        go->transform().SetPosition({float(i % 10) * 2.0f, 0, float(row) * 12.0f});
        auto* renderer = go->AddComponent<engine::SkinnedMeshRenderer>();
        auto* lod = go->AddComponent<CharacterLOD>();
        lod->skinnedRenderer = renderer;
        lod->camera1 = camera;
        for (auto* list : {&lod->LOD_0_Materials, &lod->LOD_1_Materials, &lod->LOD_2_Materials, &lod->LOD_3_Materials})
            list->push_back(std::make_shared<engine::Material>());
        lod->LOD0 = lod->LOD1 = lod->LOD2 = lod->LOD3 = engine::Mesh::Primitive("Cube");
        go->SetActive(true);
        lods.push_back(lod);
    }
    int frame = 0;
    // The camera walks 0..60 m away and back over 240 frames.
    auto place = [&] {
        const int t = frame % 240;
        cameraGo->transform().SetPosition({0, 1.6f, -0.5f * float(t < 120 ? t : 240 - t)});
        ++frame;
    };
    float sink = 0;
    const benchsupport::LoopFigures run = benchsupport::RunPaired(
        state,
        [&] {
            place();
            for (CharacterLOD* lod : lods) lod->Evaluate();
        },
        [&] {
            const engine::Vector3 eye = cameraGo->transform().position();
            for (CharacterLOD* lod : lods)
                sink += (eye - lod->transform().position()).magnitude() > lod->lod1Dist ? 1.0f : 0.0f;
        });
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = run.ratio();
    state.counters["allocs_per_frame"] = run.allocationsPerIteration();
    engine::QualitySettings::ResetForTests();
    engine::Runtime::Reset();
}
BENCHMARK(BM_FiftyCharacterLods);

}  // namespace

BENCHMARK_MAIN();

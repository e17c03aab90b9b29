// One frame of the window renderer (offscreen, 1280 x 720) of the "Subway" map seen from its
// first spawn point at eye height, with ten operators' third-person bodies standing in view,
// beside the same frame with the map alone, measured in turns in the same run (`ratio`): the
// main thread's CPU time of the frame (gathering, culling, sorting and submission; llvmpipe
// rasterises on its own threads). `draws_per_frame` counts the draw calls of the frame with
// the operators, `allocs_per_frame` its heap allocations once the device copies exist.
// Without a GL context the benchmark is skipped.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "program_types.hpp"
#include "render_scene.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/light.hpp"
#include "engine/log.hpp"
#include "engine/prefab.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/transform.hpp"

namespace {

using engine::Quaternion;
using engine::Vector3;

constexpr int kOperators = 10;

engine::Transform* FindNamed(engine::Transform& t, const std::string& name) {
    if (t.gameObject().GetName() == name) return &t;
    for (size_t i = 0; i < t.childCount(); ++i)
        if (engine::Transform* f = FindNamed(*t.GetChild(i), name)) return f;
    return nullptr;
}

engine::Transform* FindInScene(const std::string& scene, const std::string& name) {
    const engine::Scene* s = engine::SceneManager::GetSceneByName(scene);
    if (!s) return nullptr;
    for (engine::GameObject* root : s->GetRootGameObjects())
        if (engine::Transform* f = FindNamed(root->transform(), name)) return f;
    return nullptr;
}

void BM_SubwayFrameWithTenOperators(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(false);
    engine::Runtime::Reset();
    engine::Assets::ResetForTests();
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    quelmark::RegisterProgramTypes();
    engine::scene_file::Install();
    engine::QualitySettings::ResetForTests();
    engine::Screen::SetResolution(1280, 720, false);
    engine::RenderDeviceOptions o;
    o.width = 1280, o.height = 720, o.visible = false;
    auto device = engine::RenderDevice::Create(o);
    if (!device) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    engine::RenderPipeline::SetMsaaSampleCount(1);
    engine::SceneManager::LoadScene("Subway");
    engine::Runtime::Get().RunFrames(2, 1.0 / 60.0);
    engine::Transform* spawn = FindInScene("Subway", "SpawnPoint01");
    if (!spawn) {
        state.SkipWithError("no spawn point in the Subway scene");
        return;
    }
    const Vector3 at = spawn->position();
    const Quaternion facing = spawn->rotation();
    // The map's own cameras (the scene camera) stay off: only the player's view draws.
    for (engine::Camera* c : engine::Camera::allCameras()) c->SetEnabled(false);
    auto* eye = engine::GameObject::Create("Eye");
    eye->transform().SetPosition(at + Vector3{0, 1.6f, 0});
    eye->transform().SetRotation(facing);
    auto* cam = eye->AddComponent<engine::Camera>();
    cam->nearClipPlane = 0.05f;
    cam->farClipPlane = 500;
    const Vector3 forward = facing * Vector3{0, 0, 1}, right = facing * Vector3{1, 0, 0};
    std::vector<engine::GameObject*> bodies;
    for (int i = 0; i < kOperators; ++i) {
        const int row = i / 5, column = i % 5 - 2;
        const float depth = 3.0f + float(row) * 2.5f, side = float(column) * 1.1f;
        const Vector3 p = at + forward * depth + right * side + Vector3{0, 0.9f, 0};
        engine::GameObject* body = engine::Instantiate(i % 2 ? "prefabs/items/rookie_defender" : "prefabs/items/rookie_attacker",
                                                       p, facing * Quaternion::Euler(0, 180, 0));
        if (body) bodies.push_back(body);
    }
    if (bodies.size() != size_t(kOperators)) {
        state.SkipWithError("the operator bodies could not be made");
        return;
    }
    auto show = [&](bool on) {
        for (engine::GameObject* b : bodies) b->SetActive(on);
    };
    device->RenderFrame();  // device copies made
    show(false);
    device->RenderFrame();
    double withOperators = 0, mapAlone = 0;
    long allocs = 0;
    int draws = 0;
    while (state.KeepRunning()) {
        show(true);
        const long before = benchsupport::allocations.load(std::memory_order_relaxed);
        double t0 = benchsupport::ThreadSeconds();
        device->RenderFrame();
        withOperators += benchsupport::ThreadSeconds() - t0;
        allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
        draws = device->stats().draws;
        show(false);
        t0 = benchsupport::ThreadSeconds();
        device->RenderFrame();
        mapAlone += benchsupport::ThreadSeconds() - t0;
    }
    const double n = double(state.iterations());
    state.counters["frame_ms"] = withOperators / n * 1000.0;
    state.counters["map_alone_ms"] = mapAlone / n * 1000.0;
    state.counters["ratio_to_map_alone"] = mapAlone > 0 ? withOperators / mapAlone : 0;
    state.counters["draws_per_frame"] = draws;
    state.counters["allocs_per_frame"] = double(allocs) / n;
    engine::Runtime::Reset();
    device.reset();
    engine::Assets::ResetForTests();
}
BENCHMARK(BM_SubwayFrameWithTenOperators)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();

// One match HUD frame: 20 world markers drawn through the camera (scaled, distance text,
// clamped), the compass with 10 icon bearings, a running kill feed, the hit marker and the
// damage pointers; beside the same number of plain world-to-screen projections in the same run
// ("ratio": HUD frame / projections) with the heap allocations per frame ("allocs_per_frame",
// 0 in steady state).

#include <benchmark/benchmark.h>

#include "measure_loop.hpp"

#include <optional>
#include <vector>

#include "core/markers.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "hud/screens/hud_feedback.hpp"
#include "hud/screens/marker_display.hpp"

namespace {

constexpr int kMarkers = 20;
constexpr int kBearings = 10;

class BenchDisplay : public quelmark::hud::MarkerDisplay {
public:
    void List(quelmark::MarkerBase* m) { markers_.emplace_back(m); }
};
class BenchCompass : public quelmark::hud::HUDCompass {
public:
    void List(quelmark::CompassMarker* m) { markers_.emplace_back(m); }
};

void BM_MatchHudFrame(benchmark::State& state) {
    engine::Runtime::Reset();
    engine::Debug::SetWriteToStderr(false);
    auto* cam = engine::GameObject::Create("camera")->AddComponent<engine::Camera>();
    auto* display = engine::GameObject::Create("hud")->AddComponent<BenchDisplay>();
    auto* compass = engine::GameObject::Create("compass")->AddComponent<BenchCompass>();
    auto* strip = engine::GameObject::Create("strip")->AddComponent<engine::RawImage>();
    strip->rectTransform().SetSizeDelta({720, 20});
    compass->compassImage = engine::Ref<engine::RawImage>(strip);
    compass->compassDegreesText =
        engine::Ref<engine::Text>(engine::GameObject::Create("degrees")->AddComponent<engine::Text>());
    compass->Start();
    auto* controller = engine::GameObject::Create("controller");
    compass->controllerTransform = engine::Ref<engine::Transform>(&controller->transform());

    std::vector<engine::Vector3> points;
    for (int i = 0; i < kMarkers; ++i) {
        auto* go = engine::GameObject::Create("marker");
        auto* image = go->AddComponent<engine::Image>();
        image->rectTransform().SetSizeDelta({40, 40});
        auto* m = go->AddComponent<quelmark::MarkerBase>();
        m->mainImage = engine::Ref<engine::Image>(image);
        m->scalingCurve = engine::AnimationCurve::Linear(0, 1, 100, 0.5f);
        m->distanceText = engine::Ref<engine::Text>(engine::GameObject::Create("d")->AddComponent<engine::Text>());
        const engine::Vector3 at{float(i * 7 % 40) - 20, float(i % 3), float(i * 11 % 60) - 30};
        m->SetPosition(at);
        points.push_back(at);
        display->List(m);
        if (i < kBearings) {
            auto* iconObject = engine::GameObject::Create("icon");
            auto* icon = iconObject->AddComponent<quelmark::CompassMarker>();
            icon->markerImage = engine::Ref<engine::Image>(iconObject->AddComponent<engine::Image>());
            icon->parentMarkerBase = engine::Ref<quelmark::MarkerBase>(m);
            icon->parentEnabled = true;
            compass->List(icon);
        }
    }
    quelmark::hud::KillFeed feed;
    for (int i = 0; i < 4; ++i) feed.AddKill(quelmark::hud::KillFeedPlayer{"killer"}, {"victim"}, "rifle");
    quelmark::hud::HitMarker hitMarker;
    quelmark::hud::DamagePointers pointers;
    const quelmark::hud::PointerVictim victim{{0, 0, 0}, {0, 0, 1}};
    pointers.RenderHitImage({5, 0, -5}, victim);

    const int w = cam->pixelWidth();
    const int h = cam->pixelHeight();
    int frame = 0;
    auto hudFrame = [&] {
        controller->transform().SetLocalRotation(engine::Quaternion::Euler(0, float(frame % 360), 0));
        display->RenderMarkers(*cam, controller->transform().position(), w, h);
        compass->UpdateCompass();
        feed.Update(1e-6f);
        if (frame % 30 == 0) hitMarker.Pulse(frame % 60 == 0);
        benchmark::DoNotOptimize(hitMarker.Update(0.016f));
        if (frame % 100 == 0) pointers.RenderHitImage({5, 0, -5}, victim);
        pointers.Update(0.016f, victim, std::nullopt);
        ++frame;
    };
    float sink = 0;
    auto baseline = [&] {
        for (const engine::Vector3& p : points) sink += cam->WorldToScreenPoint(p).x;
    };
    for (int i = 0; i < 50; ++i) hudFrame();  // texts and lists reach their sizes
    const benchsupport::LoopFigures run = benchsupport::RunPaired(state, hudFrame, baseline);
    benchmark::DoNotOptimize(sink);
    state.counters["ratio"] = run.ratio();
    state.counters["allocs_per_frame"] = run.allocationsPerIteration();
    engine::Runtime::Reset();
}
BENCHMARK(BM_MatchHudFrame);

}  // namespace

BENCHMARK_MAIN();

// One frame of 50 animators (ten operators with five animators each) whose two-layer
// controllers play clips with curves on a small bone tree, beside the same animators whose
// clips have no curves, in the same run; the ratio is printed at the end. "allocs_per_frame"
// counts heap allocations in a steady-state frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "alloc_counter.hpp"
#include "engine/animator.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"

namespace {

// Builds a JSON animator controller, puts it on a set of animator objects with bone children, and
// times whole runtime steps. Curves feeds Controller, Controller feeds Build, and the measuring
// functions call Build before they step any frame. They all work on the one global engine runtime,
// and Build resets it first, so one scene is measured at a time. The registered benchmark reports
// each variant by itself; main then measures both again for the ratio.
constexpr int kOperators = 10;
constexpr int kAnimatorsPerOperator = 5;
constexpr int kBones = 6;

// Writes the curve array of one clip: four properties on each of six bones, 24 curves, or an empty
// array. Each curve goes from 0 at time 0 to its peak at 0.5 and back to 0 at 1. The peak is scale
// * (b + 1), so a scale of 0.1 gives Bone2 a peak of 0.3.
std::string Curves(bool withCurves, float scale) {
    if (!withCurves) return "[]";
    std::string out = "[";
    for (int b = 0; b < kBones; ++b) {
        std::string path = "Bone" + std::to_string(b);
        for (const char* prop : {"localPosition.x", "localPosition.y", "localEulerAngles.x", "localEulerAngles.y"}) {
            // Before the first curve the text is just the opening bracket, size 1, so no comma is
            // written there.
            if (out.size() > 1) out += ",";
            out += R"({"path": ")" + path + R"(", "property": ")" + prop + R"(", "keys": [[0, 0, 0, 0], [0.5, )" +
                   std::to_string(scale * float(b + 1)) + R"(, 0, 0], [1, 0, 0, 0]]})";
        }
    }
    return out + "]";
}

// Both variants have the same states, transitions and layer weights, so a difference in frame time
// comes from the curves alone.
std::shared_ptr<engine::AnimatorController> Controller(bool withCurves) {
    std::string json = R"({"parameters": [{"name": "Fire", "type": "Trigger"}], "layers": [
        {"name": "Base", "states": [
          {"name": "Idle", "clip": {"length": 1, "loop": true, "curves": )" +
                       Curves(withCurves, 0.1f) + R"(},
           "transitions": [{"to": "Fire", "duration": 0.2, "conditions": [{"parameter": "Fire"}]}]},
          {"name": "Fire", "clip": {"length": 0.5, "curves": )" +
                       Curves(withCurves, 0.3f) + R"(},
           "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0.1}]}]},
        {"name": "Upper", "weight": 0.5, "states": [
          {"name": "Aim", "clip": {"length": 2, "loop": true, "curves": )" +
                       Curves(withCurves, 0.05f) + R"(}}]}]})";
    return engine::AnimatorController::FromText(json, withCurves ? "curves.animator.json" : "plain.animator.json");
}

void Build(bool withCurves) {
    engine::Debug::SetWriteToStderr(false);
    engine::Runtime::Reset();
    auto controller = Controller(withCurves);
    for (int o = 0; o < kOperators; ++o)
        for (int a = 0; a < kAnimatorsPerOperator; ++a) {
            // The bones become direct children named Bone0 to Bone5, the same strings Curves
            // writes as paths, so the two loops must keep the same names and count.
            auto* go = engine::GameObject::Create("Animator" + std::to_string(o) + "_" + std::to_string(a));
            for (int b = 0; b < kBones; ++b)
                engine::GameObject::Create("Bone" + std::to_string(b))->transform().SetParent(&go->transform(), false);
            go->AddComponent<engine::Animator>()->SetController(controller);
        }
    engine::Runtime::Get().RunFrames(3);  // every clip seen once
}

void Frame() { engine::Runtime::Get().Step(1.0 / 60.0); }

// Needs a scene from Build. The first Frame runs before the counter is read, so what it allocates
// is left out.
long AllocsPerFrame() {
    Frame();
    long before = benchsupport::allocations.load();
    Frame();
    return benchsupport::allocations.load() - before;
}

void BM_FrameOf50Animators(benchmark::State& state) {
    const bool withCurves = state.range(0) != 0;
    Build(withCurves);
    for (auto _ : state) Frame();
    // Counted after the timed loop, so these two extra frames do not enter the timing.
    state.counters["allocs_per_frame"] = double(AllocsPerFrame());
    state.SetLabel(withCurves ? "with curves" : "without curves");
    engine::Runtime::Reset();
}

// Average over the given frames; building the scene and resetting it stay outside the timed span.
double SecondsPerFrame(bool withCurves, int frames = 300) {
    Build(withCurves);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) Frame();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / frames;
    engine::Runtime::Reset();
    return s;
}

}  // namespace

BENCHMARK(BM_FrameOf50Animators)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Frame time with curves over frame time without, measured back to back.
    const double plain = SecondsPerFrame(false), curves = SecondsPerFrame(true);
    std::printf("50 animators, with curves / without curves frame time ratio: %.2f\n", curves / plain);
    // SecondsPerFrame reset the runtime before returning, so the scene is built again for the
    // count.
    Build(true);
    std::printf("allocations in a steady-state frame with curves: %ld\n", AllocsPerFrame());
    engine::Runtime::Reset();
    return 0;
}

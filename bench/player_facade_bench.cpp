// The operator's animation facade on ten operators with four animators each (40 parameters
// per controller): a boolean and a damped blend per operator per call, through the cached
// parameter sets, beside the same changes made by scanning each animator's parameter list,
// in the same run; the ratio is printed at the end. "allocs_per_call" counts heap allocations
// of a steady-state round.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/animator.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "player/player_entity.hpp"
#include "player/player_types.hpp"

namespace {

using quelmark::AnimatorType;
using quelmark::player::PlayerEntity;

constexpr int kOperators = 10;
constexpr int kParameters = 40;

// Non-owning pointers into the scene that Build creates. Build resets the runtime and refills the
// list, so a round may only run after a Build with no Runtime::Reset in between.
std::vector<PlayerEntity*> operators;

void Build() {
    engine::Debug::SetWriteToStderr(false);
    engine::Runtime::Reset();
    quelmark::player::RegisterPlayerTypes();
    std::string json = R"({"parameters": [)";
    // The comma goes in front of each entry but the first: P0 has none, P1 onwards do.
    for (int i = 0; i < kParameters; ++i)
        json += (i ? "," : "") + std::string(R"({"name": "P)") + std::to_string(i) + R"(", "type": "Float"})";
    // The two parameters the rounds write are appended after P0 to P39, making 42 in the JSON.
    // Both pieces open with a comma, so kParameters must be at least 1 for the text to parse.
    json += R"(, {"name": "IsRunning", "type": "Bool"}, {"name": "Forward", "type": "Float"}],
        "layers": [{"name": "Base", "states": [{"name": "Idle", "clip": {"length": 1, "loop": true}}]}]})";
    // Parsed once and handed to all forty animators.
    auto controller = engine::AnimatorController::FromText(json, "facade.animator.json");
    operators.clear();
    for (int o = 0; o < kOperators; ++o) {
        auto* go = engine::GameObject::Create("Operator" + std::to_string(o));
        auto* e = go->AddComponent<PlayerEntity>();
        for (AnimatorType t : {AnimatorType::ARMS_ANIMATOR, AnimatorType::WEAPON_ANIMATOR, AnimatorType::BODY_ANIMATOR,
                               AnimatorType::TPWEAPON_ANIMATOR}) {
            auto* a = engine::GameObject::Create("Animator")->AddComponent<engine::Animator>();
            a->transform().SetParent(&go->transform());
            a->SetController(controller);
            e->playerAnimators[t] = a;
        }
        operators.push_back(e);
    }
}

// Shared by both kinds of round and toggled at the start of each, so successive rounds ask for
// opposite values: true and 1.0, then false and 0.0.
bool flip = false;

void FacadeRound() {
    flip = !flip;
    for (PlayerEntity* e : operators) {
        e->SetBoolAnimator("IsRunning", flip, false, false, false);
        e->UpdateBlendValueOnFP("Forward", flip ? 1.0f : 0.0f, 0.1f);
    }
}

bool Scan(engine::Animator* a, int32_t hash) {
    for (const auto& p : a->parameters())
        if (p.nameHash == hash) return true;
    return false;
}

// The same changes, each animator's parameter list scanned per call.
void ScanRound() {
    // The names are hashed once per round, outside the loops, so the per-animator cost below is
    // the list search and the set, not hashing.
    flip = !flip;
    const int32_t running = engine::Animator::StringToHash("IsRunning");
    const int32_t forward = engine::Animator::StringToHash("Forward");
    for (PlayerEntity* e : operators)
        for (auto& [type, ref] : e->playerAnimators) {
            engine::Animator* a = ref.get();
            if (a && Scan(a, running)) a->SetBool(running, flip);
            // The damped blend also needs an active, enabled animator, while the boolean above
            // needs only a live one. The time step is fixed at 1/60 s, so the work does not depend
            // on the runtime's clock.
            if (a && a->isActiveAndEnabled() && Scan(a, forward)) a->SetFloat(forward, flip ? 1.0f : 0.0f, 0.1f, 1 / 60.0f);
        }
}

long AllocsPerRound() {
    // An uncounted round first, so that one-time allocations stay out of the difference taken
    // around the second.
    FacadeRound();
    long before = benchsupport::allocations.load();
    FacadeRound();
    return benchsupport::allocations.load() - before;
}

void BM_FacadeRound(benchmark::State& state) {
    Build();
    for (auto _ : state) FacadeRound();
    // Runs after the timed loop, so its two extra rounds add nothing to the reported time.
    state.counters["allocs_per_call"] = double(AllocsPerRound());
    engine::Runtime::Reset();
}

// Mean seconds per call after 100 untimed rounds. The default makes 20,100 toggles, an even
// number, so flip ends as it began and the next measurement starts from the same value.
double SecondsPerRound(void (*round)(), int rounds = 20000) {
    for (int i = 0; i < 100; ++i) round();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) round();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

}  // namespace

BENCHMARK(BM_FacadeRound)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The benchmark ends by resetting the runtime, so the operators must be built again before the
    // direct comparison.
    Build();
    const double cached = SecondsPerRound(&FacadeRound), scanned = SecondsPerRound(&ScanRound);
    // Below 1 the facade is the faster: 2 us against 4 us prints 0.50.
    std::printf("facade with cached parameter sets / parameter-list scans time ratio: %.2f\n", cached / scanned);
    std::printf("allocations in a steady-state facade round: %ld\n", AllocsPerRound());
    engine::Runtime::Reset();
    return 0;
}

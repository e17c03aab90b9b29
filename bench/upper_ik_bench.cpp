// The upper-body IK of ten remote operators standing on a floor, each in the middle of a turn
// in place with a foot lifted (footstep cast every frame), a wall in front of the gun, the
// hand component solving its three solvers: one frame, beside the same frame with the drivers
// and hand components switched off (`BodiesWithoutIK`, the baseline). `ratio` is the two
// timed in turns; `ik_allocs_per_frame` (the frame's allocations less the baseline's) must stay 0.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/animator.hpp"
#include "engine/ik.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "player/ik_aim_handler.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_types.hpp"
#include "player/upper_ik_rotation.hpp"

namespace {

using namespace quelmark::player;
using engine::Vector3;

constexpr int kBodies = 10;
// The graph has one looping state and no transitions, so the animator stays in Idle whatever
// values its parameters are given.
constexpr const char* kController = R"({
  "parameters": [{"name": "IsMoving", "type": "Bool"}, {"name": "IsKnockedDown", "type": "Bool"},
                 {"name": "Rotating", "type": "Bool"}, {"name": "Forward", "type": "Float"},
                 {"name": "TurnFloat", "type": "Float"}],
  "layers": [{"name": "Base", "ikPass": true, "defaultState": "Idle",
              "states": [{"name": "Idle", "clip": {"name": "idle", "length": 1, "loop": true}}]}]})";

// Raw pointers into the scene built last. Build refills the list, but the Reset that ends a
// benchmark leaves it alone, so SetIK belongs between those two calls.
std::vector<UpperIKRotation*> drivers;

// The position is local to the parent, or a world position when there is no parent. That is why
// calls passing nullptr add the body's own place: for the third body `at` is {8, 0, 0}, so its
// aimParent goes to {8, 1.4, 1}.
engine::Transform* Node(const char* name, engine::Transform* under, Vector3 at) {
    auto* go = engine::GameObject::Create(name);
    if (under) go->transform().SetParent(under, false);
    go->transform().SetLocalPosition(at);
    return &go->transform();
}

// Resets the runtime before creating anything, because the library may call a benchmark function
// several times while it settles the iteration count, and objects left from an earlier call would
// add to the load.
void Build() {
    engine::Debug::SetWriteToStderr(false);
    engine::Runtime::Reset();
    RegisterPlayerTypes();
    auto controller = engine::AnimatorController::FromText(kController, "ik.animator.json");
    auto* floor = engine::GameObject::Create("floor");
    // The box is 1 high and centred at -0.5, so its top lies at y = 0, the height at which the
    // bodies are placed.
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->SetLayer(24);
    floor->AddComponent<engine::BoxCollider>()->SetSize({200, 1, 200});
    drivers.clear();
    for (int i = 0; i < kBodies; ++i) {
        const Vector3 at{float(i) * 4, 0, 0};
        auto* op = engine::GameObject::Create("operator");
        op->transform().SetPosition(at);
        // The body made below is a separate root object with no rotation set, so operator and body
        // start 90 degrees apart, which gives the turn its angle.
        op->transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));
        auto* e = op->AddComponent<PlayerEntity>();
        e->movementController = op->AddComponent<MovementController>();
        auto* oc = op->AddComponent<OperatorController>();
        oc->SetCurrentlyUsed(true);
        e->operatorNetwork = oc;
        e->aimTarget = Node("aimTarget", &op->transform(), {0, 1.5f, 10});
        e->aimTargetParent = Node("aimParent", nullptr, at + Vector3{0, 1.4f, 1});
        e->armAimTarget = Node("armAimTarget", nullptr, at + Vector3{0, 1.4f, 1});
        e->centerMass = &Node("centerMass", &op->transform(), {0, 1, 0})->gameObject();
        auto* wall = engine::GameObject::Create("wall");
        wall->transform().SetPosition(at + Vector3{0, 1.5f, 0.3f});
        wall->SetLayer(16);
        wall->AddComponent<engine::BoxCollider>()->SetSize({2, 4, 0.1f});

        auto* body = engine::GameObject::Create("body");
        body->transform().SetPosition(at);
        auto* animator = body->AddComponent<engine::Animator>();
        animator->SetController(controller);
        e->playerAnimators[quelmark::AnimatorType::BODY_ANIMATOR] = animator;
        // A small rig: spine and chest, a head, two arms of three bones.
        engine::Transform* spine = Node("spine", &body->transform(), {0, 1, 0});
        engine::Transform* chest = Node("chest", spine, {0, 0.3f, 0});
        auto* aim = body->AddComponent<engine::AimSolver>();
        aim->bones = {{spine, 0.5f}, {chest, 1}};
        auto* look = body->AddComponent<engine::LookAtSolver>();
        look->head = Node("head", chest, {0, 0.3f, 0});
        look->spine = {spine, chest};
        auto* full = body->AddComponent<engine::FullBodySolver>();
        // The pairs hold the addresses of the solver's own arms, so the assignments fill the
        // component itself. The side mirrors x: the forearm sits 0.2 + 0.1 = 0.3 from the chest's
        // middle, at +0.3 on the right and -0.3 on the left.
        for (auto [arm, side] : {std::pair{&full->rightArm, 1.0f}, std::pair{&full->leftArm, -1.0f}}) {
            arm->upperArm = Node("upperArm", chest, {0.2f * side, 0.2f, 0});
            arm->forearm = Node("forearm", arm->upperArm.get(), {0.1f * side, -0.25f, 0.1f});
            arm->hand = Node("hand", arm->forearm.get(), {0, -0.05f, 0.25f});
        }
        body->AddComponent<IKAimHandler>();
        auto* ik = body->AddComponent<UpperIKRotation>();
        ik->parent = &body->transform();
        ik->owner = e;
        ik->lerpSpeed = 0.001f;  // stays in its turn
        // Layer masks with one bit per layer: bit 16 is the wall's layer and, on the next line,
        // bit 24 the floor's. A changed SetLayer call above needs the matching bit changed here.
        ik->gunDownLayers = 1u << 16;
        ik->collidableGrounds = 1u << 24;
        ik->footstepsReference.eventPath = "event:/Footstep";
        ik->footstepsReference.parameters = {"Surface", "Occlusion", "Volume", "Room"};
        ik->playerCharController = op->AddComponent<engine::CharacterController>();
        ik->rightFoot = Node("rightFoot", &body->transform(), {0.1f, 0.3f, 0});
        drivers.push_back(ik);
    }
    engine::Runtime::Get().RunFrames(2, 1.0 / 60);
}

// Switches the drivers and their hand components and nothing else. The animators, colliders and
// solver components stay as they are, so whatever they cost by themselves is in both halves of the
// comparison.
void SetIK(bool on) {
    for (UpperIKRotation* ik : drivers) {
        ik->SetEnabled(on);
        if (IKAimHandler* hand = ik->aimHandler.get()) hand->SetEnabled(on);
    }
}

void Frame() { engine::Runtime::Get().RunFrames(1, 1.0 / 60); }

// The first frame is left uncounted, so one-off allocations that follow a SetIK call stay out of
// the figure; the count covers the second frame alone.
long AllocsPerFrame() {
    Frame();
    const long before = benchsupport::allocations.load();
    Frame();
    return benchsupport::allocations.load() - before;
}

double SecondsPerFrame(int frames) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) Frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / frames;
}

void BM_BodiesWithIK(benchmark::State& state) {
    Build();
    for ([[maybe_unused]] auto _ : state) Frame();
    // Counted after the timed loop, first with the IK and then without it. Allocations the runtime
    // makes by itself cancel out: 5 with and 5 without give 0.
    const long with = AllocsPerFrame();
    SetIK(false);
    const long without = AllocsPerFrame();
    state.counters["ik_allocs_per_frame"] = double(with - without);
    engine::Runtime::Reset();
}

void BM_BodiesWithoutIK(benchmark::State& state) {
    Build();
    SetIK(false);
    for ([[maybe_unused]] auto _ : state) Frame();
    engine::Runtime::Reset();
}

// Both timed in turns, so a change of load moves both.
void BM_IKOverWithout(benchmark::State& state) {
    Build();
    double with = 0, without = 0;
    for ([[maybe_unused]] auto _ : state) {
        // The switches lie outside the clock of SecondsPerFrame and so stay out of the ratio,
        // though the iteration time the library reports includes them. One iteration runs 40
        // frames, so that time is not a per-frame figure.
        SetIK(true);
        with += SecondsPerFrame(20);
        SetIK(false);
        without += SecondsPerFrame(20);
    }
    state.counters["ratio"] = without > 0 ? with / without : 0;
    engine::Runtime::Reset();
}

}  // namespace

BENCHMARK(BM_BodiesWithIK)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BodiesWithoutIK)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IKOverWithout)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

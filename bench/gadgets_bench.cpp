// One explosion evaluation (the detonation component's gathering, breakable, indestructible
// and target steps, with the verified-detonation message built, sent and encoded as the
// connection does) among 10 players
// and 20 other colliders, timed beside the same overlap query and line casts made alone in the
// same run: `ratio` is evaluation time over that bare work, so it does not move with the
// machine's load. `alloc_per_explosion` counts the heap allocations of one evaluation.
// HeldArc: one frame of a held throwable (the arc of stepSize 5, so 6 line casts, drawn on the
// holder's gadget line) beside the same 6 casts alone; `alloc_per_frame` counts its allocations.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "alloc_counter.hpp"
#include "backend/item_model.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "gadgets/detonation_component.hpp"
#include "gadgets/gadget_types.hpp"
#include "gadgets/scope/scope_effect_acog.hpp"
#include "gadgets/shields/riot_shield.hpp"
#include "gadgets/shields/sentinel_shield.hpp"
#include "gadgets/utilities/titan_gadget.hpp"
#include "gadgets/utilities/utility_gadgets.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_types.hpp"
#include "weapons/weapon_controller.hpp"
#include "net/net_types.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/replication/replication_registry.hpp"
#include "platform/net/wire.hpp"
#include "gadgets/throwables/throwable_gadgets.hpp"

using namespace quelmark;

namespace {

// Three benchmarks share one scene that is built on first use and never torn down. TheWorld resets
// the engine and lays out players, boxes and an explosive, and the other two setups call it before
// adding their own objects, so either can run alone or in turn. Each benchmark loop takes clock
// and allocation readings around the gadget work, does its baseline in the same iteration, and
// sums both over the run. The counters are then quotients of those sums, so a long iteration
// weighs more than a short one.
constexpr int kPlayerLayer = 8;
constexpr int kOtherLayer = 16;
constexpr int kPlayers = 10;
constexpr int kOthers = 20;
constexpr float kRadius = 12;

// The connection's part of a send: the record is encoded into the reused writer and let go.
struct EncodingNetwork : IReplicationNetwork {
    // Kept as a member so that each send encodes into the same writer instead of building a new
    // one. A null record leaves it empty and the send still reports success.
    MessageWriter writer;
    bool SendGameRecord(uint16_t, RecordPtr record, bool, bool, int32_t) override {
        writer.Clear();
        if (record) record->Serialize(writer);
        return true;
    }
    // Callers see an online game, but get null for both the match and the local player.
    bool isOfflineMatch() const override { return false; }
    const Match* currentMatch() const override { return nullptr; }
    MatchPlayerPtr localMatchPlayer() const override { return nullptr; }
};

// The address of `network` is handed to the service registry, so a World must not move or be
// copied once Build has run. The token is declared after the network, so it would be destroyed
// first.
struct World {
    gadgets::DetonationComponent* explosive = nullptr;
    std::vector<engine::Vector3> targets;
    EncodingNetwork network;
    engine::ServiceToken networkToken;
};

// Must run only once per process: the reset at its start would pull the engine state from under
// objects made by the other setups. Types are registered before the first AddComponent that uses
// them.
void Build(World& w) {
    engine::Debug::SetWriteToStderr(false);
    engine::Runtime::Reset();
    RegisterNetTypes();
    gadgets::RegisterGadgetTypes();
    w.networkToken = engine::RegisterService<IReplicationNetwork>(&w.network);
    for (int i = 0; i < kPlayers; ++i) {
        auto* go = engine::GameObject::Create("player");
        go->SetLayer(kPlayerLayer);
        // Two rows of five at x -4 to 4 and z -1.5 or 1.5. The farthest, at (4, 1, 1.5), is about
        // 4.3 from the explosion at (0, 1, 0), well inside kRadius.
        go->transform().SetPosition({float(i % 5) * 2.0f - 4.0f, 1.0f, i < 5 ? -1.5f : 1.5f});
        auto* view = go->AddComponent<NetworkView>();
        view->objectID = Guid::NewGuid();
        go->AddComponent<engine::CapsuleCollider>();
        go->AddComponent<NetworkedCollider>();
        w.targets.push_back(go->transform().position());
    }
    for (int i = 0; i < kOthers; ++i) {
        auto* go = engine::GameObject::Create("other");
        // Odd indices go on kOtherLayer and even ones on layer 0, ten of each. Only the odd ones
        // match validLayers; the even ones serve as blockers for the line casts.
        go->SetLayer(i % 2 ? kOtherLayer : 0);
        // The farthest centre, (9, 0.5, 6), is about 10.8 from the explosion, still within 12. The
        // rows stand at z -6 and 6, behind the players as seen from the centre, so the casts to
        // the players end before reaching them.
        go->transform().SetPosition({float(i % 10) * 2.0f - 9.0f, 0.5f, i < 10 ? 6.0f : -6.0f});
        go->AddComponent<engine::BoxCollider>();
    }
    auto* go = engine::GameObject::Create("frag");
    go->transform().SetPosition({0, 1, 0});
    go->AddComponent<NetworkView>()->objectID = Guid::NewGuid();
    w.explosive = go->AddComponent<gadgets::DetonationComponent>();
    auto curve = std::make_shared<backend::ExplosiveObject>();
    curve->SetItemId("frag_test");
    // The curve ends at kRadius, the same radius the benchmark passes to EvaluateExplosion; change
    // them together.
    curve->damageCurve.keys = {{0, 1}, {kRadius, 0}};
    curve->maxDamage = 100;
    w.explosive->explosiveID = curve;
    // Bits 8 and 16, so the baseline overlap query skips the layer 0 boxes, which appear only in
    // the blocker mask below.
    w.explosive->validLayers = (1u << kPlayerLayer) | (1u << kOtherLayer);
    w.explosive->blockerLayerMask = 1u << 0;
    // The same component is evaluated again in each iteration, so it has to stay enabled.
    w.explosive->disableAfterDetonation = false;
    // Brings physics up to date with the positions set above, so that the first timed query
    // doesn't pay for it.
    engine::Physics::SyncTransforms();
}

// Built once and kept to the end of the process (the network stays registered while it runs).
World& TheWorld() {
    // The static initialiser runs on the first call only. The World lives on the heap and is not
    // deleted, so its address stays valid for the registered network and no destructor runs at
    // exit.
    static World* w = [] {
        auto* made = new World;
        Build(*made);
        return made;
    }();
    return *w;
}

void ExplosionEvaluation(benchmark::State& state) {
    World& w = TheWorld();
    const engine::Vector3 at = w.explosive->transform().position();
    // Allocated before the loop and far larger than the 30 colliders in the scene, so the baseline
    // neither allocates nor runs out of room.
    std::vector<engine::Collider*> bare(256);
    double evaluated = 0, alone = 0;
    long allocs = 0, explosions = 0;
    while (state.KeepRunning()) {
        const long before = benchsupport::allocations.load();
        auto t0 = std::chrono::steady_clock::now();
        w.explosive->EvaluateExplosion(at, kRadius);
        auto t1 = std::chrono::steady_clock::now();
        // Read before the baseline starts, so only the evaluation's allocations are counted.
        allocs += benchsupport::allocations.load() - before;
        ++explosions;
        int n = engine::Physics::OverlapSphere(at, kRadius, bare, w.explosive->validLayers,
                                               engine::QueryTriggerInteraction::Ignore);
        int clear = 0;
        // One cast per player, ten in all, against the blocker mask alone; a cast that hits
        // nothing counts as clear.
        for (const engine::Vector3& t : w.targets)
            clear += engine::Physics::Linecast(at, t, w.explosive->blockerLayerMask, engine::QueryTriggerInteraction::Ignore) ? 0 : 1;
        // Uses both results so that the compiler can't drop the baseline queries as dead code.
        benchmark::DoNotOptimize(n + clear);
        auto t2 = std::chrono::steady_clock::now();
        evaluated += std::chrono::duration<double>(t1 - t0).count();
        alone += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = alone > 0 ? evaluated / alone : 0;
    state.counters["alloc_per_explosion"] = explosions ? double(allocs) / double(explosions) : 0;
    // Taken from the last evaluation only. It shows that the timed work really found something to
    // hit.
    state.counters["results"] = double(w.explosive->lastResult().explosiveHitableResults.size());
}
BENCHMARK(ExplosionEvaluation);

// A frame with ten idle held gadgets of the shield, strike, utility and scope kinds held by
// one operator, timed beside a frame with ten plain held items of the same operator in the
// same scene (each set is active while the other is not): `ratio` is the gadgets' frame time
// over the plain items'. `alloc_per_frame` counts the heap allocations of one gadget frame.
struct HeldWorld {
    std::vector<engine::GameObject*> gadgets, plain;
};

HeldWorld& TheHeldWorld() {
    static HeldWorld* w = [] {
        // Has to come first: if TheWorld were first built later, its engine reset would hit the
        // objects made here.
        TheWorld();
        player::RegisterPlayerTypes();
        auto* made = new HeldWorld;
        auto* op = engine::GameObject::Create("operator");
        auto* holder = op->AddComponent<weapons::WeaponController>();
        auto* entity = op->AddComponent<player::PlayerEntity>();
        entity->weaponController = holder;
        auto* mover = engine::GameObject::Create("mover");
        // Switched off before the controller is added, so the entity has a controller to refer to
        // without its frame work entering either measurement.
        mover->SetActive(false);
        entity->movementController = mover->AddComponent<player::MovementController>();
        // Ties an item to the shared operator and returns its game object, so that SetActive can
        // toggle it whatever its type.
        auto held = [&](auto* item) {
            item->playerEntity = entity;
            return &item->gameObject();
        };
        for (int i = 0; i < 10; ++i) {
            auto* go = engine::GameObject::Create("gadget");
            // Ten items over five cases give two of each kind; for example, i = 1 and i = 6 are
            // both SentinelShieldGadget.
            switch (i % 5) {
                case 0: made->gadgets.push_back(held(go->AddComponent<gadgets::RiotShieldGadget>())); break;
                case 1: made->gadgets.push_back(held(go->AddComponent<gadgets::SentinelShieldGadget>())); break;
                case 2: made->gadgets.push_back(held(go->AddComponent<gadgets::TitanGadget>())); break;
                case 3: made->gadgets.push_back(held(go->AddComponent<gadgets::EmpUtilities>())); break;
                // This object carries a scope and its camera beside the held gadget. Only the
                // gadget is given the operator.
                default: {
                    auto* scope = go->AddComponent<gadgets::ScopeEffectAcog>();
                    scope->scopeCamera = go->AddComponent<engine::Camera>();
                    scope->cameraFPS = {gadgets::ScopeRenderLimit::Half, 30};
                    scope->allowScopeEffect = true;
                    made->gadgets.push_back(held(go->AddComponent<gadgets::TPSentinelShieldGadget>()));
                }
            }
            made->plain.push_back(held(engine::GameObject::Create("plain")->AddComponent<Useable>()));
        }
        return made;
    }();
    return *w;
}

void SetActive(const std::vector<engine::GameObject*>& set, bool active) {
    for (engine::GameObject* go : set) go->SetActive(active);
}

void HeldGadgetsFrame(benchmark::State& state) {
    HeldWorld& w = TheHeldWorld();
    engine::Runtime& runtime = engine::Runtime::Get();
    constexpr double kDt = 1.0 / 60.0;
    double gadgetTime = 0, plainTime = 0;
    long allocs = 0, plainAllocs = 0, frames = 0;
    while (state.KeepRunning()) {
        // One set goes off before the other comes on, as the previous iteration ended with the
        // plain items active.
        SetActive(w.plain, false);
        SetActive(w.gadgets, true);
        runtime.RunFrames(1, kDt);  // settles the enabling work
        const long before = benchsupport::allocations.load();
        auto t0 = std::chrono::steady_clock::now();
        runtime.RunFrames(1, kDt);
        auto t1 = std::chrono::steady_clock::now();
        allocs += benchsupport::allocations.load() - before;
        ++frames;
        SetActive(w.gadgets, false);
        SetActive(w.plain, true);
        // The plain set gets the same untimed settling frame, which also absorbs the work of
        // disabling the gadgets.
        runtime.RunFrames(1, kDt);
        const long plainBefore = benchsupport::allocations.load();
        auto t2 = std::chrono::steady_clock::now();
        runtime.RunFrames(1, kDt);
        auto t3 = std::chrono::steady_clock::now();
        plainAllocs += benchsupport::allocations.load() - plainBefore;
        gadgetTime += std::chrono::duration<double>(t1 - t0).count();
        plainTime += std::chrono::duration<double>(t3 - t2).count();
    }
    // Both times include the rest of the scene, which pulls the ratio towards 1. With 10 units of
    // shared work, gadgets costing 8 and plain items costing 2 give 18 / 12 = 1.5, not 4.
    state.counters["ratio"] = plainTime > 0 ? gadgetTime / plainTime : 0;
    state.counters["alloc_per_frame"] = frames ? double(allocs) / double(frames) : 0;
    // Reported beside the gadget figure, which is not reduced by it; the difference between the
    // two is what the gadgets add.
    state.counters["alloc_per_plain_frame"] = frames ? double(plainAllocs) / double(frames) : 0;
}
BENCHMARK(HeldGadgetsFrame);

// A held throwable aimed over open ground, its holder's hand and gadget line set.
struct ThrownArcWorld {
    gadgets::ThrowableGadget* gadget = nullptr;
    engine::LineRenderer* line = nullptr;
};

ThrownArcWorld& TheThrownArcWorld() {
    static ThrownArcWorld* w = [] {
        TheWorld();
        player::RegisterPlayerTypes();
        auto* made = new ThrownArcWorld;
        auto* op = engine::GameObject::Create("holder");
        // Far from the explosion scene, whose object centres lie between z -6 and 6. With the
        // hand's local offset, the throw starts at (0, 1.5, 20), which HeldArc repeats as its
        // origin.
        op->transform().SetPosition({0, 0, 20});
        auto* entity = op->AddComponent<player::PlayerEntity>();
        auto* hand = engine::GameObject::Create("hand");
        hand->transform().SetParent(&op->transform(), false);
        hand->transform().SetLocalPosition({0, 1.5f, 0});
        entity->throwableTransform = engine::Ref<engine::Transform>(&hand->transform());
        made->line = engine::GameObject::Create("line")->AddComponent<engine::LineRenderer>();
        entity->gadgetLineRenderer = engine::Ref<engine::LineRenderer>(made->line);
        auto* go = engine::GameObject::Create("grenade");
        made->gadget = go->AddComponent<gadgets::ThrowableGadget>();
        made->gadget->playerEntity = engine::Ref<player::PlayerEntity>(entity);
        // The gadget draws on the same renderer that `line` points to, so the point count read at
        // the end is that of its arc.
        made->gadget->lineRenderer = entity->gadgetLineRenderer;
        made->gadget->layerMask = ~0u;
        made->gadget->fixedGravity = 9.81f;
        // Left set for the whole run, so each Update handles a held throwable.
        made->gadget->isHolding = true;
        engine::Physics::SyncTransforms();
        return made;
    }();
    return *w;
}

// Calls Update directly instead of running an engine frame, which keeps the other objects in the
// scene out of the timing.
void HeldArc(benchmark::State& state) {
    ThrownArcWorld& w = TheThrownArcWorld();
    gadgets::ThrowableGadget& g = *w.gadget;
    g.Update();  // the first frame sizes the kept lists
    const engine::Vector3 origin{0, 1.5f, 20};
    // The baseline casts are laid end to end in a straight line: six steps of 0.2 run from z 20 to
    // 21.2.
    const engine::Vector3 step{0, 0, 0.2f};
    double framed = 0, alone = 0;
    long allocs = 0, frames = 0;
    engine::RaycastHit hit;
    while (state.KeepRunning()) {
        const long before = benchsupport::allocations.load();
        auto t0 = std::chrono::steady_clock::now();
        g.Update();
        auto t1 = std::chrono::steady_clock::now();
        allocs += benchsupport::allocations.load() - before;
        ++frames;
        int hits = 0;
        // Follows the gadget's own stepSize, so the number of baseline casts changes with it: 5
        // gives i = 0 to 5.
        for (int i = 0; i < g.stepSize + 1; ++i)
            hits += engine::Physics::Linecast(origin + step * float(i), origin + step * float(i + 1), hit, g.layerMask,
                                              engine::QueryTriggerInteraction::Ignore)
                        ? 1
                        : 0;
        benchmark::DoNotOptimize(hits);
        auto t2 = std::chrono::steady_clock::now();
        framed += std::chrono::duration<double>(t1 - t0).count();
        alone += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = alone > 0 ? framed / alone : 0;
    state.counters["alloc_per_frame"] = frames ? double(allocs) / double(frames) : 0;
    state.counters["points"] = double(w.line->positionCount());
}
BENCHMARK(HeldArc);

}  // namespace

// Expands to main, so it stands outside the unnamed namespace, where main would not be the
// program's entry point.
BENCHMARK_MAIN();

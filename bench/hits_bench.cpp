// Returned hits: ten shooters each send a message of ten shotgun pellets into a field of 2,000
// static colliders; the game mode presents them one hit per message per frame (hit sphere,
// impact with bullet hole, tracer, muzzle flash, near-miss capsule). Timed in turns within one
// benchmark against the same number of empty frames (subtracted) and against the raw overlap
// queries at the same 100 points, so the `ratio` (presentation work per hit over one bare
// overlap query) does not move with the machine's load. `allocs_per_hit` counts the heap
// allocations of the presentation frames beyond those of the empty frames (`frame_allocs`, per
// frame: the runtime's own) once the pools and jobs are warm; it must stay 0.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "backend/item_model.hpp"
#include "collider_field.hpp"
#include "core/core_types.hpp"
#include "core/pooling.hpp"
#include "core/services/controller_services.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/item_catalogue.hpp"
#include "core/services/player_character_services.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "match/game_mode.hpp"
#include "match/match_types.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/net_types.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_objects.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"
#include "support/test_item_catalogue.hpp"

using namespace quelmark;
using engine::Vector3;

namespace {

constexpr int kShooters = 10;
constexpr int kPellets = 10;
constexpr int kPlayerLayer = 15;
constexpr float kPelletRadius = 0.1f;

class BenchMode : public match::GameMode {
public:
    bool HandleSpectating() override { return false; }
};

// The held items the hit presentation reads; gun sounds are counted into a reserved list.
class BenchHolder : public engine::Component, public IHeldItemHolder {
public:
    engine::Ref<HeldItem> m_currentThirdPersonWeapon;
    engine::Ref<engine::Transform> weaponTracerExitPos;
    std::vector<std::string> gunSounds;
    HeldItem* heldItem() const override { return nullptr; }
    HeldItem* thirdPersonHeldItem() const override { return m_currentThirdPersonWeapon.get(); }
    engine::Transform* thirdPersonMuzzle() const override { return weaponTracerExitPos.get(); }
    void PlayTPGunSound(const std::string& name) override { gunSounds.push_back(name); }
    void PlayFPGunSound(const std::string& name) override { gunSounds.push_back(name); }
};

class BenchOperator : public engine::Component, public IOperatorEntity {
public:
    engine::Ref<BenchHolder> weapons;
    int nearHits = 0;
    engine::Transform* headCameraTransform() const override { return &transform(); }
    engine::Component* weaponControllerComponent() const override { return weapons.get(); }
    void OnNearHit(Vector3, Vector3) override { ++nearHits; }
};

IdentityPtr Identity(const std::string& address) {
    auto id = std::make_shared<IdentityType>();
    id->name = address;
    id->addressablePath = address;
    id->OnValidate();
    return id;
}

struct World {
    BenchMode* mode = nullptr;
    std::vector<std::vector<HitObjectReponsePtr>> messages;
    std::vector<Vector3> points;
    MatchPtr match;
};

// The physics benchmarks' field of 2,000 static colliders, the network manager with a match of
// the local player and ten shooters, their operators, and the mode.
World Build() {
    engine::Debug::SetWriteToStderr(false);
    engine::Runtime::Reset();
    PoolingManager::ResetForTests();
    engine::Assets::ResetForTests();
    engine::Assets::SetRoot(QM_BENCH_HITS_DATA_DIR);
    engine::Assets::ReloadManifest();
    RegisterNetTypes();
    RegisterCoreRecordClasses();
    RegisterGameServerRecordClasses();
    RegisterCoreTypes();
    match::RegisterMatchTypes();

    World w;
    std::vector<Vector3> tops;  // the top of each collider
    for (const benchsupport::FieldCollider& f : benchsupport::BuildColliderField())
        tops.push_back(f.position + Vector3{0, f.sphere ? f.size.x : f.size.y * 0.5f, 0});

    auto* registry = engine::GameObject::Create("registry");
    auto* manager = registry->AddComponent<UnityDarkRiftManager>();
    manager->customSerializeableTypeNames = DarkRiftManager::InitializeForUnity();
    manager->Initialize();
    StormvaleNetwork* net = StormvaleNetwork::instance();
    StormvaleNetwork::SetPlayfabId("me");
    net->InitializeLobbyClient<OfflineUnityClient>();
    net->InitializeMatchClient<OfflineUnityClient>();
    w.match = std::make_shared<Match>();
    w.match->matchID = "bench";
    auto me = std::make_shared<MatchPlayer>("me", "me", false);
    w.match->players.push_back(me);
    for (int s = 0; s < kShooters; ++s)
        w.match->players.push_back(std::make_shared<MatchPlayer>("s" + std::to_string(s), "s", false));
    net->SetCurrentMatch(w.match);

    auto shotgun = std::make_shared<backend::WeaponObject>();
    shotgun->SetItemId("shotgun");
    shotgun->hitSphereRadius = {{TypeOfHit::Shotgun, kPelletRadius}};
    // The benchmark's catalogue, for the process.
    static testing_support::TestItemCatalogue catalogue;
    catalogue.items = {shotgun};

    for (int s = 0; s < kShooters; ++s) {
        const MatchPlayerPtr& owner = w.match->players[size_t(s) + 1];
        auto* go = engine::GameObject::Create("operator");
        go->transform().SetPosition({float(s) * 18.0f, 12.0f, -5.0f});
        auto* view = go->AddComponent<NetworkView>();
        view->playerID = owner->playerID;
        view->objectID = Guid::NewGuid();
        view->objectType = StreamObjectType::Operator;
        auto* body = engine::GameObject::Create("body");
        body->SetLayer(kPlayerLayer);
        body->transform().SetParent(&go->transform(), false);
        body->AddComponent<engine::CapsuleCollider>();
        auto* weapons = go->AddComponent<BenchHolder>();
        go->AddComponent<BenchOperator>()->weapons = weapons;
        auto* muzzle = engine::GameObject::Create("muzzle");
        muzzle->transform().SetParent(&go->transform(), false);
        weapons->weaponTracerExitPos = &muzzle->transform();
        weapons->m_currentThirdPersonWeapon = muzzle->AddComponent<HeldItem>();
        weapons->gunSounds.reserve(1024);
        net->PutInNetworkedList(view);
        auto record = std::make_shared<NetworkedObject>();
        record->SetAssociatedView(view);
        owner->attachedObjects.push_back(record);

        std::vector<HitObjectReponsePtr> message;
        for (int p = 0; p < kPellets; ++p) {
            const Vector3 point = tops[size_t(s * 97 + p * 13) % tops.size()];
            auto h = std::make_shared<HitObjectReponse>();
            h->senderID = owner->playerID;
            h->typeOfHit = TypeOfHit::Shotgun;
            h->position = std::make_shared<Vector3Short>(point);
            h->rootPosition = std::make_shared<Vector3Short>(go->transform().position());
            h->normalPosition = std::make_shared<Vector3Short>(Vector3{0, 1, 0});
            h->weaponID = "shotgun";
            h->damage = 10;
            message.push_back(h);
            w.points.push_back(point);
        }
        w.messages.push_back(std::move(message));
    }

    auto* go = engine::GameObject::Create("mode");
    go->SetActive(false);
    w.mode = go->AddComponent<BenchMode>();
    w.mode->hitSphereID = Identity("hits/HitSphere");
    w.mode->projectileTracerID = Identity("hits/ProjectileTracer");
    w.mode->muzzleFlashID = Identity("hits/MuzzleFlash");
    w.mode->bulletHoleIdentity = Identity("hits/BulletHole");
    w.mode->tempShotgunImpact = Identity("hits/ShotgunImpact");
    w.mode->bulletImpactID = {{ImpactMaterial::CONCRETE, Identity("hits/Impact_CONCRETE")}};
    w.mode->nearHitLayerCheck = 1 << kPlayerLayer;
    go->SetActive(true);
    return w;
}

// The effects a presented message leaves active go back to the pool (their own timers do
// that in a match), and the recorded stand-in calls are forgotten.
void Recycle() {
    for (auto* impact : engine::FindObjectsOfType<ImpactEntity>()) {
        impact->playSoundCalls = impact->bulletHoleCalls = 0;
        impact->gameObject().SetActive(false);
    }
    for (auto* line : engine::FindObjectsOfType<engine::LineRenderer>()) line->gameObject().SetActive(false);
    for (auto* e : engine::FindObjectsOfType<Entity>())
        if (e->gameObject().GetName().find("MuzzleFlash") != std::string::npos)
            e->gameObject().SetActive(false);
    for (auto* weapons : engine::FindObjectsOfType<BenchHolder>()) weapons->gunSounds.clear();
}

// Frames until every message has been presented.
int Present(World& w) {
    for (const auto& message : w.messages) w.mode->OnHitObject(message);
    int frames = 0;
    while (w.mode->hitState.runningJobs() > 0 && frames < 100) {
        engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
        ++frames;
    }
    return frames;
}

void BM_ReturnedHitsOverOverlapQueries(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    World w = Build();
    // Warm the pools and the jobs.
    for (int i = 0; i < 3; ++i) {
        Present(w);
        Recycle();
    }
    engine::Collider* buf[32];
    // Moved before each query of the second baseline (it has no collider).
    engine::Transform& marker = engine::GameObject::Create("marker")->transform();
    Clock::duration presenting{}, empty{}, raw{}, rawMoved{};
    long allocs = 0, frameAllocs = 0, frameCount = 0, hits = 0, n = 0;
    while (state.KeepRunning()) {
        const long a0 = benchsupport::allocations.load();
        const auto t0 = Clock::now();
        const int frames = Present(w);
        const auto t1 = Clock::now();
        const long a1 = benchsupport::allocations.load();
        engine::Runtime::Get().RunFrames(frames, 1.0 / 60.0);
        const auto t2 = Clock::now();
        allocs += (a1 - a0) - (benchsupport::allocations.load() - a1);
        frameAllocs += benchsupport::allocations.load() - a1;
        frameCount += frames;
        for (const Vector3& p : w.points) n += engine::Physics::OverlapSphere(p, kPelletRadius, buf);
        const auto t3 = Clock::now();
        for (const Vector3& p : w.points) {
            marker.SetPosition(p);
            n += engine::Physics::OverlapSphere(p, kPelletRadius, buf);
        }
        rawMoved += Clock::now() - t3;
        presenting += t1 - t0;
        empty += t2 - t1;
        raw += t3 - t2;
        hits += long(w.points.size());
        Recycle();
    }
    benchmark::DoNotOptimize(n);
    const double work = double(std::max<Clock::rep>((presenting - empty).count(), 0));
    state.counters["ns_per_hit"] = work / double(std::max<long>(hits, 1));
    state.counters["raw_overlap_ns"] = double(raw.count()) / double(std::max<long>(hits, 1));
    state.counters["ratio"] = work / double(std::max<Clock::rep>(raw.count(), 1));
    // The same queries each after a moved transform: the engine then re-checks every collider's
    // placement first, which every presented hit also pays (it moves its hit sphere).
    state.counters["raw_overlap_after_move_ns"] = double(rawMoved.count()) / double(std::max<long>(hits, 1));
    state.counters["ratio_to_moved"] = work / double(std::max<Clock::rep>(rawMoved.count(), 1));
    // Beyond what the same number of empty frames allocate (frame_allocs, per frame).
    state.counters["allocs_per_hit"] = double(allocs) / double(std::max<long>(hits, 1));
    state.counters["frame_allocs"] = double(frameAllocs) / double(std::max<long>(frameCount, 1));
    state.SetItemsProcessed(hits);
}
BENCHMARK(BM_ReturnedHitsOverOverlapQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

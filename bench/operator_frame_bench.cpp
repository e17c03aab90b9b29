// One simulated frame with ten operators on the movement test level: the local player's,
// driven by injected input (walking, looking, the trigger held on its rifle), and nine remote
// copies of other players, each fed one tick of its owner's stream per frame. Timed in turns
// within one benchmark against the same ten capsules moved by the bare character mover and
// ground-probed by a ray, without the operator code (`ratio`), so the machine's load does not
// move it. `allocs_per_frame` counts the heap allocations of a steady-state frame once the
// operators are mounted and the shot slots warm, `bare_allocs_per_frame` the baseline's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "loopback_network.hpp"
#include "backend/item_assets.hpp"
#include "backend/item_model.hpp"
#include "core/platform_handler.hpp"
#include "core/pooling.hpp"
#include "core/save_load_manager.hpp"
#include "core/services/hud_services.hpp"
#include "core/services/item_catalogue.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/transform.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/replication/networked_objects.hpp"
#include "net/session/stormvale_network.hpp"
#include "platform/audio_studio.hpp"
#include "player/controller_handler.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/operator_state_data.hpp"
#include "player/player_entity.hpp"
#include "player/player_types.hpp"
#include "player/scene_camera_controller.hpp"
#include "weapons/projectile_simulation.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"
#include "support/test_item_catalogue.hpp"

using namespace quelmark;
using namespace quelmark::player;
using engine::Vector3;

namespace {

constexpr int kRemotes = 9;
constexpr double kFrame = 1.0 / 60.0;

struct World {
    StormvaleNetwork* net = nullptr;
    OfflineUnityClient* client = nullptr;
    benchsupport::HitCountingServer* server = nullptr;
    engine::Ref<PlayerEntity> local;
    std::vector<engine::Ref<PlayerEntity>> remotes;
    engine::ServiceToken stateData;
    testing_support::TestItemCatalogue catalogue;
    // One stream tick per remote copy, rewritten in place each frame.
    std::vector<std::vector<uint8_t>> ticks;
    MessageWriter tickWriter;
};

void Frames(int n) { engine::Runtime::Get().RunFrames(n, kFrame); }

template <class F>
bool Until(F done, int frames = 900) {
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        Frames(1);
    }
    return done();
}

SelectionResult Loadout(const std::string& player) {
    SelectionResult selection;
    selection.SetOperator("TestOpMedium");
    selection.SetWeapons(std::make_shared<std::vector<std::string>>(
        std::vector<std::string>{"TestRifle", "TestPistol", "TestKnife"}));
    selection.selectionOfPlayerID = player;
    return selection;
}

bool Mounted(const PlayerEntity* e) {
    return e && e->weaponController && e->weaponController->weaponsInitialized() &&
           e->weaponController->thirdPersonIterator >= 3;
}

std::unique_ptr<World> Build() {
    engine::Debug::SetWriteToStderr(std::getenv("QM_BENCH_LOG") != nullptr);
    engine::Runtime::Reset();
    PoolingManager::ResetForTests();
    engine::Assets::ResetForTests();
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    engine::Assets::ReloadManifest();
    auto w = std::make_unique<World>();
    const benchsupport::LoopbackNetwork loopback = benchsupport::StartLoopbackNetwork();
    RegisterPlayerTypes();
    w->net = loopback.net;
    w->client = loopback.client;
    w->server = loopback.server;
    auto match = std::make_shared<Match>();
    match->matchID = "bench";
    for (int i = 0; i <= kRemotes; ++i) {
        auto p = std::make_shared<MatchPlayer>();
        p->playerID = i == 0 ? "me" : "p" + std::to_string(i);
        p->playerIDHash = i + 1;
        p->SetSide(i % 2 == 0 ? PlayerSide::Attacker : PlayerSide::Defender);
        match->players.push_back(p);
    }
    w->net->SetCurrentMatch(match);
    w->stateData = RegisterOperatorStateDataFactory();
    backend::RegisterItemModel();
    // The program's audio service over the shipped bank, without a device: the footsteps and
    // shots cost what they cost in a match (the tests' recording service keeps every call).
    {
        auto audio = std::make_unique<platform::StudioAudioService>();
        audio->LoadBank();
        platform::SetAudio(std::move(audio));
    }
    w->catalogue.items.clear();
    for (const char* id : {"1998", "TestOpMedium", "TestArms", "TestRifle", "TestPistol", "TestKnife"})
        w->catalogue.items.push_back(backend::LoadItemAsset(std::string("items/") + id));
    SaveLoadManager::instance();
    PlatformHandler::SetPlatformType(PlatformType::PC);
    PlayerMode::CurrentPlayerMode = PlayerModes::Playing;
    PlayerState::CurrentPlayerState = PlayerStates::Default;
    for (int layer : {15, 17, 23, 30}) engine::Physics::IgnoreLayerCollision(MovementController::kOperatorLayer, layer);
    engine::scene_file::Install();
    engine::SceneManager::LoadScene("MovementTestLevel", engine::LoadSceneMode::Additive);
    engine::GameObject::Create("hud")->AddComponent<GameplayUIManager>();
    auto* camera = engine::GameObject::Create("SceneCamera");
    camera->AddComponent<engine::Camera>();
    ControllerHandler::SetCurrentController(camera->AddComponent<SceneCameraController>());
    weapons::SimulationHandler::Current();
    Frames(1);

    auto operatorItem = ItemCatalogue().GetItemFromIDSync("1998");
    engine::GameObject* go = w->net->InstantiateOperator(operatorItem, Loadout("me"), Vector3{0, 0, 0},
                                                         engine::Quaternion::identity(), 0);
    w->local = go ? go->GetComponent<PlayerEntity>() : nullptr;
    std::vector<Guid> ids;
    for (int i = 1; i <= kRemotes; ++i) {
        auto data = std::make_shared<NetworkHashtable>();
        data->Add("selection", RecordPtr(std::make_shared<SelectionResult>(Loadout("p" + std::to_string(i)))));
        data->Add("StateData", RecordPtr(std::make_shared<OperatorStateData>()));
        auto record = std::make_shared<NetworkedObject>();
        record->objectID = "1998";
        record->playerID = "p" + std::to_string(i);
        record->gameobjectID = Guid::NewGuid();
        const float angle = float(i) * 0.69f;
        record->position = Vector3{std::cos(angle) * 8, 0, std::sin(angle) * 8};
        record->instantiationData = data;
        OfflineMessageReceivedEventsArgs spawned(
            static_cast<uint16_t>(GameServerResponseTags::SpawnedNetworkedObject), RecordPtr(record));
        w->client->InvokeMessageReceived(spawned);
        ids.push_back(record->gameobjectID);
    }
    // The copies are spawned from the pools over the next frames.
    const bool ready = Until([&] {
        if (!Mounted(w->local.get())) return false;
        w->remotes.clear();
        for (const Guid& id : ids) {
            NetworkView* v = w->net->allNetworkedObjects().Find(id);
            PlayerEntity* e = v ? v->GetComponent<PlayerEntity>() : nullptr;
            if (!Mounted(e)) return false;
            w->remotes.emplace_back(e);
        }
        return true;
    });
    if (!ready || !w->local) {
        std::fprintf(stderr, "local %d mounted %d; remotes mounted:", w->local ? 1 : 0, Mounted(w->local.get()) ? 1 : 0);
        for (auto& r : w->remotes)
            std::fprintf(stderr, " %d/%d/%d/%d", r ? 1 : 0, r && r->weaponController ? 1 : 0,
                         r && r->weaponController && r->weaponController->weaponsInitialized() ? 1 : 0,
                         r && r->weaponController ? r->weaponController->thirdPersonIterator : -1);
        std::fprintf(stderr, "\n");
        return nullptr;
    }
    // The local operator in use: its controls mounted, the rifle drawn.
    w->local->operatorNetwork->_currentlyUsed = true;
    w->local->input->SetEnabled(true);
    Until([&] {
        auto& wc = *w->local->weaponController;
        return wc.currentUseable && !wc.IsSwitching();
    });
    // A rifle's rate (600 rounds a minute; the test catalogue leaves the default interval).
    if (auto* rifle = dynamic_cast<Weapon*>(w->local->weaponController->currentUseable.get())) rifle->coolDownRate = 0.1f;
    w->ticks.assign(kRemotes, std::vector<uint8_t>(kOperatorStreamBytes));
    return w;
}

// One tick for each remote copy (a slow turn and a small lean), written into the kept bytes
// before the frame is timed.
void PrepareTicks(World& w, long frame) {
    for (size_t i = 0; i < w.remotes.size(); ++i) {
        OperatorStreamSample s;
        s.cameraRotationX = std::sin(float(frame) * 0.05f + float(i)) * 10;
        s.cameraRotationY = float((frame + long(i) * 40) % 360);
        s.leanControl = std::sin(float(frame) * 0.02f);
        MessageWriter& writer = w.tickWriter;
        writer.Clear();
        WriteOperatorStream(writer, s);
        const auto& bytes = writer.bytes();
        std::copy(bytes.begin(), bytes.end(), w.ticks[i].begin());
    }
}
// Each copy reads its tick as the stream dispatch hands it over.
void FeedStreams(World& w) {
    for (size_t i = 0; i < w.remotes.size(); ++i) {
        PlayerEntity* e = w.remotes[i].get();
        if (!e || !e->operatorNetwork) continue;
        MessageReader r(w.ticks[i].data(), w.ticks[i].size());
        e->operatorNetwork->ReadFromStream(r);
    }
}

// The rifle in hand never runs dry, so every frame of the run is a firing one.
void KeepLoaded(World& w) {
    if (Useable* held = w.local->weaponController->currentUseable.get())
        if (held->currentAmmoInClip() < held->maxAmmoInClip()) held->SetCurrentAmmoInClip(held->maxAmmoInClip());
}

// The baseline: ten bare capsules walked by the character mover and probed for ground.
struct Capsules {
    std::vector<engine::CharacterController*> movers;
};
Capsules BuildCapsules() {
    Capsules c;
    for (int i = 0; i < 1 + kRemotes; ++i) {
        auto* go = engine::GameObject::Create("capsule");
        go->SetLayer(MovementController::kOperatorLayer);
        const float angle = float(i) * 0.69f;
        go->transform().SetPosition({std::cos(angle) * 5, 1.2f, std::sin(angle) * 5 - 12});
        c.movers.push_back(go->AddComponent<engine::CharacterController>());
    }
    return c;
}
long MoveCapsules(Capsules& c, long frame) {
    long grounded = 0;
    for (size_t i = 0; i < c.movers.size(); ++i) {
        const float a = float(frame) * 0.03f + float(i);
        c.movers[i]->Move(Vector3{std::cos(a), -0.5f, std::sin(a)} * float(4 * kFrame));
        engine::RaycastHit hit;
        grounded += engine::Physics::Raycast(c.movers[i]->transform().position(), Vector3{0, -1, 0}, hit, 1.5f);
    }
    return grounded;
}

void BM_OperatorFrameOverBareCapsules(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto w = Build();
    if (!w) {
        state.SkipWithError("the operators did not mount");
        return;
    }
    Capsules capsules = BuildCapsules();
    engine::InputInjector::KeyDown(engine::KeyCode::W);
    const bool firing = state.range(0) != 0;
    if (firing) engine::InputInjector::MouseButtonDown(0);
    long frame = 0;
    for (int i = 0; i < 120; ++i) {  // warm: walking, firing, the streams
        engine::InputInjector::MouseMoveBy({1.5f, 0.25f});
        PrepareTicks(*w, frame++);
        KeepLoaded(*w);
        FeedStreams(*w);
        Frames(1);
    }
    Clock::duration operators{}, bare{};
    long allocs = 0, bareAllocs = 0, frames = 0, grounded = 0;
    const long messages0 = w->server->messages;
    weapons::SimulationHandler* sim = weapons::SimulationHandler::Current();
    const long shots0 = sim ? sim->shotsStarted() : 0;
    while (state.KeepRunning()) {
        engine::InputInjector::MouseMoveBy({1.5f, frame % 120 < 60 ? 0.25f : -0.25f});
        PrepareTicks(*w, frame);
        KeepLoaded(*w);
        const long a0 = benchsupport::allocations.load();
        const auto t0 = Clock::now();
        FeedStreams(*w);
        Frames(1);
        const auto t1 = Clock::now();
        allocs += benchsupport::allocations.load() - a0;
        const long b0 = benchsupport::allocations.load();
        const auto t2 = Clock::now();
        grounded += MoveCapsules(capsules, frame);
        bare += Clock::now() - t2;
        bareAllocs += benchsupport::allocations.load() - b0;
        operators += t1 - t0;
        ++frame;
        ++frames;
    }
    if (firing) engine::InputInjector::MouseButtonUp(0);
    engine::InputInjector::KeyUp(engine::KeyCode::W);
    benchmark::DoNotOptimize(grounded);
    state.counters["us_per_frame"] = double(operators.count()) / 1000.0 / double(std::max<long>(frames, 1));
    state.counters["bare_capsules_us"] = double(bare.count()) / 1000.0 / double(std::max<long>(frames, 1));
    state.counters["ratio"] = double(operators.count()) / double(std::max<Clock::rep>(bare.count(), 1));
    state.counters["allocs_per_frame"] = double(allocs) / double(std::max<long>(frames, 1));
    state.counters["bare_allocs_per_frame"] = double(bareAllocs) / double(std::max<long>(frames, 1));
    state.counters["hit_messages_per_frame"] =
        double(w->server->messages - messages0) / double(std::max<long>(frames, 1));
    state.counters["shots_per_frame"] =
        double((sim ? sim->shotsStarted() : 0) - shots0) / double(std::max<long>(frames, 1));
    state.SetItemsProcessed(frames);
}
// 1: the local operator holds the trigger; 0: the same frame without firing.
BENCHMARK(BM_OperatorFrameOverBareCapsules)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

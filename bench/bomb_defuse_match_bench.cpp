// One whole bomb-defuse match offline: the search on "Subway" through the offline lobby, the
// in-process server on the shipped data and settings (maxRounds 3, 300 s game stages), one
// human and the five bots the server adds, stepped headless in virtual frames of 0.05 s until
// MatchEndedPhase and its result. Nothing is injected beyond what the client does for the
// selections (ready, loaded, the human's loadout each round), so every round runs to its time
// limit and goes to the defenders. The client's scene keeps no objects (a quiet replication
// handler), so the figures are the server's and the network manager's.
//
// Figures: `sim_over_wall` (simulated seconds per wall second), `wall_per_frame_us`, and
// `alloc_per_frame` (heap allocations per frame while the server is in the game stage). The
// baseline row `EmptyFrames` steps the same runtime as many frames with nothing in it;
// `ratio_to_empty_frames` is the match's wall time per frame over the baseline's, measured in
// the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "alloc_counter.hpp"
#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/item_model.hpp"
#include "core/services/item_catalogue.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/runtime.hpp"
#include "engine/services.hpp"
#include "match/gamemode_data.hpp"
#include "match/match_types.hpp"
#include "net/net_types.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/session/game_server_replication.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "offline_server/offline_server_table.hpp"
#include "offline_server/stage_clock.hpp"
#include "player/player_types.hpp"
#include "support/test_item_catalogue.hpp"

using namespace quelmark;
using namespace quelmark::offline_server;

namespace {

constexpr double kFrame = 0.05;
// The match row's figures, for the baseline row that runs after it.
double gMatchWallPerFrameUs = 0;
long gMatchFrames = 45000;

// The client's scene keeps nothing: the match runs on the server's records alone.
class QuietScene : public DroppingReplicationHandler {
public:
    void OnSpawnedNetworkedObject(GameMessagePayload&) override {}
    void OnObjectDestroyed(GameMessagePayload&) override {}
    void OnSyncCustomValues(GameMessagePayload&) override {}
    void OnDecreaseHealth(GameMessagePayload&) override {}
    void OnAddHealth(GameMessagePayload&) override {}
    void OnRPC(GameMessagePayload&) override {}
    void OnRequestPlayerQueue(GameMessagePayload&) override {}
    void OnReceivedSyncValue(GameMessagePayload&) override {}
    void ReadSpawnList(GameMessagePayload&, std::vector<std::function<void()>>&) override {}
    void ReadRemovalList(GameMessagePayload&, std::vector<std::function<void()>>&) override {}
};

struct World {
    StormvaleNetwork* net = nullptr;
    QuietScene scene;
    EngineRealTimeStageClock clock;
    std::vector<engine::ServiceToken> tokens;
    std::shared_ptr<backend::ItemDatabase> db = std::make_shared<backend::ItemDatabase>();
    testing_support::TestItemCatalogue catalogue;
};

void StartWorld(World& w) {
    engine::Runtime::Reset();
    engine::Assets::ResetForTests();
    engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    engine::Assets::ReloadManifest();
    RegisterNetTypes();
    RegisterCoreRecordClasses();
    RegisterGameServerRecordClasses();
    PoolingManager::ResetForTests();
    RegisterGamemodeSettings();
    match::RegisterGamemodeData();
    player::RegisterPlayerTypes();
    match::RegisterMatchTypes();
    RegisterOfflineComponentTypes();
    auto* registry = engine::GameObject::Create("registry");
    auto* manager = registry->AddComponent<UnityDarkRiftManager>();
    manager->customSerializeableTypeNames = DarkRiftManager::InitializeForUnity();
    manager->Initialize();
    w.net = StormvaleNetwork::instance();
    StormvaleNetwork::SetPlayfabId("me");
    StormvaleNetwork::SetPlayerName("Me");
    // Four operators per side.
    for (const char* id : {"atk1", "atk2", "atk3", "atk4", "def1", "def2", "def3", "def4"}) {
        auto op = std::make_shared<backend::OperatorObject>();
        op->SetItemId(id);
        backend::OperatorInvData serverData;
        serverData.operatorID = id;
        serverData.operatorType = id[0] == 'a' ? PlayerSide::Attacker : PlayerSide::Defender;
        op->operatorServerData = serverData;
        w.db->operatorClientDatabase.push_back(op);
        w.db->cachedOperatorClientServerData.TryAdd(id, op);
        w.catalogue.items.push_back(op);
    }
    backend::ItemDatabaseManager::instance()->SetDatabase(w.db);
    w.tokens.push_back(engine::RegisterService<IReplicationHandler>(&w.scene));
    w.tokens.push_back(engine::RegisterService<IStageClock>(&w.clock));
    w.tokens.push_back(RegisterOfflineServers(BuiltInModeServers()));
    w.net->InitializeLobbyClient<OfflineUnityClient>();
}

void StopWorld(World& w) {
    if (auto* l = dynamic_cast<OfflineUnityClient*>(w.net->localMatchClient())) l->Disconnect();
    engine::Runtime::Get().RunFrames(2, kFrame);
    w.tokens.clear();
    w.catalogue.items.clear();
    PoolingManager::ResetForTests();
    DarkRiftManager::Dispose();
    engine::Assets::ResetForTests();
}

OfflineGamemodeBase* Server(World& w) {
    auto* l = dynamic_cast<OfflineUnityClient*>(w.net->localMatchClient());
    return l ? dynamic_cast<OfflineGamemodeBase*>(l->server) : nullptr;
}

// The selections the client makes: ready, loaded, and the human's loadout in every ready stage.
void Select(World& w, OfflineGamemodeBase& server, bool& sentThisRound) {
    MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
    auto* l = dynamic_cast<OfflineUnityClient*>(w.net->localMatchClient());
    if (!me || !l) return;
    if (!me->readyForMatch) me->IsReadyForMatch(true);
    if (!me->loadedIntoScene) {
        me->loadedIntoScene = true;
        l->SendPayload(static_cast<uint16_t>(GameServerClientRequestTags::LoadedIntoScene), {}, true, false, 0);
    }
    if (server.matchState() != MatchState::WaitingForPlayersToBeReadyInMatchPhase) {
        sentThisRound = false;
        return;
    }
    if (sentThisRound) return;
    sentThisRound = true;
    auto selection = std::make_shared<SelectionResult>();
    selection->selectedOperator = me->side == PlayerSide::Attacker ? "atk1" : "def1";
    selection->selectedWeapons->push_back("rifle");
    l->SendPayload(static_cast<uint16_t>(GameServerClientRequestTags::SelectedLoadout), RecordPtr(selection), true, false, 0);
}

void BM_BombDefuseMatch(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(std::getenv("QM_BENCH_LOG") != nullptr);
    double simulated = 0, wall = 0, frames = 0, gameFrames = 0, gameAllocs = 0, rounds = 0;
    while (state.KeepRunning()) {
        World w;
        StartWorld(w);
        const auto start = std::chrono::steady_clock::now();
        w.net->SearchForMatch(MatchType::Featured, MatchGameModeType::BombDefuse, std::string("Subway"));
        bool sent = false;
        bool ended = false;
        int32_t round = 0;
        long n = 0;
        for (; n < 200000; ++n) {
            OfflineGamemodeBase* server = Server(w);
            // The result (response 40) follows the first stream of the ended state, in the
            // same frame, and closes the loopback.
            if (!server) {
                ended = w.net->lastMatchResult != nullptr;
                break;
            }
            if (auto settings = server->GetGamemodeSettings()) settings->matchCustomProperties.TryGetValue("Round", round);
            if (server->matchState() == MatchState::MatchEndedPhase) {
                ended = true;
                break;
            }
            Select(w, *server, sent);
            const bool inGame = server->matchState() == MatchState::GamePhase;
            const long before = benchsupport::allocations.load();
            engine::Runtime::Get().RunFrames(1, kFrame);
            if (inGame && Server(w) && Server(w)->matchState() == MatchState::GamePhase) {
                gameAllocs += static_cast<double>(benchsupport::allocations.load() - before);
                ++gameFrames;
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rounds += round;
        if (!ended) {
            const std::string why = "the match did not end (frame " + std::to_string(n) + ", round " + std::to_string(round) + ")";
            state.SkipWithError(why.c_str());
        }
        simulated += static_cast<double>(n) * kFrame;
        wall += seconds;
        frames += static_cast<double>(n);
        StopWorld(w);
    }
    state.counters["sim_over_wall"] = wall > 0 ? simulated / wall : 0;
    state.counters["wall_per_frame_us"] = frames > 0 ? wall * 1e6 / frames : 0;
    gMatchWallPerFrameUs = frames > 0 ? wall * 1e6 / frames : 0;
    if (frames > 0) gMatchFrames = static_cast<long>(frames / static_cast<double>(state.iterations()));
    state.counters["alloc_per_frame"] = gameFrames > 0 ? gameAllocs / gameFrames : 0;
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
    state.counters["rounds"] = rounds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BombDefuseMatch)->Unit(benchmark::kMillisecond)->Iterations(1);

// The baseline: the same runtime stepped as many frames (one match's worth) with nothing in it.
void BM_EmptyFrames(benchmark::State& state) {
    engine::Runtime::Reset();
    const int frames = static_cast<int>(gMatchFrames);
    double wall = 0;
    while (state.KeepRunning()) {
        const auto start = std::chrono::steady_clock::now();
        engine::Runtime::Get().RunFrames(frames, kFrame);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = wall * 1e6 / (static_cast<double>(frames) * static_cast<double>(state.iterations()));
    state.counters["wall_per_frame_us"] = perFrame;
    state.counters["ratio_to_empty_frames"] = perFrame > 0 ? gMatchWallPerFrameUs / perFrame : 0;
}
BENCHMARK(BM_EmptyFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

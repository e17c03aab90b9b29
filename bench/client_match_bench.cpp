// One whole offline bomb-defuse match on "Subway" in the real client: the program's types,
// services and scenes as the executable sets them up headless (no window, so no renderer; audio
// on OpenAL's null device), a returning guest signed in on a fresh data folder, the menu's
// custom match with one human and the five bots the in-process server adds, every object view,
// the HUD and the match's audio managers, from the load into the match to the after-match
// scene (the stand-in player that signs in is gone by then). The local operator is driven by injected input
// (walking forward with the mouse turning it, the trigger held in turns); in every ready stage the selection
// screen's answer is given (operator claimed, loadout confirmed), so the rounds run to their ends as the
// server plays them.
//
// Figures: `sim_over_wall` (simulated seconds per wall second over the match), `wall_per_frame_us`,
// `alloc_per_frame` (heap allocations per frame while the client is in a round's game stage),
// `rounds`, `frames`. The baseline row `EmptyFrames` steps the same runtime, emptied, as many
// frames; `ratio_to_empty_frames` is the match's wall time per frame over the baseline's.
// With QM_BENCH_ALLOC_TRACE=<file>, the bot match writes the call stacks of its game-stage
// allocations there, most frequent first (bench/alloc_trace.hpp says how to read them).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alloc_counter.hpp"
#include "alloc_trace.hpp"
#include "ai/bt/behavior_tree_component.hpp"
#include "app/bot_match.hpp"
#include "app/breach_round_client.hpp"
#include "backend/login_driver.hpp"
#include "backend/login_handler.hpp"
#include "backend/network_api.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/offline_records.hpp"
#include "core/json_manager.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/files.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/services.hpp"
#include "frontend/settings/setting_data.hpp"
#include "match/game_mode.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "menus/match_message_listener.hpp"
#include "menus/windows/popup_windows.hpp"
#include "menus/windows/sign_in_windows.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "offline_server/offline_custom_match.hpp"
#include "offline_server/offline_server_table.hpp"
#include "offline_server/stage_clock.hpp"
#include "platform/audio_studio.hpp"
#include "player/operator_state_data.hpp"
#include "presentation/presentation_types.hpp"
#include "program_types.hpp"

using namespace quelmark;

namespace {

constexpr double kFrame = 0.05;
double gMatchWallPerFrameUs = 0;
long gMatchFrames = 30000;

class RoutineHost : public engine::Component {};

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Client {
    std::filesystem::path dataDir;
    offline_server::EngineRealTimeStageClock stageClock;
    std::vector<engine::ServiceToken> tokens;
    bool settled = false;

    Client() {
        dataDir = std::filesystem::temp_directory_path() /
                  ("quelmark-client-match-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        Fresh();
        engine::Application::SetPersistentDataPath(dataDir.string());
        engine::Application::SetPlaying(true);
        engine::Application::SetPlatformForTests(engine::RuntimePlatform::LinuxPlayer);
        RegisterProgramTypes();
        engine::scene_file::Install();
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        auto audio = platform::StudioAudioService::CreateWithDevice();
        audio->LoadBank();
        platform::SetAudio(std::move(audio));
    }
    ~Client() {
        tokens.clear();
        engine::Runtime::Reset();
        engine::Assets::ResetForTests();
        platform::ShutdownAudio();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    // A new start of the program on the same data folder.
    void Fresh() {
        settled = false;
        engine::Runtime::Reset();
        engine::Random::InitState(engine::Random::kDefaultSeed);
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(QM_BENCH_ASSETS_DIR);
    }

    // The executable's start offline, with the stand-in player signing in.
    backend::LoginAutoPlayer* Boot() {
        tokens.clear();
        tokens.push_back(backend::RegisterOfflineBackend());
        tokens.push_back(backend::RegisterAccountWindowBackend());
        tokens.push_back(match::RegisterLocalLeaderboardCache());
        tokens.push_back(offline_server::RegisterOfflineServers(offline_server::BuiltInModeServers()));
        tokens.push_back(offline_server::RegisterOfflineCustomMatch());
        tokens.push_back(player::RegisterOperatorStateDataFactory());
        tokens.push_back(menus::RegisterPopupWindows());
        tokens.push_back(menus::RegisterSignInWindows());
        tokens.push_back(frontend::RegisterSettingData());
        tokens.push_back(engine::RegisterService<offline_server::IStageClock>(&stageClock));
        engine::SceneManager::LoadScene("StartUp");
        menus::CreateMatchFlow();
        presentation::CreateAudioManagers();
        presentation::CreateDebrisSet();
        auto* player =
            engine::GameObject::Create("LoginAutoPlayer")->AddComponent<backend::LoginAutoPlayer>();
        player->userName = "Rook";
        return player;
    }

    bool RunUntil(const std::function<bool()>& reached, int budget = 6000,
                  const std::function<void()>& each = {}) {
        for (int i = 0; i < budget; ++i) {
            if (reached()) return true;
            if (each) each();
            engine::Runtime::Get().RunFrames(1, kFrame);
            // Worker tasks (the catalogue parse at sign-in) finish in real time.
            if (!settled && i % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return reached();
    }

    // A guest who has played the tutorial: the first start signs in and creates the player, the
    // saved player gets the tutorial's mark, and the next start goes straight to the menu.
    bool ToTheMenu() {
        backend::LoginAutoPlayer* player = Boot();
        if (!RunUntil([&] { return player->reachedTutorialSearch(); })) return false;
        Fresh();
        const std::string path = backend::NetworkAPI::MirrorPath(backend::OfflineNetworkAPI::kPlayerDataName);
        backend::OfflinePlayerAPIData saved =
            JsonManager::Deserialize<backend::OfflinePlayerAPIData>(ReadText(path));
        saved.CustomData["TutorialPlayed"] = "true";
        std::string error;
        if (!engine::files::ReplaceAtomically(path, JsonManager::Serialize(saved), error)) return false;
        player = Boot();
        if (!RunUntil([&] { return player->reachedMenu(); })) return false;
        // The stand-in player only signs in: the match is the client's alone.
        engine::Destroy(player);
        settled = true;
        return true;
    }
};

StormvaleNetwork* Network() {
    return StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr;
}

MatchState ClientState() {
    StormvaleNetwork* net = Network();
    return net && net->currentMatch() ? net->currentMatch()->matchState
                                      : MatchState::WaitingForMorePlayersInLobbyPhase;
}

int32_t ClientRound() {
    StormvaleNetwork* net = Network();
    int32_t value = 0;
    if (net && net->currentMatch() && net->currentMatch()->settings)
        net->currentMatch()->settings->matchCustomProperties.TryGetValue("Round", value);
    return value;
}

// The bots whose behaviour tree runs now, and how many of those run their side's shipped tree
// (the attacker's or the defender's).
struct RunningTrees {
    int running = 0;
    int shipped = 0;
};
RunningTrees CountRunningTrees() {
    RunningTrees n;
    for (ai::BehaviorTree* b : engine::FindObjectsOfType<ai::BehaviorTree>()) {
        const ai::bt::Tree* t = b->tree();
        if (!b->isActiveAndEnabled() || !t || !t->isActive()) continue;
        ++n.running;
        n.shipped += t->assetName() == b->attackerTreeAsset || t->assetName() == b->defenderTreeAsset;
    }
    return n;
}

bool SceneLoaded(const std::string& name) {
    return engine::SceneManager::GetSceneByName(name) != nullptr;
}

void BM_ClientMatch(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(std::getenv("QM_BENCH_LOG") != nullptr);
    double simulated = 0, wall = 0, frames = 0, gameFrames = 0, gameAllocs = 0, rounds = 0;
    double treeSamples = 0, runningTrees = 0, shippedTrees = 0;
    while (state.KeepRunning()) {
        Client client;
        if (!client.ToTheMenu()) {
            state.SkipWithError("the client did not reach the menu");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        engine::GameObject::Create("LoadIntoMatch")
            ->AddComponent<RoutineHost>()
            ->StartRoutine(backend::NetworkAPIManager::LoadIntoMatch(
                MatchType::Custom, MatchGameModeType::BombDefuse, true, "Subway", "Loading into Subway..."));
        int selectedInRound = -1;
        int32_t round = 0;
        long n = 0;
        bool walking = false;
        const auto drive = [&] {
            const MatchPlayerPtr me = StormvaleNetwork::localMatchPlayer();
            StormvaleNetwork* net = Network();
            if (!me || !net) return;
            round = std::max(round, ClientRound());
            const MatchState s = ClientState();
            if (s == MatchState::WaitingForPlayersToBeReadyInMatchPhase && selectedInRound != ClientRound()) {
                const std::string op = me->side == PlayerSide::Attacker ? "OP11" : "OP21";
                net->ClaimOperator(op);
                auto pick = std::make_shared<SelectionResult>(SelectionResult::Empty());
                pick->SetOperator(op).SetWeapons(
                    std::make_shared<std::vector<std::string>>(std::vector<std::string>{"AR04", "PS03"}));
                match::OnSelectionResult().Invoke(pick);
                selectedInRound = ClientRound();
            }
            // Walking forward and turning, the trigger held one second in four.
            const bool inGame = s == MatchState::GamePhase;
            if (inGame != walking) {
                walking = inGame;
                if (walking)
                    engine::InputInjector::KeyDown(engine::KeyCode::W);
                else
                    engine::InputInjector::KeyUp(engine::KeyCode::W);
            }
            if (walking) {
                engine::InputInjector::MouseMoveBy({2.0f, n % 80 < 40 ? 0.2f : -0.2f});
                if (n % 80 == 0) engine::InputInjector::MouseButtonDown(0);
                if (n % 80 == 20) engine::InputInjector::MouseButtonUp(0);
            }
        };
        bool ended = false;
        for (; n < 200000; ++n) {
            if (SceneLoaded("AfterMatch")) {
                ended = true;
                break;
            }
            drive();
            const bool inGame = ClientState() == MatchState::GamePhase;
            const long before = benchsupport::allocations.load();
            engine::Runtime::Get().RunFrames(1, kFrame);
            if (inGame && ClientState() == MatchState::GamePhase) {
                gameAllocs += static_cast<double>(benchsupport::allocations.load() - before);
                ++gameFrames;
                // Now and then, which bots play their trees.
                if (static_cast<long>(gameFrames) % 200 == 100) {
                    const RunningTrees trees = CountRunningTrees();
                    runningTrees += trees.running;
                    shippedTrees += trees.shipped;
                    ++treeSamples;
                }
            }
        }
        if (walking) engine::InputInjector::KeyUp(engine::KeyCode::W);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ended) {
            const std::string why = "the match did not end (frame " + std::to_string(n) + ", round " +
                                    std::to_string(round) + ")";
            state.SkipWithError(why.c_str());
            break;
        }
        rounds += round;
        simulated += static_cast<double>(n) * kFrame;
        wall += seconds;
        frames += static_cast<double>(n);
    }
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    gMatchWallPerFrameUs = frames > 0 ? wall / frames * 1e6 : 0;
    gMatchFrames = frames > 0 ? static_cast<long>(frames / iterations) : gMatchFrames;
    state.counters["sim_over_wall"] = wall > 0 ? simulated / wall : 0;
    state.counters["wall_per_frame_us"] = gMatchWallPerFrameUs;
    state.counters["alloc_per_frame"] = gameFrames > 0 ? gameAllocs / gameFrames : 0;
    state.counters["frames"] = frames / iterations;
    state.counters["rounds"] = rounds / iterations;
    state.counters["bots_running_trees"] = treeSamples > 0 ? runningTrees / treeSamples : 0;
    state.counters["bots_running_side_trees"] = treeSamples > 0 ? shippedTrees / treeSamples : 0;
}
BENCHMARK(BM_ClientMatch)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same runtime emptied, stepped as many frames as the match took.
void BM_EmptyFrames(benchmark::State& state) {
    engine::Runtime::Reset();
    double wall = 0, frames = 0;
    while (state.KeepRunning()) {
        const auto start = std::chrono::steady_clock::now();
        engine::Runtime::Get().RunFrames(static_cast<int>(gMatchFrames), kFrame);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += static_cast<double>(gMatchFrames);
    }
    const double perFrame = frames > 0 ? wall / frames * 1e6 : 0;
    state.counters["wall_per_frame_us"] = perFrame;
    state.counters["ratio_to_empty_frames"] = perFrame > 0 ? gMatchWallPerFrameUs / perFrame : 0;
}
BENCHMARK(BM_EmptyFrames)->Unit(benchmark::kMillisecond);

// One whole offline bomb-defuse match on "Subway" played by the five bots on the shipped trees
// (tests/app/bot_match.hpp drives it as the acceptance test does): the local player answers the
// selection screen, drops the defuser with his Drop key when he attacks and stands still; from
// the search to the after-match scene with nothing injected as a request. Figures:
// `sim_over_wall`, `us_per_bot_frame` (wall microseconds of a game-stage frame per bot),
// `alloc_per_frame` (heap allocations per game-stage frame), `rounds`, `frames`, and
// `ratio_to_empty_frames` (its wall time per frame over the emptied runtime's, stepped as many
// frames right after the match).
void BM_BombDefuseMatchWithBots(benchmark::State& state) {
    engine::Debug::SetWriteToStderr(std::getenv("QM_BENCH_LOG") != nullptr);
    constexpr int kBots = 5;
    double simulated = 0, wall = 0, frames = 0, gameFrames = 0, gameWall = 0, gameAllocs = 0, rounds = 0, emptyWall = 0;
    while (state.KeepRunning()) {
        const std::filesystem::path data =
            std::filesystem::temp_directory_path() / ("quelmark-bot-match-bench-" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
        std::filesystem::create_directories(data, ec);
        breach_round::Client client;
        client.StartOn(data.string(), QM_BENCH_ASSETS_DIR);
        if (!client.ToTheMenu()) {
            state.SkipWithError("the client did not reach the menu");
            break;
        }
        long n = 0, inGame = 0, allocs = 0;
        double inGameWall = 0;
        // QM_BENCH_ALLOC_TRACE=<file>: the call stacks of the game stage's allocations go there.
        const char* tracePath = std::getenv("QM_BENCH_ALLOC_TRACE");
        bot_match::Driver driver([&] {
            const bool game = bot_match::Driver::State() == MatchState::GamePhase;
            const long before = benchsupport::allocations.load(std::memory_order_relaxed);
            if (game && tracePath) benchsupport::AllocTrace::Install();
            const auto t0 = std::chrono::steady_clock::now();
            client.Frame();
            benchsupport::AllocTrace::Uninstall();
            ++n;
            if (game) {
                inGameWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                allocs += benchsupport::allocations.load(std::memory_order_relaxed) - before;
                ++inGame;
            }
        });
        bot_match::Report report;
        std::string why;
        const auto start = std::chrono::steady_clock::now();
        const bool played = driver.Play(MatchGameModeType::BombDefuse, report, why);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (tracePath) {
            if (std::FILE* out = std::fopen(tracePath, "w")) {
                benchsupport::AllocTrace::Print(out, 1 << 14);
                std::fclose(out);
            }
        }
        client.tokens.clear();
        engine::Runtime::Reset();
        engine::Assets::ResetForTests();
        std::filesystem::remove_all(data, ec);
        // The baseline: the emptied runtime stepped as many frames.
        const auto emptyStart = std::chrono::steady_clock::now();
        engine::Runtime::Get().RunFrames(static_cast<int>(n), bot_match::kFrame);
        emptyWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - emptyStart).count();
        if (!played) {
            state.SkipWithError(why.c_str());
            break;
        }
        frames += double(n);
        simulated += double(n) * bot_match::kFrame;
        gameFrames += double(inGame);
        gameWall += inGameWall;
        gameAllocs += double(allocs);
        rounds += double(report.rounds.size());
    }
    const double iterations = double(state.iterations());
    const double perFrameUs = frames > 0 ? wall / frames * 1e6 : 0;
    state.counters["sim_over_wall"] = wall > 0 ? simulated / wall : 0;
    state.counters["us_per_bot_frame"] = gameFrames > 0 ? gameWall / gameFrames * 1e6 / kBots : 0;
    state.counters["alloc_per_frame"] = gameFrames > 0 ? gameAllocs / gameFrames : 0;
    state.counters["frames"] = iterations > 0 ? frames / iterations : 0;
    state.counters["rounds"] = iterations > 0 ? rounds / iterations : 0;
    const double emptyPerFrameUs = frames > 0 ? emptyWall / frames * 1e6 : 0;
    state.counters["ratio_to_empty_frames"] = emptyPerFrameUs > 0 ? perFrameUs / emptyPerFrameUs : 0;
}
BENCHMARK(BM_BombDefuseMatchWithBots)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

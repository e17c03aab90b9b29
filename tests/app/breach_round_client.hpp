#pragma once
// The client started offline as the executable starts it (the in-process servers seeded as in
// the acceptance test), stepped headless in virtual frames, for the programs that play the
// breach round without a test framework: the replay program and the benchmark.

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend/login_driver.hpp"
#include "backend/login_handler.hpp"
#include "backend/network_api.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/offline_records.hpp"
#include "breach_round.hpp"
#include "core/json_manager.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/assets.hpp"
#include "engine/files.hpp"
#include "engine/random.hpp"
#include "engine/runtime.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "match/match_flow.hpp"
#include "menus/windows/popup_windows.hpp"
#include "menus/windows/sign_in_windows.hpp"
#include "offline_server/offline_custom_match.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "offline_server/offline_server_table.hpp"
#include "offline_server/stage_clock.hpp"
#include "player/operator_state_data.hpp"
#include "presentation/presentation_types.hpp"

namespace breach_round {

inline constexpr uint64_t kServerSeed = 38;  // the acceptance test's seed

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped servers, each drawing from the same seed in every run.
inline offline_server::OfflineModeServers SeededServers() {
    offline_server::OfflineModeServers table = offline_server::BuiltInModeServers();
    for (offline_server::ModeServerMaker* slot : {&table.bombDefuse, &table.training, &table.secureTheArea,
                                                  &table.intelGather, &table.tutorial, &table.freeForAll})
        *slot = [make = *slot](engine::GameObject& owner) -> IMatchServer* {
            IMatchServer* made = make ? make(owner) : nullptr;
            if (auto* server = dynamic_cast<offline_server::OfflineGamemodeBase*>(made)) server->seed = kServerSeed;
            return made;
        };
    return table;
}

// The client started offline as the executable starts it, stepped in virtual frames.
struct Client {
    std::string assets;
    offline_server::EngineRealTimeStageClock stageClock;
    std::vector<engine::ServiceToken> tokens;
    bool settled = false;

    void Fresh() {
        tokens.clear();
        engine::Runtime::Reset();
        engine::Random::InitState(engine::Random::kDefaultSeed);
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(assets);
        FrontendFx::Reset();
    }
    backend::LoginAutoPlayer* Boot() {
        tokens.clear();
        tokens.push_back(backend::RegisterOfflineBackend());
        tokens.push_back(backend::RegisterAccountWindowBackend());
        tokens.push_back(match::RegisterLocalLeaderboardCache());
        tokens.push_back(offline_server::RegisterOfflineServers(SeededServers()));
        tokens.push_back(offline_server::RegisterOfflineCustomMatch());
        tokens.push_back(player::RegisterOperatorStateDataFactory());
        tokens.push_back(menus::RegisterPopupWindows());
        tokens.push_back(menus::RegisterSignInWindows());
        tokens.push_back(engine::RegisterService<offline_server::IStageClock>(&stageClock));
        engine::SceneManager::LoadScene("StartUp");
        match::CreateMatchFlow();
        presentation::CreateAudioManagers();
        auto* player = engine::GameObject::Create("LoginAutoPlayer")->AddComponent<backend::LoginAutoPlayer>();
        player->userName = "Rook";
        return player;
    }
    void Frame() { engine::Runtime::Get().RunFrames(1, breach_round::kFrame); }
    bool RunUntil(const std::function<bool()>& reached, int budget = 6000) {
        for (int i = 0; i < budget; ++i) {
            if (reached()) return true;
            Frame();
            // Worker tasks (the catalogue parse at sign-in) finish in real time.
            if (!settled && i % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return reached();
    }
    // A guest who has played the tutorial, at the menu, at the virtual mark the test settles on.
    bool ToTheMenu() {
        Fresh();
        backend::LoginAutoPlayer* player = Boot();
        if (!RunUntil([&] { return player->reachedTutorialSearch(); })) return false;
        Fresh();
        const std::string path = backend::NetworkAPI::MirrorPath(backend::OfflineNetworkAPI::kPlayerDataName);
        backend::OfflinePlayerAPIData saved = JsonManager::Deserialize<backend::OfflinePlayerAPIData>(ReadText(path));
        if (saved.Id.empty()) return false;
        saved.CustomData["TutorialPlayed"] = "true";
        std::string error;
        if (!engine::files::ReplaceAtomically(path, JsonManager::Serialize(saved), error)) return false;
        player = Boot();
        if (!RunUntil([&] { return player->reachedMenu(); })) return false;
        SettleAtTheMark();
        return true;
    }
    // A later start of the same data folder: straight to the menu, at the same mark.
    bool BackToTheMenu() {
        Fresh();
        backend::LoginAutoPlayer* player = Boot();
        if (!RunUntil([&] { return player->reachedMenu(); })) return false;
        SettleAtTheMark();
        return true;
    }
    // Every start goes on from the same virtual mark, so what follows runs alike.
    void SettleAtTheMark() {
        constexpr double kMark = 120.0;
        while (engine::Time::realtimeSinceStartup() + breach_round::kFrame / 2 < kMark) Frame();
        settled = true;
    }
};

}  // namespace breach_round

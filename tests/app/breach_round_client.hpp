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

#include "breach_round.hpp"
#include "offline_start.hpp"

#include "backend/login_driver.hpp"
#include "backend/network_api.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/offline_records.hpp"
#include "core/json_manager.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/files.hpp"
#include "engine/random.hpp"
#include "engine/runtime.hpp"
#include "engine/scene_file.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"
#include "offline_server/stage_clock.hpp"
#include "platform/audio_studio.hpp"
#include "program_types.hpp"

namespace breach_round {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The client started offline as the executable starts it, stepped in virtual frames.
struct Client {
    std::string assets;
    offline_server::EngineRealTimeStageClock stageClock;
    std::vector<engine::ServiceToken> tokens;
    bool settled = false;

    // The headless program's start on the data folder (its persistent data), with the program's
    // types, the scene files and the recording audio, before the first sign-in.
    void StartOn(const std::string& dataFolder, const std::string& assetsDir) {
        engine::Application::SetPersistentDataPath(dataFolder);
        engine::Application::SetPlaying(true);
        engine::Application::SetPlatformForTests(engine::RuntimePlatform::LinuxPlayer);
        assets = assetsDir;
        Fresh();
        quelmark::RegisterProgramTypes();
        engine::scene_file::Install();
        platform::UseRecordingAudio();
    }
    void Fresh() {
        tokens.clear();
        engine::Runtime::Reset();
        engine::Random::InitState(engine::Random::kDefaultSeed);
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(assets);
        FrontendFx::Reset();
    }
    backend::LoginAutoPlayer* Boot() { return app_testing::BootOffline(tokens, stageClock); }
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

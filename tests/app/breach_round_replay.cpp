// Plays the seeded bomb-defuse round on "Subway" headless up to the breach (the same driver as
// the acceptance test: a returning guest at the menu, the match, the reinforcement, the frag
// on the west wall and the shots that cut a square loose), then opens the window as the client
// does for --window and draws --frames N frames of 1/60 s from outside the breached wall,
// writing the last one to --screenshot FILE as PNG.
//
//     breach_round_replay --window --frames N --screenshot FILE [--data DIR] [--assets DIR]
//
// Exit codes: 0 done, 1 the round did not reach the breach, 2 a bad command line, 4 no window,
// 5 the screenshot could not be written.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "breach_round.hpp"
#include "program_types.hpp"

#include "backend/login_driver.hpp"
#include "backend/login_handler.hpp"
#include "backend/network_api.hpp"
#include "backend/offline_network_api.hpp"
#include "backend/offline_records.hpp"
#include "core/json_manager.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/window_services.hpp"
#include "engine/runtime.hpp"
#include "engine/scene_file.hpp"
#include "engine/services.hpp"
#include "engine/texture.hpp"
#include "engine/time.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "match/match_flow.hpp"
#include "menus/windows/popup_windows.hpp"
#include "menus/windows/sign_in_windows.hpp"
#include "offline_server/offline_custom_match.hpp"
#include "offline_server/offline_gamemode.hpp"
#include "offline_server/offline_server_table.hpp"
#include "offline_server/stage_clock.hpp"
#include "platform/audio_studio.hpp"
#include "player/operator_state_data.hpp"
#include "presentation/presentation_types.hpp"

using namespace quelmark;

namespace {

constexpr uint64_t kServerSeed = 38;  // the acceptance test's seed
constexpr int kExitRound = 1, kExitCommandLine = 2, kExitNoWindow = 4, kExitScreenshot = 5;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped servers, each drawing from the same seed in every run.
offline_server::OfflineModeServers SeededServers() {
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
        constexpr double kMark = 120.0;
        while (engine::Time::realtimeSinceStartup() + breach_round::kFrame / 2 < kMark) Frame();
        settled = true;
        return true;
    }
};

int Usage(const std::string& why) {
    std::fprintf(stderr, "%s\nusage: breach_round_replay --window --frames N --screenshot FILE [--data DIR] [--assets DIR]\n",
                 why.c_str());
    return kExitCommandLine;
}

}  // namespace

int main(int argc, char** argv) {
    long frames = 5;
    std::string screenshot, data, assets = QM_APP_TEST_ASSETS_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--window") continue;
        if (i + 1 >= argc) return Usage("missing value for " + a);
        const std::string v = argv[++i];
        if (a == "--frames") {
            char* end = nullptr;
            frames = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || frames < 1) return Usage("bad value for --frames: '" + v + "' (a whole number, 1 or more)");
        } else if (a == "--screenshot") {
            screenshot = v;
        } else if (a == "--data") {
            data = v;
        } else if (a == "--assets") {
            assets = v;
        } else {
            return Usage("unknown option " + a);
        }
    }
    if (screenshot.empty()) return Usage("--screenshot FILE is needed");
    const bool ownData = data.empty();
    if (ownData) data = (std::filesystem::temp_directory_path() / ("quelmark-breach-replay-" + std::to_string(::getpid()))).string();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    std::filesystem::create_directories(data, ec);

    engine::Debug::CollapseRepeatedWarnings(true);
    engine::Debug::SetWriteToStderr(true);
    engine::Application::SetPersistentDataPath(data);
    engine::Application::SetPlaying(true);
    engine::Application::SetPlatformForTests(engine::RuntimePlatform::LinuxPlayer);
    Client client;
    client.assets = assets;
    client.Fresh();
    RegisterProgramTypes();
    engine::scene_file::Install();
    platform::UseRecordingAudio();

    int exitCode = 0;
    {
        std::string why = "the client did not reach the menu";
        breach_round::Report report;
        breach_round::Driver driver([&client] { client.Frame(); }, true);
        if (!client.ToTheMenu() || !driver.Play(report, why, breach_round::Stop::AfterTheBreach)) {
            engine::Debug::LogError("The round did not reach the breach: " + why);
            exitCode = kExitRound;
        } else {
            engine::Debug::Logf("Breach: {} shards broken, {} chunk(s) cut loose", report.brokenShards, report.islandChunks);
            // The blast's debris comes down on the floor.
            for (int i = 0; i < 20; ++i) client.Frame();
        }
    }
    if (exitCode == 0) {
        // The window as the client opens it for --window: 1280 × 720, not resizable.
        const char* driverName = std::getenv("SDL_VIDEODRIVER");
        if (!driverName || !*driverName) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::RenderDeviceOptions options;
        options.width = 1280;
        options.height = 720;
        options.fullScreen = false;
        options.fixedWindowSize = true;
        std::string why;
        std::unique_ptr<engine::RenderDevice> device = engine::RenderDevice::Create(options, &why);
        if (!device) {
            engine::Debug::LogError("No OpenGL window: " + why);
            exitCode = kExitNoWindow;
        } else {
            engine::WindowServices::Install(engine::WindowServices::MakeSdl());
            // Seen from inside the room: the broken wall, its hole and the debris on the floor.
            const std::vector<destruction::ShardexCustomMesh*> walls = breach_round::Driver::Walls();
            const engine::Vector3 wall = walls.empty() ? engine::Vector3{-8.4f, 1.5f, -6} : walls[0]->transform().position();
            // One camera draws the scene: the first of them, the others (the arms' among them) off.
            const auto aim = [&wall] {
                const std::vector<engine::Camera*> cameras = engine::Camera::allCameras();
                for (size_t i = 1; i < cameras.size(); ++i) cameras[i]->SetEnabled(false);
                if (cameras.empty()) return;
                engine::Transform& t = cameras[0]->transform();
                t.SetPosition(wall + engine::Vector3{2.5f, 1.6f, 5.5f});
                t.SetForward(wall + engine::Vector3{0, -0.4f, 0} - t.position());
            };
            aim();
            std::shared_ptr<engine::Texture2D> picture;
            for (long f = 0; f < frames; ++f) {
                engine::Runtime::Get().Step(1.0 / 60.0);
                aim();
                if (f + 1 == frames) {
                    engine::ScreenCapture::CaptureScreenshot(screenshot);
                    picture = engine::ScreenCapture::CaptureScreenshotAsTexture();
                }
                device->RenderFrame();
            }
            // The picture shows a scene, not a cleared window: many colours over a grid of samples.
            std::set<std::tuple<int, int, int>> colours;
            if (picture)
                for (int y = 0; y < picture->height; y += 16)
                    for (int x = 0; x < picture->width; x += 16) {
                        const engine::Color c = picture->GetPixel(x, y);
                        colours.emplace(int(c.r * 255), int(c.g * 255), int(c.b * 255));
                    }
            engine::Debug::Logf("Screenshot colours over a 16-pixel grid: {}", colours.size());
            if (device->screenshotFailures() > 0) {
                exitCode = kExitScreenshot;
            } else if (colours.size() < 16) {
                engine::Debug::LogError("The screenshot shows no scene: " + std::to_string(colours.size()) + " colours");
                exitCode = kExitScreenshot;
            }
            engine::Runtime::Shutdown();
            engine::WindowServices::Install(nullptr);
            device.reset();
        }
    }
    client.tokens.clear();
    engine::Runtime::Reset();
    if (ownData) std::filesystem::remove_all(data, ec);
    return exitCode;
}

// The client executable: boots the engine into the first scene and runs frames until the
// application quits (or for --frames N frames), optionally playing an input script. Headless
// by default; --window opens the OpenGL window at the Screen resolution, --screenshot FILE
// (which implies the window) writes the last frame as PNG. --auto-login NAME plays the login
// screen as a stand-in player: start, terms accepted, NAME typed as the user name.

#include "program_types.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "backend/backend_service.hpp"
#include "backend/backend_settings.hpp"
#include "backend/login_driver.hpp"
#include "backend/login_handler.hpp"
#include "backend/online_network_api.hpp"
#include "core/core_types.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/quality.hpp"
#include "engine/render/debug_overlay.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/window_services.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/services.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "match/match_flow.hpp"
#include "match/match_types.hpp"
#include "net/net_types.hpp"
#include "player/operator_state_data.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "offline_server/offline_custom_match.hpp"
#include "offline_server/offline_server_table.hpp"
#include "offline_server/stage_clock.hpp"
#include "player/player_types.hpp"
#include "platform/audio_studio.hpp"

namespace {
constexpr const char* kFirstScene = "StartUp";

void Usage() {
    std::fprintf(stderr, "usage: quelmark [--frames N] [--assets DIR] [--data DIR] [--input-script FILE] [--window] [--screenshot FILE] [--auto-login NAME]\n");
}
}  // namespace

int main(int argc, char** argv) {
    long frames = -1;
    std::string assets;
    std::string data;
    std::string inputScript;
    std::string screenshot;
    std::string autoLogin;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (!end || *end || frames < 0) {
                Usage();
                return 2;
            }
        } else if (a == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (a == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (a == "--input-script" && i + 1 < argc) {
            inputScript = argv[++i];
        } else if (a == "--auto-login" && i + 1 < argc) {
            autoLogin = argv[++i];
        } else if (a == "--window") {
            window = true;
        } else if (a == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
            window = true;
        } else {
            Usage();
            return 2;
        }
    }
#ifdef QM_DEFAULT_ASSETS_DIR
    if (assets.empty() && !std::getenv("QM_ASSETS_DIR")) assets = QM_DEFAULT_ASSETS_DIR;
#endif
    if (!assets.empty()) engine::Assets::SetRoot(assets);
    if (!data.empty()) engine::Application::SetPersistentDataPath(data);

    // Every process-wide provider of this run registers here; it outlives the runtime.
    engine::Services services;
    const engine::ServiceToken networkAPIs = quelmark::backend::RegisterNetworkAPIs();
    const engine::ServiceToken accountWindows = quelmark::backend::RegisterAccountWindowBackend();
    quelmark::RegisterProgramTypes();
    const engine::ServiceToken leaderboardCache = quelmark::match::RegisterLocalLeaderboardCache();
    const engine::ServiceToken offlineServers =
        quelmark::offline_server::RegisterOfflineServers(quelmark::offline_server::BuiltInModeServers());
    const engine::ServiceToken offlineCustomMatch = quelmark::offline_server::RegisterOfflineCustomMatch();
    const engine::ServiceToken operatorStateData = quelmark::player::RegisterOperatorStateDataFactory();
    engine::scene_file::Install();
    engine::QualitySettings::LoadLevelAssets();
    auto& rt = engine::Runtime::Get();
    // The game-backend service of the settings; with no address the unavailable one, and the
    // login screen starts offline.
    const std::unique_ptr<quelmark::backend::IBackendService> backendService =
        quelmark::backend::MakeBackendService(*quelmark::backend::BackendSettings::Load());
    const engine::ServiceToken backendServiceToken =
        engine::RegisterService<quelmark::backend::IBackendService>(backendService.get());
    {
        auto audio = platform::StudioAudioService::CreateWithDevice();
        audio->LoadBank();
        platform::SetAudio(std::move(audio));
    }
    // Timed input events played headless; a file that cannot be read is logged and skipped.
    if (!inputScript.empty()) engine::InputInjector::PlayScript(inputScript);
    std::unique_ptr<engine::RenderDevice> device;
    std::unique_ptr<engine::DebugOverlay> overlay;
    if (window) {
        engine::RenderDeviceOptions options;
        options.fullScreen = engine::Screen::fullScreen();
        std::string why;
        device = engine::RenderDevice::Create(options, &why);
        if (!device) {
            std::fprintf(stderr, "quelmark: no OpenGL window: %s\n", why.c_str());
            rt.SendApplicationQuit();
            engine::Runtime::Shutdown();
            platform::ShutdownAudio();
            return 1;
        }
        engine::WindowServices::Install(engine::WindowServices::MakeSdl());
        // The developer overlay draws over the interface; the window works without it.
        overlay = engine::DebugOverlay::Create(&why);
        if (overlay)
            device->SetOverlayPass([&overlay](int w, int h) { overlay->Draw(w, h); });
        else
            engine::Debug::LogWarning("No developer overlay: " + why);
    }
    // Headless, the in-process server's stage clock follows the engine's real time, so a run
    // stepped frame by frame is a run in its own time; with a window it is the monotonic default.
    quelmark::offline_server::EngineRealTimeStageClock engineStageClock;
    const engine::ServiceToken stageClock =
        window ? engine::ServiceToken() : engine::RegisterService<quelmark::offline_server::IStageClock>(&engineStageClock);
    engine::SceneManager::LoadScene(kFirstScene);
    quelmark::match::CreateMatchFlow();
    quelmark::presentation::CreateAudioManagers();
    if (!autoLogin.empty())
        engine::GameObject::Create("LoginAutoPlayer")->AddComponent<quelmark::backend::LoginAutoPlayer>()->userName = autoLogin;

    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    for (long f = 0; frames < 0 || f < frames; ++f) {
        auto now = clock::now();
        rt.Step(f == 0 ? 0.0 : std::chrono::duration<double>(now - last).count());
        last = now;
        if (device) {
            const bool lastFrame = frames >= 0 && f + 1 == frames;
            if (!screenshot.empty() && (lastFrame || engine::Application::quitRequested()))
                engine::ScreenCapture::CaptureScreenshot(screenshot);
            device->RenderFrame();
        }
        if (engine::Application::quitRequested()) break;
        int fps = engine::Application::targetFrameRate();
        if (fps <= 0 && device) fps = device->displayRefreshRate();
        auto frameTime = std::chrono::duration<double>(1.0 / (fps > 0 ? fps : 60));
        std::this_thread::sleep_until(now + std::chrono::duration_cast<clock::duration>(frameTime));
    }
    rt.SendApplicationQuit();
    engine::Runtime::Shutdown();
    engine::WindowServices::Install(nullptr);
    if (device) device->SetOverlayPass(nullptr);
    overlay.reset();
    device.reset();
    platform::ShutdownAudio();
    return 0;
}

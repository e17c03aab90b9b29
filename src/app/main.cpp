// The client executable: boots the engine into the first scene and runs frames until the
// application quits (or for --frames N frames), optionally playing an input script. Headless
// by default; --window opens the OpenGL window (1280x720, or --window-size), --screenshot FILE
// (which implies the window) writes the last frame as PNG; with --frames such a run advances
// 1/60 s of game time per frame, so it writes the same picture every time. --help lists the
// options and the exit codes. An input script (--input-script) plays in the window as
// headless; its screenshot marks are written into --screenshot-dir. --auto-login NAME plays the login screen as a stand-in player:
// start, terms accepted, NAME typed as the user name. In developer builds --offline-match
// MODE MAP (with --auto-login) searches that offline match right after the sign-in.

#include "program_types.hpp"

#include <chrono>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "backend/backend_service.hpp"
#include "backend/backend_settings.hpp"
#include "backend/login_driver.hpp"
#include "backend/login_handler.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/online_network_api.hpp"
#include "core/core_types.hpp"
#include "core/developer_build.hpp"
#include "core/platform_type_override.hpp"
#include "core/save_load_manager.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "core/packaged_level.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/input_script_marks.hpp"
#include "engine/log.hpp"
#include "engine/quality.hpp"
#include "engine/render/debug_overlay.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/window_services.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/services.hpp"
#include "frontend/settings/setting_data.hpp"
#include "match/global_maps_asset.hpp"
#include "match/local_leaderboard_cache.hpp"
#include "match/selection_auto_player.hpp"
#include "match/match_types.hpp"
#include "menus/match_message_listener.hpp"
#include "menus/windows/popup_windows.hpp"
#include "menus/windows/match_menu_windows.hpp"
#include "menus/windows/sign_in_windows.hpp"
#include "hud/touch/mobile_hud.hpp"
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

// The exit codes, one per kind of failure (listed by --help).
enum ExitCode : int {
    kExitOk = 0,
    kExitNoWindow = 1,
    kExitCommandLine = 2,
    kExitAssets = 3,
    kExitFirstScene = 4,
    kExitScreenshot = 5,
    kExitInputScript = 6,
};

#ifndef QM_BUILD_TYPE
#define QM_BUILD_TYPE "unknown"
#endif

void Help() {
    std::printf(
        "usage: quelmark [OPTION]...\n"
        "Runs the Quelmark client: headless unless --window or --screenshot is given.\n"
        "\n"
        "  --window               open a window (1280x720 unless --window-size says otherwise)\n"
        "  --window-size WxH      the window's size in pixels, e.g. 1920x1080\n"
        "  --frames N             run N frames, then quit (default: until quit)\n"
        "  --screenshot FILE      open the window and write its last frame to FILE as PNG\n"
        "                         (with --frames, each frame is 1/60 s of game time)\n"
        "  --data DIR             the data folder (default $XDG_DATA_HOME/quelmark or ~/.local/share/quelmark)\n"
        "  --assets DIR           the game's assets folder (default: the one it was built with)\n"
        "  --input-script FILE    play a JSON list of timed input events (window pixels, with or\n"
        "                         without the window)\n"
        "  --screenshot-dir DIR   write the input script's screenshot marks there as NAME.png\n"
        "  --auto-login NAME      play the login screen: accept the terms and sign in as NAME\n"
        "  --platform TYPE        developer: play with the controls of Mobile, PC or Console\n"
        "                         (Console has no input path)\n"
        "  --frame-step SECONDS   developer: every frame advances the clock by exactly SECONDS\n"
        "                         (runs and their screenshots repeat)\n"
#ifdef QM_DEVELOPER_BUILD
        "  --offline-match MODE MAP  developer: with --auto-login, play the offline match of MODE\n"
        "                         (FreeForAll, BombDefuse, ...) on MAP (e.g. Subway) with its bots\n"
        "                         right after the sign-in\n"
#endif
        "  --help                 print this help and exit\n"
        "  --version              print the version and the build type and exit\n"
        "\n"
        "Ctrl-C (SIGINT) or SIGTERM quits cleanly, saving what is pending.\n"
        "Exit codes: 0 success, 1 no window could be opened, 2 bad command line,\n"
        "3 assets folder missing or unreadable, 4 the first scene could not be loaded,\n"
        "5 the screenshot (or its folder) could not be written, 6 the input script could not be read.\n");
}

// One line naming what was wrong, then a pointer to --help.
int CommandLineError(const std::string& what) {
    std::fprintf(stderr, "quelmark: %s\nTry 'quelmark --help' for the options.\n", what.c_str());
    return kExitCommandLine;
}

// A whole decimal number in [min, max], or nothing.
std::optional<long> ParseNumber(const char* text, long min, long max) {
    if (!text || !*text) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || !end || *end || v < min || v > max) return std::nullopt;
    return v;
}

// The game mode of that member name ("FreeForAll"), or nothing.
[[maybe_unused]] std::optional<quelmark::MatchGameModeType> ModeFromName(const std::string& name) {
    for (int i = 0; i <= static_cast<int>(quelmark::MatchGameModeType::Tutorial); ++i) {
        const auto mode = static_cast<quelmark::MatchGameModeType>(i);
        if (name == quelmark::MatchGameModeTypeName(mode)) return mode;
    }
    return std::nullopt;
}

// Every mode's name, separated by commas.
[[maybe_unused]] std::string ModeNames() {
    std::string out;
    for (int i = 0; i <= static_cast<int>(quelmark::MatchGameModeType::Tutorial); ++i)
        out += (i ? ", " : "") + quelmark::MatchGameModeTypeName(static_cast<quelmark::MatchGameModeType>(i));
    return out;
}

// The maps of the shipped package that have scenes for the mode, comma-separated; whether
// the named map is one of them.
bool MapHasMode(const std::string& map, quelmark::MatchGameModeType mode, std::string& mapsWithMode) {
    quelmark::match::RegisterGlobalMapsAsset();
    const std::shared_ptr<quelmark::GlobalMapsPackage> package =
        engine::LoadAssetNow<quelmark::GlobalMapsPackage>(quelmark::match::kGlobalMapsPackageAddress);
    bool found = false;
    if (!package) return false;
    for (const auto& [name, entry] : package->maps) {
        if (!entry.gamemodeScenes.contains(mode)) continue;
        mapsWithMode += (mapsWithMode.empty() ? "" : ", ") + name;
        found = found || name == map;
    }
    return found;
}

volatile std::sig_atomic_t g_stopSignal = 0;
extern "C" void OnStopSignal(int signal) { g_stopSignal = signal; }

// SIGINT and SIGTERM end the main loop after the current frame (the normal quit path, which
// saves what is pending). Installed first, so SDL keeps them (it only takes default handlers).
void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The assets folder must be a readable folder holding the manifest.
bool AssetsReadable(const std::string& root, std::string& why) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        why = "is not a folder";
        return false;
    }
    const std::string manifest = root + "/manifest.json";
    std::ifstream in(manifest);
    if (!in) {
        why = "has no readable manifest.json (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    return true;
}

// With a window asked for and no display to show it on, SDL's offscreen driver draws it.
void FallBackWithoutDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((driver && *driver) || (x11 && *x11) || (wayland && *wayland)) return;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Debug::LogWarning(
        "No display (DISPLAY and WAYLAND_DISPLAY are unset): the window is drawn by SDL's offscreen "
        "video driver and not shown");
}
}  // namespace

int main(int argc, char** argv) {
    InstallStopSignals();
    // A warning said many times is written once, and its count at the end.
    engine::Debug::CollapseRepeatedWarnings(true);
    long frames = -1;
    std::string assets;
    std::string data;
    std::string inputScript;
    std::string screenshot;
    std::string screenshotDir;
    std::string autoLogin;
    bool window = false;
    int windowWidth = 1280;
    int windowHeight = 720;
    std::optional<quelmark::PlatformType> platformType;
    double frameStep = 0;
    std::optional<quelmark::MatchGameModeType> offlineMatchMode;
    std::string offlineMatchMap;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Help();
            return kExitOk;
        }
        if (a == "--version") {
            std::printf("quelmark %s (%s build%s)\n", engine::Application::version().c_str(), QM_BUILD_TYPE,
#ifdef QM_SANITIZED_BUILD
                        ", checked: address and undefined-behaviour sanitizers"
#else
                        ""
#endif
            );
            return kExitOk;
        }
        if (a == "--window") {
            window = true;
            continue;
        }
#ifdef QM_DEVELOPER_BUILD
        if (a == "--offline-match") {
            if (i + 2 >= argc) return CommandLineError("option '--offline-match' needs a mode and a map");
            const std::string mode = argv[++i];
            offlineMatchMap = argv[++i];
            offlineMatchMode = ModeFromName(mode);
            if (!offlineMatchMode) return CommandLineError("bad mode for --offline-match: '" + mode + "' (" + ModeNames() + ")");
            if (offlineMatchMap.empty()) return CommandLineError("option '--offline-match' needs a map that is not empty");
            continue;
        }
#endif
        const bool takesValue = a == "--frames" || a == "--assets" || a == "--data" || a == "--input-script" ||
                                a == "--auto-login" || a == "--screenshot" || a == "--window-size" ||
                                a == "--platform" || a == "--frame-step" || a == "--screenshot-dir";
        if (!takesValue) return CommandLineError("unknown option '" + a + "'");
        if (i + 1 >= argc) return CommandLineError("option '" + a + "' needs a value");
        const std::string v = argv[++i];
        if (a == "--frames") {
            const auto n = ParseNumber(v.c_str(), 0, std::numeric_limits<long>::max());
            if (!n) return CommandLineError("bad value for --frames: '" + v + "' (a whole number, 0 or more)");
            frames = *n;
        } else if (a == "--window-size") {
            const size_t x = v.find('x');
            const auto w = x == std::string::npos ? std::nullopt : ParseNumber(v.substr(0, x).c_str(), 1, 16384);
            const auto h = x == std::string::npos ? std::nullopt : ParseNumber(v.substr(x + 1).c_str(), 1, 16384);
            if (!w || !h) return CommandLineError("bad value for --window-size: '" + v + "' (WIDTHxHEIGHT, e.g. 1280x720)");
            windowWidth = static_cast<int>(*w);
            windowHeight = static_cast<int>(*h);
        } else if (a == "--platform") {
            if (v == "Mobile")
                platformType = quelmark::PlatformType::Mobile;
            else if (v == "PC")
                platformType = quelmark::PlatformType::PC;
            else if (v == "Console")
                platformType = quelmark::PlatformType::Console;
            else
                return CommandLineError("bad value for --platform: '" + v + "' (Mobile, PC or Console)");
        } else if (a == "--frame-step") {
            char* end = nullptr;
            errno = 0;
            const double s = std::strtod(v.c_str(), &end);
            if (v.empty() || errno != 0 || !end || *end || !std::isfinite(s) || s <= 0 || s > 10)
                return CommandLineError("bad value for --frame-step: '" + v + "' (seconds above 0, at most 10)");
            frameStep = s;
        } else if (v.empty()) {
            return CommandLineError("option '" + a + "' needs a value that is not empty");
        } else if (a == "--assets") {
            assets = v;
        } else if (a == "--data") {
            data = v;
        } else if (a == "--input-script") {
            inputScript = v;
        } else if (a == "--auto-login") {
            autoLogin = v;
        } else if (a == "--screenshot-dir") {
            screenshotDir = v;
        } else if (a == "--screenshot") {
            screenshot = v;
            window = true;
        }
    }
#ifdef QM_DEFAULT_ASSETS_DIR
    if (assets.empty() && !std::getenv("QM_ASSETS_DIR")) assets = QM_DEFAULT_ASSETS_DIR;
#endif
    if (!assets.empty()) engine::Assets::SetRoot(assets);
    if (!data.empty()) engine::Application::SetPersistentDataPath(data);
    if (std::string why; !AssetsReadable(engine::Assets::root(), why)) {
        engine::Debug::LogErrorf("The assets folder {} {}", engine::Assets::root(), why);
        return kExitAssets;
    }

    if (offlineMatchMode && autoLogin.empty())
        return CommandLineError("option '--offline-match' needs --auto-login NAME (the match starts after the sign-in)");

    // Every process-wide provider of this run registers here; it outlives the runtime.
    engine::Services services;
    const engine::ServiceToken networkAPIs = quelmark::backend::RegisterNetworkAPIs();
    const engine::ServiceToken accountWindows = quelmark::backend::RegisterAccountWindowBackend();
    quelmark::RegisterProgramTypes();
    if (platformType) quelmark::SetPlatformTypeOverride(platformType);
    if (offlineMatchMode) {
        std::string maps;
        if (!MapHasMode(offlineMatchMap, *offlineMatchMode, maps))
            return CommandLineError("bad map for --offline-match: '" + offlineMatchMap + "' has no " +
                                    quelmark::MatchGameModeTypeName(*offlineMatchMode) + " match (maps that have one: " +
                                    (maps.empty() ? std::string("none") : maps) + ")");
        quelmark::backend::NetworkAPIManager::SetStartMatchAfterSignIn(
            quelmark::backend::NetworkAPIManager::StartMatch{*offlineMatchMode, offlineMatchMap});
    }
    const engine::ServiceToken leaderboardCache = quelmark::match::RegisterLocalLeaderboardCache();
    const engine::ServiceToken offlineServers =
        quelmark::offline_server::RegisterOfflineServers(quelmark::offline_server::BuiltInModeServers());
    const engine::ServiceToken offlineCustomMatch = quelmark::offline_server::RegisterOfflineCustomMatch();
    const engine::ServiceToken operatorStateData = quelmark::player::RegisterOperatorStateDataFactory();
    const engine::ServiceToken popupWindows = quelmark::menus::RegisterPopupWindows();
    const engine::ServiceToken confirmationWindows = quelmark::menus::RegisterConfirmationWindows();
    const engine::ServiceToken inGameSettings = quelmark::menus::RegisterInGameSettings();
    const engine::ServiceToken signInWindows = quelmark::menus::RegisterSignInWindows();
    const engine::ServiceToken settingData = quelmark::frontend::RegisterSettingData();
    // The settings screen's HUD editor entry opens the phone HUD's layout editor.
    quelmark::touch::TouchSettingsHudHooks hudHooks;
    const engine::ServiceToken hudHooksToken = engine::RegisterService<quelmark::ISettingsHudHooks>(&hudHooks);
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
    // Ends the run before the first frame with the given exit code.
    auto abandon = [&rt](int code) {
        rt.SendApplicationQuit();
        engine::Runtime::Shutdown();
        platform::ShutdownAudio();
        engine::Debug::SayRepeatedWarnings();
        return code;
    };
    // Timed input events, queued as the device's are, with or without the window; a script
    // that cannot be read ends the run. (PlayScript has logged why.)
    if (!inputScript.empty() && !engine::InputInjector::PlayScript(inputScript)) return abandon(kExitInputScript);
    // The folder of the script's screenshot marks exists before the first frame.
    if (!screenshotDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(screenshotDir, ec);
        if (ec || !std::filesystem::is_directory(screenshotDir)) {
            engine::Debug::LogErrorf("The screenshot folder {} cannot be created: {}", screenshotDir,
                                     ec ? ec.message() : std::string("a file of that name is in the way"));
            return abandon(kExitScreenshot);
        }
    }
    std::unique_ptr<engine::RenderDevice> device;
    std::unique_ptr<engine::DebugOverlay> overlay;
    if (window) {
        FallBackWithoutDisplay();
        // On desktop the window has the asked size whatever the device settings say: their
        // resolution scales the picture drawn into it, never the window.
        engine::RenderDeviceOptions options;
        options.width = windowWidth;
        options.height = windowHeight;
        options.fullScreen = false;
        options.fixedWindowSize = true;
        std::string why;
        device = engine::RenderDevice::Create(options, &why);
        if (!device) return abandon(kExitNoWindow);
        engine::WindowServices::Install(engine::WindowServices::MakeSdl());
        // The developer overlay draws over the interface; the window works without it.
        overlay = engine::DebugOverlay::Create(&why);
        if (overlay)
            device->SetOverlayPass([&overlay](int w, int h) { overlay->Draw(w, h); });
        else
            engine::Debug::LogWarning("No developer overlay: " + why);
    }
    // A screenshot of a run of N frames is taken in game time: every frame advances 1/60 s
    // whatever it took, so the same run writes the same picture.
    // --frame-step gives every frame that step instead, with or without a window.
    const bool fixedStep = frameStep > 0 || (!screenshot.empty() && frames >= 0);
    const double step = frameStep > 0 ? frameStep : 1.0 / 60.0;
    // Headless (and in a screenshot run), the in-process server's stage clock follows the
    // engine's real time, so a run stepped frame by frame is a run in its own time; with a
    // window it is the monotonic default.
    quelmark::offline_server::EngineRealTimeStageClock engineStageClock;
    const engine::ServiceToken stageClock = window && !fixedStep
                                                ? engine::ServiceToken()
                                                : engine::RegisterService<quelmark::offline_server::IStageClock>(&engineStageClock);
    // Each screenshot mark of the script writes that frame into the screenshot folder.
    engine::SetInputScriptMarkHandler([&screenshotDir, &device](const std::string& name) {
        if (screenshotDir.empty())
            engine::Debug::LogWarningf("Screenshot mark '{}' not taken: no --screenshot-dir given", name);
        else if (!device)
            engine::Debug::LogWarningf("Screenshot mark '{}' not taken: there is no window", name);
        else
            engine::ScreenCapture::CaptureScreenshot((std::filesystem::path(screenshotDir) / (name + ".png")).string());
    });
    engine::SceneManager::LoadScene(kFirstScene);
    quelmark::menus::CreateMatchFlow();
    quelmark::presentation::CreateAudioManagers();
    quelmark::presentation::CreateDebrisSet();
    if (!autoLogin.empty())
        engine::GameObject::Create("LoginAutoPlayer")->AddComponent<quelmark::backend::LoginAutoPlayer>()->userName = autoLogin;
    // The offline match's selection screen is clicked through by the same kind of stand-in.
    if (offlineMatchMode)
        engine::GameObject::Create("SelectionAutoPlayer")->AddComponent<quelmark::match::SelectionAutoPlayer>();

    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    int exitCode = kExitOk;
    for (long f = 0; frames < 0 || f < frames; ++f) {
        auto now = clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count();
        rt.Step(f == 0 ? 0.0 : fixedStep ? step : elapsed);
        last = now;
        if (f == 0) {
            const engine::Scene* first = engine::SceneManager::GetSceneByName(kFirstScene);
            if (!first || first->GetRootGameObjects().empty()) {
                engine::Debug::LogErrorf("The first scene '{}' could not be loaded from {}", kFirstScene,
                                         engine::Assets::root());
                exitCode = kExitFirstScene;
                break;
            }
        }
        if (device) {
            const bool lastFrame = frames >= 0 && f + 1 == frames;
            if (!screenshot.empty() && (lastFrame || engine::Application::quitRequested()))
                engine::ScreenCapture::CaptureScreenshot(screenshot);
            device->RenderFrame();
        }
        if (engine::Application::quitRequested()) break;
        if (g_stopSignal != 0) {
            engine::Debug::Logf("Quitting on signal {}", static_cast<int>(g_stopSignal));
            quelmark::SaveLoadManager::CallForSaveAll();
            break;
        }
        int fps = engine::Application::targetFrameRate();
        if (fps <= 0 && device) fps = device->displayRefreshRate();
        auto frameTime = std::chrono::duration<double>(1.0 / (fps > 0 ? fps : 60));
        std::this_thread::sleep_until(now + std::chrono::duration_cast<clock::duration>(frameTime));
    }
    rt.SendApplicationQuit();
    engine::Runtime::Shutdown();
    engine::WindowServices::Install(nullptr);
    if (device) device->SetOverlayPass(nullptr);
    if (device && device->screenshotFailures() > 0 && exitCode == kExitOk) exitCode = kExitScreenshot;
    overlay.reset();
    device.reset();
    platform::ShutdownAudio();
    engine::Debug::SayRepeatedWarnings();
    return exitCode;
}

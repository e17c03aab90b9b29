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

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "breach_round.hpp"
#include "breach_round_client.hpp"
#include "program_types.hpp"

#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/window_services.hpp"
#include "engine/runtime.hpp"
#include "engine/scene_file.hpp"
#include "engine/texture.hpp"
#include "platform/audio_studio.hpp"

using namespace quelmark;

namespace {

constexpr int kExitRound = 1, kExitCommandLine = 2, kExitNoWindow = 4, kExitScreenshot = 5;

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
    breach_round::Client client;
    client.StartOn(data, assets);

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

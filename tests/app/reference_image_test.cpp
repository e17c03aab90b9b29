// Every shipped map drawn through the window renderer offscreen at 1280 x 720, in virtual time
// with a fixed seed: once from its first spawn point at eye height looking towards the map's
// middle, once from a fixed overview camera above and behind the map. Each picture is compared
// with its reference under tests/data/reference_images/ (mean absolute difference and the share
// of pixels off by more than a threshold, so rasteriser noise passes and a changed map does
// not); a failure writes the render and a difference image beside the build and names both.
// References are kept at a quarter of the size (each pixel the mean of a 4 x 4 block of the
// render), which keeps the repository small and absorbs edge noise; the comparison reduces the
// render the same way.
// A second check needs no reference: drawn over a plain clear colour instead of the sky, fewer
// than 30 % of the pixels keep the clear colour and the picture has at least 64 colours.
//
// scripts/make_reference_images.sh writes the references again (QM_UPDATE_REFERENCE_IMAGES=1).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/engine_fixture.hpp"
#include "support/render_fixture.hpp"

#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/light.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/quality.hpp"
#include "engine/random.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/texture.hpp"
#include "engine/transform.hpp"
#include "program_types.hpp"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
// A channel differing by more than this counts the pixel as off.
constexpr int kPixelThreshold = 24;
constexpr double kMaxMeanDifference = 2.5;     // of 255, over every channel
constexpr double kMaxShareOff = 0.01;          // of the pixels
constexpr double kMaxClearShare = 0.30;
constexpr size_t kMinColours = 64;
// The reference's reduction, and the documentation screenshots'.
constexpr int kReferenceScale = 4, kScreenshotScale = 2;
// The views shown in docs/screenshots/ (written with the references).
const char* const kScreenshots[][2] = {{"Subway_overview", "map_subway_overview"}, {"TestYard_spawn", "map_testyard_spawn"}};
// The content check's clear colour (nothing a map draws is this exact colour).
const engine::Color kClear{0.0f, 1.0f, 1.0f, 1.0f};

std::string ReferenceDir() { return std::string(QM_APP_TEST_SOURCE_DIR) + "/data/reference_images"; }
std::string OutputDir() { return std::string(QM_APP_TEST_OUTPUT_DIR) + "/reference_images"; }

nlohmann::json ReadScene(const std::string& name) {
    std::ifstream in(std::string(QM_APP_TEST_ASSETS_DIR) + "/scenes/" + name + ".scene.json");
    return nlohmann::json::parse(in, nullptr, false);
}

// The position of the scene's first object with the component type, or of the named object.
bool FindPosition(const nlohmann::json& scene, const std::string& component, const std::string& name,
                  engine::Vector3& out) {
    if (!scene.is_object()) return false;
    for (const auto& o : scene.value("objects", nlohmann::json::array())) {
        bool match = !name.empty() && o.value("name", "") == name;
        for (const auto& c : o.value("components", nlohmann::json::array()))
            match = match || (!component.empty() && c.value("type", "") == component);
        if (!match) continue;
        const auto p = o.value("position", nlohmann::json::array({0, 0, 0}));
        out = {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
        return true;
    }
    return false;
}

bool Update() {
    const char* v = std::getenv("QM_UPDATE_REFERENCE_IMAGES");
    return v && std::string(v) == "1";
}

void WritePng(const engine::Texture2D& t, const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const auto png = t.EncodeToPNG();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

int Byte(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Each pixel the mean of a k x k block, in whole 8-bit steps (as a PNG keeps it).
std::shared_ptr<engine::Texture2D> Reduce(const engine::Texture2D& t, int k) {
    const int w = t.width / k, h = t.height / k;
    const std::vector<engine::Color> in = t.GetPixels();
    std::vector<engine::Color> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float r = 0, g = 0, b = 0;
            for (int dy = 0; dy < k; ++dy)
                for (int dx = 0; dx < k; ++dx) {
                    const engine::Color& c = in[size_t(y * k + dy) * size_t(t.width) + size_t(x * k + dx)];
                    r += float(Byte(c.r)), g += float(Byte(c.g)), b += float(Byte(c.b));
                }
            const float n = float(k * k);
            out[size_t(y) * size_t(w) + size_t(x)] = engine::Color{std::round(r / n) / 255.0f, std::round(g / n) / 255.0f,
                                                                   std::round(b / n) / 255.0f, 1.0f};
        }
    auto reduced = std::make_shared<engine::Texture2D>(w, h);
    reduced->SetPixels(out);
    return reduced;
}

class ReferenceImage : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        quelmark::RegisterProgramTypes();
        engine::Random::InitState(60);
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(QM_APP_TEST_ASSETS_DIR);
        engine::Shader::ResetForTests();
        engine::Camera* unused = nullptr;
        engine::Canvas* canvas = nullptr;
        const std::string why = testing_support::OpenOffscreenCanvas(kWidth, kHeight, kClear, device, unused, canvas);
        if (!device) QM_SKIP_WITHOUT_GL(why);
        unused->gameObject().SetActive(false);
        engine::RenderPipeline::SetMainLightShadows(engine::ShadowMode::Soft);
        engine::scene_file::Install();
    }
    void TearDown() override {
        device.reset();
        engine::Assets::ResetForTests();
        engine::QualitySettings::ResetForTests();
        engine::Shader::ResetForTests();
        engine::RenderSettings::ResetForTests();
        EngineTest::TearDown();
    }

    // Loads the map, draws both views and checks each.
    void Check(const std::string& map, const engine::Vector3& fallbackStart) {
        engine::SceneManager::LoadScene(map, engine::LoadSceneMode::Additive);
        Frames(1);
        EXPECT_EQ(log.CountSubstring("fallback material"), 0) << "a renderer of " << map << " lost an asset";
        for (engine::Camera* c : engine::FindObjectsOfType<engine::Camera>()) c->SetEnabled(false);
        auto* go = engine::GameObject::Create("ReferenceCamera");
        camera = go->AddComponent<engine::Camera>();
        camera->fieldOfView = 60.0f;
        camera->nearClipPlane = 0.1f;
        camera->farClipPlane = 400.0f;

        // The whole map's box, from what it draws of its colliders (not the ground beyond).
        engine::Bounds all;
        bool any = false;
        for (engine::Renderer* r : engine::FindObjectsOfType<engine::MeshRenderer>()) {
            if (!r->drawnMesh() || !r->GetComponent<engine::Collider>()) continue;
            if (any) all.Encapsulate(r->bounds());
            else all = r->bounds();
            any = true;
        }
        ASSERT_TRUE(any) << map << " draws nothing";
        const engine::Vector3 middle = all.center;

        engine::Vector3 start = fallbackStart;
        FindPosition(ReadScene(map), "SpawnPointLogic", "", start);
        const engine::Vector3 eye = start + engine::Vector3{0, 1.6f, 0};
        engine::Vector3 towards{middle.x - eye.x, 0, middle.z - eye.z};
        if (towards.sqrMagnitude() < 1.0f) towards = {0, 0, 1};
        go->transform().SetPosition(eye);
        // 15 degrees down, as one looks ahead while walking.
        go->transform().SetRotation(engine::Quaternion::LookRotation(towards.normalized() + engine::Vector3{0, -0.27f, 0}));
        Draw(map + "_spawn");

        const float reach = std::max(all.extents.x, all.extents.z);
        go->transform().SetPosition(middle + engine::Vector3{0, reach * 1.05f, -reach * 1.1f});
        go->transform().LookAt(middle);
        Draw(map + "_overview");
    }

    std::shared_ptr<engine::Texture2D> Frame(engine::CameraClearFlags clear) {
        camera->clearFlags = clear;
        camera->backgroundColor = kClear;
        auto shot = std::make_shared<engine::Texture2D>();
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        return shot;
    }

    void Draw(const std::string& name) {
        SCOPED_TRACE(name);
        // The content check over a plain clear colour.
        auto plain = Frame(engine::CameraClearFlags::SolidColor);
        ASSERT_EQ(plain->width, kWidth);
        ASSERT_EQ(plain->height, kHeight);
        const int clear[3] = {Byte(kClear.r), Byte(kClear.g), Byte(kClear.b)};
        size_t clearPixels = 0;
        std::set<uint32_t> colours;
        for (const engine::Color& c : plain->GetPixels()) {
            const int r = Byte(c.r), g = Byte(c.g), b = Byte(c.b);
            if (std::abs(r - clear[0]) <= 2 && std::abs(g - clear[1]) <= 2 && std::abs(b - clear[2]) <= 2) ++clearPixels;
            colours.insert(uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
        }
        const double clearShare = double(clearPixels) / double(kWidth * kHeight);
        EXPECT_LT(clearShare, kMaxClearShare) << name << ": the clear colour covers " << clearShare * 100 << " %";
        EXPECT_GE(colours.size(), kMinColours) << name << ": only " << colours.size() << " colours";

        auto shot = Frame(engine::CameraClearFlags::Skybox);
        auto small = Reduce(*shot, kReferenceScale);
        const std::string reference = ReferenceDir() + "/" + name + ".png";
        if (Update()) {
            WritePng(*small, reference);
            for (const auto& s : kScreenshots)
                if (name == s[0])
                    WritePng(*Reduce(*shot, kScreenshotScale),
                             std::string(QM_APP_TEST_SOURCE_DIR) + "/../docs/screenshots/" + s[1] + ".png");
            return;
        }
        std::ifstream in(reference, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        engine::Texture2D expected;
        const bool loaded = !bytes.empty() && expected.LoadImage(bytes);
        const std::string rendered = OutputDir() + "/" + name + ".png";
        const std::string difference = OutputDir() + "/" + name + "_difference.png";
        if (!loaded || expected.width != small->width || expected.height != small->height) {
            WritePng(*shot, rendered);
            ADD_FAILURE() << "no readable " << small->width << " x " << small->height << " reference " << reference << "; the render is " << rendered
                          << " (scripts/make_reference_images.sh writes the references)";
            return;
        }
        const std::vector<engine::Color> got = small->GetPixels(), want = expected.GetPixels();
        engine::Texture2D diff(small->width, small->height);
        std::vector<engine::Color> diffPixels(got.size());
        double sum = 0;
        size_t off = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const int d[3] = {std::abs(Byte(got[i].r) - Byte(want[i].r)), std::abs(Byte(got[i].g) - Byte(want[i].g)),
                              std::abs(Byte(got[i].b) - Byte(want[i].b))};
            sum += d[0] + d[1] + d[2];
            const int worst = std::max({d[0], d[1], d[2]});
            if (worst > kPixelThreshold) ++off;
            const float k = std::min(1.0f, float(worst) * 4.0f / 255.0f);
            diffPixels[i] = engine::Color{k, worst > kPixelThreshold ? 0.0f : k, 0.0f, 1.0f};
        }
        const double mean = sum / double(got.size() * 3);
        const double share = double(off) / double(got.size());
        if (mean > kMaxMeanDifference || share > kMaxShareOff) {
            diff.SetPixels(diffPixels);
            WritePng(*shot, rendered);
            WritePng(diff, difference);
            ADD_FAILURE() << name << " differs from " << reference << ": mean difference " << mean << " (at most "
                          << kMaxMeanDifference << "), " << share * 100 << " % of the pixels off by more than "
                          << kPixelThreshold << " (at most " << kMaxShareOff * 100 << " %); the render is "
                          << rendered << ", the difference image " << difference;
        }
    }

    std::unique_ptr<engine::RenderDevice> device;
    engine::Camera* camera = nullptr;
};

}  // namespace

TEST_F(ReferenceImage, Oasis) { Check("Oasis", {}); }
TEST_F(ReferenceImage, OasisBasement) { Check("OasisBasement", {}); }
TEST_F(ReferenceImage, Subway) { Check("Subway", {}); }
TEST_F(ReferenceImage, Mansion) { Check("Mansion", {}); }
TEST_F(ReferenceImage, Training) { Check("Training", {}); }
TEST_F(ReferenceImage, TestYard) { Check("TestYard", {}); }
// The maps without spawn points start where their players do: the tutorial's start (its mode
// scene), the movement course's south end and the traversal course's spawn room.
TEST_F(ReferenceImage, Tutorial) {
    engine::Vector3 start{0, 0, -5};
    FindPosition(ReadScene("Tutorial_Tutorial"), "", "PlayerSpawn", start);
    Check("Tutorial", start);
}
TEST_F(ReferenceImage, MovementTestLevel) { Check("MovementTestLevel", {0, 0, -14}); }
TEST_F(ReferenceImage, TraversalTestLevel) { Check("TraversalTestLevel", {12, 0, -12}); }

// Every shipped map drawn through the window renderer offscreen at 1280 x 720, in virtual time
// with a fixed seed: once from its first spawn point at eye height looking towards the map's
// middle, once from a fixed overview camera above and behind the map. Each picture is compared
// with its reference under tests/data/reference_images/ (mean absolute difference and the share
// of pixels off by more than a threshold, so rasteriser noise passes and a changed map does
// not; tests/support/reference_image.hpp); a failure writes the render and a difference image
// beside the build and names both.
// References are kept at a quarter of the size (each pixel the mean of a 4 x 4 block of the
// render), which keeps the repository small and absorbs edge noise; the comparison reduces the
// render the same way.
// A second check needs no reference: drawn over a plain clear colour instead of the sky, fewer
// than 30 % of the pixels keep the clear colour and the picture has at least 64 colours.
//
// scripts/make_reference_images.sh writes the references again (QM_WRITE_REFERENCE_IMAGES=1).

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
#include "support/reference_image.hpp"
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
// Mean channel difference at most 2.5 of 255, at most 1 % of the pixels off by more than 24.
constexpr testing_support::ReferenceCompare kTolerance{2.5f, 24, 0.01f};
// The reference's reduction, and the documentation screenshots'.
constexpr int kReferenceScale = 4, kScreenshotScale = 2;
// The views shown in docs/screenshots/ (written with the references).
const char* const kScreenshots[][2] = {{"Subway_overview", "map_subway_overview"}, {"TestYard_spawn", "map_testyard_spawn"}};
// The content check's clear colour (nothing a map draws is this exact colour).
const engine::Color kClear{0.0f, 1.0f, 1.0f, 1.0f};
const engine::Color32 kClear32{0, 255, 255, 255};

std::string ReferenceDir() { return std::string(QM_APP_TEST_SOURCE_DIR) + "/data/reference_images"; }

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
        EXPECT_EQ(testing_support::CheckSceneImage(*plain, kClear32), "") << name;

        auto shot = Frame(engine::CameraClearFlags::Skybox);
        const std::string reference = ReferenceDir() + "/" + name + ".png";
        const auto r = testing_support::CompareWithReference(*testing_support::ReduceImage(*shot, kReferenceScale), reference,
                                                             name, testing_support::ReferenceOutputDir(), kTolerance);
        EXPECT_TRUE(r.passed) << r.message;
        if (testing_support::WritingReferenceImages())
            for (const auto& s : kScreenshots)
                if (name == s[0])
                    testing_support::WritePng(*testing_support::ReduceImage(*shot, kScreenshotScale),
                                              std::string(QM_APP_TEST_SOURCE_DIR) + "/../docs/screenshots/" + s[1] + ".png");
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

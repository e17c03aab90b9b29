// What a player sees of operators: the third-person bodies of both sides and the local
// player's first-person arms holding the AR04, drawn offscreen in a small scene of their own
// and compared with committed reference images; and the cameras the operator template
// authors for that view.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "core/core_types.hpp"
#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/light.hpp"
#include "engine/prefab.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "player/character_arms_entity.hpp"
#include "player/player_model_entity.hpp"
#include "player/player_types.hpp"
#include "support/asset_fixture.hpp"
#include "support/reference_image.hpp"
#include "weapons/knife_weapon.hpp"
#include "weapons/useable.hpp"
#include "weapons/weapon_controller.hpp"

namespace {

using namespace engine;

constexpr int kWidth = 1280, kHeight = 720;
// Layer of first-person arms and held items (only the gun camera draws it) and of the
// owner's own body (never drawn by the owner's cameras).
constexpr int kFirstPersonLayer = 7;
constexpr int kOwnBodyLayer = 17;
const Color kSky{0.55f, 0.68f, 0.85f, 1.0f};
const Color32 kSky32{140, 173, 217, 255};

std::string ReferencePath(const std::string& name) { return "tests/data/reference_images/" + name + ".png"; }

class OperatorReferenceImage : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        quelmark::RegisterCoreTypes();
        quelmark::player::RegisterPlayerTypes();
        quelmark::RegisterUseableTypes();
        quelmark::weapons::RegisterWeaponTypes();
        quelmark::weapons::RegisterKnifeWeaponType();
        quelmark::backend::RegisterItemModel();
        QualitySettings::ResetForTests();
        RenderSettings::ResetForTests();
        Screen::SetResolution(kWidth, kHeight, false);
        RenderDeviceOptions o;
        o.width = kWidth, o.height = kHeight;
        o.visible = false;
        std::string why;
        device = RenderDevice::Create(o, &why);
        if (!device) {
            const char* require = std::getenv("QM_REQUIRE_GL");
            if (require && std::string(require) == "1") FAIL() << "No OpenGL 3.3 context: " << why;
            GTEST_SKIP() << "No OpenGL 3.3 context can be made here: " << why;
        }
        RenderPipeline::SetRenderScale(1.0f);
        RenderPipeline::SetMsaaSampleCount(1);
        RenderPipeline::SetSupportsHDR(false);
        RenderPipeline::SetPostProcessing(false);
        RenderPipeline::SetMainLightShadows(ShadowMode::Hard);
        RenderSettings::SetAmbientLight({0.35f, 0.37f, 0.42f, 1});
        BuildTestRoom();
    }
    void TearDown() override {
        device.reset();
        QualitySettings::ResetForTests();
        RenderSettings::ResetForTests();
        AuthoredAssetsTest::TearDown();
    }

    MeshRenderer* Block(const std::string& name, Vector3 position, Vector3 scale, const Color& colour) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(position);
        go->transform().SetLocalScale(scale);
        auto cube = LoadAsset<Mesh>("meshes/Cube");
        cube.WaitForCompletion();
        go->AddComponent<MeshFilter>()->sharedMesh = cube.shared();
        auto* r = go->AddComponent<MeshRenderer>();
        auto m = std::make_shared<Material>("Lit");
        m->SetColor(colour);
        r->SetSharedMaterial(m);
        return r;
    }

    // A floor of two tones, a back wall, a crate and a low sun.
    void BuildTestRoom() {
        for (int i = 0; i < 6; ++i)
            Block("Floor", {0, -0.05f, float(i) * 2.0f - 3.0f}, {8, 0.1f, 2},
                  i % 2 ? Color{0.42f, 0.42f, 0.40f, 1} : Color{0.50f, 0.49f, 0.46f, 1});
        Block("BackWall", {0, 1.5f, 6.5f}, {8, 3, 0.2f}, {0.62f, 0.58f, 0.50f, 1});
        Block("SideWall", {-3.9f, 1.5f, 1.5f}, {0.2f, 3, 10}, {0.55f, 0.60f, 0.62f, 1});
        Block("Crate", {1.8f, 0.4f, 3.5f}, {0.8f, 0.8f, 0.8f}, {0.55f, 0.40f, 0.22f, 1});
        GameObject* sun = GameObject::Create("Sun");
        sun->transform().SetRotation(Quaternion::Euler(40, -35, 0));
        Light* l = sun->AddComponent<Light>();
        l->type = LightType::Directional;
        l->intensity = 1.1f;
        l->shadows = LightShadows::Hard;
    }

    Camera* AddCamera(const std::string& name, Vector3 position, Quaternion rotation) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(position);
        go->transform().SetRotation(rotation);
        auto* cam = go->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = kSky;
        return cam;
    }

    GameObject* Spawn(const std::string& address, Vector3 position, Quaternion rotation) {
        GameObject* go = Instantiate(address, position, rotation);
        EXPECT_NE(go, nullptr) << address;
        return go;
    }

    std::shared_ptr<Texture2D> Draw() {
        Frames(2);
        auto shot = std::make_shared<Texture2D>();
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        return shot;
    }

    void ExpectLooksLike(const Texture2D& shot, const std::string& name) {
        ASSERT_EQ(shot.width, kWidth);
        ASSERT_EQ(shot.height, kHeight);
        EXPECT_EQ(testing_support::CheckSceneImage(shot, kSky32), "") << name;
        const auto r = testing_support::CompareWithReference(shot, ReferencePath(name), name);
        EXPECT_TRUE(r.passed) << r.message;
    }

    std::unique_ptr<RenderDevice> device;
};

TEST_F(OperatorReferenceImage, ThirdPersonBodiesOfBothSides) {
    GameObject* attacker = Spawn("prefabs/items/rookie_attacker", {-0.6f, 0.9f, 1.5f}, Quaternion::Euler(0, 200, 0));
    GameObject* defender = Spawn("prefabs/items/rookie_defender", {0.7f, 0.9f, 1.9f}, Quaternion::Euler(0, 160, 0));
    ASSERT_TRUE(attacker && defender);
    for (GameObject* body : {attacker, defender}) {
        auto* model = body->GetComponent<quelmark::player::PlayerModelEntity>();
        ASSERT_NE(model, nullptr);
        // Every generated part is listed for hiding, highlighting and layer changes.
        EXPECT_GE(model->renderers.size(), 15u);
    }
    AddCamera("Observer", {0.2f, 1.5f, -1.6f}, Quaternion::Euler(12, 0, 0));
    ExpectLooksLike(*Draw(), "operator_third_person");
}

TEST_F(OperatorReferenceImage, FirstPersonArmsHoldTheAR04InFrontOfAWall) {
    const Vector3 eye{0.3f, 1.6f, -2.0f};
    const Quaternion look = Quaternion::Euler(6, 10, 0);
    Camera* world = AddCamera("MainCamera", eye, look);
    world->nearClipPlane = 0.05f;
    world->cullingMask = ~((1u << kFirstPersonLayer) | (1u << kOwnBodyLayer));
    Camera* gun = AddCamera("GunCamera", eye, look);
    gun->depth = 1;
    gun->clearFlags = CameraClearFlags::Depth;
    gun->cullingMask = 1u << kFirstPersonLayer;
    gun->nearClipPlane = 0.01f;
    gun->fieldOfView = 50;
    // A pillar closer than the muzzle: the world camera would cut the gun, the gun camera
    // draws it whole on top.
    Block("Pillar", eye + look * Vector3{0.55f, -0.2f, 0.75f}, {0.25f, 3, 0.25f}, {0.35f, 0.45f, 0.38f, 1});

    GameObject* arms = Spawn("prefabs/items/FPArms_attacker", eye, look);
    ASSERT_NE(arms, nullptr);
    auto* armsEntity = arms->GetComponent<quelmark::player::CharacterArmsEntity>();
    ASSERT_NE(armsEntity, nullptr);
    ASSERT_TRUE(armsEntity->weaponAttach);
    GameObject* ar04 = Spawn("prefabs/items/AR04", {}, Quaternion::identity());
    ASSERT_NE(ar04, nullptr);
    ar04->transform().SetParent(armsEntity->weaponAttach.get(), false);
    ar04->transform().SetLocalPosition({});
    ar04->transform().SetLocalRotation(Quaternion::identity());
    ExpectLooksLike(*Draw(), "operator_first_person");
}

// The operator template's two cameras: the world camera leaves out the first-person layer
// and the owner's own body, the gun camera draws only the first-person layer over it after
// clearing depth, with a near plane that keeps the held item whole. Both, and the virtual
// camera that moves the world camera, start disabled and are switched by the operator
// controller when the local player takes or leaves the view.
TEST(OperatorTemplateCameras, AuthoredForTheFirstPersonView) {
    std::ifstream in("assets/prefabs/operators/Operator.prefab.json");
    ASSERT_TRUE(in);
    const nlohmann::json prefab = nlohmann::json::parse(in);
    const nlohmann::json* mainCam = nullptr;
    const nlohmann::json* gunCam = nullptr;
    const nlohmann::json* lens = nullptr;
    std::string mainTag;
    int mainId = 0, gunId = 0, vcamId = 0;
    std::vector<int> toggled;
    for (const auto& o : prefab["objects"]) {
        if (!o.contains("components")) continue;
        for (const auto& c : o["components"]) {
            if (c["type"] == "Camera" && o["name"] == "MainCameraHolder") mainCam = &c, mainId = c["id"], mainTag = o.value("tag", "");
            if (c["type"] == "Camera" && o["name"] == "GunCamera") gunCam = &c, gunId = c["id"];
            if (c["type"] == "VirtualCamera") lens = &c["fields"]["lens"], vcamId = c["id"];
            if (c["type"] == "OperatorController")
                for (const auto& r : c["fields"]["componentsToChange"]) toggled.push_back(r["ref"]);
        }
    }
    ASSERT_TRUE(mainCam && gunCam && lens);
    EXPECT_EQ(mainTag, "MainCamera");
    const auto& m = (*mainCam)["fields"];
    const auto& g = (*gunCam)["fields"];
    const uint32_t mainMask = m["cullingMask"];
    EXPECT_EQ(mainMask & (1u << kFirstPersonLayer), 0u);
    EXPECT_EQ(mainMask & (1u << kOwnBodyLayer), 0u);
    EXPECT_NE(mainMask & 1u, 0u);           // the level
    EXPECT_NE(mainMask & (1u << 15), 0u);   // others' bodies
    EXPECT_EQ(uint32_t(g["cullingMask"]), 1u << kFirstPersonLayer);
    EXPECT_EQ(int(g["clearFlags"]), int(CameraClearFlags::Depth));
    EXPECT_GT(float(g["depth"]), float(m["depth"]));
    EXPECT_LT(float(g["nearClipPlane"]), 0.05f);
    // The brain gives the world camera its virtual camera's lens.
    EXPECT_EQ(float((*lens)["nearClipPlane"]), float(m["nearClipPlane"]));
    EXPECT_EQ(float((*lens)["farClipPlane"]), float(m["farClipPlane"]));
    EXPECT_FALSE(bool((*mainCam)["enabled"]));
    EXPECT_FALSE(bool((*gunCam)["enabled"]));
    EXPECT_EQ(toggled, (std::vector<int>{vcamId, mainId, gunId}));
}

}  // namespace

// The compare absorbs small noise, fails on a changed patch and names the two images it
// wrote; the scene check refuses a picture that is mostly clear colour or nearly flat.
namespace {

std::shared_ptr<engine::Texture2D> Gradient(int w, int h) {
    auto t = std::make_shared<engine::Texture2D>(w, h);
    std::vector<engine::Color32> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = {uint8_t(x * 2), uint8_t(y * 2), 90, 255};
    t->SetPixels32(std::move(px));
    return t;
}

class ReferenceImageCompare : public testing_support::EngineTest {};

TEST_F(ReferenceImageCompare, NoiseIsAbsorbedAChangedPatchFailsWithBothImagesNamed) {
    const std::string dir = dataDir().string();
    const std::string reference = dir + "/reference.png";
    auto image = Gradient(100, 100);
    ASSERT_TRUE(testing_support::WritePng(*image, reference));

    auto noisy = Gradient(100, 100);
    std::vector<engine::Color32> px = noisy->pixels32();
    for (size_t i = 0; i < px.size(); i += 7) px[i].r = uint8_t(px[i].r + 3);
    noisy->SetPixels32(px);
    EXPECT_TRUE(testing_support::CompareWithReference(*noisy, reference, "noisy", dir).passed);

    auto changed = Gradient(100, 100);
    px = changed->pixels32();
    for (int y = 40; y < 60; ++y)
        for (int x = 40; x < 60; ++x) px[size_t(y) * 100 + size_t(x)] = {255, 0, 255, 255};
    changed->SetPixels32(px);
    const auto r = testing_support::CompareWithReference(*changed, reference, "changed", dir);
    EXPECT_FALSE(r.passed);
    EXPECT_NEAR(r.shareOff, 0.04f, 0.001f);
    EXPECT_NE(r.message.find(dir + "/changed.render.png"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(dir + "/changed.diff.png"), std::string::npos) << r.message;
    EXPECT_TRUE(std::filesystem::exists(dir + "/changed.render.png"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/changed.diff.png"));

    const auto missing = testing_support::CompareWithReference(*image, dir + "/none.png", "missing", dir);
    EXPECT_FALSE(missing.passed);
    EXPECT_TRUE(std::filesystem::exists(dir + "/missing.render.png"));
}

TEST_F(ReferenceImageCompare, TheSceneCheckWantsLittleClearColourAndManyColours) {
    EXPECT_EQ(testing_support::CheckSceneImage(*Gradient(100, 100), {0, 0, 0, 255}), "");
    engine::Texture2D flat(100, 100);
    std::vector<engine::Color32> px(100 * 100, engine::Color32{10, 20, 30, 255});
    for (size_t i = 0; i < 60 * 100; ++i) px[i] = {uint8_t(i % 250), uint8_t(i / 250), 0, 255};
    flat.SetPixels32(px);
    // 40 % of the pixels have the clear colour.
    EXPECT_NE(testing_support::CheckSceneImage(flat, {10, 20, 30, 255}).find("clear colour"), std::string::npos);
    std::vector<engine::Color32> few(100 * 100);
    for (size_t i = 0; i < few.size(); ++i) few[i] = {uint8_t((i % 8) * 30), 100, 100, 255};
    flat.SetPixels32(few);
    EXPECT_NE(testing_support::CheckSceneImage(flat, {0, 0, 0, 255}).find("distinct colours"), std::string::npos);
}

}  // namespace

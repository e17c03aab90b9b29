// Camera, virtual-camera, noise-profile and post-processing data in scene files and assets,
// and the post-processing volumes' effective settings.

#include <fstream>

#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/impulse.hpp"
#include "engine/post_process.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/transform.hpp"
#include "engine/virtual_camera.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace engine;

// Points the asset system at the test's own data folder and fills it with one good and one bad
// profile of each kind.
class CameraDataTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCameraTypes();
        // Clears asset state left by earlier tests before the new root is set, so that addresses
        // resolve against this test's manifest.
        Assets::ResetForTests();
        Assets::SetRoot(dataDir().string());
        scene_file::Install();
        Put("manifest.json", R"({"assets": {
            "noise/good": "noise/good.json", "noise/bad": "noise/bad.json",
            "post/good": "post/good.json", "post/bad": "post/bad.json"}})");
        Put("noise/good.json", R"({"position": [{"x": {"frequency": 2, "amplitude": 1}}], "rotation": []})");
        // 1e39 in the bad profile below is a valid JSON number but exceeds the largest float,
        // about 3.4e38; it tests the range check, not the parser.
        Put("noise/bad.json", R"({"position": [{"x": {"frequency": 2, "amplitude": 1e39}}],
                                  "rotation": [{"y": {"frequency": 1, "amplitude": 3}}]})");
        Put("post/good.json", R"({"settings": {"exposure": 2, "bloomThreshold": 1.5, "vignetteIntensity": 0.4}})");
        Put("post/bad.json", R"({"settings": {"exposure": "bright"}})");
    }
    // Resets the assets first, while the base fixture is still set up, so that no root or loaded
    // profile carries over to the next test.
    void TearDown() override {
        Assets::ResetForTests();
        EngineTest::TearDown();
    }
    // Returns the full path because error messages start with it. The temporary stream closes at
    // the end of its statement, so the file is complete when the path is returned.
    std::string Put(const std::string& rel, const std::string& text) {
        auto p = dataDir() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
    // Searches root objects only and returns null when none has the name.
    GameObject* Find(const std::string& name) {
        for (GameObject* r : AllRootObjects())
            if (r->GetName() == name) return r;
        return nullptr;
    }
};

TEST_F(CameraDataTest, GoodDataLoadsEveryField) {
    Put("scenes/Cams.scene.json", R"({"objects": [
      {"id": 1, "name": "Cam", "tag": "MainCamera", "components": [
        {"type": "Camera", "fields": {"fieldOfView": 45, "depth": 2, "rect": [0, 0, 0.5, 1], "orthographic": true,
                                      "orthographicSize": 3, "cullingMask": 7, "clearFlags": 2,
                                      "backgroundColor": [1, 0, 0, 1], "renderPostProcessing": true}},
        {"type": "CameraBrain", "fields": {"defaultBlend": {"style": 0, "time": 0.5}, "updateMethod": 1}},
        {"type": "ImpulseListener", "fields": {"gain": 0.5}},
        {"type": "OcclusionCulling"}]},
      {"id": 2, "name": "V", "components": [
        {"type": "VirtualCamera", "fields": {"priority": 3, "lens": {"fieldOfView": 70, "nearClipPlane": 0.1}}},
        {"type": "ImpulseSource", "fields": {"defaultVelocity": [0, 0, 2], "sustainTime": 1, "noiseProfile": {"asset": "noise/good"}}},
        {"type": "PostProcessVolume", "fields": {"priority": 2, "weight": 0.5, "profile": {"asset": "post/good"}}}]}
    ]})");
    SceneManager::LoadScene("Cams");
    Frames(1);
    // Turns every logged message, whatever its level, into a failure that shows its text.
    for (auto& m : log.messages()) ADD_FAILURE() << m;
    auto* cam = Find("Cam")->GetComponent<Camera>();
    // The main camera is found through the MainCamera tag given in the scene.
    EXPECT_EQ(Camera::main(), cam);
    EXPECT_EQ(cam->fieldOfView, 45);
    EXPECT_EQ(cam->depth, 2);
    EXPECT_EQ(cam->rect, (Rect{0, 0, 0.5f, 1}));
    EXPECT_TRUE(cam->orthographic);
    EXPECT_EQ(cam->cullingMask, 7u);
    // Enums are stored as numbers in scene files: 2 is SolidColor here, and below 1 is FixedUpdate
    // and 0 is Cut. Renumbering them would change the meaning of saved scenes.
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(Find("Cam")->GetComponent<CameraBrain>()->updateMethod, BrainUpdateMethod::FixedUpdate);
    EXPECT_EQ(Find("Cam")->GetComponent<CameraBrain>()->defaultBlend.style, BlendStyle::Cut);
    EXPECT_NE(Find("Cam")->GetComponent<OcclusionCulling>(), nullptr);
    auto* v = Find("V")->GetComponent<VirtualCamera>();
    EXPECT_EQ(v->priority, 3);
    EXPECT_EQ(v->lens.fieldOfView, 70);
    auto* src = Find("V")->GetComponent<ImpulseSource>();
    // The reference to the noise asset must already be resolved to a loaded profile after one
    // frame.
    ASSERT_NE(src->noiseProfile, nullptr);
    ASSERT_EQ(src->noiseProfile->position.size(), 1u);
    EXPECT_EQ(src->noiseProfile->position[0].x.amplitude, 1);

    // The volume's settings, half-way from neutral by its weight.
    auto fx = PostProcessVolume::Effective(cam);
    // A setting moves from its neutral value by the weight. Exposure starts at 0, so 0 + 2 * 0.5 =
    // 1. The bloom threshold starts at 0.9, not 0, so 1.5 at half weight gives 1.2.
    EXPECT_FLOAT_EQ(fx["exposure"], 1.0f);
    EXPECT_FLOAT_EQ(fx["vignetteIntensity"], 0.2f);
    EXPECT_FLOAT_EQ(fx["bloomThreshold"], 0.9f + (1.5f - 0.9f) * 0.5f);
}

TEST_F(CameraDataTest, BadFieldsGiveOneErrorNamingFileAndPlaceAndKeepDefaults) {
    // Each broken component also has a good field, which shows that one bad value does not discard
    // its neighbours.
    const std::string f = Put("scenes/Bad.scene.json", R"({"objects": [
      {"id": 1, "name": "Cam", "components": [{"type": "Camera", "fields": {"fieldOfView": 1e39, "depth": 4}}]},
      {"id": 2, "name": "V", "components": [{"type": "VirtualCamera", "fields": {"lens": {"fieldOfView": "wide"}, "priority": 7}}]},
      {"id": 3, "name": "Vec", "components": [{"type": "ImpulseSource", "fields": {"defaultVelocity": [0, 1e39, 0], "amplitudeGain": 2}}]},
      {"id": 4, "name": "After"}
    ]})");
    SceneManager::LoadScene("Bad");
    Frames(1);
    const auto errors = log.messages(LogType::Error);
    // Stops here on a wrong count, because the checks below index the list; they also expect the
    // errors in the order of the objects.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], f + ": object 'Cam' (id 1), component 'Camera', field 'fieldOfView': number 1e+39 does not fit the field");
    // The quote after lens is left open because the path goes on into the nested field, which the
    // next check looks for.
    EXPECT_TRUE(errors[1].starts_with(f + ": object 'V' (id 2), component 'VirtualCamera', field 'lens")) << errors[1];
    EXPECT_NE(errors[1].find("fieldOfView"), std::string::npos);
    EXPECT_TRUE(errors[2].starts_with(f + ": object 'Vec' (id 3), component 'ImpulseSource', field 'defaultVelocity'"))
        << errors[2];
    auto* cam = Find("Cam")->GetComponent<Camera>();
    // 60 is the default field of view, kept because the authored value was refused; depth, listed
    // after it, is still applied.
    EXPECT_EQ(cam->fieldOfView, 60);
    EXPECT_EQ(cam->depth, 4);
    auto* v = Find("V")->GetComponent<VirtualCamera>();
    EXPECT_EQ(v->lens.fieldOfView, 60);
    EXPECT_EQ(v->priority, 7);
    auto* src = Find("Vec")->GetComponent<ImpulseSource>();
    // The vector keeps its default of -1 in y; the number that does not fit is neither clamped nor
    // turned into infinity.
    EXPECT_EQ(src->defaultVelocity, (Vector3{0, -1, 0}));
    EXPECT_EQ(src->amplitudeGain, 2);
    // An object after the broken ones must still be created.
    EXPECT_NE(Find("After"), nullptr);
}

TEST_F(CameraDataTest, BadProfileAssetsGiveOneErrorEach) {
    const std::string root = dataDir().string();
    struct Case {
        const char* address;
        std::string error;
    };
    // The expected text leads with the file and then the path to the value, including the array
    // index or the map key.
    for (const Case& c : {Case{"noise/bad", root + "/noise/bad.json: field 'position'[0].x.amplitude: number 1e+39 does not fit"},
                          Case{"post/bad", root + "/post/bad.json: field 'settings'[\"exposure\"]: expected a number"}}) {
        SCOPED_TRACE(c.address);
        // Both cases share one log, so it is emptied to make the count of one error belong to the
        // current case.
        log.Clear();
        // The asset type is a template argument and cannot come from the table, so the address
        // prefix selects the branch.
        if (std::string(c.address).starts_with("noise")) {
            auto h = LoadAsset<NoiseProfile>(c.address);
            h.WaitForCompletion();
            if (h.result()) {  // the rest of the profile loads
                EXPECT_EQ(h.result()->rotation.size(), 1u);
                // The refused amplitude stays at 0 while its entry is kept, so the list does not
                // shift.
                EXPECT_EQ(h.result()->position.at(0).x.amplitude, 0.0f);
            }
            h.Release();
        } else {
            auto h = LoadAsset<PostProcessProfile>(c.address);
            h.WaitForCompletion();
            if (h.result()) {
                // A refused setting is left out of the map altogether; an entry of 0 would count
                // as an authored value.
                EXPECT_EQ(h.result()->settings.count("exposure"), 0u);
            }
            h.Release();
        }
        const auto errors = log.messages(LogType::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
}

TEST_F(CameraDataTest, EffectiveSettingsComeFromTheHighestPriorityEnabledGlobalVolume) {
    auto* cam = GameObject::Create("Cam")->AddComponent<Camera>();
    // Makes a volume with a profile of its own that sets nothing but the exposure; its weight
    // stays at the default.
    auto make = [](const char* name, float priority, float exposure) {
        auto* v = GameObject::Create(name)->AddComponent<PostProcessVolume>();
        v->priority = priority;
        v->profile = std::make_shared<PostProcessProfile>();
        v->profile->settings["exposure"] = exposure;
        return v;
    };
    auto* low = make("Low", 1, 1);
    auto* high = make("High", 5, 3);
    // Has the highest priority of the three but is not global, so it must never supply the
    // settings.
    auto* local = make("Local", 9, 7);
    local->isGlobal = false;
    EXPECT_TRUE(PostProcessVolume::Effective(cam).empty());  // the camera renders no post-processing
    cam->renderPostProcessing = true;
    EXPECT_FLOAT_EQ(PostProcessVolume::Effective(cam)["exposure"], 3);
    high->weight = 2;  // held to 1
    EXPECT_FLOAT_EQ(PostProcessVolume::Effective(cam)["exposure"], 3);
    high->weight = 0.25f;
    // 3 * 0.25 = 0.75 shows a blend from the neutral 0. Blending from the lower volume's exposure
    // of 1 would give 1.5.
    EXPECT_FLOAT_EQ(PostProcessVolume::Effective(cam)["exposure"], 0.75f);
    high->SetEnabled(false);
    // With the highest volume disabled, the next global one takes over in full.
    EXPECT_FLOAT_EQ(PostProcessVolume::Effective(cam)["exposure"], 1);
    low->gameObject().SetActive(false);
    // Deactivating the object counts like disabling the component. Only the local volume remains,
    // so there are no settings at all.
    EXPECT_TRUE(PostProcessVolume::Effective(cam).empty());
    EXPECT_TRUE(PostProcessVolume::Effective(nullptr).empty());
}

}  // namespace

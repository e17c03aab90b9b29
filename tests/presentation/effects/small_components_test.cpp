// The small components: the character level of detail, the blinking wave, the counters and
// the trigger that fires once, the followers.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.hpp"
#include "engine/physics.hpp"
#include "engine/quality.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "engine/texture.hpp"
#include "presentation/effects/base64_texture.hpp"
#include "presentation/effects/small_components.hpp"
#include "support/log_capture.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark::presentation;

// Exercises small display components on objects built in code. Rules that are plain functions,
// such as level choice, the blink wave and the base64 codec, are called directly with chosen
// numbers; behaviour that needs time, such as following and turning, is reached by stepping frames
// and reading transforms. The fixture supplies a fully equipped model and a tagged camera, and the
// turner tests extend it with a table of cases. The base64 tests at the end have a fixture of
// their own and carry an image to text and back.
class SmallComponentsTest : public testing_support::EngineTest {
protected:
    CharacterLOD* Model() {
        engine::GameObject* go = engine::GameObject::Create("Operator");
        // Kept inactive until the renderer, materials and meshes are all in place, so that
        // whatever runs on activation sees a complete model.
        go->SetActive(false);
        auto* renderer = go->AddComponent<engine::SkinnedMeshRenderer>();
        auto* lod = go->AddComponent<CharacterLOD>();
        lod->skinnedRenderer = renderer;
        // One new material per list makes the lists differ by pointer, so a test can tell which
        // level was applied.
        for (auto* list : {&lod->LOD_0_Materials, &lod->LOD_1_Materials, &lod->LOD_2_Materials, &lod->LOD_3_Materials})
            list->push_back(std::make_shared<engine::Material>());
        lod->LOD0 = std::make_shared<engine::Mesh>();
        lod->LOD1 = std::make_shared<engine::Mesh>();
        lod->LOD2 = std::make_shared<engine::Mesh>();
        lod->LOD3 = std::make_shared<engine::Mesh>();
        go->SetActive(true);
        return lod;
    }
    engine::Camera* MainCamera() {
        engine::GameObject* go = engine::GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        return go->AddComponent<engine::Camera>();
    }
};

TEST_F(SmallComponentsTest, LevelsFollowTheDistanceTimesTheBiasAndStayBeyondTheLast) {
    engine::QualitySettings::SetLodBias(1);
    CharacterLOD* lod = Model();
    struct Case {
        float d;
        int level;
    };
    for (const Case c : {Case{5, 0}, Case{15, 1}, Case{25, 2}, Case{45, 3}}) EXPECT_EQ(lod->LevelFor(c.d), c.level);
    // Set by hand to show that the answer for 60 is the present level: 45 already gave 3, so a
    // clamp to the last level would return 3 and not 2.
    lod->currLOD = 2;
    EXPECT_EQ(lod->LevelFor(60), 2) << "beyond the last distance the level stays";
    engine::QualitySettings::SetLodBias(2);
    // A larger bias stretches the distances: 25 gave level 2 at bias 1 and gives level 1 at bias
    // 2.
    EXPECT_EQ(lod->LevelFor(25), 1);
    // The bias is a static setting and not part of the model, so it is put back to 1 for whatever
    // runs next.
    engine::QualitySettings::SetLodBias(1);
}

TEST_F(SmallComponentsTest, MeshFallsBackToTheNextMoreDetailedOneAndEmptyEntriesAreNeverApplied) {
    CharacterLOD* lod = Model();
    lod->LOD2 = nullptr;
    lod->LOD3 = nullptr;
    EXPECT_EQ(lod->MeshFor(3), lod->LOD1);
    // A level past the last one is accepted too and falls back along the same path to LOD1.
    EXPECT_EQ(lod->MeshFor(7), lod->LOD1);
    lod->LOD_3_Materials.clear();
    lod->LOD_2_Materials.clear();
    EXPECT_EQ(lod->BestMaterialLevel(3), 1);
    EXPECT_EQ(lod->BestMaterialLevel(2), 1);
    // One missing entry is enough to refuse the whole list: the renderer keeps the materials it
    // had, and the valid first entry is not applied on its own.
    lod->LOD_1_Materials = {std::make_shared<engine::Material>(), nullptr};
    const auto before = lod->skinnedRenderer->sharedMaterials;
    lod->ApplyMaterials(1);
    EXPECT_EQ(lod->skinnedRenderer->sharedMaterials, before);
}

TEST_F(SmallComponentsTest, TheModelIsReEvaluatedEveryThreeTenthsOfASecond) {
    engine::QualitySettings::SetLodBias(1);
    engine::Camera* cam = MainCamera();
    CharacterLOD* lod = Model();
    // The first frame runs before the camera is moved away, so the model has settled at level 0
    // when the distance changes.
    Frames(1, 0.1);
    // 25 away from the model at the origin, which is level 2 at bias 1. Two more frames reach 0.3
    // s in total and must still show level 0; the two after that cross the interval.
    cam->transform().SetPosition({0, 0, 25});
    Frames(2, 0.1);
    EXPECT_EQ(lod->currLOD, 0) << "not yet re-evaluated";
    Frames(2, 0.1);
    EXPECT_EQ(lod->currLOD, 2);
    EXPECT_EQ(lod->skinnedRenderer->sharedMesh, lod->LOD2);
    EXPECT_EQ(lod->skinnedRenderer->sharedMaterials, lod->LOD_2_Materials);
}

TEST_F(SmallComponentsTest, TheBlinkIsATriangleWaveUpToMaxAlpha) {
    EXPECT_FLOAT_EQ(BlinkingInteractive::AlphaAt(0, 0.8f), 0);
    // The alpha climbs by 1 per second to maxAlpha and falls back at the same rate, so a full wave
    // lasts twice maxAlpha. With 0.8, the value at 1.2 is 0.8 - 0.4 = 0.4, and at 1.6 it is back
    // to 0.
    EXPECT_FLOAT_EQ(BlinkingInteractive::AlphaAt(0.4f, 0.8f), 0.4f);
    EXPECT_FLOAT_EQ(BlinkingInteractive::AlphaAt(0.8f, 0.8f), 0.8f);
    EXPECT_FLOAT_EQ(BlinkingInteractive::AlphaAt(1.2f, 0.8f), 0.4f);
    EXPECT_NEAR(BlinkingInteractive::AlphaAt(1.6f, 0.8f), 0, 1e-5f);
}

TEST_F(SmallComponentsTest, ACumulativeTriggerFiresOnEveryThirdHit) {
    auto* trigger = engine::GameObject::Create("Counter")->AddComponent<SimpleCumulativeTrigger>();
    ASSERT_TRUE(trigger->onTriggerEvent);
    std::vector<int> at;
    for (int hit = 1; hit <= 9; ++hit) {
        const int before = trigger->currentHitAmount;
        trigger->Hit();
        // A firing is recognised by the reset it causes: the count goes from 2 to 0 where a plain
        // hit would make it 3.
        if (trigger->currentHitAmount == 0 && before == 2) at.push_back(hit);
    }
    EXPECT_EQ(at, (std::vector<int>{3, 6, 9}));
    trigger->resetOnTrigger = false;
    trigger->currentHitAmount = 2;
    // With the reset off the count runs on from 2 through 3 to 4.
    trigger->Hit();
    trigger->Hit();
    EXPECT_EQ(trigger->currentHitAmount, 4) << "without the reset every later hit raises again";
}

TEST_F(SmallComponentsTest, AnOnTriggerFiresOnceForItsLayerAndDisappears) {
    engine::GameObject* zone = engine::GameObject::Create("Zone");
    auto* box = zone->AddComponent<engine::BoxCollider>();
    box->SetIsTrigger(true);
    auto* trigger = zone->AddComponent<SimpleOnTrigger>();
    engine::GameObject* other = engine::GameObject::Create("Other");
    auto* otherBox = other->AddComponent<engine::BoxCollider>();
    // The callback is called directly, so the test needs neither overlapping boxes nor a physics
    // step. The other object is still on its initial layer, which the trigger ignores.
    trigger->OnTriggerEnter(otherBox);
    EXPECT_TRUE(zone->activeSelf()) << "another layer";
    other->SetLayer(10);
    trigger->OnTriggerEnter(otherBox);
    EXPECT_FALSE(zone->activeSelf());
}

TEST_F(SmallComponentsTest, FollowersAndTheTurner) {
    engine::GameObject* target = engine::GameObject::Create("Target");
    target->transform().SetPosition({1, 2, 3});
    auto* follow = engine::GameObject::Create("Follower")->AddComponent<SimpleFollowTransform>();
    follow->physicsTransform = &target->transform();
    auto* turn = engine::GameObject::Create("Turner")->AddComponent<ConstantRotation>();
    // Ten frames of 0.1 s make one second, so a speed of 90 gives a quarter turn, taking the
    // forward axis from +z to -x.
    turn->Speed = 90;
    Frames(10, 0.1);
    EXPECT_EQ(follow->transform().position(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(turn->transform().forward(), (engine::Vector3{-1, 0, 0}));
}

// The turners face their target each frame: the main camera or the object they are given.
struct TurnerCase {
    // Becomes the suffix of the test's name, so it has to be unique in the table and made of
    // letters and digits, as googletest requires.
    const char* name;
    bool lookAtCamera;    // LookAtCamera, else LookAtPlayer
    bool withTarget;      // a main camera, or LookAt set
    engine::Vector3 forward;  // the turner's forward axis after a frame
};

// Takes only the parameter interface: TestWithParam would bring in a second testing::Test base
// beside the one the fixture already has.
class TurnerTest : public SmallComponentsTest, public testing::WithParamInterface<TurnerCase> {};

TEST_P(TurnerTest, FacesItsTargetEveryFrame) {
    const TurnerCase& c = GetParam();
    engine::GameObject* target = engine::GameObject::Create("Target");
    target->transform().SetPosition({3, 0, 0});
    engine::GameObject* turnerObject = engine::GameObject::Create("Turner");
    if (c.lookAtCamera) {
        // Without the tag and the camera component the target is an ordinary object, and the
        // turner must keep its initial forward axis, +z.
        if (c.withTarget) {
            target->SetTag("MainCamera");
            target->AddComponent<engine::Camera>();
        }
        turnerObject->AddComponent<LookAtCamera>();
    } else {
        auto* turner = turnerObject->AddComponent<LookAtPlayer>();
        if (c.withTarget) turner->LookAt = target;
    }
    Frames(1);
    const engine::Vector3 f = turnerObject->transform().forward();
    EXPECT_NEAR(f.x, c.forward.x, 1e-5f);
    EXPECT_NEAR(f.y, c.forward.y, 1e-5f);
    EXPECT_NEAR(f.z, c.forward.z, 1e-5f);
    // The target moves; the turner follows it in the next frame.
    if (c.withTarget) {
        target->transform().SetPosition({0, 0, -2});
        Frames(1);
        const engine::Vector3 g = turnerObject->transform().forward();
        EXPECT_NEAR(g.x, 0, 1e-5f);
        EXPECT_NEAR(g.z, -1, 1e-5f);
    }
    // The camera's billboard is mirrored on x so its face reads the right way round.
    if (c.lookAtCamera) {
        // Checked without regard to withTarget: the mirroring holds even when there is no camera
        // to face.
        EXPECT_EQ(turnerObject->transform().localScale(), (engine::Vector3{-1, 1, 1}));
    }
}

INSTANTIATE_TEST_SUITE_P(Turners, TurnerTest,
                         testing::Values(TurnerCase{"CameraTurner", true, true, {1, 0, 0}},
                                         TurnerCase{"CameraTurnerWithoutACamera", true, false, {0, 0, 1}},
                                         TurnerCase{"PlayerTurner", false, true, {1, 0, 0}},
                                         TurnerCase{"PlayerTurnerWithoutATarget", false, false, {0, 0, 1}}),
                         [](const testing::TestParamInfo<TurnerCase>& info) { return std::string(info.param.name); });

TEST_F(SmallComponentsTest, TheSwapperGivesEveryRendererBelowItTheOneMaterial) {
    engine::GameObject* root = engine::GameObject::Create("Model");
    auto* own = root->AddComponent<engine::MeshRenderer>();
    // Two slots at the start, so the test also shows that the list shrinks to one entry and is not
    // filled slot by slot.
    own->SetSharedMaterials({std::make_shared<engine::Material>("Lit"), std::make_shared<engine::Material>("Lit")});
    engine::GameObject* child = engine::GameObject::Create("Arm");
    child->transform().SetParent(&root->transform(), false);
    auto* hidden = child->AddComponent<engine::MeshRenderer>();
    // The swap has to reach renderers on inactive children as well.
    child->SetActive(false);
    engine::GameObject* other = engine::GameObject::Create("Other");
    auto* untouched = other->AddComponent<engine::MeshRenderer>();
    auto before = std::make_shared<engine::Material>("Lit");
    untouched->SetSharedMaterial(before);

    auto* swapper = root->AddComponent<MaterialSwapper>();
    swapper->replacingMaterial = std::make_shared<engine::Material>("Unlit");
    swapper->ReplaceMaterial();
    for (engine::MeshRenderer* r : {own, hidden}) {
        ASSERT_EQ(r->sharedMaterials.size(), 1u);
        // Compares pointers: the renderers share the one material and do not get copies.
        EXPECT_EQ(r->sharedMaterials[0], swapper->replacingMaterial);
    }
    EXPECT_EQ(untouched->sharedMaterial(), before);
}

}  // namespace

namespace {

using quelmark::presentation::ConvertBase64ToTexture;

class Base64TextureTest : public testing_support::EngineTest {};

TEST_F(Base64TextureTest, TheCodecMatchesKnownText) {
    EXPECT_EQ(ConvertBase64ToTexture::EncodeBase64({'M', 'a', 'n'}), "TWFu");
    EXPECT_EQ(ConvertBase64ToTexture::EncodeBase64({'M', 'a'}), "TWE=");
    EXPECT_EQ(ConvertBase64ToTexture::EncodeBase64({'M'}), "TQ==");
    EXPECT_EQ(ConvertBase64ToTexture::DecodeBase64("TWE="), (std::vector<uint8_t>{'M', 'a'}));
    // Three ways to be refused: padding before a data character, a length that is not a multiple
    // of four, and a character outside the alphabet. Each gives an empty result, not a partial
    // one.
    EXPECT_FALSE(ConvertBase64ToTexture::DecodeBase64("TW=E"));
    EXPECT_FALSE(ConvertBase64ToTexture::DecodeBase64("TWE"));
    EXPECT_FALSE(ConvertBase64ToTexture::DecodeBase64("T!E="));
}

TEST_F(Base64TextureTest, AnImageRoundTripsAndBadTextLogsOneError) {
    auto* convert = engine::GameObject::Create("Converter")->AddComponent<ConvertBase64ToTexture>();
    auto* image = engine::GameObject::Create("Image")->AddComponent<engine::Image>();
    convert->image = image;
    auto texture = std::make_shared<engine::Texture2D>(4, 2);
    // A single red pixel off the centre lines: a flip or a swapped row in the round trip would
    // move it away from (1, 1).
    texture->SetPixel(1, 1, engine::Color{1, 0, 0, 1});
    image->sprite = engine::Sprite::Create(texture, engine::Rect{0, 0, 4, 2}, {0.5f, 0.5f});
    {
        testing_support::LogCapture log;
        convert->ConvertImageToBase64();
        EXPECT_TRUE(log.Contains("Base64 Image: " + convert->_convertedImage));
    }
    // Cleared so that the sprite found afterwards can only have been built from the text kept in
    // _convertedImage.
    image->sprite = nullptr;
    convert->ConvertByteToImage();
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite->rect.width, 4);
    EXPECT_EQ(image->sprite->pivot, (engine::Vector2{0.5f, 0.5f}));
    EXPECT_EQ(image->sprite->sourceTexture->GetPixel(1, 1), (engine::Color{1, 0, 0, 1}));

    const auto kept = image->sprite;
    // The first text fails as base64. The second is well formed, so it gets past the codec's rules
    // and has to be refused as an image.
    for (const char* bad : {"not base64!", "SGVsbG8="}) {
        testing_support::LogCapture log;
        convert->_convertedImage = bad;
        convert->ConvertByteToImage();
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << bad;
        // A failed conversion leaves the sprite that was there before, so the image does not go
        // blank.
        EXPECT_EQ(image->sprite, kept);
    }
}

}  // namespace

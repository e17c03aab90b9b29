// The mesh-copy dissolve: its two phases and their end values, the callback, disabling half-way,
// one dissolve material instance per slot, and the sprite variant.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "presentation/effects/dissolve.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark::presentation;

// 1/32 s frames and speed 2: each phase is exactly 16 frames (half a second).
constexpr double kDt = 1.0 / 32.0;
// One frame moves the value by 2 / 32 = 1/16. Such binary fractions add up without rounding, which
// lets the tests compare with 0 and 1 exactly.
constexpr float kSpeed = 2;
// Follows from the two constants above: 1 / (2 * 1/32) = 16. Change it together with them.
constexpr int kPhaseFrames = 16;

// Fixture whose `Model` builds the item to dissolve. `model` points at the renderer of the latest
// one, so a test can watch the original mesh while the utility works on its copy.
class DissolveTest : public testing_support::EngineTest {
protected:
    // The utility type is a parameter so that the sprite variant runs on the same model. `slots`
    // is the number of materials on the mesh, and each slot gets a material of its own.
    template <class U = GenericDissolveUtility>
    U* Model(int slots) {
        engine::GameObject* root = engine::GameObject::Create("Item");
        engine::GameObject* mesh = engine::GameObject::Create("Mesh");
        mesh->transform().SetParent(&root->transform(), false);
        // An offset other than zero makes a copy placed at the parent's origin show up in the
        // position check.
        mesh->transform().SetLocalPosition({1, 2, 3});
        model = mesh->AddComponent<engine::SkinnedMeshRenderer>();
        std::vector<std::shared_ptr<engine::Material>> materials;
        for (int i = 0; i < slots; ++i) materials.push_back(std::make_shared<engine::Material>("Lit"));
        model->SetSharedMaterials(materials);
        // The mesh child already exists here, so the utility can find its renderer by searching
        // below the root; no test assigns `originalSkelMesh` itself.
        U* utility = root->AddComponent<U>();
        utility->dissolveMaterial = std::make_shared<engine::Material>("Dissolve");
        Frames(1, kDt);
        return utility;
    }
    engine::SkinnedMeshRenderer* model = nullptr;
};

// The value falls from 1 to 0 while the copy appears and climbs back to 1 while it vanishes. The
// model's visibility switches at 0, the moment when the copy covers it.
TEST_F(DissolveTest, DissolvingInHidesTheModelUntilTheCopyCoversItThenTheCopyGoesAndTheCallbackRunsOnce) {
    GenericDissolveUtility* u = Model(1);
    ASSERT_EQ(u->originalSkelMesh.get(), model) << "the first skinned renderer below is taken";
    int calls = 0;
    u->StartDissolve([&] { ++calls; }, /*dissolveOut=*/false, kSpeed);
    ASSERT_TRUE(u->duplicateMesh);
    engine::GameObject* copy = u->duplicateMesh.get();
    EXPECT_FALSE(model->gameObject().activeSelf()) << "hidden while the copy materialises";
    EXPECT_EQ(copy->transform().localPosition(), (engine::Vector3{1, 2, 3}));
    // With the same parent and the same local position, the copy lies exactly over the model.
    EXPECT_EQ(copy->transform().parent(), model->transform().parent());

    // Stops one frame short of the phase's end, at 1 - 15/16 = 0.0625, so the next frame shows
    // that the model appears at 0 and not earlier.
    Frames(kPhaseFrames - 1, kDt);
    EXPECT_GT(u->value, 0.0f);
    EXPECT_FALSE(model->gameObject().activeSelf());
    Frames(1, kDt);
    EXPECT_EQ(u->value, 0.0f) << "the first phase ends exactly at 0";
    EXPECT_TRUE(model->gameObject().activeSelf()) << "shown once the copy covers it";
    EXPECT_EQ(u->dissolveMatInstances[0]->GetFloat("_Dissolve"), 0.0f);
    EXPECT_EQ(calls, 0);

    // Again one frame short, now at 15/16 = 0.9375: the copy must still exist, and it goes only
    // with the last step to 1.
    Frames(kPhaseFrames - 1, kDt);
    EXPECT_LT(u->value, 1.0f);
    EXPECT_TRUE(u->duplicateMesh);
    Frames(1, kDt);
    EXPECT_EQ(u->value, 1.0f);
    EXPECT_FALSE(u->duplicateMesh) << "the copy is destroyed at the end";
    EXPECT_EQ(calls, 1);
    Frames(40, kDt);
    EXPECT_EQ(calls, 1) << "the callback runs once";
}

// The value takes the same path as when dissolving in; only the model's visibility is reversed. It
// shows until the copy covers it at 0, is hidden there, and stays hidden after the copy is gone.
TEST_F(DissolveTest, DissolvingOutKeepsTheModelUnderTheCopyThenHidesIt) {
    GenericDissolveUtility* u = Model(1);
    u->StartDissolve(/*dissolveOut=*/true, kSpeed);
    EXPECT_TRUE(model->gameObject().activeSelf());
    Frames(kPhaseFrames, kDt);
    EXPECT_EQ(u->value, 0.0f);
    EXPECT_FALSE(model->gameObject().activeSelf());
    Frames(kPhaseFrames, kDt);
    EXPECT_EQ(u->value, 1.0f);
    EXPECT_FALSE(u->duplicateMesh);
    EXPECT_FALSE(model->gameObject().activeSelf());
}

TEST_F(DissolveTest, TheSecondFormKeepsTheStoredCallbackAndANewStartGoesOnFromTheCurrentValue) {
    GenericDissolveUtility* u = Model(1);
    int calls = 0;
    u->StartDissolve([&] { ++calls; }, true, kSpeed);
    Frames(8, kDt);
    EXPECT_FLOAT_EQ(u->value, 0.5f);
    engine::GameObject* copy = u->duplicateMesh.get();
    u->StartDissolve(false, kSpeed);
    EXPECT_EQ(u->duplicateMesh.get(), copy) << "the copy that still exists is reused";
    // From 0.5, 8 frames reach 0 and 16 more reach 1. Had the second start gone back to 1, the
    // value would be only 0.5 after these 24 frames.
    Frames(8 + kPhaseFrames, kDt);
    EXPECT_EQ(u->value, 1.0f);
    EXPECT_EQ(calls, 1) << "the callback stored by the first form ran at the end of the second effect";
}

TEST_F(DissolveTest, DisablingHalfWayLeavesTheModelVisibleAndNoCopy) {
    GenericDissolveUtility* u = Model(1);
    int calls = 0;
    u->StartDissolve([&] { ++calls; }, true, kSpeed);
    // 20 frames are the whole first phase and a quarter of the second, so the value is 0.25 and
    // the model is hidden when the utility is disabled.
    Frames(kPhaseFrames + 4, kDt);
    ASSERT_FALSE(model->gameObject().activeSelf());
    u->SetEnabled(false);
    Frames(1, kDt);
    // A dissolve-out that runs to its end leaves the model hidden. Cut short by disabling, it
    // brings the model back and sets the value to 1.
    EXPECT_TRUE(model->gameObject().activeSelf());
    EXPECT_EQ(u->value, 1.0f);
    EXPECT_FALSE(u->duplicateMesh);
    EXPECT_EQ(engine::FindObjectsOfType<engine::SkinnedMeshRenderer>(true).size(), 1u) << "no copy left in the scene";
    Frames(40, kDt);
    EXPECT_EQ(calls, 0) << "the stored callback stays stored, not run";
    EXPECT_TRUE(static_cast<bool>(u->currentCallback));
}

TEST_F(DissolveTest, AThreeSlotModelGetsThreeDissolveInstancesAndStopKeepsTheState) {
    GenericDissolveUtility* u = Model(3);
    u->StartDissolve(false, kSpeed);
    ASSERT_EQ(u->dissolveMatInstances.size(), 3u);
    auto* copyRenderer = u->duplicateMesh->GetComponent<engine::Renderer>();
    ASSERT_NE(copyRenderer, nullptr);
    ASSERT_EQ(copyRenderer->materials().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The copy's renderer holds the very instances listed in the utility, slot by slot, so a
        // value written to the list shows on the copy.
        EXPECT_EQ(copyRenderer->materials()[i], u->dissolveMatInstances[i]);
        EXPECT_EQ(u->dissolveMatInstances[i]->shader, "Dissolve");
        EXPECT_NE(u->dissolveMatInstances[i], u->dissolveMaterial) << "instances, not the material itself";
    }
    Frames(4, kDt);
    // Stopping freezes the value at 1 - 4/16 = 0.75 and keeps the copy, unlike disabling, which
    // removes it.
    u->StopDissolve();
    const float held = u->value;
    Frames(10, kDt);
    EXPECT_EQ(u->value, held);
    EXPECT_TRUE(u->duplicateMesh);
    // `SetValue` works without a running effect and writes `_Dissolve` to every instance, not just
    // the first.
    u->SetValue(0.25f);
    for (auto& m : u->dissolveMatInstances) EXPECT_EQ(m->GetFloat("_Dissolve"), 0.25f);
}

TEST_F(DissolveTest, TheSpriteVariantHidesItsSpritesOnDissolvingOutAndShowsThemOnDissolvingIn) {
    auto* u = Model<DissolveWithSpriteUtility>(1);
    engine::GameObject* flat = engine::GameObject::Create("Flat");
    auto* sprite = flat->AddComponent<engine::SpriteRenderer>();
    sprite->color = {0.2f, 0.4f, 0.6f, 0.5f};
    // The sprite is not a child of the item, so the utility reaches it only through this list.
    u->spriteRenderers.emplace_back(sprite);
    u->StartDissolve(true, kSpeed);
    EXPECT_EQ(sprite->color.a, 0.0f);
    EXPECT_FLOAT_EQ(sprite->color.g, 0.4f);
    u->StartDissolve(false, kSpeed);
    // The alpha changes at the start call itself, with no frame run in between. It returns as 1,
    // not as the 0.5 the sprite began with, while the colour channels are kept.
    EXPECT_EQ(sprite->color.a, 1.0f);
    EXPECT_FLOAT_EQ(sprite->color.r, 0.2f);
}

}  // namespace

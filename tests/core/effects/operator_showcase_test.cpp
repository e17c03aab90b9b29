// The operator showcase model: the dissolve toward solid when enabled, reaching its target
// exactly and writing it every physics step, the reset, the start sound, the animator put back
// when disabled, and the two triggers.

#include <gtest/gtest.h>

#include <memory>

#include "core/effects/operator_showcase.hpp"
#include "engine/animator.hpp"
#include "engine/render_data.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "platform/audio_studio.hpp"
#include "support/engine_fixture.hpp"

namespace {

using quelmark::OperatorShowcaseEntity;

class OperatorShowcaseTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The recording service lets the tests count the sounds. The bank has to hold the event
        // path that Showcase() assigns.
        audio = &platform::UseRecordingAudio();
        ASSERT_TRUE(audio->LoadBankText(R"({"buses": [{"path": "bus:/"}],
            "events": [{"path": "event:/UIFX/OperatorIntro", "lengthMs": 500}]})",
                                        "showcase-test-bank.json"));
        // Fixed steps of 1/50 s, speed 3: a step moves 0.06.
        engine::Time::SetFixedDeltaTime(0.02f);
    }
    // Builds a model with two skinned parts, each with a material of its own, and a rig that
    // carries the animator. The root is switched off before the entity is added, so the sound
    // event can be set before the first enable, and each test decides when that enable happens.
    OperatorShowcaseEntity* Showcase() {
        engine::GameObject* root = engine::GameObject::Create("Showcase_OP10");
        root->SetActive(false);
        for (const char* name : {"Body", "Head"}) {
            engine::GameObject* part = engine::GameObject::Create(name);
            part->transform().SetParent(&root->transform(), false);
            part->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMaterial(std::make_shared<engine::Material>("Dissolve"));
        }
        engine::GameObject* rig = engine::GameObject::Create("Rig");
        rig->transform().SetParent(&root->transform(), false);
        animatorObject = rig;
        rig->AddComponent<engine::Animator>();
        auto* s = root->AddComponent<OperatorShowcaseEntity>();
        s->animationStartSoundEvent.eventPath = "event:/UIFX/OperatorIntro";
        return s;
    }
    platform::RecordingAudioService* audio = nullptr;
    // Null until Showcase() has run; it then points to the rig of the model built last.
    engine::GameObject* animatorObject = nullptr;
};

TEST_F(OperatorShowcaseTest, EnablingDissolvesTowardSolidExactlyAndKeepsWritingUntilStopped) {
    OperatorShowcaseEntity* s = Showcase();
    s->gameObject().SetActive(true);
    ASSERT_EQ(s->renderers.size(), 2u) << "every child renderer is gathered";
    ASSERT_EQ(s->materials.size(), 2u);
    EXPECT_EQ(s->materials[0], s->renderers[0]->sharedMaterial()) << "the instances the renderers draw with";
    EXPECT_EQ(s->animator.get(), animatorObject->GetComponent<engine::Animator>());
    EXPECT_TRUE(s->animator->enabled());
    EXPECT_EQ(audio->oneShots().size(), 1u) << "the start sound plays once";

    // The whole range of 1 takes 17 steps of 0.06, so 60 frames run far past the arrival and would
    // show any overshoot.
    Frames(60, 0.02);
    EXPECT_EQ(s->dissolveValue(), 0.0f) << "solid exactly, not overshooting";
    for (auto& m : s->materials) EXPECT_EQ(m->GetFloat("_DissolveAmount"), 0.0f);
    // Writes to one material from outside after the target was reached. The value is gone two
    // frames later, so other code can't set _DissolveAmount for long while the dissolve is
    // running.
    s->materials[0]->SetFloat("_DissolveAmount", 0.7f);
    Frames(2, 0.02);
    EXPECT_EQ(s->materials[0]->GetFloat("_DissolveAmount"), 0.0f) << "the reached value is written every step";

    s->DissolveMaterial(true);
    // No frame has run since the call: the first step, 3 x 0.02 = 0.06, is taken inside
    // DissolveMaterial.
    EXPECT_FLOAT_EQ(s->dissolveValue(), 0.06f) << "a dissolve out starts at 0 and moves by speed x the step";
    Frames(40, 0.02);
    // Sixteen steps give 0.96 and a seventeenth would give 1.02, so the value has to be held at
    // exactly 1.
    EXPECT_EQ(s->dissolveValue(), 1.0f);
    s->ResetMaterialDissolve();
    // The reset reaches both materials at once, without waiting for a step.
    for (auto& m : s->materials) EXPECT_EQ(m->GetFloat("_DissolveAmount"), 0.0f);
}

TEST_F(OperatorShowcaseTest, DisablingStopsTheAnimatorAtItsRestPlaceAndMaterialsAreGatheredOnce) {
    OperatorShowcaseEntity* s = Showcase();
    s->gameObject().SetActive(true);
    // Moves the rig away from its rest place, as a playing animation could, so that disabling has
    // something to put back.
    animatorObject->transform().SetLocalPosition({1, 2, 3});
    animatorObject->transform().SetLocalEulerAngles({0, 90, 0});
    s->gameObject().SetActive(false);
    EXPECT_FALSE(s->animator->enabled());
    EXPECT_EQ(animatorObject->transform().localPosition(), (engine::Vector3{}));
    EXPECT_EQ(animatorObject->transform().localRotation(), engine::Quaternion::identity());
    s->gameObject().SetActive(true);
    // Gathering again on the second enable could double the list to 4. The start sound, by
    // contrast, plays on each enable, hence two one-shots.
    EXPECT_EQ(s->materials.size(), 2u) << "gathered the first time only";
    EXPECT_EQ(audio->oneShots().size(), 2u);

    s->PlayLoadoutTransition();
    s->Boop();
    ASSERT_EQ(s->triggers().size(), 2u);
    EXPECT_EQ(s->triggers()[0], "LoadoutTrans");
    EXPECT_EQ(s->triggers()[1], "Boop");
}

TEST_F(OperatorShowcaseTest, AModelWithoutRenderersDoesNotDissolve) {
    engine::GameObject* bare = engine::GameObject::Create("Bare");
    // The object is active here, so the entity is enabled as soon as it is added and finds no
    // renderers to gather.
    auto* s = bare->AddComponent<OperatorShowcaseEntity>();
    s->DissolveMaterial(true);
    Frames(5, 0.02);
    // A model with materials would already stand at 0.06 right after the call. Without them no
    // coroutine is started, so the value never moves.
    EXPECT_EQ(s->dissolveValue(), 0.0f);
    EXPECT_FALSE(s->dissolveCoroutine.running());
}

}  // namespace

// The impact effect as the game mode takes it from the pool: its sound with the room and
// occlusion around it, its own bullet hole, the regional colour of its burst and its return to
// the pool after its timer.

#include <gtest/gtest.h>

#include <string>

#include "support/recording_audio.hpp"
#include "core/impact_entity.hpp"
#include "core/services/audio_services.hpp"
#include "engine/application.hpp"
#include "engine/gameobject.hpp"
#include "engine/transform.hpp"
#include "platform/audio_studio.hpp"
#include "support/engine_fixture.hpp"
#include "support/regional_languages.hpp"

namespace {

using namespace quelmark;
using engine::Color;
using engine::SystemLanguage;
using engine::Vector3;

// The two events differ in their parameters: PlainImpact has none, which suits the case where the
// effect lists none either.
constexpr const char* kBank = R"({
  "events": [
    {"path": "event:/Impact", "lengthMs": 300, "3d": true,
     "parameters": [{"name": "Occlusion", "min": 0, "max": 1}, {"name": "Room", "min": 0, "max": 3}]},
    {"path": "event:/PlainImpact", "lengthMs": 300, "3d": true}
  ]
})";

class ImpactEntityTest : public testing_support::EngineTest {
protected:
    // The recording service must be in place with its bank loaded before an impact plays. The
    // surroundings are reset because the recorder is reached through a global accessor and may
    // hold values from elsewhere.
    void SetUp() override {
        EngineTest::SetUp();
        audio = &platform::UseRecordingAudio();
        ASSERT_TRUE(audio->LoadBankText(kBank, "bank.json"));
        testsupport::AudioRecorder().SetSurroundings(EnvironmentSizeType::Outdoors, 0);
    }
    // Surroundings and system language are global, so both return to their defaults here; the
    // regional test leaves the language at its last case.
    void TearDown() override {
        testsupport::AudioRecorder().SetSurroundings(EnvironmentSizeType::Outdoors, 0);
        engine::Application::SetSystemLanguage(SystemLanguage::English);
        EngineTest::TearDown();
        platform::UseRecordingAudio();
    }

    // An impact with a bullet-hole child and a burst, made inactive and then enabled as the
    // pool hands it out.
    ImpactEntity* MakeImpact(bool regional = false, bool debugLocalization = false) {
        auto* go = engine::GameObject::Create("Impact");
        // Switched off before the component is added, so that enabling happens later in the test,
        // once all fields are set.
        go->SetActive(false);
        auto* burstObject = engine::GameObject::Create("Burst");
        burstObject->transform().SetParent(&go->transform(), false);
        auto* burst = burstObject->AddComponent<engine::ParticleSystem>();
        // White differs from the black censored colour below, so comparing the two tells whether
        // the burst was recoloured.
        burst->main.startColor = Color::white();
        auto* hole = engine::GameObject::Create("Hole");
        hole->transform().SetParent(&go->transform(), false);
        auto* impact = go->AddComponent<ImpactEntity>();
        impact->bulletHole = hole;
        impact->baseParticleSystem = burst;
        impact->regionalVariant = regional;
        impact->debugLocalization = debugLocalization;
        impact->censoredColor = Color{0, 0, 0, 1};
        impact->fmodReference.eventPath = "event:/Impact";
        impact->fmodReference.parameters = {"Occlusion", "Room"};
        go->transform().SetPosition({1, 2, 3});
        return impact;
    }

    // Points at the service returned by UseRecordingAudio; the tests read its recorded calls and
    // do not own it.
    platform::RecordingAudioService* audio = nullptr;
};

TEST_F(ImpactEntityTest, SoundTakesTheOcclusionAndTheRoomAboveIt) {
    ImpactEntity* impact = MakeImpact();
    impact->gameObject().SetActive(true);
    // Changed after the impact was enabled, so the values expected below show that the
    // surroundings are read when the sound plays.
    testsupport::AudioRecorder().SetSurroundings(EnvironmentSizeType::Medium, 0.4f);
    impact->PlaySound();
    EXPECT_EQ(audio->callsOf("Start").size(), 1u);
    const auto made = audio->callsOf("CreateInstance");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].path, "event:/Impact");
    const auto parameters = audio->callsOf("SetParameterByName");
    // Values are matched to the listed parameter names by position, so the order of the calls
    // matters as much as their number.
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_FLOAT_EQ(parameters[0].value, 0.4f);                                            // occlusion first
    EXPECT_FLOAT_EQ(parameters[1].value, static_cast<float>(EnvironmentSizeType::Medium));  // then the room
    const auto placed = audio->callsOf("Set3DAttributes");
    ASSERT_EQ(placed.size(), 1u);
    // The sound is placed at the impact's own position, set in MakeImpact.
    EXPECT_EQ(placed[0].position, (Vector3{1, 2, 3}));
}

TEST_F(ImpactEntityTest, SilentOrPlainSounds) {
    struct Case {
        const char* name;
        bool allowAudio;
        const char* path;
        bool withParameters;
        size_t starts;
        size_t parameters;
    };
    const Case cases[] = {
        {"no sound asset", true, "", true, 0, 0},
        {"audio off", false, "event:/Impact", true, 0, 0},
        {"no parameter list", true, "event:/PlainImpact", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls from the previous case would otherwise add to this one's counts.
        audio->Clear();
        ImpactEntity* impact = MakeImpact();
        impact->allowAudio = c.allowAudio;
        impact->fmodReference.eventPath = c.path;
        if (!c.withParameters) impact->fmodReference.parameters.clear();
        impact->gameObject().SetActive(true);
        impact->PlaySound();
        // One-shots and started instances are added together, so the case fixes whether a sound
        // plays, not which way it is played.
        EXPECT_EQ(audio->oneShots().size() + audio->callsOf("Start").size(), c.starts);
        EXPECT_EQ(audio->callsOf("SetParameterByName").size(), c.parameters);
    }
}

TEST_F(ImpactEntityTest, DebugAudioPlaysOnEnable) {
    ImpactEntity* impact = MakeImpact();
    impact->debugAudio = true;
    // Nothing calls PlaySound here: with debugAudio set, enabling the object is enough to start
    // the sound.
    impact->gameObject().SetActive(true);
    EXPECT_EQ(audio->callsOf("Start").size(), 1u);
}

TEST_F(ImpactEntityTest, TheHoleShowsWhenAskedAndTheEffectGoesBackAfterItsTimer) {
    ImpactEntity* impact = MakeImpact();
    engine::GameObject* hole = impact->bulletHole.get();
    hole->SetActive(true);  // left showing by its last use
    impact->gameObject().SetActive(true);
    // Enabling hides a hole left over from the last use, so a reused impact shows none until
    // HandleBulletHole asks for it.
    EXPECT_FALSE(hole->activeSelf());
    impact->HandleBulletHole();
    EXPECT_TRUE(hole->activeSelf());
    EXPECT_FALSE(impact->allowPooling());

    // At 60 frames per second the effect is still out after 9 seconds and back after 601 frames,
    // just over 10. The two checks bracket the timer rather than fix its exact frame.
    Frames(9 * 60);
    EXPECT_TRUE(impact->gameObject().activeSelf());
    Frames(61);
    EXPECT_FALSE(impact->gameObject().activeSelf());
    // The flag was false while the effect was in use; it turns true again with the return, and the
    // hole is hidden too.
    EXPECT_TRUE(impact->allowPooling());
    EXPECT_FALSE(hole->activeSelf());
}

TEST_F(ImpactEntityTest, AnImpactWithoutAHoleAsksForNone) {
    ImpactEntity* impact = MakeImpact();
    // Destroyed at once rather than at the end of the frame, so the reference is already dead when
    // the impact is enabled.
    engine::DestroyImmediate(impact->bulletHole.get());
    impact->gameObject().SetActive(true);
    impact->HandleBulletHole();  // nothing to show; no crash
    // The request is counted even when there is no hole to show.
    EXPECT_EQ(impact->bulletHoleCalls, 1);
}

TEST_F(ImpactEntityTest, RegionalColourOfTheBurstByLanguage) {
    for (const testing_support::RegionalCase& c : testing_support::kRegionalCases) {
        SCOPED_TRACE(c.name);
        // The language is set before the impact is enabled, since the colour is checked right
        // after enabling with no frame in between.
        engine::Application::SetSystemLanguage(c.language);
        ImpactEntity* impact = MakeImpact(c.regionalVariant, c.debugLocalization);
        impact->gameObject().SetActive(true);
        const Color start = impact->baseParticleSystem->main.startColor.color();
        // Compares two booleans, so an uncensored case fails if the burst turns black, just as a
        // censored one fails if it stays white.
        EXPECT_EQ(start == impact->censoredColor, c.censored);
    }
}

}  // namespace

/*
 * Checks that a stored volume percentage scales an audio source or the master bus. The source
 * tests save a percentage or raise the volume event, then compare the source with its authored
 * volume times that percentage. The managers are started before anything is saved or preloaded.
 */
#include <gtest/gtest.h>

#include "core/audio_load_data.hpp"
#include "platform/audio_studio.hpp"
#include "save_test_support.hpp"

using namespace quelmark;

namespace {

class AudioLoadDataTest : public save_test::SaveTest {
protected:
    engine::AudioSource* Source(float volume) {
        auto* go = engine::GameObject::Create("Radio");
        auto* s = go->AddComponent<engine::AudioSource>();
        s->volume = volume;
        return s;
    }
};

TEST_F(AudioLoadDataTest, StoredPercentageScalesTheAuthoredVolumeAndEventsDoNotCompound) {
    StartManagers();
    SaveLoadManager::SaveStatic("MASTERVOLUME", AudioSaveData{50});
    engine::AudioSource* s = Source(0.8f);
    auto* load = s->gameObject().AddComponent<AudioLoadData>();  // the source on its own object
    Frames(1);
    // 50 percent of the authored 0.8.
    EXPECT_FLOAT_EQ(s->volume, 0.4f);
    AudioVolumeEvent().Invoke("MASTERVOLUME", 25);
    EXPECT_FLOAT_EQ(s->volume, 0.2f);
    AudioVolumeEvent().Invoke("MASTERVOLUME", 25);
    // The event scales the authored 0.8 and not the current volume, so repeating 25 percent gives
    // 0.2 again.
    EXPECT_FLOAT_EQ(s->volume, 0.2f);  // not 0.05
    AudioVolumeEvent().Invoke("MASTERVOLUME", 100);
    EXPECT_FLOAT_EQ(s->volume, 0.8f);
    EXPECT_FLOAT_EQ(load->authoredVolume(), 0.8f);

    // Destroyed: no longer listening.
    engine::Destroy(load);
    // Lets the destruction take effect before the next event is raised.
    Frames(1);
    AudioVolumeEvent().Invoke("MASTERVOLUME", 10);
    EXPECT_FLOAT_EQ(s->volume, 0.8f);
}

TEST_F(AudioLoadDataTest, WithoutAStoredKeyTheVolumeStaysAndAnExplicitSourceIsUsed) {
    StartManagers();
    engine::AudioSource* s = Source(0.6f);
    auto* load = engine::GameObject::Create("Loader")->AddComponent<AudioLoadData>();
    load->SAVE_KEY = "OTHERVOLUME";
    // Key and source are set before the first frame; the loader's own object has no source.
    load->audioSource = s;
    Frames(1);
    EXPECT_FLOAT_EQ(s->volume, 0.6f);
    AudioVolumeEvent().Invoke("OTHERVOLUME", 50);
    EXPECT_FLOAT_EQ(s->volume, 0.3f);
    // No source at all: nothing to scale, nothing breaks.
    const int errors = log.Count(engine::LogType::Error);
    engine::GameObject::Create("Empty")->AddComponent<AudioLoadData>();
    Frames(1);
    AudioVolumeEvent().Invoke("MASTERVOLUME", 50);
    EXPECT_EQ(log.Count(engine::LogType::Error), errors);
}

TEST_F(AudioLoadDataTest, AudioPreloadSetsTheMasterBusOnlyWhenStored) {
    platform::UseRecordingAudio();
    StartManagers();
    DynamicSettings::instance()->AudioPreload("MASTERVOLUME");
    float master = 0;
    platform::Audio().GetBusVolume("bus:/", master);
    // The initial 0 is overwritten by the bus volume, so 1 is really read back.
    EXPECT_FLOAT_EQ(master, 1.0f);  // nothing stored: unchanged
    SaveLoadManager::SaveStatic("MASTERVOLUME", AudioSaveData{20});
    DynamicSettings::instance()->AudioPreload("MASTERVOLUME");
    platform::Audio().GetBusVolume("bus:/", master);
    EXPECT_FLOAT_EQ(master, 0.2f);
}

}  // namespace

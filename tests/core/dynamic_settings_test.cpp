/*
 * Takes the display, graphics, frame rate, audio and toggle settings through first starts,
 * restarts and direct calls, and checks both what the engine uses and what the save holds. Several
 * tests store values, call Restart and start the managers again, so that the second start has to
 * read the save. Applying and saving fall in different frames, so the number of frames run before
 * a check matters.
 */
#include <gtest/gtest.h>

#include "support/word_lookup.hpp"
#include "core/frontend_services.hpp"
#include "platform/audio_studio.hpp"
#include "save_test_support.hpp"

using namespace quelmark;

namespace {

class DynamicSettingsTest : public save_test::SaveTest {
protected:
    // Reads from the save and not from the live settings. A missing key fails the test but returns
    // a default value, so the remaining checks still run.
    template <class T>
    T Stored(const char* key) {
        auto v = SaveLoadManager::LoadStatic<T>(key);
        EXPECT_TRUE(v) << key;
        return v.value_or(T{});
    }
};

TEST_F(DynamicSettingsTest, ResolutionListIsTruncatedPercentagesOfTheDisplay) {
    engine::Display::SetSystemSize(2400, 1080);
    auto* d = engine::GameObject::Create("S")->AddComponent<DynamicSettings>();
    d->GenerateResolutions();
    std::vector<std::pair<int, int>> got;
    for (const auto& r : DynamicSettings::GetScreenResolutionsList())
        got.emplace_back(r.GetResolutionRaw().width, r.GetResolutionRaw().height);
    // The steps are 100, 85 and 70 percent: 2400 x 0.85 = 2040 and 1080 x 0.85 = 918, then 2400 x
    // 0.7 = 1680 and 1080 x 0.7 = 756.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{2400, 1080}, {2040, 918}, {1680, 756}}));
    EXPECT_EQ(DynamicSettings::GetScreenResolution().x, 2400.0f);
    EXPECT_EQ(d->resolutionsList[1].resolution.y, 918.0f);
}

TEST_F(DynamicSettingsTest, MemoryTiersOnFirstStart) {
    struct Case {
        int memory;
        int index;
        int tier;
        float scale;
        int resolutions;
    } cases[] = {
        {8192, 0, 1, 0.95f, 3}, {6000, 1, 2, 0.8f, 3}, {3900, 2, 3, 0.65f, 3},
        {4000, 2, 3, 0.65f, 3}, {5000, 0, 2, 0.8f, 2}, {4000, 1, 3, 0.65f, 2},
    };
    // With three resolutions the expected index is the tier minus 1: 6000 MB gives tier 2 and
    // index 1. With two it is the tier minus 2: 5000 MB gives tier 2 and index 0, and 4000 MB
    // gives tier 3 and index 1. The tier and the render scale depend on the memory alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        Restart();
        // Each row must be a first start. With the save of the previous row in place, its stored
        // values would win over the memory size.
        std::filesystem::remove(SavePath());
        engine::SystemInfo::SetFakeMemorySize(c.memory);
        engine::GameObject* go = engine::GameObject::Create("Managers");
        go->AddComponent<SaveLoadManager>();
        // The count is set before the first frame runs, in time for the list that is built from
        // it.
        go->AddComponent<DynamicSettings>()->resolutionsToGenerate = c.resolutions;
        Frames(1);
        const auto list = DynamicSettings::GetScreenResolutionsList();
        ASSERT_LT(size_t(c.index), list.size());
        EXPECT_EQ(engine::Screen::width(), list[size_t(c.index)].GetResolutionRaw().width);
        EXPECT_EQ(engine::Screen::height(), list[size_t(c.index)].GetResolutionRaw().height);
        EXPECT_TRUE(engine::Screen::fullScreen());
        EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), c.tier);
        EXPECT_FLOAT_EQ(engine::RenderPipeline::renderScale(), c.scale);
        EXPECT_EQ(Stored<ResolutionSaveData>("RESOLUTION").resolutionIndex, c.index);
        EXPECT_EQ(Stored<GraphicTierSaveData>("GRAPHICTIERS").currentTier, c.tier);
        EXPECT_FLOAT_EQ(Stored<RenderSaveData>("RENDERSCALE").savedData, c.scale);
        EXPECT_EQ(engine::Application::targetFrameRate(), 60);
        EXPECT_EQ(Stored<FPSSaveData>("FPS").fpsSaved, "30");
    }
}

TEST_F(DynamicSettingsTest, BringUpAppliesAtEndOfFrameAndSavesAllOneFrameLater) {
    // Both counters are running totals, so the checks compare against the values taken here and
    // not against fixed numbers.
    const int before = SettingData::saveAllCount();
    engine::GameObject* go = engine::GameObject::Create("Managers");
    go->AddComponent<SaveLoadManager>();
    testing_support::SetLanguage([] { return engine::SystemLanguage::English; });
    const int initialized = testing_support::WordLookup::Shared().initializeCount;
    go->AddComponent<DynamicSettings>();
    Frames(1);
    EXPECT_TRUE(log.Contains("QUALITY SETTING SET TO High"));
    EXPECT_TRUE(log.Contains("RESOLUTION SET TO 1920x1080"));
    EXPECT_TRUE(log.Contains("RENDERSCALE SET TO 0.95"));
    EXPECT_TRUE(log.ContainsSubstring("RAM (8192MB) | GPU VRAM ("));
    EXPECT_EQ(testing_support::WordLookup::Shared().initializeCount, initialized + 1);
    EXPECT_EQ(SettingData::saveAllCount(), before);
    Frames(1);
    EXPECT_EQ(SettingData::saveAllCount(), before + 1);
    // The further frames show that the save and the set-up of the words happen once per start and
    // not in every frame.
    Frames(3);
    EXPECT_EQ(SettingData::saveAllCount(), before + 1);
    EXPECT_EQ(testing_support::WordLookup::Shared().initializeCount, initialized + 1);
    testing_support::ResetWords();
}

TEST_F(DynamicSettingsTest, FrameRateIsStoredAsThirtyAndReadBackPlusOne) {
    // First start: the 60 set by start-up stays and "30" is stored.
    StartManagers(2);
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_EQ(Stored<FPSSaveData>("FPS").fpsSaved, "30");
    EXPECT_EQ(Stored<FPSSaveData>("FPS").fpsIndex, 0);
    // Second start with the same save: the stored rate plus one; the rest reads back.
    Restart();
    // The live rate and resolution are made to differ from the saved ones, so the checks below
    // can't pass on values left over from the first start.
    engine::Application::SetTargetFrameRate(60);
    engine::Screen::SetResolution(1280, 720, false);
    engine::SystemInfo::SetFakeMemorySize(3900);  // stored values win over the device's tier
    StartManagers(2);
    // The stored "30" plus one; the 60 set above is overridden.
    EXPECT_EQ(engine::Application::targetFrameRate(), 31);
    EXPECT_EQ(engine::Screen::width(), 1920);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 1);
    EXPECT_FLOAT_EQ(engine::RenderPipeline::renderScale(), 0.95f);
    EXPECT_EQ(Stored<FPSSaveData>("FPS").fpsSaved, "30");

    // Nothing stored and the platform default: 31. A stored rate that is not a number is
    // reported and replaced by the default.
    struct Case {
        // A null pointer means that no rate is stored; target is the engine's rate before the
        // preload and want the rate after it.
        const char* stored;
        int target;
        int want;
    } cases[] = {{nullptr, -1, 31}, {nullptr, 45, 45}, {"59", 60, 60}, {"fast", -1, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing");
        if (c.stored) {
            SaveLoadManager::SaveStatic("FPS", FPSSaveData{2, c.stored});
        } else {
            // The key still holds "30" from the starts above, so it is overwritten with an object
            // that has no fields.
            SaveLoadManager::instance()->SaveData("FPS", "{}");
        }
        engine::Application::SetTargetFrameRate(c.target);
        DynamicSettings::instance()->fpsPRELOAD("FPS");
        // With nothing stored, a rate already set to 45 is kept, while the platform default of -1
        // becomes 30 + 1 = 31. A stored "59" gives 59 + 1 = 60.
        EXPECT_EQ(engine::Application::targetFrameRate(), c.want);
        if (!c.stored || std::string(c.stored) == "fast") {
            // The save gets "30" even in the row that keeps running at 45, so the stored rate and
            // the live one can differ.
            EXPECT_EQ(Stored<FPSSaveData>("FPS").fpsSaved, "30");
        }
    }
    EXPECT_TRUE(log.Contains("The stored frame rate \"fast\" is not a whole number; the default is stored"));
}

TEST_F(DynamicSettingsTest, StoredIndexOutOfRangeIsClampedAndRewritten) {
    StartManagers(1);
    SaveLoadManager::SaveStatic("RESOLUTION", ResolutionSaveData{7});
    Restart();
    engine::SystemInfo::SetFakeMemorySize(6000);
    StartManagers(2);
    // 1 is the index that a first start picks at 6000 MB. The last index of a list of three would
    // be 2, so the result follows the device and not the end of the list.
    EXPECT_EQ(Stored<ResolutionSaveData>("RESOLUTION").resolutionIndex, 1);
    EXPECT_EQ(engine::Screen::width(), 1632);  // 85 % of 1920
    EXPECT_TRUE(log.ContainsSubstring("The stored resolution index 7"));
    EXPECT_TRUE(log.Contains("RENDERSCALE SET TO 0.95"));  // the rest of the preload went on
}

TEST_F(DynamicSettingsTest, StoredTierAndKeyedAppliers) {
    platform::UseRecordingAudio();
    StartManagers(1);
    SaveLoadManager::SaveStatic("GRAPHICTIERS", GraphicTierSaveData{0});
    SaveLoadManager::SaveStatic("TEXTURERESOLUTION", TextureResolutionSaveData{2, "Quarter"});
    SaveLoadManager::SaveStatic("SUPPORTHDR", SupportHDRSaveData{false});
    SaveLoadManager::SaveStatic("ALLOWSHADERSWITCH", ShaderSwitchSaveData{true});
    SaveLoadManager::SaveStatic("MASTERVOLUME", AudioSaveData{40});
    SaveLoadManager::SaveStatic("LOCALIZATION", IntSaveData{int32_t(engine::SystemLanguage::German)});
    Restart();
    StartManagers(0);
    Frames(1);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 0);
    // The limit comes from the TEXTURERESOLUTION entry, which takes effect because the stored tier
    // is 0.
    EXPECT_EQ(engine::QualitySettings::globalTextureMipmapLimit(), 2);
    EXPECT_FALSE(engine::RenderPipeline::supportsHDR());
    EXPECT_TRUE(DynamicSettings::allowShaderSwitch());
    // The volume is stored in percent and reaches the bus as a fraction, so 40 becomes 0.4.
    DynamicSettings::instance()->AudioPreload("MASTERVOLUME");
    float master = 0;
    EXPECT_EQ(platform::Audio().GetBusVolume("bus:/", master), platform::AudioResult::Ok);
    EXPECT_FLOAT_EQ(master, 0.4f);

    // A stored tier other than Custom leaves the texture limit alone.
    SaveLoadManager::SaveStatic("GRAPHICTIERS", GraphicTierSaveData{2});
    // The live limit is set to 1 while the save still holds 2, so an untouched limit can be told
    // from one that was applied again.
    engine::QualitySettings::SetGlobalTextureMipmapLimit(1);
    DynamicSettings::instance()->GetQualitySetting("GRAPHICTIERS", 1);
    // The stored 2 wins over the 1 passed to the call.
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 2);
    EXPECT_EQ(engine::QualitySettings::globalTextureMipmapLimit(), 1);
}

TEST_F(DynamicSettingsTest, GlobalTriggerLoadReappliesToggles) {
    StartManagers(1);
    SaveLoadManager::SaveStatic("DEBUGCONSOLE", BoolSaveData{false});
    engine::GameObject* target = engine::GameObject::Create("Console");
    auto* toggle = engine::GameObject::Create("Toggle")->AddComponent<ToggleGameobjectLoadData>();
    toggle->toggleGameobject = target;
    // The toggle applies the stored false by the end of this frame, which gives the trigger below
    // a state to reverse.
    Frames(1);
    EXPECT_FALSE(target->activeSelf());

    SaveLoadManager::SaveStatic("DEBUGCONSOLE", BoolSaveData{true});
    engine::GameObject* triggerGo = engine::GameObject::Create("Trigger");
    // The object is off while the trigger is added and configured, so triggerOnDisable is already
    // set when it is first enabled.
    triggerGo->SetActive(false);
    auto* trigger = triggerGo->AddComponent<GlobalTriggerLoad>();
    trigger->triggerOnDisable = true;
    triggerGo->SetActive(true);
    EXPECT_FALSE(target->activeSelf());  // enabling raises nothing
    // Disabling raises the load, and the toggle reads the new value and switches its target within
    // the same call, with no frame in between.
    triggerGo->SetActive(false);
    EXPECT_TRUE(target->activeSelf());
}

}  // namespace

// The settings: saved records byte for byte, the start-up pass, every mapping to the engine,
// the screen's row building, the tiers and the delete-save reset, on a private data folder with
// the tree's assets (words and languages).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../core/save_test_support.hpp"
#include "backend/backend_fixture.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/playfab_records.hpp"
#include "core/audio_load_data.hpp"
#include "core/lighting_load_data.hpp"
#include "core/save_data.hpp"
#include "core/services/settings_hooks.hpp"
#include "engine/assets.hpp"
#include "engine/input.hpp"
#include "engine/quality.hpp"
#include "engine/render_data.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "engine/ui_controls.hpp"
#include "frontend/localization_manager.hpp"
#include "frontend/settings/setting_handler.hpp"
#include "frontend/settings/settings.hpp"
#include "platform/audio_studio.hpp"
#include "player/movement_controller.hpp"

using namespace quelmark;
using namespace quelmark::frontend;

namespace {

using SettingData = quelmark::frontend::SettingData;

// Reads a bus level back from whichever audio service is in use. The result starts at -1, a value
// no expected level has, so a lookup that writes nothing can't pass for a level of 0.
float Bus(const char* path) {
    float v = -1;
    platform::Audio().GetBusVolume(path, v);
    return v;
}

// Fixture for the whole suite. The base class gives the private data folder, the log capture and
// the managers; this one adds recorded audio, JSON-built setting assets and a hand-wired settings
// screen. Much of what the settings change is process-wide (quality level, shader keywords,
// gyroscope, shared asset), so it is reset around each test.
class SettingsTest : public save_test::SaveTest {
protected:
    // The base is set up first. The asset root comes from QM_ASSETS_DIR, or else from an "assets"
    // folder relative to the working directory. The gyroscope is switched off so that a test
    // finding it on knows a setting did it.
    void SetUp() override {
        SaveTest::SetUp();
        engine::Assets::ResetForTests();
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        audio = &platform::UseRecordingAudio();
        engine::Shader::ResetForTests();
        engine::Input::Gyroscope::SetEnabled(false);
    }
    // The borrowed screen pointer is dropped before the base tears down. The assets in assets_ are
    // not released here: as a member the list lives until the fixture itself is destroyed, so
    // handlers and rows that point into an asset can still reach it during the base's teardown.
    void TearDown() override {
        screenGo = nullptr;
        SaveTest::TearDown();
        engine::Assets::ResetForTests();
        engine::QualitySettings::ResetForTests();
        ResetSharedSettingDataForTests();
    }

    // An asset of one category holding the rows (kept until the objects are gone).
    SettingData* Asset(const std::string& rows) {
        return Keep(SettingData::FromJson(
            R"({"settingsListed":[{"nameTranslation":701,"settingsSubCategoryList":[)" + rows + "]}]}", "test"));
    }
    // Takes ownership and gives the asset its default row templates, without which a screen could
    // build no rows from it. The returned pointer stays valid while later calls grow the list,
    // because growth moves the unique_ptrs and not the objects they own.
    SettingData* Keep(std::unique_ptr<SettingData> d) {
        UseDefaultTemplates(*d);
        assets_.push_back(std::move(d));
        return assets_.back().get();
    }
    // Builds one setting entry as JSON. The extra text is pasted in as raw members, without a
    // leading comma, and nothing is escaped. Row("FOVSetting", 3, "FOV") gives
    // {"class":"FOVSetting","settingTypeEnum":3,"SAVE_KEY":"FOV"}.
    static std::string Row(const std::string& cls, int kind, const std::string& key, const std::string& extra = "") {
        return R"({"class":")" + cls + R"(","settingTypeEnum":)" + std::to_string(kind) + R"(,"SAVE_KEY":")" + key +
               "\"" + (extra.empty() ? "" : "," + extra) + "}";
    }
    // The stored line of a key, after the "~".
    std::string Line(const std::string& key) {
        // The save file is read from disk at each call, so a test sees what was really written and
        // not what a manager holds in memory.
        const std::string text = ReadFile(SavePath());
        const std::string start = key + "~";
        // Searching for a line break before the key keeps a short key from matching the tail of a
        // longer one. The first line of the file has no break before it, so it is checked
        // separately as a prefix of the text; in the other case the +1 steps over the break.
        size_t at = text.find("\n" + start);
        at = at == std::string::npos ? (text.rfind(start, 0) == 0 ? 0 : std::string::npos) : at + 1;
        if (at == std::string::npos) return "<none>";
        // On a last line without a line break, end is npos; the computed length is then huge and
        // substr cuts it at the end of the text.
        const size_t end = text.find('\n', at);
        return text.substr(at + start.size(), end - at - start.size());
    }
    // A screen over the asset, under a 1920 x 1080 canvas; enabled at once unless told.
    SettingHandler* Screen(SettingData& data, bool inGame, bool enable = true) {
        auto* canvasGo = engine::GameObject::Create("Canvas");
        canvasGo->AddComponent<engine::Canvas>();
        screenGo = engine::GameObject::Create("Settings");
        // The screen is inactive before the handler is added, so the handler doesn't open until
        // every reference below is set. Activating it is the last step for the same reason.
        screenGo->SetActive(false);
        screenGo->transform().SetParent(&canvasGo->transform(), false);
        auto* h = screenGo->AddComponent<SettingHandler>();
        h->destroyable = true;
        h->inGame = inGame;
        h->settingsData = &data;
        // Makes a named child of the screen with a rectangle of the given size, standing in for a
        // piece that would be laid out by hand in a scene.
        auto part = [&](const char* name, engine::Vector2 size) {
            auto* go = engine::GameObject::Create(name);
            go->transform().SetParent(&screenGo->transform(), false);
            auto& rt = engine::EnsureRectTransform(*go);
            rt.sizeDelta = size;
            rt.Apply();
            return go;
        };
        h->categorySideBarContent = &engine::EnsureRectTransform(*part("Side", {400, 800}));
        auto* view = part("View", {1200, 600});
        auto* content = engine::GameObject::Create("Content");
        content->transform().SetParent(&view->transform(), false);
        auto& cr = engine::EnsureRectTransform(*content);
        // Anchored along the top edge of the view with the pivot at the top: the width follows the
        // view, sizeDelta.y is the height itself, and a growing content extends downwards.
        cr.anchorMin = {0, 1};
        cr.anchorMax = {1, 1};
        cr.pivot = {0.5f, 1};
        cr.sizeDelta = {0, 600};
        cr.Apply();
        auto* scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = &cr;
        auto* bar = part("Bar", {20, 600})->AddComponent<engine::Scrollbar>();
        scroll->verticalScrollbar = bar;
        h->scrollRectRef = scroll;
        h->typeMiddleBarContent = &cr;
        auto* info = part("Info", {300, 100});
        h->infoDisplay = &engine::EnsureRectTransform(*info);
        h->infoDisplayText = info->AddComponent<engine::Text>();
        // The panel starts hidden, so a test that finds it active knows the handler showed it.
        info->SetActive(false);
        if (enable) screenGo->SetActive(true);
        return h;
    }
    // The handler's cached objects hold sub-category blocks as well as rows. Blocks have no row
    // component and are left out, as are handles whose object is gone. The order is the order of
    // building, which lets tests index the result. The pointers last only as long as those rows,
    // so fetch them again after a tab change or a redraw.
    static std::vector<SettingTypeTemplate*> Rows(SettingHandler& h) {
        std::vector<SettingTypeTemplate*> out;
        for (auto& o : h.cachedTypeObjects)
            if (engine::GameObject* go = o.get())
                if (auto* r = go->GetComponent<SettingTypeTemplate>()) out.push_back(r);
        return out;
    }

    // The language manager over the tree's words, its table built.
    LocalizationManager* Words(engine::SystemLanguage language = engine::SystemLanguage::English) {
        // The language must be set before the table is initialized, and the frames that follow
        // give the words time to arrive. Tests that compare translated text call this first;
        // without a manager the titles are empty.
        auto* lm = engine::GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
        lm->SetLocalizedLanguage(language);
        LocalizationManager::InitializeLanguage();
        Frames(8);
        return lm;
    }
    // The last volume asked for a bus or VCA of that path (-1 for none).
    float Asked(const char* op, const char* path) const {
        // Walks all recorded calls of one operation and lets later ones overwrite earlier ones, so
        // calls made at start-up don't disturb a test that asks after its own change.
        float v = -1;
        for (const auto& c : audio->callsOf(op))
            if (c.path == path) v = c.value;
        return v;
    }

    // Borrowed from the platform layer. It must be fetched again whenever the recording service is
    // installed anew, as the restart test does.
    platform::RecordingAudioService* audio = nullptr;
    // The screen built last by Screen(). Tests close it by deactivating this object.
    engine::GameObject* screenGo = nullptr;
    std::vector<std::unique_ptr<SettingData>> assets_;
};

// ---------------------------------------------------------------- records

TEST_F(SettingsTest, EveryRecordIsStoredAsItsFieldsInOrder) {
    // Each table row gives a setting's class, kind, key and authored default, then the exact text
    // expected on disk. Volume and field of view are cut to whole numbers (20.7 becomes 20, 75.9
    // becomes 75), while sensitivities and the render scale keep their fraction. Renaming or
    // reordering a field would break the records players already have, which is why whole strings
    // are compared.
    StartManagers();
    struct Case {
        const char* cls;
        int kind;
        const char* key;
        const char* extra;
        const char* line;
    } cases[] = {
        {"MasterAudioSetting", 3, "MASTERVOLUME", R"("defaultSliderValue":20.7)", R"({"volume":20})"},
        {"InputSensitivitySetting", 3, "INPUTSENSITIVITY", R"("defaultSliderValue":5.5)", R"({"inputValue":5.5})"},
        {"GyroSensitivitySetting", 3, "GRYOINPUTSENSITIVITY", R"("defaultSliderValue":5)", R"({"inputValue":5})"},
        {"InputSmoothingSetting", 3, "TOUCHSMOOTHING", R"("defaultSliderValue":0.5)", R"({"smoothnessValue":0.5})"},
        {"InputTouchThresholdSetting", 3, "TOUCHTHRESHOLD", R"("defaultSliderValue":1.5)", R"({"thresholdValue":1.5})"},
        {"FOVSetting", 3, "FOV", R"("defaultSliderValue":75.9,"maxSliderValue":90)", R"({"savedData":75})"},
        {"RenderSetting", 3, "RENDERSCALE", R"("defaultSliderValue":0.75)", R"({"savedData":0.75})"},
        {"FPSSetting", 4, "FPS", R"("defaultDropdownValue":1)", R"({"fpsIndex":1,"fpsSaved":"60"})"},
        {"TextureResolutionSetting", 4, "TEXTURERESOLUTION", R"("defaultDropdownValue":2)",
         R"({"textureResIndex":2,"textureResStatus":"Quarter Res"})"},
        // Not stored while there is no scene loader (the application quitting).
        {"ShaderSwitchSetting", 2, "ALLOWSHADERSWITCH", R"("defaultOffOnValue":true)", "{}"},
        {"PostProcessingSetting", 2, "POSTPROCESSINGSTATE", "", R"({"postProcessingState":false})"},
        {"SupportHDRSetting", 2, "SUPPORTHDR", R"("defaultOffOnValue":true)", R"({"hdrState":true})"},
        {"DynamicAmbientOcclusionSetting", 2, "AMBIENTOCCLUSION", "", R"({"dynamicAmbientOcclusionState":false})"},
        {"VSyncSetting", 2, "VSYNC", R"("defaultOffOnValue":true)", R"({"vSyncStatus":true})"},
        {"BoolTypeSetting", 2, "AdsFire", "", R"({"savedData":false})"},
        {"GyroSetting", 2, "GYROENABLED", R"("defaultOffOnValue":true)", R"({"savedData":true})"},
        {"EnvironmentLightingSetting", 2, "ENVIRONMENTLIGHTING", "", R"({"savedData":false})"},
        {"ResolutionSetting", 4, "RESOLUTION", "", R"({"resolutionIndex":0})"},
    };
    std::string rows;
    for (const Case& c : cases) rows += (rows.empty() ? "" : ",") + Row(c.cls, c.kind, c.key, c.extra);
    SettingData* data = Asset(rows);
    // An empty object counts as not saved, so the pass below has to use each authored default
    // whatever the managers stored at start-up. It also explains the expected "{}" of the shader
    // switch: that is this text, left untouched.
    for (const Case& c : cases) SaveLoadManager::instance()->SaveData(c.key, "{}");  // the device's records: none
    data->TriggerSaveAll();
    for (const Case& c : cases) EXPECT_EQ(Line(c.key), c.line) << c.cls;
    // The tier and the language records, and the anti-aliasing record once it has a choice.
    SaveLoadManager::SaveStatic("GRAPHICTIERS", GraphicTierSaveData{3});
    SettingData* tiers = Asset(Row("GraphicsTierSettings", 1, "GRAPHICTIERS") + "," + Row("AntiAliasingSetting", 4, "ANTIALIASING"));
    // The stored status text shows that the pass writes the record anew from the setting: index 2
    // survives, but "ignored" is replaced by an empty status because no row has supplied option
    // names.
    SaveLoadManager::SaveStatic("ANTIALIASING", AntiAliasingSaveData{2, "ignored"});
    tiers->TriggerSaveAll();
    EXPECT_EQ(Line("GRAPHICTIERS"), R"({"currentTier":3})");
    // The pass left this record alone, so it is saved directly here to pin its field name.
    SaveLoadManager::SaveStatic("ALLOWSHADERSWITCH", ShaderSwitchSaveData{true});
    EXPECT_EQ(Line("ALLOWSHADERSWITCH"), R"({"shaderState":true})");
    EXPECT_EQ(Line("ANTIALIASING"), R"({"aAliasingIndex":2,"aAliasingStatus":""})");
}

// Four sliders cover the pass: A has an unreadable record, B asks to be skipped, C is disabled
// inside a sub-category that is switched off, and D has a good record. The whole category is also
// disabled in game. Only B is left without a record, so the disabling flags affect what is shown
// and not what is loaded.
TEST_F(SettingsTest, ThePassSkipsOnlySkipPreloadAndADamagedRecordGetsItsDefault) {
    StartManagers();
    SettingData* data = Keep(SettingData::FromJson(R"({"settingsListed":[
        {"nameTranslation":701,"disableInGame":true,"settingsSubCategoryList":[
          {"class":"InputSensitivitySetting","settingTypeEnum":3,"SAVE_KEY":"A","defaultSliderValue":3},
          {"class":"InputSensitivitySetting","settingTypeEnum":3,"SAVE_KEY":"B","defaultSliderValue":4,"skipPreload":true},
          {"toggleEnabled":false,"settingsTypeList":[
            {"class":"InputSensitivitySetting","settingTypeEnum":3,"SAVE_KEY":"C","defaultSliderValue":6,"disableSetting":true}]},
          {"class":"FOVSetting","settingTypeEnum":3,"SAVE_KEY":"D","defaultSliderValue":60,"maxSliderValue":90}]}]})",
                                      "test"));
    SaveLoadManager::instance()->SaveData("A", "not json");
    SaveLoadManager::instance()->SaveData("D", R"({"savedData":80})");
    // Errors are counted from here, so anything logged during start-up or parsing doesn't satisfy
    // the check. The check allows more than one new error line.
    const int errors = log.Count(engine::LogType::Error);
    data->TriggerSaveAll();
    EXPECT_EQ(Line("A"), R"({"inputValue":3})");  // damaged: the default replaces it
    EXPECT_EQ(Line("B"), "<none>");
    EXPECT_EQ(Line("C"), R"({"inputValue":6})");
    EXPECT_EQ(Line("D"), R"({"savedData":80})");  // after the damaged one, still loaded
    EXPECT_GE(log.Count(engine::LogType::Error), errors + 1);
    EXPECT_TRUE(log.ContainsSubstring("The saved setting 'A' is damaged"));
}

// The entries are checked while the JSON is parsed, so no managers are needed. An unknown class, a
// range whose minimum lies above its maximum (9 to 2) and an unknown kind each drop just their own
// entry; the sound FOV entry behind them is kept. Each message names the key so that the author
// can find the entry.
TEST_F(SettingsTest, BadEntriesAreSkippedWithTheirKey) {
    SettingData* data = Asset(Row("NoSuchSetting", 3, "X") + "," + Row("FOVSetting", 3, "Y", R"("minSliderValue":9,"maxSliderValue":2)") +
                      "," + Row("FOVSetting", 12, "Z") + "," + Row("FOVSetting", 3, "FOV"));
    ASSERT_EQ(data->AllSettings().size(), 1u);
    EXPECT_EQ(data->AllSettings()[0]->SAVE_KEY, "FOV");
    EXPECT_TRUE(log.ContainsSubstring("'X' names an unknown class"));
    EXPECT_TRUE(log.ContainsSubstring("'Y' has a range from 9 to 2"));
    EXPECT_TRUE(log.ContainsSubstring("'Z' has an unknown kind 12"));
}

// Other tests rely on this rule when they write "{}" to wipe a key. The setting stands alone here,
// without an asset, and its load falls back to the default of 61.
TEST_F(SettingsTest, AStoredEmptyObjectCountsAsNotSaved) {
    StartManagers();
    FOVSetting fov;
    fov.SAVE_KEY = "FOV";
    fov.defaultSliderValue = 61;
    SaveLoadManager::instance()->SaveData("FOV", "{}");
    EXPECT_FALSE(fov.CheckSaveData());
    fov.DefaultLoadSave();
    EXPECT_FLOAT_EQ(fov.currentSliderValue, 61);
}

// Loads the real asset from the assets root instead of test JSON. A key renamed there would leave
// the code that reads it with no setting to find, so each one is looked up by name.
TEST_F(SettingsTest, TheAuthoredAssetHoldsTheKeysTheReadersUse) {
    SettingData& data = SharedSettingData();
    for (const char* key : {"MASTERVOLUME", "INPUTSENSITIVITY", "AIMDOWNSIGHTSENSITIVITY", "DRONESENSITIVITY",
                            "CCTVSENSITIVITY", "GRYOINPUTSENSITIVITY", "TOUCHSMOOTHING", "TOUCHTHRESHOLD", "FOV",
                            "RENDERSCALE", "RESOLUTION", "FPS", "GRAPHICTIERS", "TEXTURERESOLUTION",
                            "ALLOWSHADERSWITCH", "SUPPORTHDR", "POSTPROCESSINGSTATE", "LOCALIZATION",
                            "ALLOWMAGSMOOTHING", "ADSLean", "ADSLeanCancel", "AdsFire", "REALTIMELIGHTS",
                            "DEBUGCONSOLE"})
        EXPECT_NE(data.FindByKey(key), nullptr) << key;
    // The categories are counted with an ASSERT because the next line indexes the list. The
    // whole-session test also depends on this order, since it presses tabs 2 and 3 by index.
    ASSERT_EQ(data.settingsListed.size(), 4u);
    EXPECT_EQ(data.settingsListed[0]->name(), "");  // no localization manager: empty titles
    // Each logged error becomes a failure of its own, so the report shows its text and not just a
    // count.
    for (const auto& line : log.messages(engine::LogType::Error)) ADD_FAILURE() << line;
}

// ---------------------------------------------------------------- mappings

TEST_F(SettingsTest, AudioLevelsMapTheWholeSliderValueOntoBusesAndVcas) {
    // Sliders are cut to whole numbers before scaling: 20.7 becomes 20 and then 0.2. The bus cases
    // divide by 100 (50 gives 0.5) and the VCA cases by 50 (50 gives 1.0, 1 gives 0.02), so a full
    // gunshot or hit-marker slider boosts above the normal level.
    StartManagers();
    struct Case {
        const char* cls;
        const char* target;
        bool vca;
        float value;
        float expected;
    } cases[] = {
        {"MasterAudioSetting", "bus:/", false, 50, 0.5f},       {"MenuMusicAudioSetting", "bus:/Music", false, 1, 0.01f},
        {"GunshotAudioSetting", "vca:/WeaponGunshots", true, 50, 1.0f}, {"HitMarkerAudioSetting", "vca:/HitMarkers", true, 1, 0.02f},
        {"MasterAudioSetting", "bus:/", false, 20.7f, 0.2f},
    };
    // The cases share the key VOL, so the line checked after the loop is the record of the last
    // one, 20.7 stored as 20. The master bus appears twice; Asked() returns the newest call, so
    // the earlier 0.5 doesn't interfere.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        auto s = MakeSetting(c.cls);
        s->SAVE_KEY = "VOL";
        s->currentSliderValue = c.value;
        s->Save();
        EXPECT_FLOAT_EQ(Asked(c.vca ? "SetVCAVolume" : "SetBusVolume", c.target), c.expected);
    }
    EXPECT_EQ(Line("VOL"), R"({"volume":20})");
}

TEST_F(SettingsTest, FrameRateAntiAliasingFieldOfViewAndResolutionMappings) {
    StartManagers();
    FPSSetting fps;
    fps.SAVE_KEY = "FPS";
    const int targets[] = {31, 61, 91, 121};
    // The engine's target is one frame above the rate named in the option: option 1 is stored with
    // the label "60" but asks for 61. Keep the two apart when adding a rate.
    for (int i : {0, 1, 2, 3}) EXPECT_EQ(fps.TargetOf(i), targets[i]);
    fps.OnDropdownChanged(1);
    fps.Save();
    EXPECT_EQ(engine::Application::targetFrameRate(), 61);
    EXPECT_EQ(Line("FPS"), R"({"fpsIndex":1,"fpsSaved":"60"})");

    // Options 0 to 3 double the sample count from 1 to 8. Anything outside, such as 7 or -1, gives
    // 1, which means no anti-aliasing.
    for (auto [option, count] : {std::pair{0, 1}, {1, 2}, {2, 4}, {3, 8}, {7, 1}, {-1, 1}})
        EXPECT_EQ(AntiAliasingSetting::GetLevel(option), count) << option;

    FOVSetting fov;
    fov.SAVE_KEY = "FOV";
    fov.currentSliderValue = 75.9f;
    fov.Save();
    EXPECT_EQ(Line("FOV"), R"({"savedData":75})");

    // A saved resolution outside the list: entry 0, once logged.
    SaveLoadManager::SaveStatic("RESOLUTION", ResolutionSaveData{7});
    ResolutionSetting res;
    res.SAVE_KEY = "RESOLUTION";
    res.Initialize();
    EXPECT_EQ(res.currentResolutionIndex, 0);
    EXPECT_EQ(engine::Screen::width(), 1920);
    EXPECT_TRUE(log.ContainsSubstring("RESOLUTION SET TO 1920x1080"));
    EXPECT_EQ(log.CountSubstring("is not among its 3 options"), 1);
}

// The stored indexes lie both above the list (9 and 4) and below it (-2), so both bounds are
// covered for dropdowns that share one load path.
TEST_F(SettingsTest, ASavedOptionOutsideItsListGivesOptionZeroLoggedOnce) {
    StartManagers();
    SaveLoadManager::SaveStatic("FPS", FPSSaveData{9, "240"});
    SaveLoadManager::SaveStatic("ANTIALIASING", AntiAliasingSaveData{-2, ""});
    SaveLoadManager::SaveStatic("TEXTURERESOLUTION", TextureResolutionSaveData{4, ""});
    FPSSetting fps;
    AntiAliasingSetting aa;
    TextureResolutionSetting texture;
    struct Case {
        DropdownSetting* setting;
        const char* key;
    } cases[] = {{&fps, "FPS"}, {&aa, "ANTIALIASING"}, {&texture, "TEXTURERESOLUTION"}};
    for (const Case& c : cases) {
        // Cleared for each setting, so the counts of exactly one belong to this setting alone.
        log.Clear();
        c.setting->SAVE_KEY = c.key;
        // Preset to a value that is neither the stored index nor the expected result, so the 0
        // found afterwards must have been written by the load.
        c.setting->currentDropdownValue = 2;
        c.setting->DefaultLoadSave();
        EXPECT_EQ(c.setting->currentDropdownValue, 0) << c.key;
        EXPECT_EQ(log.CountSubstring("is not among its"), 1) << c.key;
        EXPECT_EQ(log.CountSubstring(c.key), 1) << c.key;
    }
}

// The smoothing slider's value reaches the movement controller as its camera sharpness.
TEST_F(SettingsTest, TheSmoothingSliderBecomesTheMovementControllersSharpness) {
    // The slider runs opposite to the sharpness: more smoothing makes the camera follow less
    // sharply. The three points fit 2.01 minus the slider value, held between 0.01 and 2: 0.5
    // gives 1.51, 0 would give 2.01 and is held at 2, and 2.5 would be negative and is held at
    // 0.01.
    StartManagers();
    struct Case {
        float slider, sharpness;
    } cases[] = {{0.5f, 1.51f}, {0, 2}, {2.5f, 0.01f}};
    for (const Case& c : cases) {
        InputSmoothingSetting smoothing;
        smoothing.SAVE_KEY = "TOUCHSMOOTHING";
        smoothing.currentSliderValue = c.slider;
        smoothing.Save();
        // A new controller for each case reads the saved record, so the test covers the stored
        // format that the two classes share and not only the arithmetic.
        player::MovementController reader;
        reader.LoadSavedData();
        EXPECT_NEAR(reader.cameraLerpSharpnessMult, c.sharpness, 1e-5f) << c.slider;
    }
}

// No screen is opened here, so neither dropdown has a row with options. The start-up pass must
// still apply the stored choice and write the same index back; falling back to option 0 would lose
// the player's setting at every start.
TEST_F(SettingsTest, ThePassKeepsASavedResolutionAndAnAntiAliasingChoiceWithoutARow) {
    StartManagers();
    SaveLoadManager::SaveStatic("RESOLUTION", ResolutionSaveData{2});
    SaveLoadManager::SaveStatic("ANTIALIASING", AntiAliasingSaveData{2, ""});
    // Set to 1 first so that the 4 found later comes from the pass: option 2 means four samples.
    engine::RenderPipeline::SetMsaaSampleCount(1);
    SettingData* data = Asset(Row("ResolutionSetting", 4, "RESOLUTION") + "," + Row("AntiAliasingSetting", 4, "ANTIALIASING"));
    data->TriggerSaveAll();
    EXPECT_EQ(Line("RESOLUTION"), R"({"resolutionIndex":2})");
    EXPECT_EQ(engine::RenderPipeline::msaaSampleCount(), 4);
    EXPECT_EQ(Line("ANTIALIASING"), R"({"aAliasingIndex":2,"aAliasingStatus":""})");
}

// Both sliders are volume settings, but only the master one may reach sources that follow the
// master volume. With the wrong wiring, the gunshot value of 10 would show up as a source volume
// of 0.1.
TEST_F(SettingsTest, TheGunshotSliderLeavesMasterVolumeSourcesAlone) {
    StartManagers();
    auto* go = engine::GameObject::Create("Radio");
    auto* source = go->AddComponent<engine::AudioSource>();
    source->volume = 1;
    go->AddComponent<AudioLoadData>();
    // Gives the load component a frame to start before any slider moves.
    Frames(1);
    GunshotAudioSetting gun;
    gun.SAVE_KEY = "GUNSHOTVOLUME";
    gun.OnSliderChanged(10);
    EXPECT_FLOAT_EQ(source->volume, 1);
    // The second half proves that the component is listening, without which the first expectation
    // would pass for nothing. 30.9 is cut to 30 and gives 0.3.
    MasterAudioSetting master;
    master.SAVE_KEY = "MASTERVOLUME";
    master.OnSliderChanged(30.9f);
    EXPECT_FLOAT_EQ(source->volume, 0.3f);
}

// First the pass alone, then the screen. Environment lighting has a stored false against an
// authored default of true, so the NoSpecular keyword shows that the record wins over the default.
// Vertical sync has no record and is left for the screen part.
TEST_F(SettingsTest, OnOffEffectsApplyOnLoadAndThePressedStateIsStored) {
    StartManagers();
    SaveLoadManager::SaveStatic("ENVIRONMENTLIGHTING", BoolSaveData{false});
    SaveLoadManager::SaveStatic("GYROENABLED", BoolSaveData{true});
    SaveLoadManager::SaveStatic("SUPPORTHDR", SupportHDRSaveData{false});
    SettingData* data = Asset(Row("EnvironmentLightingSetting", 2, "ENVIRONMENTLIGHTING", R"("defaultOffOnValue":true)") + "," +
                      Row("GyroSetting", 2, "GYROENABLED") + "," + Row("SupportHDRSetting", 2, "SUPPORTHDR") + "," +
                      Row("VSyncSetting", 2, "VSYNC"));
    data->TriggerSaveAll();
    EXPECT_TRUE(engine::Shader::IsKeywordEnabled("NoSpecular"));
    EXPECT_FALSE(engine::Shader::IsKeywordEnabled("Specular"));
    EXPECT_TRUE(engine::Input::Gyroscope::enabled());
    EXPECT_FALSE(engine::RenderPipeline::supportsHDR());

    // The vertical-sync switch on the screen: the state shown is the state stored on leaving.
    SettingHandler* h = Screen(*data, false);
    // Rows are built one per frame and the vertical-sync row is the fourth, so the screen needs
    // several frames before the search below can find it.
    Frames(6);
    SettingTypeTemplate* vsync = nullptr;
    for (auto* r : Rows(*h))
        if (r->typeComparison->SAVE_KEY == "VSYNC") vsync = r;
    ASSERT_NE(vsync, nullptr);
    vsync->onButton->Press();
    EXPECT_EQ(Line("VSYNC"), R"({"vSyncStatus":true})");
    vsync->offButton->Press();
    // Closing the screen also destroys its rows, so vsync must not be used after this line. The
    // handler itself stays, which is why h can still be asked for its now empty list.
    screenGo->SetActive(false);
    EXPECT_EQ(Line("VSYNC"), R"({"vSyncStatus":false})");
    EXPECT_EQ(h->cachedTypeObjects.size(), 0u);
}

// The request goes out during the press itself. The field is emptied and the button greyed in the
// same step, so a second press can't send the name twice while the answer is under way.
TEST_F(SettingsTest, AConfirmedPlayerNameIsSentAndTheFieldEmptiedAndTheButtonGreyedAtOnce) {
    StartManagers();
    // The scripted API has to be in place before the press, since it both records the call and
    // supplies the answer.
    auto* api = backend::NetworkAPIManager::instance()->Initialize<backend_testing::ScriptedAPI>({});
    ASSERT_NE(api, nullptr);
    api->next = {R"({})", {}, 3};
    SettingData* data = Asset(Row("PlayerNameSetting", 7, "", R"("skipPreload":true)"));
    SettingHandler* h = Screen(*data, false);
    Frames(2);
    auto rows = Rows(*h);
    ASSERT_EQ(rows.size(), 1u);
    rows[0]->inputFieldButton->SetText("Ada");
    rows[0]->inputButton->Press();
    ASSERT_EQ(api->calls.size(), 1u);
    EXPECT_EQ(api->calls[0].FunctionName, "ChangeUsername");
    // As returns a pointer that is null when the parameter holds another type, so it is asserted
    // before the next line dereferences it.
    ASSERT_NE(api->calls[0].FunctionParameter.As<std::string>(), nullptr);
    EXPECT_EQ(*api->calls[0].FunctionParameter.As<std::string>(), "Ada");
    // Before any answer: the field is empty and the button grey.
    EXPECT_EQ(rows[0]->inputFieldButton->text(), "");
    EXPECT_FALSE(rows[0]->inputButton->interactable());
    // Lets the answer arrive; handling it must not send a second request.
    Frames(5);
    EXPECT_EQ(api->calls.size(), 1u);
}

TEST_F(SettingsTest, TheHudEditorButtonOpensTheEditorUnderTheScreenAlsoWithoutAPauseMenu) {
    // Stands in for the HUD's side. HidePauseMenu counts the call and reports false, as when there
    // is no pause menu to hide; OpenHudEditor notes the parent it was given and reports success.
    // The test then shows that a false from the first doesn't stop the second.
    struct Hooks final : ISettingsHudHooks {
        int hides = 0;
        std::vector<engine::Transform*> opened;
        bool HidePauseMenu() override { return ++hides, false; }
        bool OpenHudEditor(engine::Transform* parent) override { return opened.push_back(parent), true; }
    };
    StartManagers();
    Words();
    SettingData* data = Asset(Row("HUDEditorSetting", 5, "", R"("skipPreload":true)"));
    SettingHandler* h = Screen(*data, false);
    auto* placement = engine::GameObject::Create("Placement");
    // Set after the screen has opened, which is enough because the transform is needed only at the
    // press. The editor is opened under this object and not under the screen's own.
    h->transformObjectsPlacement = &placement->transform();
    Frames(2);
    auto rows = Rows(*h);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->buttonSpawnText->text, LocalizationManager::QuickFetch(367));
    // Without the HUD's hooks: one warning, nothing opened.
    rows[0]->buttonSpawn->Press();
    EXPECT_EQ(log.CountMessage("The HUD layout editor is not available in this build"), 1);
    Hooks hooks;
    // The hooks are looked up at the press, so registering them after the row was built still
    // works. The token is declared after hooks and is therefore destroyed before the object whose
    // address was registered.
    const engine::ServiceToken token = engine::RegisterService<ISettingsHudHooks>(&hooks);
    rows[0]->buttonSpawn->Press();
    EXPECT_EQ(hooks.hides, 1);
    ASSERT_EQ(hooks.opened.size(), 1u);
    EXPECT_EQ(hooks.opened[0], &placement->transform());
}

// The realtime-lights switch of the screen is what the scene's lighting component applies.
TEST_F(SettingsTest, TheRealtimeLightsSwitchIsAppliedByTheScenesLightingComponent) {
    // The switch and the lighting component never meet directly: the switch writes the
    // REALTIMELIGHTS record and the component reads it, when it starts and again when a global
    // load is triggered.
    StartManagers();
    SettingData* data = Asset(Row("BoolTypeSetting", 2, "REALTIMELIGHTS", R"("defaultOffOnValue":true)"));
    SettingHandler* h = Screen(*data, false);
    Frames(2);
    auto rows = Rows(*h);
    ASSERT_EQ(rows.size(), 1u);
    rows[0]->offButton->Press();
    EXPECT_EQ(Line("REALTIMELIGHTS"), R"({"savedData":false})");

    auto* lights = engine::GameObject::Create("RealtimeLights");
    auto* sun = engine::GameObject::Create("Sun")->AddComponent<engine::Light>();
    sun->shadows = engine::LightShadows::Soft;
    auto* applier = engine::GameObject::Create("Lighting")->AddComponent<RealtimeLightingLoadData>();
    applier->toggleGameobject = lights;
    applier->realtimeSun = sun;
    // The component starts in this frame and applies the stored false: the lights object is
    // deactivated and the sun loses its shadows.
    Frames(1);
    EXPECT_FALSE(lights->activeSelf());
    EXPECT_EQ(sun->shadows, engine::LightShadows::None);

    rows[0]->onButton->Press();
    // Stands for the moment at which the game asks all loaders to read their records again. The
    // sun must return to Soft, the shadow kind it had before, so the component has to remember
    // that value while shadows are off.
    engine::GameObject::Create("Trigger")->AddComponent<GlobalTriggerLoad>()->TriggerGlobalLoadEvent();
    EXPECT_TRUE(lights->activeSelf());
    EXPECT_EQ(sun->shadows, engine::LightShadows::Soft);
}

// The button follows the text: typing enables it and clearing the field disables it again. The
// press that follows lands on a disabled button.
TEST_F(SettingsTest, AnEmptyPlayerNameSendsNothing) {
    StartManagers();
    SettingData* data = Asset(Row("PlayerNameSetting", 7, "", R"("skipPreload":true)"));
    SettingHandler* h = Screen(*data, false);
    Frames(2);
    auto rows = Rows(*h);
    ASSERT_EQ(rows.size(), 1u);
    rows[0]->inputFieldButton->SetText("Ada");
    EXPECT_TRUE(rows[0]->inputButton->interactable());
    rows[0]->inputFieldButton->SetText("");
    EXPECT_FALSE(rows[0]->inputButton->interactable());
    rows[0]->inputButton->Press();
    // No API manager is created anywhere in this test, so its absence after the press shows that
    // the press never reached for the network.
    EXPECT_FALSE(backend::NetworkAPIManager::hasInstance());
}

// ---------------------------------------------------------------- screen

TEST_F(SettingsTest, RowsComeOneTopLevelEntryPerFrame) {
    StartManagers();
    // The category has five top-level entries: a slider, a sub-category that is switched off, a
    // sub-category of two sliders, a disabled slider and a last slider. The frame-by-frame checks
    // below walk through them in this order. Most sliders share one key, which the builder
    // accepts.
    const std::string slider = Row("FOVSetting", 3, "F1", R"("maxSliderValue":90)");
    SettingData* data = Keep(SettingData::FromJson(std::string(R"({"settingsListed":[{"nameTranslation":701,"settingsSubCategoryList":[)") +
                                          slider + R"(,{"toggleEnabled":false,"settingsTypeList":[)" + slider +
                                          R"(]},{"settingsTypeList":[)" + slider + "," + slider + R"(]},)" +
                                          Row("FOVSetting", 3, "F2", R"("disableSetting":true)") + "," + slider + "]}]}",
                                      "test"));
    
    SettingHandler* h = Screen(*data, false);
    // Opening: the first tab selected and the first entry built at once.
    ASSERT_EQ(h->cachedCategoryObjects.size(), 1u);
    EXPECT_TRUE(h->cachedCategoryObjects[0]->GetComponent<SettingCategoryTemplate>()->isSelected);
    EXPECT_EQ(Rows(*h).size(), 1u);
    Frames(1);  // the hidden sub-category costs nothing: the block of two came with this frame
    EXPECT_EQ(Rows(*h).size(), 3u);
    // The block of a sub-category is cached beside its rows, so that clearing the screen removes
    // both. This makes the list longer than the number of rows.
    EXPECT_EQ(h->cachedTypeObjects.size(), 4u);  // a row, a block and its two rows
    Frames(1);  // the skipped row costs a frame
    EXPECT_EQ(Rows(*h).size(), 3u);
    Frames(1);
    EXPECT_EQ(Rows(*h).size(), 4u);
    // The last row came in the frame before; the builder needs one more to find that nothing is
    // left and to lower its flag.
    Frames(1);
    EXPECT_FALSE(h->spawning);
    // Heights: two direct rows of 90 and a block of 70 + 180.
    EXPECT_FLOAT_EQ(h->addedY, 2 * 90 + 70 + 180);
    Frames(4);
    // 520 rows in a 600 view: the content keeps the view's height.
    EXPECT_FLOAT_EQ(h->typeMiddleBarContent->rect().height, 600);
}

// The arguments are the view height, the height of the rows and the screen height. Rows that fit,
// even exactly, leave the content at the view's height, so there is nothing to scroll. At 900 the
// content becomes 900 + 0.27 x 1080 = 1191.6, which leaves room below the last row.
TEST_F(SettingsTest, TheContentGrowsBy27PercentOfTheScreenWhenTheRowsAreTaller) {
    EXPECT_FLOAT_EQ(SettingHandler::ContentHeight(600, 500, 1080), 600);
    EXPECT_FLOAT_EQ(SettingHandler::ContentHeight(600, 600, 1080), 600);
    EXPECT_FLOAT_EQ(SettingHandler::ContentHeight(600, 900, 1080), 900 + 0.27f * 1080);
    StartManagers();
    std::string rows;
    for (int i = 0; i < 10; ++i) rows += (rows.empty() ? "" : ",") + Row("FOVSetting", 3, "K" + std::to_string(i), R"("maxSliderValue":90)");
    SettingData* data = Asset(rows);
    SettingHandler* h = Screen(*data, false);
    // Ten rows at one per frame, with some frames to spare for the final sizing, which depends on
    // the finished total.
    Frames(16);
    EXPECT_FLOAT_EQ(h->addedY, 900);
    EXPECT_FLOAT_EQ(h->typeMiddleBarContent->rect().height, 900 + 0.27f * float(engine::Screen::height()));
    // A scrollbar value of 1 is the top, so a freshly filled page starts at its first row even
    // though the content has just grown.
    EXPECT_FLOAT_EQ(h->scrollRectRef->verticalScrollbar->value(), 1);
}

// The first category is disabled in game and gets no tab. In the second, B is a direct row while C
// and D sit in a sub-category; B and C are both disabled in game, yet only C is left out.
TEST_F(SettingsTest, InGameNothingOpensUntilATabIsPressedAndThereIsNoPanel) {
    StartManagers();
    Words();  // the tabs find their category by title
    SettingData* data = Keep(SettingData::FromJson(R"({"settingsListed":[
        {"nameTranslation":701,"disableInGame":true,"settingsSubCategoryList":[
          {"class":"FOVSetting","settingTypeEnum":3,"SAVE_KEY":"A","maxSliderValue":90}]},
        {"nameTranslation":702,"settingsSubCategoryList":[
          {"class":"FOVSetting","settingTypeEnum":3,"SAVE_KEY":"B","maxSliderValue":90,"disableInGame":true},
          {"settingsTypeList":[
            {"class":"FOVSetting","settingTypeEnum":3,"SAVE_KEY":"C","maxSliderValue":90,"disableInGame":true},
            {"class":"FOVSetting","settingTypeEnum":3,"SAVE_KEY":"D","maxSliderValue":90,"descriptionTranslation":703}]}]}]})",
                                      "test"));
    
    SettingHandler* h = Screen(*data, true);
    Frames(2);
    ASSERT_EQ(h->cachedCategoryObjects.size(), 1u);  // the in-game-disabled category has no tab
    EXPECT_TRUE(h->cachedTypeObjects.empty());
    auto* tab = h->cachedCategoryObjects[0]->GetComponent<SettingCategoryTemplate>();
    int toggles = 0;
    // Counts only the raises that carry true. The tab press gives the first and clearing the
    // screen gives the second, so a listener can't take true to mean that a page has just opened.
    tab->pauseMenuSettingsToggledEvent->AddListener([&toggles](bool on) { toggles += on ? 1 : 0; });
    tab->currentButton->Press();
    Frames(4);
    std::vector<std::string> keys;
    for (auto* r : Rows(*h)) keys.push_back(r->typeComparison->SAVE_KEY);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "D"}));  // a direct row is built even when in-game-disabled
    EXPECT_EQ(toggles, 1);
    // No panel in game.
    Rows(*h)[1]->HandleOnEnable_GENERIC();
    // Row D has a description, so in the menu this call would have shown the panel; only the
    // in-game flag keeps it hidden.
    EXPECT_FALSE(h->infoDisplay->gameObject().activeSelf());
    // The scoreboard button: every tab deselected, every row gone.
    SettingHandler::ClearTypeInstance();
    // ClearTypeInstance is static and is given no handler, so it has to find the open screen by
    // itself. The tab object survives, merely deselected, and can be pressed again.
    EXPECT_FALSE(tab->isSelected);
    EXPECT_TRUE(h->cachedTypeObjects.empty());
    EXPECT_EQ(toggles, 2);
}

// The panel has one way to appear, a row with a description being entered, and two ways to go:
// scrolling and changing a control. Row B has no description and must leave the panel as it was.
TEST_F(SettingsTest, TheMenuPanelShowsADescriptionAndHidesOnAChange) {
    StartManagers();
    SettingData* data = Asset(Row("FOVSetting", 3, "A", R"("maxSliderValue":90,"descriptionTranslation":366)") + "," +
                      Row("FOVSetting", 3, "B", R"("maxSliderValue":90)"));
    Words();
    SettingHandler* h = Screen(*data, false);
    Frames(4);
    auto rows = Rows(*h);
    ASSERT_EQ(rows.size(), 2u);
    rows[1]->HandleOnEnable_GENERIC();  // no description: nothing
    EXPECT_FALSE(h->infoDisplay->gameObject().activeSelf());
    rows[0]->HandleOnEnable_GENERIC();
    EXPECT_TRUE(h->infoDisplay->gameObject().activeSelf());
    EXPECT_EQ(h->infoDisplayText->text, "Delete save data");
    h->scrollRectRef->verticalScrollbar->SetValue(0.5f);  // scrolling hides it
    EXPECT_FALSE(h->infoDisplay->gameObject().activeSelf());
    // Scrolling has just hidden the panel, so it is shown again by hand; otherwise the next check
    // would pass without the control change doing anything.
    h->DisplayInfoState(true);
    // Setting the slider's value raises its change event, which both stores the record and hides
    // the panel. No frame is needed in between.
    rows[0]->sliderValues->SetValue(70);  // a control change hides the panel and saves
    EXPECT_FALSE(h->infoDisplay->gameObject().activeSelf());
    EXPECT_EQ(Line("A"), R"({"savedData":70})");
}

// The page module follows the same rule as the in-game screen: a row disabled in game is dropped
// inside a sub-category (A) but kept as a direct entry (C).
TEST_F(SettingsTest, ThePageModuleLeavesOutInGameDisabledRowsOfSubCategories) {
    StartManagers();
    // An asset without rows, needed only for its row templates. The rows themselves come from the
    // separately parsed category.
    SettingData* data = Asset("");
    auto* go = engine::GameObject::Create("Page");
    auto* page = go->AddComponent<SettingsGeneratorPageModule>();
    page->settingData = data;
    auto category = SettingData::CategoryFromJson(R"({"nameTranslation":701,"settingsSubCategoryList":[
        {"settingsTypeList":[
          {"class":"FOVSetting","settingTypeEnum":3,"SAVE_KEY":"A","maxSliderValue":90,"disableInGame":true},
          {"class":"FOVSetting","settingTypeEnum":3,"SAVE_KEY":"B","maxSliderValue":90}]},
        {"class":"FOVSetting","settingTypeEnum":3,"SAVE_KEY":"C","maxSliderValue":90,"disableInGame":true}]})",
                                                  "test");
    page->settingCategoryScriptableObject = category.get();
    page->Initialize();
    Frames(3);
    std::vector<std::string> keys;
    for (auto& o : page->cachedTypeObjects)
        if (auto* r = o->GetComponent<SettingTypeTemplate>()) keys.push_back(r->typeComparison->SAVE_KEY);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "C"}));
    // The page holds a plain pointer to the category, which is freed when this test's scope ends,
    // before the fixture's teardown. The page is therefore destroyed here, while the category
    // still exists.
    engine::DestroyImmediate(go);
}

// The row without a template stands between two good ones. Building stops at it: A stays on the
// screen and C never comes, although C has a template.
TEST_F(SettingsTest, AKindWithoutATemplateEndsTheRowsAndKeepsTheBuiltOnes) {
    StartManagers();
    SettingData* data = Asset(Row("FOVSetting", 3, "A", R"("maxSliderValue":90)") + "," + Row("FOVSetting", 8, "B") + "," +
                      Row("FOVSetting", 3, "C", R"("maxSliderValue":90)"));
    // Must come after Asset(), which fills in the default templates, and before the screen opens,
    // since the rows are built from this table.
    data->settingTemplateType[int(SettingTypeEnum::TextOnly)] = nullptr;  // an asset authored without one
    SettingHandler* h = Screen(*data, false);
    Frames(5);
    EXPECT_EQ(Rows(*h).size(), 1u);
    EXPECT_TRUE(log.ContainsSubstring("No row template for settings of kind 8"));
}

// Guards the contract between the templates and the code that drives the rows: each kind must
// bring the controls its settings touch. The solo input must have no button and the text row no
// control at all, so these two checks are for absence.
TEST_F(SettingsTest, EveryKindButNoneHasARowTemplateWithItsControls) {
    SettingData* data = Asset("");
    EXPECT_EQ(data->TemplateFor(SettingTypeEnum::None), nullptr);
    struct Case {
        SettingTypeEnum kind;
        // A plain function pointer is enough, since the checks below capture nothing.
        bool (*controls)(const SettingTypeTemplate&);
    } cases[] = {
        {SettingTypeEnum::Image, [](const SettingTypeTemplate& r) { return r.contentImageTier && bool(r.templateImageTier); }},
        {SettingTypeEnum::OnOff, [](const SettingTypeTemplate& r) { return r.onButton && r.offButton && r.onButtonText && r.offButtonText; }},
        {SettingTypeEnum::Slider, [](const SettingTypeTemplate& r) { return r.sliderValues && r.valueText; }},
        {SettingTypeEnum::Dropdown, [](const SettingTypeTemplate& r) { return bool(r.dropDownValue); }},
        {SettingTypeEnum::ButtonSpawn, [](const SettingTypeTemplate& r) { return r.buttonSpawn && r.buttonSpawnText; }},
        {SettingTypeEnum::InputSolo, [](const SettingTypeTemplate& r) { return r.inputFieldSolo && !r.inputButton; }},
        {SettingTypeEnum::InputButton, [](const SettingTypeTemplate& r) { return r.inputFieldButton && r.inputButton; }},
        {SettingTypeEnum::TextOnly, [](const SettingTypeTemplate& r) {
             return !r.sliderValues && !r.onButton && !r.dropDownValue && !r.buttonSpawn && !r.inputFieldSolo &&
                    !r.inputFieldButton && !r.contentImageTier;
         }},
    };
    auto* parent = engine::GameObject::Create("Parent");
    engine::EnsureRectTransform(*parent).SetSizeDelta({1200, 600});
    for (const Case& c : cases) {
        const ObjectTemplate* t = data->TemplateFor(c.kind);
        ASSERT_NE(t, nullptr) << int(c.kind);
        engine::GameObject* go = SettingTypeTemplate::Creator(*t, &parent->transform());
        ASSERT_NE(go, nullptr) << int(c.kind);
        auto* row = go->GetComponent<SettingTypeTemplate>();
        ASSERT_NE(row, nullptr) << int(c.kind);
        EXPECT_TRUE(row->typeNameText) << int(c.kind);
        EXPECT_TRUE(c.controls(*row)) << int(c.kind);
        // The handler sums row heights to size the scrolling content, and the screen tests count
        // 90 for a row, so a template of another height would upset those totals.
        EXPECT_FLOAT_EQ(engine::EnsureRectTransform(*go).rect().height, 90) << int(c.kind);
    }
}

// The dropdown row's list of many options (the languages) opens under its control inside the
// template's height and scrolls there: its first items are on the screen, and each takes a press.
TEST_F(SettingsTest, ALongDropdownListOpensOnTheScreenUnderItsControl) {
    SettingData* data = Asset("");
    auto* canvasGo = engine::GameObject::Create("Canvas");
    canvasGo->AddComponent<engine::Canvas>();
    // Gives the canvas known edges, so the list's position can be compared with the screen at the
    // end.
    engine::EnsureRectTransform(*canvasGo).SetSizeDelta({1920, 1080});
    engine::GameObject* go = SettingTypeTemplate::Creator(*data->TemplateFor(SettingTypeEnum::Dropdown), &canvasGo->transform());
    ASSERT_NE(go, nullptr);
    engine::Dropdown* dropdown = go->GetComponent<SettingTypeTemplate>()->dropDownValue.get();
    ASSERT_NE(dropdown, nullptr);
    // Fifty options can't all fit in the template's height, so the list has to scroll instead of
    // growing past the screen.
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) names.push_back("Language " + std::to_string(i));
    dropdown->AddOptions(names);
    Frames(1);
    dropdown->Show();
    Frames(1);
    // GetWorldCorners fills the corners from the bottom left, clockwise: index 0 is the bottom and
    // index 1 the top of the left edge. The comparisons below use just these two.
    engine::Vector3 control[4];
    engine::EnsureRectTransform(dropdown->gameObject()).GetWorldCorners(control);
    engine::Toggle* first = nullptr;
    engine::RectTransform* list = nullptr;
    // Opening the list creates it and its items as children of the dropdown, so they can be found
    // only by the names they are given, an item's name being its index and its text.
    for (engine::RectTransform* rt : dropdown->GetComponentsInChildren<engine::RectTransform>()) {
        if (rt->gameObject().GetName() == "Dropdown List") list = rt;
        if (rt->gameObject().GetName() == "Item 0: Language 0") first = rt->GetComponent<engine::Toggle>();
    }
    ASSERT_NE(list, nullptr);
    ASSERT_NE(first, nullptr);
    engine::Vector3 box[4], item[4];
    list->GetWorldCorners(box);
    engine::EnsureRectTransform(first->gameObject()).GetWorldCorners(item);
    // Under the control, no taller than the template, on the screen.
    EXPECT_NEAR(box[1].y, control[0].y, 1.0f);
    // The template's height of 240 plus half a unit for rounding.
    EXPECT_LE(box[1].y - box[0].y, 240.5f);
    engine::Vector3 screen[4];
    engine::EnsureRectTransform(*canvasGo).GetWorldCorners(screen);
    EXPECT_GE(box[0].y, screen[0].y - 0.5f);
    EXPECT_LE(box[1].y, screen[1].y + 0.5f);
    // Each option takes a press on its own graphic.
    engine::Image* target = first->GetComponent<engine::Image>();
    ASSERT_NE(target, nullptr);
    // A graphic that isn't a raycast target gets no pointer events, so the item would be visible
    // but couldn't be pressed.
    EXPECT_TRUE(target->raycastTarget);
    // The first option inside the list's visible box.
    EXPECT_LE(item[1].y, box[1].y + 0.5f);
    EXPECT_GE(item[0].y, box[0].y - 0.5f);
}

// A language chosen while the screen is open redraws it: the tab's and the row's names come in
// the new language once its words are in.
TEST_F(SettingsTest, ANewLanguageRedrawsTheOpenScreensTabsAndRows) {
    // The row is a text row (kind 8) over an on/off class, because the kind alone decides which
    // template is used. Its name and the category title have different translation numbers, so
    // each text is checked against its own word.
    StartManagers();
    LocalizationManager* words = Words();
    SettingData* data = Asset(Row("BoolTypeSetting", 8, "TEXT", R"("nameTranslation":702)"));
    SettingHandler* h = Screen(*data, false);
    Frames(4);
    ASSERT_EQ(Rows(*h).size(), 1u);
    // Copied as a string because the redraw may replace the row; the row is fetched again after
    // the change. The tab's text object, by contrast, is held on to, so the tab must be renamed in
    // place.
    const std::string englishRow = Rows(*h)[0]->typeNameText->text;
    ASSERT_FALSE(h->cachedCategoryObjects.empty());
    engine::Text* tab = h->cachedCategoryObjects[0]->GetComponent<SettingCategoryTemplate>()->categoryText.get();
    ASSERT_NE(tab, nullptr);
    const std::string englishTab = tab->text;
    words->SetLocalizedLanguage(engine::SystemLanguage::Arabic);
    LocalizationManager::InitializeLanguage();
    // Time for the new words to load and then for the rows to be built again.
    Frames(12);
    ASSERT_EQ(Rows(*h).size(), 1u);
    EXPECT_EQ(Rows(*h)[0]->typeNameText->text, LocalizationManager::QuickFetch(702));
    // Comparing with the table alone would also pass if the language had never changed, so the
    // text must differ from the English one as well.
    EXPECT_NE(Rows(*h)[0]->typeNameText->text, englishRow);
    EXPECT_EQ(tab->text, LocalizationManager::QuickFetch(701));
    EXPECT_NE(tab->text, englishTab);
}

TEST_F(SettingsTest, ATextFieldRowAndATextRowAreBuiltAndTheFieldSavesItsSetting) {
    StartManagers();
    Words();
    // Both rows use the on/off class with kinds it isn't usually shown as. This works because the
    // kind picks the template and the class decides only what is saved.
    SettingData* data = Asset(Row("BoolTypeSetting", 6, "SOLO", R"("nameTranslation":701,"defaultOffOnValue":true)") +
                              "," + Row("BoolTypeSetting", 8, "TEXT", R"("nameTranslation":702)"));
    SettingHandler* h = Screen(*data, false);
    Frames(4);
    const auto rows = Rows(*h);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->settingTypeEnum, SettingTypeEnum::InputSolo);
    EXPECT_EQ(rows[1]->settingTypeEnum, SettingTypeEnum::TextOnly);
    EXPECT_EQ(rows[0]->typeNameText->text, SettingText(701));
    EXPECT_EQ(rows[1]->typeNameText->text, SettingText(702));
    EXPECT_EQ(rows[0]->typeComparison->SAVE_KEY, "SOLO");
    // Building the row must not store anything; a record appears only once the player changes
    // something.
    EXPECT_EQ(Line("SOLO"), "<none>");
    rows[0]->inputFieldSolo->SetText("typed");
    // The typed text isn't part of the record. An edit makes the row save its setting, and that
    // setting writes its own value, the authored default of true.
    EXPECT_EQ(Line("SOLO"), R"({"savedData":true})");
    EXPECT_FALSE(log.ContainsSubstring("No row template"));
}

// ---------------------------------------------------------------- tiers

TEST_F(SettingsTest, ATierPressSetsTheQualityLevelAndTheTextureRowFollowsByIndexInArabic) {
    // The texture row is tied to the tier by the name "Custom", while the screen shows Arabic
    // names. Matching on the displayed text would fail in every language but English, so the match
    // has to go by tier index.
    StartManagers();
    Words(engine::SystemLanguage::Arabic);
    // Confirms that the Arabic table is loaded; otherwise the test could pass on English words and
    // prove nothing.
    ASSERT_EQ(LocalizationManager::QuickFetch(362), "مخصص");
    // With no stored tier the setting takes over the engine's current level, here 2. Opening the
    // screen must not reset it to tier 0.
    SaveLoadManager::instance()->SaveData("GRAPHICTIERS", "{}");  // none saved: the level in force
    engine::QualitySettings::SetQualityLevel(2);
    SettingData* data = Asset(Row("GraphicsTierSettings", 1, "GRAPHICTIERS") + "," +
                      Row("TextureResolutionSetting", 4, "TEXTURERESOLUTION", R"("tierSpecific":true,"tierType":"Custom")"));
    SettingHandler* h = Screen(*data, false);
    Frames(8);
    auto rows = Rows(*h);
    ASSERT_EQ(rows.size(), 2u);
    auto* tiers = dynamic_cast<GraphicsTierSettings*>(rows[0]->typeComparison);
    ASSERT_EQ(tiers->cachedTiers.size(), 4u);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 2);  // showing the row changes nothing
    EXPECT_EQ(tiers->currentTier, 2u);
    EXPECT_TRUE(tiers->cachedTiers[2]->selectedTier->gameObject().activeSelf());
    EXPECT_FALSE(rows[1]->dropDownValue->interactable());  // Medium is not its tier
    // Tier 0 is the custom one, so this press should do four things at once: set the quality
    // level, move the selection mark, unlock the texture row and store the record.
    tiers->cachedTiers[0]->currentButton->Press();
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 0);
    EXPECT_TRUE(tiers->cachedTiers[0]->selectedTier->gameObject().activeSelf());
    EXPECT_FALSE(tiers->cachedTiers[2]->selectedTier->gameObject().activeSelf());
    EXPECT_TRUE(rows[1]->dropDownValue->interactable());
    EXPECT_EQ(Line("GRAPHICTIERS"), R"({"currentTier":0})");
    // An index past the four tiers still gives a word, the Arabic for low, where a plain lookup
    // would run off the list.
    EXPECT_EQ(tiers->GetGraphicList(9), "منخفضة");
    // A tier name that is no tier's matches none.
    EXPECT_EQ(GraphicsTierSettings::TierIndexOfName("Ultra"), -1);
}

// ---------------------------------------------------------------- delete save

TEST_F(SettingsTest, DeletingTheSaveRestoresEveryDefaultAndWithoutAFileChangesNothing) {
    // The stored 85 differs from the default of 60, so the record shows whether the reset took
    // place. The delete button has no key and skips the start-up pass, having no value of its own
    // to load.
    StartManagers();
    SettingData* data = Asset(Row("FOVSetting", 3, "FOV", R"("maxSliderValue":90,"defaultSliderValue":60)") + "," +
                      Row("DeleteSaveSetting", 5, "", R"("skipPreload":true)"));
    // The delete button isn't told which asset to reset, so the asset is registered as a service
    // for it to find. The token is kept until the test ends.
    const engine::ServiceToken token = engine::RegisterService<ISettingData>(data);
    SaveLoadManager::SaveStatic("FOV", FOVSaveData{85});
    SettingHandler* h = Screen(*data, false);
    Frames(4);
    auto rows = Rows(*h);
    ASSERT_EQ(rows.size(), 2u);
    rows[1]->buttonSpawn->Press();
    Frames(3);
    EXPECT_EQ(Line("FOV"), R"({"savedData":60})");
    // Without a save file nothing changes.
    std::filesystem::remove(SavePath());
    rows[1]->buttonSpawn->Press();
    // Some frames pass so that a reset running late would be noticed; the file must still not have
    // come back.
    Frames(3);
    EXPECT_FALSE(std::filesystem::exists(SavePath()));
}

// ---------------------------------------------------------------- a whole session

TEST_F(SettingsTest, VolumeFrameRateAndLanguageChangedOnTheScreenHoldAfterARestart) {
    // One run of the game from start-up to closing the screen, with the changes made only in the
    // first run. The second run uses the same path, so anything it holds must have come from the
    // save file.
    auto session = [&](bool change) {
        const engine::ServiceToken token = RegisterSettingData();
        engine::GameObject* managers = engine::GameObject::Create("Managers");
        managers->AddComponent<LocalizationManager>();
        managers->AddComponent<SaveLoadManager>();
        // The component that applies the saved settings is added last, after the language and save
        // managers.
        managers->AddComponent<DynamicSettings>();
        Frames(10);
        SettingData& data = SharedSettingData();
        SettingHandler* h = Screen(data, false);
        Frames(20);
        // Master volume is in the tab that opens by itself. The frame rate and the language are in
        // tabs 2 and 3, and each tab press replaces the rows, so they are fetched again after
        // enough frames for all of them to be built.
        if (change) {
            for (auto* r : Rows(*h))
                if (r->typeComparison->SAVE_KEY == "MASTERVOLUME") r->sliderValues->SetValue(40);
            h->cachedCategoryObjects[2]->GetComponent<SettingCategoryTemplate>()->currentButton->Press();
            Frames(20);
            for (auto* r : Rows(*h))
                if (r->typeComparison->SAVE_KEY == "FPS") r->dropDownValue->SetValue(2);
            h->cachedCategoryObjects[3]->GetComponent<SettingCategoryTemplate>()->currentButton->Press();
            Frames(20);
            for (auto* r : Rows(*h))
                if (r->typeComparison->SAVE_KEY == "LOCALIZATION") r->dropDownValue->SetValue(2);  // Arabic
            Frames(10);
        }
        screenGo->SetActive(false);
    };
    session(true);
    EXPECT_EQ(Line("MASTERVOLUME"), R"({"volume":40})");
    EXPECT_EQ(Line("FPS"), R"({"fpsIndex":2,"fpsSaved":"90"})");
    // The record holds the language's own number and not its position in the dropdown: option 2,
    // Arabic, is stored as 1. Reordering the list therefore doesn't change a player's saved
    // language.
    EXPECT_EQ(Line("LOCALIZATION"), R"({"savedData":1})");
    // Wipes what the first session left in memory: objects, shared asset and recorded audio. The
    // audio pointer is fetched again because the recording service is a new one.
    Restart();
    ResetSharedSettingDataForTests();
    audio = &platform::UseRecordingAudio();
    // Moved off the saved rate, so the 91 found later can only come from applying the record.
    engine::Application::SetTargetFrameRate(60);
    session(false);
    // Read back from the new audio service: the stored 40 gives a level of 0.4.
    EXPECT_FLOAT_EQ(Bus("bus:/"), 0.4f);
    EXPECT_EQ(engine::Application::targetFrameRate(), 91);
    EXPECT_EQ(LocalizationManager::instance()->currentLanguage(), engine::SystemLanguage::Arabic);
    EXPECT_EQ(Line("MASTERVOLUME"), R"({"volume":40})");
    EXPECT_EQ(Line("LOCALIZATION"), R"({"savedData":1})");
}

// A language option beyond the list gives English.
TEST_F(SettingsTest, ALanguageOptionBeyondTheListGivesEnglish) {
    StartManagers();
    auto* lm = engine::GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
    // Starting from Arabic makes the result a visible change; a manager that merely kept its
    // language would fail the test.
    lm->SetLocalizedLanguage(engine::SystemLanguage::Arabic);
    Frames(2);
    LocalizationSetting lang;
    lang.SAVE_KEY = "LOCALIZATION";
    lang.SetLanguage(999);
    lang.Save();
    EXPECT_EQ(lm->currentLanguage(), engine::SystemLanguage::English);
    // The fallback is stored as well: the record has the number of English, 10, and not the
    // rejected option 999.
    EXPECT_EQ(Line("LOCALIZATION"), R"({"savedData":10})");
}

}  // namespace

namespace {

// The export indents by depth: a category starts with ">", its direct settings and sub-categories
// have one tab and ">-", and settings inside a sub-category have two tabs and ">--". Two empty
// lines close each category.
TEST_F(SettingsTest, TheTextExportWritesEveryTitleAndDescriptionInTheCurrentLanguage) {
    StartManagers();
    // With no categories the file is still created and its path noted, but it stays empty.
    SettingData* empty = Keep(SettingData::FromJson(R"({"settingsListed":[]})", "test"));
    empty->SaveTextExternally();
    EXPECT_EQ(empty->savedPath, (dataDir() / "languageData.txt").string());
    EXPECT_EQ(ReadFile(empty->savedPath), "");
    Words();
    // The second category has neither a title nor entries, and the look sensitivity has no
    // description. Both keep their markers with nothing behind them, so the layout stays the same
    // whatever is missing.
    SettingData* data = Keep(SettingData::FromJson(R"({"settingsListed":[
        {"nameTranslation":701,"settingsSubCategoryList":[
          {"class":"MasterAudioSetting","settingTypeEnum":3,"SAVE_KEY":"M","nameTranslation":705,"descriptionTranslation":743},
          {"nameTranslation":740,"descriptionTranslation":744,"settingsTypeList":[
            {"class":"InputSensitivitySetting","settingTypeEnum":3,"SAVE_KEY":"I","nameTranslation":709}]}]},
        {"settingsSubCategoryList":[]}]})",
                                                   "test"));
    data->SaveTextExternally();
    EXPECT_EQ(ReadFile(data->savedPath),
              "> Audio\n"
              "\t>- Master volume - The level of every sound of the game.\n"
              "\t>- Sensitivity - How fast the view turns.\n"
              "\t\t>-- Look sensitivity - \n"
              "\n\n"
              "> \n"
              "\n\n");
}

}  // namespace

namespace {

// The two overloads take a plain text and a backend error, and each logs its own prefix so that
// the source can be told from the log. The backend message is checked apart from its prefix, which
// leaves the text between them free.
TEST_F(SettingsTest, ErrorsAreLoggedWithTheirPrefixes) {
    SettingType::OnError(std::string("name taken"));
    backend::PlayFabError error;
    error.ErrorMessage = "throttled";
    SettingType::OnError(error);
    EXPECT_TRUE(log.ContainsSubstring("String Error: name taken"));
    EXPECT_TRUE(log.ContainsSubstring("PlayfabErrorClass Error: "));
    EXPECT_TRUE(log.ContainsSubstring("throttled"));
}

}  // namespace

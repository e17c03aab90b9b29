/*
 * Applies the device settings at start-up, preferring what the player has saved over defaults
 * picked from the amount of system memory. ManualInstance builds the resolution list and
 * subscribes to the preload event; the event starts a routine that runs InitializeSettings,
 * announces the result and later saves everything. InitializeSettings hands each setting's key,
 * and where there is one its default, to an applier that reads the record through Stored. The
 * components at the end follow the same read-and-apply pattern for a single object and raise the
 * signal that makes it read again.
 */
#include "core/dynamic_settings.hpp"

#include <charconv>
#include <limits>

#include "core/frontend_services.hpp"
#include "core/services/localization_services.hpp"
#include "core/save_load_manager.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "engine/quality.hpp"
#include "engine/reflect.hpp"
#include "platform/audio.hpp"

namespace quelmark {

namespace {

// One value for the whole process, independent of any DynamicSettings instance, so
// allowShaderSwitch can answer before the component exists. The reference lets the preload and the
// test reset write to it.
bool& ShaderSwitch() {
    static bool on = false;
    return on;
}

// The stored record of the key, or nothing when it is not stored or not readable (the
// save store has logged why).
template <class T>
std::optional<T> Stored(std::string_view key) {
    std::string text;
    if (!SaveLoadManager::ValidateSaveData(key, text)) return std::nullopt;
    // A missing key and a record that does not parse look the same to the appliers: both give
    // nothing. The text passed along names the record, for example save data 'FPS'.
    return engine::JsonUtility::FromJson<T>(text, "save data '" + std::string(key) + "'");
}

void SetScreen(const engine::Resolution& r) { engine::Screen::SetResolution(r.width, r.height, true); }

}  // namespace

// Both members are built from the same truncated integers, so the vector and the engine resolution
// agree on whole pixels.
ResolutionType::ResolutionType(float width, float height) {
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    resolution = engine::Vector2{float(w), float(h)};
    inter_Resolution = engine::Resolution{w, h, 0};
}

bool DynamicSettings::allowShaderSwitch() { return ShaderSwitch(); }
void DynamicSettings::ResetServiceSettingsForTests() {
    ShaderSwitch() = false;
}

// The list is built before the subscription, so a preload event finds it filled.
void DynamicSettings::ManualInstance() {
    GenerateResolutions();
    TriggerPreloadEvent::AddGlobalListener(engine::Delegate<>::Bind<&DynamicSettings::TriggerPreloadAction>(this));
}

void DynamicSettings::OnDestroy() {
    SingletonMonoBehaviour<DynamicSettings>::OnDestroy();
    // The delegate is bound to this object, so it must be removed before the object goes away. It
    // is rebuilt from the same method and object as in ManualInstance.
    TriggerPreloadEvent::RemoveGlobalListener(engine::Delegate<>::Bind<&DynamicSettings::TriggerPreloadAction>(this));
}

// Each entry shrinks both sides by the same factor, which keeps the display's aspect ratio. With
// the default step of 0.15 and three entries, a 1920x1080 display gives 1920x1080, 1632x918 and
// 1344x756. A count of zero leaves the list empty, which InitializeSettings handles.
void DynamicSettings::GenerateResolutions() {
    resolutionsList.clear();
    // The loop uses this field as its running value and leaves it at about 0.55 after three
    // entries. Without the reset a second call would start from there.
    startingPercentage = 1.0f;
    const int w = engine::Display::systemWidth(), h = engine::Display::systemHeight();
    currentResolution = engine::Vector2{float(w), float(h)};
    const float aspect = float(h) / float(w);
    for (int32_t i = 0; i < resolutionsToGenerate; ++i) {
        const float width = startingPercentage * float(w);
        const float height = aspect * width;
        resolutionsList.emplace_back(width, height);
        startingPercentage -= decreasingPercentage;
    }
}

// Memory comes in megabytes and is divided by 1000, and the limits are strict: with three entries
// 8192 MB gives 0, exactly 6000 MB gives 1 and 3000 MB gives 2. With two entries only the 4 limit
// counts, and any smaller count gives 0. Counts above three still use just the first three
// entries.
int32_t DynamicSettings::MemoryResolutionIndex(int32_t count) {
    const float m = float(engine::SystemInfo::systemMemorySize()) / 1000.0f;
    if (count >= 3) return m > 6 ? 0 : m > 4 ? 1 : 2;
    if (count == 2) return m > 4 ? 0 : 1;
    return 0;
}

// Gives a zero vector while no instance exists, so callers must not divide by the result
// unchecked.
engine::Vector2 DynamicSettings::GetScreenResolution() {
    DynamicSettings* d = instance();
    return d ? d->currentResolution : engine::Vector2{};
}

std::vector<ResolutionType> DynamicSettings::GetScreenResolutionsList() {
    DynamicSettings* d = instance();
    return d ? d->resolutionsList : std::vector<ResolutionType>{};
}

void DynamicSettings::TriggerPreloadAction() { StartRoutine(TriggerPreload()); }

engine::Routine DynamicSettings::TriggerPreload() {
    co_await engine::WaitEndOfFrame{};
    InitializeSettings();
    // Raised after the settings are in force and before the second wait, so listeners can read the
    // applied values and react before everything is saved.
    DeviceSettingsAppliedEvent().Invoke();
    co_await engine::WaitEndOfFrame{};
    SettingData::TriggerSaveAll();
}

// Memory decides the three defaults together: 8000 MB gives index 0, tier High and scale 0.95;
// 5000 MB gives index 1, Medium and 0.8; 3000 MB gives index 2, Low and 0.65. They matter only
// where no usable record exists.
void DynamicSettings::InitializeSettings() {
    // Covers a call made before ManualInstance has filled the list.
    if (resolutionsList.empty()) GenerateResolutions();
    const float m = float(engine::SystemInfo::systemMemorySize()) / 1000.0f;

    // Computed from the configured count, not from the list's length, which is why the index is
    // checked against the list before use below.
    const int32_t index = MemoryResolutionIndex(resolutionsToGenerate);

    int32_t tier;
    float renderScale;
    if (m > 6) {
        tier = int32_t(QualitySetting::High);
        renderScale = 0.95f;
    } else if (m > 4) {
        tier = int32_t(QualitySetting::Medium);
        renderScale = 0.8f;
    } else {
        tier = int32_t(QualitySetting::Low);
        renderScale = 0.65f;
    }

    fpsPRELOAD("FPS");
    if (index < int32_t(resolutionsList.size()))
        ResolutionPRELOAD("RESOLUTION", resolutionsList[size_t(index)].GetResolutionRaw(), index, true);
    else
        engine::Debug::LogError("No resolutions were generated; the resolution is left as it is");
    // This pass acts on the quality level in force now and saves the default if no record is
    // readable. GetQualitySetting may then switch the level, so the value is applied a second time
    // after it.
    RenderScalePRELOAD("RENDERSCALE", renderScale);
    PerformanceShaderPRELOAD("ALLOWSHADERSWITCH");
    HDRSupportPRELOAD("SUPPORTHDR");
    GetQualitySetting("GRAPHICTIERS", tier);
    // Render scale and HDR belong to each level's pipeline settings: again for the level in force.
    RenderScalePRELOAD("RENDERSCALE", renderScale), HDRSupportPRELOAD("SUPPORTHDR");
    Localization::Initialize();

    engine::Debug::Logf("CPU PROCESSOR ({} {} {})", engine::SystemInfo::processorType(),
                        engine::DeviceInfo::processorFrequency(), engine::SystemInfo::processorCount());
    engine::Debug::Logf("RAM ({}MB) | GPU VRAM ({}MB)", engine::SystemInfo::systemMemorySize(),
                        engine::DeviceInfo::graphicsMemorySize());
    // The level, resolution and render scale are read back from the engine, so the log shows what
    // is in force and not what was requested.
    engine::Debug::Log("QUALITY SETTING SET TO " + engine::QualitySettings::currentLevelName());
    engine::Debug::Logf("RESOLUTION SET TO {}x{}", engine::Screen::width(), engine::Screen::height());
    engine::Debug::Logf("RENDERSCALE SET TO {}", engine::RenderPipeline::renderScale());
}

void DynamicSettings::fpsPRELOAD(std::string_view key) {
    if (auto rec = Stored<FPSSaveData>(key)) {
        // The stored rate plus one, as the settings store it (a stored "30" gives 31).
        int fps = 0;
        const std::string& s = rec->fpsSaved;
        auto r = std::from_chars(s.data(), s.data() + s.size(), fps);
        // The whole text must be a number: "30" passes, while "30fps" or an empty text is refused.
        // The largest int is refused too, because adding one would overflow.
        if (r.ec == std::errc() && r.ptr == s.data() + s.size() && fps < std::numeric_limits<int>::max()) {
            engine::Application::SetTargetFrameRate(fps + 1);
            return;
        }
        // No return here: an unreadable rate goes on to the default path below, which replaces the
        // record.
        engine::Debug::LogError("The stored frame rate \"" + s + "\" is not a whole number; the default is stored");
    }
    // A target set before (start-up sets 60) stays; only the platform default becomes 31.
    if (engine::Application::targetFrameRate() == -1) engine::Application::SetTargetFrameRate(31);
    SaveLoadManager::SaveStatic(key, FPSSaveData{0, "30"});
}

void DynamicSettings::ResolutionPRELOAD(std::string_view key, engine::Resolution defaultResolution,
                                        int32_t currentIndex, bool storeDefault) {
    // A saved index stands for a share of the display, not for a pixel size: index 1 means
    // 1632x918 on a 1920x1080 display but 1088x612 on a 1280x720 one. The range check is needed
    // because the list may now be shorter than when the index was saved.
    if (auto rec = Stored<ResolutionSaveData>(key)) {
        const int32_t i = rec->resolutionIndex;
        if (i >= 0 && i < int32_t(resolutionsList.size())) {
            SetScreen(resolutionsList[size_t(i)].GetResolutionRaw());
            return;
        }
        engine::Debug::LogErrorf("The stored resolution index {} is outside the {} resolutions; using index {}", i,
                                 resolutionsList.size(), currentIndex);
        // A record that is out of range is replaced whatever storeDefault says; that flag governs
        // only the case without a readable record.
        SaveLoadManager::SaveStatic(key, ResolutionSaveData{currentIndex});
        SetScreen(defaultResolution);
        return;
    }
    // Without the flag, neither the store nor the screen is touched.
    if (!storeDefault) return;
    SaveLoadManager::SaveStatic(key, ResolutionSaveData{currentIndex});
    SetScreen(defaultResolution);
}

// A saved scale is passed on unchanged. Otherwise the default is applied and saved, so a second
// call finds a record.
void DynamicSettings::RenderScalePRELOAD(std::string_view key, float defaultRenderScale) {
    if (auto rec = Stored<RenderSaveData>(key)) {
        engine::RenderPipeline::SetRenderScale(rec->savedData);
        return;
    }
    engine::RenderPipeline::SetRenderScale(defaultRenderScale);
    SaveLoadManager::SaveStatic(key, RenderSaveData{defaultRenderScale});
}

void DynamicSettings::PerformanceShaderPRELOAD(std::string_view key) {
    // Without a record the switch keeps its value, which is false from process start, and no
    // default is saved.
    if (auto rec = Stored<ShaderSwitchSaveData>(key)) ShaderSwitch() = rec->shaderState;
}

void DynamicSettings::HDRSupportPRELOAD(std::string_view key) {
    // Without a record the pipeline keeps its own HDR setting, and nothing is saved.
    if (auto rec = Stored<SupportHDRSaveData>(key)) engine::RenderPipeline::SetSupportsHDR(rec->hdrState);
}

// A saved tier must be an index of an existing quality level. One that is out of range is logged
// and then treated like a missing record: the memory-based tier is saved over it and applied.
void DynamicSettings::GetQualitySetting(std::string_view key, int32_t currentTier) {
    if (auto rec = Stored<GraphicTierSaveData>(key)) {
        const int32_t tier = rec->currentTier;
        if (tier >= 0 && tier < engine::QualitySettings::levelCount()) {
            engine::QualitySettings::SetQualityLevel(tier, true);
            // The saved texture limit belongs to the Custom tier alone, and is set after the level
            // has been chosen. The memory-based defaults are High, Medium or Low, so this path
            // needs a saved tier of 0.
            if (tier == int32_t(QualitySetting::Custom)) TextureResolutionPRELOAD("TEXTURERESOLUTION");
            return;
        }
        engine::Debug::LogErrorf("The stored graphics tier {} is not a quality level; using tier {}", tier,
                                 currentTier);
    }
    SaveLoadManager::SaveStatic(key, GraphicTierSaveData{currentTier});
    engine::QualitySettings::SetQualityLevel(currentTier, true);
}

void DynamicSettings::TextureResolutionPRELOAD(std::string_view key) {
    if (auto rec = Stored<TextureResolutionSaveData>(key))
        engine::QualitySettings::SetGlobalTextureMipmapLimit(rec->textureResIndex);
}

void DynamicSettings::AudioPreload(std::string_view key) {
    // Converts the percentage to a factor, so 80 becomes 0.8. In FMOD Studio the path "bus:/" is
    // the master bus.
    if (auto rec = Stored<AudioSaveData>(key)) platform::Audio().SetBusVolume("bus:/", float(rec->volume) * 0.01f);
}

// ---- load-data components

void ToggleGameobjectLoadData::LoadSavedData() {
    // Without a readable record, or with no object assigned, the active state stays as it is.
    if (auto rec = Stored<BoolSaveData>(SAVE_KEY))
        if (engine::GameObject* go = toggleGameobject.get()) go->SetActive(rec->savedData);
}

void ToggleGameobjectLoadData::Start() {
    // Reads the record directly first, because a signal raised before the subscription below would
    // not reach this object.
    LoadSavedData();
    GlobalTriggerLoadEvent::AddGlobalListener(
        engine::Delegate<>::Bind<&ToggleGameobjectLoadData::LoadSavedData>(this));
}

void ToggleGameobjectLoadData::OnDestroy() {
    GlobalTriggerLoadEvent::RemoveGlobalListener(
        engine::Delegate<>::Bind<&ToggleGameobjectLoadData::LoadSavedData>(this));
}

// A ToggleGameobjectLoadData that has not yet run Start misses this signal, but loses nothing,
// since its Start reads the record itself.
void GlobalTriggerLoad::OnEnable() {
    if (triggerOnEnable) TriggerGlobalLoadEvent();
}

// The two flags are independent; with both set, the signal goes out on enabling and again on
// disabling.
void GlobalTriggerLoad::OnDisable() {
    if (triggerOnDisable) TriggerGlobalLoadEvent();
}

}  // namespace quelmark

// ---- type registrations

QM_REFLECT(QmDynamicSettingsRecords) {
    using namespace quelmark;
    namespace r = engine::reflect;
    // These are the record types that the appliers above ask Stored for, each paired with its own
    // key, such as FPSSaveData with "FPS".
    r::Type<FPSSaveData>("FPSSaveData").Field("fpsIndex", &FPSSaveData::fpsIndex).Field("fpsSaved", &FPSSaveData::fpsSaved);
    r::Type<ResolutionSaveData>("ResolutionSaveData").Field("resolutionIndex", &ResolutionSaveData::resolutionIndex);
    r::Type<RenderSaveData>("RenderSaveData").Field("savedData", &RenderSaveData::savedData);
    r::Type<ShaderSwitchSaveData>("ShaderSwitchSaveData").Field("shaderState", &ShaderSwitchSaveData::shaderState);
    r::Type<SupportHDRSaveData>("SupportHDRSaveData").Field("hdrState", &SupportHDRSaveData::hdrState);
    r::Type<GraphicTierSaveData>("GraphicTierSaveData").Field("currentTier", &GraphicTierSaveData::currentTier);
    r::Type<TextureResolutionSaveData>("TextureResolutionSaveData")
        .Field("textureResIndex", &TextureResolutionSaveData::textureResIndex)
        .Field("textureResStatus", &TextureResolutionSaveData::textureResStatus);
    r::Type<AudioSaveData>("AudioSaveData").Field("volume", &AudioSaveData::volume);
}

using QmDynamicSettings = quelmark::DynamicSettings;
QM_REFLECT(QmDynamicSettings) {
    using namespace quelmark;
    namespace r = engine::reflect;
    // The two ignored members are computed from the display by GenerateResolutions, so they are
    // not authored data. The step and the count are the authored values that shape the list, since
    // startingPercentage is reset to 1 on each build.
    r::Type<DynamicSettings>("DynamicSettings")
        .Base<engine::Component>()
        .Field("destroyable", &DynamicSettings::destroyable)
        .Field("editorQualitySetting", &DynamicSettings::editorQualitySetting)
        .Field("startingPercentage", &DynamicSettings::startingPercentage)
        .Field("decreasingPercentage", &DynamicSettings::decreasingPercentage)
        .Field("resolutionsToGenerate", &DynamicSettings::resolutionsToGenerate)
        .Ignore("currentResolution", &DynamicSettings::currentResolution)
        .Ignore("resolutionsList", &DynamicSettings::resolutionsList)
        .Method("ManualInstance", &DynamicSettings::ManualInstance);
    r::Type<ToggleGameobjectLoadData>("ToggleGameobjectLoadData")
        .Base<engine::Component>()
        .Field("SAVE_KEY", &ToggleGameobjectLoadData::SAVE_KEY)
        .Field("toggleGameobject", &ToggleGameobjectLoadData::toggleGameobject)
        .Method("LoadSavedData", &ToggleGameobjectLoadData::LoadSavedData);
    // The method is registered along with the two flags, so the signal can also be raised by name,
    // apart from enabling and disabling.
    r::Type<GlobalTriggerLoad>("GlobalTriggerLoad")
        .Base<engine::Component>()
        .Field("triggerOnEnable", &GlobalTriggerLoad::triggerOnEnable)
        .Field("triggerOnDisable", &GlobalTriggerLoad::triggerOnDisable)
        .Ignore("globalTriggerLoadEvent", &GlobalTriggerLoad::globalTriggerLoadEvent)
        .Method("TriggerGlobalLoadEvent", &GlobalTriggerLoad::TriggerGlobalLoadEvent);
}

#pragma once
// Device settings: the selectable resolutions, the memory-based graphics tiers and the
// appliers of the stored frame rate, resolution, render scale, shader switch, HDR, quality
// level, texture limit and master volume. Applied at the end of the frame in which the save
// store raises TriggerPreloadEvent; one frame later every setting is saved.
//
// Also the load-data components: ToggleGameobjectLoadData re-applies a stored toggle on its
// first frame and on every GlobalTriggerLoadEvent, which GlobalTriggerLoad raises.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_manager.hpp"
#include "core/singleton.hpp"
#include "engine/application.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"

namespace quelmark {

// Graphics tiers; a tier is the engine's quality level index.
enum class QualitySetting : int32_t { Custom = 0, High = 1, Medium = 2, Low = 3 };

struct ResolutionType {
    float percentage = 0.0f;  // never set
    engine::Vector2 resolution;
    engine::Resolution inter_Resolution;

    ResolutionType() = default;
    // Width and height are truncated toward zero.
    ResolutionType(float width, float height);
    engine::Resolution GetResolutionRaw() const { return inter_Resolution; }
};

// Stored records of the device settings (keys in DynamicSettings).
struct FPSSaveData {
    int32_t fpsIndex = 0;
    std::string fpsSaved;
};
struct ResolutionSaveData {
    int32_t resolutionIndex = 0;
};
struct RenderSaveData {
    float savedData = 0.0f;
};
struct ShaderSwitchSaveData {
    bool shaderState = false;
};
struct SupportHDRSaveData {
    bool hdrState = false;
};
struct GraphicTierSaveData {
    int32_t currentTier = 0;
};
struct TextureResolutionSaveData {
    int32_t textureResIndex = 0;
    std::string textureResStatus;
};
struct AudioSaveData {
    int32_t volume = 0;
};

// Raised once the device settings have been applied (the end of the preload frame).
class DeviceSettingsAppliedEvent : public EventManager<DeviceSettingsAppliedEvent> {};
// A global signal that settings changed and must be read again.
class GlobalTriggerLoadEvent : public EventManager<GlobalTriggerLoadEvent> {};
// A volume percentage, raised by the audio volume settings with the save key of the setting
// that moved (each audio-volume component applies only its own key's value).
class AudioVolumeEvent : public EventManager<AudioVolumeEvent, std::string_view, int32_t> {
public:
    AudioVolumeEvent() = default;
};

class DynamicSettings : public SingletonMonoBehaviour<DynamicSettings> {
public:
    static constexpr const char* kTypeName = "Quelmark.Core.DynamicSettings";
    const char* typeName() const override { return "DynamicSettings"; }

    QualitySetting editorQualitySetting = QualitySetting::High;  // designer data only
    float startingPercentage = 1.0f;
    float decreasingPercentage = 0.15f;
    int32_t resolutionsToGenerate = 3;
    engine::Vector2 currentResolution;
    std::vector<ResolutionType> resolutionsList;

    // Builds the resolution list and starts listening for TriggerPreloadEvent (the save
    // store calls it on its first frame, before its version check).
    void ManualInstance();
    void GenerateResolutions();
    // Starts the preload routine: settings at the end of this frame, saving all one frame later.
    void TriggerPreloadAction();
    void InitializeSettings();

    // The resolution entry chosen from the device's memory when none is saved: the largest
    // above 6 GB, the next above 4 GB, the third otherwise (of `count` entries).
    static int32_t MemoryResolutionIndex(int32_t count);
    static engine::Vector2 GetScreenResolution();
    static std::vector<ResolutionType> GetScreenResolutionsList();

    void fpsPRELOAD(std::string_view key);
    void ResolutionPRELOAD(std::string_view key, engine::Resolution defaultResolution, int32_t currentIndex,
                           bool storeDefault);
    void RenderScalePRELOAD(std::string_view key, float defaultRenderScale);
    void PerformanceShaderPRELOAD(std::string_view key);
    void HDRSupportPRELOAD(std::string_view key);
    void GetQualitySetting(std::string_view key, int32_t currentTier);
    void TextureResolutionPRELOAD(std::string_view key);
    void AudioPreload(std::string_view key);

    // The scene loader's shader switch, applied here for a loader not built yet.
    static bool allowShaderSwitch();
    static void ResetServiceSettingsForTests();

    void OnDestroy() override;

private:
    engine::Routine TriggerPreload();
};

// Re-applies a stored BoolSaveData to an object's active state.
class ToggleGameobjectLoadData : public engine::Component {
public:
    const char* typeName() const override { return "ToggleGameobjectLoadData"; }
    std::string SAVE_KEY = "DEBUGCONSOLE";
    engine::Ref<engine::GameObject> toggleGameobject;

    void LoadSavedData();
    void Start() override;
    void OnDestroy() override;
};

// Raises GlobalTriggerLoadEvent when enabled and/or disabled.
class GlobalTriggerLoad : public engine::Component {
public:
    const char* typeName() const override { return "GlobalTriggerLoad"; }
    bool triggerOnEnable = false;
    bool triggerOnDisable = false;
    GlobalTriggerLoadEvent globalTriggerLoadEvent;

    void TriggerGlobalLoadEvent() { globalTriggerLoadEvent.Invoke(); }
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace quelmark

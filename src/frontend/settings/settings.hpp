#pragma once
// Every setting of the settings screen. Families share one class each:
//
//   audio sliders     AudioSaveData.volume; the middleware target at trunc(value) × factor, on
//                     load and on every save; a move raises AudioVolumeEvent with the key.
//   input sliders     InputSaveData / InputSmoothnessSaveData / InputTouchThreshold; nothing is
//                     applied here (the readers load the records when they start).
//   on/off switches   the state on load and on every press, with the class's effect.
//   drop-downs        frame rate (option i → target value + 1), anti-aliasing (multisampling,
//                     loaded and applied at load too), texture limit, resolution, language.
//   actions           player name, delete save, HUD editor; no record.
//   GraphicsTierSettings: the quality level's four tiles (graphics_tiers in settings.cpp).
//
// Values reach the engine where each class says; a row that is not shown is never needed by
// DefaultLoadSave or Save.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/dynamic_settings.hpp"
#include "engine/ui_controls.hpp"
#include "frontend/settings/setting_data.hpp"

namespace quelmark::frontend {

class ImageTier;

// A new setting of the named class, or nullptr.
std::unique_ptr<SettingType> MakeSetting(std::string_view className);
// Class-specific authored fields (the HUD editor has none to read yet).
void ReadSettingExtras(SettingType& setting, const nlohmann::json& j);

// Integer part, toward zero.
int32_t TruncateValue(float v);
// "00.00": at least two integer digits and two decimals; "0.00": one and two.
std::string FormatTwoDigits(float v);
std::string FormatOneDigit(float v);
// The general number format (shortest form: 20, 0.5).
std::string FormatGeneral(float v);

// ---- slider base
class SliderSetting : public SettingType {
public:
    void Initialize() override;
    void Clear() override;
    void Delayed() override {}
    // The change handler of the row's slider.
    virtual void OnSliderChanged(float v) = 0;

protected:
    virtual std::string FirstLabel() const { return FormatGeneral(currentSliderValue); }
    void ShowLabel(const std::string& text) const;
    // The saved value of a record of one float field, or the default.
    template <class T>
    void LoadFloat(float T::* field) {
        auto rec = LoadRecord<T>();
        currentSliderValue = rec ? (*rec).*field : defaultSliderValue;
    }
};

// ---- family A
class AudioSetting : public SliderSetting {
public:
    std::unique_ptr<AudioVolumeEvent> audioVolumeEvent = std::make_unique<AudioVolumeEvent>();
    void DefaultLoadSave() override;
    void Save() override;
    void Initialize() override;
    void OnSliderChanged(float v) override;
    // The middleware target ("bus:/…" or "vca:/…") and the factor of a whole slider step.
    virtual std::string_view target() const = 0;
    virtual float factor() const = 0;
    virtual bool isVca() const = 0;
    void ApplyVolume() const;
};
class MasterAudioSetting : public AudioSetting {
public:
    const char* className() const override { return "MasterAudioSetting"; }
    std::string_view target() const override { return "bus:/"; }
    float factor() const override { return 0.01f; }
    bool isVca() const override { return false; }
};
class MenuMusicAudioSetting : public AudioSetting {
public:
    const char* className() const override { return "MenuMusicAudioSetting"; }
    std::string_view target() const override { return "bus:/Music"; }
    float factor() const override { return 0.01f; }
    bool isVca() const override { return false; }
};
class GunshotAudioSetting : public AudioSetting {
public:
    const char* className() const override { return "GunshotAudioSetting"; }
    std::string_view target() const override { return "vca:/WeaponGunshots"; }
    float factor() const override { return 0.02f; }
    bool isVca() const override { return true; }
};
class HitMarkerAudioSetting : public AudioSetting {
public:
    const char* className() const override { return "HitMarkerAudioSetting"; }
    std::string_view target() const override { return "vca:/HitMarkers"; }
    float factor() const override { return 0.02f; }
    bool isVca() const override { return true; }
};

// ---- family B
class InputSensitivitySetting : public SliderSetting {
public:
    const char* className() const override { return "InputSensitivitySetting"; }
    void DefaultLoadSave() override;
    void Save() override;
    void OnSliderChanged(float v) override;

protected:
    std::string FirstLabel() const override { return Format(currentSliderValue); }
    virtual std::string Format(float v) const { return FormatTwoDigits(v); }
};
class GyroSensitivitySetting : public InputSensitivitySetting {
public:
    const char* className() const override { return "GyroSensitivitySetting"; }
};
class InputSmoothingSetting : public InputSensitivitySetting {
public:
    const char* className() const override { return "InputSmoothingSetting"; }
    void DefaultLoadSave() override;
    void Save() override;

protected:
    std::string Format(float v) const override { return FormatOneDigit(v); }
};
class InputTouchThresholdSetting : public InputSensitivitySetting {
public:
    const char* className() const override { return "InputTouchThresholdSetting"; }
    void DefaultLoadSave() override;
    void Save() override;
};

// ---- family C
class FOVSetting : public SliderSetting {
public:
    const char* className() const override { return "FOVSetting"; }
    void DefaultLoadSave() override;
    void Save() override;
    void OnSliderChanged(float v) override;
};
class RenderSetting : public SliderSetting {
public:
    const char* className() const override { return "RenderSetting"; }
    void DefaultLoadSave() override;
    void Save() override;
    void Initialize() override;
    void OnSliderChanged(float v) override;
    // The render scale of the current quality level.
    static void SetValue(float valueSet);

protected:
    std::string FirstLabel() const override { return FormatOneDigit(currentSliderValue); }
};

// ---- family D
class OnOffSetting : public SettingType {
public:
    void Initialize() override;
    void Clear() override { Save(); }
    void Delayed() override {}
    void DefaultLoadSave() override;
    void Save() override;
    // The base look, the current state, then the class's effect.
    void SwitchState(bool state) override;
    void PressOn() { SwitchState(true); }
    void PressOff() { SwitchState(false); }

protected:
    // The saved state, or nothing.
    virtual std::optional<bool> LoadState() = 0;
    virtual void StoreState(bool state) = 0;
    virtual void Apply(bool) {}
};
class BoolTypeSetting : public OnOffSetting {
public:
    const char* className() const override { return "BoolTypeSetting"; }

protected:
    std::optional<bool> LoadState() override;
    void StoreState(bool state) override;
};
class EnvironmentLightingSetting : public BoolTypeSetting {
public:
    const char* className() const override { return "EnvironmentLightingSetting"; }

protected:
    void Apply(bool state) override;
};
class GyroSetting : public BoolTypeSetting {
public:
    const char* className() const override { return "GyroSetting"; }

protected:
    void Apply(bool state) override;
};
class PostProcessingSetting : public OnOffSetting {
public:
    const char* className() const override { return "PostProcessingSetting"; }

protected:
    std::optional<bool> LoadState() override;
    void StoreState(bool state) override;
};
class ShaderSwitchSetting : public OnOffSetting {
public:
    const char* className() const override { return "ShaderSwitchSetting"; }

protected:
    std::optional<bool> LoadState() override;
    void StoreState(bool state) override;
    void Apply(bool state) override;
};
class SupportHDRSetting : public OnOffSetting {
public:
    const char* className() const override { return "SupportHDRSetting"; }

protected:
    std::optional<bool> LoadState() override;
    void StoreState(bool state) override;
    void Apply(bool state) override;
};
class VSyncSetting : public OnOffSetting {
public:
    const char* className() const override { return "VSyncSetting"; }

protected:
    std::optional<bool> LoadState() override;
    void StoreState(bool state) override;
};
class DynamicAmbientOcclusionSetting : public OnOffSetting {
public:
    const char* className() const override { return "DynamicAmbientOcclusionSetting"; }

protected:
    std::optional<bool> LoadState() override;
    void StoreState(bool state) override;
};

// ---- drop-downs
class DropdownSetting : public SettingType {
public:
    void Clear() override;
    void Delayed() override {}
    virtual void OnDropdownChanged(int index) = 0;

protected:
    // Fills the row's drop-down with the options, showing `selected`, and attaches the handler.
    void ShowOptions(const std::vector<std::string>& options, int selected);
    engine::Dropdown* dropdown() const;
};

class FPSSetting : public DropdownSetting {
public:
    const char* className() const override { return "FPSSetting"; }
    static constexpr std::array<const char*, 4> kValues{"30", "60", "90", "120"};
    std::vector<std::string> FPSList{kValues.begin(), kValues.end()};
    void Initialize() override;
    void DefaultLoadSave() override;
    void Save() override;
    void OnDropdownChanged(int index) override;
    // The target of an option: its value plus one.
    int TargetOf(int index) const;

private:
    int ValidIndex(int index) const;
};

class AntiAliasingSetting : public DropdownSetting {
public:
    const char* className() const override { return "AntiAliasingSetting"; }
    std::vector<std::string> AAList{"Disabled", "2x", "4x", "8x"};
    void Initialize() override;
    void Clear() override;
    // Loads and applies the saved choice (at start-up too, so it holds without a row).
    void DefaultLoadSave() override;
    void Save() override;
    void OnDropdownChanged(int index) override;
    static int GetLevel(int value);

private:
    bool loaded_ = false;
};

class TextureResolutionSetting : public DropdownSetting {
public:
    const char* className() const override { return "TextureResolutionSetting"; }
    std::vector<std::string> textureResolutionTextList{"Full Res", "Half Res", "Quarter Res", "Eighth Res"};
    ~TextureResolutionSetting() override;
    void Initialize() override;
    void Clear() override;
    void DefaultLoadSave() override;
    void Save() override;
    void OnDropdownChanged(int index) override;
    // The drop-down is interactive when the setting is tier-specific and the tier in force is
    // its tier (compared by tier index, so any language's name matches).
    void OnTierUpdated(std::string_view tierName);

private:
    int ValidIndex(int index) const;
    bool listening_ = false;
};

class ResolutionSetting : public DropdownSetting {
public:
    const char* className() const override { return "ResolutionSetting"; }
    int32_t currentResolutionIndex = 0;
    void Initialize() override;
    // The saved index becomes the current one (nothing is applied), so the start-up pass
    // stores the choice it found rather than entry 0.
    void DefaultLoadSave() override;
    void Save() override;
    void OnDropdownChanged(int index) override;
};

class LocalizationSetting : public DropdownSetting {
public:
    const char* className() const override { return "LocalizationSetting"; }
    void Initialize() override;
    void DefaultLoadSave() override {}
    void Save() override;
    void OnDropdownChanged(int index) override { SetLanguage(index); }
    void SetLanguage(int languageIndex);
};

// ---- actions
class PlayerNameSetting : public SettingType {
public:
    const char* className() const override { return "PlayerNameSetting"; }
    static constexpr int32_t kWaitingWord = 368;
    void Initialize() override;
    void Clear() override;
    void Save() override {}
    void Delayed() override {}
    void DefaultLoadSave() override {}
    void OnEdit(std::string text);
    void OnConfirm();

private:
    void GreyButton(bool enabled) const;
};

class DeleteSaveSetting : public SettingType {
public:
    const char* className() const override { return "DeleteSaveSetting"; }
    static constexpr int32_t kLabelWord = 366;
    void Initialize() override;
    void Clear() override;
    void Save() override {}
    void Delayed() override {}
    void DefaultLoadSave() override {}
    void OnPress();
};

class HUDEditorSetting : public SettingType {
public:
    const char* className() const override { return "HUDEditorSetting"; }
    static constexpr int32_t kLabelWord = 367;
    void Initialize() override;
    void Clear() override;
    void Save() override {}
    void Delayed() override {}
    void DefaultLoadSave() override {}
    void OnPress();
};

// ---- the graphics tiers
class GraphicsTierSettings : public SettingType {
public:
    const char* className() const override { return "GraphicsTierSettings"; }
    static constexpr std::array<int32_t, 4> kTierWords{362, 363, 364, 365};
    uint32_t currentTier = 0;
    std::vector<std::string> graphicsTiers;
    std::vector<engine::Ref<ImageTier>> cachedTiers;
    std::unique_ptr<GraphicTierUpdaterEvent> graphicTierUpdaterEvent = std::make_unique<GraphicTierUpdaterEvent>();

    void Initialize() override;
    void Clear() override;
    void Save() override;
    void Delayed() override;
    void DefaultLoadSave() override;
    std::string GetGraphicList(int tier) const;
    void SetGraphicsTier(uint32_t newTier);

    // The tier index of a display name in the current language or in English; -1 for none.
    static int TierIndexOfName(std::string_view name);

private:
    void Raise(int tier);
    ImageTier* TileOf(uint32_t tier) const;
};

}  // namespace quelmark::frontend

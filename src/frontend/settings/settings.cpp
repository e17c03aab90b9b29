/*
 * Carries the player's settings between their saved records, the engine and the widgets of a row:
 * sliders, on/off pairs, drop-downs, action buttons and graphics tiers. In general DefaultLoadSave
 * reads the record or the default into a current-value field, Initialize does that first and then
 * fills the row and adds listeners, a listener updates the field, Save stores it and Clear drops
 * the listeners. A setting can be loaded and saved without a row, so widgets are fetched at each
 * use and skipped when null. Graphics tiers also announce their name through a global event, to
 * which the texture setting listens while it is shown. Settings are created by class name through
 * the table at the end.
 */
#include "frontend/settings/settings.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/network_api_manager.hpp"
#include "backend/playfab_records.hpp"
#include "core/dynamic_settings.hpp"
#include "core/save_data.hpp"
#include "core/services/localization_services.hpp"
#include "core/services/settings_hooks.hpp"
#include "engine/application.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/quality.hpp"
#include "engine/render_data.hpp"
#include "frontend/localization_manager.hpp"
#include "frontend/scene_loading_manager.hpp"
#include "frontend/settings/setting_handler.hpp"
#include "net/session/stormvale_network.hpp"
#include "platform/audio.hpp"

namespace quelmark::frontend {

using engine::Delegate;

// Cuts towards zero, so 79.9 gives 79 and -0.5 gives 0. NaN and the infinities give 0 because
// converting them to an integer is undefined in C++; for the same reason a finite value has to fit
// int32_t.
int32_t TruncateValue(float v) {
    if (!std::isfinite(v)) return 0;
    return int32_t(std::trunc(v));
}
// The 5 is the width of the whole text including the point, filled with zeros: 2.5 becomes
// "02.50", and 12.5 becomes "12.50".
std::string FormatTwoDigits(float v) { return fmt::format("{:05.2f}", v); }
// Two decimals and no minimum width, so 1.5 becomes "1.50".
std::string FormatOneDigit(float v) { return fmt::format("{:.2f}", v); }
// Gives the shortest digits that read back as the same float, so 0.25 becomes "0.25" with no zeros
// added.
std::string FormatGeneral(float v) { return fmt::format("{}", v); }

// ---------------------------------------------------------------- sliders

void SliderSetting::ShowLabel(const std::string& text) const {
    // Does nothing without a row or a value text, so callers need not test for either.
    if (SettingTypeTemplate* r = row())
        if (engine::Text* t = r->valueText.get()) t->text = text;
}

void SliderSetting::Initialize() {
    // Loading comes before the test for a row, so a setting without one still gets its value, and
    // audio settings also apply their volume.
    DefaultLoadSave();
    SettingTypeTemplate* r = row();
    if (!r) return;
    ShowLabel(FirstLabel());
    if (engine::Slider* s = r->sliderValues.get()) {
        // The limits go in before the value, since a slider holds its value to the range it has at
        // that moment.
        s->SetMinValue(minSliderValue);
        s->SetMaxValue(maxSliderValue);
        // Filling the row is not a change by the player, so it must not notify; the listener is
        // added only after it.
        s->SetValueWithoutNotify(currentSliderValue);
        s->onValueChanged.AddListener(Delegate<float>::Bind<&SliderSetting::OnSliderChanged>(this));
    }
}

void SliderSetting::Clear() {
    // Saves while the row is still attached, then blanks and locks the control. RemoveAllListeners
    // drops the handlers of the row as well as this setting's own.
    Save();
    ShowLabel("");
    if (SettingTypeTemplate* r = row())
        if (engine::Slider* s = r->sliderValues.get()) {
            s->SetInteractable(false);
            s->onValueChanged.RemoveAllListeners();
        }
}

void AudioSetting::ApplyVolume() const {
    // The value is cut to a whole number before it is scaled, so the volume heard matches the
    // number shown and saved. With a factor of 0.01, a slider at 79.6 gives 0.79 and not 0.796.
    const float volume = float(TruncateValue(currentSliderValue)) * factor();
    if (isVca())
        platform::Audio().SetVCAVolume(std::string(target()), volume);
    else
        platform::Audio().SetBusVolume(std::string(target()), volume);
}

// Applies the volume as part of loading, so a saved level takes effect without the settings screen
// being opened.
void AudioSetting::DefaultLoadSave() {
    auto rec = LoadRecord<AudioSaveData>();
    currentSliderValue = rec ? float(rec->volume) : defaultSliderValue;
    ApplyVolume();
}

void AudioSetting::Initialize() {
    // The event is made before the base adds its listener. OnSliderChanged makes it on demand too,
    // so neither path meets a null event.
    if (!audioVolumeEvent) audioVolumeEvent = std::make_unique<AudioVolumeEvent>();
    SliderSetting::Initialize();
}

// Updates the label and tells listeners the whole number under this setting's key, but leaves the
// mixer alone. The new volume is applied by Save, which the row calls on a control change.
void AudioSetting::OnSliderChanged(float v) {
    currentSliderValue = v;
    ShowLabel(std::to_string(TruncateValue(v)));
    if (!audioVolumeEvent) audioVolumeEvent = std::make_unique<AudioVolumeEvent>();
    audioVolumeEvent->Invoke(SAVE_KEY, TruncateValue(v));
}

void AudioSetting::Save() {
    // The record holds an integer, so a slider at 79.6 comes back as 79 after the next load.
    Store(AudioSaveData{TruncateValue(currentSliderValue)});
    ApplyVolume();
}

// The member pointer tells LoadFloat both which record type to read and which of its fields holds
// the value.
void InputSensitivitySetting::DefaultLoadSave() { LoadFloat(&InputSaveData::inputValue); }
void InputSensitivitySetting::Save() { Store(InputSaveData{currentSliderValue}); }
// Changes only the field and the label; this class makes no engine call, so the value passes on
// through its record.
void InputSensitivitySetting::OnSliderChanged(float v) {
    currentSliderValue = v;
    ShowLabel(Format(v));
}
void InputSmoothingSetting::DefaultLoadSave() { LoadFloat(&InputSmoothnessSaveData::smoothnessValue); }
void InputSmoothingSetting::Save() { Store(InputSmoothnessSaveData{currentSliderValue}); }
void InputTouchThresholdSetting::DefaultLoadSave() { LoadFloat(&InputTouchThreshold::thresholdValue); }
void InputTouchThresholdSetting::Save() { Store(InputTouchThreshold{currentSliderValue}); }

void FOVSetting::DefaultLoadSave() { LoadFloat(&FOVSaveData::savedData); }
void FOVSetting::Save() { Store(FOVSaveData{float(TruncateValue(currentSliderValue))}); }
void FOVSetting::OnSliderChanged(float v) {
    currentSliderValue = v;
    ShowLabel(std::to_string(TruncateValue(v)));
}

void RenderSetting::SetValue(float valueSet) { engine::RenderPipeline::SetRenderScale(valueSet); }
// Loading alone does not touch the pipeline; the scale is set in Initialize or by a move of the
// slider.
void RenderSetting::DefaultLoadSave() { LoadFloat(&RenderSaveData::savedData); }
void RenderSetting::Save() { Store(RenderSaveData{currentSliderValue}); }
void RenderSetting::Initialize() {
    SliderSetting::Initialize();
    // Has to follow the base call, which is what loads currentSliderValue.
    SetValue(currentSliderValue);
    engine::Debug::Logf("RENDERSCALE SET TO {}", currentSliderValue);
}
void RenderSetting::OnSliderChanged(float v) {
    currentSliderValue = v;
    ShowLabel(FormatOneDigit(v));
    // The scale follows the slider while it is dragged, without waiting for a save.
    SetValue(v);
}

// ---------------------------------------------------------------- on/off

void OnOffSetting::Initialize() {
    // Loading runs through SwitchState, so the engine is set even when there is no row. The
    // listeners are added afterwards.
    DefaultLoadSave();
    if (SettingTypeTemplate* r = row()) {
        if (engine::Button* on = r->onButton.get()) on->onClick.AddListener(Delegate<>::Bind<&OnOffSetting::PressOn>(this));
        if (engine::Button* off = r->offButton.get())
            off->onClick.AddListener(Delegate<>::Bind<&OnOffSetting::PressOff>(this));
    }
}

// Only a missing record takes the default. With a default of true and a saved false, LoadState
// holds false and the setting stays off.
void OnOffSetting::DefaultLoadSave() { SwitchState(LoadState().value_or(defaultOffOnValue)); }
void OnOffSetting::Save() { StoreState(currentOffOnValue); }

// The single way to change the value: the base call comes first, then the field that Save reads,
// then Apply for the engine. Setting the field alone would leave the engine in the old state.
void OnOffSetting::SwitchState(bool state) {
    SettingType::SwitchState(state);
    currentOffOnValue = state;
    Apply(state);
}

namespace {
// Keeps "no record" apart from "saved as false", which a plain bool could not do; DefaultLoadSave
// relies on that difference. The member pointer lets one function serve the different record
// types.
template <class T>
std::optional<bool> BoolField(std::optional<T> rec, bool T::* field) {
    if (!rec) return std::nullopt;
    return (*rec).*field;
}
}  // namespace

std::optional<bool> BoolTypeSetting::LoadState() { return BoolField(LoadRecord<BoolSaveData>(), &BoolSaveData::savedData); }
void BoolTypeSetting::StoreState(bool state) { Store(BoolSaveData{state}); }

// The two keywords exclude each other, so each branch enables one and disables the other. Enabling
// alone would leave both on after the first switch.
void EnvironmentLightingSetting::Apply(bool state) {
    if (state) {
        engine::Shader::EnableKeyword("Specular");
        engine::Shader::DisableKeyword("NoSpecular");
    } else {
        engine::Shader::EnableKeyword("NoSpecular");
        engine::Shader::DisableKeyword("Specular");
    }
}

void GyroSetting::Apply(bool state) { engine::Input::Gyroscope::SetEnabled(state); }

std::optional<bool> PostProcessingSetting::LoadState() {
    return BoolField(LoadRecord<PostProcessingSaveData>(), &PostProcessingSaveData::postProcessingState);
}
void PostProcessingSetting::StoreState(bool state) { Store(PostProcessingSaveData{state}); }

std::optional<bool> ShaderSwitchSetting::LoadState() {
    return BoolField(LoadRecord<ShaderSwitchSaveData>(), &ShaderSwitchSaveData::shaderState);
}
void ShaderSwitchSetting::StoreState(bool state) {
    // Not while the scene loader is gone (the application quitting): the value stays here.
    if (SceneLoadingManager::hasInstance()) Store(ShaderSwitchSaveData{state});
}
// Without the scene loader nothing is applied here, but SwitchState has already put the value in
// the field.
void ShaderSwitchSetting::Apply(bool state) {
    if (SceneLoadingManager::hasInstance()) SceneLoadingManager::instance()->allowShaderSwitch = state;
}

std::optional<bool> SupportHDRSetting::LoadState() {
    return BoolField(LoadRecord<SupportHDRSaveData>(), &SupportHDRSaveData::hdrState);
}
void SupportHDRSetting::StoreState(bool state) { Store(SupportHDRSaveData{state}); }
void SupportHDRSetting::Apply(bool state) { engine::RenderPipeline::SetSupportsHDR(state); }

std::optional<bool> VSyncSetting::LoadState() { return BoolField(LoadRecord<VSyncSaveData>(), &VSyncSaveData::vSyncStatus); }
void VSyncSetting::StoreState(bool state) { Store(VSyncSaveData{state}); }

std::optional<bool> DynamicAmbientOcclusionSetting::LoadState() {
    return BoolField(LoadRecord<DynamicAmbientOcclusionSaveData>(),
                     &DynamicAmbientOcclusionSaveData::dynamicAmbientOcclusionState);
}
void DynamicAmbientOcclusionSetting::StoreState(bool state) { Store(DynamicAmbientOcclusionSaveData{state}); }

// ---------------------------------------------------------------- drop-downs

engine::Dropdown* DropdownSetting::dropdown() const {
    SettingTypeTemplate* r = row();
    return r ? r->dropDownValue.get() : nullptr;
}

// Replaces the whole option list, selects without notifying and refreshes the caption, and only
// then adds the listener, so filling the row does not count as a choice. A listener is added on
// every call, so Clear belongs between two calls for the same row.
void DropdownSetting::ShowOptions(const std::vector<std::string>& options, int selected) {
    engine::Dropdown* d = dropdown();
    if (!d) return;
    d->ClearOptions();
    d->AddOptions(options);
    d->SetValueWithoutNotify(selected);
    d->RefreshShownValue();
    d->onValueChanged.AddListener(Delegate<int>::Bind<&DropdownSetting::OnDropdownChanged>(this));
}

void DropdownSetting::Clear() {
    // Saving comes first, while the row and its drop-down can still be reached.
    Save();
    if (engine::Dropdown* d = dropdown()) d->onValueChanged.RemoveAllListeners();
}

namespace {
// Entry 0 for an index outside the options, logged once per reading.
int InRange(int index, size_t count, std::string_view key) {
    // An empty list also ends in 0. A caller that uses the result as an index therefore needs at
    // least one option; ResolutionSetting tests the size again for that reason.
    if (index >= 0 && size_t(index) < count) return index;
    engine::Debug::LogErrorf("The saved option {} of setting '{}' is not among its {} options; option 0 is used",
                             index, key, count);
    return 0;
}
}  // namespace

int FPSSetting::ValidIndex(int index) const { return InRange(index, FPSList.size(), SAVE_KEY); }
// The target is one above the number listed, so the entry "60" gives 61. std::stoi throws when an
// entry does not begin with a number, so the list has to hold numbers and the unit is added
// elsewhere.
int FPSSetting::TargetOf(int index) const { return std::stoi(FPSList[size_t(ValidIndex(index))]) + 1; }

void FPSSetting::DefaultLoadSave() {
    auto rec = LoadRecord<FPSSaveData>();
    // The index is checked on loading, as the list may have become shorter since the record was
    // written.
    currentDropdownValue = ValidIndex(rec ? rec->fpsIndex : defaultDropdownValue);
}

// The unit is joined only to the texts on show: "60" with the unit "FPS" is shown as "60 FPS", and
// alone when there is no unit word. FPSList stays bare because TargetOf and Save read it.
void FPSSetting::Initialize() {
    std::vector<std::string> shown;
    const std::string unit = Localization::QuickFetch(71);
    for (const std::string& v : FPSList) shown.push_back(unit.empty() ? v : v + " " + unit);
    DefaultLoadSave();
    ShowOptions(shown, currentDropdownValue);
    // The frame rate is applied here and not in DefaultLoadSave, so loading alone does not change
    // it.
    engine::Application::SetTargetFrameRate(TargetOf(currentDropdownValue));
}

void FPSSetting::OnDropdownChanged(int index) {
    currentDropdownValue = ValidIndex(index);
    // Writes the checked index back, so that the control shows option 0 if the index had to be
    // replaced. It does so without notifying, which would call this method again.
    if (engine::Dropdown* d = dropdown()) d->SetValueWithoutNotify(currentDropdownValue);
    engine::Application::SetTargetFrameRate(TargetOf(currentDropdownValue));
}

void FPSSetting::Save() {
    // One checked index serves both fields, so the stored number and the stored text name the same
    // option.
    const int i = ValidIndex(currentDropdownValue);
    Store(FPSSaveData{i, FPSList[size_t(i)]});
}

// Turns the option's position into a sample count: option 2 gives 4 samples. Option 0 and values
// outside the list give 1, which means no multisampling.
int AntiAliasingSetting::GetLevel(int value) {
    switch (value) {
        case 1: return 2;
        case 2: return 4;
        case 3: return 8;
        default: return 1;
    }
}

void AntiAliasingSetting::DefaultLoadSave() {
    auto rec = LoadRecord<AntiAliasingSaveData>();
    // Remembers whether there was a record, because Initialize and Save act differently without
    // one.
    loaded_ = bool(rec);
    if (!rec) return;
    // The saved count holds from the start, not only once the row was shown.
    engine::RenderPipeline::SetMsaaSampleCount(GetLevel(rec->aAliasingIndex));
    // The sample count was set from the raw index, and the two still agree for a bad one: -1 gives
    // 1 sample there and option 0 here, which also stands for 1 sample.
    currentDropdownValue = InRange(rec->aAliasingIndex, AAList.size(), SAVE_KEY);
}

void AntiAliasingSetting::Initialize() {
    DefaultLoadSave();
    // Without a record the load left everything untouched, so one sample and its matching option 0
    // are set here.
    if (!loaded_) {
        engine::RenderPipeline::SetMsaaSampleCount(1);
        currentDropdownValue = 0;
    }
    ShowOptions(AAList, currentDropdownValue);
}

void AntiAliasingSetting::OnDropdownChanged(int index) {
    currentDropdownValue = index;
    engine::RenderPipeline::SetMsaaSampleCount(GetLevel(index));
    if (engine::Dropdown* d = dropdown()) d->SetValueWithoutNotify(index);
}

void AntiAliasingSetting::Save() {
    // With a row the row's choice; without one the choice loaded (the start-up pass keeps it).
    engine::Dropdown* d = dropdown();
    // With neither a row nor a loaded record nothing is stored, so a start-up pass does not create
    // a record for a choice that was never made.
    if (d || loaded_) Store(AntiAliasingSaveData{d ? d->value() : currentDropdownValue, ""});
}

// Does not save, unlike the base class: it only detaches, and the choice is stored by the Save
// that follows a control change.
void AntiAliasingSetting::Clear() {
    if (engine::Dropdown* d = dropdown()) d->onValueChanged.RemoveAllListeners();
}

int TextureResolutionSetting::ValidIndex(int index) const {
    return InRange(index, textureResolutionTextList.size(), SAVE_KEY);
}

// The global event holds a delegate bound to this object. If it stayed registered, the next tier
// change would call into a destroyed setting.
TextureResolutionSetting::~TextureResolutionSetting() {
    if (listening_)
        GraphicTierUpdaterEvent::RemoveGlobalListener(
            Delegate<std::string_view>::Bind<&TextureResolutionSetting::OnTierUpdated>(this));
}

void TextureResolutionSetting::DefaultLoadSave() {
    auto rec = LoadRecord<TextureResolutionSaveData>();
    currentDropdownValue = ValidIndex(rec ? rec->textureResIndex : defaultDropdownValue);
}

void TextureResolutionSetting::Initialize() {
    DefaultLoadSave();
    ShowOptions(textureResolutionTextList, currentDropdownValue);
    // The flag keeps the registration to one, even if Initialize runs again before Clear; the
    // destructor and Clear use it to know whether there is something to remove.
    if (!listening_) {
        GraphicTierUpdaterEvent::AddGlobalListener(
            Delegate<std::string_view>::Bind<&TextureResolutionSetting::OnTierUpdated>(this));
        listening_ = true;
    }
}

// The option's position is itself the mipmap limit: 0 keeps full resolution and each further step
// leaves out one more level, so the order of the text list matters.
void TextureResolutionSetting::OnDropdownChanged(int index) {
    currentDropdownValue = ValidIndex(index);
    engine::QualitySettings::SetGlobalTextureMipmapLimit(currentDropdownValue);
}

// Both names are turned into tier indices before they are compared, since the event carries the
// tier's word in the current language. The test for received >= 0 matters because two unknown
// names would both give -1 and look equal. The row can be used only when the setting is tied to a
// tier and that tier is the one announced.
void TextureResolutionSetting::OnTierUpdated(std::string_view tierName) {
    engine::Dropdown* d = dropdown();
    if (!d) return;
    const int received = GraphicsTierSettings::TierIndexOfName(tierName);
    const int own = GraphicsTierSettings::TierIndexOfName(tierType);
    d->SetInteractable(tierSpecific && received >= 0 && received == own);
}

void TextureResolutionSetting::Save() {
    const int i = ValidIndex(currentDropdownValue);
    Store(TextureResolutionSaveData{i, textureResolutionTextList[size_t(i)]});
}

void TextureResolutionSetting::Clear() {
    // The base saves and frees the drop-down first. Resetting the flag afterwards lets a later
    // Initialize register again and keeps the destructor from removing the listener twice.
    DropdownSetting::Clear();
    if (listening_)
        GraphicTierUpdaterEvent::RemoveGlobalListener(
            Delegate<std::string_view>::Bind<&TextureResolutionSetting::OnTierUpdated>(this));
    listening_ = false;
}

namespace {
// Changes only the size and passes the present full-screen mode back in, so choosing a resolution
// does not switch between window and full screen.
void SetScreenTo(const ResolutionType& entry) {
    const engine::Resolution r = entry.GetResolutionRaw();
    engine::Screen::SetResolution(r.width, r.height, engine::Screen::fullScreen());
}
}  // namespace

void ResolutionSetting::Initialize() {
    const std::vector<ResolutionType> list = DynamicSettings::GetScreenResolutionsList();
    std::vector<std::string> shown;
    for (const ResolutionType& r : list)
        shown.push_back(fmt::format("{0} x {1}", r.GetResolutionRaw().width, r.GetResolutionRaw().height));
    // A saved index wins if it is still in the list, and becomes 0 if the list no longer reaches
    // that far. Without a record DynamicSettings picks an index from the length of the list.
    int32_t index = 0;
    if (auto rec = LoadRecord<ResolutionSaveData>()) {
        index = rec->resolutionIndex;
        if (index < 0 || size_t(index) >= list.size()) index = InRange(index, list.size(), SAVE_KEY);
    } else {
        index = DynamicSettings::MemoryResolutionIndex(int32_t(list.size()));
    }
    currentResolutionIndex = index;
    ShowOptions(shown, index);
    // Index 0 is also what an empty list ends with, so the size is tested again before the entry
    // is read.
    if (size_t(index) < list.size()) SetScreenTo(list[size_t(index)]);
    engine::Debug::Logf("RESOLUTION SET TO {}x{}", engine::Screen::width(), engine::Screen::height());
}

void ResolutionSetting::OnDropdownChanged(int index) {
    // The list is fetched anew for each choice rather than kept from Initialize. An index outside
    // it is ignored, and the resolution in force stays.
    const std::vector<ResolutionType> list = DynamicSettings::GetScreenResolutionsList();
    if (index < 0 || size_t(index) >= list.size()) return;
    currentResolutionIndex = index;
    if (engine::Dropdown* d = dropdown()) d->SetValueWithoutNotify(index);
    SetScreenTo(list[size_t(index)]);
}

// Takes the index as saved, without building the list or changing the screen; the range is checked
// in Initialize, before the index is used. Without a record the field keeps its value.
void ResolutionSetting::DefaultLoadSave() {
    if (auto rec = LoadRecord<ResolutionSaveData>()) currentResolutionIndex = rec->resolutionIndex;
}

void ResolutionSetting::Save() { Store(ResolutionSaveData{currentResolutionIndex}); }

void LocalizationSetting::Initialize() {
    if (engine::Dropdown* d = dropdown()) d->ClearOptions();
    // Without the manager there are no languages to offer, so the drop-down is left empty and gets
    // no listener.
    LocalizationManager* m = LocalizationManager::hasInstance() ? LocalizationManager::instance() : nullptr;
    if (!m) {
        engine::Debug::LogError("Couldn't load localization manager in settings");
        return;
    }
    // Stays -1 when there is no record, which tells the last line apart from a saved language
    // found at position 0.
    int selected = -1;
    if (auto rec = LoadRecord<IntSaveData>()) {
        // The language is set first, and the search then uses what the manager reports as current,
        // so the option shown is the language in force even if that differs from the saved one.
        // When it is not in the list, option 0 is shown.
        m->SetLocalizedLanguage(engine::SystemLanguage(rec->savedData));
        selected = 0;
        for (size_t i = 0; i < m->supportedLanguages.size(); ++i)
            if (m->supportedLanguages[i].first == m->currentLanguage()) selected = int(i);
    } else {
        m->SetDeviceDefaultLanguage();
    }
    engine::Dropdown* d = dropdown();
    ShowOptions(m->GetSupportedLanguagesNames(), selected >= 0 ? selected : (d ? d->value() : 0));
}

// The option's position is used directly as an index into supportedLanguages, so the names shown
// in the drop-down have to come in that same order.
void LocalizationSetting::SetLanguage(int languageIndex) {
    LocalizationManager* m = LocalizationManager::hasInstance() ? LocalizationManager::instance() : nullptr;
    if (!m) return;
    if (languageIndex >= 0 && size_t(languageIndex) < m->supportedLanguages.size()) {
        m->SetLocalizedLanguage(m->supportedLanguages[size_t(languageIndex)].first);
    } else {
        engine::Debug::LogErrorf("Language option {} is not among the {} languages; English is used", languageIndex,
                                 m->supportedLanguages.size());
        m->SetLocalizedLanguage(LocalizationManager::kEnglish);
    }
    // Runs after either branch, once the new language is set, so that the word table belongs to
    // the language now in force.
    LocalizationManager::InitializeLanguage();
}

void LocalizationSetting::Save() {
    // Stores the language's own number and not its position in the drop-down, so the choice
    // survives a change in the order of the list.
    if (LocalizationManager* m = LocalizationManager::hasInstance() ? LocalizationManager::instance() : nullptr) Store(IntSaveData{int32_t(m->currentLanguage())});
}

// ---------------------------------------------------------------- actions

void PlayerNameSetting::GreyButton(bool enabled) const {
    // Locks or frees the confirm button and colours its label to match, so that the look and the
    // state change together.
    SettingTypeTemplate* r = row();
    if (!r) return;
    if (engine::Button* b = r->inputButton.get()) {
        b->SetInteractable(enabled);
        if (auto* label = b->gameObject().GetComponentInChildren<engine::Text>()) label->color = enabled ? kSettingWhite : kSettingGrey;
    }
}

void PlayerNameSetting::Initialize() {
    SettingTypeTemplate* r = row();
    if (!r) return;
    if (engine::Button* b = r->inputButton.get()) b->onClick.AddListener(Delegate<>::Bind<&PlayerNameSetting::OnConfirm>(this));
    if (engine::InputField* f = r->inputFieldButton.get())
        f->onValueChanged.AddListener(Delegate<std::string>::Bind<&PlayerNameSetting::OnEdit>(this));
    // The field starts empty, so there is nothing to confirm until OnEdit sees some text.
    GreyButton(false);
}

void PlayerNameSetting::OnEdit(std::string text) { GreyButton(!text.empty()); }

void PlayerNameSetting::OnConfirm() {
    SettingTypeTemplate* r = row();
    engine::InputField* f = r ? r->inputFieldButton.get() : nullptr;
    const std::string text = f ? f->text() : std::string{};
    if (!text.empty()) {
        backend::ExecutePlayfabRequest<backend::EmptyResponse> request;
        request.FunctionName = "ChangeUsername";
        request.Parameter = backend::FunctionParameter(text);
        // The text is captured by value because the answer arrives later, when the field has been
        // emptied and the row may be gone. The network object is looked up at that time for the
        // same reason.
        request.SuccessCallback = [text](const backend::EmptyResponse&) {
            if (StormvaleNetwork::hasInstance()) StormvaleNetwork::instance()->ChangeUsername(text);
        };
        request.ErrorCallback = [](const std::string& error) { OnError(error); };
        request.ShowWindow = true;
        request.LoadingText = Localization::QuickFetch(kWaitingWord);
        // The request is moved away and must not be used after this line.
        backend::NetworkAPIManager::ExecutePlayFabRequest<backend::EmptyResponse>(std::move(request));
    }
    // The field is emptied at once, whatever the answer will be. As this does not notify, OnEdit
    // does not run and the button has to be greyed by hand.
    if (f) f->SetTextWithoutNotify("");
    GreyButton(false);
}

// Only resets and detaches the controls. There is nothing to save, as the name leaves through the
// request and not through a record.
void PlayerNameSetting::Clear() {
    SettingTypeTemplate* r = row();
    if (!r) return;
    if (engine::InputField* f = r->inputFieldButton.get()) {
        f->SetTextWithoutNotify("");
        f->onValueChanged.RemoveAllListeners();
    }
    GreyButton(false);
    if (engine::Button* b = r->inputButton.get()) b->onClick.RemoveAllListeners();
}

namespace {
// Shared by the settings that are a single button: writes the caption in the current language and
// adds the press handler. DropPress undoes the handler, and both accept a null row.
void LabelAndPress(SettingTypeTemplate* r, int32_t word, Delegate<> press) {
    if (!r) return;
    if (engine::Text* t = r->buttonSpawnText.get()) t->text = Localization::QuickFetch(word);
    if (engine::Button* b = r->buttonSpawn.get()) b->onClick.AddListener(std::move(press));
}
void DropPress(SettingTypeTemplate* r) {
    if (r)
        if (engine::Button* b = r->buttonSpawn.get()) b->onClick.RemoveAllListeners();
}
}  // namespace

void DeleteSaveSetting::Initialize() { LabelAndPress(row(), kLabelWord, Delegate<>::Bind<&DeleteSaveSetting::OnPress>(this)); }
void DeleteSaveSetting::Clear() { DropPress(row()); }
void DeleteSaveSetting::OnPress() { SaveLoadManager::DeleteSaveFileStatic(); }

void HUDEditorSetting::Initialize() { LabelAndPress(row(), kLabelWord, Delegate<>::Bind<&HUDEditorSetting::OnPress>(this)); }
void HUDEditorSetting::Clear() { DropPress(row()); }
void HUDEditorSetting::OnPress() {
    ISettingsHudHooks& hooks = SettingsHudHooks();
    // The pause menu is hidden before the editor opens, so the two are not on screen together.
    hooks.HidePauseMenu();
    SettingHandler* screen = SettingHandler::hasInstance() ? SettingHandler::instance() : nullptr;
    // The parent is null when there is no settings screen, and OpenHudEditor is called with it all
    // the same.
    engine::Transform* parent = screen ? screen->transformObjectsPlacement.get() : nullptr;
    hooks.OpenHudEditor(parent);
}

// ---------------------------------------------------------------- graphics tiers

int GraphicsTierSettings::TierIndexOfName(std::string_view name) {
    // Compares first with the words of the current language and then with the key that the
    // localization manager finds for the name; -1 means that neither matched. An empty name is
    // kept out of the first loop, because a word that could not be fetched is empty as well and
    // would match it.
    for (size_t i = 0; i < kTierWords.size(); ++i)
        if (!name.empty() && Localization::QuickFetch(kTierWords[i]) == name) return int(i);
    const int32_t key = LocalizationManager::FetchKey(name);
    for (size_t i = 0; i < kTierWords.size(); ++i)
        if (key == kTierWords[i]) return int(i);
    return -1;
}

std::string GraphicsTierSettings::GetGraphicList(int tier) const {
    // The empty list has to be handled first, since std::clamp is undefined when the upper bound,
    // here -1, lies below the lower one. With four tiers, 1000 gives the last name and -1 the
    // first.
    if (graphicsTiers.empty()) return {};
    tier = std::clamp(tier, 0, int(graphicsTiers.size()) - 1);
    return graphicsTiers[size_t(tier)];
}

void GraphicsTierSettings::DefaultLoadSave() {
    auto rec = LoadRecord<GraphicTierSaveData>();
    // A negative saved tier counts as no record, since the field is unsigned and -1 would become a
    // huge number. The quality level in force is used instead.
    currentTier = rec && rec->currentTier >= 0 ? uint32_t(rec->currentTier)
                                               : uint32_t(engine::QualitySettings::GetQualityLevel());
}

// Listeners get the tier's name and not its number. The name comes from graphicsTiers, so that
// list must be filled before this is called or the name is empty.
void GraphicsTierSettings::Raise(int tier) {
    if (!graphicTierUpdaterEvent) graphicTierUpdaterEvent = std::make_unique<GraphicTierUpdaterEvent>();
    const std::string name = GetGraphicList(tier);
    graphicTierUpdaterEvent->Invoke(name);
}

// Searches by tierPlacement and not by position, because a tile that could not be made leaves the
// list shorter. References whose tile is gone are skipped, and null means that the tier has no
// tile.
ImageTier* GraphicsTierSettings::TileOf(uint32_t tier) const {
    for (const auto& t : cachedTiers)
        if (ImageTier* tile = t.get(); tile && tile->tierPlacement == tier) return tile;
    return nullptr;
}

void GraphicsTierSettings::Initialize() {
    graphicsTiers.clear();
    cachedTiers.clear();
    DefaultLoadSave();
    for (int32_t word : kTierWords) graphicsTiers.push_back(Localization::QuickFetch(word));
    // Announced before the test for a row, so listeners learn the tier without one. The limit of
    // 1000 keeps a large unsigned value from turning negative in the int, and GetGraphicList then
    // brings it down to the last tier.
    Raise(int(std::min<uint32_t>(currentTier, 1000)));
    SettingTypeTemplate* r = row();
    if (!r || !r->templateImageTier) return;
    for (size_t i = 0; i < graphicsTiers.size(); ++i) {
        // The tiles go into the row's container, or straight into the row when it has none.
        engine::GameObject* go = SettingTypeTemplate::Creator(r->templateImageTier, r->contentImageTier.get()
                                                                                        ? &r->contentImageTier->transform()
                                                                                        : &r->transform());
        ImageTier* tile = go ? go->GetComponent<ImageTier>() : nullptr;
        if (!tile) continue;
        if (engine::Text* t = tile->nameTier.get()) t->text = graphicsTiers[i];
        // TileOf finds the tile by this number, so it is set before the tile joins cachedTiers.
        tile->tierPlacement = uint32_t(i);
        tile->settingTypeTemplate = r;
        cachedTiers.emplace_back(tile);
        tile->SelectedTier(i == currentTier);
    }
}

void GraphicsTierSettings::SetGraphicsTier(uint32_t newTier) {
    // The old tile is looked up through currentTier, so it has to be deselected before that field
    // changes.
    if (ImageTier* old = TileOf(currentTier)) old->SelectedTier(false);
    const uint32_t last = cachedTiers.empty() ? 0 : uint32_t(cachedTiers.size() - 1);
    // Keeps the stored tier among the tiles on show: with four tiles, a newTier of 6 is kept as 3.
    currentTier = std::min(newTier, last);
    engine::QualitySettings::SetQualityLevel(int(newTier), true);
    if (ImageTier* now = TileOf(currentTier)) now->SelectedTier(true);
    Raise(int(std::min<uint32_t>(newTier, 1000)));
}

// Repeats the announcement for listeners that joined after Initialize made it, such as a texture
// row built later than this one.
void GraphicsTierSettings::Delayed() { Raise(int(std::min<uint32_t>(currentTier, 1000))); }
void GraphicsTierSettings::Save() { Store(GraphicTierSaveData{int32_t(currentTier)}); }
void GraphicsTierSettings::Clear() {
    Save();
    // Drops the references only; the tiles themselves are not destroyed here.
    cachedTiers.clear();
}

// ---------------------------------------------------------------- factory

namespace {
// Gives every setting class a creating function of the same type, so that the table can hold plain
// function pointers.
template <class T>
std::unique_ptr<SettingType> Make() {
    return std::make_unique<T>();
}
struct Maker {
    const char* name;
    std::unique_ptr<SettingType> (*make)();
};
// A name has to match the text passed to MakeSetting exactly, including case. A new setting class
// needs a line here, or it cannot be created by name.
constexpr Maker kMakers[] = {
    {"MasterAudioSetting", &Make<MasterAudioSetting>},
    {"MenuMusicAudioSetting", &Make<MenuMusicAudioSetting>},
    {"GunshotAudioSetting", &Make<GunshotAudioSetting>},
    {"HitMarkerAudioSetting", &Make<HitMarkerAudioSetting>},
    {"InputSensitivitySetting", &Make<InputSensitivitySetting>},
    {"GyroSensitivitySetting", &Make<GyroSensitivitySetting>},
    {"InputSmoothingSetting", &Make<InputSmoothingSetting>},
    {"InputTouchThresholdSetting", &Make<InputTouchThresholdSetting>},
    {"FOVSetting", &Make<FOVSetting>},
    {"RenderSetting", &Make<RenderSetting>},
    {"BoolTypeSetting", &Make<BoolTypeSetting>},
    {"EnvironmentLightingSetting", &Make<EnvironmentLightingSetting>},
    {"GyroSetting", &Make<GyroSetting>},
    {"PostProcessingSetting", &Make<PostProcessingSetting>},
    {"ShaderSwitchSetting", &Make<ShaderSwitchSetting>},
    {"SupportHDRSetting", &Make<SupportHDRSetting>},
    {"VSyncSetting", &Make<VSyncSetting>},
    {"DynamicAmbientOcclusionSetting", &Make<DynamicAmbientOcclusionSetting>},
    {"FPSSetting", &Make<FPSSetting>},
    {"AntiAliasingSetting", &Make<AntiAliasingSetting>},
    {"TextureResolutionSetting", &Make<TextureResolutionSetting>},
    {"ResolutionSetting", &Make<ResolutionSetting>},
    {"LocalizationSetting", &Make<LocalizationSetting>},
    {"PlayerNameSetting", &Make<PlayerNameSetting>},
    {"DeleteSaveSetting", &Make<DeleteSaveSetting>},
    {"HUDEditorSetting", &Make<HUDEditorSetting>},
    {"GraphicsTierSettings", &Make<GraphicsTierSettings>},
};
}  // namespace

// Searches the table from the front and hands the new object to the caller, who owns it. An
// unknown name gives null without a log entry, so the caller has to test the result.
std::unique_ptr<SettingType> MakeSetting(std::string_view className) {
    for (const Maker& m : kMakers)
        if (className == m.name) return m.make();
    return nullptr;
}

void ReadSettingExtras(SettingType&, const nlohmann::json&) {}

}  // namespace quelmark::frontend

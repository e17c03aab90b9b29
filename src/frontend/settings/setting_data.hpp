#pragma once
// The settings model. SettingData (the asset "settings/SettingData") lists the categories of the
// settings screen; a category lists entries, each a row (SettingTypeHandler) or a sub-category
// (SettingSubCategoryHandler) grouping rows; a row names its kind of control and owns its
// setting, an object of a SettingType subclass (settings.hpp). A setting stores exactly one
// record under its SAVE_KEY in the save store.
//
// The asset owns its categories, entries and settings for the whole run; the start-up pass, the
// menu screen, the in-match screen and the settings page all use the same setting objects.
//
// RegisterSettingData() makes the shared asset core's ISettingData, so the device settings'
// start-up request runs TriggerSaveAll. Loading a setting never stops the pass: a record that is not readable is
// logged once with its key and treated as not saved, so the default replaces it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_manager.hpp"
#include "core/frontend_services.hpp"
#include "core/save_load_manager.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/services.hpp"

namespace quelmark::backend {
struct PlayFabError;
}

namespace quelmark::frontend {

enum class SettingTypeEnum : int32_t {
    None = 0,
    Image = 1,
    OnOff = 2,
    Slider = 3,
    Dropdown = 4,
    ButtonSpawn = 5,
    InputSolo = 6,
    InputButton = 7,
    TextOnly = 8,
};
constexpr int kSettingTypeCount = 9;

class SettingTypeTemplate;
class SettingCategoryHandler;

// A scene object template: makes a fresh copy under the parent (the settings' row, tab and
// block templates are built from the engine's widgets).
using ObjectTemplate = std::function<engine::GameObject*(engine::Transform* parent)>;

// Every setting; the five operations are its own, see settings.hpp for each class.
class SettingType {
public:
    virtual ~SettingType() = default;
    // The class name as the asset names it.
    virtual const char* className() const = 0;

    bool disableSetting = false;
    bool disableInGame = false;
    bool skipPreload = false;
    bool tierSpecific = false;
    std::string tierType;
    std::string SAVE_KEY;
    std::string SAVE_DATA;
    bool defaultOffOnValue = false;
    bool currentOffOnValue = false;
    float minSliderValue = 1;
    float maxSliderValue = 50;
    float defaultSliderValue = 20;
    float currentSliderValue = 0;
    int32_t defaultDropdownValue = 0;
    int32_t currentDropdownValue = 0;
    SettingTypeEnum settingTypeEnum = SettingTypeEnum::None;
    // The row showing the setting, set by the screen; a destroyed row counts as none.
    engine::Ref<SettingTypeTemplate> tiedSettingType;

    // Called by the screen after it built the row and tied it.
    virtual void Initialize() = 0;
    // Called when the row is destroyed.
    virtual void Clear() = 0;
    // Writes the record under SAVE_KEY.
    virtual void Save() = 0;
    // Once per shown row after a category's rows are laid out.
    virtual void Delayed() = 0;
    // The saved record (or the default) becomes the current value; applied where the setting
    // applies on load.
    virtual void DefaultLoadSave() = 0;
    // The text under SAVE_KEY into data; true when it is present, not empty and not "{}".
    virtual bool CheckSaveData(std::string& data);
    virtual bool CheckSaveData();
    // Shows the state on the row's on and off buttons (nothing without a row).
    virtual void SwitchState(bool state);
    // Logs "String Error: " and the error.
    static void OnError(const std::string& error);
    // Logs "PlayfabErrorClass Error: " and the backend error's full report.
    static void OnError(const backend::PlayFabError& error);

    // The row, or nullptr.
    SettingTypeTemplate* row() const { return tiedSettingType.get(); }

protected:
    // The saved record of type T, or nothing when none is saved or it cannot be read (one
    // error naming the key; the record counts as not saved).
    template <class T>
    std::optional<T> LoadRecord() {
        if (!CheckSaveData(SAVE_DATA)) return std::nullopt;
        auto rec = engine::JsonUtility::FromJson<T>(SAVE_DATA, "save data '" + SAVE_KEY + "'");
        if (!rec) engine::Debug::LogErrorf("The saved setting '{}' is damaged; its default is used", SAVE_KEY);
        return rec;
    }
    template <class T>
    void Store(const T& record) const {
        SaveLoadManager::SaveStatic(SAVE_KEY, record);
    }
};

// Titles and descriptions by word key, looked up anew on every read (empty for key 0).
std::string SettingText(uint32_t wordKey);

class SettingBase {
public:
    virtual ~SettingBase() = default;
    uint32_t m_nameTranslation = 0;
    uint32_t m_descriptionTranslation = 0;
    uint32_t nameTranslation() const { return m_nameTranslation; }
    uint32_t descriptionTranslation() const { return m_descriptionTranslation; }
    std::string name() const { return SettingText(m_nameTranslation); }
    std::string description() const { return SettingText(m_descriptionTranslation); }
};

class SettingTypeHandler : public SettingBase {
public:
    SettingTypeEnum m_settingTypeEnum = SettingTypeEnum::None;
    std::unique_ptr<SettingType> typeUsed;
    SettingTypeEnum settingTypeEnum() const { return m_settingTypeEnum; }
    // Also sets the setting's kind when there is a setting.
    void SetSettingTypeEnum(SettingTypeEnum kind);
};

class SettingSubCategoryHandler : public SettingBase {
public:
    bool toggleEnabled = true;
    std::vector<std::unique_ptr<SettingTypeHandler>> settingsTypeList;
};

// The entries of a category (also of a category asset of its own).
class SettingCategoryHandler {
public:
    uint32_t m_nameTranslation = 0;
    bool disableInGame = false;
    std::vector<std::unique_ptr<SettingBase>> settingsSubCategoryList;
    uint32_t nameTranslation() const { return m_nameTranslation; }
    std::string name() const { return SettingText(m_nameTranslation); }
};
// One category on its own, for the settings page module.
class SettingCategoryScriptableObject : public SettingCategoryHandler {};

// ---- events
class SwitchCategorySettingEvent : public EventManager<SwitchCategorySettingEvent, SettingCategoryHandler*> {};
class DisplayInfoEvent : public EventManager<DisplayInfoEvent, SettingTypeTemplate*> {};
class DisplayInfoStateEvent : public EventManager<DisplayInfoStateEvent, bool> {};
// The display name of the graphics tier now in force.
class GraphicTierUpdaterEvent : public EventManager<GraphicTierUpdaterEvent, std::string_view> {};

class SettingData : public ISettingData {
public:
    static constexpr const char* kAddress = "settings/SettingData";

    std::string savedPath;
    ObjectTemplate categoryTemplate;
    ObjectTemplate subCategoryTemplate;
    // Row template by kind (empty: none for that kind).
    ObjectTemplate settingTemplateType[kSettingTypeCount];
    std::vector<std::unique_ptr<SettingCategoryHandler>> settingsListed;

    // For each category and entry in order, every setting not skipPreload: DefaultLoadSave,
    // then Save (hidden, disabled and in-game-only entries alike).
    void TriggerSaveAll() override;
    // Writes the titles and descriptions to "<data folder>/languageData.txt".
    void SaveTextExternally();

    // The template of a kind (nullptr when none).
    const ObjectTemplate* TemplateFor(SettingTypeEnum kind) const;
    // Every setting of the asset in pass order (rows of sub-categories included).
    std::vector<SettingType*> AllSettings() const;
    // The first setting under that save key, or nullptr.
    SettingType* FindByKey(std::string_view key) const;

    // Reads an asset from its JSON text; bad entries are logged once with their key and
    // skipped. Templates are not read: the default ones are set by the screen.
    static std::unique_ptr<SettingData> FromJson(std::string_view json, std::string_view source);
    // Reads a category asset's JSON (one category object).
    static std::unique_ptr<SettingCategoryScriptableObject> CategoryFromJson(std::string_view json,
                                                                             std::string_view source);
};

// The program's settings asset: loaded from kAddress on first use (an empty asset after one
// error when it cannot be read).
SettingData& SharedSettingData();
// Makes the shared asset core's ISettingData while the token lives (the program registers it
// at start-up; the asset is read at the first request).
engine::ServiceToken RegisterSettingData();
// Forgets the shared asset (tests: the next use reads it again).
void ResetSharedSettingDataForTests();

}  // namespace quelmark::frontend

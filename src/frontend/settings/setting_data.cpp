/*
 * Builds the tree of settings categories, sub-categories and rows from JSON and keeps one shared
 * copy of it for the program. FromJson hands each category to ReadCategory, which lets ReadRow
 * build the rows; a bad row is logged and dropped while the rest of the tree stays.
 * SharedSettingData loads the asset on first use, and the registered service forwards to it.
 * Saving and searching both walk the tree through ForEachRow, so they agree on which rows exist
 * and in what order.
 */
#include "frontend/settings/setting_data.hpp"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "backend/playfab_records.hpp"
#include "core/services/localization_services.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "frontend/settings/setting_handler.hpp"
#include "frontend/settings/settings.hpp"

namespace quelmark::frontend {

// Key 0 stands for no text, which is also what WordKey gives for a missing field. The cast keeps
// the 32 bits, so a key above 2147483647 is looked up as a negative number: 4294967295 becomes -1.
std::string SettingText(uint32_t wordKey) {
    if (wordKey == 0) return {};
    return Localization::QuickFetch(int32_t(wordKey));
}

// ---- SettingType

bool SettingType::CheckSaveData(std::string& data) {
    // data is overwritten in either case and is empty when nothing was stored. Whether a save
    // exists is told by the return value, not by data.
    std::optional<std::string> text = SaveLoadManager::LoadStatic(SAVE_KEY);
    data = text.value_or(std::string{});
    return SaveLoadManager::IsPresent(text);
}

bool SettingType::CheckSaveData() {
    std::string unused;
    return CheckSaveData(unused);
}

void SettingType::SwitchState(bool state) {
    // A setting can exist without a row on screen; then there is nothing to switch.
    SettingTypeTemplate* r = row();
    if (!r) return;
    r->ShowOnOff(state);
}

void SettingType::OnError(const std::string& error) { engine::Debug::LogError("String Error: " + error); }
void SettingType::OnError(const backend::PlayFabError& error) {
    engine::Debug::LogError("PlayfabErrorClass Error: " + error.GenerateErrorReport());
}

// The kind is held both here and in the setting, and this method keeps the two equal. A setting
// attached later does not get the kind by itself, so typeUsed has to be filled before the call.
void SettingTypeHandler::SetSettingTypeEnum(SettingTypeEnum kind) {
    m_settingTypeEnum = kind;
    if (typeUsed) typeUsed->settingTypeEnum = kind;
}

// ---- SettingData

namespace {

// DefaultLoadSave comes first so that Save works on the state it leaves behind.
void RunPreload(SettingType* s) {
    if (!s || s->skipPreload) return;
    s->DefaultLoadSave();
    s->Save();
}

template <class F>
void ForEachRow(const SettingCategoryHandler& category, F&& f) {
    // An entry is either a row of its own or a sub-category holding rows. Null entries fail both
    // casts and are skipped, so f gets an existing row, but that row's typeUsed may still be null.
    for (const auto& entry : category.settingsSubCategoryList) {
        if (auto* row = dynamic_cast<SettingTypeHandler*>(entry.get())) {
            f(*row);
        } else if (auto* sub = dynamic_cast<SettingSubCategoryHandler*>(entry.get())) {
            for (const auto& r : sub->settingsTypeList)
                if (r) f(*r);
        }
    }
}

}  // namespace

void SettingData::TriggerSaveAll() {
    for (const auto& category : settingsListed)
        if (category) ForEachRow(*category, [](SettingTypeHandler& row) { RunPreload(row.typeUsed.get()); });
}

// Gives null both for a kind outside the table and for a kind whose template is empty. The pointer
// leads into this object's own table and lives no longer than it.
const ObjectTemplate* SettingData::TemplateFor(SettingTypeEnum kind) const {
    const int i = int(kind);
    if (i < 0 || i >= kSettingTypeCount || !settingTemplateType[i]) return nullptr;
    return &settingTemplateType[i];
}

// The pointers are borrowed from the rows, in listed order, and are valid only while this data and
// its rows exist.
std::vector<SettingType*> SettingData::AllSettings() const {
    std::vector<SettingType*> out;
    for (const auto& category : settingsListed)
        if (category)
            ForEachRow(*category, [&](SettingTypeHandler& row) {
                if (row.typeUsed) out.push_back(row.typeUsed.get());
            });
    return out;
}

// If two settings share a key, the first in listed order is returned. Each call collects the whole
// list anew.
SettingType* SettingData::FindByKey(std::string_view key) const {
    for (SettingType* s : AllSettings())
        if (s->SAVE_KEY == key) return s;
    return nullptr;
}

void SettingData::SaveTextExternally() {
    savedPath = engine::Application::persistentDataPath() + "/languageData.txt";
    std::error_code ec;
    // The error code overload keeps a file that does not exist yet from throwing.
    std::filesystem::remove(savedPath, ec);
    std::ofstream out(savedPath, std::ios::trunc);
    if (!out) {
        engine::Debug::LogError("Could not write the settings texts to " + savedPath);
        return;
    }
    for (const auto& category : settingsListed) {
        if (!category) continue;
        out << "> " << category->name() << '\n';
        for (const auto& entry : category->settingsSubCategoryList) {
            if (!entry) continue;
            out << "\t>- " << entry->name() << " - " << entry->description() << '\n';
            if (auto* sub = dynamic_cast<SettingSubCategoryHandler*>(entry.get()))
                for (const auto& r : sub->settingsTypeList)
                    if (r) out << "\t\t>-- " << r->name() << " - " << r->description() << '\n';
        }
        out << "\n\n";
    }
}

// ---- reading the asset

namespace {

// The parser stores whole numbers without a minus sign as unsigned, so 5 is accepted, while -5,
// 5.0 and "5" all give 0, meaning no text.
uint32_t WordKey(const nlohmann::json& j, const char* field) {
    auto it = j.find(field);
    if (it == j.end() || !it->is_number_unsigned()) return 0;
    return it->get<uint32_t>();
}

template <class T>
void Read(const nlohmann::json& j, const char* field, T& into) {
    // A missing field keeps the default silently, while one that cannot be converted keeps it with
    // an error. The target is assigned only after the conversion has succeeded.
    auto it = j.find(field);
    if (it == j.end()) return;
    try {
        into = it->get<T>();
    } catch (const nlohmann::json::exception&) {
        engine::Debug::LogErrorf("Settings field '{}' has the wrong type; its default stays", field);
    }
}

// A row entry; nothing (after one error naming the key) for an unknown class or kind, or a
// slider range whose minimum is above its maximum.
std::unique_ptr<SettingTypeHandler> ReadRow(const nlohmann::json& j, std::string_view source) {
    if (!j.is_object()) {
        engine::Debug::LogErrorf("{}: a settings entry is not an object; skipped", source);
        return nullptr;
    }
    std::string cls, key;
    Read(j, "class", cls);
    Read(j, "SAVE_KEY", key);
    // Starting at -1 makes a missing kind fail the range check below, which must pass before the
    // number is cast to the enum.
    int kind = -1;
    Read(j, "settingTypeEnum", kind);
    if (kind < 0 || kind >= kSettingTypeCount) {
        engine::Debug::LogErrorf("{}: setting '{}' has an unknown kind {}; skipped", source, key, kind);
        return nullptr;
    }
    std::unique_ptr<SettingType> s = MakeSetting(cls);
    if (!s) {
        engine::Debug::LogErrorf("{}: setting '{}' names an unknown class '{}'; skipped", source, key, cls);
        return nullptr;
    }
    s->SAVE_KEY = key;
    Read(j, "disableSetting", s->disableSetting);
    Read(j, "disableInGame", s->disableInGame);
    Read(j, "skipPreload", s->skipPreload);
    Read(j, "tierSpecific", s->tierSpecific);
    Read(j, "tierType", s->tierType);
    Read(j, "defaultOffOnValue", s->defaultOffOnValue);
    Read(j, "minSliderValue", s->minSliderValue);
    Read(j, "maxSliderValue", s->maxSliderValue);
    Read(j, "defaultSliderValue", s->defaultSliderValue);
    Read(j, "defaultDropdownValue", s->defaultDropdownValue);
    // Equal ends are allowed; a range from 10 to 5 drops the row.
    if (s->minSliderValue > s->maxSliderValue) {
        engine::Debug::LogErrorf("{}: setting '{}' has a range from {} to {}; skipped", source, key,
                                 s->minSliderValue, s->maxSliderValue);
        return nullptr;
    }
    // The current values start out equal to the defaults, so they have to be set after the
    // defaults are read.
    s->currentSliderValue = s->defaultSliderValue;
    s->currentOffOnValue = s->defaultOffOnValue;
    s->currentDropdownValue = s->defaultDropdownValue;
    ReadSettingExtras(*s, j);
    auto row = std::make_unique<SettingTypeHandler>();
    row->m_nameTranslation = WordKey(j, "nameTranslation");
    row->m_descriptionTranslation = WordKey(j, "descriptionTranslation");
    // The setting is handed over before SetSettingTypeEnum, which copies the kind into typeUsed;
    // the other way round the setting would not receive it.
    row->typeUsed = std::move(s);
    row->SetSettingTypeEnum(SettingTypeEnum(kind));
    return row;
}

void ReadCategory(const nlohmann::json& j, SettingCategoryHandler& c, std::string_view source) {
    c.m_nameTranslation = WordKey(j, "nameTranslation");
    Read(j, "disableInGame", c.disableInGame);
    auto entries = j.find("settingsSubCategoryList");
    if (entries == j.end() || !entries->is_array()) return;
    for (const auto& e : *entries) {
        // The mere presence of settingsTypeList makes an entry a sub-category. If it is not an
        // array, the sub-category is kept without rows. Other entries, even those that are not
        // objects, go to ReadRow, which logs what it refuses.
        if (e.is_object() && e.contains("settingsTypeList")) {
            auto sub = std::make_unique<SettingSubCategoryHandler>();
            sub->m_nameTranslation = WordKey(e, "nameTranslation");
            sub->m_descriptionTranslation = WordKey(e, "descriptionTranslation");
            Read(e, "toggleEnabled", sub->toggleEnabled);
            if (e["settingsTypeList"].is_array())
                for (const auto& r : e["settingsTypeList"])
                    if (auto row = ReadRow(r, source)) sub->settingsTypeList.push_back(std::move(row));
            c.settingsSubCategoryList.push_back(std::move(sub));
        } else if (auto row = ReadRow(e, source)) {
            c.settingsSubCategoryList.push_back(std::move(row));
        }
    }
}

bool ParseObject(std::string_view json, std::string_view source, nlohmann::json& out) {
    // With exceptions turned off, malformed text gives a discarded value instead of throwing, and
    // the test below catches it.
    out = nlohmann::json::parse(json, nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        engine::Debug::LogErrorf("{}: the settings are not a JSON object", source);
        return false;
    }
    return true;
}

}  // namespace

// The result is never null: text that cannot be used gives empty data, so callers need no null
// check. A category that is not an object is skipped.
std::unique_ptr<SettingData> SettingData::FromJson(std::string_view json, std::string_view source) {
    auto data = std::make_unique<SettingData>();
    nlohmann::json j;
    if (!ParseObject(json, source, j)) return data;
    auto list = j.find("settingsListed");
    if (list == j.end() || !list->is_array()) return data;
    for (const auto& c : *list) {
        if (!c.is_object()) continue;
        auto category = std::make_unique<SettingCategoryHandler>();
        ReadCategory(c, *category, source);
        data->settingsListed.push_back(std::move(category));
    }
    return data;
}

// Here the whole document is one category, without the surrounding settingsListed array.
std::unique_ptr<SettingCategoryScriptableObject> SettingData::CategoryFromJson(std::string_view json,
                                                                               std::string_view source) {
    auto category = std::make_unique<SettingCategoryScriptableObject>();
    nlohmann::json j;
    if (ParseObject(json, source, j)) ReadCategory(j, *category, source);
    return category;
}

// ---- the shared asset

namespace {

// A function-local static is created on first use, so it does not depend on the order in which
// other globals are set up.
std::unique_ptr<SettingData>& Shared() {
    static std::unique_ptr<SettingData> data;
    return data;
}

class SharedSettingDataService final : public ISettingData {
public:
    // The data is fetched on each call and not stored, so registering the service does not load
    // the asset, and a reset is picked up.
    void TriggerSaveAll() override { SharedSettingData().TriggerSaveAll(); }
};

}  // namespace

SettingData& SharedSettingData() {
    std::unique_ptr<SettingData>& data = Shared();
    if (!data) {
        std::shared_ptr<engine::TextAsset> text = engine::LoadAssetNow<engine::TextAsset>(SettingData::kAddress);
        // A missing asset gives empty data, which is kept like any other, so the load is not tried
        // again until a reset. The default templates are applied in both cases.
        data = text ? SettingData::FromJson(text->text, SettingData::kAddress) : std::make_unique<SettingData>();
        UseDefaultTemplates(*data);
    }
    return *data;
}

// Destroys the shared data, so references from SharedSettingData and pointers from AllSettings or
// FindByKey must not be used afterwards. The next access loads the asset again.
void ResetSharedSettingDataForTests() { Shared().reset(); }

engine::ServiceToken RegisterSettingData() {
    // The service is static because the registry receives its address, which has to stay valid
    // after this function returns.
    static SharedSettingDataService service;
    return engine::RegisterService<ISettingData>(&service);
}

}  // namespace quelmark::frontend

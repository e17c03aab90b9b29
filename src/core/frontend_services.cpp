#include "core/frontend_services.hpp"

#include <filesystem>
#include <system_error>

#include "core/save_load_manager.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

void LocalizationManager::Initialize() {
    currentLanguage_ = engine::Application::systemLanguage();
    std::string stored;
    if (SaveLoadManager::ValidateSaveData("LOCALIZATION", stored)) {
        auto lang = engine::JsonUtility::FromJson<IntSaveData>(stored, "save data 'LOCALIZATION'");
        if (lang && lang->savedData >= 0 && lang->savedData <= int32_t(engine::SystemLanguage::Unknown))
            currentLanguage_ = static_cast<engine::SystemLanguage>(lang->savedData);
        else
            engine::Debug::LogError("The stored language is not a language; using the system language");
    }
    std::error_code ec;
    auto folder = std::filesystem::path(engine::Application::persistentDataPath()) / "Localization";
    std::filesystem::create_directories(folder, ec);
    if (ec) engine::Debug::LogErrorf("Could not create the localization folder {}: {}", folder.string(), ec.message());
    initialized_ = true;
}

namespace {
int& SaveAllRequests() {
    static int n = 0;
    return n;
}
}  // namespace

void SettingData::TriggerSaveAll() { ++SaveAllRequests(); }
int SettingData::saveAllCount() { return SaveAllRequests(); }

}  // namespace quelmark

using QmLocalizationManager = quelmark::LocalizationManager;
QM_REFLECT(QmLocalizationManager) {
    engine::reflect::Type<quelmark::LocalizationManager>("LocalizationManager")
        .Base<engine::Component>()
        .Field("destroyable", &quelmark::LocalizationManager::destroyable);
}

#pragma once
// The few front-end services the core calls at start-up. They are placeholders with the
// interface the core relies on; the front end replaces them with the full versions.

#include <cstdint>
#include <map>
#include <string>

#include "core/singleton.hpp"
#include "engine/application.hpp"

namespace quelmark {

class LocalizationManager : public SingletonMonoBehaviour<LocalizationManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Localization.LocalizationManager";
    const char* typeName() const override { return "LocalizationManager"; }

    // Picks the current language (the stored "LOCALIZATION" value, else the system language)
    // and makes sure the folder
    // "<persistent data folder>/Localization/" exists. No word lists are loaded yet.
    void Initialize();

    engine::SystemLanguage currentLanguage() const { return currentLanguage_; }

    // The text of a word key in the current language; the empty text for an unknown key.
    static std::string QuickFetch(uint32_t key) {
        auto it = words().find(key);
        return it != words().end() ? it->second : std::string();
    }
    // The loaded words by key (none until word lists are loaded).
    static std::map<uint32_t, std::string>& words() {
        static std::map<uint32_t, std::string> table;
        return table;
    }
    bool initialized() const { return initialized_; }

private:
    engine::SystemLanguage currentLanguage_ = engine::SystemLanguage::English;
    bool initialized_ = false;
};

class SettingData {
public:
    // Stores every preloaded setting through the save store. There are no settings yet, so
    // this only counts the requests.
    static void TriggerSaveAll();
    static int saveAllCount();
};

}  // namespace quelmark

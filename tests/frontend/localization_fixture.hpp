/*
 * Writes a manifest, a language list, language records and word files, and gives tests a manager
 * that reads them. A language code leads to a language address, that to a record, and the record
 * to its word file. The files are in place before the manager is created, so a test can replace
 * them first and have the new contents read.
 */
#pragma once
// A small set of word files in a private assets folder: English, Arabic and Russian, with
// Thai missing from the language list.

#include <string>

#include "engine/gameobject.hpp"
#include "frontend/localization_manager.hpp"
#include "support/asset_fixture.hpp"

namespace localization_test {

class LocalizationTest : public testing_support::AssetFolderTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the files go into the folder it prepares.
        AssetFolderTest::SetUp();
        quelmark::frontend::RegisterLocalizationTypes();
        Put("manifest.json", R"({ "assets": {
            "localization/languages": {"file": "languages.json", "type": "json"},
            "localization/english": {"file": "english.txt", "type": "text"},
            "localization/arabic": {"file": "arabic.txt", "type": "text"},
            "localization/russian": {"file": "russian.txt", "type": "text"},
            "lang/English": {"file": "English.json", "type": "json"},
            "lang/Arabic": {"file": "Arabic.json", "type": "json"},
            "lang/Russian": {"file": "Russian.json", "type": "json"},
            "lang/Broken": {"file": "Broken.json", "type": "json"} } })");
        // The list order is what index-based tests rely on: English is 0 and Arabic is 1. German,
        // code 15, points to an address that the manifest does not have.
        Put("languages.json", R"({ "languages": [
            {"languageCode": 10, "languageName": "English", "languageIdentity": {"addressablePath": "lang/English"}},
            {"languageCode": 1, "languageName": "العربية", "languageIdentity": {"addressablePath": "lang/Arabic"}},
            {"languageCode": 30, "languageName": "Русский", "languageIdentity": {"addressablePath": "lang/Russian"}},
            {"languageCode": 15, "languageName": "Deutsch", "languageIdentity": {"addressablePath": "lang/Missing"}} ] })");
        Put("English.json", R"({"languageName": "English", "languageFilePath": "localization/english"})");
        Put("Arabic.json", R"({"languageName": "Arabic", "languageFilePath": "localization/arabic"})");
        Put("Russian.json", R"({"languageName": "Russian", "languageFilePath": "localization/russian"})");
        // This record loads, but the word file it names is not in the manifest, so the failure
        // comes one step later than for German.
        Put("Broken.json", R"({"languageName": "Broken", "languageFilePath": "localization/none"})");
        Words("Defenders\nAttackers\nTwo\\nlines\n{0} and {1}\n{2} alone\n  Attackers \n",
              "مدافعون\nمهاجمون\n",
              "Защитники\nАтакующие\nДве\\nстроки\n{0} и {1}\n{2}\n \n\nlast extra\nmore extra");
    }
    void Words(const std::string& english, const std::string& arabic, const std::string& russian) {
        Put("english.txt", english);
        Put("arabic.txt", arabic);
        Put("russian.txt", russian);
    }
    quelmark::frontend::LocalizationManager* Manager() {
        if (!manager_)
            manager_ = engine::GameObject::Create("LocalizationManager")
                           ->AddComponent<quelmark::frontend::LocalizationManager>();
        // The pointer is not cleared when the object is destroyed, so a test that destroys the
        // manager must not call this again.
        return manager_;
    }
    // Sets the language and builds its table; frames enough for both loads.
    void Switch(engine::SystemLanguage lang, int frames = 6) {
        // The language is set first, because the build uses the one chosen at that moment.
        Manager()->SetLocalizedLanguage(lang);
        quelmark::frontend::LocalizationManager::InitializeLanguage();
        Frames(frames);
    }

private:
    quelmark::frontend::LocalizationManager* manager_ = nullptr;
};

}  // namespace localization_test

#pragma once
// The language of every text a player reads. Word files are plain UTF-8 text, one entry per
// line: the English file's line number (from 1) is the word key, and every other language's
// file is a translation aligned line by line. The manager chooses the language, loads the
// English file and the language's file by address, builds the word table and raises
// LanguageUpdateEvent after each finished build. A new table is built beside the one in force
// and swapped in at the end, so lookups during a language change answer from the previous
// language; a build started while another runs supersedes it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/identity_type.hpp"
#include "core/services/localization_services.hpp"
#include "core/singleton.hpp"
#include "engine/assets.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"

namespace quelmark::frontend {

// One word key's texts: the English line and the current language's line (none when that
// line is missing or empty).
struct wordStruct {
    std::string defaultWord;
    std::optional<std::string> translatedWord;
};

// The word table the manager fills at run time.
struct LocalizationCache {
    std::map<int32_t, wordStruct> wordCache;
};
// A table of the same shape that nothing fills or reads at run time.
struct LocalizationCacheScriptable {
    std::map<int32_t, wordStruct> wordCache;
};

// One language's data, loaded by address. Only languageFilePath is read.
struct LanguageScriptable {
    IdentityType identityType;
    std::string languageName;
    std::string languageFilePath;
    engine::AssetReference languageFont;
    engine::AssetReference tmpLanguageFont;
    engine::AssetReference tmpLanguageMaterial;
    std::string languageWebPacketPath;
};

// One supported language: its display name, where its language data is, and the loaded copy.
struct LangClass {
    std::string languageName;
    IdentityType languageIdentity;
    std::shared_ptr<LanguageScriptable> pooledLanguage;
};

// The authored list of supported languages, in the order the language setting shows them.
struct SupportedLanguageEntry {
    int32_t languageCode = 0;
    std::string languageName;
    IdentityType languageIdentity;
};
struct SupportedLanguageList {
    std::vector<SupportedLanguageEntry> languages;
};

enum class SearchMode : int32_t { ChildObjectSearch = 0, GlobalObjectSearch = 1 };

// The word file format: "\r\n" becomes "\n", other "\r" are deleted, then the text is cut at
// every "\n" keeping empty pieces (a final line break makes an empty last line).
std::vector<std::string> SplitWordLines(std::string_view text);
// "\n", "\t" and "\r" written as backslash and letter become the characters.
std::string ProcessEscapes(std::string_view text);
void ProcessEscapesInPlace(std::string& text);
// Replaces every invalid UTF-8 sequence by U+FFFD; false when any was replaced.
bool SanitizeUtf8(std::string& text);

class LocalizationManager : public SingletonMonoBehaviour<LocalizationManager>, public ILocalization {
public:
    static constexpr const char* kTypeName = "Quelmark.Localization.LocalizationManager";
    static constexpr engine::SystemLanguage kEnglish = engine::SystemLanguage::English;

    // Authored: the supported languages in display order (read from languagesAddress when
    // empty at the first enable), the English word file's address, debug mode.
    std::vector<std::pair<engine::SystemLanguage, LangClass>> supportedLanguages;
    std::string languagesAddress = "localization/languages";
    std::string englishDefaultTextPath = "localization/english";
    std::shared_ptr<LocalizationCache> localizationCache = std::make_shared<LocalizationCache>();
    bool debugMode = false;
    IdentityType debugLanguageId;

    // Run time.
    engine::SystemLanguage currentLanguage_ = kEnglish;
    std::shared_ptr<LanguageScriptable> currentLangScriptable;
    std::shared_ptr<engine::TextAsset> englishTextAsset;
    std::string languageFileDirectory;

    // The text of a key in the current language: "" for key 0 without a lookup.
    static std::string QuickFetch(int32_t key);
    // A decimal key as text; one that is no integer logs one error and gives "".
    static std::string QuickFetch(std::string_view key);
    // QuickFetch into out, reusing its storage.
    static void QuickFetchInto(int32_t key, std::string& out);
    static std::string QuickFetchFormatted(int32_t key, std::span<const std::string> args);
    // The key of an English text (case and surrounding blanks ignored); -1 for none.
    static int32_t FetchKey(std::string_view key);
    // Rebuilds the word table for the current language.
    static void InitializeLanguage();

    // Start-up: the language saved under "LOCALIZATION" (else the device's), the build, the
    // "/Localization/" folder under the persistent data folder.
    void Initialize() override;
    // Starts a build for the current language.
    void LoadWordCache();
    std::string FetchWordByKey(int32_t key) override;
    // FetchWordByKey into out, reusing its storage (no allocation once it is large enough).
    void FetchWordInto(int32_t key, std::string& out);
    // The table of a build: one key per English line from countKey, the aligned translation
    // or none; a key that cannot be added is a "Word count error: " and the next line follows.
    static std::map<int32_t, wordStruct> BuildWordTable(std::string_view english, std::string_view translated,
                                                        int32_t countKey);
    int32_t FetchKeyByWord(std::string_view stringKey) const;
    std::vector<std::string> GetSupportedLanguagesNames() const;
    void SetLocalizedLanguage(engine::SystemLanguage code) { currentLanguage_ = code; }
    void SetDeviceDefaultLanguage() { currentLanguage_ = GetDeviceDefaultLanguage(); }
    static engine::SystemLanguage GetDeviceDefaultLanguage();
    engine::SystemLanguage currentLanguage() const override { return currentLanguage_; }
    // Second stage of a build: loads the language's file and fills the table from both texts.
    void FinalizeWordCacheGen(std::shared_ptr<LanguageScriptable> languageScriptable, int32_t countKey);

    // Loads a text file by address; releases the previous text handle and hands out a copy.
    engine::Routine LoadTextAsset(std::string path,
                                  std::function<void(std::shared_ptr<engine::TextAsset>)> callback);
    // Loads language data by address; releases the previous language handle, hands out a copy
    // and passes count through.
    engine::Routine LoadLanguageAsset(
        std::string path, std::function<void(std::shared_ptr<LanguageScriptable>, int32_t)> callback,
        int32_t count);

    // The manager's own event instance (listeners of its own run before the global ones).
    LanguageUpdateEvent& onLanguageUpdate() { return *onLanguageUpdate_; }
    // Finished builds so far.
    int buildsFinished() const { return buildsFinished_; }
    bool building() const { return buildRunning_; }

    const char* typeName() const override { return "LocalizationManager"; }

protected:
    void OnSingletonEnabled() override;
    void OnDestroy() override;

private:
    LangClass* Find(engine::SystemLanguage code);
    void ReadLanguageList();

    std::unique_ptr<LanguageUpdateEvent> onLanguageUpdate_;
    engine::AssetHandle<engine::TextAsset> textHandle_;
    engine::AssetHandle<LanguageScriptable> languageHandle_;
    engine::ServiceToken serviceToken_;
    // Build numbers: a stage of an older build than the latest started one is dropped.
    uint64_t buildNumber_ = 0;
    bool buildRunning_ = false;
    bool warnedNoLanguage_ = false;
    int buildsFinished_ = 0;
    // The English text of the latest build, once it arrived.
    std::shared_ptr<engine::TextAsset> pendingEnglish_;
    uint64_t pendingEnglishBuild_ = 0;
};

void RegisterLocalizationTypes();

}  // namespace quelmark::frontend

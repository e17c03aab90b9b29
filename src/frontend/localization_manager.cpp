/*
 * Builds and serves the table that maps integer keys to English and translated words. A build
 * loads the English word file and the current language's asset side by side, then the translated
 * file that asset names, and joins the two files line by line. Each build takes a new number, and
 * results that arrive under an older number are dropped. The previous table answers lookups until
 * the new one replaces it, after which the language update event fires. The static calls forward
 * to the registered manager and give an empty text or -1 when there is none.
 */
#include "frontend/localization_manager.hpp"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "core/save_data.hpp"
#include "core/save_load_manager.hpp"
#include "engine/json_utility.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/text.hpp"

namespace quelmark::frontend {

// ---------------------------------------------------------------- word file format

std::vector<std::string> SplitWordLines(std::string_view text) {
    // Line positions become word keys, so blank lines are kept. "a\r\nb\n" gives "a", "b" and "",
    // and an empty text gives one empty line.
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') continue;  // "\r\n" ends the line at its "\n"; a lone "\r" is deleted
        if (c == '\n') {
            lines.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next line
            // is collected.
            current.clear();
            continue;
        }
        current += c;
    }
    // The last line has no "\n" to push it, so it is added here, even when empty.
    lines.push_back(std::move(current));
    return lines;
}

void ProcessEscapesInPlace(std::string& text) {
    // Most lookups end with this call, so text without a backslash leaves before the three passes.
    if (text.find('\\') == std::string::npos) return;
    // "\n", then "\t", then "\r", each replaced over the whole text in turn; the text only
    // shrinks, so it is rewritten in place.
    for (const auto& [letter, with] : {std::pair{'n', '\n'}, std::pair{'t', '\t'}, std::pair{'r', '\r'}}) {
        // w is the write position and r the read position. Since w never passes r, no unread
        // character is overwritten: the four characters a, backslash, n, b become three. A doubled
        // backslash is no escape of its own, so two of them before an n leave one backslash and a
        // line break.
        size_t w = 0;
        for (size_t r = 0; r < text.size(); ++r) {
            if (text[r] == '\\' && r + 1 < text.size() && text[r + 1] == letter) {
                text[w++] = with;
                ++r;
            } else {
                text[w++] = text[r];
            }
        }
        text.resize(w);
    }
}

std::string ProcessEscapes(std::string_view text) {
    std::string out(text);
    ProcessEscapesInPlace(out);
    return out;
}

// Returns true when the text was already valid and is left untouched, false when it had to be
// rewritten. The test is a round trip: decode, encode again and compare the bytes.
bool SanitizeUtf8(std::string& text) {
    std::vector<uint32_t> decoded;
    engine::DecodeUtf8(text, decoded, SIZE_MAX);
    std::string encoded;
    encoded.reserve(text.size());
    for (uint32_t cp : decoded) engine::AppendUtf8(encoded, cp);
    if (encoded == text) return true;
    text = std::move(encoded);
    return false;
}

namespace {
// Folds case for ASCII letters and leaves other bytes as they are, so the result does not depend
// on the locale: " Play " becomes "play", but an accented capital stays a capital. Text made of
// blanks alone becomes empty.
std::string LowerTrim(std::string_view s) {
    const char* blanks = " \t\n\r\f\v";
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(blanks);
    std::string out(s.substr(a, b - a + 1));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
}  // namespace

// ---------------------------------------------------------------- static face

std::string LocalizationManager::QuickFetch(int32_t key) {
    // Key 0 means "no text". It leaves here, so that an unset key does not log a missing-key error
    // in FetchWordInto.
    if (key == 0) return {};
    LocalizationManager* m = instance();
    return m ? m->FetchWordByKey(key) : std::string();
}

void LocalizationManager::QuickFetchInto(int32_t key, std::string& out) {
    // Cleared before the checks, so key 0 or a missing manager does not leave the caller's old
    // text in the buffer.
    out.clear();
    if (key == 0) return;
    if (LocalizationManager* m = instance()) m->FetchWordInto(key, out);
}

std::string LocalizationManager::QuickFetch(std::string_view key) {
    int32_t value = 0;
    // A text that does not parse as a key gives an empty word, just as key 0 does.
    return Localization::ParseKey(key, value) ? QuickFetch(value) : std::string();
}

std::string LocalizationManager::QuickFetchFormatted(int32_t key, std::span<const std::string> args) {
    std::string line = QuickFetch(key);
    std::string out;
    // If the arguments cannot be put into the line, the caller gets the line unformatted, not a
    // partial result.
    if (!Localization::FormatComposite(line, args, out)) return line;
    return out;
}

int32_t LocalizationManager::FetchKey(std::string_view key) {
    if (key.empty()) return -1;
    LocalizationManager* m = instance();
    return m ? m->FetchKeyByWord(key) : -1;
}

void LocalizationManager::InitializeLanguage() {
    if (LocalizationManager* m = instance()) m->LoadWordCache();
}

engine::SystemLanguage LocalizationManager::GetDeviceDefaultLanguage() {
    return engine::Application::systemLanguage();
}

// ---------------------------------------------------------------- life

void LocalizationManager::OnSingletonEnabled() {
    // Both guards let the manager be enabled again without replacing the event or reading the list
    // a second time.
    if (!onLanguageUpdate_) onLanguageUpdate_ = std::make_unique<LanguageUpdateEvent>();
    if (supportedLanguages.empty()) ReadLanguageList();
    serviceToken_ = engine::RegisterService<ILocalization>(this);
}

void LocalizationManager::OnDestroy() {
    serviceToken_ = {};
    textHandle_.Release();
    languageHandle_.Release();
    // The base teardown runs last, after this class has given up its service token and asset
    // handles.
    SingletonMonoBehaviour::OnDestroy();
}

void LocalizationManager::ReadLanguageList() {
    if (languagesAddress.empty()) return;
    // Loads synchronously, so the list is complete when OnSingletonEnabled goes on to register the
    // service.
    std::shared_ptr<SupportedLanguageList> list =
        engine::LoadAssetNow<SupportedLanguageList>(languagesAddress);
    if (!list) return;  // the loader logged why
    for (const SupportedLanguageEntry& e : list->languages) {
        // Accepted codes run from 0 up to, but not including, Unknown. The check comes before the
        // cast, so a bad number is not turned into a language.
        if (e.languageCode < 0 || e.languageCode >= int32_t(engine::SystemLanguage::Unknown)) {
            engine::Debug::LogErrorf("Language list '{}': code {} is no language; skipped", languagesAddress,
                                     e.languageCode);
            continue;
        }
        const auto code = static_cast<engine::SystemLanguage>(e.languageCode);
        // The first entry for a code wins. Find returns the first match, so a second entry could
        // not be reached anyway.
        if (Find(code)) {
            engine::Debug::LogErrorf("Language list '{}': code {} is listed twice; skipped", languagesAddress,
                                     e.languageCode);
            continue;
        }
        supportedLanguages.emplace_back(code, LangClass{e.languageName, e.languageIdentity, nullptr});
    }
}

// The pointer leads to the list's own element, so a write through it, as to pooledLanguage, stays
// in the list. Null means the language is not listed.
LangClass* LocalizationManager::Find(engine::SystemLanguage code) {
    for (auto& [c, lang] : supportedLanguages)
        if (c == code) return &lang;
    return nullptr;
}

void LocalizationManager::Initialize() {
    // The device language is the starting value, and a readable saved choice overrides it. The
    // saved number is not checked here; one that is not in the list falls back to English in
    // LoadWordCache.
    currentLanguage_ = GetDeviceDefaultLanguage();
    std::string stored;
    if (SaveLoadManager::ValidateSaveData("LOCALIZATION", stored)) {
        if (auto lang = engine::JsonUtility::FromJson<IntSaveData>(stored, "save data 'LOCALIZATION'"))
            currentLanguage_ = static_cast<engine::SystemLanguage>(lang->savedData);
    }
    // Must follow the choice of language, because the build picks its asset from currentLanguage_.
    InitializeLanguage();
    std::error_code ec;
    languageFileDirectory = engine::Application::persistentDataPath() + "/Localization/";
    // The error_code overload reports failure instead of throwing, so a folder that cannot be made
    // is logged and start-up goes on.
    std::filesystem::create_directories(languageFileDirectory, ec);
    if (ec)
        engine::Debug::LogErrorf("Could not create the localization folder {}: {}", languageFileDirectory,
                                 ec.message());
}

// The names keep the order of supportedLanguages, so an index into the result is also an index
// into that list.
std::vector<std::string> LocalizationManager::GetSupportedLanguagesNames() const {
    std::vector<std::string> names;
    names.reserve(supportedLanguages.size());
    for (const auto& [code, lang] : supportedLanguages) names.push_back(lang.languageName);
    return names;
}

// ---------------------------------------------------------------- build

void LocalizationManager::LoadWordCache() {
    if (!localizationCache) localizationCache = std::make_shared<LocalizationCache>();
    // Makes every earlier build stale. If build 3 is still loading when this becomes 4, its
    // callbacks compare 3 with 4 and return without touching the new build's state.
    const uint64_t build = ++buildNumber_;
    buildRunning_ = true;
    // Drops the English text of the last build, so the wait in FinalizeWordCacheGen cannot pair it
    // with a new translation.
    pendingEnglish_.reset();
    pendingEnglishBuild_ = build;
    StartRoutine(
        LoadTextAsset(englishDefaultTextPath, [this, build](std::shared_ptr<engine::TextAsset> text) {
            if (build != buildNumber_) return;
            // Both members share one asset: englishTextAsset keeps it, while pendingEnglish_
            // signals to the waiting build that it has arrived.
            englishTextAsset = text;
            pendingEnglish_ = std::move(text);
        }));
    for (auto& [code, lang] : supportedLanguages) lang.pooledLanguage.reset();

    std::string address;
    // Debug mode outranks the current language. Otherwise the listed current language is used,
    // then English; if neither is listed, the address stays empty.
    if (debugMode) {
        address = debugLanguageId.address();
    } else if (LangClass* lang = Find(currentLanguage_)) {
        address = lang->languageIdentity.address();
    } else if (LangClass* english = Find(kEnglish)) {
        address = english->languageIdentity.address();
    }
    StartRoutine(LoadLanguageAsset(
        address,
        [this, build](std::shared_ptr<LanguageScriptable> data, int32_t count) {
            if (build != buildNumber_) return;  // superseded by a later build
            FinalizeWordCacheGen(std::move(data), count);
        },
        1));
}

void LocalizationManager::FinalizeWordCacheGen(std::shared_ptr<LanguageScriptable> languageScriptable,
                                               int32_t countKey) {
    if (!languageScriptable) return;
    // Records the asset under the language it stands in for. For an unlisted current language that
    // is English, matching the fallback address chosen in LoadWordCache.
    if (LangClass* lang = Find(currentLanguage_)) {
        lang->pooledLanguage = languageScriptable;
    } else {
        if (LangClass* english = Find(kEnglish)) english->pooledLanguage = languageScriptable;
        engine::Debug::LogError("Our current language is not supported and we have to default to English");
    }
    // The caller has just compared its own number with buildNumber_, so this is still the number
    // of the build that loaded the asset.
    const uint64_t build = buildNumber_;
    // A shared slot that the load callback fills and the waiting routine reads. Both hold a
    // reference, so it outlives this call whichever ends first.
    auto translated = std::make_shared<std::shared_ptr<engine::TextAsset>>();
    StartRoutine(LoadTextAsset(
        languageScriptable->languageFilePath,
        [translated](std::shared_ptr<engine::TextAsset> text) { *translated = std::move(text); }));
    // Fills the table once both texts are here.
    StartRoutine([](LocalizationManager* self, uint64_t build, std::shared_ptr<LanguageScriptable> data,
                    std::shared_ptr<std::shared_ptr<engine::TextAsset>> translated,
                    int32_t countKey) -> engine::Routine {
        // Values reach this coroutine as parameters because those are copied into its frame, while
        // captures would die with the temporary lambda. The wait ends when both texts are here or
        // when a newer build has begun.
        while (build == self->buildNumber_ &&
               (!*translated || !self->pendingEnglish_ || self->pendingEnglishBuild_ != build))
            co_await engine::NextFrame{};
        // The loop also ends for a superseded build, whose texts may still be null, so this check
        // must come before they are read.
        if (build != self->buildNumber_) co_return;
        // The table is built in full and then assigned, so lookups during the loads still read the
        // old words.
        self->localizationCache->wordCache = BuildWordTable(self->pendingEnglish_->text, (*translated)->text, countKey);
        self->currentLangScriptable = std::move(data);
        self->buildRunning_ = false;
        ++self->buildsFinished_;
        // Fires last, so a listener that fetches words, as LocalizationHandler::TranslateText
        // does, already reads the new table.
        self->onLanguageUpdate_->Invoke();
    }(this, build, std::move(languageScriptable), translated, countKey));
}

// Pairs the files by line index, and English decides how many keys there are. With countKey 1,
// "Play\nQuit" and "Jouer\n" give key 1 Play/Jouer and key 2 Quit with no translation. Translated
// lines beyond the English ones are ignored.
std::map<int32_t, wordStruct> LocalizationManager::BuildWordTable(std::string_view english, std::string_view translated,
                                                                  int32_t countKey) {
    const std::vector<std::string> defaults = SplitWordLines(english);
    std::vector<std::string> translations = SplitWordLines(translated);
    std::map<int32_t, wordStruct> table;
    for (size_t i = 0; i < defaults.size(); ++i) {
        // Added in 64 bits, so a large countKey cannot overflow before the range check below.
        const int64_t key = int64_t(countKey) + int64_t(i);
        wordStruct word{defaults[i], std::nullopt};
        // An empty translated line counts as missing, which lets the lookup fall back to the
        // English word.
        if (i < translations.size() && !translations[i].empty()) word.translatedWord = std::move(translations[i]);
        if (key > INT32_MAX || !table.emplace(static_cast<int32_t>(key), std::move(word)).second)
            engine::Debug::LogError("Word count error: An item with the same key has already been added. Key: " +
                                    std::to_string(key));
    }
    return table;
}

// ---------------------------------------------------------------- loads

engine::Routine LocalizationManager::LoadTextAsset(
    std::string path, std::function<void(std::shared_ptr<engine::TextAsset>)> callback) {
    // path is taken by value because the coroutine still uses it after suspending, when a caller's
    // string could be gone.
    auto handle = engine::LoadAsset<engine::TextAsset>(path);
    while (!handle.isDone()) co_await engine::NextFrame{};
    // The English and translated loads share this one handle, so the later one releases the
    // earlier one's asset. The callbacks are unaffected, because they receive copies.
    if (textHandle_.isValid()) textHandle_.Release();
    // A failed load does not run the callback, so no table is built from it and the previous one
    // stays in use.
    if (handle.failed() || !handle.result()) co_return;  // the loader logged the failure
    // The copy also lets the UTF-8 repair below change the text without altering the loaded asset.
    auto copy = std::make_shared<engine::TextAsset>(*handle.result());
    textHandle_ = std::move(handle);
    if (!SanitizeUtf8(copy->text))
        engine::Debug::LogErrorf("Word file '{}' is not valid UTF-8; its invalid bytes read as U+FFFD", path);
    if (callback) callback(std::move(copy));
}

// Works like LoadTextAsset with a handle of its own, and passes count through unchanged to the
// callback as the first word key.
engine::Routine LocalizationManager::LoadLanguageAsset(
    std::string path, std::function<void(std::shared_ptr<LanguageScriptable>, int32_t)> callback,
    int32_t count) {
    auto handle = engine::LoadAsset<LanguageScriptable>(path);
    while (!handle.isDone()) co_await engine::NextFrame{};
    if (languageHandle_.isValid()) languageHandle_.Release();
    if (handle.failed() || !handle.result()) co_return;
    auto copy = std::make_shared<LanguageScriptable>(*handle.result());
    languageHandle_ = std::move(handle);
    if (callback) callback(std::move(copy), count);
}

// ---------------------------------------------------------------- lookups

std::string LocalizationManager::FetchWordByKey(int32_t key) {
    std::string out;
    FetchWordInto(key, out);
    return out;
}

void LocalizationManager::FetchWordInto(int32_t key, std::string& out) {
    // Every failure below returns with this empty text, so callers see a blank word rather than an
    // old one.
    out.clear();
    // Set when a build finishes, so null means that no build has completed yet.
    if (!currentLangScriptable) {
        // Before the first build; a normal start asks this once or twice, so one warning.
        if (!warnedNoLanguage_) engine::Debug::LogWarning("Current language scriptable is null!");
        warnedNoLanguage_ = true;
        return;
    }
    if (!localizationCache) {
        engine::Debug::LogError("Word cache is null!");
        return;
    }
    const auto& map = localizationCache->wordCache;
    if (map.empty()) {
        engine::Debug::LogErrorf("Word cache is empty! and scriptable is: {} and the text file is: {}",
                                 currentLangScriptable->languageName, englishDefaultTextPath);
        return;
    }
    auto it = map.find(key);
    if (it == map.end()) {
        engine::Debug::LogErrorf("Word cache doesn't have that key( {} )!", key);
        return;
    }
    // An untranslated word is still shown, in English, and the warning names its key.
    if (it->second.translatedWord && !it->second.translatedWord->empty()) {
        out.assign(*it->second.translatedWord);
    } else {
        engine::Debug::LogWarningf("Word cache doesn't have translated word for {}! Loaded default word {}", key,
                                   it->second.defaultWord);
        out.assign(it->second.defaultWord);
    }
    // Escapes are expanded on the fetched copy, so the table keeps the raw file text that
    // FetchKeyByWord compares with.
    ProcessEscapesInPlace(out);
}

// Finds the key of an English line by linear scan, ignoring ASCII case and outer blanks.
// Translated words are not searched, so a widget already showing another language gives -1 unless
// its text equals an English line.
int32_t LocalizationManager::FetchKeyByWord(std::string_view stringKey) const {
    if (!localizationCache) {
        engine::Debug::LogError("Word cache is null!");
        return -1;
    }
    if (localizationCache->wordCache.empty()) {
        engine::Debug::LogError("Word cache is empty!");
        return -1;
    }
    const std::string wanted = LowerTrim(stringKey);
    // The map runs in ascending key order, so when two lines have the same English text the lower
    // key is returned.
    for (const auto& [key, word] : localizationCache->wordCache)
        if (LowerTrim(word.defaultWord) == wanted) return key;
    return -1;
}

}  // namespace quelmark::frontend

// ---------------------------------------------------------------- types

using QmLocalizationManager = quelmark::frontend::LocalizationManager;
// The alias above is needed because the macro builds a function name from its argument,
// QmReflect_QmLocalizationManager here, and a qualified name cannot be part of one. The fields are
// the authored settings; the table and build counters are left out.
QM_REFLECT(QmLocalizationManager) {
    using M = quelmark::frontend::LocalizationManager;
    engine::reflect::Type<M>("LocalizationManager")
        .Base<engine::Component>()
        .Field("destroyable", &M::destroyable)
        .Field("languagesAddress", &M::languagesAddress)
        .Field("englishDefaultTextPath", &M::englishDefaultTextPath)
        .Field("debugMode", &M::debugMode)
        .Field("debugLanguageId", &M::debugLanguageId);
}
using QmLanguageScriptable = quelmark::frontend::LanguageScriptable;
// languageFilePath is the field a build depends on: it names the word file that is paired with the
// English one.
QM_REFLECT(QmLanguageScriptable) {
    using L = quelmark::frontend::LanguageScriptable;
    engine::reflect::Type<L>("LanguageScriptable")
        .Field("identityType", &L::identityType)
        .Field("languageName", &L::languageName)
        .Field("languageFilePath", &L::languageFilePath)
        .Field("languageFont", &L::languageFont)
        .Field("tmpLanguageFont", &L::tmpLanguageFont)
        .Field("tmpLanguageMaterial", &L::tmpLanguageMaterial)
        .Field("languageWebPacketPath", &L::languageWebPacketPath);
}
using QmSupportedLanguageEntry = quelmark::frontend::SupportedLanguageEntry;
// languageCode is registered as a plain number; ReadLanguageList checks its range before casting
// it to a language.
QM_REFLECT(QmSupportedLanguageEntry) {
    using E = quelmark::frontend::SupportedLanguageEntry;
    engine::reflect::Type<E>("SupportedLanguageEntry")
        .Field("languageCode", &E::languageCode)
        .Field("languageName", &E::languageName)
        .Field("languageIdentity", &E::languageIdentity);
}
using QmSupportedLanguageList = quelmark::frontend::SupportedLanguageList;
QM_REFLECT(QmSupportedLanguageList) {
    engine::reflect::Type<quelmark::frontend::SupportedLanguageList>("SupportedLanguageList")
        .Field("languages", &quelmark::frontend::SupportedLanguageList::languages);
}

// This block is defined in localization_components.cpp, so its function has to be declared before
// the call below.
QM_REFLECT_DECLARE(QmLocalizationComponents);

// Calls the function behind each reflection block by name, so a block added to this file needs its
// own line here.
void quelmark::frontend::RegisterLocalizationTypes() {
    QmReflect_QmLanguageScriptable();
    QmReflect_QmSupportedLanguageEntry();
    QmReflect_QmSupportedLanguageList();
    QmReflect_QmLocalizationManager();
    QmReflect_QmLocalizationComponents();
}

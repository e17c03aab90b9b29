/*
 * Follows words from raw file text to finished lookup. The first tests check the plain functions
 * that split lines, decode escapes, repair UTF-8 and fill placeholders; the rest run the manager
 * on the fixture's files. A switch sets the language, requests a build and then needs frames, as
 * the loads finish over time and the old table answers until the new one is ready. Log counts are
 * part of what is checked, so messages are cleared or counted around each step.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/reflect.hpp"
#include "frontend/localization_manager.hpp"
#include "localization_fixture.hpp"

namespace localization_test {
namespace {

using engine::SystemLanguage;
using quelmark::frontend::LocalizationManager;

// The number of lines is the number of "\n" breaks plus one, so a final break gives an empty last
// line and an empty file gives one. Carriage returns are dropped wherever they stand. A backslash
// followed by n is left as two characters and does not split the line.
TEST(WordFileFormat, LinesSplitAtEveryBreakKeepingEmptyPieces) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one\ntwo\n", {"one", "two", ""}},
        {"one\r\ntwo", {"one", "two"}},
        {"o\rne\ntwo\r", {"one", "two"}},
        {"\n\n", {"", "", ""}},
        {"", {""}},
        {"a\\nb", {"a\\nb"}},
    };
    for (const Case& c : cases) EXPECT_EQ(quelmark::frontend::SplitWordLines(c.text), c.lines) << c.text;
}

TEST(WordFileFormat, EscapesBecomeCharacters) {
    EXPECT_EQ(quelmark::frontend::ProcessEscapes("a\\nb\\tc\\rd"), "a\nb\tc\rd");
    // An unknown escape and a lone backslash at the end stay as written.
    EXPECT_EQ(quelmark::frontend::ProcessEscapes("\\x and \\"), "\\x and \\");
    EXPECT_EQ(quelmark::frontend::ProcessEscapes(""), "");
}

TEST(WordFileFormat, InvalidUtf8IsReplaced) {
    struct Case {
        std::string in, out;
        // True if the text was valid and stays unchanged.
        bool clean;
    };
    // Each broken piece becomes U+FFFD, the bytes EF BF BD. A sequence cut short after two of its
    // three bytes gives one mark, and so does a surrogate, while the two bytes of the overlong
    // form give one each.
    const Case cases[] = {
        {"plain", "plain", true},
        {"\xD8\xB9\xD8\xB1\xD8\xA8", "\xD8\xB9\xD8\xB1\xD8\xA8", true},
        {"a\xFFz", "a\xEF\xBF\xBDz", false},
        {"cut \xE4\xB8", "cut \xEF\xBF\xBD", false},
        {"\xED\xA0\x80", "\xEF\xBF\xBD", false},          // a surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},  // overlong
    };
    for (const Case& c : cases) {
        // The function edits its argument in place, so it works on a copy.
        std::string s = c.in;
        EXPECT_EQ(quelmark::frontend::SanitizeUtf8(s), c.clean) << c.in;
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(CompositeFormat, PlaceholdersFillOrFail) {
    const std::array<std::string, 2> args{"A", "B"};
    std::string out;
    EXPECT_TRUE(quelmark::Localization::FormatComposite("{0} and {1}", args, out));
    EXPECT_EQ(out, "A and B");
    // Doubled braces give literal ones. A width or a format after the index is accepted but has no
    // effect: "{1,5}" gives "B" without padding.
    EXPECT_TRUE(quelmark::Localization::FormatComposite("{{0}} {1,5} {0:x}", args, out));
    EXPECT_EQ(out, "{0} B A");
    // An index past the arguments, an unclosed or unopened brace, an empty index and a name each
    // make the whole call fail.
    for (const char* bad : {"{2}", "{0", "0}", "{}", "{a}"})
        EXPECT_FALSE(quelmark::Localization::FormatComposite(bad, args, out)) << bad;
}

TEST_F(LocalizationTest, EnglishBuildGivesOneKeyPerLineFromOne) {
    Switch(SystemLanguage::English);
    ASSERT_EQ(Manager()->buildsFinished(), 1);
    const auto& map = Manager()->localizationCache->wordCache;
    ASSERT_EQ(map.size(), 7u);  // six lines and the empty text after the final break
    EXPECT_EQ(map.begin()->first, 1);
    EXPECT_EQ(LocalizationManager::QuickFetch(1), "Defenders");
    // The file holds a backslash and an n on this line; the lookup returns a real line break.
    EXPECT_EQ(LocalizationManager::QuickFetch(3), "Two\nlines");
    EXPECT_EQ(map.at(7).defaultWord, "");
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(LocalizationTest, ShorterTranslationFallsBackWithAWarningLongerOneIsCut) {
    Switch(SystemLanguage::Arabic);
    EXPECT_EQ(LocalizationManager::QuickFetch(2), "مهاجمون");
    EXPECT_EQ(LocalizationManager::QuickFetch(4), "{0} and {1}");
    EXPECT_TRUE(
        log.Contains("Word cache doesn't have translated word for 4! Loaded default word {0} and {1}"));
    log.Clear();
    Switch(SystemLanguage::Russian);
    EXPECT_EQ(Manager()->localizationCache->wordCache.size(), 7u);
    EXPECT_EQ(LocalizationManager::QuickFetch(3), "Две\nстроки");
    // A single blank counts as a translation, so key 6 does not fall back to English.
    EXPECT_EQ(LocalizationManager::QuickFetch(6), " ");
    // The empty line counts as missing, so key 7 falls back. The English text is empty too, which
    // leaves the result blank, and the warning is still logged.
    EXPECT_EQ(LocalizationManager::QuickFetch(7), "");
    EXPECT_EQ(log.CountSubstring("Word cache doesn't have translated word for 7!"), 1);
    EXPECT_EQ(log.CountSubstring("last extra"), 0);
}

TEST_F(LocalizationTest, KeyOverflowIsAWordCountErrorAndTheLoopGoesOn) {
    auto data = std::make_shared<quelmark::frontend::LanguageScriptable>();
    data->languageFilePath = "localization/english";
    Manager()->LoadWordCache();
    Frames(6);
    // Numbering starts at INT32_MAX - 1, so the 7 lines have room for two keys, "Defenders" and
    // "Attackers". The other 5 are each logged as an error without ending the loop or wrapping to
    // negative keys.
    Manager()->FinalizeWordCacheGen(data, INT32_MAX - 1);
    Frames(6);
    const auto& map = Manager()->localizationCache->wordCache;
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(INT32_MAX).defaultWord, "Attackers");
    EXPECT_EQ(log.CountSubstring("Word count error: "), 5);
}

TEST_F(LocalizationTest, LookupsBeforeAndAfterTheFirstBuild) {
    // Key 0 stands for no word: it gives empty text and logs nothing, even without a table.
    EXPECT_EQ(LocalizationManager::QuickFetch(0), "");
    EXPECT_EQ(log.lines().size(), 0u);
    EXPECT_EQ(LocalizationManager::QuickFetch(1), "");
    EXPECT_EQ(LocalizationManager::QuickFetch(2), "");
    // Two lookups with real keys have failed by now, but the message appears once, so widgets that
    // ask repeatedly do not flood the log.
    EXPECT_EQ(log.CountMessage("Current language scriptable is null!"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    EXPECT_EQ(LocalizationManager::FetchKey("Defenders"), -1);
    EXPECT_TRUE(log.Contains("Word cache is empty!"));
    Switch(SystemLanguage::English);
    log.Clear();
    EXPECT_EQ(LocalizationManager::QuickFetch(-1), "");
    EXPECT_TRUE(log.Contains("Word cache doesn't have that key( -1 )!"));
    EXPECT_EQ(quelmark::Localization::QuickFetch(1), "Defenders");
    std::string into = "old text";
    // The old contents are replaced and not appended to, and key 0 clears the string.
    LocalizationManager::QuickFetchInto(3, into);
    EXPECT_EQ(into, "Two\nlines");
    LocalizationManager::QuickFetchInto(0, into);
    EXPECT_EQ(into, "");
    EXPECT_EQ(LocalizationManager::QuickFetch(std::string_view("2")), "Attackers");
    EXPECT_EQ(quelmark::Localization::QuickFetch(std::string_view("2")), "Attackers");
    log.Clear();
    // The whole string has to be a number: a trailing letter or a leading blank is refused, and
    // each refusal is logged.
    for (const char* bad : {"two", "", "2x", " 2"})
        EXPECT_EQ(LocalizationManager::QuickFetch(std::string_view(bad)), "");
    EXPECT_EQ(log.CountSubstring("is no integer"), 4);
}

TEST_F(LocalizationTest, FormattedLookupFillsOrGivesTheLineUnformatted) {
    Switch(SystemLanguage::English);
    const std::array<std::string, 2> args{"Ann", "Bo"};
    EXPECT_EQ(LocalizationManager::QuickFetchFormatted(4, args), "Ann and Bo");
    EXPECT_EQ(LocalizationManager::QuickFetchFormatted(5, args), "{2} alone");
    EXPECT_EQ(quelmark::Localization::QuickFetchFormatted(4, args), "Ann and Bo");
}

TEST_F(LocalizationTest, ReverseLookupIgnoresCaseAndBlanksAndTakesTheLowerKey) {
    Switch(SystemLanguage::English);
    EXPECT_EQ(LocalizationManager::FetchKey("  aTTACKERS\t"), 2);  // key 6 is the same text
    EXPECT_EQ(LocalizationManager::FetchKey("Defenders"), 1);
    EXPECT_EQ(LocalizationManager::FetchKey("nobody"), -1);
    // Empty text finds no key, although key 7 holds an empty word.
    EXPECT_EQ(LocalizationManager::FetchKey(""), -1);
}

TEST_F(LocalizationTest, UnsupportedLanguageLoadsEnglishWithTheError) {
    // Initialize takes its language from the system, and Thai is not in the list.
    engine::Application::SetSystemLanguage(SystemLanguage::Thai);
    Manager()->Initialize();
    Frames(6);
    // Restored before the checks, since a failing ASSERT would leave the test early and pass Thai
    // on to the next one.
    engine::Application::SetSystemLanguage(SystemLanguage::English);
    // The chosen language stays Thai; only the loaded words are English. The data is kept with the
    // first list entry.
    EXPECT_EQ(Manager()->currentLanguage(), SystemLanguage::Thai);
    EXPECT_EQ(log.CountMessage("Our current language is not supported and we have to default to English"), 1);
    EXPECT_EQ(LocalizationManager::QuickFetch(1), "Defenders");
    ASSERT_NE(Manager()->supportedLanguages.front().second.pooledLanguage, nullptr);
    EXPECT_EQ(Manager()->supportedLanguages.front().second.pooledLanguage->languageName, "English");
    EXPECT_EQ(Manager()->languageFileDirectory, engine::Application::persistentDataPath() + "/Localization/");
    EXPECT_TRUE(std::filesystem::is_directory(Manager()->languageFileDirectory));
}

TEST_F(LocalizationTest, TheLanguageListKeepsItsOrderAndSkipsBadEntries) {
    // Replaces the list before the manager is first created. Code 42 is unknown and the second
    // code 10 is a duplicate, so each logs an error, and the first entry for code 10 stays.
    Put("languages.json", R"({ "languages": [
        {"languageCode": 10, "languageName": "English", "languageIdentity": {"addressablePath": "lang/English"}},
        {"languageCode": 42, "languageName": "Unknown"},
        {"languageCode": 1, "languageName": "Arabic"},
        {"languageCode": 10, "languageName": "Again"} ] })");
    // The outer brackets keep the commas of the braced list from splitting the macro's arguments.
    EXPECT_EQ(Manager()->GetSupportedLanguagesNames(), (std::vector<std::string>{"English", "Arabic"}));
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
}

TEST_F(LocalizationTest, SwitchesRaiseOneEventPerBuildAndNeverBlank) {
    Switch(SystemLanguage::English);
    int events = 0;
    auto count = [&] { ++events; };
    // The listener is added after the first English build, so only the two switches below are
    // counted.
    Manager()->onLanguageUpdate().AddListener(engine::Delegate<>(count));
    std::vector<std::string> seen;
    for (SystemLanguage lang : {SystemLanguage::Arabic, SystemLanguage::English}) {
        Manager()->SetLocalizedLanguage(lang);
        LocalizationManager::InitializeLanguage();
        for (int f = 0; f < 6; ++f) {
            // Read before the frame runs, so the first sample falls right after the request and
            // still shows the old language.
            seen.push_back(LocalizationManager::QuickFetch(1));
            Frames(1);
        }
    }
    EXPECT_EQ(events, 2);
    for (const std::string& s : seen) EXPECT_FALSE(s.empty());
    EXPECT_EQ(seen.front(), "Defenders");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "مدافعون"), seen.end());
    EXPECT_EQ(LocalizationManager::QuickFetch(1), "Defenders");
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(LocalizationTest, TwoSwitchesInOneFrameEndInTheSecondLanguageOnly) {
    Switch(SystemLanguage::English);
    const int before = Manager()->buildsFinished();
    Manager()->SetLocalizedLanguage(SystemLanguage::Arabic);
    LocalizationManager::InitializeLanguage();
    Manager()->SetLocalizedLanguage(SystemLanguage::Russian);
    LocalizationManager::InitializeLanguage();
    Frames(8);
    // The second request replaces the first before it finishes, so one build is counted and no
    // Arabic table is published.
    EXPECT_EQ(Manager()->buildsFinished(), before + 1);
    EXPECT_EQ(LocalizationManager::QuickFetch(1), "Защитники");
    EXPECT_EQ(Manager()->currentLangScriptable->languageName, "Russian");
    // Every entry is of one language.
    EXPECT_EQ(LocalizationManager::QuickFetch(2), "Атакующие");
}

// A failed load must leave the last good table in use and raise no event, whether the language
// data or the word file is missing.
TEST_F(LocalizationTest, AMissingLanguageDataOrFileKeepsThePreviousTable) {
    Switch(SystemLanguage::Russian);
    int events = 0;
    auto count = [&] { ++events; };
    Manager()->onLanguageUpdate().AddListener(engine::Delegate<>(count));
    Switch(SystemLanguage::German);  // its language data address is missing
    EXPECT_TRUE(log.ContainsSubstring("lang/Missing"));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(LocalizationManager::QuickFetch(1), "Защитники");
    // Entry 1 is Arabic in the fixture's list. Its address now leads to a record that loads but
    // names a missing word file.
    Manager()->supportedLanguages[1].second.languageIdentity.addressablePath = "lang/Broken";
    Switch(SystemLanguage::Arabic);  // its word file is missing
    EXPECT_TRUE(log.ContainsSubstring("localization/none"));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(LocalizationManager::QuickFetch(1), "Защитники");
}

TEST_F(LocalizationTest, AnInvalidWordFileReadsWithReplacementsAndOneError) {
    // The literal is split because the letters a and c are hex digits and would otherwise be read
    // as part of the escape. The Arabic text ends in the first byte of a two-byte character.
    Words(
        "Defenders\nAtt\xFF"
        "ackers",
        "\xD8\xB9\xD8", "x");
    Switch(SystemLanguage::Arabic);
    EXPECT_EQ(Manager()->buildsFinished(), 1);
    EXPECT_EQ(LocalizationManager::QuickFetch(1), "\xD8\xB9\xEF\xBF\xBD");
    EXPECT_EQ(log.CountSubstring("Word file 'localization/english' is not valid UTF-8"), 1);
    EXPECT_EQ(log.CountSubstring("Word file 'localization/arabic' is not valid UTF-8"), 1);
    // Both files are read for an Arabic build, the English one for its default words, so there is
    // one error for each.
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
}

// The debug address overrides the choice: Arabic is requested, but the Russian words are loaded.
TEST_F(LocalizationTest, DebugModeLoadsTheDebugLanguageWhateverIsChosen) {
    Manager()->debugMode = true;
    Manager()->debugLanguageId.addressablePath = "lang/Russian";
    Switch(SystemLanguage::Arabic);
    EXPECT_EQ(LocalizationManager::QuickFetch(1), "Защитники");
}

TEST_F(LocalizationTest, TheManagerIsTheFaceAndASecondCopyDestroysItself) {
    Switch(SystemLanguage::Arabic);
    EXPECT_EQ(quelmark::Localization::CurrentLanguage(), SystemLanguage::Arabic);
    engine::GameObject::Create("Second")->AddComponent<LocalizationManager>();
    // No frame has run since the second copy was added, so the check happens as the component is
    // created.
    EXPECT_EQ(log.CountMessage("More than one object of this kind found, destroying it..."), 1);
    const engine::reflect::TypeInfo* t = engine::reflect::Find("LocalizationManager");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isComponent());
    // With the manager gone, the shared lookup gives empty text and no longer reaches for it. Only
    // static calls follow, as the fixture still holds the old pointer.
    engine::DestroyImmediate(&Manager()->gameObject());
    EXPECT_EQ(quelmark::Localization::QuickFetch(1), "");
}

}  // namespace
}  // namespace localization_test

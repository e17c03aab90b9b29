// The shipped word files and language list.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_types.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "frontend/localization_components.hpp"
#include "frontend/localization_manager.hpp"
#include "net/net_types.hpp"
#include "presentation/presentation_types.hpp"
#include "support/asset_fixture.hpp"

namespace {

using engine::SystemLanguage;
using quelmark::frontend::LocalizationManager;

// Binary mode keeps the bytes as they are, so line ends are not converted.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs against the authored assets, so a failure here points to the data as often as to the code.
class LocalizationData : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        quelmark::frontend::RegisterLocalizationTypes();
    }
    // An empty vector means that the asset did not load: an empty file that loads still splits
    // into one empty line.
    std::vector<std::string> Lines(const std::string& address) {
        auto text = engine::LoadAssetNow<engine::TextAsset>(address);
        return text ? quelmark::frontend::SplitWordLines(text->text) : std::vector<std::string>{};
    }
    // The manager is created on first use, so tests that never call this, such as the one that
    // loads the managers scene, start without one.
    LocalizationManager* Manager() {
        if (!manager_)
            manager_ = engine::GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
        return manager_;
    }
    // Only requests the build. Callers run the frames themselves, which lets a test watch the
    // texts frame by frame.
    void Switch(SystemLanguage lang) {
        Manager()->SetLocalizedLanguage(lang);
        LocalizationManager::InitializeLanguage();
    }

private:
    LocalizationManager* manager_ = nullptr;
};

TEST_F(LocalizationData, EveryLanguageCodeIsListedEnglishFirstThenInCodeOrder) {
    auto& list = Manager()->supportedLanguages;
    ASSERT_EQ(list.size(), 42u);
    EXPECT_EQ(list[0].first, SystemLanguage::English);
    EXPECT_EQ(list[0].second.languageName, "English");
    // Codes run from 0 to 41 with English, code 10, moved to the front. Indices 1 to 10 hold codes
    // 0 to 9, then the skip makes index 11 hold code 11, and index 41 ends at code 41.
    int expected = 0;
    for (size_t i = 1; i < list.size(); ++i, ++expected) {
        if (expected == 10) ++expected;
        EXPECT_EQ(int(list[i].first), expected);
    }
    // The names keep the order of the list, so name 1 belongs to code 0 and the last name to code
    // 41.
    const std::vector<std::string> names = Manager()->GetSupportedLanguagesNames();
    ASSERT_EQ(names.size(), 42u);
    EXPECT_EQ(names[1], "Afrikaans");
    EXPECT_EQ(names[2], "العربية");
    EXPECT_EQ(names.back(), "繁體中文");
    // Every language's data loads and names a word file that loads.
    for (const auto& [code, lang] : list) {
        auto data =
            engine::LoadAssetNow<quelmark::frontend::LanguageScriptable>(lang.languageIdentity.address());
        // Stops at the first language without data, since the next line reads through the pointer.
        ASSERT_NE(data, nullptr) << int(code);
        EXPECT_FALSE(Lines(data->languageFilePath).empty()) << int(code);
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

// A word key is a line number, so one line added or lost in a translation would shift every word
// after it. Equal line counts and blanks in the same places catch such a shift.
TEST_F(LocalizationData, TranslationsAreAlignedWithTheEnglishFile) {
    const std::vector<std::string> english = Lines("localization/english");
    ASSERT_GE(english.size(), 1012u);
    EXPECT_FALSE(english.back().empty());  // no final line break
    for (const char* address :
         {"localization/arabic", "localization/chinese_simplified", "localization/russian"}) {
        const std::vector<std::string> lines = Lines(address);
        EXPECT_EQ(lines.size(), english.size()) << address;
        // The size checks above do not stop the test, so the loop keeps within both files.
        for (size_t i = 0; i < english.size() && i < lines.size(); ++i)
            EXPECT_EQ(english[i].empty(), lines[i].empty()) << address << " line " << i + 1;
    }
}

// The number after at (blanks skipped), or -1.
int NumberAt(const std::string& text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    // A minus sign or a name is not a digit, so end stays at the start and the result is -1.
    size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    // At most six digits are taken, so the largest value is 999999 and the conversion to int
    // cannot overflow.
    if (end == at || end - at > 6) return -1;
    return std::stoi(text.substr(at, end - at));
}

// Word keys in code: lookups with a number, key constants ("...Key = N"), notices whose last
// argument is a key.
void CodeKeys(const std::string& text, std::vector<int>& out) {
    // The opening bracket is part of the search, so the first name does not also match the second.
    // A call with a variable as its key gives -1, which the scan drops.
    for (const char* call : {"QuickFetch(", "QuickFetchFormatted("})
        for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1))
            out.push_back(NumberAt(text, at + std::strlen(call)));
    // Finds names that end in "Key" and are given a number: "Key = 112" yields 112. A comparison
    // such as "Key == 5" is left out by the test on the second character.
    for (size_t at = text.find("Key"); at != std::string::npos; at = text.find("Key", at + 1)) {
        size_t eq = at + 3;
        while (eq < text.size() && text[eq] == ' ') ++eq;
        if (eq < text.size() && text[eq] == '=' && eq + 1 < text.size() && text[eq + 1] != '=')
            out.push_back(NumberAt(text, eq + 1));
    }
    for (size_t at = text.find("ShowCustomInfo("); at != std::string::npos;
         at = text.find("ShowCustomInfo(", at + 1)) {
        // The last comma before the first closing bracket starts the final argument. It must lie
        // after the start of the call, or it would belong to earlier code.
        const size_t close = text.find(')', at);
        const size_t comma = text.rfind(',', close);
        if (close != std::string::npos && comma != std::string::npos && comma > at) {
            const int key = NumberAt(text, comma + 1);
            size_t end = comma + 1;
            // The argument counts only if blanks and digits fill it up to the bracket: ", 115)" is
            // taken, while ", 115 + n)" stops at the plus sign and is skipped.
            while (end < close && (text[end] == ' ' || std::isdigit(static_cast<unsigned char>(text[end]))))
                ++end;
            if (end == close) out.push_back(key);
        }
    }
}

// Word keys in data: the word-key members of scenes, prefabs and records.
void DataKeys(const std::string& text, std::vector<int>& out) {
    // The quotes are part of the search, so "nameID" does not match inside "stageNameID" and a
    // longer member name is not mistaken for a key.
    for (const char* member : {"\"nameID\"", "\"stageNameID\"", "\"textID\"", "\"translationID\"",
                               "\"wordKey\"", "\"languageKey\""})
        for (size_t at = text.find(member); at != std::string::npos; at = text.find(member, at + 1)) {
            size_t colon = at + std::strlen(member);
            while (colon < text.size() && text[colon] == ' ') ++colon;
            // The colon shows that the match is a member name and not a string value with the same
            // text.
            if (colon < text.size() && text[colon] == ':') out.push_back(NumberAt(text, colon + 1));
        }
}

// Collects the keys used by source and data, then checks that each has a non-empty line in the
// English file. The map keeps one place of use per key for the failure message.
TEST_F(LocalizationData, EnglishFileHoldsEveryUsedKey) {
    const std::vector<std::string> english = Lines("localization/english");
    std::map<int, std::string> used;
    namespace fs = std::filesystem;
    const fs::path root = fs::path(engine::Assets::root());
    // The function pointer chooses the scanner, so the same walk serves source files and data
    // files.
    auto scan = [&](const fs::path& dir, void (*keys)(const std::string&, std::vector<int>&),
                    std::initializer_list<const char*> exts) {
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            bool wanted = false;
            for (const char* x : exts) wanted |= e.path().extension() == x;
            if (!wanted) continue;
            std::vector<int> found;
            keys(ReadAll(e.path()), found);
            for (int key : found)
                if (key > 0) used.emplace(key, e.path().string());
        }
    };
    // The source folder is found next to the assets folder. It is scanned first, and emplace keeps
    // the first entry, so a key used in both places is reported with its source file.
    scan(root.parent_path() / "src", CodeKeys, {".cpp", ".hpp"});
    scan(root, DataKeys, {".json"});
    ASSERT_FALSE(used.empty());
    // Guards against a scanner that silently finds too little. It runs before the fixed list is
    // added, because 115 is also in that list and would hide a miss.
    EXPECT_TRUE(used.count(112) && used.count(166) && used.count(115) && used.count(1013));
    // The named keys, and the objective banners' keys (pairs of key and English text).
    for (int key :
         {7,   8,   35,  71,  99,  111, 163, 165, 167, 168, 169, 170, 249, 250, 115, 134, 136, 188, 200,
          201, 221, 290, 303, 316, 324, 325, 326, 327, 328, 329, 330, 331, 338, 339, 342, 343, 344, 345,
          346, 347, 348, 351, 354, 355, 356, 358, 359, 362, 363, 364, 365, 366, 367, 368, 1012})
        used.emplace(key, "the named keys");
    for (const auto& [key, where] : used) {
        // Keys count from 1 and the vector from 0, so key 1012 reads element 1011. The size check
        // has to stop the test before that element is read.
        ASSERT_LE(size_t(key), english.size()) << "word key " << key << " of " << where;
        EXPECT_FALSE(english[size_t(key) - 1].empty()) << "word key " << key << " of " << where;
    }
}

// A page of texts through every shipped translation and back: each text changes once per
// switch and none is ever blank.
TEST_F(LocalizationData, APageFollowsEverySwitchWithoutBlanks) {
    Switch(SystemLanguage::English);
    // The English table must be complete here, as the labels take their text from it and the
    // handler then finds their keys by that text.
    Frames(6);
    auto* page = engine::GameObject::Create("Page");
    auto* handler = page->AddComponent<quelmark::frontend::LocalizationHandler>();
    std::vector<engine::Text*> texts;
    for (int key : {7, 8, 112, 133, 346, 1012}) {
        auto* go = engine::GameObject::Create("Text");
        go->transform().SetParent(&page->transform(), false);
        auto* t = go->AddComponent<engine::Text>();
        t->text = LocalizationManager::QuickFetch(key);
        texts.push_back(t);
    }
    handler->FetchAllTextObjects();
    // Equal sizes show that each label was matched; a label without a key would never change
    // below.
    ASSERT_EQ(handler->currentSceneList.size(), texts.size());
    std::vector<std::string> last;
    for (auto* t : texts) last.push_back(t->text);
    for (SystemLanguage lang : {SystemLanguage::Arabic, SystemLanguage::ChineseSimplified,
                                SystemLanguage::Russian, SystemLanguage::English}) {
        Switch(lang);
        // Counts start again for each language, while the last texts carry over from the one
        // before.
        std::vector<int> changes(texts.size(), 0);
        for (int f = 0; f < 8; ++f) {
            // One frame at a time, so a blank or a passing wrong text that lasts a single frame is
            // still seen.
            Frames(1);
            for (size_t i = 0; i < texts.size(); ++i) {
                ASSERT_FALSE(texts[i]->text.empty()) << int(lang) << " " << i;
                // A text that went through a fallback word before its translation would count 2
                // here, and one that was missed would count 0.
                if (texts[i]->text != last[i]) ++changes[i], last[i] = texts[i]->text;
            }
        }
        for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(changes[i], 1) << int(lang) << " text " << i;
    }
    EXPECT_EQ(texts[0]->text, "Defenders");
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0);
}

// A word missing from a translation is replaced by the English one with a warning. No warnings
// here means that German gets its English words straight from the file its data names.
TEST_F(LocalizationData, LanguagesWithoutTranslationShowEnglishWithoutWarnings) {
    Switch(SystemLanguage::German);
    Frames(6);
    EXPECT_EQ(LocalizationManager::QuickFetch(7), "Defenders");
    EXPECT_EQ(LocalizationManager::QuickFetch(112), "Connecting to the lobby...");
    EXPECT_EQ(log.Count(engine::LogType::Warning), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

}  // namespace

namespace {

// The managers scene carries the manager; its start-up builds English from a fresh data folder.
TEST_F(LocalizationData, TheManagersSceneCarriesTheManager) {
    // The types are registered before the scene loads, so that the components named in its file
    // can be built.
    quelmark::RegisterCoreTypes();
    quelmark::RegisterNetTypes();
    quelmark::presentation::RegisterPresentationTypes();
    engine::scene_file::Install();
    // This builder adds nothing and reports success, so loading "Login" needs no scene file.
    engine::SceneManager::RegisterSceneBuilder("Login", [](engine::Scene&) { return true; });
    engine::SceneManager::LoadScene("ManagerStartUp");
    Frames(8);
    // A logged message that names the scene file would be a complaint about its contents.
    for (const std::string& m : log.messages())
        EXPECT_EQ(m.find("ManagerStartUp.scene.json"), std::string::npos) << m;
    ASSERT_TRUE(LocalizationManager::hasInstance());
    EXPECT_GE(LocalizationManager::instance()->buildsFinished(), 1);
    EXPECT_EQ(quelmark::Localization::QuickFetch(112), "Connecting to the lobby...");
    // Loaded again, the scene's copy destroys itself and the first manager stays.
    LocalizationManager* first = LocalizationManager::instance();
    // The first load may already have logged this message, so only the difference counts. At least
    // one is expected, as other objects in the scene can log the same text.
    const int before = log.CountMessage("More than one object of this kind found, destroying it...");
    engine::SceneManager::LoadScene("ManagerStartUp");
    Frames(3);
    EXPECT_GE(log.CountMessage("More than one object of this kind found, destroying it...") - before, 1);
    EXPECT_EQ(LocalizationManager::instance(), first);
    EXPECT_EQ(engine::FindObjectsOfType<LocalizationManager>(true).size(), 1u);
}

}  // namespace

#include "engine/player_prefs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/application.hpp"
#include "engine/files.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::PlayerPrefs;

class PlayerPrefsTest : public testing_support::EngineTest {
protected:
    std::filesystem::path file() const { return dataDir() / PlayerPrefs::kFileName; }
    std::string ReadFile() const {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteFile(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    // Makes the store read its file again, as a new start of the application would.
    void Restart() {
        const std::string dir = dataDir().string();
        engine::Application::SetPersistentDataPath(dir + "/elsewhere");
        (void)PlayerPrefs::HasKey("x");
        engine::Application::SetPersistentDataPath(dir);
    }
};

TEST_F(PlayerPrefsTest, SetGetDeleteInMemoryUntilSaved) {
    EXPECT_FALSE(PlayerPrefs::HasKey("Authentication"));
    EXPECT_EQ(PlayerPrefs::GetString("Authentication", "none"), "none");
    PlayerPrefs::SetString("Authentication", R"({"signInPlatform":2,"identifier":"a\"b"})");
    PlayerPrefs::SetString("ServerSelection", "EU");
    PlayerPrefs::SetString("ServerSelection", "US");
    EXPECT_TRUE(PlayerPrefs::HasKey("Authentication"));
    EXPECT_EQ(PlayerPrefs::GetString("ServerSelection"), "US");
    EXPECT_FALSE(std::filesystem::exists(file()));  // nothing written before Save
    PlayerPrefs::DeleteKey("ServerSelection");
    PlayerPrefs::DeleteKey("never there");
    EXPECT_FALSE(PlayerPrefs::HasKey("ServerSelection"));
}

TEST_F(PlayerPrefsTest, SaveWritesOneFileThatTheNextStartReads) {
    PlayerPrefs::SetString("Authentication", R"({"identifier":"a\"b"})");
    PlayerPrefs::SetString("AuthenticationOffline", "x");
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(ReadFile(), "{\n\t\"Authentication\": \"{\\\"identifier\\\":\\\"a\\\\\\\"b\\\"}\",\n\t\"AuthenticationOffline\": \"x\"\n}");
    EXPECT_FALSE(std::filesystem::exists(file().string() + ".tmp"));
    PlayerPrefs::DeleteKey("AuthenticationOffline");  // not saved: the file keeps it
    Restart();
    EXPECT_EQ(PlayerPrefs::GetString("Authentication"), R"({"identifier":"a\"b"})");
    EXPECT_TRUE(PlayerPrefs::HasKey("AuthenticationOffline"));
}

TEST_F(PlayerPrefsTest, ADamagedFileIsLoggedOnceAndTheStoreStartsEmpty) {
    for (const char* text : {"{not json", "[1,2]", "\"text\""}) {
        log.Clear();
        WriteFile(text);
        Restart();
        EXPECT_FALSE(PlayerPrefs::HasKey("Authentication")) << text;
        EXPECT_FALSE(PlayerPrefs::HasKey("x")) << text;
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << text;
    }
    // Values that are not text are skipped, the rest kept.
    WriteFile(R"({"a":"1","b":2,"c":null})");
    Restart();
    EXPECT_EQ(PlayerPrefs::GetString("a"), "1");
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_FALSE(PlayerPrefs::HasKey("c"));
}

// Each damaged file is moved aside once as ".bad" (its exact bytes) before anything replaces
// it; the values that could be read stay and are written back at once.
TEST_F(PlayerPrefsTest, DamagedFilesAreMovedAsideOnceWithWhatCouldBeReadKept) {
    struct Case {
        const char* name;
        std::string text;
        const char* keptKey;  // a value that survives, or null
    };
    const Case cases[] = {
        {"garbage", "\x01\x02 not json at all", nullptr},
        {"truncated", "{\n\t\"a\": \"1\",\n\t\"b\": \"2", nullptr},
        {"wrong types", R"({"a":"1","b":2,"c":[true]})", "a"},
        {"control characters", std::string("{\"a\":\"1\",\x07\"b\":\"2\"}"), nullptr},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file().string() + ".bad");
        log.Clear();
        WriteFile(c.text);
        Restart();
        (void)PlayerPrefs::HasKey("x");  // the store reads its file on first use
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << c.name;
        std::ifstream bad(file().string() + ".bad", std::ios::binary);
        std::stringstream kept;
        kept << bad.rdbuf();
        EXPECT_EQ(kept.str(), c.text) << c.name;
        if (c.keptKey) {
            EXPECT_EQ(PlayerPrefs::GetString(c.keptKey), "1") << c.name;
            EXPECT_EQ(ReadFile(), "{\n\t\"a\": \"1\"\n}") << c.name;
        } else {
            EXPECT_FALSE(std::filesystem::exists(file())) << c.name;
        }
        // The next start finds nothing damaged: no error, no second copy.
        log.Clear();
        Restart();
        (void)PlayerPrefs::HasKey("x");
        EXPECT_EQ(log.Count(engine::LogType::Error), 0) << c.name;
        EXPECT_FALSE(std::filesystem::exists(file().string() + ".bad.1")) << c.name;
    }
}

// Only the newest few damaged copies are kept.
TEST_F(PlayerPrefsTest, MovingAsideKeepsTheNewestCopies) {
    const std::string path = file().string();
    for (int i = 0; i < engine::files::kKeptDamagedCopies + 2; ++i) {
        WriteFile("damaged " + std::to_string(i));
        std::string error;
        EXPECT_EQ(engine::files::MoveAside(path, error), path + ".bad") << error;
    }
    std::ifstream newest(path + ".bad");
    std::string text;
    std::getline(newest, text);
    EXPECT_EQ(text, "damaged " + std::to_string(engine::files::kKeptDamagedCopies + 1));
    EXPECT_TRUE(std::filesystem::exists(path + ".bad." + std::to_string(engine::files::kKeptDamagedCopies - 1)));
    EXPECT_FALSE(std::filesystem::exists(path + ".bad." + std::to_string(engine::files::kKeptDamagedCopies)));
}

TEST_F(PlayerPrefsTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
    PlayerPrefs::SetString("a", "1");
    ASSERT_TRUE(PlayerPrefs::Save());
    // A directory where the temporary file must go makes the write fail.
    std::filesystem::create_directories(file().string() + ".tmp/blocker");
    PlayerPrefs::SetString("a", "2");
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_EQ(ReadFile(), "{\n\t\"a\": \"1\"\n}");
}

}  // namespace

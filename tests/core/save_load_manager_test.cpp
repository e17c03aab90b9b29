/*
 * Runs the save store against a real file and checks the file's text, the log and the number of
 * preload events. Starting the managers puts the store and the device settings on one object; the
 * store checks its version line during the first frame, and the device settings then append their
 * own keys. Later saves and loads go through static calls that work on the file as it stands,
 * which is why tests may rewrite it in between. The log and the preload counter gather over a
 * whole test, so a second sequence is compared after clearing them. A record is one line: key,
 * tilde, JSON.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/frontend_services.hpp"
#include "engine/scene.hpp"
#include "save_test_support.hpp"

using namespace quelmark;
using engine::LogType;

namespace {

class SaveLoadManagerTest : public save_test::SaveTest {
protected:
    // Messages up to (and including) the save path line of the store's start.
    std::vector<std::string> StartLog() const {
        // rfind at position 0 is a prefix test, so the path itself may vary. Stopping at that line
        // keeps messages of later frames out of the exact comparisons; if the line never comes,
        // the whole log is returned and the comparison shows it.
        std::vector<std::string> out;
        for (const auto& l : log.lines()) {
            out.push_back(l.message);
            if (l.message.rfind("DEBUG SAVE PATH: ", 0) == 0) break;
        }
        return out;
    }
    std::string MissingVersion() const {
        return "The item you're trying to load data for does not exists. Key: SaveVersion";
    }
    const std::string kVersionError = "Save Version not verified, resetting settings and saving version";
};

TEST_F(SaveLoadManagerTest, FirstStartResetsOnceThenDeviceSettingsAppendTheirKeys) {
    // The layout file is planted to show that a reset deletes it along with the save file.
    WriteFile((dataDir() / "defaultProfileHUDData.hudProfile").string(), "layout");
    StartManagers(1);
    const std::string path = SavePath();
    // No file exists, so the version is missing both before and after the deletion. PRELOAD is
    // written by the event's listener, so its place shows that the event is raised after the
    // deletion and before the path is logged.
    EXPECT_EQ(StartLog(), (std::vector<std::string>{MissingVersion(), "DELETING SAVE FILE: " + path, MissingVersion(),
                                                    kVersionError, "PRELOAD", kVersionError,
                                                    "DEBUG SAVE PATH: " + path}));
    EXPECT_EQ(save_test::PreloadCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "defaultProfileHUDData.hudProfile"));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // The version line first, then the device settings added at the end of the frame.
    EXPECT_EQ(ReadFile(path), VersionLine() +
                                  "FPS~{\"fpsIndex\":0,\"fpsSaved\":\"30\"}\n"
                                  "RESOLUTION~{\"resolutionIndex\":0}\n"
                                  "RENDERSCALE~{\"savedData\":0.95}\n"
                                  "GRAPHICTIERS~{\"currentTier\":1}\n");
    Frames(5);
    EXPECT_EQ(save_test::PreloadCount(), 1);
}

TEST_F(SaveLoadManagerTest, MatchingVersionLeavesTheFileAndRaisesOnce) {
    // The version line stands second and the first line ends in CRLF, so the version must be found
    // by key, and a rewrite would show up as a changed line ending. The four device settings keys
    // are present, so no defaults are appended as on a first start.
    const std::string content = "Other~{\"savedData\":3}\r\n" + VersionLine() +
                                "FPS~{\"fpsIndex\":0,\"fpsSaved\":\"60\"}\nRESOLUTION~{\"resolutionIndex\":0}\n"
                                "RENDERSCALE~{\"savedData\":0.95}\nGRAPHICTIERS~{\"currentTier\":1}\n";
    WriteFile(SavePath(), content);
    StartManagers(3);
    EXPECT_EQ(save_test::PreloadCount(), 1);
    EXPECT_EQ(ReadFile(SavePath()), content);
    EXPECT_EQ(log.CountMessage("PRELOAD"), 1);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(SaveLoadManagerTest, VersionMismatchAndDeletionLogSequences) {
    WriteFile(SavePath(), "SaveVersion~{\"savedData\":\"0.7\"}\nOld~{\"savedData\":1}\n");
    SaveLoadManager* store = StartManagers(2);
    const std::string path = SavePath();
    // The stored 0.7 is readable but differs from the expected version, so here the deletion comes
    // first and the missing version message appears once, after the file is gone.
    EXPECT_EQ(StartLog(), (std::vector<std::string>{"DELETING SAVE FILE: " + path, MissingVersion(), kVersionError,
                                                    "PRELOAD", "Deleted old save data", "DEBUG SAVE PATH: " + path}));
    EXPECT_EQ(ReadFile(path).find("Old~"), std::string::npos);
    EXPECT_EQ(save_test::PreloadCount(), 1);

    log.Clear();
    SaveLoadManager::DeleteSaveFileStatic();
    // An explicit deletion repeats the reset and raises the event a second time, hence the count
    // of 2 below.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"DELETING SAVE FILE: " + path, MissingVersion(),
                                                        kVersionError, "PRELOAD"}));
    EXPECT_EQ(ReadFile(path), VersionLine());
    EXPECT_EQ(save_test::PreloadCount(), 2);
    Frames(1);  // the device settings apply their defaults again
    EXPECT_NE(ReadFile(path).find("GRAPHICTIERS~"), std::string::npos);
    EXPECT_EQ(store->currentFileSavedPath, path);
}

TEST_F(SaveLoadManagerTest, WritesAppendReplaceInPlaceAndCreateTheFile) {
    // Two frames let the device settings finish their own writes; otherwise their lines could mix
    // into the contents written next.
    SaveLoadManager* store = StartManagers(2);
    WriteFile(SavePath(), "A~{\"savedData\":1}\nB~{\"savedData\":2}\r\nC~{\"savedData\":3}\n");
    // The store must take the file as it is now: A, B and C were written behind its back and
    // survive the save of D. Rewriting also turns the CRLF after B into a plain newline.
    SaveLoadManager::SaveStatic("D", IntSaveData{4});
    EXPECT_EQ(ReadFile(SavePath()),
              "A~{\"savedData\":1}\nB~{\"savedData\":2}\nC~{\"savedData\":3}\nD~{\"savedData\":4}\n");
    // B goes from a number to a text and keeps its second place, since an existing key is replaced
    // where it stands.
    SaveLoadManager::SaveStatic("B", StringSaveData{"x"});
    EXPECT_EQ(ReadFile(SavePath()),
              "A~{\"savedData\":1}\nB~{\"savedData\":\"x\"}\nC~{\"savedData\":3}\nD~{\"savedData\":4}\n");

    std::filesystem::remove(SavePath());
    log.Clear();
    SaveLoadManager::SaveStatic("E", BoolSaveData{true});
    EXPECT_TRUE(log.Contains("SAVE FILE DOESN'T EXIST. NEW ONE HAS BEEN CREATED. PATH: " + SavePath()));
    EXPECT_EQ(ReadFile(SavePath()), "E~{\"savedData\":true}\n");
    EXPECT_FALSE(store->fileSavePath.empty());
}

TEST_F(SaveLoadManagerTest, ValuesWithTildeReadBackWholeAndBadKeysAreRefused) {
    StartManagers(1);
    // The stored line is Name~{"savedData":"a~b~c"}: the first tilde ends the key and the later
    // ones belong to the value.
    SaveLoadManager::SaveStatic("Name", StringSaveData{"a~b~c"});
    auto back = SaveLoadManager::LoadStatic<StringSaveData>("Name");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->savedData, "a~b~c");

    const std::string before = ReadFile(SavePath());
    // Each of these keys would break the line format: a tilde ends the key too early, a line break
    // splits the record, and an empty key leaves a line starting with the separator. One error is
    // logged per try and the file keeps its contents.
    for (const char* key : {"bad~key", "bad\nkey", "bad\rkey", ""}) {
        log.Clear();
        SaveLoadManager::SaveStatic(key, IntSaveData{1});
        EXPECT_EQ(log.Count(LogType::Error), 1) << key;
    }
    EXPECT_EQ(ReadFile(SavePath()), before);
    // A text with a line break is escaped by the JSON writer and stays on its line.
    SaveLoadManager::SaveStatic("Multi", StringSaveData{"one\ntwo"});
    EXPECT_EQ(SaveLoadManager::LoadStatic<StringSaveData>("Multi")->savedData, "one\ntwo");
}

TEST_F(SaveLoadManagerTest, TypedReadsOfMissingAndEmptyValues) {
    StartManagers(1);
    // SaveData takes the JSON text directly. An empty object counts as no data, so the typed load
    // returns nothing and logs one message, while an absent key logs two.
    SaveLoadManager::instance()->SaveData("Empty", "{}");
    log.Clear();
    EXPECT_FALSE(SaveLoadManager::LoadStatic<IntSaveData>("Empty"));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"We didn't find any data to load! Empty"});
    log.Clear();
    EXPECT_FALSE(SaveLoadManager::LoadStatic<IntSaveData>("Nope"));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"The item you're trying to load data for does not exists. Key: Nope",
                                                        "We didn't find any data to load! Nope"}));
    EXPECT_FALSE(SaveLoadManager::ValidateSaveData("Empty"));
    log.Clear();
    // The untyped read hands back an empty object instead of failing, so the result alone does not
    // tell a missing key from a stored {}.
    EXPECT_EQ(SaveLoadManager::ReturnSaveData("Nope"), "{}");
    EXPECT_TRUE(log.ContainsSubstring("Direct load of Nope attempted. Nope DOES NOT EXIST - RETURNED EMPTY JSON OBJECT"));
}

TEST_F(SaveLoadManagerTest, BadLinesAreReportedOnceKeptAsideAndNotWrittenBack) {
    // Two lines have no key, one without a tilde and one starting with it, which makes the two
    // errors expected below. Broken has a key but cut-off JSON, so it is kept as text and its
    // error comes when it is read.
    const std::string content = VersionLine() + "garbage without separator\n~novalue\nGood~{\"savedData\":7}\n"
                                "Broken~{\"savedData\":\nWrongType~{\"savedData\":\"x\"}\n";
    WriteFile(SavePath(), content);
    SaveLoadManager* store = StartManagers(0);
    store->Start();  // the first frame, without the device settings' writes
    EXPECT_EQ(log.Count(LogType::Error), 2);
    EXPECT_EQ(save_test::PreloadCount(), 1);
    // The file as it was is kept aside; the store holds the lines with a key only.
    EXPECT_EQ(ReadFile(SavePath() + ".bad"), content);
    const std::string kept = VersionLine() + "Good~{\"savedData\":7}\nBroken~{\"savedData\":\n"
                                             "WrongType~{\"savedData\":\"x\"}\n";
    EXPECT_EQ(ReadFile(SavePath()), kept);
    log.Clear();
    EXPECT_EQ(SaveLoadManager::LoadStatic<IntSaveData>("Good")->savedData, 7);
    EXPECT_FALSE(SaveLoadManager::LoadStatic<IntSaveData>("Broken"));
    EXPECT_EQ(log.Count(LogType::Error), 1);
    log.Clear();
    auto wrong = SaveLoadManager::LoadStatic<IntSaveData>("WrongType");
    ASSERT_TRUE(wrong);  // the object is read; the bad field keeps its default
    EXPECT_EQ(wrong->savedData, 0);
    EXPECT_EQ(log.Count(LogType::Error), 1);
    EXPECT_EQ(ReadFile(SavePath()), kept);  // reading never rewrites
    // A line without a key that appears later is not written back by a save either.
    WriteFile(SavePath(), kept + "late garbage\n");
    SaveLoadManager::SaveStatic("Good", IntSaveData{8});
    EXPECT_EQ(ReadFile(SavePath()).find("late garbage"), std::string::npos);
    EXPECT_NE(ReadFile(SavePath()).find("Good~{\"savedData\":8}\n"), std::string::npos);
    // The next start finds nothing to report.
    Restart();
    log.Clear();
    StartManagers(1);
    EXPECT_EQ(log.Count(LogType::Error), 0);
    EXPECT_FALSE(std::filesystem::exists(SavePath() + ".bad.1"));
}

// A store whose version line is missing or unreadable (garbage, truncated, control
// characters, a version that is not text) is reset as before, after its copy is kept aside.
TEST_F(SaveLoadManagerTest, AStoreWithoutItsVersionIsKeptAsideBeforeTheReset) {
    // The control character sits inside the key, so that line does not match SaveVersion, and 17
    // is a number where a text is expected.
    const std::pair<const char*, std::string> cases[] = {
        {"garbage", "\x01\x02\x03 garbage\n"},
        {"truncated", "SaveVersion~{\"savedData\":\"0.8.0a08"},
        {"control characters", "SaveVer\x07sion~{\"savedData\":\"0.8.0a081022\"}\nFPS~{}\n"},
        {"wrong types", "SaveVersion~{\"savedData\":17}\n"},
    };
    for (const auto& [name, content] : cases) {
        // The previous case's copy is removed and the preload counter restarted, so the checks
        // below see the present case alone.
        std::filesystem::remove(SavePath() + ".bad");
        Restart();
        WriteFile(SavePath(), content);
        StartManagers(1);
        EXPECT_EQ(save_test::PreloadCount(), 1) << name;
        EXPECT_EQ(ReadFile(SavePath()).rfind(VersionLine(), 0), 0u) << name;
        EXPECT_EQ(ReadFile(SavePath() + ".bad"), content) << name;
    }
}

// A data folder nobody can write (even root): its path names a regular file, or the store's
// file name is taken by a folder. Start-up goes on with the settings in memory, said once.
TEST_F(SaveLoadManagerTest, AnUnwritableDataFolderStillRaisesThePreloadEventOnce) {
    for (int kind = 0; kind < 2; ++kind) {
        Restart();
        log.Clear();
        const std::filesystem::path blocked = dataDir() / ("blocked" + std::to_string(kind));
        // Kind 0 asks for a folder beneath a regular file, which cannot be created; kind 1 puts a
        // directory where the save file should go, so it cannot be opened for writing. Neither
        // depends on permission bits, which root bypasses.
        if (kind == 0) {
            WriteFile(blocked.string(), "a file, not a folder");
            engine::Application::SetPersistentDataPath((blocked / "quelmark").string());
        } else {
            std::filesystem::create_directories(blocked / "svldata.saveloadmanager");
            engine::Application::SetPersistentDataPath(blocked.string());
        }
        SaveLoadManager* store = StartManagers(3);
        EXPECT_EQ(save_test::PreloadCount(), 1) << kind;
        EXPECT_FALSE(store->unwritableReason().empty()) << kind;
        EXPECT_EQ(log.CountSubstring("nothing will be saved"), 1) << kind;
        // Saves are refused quietly from then on.
        log.Clear();
        SaveLoadManager::SaveStatic("Good", IntSaveData{8});
        EXPECT_EQ(log.Count(LogType::Error), 0) << kind;
    }
}

TEST_F(SaveLoadManagerTest, CustomFileIsUsedAsPassed) {
    SaveLoadManager* store = StartManagers(1);
    const std::string custom = (dataDir() / "other.txt").string();
    const std::string before = store->currentFileSavedPath;
    // A path passed in is used for that call and does not become the store's current file, so K is
    // found there and not through the default path.
    SaveLoadManager::SaveStatic("K", IntSaveData{5}, custom);
    EXPECT_EQ(ReadFile(custom), "K~{\"savedData\":5}\n");
    EXPECT_EQ(SaveLoadManager::LoadStatic<IntSaveData>("K", custom)->savedData, 5);
    EXPECT_EQ(store->currentFileSavedPath, before);
    EXPECT_FALSE(SaveLoadManager::LoadStatic("K"));
}

TEST_F(SaveLoadManagerTest, ProcessKilledDuringSaveKeepsTheOldFile) {
    StartManagers(1);
    const std::string before = ReadFile(SavePath());
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child has its own copy of the store, and the hook runs just before the new contents
        // replace the file. _exit ends the child there without destructors or exit handlers. Code
        // 42 proves the hook was reached; 0 would mean the save ran through.
        SaveLoadManager::SetBeforeReplaceHookForTests([] { ::_exit(42); });
        SaveLoadManager::SaveStatic("New", IntSaveData{1});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(ReadFile(SavePath()), before);
    // The next save completes over the leftover temporary file.
    SaveLoadManager::SaveStatic("New", IntSaveData{2});
    EXPECT_EQ(ReadFile(SavePath()), before + "New~{\"savedData\":2}\n");
    EXPECT_FALSE(std::filesystem::exists(SavePath() + ".tmp"));
}

TEST_F(SaveLoadManagerTest, ReloadingTheManagersSceneKeepsTheFirstCopies) {
    engine::SceneManager::RegisterSceneBuilder("ManagerStartUp", [](engine::Scene&) {
        engine::GameObject::Create("SaveLoadManager")->AddComponent<SaveLoadManager>();
        engine::GameObject::Create("DynamicSettings")->AddComponent<DynamicSettings>();
        return true;
    });
    engine::SceneManager::LoadScene("ManagerStartUp");
    Frames(3);
    SaveLoadManager* store = SaveLoadManager::instance();
    DynamicSettings* settings = DynamicSettings::instance();
    const int saves = SettingData::saveAllCount();
    const std::string file = ReadFile(SavePath());
    ASSERT_EQ(save_test::PreloadCount(), 1);

    engine::SceneManager::LoadScene("ManagerStartUp");
    // The two messages come from the second store and the second DynamicSettings.
    Frames(3);
    // Each new copy destroyed itself in its enable step and never ran its first frame.
    EXPECT_EQ(log.CountMessage("More than one object of this kind found, destroying it..."), 2);
    EXPECT_EQ(save_test::PreloadCount(), 1);
    EXPECT_EQ(log.CountMessage("DEBUG SAVE PATH: " + SavePath()), 1);
    EXPECT_EQ(SettingData::saveAllCount(), saves);
    EXPECT_EQ(ReadFile(SavePath()), file);
    EXPECT_EQ(SaveLoadManager::instance(), store);
    EXPECT_EQ(DynamicSettings::instance(), settings);
    EXPECT_EQ(engine::FindObjectsOfType<SaveLoadManager>(true).size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<DynamicSettings>(true).size(), 1u);
}

TEST_F(SaveLoadManagerTest, DuplicateKeyLinesReadTheFirstAndAWriteReplacesEvery) {
    StartManagers(2);
    WriteFile(SavePath(), "A~{\"savedData\":1}\nB~{\"savedData\":2}\nA~{\"savedData\":3}\n");
    // A read takes the first A and gives 1. The write below changes both A lines, so no old 3 is
    // left behind to contradict the new value.
    EXPECT_EQ(SaveLoadManager::LoadStatic<IntSaveData>("A")->savedData, 1);
    SaveLoadManager::SaveStatic("A", IntSaveData{4});
    EXPECT_EQ(ReadFile(SavePath()), "A~{\"savedData\":4}\nB~{\"savedData\":2}\nA~{\"savedData\":4}\n");
    EXPECT_EQ(SaveLoadManager::LoadStatic<IntSaveData>("A")->savedData, 4);
}

TEST_F(SaveLoadManagerTest, ManagersAreRegisteredForSceneFiles) {
    // Types are looked up by name here; the fixture's SetUp registers them, and gameVersion must
    // be a known field of the store as well.
    for (const char* name : {"SaveLoadManager", "DynamicSettings"}) {
        const engine::reflect::TypeInfo* t = engine::reflect::Find(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(t->isComponent()) << name;
    }
    EXPECT_NE(engine::reflect::Find("SaveLoadManager")->FindField("gameVersion"), nullptr);
}

}  // namespace

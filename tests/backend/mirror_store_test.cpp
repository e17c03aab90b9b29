/*
 * Checks how a backend component keeps named records: GetSaveData loads a record from its JSON
 * file or creates it, caches it and hands out the shared object, and Save writes that object back.
 * The tests meet at one file, playerdata.json in the fixture's data folder, which they damage,
 * block or compare byte for byte around those two calls. A restart is imitated by making another
 * component, which has an empty cache and so must read the file. Log counts and preference keys
 * show how a problem was reported.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/network_api.hpp"
#include "backend/network_api_manager.hpp"
#include "backend_fixture.hpp"
#include "engine/application.hpp"
#include "engine/player_prefs.hpp"
#include "support/engine_fixture.hpp"
#include "test_files.hpp"

namespace mirror_test {

// A text field beside a map of numbers lets a test spoil one field and see whether the other
// survives.
struct Profile {
    std::string Id;
    std::map<std::string, int32_t> Balances;
};
// Exists to ask for a record that is already cached under another type.
struct Other {
    int32_t x = 0;
};


}  // namespace mirror_test

using MirrorProfile = mirror_test::Profile;
// The order of the Field calls is the order of the keys in the written file, and the tests compare
// that text exactly.
QM_REFLECT(MirrorProfile) {
    engine::reflect::Type<mirror_test::Profile>("MirrorProfile")
        .Field("Id", &mirror_test::Profile::Id)
        .Field("Balances", &mirror_test::Profile::Balances);
}
using MirrorOther = mirror_test::Other;
QM_REFLECT(MirrorOther) { engine::reflect::Type<mirror_test::Other>("MirrorOther").Field("x", &mirror_test::Other::x); }

namespace {

using mirror_test::Profile;
using StoreOnlyAPI = backend_testing::ScriptedAPI;
using quelmark::backend::MirrorSaveError;
using quelmark::backend::NetworkAPI;

using backend_testing::ReadFile;
using backend_testing::WriteFile;

class MirrorStoreTest : public testing_support::EngineTest {
protected:
    // The base fixture is set up first. The map type of Balances is then registered with the JSON
    // manager before a test reads or writes a Profile.
    void SetUp() override {
        EngineTest::SetUp();
        quelmark::JsonManager::RegisterValueTypes<std::map<std::string, int32_t>>();
    }
    void TearDown() override {
        // The hook is static, so one left set would outlive the test and run in the next test's
        // saves. An empty function clears it.
        NetworkAPI::SetBeforeReplaceHookForTests({});
        EngineTest::TearDown();
    }
    // Each call makes a new object and component with its own cache, so a second call in one test
    // reads the disk again.
    StoreOnlyAPI* MakeAPI() { return engine::GameObject::Create("api")->AddComponent<StoreOnlyAPI>(); }
    // Built by hand rather than through MirrorPath, so that the first test can check MirrorPath
    // against it.
    std::filesystem::path File() const { return dataDir() / "Offline" / "playerdata.json"; }
};

TEST_F(MirrorStoreTest, FirstUseWritesTheEmptyRecordBeforeReturningIt) {
    StoreOnlyAPI* api = MakeAPI();
    EXPECT_EQ(NetworkAPI::MirrorPath("playerdata"), File().string());
    std::shared_ptr<Profile> p = api->GetSaveData<Profile>("playerdata");
    ASSERT_TRUE(p);
    // No Save has been called yet: GetSaveData itself wrote the default record.
    EXPECT_EQ(ReadFile(File()), R"({"Id":"","Balances":{}})");
    // A second request is the same object, and a change shows before any save.
    p->Id = "A1";
    EXPECT_EQ(api->GetSaveData<Profile>("playerdata"), p);
    EXPECT_EQ(ReadFile(File()), R"({"Id":"","Balances":{}})");
    // Asked as another type, the cached record gives nothing.
    EXPECT_EQ(api->GetSaveData<mirror_test::Other>("playerdata"), nullptr);
}

TEST_F(MirrorStoreTest, ANewImplementationReadsTheFileAsLastSaved) {
    quelmark::backend::NetworkAPIManager* manager = quelmark::backend::NetworkAPIManager::instance();
    StoreOnlyAPI* first = manager->Initialize<StoreOnlyAPI>({});
    auto p = first->GetSaveData<Profile>("playerdata");
    p->Id = "saved";
    p->Balances["SC"] = 1000;
    // The file now holds "saved" and 1000. The assignment that follows changes the cached object
    // alone, so a reader of the file must not see it.
    first->Save("playerdata");
    p->Id = "never saved";
    first->Save("unknown");  // nothing cached under that name: nothing written
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "Offline" / "unknown.json"));

    // Switching the implementation starts from an empty cache.
    StoreOnlyAPI* second = manager->Initialize<StoreOnlyAPI>({});
    auto q = second->GetSaveData<Profile>("playerdata");
    ASSERT_TRUE(q);
    // The old record is still held by p, so the addresses can't match by reuse and a difference
    // proves a new object.
    EXPECT_NE(q, p);
    EXPECT_EQ(q->Id, "saved");
    EXPECT_EQ(q->Balances.at("SC"), 1000);
}

TEST_F(MirrorStoreTest, ADamagedFileIsMovedAsideAndTheOfflineMarkerDeleted) {
    // Three ways to be unreadable as a record: JSON cut short, valid JSON whose root is a list,
    // and an empty file.
    for (const std::string& damaged : {std::string("{\"Id\":\"x\""), std::string("[1,2]"), std::string("")}) {
        SCOPED_TRACE(damaged);
        WriteFile(File(), damaged);
        engine::PlayerPrefs::SetString("AuthenticationOffline", "{}");
        engine::PlayerPrefs::SetString("Authentication", "kept");
        // Cleared on each pass, so the single error counted below belongs to this damaged text.
        log.Clear();
        StoreOnlyAPI* api = MakeAPI();
        auto p = api->GetSaveData<Profile>("playerdata");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Id, "");
        // The copy must hold this pass's text even though an earlier pass left a file of the same
        // name.
        EXPECT_EQ(ReadFile(File().string() + ".bad"), damaged);
        EXPECT_EQ(ReadFile(File()), R"({"Id":"","Balances":{}})");
        EXPECT_EQ(log.Count(engine::LogType::Error), 1);
        EXPECT_TRUE(log.ContainsSubstring("moved aside to " + File().string() + ".bad"));
        EXPECT_FALSE(engine::PlayerPrefs::HasKey("AuthenticationOffline"));
        // The neighbouring key, whose name is the start of the deleted one, must survive.
        EXPECT_EQ(engine::PlayerPrefs::GetString("Authentication"), "kept");
    }
}

// A file whose fields have the wrong types keeps what could be read (the player stays set
// up); the file as it was is copied aside once and the record written back.
TEST_F(MirrorStoreTest, AFileWithWrongTypesKeepsWhatCouldBeReadAndACopy) {
    // The JSON itself is sound. Only the balance is wrong, a text where an int32_t belongs, so Id
    // can still be read.
    const std::string damaged = R"({"Id":"returning","Balances":{"SC":"lots"}})";
    WriteFile(File(), damaged);
    engine::PlayerPrefs::SetString("AuthenticationOffline", "{}");
    log.Clear();
    auto p = MakeAPI()->GetSaveData<Profile>("playerdata");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Id, "returning");
    EXPECT_EQ(ReadFile(File().string() + ".bad"), damaged);
    EXPECT_TRUE(log.ContainsSubstring("a copy is kept as " + File().string() + ".bad"));
    // Unlike the unparsable file, this one leaves the offline marker in place.
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("AuthenticationOffline"));
    // Written back whole: the next start reads it without a problem or a second copy.
    log.Clear();
    // A new component has nothing cached, so this reads the rewritten file. A second copy would
    // have been named with ".bad.1".
    auto again = MakeAPI()->GetSaveData<Profile>("playerdata");
    EXPECT_EQ(again->Id, "returning");
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".bad.1"));
}

// A data folder nobody can make (its path names a regular file): the records live in memory,
// one error says so, and saves neither throw nor repeat it.
TEST_F(MirrorStoreTest, AFolderThatCannotBeMadeKeepsTheRecordsInMemory) {
    const std::filesystem::path blocker = dataDir() / "blocker";
    WriteFile(blocker, "a file, not a folder");
    // A folder below a regular file can't be created even by root, which a test based on
    // permissions could not rely on.
    engine::Application::SetPersistentDataPath((blocker / "data").string());
    log.Clear();
    StoreOnlyAPI* api = MakeAPI();
    auto p = api->GetSaveData<Profile>("playerdata");
    ASSERT_TRUE(p);
    p->Id = "in memory";
    EXPECT_NO_THROW(api->Save("playerdata"));
    EXPECT_EQ(api->GetSaveData<Profile>("playerdata")->Id, "in memory");
    // GetSaveData and Save both meet the missing folder, yet the log holds one error for the two.
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.ContainsSubstring("Couldnt save playerdata"));
    EXPECT_TRUE(log.ContainsSubstring("nothing will be saved"));
}

TEST_F(MirrorStoreTest, AWriterKilledMidSaveLeavesTheOldFile) {
    StoreOnlyAPI* api = MakeAPI();
    auto p = api->GetSaveData<Profile>("playerdata");
    p->Id = "old";
    api->Save("playerdata");
    const std::string before = ReadFile(File());
    p->Id = "new";
    // The child gets its own copy of the cached record, already changed to "new", while the
    // parent's copy stays usable for the save at the end.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The hook ends the child inside Save, before the old file is replaced. _exit skips exit
        // handlers and the test framework's own reporting. Code 42 proves the hook ran, since a
        // save that finished would exit with 0.
        NetworkAPI::SetBeforeReplaceHookForTests([] { ::_exit(42); });
        api->Save("playerdata");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(ReadFile(File()), before);
    // Whatever the child left on disk must not hinder a later save.
    api->Save("playerdata");
    EXPECT_EQ(ReadFile(File()), R"({"Id":"new","Balances":{}})");
}

TEST_F(MirrorStoreTest, AFailedWriteReachesTheSaverAndKeepsTheFile) {
    StoreOnlyAPI* api = MakeAPI();
    auto p = api->GetSaveData<Profile>("playerdata");
    // This is the empty record, written by the GetSaveData call above.
    const std::string before = ReadFile(File());
    // The temporary file's place is taken by a folder, so the write fails.
    std::filesystem::create_directories(File().string() + ".tmp");
    p->Id = "lost";
    // Here the folder exists and a single write fails, so Save must throw. Another exception type
    // would escape the catch and fail the test.
    try {
        api->Save("playerdata");
        FAIL() << "no error reached the saver";
    } catch (const MirrorSaveError& e) {
        EXPECT_NE(std::string(e.what()).find("Couldnt save playerdata"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(File()), before);
}

}  // namespace

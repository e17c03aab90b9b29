// The authored front-end data: the empty base scene and the two test packages load through
// the scene loader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/login_boot.hpp"
#include "engine/scene_file.hpp"
#include "frontend/loader_fixture.hpp"

namespace {

// Runs the loader fixture against the authored files on disk instead of a scene built in code.
// Asset state is static and shared by the whole process, so it is reset on both sides of a test.
class AuthoredPackagesTest : public loader_test::LoaderTest {
protected:
    void SetUp() override {
        // The base fixture goes first, because the steps below change the static scene and asset
        // state on top of it.
        loader_test::LoaderTest::SetUp();
        // The base scene and the package scenes come from their files.
        engine::SceneManager::UnregisterSceneBuilder("Base");
        engine::Assets::ResetForTests();
        // getenv returns null when the variable is unset. The relative fallback is then resolved
        // against the working directory, so the test must be started from a directory that holds
        // assets.
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        engine::scene_file::Install();
        quelmark::RegisterSceneLoadingTypes();
    }
    // Errors about scenes and packages (the save store's first-use notes aside).
    std::vector<std::string> LoadErrors() const {
        std::vector<std::string> out;
        // The filter drops a message with this text anywhere in it. Whatever else is logged as an
        // error counts as a load failure.
        for (const std::string& m : log.messages(engine::LogType::Error))
            if (m.find("Save Version") == std::string::npos) out.push_back(m);
        return out;
    }
    void TearDown() override {
        engine::Assets::ResetForTests();
        loader_test::LoaderTest::TearDown();
    }
};

TEST_F(AuthoredPackagesTest, ThreeScenePackageShowsItsScenesInOrder) {
    auto pack = engine::LoadAssetNow<quelmark::PackagedLevel>("levels/test/ThreeScenesLoadingUI");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->loadingtypes, quelmark::LoadingType::LoadingUI);
    Start();
    Request(pack);
    std::vector<std::string> lines;
    // The cap of 600 frames turns a load that never finishes into failed expectations instead of a
    // hang.
    for (int i = 0; i < 600 && loader->isLoading(); ++i) {
        Frames(1);
        const std::string& t = loader->LoadingTextUI->text;
        // The text is sampled once a frame and stored when it differs from the last one, so a line
        // shown for many frames takes one entry.
        if (lines.empty() || lines.back() != t) lines.push_back(t);
    }
    // With three scenes the share is cut, not rounded: two of three is 66.67 and reads 66%.
    for (const char* line : {"LOADING Scene: FrontendTestA at 33%", "LOADING Scene: FrontendTestB at 66%",
                             "LOADING 100% (WAITING FOR ALL CONNECTIONS)"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    EXPECT_NE(engine::SceneManager::GetSceneByName("FrontendTestC"), nullptr);
    EXPECT_EQ(engine::SceneManager::GetSceneByName("Base"), nullptr);
    EXPECT_TRUE(LoadErrors().empty()) << testing::PrintToString(LoadErrors());
}

TEST_F(AuthoredPackagesTest, NoScenePackageSwapsTheBaseSceneAndRunsItsActions) {
    auto pack = engine::LoadAssetNow<quelmark::PackagedLevel>("levels/test/NoScenes");
    ASSERT_NE(pack, nullptr);
    Start();
    int ran = 0;
    // The event takes a bare pointer, while pack keeps the package alive until the test ends and
    // so through the whole of RunLoad.
    quelmark::StartLoadingScenesWithActionsEvent().Invoke(pack.get(), {[&] { ++ran; }});
    RunLoad();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(audio.roomRefreshes, 1);
    // The path in the log shows that the base scene was read from its file, as its registered
    // builder was removed in SetUp.
    EXPECT_TRUE(log.Contains("Assets/Base.scene.json"));
    EXPECT_TRUE(LoadErrors().empty()) << testing::PrintToString(LoadErrors());
}

}  // namespace

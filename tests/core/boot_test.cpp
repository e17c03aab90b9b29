/*
 * Starts from the authored StartUp scene and checks that, five frames later, the managers scene is
 * active, the frame delay manager exists and no error was logged.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/core_types.hpp"
#include "core/frame_delay_manager.hpp"
#include "engine/assets.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "support/engine_fixture.hpp"

using BootTest = testing_support::EngineTest;

// The client's own start: the authored first scene hands over to the managers scene.
TEST_F(BootTest, AuthoredStartUpSceneLoadsTheManagersScene) {
    // Without QM_ASSETS_DIR the root is the relative path "assets", so the test then depends on
    // the working directory.
    const char* root = std::getenv("QM_ASSETS_DIR");
    engine::Assets::SetRoot(root ? root : "assets");
    // The types and the scene file support are in place before LoadScene asks for an authored
    // scene.
    quelmark::RegisterCoreTypes();
    engine::scene_file::Install();
    engine::SceneManager::LoadScene("StartUp");
    Frames(5);
    ASSERT_NE(engine::SceneManager::GetActiveScene(), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "ManagerStartUp");
    EXPECT_TRUE(quelmark::FrameDelayManager::hasInstance());
    EXPECT_TRUE(log.Contains("Current Platform: LinuxPlayer"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

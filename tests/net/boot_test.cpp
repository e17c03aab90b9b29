#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/core_types.hpp"
#include "core/frame_delay_manager.hpp"
#include "core/frontend_services.hpp"
#include "core/save_load_manager.hpp"
#include "engine/application.hpp"
#include "engine/quality.hpp"
#include "engine/runtime.hpp"
#include "engine/assets.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "net/net_types.hpp"
#include "net/stormvale_network.hpp"
#include "support/engine_fixture.hpp"

using BootTest = testing_support::EngineTest;

// The client's own start: the authored first scene hands over to the managers scene.
TEST_F(BootTest, AuthoredStartUpSceneLoadsTheManagersScene) {
    const char* root = std::getenv("QM_ASSETS_DIR");
    engine::Assets::SetRoot(root ? root : "assets");
    quelmark::RegisterCoreTypes();
    quelmark::RegisterNetTypes();
    engine::scene_file::Install();
    const int savesBefore = quelmark::SettingData::saveAllCount();
    engine::SceneManager::LoadScene("StartUp");
    Frames(5);
    ASSERT_NE(engine::SceneManager::GetActiveScene(), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "ManagerStartUp");
    EXPECT_TRUE(quelmark::FrameDelayManager::hasInstance());
    EXPECT_TRUE(quelmark::SaveLoadManager::hasInstance());
    EXPECT_TRUE(quelmark::StormvaleNetwork::hasInstance());
    // The managers applied the device settings and saved every setting a frame later.
    EXPECT_EQ(quelmark::SettingData::saveAllCount() - savesBefore, 1);
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "svldata.saveloadmanager"));
    EXPECT_TRUE(log.Contains("Current Platform: LinuxPlayer"));
    // A first start logs the save reset (as errors), but no scene data may be faulty.
    EXPECT_FALSE(log.ContainsSubstring(".scene.json"));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

// Reloading the managers scene leaves the first managers in charge, and a second start reads
// the stored settings back.
TEST_F(BootTest, ManagersSceneReloadAndSecondStart) {
    const char* root = std::getenv("QM_ASSETS_DIR");
    auto boot = [&] {
        engine::Assets::SetRoot(root ? root : "assets");
        quelmark::RegisterCoreTypes();
        quelmark::RegisterNetTypes();
        engine::scene_file::Install();
        engine::Application::SetTargetFrameRate(-1);
        engine::SceneManager::LoadScene("StartUp");
        Frames(5);
    };
    boot();
    const std::string savePathLine = "DEBUG SAVE PATH: " + (dataDir() / "svldata.saveloadmanager").string();
    ASSERT_EQ(log.CountMessage(savePathLine), 1);
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);  // start-up's 60 stays on a first start
    quelmark::SaveLoadManager* store = quelmark::SaveLoadManager::instance();
    quelmark::StormvaleNetwork* network = quelmark::StormvaleNetwork::instance();
    const int saves = quelmark::SettingData::saveAllCount();

    engine::SceneManager::LoadScene("ManagerStartUp");
    Frames(5);
    EXPECT_EQ(log.CountMessage(savePathLine), 1);
    EXPECT_EQ(quelmark::SettingData::saveAllCount(), saves);  // no second preload
    EXPECT_EQ(quelmark::SaveLoadManager::instance(), store);
    EXPECT_EQ(quelmark::StormvaleNetwork::instance(), network);
    EXPECT_EQ(log.CountMessage("More than one object of this kind found, destroying it..."), 5);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);

    // Second start with the same save: "30" was stored, so the frame rate becomes 31.
    engine::Runtime::Reset();
    log.Clear();
    boot();
    EXPECT_EQ(log.CountMessage(savePathLine), 1);
    EXPECT_EQ(engine::Application::targetFrameRate(), 31);
    EXPECT_FALSE(log.Contains("Save Version not verified, resetting settings and saving version"));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/core_types.hpp"
#include "core/frame_delay_manager.hpp"
#include "core/frontend_services.hpp"
#include "core/save_load_manager.hpp"
#include "engine/application.hpp"
#include "engine/assets.hpp"
#include "engine/quality.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "net/net_types.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/wire/records.hpp"
#include "net/wire/unity_dark_rift_manager.hpp"
#include "support/engine_fixture.hpp"
#include "support/least_scene_loader.hpp"

using BootTest = testing_support::EngineTest;

namespace {
// A wire string written by hand: int32 byte count, then UTF-16LE (ASCII text only).
void Text(std::vector<uint8_t>& out, const std::string& ascii) {
    uint32_t n = static_cast<uint32_t>(ascii.size() * 2);
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    for (char c : ascii) out.insert(out.end(), {uint8_t(c), 0});
}

// The login screen's components belong to the backend; here it is an empty scene. The
// front end's loader is above this layer: the least loader carries the request out.
// Lines about faulty scene data, leaving out the managers scene's components of the backend
// layer, the presentation and the front end, which this layer's tests do not know (the backend's boot test and
// the program's suite read them).
std::vector<std::string> SceneDataErrors(const testing_support::LogCapture& log) {
    std::vector<std::string> out;
    for (const std::string& m : log.messages()) {
        if (m.find(".scene.json") == std::string::npos) continue;
        if (m.find("unknown component type 'NetworkAPIManager'") != std::string::npos ||
            m.find("unknown component type 'ServerSelectionHandler'") != std::string::npos ||
            m.find("unknown component type 'ServerSelectionList'") != std::string::npos ||
            m.find("unknown component type 'LocalizationManager'") != std::string::npos ||
            m.find("unknown component type 'SceneLoadingManager'") != std::string::npos ||
            m.find("unknown component type 'GUIControllerManager'") != std::string::npos ||
            m.find("unknown component type 'WindowManager'") != std::string::npos ||
            m.find("unknown component type 'LocalizationHandler'") != std::string::npos ||
            m.find("unknown component type 'Slider'") != std::string::npos ||
            m.find("unknown component type 'ConsoleToGUI'") != std::string::npos)
            continue;
        out.push_back(m);
    }
    return out;
}

void StubLoginScene() {
    engine::SceneManager::RegisterSceneBuilder("Login", [](engine::Scene&) { return true; });
    testing_support::LeastSceneLoader::instance();
}

void Boot() {
    StubLoginScene();
    const char* root = std::getenv("QM_ASSETS_DIR");
    engine::Assets::SetRoot(root ? root : "assets");
    quelmark::RegisterCoreTypes();
    quelmark::RegisterNetTypes();
    engine::scene_file::Install();
    engine::SceneManager::LoadScene("StartUp");
}
}  // namespace

// The client's own start: the authored first scene hands over to the managers scene, which
// asks for the login screen once the device settings are applied.
TEST_F(BootTest, AuthoredStartUpSceneLoadsTheManagersScene) {
    StubLoginScene();
    const char* root = std::getenv("QM_ASSETS_DIR");
    engine::Assets::SetRoot(root ? root : "assets");
    quelmark::RegisterCoreTypes();
    quelmark::RegisterNetTypes();
    engine::scene_file::Install();
    const int savesBefore = quelmark::SettingData::saveAllCount();
    engine::SceneManager::LoadScene("StartUp");
    Frames(5);
    ASSERT_NE(engine::SceneManager::GetActiveScene(), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Login");
    EXPECT_TRUE(quelmark::FrameDelayManager::hasInstance());
    EXPECT_TRUE(quelmark::SaveLoadManager::hasInstance());
    EXPECT_TRUE(quelmark::StormvaleNetwork::hasInstance());
    // The managers applied the device settings and saved every setting a frame later.
    EXPECT_EQ(quelmark::SettingData::saveAllCount() - savesBefore, 1);
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "svldata.saveloadmanager"));
    EXPECT_TRUE(log.Contains("Current Platform: LinuxPlayer"));
    // A first start logs the save reset (as errors), but no scene data may be faulty.
    EXPECT_EQ(SceneDataErrors(log), std::vector<std::string>{});
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

// Reloading the managers scene leaves the first managers in charge, and a second start reads
// the stored settings back.
TEST_F(BootTest, ManagersSceneReloadAndSecondStart) {
    const char* root = std::getenv("QM_ASSETS_DIR");
    auto boot = [&] {
        StubLoginScene();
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
    // Every manager this layer knows (the localisation manager, the loader, the fades and the
    // windows are the front end's).
    EXPECT_EQ(log.CountMessage("More than one object of this kind found, destroying it..."), 4);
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

// The managers scene fills the networked-value registry from its stored list, so the booted
// client reads plain values and registered records; destroying the manager empties it again.
TEST_F(BootTest, BootedClientDecodesNetworkedValuesFromTheStoredTypeList) {
    Boot();
    Frames(5);
    auto* manager = quelmark::UnityDarkRiftManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(log.Contains("Found " + std::to_string(manager->customSerializeableTypeNames.size()) +
                             " Custom Types for the network"));
    // The authored list holds every marked class of the network layer; the whole program's list
    // (the layers above add theirs) is checked where every layer is linked.
    auto key = [](const quelmark::NetworkValueTypeData& d) { return d.BindToTypeName + "|" + d.TypeName; };
    std::set<std::string> authored, made;
    for (auto& d : manager->customSerializeableTypeNames) authored.insert(key(d));
    for (auto& d : quelmark::DarkRiftManager::InitializeForUnity())
        if (d.TypeName.rfind("Quelmark.Tests.", 0) != 0) made.insert(key(d));  // other tests' stand-ins
    for (const auto& k : made) EXPECT_TRUE(authored.count(k)) << k << " is not in the stored list";
    // The classes of the layers above are unknown to a program of the network layer alone: one
    // error each, and none for its own.
    EXPECT_EQ(log.CountSubstring("Couldn't support"), int(authored.size() - made.size()));
    EXPECT_FALSE(log.ContainsSubstring("Couldn't support Quelmark.Net."));

    // keys ["i", "s", "v"]; values Int32 5, String "hi", Vector3 (1, 0, -1)
    std::vector<uint8_t> bytes{0, 0, 0, 3};
    Text(bytes, "i");
    Text(bytes, "s");
    Text(bytes, "v");
    bytes.insert(bytes.end(), {0, 0, 0, 3});
    Text(bytes, "Int32");
    bytes.insert(bytes.end(), {0, 0, 0, 5});
    Text(bytes, "String");
    Text(bytes, "hi");
    Text(bytes, "Vector3");
    bytes.insert(bytes.end(), {0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0xBF, 0x80, 0, 0});
    quelmark::NetworkHashtable table;
    platform::net::MessageReader reader(bytes.data(), bytes.size());
    table.Deserialize(reader);
    EXPECT_EQ(reader.remaining(), 0u);
    int32_t i = 0;
    std::string text;
    std::shared_ptr<quelmark::Vector3Short> v;
    EXPECT_TRUE(table.TryGetValue("i", i));
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(table.TryGetValue("s", text));
    EXPECT_EQ(text, "hi");
    ASSERT_TRUE(table.TryGetValue("v", v));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->x, 1.0f);
    EXPECT_EQ(v->z, -1.0f);

    engine::Destroy(&manager->gameObject());
    Frames(1);
    EXPECT_FALSE(quelmark::DarkRiftManager::initialized());
    EXPECT_TRUE(quelmark::NetworkedValue::SupportedCustomTypes().empty());
}

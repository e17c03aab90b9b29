#pragma once
// Shared set-up of the save store and device settings tests: a clean device (8192 MB,
// 1920 by 1080 display, 60 frames per second) and a counter of TriggerPreloadEvent raises
// that also writes "PRELOAD" to the log, so log sequences show where the event came.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/dynamic_settings.hpp"
#include "core/save_load_manager.hpp"
#include "engine/application.hpp"
#include "engine/quality.hpp"
#include "support/engine_fixture.hpp"

namespace save_test {

inline int& PreloadCount() {
    static int n = 0;
    return n;
}
inline void CountPreload() {
    ++PreloadCount();
    engine::Debug::Log("PRELOAD");
}

class SaveTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        quelmark::RegisterSaveAndSettingsTypes();
        engine::QualitySettings::ResetForTests();
        engine::Display::SetSystemSize(1920, 1080);
        engine::Screen::SetResolution(1280, 720, true);
        engine::Application::SetTargetFrameRate(60);
        engine::SystemInfo::SetFakeMemorySize(8192);
        quelmark::DynamicSettings::ResetServiceSettingsForTests();
        PreloadCount() = 0;
        quelmark::TriggerPreloadEvent::AddGlobalListener(&CountPreload);
    }
    void TearDown() override {
        quelmark::TriggerPreloadEvent::RemoveGlobalListener(&CountPreload);
        quelmark::SaveLoadManager::SetBeforeReplaceHookForTests(nullptr);
        EngineTest::TearDown();
    }

    std::string SavePath() const { return (dataDir() / "svldata.saveloadmanager").string(); }
    std::string ReadFile(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteFile(const std::string& path, const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string VersionLine() { return "SaveVersion~{\"savedData\":\"0.8.0a081022\"}\n"; }

    // The managers as the managers scene holds them; their first frame runs.
    quelmark::SaveLoadManager* StartManagers(int frames = 1) {
        engine::GameObject* go = engine::GameObject::Create("Managers");
        auto* store = go->AddComponent<quelmark::SaveLoadManager>();
        go->AddComponent<quelmark::DynamicSettings>();
        Frames(frames);
        return store;
    }
    // Ends the run and starts a fresh one with the same persistent data.
    void Restart() {
        engine::Runtime::Reset();
        PreloadCount() = 0;
    }
};

}  // namespace save_test

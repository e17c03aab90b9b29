#pragma once
// Feeds one input to the engine's authored-data readers: as a scene file (parsed, then built
// into the active scene and destroyed again), as the asset manifest (written to the assets
// root, then looked up and loaded from) or as an input script (read, then played for a few
// frames and replaced by an empty one). Bad input must only be logged and skipped.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"

namespace engine_fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Needs a runtime with an active scene.
inline void FeedSceneFile(const uint8_t* data, size_t size) {
    auto doc = engine::scene_file::ParseText(Text(data, size), "fuzz.scene.json");
    if (!doc) return;
    auto roots = engine::scene_file::Build(*doc, engine::SceneManager::GetActiveScene());
    for (engine::GameObject* go : roots) engine::Destroy(go);
    engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
}

// The manifest is written as `root`/manifest.json beside one text file, "a.txt".
inline void FeedManifest(const uint8_t* data, size_t size, const std::filesystem::path& root) {
    std::filesystem::create_directories(root);
    std::ofstream(root / "manifest.json", std::ios::binary) << Text(data, size);
    std::ofstream(root / "a.txt", std::ios::binary) << "text";
    engine::Assets::ResetForTests();
    engine::Assets::SetRoot(root.string());
    for (const char* address : {"a", "text/a", "data/b", ""}) {
        (void)engine::Assets::PathOf(address);
        (void)engine::LoadAssetNow<engine::TextAsset>(address);
    }
    engine::Assets::ResetForTests();
}

// Needs a runtime. Events due within two seconds of virtual time are played.
inline void FeedInputScript(const uint8_t* data, size_t size) {
    const std::string text = Text(data, size);
    if (engine::InputInjector::PlayScriptText(text, "fuzz.input.json"))
        for (int i = 0; i < 4 && engine::InputInjector::scriptPlaying(); ++i) engine::Runtime::Get().RunFrames(1, 0.5);
    engine::InputInjector::PlayScriptText("[]", "empty.input.json");
    engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
}

}  // namespace engine_fuzz

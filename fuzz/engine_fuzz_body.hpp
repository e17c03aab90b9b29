#pragma once
// Feeds one input to the engine's authored-data readers: as a scene file (parsed, then built
// into the active scene and destroyed again), as the asset manifest (written to the assets
// root, then looked up and loaded from), as an input script (read, then played for a few
// frames and replaced by an empty one), or as one of the other asset texts (the first byte
// picks the reader: animation clip, animator controller, override controller, prefab,
// material, timeline, input axes, and through the asset loader sprite atlas and audio
// mixer). Bad input must only be logged and skipped.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/animation_clip.hpp"
#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/override_controller.hpp"
#include "engine/prefab.hpp"
#include "engine/render_data.hpp"
#include "engine/rich_text.hpp"
#include "engine/runtime.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/timeline.hpp"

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

// The text as the one asset of a manifest under `root`, loaded as T.
template <class T>
void LoadThroughManifest(const std::string& text, const char* type, const std::filesystem::path& root) {
    std::filesystem::create_directories(root);
    std::ofstream(root / "manifest.json", std::ios::binary)
        << R"({"assets": {"x": {"file": "x.json", "type": ")" << type << R"("}}})";
    std::ofstream(root / "x.json", std::ios::binary) << text;
    engine::Assets::ResetForTests();
    engine::Assets::SetRoot(root.string());
    (void)engine::LoadAssetNow<T>("x");
    engine::Assets::ResetForTests();
}

// Needs a runtime with an active scene. What a reader gives is used as its owner would: a
// prefab is built and destroyed, a controller drives an animator for a frame.
inline void FeedAssetText(const uint8_t* data, size_t size, const std::filesystem::path& root) {
    if (size == 0) return;
    const std::string text = Text(data + 1, size - 1);
    switch (data[0] % 9) {
        case 0:
            if (auto clip = engine::AnimationClip::FromText(text, "fuzz.clip.json")) (void)clip->length;
            break;
        case 1:
            if (auto controller = engine::AnimatorController::FromText(text, "fuzz.animator.json")) {
                auto* go = engine::GameObject::Create("fuzz animator");
                go->AddComponent<engine::Animator>()->SetController(controller);
                engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
                engine::DestroyImmediate(go);
            }
            break;
        case 2:
            (void)engine::AnimatorOverrideController::FromText(text, "fuzz.overrideController.json");
            break;
        case 3:
            if (auto prefab = engine::Prefab::FromText(text, "fuzz.prefab.json"))
                if (engine::GameObject* go = engine::Instantiate(*prefab, nullptr)) engine::DestroyImmediate(go);
            break;
        case 4:
            (void)engine::Material::FromJson(text, "fuzz.material.json");
            break;
        case 5:
            (void)engine::TimelineAsset::FromText(text, "fuzz.timeline.json");
            break;
        case 6: {
            std::vector<engine::InputAxis> axes;
            (void)engine::Input::ParseAxes(text, "fuzz.input_axes.json", axes);
            break;
        }
        case 7:
            engine::RegisterSpriteAtlasAssets();
            LoadThroughManifest<engine::SpriteAtlas>(text, "spriteAtlas", root);
            break;
        default:
            engine::AudioMixer::RegisterLoader();
            LoadThroughManifest<engine::AudioMixer>(text, "mixer", root);
            break;
    }
}

}  // namespace engine_fuzz

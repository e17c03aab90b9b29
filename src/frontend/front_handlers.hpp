#pragma once
// The small components of the first screens and the developer panels: the intro and the
// title-screen hand-overs (each raises its level request once), the menu music player that
// plays its tracks one after another at random, the fatal-error panels, the welcome-panel
// marker and the frame-rate readout.

#include <memory>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "core/packaged_level.hpp"
#include "core/singleton.hpp"
#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/gameobject.hpp"
#include "engine/ui.hpp"

namespace quelmark::frontend {

// Hands over from an intro after a fixed whole number of seconds (keys do not shorten it).
class IntroHandler : public engine::Component {
public:
    std::shared_ptr<PackagedLevel> levels;
    engine::AssetReference levelsAsset;
    int32_t maxWaitTime = 0;
    float timer = 0;
    bool didInvoke = false;
    std::unique_ptr<StartLoadingScenesEvent> startloadingScenesEvent;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void InvokeTheEvent();
    const char* typeName() const override { return "IntroHandler"; }
};

// Hands over from a splash or title screen after a time or at the first key, button or touch.
class SceneTransitionHandler : public engine::Component {
public:
    std::shared_ptr<PackagedLevel> scenes;
    engine::AssetReference scenesAsset;
    float timerMax = 0;
    float timerIncrease = 0;
    bool didInvoke = false;
    std::unique_ptr<StartLoadingScenesEvent> startloadingScenesEvent;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void InvokeTheEvent();
    const char* typeName() const override { return "SceneTransitionHandler"; }
};

// Plays the menu tracks through a plain audio source, a random one whenever one ends.
class MusicHandler : public engine::Component {
public:
    engine::Ref<engine::AudioSource> audioSource;
    std::vector<std::shared_ptr<engine::AudioClip>> lobbyMusic;
    std::vector<engine::AssetReference> lobbyMusicAssets;
    bool isMusicPlaying = false;
    bool isInLobby = false;

    void Start() override;
    void OnEndOfFrame() override;
    float GetVolume() const;
    const char* typeName() const override { return "MusicHandler"; }
};

// The fatal-error screen with a retry and a close panel.
class ErrorManager : public SingletonMonoBehaviour<ErrorManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Frontend.ErrorManager";
    engine::Ref<engine::GameObject> errorRetryDisplay;
    engine::Ref<engine::Text> errorRetryText;
    engine::Ref<engine::GameObject> errorCloseDisplay;
    engine::Ref<engine::Text> errorCloseText;

    static void SetString(const std::string& errorLog, bool isClose);
    // Loads the active scene again, alone.
    void Restart();
    void Quit();
    const char* typeName() const override { return "ErrorManager"; }
};

// Marks the welcome panel; no fields, no behaviour.
class WelcomePanel : public engine::Component {
public:
    const char* typeName() const override { return "WelcomePanel"; }
};

// The developer frame-rate readout.
class DebugInfoManager : public SingletonMonoBehaviour<DebugInfoManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Frontend.DebugInfoManager";
    static constexpr engine::Color kGood{0, 1, 0, 1};
    static constexpr engine::Color kPoor{1, 0, 0, 1};
    static constexpr engine::Color kBad{1, 0.92156863f, 0.015686275f, 1};
    engine::Ref<engine::GameObject> debugGameObject;
    engine::Ref<engine::Text> averageFPSText;
    float averageFPS = 0;

    void Start() override;
    // Every frame while the panel is up: 1 / the frame's unscaled duration.
    void Update() override;
    void SetDebugGameObject(bool isTrueFalse);
    // The readout's colour for a value.
    static engine::Color ColourFor(float fps);
    const char* typeName() const override { return "DebugInfoManager"; }
};

void RegisterFrontHandlerTypes();

}  // namespace quelmark::frontend

/*
 * Drives the first screens through engine callbacks and publishes their types to reflection. The
 * two hand-over components load a level in Awake, create their event in OnEnable and raise it from
 * Update, with didInvoke keeping it to one request. The music component fills its clip list in
 * Start, then OnEndOfFrame polls the source and picks the next clip. The error and frame-rate
 * managers write to panels that may be unassigned, so each access checks the reference first.
 */
#include "frontend/front_handlers.hpp"

#include <cmath>

#include "core/platform_handler.hpp"
#include "engine/application.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/scene.hpp"
#include "engine/time.hpp"

namespace quelmark::frontend {

namespace {
// An empty reference gives null, and the hand-overs pass that null on to their listeners instead
// of holding the request back.
std::shared_ptr<PackagedLevel> LoadLevel(const engine::AssetReference& ref) {
    if (ref.empty()) return nullptr;
    return engine::LoadAssetNow<PackagedLevel>(ref.address);
}
}  // namespace

// ---------------------------------------------------------------- intro

void IntroHandler::Awake() {
    // A level that is already set is kept; the asset reference is read only as a fallback.
    if (!levels) levels = LoadLevel(levelsAsset);
}

void IntroHandler::OnEnable() {
    // The event survives a disable and enable, so listeners added earlier are not lost.
    // InvokeTheEvent dereferences it unchecked, so OnEnable has to run first.
    if (!startloadingScenesEvent) startloadingScenesEvent = std::make_unique<StartLoadingScenesEvent>();
}

void IntroHandler::Update() {
    timer += engine::Time::deltaTime();
    // Truncation counts whole seconds only: with maxWaitTime 3, a timer of 2.99 gives 2 and waits,
    // while 3.0 gives 3 and fires. A maxWaitTime of 0 fires on the first Update.
    if (static_cast<int32_t>(std::trunc(timer)) >= maxWaitTime && !didInvoke) InvokeTheEvent();
}

void IntroHandler::InvokeTheEvent() {
    // Set before the event goes out, so a listener that leads back here through Update cannot
    // raise a second request. The listener gets a raw pointer; this component keeps its share of
    // the level.
    didInvoke = true;
    startloadingScenesEvent->Invoke(levels.get());
}

// ---------------------------------------------------------------- title screen

void SceneTransitionHandler::Awake() {
    if (!scenes) scenes = LoadLevel(scenesAsset);
}

void SceneTransitionHandler::OnEnable() {
    if (!startloadingScenesEvent) startloadingScenesEvent = std::make_unique<StartLoadingScenesEvent>();
    engine::Debug::Log("Current Platform: " + engine::RuntimePlatformName(engine::Application::platform()));
    PlatformHandler::RefreshCurrentPlatform();
}

void SceneTransitionHandler::Update() {
    timerIncrease += engine::Time::deltaTime();
    // Reaching the limit exactly counts: with timerMax 2.5, a total of 2.5 fires. Since this call
    // sets didInvoke, a key pressed in the same frame does not raise the event again below.
    if (!(timerMax > timerIncrease) && !didInvoke) InvokeTheEvent();
    if (engine::Input::anyKeyDown() && !didInvoke) InvokeTheEvent();
}

void SceneTransitionHandler::InvokeTheEvent() {
    didInvoke = true;
    startloadingScenesEvent->Invoke(scenes.get());
}

// ---------------------------------------------------------------- music

void MusicHandler::Start() {
    // A source assigned beforehand wins over the one found on this object.
    if (!audioSource) audioSource = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
    engine::DontDestroyOnLoad(&gameObject());
    if (lobbyMusic.empty())
        for (const auto& ref : lobbyMusicAssets)
            if (!ref.empty())
                if (auto clip = engine::LoadAssetNow<engine::AudioClip>(ref.address)) lobbyMusic.push_back(clip);
    // Returning here leaves isMusicPlaying false, which keeps OnEndOfFrame idle from then on.
    if (lobbyMusic.empty() || !audioSource) {
        engine::Debug::LogError("(MusicHandler) No menu tracks to play");
        return;
    }
    // Start sets the clip without calling Play. If the source is silent when OnEndOfFrame runs,
    // that method replaces this clip with a random one and starts it.
    audioSource->clip = lobbyMusic.front();
    audioSource->playOnAwake = true;
    isMusicPlaying = true;
    isInLobby = true;
}

// Detects the end of a track by polling: once the source is no longer playing, a new clip is
// drawn. The draw does not exclude the previous track, so one can repeat, and a list of one simply
// loops.
void MusicHandler::OnEndOfFrame() {
    if (!isMusicPlaying) return;
    engine::AudioSource* source = audioSource.get();
    if (!source || source->isPlaying() || lobbyMusic.empty()) return;
    engine::Debug::Log("Play another random song");
    source->clip = nullptr;
    source->clip = lobbyMusic[engine::Random::Global().Index(lobbyMusic.size())];
    source->Play();
}

float MusicHandler::GetVolume() const { return audioSource ? audioSource->volume : 0.0f; }

// ---------------------------------------------------------------- error panels

void ErrorManager::SetString(const std::string& errorLog, bool isClose) {
    // Static so that callers need no reference; without an instance the message is dropped. Only
    // the chosen panel is touched, and its text is written before it is shown so that old text
    // does not appear.
    ErrorManager* m = instance();
    if (!m) return;
    if (isClose) {
        if (engine::Text* t = m->errorCloseText.get()) t->text = errorLog;
        if (engine::GameObject* g = m->errorCloseDisplay.get()) g->SetActive(true);
    } else {
        if (engine::Text* t = m->errorRetryText.get()) t->text = errorLog;
        if (engine::GameObject* g = m->errorRetryDisplay.get()) g->SetActive(true);
    }
}

void ErrorManager::Restart() {
    if (engine::Scene* active = engine::SceneManager::GetActiveScene())
        engine::SceneManager::LoadScene(active->name(), engine::LoadSceneMode::Single);
}

void ErrorManager::Quit() { engine::Application::Quit(); }

// ---------------------------------------------------------------- frame-rate readout

void DebugInfoManager::Start() {
    engine::DontDestroyOnLoad(&gameObject());
    engine::Application::SetTargetFrameRate(60);
}

// The bounds are uneven: 30 itself is kGood, 29.9 down to just above 10 is kPoor, and 10 itself is
// kBad.
engine::Color DebugInfoManager::ColourFor(float fps) {
    if (fps >= 30) return kGood;
    if (fps > 10) return kPoor;
    return kBad;
}

void DebugInfoManager::Update() {
    engine::GameObject* panel = debugGameObject.get();
    // A hidden panel costs no formatting, and averageFPS keeps its last value meanwhile.
    if (!panel || !panel->activeInHierarchy()) return;
    const float dt = engine::Time::unscaledDeltaTime();
    // Guards the division against a zero-length frame. A frame of 0.05 s gives 20, which ColourFor
    // maps to kPoor.
    if (!(dt > 0)) return;
    averageFPS = 1.0f / dt;
    if (engine::Text* t = averageFPSText.get()) {
        t->text = fmt::format("FPS: {}", averageFPS);
        t->color = ColourFor(averageFPS);
    }
}

// Hiding the panel also pauses the measuring, because Update returns early while it is inactive.
void DebugInfoManager::SetDebugGameObject(bool isTrueFalse) {
    if (engine::GameObject* g = debugGameObject.get()) g->SetActive(isTrueFalse);
}

}  // namespace quelmark::frontend

namespace qmf = quelmark::frontend;
using QmIntroHandler = qmf::IntroHandler;
// The macro builds a function name from its argument, as the QmReflect_ calls at the end show, so
// it needs a plain identifier; the alias supplies one for the qualified type. The field name
// "levels" is bound to the asset reference, not to the loaded pointer that Awake fills.
QM_REFLECT(QmIntroHandler) {
    engine::reflect::Type<qmf::IntroHandler>("IntroHandler")
        .Base<engine::Component>()
        .Field("levels", &qmf::IntroHandler::levelsAsset)
        .Field("maxWaitTime", &qmf::IntroHandler::maxWaitTime);
}
using QmSceneTransitionHandler = qmf::SceneTransitionHandler;
QM_REFLECT(QmSceneTransitionHandler) {
    engine::reflect::Type<qmf::SceneTransitionHandler>("SceneTransitionHandler")
        .Base<engine::Component>()
        .Field("scenes", &qmf::SceneTransitionHandler::scenesAsset)
        .Field("timerMax", &qmf::SceneTransitionHandler::timerMax);
}
using QmMusicHandler = qmf::MusicHandler;
// "lobbyMusic" likewise names the list of references, from which Start loads the clips.
QM_REFLECT(QmMusicHandler) {
    engine::reflect::Type<qmf::MusicHandler>("MusicHandler")
        .Base<engine::Component>()
        .Field("audioSource", &qmf::MusicHandler::audioSource)
        .Field("lobbyMusic", &qmf::MusicHandler::lobbyMusicAssets);
}
using QmErrorManager = qmf::ErrorManager;
// Restart and Quit are registered as methods so that they can be found by name.
QM_REFLECT(QmErrorManager) {
    using M = qmf::ErrorManager;
    engine::reflect::Type<M>("ErrorManager")
        .Base<engine::Component>()
        .Field("errorRetryDisplay", &M::errorRetryDisplay)
        .Field("errorRetryText", &M::errorRetryText)
        .Field("errorCloseDisplay", &M::errorCloseDisplay)
        .Field("errorCloseText", &M::errorCloseText)
        .Method("Restart", &M::Restart)
        .Method("Quit", &M::Quit);
}
using QmWelcomePanel = qmf::WelcomePanel;
QM_REFLECT(QmWelcomePanel) { engine::reflect::Type<qmf::WelcomePanel>("WelcomePanel").Base<engine::Component>(); }
using QmDebugInfoManager = qmf::DebugInfoManager;
QM_REFLECT(QmDebugInfoManager) {
    using M = qmf::DebugInfoManager;
    engine::reflect::Type<M>("DebugInfoManager")
        .Base<engine::Component>()
        .Field("debugGameObject", &M::debugGameObject)
        .Field("averageFPSText", &M::averageFPSText);
}

namespace quelmark::frontend {
// Each QM_REFLECT block above needs its call here; a new component in this group needs both.
void RegisterFrontHandlerTypes() {
    QmReflect_QmIntroHandler();
    QmReflect_QmSceneTransitionHandler();
    QmReflect_QmMusicHandler();
    QmReflect_QmErrorManager();
    QmReflect_QmWelcomePanel();
    QmReflect_QmDebugInfoManager();
}
}  // namespace quelmark::frontend

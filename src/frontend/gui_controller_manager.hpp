#pragma once
// Every fade of interface elements and of the whole screen. An object fades by driving the
// alpha of every UI graphic and renderer (its shared material) below it along a curve in real
// time, each part keeping the RGB it had when the fade began; a fade-in and a fade-out of one
// object cancel each other. The full-screen cover is an authored overlay over a fade camera
// that copies the pose of the camera it stands in for. Every full-screen fade-in arms the
// connection watchdog: still covered well after the fade with the match connection gone, the
// player is told and sent back to the menu; with the connection alive, the screen uncovers.
// While it is the registered manager it serves the FrontendFx fade hooks and the IScreenFades
// service the layers below call.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/core_events.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/singleton.hpp"
#include "engine/camera.hpp"
#include "engine/curve.hpp"
#include "engine/gameobject.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"
#include "engine/ui.hpp"

namespace quelmark {
class ResistOverAlpha;
}

namespace quelmark::frontend {

enum class KindOfFade : int32_t { FadeIn = 0, FadeOut = 1 };

struct GUIStatus {
    engine::RoutineHandle routine;
    KindOfFade kindOfFade = KindOfFade::FadeIn;
};

class GUIControllerManager : public SingletonMonoBehaviour<GUIControllerManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Frontend.GUIControllerManager";
    const char* typeName() const override { return "GUIControllerManager"; }
    static constexpr const char* SafetyDisconnectOverlayObjectName = "SafetyDisconnectOverlayText";
    // Watchdog timings (real seconds): after the fade, before the diagnostic, the diagnostic.
    static constexpr float kSafetyGraceSeconds = 5.0f;
    static constexpr float kSafetyDiagnosticSeconds = 5.0f;
    static constexpr int kDisconnectedWordKey = 115;
    static constexpr const char* kDisconnectedText = "You got disconnected, you will get back into the menu";

    engine::AnimationCurve fadeInCurve = engine::AnimationCurve::Linear(0, 0, 0.5f, 1);
    engine::AnimationCurve fadeOutCurve = engine::AnimationCurve::Linear(0, 1, 0.5f, 0);
    engine::Ref<engine::GameObject> defaultFullScreenFadeObject;
    engine::Ref<engine::Camera> defaultCameraForFading;
    bool EnableSafetyDisconnectDiagnostics = false;
    engine::Ref<engine::GameObject> testObject;
    StartLoadingScenesEvent loadingSceneEvent;

    // ---- fades of an object
    void FadeIn(engine::GameObject* objectFading, std::function<void()> fadeInComplete,
                const engine::AnimationCurve* fadeCurveOverride, float fadeSpeed);
    void FadeOut(engine::GameObject* objectFading, std::function<void()> fadeOutComplete,
                 const engine::AnimationCurve* fadeCurveOverride, float fadeSpeed);
    static void FadeInStatic(engine::GameObject* objectFading, std::function<void()> fadeInCompleted = nullptr,
                             const engine::AnimationCurve* fadeCurveOverride = nullptr, float fadeSpeed = 1);
    static void FadeOutStatic(engine::GameObject* objectFading, std::function<void()> fadeOutCompleted = nullptr,
                              const engine::AnimationCurve* fadeCurveOverride = nullptr, float fadeSpeed = 1);
    // Fade in, middle callback, fade out with final as its completion (final runs once).
    static engine::Routine FadeInOutStatic(engine::GameObject* objectFading, std::function<void()> callbackMiddle,
                                           std::function<void()> callbackFinal,
                                           const engine::AnimationCurve* fadeInCurveOverride,
                                           const engine::AnimationCurve* fadeOutCurveOverride);

    // ---- full-screen fades
    void FadeIn(std::function<void()> fadeInComplete, const engine::AnimationCurve* fadeCurveOverride, float fadeSpeed);
    void FadeIn(engine::Camera* cameraReference, std::function<void()> fadeInComplete,
                const engine::AnimationCurve* fadeCurveOverride, float fadeSpeed);
    void FadeOut(std::function<void()> fadeOutComplete, const engine::AnimationCurve* fadeCurveOverride, float fadeSpeed);
    void FadeOut(engine::Camera* cameraReference, std::function<void()> fadeOutComplete,
                 const engine::AnimationCurve* fadeCurveOverride, bool leaveCamEnabled, float fadeSpeed);
    void FadeOut(engine::Transform* cameraTransform, std::function<void()> fadeOutComplete,
                 const engine::AnimationCurve* fadeCurveOverride, bool leaveCamEnabled, float fadeSpeed);

    void ClearCoroutinesFromObject(engine::GameObject* go, KindOfFade kindOfFade);
    void ClearCoroutinesFromObjectWithoutForceStopping(engine::GameObject* go);
    // Running fades of an object (tests, the developer notice).
    size_t runningFades(const engine::GameObject* go) const;

    static bool IsMatchClientConnectedOrReconnecting();
    void ShowSafetyDisconnectOverlay(const std::string& message, float seconds);
    static std::string BuildSafetyDisconnectOverlayMessage();
    bool watchdogRunning() const { return cachedSafetyRoutine_.running(); }
    engine::Text* safetyDisconnectOverlayText() const { return safetyDisconnectOverlayText_.get(); }

    void FadingInDebug();
    void FadingOutDebug();

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    void OnSingletonEnabled() override;
    // Forgets every running fade at a level load; faded objects stay as they are.
    void LoadingScene() override;

private:
    struct PartFade {
        engine::Ref<engine::Graphic> graphic;
        engine::Ref<engine::Renderer> renderer;
        std::shared_ptr<engine::Material> material;
        engine::Ref<ResistOverAlpha> limiter;
        engine::Color rgb;
        float t = 0;
        bool Step(const engine::AnimationCurve& curve, float end, float speed, float dt);
    };
    engine::Routine FadeWorker(engine::Ref<engine::GameObject> object, engine::AnimationCurve curve, float speed,
                               KindOfFade kind, std::function<void()> complete);
    engine::Routine SafetyWatchdog(float fadeSeconds);
    engine::Routine OverlayDisplay(std::string message, float seconds);
    void StopWatchdog();
    void StartWatchdog(float fadeSeconds);
    void Remember(engine::GameObject* go, engine::RoutineHandle h, KindOfFade kind);
    void PlaceFadeCamera(const engine::Camera& camera);
    void InstallFadeHooks();

    struct Entry {
        engine::Ref<engine::GameObject> object;
        std::vector<GUIStatus> fades;
    };
    // The layers' screen fades, served while this is the registered manager.
    class ScreenFadeService final : public IScreenFades {
    public:
        explicit ScreenFadeService(GUIControllerManager& owner) : owner_(owner) {}
        void FadeIn(engine::Camera* cameraReference, std::function<void()> fadeInComplete,
                    const engine::AnimationCurve& curve, float fadeSpeed) override;
        void FadeOut(engine::Camera* cameraReference, std::function<void()> fadeOutComplete,
                     const engine::AnimationCurve& curve, bool leaveCamEnabled, float fadeSpeed) override;

    private:
        GUIControllerManager& owner_;
    };
    ScreenFadeService screenFadeService_{*this};
    engine::ServiceToken screenFadeToken_;
    std::map<const void*, Entry> cachedFadeRoutines_;
    engine::RoutineHandle cachedSafetyRoutine_;
    engine::Ref<engine::Text> safetyDisconnectOverlayText_;
    engine::RoutineHandle safetyDisconnectOverlayRoutine_;
    bool hooksInstalled_ = false;
};

// Covers the screen from its camera when a cut-scene signal fires.
class CinematicFadeOut : public engine::Component {
public:
    engine::Ref<engine::Camera> mainCamera;
    void OnFade();
    const char* typeName() const override { return "CinematicFadeOut"; }
};

// Registers the fade manager and the cinematic cover with the type registry.
void RegisterFadeManagerTypes();

}  // namespace quelmark::frontend

#pragma once
// Stand-ins for the fades of the interface controller manager that the interface utilities
// call. The front end installs the real ones through the hooks. (The localised texts are
// core/services/localization_services.hpp.)

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/services/localization_services.hpp"
#include "core/singleton.hpp"
#include "engine/application.hpp"
#include "engine/curve.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"

namespace engine {
class Camera;
class GameObject;
}

namespace quelmark {

struct FadeRequest {
    engine::Ref<engine::GameObject> object;
    bool fadeIn = true;
    bool hasCurve = false;
    float speed = 1.0f;
};

class FrontendFx {
public:
    using FadeFn = std::function<void(engine::GameObject* object, std::function<void()> done,
                                      const engine::AnimationCurve* curve, float speed)>;

    // Fades of the interface controller manager. Without an installed fade, FadeIn activates
    // the object and FadeOut deactivates it; both are recorded and call done at once.
    static void FadeIn(engine::GameObject* object, std::function<void()> done, const engine::AnimationCurve* curve,
                       float speed);
    static void FadeOut(engine::GameObject* object, std::function<void()> done, const engine::AnimationCurve* curve,
                        float speed);

    // Fades the object in, calls middle, fades it out, then calls final (each may be absent);
    // a curve of none is the manager's default. Ends early, calling nothing more, when the
    // object is gone.
    static engine::Routine FadeInOutStatic(engine::GameObject* object, std::function<void()> middle,
                                           std::function<void()> final, const engine::AnimationCurve* fadeInCurve,
                                           const engine::AnimationCurve* fadeOutCurve);

    static void SetFades(FadeFn fadeIn, FadeFn fadeOut);
    // Every fade asked for since the last reset.
    static const std::vector<FadeRequest>& fadeRequests();
    // Back to the stand-ins, with no recorded fades.
    static void Reset();
};

// The full-screen fades between views, in the least form the controllables need until the
// front end lands: a black screen placed at a camera, faded along a curve in unscaled time
// (the curve's last key time divided by the speed), completing after it.
class GUIControllerManager : public SingletonMonoBehaviour<GUIControllerManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Frontend.GUIControllerManager";

    struct ScreenFade {
        bool toBlack = true;
        // The camera the fade was placed at (none: it had none).
        engine::Ref<engine::Camera> cameraReference;
        float duration = 0;
        bool leaveCamEnabled = false;
        float speed = 1;
        // Answered at once (already black, or not black for a fade back).
        bool immediate = false;
    };

    // To black. Already black: fadeInComplete at once. Otherwise the black screen is shown at
    // the reference camera ("Tried calling in fade in using a camera reference that did not
    // exist." without one) and faded in; fadeInComplete runs at the end.
    void FadeIn(engine::Camera* cameraReference, std::function<void()> fadeInComplete,
                const engine::AnimationCurve& curve, float fadeSpeed);
    // Back from black. Not black: fadeOutComplete at once. Otherwise faded out from the
    // reference camera; the black screen is hidden and fadeOutComplete runs at the end.
    void FadeOut(engine::Camera* cameraReference, std::function<void()> fadeOutComplete,
                 const engine::AnimationCurve& curve, bool leaveCamEnabled, float fadeSpeed);

    // The black screen is up (from the start of a fade to black to the end of a fade back).
    bool blackScreenShown() const { return shown_; }
    // The black screen's opacity now.
    float alpha() const { return alpha_; }
    bool fading() const { return fade_.running(); }
    // Every fade asked for, in order (the latest 256).
    const std::vector<ScreenFade>& screenFades() const { return fades_; }

    const char* typeName() const override { return "GUIControllerManager"; }

private:
    void Record(const ScreenFade& fade);
    engine::Routine FadeRoutine(bool toBlack, float duration, float speed, engine::AnimationCurve curve,
                                std::function<void()> done);
    bool shown_ = false;
    float alpha_ = 0;
    engine::RoutineHandle fade_;
    std::vector<ScreenFade> fades_;
};

}  // namespace quelmark

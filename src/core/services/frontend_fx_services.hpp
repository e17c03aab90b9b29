#pragma once
// The fades of the interface controller manager that the layers below call: object fades
// through hooks the front end installs (without them an object is shown or hidden at once),
// and the full-screen fades through the IScreenFades service. (The localised texts are
// core/services/localization_services.hpp.)

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/services/localization_services.hpp"
#include "engine/application.hpp"
#include "engine/curve.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/services.hpp"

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

// The full-screen fades between views that the controllables, the death camera and the round
// end ask for. The front end's fade manager serves them while it runs; without it nothing
// fades (callers then go on at once).
class IScreenFades {
public:
    virtual ~IScreenFades() = default;
    // To black, from the reference camera's view ("Tried calling in fade in using a camera
    // reference that did not exist." without one); fadeInComplete runs once covered.
    virtual void FadeIn(engine::Camera* cameraReference, std::function<void()> fadeInComplete,
                        const engine::AnimationCurve& curve, float fadeSpeed) = 0;
    // Back from black; fadeOutComplete runs once uncovered.
    virtual void FadeOut(engine::Camera* cameraReference, std::function<void()> fadeOutComplete,
                         const engine::AnimationCurve& curve, bool leaveCamEnabled, float fadeSpeed) = 0;
};

// The screen fades in service, or nullptr.
inline IScreenFades* ScreenFades() { return engine::GetService<IScreenFades>(); }

}  // namespace quelmark

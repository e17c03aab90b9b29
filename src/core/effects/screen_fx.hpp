#pragma once
// Full-screen overlay images that flash and fade when something happens to the local player
// (dust, a near miss, an electric shock, healing). The HUD's screen-effect dispatch calls them.
// Every fade moves the image's alpha towards its target each frame by clamp01(rate x frame
// time) of what remains (the rate is a speed) and ends on the exact target once the two are
// approximately equal; a fade works on its own copy of the alpha it started from.

#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"

namespace quelmark {

// The fade routine the overlays share; done runs (when set) once the target is reached.
engine::Routine FadeImageAlpha(engine::Ref<engine::Image> image, float target, float rate);

// A flash at full opacity that lingers, then fades out.
class ScreenFX : public engine::Component {
public:
    engine::Ref<engine::Image> image;
    float fadeOutTimeMultiplier = 1;
    float maxOpacity = 1;
    float lingerTime = 0.5f;

    void TriggerFX();
    void OnDisable() override { StopAllRoutines(); }
    const char* typeName() const override { return "ScreenFX"; }

private:
    engine::Routine LingerThenFade();
    engine::RoutineHandle fadeOverTimeCoroutine;
};

// A fade in and out on demand; with impulseFading every fade-in is followed by a fade-out.
class ScreenFXTrigger : public engine::Component {
public:
    engine::Ref<engine::Image> image;
    float maxOpacity = 1;
    float fadeOutTime = 0.5f;
    float fadeInTime = 0.5f;
    bool impulseFading = false;
    bool impulseReady = false;
    bool fadeInInstant = false;

    // True fades in, false fades out.
    void TriggerGeneric(bool modifier);
    void TriggerFXIn();
    void TriggerFXOut();
    void OnDisable() override { StopAllRoutines(); }
    const char* typeName() const override { return "ScreenFXTrigger"; }

private:
    void StartFade(float target, float rate);
    engine::Routine Fade(float target, float rate);
    engine::RoutineHandle fadeCoroutine;
};

void RegisterScreenFXTypes();

}  // namespace quelmark

/*
 * Fades overlay images by easing their alpha frame by frame. FadeImageAlpha does the work for both
 * components: ScreenFX awaits it after a linger, and ScreenFXTrigger awaits it once, or twice when
 * an impulse fade-out is due. Each component keeps one routine handle and stops the running fade
 * before starting another, so two of its own fades do not compete for the image.
 */
#include "core/effects/screen_fx.hpp"

#include <algorithm>

#include "engine/math.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"

namespace quelmark {

namespace {

// One step of the approach: the new alpha, or the exact target once reached.
bool StepAlpha(float& alpha, float target, float rate) {
    // Moves by a share of the remaining distance, so steps shrink: from 1 towards 0 at rate 0.5
    // with 0.02 second frames, alpha goes 0.99, 0.9801 and so on. The clamp makes a very long
    // frame land on the target instead of passing it.
    alpha += (target - alpha) * std::clamp(rate * engine::Time::deltaTime(), 0.0f, 1.0f);
    // Proportional steps alone may never hit the target exactly, so near equality ends the fade.
    if (engine::Mathf::Approximately(alpha, target)) {
        alpha = target;
        return true;
    }
    return false;
}

}  // namespace

engine::Routine FadeImageAlpha(engine::Ref<engine::Image> image, float target, float rate) {
    engine::Image* start = image.get();
    if (!start) co_return;
    float alpha = start->alpha();
    while (true) {
        co_await engine::NextFrame{};
        // Looked up again after every wait because the image may have gone in the meantime; the
        // fade then simply ends.
        engine::Image* img = image.get();
        if (!img) co_return;
        const bool done = StepAlpha(alpha, target, rate);
        img->SetAlpha(alpha);
        if (done) co_return;
    }
}

void ScreenFX::TriggerFX() {
    if (engine::Image* img = image.get()) img->SetAlpha(maxOpacity);
    // Triggering again during the linger or the fade restarts the full linger from maximum
    // opacity.
    if (fadeOverTimeCoroutine.running()) StopRoutine(fadeOverTimeCoroutine);
    fadeOverTimeCoroutine = StartRoutine(LingerThenFade());
}

engine::Routine ScreenFX::LingerThenFade() {
    co_await engine::WaitSeconds{lingerTime};
    co_await FadeImageAlpha(image, 0, fadeOutTimeMultiplier);
}

void ScreenFXTrigger::TriggerGeneric(bool modifier) {
    if (modifier)
        TriggerFXIn();
    else
        TriggerFXOut();
}

void ScreenFXTrigger::TriggerFXIn() {
    if (!fadeInInstant) {
        // Leaves a note for Fade to append the fade-out once the fade-in has finished. The instant
        // path below needs no note, since it starts the fade-out itself.
        if (impulseFading) impulseReady = true;
        StartFade(maxOpacity, fadeInTime);
        return;
    }
    // The old fade must stop before the alpha is set, or its next frame would overwrite it with
    // its own copy.
    if (fadeCoroutine.running()) StopRoutine(fadeCoroutine);
    fadeCoroutine = {};
    if (engine::Image* img = image.get()) img->SetAlpha(maxOpacity);
    if (impulseFading) StartFade(0, fadeOutTime);
}

void ScreenFXTrigger::TriggerFXOut() { StartFade(0, fadeOutTime); }

void ScreenFXTrigger::StartFade(float target, float rate) {
    if (fadeCoroutine.running()) StopRoutine(fadeCoroutine);
    fadeCoroutine = StartRoutine(Fade(target, rate));
}

engine::Routine ScreenFXTrigger::Fade(float target, float rate) {
    co_await FadeImageAlpha(image, target, rate);
    if (impulseFading && impulseReady) {
        // Cleared before the second fade so that one request gives one fade-out.
        impulseReady = false;
        co_await FadeImageAlpha(image, 0, fadeOutTime);
    }
}

}  // namespace quelmark

using QmScreenFX = quelmark::ScreenFX;
QM_REFLECT(QmScreenFX) {
    using T = quelmark::ScreenFX;
    engine::reflect::Type<T>("ScreenFX")
        .Base<engine::Component>()
        .Field("image", &T::image)
        .Field("fadeOutTimeMultiplier", &T::fadeOutTimeMultiplier)
        .Field("maxOpacity", &T::maxOpacity)
        .Field("lingerTime", &T::lingerTime);
}
using QmScreenFXTrigger = quelmark::ScreenFXTrigger;
QM_REFLECT(QmScreenFXTrigger) {
    using T = quelmark::ScreenFXTrigger;
    engine::reflect::Type<T>("ScreenFXTrigger")
        .Base<engine::Component>()
        .Field("image", &T::image)
        .Field("maxOpacity", &T::maxOpacity)
        .Field("fadeOutTime", &T::fadeOutTime)
        .Field("fadeInTime", &T::fadeInTime)
        .Field("impulseFading", &T::impulseFading)
        .Field("impulseReady", &T::impulseReady)
        .Field("fadeInInstant", &T::fadeInInstant);
}

namespace quelmark {
void RegisterScreenFXTypes() {
    QmReflect_QmScreenFX();
    QmReflect_QmScreenFXTrigger();
}
}  // namespace quelmark

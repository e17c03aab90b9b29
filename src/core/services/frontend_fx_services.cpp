#include "core/services/frontend_fx_services.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"

namespace quelmark {

namespace {
struct Hooks {
    FrontendFx::FadeFn fadeIn, fadeOut;
    std::vector<FadeRequest> fades;
};
Hooks& H() {
    static Hooks h;
    return h;
}
constexpr size_t kMaxRecordedFades = 1024;

void Record(engine::GameObject* object, bool in, const engine::AnimationCurve* curve, float speed) {
    auto& f = H().fades;
    if (f.size() >= kMaxRecordedFades) f.erase(f.begin());
    f.push_back({engine::Ref<engine::GameObject>(object), in, curve != nullptr, speed});
}
}  // namespace

void FrontendFx::FadeIn(engine::GameObject* object, std::function<void()> done, const engine::AnimationCurve* curve,
                        float speed) {
    Record(object, true, curve, speed);
    if (H().fadeIn) return H().fadeIn(object, std::move(done), curve, speed);
    if (object) object->SetActive(true);
    if (done) done();
}

void FrontendFx::FadeOut(engine::GameObject* object, std::function<void()> done, const engine::AnimationCurve* curve,
                         float speed) {
    Record(object, false, curve, speed);
    if (H().fadeOut) return H().fadeOut(object, std::move(done), curve, speed);
    if (object) object->SetActive(false);
    if (done) done();
}

engine::Routine FrontendFx::FadeInOutStatic(engine::GameObject* object, std::function<void()> middle,
                                            std::function<void()> final, const engine::AnimationCurve* fadeInCurve,
                                            const engine::AnimationCurve* fadeOutCurve) {
    engine::Ref<engine::GameObject> target(object);
    // Copies: the routine outlives the caller's curves.
    std::optional<engine::AnimationCurve> inCurve, outCurve;
    if (fadeInCurve) inCurve = *fadeInCurve;
    if (fadeOutCurve) outCurve = *fadeOutCurve;
    auto done = std::make_shared<bool>(false);
    FadeIn(target.get(), [done] { *done = true; }, inCurve ? &*inCurve : nullptr, 1.0f);
    while (!*done) co_await engine::NextFrame{};
    if (!target) co_return;
    if (middle) middle();
    *done = false;
    FadeOut(target.get(), [done] { *done = true; }, outCurve ? &*outCurve : nullptr, 1.0f);
    while (!*done) co_await engine::NextFrame{};
    if (final) final();
}

void FrontendFx::SetFades(FadeFn fadeIn, FadeFn fadeOut) {
    H().fadeIn = std::move(fadeIn);
    H().fadeOut = std::move(fadeOut);
}
const std::vector<FadeRequest>& FrontendFx::fadeRequests() { return H().fades; }
void FrontendFx::Reset() { H() = Hooks{}; }

// ---------------------------------------------------------------- screen fades

namespace {
constexpr size_t kMaxScreenFades = 256;

float CurveSeconds(const engine::AnimationCurve& curve, float speed) {
    if (curve.keys.empty() || !(speed > 0)) return 0;
    return std::max(0.0f, curve.keys.back().time) / speed;
}
}  // namespace

void GUIControllerManager::Record(const ScreenFade& fade) {
    if (fades_.size() >= kMaxScreenFades) fades_.erase(fades_.begin());
    fades_.push_back(fade);
}

void GUIControllerManager::FadeIn(engine::Camera* cameraReference, std::function<void()> fadeInComplete,
                                  const engine::AnimationCurve& curve, float fadeSpeed) {
    ScreenFade f{true, cameraReference, CurveSeconds(curve, fadeSpeed), false, fadeSpeed, shown_};
    Record(f);
    if (shown_) {
        // A fade back still running would uncover the screen the caller expects black.
        if (fade_.running()) StopRoutine(fade_);
        alpha_ = 1;
        if (fadeInComplete) fadeInComplete();
        return;
    }
    if (!cameraReference) engine::Debug::LogError("Tried calling in fade in using a camera reference that did not exist.");
    shown_ = true;
    if (fade_.running()) StopRoutine(fade_);
    fade_ = StartRoutine(FadeRoutine(true, f.duration, fadeSpeed, curve, std::move(fadeInComplete)));
}

void GUIControllerManager::FadeOut(engine::Camera* cameraReference, std::function<void()> fadeOutComplete,
                                   const engine::AnimationCurve& curve, bool leaveCamEnabled, float fadeSpeed) {
    ScreenFade f{false, cameraReference, CurveSeconds(curve, fadeSpeed), leaveCamEnabled, fadeSpeed, !shown_};
    Record(f);
    if (!shown_) {
        if (fadeOutComplete) fadeOutComplete();
        return;
    }
    if (fade_.running()) StopRoutine(fade_);
    fade_ = StartRoutine(FadeRoutine(false, f.duration, fadeSpeed, curve, std::move(fadeOutComplete)));
}

engine::Routine GUIControllerManager::FadeRoutine(bool toBlack, float duration, float speed,
                                                  engine::AnimationCurve curve, std::function<void()> done) {
    float t = 0;
    while (t < duration) {
        alpha_ = std::clamp(curve.Evaluate(t * speed), 0.0f, 1.0f);
        co_await engine::NextFrame{};
        t += engine::Time::unscaledDeltaTime();
    }
    alpha_ = toBlack ? 1.0f : 0.0f;
    if (!toBlack) shown_ = false;
    if (done) done();
}

}  // namespace quelmark

using QmGUIControllerManager = quelmark::GUIControllerManager;
QM_REFLECT(QmGUIControllerManager) {
    engine::reflect::Type<quelmark::GUIControllerManager>("GUIControllerManager").Base<engine::Component>();
}

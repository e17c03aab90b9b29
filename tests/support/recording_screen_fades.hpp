#pragma once
// The full-screen fades for the suites below the front end: a black screen placed at a camera,
// faded along a curve in unscaled time (the curve's last key time divided by the speed) and
// completing after it, with every fade asked for recorded. Serves IScreenFades while it is the
// registered instance. Only for tests (it includes core headers, so its users link core).

#include <algorithm>
#include <functional>
#include <vector>

#include "core/services/frontend_fx_services.hpp"
#include "core/singleton.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"

namespace testing_support {

class RecordingScreenFades : public quelmark::SingletonMonoBehaviour<RecordingScreenFades>,
                             public quelmark::IScreenFades {
public:
    static constexpr const char* kTypeName = "Testing.RecordingScreenFades";
    const char* typeName() const override { return "RecordingScreenFades"; }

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

    // To black. Already black: fadeInComplete at once. Otherwise faded in; fadeInComplete runs
    // at the end.
    void FadeIn(engine::Camera* cameraReference, std::function<void()> fadeInComplete,
                const engine::AnimationCurve& curve, float fadeSpeed) override {
        ScreenFade f{true, cameraReference, Seconds(curve, fadeSpeed), false, fadeSpeed, shown_};
        Record(f);
        if (shown_) {
            if (fade_.running()) StopRoutine(fade_);
            alpha_ = 1;
            if (fadeInComplete) fadeInComplete();
            return;
        }
        if (!cameraReference)
            engine::Debug::LogError("Tried calling in fade in using a camera reference that did not exist.");
        shown_ = true;
        if (fade_.running()) StopRoutine(fade_);
        fade_ = StartRoutine(FadeRoutine(true, f.duration, fadeSpeed, curve, std::move(fadeInComplete)));
    }
    // Back from black. Not black: fadeOutComplete at once. Otherwise faded out; the black
    // screen is hidden and fadeOutComplete runs at the end.
    void FadeOut(engine::Camera* cameraReference, std::function<void()> fadeOutComplete,
                 const engine::AnimationCurve& curve, bool leaveCamEnabled, float fadeSpeed) override {
        ScreenFade f{false, cameraReference, Seconds(curve, fadeSpeed), leaveCamEnabled, fadeSpeed, !shown_};
        Record(f);
        if (!shown_) {
            if (fadeOutComplete) fadeOutComplete();
            return;
        }
        if (fade_.running()) StopRoutine(fade_);
        fade_ = StartRoutine(FadeRoutine(false, f.duration, fadeSpeed, curve, std::move(fadeOutComplete)));
    }

    bool blackScreenShown() const { return shown_; }
    float alpha() const { return alpha_; }
    bool fading() const { return fade_.running(); }
    const std::vector<ScreenFade>& screenFades() const { return fades_; }

    void OnDestroy() override {
        SingletonMonoBehaviour<RecordingScreenFades>::OnDestroy();
        service_.Release();
    }

protected:
    void OnSingletonEnabled() override { service_ = engine::RegisterService<quelmark::IScreenFades>(this); }

private:
    static float Seconds(const engine::AnimationCurve& curve, float speed) {
        if (curve.keys.empty() || !(speed > 0)) return 0;
        return std::max(0.0f, curve.keys.back().time) / speed;
    }
    void Record(const ScreenFade& fade) {
        if (fades_.size() >= 256) fades_.erase(fades_.begin());
        fades_.push_back(fade);
    }
    engine::Routine FadeRoutine(bool toBlack, float duration, float speed, engine::AnimationCurve curve,
                                std::function<void()> done) {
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

    bool shown_ = false;
    float alpha_ = 0;
    engine::RoutineHandle fade_;
    std::vector<ScreenFade> fades_;
    engine::ServiceToken service_;
};

}  // namespace testing_support

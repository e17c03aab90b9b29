/*
 * Carries object fades from the lower layers to hooks the front end installs, and shows or hides
 * the object at once when no hook is set. Each request is recorded before it is served. The hooks
 * and the record share one state object, and FadeInOutStatic chains both fades by waiting on the
 * callbacks they run when done.
 */
#include "core/services/frontend_fx_services.hpp"

#include <memory>
#include <optional>

#include "engine/gameobject.hpp"
#include "engine/log.hpp"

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
    // At 1024 entries the oldest is dropped, so the 1025th request leaves requests 2 to 1025.
    if (f.size() >= kMaxRecordedFades) f.erase(f.begin());
    f.push_back({engine::Ref<engine::GameObject>(object), in, curve != nullptr, speed});
}
}  // namespace

void FrontendFx::FadeIn(engine::GameObject* object, std::function<void()> done, const engine::AnimationCurve* curve,
                        float speed) {
    Record(object, true, curve, speed);
    // An installed hook takes over completely: it must see that done is called, or FadeInOutStatic
    // keeps waiting.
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
    // Shared with the callbacks, so a late one still writes to live memory if the routine has
    // gone.
    auto done = std::make_shared<bool>(false);
    // Without a hook the flag is already set on return and the wait below is skipped.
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
// Drops the installed hooks along with the record.
void FrontendFx::Reset() { H() = Hooks{}; }

}  // namespace quelmark


#include "core/services/frontend_fx_services.hpp"

#include "core/frontend_services.hpp"
#include "engine/gameobject.hpp"

namespace quelmark {

namespace {
struct Hooks {
    FrontendFx::QuickFetchFn quickFetch;
    FrontendFx::LanguageFn language;
    FrontendFx::FadeFn fadeIn, fadeOut;
    std::vector<FadeRequest> fades;
};
Hooks& H() {
    static Hooks h;
    return h;
}
constexpr size_t kMaxRecordedFades = 1024;

// Texts of the word keys the connection and sign-in screens show, until the word lists of
// the localisation manager are loaded.
std::string StandInWord(int32_t key) {
    switch (key) {
        case 39: return "Connected, waiting for the lobby...";
        case 112: return "Connecting to the lobby...";
        case 133: return "Select Server";
        case 140: return "Could not connect to the server, please try again later.";
        case 341: return "Loading into the tutorial...";
        default: return {};
    }
}

void Record(engine::GameObject* object, bool in, const engine::AnimationCurve* curve, float speed) {
    auto& f = H().fades;
    if (f.size() >= kMaxRecordedFades) f.erase(f.begin());
    f.push_back({engine::Ref<engine::GameObject>(object), in, curve != nullptr, speed});
}
}  // namespace

std::string FrontendFx::QuickFetch(int32_t key) { return H().quickFetch ? H().quickFetch(key) : StandInWord(key); }

engine::SystemLanguage FrontendFx::CurrentLanguage() {
    if (H().language) return H().language();
    if (LocalizationManager::hasInstance()) return LocalizationManager::instance()->currentLanguage();
    return engine::Application::systemLanguage();
}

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

void FrontendFx::SetQuickFetch(QuickFetchFn fn) { H().quickFetch = std::move(fn); }
void FrontendFx::SetCurrentLanguage(LanguageFn fn) { H().language = std::move(fn); }
void FrontendFx::SetFades(FadeFn fadeIn, FadeFn fadeOut) {
    H().fadeIn = std::move(fadeIn);
    H().fadeOut = std::move(fadeOut);
}
const std::vector<FadeRequest>& FrontendFx::fadeRequests() { return H().fades; }
void FrontendFx::Reset() { H() = Hooks{}; }

}  // namespace quelmark

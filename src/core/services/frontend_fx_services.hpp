#pragma once
// Stand-ins for the front-end services the interface utilities call: the localised text of a
// key, the current language, the language-change event and the fades of the interface
// controller manager. The front end installs the real ones through the hooks.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "engine/application.hpp"
#include "engine/curve.hpp"
#include "engine/object.hpp"

namespace engine {
class GameObject;
}

namespace quelmark {

// Raised when the word table of the current language has been loaded.
class LanguageUpdateEvent : public EventManager<LanguageUpdateEvent> {};

struct FadeRequest {
    engine::Ref<engine::GameObject> object;
    bool fadeIn = true;
    bool hasCurve = false;
    float speed = 1.0f;
};

class FrontendFx {
public:
    using QuickFetchFn = std::function<std::string(int32_t key)>;
    using LanguageFn = std::function<engine::SystemLanguage()>;
    using FadeFn = std::function<void(engine::GameObject* object, std::function<void()> done,
                                      const engine::AnimationCurve* curve, float speed)>;

    // The text of the localisation key in the current language (empty when unknown). Without
    // an installed lookup, the stand-in texts of the connection and sign-in screens' keys.
    static std::string QuickFetch(int32_t key);
    // The localisation manager's current language (the system language without one).
    static engine::SystemLanguage CurrentLanguage();
    // Fades of the interface controller manager. Without an installed fade, FadeIn activates
    // the object and FadeOut deactivates it; both are recorded and call done at once.
    static void FadeIn(engine::GameObject* object, std::function<void()> done, const engine::AnimationCurve* curve,
                       float speed);
    static void FadeOut(engine::GameObject* object, std::function<void()> done, const engine::AnimationCurve* curve,
                        float speed);

    static void SetQuickFetch(QuickFetchFn fn);
    static void SetCurrentLanguage(LanguageFn fn);
    static void SetFades(FadeFn fadeIn, FadeFn fadeOut);
    // Every fade asked for since the last reset.
    static const std::vector<FadeRequest>& fadeRequests();
    // Back to the stand-ins, with no recorded fades.
    static void Reset();
};

}  // namespace quelmark

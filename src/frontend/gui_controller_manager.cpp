/*
 * Fades objects and a full-screen overlay by running one coroutine per fade, and recovers when the
 * overlay stays up too long. The camera and full-screen overloads check and prepare the overlay,
 * then pass it to the object overloads, which cancel the opposite fade, start FadeWorker and
 * record its handle in cachedFadeRoutines_. Fading the overlay in also arms a watchdog, which the
 * next fade that reaches an object overload cancels. If it expires, it either offers a way back to
 * the menu or fades the overlay out. Other code reaches the fades through the static hooks or the
 * registered screen-fade service.
 */
#include "frontend/gui_controller_manager.hpp"
#include "frontend/network_state_names.hpp"

#include <algorithm>
#include <exception>

#include "frontend/scene_loading_manager.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "core/services/hud_services.hpp"
#include "core/ui_utility.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "match/game_mode.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::frontend {

namespace {
// Serves as the length of a fade, so the keys must be stored in time order. A curve without keys
// has length 0.
float LastKeyTime(const engine::AnimationCurve& curve) { return curve.keys.empty() ? 0.0f : curve.keys.back().time; }





// The colour a part fades: its UI graphic's, else its renderer's shared material's.
bool ReadColour(engine::GameObject& go, engine::Color& out) {
    // The graphic comes first, and FadeWorker relies on the same order when it picks what to write
    // to. A renderer without a material returns false and leaves the output untouched, so such an
    // object is not faded.
    if (auto* g = go.GetComponent<engine::Graphic>()) {
        out = g->color;
        return true;
    }
    if (auto* r = go.GetComponent<engine::Renderer>())
        if (auto m = r->sharedMaterial()) {
            out = m->color();
            return true;
        }
    return false;
}
}  // namespace

// ---------------------------------------------------------------- lifecycle

void GUIControllerManager::Awake() {
    // The fade camera starts switched off; PlaceFadeCamera or the transform overload of FadeOut
    // turns it on, and a completed fade-out turns it off again.
    if (engine::GameObject* cam = defaultCameraForFading ? &defaultCameraForFading->gameObject() : nullptr)
        cam->SetActive(false);
}

void GUIControllerManager::OnSingletonEnabled() {
    InstallFadeHooks();
    // The token check prevents a second registration when the component is enabled again.
    if (!screenFadeToken_.registered()) screenFadeToken_ = engine::RegisterService<IScreenFades>(&screenFadeService_);
}

// Adapts the service interface, which takes the curve by reference, to the manager's optional
// pointer. Passing the address on is enough because FadeWorker takes its own copy of the curve
// before the call returns.
void GUIControllerManager::ScreenFadeService::FadeIn(engine::Camera* cameraReference,
                                                     std::function<void()> fadeInComplete,
                                                     const engine::AnimationCurve& curve, float fadeSpeed) {
    owner_.FadeIn(cameraReference, std::move(fadeInComplete), &curve, fadeSpeed);
}

void GUIControllerManager::ScreenFadeService::FadeOut(engine::Camera* cameraReference,
                                                      std::function<void()> fadeOutComplete,
                                                      const engine::AnimationCurve& curve, bool leaveCamEnabled,
                                                      float fadeSpeed) {
    owner_.FadeOut(cameraReference, std::move(fadeOutComplete), &curve, leaveCamEnabled, fadeSpeed);
}

// Gives FrontendFx plain entry points that look the manager up on each call, so they hold no
// pointer to this object.
void GUIControllerManager::InstallFadeHooks() {
    hooksInstalled_ = true;
    FrontendFx::SetFades(
        [](engine::GameObject* o, std::function<void()> done, const engine::AnimationCurve* c, float s) {
            FadeInStatic(o, std::move(done), c, s);
        },
        [](engine::GameObject* o, std::function<void()> done, const engine::AnimationCurve* c, float s) {
            FadeOutStatic(o, std::move(done), c, s);
        });
}

void GUIControllerManager::OnDisable() { engine::Debug::Log("Disabled GUI Controller Manager"); }

void GUIControllerManager::OnDestroy() {
    SingletonMonoBehaviour<GUIControllerManager>::OnDestroy();
    // The service points into this object, so it has to be withdrawn before the object goes away.
    screenFadeToken_.Release();
    // Only a manager that installed the hooks clears them, so destroying one that was never
    // enabled as the singleton leaves the active hooks in place.
    if (hooksInstalled_) FrontendFx::SetFades(nullptr, nullptr);
    cachedFadeRoutines_.clear();
}

// ---------------------------------------------------------------- bookkeeping

void GUIControllerManager::Remember(engine::GameObject* go, engine::RoutineHandle h, KindOfFade kind) {
    // A fade that has already finished has nothing left to cancel. Storing it would leave an entry
    // behind that its worker can no longer erase.
    if (!h.running()) return;
    Entry& e = cachedFadeRoutines_[go];
    e.object = engine::Ref<engine::GameObject>(go);
    e.fades.push_back({h, kind});
}

// Stops the fades of one kind on an object and leaves those of the other kind alone. A stopped
// worker does not reach its end, so its completion callback is not called and the object is not
// deactivated by it.
void GUIControllerManager::ClearCoroutinesFromObject(engine::GameObject* go, KindOfFade kindOfFade) {
    auto it = cachedFadeRoutines_.find(go);
    if (it == cachedFadeRoutines_.end()) return;
    auto& fades = it->second.fades;
    for (const GUIStatus& s : fades)
        if (s.kindOfFade == kindOfFade && s.routine.running()) StopRoutine(s.routine);
    // Handles of this kind that had already ended are removed too, and an object with no fades
    // left loses its entry, so the map does not collect empty ones.
    std::erase_if(fades, [kindOfFade](const GUIStatus& s) { return s.kindOfFade == kindOfFade; });
    if (fades.empty()) cachedFadeRoutines_.erase(it);
}

// Only forgets the handles: the fades keep running but can no longer be cancelled through this
// map.
void GUIControllerManager::ClearCoroutinesFromObjectWithoutForceStopping(engine::GameObject* go) {
    cachedFadeRoutines_.erase(go);
}

size_t GUIControllerManager::runningFades(const engine::GameObject* go) const {
    auto it = cachedFadeRoutines_.find(go);
    if (it == cachedFadeRoutines_.end()) return 0;
    // Counts only live routines, since a stored handle may belong to a fade that has ended.
    return size_t(std::count_if(it->second.fades.begin(), it->second.fades.end(),
                                [](const GUIStatus& s) { return s.routine.running(); }));
}

// Stops each recorded fade without running its completion. The map is cleared after the loop
// because erasing entries during it would invalidate the iteration.
void GUIControllerManager::LoadingScene() {
    for (auto& [key, entry] : cachedFadeRoutines_)
        for (const GUIStatus& s : entry.fades)
            if (s.routine.running()) StopRoutine(s.routine);
    cachedFadeRoutines_.clear();
}

// ---------------------------------------------------------------- object fades

void GUIControllerManager::FadeIn(engine::GameObject* objectFading, std::function<void()> fadeInComplete,
                                  const engine::AnimationCurve* fadeCurveOverride, float fadeSpeed) {
    // A new fade replaces the pending watchdog, even when it concerns another object or no object
    // at all.
    StopWatchdog();
    const engine::AnimationCurve& curve = fadeCurveOverride ? *fadeCurveOverride : fadeInCurve;
    if (!objectFading) {
        if (fadeInComplete) fadeInComplete();
        return;
    }
    // Only the full-screen overlay is watched, since it is the one that can leave the player
    // looking at a covered screen.
    if (objectFading == defaultFullScreenFadeObject.get()) StartWatchdog(LastKeyTime(curve));
    // Two opposite fades on one object would both write its alpha each frame, so the fade-out has
    // to stop first.
    ClearCoroutinesFromObject(objectFading, KindOfFade::FadeOut);
    // Lowers the object's own alpha to the curve's start before it is activated, so that it does
    // not flash at its old opacity. It is never raised: with a curve starting at 0, an alpha of 1
    // becomes 0, while with a start of 0.5 an alpha of 0.2 stays 0.2. Children are left to the
    // worker.
    const float a = curve.Evaluate(0);
    if (auto* g = objectFading->GetComponent<engine::Graphic>()) {
        if (g->color.a > a) g->color.a = a;
    } else if (auto* r = objectFading->GetComponent<engine::Renderer>()) {
        if (auto m = r->sharedMaterial()) {
            engine::Color c = m->color();
            if (c.a > a) m->SetColor({c.r, c.g, c.b, a});
        }
    }
    objectFading->SetActive(true);
    engine::RoutineHandle h = StartRoutine(FadeWorker(engine::Ref<engine::GameObject>(objectFading), curve, fadeSpeed,
                                                      KindOfFade::FadeIn, std::move(fadeInComplete)));
    Remember(objectFading, h, KindOfFade::FadeIn);
}

// Mirrors the fade-in, but neither activates the object nor adjusts its alpha beforehand. The
// worker deactivates the object once the fade is over.
void GUIControllerManager::FadeOut(engine::GameObject* objectFading, std::function<void()> fadeOutComplete,
                                   const engine::AnimationCurve* fadeCurveOverride, float fadeSpeed) {
    StopWatchdog();
    if (!objectFading) {
        if (fadeOutComplete) fadeOutComplete();
        return;
    }
    ClearCoroutinesFromObject(objectFading, KindOfFade::FadeIn);
    const engine::AnimationCurve& curve = fadeCurveOverride ? *fadeCurveOverride : fadeOutCurve;
    engine::RoutineHandle h = StartRoutine(FadeWorker(engine::Ref<engine::GameObject>(objectFading), curve, fadeSpeed,
                                                      KindOfFade::FadeOut, std::move(fadeOutComplete)));
    Remember(objectFading, h, KindOfFade::FadeOut);
}

// Without a manager nothing happens, and the completion is not called either.
void GUIControllerManager::FadeInStatic(engine::GameObject* objectFading, std::function<void()> fadeInCompleted,
                                        const engine::AnimationCurve* fadeCurveOverride, float fadeSpeed) {
    if (GUIControllerManager* m = instance()) m->FadeIn(objectFading, std::move(fadeInCompleted), fadeCurveOverride, fadeSpeed);
}

void GUIControllerManager::FadeOutStatic(engine::GameObject* objectFading, std::function<void()> fadeOutCompleted,
                                         const engine::AnimationCurve* fadeCurveOverride, float fadeSpeed) {
    if (GUIControllerManager* m = instance())
        m->FadeOut(objectFading, std::move(fadeOutCompleted), fadeCurveOverride, fadeSpeed);
}

// Advances one part by a frame and returns false once it is finished or its target is gone. The
// end is tested before time is added, so a sample at or past the last key is applied before the
// part ends. With end 1, speed 1 and frames of 0.4 s, t goes 0.4, 0.8, 1.2, and the fourth call
// returns false.
bool GUIControllerManager::PartFade::Step(const engine::AnimationCurve& curve, float end, float speed, float dt) {
    engine::Graphic* g = graphic.get();
    engine::Renderer* r = renderer.get();
    if (t > end || (!g && !r)) return false;
    t += dt * speed;
    const float alpha = std::clamp(curve.Evaluate(t), 0.0f, 1.0f);
    // A part with a limiter hands the alpha over and does not write the colour itself. Otherwise
    // the red, green and blue captured at the start are written back, so a colour change made
    // elsewhere during the fade is overwritten.
    if (ResistOverAlpha* l = limiter.get()) {
        l->ChangeAlpha(alpha);
    } else if (g) {
        g->color = {rgb.r, rgb.g, rgb.b, alpha};
    } else if (material) {
        material->SetColor({rgb.r, rgb.g, rgb.b, alpha});
    }
    return true;
}

// Runs one fade from start to finish. The curve, the reference and the callback are taken by value
// because they must outlive the caller across the waits. The parts are gathered once at the start,
// so children added or activated later are not included.
engine::Routine GUIControllerManager::FadeWorker(engine::Ref<engine::GameObject> object, engine::AnimationCurve curve,
                                                 float speed, KindOfFade kind, std::function<void()> complete) {
    std::vector<PartFade> parts;
    if (engine::GameObject* root = object.get()) {
        // The object and every active object below it with a UI graphic or a renderer.
        std::vector<engine::Transform*> stack{&root->transform()};
        while (!stack.empty()) {
            engine::Transform* tr = stack.back();
            stack.pop_back();
            engine::GameObject& go = tr->gameObject();
            // The root is accepted even when inactive. An inactive child is skipped before its
            // children are pushed, which leaves out its whole branch.
            if (&go != root && !go.activeInHierarchy()) continue;
            PartFade p;
            if (ReadColour(go, p.rgb)) {
                p.graphic = engine::Ref<engine::Graphic>(go.GetComponent<engine::Graphic>());
                if (!p.graphic) {
                    // Not null here: ReadColour succeeded without a graphic, so it found a
                    // renderer with a material.
                    auto* r = go.GetComponent<engine::Renderer>();
                    p.renderer = engine::Ref<engine::Renderer>(r);
                    p.material = r->sharedMaterial();
                }
                p.limiter = engine::Ref<ResistOverAlpha>(go.GetComponent<ResistOverAlpha>());
                parts.push_back(std::move(p));
            }
            const auto& children = tr->children();
            // Pushed in reverse so that the stack hands the children back in their own order.
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        }
    }
    // A curve without keys has no length: the fade completes at once.
    if (curve.keys.empty()) parts.clear();
    const float end = LastKeyTime(curve);
    while (!parts.empty()) {
        // Unscaled time keeps a fade moving while game time is slowed or stopped.
        const float dt = engine::Time::unscaledDeltaTime();
        // Each part keeps its own time and drops out alone, so a destroyed child does not end the
        // fade for the rest.
        std::erase_if(parts, [&](PartFade& p) { return !p.Step(curve, end, speed, dt); });
        // Leaves at once when the last part is done, so the completion is not delayed by another
        // frame.
        if (parts.empty()) break;
        co_await engine::NextFrame{};
    }
    // Forgotten before the completion runs, so a fade the completion starts on the same object
    // stays known (and cancellable).
    cachedFadeRoutines_.erase(object.identity());
    if (complete) complete();
    // Happens after the completion, which therefore still sees the object active. A fade-in skips
    // this and leaves its object and the fade camera on.
    if (kind == KindOfFade::FadeOut) {
        if (engine::Camera* cam = defaultCameraForFading.get())
            if (cam->gameObject().activeSelf()) cam->gameObject().SetActive(false);
        if (engine::GameObject* go = object.get()) go->SetActive(false);
    }
}

// Fades in, runs the middle step, then fades out. The flag is shared between this coroutine and
// the completion callback, so it stays valid whichever of them ends first.
engine::Routine GUIControllerManager::FadeInOutStatic(engine::GameObject* objectFading,
                                                      std::function<void()> callbackMiddle,
                                                      std::function<void()> callbackFinal,
                                                      const engine::AnimationCurve* fadeInCurveOverride,
                                                      const engine::AnimationCurve* fadeOutCurveOverride) {
    // The object may be destroyed during the waits. The reference then yields null, and the
    // fade-out completes at once, so the final step still runs.
    engine::Ref<engine::GameObject> target(objectFading);
    // A coroutine keeps only the pointers it was given, not what they point to. The curves are
    // copied because the fade-out reads its curve long after the caller may have released it.
    std::optional<engine::AnimationCurve> inCurve, outCurve;
    if (fadeInCurveOverride) inCurve = *fadeInCurveOverride;
    if (fadeOutCurveOverride) outCurve = *fadeOutCurveOverride;
    auto faded = std::make_shared<bool>(false);
    FadeInStatic(target.get(), [faded] { *faded = true; }, inCurve ? &*inCurve : nullptr, 1.0f);
    engine::WaitUntil fadedIn{[faded] { return *faded; }};
    co_await fadedIn;
    if (callbackMiddle) {
        try {
            callbackMiddle();
        } catch (const std::exception& e) {
            engine::Debug::LogError(e.what());
        }
    }
    co_await engine::WaitEndOfFrame{};
    // The final step runs once, when the fade-out completes.
    FadeOutStatic(target.get(),
                  [callbackFinal] {
                      if (!callbackFinal) return;
                      try {
                          callbackFinal();
                      } catch (const std::exception& e) {
                          engine::Debug::LogError(e.what());
                      }
                  },
                  outCurve ? &*outCurve : nullptr, 1.0f);
}

// ---------------------------------------------------------------- full screen

void GUIControllerManager::PlaceFadeCamera(const engine::Camera& camera) {
    engine::Camera* fade = defaultCameraForFading.get();
    if (!fade) return;
    fade->gameObject().transform().SetPositionAndRotation(camera.gameObject().transform().position(),
                                                          camera.gameObject().transform().rotation());
    fade->fieldOfView = camera.fieldOfView;
    fade->cullingMask = camera.cullingMask;
    fade->gameObject().SetActive(true);
}

void GUIControllerManager::FadeIn(std::function<void()> fadeInComplete, const engine::AnimationCurve* fadeCurveOverride,
                                  float fadeSpeed) {
    engine::GameObject* overlay = defaultFullScreenFadeObject.get();
    // An active overlay means that a fade-in has already begun or finished. The completion then
    // runs immediately and no second fade starts, so it can arrive before the screen is fully
    // covered.
    if (!overlay || overlay->activeSelf()) {
        if (fadeInComplete) fadeInComplete();
        return;
    }
    overlay->SetActive(true);
    FadeIn(overlay, std::move(fadeInComplete), fadeCurveOverride, fadeSpeed);
}

void GUIControllerManager::FadeIn(engine::Camera* cameraReference, std::function<void()> fadeInComplete,
                                  const engine::AnimationCurve* fadeCurveOverride, float fadeSpeed) {
    engine::GameObject* overlay = defaultFullScreenFadeObject.get();
    if (!overlay || overlay->activeSelf()) {
        if (fadeInComplete) fadeInComplete();
        return;
    }
    // A missing camera is logged, but the overlay still fades in so that the completion is
    // reached.
    if (!cameraReference)
        engine::Debug::LogError("Tried calling in fade in using a camera reference that did not exist.");
    else
        PlaceFadeCamera(*cameraReference);
    FadeIn(overlay, std::move(fadeInComplete), fadeCurveOverride, fadeSpeed);
}

void GUIControllerManager::FadeOut(std::function<void()> fadeOutComplete,
                                   const engine::AnimationCurve* fadeCurveOverride, float fadeSpeed) {
    engine::GameObject* overlay = defaultFullScreenFadeObject.get();
    // With the overlay missing or already hidden there is nothing to uncover, so the completion
    // runs at once.
    if (!overlay || !overlay->activeSelf()) {
        if (fadeOutComplete) fadeOutComplete();
        return;
    }
    FadeOut(overlay, std::move(fadeOutComplete), fadeCurveOverride, fadeSpeed);
}

void GUIControllerManager::FadeOut(engine::Camera* cameraReference, std::function<void()> fadeOutComplete,
                                   const engine::AnimationCurve* fadeCurveOverride, bool /*leaveCamEnabled*/,
                                   float fadeSpeed) {
    engine::GameObject* overlay = defaultFullScreenFadeObject.get();
    if (!overlay || !overlay->activeSelf()) {
        if (fadeOutComplete) fadeOutComplete();
        return;
    }
    // The camera is optional here; without one the fade camera stays as it is.
    if (cameraReference) PlaceFadeCamera(*cameraReference);
    FadeOut(overlay, std::move(fadeOutComplete), fadeCurveOverride, fadeSpeed);
}

void GUIControllerManager::FadeOut(engine::Transform* cameraTransform, std::function<void()> fadeOutComplete,
                                   const engine::AnimationCurve* fadeCurveOverride, bool /*leaveCamEnabled*/,
                                   float fadeSpeed) {
    engine::GameObject* overlay = defaultFullScreenFadeObject.get();
    if (!overlay || !overlay->activeSelf()) {
        if (fadeOutComplete) fadeOutComplete();
        return;
    }
    // A transform carries only a pose, so the fade camera keeps its own field of view and culling
    // mask.
    if (engine::Camera* fade = defaultCameraForFading.get(); fade && cameraTransform) {
        fade->gameObject().transform().SetPositionAndRotation(cameraTransform->position(), cameraTransform->rotation());
        fade->gameObject().SetActive(true);
    }
    FadeOut(overlay, std::move(fadeOutComplete), fadeCurveOverride, fadeSpeed);
}

// ---------------------------------------------------------------- watchdog

void GUIControllerManager::StopWatchdog() {
    if (cachedSafetyRoutine_.running()) StopRoutine(cachedSafetyRoutine_);
    cachedSafetyRoutine_ = {};
}

void GUIControllerManager::StartWatchdog(float fadeSeconds) {
    // Keeps at most one watchdog pending.
    StopWatchdog();
    cachedSafetyRoutine_ = StartRoutine(SafetyWatchdog(fadeSeconds));
}

// A silent reconnect counts as connected, so a short drop does not send the player to the
// disconnect message. No network instance or no match client counts as disconnected.
bool GUIControllerManager::IsMatchClientConnectedOrReconnecting() {
    if (!StormvaleNetwork::hasInstance()) return false;
    IUnityClient* client = StormvaleNetwork::instance()->localMatchClient();
    if (!client) return false;
    return client->isInSilentReconnect() || client->connectionState() == platform::net::ConnectionState::Connected;
}

// Waits until the overlay should long have been faded out, then decides what to do. A curve ending
// at 1 s gives a first wait of 1 + kSafetyGraceSeconds; a normal fade-out within that time cancels
// the routine through StopWatchdog.
engine::Routine GUIControllerManager::SafetyWatchdog(float fadeSeconds) {
    co_await engine::WaitSecondsRealtime{fadeSeconds + kSafetyGraceSeconds};
    if (EnableSafetyDisconnectDiagnostics)
        ShowSafetyDisconnectOverlay(BuildSafetyDisconnectOverlayMessage(), kSafetyDiagnosticSeconds);
    // This wait matches the display time of the diagnostic text and runs even when diagnostics are
    // off, so the connection gets the same extra time either way.
    co_await engine::WaitSecondsRealtime{kSafetyDiagnosticSeconds};
    if (!IsMatchClientConnectedOrReconnecting()) {
        cachedSafetyRoutine_ = {};
        match::GameMode* mode = match::GameMode::instance();
        GameplayUIManager* hud = mode ? mode->uiManager() : nullptr;
        // The message needs the match HUD; without one the watchdog ends and leaves the overlay as
        // it is.
        if (!hud) co_return;
        // The callback may run after this manager is destroyed, so it holds a checked reference
        // instead of the raw pointer.
        engine::Ref<GUIControllerManager> self(this);
        hud->OnShowCustomInfo(
            kDisconnectedText,
            [self] {
                // Leaving the match does not depend on the manager, so it comes before the check.
                // The menu level may be null when no loading manager exists, and the event is
                // raised with that null.
                StormvaleNetwork::LeaveMatch(false, true);
                GUIControllerManager* m = self.get();
                if (!m) return;
                PackagedLevel* menu =
                    SceneLoadingManager::instance() ? SceneLoadingManager::instance()->menuScene.get() : nullptr;
                m->loadingSceneEvent.Invoke(menu);
            },
            2.0f, kDisconnectedWordKey);
        co_return;
    }
    engine::GameObject* overlay = defaultFullScreenFadeObject.get();
    if (overlay && overlay->activeSelf()) {
        // The handle is cleared first because FadeOut calls StopWatchdog, which would otherwise
        // stop the very routine that is making the call.
        cachedSafetyRoutine_ = {};
        FadeOut(nullptr, nullptr, 1.0f);
    }
}

// Creates the text the first time it is needed and reuses it afterwards. Without an overlay to
// attach it to and no earlier text, nothing is shown.
void GUIControllerManager::ShowSafetyDisconnectOverlay(const std::string& message, float seconds) {
    engine::GameObject* overlay = defaultFullScreenFadeObject.get();
    if (!safetyDisconnectOverlayText_ && overlay) {
        engine::GameObject* go = engine::GameObject::Create(SafetyDisconnectOverlayObjectName);
        go->transform().SetParent(&overlay->transform(), false);
        engine::RectTransform& rect = engine::EnsureRectTransform(*go);
        // Anchors at the parent's corners with zero offsets make the text area fill the overlay.
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({1, 1});
        rect.SetOffsetMin({0, 0});
        rect.SetOffsetMax({0, 0});
        auto* text = go->AddComponent<engine::Text>();
        text->text.clear();
        text->fontSize = 36;
        text->alignment = engine::TextAnchor::MiddleCenter;
        text->color = {1, 0.35f, 0.35f, 1};
        // Keeps the text from catching pointer input meant for what lies beneath it.
        text->raycastTarget = false;
        text->wrapping = true;
        // Stays hidden until OverlayDisplay has filled it, and an inactive child is also left out
        // when a fade gathers its parts.
        go->SetActive(false);
        safetyDisconnectOverlayText_ = engine::Ref<engine::Text>(text);
    }
    if (!safetyDisconnectOverlayText_) return;
    // An older display still waiting would hide the new message too early, so it is stopped and
    // the time starts again.
    if (safetyDisconnectOverlayRoutine_.running()) StopRoutine(safetyDisconnectOverlayRoutine_);
    safetyDisconnectOverlayRoutine_ = StartRoutine(OverlayDisplay(message, seconds));
}

// The message is held by value because it must last beyond the caller. The text is looked up again
// after the wait, as the overlay may have been destroyed meanwhile.
engine::Routine GUIControllerManager::OverlayDisplay(std::string message, float seconds) {
    if (engine::Text* t = safetyDisconnectOverlayText_.get()) {
        t->text = message;
        t->gameObject().SetActive(true);
    }
    co_await engine::WaitSecondsRealtime{seconds};
    if (engine::Text* t = safetyDisconnectOverlayText_.get()) {
        t->gameObject().SetActive(false);
        t->text.clear();
    }
    safetyDisconnectOverlayRoutine_ = {};
}

// Describes the connection for the diagnostic text. The reason is static and can be reported even
// without a network instance; missing clients and a missing match appear as "null" instead of
// being dereferenced.
std::string GUIControllerManager::BuildSafetyDisconnectOverlayMessage() {
    const char* reason = DisconnectionReasonName(StormvaleNetwork::gameserverDisconnectReason);
    if (!StormvaleNetwork::hasInstance()) return std::string("WE'RE GETTING DISCONNECTED\nNet:null Reason:") + reason;
    StormvaleNetwork* net = StormvaleNetwork::instance();
    IUnityClient* lobby = net->localClient();
    IUnityClient* match = net->localMatchClient();
    const MatchPtr& current = net->currentMatch();
    return fmt::format(
        "WE'RE GETTING DISCONNECTED\nLobby:{} Match:{} inLobby:{} inMatch:{} loaded:{}\nMatchState:{} Reason:{}",
        lobby ? ConnectionStateName(lobby->connectionState()) : "null",
        match ? ConnectionStateName(match->connectionState()) : "null", BoolName(net->isInLobby()), BoolName(net->isInMatch()),
        BoolName(net->loadedIntoMatchScene), current ? MatchStateName(current->matchState) : "null", reason);
}

void GUIControllerManager::FadingInDebug() { FadeIn(testObject.get(), nullptr, nullptr, 1.0f); }
void GUIControllerManager::FadingOutDebug() { FadeOut(testObject.get(), nullptr, nullptr, 1.0f); }

// Uses the manager's fadeInCurve at normal speed and expects no completion; without a manager it
// does nothing.
void CinematicFadeOut::OnFade() {
    if (GUIControllerManager* m = GUIControllerManager::instance()) m->FadeIn(mainCamera.get(), nullptr, nullptr, 1.0f);
}

}  // namespace quelmark::frontend

using QmFrontGUIControllerManager = quelmark::frontend::GUIControllerManager;
// Publishes the inspector-style settings only; routine handles and the fade map are runtime state
// and are left out.
QM_REFLECT(QmFrontGUIControllerManager) {
    using M = quelmark::frontend::GUIControllerManager;
    engine::reflect::Type<M>("GUIControllerManager")
        .Base<engine::Component>()
        .Field("destroyable", &M::destroyable)
        .Field("fadeInCurve", &M::fadeInCurve)
        .Field("fadeOutCurve", &M::fadeOutCurve)
        .Field("defaultFullScreenFadeObject", &M::defaultFullScreenFadeObject)
        .Field("defaultCameraForFading", &M::defaultCameraForFading)
        .Field("EnableSafetyDisconnectDiagnostics", &M::EnableSafetyDisconnectDiagnostics)
        .Field("testObject", &M::testObject);
}
using QmCinematicFadeOut = quelmark::frontend::CinematicFadeOut;
QM_REFLECT(QmCinematicFadeOut) {
    engine::reflect::Type<quelmark::frontend::CinematicFadeOut>("CinematicFadeOut")
        .Base<engine::Component>()
        .Field("mainCamera", &quelmark::frontend::CinematicFadeOut::mainCamera);
}

namespace quelmark::frontend {
// Must be called for both types to be known to reflection, as the blocks above only define the
// functions.
void RegisterFadeManagerTypes() {
    QmReflect_QmFrontGUIControllerManager();
    QmReflect_QmCinematicFadeOut();
}
}  // namespace quelmark::frontend

/*
 * Routes HUD requests to the scene's manager and runs named timed actions. A GameplayUIManager
 * listens to the global HUD events only between OnEnable and OnDisable; it passes screen effects
 * to the effect components it references and answers a change of controllable by recording its
 * kind, moving the compass target and raising the completion event. Static callers reach the
 * manager through Find, whose cached answer is invalidated by a counter that the constructor and
 * destructor advance. TimedActionHandler keeps a list of running names beside a map of routine
 * handles, and the two must change together. The reflection blocks register the types and some of
 * their fields by name.
 */
#include "core/services/hud_services.hpp"

#include <algorithm>

#include "core/effects/screen_fx.hpp"
#include "core/platform_handler.hpp"
#include "core/services/mobile_hud_services.hpp"
#include "core/services/fortify_services.hpp"
#include "core/services/localization_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace quelmark {

// Static, so callers need no manager of their own; without a manager or an indicator the request
// is dropped silently.
void GameplayUIManager::PulseIndicator(HudSymbolIndicatorType type) {
    GameplayUIManager* hud = Find();
    if (HudSymbolIndicator* indicator = hud ? hud->hudSymbolIndicatorEntity.get() : nullptr)
        indicator->ActivateIndicator(type);
}

// Returns an empty handle, with no routine started, when target is null or this manager's own
// object is inactive in the hierarchy.
engine::RoutineHandle GameplayUIManager::ActivateAfterRealSeconds(engine::GameObject* target, float seconds) {
    if (!target || !gameObject().activeInHierarchy()) return {};
    return StartRoutine(ActivateLater(engine::Ref<engine::GameObject>(target), seconds));
}

// Takes a Ref rather than a raw pointer because the target may be destroyed during the wait; it is
// resolved again only afterwards. The real-time wait does not follow the game's time scale.
engine::Routine GameplayUIManager::ActivateLater(engine::Ref<engine::GameObject> target, float seconds) {
    co_await engine::WaitSecondsRealtime{seconds};
    if (engine::GameObject* go = target.get()) go->SetActive(true);
}
void GameplayUIManager::ShowMobileHUD() {
    if (engine::GameObject* hud = mobileHUDEntity.get()) hud->SetActive(true);
}

namespace {
// Find's last answer and the count of managers made and destroyed when it was given.
struct FindCache {
    // Advanced by each manager constructor and destructor; it only ever grows, so an equal value
    // means no manager came or went.
    uint64_t changes = 0;
    // Starts at the largest value, which differs from changes at 0, so the first Find has to
    // search.
    uint64_t answeredAt = ~uint64_t{0};
    engine::Ref<GameplayUIManager> found;
    // Separates a remembered "none", which stays valid, from a found manager whose Ref has since
    // gone empty, which does not.
    bool hit = false;
    int64_t searches = 0;
};
// A function-local static is built on first use, so a manager constructed during static
// initialisation still finds a ready cache.
FindCache& Cache() {
    static FindCache cache;
    return cache;
}
}  // namespace

GameplayUIManager::GameplayUIManager() { ++Cache().changes; }
GameplayUIManager::~GameplayUIManager() { ++Cache().changes; }

// Example: one manager is constructed, so changes is 1 while answeredAt is still the maximum; the
// first call searches and stores 1, and later calls return the kept Ref. Destroying the manager
// makes changes 2, and the next call searches again.
GameplayUIManager* GameplayUIManager::Find() {
    FindCache& c = Cache();
    // A kept hit whose manager has gone since (destroyed, not yet freed) is searched again.
    if (c.answeredAt == c.changes && (!c.hit || c.found)) return c.found.get();
    ++c.searches;
    GameplayUIManager* found = engine::FindObjectOfType<GameplayUIManager>(true);
    c.found = found;
    c.hit = found != nullptr;
    // Stored for a null result too, so a scene without a manager is searched once per change and
    // not on every call.
    c.answeredAt = c.changes;
    return found;
}

int64_t GameplayUIManager::findSearches() { return Cache().searches; }

// The base only counts. updates_ is private, so an override has to call this one for updates() to
// advance.
void FortificationPopupBinder::UpdateFortificationCount() { ++updates_; }

}  // namespace quelmark

using QmGameplayUIManager = quelmark::GameplayUIManager;
// The strings are separate from the C++ identifiers: renaming a member leaves its registered name
// as it was.
QM_REFLECT(QmGameplayUIManager) {
    engine::reflect::Type<quelmark::GameplayUIManager>("GameplayUIManager")
        .Base<engine::Component>()
        .Field("mobileHUDEntity", &quelmark::GameplayUIManager::mobileHUDEntity)
        .Field("gameplayHUD", &quelmark::GameplayUIManager::gameplayHUD)
        .Field("gameUICanvas", &quelmark::GameplayUIManager::gameUICanvas)
        .Field("dustScreenFX", &quelmark::GameplayUIManager::dustScreenFX)
        .Field("nearHitScreenFX", &quelmark::GameplayUIManager::nearHitScreenFX)
        .Field("electricScreenFX", &quelmark::GameplayUIManager::electricScreenFX)
        .Field("healingScreenFX", &quelmark::GameplayUIManager::healingScreenFX);
}
using QmFortificationPopupBinder = quelmark::FortificationPopupBinder;
QM_REFLECT(QmFortificationPopupBinder) {
    engine::reflect::Type<quelmark::FortificationPopupBinder>("FortificationPopupBinder").Base<engine::Component>();
}
using QmShowPopupOnTrigger = quelmark::ShowPopupOnTrigger;
QM_REFLECT(QmShowPopupOnTrigger) {
    // Scenes place the touch HUD's trigger kinds ("ShowPopupOnTrigger" is theirs).
    engine::reflect::Type<quelmark::ShowPopupOnTrigger>("ShowPopupOnTriggerBase").Base<engine::Component>();
}
using QmPopupControllerFace = quelmark::PopupController;
QM_REFLECT(QmPopupControllerFace) {
    // The operator template names the touch HUD's scanning controller ("PopupController" is
    // its); programs without the touch types build this face in its place.
    engine::reflect::Type<quelmark::PopupController>("PopupControllerBase").Base<engine::Component>();
}

namespace quelmark {

// ---------------------------------------------------------------- controllables

namespace {
constexpr size_t kMaxRecords = 256;
// Appends and keeps at most limit entries by dropping the oldest first: with 256 stored, the next
// push removes the front one and the size stays 256. Removing the front shifts the rest, which is
// acceptable at this size.
template <class V, class T>
void PushBounded(std::vector<V>& list, T&& value, size_t limit = kMaxRecords) {
    if (list.size() >= limit) list.erase(list.begin());
    list.push_back(std::forward<T>(value));
}
}  // namespace

// Each listener added here needs its matching removal in OnDisable, bound to the same method and
// this object; a new event must be added in both places.
void GameplayUIManager::OnEnable() {
    PlaySubtitleEvent::AddGlobalListener(engine::Delegate<int, float>::Bind<&GameplayUIManager::OnPlaySubtitle>(this));
    StopSubtitleEvent::AddGlobalListener(engine::Delegate<int>::Bind<&GameplayUIManager::OnStopSubtitle>(this));
    ChangeUIForController::AddGlobalListener(
        engine::Delegate<IController*>::Bind<&GameplayUIManager::OnChangeUIForController>(this));
    EnableButtonEvent::AddGlobalListener(engine::Delegate<std::string>::Bind<&GameplayUIManager::OnEnableButton>(this));
    HideButtonEvent::AddGlobalListener(engine::Delegate<std::string>::Bind<&GameplayUIManager::OnHideButton>(this));
    UpdateButton::AddGlobalListener(
        engine::Delegate<StreamObjectType, bool>::Bind<&GameplayUIManager::OnUpdateButton>(this));
    ScreenEffectsEvent::AddGlobalListener(
        engine::Delegate<ScreenEffects, bool>::Bind<&GameplayUIManager::ScreenFXTrigger>(this));
}

// Mirrors OnEnable listener for listener, so that a disabled manager stops receiving the global
// events.
void GameplayUIManager::OnDisable() {
    PlaySubtitleEvent::RemoveGlobalListener(engine::Delegate<int, float>::Bind<&GameplayUIManager::OnPlaySubtitle>(this));
    StopSubtitleEvent::RemoveGlobalListener(engine::Delegate<int>::Bind<&GameplayUIManager::OnStopSubtitle>(this));
    ChangeUIForController::RemoveGlobalListener(
        engine::Delegate<IController*>::Bind<&GameplayUIManager::OnChangeUIForController>(this));
    EnableButtonEvent::RemoveGlobalListener(
        engine::Delegate<std::string>::Bind<&GameplayUIManager::OnEnableButton>(this));
    HideButtonEvent::RemoveGlobalListener(engine::Delegate<std::string>::Bind<&GameplayUIManager::OnHideButton>(this));
    UpdateButton::RemoveGlobalListener(
        engine::Delegate<StreamObjectType, bool>::Bind<&GameplayUIManager::OnUpdateButton>(this));
    ScreenEffectsEvent::RemoveGlobalListener(
        engine::Delegate<ScreenEffects, bool>::Bind<&GameplayUIManager::ScreenFXTrigger>(this));
}

// An effect whose reference is empty is skipped. Only the electric effect receives modifier; the
// others are triggered the same way for true and false.
void GameplayUIManager::ScreenFXTrigger(ScreenEffects screenEffect, bool modifier) {
    switch (screenEffect) {
        case ScreenEffects::DustEffect:
            if (ScreenFX* fx = dustScreenFX.get()) fx->TriggerFX();
            break;
        case ScreenEffects::NearHitEffect:
            if (ScreenFX* fx = nearHitScreenFX.get()) fx->TriggerFX();
            break;
        case ScreenEffects::ElectricEffect:
            // The type is qualified because inside this class the plain name means the method
            // ScreenFXTrigger.
            if (quelmark::ScreenFXTrigger* fx = electricScreenFX.get()) fx->TriggerGeneric(modifier);
            break;
        case ScreenEffects::Healing:
            if (quelmark::ScreenFXTrigger* fx = healingScreenFX.get()) fx->TriggerFXIn();
            break;
        case ScreenEffects::None:
            break;
    }
}

// A null controllable changes nothing. The layout record and the compass target are updated before
// the phone check, so they are current even when the completion event is left to the phone HUD.
void GameplayUIManager::OnChangeUIForController(IController* controller) {
    if (!controller) return;
    StreamObjectType type = controller->objectType();
    PushBounded(layouts_, type);
    compassTarget = controller->transformRef();
    // On phones the phone HUD answers once it has built the controllable's controls.
    if (PlatformHandler::platformType() == PlatformType::Mobile && MobileHUDHandle::answeringHUDs() > 0) return;
    // Also reached on phones when no phone HUD is answering; otherwise nothing here would report
    // the layout as complete.
    controllerUICompletedEvent.Invoke(type);
}

void TimedActionHandler::RecordStart(const std::string& name, float duration) {
    PushBounded(starts_, Start{name, duration});
}

void TimedActionHandler::RecordStop(const std::string& name) { PushBounded(stops_, name); }

// Restarting a name cancels its earlier routine, whose callback then never runs, and moves the
// name to the end: with A and B running, starting A again leaves B, A.
void TimedActionHandler::StartTimedEvent(const std::string& name, float duration, std::function<void()> callback) {
    DropBar(name);
    RecordStart(name, duration);
    // Listed before the routine starts, because Bar removes the name when it finishes and must
    // find it there.
    running_.push_back(name);
    bars_[name] = StartRoutine(Bar(name, duration, std::move(callback)));
}

// The request is recorded even if the name is not running; in that case DropBar finds nothing to
// remove.
void TimedActionHandler::StopTimedEvent(const std::string& name) {
    RecordStop(name);
    DropBar(name);
}

void TimedActionHandler::DropBar(const std::string& name) {
    auto it = bars_.find(name);
    if (it != bars_.end()) {
        // The map may still hold a handle whose routine has ended, so only a running one is
        // stopped; the entry is erased either way.
        if (it->second.running()) StopRoutine(it->second);
        bars_.erase(it);
    }
    // Done even without a map entry: running_ is open to derived classes, which can list a name
    // that has no handle in the private bars_.
    std::erase(running_, name);
}

bool TimedActionHandler::IsCurrentlyRunning(const std::string& name) const {
    return std::find(running_.begin(), running_.end(), name) != running_.end();
}

// name and callback are taken by value, since the coroutine outlives the caller's arguments while
// it waits.
engine::Routine TimedActionHandler::Bar(std::string name, float duration, std::function<void()> callback) {
    // A zero or negative duration skips the wait and goes straight to completion.
    if (duration > 0) co_await engine::WaitSeconds{duration};
    // Both records are cleared before the callback, so the callback sees the name as not running
    // and can start the same name again without its new entry being erased afterwards.
    std::erase(running_, name);
    bars_.erase(name);
    if (callback) callback();
}

}  // namespace quelmark

using QmMobileHUDRoot = quelmark::MobileHUDRoot;
QM_REFLECT(QmMobileHUDRoot) {
    engine::reflect::Type<quelmark::MobileHUDRoot>("MobileHUDRoot")
        .Base<engine::Component>()
        .Field("loadedHUDProfile", &quelmark::MobileHUDRoot::loadedHUDProfile)
        .Field("mobileHUDList", &quelmark::MobileHUDRoot::mobileHUDList);
}
using QmTimedActionHandler = quelmark::TimedActionHandler;
// Registered under the short name that typeName() also returns, which differs from kTypeName.
QM_REFLECT(QmTimedActionHandler) {
    engine::reflect::Type<quelmark::TimedActionHandler>("TimedActionHandler").Base<engine::Component>();
}
using QmHudSymbolIndicator = quelmark::HudSymbolIndicator;
QM_REFLECT(QmHudSymbolIndicator) {
    engine::reflect::Type<quelmark::HudSymbolIndicator>("HudSymbolIndicator").Base<engine::Component>();
}

/*
 * Runs the shared life of a controllable: registration, select and deselect with screen fades,
 * switch buttons and input wiring. Enabling and disabling raise global events; each awake
 * controllable hears them, brings the ControllerHandler up to date and then re-counts for its own
 * buttons. Select turns the components on and leaves the fade-out to the UI-completed event, while
 * Deselect waits for the fade-in before turning them off. Actions are wired to one input component
 * at a time, and the bound delegates are kept for removal.
 */
#include "player/controller.hpp"

#include <algorithm>

#include "core/services/audio_services.hpp"
#include "core/services/frontend_fx_services.hpp"
#include "engine/application.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "net/replication/network_view.hpp"
#include "player/controller_handler.hpp"
#include "player/movement_controller.hpp"

namespace quelmark::player {

namespace {
constexpr const char* kUnselectGame = "UnselectGame";
}

// Created here so that OnEnable and ValidateSwitchButtons have their events without any set-up in
// Awake.
ControllerBase::ControllerBase()
    : registerController(std::make_shared<RegisterControllerEvent>()),
      unregisterController(std::make_shared<UnregisterControllerEvent>()),
      enableButtonEvent(std::make_shared<EnableButtonEvent>()),
      hideButtonEvent(std::make_shared<HideButtonEvent>()) {}

ControllerBase::~ControllerBase() = default;

// ---------------------------------------------------------------- reads

engine::Camera* ControllerBase::activeCamera() {
    // The camera found is cached, and the search runs again only while the cache gives null.
    if (engine::Camera* c = _camera.get()) return c;
    if (!alive()) return nullptr;
    _camera = GetComponentInChildren<engine::Camera>(true);
    return _camera.get();
}

platform::StudioListener* ControllerBase::audioListener() {
    if (platform::StudioListener* l = m_audioListener.get()) return l;
    if (!alive()) return nullptr;
    platform::StudioListener* found = nullptr;
    // The camera's object is tried first, then this one, and a listener is added only when neither
    // has one.
    if (engine::Camera* cam = activeCamera()) found = cam->GetComponent<platform::StudioListener>();
    if (!found) found = GetComponent<platform::StudioListener>();
    if (!found) found = gameObject().AddComponent<platform::StudioListener>();
    // Listeners stay off until a select hands one to the audio manager.
    if (found) found->SetEnabled(false);
    m_audioListener = found;
    return found;
}

engine::Transform* ControllerBase::transformRef() const { return &transform(); }

// ---------------------------------------------------------------- life cycle

void ControllerBase::OnValidate() {
    hitable = GetComponent<Hitable>();
    // Switched off only while authoring, so the input starts disabled and OnEnable turns it on; in
    // play this must not cut a live input.
    if (InputControlComponent* in = inputComponent(); in && !engine::Application::isPlaying()) in->SetEnabled(false);
    if (!entity) entity = GetComponent<Entity>();
}

void ControllerBase::Awake() {
    if (!entity) entity = GetComponent<Entity>();
    // The authoring validation fills these on the template; a copy made without it takes the
    // ones on its own object.
    if (!hitable) hitable = GetComponent<Hitable>();
    auto& buttons = m_buttonToShowWhileSpectating;
    // Added only when missing, so a list authored with the entry does not get it twice.
    if (std::find(buttons.begin(), buttons.end(), kUnselectGame) == buttons.end()) buttons.emplace_back(kUnselectGame);
    // Both listeners last until OnDestroy rather than OnDisable, so a disabled controllable still
    // follows others coming and going.
    RegisterControllerEvent::AddGlobalListener(
        engine::Delegate<IController*>::Bind<&ControllerBase::CallValidateSwitchButtonFromControllerEvents>(this));
    UnregisterControllerEvent::AddGlobalListener(
        engine::Delegate<IController*>::Bind<&ControllerBase::CallValidateSwitchButtonFromUnregisterEvent>(this));
}

void ControllerBase::OnEnable() {
    if (registerController)
        registerController->Invoke(static_cast<IController*>(this));
    else
        engine::Debug::LogError("Register Controller is null on " + gameObject().GetName());
    // Input goes on after the registration; OnDisable undoes the two in reverse order.
    if (InputControlComponent* in = inputComponent()) in->SetEnabled(true);
}

void ControllerBase::OnDisable() {
    if (InputControlComponent* in = inputComponent()) in->SetEnabled(false);
    if (unregisterController) unregisterController->Invoke(static_cast<IController*>(this));
    // Drops a select still waiting for its UI, so a disabled controllable does not fade the screen
    // out later.
    ControllerUICompletedEvent::RemoveGlobalListener(
        engine::Delegate<StreamObjectType>::Bind<&ControllerBase::WaitForControllerUIToBeDone>(this));
}

void ControllerBase::OnDestroy() {
    RegisterControllerEvent::RemoveGlobalListener(
        engine::Delegate<IController*>::Bind<&ControllerBase::CallValidateSwitchButtonFromControllerEvents>(this));
    UnregisterControllerEvent::RemoveGlobalListener(
        engine::Delegate<IController*>::Bind<&ControllerBase::CallValidateSwitchButtonFromUnregisterEvent>(this));
    // BaseDeselect normally removes this one; here it covers destruction while still selected. The
    // delegates hold a plain `this`, so one left behind would call into a destroyed object.
    ControllerUICompletedEvent::RemoveGlobalListener(
        engine::Delegate<StreamObjectType>::Bind<&ControllerBase::ControllerUICompleted>(this));
    ControllerUICompletedEvent::RemoveGlobalListener(
        engine::Delegate<StreamObjectType>::Bind<&ControllerBase::WaitForControllerUIToBeDone>(this));
}

// ---------------------------------------------------------------- select and deselect

engine::Routine ControllerBase::Select(bool /*ignoreFade*/) { return BaseSelect(); }

engine::Routine ControllerBase::BaseSelect() {
    // The reference is tested after the wait, because the object may be destroyed meanwhile and no
    // member may be touched then.
    engine::Ref<engine::Component> self(this);
    if (isMine())
        ControllerUICompletedEvent::AddGlobalListener(
            engine::Delegate<StreamObjectType>::Bind<&ControllerBase::ControllerUICompleted>(this));
    PlayerMode::SetPlayerMode(PlayerModes::Playing);
    PlayerState::SetPlayerState(PlayerStates::Default);
    AudioManager::UpdateAudioListener(audioListener());
    ToggleComponents(true);
    // The fade listener is added a frame later, so a UI-completed event raised while the
    // components switch on does not start the fade-out.
    co_await engine::NextFrame{};
    if (!self) co_return;
    engine::Debug::Log("Adding listener for controller fade");
    ControllerUICompletedEvent::AddGlobalListener(
        engine::Delegate<StreamObjectType>::Bind<&ControllerBase::WaitForControllerUIToBeDone>(this));
}

void ControllerBase::WaitForControllerUIToBeDone(StreamObjectType /*type*/) {
    // Once per select: off the list before anything below can raise the event again.
    ControllerUICompletedEvent::RemoveGlobalListener(
        engine::Delegate<StreamObjectType>::Bind<&ControllerBase::WaitForControllerUIToBeDone>(this));
    // Listeners are told before the fade-out is requested, so their changes are made first.
    controllerSelected.Invoke();
    engine::Debug::Log("Fading out screen for controller");
    if (IScreenFades* fades = ScreenFades()) fades->FadeOut(activeCamera(), nullptr, fadeOutCurve, false, 1);
}

void ControllerBase::ControllerUICompleted(StreamObjectType /*type*/) { ValidateSwitchButtons(); }

engine::Routine ControllerBase::Deselect(bool ignoreFade) { return BaseDeselect(ignoreFade); }

engine::Routine ControllerBase::BaseDeselect(bool ignoreFade) {
    engine::Ref<engine::Component> self(this);
    // Shared with the fade callback, which may still run after this routine has returned early; a
    // local flag would be gone by then.
    auto completed = std::make_shared<bool>(false);
    if (!ignoreFade) {
        engine::Debug::Log("Fading in screen for controller");
        // Without the fade manager nothing would ever report the black screen: finish at once.
        if (IScreenFades* fades = ScreenFades()) {
            fades->FadeIn(activeCamera(), [completed] { *completed = true; }, fadeInCurve, 1);
            while (!*completed) {
                co_await engine::NextFrame{};
                if (!self) co_return;
            }
        }
    }
    ControllerUICompletedEvent::RemoveGlobalListener(
        engine::Delegate<StreamObjectType>::Bind<&ControllerBase::ControllerUICompleted>(this));
    // Reached only once the screen is black, or at once when the fade is skipped, so the
    // switch-off is hidden behind the fade.
    ToggleComponents(false);
    controllerUnselected.Invoke();
}

void ControllerBase::ToggleComponents(bool enable) {
    // Entries that are empty or destroyed are skipped and the rest still switch.
    for (const auto& c : componentsToChange)
        if (engine::Component* comp = c.get()) comp->SetEnabled(enable);
    for (const auto& g : gameobjectsToChange)
        if (engine::GameObject* go = g.get()) go->SetActive(enable);
}

// ---------------------------------------------------------------- switch buttons

void ControllerBase::CallValidateSwitchButtonFromControllerEvents(IController* controller) {
    // The handler must know the newcomer before the count below: with one listed and a second
    // registering, the count would otherwise be 1 and the buttons would stay hidden. Each awake
    // controllable makes this call for the same controller, so the handler has to accept repeats.
    if (ControllerHandler::hasInstance()) ControllerHandler::instance()->TakeRegistrationEarly(controller);
    ValidateSwitchButtons();
}

void ControllerBase::CallValidateSwitchButtonFromUnregisterEvent(IController* controller) {
    // Removed before the count for the same reason: of two controllables, the one left must count
    // 1 and hide its buttons.
    if (ControllerHandler::hasInstance()) ControllerHandler::instance()->UnregisterController(controller);
    ValidateSwitchButtons();
}

void ControllerBase::ValidateSwitchButtons() {
    // typeid(*this) gives the concrete class, not ControllerBase, so the count is asked for per
    // kind of controllable. Those owned here and those that can be claimed count: one owned and
    // one claimable make 2 and show the buttons, one alone hides them.
    std::vector<IController*> same = ControllerHandler::GetControllers(typeid(*this), [](IController& c) {
        return c.isMine() || dynamic_cast<IClaimableNetworkedController*>(&c) != nullptr;
    });
    const bool show = same.size() >= 2;
    for (const std::string& name : switchButtonKeys) {
        if (show) {
            if (enableButtonEvent) enableButtonEvent->Invoke(name);
        } else if (hideButtonEvent) {
            hideButtonEvent->Invoke(name);
        }
    }
}

// ---------------------------------------------------------------- inputs

void ControllerBase::SubscribeToInputs(InputControlComponent* input) {
    // A null input leaves the present wiring in place but still reaches ListenToInputsBase.
    if (input) {
        // Old wiring goes first, so subscribing twice does not run an action twice per press.
        UnwireActions();
        for (const auto& [key, action] : actions) {
            if (!action) continue;
            InputControlButton* button = nullptr;
            // An action whose key this input does not have is left unwired, without an error.
            if (!input->TryGetInput(key, button)) continue;
            // The lambda owns a copy of the action, so later changes to `actions` do not affect a
            // wired button. The same delegate is stored because UnwireActions needs it to
            // unsubscribe.
            engine::Delegate<> call = engine::Delegate<>::Bind(this, [action = action] { action(); });
            button->performed += call;
            wiredActions_.push_back({button, call});
        }
        wiredInput_ = input;
    }
    ListenToInputsBase(input);
}

void ControllerBase::UnSubscribeFromInputs(InputControlComponent* input) {
    // Unsubscribing from an input other than the wired one leaves the current wiring alone; the
    // derived class's hook runs either way.
    if (input && wiredInput_.get() == input) UnwireActions();
    UnlistenFromInputsBase(input);
}

void ControllerBase::UnwireActions() {
    // The buttons live as long as their input component.
    if (wiredInput_)
        for (WiredAction& w : wiredActions_) w.button->performed -= w.call;
    // If the input component is already gone, its buttons are too, so their raw pointers are
    // dropped here without being used.
    wiredActions_.clear();
    wiredInput_.reset();
}

}  // namespace quelmark::player

// The authored fields every controllable shares; each controllable class registers itself with
// .Base<its base>() so that the registry can follow its class chain.
using QmControllerBase = quelmark::player::ControllerBase;
QM_REFLECT(QmControllerBase) {
    using T = quelmark::player::ControllerBase;
    // "objectType" is the one name that differs from its member, _objectType. The events and the
    // wired input are left out, as they are built at run time.
    engine::reflect::Type<T>("ControllerBase")
        .Base<engine::Component>()
        .Field("entity", &T::entity)
        .Field("_camera", &T::_camera)
        .Field("hitable", &T::hitable)
        .Field("objectType", &T::_objectType)
        .Field("m_buttonToShowWhileSpectating", &T::m_buttonToShowWhileSpectating)
        .Field("canBeControlledInSpectation", &T::canBeControlledInSpectation)
        .Field("componentsToChange", &T::componentsToChange)
        .Field("gameobjectsToChange", &T::gameobjectsToChange)
        .Field("fadeInCurve", &T::fadeInCurve)
        .Field("fadeOutCurve", &T::fadeOutCurve)
        .Field("switchButtonKeys", &T::switchButtonKeys)
        .Field("_currentlyUsed", &T::_currentlyUsed);
}

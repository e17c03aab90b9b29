/*
 * Keeps the list of controllables, remembers the last one used of each class and hands control
 * from one to another in coroutines. Registration events feed the list, while a switch request
 * restarts the cooldown and starts a routine that replaces the switch still running. A switch has
 * two halves: Leave passes the claims over and deselects the old controllable, then Enter makes
 * the target current, selects it and informs the HUD event and the callback. Controllables can be
 * destroyed while a routine waits, so routines hold them as ControllerRef and test them again
 * afterwards.
 */
#include "player/fly_cam_trailer.hpp"
#include "player/operator_controller.hpp"
#include "player/controller_handler.hpp"

#include <algorithm>
#include <exception>

#include "core/entity.hpp"
#include "core/pooling.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "net/replication/network_view.hpp"
#include "player/current_camera.hpp"
#include "player/movement_controller.hpp"
#include "player/scene_camera_controller.hpp"

namespace quelmark::player {

namespace {
bool IsClaimable(IController* c) { return dynamic_cast<IClaimableNetworkedController*>(c) != nullptr; }

std::string NameOf(IController* c) {
    engine::Transform* t = c ? c->transformRef() : nullptr;
    return t ? t->gameObject().GetName() : std::string("(none)");
}

// Needs a controllable that is not none, unlike NameOf. The whole hierarchy counts, so an inactive
// parent makes the object inactive here too.
bool ObjectActive(IController* c) {
    engine::Transform* t = c->transformRef();
    return t && t->gameObject().activeInHierarchy();
}

// Runs a routine to its end from inside another; an empty routine has nothing to run.
engine::Routine RunToEnd(engine::Routine routine) {
    if (routine.valid()) co_await std::move(routine);
}
}  // namespace

// ---------------------------------------------------------------- life cycle

ControllerHandler* ControllerHandler::Live() { return hasInstance() ? instance() : nullptr; }

void ControllerHandler::Awake() {
    // OnDestroy has to bind the same methods to the same object to take these listeners off again.
    RegisterControllerEvent::AddGlobalListener(
        engine::Delegate<IController*>::Bind<&ControllerHandler::RegisterController>(this));
    UnregisterControllerEvent::AddGlobalListener(
        engine::Delegate<IController*>::Bind<&ControllerHandler::UnregisterController>(this));
    // Scene controllables enabled before the registry was made (a map scene loads before the
    // mode scene that holds the registry) announced themselves to nobody: they are taken now.
    // Networked ones register with their spawn instead.
    for (ControllerBase* c : engine::FindObjectsOfType<ControllerBase>())
        if (c && c->isActiveAndEnabled() && !dynamic_cast<INetworkedController*>(static_cast<IController*>(c)))
            RegisterController(c);
    if (GlobalInputManager* input = GlobalInputManager::instance()) {
        spectateButton_ = std::make_unique<InputControlButton>("Spectate", engine::KeyCode::Y);
        // The registry keeps a pointer to the button owned by spectateButton_, so the button must
        // outlive its registration.
        toggleSpectateButton = input->controllerInputManager.CreateCustomInput(spectateButton_.get());
        toggleSpectateButton->performed += engine::Delegate<>::Bind<&ControllerHandler::OnSpectateToggle>(this);
    }
}

namespace {
// The local player's movement state as the input singleton's unfocus toggle and free-mouse
// macro set it.
struct LocalPlayerInputState final : IInputPlayerState {
    // Unfreezing sets Default whatever the state was before the freeze; no earlier state is
    // remembered.
    void SetLocalPlayerFrozen(bool frozen) override {
        PlayerState::SetPlayerState(frozen ? PlayerStates::Frozen : PlayerStates::Default);
    }
};
// Static storage keeps the address given to RegisterService valid for longer than any single
// handler.
LocalPlayerInputState localPlayerInputState;

// The developer key F1's switches: to the fly camera, or back to the operator (neither
// ignores the cooldown or the fade).
struct FlyCameraSwitch final : IInputControllerSwitch {
    void SwitchToFlyCamera() override { ControllerHandler::TrySwitchController<FlyCamTrailer>(false, false); }
    void SwitchToOperator() override { ControllerHandler::TrySwitchController<OperatorController>(false, false); }
};
FlyCameraSwitch flyCameraSwitch;
}  // namespace

void ControllerHandler::OnSingletonEnabled() {
    serviceToken_ = engine::RegisterService<IControllerHandler>(static_cast<IControllerHandler*>(this));
    playerStateToken_ = engine::RegisterService<IInputPlayerState>(&localPlayerInputState);
    controllerSwitchToken_ = engine::RegisterService<IInputControllerSwitch>(&flyCameraSwitch);
    cameraProviderToken_ = RegisterCurrentCameraProvider();
}

void ControllerHandler::OnDestroy() {
    SingletonMonoBehaviour<ControllerHandler>::OnDestroy();
    RegisterControllerEvent::RemoveGlobalListener(
        engine::Delegate<IController*>::Bind<&ControllerHandler::RegisterController>(this));
    UnregisterControllerEvent::RemoveGlobalListener(
        engine::Delegate<IController*>::Bind<&ControllerHandler::UnregisterController>(this));
    // At shutdown the input manager may already be gone while its instance is still known.
    // Removed by name: only when the registered "Spectate" is this handler's own.
    if (ControllerInputManager* registry = toggleSpectateButton ? GlobalInputManager::input() : nullptr) {
        const std::vector<InputControl*>& live = registry->GetInputList();
        // Compares pointers, not names, so a "Spectate" button made by another handler stays
        // registered.
        if (std::find(live.begin(), live.end(), toggleSpectateButton) != live.end())
            registry->RemoveCustomInput(toggleSpectateButton);
    }
    toggleSpectateButton = nullptr;
    // The button is freed only after the registry has dropped its pointer to it.
    spectateButton_.reset();
    serviceToken_ = {};
    cameraProviderToken_ = {};
    playerStateToken_ = {};
    controllerSwitchToken_ = {};
}

// ---------------------------------------------------------------- registry

IController* ControllerHandler::currentController() {
    ControllerHandler* h = Live();
    return h ? h->_currentController.get() : nullptr;
}

void ControllerHandler::SetCurrentController(IController* controller) {
    // Setting none goes through Live(), which never creates a registry; a real controllable goes
    // through instance().
    if (ControllerHandler* h = controller ? instance() : Live()) h->_currentController = controller;
}

// Writes to two lists: the controllable becomes visible at once, and the mark in takenEarly_ lets
// the coming RegisterController call pass without a duplicate error. One that is already listed
// gets no mark.
void ControllerHandler::TakeRegistrationEarly(IController* controller) {
    if (!controller) return;
    for (const ControllerRef& r : controllersAvailable)
        if (r.get() == controller) return;
    controllersAvailable.emplace_back(controller);
    takenEarly_.emplace_back(controller);
}

void ControllerHandler::RegisterController(IController* controller) {
    if (!controller) return;
    std::erase_if(takenEarly_, [](const ControllerRef& r) { return !r; });
    for (auto it = takenEarly_.begin(); it != takenEarly_.end(); ++it)
        if (it->get() == controller) {
            // A mark counts once. Registering the same controllable again reaches the duplicate
            // check below.
            takenEarly_.erase(it);
            return;
        }
    // Entries of destroyed controllables are dropped on each ordinary registration, so the list
    // does not keep growing as scenes and spawns come and go.
    std::erase_if(controllersAvailable, [](const ControllerRef& r) { return !r; });
    for (const ControllerRef& r : controllersAvailable)
        if (r.get() == controller) {
            engine::Debug::LogError("Controller " + NameOf(controller) + " already exists in the available controllers!");
            return;
        }
    controllersAvailable.emplace_back(controller);
}

void ControllerHandler::UnregisterController(IController* controller) {
    auto it = std::find_if(controllersAvailable.begin(), controllersAvailable.end(),
                           [controller](const ControllerRef& r) { return r.identity() == controller; });
    // A controllable that was not listed is ignored, so unregistering twice does no harm.
    if (it != controllersAvailable.end()) controllersAvailable.erase(it);
}

void ControllerHandler::FindAndAddSceneController() { FindAndAddSceneControllers<SceneCameraController>(); }

// Returns a separate vector, so a filter or a switch that changes the registry does not disturb a
// caller's loop. The pointers are plain ones: use them at once and do not keep them across a wait.
std::vector<IController*> ControllerHandler::Available() const {
    std::vector<IController*> out;
    out.reserve(controllersAvailable.size());
    for (const ControllerRef& r : controllersAvailable)
        if (IController* c = r.get()) out.push_back(c);
    return out;
}

// Matches upwards, unlike the template overload. With B the base of D and E derived from D, asking
// for D yields controllables whose own class is D or B, but not E; the template version for D
// would yield D and E.
std::vector<IController*> ControllerHandler::GetControllers(std::type_index controllerType, const Filter& filter) {
    std::vector<IController*> out;
    ControllerHandler* h = Live();
    if (!h) return out;
    // controllerType and its registered base classes.
    std::vector<std::type_index> chain{controllerType};
    for (const engine::reflect::TypeInfo* t = engine::reflect::Find(controllerType); t; t = t->base())
        if (t->type() != controllerType) chain.push_back(t->type());
    for (IController* c : h->Available()) {
        // The runtime class is compared, not the interface type of the pointer.
        const std::type_index own = typeid(*c);
        if (std::find(chain.begin(), chain.end(), own) == chain.end()) continue;
        if (!filter || filter(*c)) out.push_back(c);
    }
    return out;
}

// ---------------------------------------------------------------- last used

void ControllerHandler::CacheNewLatestController(IController* controller) {
    // Controllables that are neither the local player's nor claimable are not remembered, so "last
    // used" cannot lead back to them.
    ControllerHandler* h = Live();
    if (!h || !controller || (!controller->isMine() && !IsClaimable(controller))) return;
    const std::type_index type = typeid(*controller);
    for (auto& [key, value] : h->cachedLatestControllers)
        if (key == type) {
            // Overwriting in place keeps the entry's position. After using classes A, B and A
            // again the order is still A, B, which decides what UseLastControllerAssignable finds
            // first.
            value = controller;
            return;
        }
    h->cachedLatestControllers.emplace_back(type, controller);
}

IController* ControllerHandler::UseLastControllerExact(std::type_index type) const {
    for (const auto& [key, value] : cachedLatestControllers) {
        if (key != type) continue;
        IController* c = value.get();
        // Each class has one entry, so the search ends here: a destroyed, inactive or unselectable
        // controllable gives none.
        return c && ObjectActive(c) && c->isSelectable() ? c : nullptr;
    }
    return nullptr;
}

// Goes on past unusable entries, unlike the exact lookup. The result is the first match in the
// order the classes were first remembered, not the most recently used one.
IController* ControllerHandler::UseLastControllerAssignable(const std::function<bool(IController*)>& isT) const {
    for (const auto& [key, value] : cachedLatestControllers) {
        IController* c = value.get();
        if (c && isT(c) && ObjectActive(c) && c->isSelectable()) return c;
    }
    return nullptr;
}

// The old one is released before the new one is claimed, also when both are the same controllable.
// None and controllables without networking fail the cast and are skipped.
void ControllerHandler::PreClaimControllers(IController* controllerToDeselect, IController* controllerToSelect) {
    if (auto* old = dynamic_cast<INetworkedController*>(controllerToDeselect)) old->PreUnclaim();
    if (auto* now = dynamic_cast<INetworkedController*>(controllerToSelect)) now->PreClaim();
    CacheNewLatestController(controllerToSelect);
}

// ---------------------------------------------------------------- switching

bool ControllerHandler::TrySwitchController(IController* controller, bool ignoreCooldown, bool ignoreFade) {
    ControllerHandler* h = Live();
    // A refusal leaves the cooldown and any running switch untouched.
    if (!h || !controller || (h->isInCooldown && !ignoreCooldown) || !controller->isSelectable()) return false;
    h->RestartCooldown();
    h->StartSwitch(h->TrySwitchControllerRoutine(controller, ignoreFade));
    // True means that the switch was started, not that it has finished.
    return true;
}

void ControllerHandler::RestartCooldown() {
    // The old timer must stop, or its end would clear the flag too early. With a cooldown of 1 s
    // restarted at 0.6 s, the flag would drop at 1.0 s instead of 1.6 s.
    if (cooldownRoutine.running()) StopRoutine(cooldownRoutine);
    cooldownRoutine = StartRoutine(SwitchCooldownRoutine());
}

// One switch runs at a time. A switch replaced midway does not reach its callback.
void ControllerHandler::StartSwitch(engine::Routine routine) {
    if (changeControllerRoutine.running()) StopRoutine(changeControllerRoutine);
    changeControllerRoutine = StartRoutine(std::move(routine));
}

engine::Routine ControllerHandler::SwitchCooldownRoutine() {
    isInCooldown = true;
    // Waits in real time, so a paused or slowed game does not lengthen the cooldown.
    co_await engine::WaitSecondsRealtime{cooldownForSwitchingInSeconds};
    isInCooldown = false;
}

engine::Routine ControllerHandler::Switch(ControllerRef target, bool ignoreFade,
                                          std::function<void(IController*)> cb) {
    // The target is copied here because Enter still needs it; only the last use moves it.
    co_await Leave(target, ignoreFade);
    co_await Enter(std::move(target), ignoreFade, std::move(cb));
}

engine::Routine ControllerHandler::Leave(ControllerRef target, bool ignoreFade) {
    // Claims change hands before the first wait, so they do not depend on the fade.
    // _currentController keeps naming the old controllable until Enter replaces it.
    ControllerRef old = _currentController;
    PreClaimControllers(old.get(), target.get());
    if (old) co_await RunToEnd(old->Deselect(ignoreFade));
}

engine::Routine ControllerHandler::Enter(ControllerRef target, bool ignoreFade,
                                         std::function<void(IController*)> cb) {
    // A target destroyed on the way ends the switch with none.
    if (target) {
        // Set before Select runs, so code called during the selection already sees the target as
        // current.
        _currentController = target;
        co_await RunToEnd(target->Select(ignoreFade));
    }
    // Tested a second time because the target may be destroyed while Select is waiting. The HUD
    // event is raised only for a target that got through its selection.
    if (!target) {
        if (cb) cb(nullptr);
        co_return;
    }
    if (changeUIForController) changeUIForController->Invoke(target.get());
    if (cb) cb(target.get());
}

engine::Routine ControllerHandler::TrySwitchControllerRoutine(ControllerRef controller, bool ignoreFade) {
    co_await Switch(std::move(controller), ignoreFade, nullptr);
}

engine::Routine ControllerHandler::PickAndSwitch(std::function<IController*()> pick, bool ignoreFade,
                                                 std::function<void(IController*)> cb) {
    // Picks when the routine starts, after StartSwitch has stopped the previous switch. With no
    // target the current controllable stays selected.
    IController* target = pick();
    if (!target) {
        if (cb) cb(nullptr);
        co_return;
    }
    co_await Switch(target, ignoreFade, std::move(cb));
}

IController* ControllerHandler::PickCyclic(const std::vector<ControllerRef>& list, int index,
                                          ControllerFindAlgorithm findAlgo) {
    const int n = static_cast<int>(list.size());
    const bool up = findAlgo == ControllerFindAlgorithm::up;
    // Without a start, up begins at the first entry and down at the last; the start comes last.
    const int start = index >= 0 ? index : (up ? -1 : n);
    for (int step = 1; step <= n; ++step) {
        // C++ keeps the sign in %, so n is added before the second %. With 4 entries, down from
        // index 0 gives -1, then 3, and the walk visits 3, 2, 1, 0; up from index 1 visits 2, 3,
        // 0, 1. An empty list never enters the loop, so there is no division by zero.
        int i = ((start + (up ? step : -step)) % n + n) % n;
        IController* c = list[static_cast<size_t>(i)].get();
        if (c && c->isSelectable()) return c;
    }
    return nullptr;
}

void ControllerHandler::StartSpawn(const std::shared_ptr<IdentityType>& controllerToSpawn, engine::Vector3 position,
                                   engine::Quaternion rotation, bool ignoreFade,
                                   std::function<IController*(engine::GameObject&)> pick,
                                   std::function<void(IController*)> cb) {
    // Does not test the cooldown itself; the caller must have done so.
    RestartCooldown();
    StartSwitch(SpawnRoutine(controllerToSpawn, position, rotation, ignoreFade, std::move(pick), std::move(cb)));
}

engine::Routine ControllerHandler::SpawnRoutine(std::shared_ptr<IdentityType> controllerToSpawn,
                                                engine::Vector3 position, engine::Quaternion rotation, bool ignoreFade,
                                                std::function<IController*(engine::GameObject&)> pick,
                                                std::function<void(IController*)> cb) {
    // Shared with the pool's callback, so a late delivery still has valid memory to write to if
    // this routine has been stopped. The separate flag tells "nothing delivered yet" from
    // "delivered none".
    struct Arrival {
        bool arrived = false;
        engine::Ref<Entity> entity;
    };
    auto arrival = std::make_shared<Arrival>();
    try {
        PoolingManager::GetFromPoolAsync(
            [arrival](Entity* e) {
                arrival->arrived = true;
                arrival->entity = e;
            },
            controllerToSpawn, false, false, std::nullopt, true, nullptr);
    } catch (...) {
        engine::Debug::LogCurrentException();
        co_return;
    }
    while (!arrival->arrived) co_await engine::NextFrame{};
    Entity* entity = arrival->entity.get();
    ControllerRef target = entity ? pick(entity->gameObject()) : nullptr;
    if (!target) {
        engine::Debug::LogError("The pool gave no controllable for " + controllerToSpawn->name);
        if (cb) cb(nullptr);
        co_return;
    }
    co_await Leave(target, ignoreFade);
    // The target may have been destroyed during the fade. A live one is placed before it is
    // activated, so it does not appear at its old position first; for a lost one, Enter reports
    // none.
    if (engine::Transform* t = target ? target->transformRef() : nullptr) {
        t->SetPositionAndRotation(position, rotation);
        t->gameObject().SetActive(true);
    }
    co_await Enter(std::move(target), ignoreFade, std::move(cb));
}

engine::Routine ControllerHandler::ForceDisableControllerRoutine() {
    if (IController* current = _currentController.get()) co_await RunToEnd(current->Deselect(true));
    // Cleared only once the deselection has ended; until then the controllable still counts as
    // current.
    _currentController = nullptr;
}

// ---------------------------------------------------------------- service face

INetworkedController* ControllerHandler::TryFindNetworkedController(
    const std::function<bool(INetworkedController&)>& filter, bool forceSwitch, bool ignoreCooldown, bool ignoreFade) {
    // The found controllable is returned even when the forced switch was refused, for instance by
    // the cooldown.
    return TryFindController<INetworkedController>(filter, forceSwitch, ignoreCooldown, ignoreFade);
}

void ControllerHandler::RunRoutine(engine::Routine routine) {
    // The handle is not kept, so later switches do not stop this routine.
    if (routine.valid()) StartRoutine(std::move(routine));
}

}  // namespace quelmark::player

using QmControllerHandler = quelmark::player::ControllerHandler;
QM_REFLECT(QmControllerHandler) {
    engine::reflect::Type<quelmark::player::ControllerHandler>("ControllerHandler")
        .Base<engine::Component>()
        .Field("cooldownForSwitchingInSeconds", &quelmark::player::ControllerHandler::cooldownForSwitchingInSeconds);
}

/*
 * Collects named input updates, applies them to the registered controls in batches and then lets
 * movement code read the result. WriteInput fills a queue of reusable slots; on mobile FixedUpdate
 * hands that queue to ApplyBatch, while on PC OnEndOfFrame passes an empty batch. ApplyBatch
 * updates the registry before it raises movementControllerUpdate, so listeners run after the
 * controls have changed. Beside this path sit the toggles for cursor, focus, fly camera and HUD,
 * the saved gyroscope sensitivity and, at the end, the reflection entries of the input types.
 */
#include "hud/input/global_input_manager.hpp"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/developer_build.hpp"
#include "core/dynamic_settings.hpp"
#include "core/services/controller_interfaces.hpp"
#include "core/services/hud_services.hpp"
#include "engine/camera.hpp"
#include "engine/prefab.hpp"
#include "engine/transform.hpp"
#include "core/platform_handler.hpp"
#include "core/save_load_manager.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark {

namespace {
// Adding and removing both build the delegate here, so the removal names the same method and
// object as the registration it has to match.
engine::Delegate<> LoadListener(GlobalInputManager* m) {
    return engine::Delegate<>::Bind<&GlobalInputManager::LoadSensitivity>(m);
}
}  // namespace

GlobalInputManager::GlobalInputManager() { GlobalTriggerLoadEvent::AddGlobalListener(LoadListener(this)); }

GlobalInputManager::~GlobalInputManager() { GlobalTriggerLoadEvent::RemoveGlobalListener(LoadListener(this)); }

ControllerInputManager* GlobalInputManager::input() {
    // While the application quits the instance is no longer handed out.
    GlobalInputManager* m = hasInstance() ? instance() : nullptr;
    return m ? &m->controllerInputManager : nullptr;
}

void GlobalInputManager::WriteInput(const InputUpdate& update) { WriteInput(update.inputName, update.value); }

// queue_.size() counts the slots made so far and queueCount_ those in use, which is never more.
// With 3 slots and a count of 1 the write overwrites slot 1; with a count of 3 it appends a
// fourth.
void GlobalInputManager::WriteInput(std::string_view inputName, const InputValue& value) {
    GlobalInputManager* m = instance();
    if (!m) return;  // quitting
    if (m->queueCount_ < m->queue_.size()) {
        InputUpdate& slot = m->queue_[m->queueCount_];
        slot.inputName.assign(inputName);
        slot.value = value;
    } else {
        m->queue_.emplace_back(std::string(inputName), value);
    }
    ++m->queueCount_;
}

// The reference is looked up again whenever it tests empty, so the component is searched for first
// and added only if the object has none.
GlobalInputsComponent* GlobalInputManager::globalInputs() {
    if (!globalInputs_) {
        globalInputs_ = engine::Ref<GlobalInputsComponent>(GetComponent<GlobalInputsComponent>());
        if (!globalInputs_) globalInputs_ = engine::Ref<GlobalInputsComponent>(gameObject().AddComponent<GlobalInputsComponent>());
    }
    return globalInputs_.get();
}

// Turning about the device's y axis lowers x, and turning about its x axis raises y. With a
// control delta of (2, 1), a rate of x 0.2 and y 0.1 and a sensitivity of 5, the result is (1.5,
// 2). Without the global component the delta counts as zero, and the gyroscope part is still
// added.
engine::Vector2 GlobalInputManager::lookAroundDelta() {
    GlobalInputsComponent* global = globalInputs();
    engine::Vector2 d = global ? global->lookAround.ReadDelta() : engine::Vector2{0, 0};
    if (engine::Input::Gyroscope::enabled()) {
        const engine::Vector3 r = engine::Input::Gyroscope::rotationRateUnbiased();
        return {d.x - r.y * gyroSensitivity, d.y + r.x * gyroSensitivity};
    }
    return d;
}

void GlobalInputManager::OnSingletonEnabled() {
    if (GlobalInputsComponent* global = globalInputs(); global && !global->enabled()) global->SetEnabled(true);
}

// The calling component is ignored: the handler goes onto the control of the manager's own global
// component. UnSubscribeFromInputs has to bind the same method and object for its removal to
// match.
void GlobalInputManager::SubscribeToInputs(InputControlComponent* /*input*/) {
    if (GlobalInputsComponent* global = globalInputs())
        global->unselectGame.performed += InputControlButtonEvent::Listener::Bind<&GlobalInputManager::UnFocusGame>(this);
}

void GlobalInputManager::UnSubscribeFromInputs(InputControlComponent* /*input*/) {
    if (GlobalInputsComponent* global = globalInputs())
        global->unselectGame.performed -= InputControlButtonEvent::Listener::Bind<&GlobalInputManager::UnFocusGame>(this);
}

void GlobalInputManager::ApplyBatch(std::span<const InputUpdate> updates) {
    // The queue is recognised by its address, not by its contents. An empty span takes the branch
    // below, which on desktop means that whatever was queued is discarded and not applied.
    const bool fromQueue = !updates.empty() && updates.data() == queue_.data();
    if (!fromQueue) {
        controllerInputManager.UpdateInput(updates);
        movementControllerUpdate.Invoke();
        ClearQueue();
        return;
    }
    // A handler run by the batch may write again (a button hidden by what it opened releases its
    // control): those writes land behind the batch, so room is made first (the batch stays where
    // it is) and they are kept for the next batch instead of being dropped with it.
    const size_t applied = queueCount_;
    // With 3 updates applied the capacity becomes at least 14, so 11 late writes fit before the
    // vector would have to move the slots that the batch is reading.
    if (queue_.capacity() < 2 * applied + 8) queue_.reserve(2 * applied + 8);
    // The span is built afresh from queue_ because the reserve above may have moved the slots the
    // parameter points to.
    controllerInputManager.UpdateInput({queue_.data(), applied});
    movementControllerUpdate.Invoke();
    // Counted after both calls, so writes made by movement listeners are kept too. With 3 applied
    // and a count of 5, slots 3 and 4 are swapped into 0 and 1 and the count becomes 2. Going
    // upwards keeps their order even when more arrived than were applied, and swapping lets both
    // slots keep their string storage.
    const size_t later = queueCount_ - applied;
    for (size_t i = 0; i < later; ++i) std::swap(queue_[i], queue_[applied + i]);
    queueCount_ = later;
}

void GlobalInputManager::FixedUpdate() {
    // Raised before inputUpdates() takes its span, so what the listeners write here still belongs
    // to this step's batch. It is raised on every platform, ahead of the mobile check.
    updateDeltaValueEvent.Invoke();
    if (PlatformHandler::platformType() != PlatformType::Mobile) return;
    ApplyBatch(inputUpdates());
}

void GlobalInputManager::OnEndOfFrame() {
    if (PlatformHandler::platformType() != PlatformType::PC) return;
    ApplyBatch({});
    if (engine::Input::GetKeyDown(engine::KeyCode::Mouse2)) ToggleFreeMouseMacro();
    if (engine::Input::GetKeyDown(engine::KeyCode::F1)) ToggleFlyCamera();
    if (engine::Input::GetKeyDown(engine::KeyCode::F2)) ToggleGameplayHUD();
}

void GlobalInputManager::ToggleFlyCamera() {
#ifdef QM_DEVELOPER_BUILD
    IInputControllerSwitch* controllers = engine::GetService<IInputControllerSwitch>();
    if (currentFlyCamera) {
        if (controllers) controllers->SwitchToOperator();
        return;
    }
    // A missing handler, controllable or active camera leaves view null, and the camera is then
    // made at its template's own pose.
    const IControllerHandler* handler = engine::GetService<IControllerHandler>();
    IController* current = handler ? handler->currentControllable() : nullptr;
    engine::Camera* view = current ? current->activeCamera() : nullptr;
    engine::GameObject* made =
        view ? engine::Instantiate(flyCameraPrefab, view->transform().position(), view->transform().rotation())
             : engine::Instantiate(flyCameraPrefab);
    // Returning before currentFlyCamera is set leaves control where it was and lets the next press
    // try again.
    if (!made) return;  // the template could not be loaded (logged)
    currentFlyCamera = engine::Ref<engine::GameObject>(made);
    if (controllers) controllers->SwitchToFlyCamera();
#endif
}

void GlobalInputManager::ToggleGameplayHUD() {
    GameplayUIManager* hud = GameplayUIManager::Find();
    engine::GameObject* layer = hud ? hud->gameplayHUD.get() : nullptr;
    if (!layer) return;
    // The layer alone decides the new state and the overlay follows it. If the layer is shown and
    // the overlay hidden, one press hides both and the next shows both.
    const bool show = !layer->activeSelf();
    layer->SetActive(show);
    if (engine::GameObject* overlay = hud->gameUICanvas.get()) overlay->SetActive(show);
}

void GlobalInputManager::PlayerDied(const std::string& victimId) {
    GlobalInputManager* m = hasInstance() ? instance() : nullptr;
    if (m && victimId == StormvaleNetwork::playfabId()) m->keepSprinting = false;
}

// Without a registered player state nothing is frozen, yet the callers still flip their own flags.
void GlobalInputManager::SetPlayerFrozen(bool frozen) {
    if (IInputPlayerState* state = engine::GetService<IInputPlayerState>()) state->SetLocalPlayerFrozen(frozen);
}

// The freeze takes the state about to be entered, so it is computed before the flag flips: from
// false, the player is frozen and the flag becomes true.
void GlobalInputManager::UnFocusGame(const InputEventData& /*data*/) {
    SetPlayerFrozen(!isGameUnfocused);
    isGameUnfocused = !isGameUnfocused;
}

void GlobalInputManager::ToggleFreeMouseMacro() {
    if (!isFreeMouseMacroActive) {
        // Both cursor settings are saved before they are changed; saved afterwards, they would
        // hold the freed state and leaving the macro would restore nothing.
        previousCursorLockState = engine::Cursor::lockState();
        previousCursorVisible = engine::Cursor::visible();
        SetPlayerFrozen(true);
        engine::Cursor::SetLockState(engine::CursorLockMode::None);
        engine::Cursor::SetVisible(true);
        isFreeMouseMacroActive = true;
        return;
    }
    SetPlayerFrozen(false);
    isFreeMouseMacroActive = false;
    engine::Cursor::SetLockState(previousCursorLockState);
    engine::Cursor::SetVisible(previousCursorVisible);
}

void GlobalInputManager::LoadSensitivity() {
    constexpr float kDefault = 5;
    std::optional<std::string> text = SaveLoadManager::LoadStatic(kGyroSensitivityKey);
    // Missing, empty and "{}" texts count as nothing saved and give the default without a warning.
    if (!text || text->empty() || *text == "{}") {
        gyroSensitivity = kDefault;
        return;
    }
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    // Parsing was told not to throw, so a broken text arrives here as a discarded value. The order
    // matters: the key must be known to exist before [] is used on a const object. {"inputValue":
    // 7.5} gives 7.5, while {"inputValue": "7"} warns and gives 5.
    if (j.is_discarded() || !j.is_object() || !j.contains("inputValue") || !j["inputValue"].is_number() ||
        !std::isfinite(j["inputValue"].get<double>())) {
        engine::Debug::LogWarningf("The saved {} is not a readable sensitivity; {} used", kGyroSensitivityKey, kDefault);
        gyroSensitivity = kDefault;
        return;
    }
    gyroSensitivity = j["inputValue"].get<float>();
}

// Acts only on a locked cursor, so any other lock mode and its visibility stay as they are.
void GlobalInputManager::FreeCursor() {
    if (engine::Cursor::lockState() != engine::CursorLockMode::Locked) return;
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    engine::Cursor::SetVisible(true);
}

void GlobalInputManager::OnDestroy() {
    SingletonMonoBehaviour<GlobalInputManager>::OnDestroy();
    GlobalTriggerLoadEvent::RemoveGlobalListener(LoadListener(this));
    FreeCursor();
}

}  // namespace quelmark

// ---- registrations

using QmOperatorInputsComponent = quelmark::OperatorInputsComponent;
// The alias gives the macro a name without "::", since that name becomes part of the function
// called in RegisterHudInputTypes.
QM_REFLECT(QmOperatorInputsComponent) {
    using C = quelmark::OperatorInputsComponent;
    engine::reflect::Type<C>("OperatorInputsComponent").Base<engine::Component>().Field("packages", &C::packages);
}

using QmCCTVInputsComponent = quelmark::CCTVInputsComponent;
QM_REFLECT(QmCCTVInputsComponent) {
    using C = quelmark::CCTVInputsComponent;
    engine::reflect::Type<C>("CCTVInputsComponent").Base<engine::Component>().Field("packages", &C::packages);
}

using QmDroneInputsComponent = quelmark::DroneInputsComponent;
QM_REFLECT(QmDroneInputsComponent) {
    using C = quelmark::DroneInputsComponent;
    engine::reflect::Type<C>("DroneInputsComponent").Base<engine::Component>().Field("packages", &C::packages);
}

using QmGlobalInputsComponent = quelmark::GlobalInputsComponent;
QM_REFLECT(QmGlobalInputsComponent) {
    using C = quelmark::GlobalInputsComponent;
    engine::reflect::Type<C>("GlobalInputsComponent").Base<engine::Component>().Field("packages", &C::packages);
}

using QmGlobalInputManager = quelmark::GlobalInputManager;
QM_REFLECT(QmGlobalInputManager) {
    using M = quelmark::GlobalInputManager;
    // Settings are listed here, while running state such as keepSprinting, the macro flags and the
    // current fly camera is left out.
    engine::reflect::Type<M>("GlobalInputManager")
        .Base<engine::Component>()
        .Field("destroyable", &M::destroyable)
        .Field("defaultMobileSensitivity", &M::defaultMobileSensitivity)
        .Field("defaultMouseSensitivityPC", &M::defaultMouseSensitivityPC)
        .Field("gyroSensitivity", &M::gyroSensitivity)
        .Field("flyCameraPrefab", &M::flyCameraPrefab);
}

// A QM_REFLECT block added above also needs its call here.
void quelmark::RegisterHudInputTypes() {
    QmReflect_QmOperatorInputsComponent();
    QmReflect_QmCCTVInputsComponent();
    QmReflect_QmDroneInputsComponent();
    QmReflect_QmGlobalInputsComponent();
    QmReflect_QmGlobalInputManager();
}

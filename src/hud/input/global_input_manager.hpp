#pragma once
// The input singleton: owns the input registry and the queue of named updates the on-screen
// controls write, and applies them.
//
// Every physics step it raises `UpdateDeltaValue` (look pads and sticks write their look deltas
// then); on phones it then applies the queue in queue order, runs the forced updates, raises
// `UpdateDeltaValueOnMovementController` and empties the queue. On desktop every registered
// control polls keys and mouse at the end of every frame, followed by the same event; the
// middle mouse button toggles the free-mouse macro, F2 hides or shows the gameplay HUD and, in
// developer builds, F1 switches to the developer fly camera (made once from its template) and
// on later presses back to the operator. The movement controller, the drone and the
// security camera read `lookAroundDelta()` in their `UpdateDeltaValueOnMovementController`
// listeners.

#include <span>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/singleton.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/services.hpp"
#include "hud/input/controller_input_manager.hpp"
#include "hud/input/input_components.hpp"

namespace quelmark {

// Raised first in every physics step.
class UpdateDeltaValue : public EventManager<UpdateDeltaValue> {};
// Raised after each applied batch: the moment controllables read their look input.
class UpdateDeltaValueOnMovementController : public EventManager<UpdateDeltaValueOnMovementController> {};

// What the input singleton changes of the local player (registered by the player layer):
// frozen for the free-mouse macro and the unfocused state, else back to default.
class IInputPlayerState {
public:
    virtual ~IInputPlayerState() = default;
    virtual void SetLocalPlayerFrozen(bool frozen) = 0;
};

// What the developer key F1 asks of the controller switch (registered by the player layer's
// controller registry): to the fly camera's controllable, or back to the operator.
class IInputControllerSwitch {
public:
    virtual ~IInputControllerSwitch() = default;
    virtual void SwitchToFlyCamera() = 0;
    virtual void SwitchToOperator() = 0;
};

class GlobalInputManager : public SingletonMonoBehaviour<GlobalInputManager>, public IInputListener {
public:
    static constexpr const char* kTypeName = "Quelmark.Input.GlobalInputManager";
    static constexpr const char* kGyroSensitivityKey = "GRYOINPUTSENSITIVITY";

    GlobalInputManager();
    ~GlobalInputManager() override;

    ControllerInputManager controllerInputManager;
    // The sprint lock: the movement controller keeps running while it is set.
    bool keepSprinting = false;
    // Multiplies queued touch deltas.
    float defaultMobileSensitivity = 50;
    // Multiplies mouse deltas (x 0.01): 100 gives the mouse's own pixels, the scale the
    // controllables' look sensitivities are tuned to.
    float defaultMouseSensitivityPC = 100;
    UpdateDeltaValue updateDeltaValueEvent;
    UpdateDeltaValueOnMovementController movementControllerUpdate;
    bool isFreeMouseMacroActive = false;
    engine::CursorLockMode previousCursorLockState = engine::CursorLockMode::Locked;
    bool previousCursorVisible = false;
    bool isGameUnfocused = false;
    float gyroSensitivity = 5;
    // The developer fly camera's template (asset address) and the camera made from it (F1,
    // developer builds only); a fly camera gone with its scene is made again on the next press.
    std::string flyCameraPrefab = "prefabs/player/FlyCamera";
    engine::Ref<engine::GameObject> currentFlyCamera;

    // The singleton's registry, or none when no instance exists (none is made for this).
    static ControllerInputManager* input();
    // Queues an update for the next applied batch (the singleton is made when missing); dropped
    // while the application quits.
    static void WriteInput(const InputUpdate& update);
    static void WriteInput(std::string_view inputName, const InputValue& value);
    // The queue (reused for the manager's life).
    std::span<const InputUpdate> inputUpdates() const { return {queue_.data(), queueCount_}; }

    // The "LookAround" delta plus, with the gyroscope on, its unbiased rate times gyroSensitivity.
    engine::Vector2 lookAroundDelta();
    // The global input component on the manager's object, found or added on first use.
    GlobalInputsComponent* globalInputs();

    // Listener of "UnselectGame": toggles between frozen and unfocused, and default and focused.
    void UnFocusGame(const InputEventData& data);
    // Desktop: frees the cursor and freezes the player, or restores both.
    void ToggleFreeMouseMacro();
    // F1 (developer builds; elsewhere nothing): without a fly camera, makes one from
    // flyCameraPrefab at the pose of the view in use and switches to it; with one, switches
    // back to the operator.
    void ToggleFlyCamera();
    // F2: hides the scene's gameplay HUD layer and the overlay's object when the layer is
    // shown, else shows both; nothing without a HUD manager or its layer.
    void ToggleGameplayHUD();
    // A player died (the client game modes call it for every death): the sprint lock ends
    // when the victim is the local player.
    static void PlayerDied(const std::string& victimId);
    // Reads "GRYOINPUTSENSITIVITY" (listener of GlobalTriggerLoadEvent).
    void LoadSensitivity();

    void SubscribeToInputs(InputControlComponent* input) override;
    void UnSubscribeFromInputs(InputControlComponent* input) override;

    void FixedUpdate() override;
    void OnEndOfFrame() override;
    void OnDestroy() override;
    // Ahead of the components that read the controls in their own physics steps.
    int executionOrder() const override { return -2000; }
    const char* typeName() const override { return "GlobalInputManager"; }

protected:
    void OnSingletonEnabled() override;
    void LoadingScene() override { keepSprinting = false; }
    void OnQuit() override { FreeCursor(); }

private:
    void ApplyBatch(std::span<const InputUpdate> updates);
    void ClearQueue() { queueCount_ = 0; }
    void FreeCursor();
    void SetPlayerFrozen(bool frozen);
    // The queue: slots are reused (their names keep their storage) and never given back.
    std::vector<InputUpdate> queue_;
    size_t queueCount_ = 0;
    engine::Ref<GlobalInputsComponent> globalInputs_;
};

// The types of the input library in the reflection registry (called by RegisterPlayerTypes).
void RegisterHudInputTypes();

}  // namespace quelmark

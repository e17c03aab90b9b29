#pragma once
// The controllable framework: what every view the local player steers or watches shares.
// `ControllerBase` holds the shared, input-independent part (registration, select and deselect
// with their fades and the HUD hand-shake, the toggle lists, switch buttons, camera and audio
// listener); `SimpleController<T>` adds the input component of type T. The registry that
// switches between them is `ControllerHandler` (controller_handler.hpp).

#include <map>
#include <type_traits>
#include <typeinfo>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/entity.hpp"
#include "core/services/controller_interfaces.hpp"
#include "core/services/hud_services.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/camera.hpp"
#include "engine/curve.hpp"
#include "engine/event.hpp"
#include "engine/gameobject.hpp"
#include "engine/input.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "net/protocol/stream_contract.hpp"
#include "platform/audio_components.hpp"
#include "player/hitable.hpp"

namespace quelmark::player {

class ControllerBase : public engine::Component, public virtual IController, public IInputListener {
public:
    ControllerBase();
    ~ControllerBase() override;

    // ---- fields
    // Cached listener of this view, found or created on first use.
    engine::Ref<platform::StudioListener> m_audioListener;
    // The entity on the same object (filled on creation when empty).
    engine::Ref<Entity> entity;
    // Backs spectatingObject.
    bool _spectatingObject = false;
    // Cached active camera.
    engine::Ref<engine::Camera> _camera;
    engine::Ref<Hitable> hitable;
    // Backs objectType in this base.
    StreamObjectType _objectType = StreamObjectType::NotBuildIn;
    std::vector<std::string> m_buttonToShowWhileSpectating;
    bool canBeControlledInSpectation = false;
    // Key-bound actions wired to the input component's buttons while its inputs are mounted.
    std::map<engine::KeyCode, engine::Delegate<>> actions;
    // Enabled / active only while the controllable is selected.
    std::vector<engine::Ref<engine::Component>> componentsToChange;
    std::vector<engine::Ref<engine::GameObject>> gameobjectsToChange;
    // "This is being invoked when we switch to this controller"
    engine::SerializableEvent<> controllerSelected;
    // "This is being invoked when we switch from this controller to another controller"
    engine::SerializableEvent<> controllerUnselected;
    // Raised with this controllable when it is enabled / disabled (none: not registered).
    std::shared_ptr<RegisterControllerEvent> registerController;
    std::shared_ptr<UnregisterControllerEvent> unregisterController;
    std::shared_ptr<EnableButtonEvent> enableButtonEvent;
    std::shared_ptr<HideButtonEvent> hideButtonEvent;
    // Screen fade to black on deselect / back from black on select.
    engine::AnimationCurve fadeInCurve;
    engine::AnimationCurve fadeOutCurve;
    // HUD buttons that switch to another controllable of the same kind.
    std::vector<std::string> switchButtonKeys;
    bool _disableMarker = false;
    // Backs isCurrentlyUsed in this base.
    bool _currentlyUsed = false;

    // ---- IController
    engine::Camera* activeCamera() override;
    platform::StudioListener* audioListener() override;
    engine::Transform* transformRef() const override;
    const std::vector<std::string>& buttonsToShowWhileSpectating() const override {
        return m_buttonToShowWhileSpectating;
    }
    bool disableMarker() const override { return _disableMarker; }
    void SetDisableMarker(bool value) override { _disableMarker = value; }
    engine::SerializableEvent<>& controllerSelectedEvent() override { return controllerSelected; }
    engine::SerializableEvent<>& controllerUnselectedEvent() override { return controllerUnselected; }

    // ---- virtual operations, in slot order
    bool isMine() const override { return true; }
    bool isSelectable() const override { return true; }
    bool canBeControlledWhileSpectating() const override { return canBeControlledInSpectation; }
    bool spectatingObject() const override { return _spectatingObject; }
    void SetSpectatingObject(bool value) override { _spectatingObject = value; }
    StreamObjectType objectType() const override { return _objectType; }
    bool isCurrentlyUsed() const override { return _currentlyUsed; }
    virtual void SetCurrentlyUsed(bool value) { _currentlyUsed = value; }
    // Editor validation: hitable, input and entity from the same object; the input disabled.
    virtual void OnValidate();
    void OnEnable() override;
    void Awake() override;
    engine::Routine Select(bool ignoreFade) override;
    // Listener of ControllerUICompletedEvent while selected (local controllables only).
    virtual void ControllerUICompleted(StreamObjectType type);
    // Shows the switch buttons when two or more controllables of this class qualify, else hides them.
    virtual void ValidateSwitchButtons();
    engine::Routine Deselect(bool ignoreFade) override;
    // Switches the controllable's own parts (the toggle lists) on or off.
    virtual void ToggleComponents(bool enable);
    void OnDisable() override;
    void OnDestroy() override;

    // ---- IInputListener: wires `actions`, then hands the input to the subclass.
    void SubscribeToInputs(InputControlComponent* input) override;
    void UnSubscribeFromInputs(InputControlComponent* input) override;

    // The input component (the typed field of SimpleController<T>).
    virtual InputControlComponent* inputComponent() const = 0;

    const char* typeName() const override { return "SimpleController"; }

protected:
    // The base select and deselect routines (subclasses run them inside their own).
    engine::Routine BaseSelect();
    engine::Routine BaseDeselect(bool ignoreFade);
    // The typed input hooks (SimpleController<T> casts and forwards).
    virtual void ListenToInputsBase(InputControlComponent* input) = 0;
    virtual void UnlistenFromInputsBase(InputControlComponent* input) = 0;

    // Global listeners (also the hand-shake step run once per select).
    void WaitForControllerUIToBeDone(StreamObjectType type);
    // Listeners of the registration events: the registry is brought up to date with the
    // change first (it may not have heard it yet), then the switch buttons are validated.
    void CallValidateSwitchButtonFromControllerEvents(IController* controller);
    void CallValidateSwitchButtonFromUnregisterEvent(IController* controller);

private:
    struct WiredAction {
        InputControlButton* button = nullptr;  // owned by wiredInput_
        engine::Delegate<> call;
    };
    engine::Ref<InputControlComponent> wiredInput_;
    std::vector<WiredAction> wiredActions_;
    void UnwireActions();
};

// The generic base of every controllable; T is its input component.
template <class T>
class SimpleController : public ControllerBase {
    static_assert(std::is_base_of_v<InputControlComponent, T>, "T must be an input component");

public:
    engine::Ref<T> input;

    InputControlComponent* inputComponent() const override { return input.get(); }
    void OnValidate() override {
        if (!input) input = GetComponent<T>();
        ControllerBase::OnValidate();
    }
    // An input component on the same object is taken when none is set (as the authoring
    // validation does).
    void Awake() override {
        if (!input) input = GetComponent<T>();
        ControllerBase::Awake();
    }

protected:
    // Subclasses bind their own controls here (input is none when it is not a T).
    virtual void ListenToInputs(T* /*input*/) {}
    virtual void UnlistenFromInputs(T* /*input*/) {}

    void ListenToInputsBase(InputControlComponent* in) final { ListenToInputs(dynamic_cast<T*>(in)); }
    void UnlistenFromInputsBase(InputControlComponent* in) final { UnlistenFromInputs(dynamic_cast<T*>(in)); }
};

}  // namespace quelmark::player

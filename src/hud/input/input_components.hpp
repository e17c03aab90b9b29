#pragma once
// The controllables' input components. Each copies the named controls it needs out of its input
// packages once (its first enabling), registers them by name in the input registry while it is
// enabled and tells its listeners (movement, weapons, controllers) to subscribe to them.
//
// A component's controls are its own members; a key name missing from its packages leaves that
// control unlisted (`GetInputControls` gives none in its place), so it is never registered and
// its consumers get nothing. The packages default to the kind's package under `assets/input/`.

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/object.hpp"
#include "hud/input/input_control.hpp"

namespace quelmark {

class InputControlComponent;

// What an input component subscribes while it is enabled.
class IInputListener {
public:
    virtual ~IInputListener() = default;
    virtual void SubscribeToInputs(InputControlComponent* input) = 0;
    virtual void UnSubscribeFromInputs(InputControlComponent* input) = 0;
};

class InputControlComponent : public engine::Component {
public:
    // The packages whose controls this component copies, in order (asset addresses).
    std::vector<engine::AssetReference> packages;
    // The listeners; when none is authored, every IInputListener component of the object.
    std::vector<IInputListener*> listeners;

    // The controls in registration order (none in place of a missing one); the base has none.
    virtual std::vector<InputControl*> GetInputControls();
    // Copies the package controls and picks the component's own (once per component).
    virtual std::vector<std::unique_ptr<InputControl>> LoadInputsFromPackages();
    void OnEnable() override;
    void OnDestroy() override;
    void OnDisable() override;

    // A new copy of every control of every package, packages in order.
    std::vector<std::unique_ptr<InputControl>> inputsFromPackages() const;
    void SendInputsToComponents();
    void ClearInputs();
    bool inputsMounted() const { return inputsMounted_; }
    void SetInputsMounted(bool value) { inputsMounted_ = value; }

    // The control of that name among GetInputControls, as T.
    template <class T>
    bool TryGetInput(std::string_view name, T*& out) {
        out = nullptr;
        for (InputControl* c : GetInputControls())
            if (c && c->inputName == name) return (out = dynamic_cast<T*>(c)) != nullptr;
        return false;
    }
    // The first button bound to the key among GetInputControls, as T.
    template <class T>
    bool TryGetInput(engine::KeyCode key, T*& out) {
        out = nullptr;
        if (key == engine::KeyCode::None) return false;
        for (InputControl* c : GetInputControls())
            if (auto* b = dynamic_cast<InputControlButton*>(c); b && b->keyCode == key)
                return (out = dynamic_cast<T*>(c)) != nullptr;
        return false;
    }
    // The first control of the list with that name, as T; none when no control has it.
    template <class T>
    static T* Get(std::span<const std::unique_ptr<InputControl>> controls, std::string_view name) {
        for (const auto& c : controls)
            if (c && c->inputName == name) return dynamic_cast<T*>(c.get());
        return nullptr;
    }

    const char* typeName() const override { return "InputControlComponent"; }

protected:
    // Subclasses: copies the package control of `name` into `member` and lists it; a missing
    // name (or one of another type, logged) leaves it unlisted.
    template <class T>
    void Pick(std::span<const std::unique_ptr<InputControl>> copies, std::string_view name, T& member) {
        if (PickInto(copies, name, member)) found_.push_back(&member);
    }
    template <class T>
    bool PickInto(std::span<const std::unique_ptr<InputControl>> copies, std::string_view name, T& member);
    // Lists the members in registration order (none where a member was not found).
    std::vector<InputControl*> Listed(std::initializer_list<InputControl*> members) const;
    // The default package when none is authored.
    void DefaultPackage(const char* address) {
        if (packages.empty()) packages.push_back({address});
    }

private:
    std::vector<IInputListener*> ListenersNow();
    bool inputsMounted_ = false;
    // The members found in the packages.
    std::vector<const InputControl*> found_;
};

template <class T>
bool InputControlComponent::PickInto(std::span<const std::unique_ptr<InputControl>> copies, std::string_view name,
                                     T& member) {
    for (const auto& c : copies) {
        if (!c || c->inputName != name) continue;
        if (auto* typed = dynamic_cast<T*>(c.get())) {
            member.CopyFrom(*typed);
            return true;
        }
        engine::Debug::LogErrorf("{}: the input \"{}\" is not of the type the component expects", typeName(), name);
        return false;
    }
    return false;
}

// The operator's controls.
class OperatorInputsComponent : public InputControlComponent {
public:
    static constexpr const char* kDefaultPackage = "input/Operator";
    OperatorInputsComponent() { DefaultPackage(kDefaultPackage); }

    InputControlAxis3D move;
    InputControlButton shoot;
    InputControlButton rightShoot;
    InputControlButton vault;
    InputControlButton crouch;
    InputControlButton switchWeapon;
    InputControlButton reload;
    InputControlButton grapple;
    InputControlButton run;
    InputControlButton prone;
    InputControlButton inspect;
    InputControlButton throwThrowable;
    InputControlButton fortify;
    InputControlButton melee;
    InputControlButton ads;
    InputControlAxis1D lean;
    InputControlButton pickup;
    InputControlButton defuse;
    InputControlButton revive;
    InputControlButton gadget;
    InputControlButton ability;
    InputControlButton switchToDrone;
    InputControlButton switchToCCTV;
    InputControlButton ping;
    InputControlButton auxillary;
    InputControlButton drop;

    std::vector<InputControl*> GetInputControls() override;
    std::vector<std::unique_ptr<InputControl>> LoadInputsFromPackages() override;
    const char* typeName() const override { return "OperatorInputsComponent"; }
};

// The drone's controls.
class DroneInputsComponent : public InputControlComponent {
public:
    static constexpr const char* kDefaultPackage = "input/Drone";
    DroneInputsComponent() { DefaultPackage(kDefaultPackage); }

    InputControlButton droneZoom;
    InputControlButton droneJump;
    InputControlButton droneScan;
    InputControlButton switchDroneToOperator;
    InputControlAxis3D droneMove;
    InputControlButton leftArrow;
    InputControlButton rightArrow;

    std::vector<InputControl*> GetInputControls() override;
    std::vector<std::unique_ptr<InputControl>> LoadInputsFromPackages() override;
    const char* typeName() const override { return "DroneInputsComponent"; }
};

// The security camera's controls.
class CCTVInputsComponent : public InputControlComponent {
public:
    static constexpr const char* kDefaultPackage = "input/CCTV";
    CCTVInputsComponent() { DefaultPackage(kDefaultPackage); }

    InputControlButton CCTVZoom;
    InputControlButton CCTVScan;
    InputControlButton switchCCTVToOperator;
    InputControlButton leftArrow;
    InputControlButton rightArrow;

    std::vector<InputControl*> GetInputControls() override;
    std::vector<std::unique_ptr<InputControl>> LoadInputsFromPackages() override;
    const char* typeName() const override { return "CCTVInputsComponent"; }
};

// The input singleton's controls (always enabled with it).
class GlobalInputsComponent : public InputControlComponent {
public:
    static constexpr const char* kDefaultPackage = "input/Global";
    GlobalInputsComponent() { DefaultPackage(kDefaultPackage); }

    InputControlMouseDelta lookAround;
    InputControlButton unselectGame;
    InputControlButton mouseRoam;

    std::vector<InputControl*> GetInputControls() override;
    std::vector<std::unique_ptr<InputControl>> LoadInputsFromPackages() override;
    const char* typeName() const override { return "GlobalInputsComponent"; }
};

}  // namespace quelmark

#pragma once
// The input packages (authored lists of controls, `assets/input/*.json`) and the one input
// registry, `ControllerInputManager`, owned by the input singleton.
//
// The registry holds references to controls that belong to the input components or to the code
// that made a custom control; removing one does not destroy it. Lookups are linear by exact,
// case-sensitive name; the control registered first keeps a name.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hud/input/input_control.hpp"

namespace quelmark {

enum class StreamObjectType : int32_t;

// An authored list of controls for one controllable kind. Never changed at run time:
// components work on copies.
class ControllerInputPackage {
public:
    // The controllable kind whose HUD layout lists these controls.
    StreamObjectType categtoryType{};
    std::vector<std::unique_ptr<InputControl>> controls;

    // Reads a package: {"categtoryType": "Operator", "controls": [{"type": "Button",
    // "inputName": "Shoot", "keyCode": "Mouse0"}, ...]}. A control of an unknown type, without a
    // name or with a name already in the package is logged once (with `source`) and skipped.
    // False (with one error) for a text that is not such an object.
    static bool Parse(std::string_view json, std::string_view source, ControllerInputPackage& out);
    // The package at an asset address ("input/Operator"), loaded once and shared; none (the
    // failure logged) when it cannot be read.
    static std::shared_ptr<const ControllerInputPackage> Load(const std::string& address);
};

class ControllerInputManager {
public:
    // The first registered control of that name, or none after a warning.
    InputControl* GetInput(std::string_view name) const;
    // The same as T; a control of another type gives none without a warning.
    template <class T>
    T* GetInput(std::string_view name) const {
        return dynamic_cast<T*>(GetInput(name));
    }
    // The registered list itself (live).
    const std::vector<InputControl*>& GetInputList() const { return inputs; }

    // Registers each control whose name is free (reset first); taken names are skipped silently.
    void InjectPackage(std::span<InputControl* const> controls);
    // Registers one control, or warns when its name is taken.
    void InjectPackage(InputControl* control);
    // Removes the registered control of each name (last to first).
    void RemovePackage(std::span<InputControl* const> controls);
    // Removes the registered control of that name, or warns when there is none.
    void RemovePackage(InputControl* control);

    // A control made in code: registered as InjectPackage does, and returned also when its
    // name was taken (it then stays unregistered).
    template <class T>
    T* CreateCustomInput(T* control) {
        InjectPackage(static_cast<InputControl*>(control));
        return control;
    }
    template <class T>
    void RemoveCustomInput(T* control) {
        RemovePackage(static_cast<InputControl*>(control));
    }

    // One batch: on phones every update goes to the control of its name in queue order (unknown
    // names are dropped), then the forced controls update; on desktop every control polls.
    // Nothing with an empty registry.
    void UpdateInput(std::span<const InputUpdate> updates);
    void ForceUpdate();
    void AddToForcedUpdatePackages(InputControl* control);
    void RemoveFromForcedUpdatePackages(InputControl* control);

    std::vector<InputControl*> inputs;
    std::vector<InputControl*> inputsForceUpdateEveryFrame;
};

}  // namespace quelmark

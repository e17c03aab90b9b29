/*
 * Mounts a component's controls: it copies them out of shared packages, registers them and has the
 * listeners subscribe. The first OnEnable loads the copies, and every enable registers what
 * GetInputControls lists; OnDisable unsubscribes and then unregisters, and OnDestroy takes out
 * what is still registered. Each derived component keeps two matching lists, the names it picks
 * from the copies and the members it reports. The registry holds plain pointers to those members,
 * so they must leave it before the component is gone.
 */
#include "hud/input/input_components.hpp"

#include <algorithm>

#include "hud/input/controller_input_manager.hpp"
#include "hud/input/global_input_manager.hpp"

namespace quelmark {

// ---- InputControlComponent

std::vector<InputControl*> InputControlComponent::GetInputControls() { return {}; }

// Each call makes fresh copies, because the loaded packages are shared and const. Empty references
// and packages that fail to load are skipped, so the result may be shorter than authored or empty;
// the order of packages and of their controls is kept.
std::vector<std::unique_ptr<InputControl>> InputControlComponent::inputsFromPackages() const {
    std::vector<std::unique_ptr<InputControl>> out;
    for (const engine::AssetReference& ref : packages) {
        if (ref.empty()) continue;
        std::shared_ptr<const ControllerInputPackage> package = ControllerInputPackage::Load(ref.address);
        if (!package) continue;
        for (const auto& c : package->controls)
            if (c) out.push_back(c->Copy());
    }
    return out;
}

std::vector<std::unique_ptr<InputControl>> InputControlComponent::LoadInputsFromPackages() {
    return inputsFromPackages();
}

// A member absent from found_ leaves a null in its place, so positions and size match the
// argument: of three members with only the second found, the result is null, the second, null.
// Users of the list have to expect nulls.
std::vector<InputControl*> InputControlComponent::Listed(std::initializer_list<InputControl*> members) const {
    std::vector<InputControl*> out;
    out.reserve(members.size());
    for (InputControl* m : members)
        out.push_back(std::find(found_.begin(), found_.end(), m) != found_.end() ? m : nullptr);
    return out;
}

// A filled listeners list replaces the search entirely. Otherwise the object's components are
// searched on every call, so listeners added since the last call are included.
std::vector<IInputListener*> InputControlComponent::ListenersNow() {
    if (!listeners.empty()) return listeners;
    std::vector<IInputListener*> out;
    for (engine::Component* c : GetComponents<engine::Component>())
        if (auto* l = dynamic_cast<IInputListener*>(c)) out.push_back(l);
    return out;
}

void InputControlComponent::SendInputsToComponents() {
    for (IInputListener* l : ListenersNow())
        if (l) l->SubscribeToInputs(this);
}

void InputControlComponent::ClearInputs() {
    // Before the first mount no listener has been subscribed, so there is nothing to undo.
    if (!inputsMounted_) return;
    for (IInputListener* l : ListenersNow())
        if (l) l->UnSubscribeFromInputs(this);
}

void InputControlComponent::OnEnable() {
    if (!inputsMounted_) {
        // Runs on the first enable only, and must come before GetInputControls, which lists a
        // member as null until it has been found. The returned copies are dropped here; the
        // derived versions have picked theirs by then.
        LoadInputsFromPackages();
        inputsMounted_ = true;
    }
    // The input singleton is found or made on first use.
    if (GlobalInputManager::instance())
        if (ControllerInputManager* registry = GlobalInputManager::input()) {
            const std::vector<InputControl*> controls = GetInputControls();
            registry->InjectPackage(controls);
        }
    SendInputsToComponents();
}

void InputControlComponent::OnDisable() {
    // Listeners let go first, while the controls are still registered, which is the reverse of
    // OnEnable.
    ClearInputs();
    if (ControllerInputManager* registry = GlobalInputManager::input()) {
        const std::vector<InputControl*> controls = GetInputControls();
        registry->RemovePackage(controls);
    }
}

void InputControlComponent::OnDestroy() {
    // A component destroyed while enabled was disabled first; once more is harmless.
    if (ControllerInputManager* registry = GlobalInputManager::input()) {
        const std::vector<InputControl*> controls = GetInputControls();
        for (InputControl* c : controls) {
            if (!c) continue;
            const auto& list = registry->GetInputList();
            // The check compares addresses, whereas RemovePackage works by name. The drone and
            // CCTV components both pick a control called "Scan"; without the check, destroying one
            // could unregister the other's control, or warn when the name is already gone.
            if (std::find(list.begin(), list.end(), c) != list.end()) registry->RemovePackage(c);
        }
    }
}

// ---- the controllables' components

std::vector<InputControl*> OperatorInputsComponent::GetInputControls() {
    // A member has to appear here as well as in LoadInputsFromPackages: picked but not listed, it
    // would never reach the registry.
    return Listed({&move,   &shoot,          &vault, &crouch,  &switchWeapon, &reload,        &grapple,
                   &run,    &prone,          &inspect, &throwThrowable, &fortify, &melee,     &ads,
                   &lean,   &pickup,         &defuse, &gadget,  &ability,      &switchToDrone, &switchToCCTV,
                   &revive, &ping,           &auxillary, &drop, &rightShoot});
}

// The strings are the names authored in the packages and may differ from the member: "Throw" fills
// throwThrowable. Matching goes by these strings, so renaming a control in a package means
// changing it here too.
std::vector<std::unique_ptr<InputControl>> OperatorInputsComponent::LoadInputsFromPackages() {
    std::vector<std::unique_ptr<InputControl>> copies = inputsFromPackages();
    Pick(copies, "Move", move);
    Pick(copies, "Shoot", shoot);
    Pick(copies, "Vault", vault);
    Pick(copies, "Crouch", crouch);
    Pick(copies, "SwitchWeapon", switchWeapon);
    Pick(copies, "Reload", reload);
    Pick(copies, "Grapple", grapple);
    Pick(copies, "Run", run);
    Pick(copies, "Prone", prone);
    Pick(copies, "Inspect", inspect);
    Pick(copies, "Throw", throwThrowable);
    Pick(copies, "Fortify", fortify);
    Pick(copies, "Melee", melee);
    Pick(copies, "Ads", ads);
    Pick(copies, "Lean", lean);
    Pick(copies, "Pickup", pickup);
    Pick(copies, "Defuse", defuse);
    Pick(copies, "Revive", revive);
    Pick(copies, "Gadget", gadget);
    Pick(copies, "Ability", ability);
    Pick(copies, "SwitchToDrone", switchToDrone);
    Pick(copies, "SwitchToCCTV", switchToCCTV);
    Pick(copies, "Ping", ping);
    Pick(copies, "Auxillary", auxillary);
    Pick(copies, "Drop", drop);
    Pick(copies, "RightShoot", rightShoot);
    return copies;
}

std::vector<InputControl*> DroneInputsComponent::GetInputControls() {
    return Listed({&droneZoom, &droneJump, &droneScan, &switchDroneToOperator, &droneMove, &leftArrow, &rightArrow});
}

std::vector<std::unique_ptr<InputControl>> DroneInputsComponent::LoadInputsFromPackages() {
    std::vector<std::unique_ptr<InputControl>> copies = inputsFromPackages();
    Pick(copies, "DroneZoom", droneZoom);
    Pick(copies, "DroneJump", droneJump);
    // Unlike the arrows, which carry a Drone prefix, this name is shared with the CCTV component.
    // If both are enabled together, the one registered first keeps it.
    Pick(copies, "Scan", droneScan);
    Pick(copies, "SwitchDroneToOperator", switchDroneToOperator);
    Pick(copies, "DroneMove", droneMove);
    Pick(copies, "DroneLeftArrow", leftArrow);
    Pick(copies, "DroneRightArrow", rightArrow);
    return copies;
}

std::vector<InputControl*> CCTVInputsComponent::GetInputControls() {
    return Listed({&CCTVZoom, &CCTVScan, &switchCCTVToOperator, &leftArrow, &rightArrow});
}

std::vector<std::unique_ptr<InputControl>> CCTVInputsComponent::LoadInputsFromPackages() {
    std::vector<std::unique_ptr<InputControl>> copies = inputsFromPackages();
    Pick(copies, "CCTVZoom", CCTVZoom);
    Pick(copies, "Scan", CCTVScan);
    Pick(copies, "SwitchCCTVToOperator", switchCCTVToOperator);
    Pick(copies, "LeftArrow", leftArrow);
    Pick(copies, "RightArrow", rightArrow);
    return copies;
}

std::vector<InputControl*> GlobalInputsComponent::GetInputControls() {
    return Listed({&lookAround, &unselectGame, &mouseRoam});
}

// GlobalInputManager reads lookAround and unselectGame from this component directly as members,
// without going through the registry by name.
std::vector<std::unique_ptr<InputControl>> GlobalInputsComponent::LoadInputsFromPackages() {
    std::vector<std::unique_ptr<InputControl>> copies = inputsFromPackages();
    Pick(copies, "LookAround", lookAround);
    Pick(copies, "UnselectGame", unselectGame);
    Pick(copies, "MouseRoam", mouseRoam);
    return copies;
}

}  // namespace quelmark

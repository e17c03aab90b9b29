/*
 * Hands the drone's input controls to AddControl at construction and registers the component type.
 */
#include "core/services/drone_services.hpp"

#include <initializer_list>

#include "engine/reflect.hpp"

namespace quelmark {

DroneInputsComponent::DroneInputsComponent() {
    // The list holds pointers so that AddControl receives the member controls themselves, not
    // copies.
    for (InputControl* c : std::initializer_list<InputControl*>{&droneZoom, &droneJump, &droneScan,
                                                                &switchDroneToOperator, &leftArrow, &rightArrow,
                                                                &droneMove})
        AddControl(*c);
}

}  // namespace quelmark

using QmDroneInputsComponent = quelmark::DroneInputsComponent;
// The macro's argument is pasted into a function name, hence the unqualified alias.
QM_REFLECT(QmDroneInputsComponent) {
    engine::reflect::Type<quelmark::DroneInputsComponent>("DroneInputsComponent").Base<engine::Component>();
}

void quelmark::RegisterDroneServiceTypes() {
    QmReflect_QmDroneInputsComponent();
}

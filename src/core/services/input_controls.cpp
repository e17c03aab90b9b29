#include "core/services/input_controls.hpp"

#include "engine/reflect.hpp"

namespace quelmark {

void FixedOnScreenButton::ChangeButtonColor(bool active) {
    if (!canChangeColor) return;
    engine::Color c = active ? activeColor : neutralColor;
    c.a = transparency;
    currentColor = c;
    colorChanges.push_back(active);
}

}  // namespace quelmark

using QmFixedOnScreenButton = quelmark::FixedOnScreenButton;
QM_REFLECT(QmFixedOnScreenButton) {
    using B = quelmark::FixedOnScreenButton;
    engine::reflect::Type<B>("FixedOnScreenButton")
        .Base<engine::Component>()
        .Field("canChangeColor", &B::canChangeColor)
        .Field("activeColor", &B::activeColor)
        .Field("neutralColor", &B::neutralColor)
        .Field("transparency", &B::transparency);
}

void quelmark::RegisterInputControlTypes() { QmReflect_QmFixedOnScreenButton(); }

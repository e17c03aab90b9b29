/*
 * Records a button's colour requests; the layout's transparency replaces the alpha of whichever
 * colour is picked.
 */
#include "core/services/input_controls.hpp"

namespace quelmark {

void FixedOnScreenButton::ChangeButtonColor(bool active) {
    if (!canChangeColor) return;
    engine::Color c = active ? activeColor : neutralColor;
    c.a = transparency;
    currentColor = c;
    colorChanges.push_back(active);
}

}  // namespace quelmark

#pragma once
// One touch control the tutorial script manages, by input name: the control found in the
// input manager, the highlight markers made for its buttons, and whether it is shown.

#include <vector>

#include "core/entity.hpp"
#include "hud/input/input_controls.hpp"
#include "engine/object.hpp"

namespace quelmark::match {

struct ModifiableInput {
    // The control of that name, found at run time among the input manager's controls (owned
    // by the controllable's input component; found again when the controls are rebuilt).
    InputControl* inputObject = nullptr;
    // The highlight markers made for the control's buttons (none at first).
    std::vector<engine::Ref<Entity>> buttonHighlighter;
    // A disabled control's buttons are hidden.
    bool enabled = false;
    bool allowHighlight = false;
};

}  // namespace quelmark::match

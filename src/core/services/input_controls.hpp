#pragma once
// What the named input controls and the layers below the touch HUD ask of an on-screen button:
// recolour, reset and toggle it. The touch HUD's buttons (hud/touch) override these; the base
// only records the calls (controls bound in tests without a HUD). The registry's
// "FixedOnScreenButton" is the touch HUD's.

#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

namespace quelmark {

class FixedOnScreenButton : public engine::Component {
public:
    bool canChangeColor = true;
    engine::Color activeColor{1, 1, 1, 1};
    engine::Color neutralColor{0.5f, 0.5f, 0.5f, 1};
    // The layout's transparency, applied as the colour's alpha.
    float transparency = 1;
    bool toggleMode = false;
    engine::Color currentColor{0.5f, 0.5f, 0.5f, 1};
    // Every ChangeButtonColor call while the button may change colour, in order.
    std::vector<bool> colorChanges;
    // Every ResetButton call (its invokeUpdate argument), in order.
    std::vector<bool> resets;

    // Applies the active or the neutral colour with the layout's transparency.
    virtual void ChangeButtonColor(bool active);
    // Back to neutral; with invokeUpdate the button's control hears a release.
    virtual void ResetButton(bool invokeUpdate) { resets.push_back(invokeUpdate); }
    // Toggle behaviour (a tap presses, the next tap releases) or hold behaviour.
    virtual void Toggle(bool toggle) { toggleMode = toggle; }
    const char* typeName() const override { return "FixedOnScreenButton"; }
};

}  // namespace quelmark

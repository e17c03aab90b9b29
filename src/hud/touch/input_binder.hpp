#pragma once
// Binders between a held item and the on-screen button of its input: set up when the item is
// set up for the local player and again whenever the HUD has built a category's controls;
// the counter binder shows the item's count on the button.

#include <string>

#include "engine/ui.hpp"
#include "hud/touch/on_screen_button.hpp"

namespace quelmark::gadgets {
class NopGadget;
}

namespace quelmark::touch {

class InputBinder : public engine::Component {
public:
    engine::Ref<FixedOnScreenButton> button;
    std::string buttonName;
    engine::SerializableEvent<> bindingButtonSetupEvent;

    const std::string& GetButtonName() const { return buttonName; }
    virtual void Initialize();
    virtual void ControllerUIComplete(StreamObjectType category);
    // Only with the input singleton: the live button of the control named buttonName; a name
    // no control has leaves the binding as it was.
    virtual void SetupButton();
    virtual void Dispose();
    void OnDestroy() override;
    const char* typeName() const override { return "InputBinder"; }

private:
    void OnUIComplete(StreamObjectType category) { ControllerUIComplete(category); }
};

class InputBinderForCounterButton : public InputBinder {
public:
    // The count holder is shown exactly when amount is not 0; the text is amount rounded to the
    // nearest whole number (halves to even).
    virtual void SetCounter(float amount);
    const char* typeName() const override { return "InputBinderForCounterButton"; }
};

// The hologram gadget's binder: its button shows no count, and the hologram's time (whole
// seconds) as a cooldown when the gadget starts one.
class InputBinderForNopsGadget : public InputBinderForCounterButton {
public:
    engine::Ref<gadgets::NopGadget> nopGadget;
    void ControllerUIComplete(StreamObjectType category) override;
    void OnAuxillaryCooldown();
    const char* typeName() const override { return "InputBinderForNopsGadget"; }
};

}  // namespace quelmark::touch

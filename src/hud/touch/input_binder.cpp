#include "hud/touch/input_binder.hpp"

#include <string>

#include "engine/math.hpp"
#include "gadgets/placement/aimed_deployers.hpp"
#include "hud/input/controller_input_manager.hpp"
#include "hud/input/global_input_manager.hpp"

namespace quelmark::touch {

void InputBinder::Initialize() {
    ControllerUICompletedEvent::AddGlobalListener(ControllerUICompletedEvent::Listener::Bind<&InputBinder::OnUIComplete>(this));
    SetupButton();
}

void InputBinder::ControllerUIComplete(StreamObjectType) { SetupButton(); }

void InputBinder::SetupButton() {
    ControllerInputManager* reg = GlobalInputManager::input();
    if (!reg) return;
    if (InputControl* control = reg->GetInput(buttonName)) {
        quelmark::FixedOnScreenButton* ref = nullptr;
        button = control->TryGetButtonRef(ref) ? dynamic_cast<FixedOnScreenButton*>(ref) : nullptr;
    }
    bindingButtonSetupEvent.Invoke();
}

void InputBinder::Dispose() {
    button = nullptr;
    ControllerUICompletedEvent::RemoveGlobalListener(ControllerUICompletedEvent::Listener::Bind<&InputBinder::OnUIComplete>(this));
}

void InputBinder::OnDestroy() {
    ControllerUICompletedEvent::RemoveGlobalListener(ControllerUICompletedEvent::Listener::Bind<&InputBinder::OnUIComplete>(this));
}

void InputBinderForCounterButton::SetCounter(float amount) {
    if (!button || !button->itemCountText) return;
    if (button->itemCountHolder) button->itemCountHolder->SetActive(amount != 0);
    button->itemCountText->SetText(std::to_string(engine::Mathf::RoundToInt(amount)));
}

void InputBinderForNopsGadget::ControllerUIComplete(StreamObjectType) {
    SetupButton();
    if (button && button->itemCountHolder) button->itemCountHolder->SetActive(false);
}

void InputBinderForNopsGadget::OnAuxillaryCooldown() {
    if (button && nopGadget) button->ChangeButtonState(ButtonGlobalState::Cooldown, float(nopGadget->hologramTimer));
}

}  // namespace quelmark::touch

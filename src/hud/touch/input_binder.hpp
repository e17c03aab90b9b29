#pragma once
// Binders between a held item and the on-screen button of its input: set up when the item is
// set up for the local player and again whenever the HUD has built a category's controls;
// the counter binder shows the item's count on the button, the detonator binder offers the
// detonation while a charge of the item is placed. Also the fortify button's count of the
// current zone's kind and the HUD crosshair the guns switch.

#include <map>
#include <memory>
#include <string>

#include "core/services/effects_fx_services.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/held_item_fx_services.hpp"
#include "engine/ui.hpp"
#include "hud/touch/on_screen_button.hpp"
#include "weapons/useable.hpp"

namespace quelmark::gadgets {
class NopGadget;
class FortificationZone;
}  // namespace quelmark::gadgets

namespace quelmark::weapons {
class WeaponController;
}

namespace quelmark::touch {

class InputBinder : public quelmark::InputBinder {
public:
    engine::Ref<FixedOnScreenButton> button;
    std::string buttonName;
    // The held item on the same object (taken from it when unset at Initialize).
    engine::Ref<Useable> useable;
    engine::SerializableEvent<> bindingButtonSetupEvent;

    const std::string& GetButtonName() const { return buttonName; }
    void Initialize() override;
    virtual void ControllerUIComplete(StreamObjectType category);
    // Only with the input singleton: the live button of the control named buttonName; a name
    // no control has leaves the binding as it was.
    virtual void SetupButton();
    void Dispose() override;
    void OnDestroy() override;
    const char* typeName() const override { return "InputBinder"; }

private:
    void OnUIComplete(StreamObjectType category) { ControllerUIComplete(category); }
};

// Shows its item's count on its button: while set up it follows the item's own count changes
// (a gun's ammunition update, a gadget's charges) and shows the count at once.
class InputBinderForCounterButton : public InputBinder {
public:
    // The count holder is shown exactly when amount is not 0; the text is amount rounded to the
    // nearest whole number (halves to even).
    virtual void SetCounter(float amount);
    void Initialize() override;
    // Binds the button again and, while following the item, shows its count on it.
    void SetupButton() override;
    void Dispose() override;
    void OnDestroy() override;
    const char* typeName() const override { return "InputBinderForCounterButton"; }

protected:
    // Whether the button follows the item's count (the hologram gadget's shows none).
    virtual bool FollowsItemCount() const { return true; }

private:
    engine::Ref<Useable> heard_;
    void StopFollowing();
    void OnGunAmmo(Weapon* gun);
    void OnCharges(float total) { SetCounter(total); }
};

// The binder of a placed-charge gadget or ability: while a charge of the item is placed its
// button shows detonatorIcon and no count, otherwise the item's icon and its remaining count
// (worked out again on each of the item's count changes).
class InputBinderForDetonator : public InputBinderForCounterButton {
public:
    std::shared_ptr<engine::Sprite> detonatorIcon;
    // In templates: detonatorIcon's texture (used when it is unset).
    engine::AssetReference detonatorIconTexture;
    // The item is the operator's ability (its placed objects are listed apart).
    bool isAbility = false;

    void Initialize() override;
    void Dispose() override;
    // The amount is not used: the icon and count are worked out again.
    void SetCounter(float amount) override;
    void ChangeButtonIcon();
    void OnDestroy() override;
    const char* typeName() const override { return "InputBinderForDetonator"; }

private:
    void OnHide() { ChangeButtonIcon(); }
};

// The hologram gadget's binder: its button shows no count, and the hologram's time (whole
// seconds) as a cooldown when the gadget starts one.
class InputBinderForNopsGadget : public InputBinderForCounterButton {
public:
    engine::Ref<gadgets::NopGadget> nopGadget;
    void ControllerUIComplete(StreamObjectType category) override;
    void OnAuxillaryCooldown();
    const char* typeName() const override { return "InputBinderForNopsGadget"; }

protected:
    bool FollowsItemCount() const override { return false; }
};

// The fortify button's count of fortifications of the kind of the zone whose pop-up was shown
// last: hidden for a kind without a limit (negative), "0" for a kind the mode does not list.
class FortificationPopupBinder : public quelmark::FortificationPopupBinder {
public:
    engine::Ref<FixedOnScreenButton> _fortificationButton;
    engine::Ref<gadgets::FortificationZone> currentFortificationZone;
    std::string fortificationInputName = "Fortify";

    // The cached button while it lives, else the live button of fortificationInputName's
    // control (cached); none without one.
    FixedOnScreenButton* fortificationButton();
    // The game mode's pop-up listener: a shown fortification pop-up of a zone.
    void UpdateFortificationAmount(ShowPopupOnTrigger* trigger, PopupType type, bool state);
    // Shows or hides the count text's holder.
    void ToggleFortificationTextInfo(bool state);
    // The count of the cached zone's kind again (nothing is shown or hidden).
    void UpdateFortificationCount() override;

    void Start() override;
    void OnDestroy() override;
    const char* typeName() const override { return "FortificationPopupBinder"; }

protected:
    // The counts of fortifications left per kind: the game mode's (none outside a match).
    virtual const std::map<Fortifications, int32_t>* FortificationsLeft() const;

private:
    bool listening_ = false;
    void OnPopup(ShowPopupOnTrigger* trigger, PopupType type, bool state) { UpdateFortificationAmount(trigger, type, state); }
    void WriteCount(int count);
};

// The HUD crosshair: shown and hidden by the guns as aiming changes.
class CrosshairLogic : public quelmark::CrosshairLogic {
public:
    engine::Ref<engine::GameObject> crosshairGO;
    const char* typeName() const override { return "CrosshairLogic"; }

protected:
    void SetCrosshairVisible(bool visible) override {
        if (crosshairGO) crosshairGO->SetActive(visible);
    }
};

// The fire button's and the gadget button's counter binders of the local player's held items:
// each gun gets one on "Shoot", each gadget with charges one on "Gadget" (fortification items
// count on the fortify button instead). An item that has a binder keeps it (pooled items bring
// theirs back). Run when the local player's item holder has set its items up.
void BindHeldItemCounters(weapons::WeaponController* holder);
// The counter binder of one held item, set up (none when the item has a binder or no count).
InputBinderForCounterButton* BindItemCounter(Useable& item);

// The touch controls, binders and the crosshair in the reflection registry (their templates
// name them); also makes the local player's held items bind their counts.
void RegisterTouchControlTypes();

}  // namespace quelmark::touch

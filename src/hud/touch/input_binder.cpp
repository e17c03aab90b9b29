/*
 * Ties held items and fortification zones to the on-screen buttons that show their counts, icons
 * and cooldowns. A binder finds its button by input name through the global input manager, and
 * looks it up again when the controller UI reports completion, because the controls can be built
 * after the binder. Counter binders then listen to the ammo or charge event of one item and write
 * the number on that button; the detonator variant also swaps the icon while a matching gadget is
 * placed. Fortification counts take another path: a popup event names the zone, and the number
 * comes from the game mode's table. Listeners are global or sit on other objects, so teardown has
 * to remove what setup added.
 */
#include "hud/touch/input_binder.hpp"

#include <optional>
#include <string>

#include "backend/item_model.hpp"
#include "core/core_events.hpp"
#include "core/helpers.hpp"
#include "engine/assets.hpp"
#include "engine/math.hpp"
#include "engine/transform.hpp"
#include "gadgets/fortification/fortification_zone.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/placement/aimed_deployers.hpp"
#include "hud/input/controller_input_manager.hpp"
#include "hud/input/global_input_manager.hpp"
#include "match/game_mode.hpp"
#include "match/game_mode_events.hpp"
#include "net/replication/modifiers.hpp"
#include "player/player_entity.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/useable.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::touch {

// A useable assigned beforehand is kept; otherwise the one on the same object is taken. The button
// is looked up at once as well as on the event, since the controls may already exist and no
// further completion would then come.
void InputBinder::Initialize() {
    if (!useable) useable = GetComponent<Useable>();
    ControllerUICompletedEvent::AddGlobalListener(ControllerUICompletedEvent::Listener::Bind<&InputBinder::OnUIComplete>(this));
    SetupButton();
}

void InputBinder::ControllerUIComplete(StreamObjectType) { SetupButton(); }

// Without an input manager nothing happens and the setup event stays silent. With one, the event
// fires even when no control has this name, and the button then keeps its earlier value, so
// listeners must still check it for null.
void InputBinder::SetupButton() {
    ControllerInputManager* reg = GlobalInputManager::input();
    if (!reg) return;
    if (InputControl* control = reg->GetInput(buttonName)) {
        quelmark::FixedOnScreenButton* ref = nullptr;
        // The control hands out the base button type; one that is not this namespace's button
        // becomes null, which the other methods treat as no button.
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

// The count is rounded to a whole number, and exactly zero hides the holder: 2 shows "2", while 0
// hides the holder and still sets the text to "0".
void InputBinderForCounterButton::SetCounter(float amount) {
    if (!button || !button->itemCountText) return;
    if (button->itemCountHolder) button->itemCountHolder->SetActive(amount != 0);
    button->itemCountText->SetText(std::to_string(engine::Mathf::RoundToInt(amount)));
}

namespace {

// A gadget's charge-count event (raised with the new total for the local player's gadget).
engine::SerializableEvent<float>* ChargesEvent(Useable* item) {
    // Each GadgetOf instantiation is a separate type with its own onAmmoChanged, so they have to
    // be tried one by one. A gadget built on another base yields null here and gets no live count
    // until it has its own line.
    if (auto* g = dynamic_cast<gadgets::GadgetOf<quelmark::Gadget>*>(item)) return &g->onAmmoChanged;
    if (auto* g = dynamic_cast<gadgets::GadgetOf<quelmark::ThrowableGadget>*>(item)) return &g->onAmmoChanged;
    if (auto* g = dynamic_cast<gadgets::GadgetOf<quelmark::EmpUtilities>*>(item)) return &g->onAmmoChanged;
    if (auto* g = dynamic_cast<gadgets::GadgetOf<quelmark::UtilityUseable>*>(item)) return &g->onAmmoChanged;
    if (auto* g = dynamic_cast<gadgets::GadgetOf<quelmark::FortificationUseable>*>(item)) return &g->onAmmoChanged;
    if (auto* g = dynamic_cast<gadgets::GadgetOf<quelmark::GrappleGadget>*>(item)) return &g->onAmmoChanged;
    return nullptr;
}

}  // namespace

// The base call comes first so that the button is known before the first count is written.
// StopFollowing then drops the item followed earlier, so a repeated call does not leave two
// subscriptions behind.
void InputBinderForCounterButton::Initialize() {
    InputBinder::Initialize();
    if (!FollowsItemCount()) return;
    StopFollowing();
    Useable* item = useable.get();
    if (!item) return;
    heard_ = item;
    if (auto* gun = dynamic_cast<Weapon*>(item))
        gun->changedWeaponAmmoStats.AddListener(engine::Delegate<Weapon*>::Bind<&InputBinderForCounterButton::OnGunAmmo>(this));
    else if (auto* charges = ChargesEvent(item))
        charges->AddListener(engine::Delegate<float>::Bind<&InputBinderForCounterButton::OnCharges>(this));
    // The events only report changes, so the starting count has to be written here.
    SetCounter(item->currentAmmo());
}

// A newly found button does not carry the count yet, so it is written again from the followed
// item. Before Initialize has chosen an item, only the button lookup happens.
void InputBinderForCounterButton::SetupButton() {
    InputBinder::SetupButton();
    if (Useable* item = heard_.get()) SetCounter(item->currentAmmo());
}

void InputBinderForCounterButton::OnGunAmmo(Weapon* gun) {
    if (gun) SetCounter(gun->currentAmmo());
}

// Works from heard_, the item actually subscribed to, because useable can be reassigned in
// between. If that item is gone there is nothing to unsubscribe from.
void InputBinderForCounterButton::StopFollowing() {
    if (Useable* item = heard_.get()) {
        if (auto* gun = dynamic_cast<Weapon*>(item))
            gun->changedWeaponAmmoStats.RemoveListener(engine::Delegate<Weapon*>::Bind<&InputBinderForCounterButton::OnGunAmmo>(this));
        if (auto* charges = ChargesEvent(item))
            charges->RemoveListener(engine::Delegate<float>::Bind<&InputBinderForCounterButton::OnCharges>(this));
    }
    heard_ = nullptr;
}

void InputBinderForCounterButton::Dispose() {
    StopFollowing();
    InputBinder::Dispose();
}

void InputBinderForCounterButton::OnDestroy() {
    StopFollowing();
    InputBinder::OnDestroy();
}

// Returns null when the item already has a binder or has nothing to count, so repeated calls add
// no second one. A weapon with a clip of 30 binds to "Shoot", one with a clip of 0 to nothing, and
// a gadget with a charge event to "Gadget".
InputBinderForCounterButton* BindItemCounter(Useable& item) {
    if (item.GetComponent<quelmark::InputBinder>()) return nullptr;
    const char* input = nullptr;
    if (dynamic_cast<Weapon*>(&item)) {
        if (item.maxAmmoInClip() > 0) input = "Shoot";
    } else if (!dynamic_cast<quelmark::FortificationUseable*>(&item) && ChargesEvent(&item)) {
        // Fortification items count on the fortify button (the zone's kind), not here.
        input = "Gadget";
    }
    if (!input) return nullptr;
    auto* binder = item.gameObject().AddComponent<InputBinderForCounterButton>();
    // Name and item must be set before Initialize, which looks the button up by that name and
    // subscribes to that item.
    binder->buttonName = input;
    binder->useable = &item;
    item.inputBinders.emplace_back(binder);
    binder->Initialize();
    return binder;
}

void BindHeldItemCounters(weapons::WeaponController* holder) {
    if (!holder) return;
    player::PlayerEntity* owner = holder->playerEntity();
    // Only the local human player's items are bound; others would write their counts onto the same
    // buttons.
    if (!owner || !owner->isMine() || owner->isAI) return;
    for (const engine::Ref<Useable>& ref : holder->allUseables)
        if (Useable* item = ref.get()) BindItemCounter(*item);
}

// ---------------------------------------------------------------- detonator

void InputBinderForDetonator::Initialize() {
    // Loaded ahead of ChangeButtonIcon, which assigns this sprite when a gadget is already placed.
    if (!detonatorIcon && !detonatorIconTexture.empty()) detonatorIcon = TextureSprite(detonatorIconTexture);
    InputBinderForCounterButton::Initialize();
    ChangeButtonIcon();
    HideDetonator::AddGlobalListener(HideDetonator::Listener::Bind<&InputBinderForDetonator::OnHide>(this));
}

void InputBinderForDetonator::Dispose() {
    InputBinderForCounterButton::Dispose();
    HideDetonator::RemoveGlobalListener(HideDetonator::Listener::Bind<&InputBinderForDetonator::OnHide>(this));
}

void InputBinderForDetonator::OnDestroy() {
    InputBinderForCounterButton::OnDestroy();
    HideDetonator::RemoveGlobalListener(HideDetonator::Listener::Bind<&InputBinderForDetonator::OnHide>(this));
}

// The passed amount is ignored: a count change can mean a gadget was placed, so icon and count are
// both worked out again from the item.
void InputBinderForDetonator::SetCounter(float) { ChangeButtonIcon(); }

void InputBinderForDetonator::ChangeButtonIcon() {
    Useable* item = useable.get();
    if (!item) return;
    auto entry = std::dynamic_pointer_cast<backend::WeaponObject>(item->identityType);
    if (!entry) return;
    FixedOnScreenButton* target = button.get();
    if (player::PlayerEntity* owner = item->playerEntity.get()) {
        if (weapons::WeaponController* holder = owner->weaponController.get()) {
            // Abilities and ordinary gadgets are tracked in separate lists, so isAbility decides
            // where a placed one is found.
            const auto& placed = isAbility ? holder->placedUseableAbilityGadgets : holder->placedUseableGadgets;
            for (const auto& p : placed) {
                const Placeable* object = p.get();
                IdentityPtr id = object ? object->PlacingGadgetId() : nullptr;
                // Compares identity IDs, not objects, so any placed gadget of the same kind
                // counts. Empty references and objects without an identity are passed over.
                if (!id || id->addressableHashTableID != entry->addressableHashTableID) continue;
                if (target && target->itemCountHolder) target->itemCountHolder->SetActive(false);
                if (target) Modifiers::ResizeImageAndAssignSprite(target->buttonIcon.get(), detonatorIcon);
                // Leaves before the count is written; otherwise a non-zero count would show the
                // holder again over the detonator icon.
                return;
            }
        }
    }
    if (target) {
        const engine::AssetReference& icon = entry->itemIcon();
        // Only addresses the asset list knows are loaded (an unknown one would log each time).
        if (!icon.empty() && !engine::Assets::PathOf(icon.address).empty())
            Modifiers::ResizeImageAndAssignSprite(target->buttonIcon.get(), engine::LoadAssetNow<engine::Sprite>(icon.address));
    }
    // The qualified name matters: a plain SetCounter would call this method again without end. It
    // also brings back the holder hidden during the detonator state, if charges remain.
    InputBinderForCounterButton::SetCounter(item->currentAmmo());
}

// ---------------------------------------------------------------- hologram gadget

void InputBinderForNopsGadget::ControllerUIComplete(StreamObjectType) {
    SetupButton();
    // Done after SetupButton, since that may have switched to a different button whose holder is
    // still showing.
    if (button && button->itemCountHolder) button->itemCountHolder->SetActive(false);
}

void InputBinderForNopsGadget::OnAuxillaryCooldown() {
    if (button && nopGadget) button->ChangeButtonState(ButtonGlobalState::Cooldown, float(nopGadget->hologramTimer));
}

// ---------------------------------------------------------------- fortification count

FixedOnScreenButton* FortificationPopupBinder::fortificationButton() {
    // The found button is cached. Once the reference is empty, each call searches again, so a
    // button created later is still picked up.
    if (_fortificationButton) return _fortificationButton.get();
    _fortificationButton = nullptr;
    if (ControllerInputManager* reg = GlobalInputManager::input()) {
        if (InputControl* control = reg->GetInput(fortificationInputName)) {
            quelmark::FixedOnScreenButton* ref = nullptr;
            if (control->TryGetButtonRef(ref)) _fortificationButton = dynamic_cast<FixedOnScreenButton*>(ref);
        }
    }
    return _fortificationButton.get();
}

void FortificationPopupBinder::Start() {
    // Start may run more than once; the flag keeps the popup listener from being added twice.
    if (listening_) return;
    listening_ = true;
    match::ShowDynamicPopupEvent::AddGlobalListener(match::ShowDynamicPopupEvent::Listener::Bind<&FortificationPopupBinder::OnPopup>(this));
}

void FortificationPopupBinder::OnDestroy() {
    match::ShowDynamicPopupEvent::RemoveGlobalListener(match::ShowDynamicPopupEvent::Listener::Bind<&FortificationPopupBinder::OnPopup>(this));
    listening_ = false;
}

void FortificationPopupBinder::ToggleFortificationTextInfo(bool state) {
    FixedOnScreenButton* b = fortificationButton();
    if (!b || !b->itemCountText) return;
    // Switches the text's parent, so whatever else sits under it disappears too, and only when the
    // state really differs.
    engine::Transform* parent = b->itemCountText->transform().parent();
    if (parent && parent->gameObject().activeSelf() != state) parent->gameObject().SetActive(state);
}

void FortificationPopupBinder::WriteCount(int count) {
    FixedOnScreenButton* b = fortificationButton();
    if (b && b->itemCountText) b->itemCountText->SetText(std::to_string(count));
}

void FortificationPopupBinder::UpdateFortificationAmount(ShowPopupOnTrigger* trigger, PopupType type, bool state) {
    // The type is tested as a flag, so a popup combining Fortification with other kinds passes.
    // Closing popups are ignored, which leaves the last zone remembered.
    if (!trigger || !state || !EnumExtensions::HasFlag(type, PopupType::Fortification) || !fortificationButton()) return;
    auto* zone = trigger->GetComponent<gadgets::FortificationZone>();
    if (!zone) return;
    currentFortificationZone = zone;
    // Three outcomes: a negative entry hides the number, a missing entry or no game mode shows
    // "0", and an entry of 3 shows "3".
    std::optional<int32_t> left;
    if (const auto* counts = FortificationsLeft()) {
        if (auto it = counts->find(zone->fortification); it != counts->end()) left = it->second;
    }
    if (left && *left < 0) {
        ToggleFortificationTextInfo(false);
        return;
    }
    ToggleFortificationTextInfo(true);
    WriteCount(left.value_or(0));
}

// Refreshes the number for the zone remembered from the last popup. A kind missing from the table
// leaves the text as it was.
void FortificationPopupBinder::UpdateFortificationCount() {
    quelmark::FortificationPopupBinder::UpdateFortificationCount();
    gadgets::FortificationZone* zone = currentFortificationZone.get();
    const auto* counts = FortificationsLeft();
    if (!zone || !counts || !fortificationButton()) return;
    if (auto it = counts->find(zone->fortification); it != counts->end()) WriteCount(it->second);
}

// Points into the live game mode's own table, or is null without one, so callers fetch it afresh
// and do not store it.
const std::map<Fortifications, int32_t>* FortificationPopupBinder::FortificationsLeft() const {
    match::GameMode* mode = match::GameMode::instance();
    return mode ? &mode->fortificationsLeft : nullptr;
}

}  // namespace quelmark::touch

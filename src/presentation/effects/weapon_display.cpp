/*
 * Keeps the on-screen weapon, health and stance widgets in step with global game events.
 * FinishedSetup subscribes the handlers once and OnDestroy takes them off again, so the display
 * reacts to events only between those two calls. Weapon events pass through SlotOf, which sorts a
 * useable into the primary or secondary slot by its item type; FillSlot then writes icon and ammo,
 * or FillAmmo the ammo alone. Widget references may be left unset, and each write to an unset one
 * is skipped.
 */
#include "presentation/effects/weapon_display.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/item_object.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "match/selection_entries.hpp"
#include "player/health_component.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/useable_events.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::presentation {

namespace {

using MountedListener = engine::Delegate<weapons::WeaponController*>;
using AmmoListener = engine::Delegate<Weapon*>;
using SwitchedListener = engine::Delegate<Useable*>;
using HealthListener = engine::Delegate<player::StatsPtr>;
using StanceListener = engine::Delegate<StanceState>;

// Rounded half to even and clamped to 0..100.
float Percent(float value) { return std::clamp(std::nearbyint(value), 0.0f, 100.0f); }

void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (engine::Text* t = text.get()) t->text = value;
}

// The maximum goes first so that the value is set against the new range, for example when a clip
// of 30 replaces one of 7.
void SetSlider(const engine::Ref<engine::Slider>& slider, float max, float value) {
    if (engine::Slider* s = slider.get()) {
        s->maxValue = max;
        s->SetValueWithoutNotify(value);
    }
}

// Null covers three cases alike: no useable, no identity, or an identity that is not an
// ItemObject. Callers need just one check.
const ItemObject* ItemOf(const Useable* useable) {
    return useable ? dynamic_cast<const ItemObject*>(useable->identityType.get()) : nullptr;
}

}  // namespace

// Rounds to the nearest whole number, halves to even under the default rounding mode, and pads to
// at least two characters: 7 gives "07", 2.5 gives "02" and 100 stays "100".
std::string WeaponDisplay::TwoDigits(float value) {
    return fmt::format("{:02}", static_cast<long long>(std::nearbyint(value)));
}

// Enabling subscribes to nothing; that waits for FinishedSetup.
void WeaponDisplay::OnEnable() { engine::Debug::Log("Enabled"); }

void WeaponDisplay::FinishedSetup() {
    // A second call must not add the same handlers again, or each event would be handled twice.
    if (listening_) return;
    listening_ = true;
    if (engine::Image* icon = primary.weaponIcon.get()) {
        if (engine::RectTransform* rt = icon->gameObject().GetComponent<engine::RectTransform>()) cachedSize = rt->sizeDelta;
    }
    WeaponsMountedEvent::AddGlobalListener(MountedListener::Bind<&WeaponDisplay::WeaponsInitialized>(this));
    ChangedWeaponAmmoStatsEvent::AddGlobalListener(AmmoListener::Bind<&WeaponDisplay::UpdateStatsText>(this));
    UseableSwitchedEvent::AddGlobalListener(SwitchedListener::Bind<&WeaponDisplay::ShowCurrentSelectedWeapon>(this));
    player::LocalHealthUpdate::AddGlobalListener(HealthListener::Bind<&WeaponDisplay::UpdateHealth>(this));
    player::StanceStateEvent::AddGlobalListener(StanceListener::Bind<&WeaponDisplay::StanceStateResult>(this));
}

// Mirrors the subscriptions in FinishedSetup line by line. A listener added there needs its
// removal here, because the global events would otherwise keep a delegate bound to a destroyed
// component.
void WeaponDisplay::RemoveListeners() {
    WeaponsMountedEvent::RemoveGlobalListener(MountedListener::Bind<&WeaponDisplay::WeaponsInitialized>(this));
    ChangedWeaponAmmoStatsEvent::RemoveGlobalListener(AmmoListener::Bind<&WeaponDisplay::UpdateStatsText>(this));
    UseableSwitchedEvent::RemoveGlobalListener(SwitchedListener::Bind<&WeaponDisplay::ShowCurrentSelectedWeapon>(this));
    player::LocalHealthUpdate::RemoveGlobalListener(HealthListener::Bind<&WeaponDisplay::UpdateHealth>(this));
    player::StanceStateEvent::RemoveGlobalListener(StanceListener::Bind<&WeaponDisplay::StanceStateResult>(this));
}

void WeaponDisplay::OnDestroy() {
    RemoveListeners();
    listening_ = false;
}

// One amount carries both values: the first 100 points are health and the next 100 armour. An
// amount of 150 shows health 100 and armour 50; an amount of 60 shows 60 and, since -40 is
// clamped, "00".
void WeaponDisplay::UpdateHealth(player::StatsPtr healthStats) {
    if (!healthStats) return;
    const float amount = healthStats->currentAmount();
    const float health = Percent(amount);
    const float armour = Percent(amount - 100.0f);
    SetText(healthText, TwoDigits(health));
    SetText(amorText, TwoDigits(armour));
    SetSlider(healthSlider, 100, health);
    SetSlider(amorSlider, 100, armour);
}

void WeaponDisplay::StanceStateResult(StanceState stance) {
    engine::Image* image = playerStanceImage.get();
    if (!image) return;
    switch (stance) {
        case StanceState::Stand: image->sprite = playerStandStanceSprite; break;
        case StanceState::Crouch: image->sprite = playerCrouchedStanceSprite; break;
        case StanceState::Prone: image->sprite = playerProneStanceSprite; break;
        case StanceState::KnockedOut: image->sprite = playerKnockedDownStanceSprite; break;
        case StanceState::Grapple: image->sprite = playerGrappleDownStanceSprite; break;
        // A stance without a sprite of its own clears the image instead of leaving the previous
        // one showing.
        default: image->sprite = nullptr; break;
    }
    image->SetAllDirty();
}

// Returns a pointer into this component, or null for a null useable and for item types that have
// no slot. A non-null result therefore also proves that the useable is non-null, which FillAmmo
// and FillSlot rely on.
WeaponDisplay::Slot* WeaponDisplay::SlotOf(Useable* useable) {
    const ItemObject* item = ItemOf(useable);
    if (!item) return nullptr;
    if (item->itemType == ItemType::Primary) return &primary;
    if (item->itemType == ItemType::Secondary) return &secondary;
    return nullptr;
}

void WeaponDisplay::FillAmmo(Slot& slot, Useable* useable) {
    SetText(slot.currentAmmoText, TwoDigits(useable->currentAmmoInClip()));
    SetText(slot.reserveText, TwoDigits(useable->currentAmmo()));
    // The slider spans the current clip only; the reserve appears just as text.
    SetSlider(slot.ammoSlider, useable->maxAmmoInClip(), useable->currentAmmoInClip());
}

void WeaponDisplay::FillSlot(Slot& slot, Useable* useable) {
    if (engine::Image* icon = slot.weaponIcon.get()) {
        icon->transform().SetLocalScale(engine::Vector3::one());
        if (const ItemObject* item = ItemOf(useable)) match::ShowItemIcon(icon, item->itemIcon());
    }
    FillAmmo(slot, useable);
}

// Fills the slots in list order, so of two useables with the same item type the later one stays
// visible. The current useable is handled last, which lets it take its slot back and sets the
// highlight.
void WeaponDisplay::WeaponsInitialized(weapons::WeaponController* weaponController) {
    if (!weaponController) return;
    for (const engine::Ref<Useable>& ref : weaponController->allUseables) {
        Useable* useable = ref.get();
        if (Slot* slot = SlotOf(useable)) FillSlot(*slot, useable);
    }
    if (Useable* current = weaponController->currentUseable.get()) ShowCurrentSelectedWeapon(current);
}

void WeaponDisplay::ShowCurrentSelectedWeapon(Useable* useable) {
    auto* gun = dynamic_cast<Weapon*>(useable);
    // Useables that are not a Weapon leave the highlight and both slots as they were.
    if (!gun) return;
    player::PlayerEntity* owner = gun->playerEntity.get();
    NetworkView* view = owner ? owner->view.get() : nullptr;
    // The switch event is global and may concern another player's gun. Only a gun whose owner has
    // a network view belonging to this client gets through; a missing owner or view counts as not
    // ours.
    if (!view || !view->isMine()) return;
    Slot* slot = SlotOf(gun);
    if (!slot) return;
    // With just two slots, the one not selected is always the other, so both backgrounds are set
    // together and never show two selections.
    Slot& other = slot == &primary ? secondary : primary;
    if (engine::Image* bg = slot->background.get()) bg->sprite = selectedBackground;
    if (engine::Image* bg = other.background.get()) bg->sprite = unSelectedBackground;
    FillSlot(*slot, gun);
}

// Refreshes the numbers and slider only; icon and highlight stay as they are. A null weapon finds
// no slot and is ignored.
void WeaponDisplay::UpdateStatsText(Weapon* weapon) {
    if (Slot* slot = SlotOf(weapon)) FillAmmo(*slot, weapon);
}

}  // namespace quelmark::presentation

using QmWeaponDisplaySlot = quelmark::presentation::WeaponDisplay::Slot;
// The macro builds a function name from its argument, as the call in the next block shows, so the
// nested type needs a one-word alias.
QM_REFLECT(QmWeaponDisplaySlot) {
    using S = quelmark::presentation::WeaponDisplay::Slot;
    engine::reflect::Type<S>("WeaponDisplaySlot")
        .Field("weaponIcon", &S::weaponIcon)
        .Field("currentAmmoText", &S::currentAmmoText)
        .Field("reserveText", &S::reserveText)
        .Field("background", &S::background)
        .Field("ammoSlider", &S::ammoSlider);
}
using QmWeaponDisplay = quelmark::presentation::WeaponDisplay;
QM_REFLECT(QmWeaponDisplay) {
    using T = quelmark::presentation::WeaponDisplay;
    // The slot type is registered first because the primary and secondary fields below are of that
    // type.
    QmReflect_QmWeaponDisplaySlot();
    engine::reflect::Type<T>("WeaponDisplay")
        .Base<engine::Component>()
        .Field("primary", &T::primary)
        .Field("secondary", &T::secondary)
        .Field("healthText", &T::healthText)
        .Field("amorText", &T::amorText)
        .Field("healthSlider", &T::healthSlider)
        .Field("amorSlider", &T::amorSlider)
        .Field("playerStanceImage", &T::playerStanceImage);
}

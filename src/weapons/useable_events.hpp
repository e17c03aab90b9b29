#pragma once
// The events of held items and of the item holder: one class each, so authored data can bind
// listeners to a single item's event and code can listen to every instance of a type.

#include "core/event_manager.hpp"

namespace quelmark {

class Useable;
class Weapon;

namespace weapons {
class WeaponController;
}

// Per item (owned by `Useable`).
class InitializeUseable : public EventManager<InitializeUseable> {};
class FireUseable : public EventManager<FireUseable, Useable*> {};
class ReloadUseable : public EventManager<ReloadUseable> {};
class SingleRoundLoad : public EventManager<SingleRoundLoad> {};
class InitiateChambering : public EventManager<InitiateChambering> {};
class PrepareUseable : public EventManager<PrepareUseable> {};
class UnPrepareUseable : public EventManager<UnPrepareUseable> {};
class OutOfAmmo : public EventManager<OutOfAmmo> {};
class OutOfAmmoInClip : public EventManager<OutOfAmmoInClip> {};
class SwitchingOut : public EventManager<SwitchingOut> {};
class CancelReloading : public EventManager<CancelReloading> {};
class Melee : public EventManager<Melee> {};
class OnRelease : public EventManager<OnRelease> {};
class OnAbilityRelease : public EventManager<OnAbilityRelease> {};
class AuxillaryAction : public EventManager<AuxillaryAction> {};

// Per `Prepareable`.
class PreparedUseable : public EventManager<PreparedUseable> {};
class UnprepareUseable : public EventManager<UnprepareUseable> {};

// Per timed reload component.
class ReloadDone : public EventManager<ReloadDone, Useable*> {};
class ReloadOneRound : public EventManager<ReloadOneRound, Useable*> {};
class ReloadCancelled : public EventManager<ReloadCancelled> {};

// Per shotgun.
class ShellReloadDone : public EventManager<ShellReloadDone> {};

// Per gun.
class ChangedWeaponAmmoStatsEvent : public EventManager<ChangedWeaponAmmoStatsEvent, Weapon*> {};
class DelayWeaponFireSound : public EventManager<DelayWeaponFireSound> {};

// Per item holder.
class WeaponsMountedEvent : public EventManager<WeaponsMountedEvent, weapons::WeaponController*> {};
class SwitchingUseableEvent : public EventManager<SwitchingUseableEvent> {};
// (new item, previous item)
class UseableSwitchedWithPreviousWeaponEvent
    : public EventManager<UseableSwitchedWithPreviousWeaponEvent, Useable*, Useable*> {};
class UseableSwitchedEvent : public EventManager<UseableSwitchedEvent, Useable*> {};
class MeleeSwing : public EventManager<MeleeSwing> {};
class BuildingCompletedEvent : public EventManager<BuildingCompletedEvent> {};

}  // namespace quelmark

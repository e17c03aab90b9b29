#pragma once
// Everything an operator holds in hand derives from `Useable`: its loadout slot, hand, allowed
// stances, switch times, movement and aiming limits, clip and total ammunition (floats, every
// write clamped), animation override controllers, arm IK settings and one event object per
// action. The base actions only raise their event; guns, the knife and gadgets override them.

#include <memory>
#include <string>
#include <vector>

#include "core/services/effects_fx_services.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/animator.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/override_controller.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/rpc.hpp"
#include "net/replication/streams.hpp"
#include "net/replication/sync_values.hpp"
#include "weapons/useable_events.hpp"

namespace quelmark {

namespace backend {
class WepAnimObject;
}
namespace player {
class PlayerEntity;
}

// The loadout slot an item fills.
enum class UseableAttribute : int32_t { Misc = 0, Primary = 1, Secondary = 2, Offhand = 3, PrimaryOffhand = 4, Knife = 5 };
// Where an item is mounted: the weapon root or the left-hand attach point.
enum class HandAttach : int32_t { RIGHTHAND = 0, LEFTHAND = 1 };
// The stances in which an item may be switched to and used.
enum class StanceAllowance : int32_t { ALL = 0, NONE = 1, PRONE = 2, GRAPPLE = 3, CROUCH = 4, PRONEGRAPPLE = 5 };

// Whether an item of that allowance may be used in the stance (grappling counts on its own).
bool StanceAllows(StanceAllowance allowance, StanceState stance, bool grappling);

// An on-screen binding of one of the item's inputs (the touch HUD's binders implement it): set up
// by the local player's item holder when it takes the item, disposed when it clears its items.
class InputBinder : public engine::Component {
public:
    virtual void Initialize() {}
    virtual void Dispose() {}
};

class Weapon;

class Useable : public HeldItem, public IDynamicSynchronizer {
public:
    Useable();
    ~Useable() override;

    UseableAttribute useableAttribute = UseableAttribute::Misc;
    HandAttach handAttach = HandAttach::RIGHTHAND;
    StanceAllowance stanceAllowance = StanceAllowance::ALL;
    float SwitchToTime = 0;    // seconds to bring the item up
    float SwitchFromTime = 0;  // seconds to put it away
    bool allowADSFov = false;
    bool allowCameraAdjustment = false;
    bool disableRun = false;
    bool disableMovement = false;
    float movementSpeedModifier = 1;
    bool disableADS = false;
    engine::Ref<engine::Transform> charmSocket;
    // weaponAttachments: on HeldItem.
    std::vector<engine::Ref<engine::Component>> audioSets;  // authored; not read
    engine::Ref<engine::Animator> wepAnimator;
    std::shared_ptr<engine::AnimatorOverrideController> armOverrideController;
    std::shared_ptr<engine::AnimatorOverrideController> bodyOverrideController;
    float meleeCooldown = 1.5f;
    float meleeDamage = 30;
    PopupType disabledPopups = PopupType(0);
    bool forcePopupUpdate = true;
    bool disableAimIK = false;
    float armIkDownMultiplier = 3;
    float armIkWeightClamp = 0.8f;  // 0..1
    engine::Vector3 tpHolsteredPosOffset{};
    engine::Vector3 tpHolsteredRotOffset{};
    bool disableLeftHandAttachIK = false;
    bool emptyReload = false;
    std::string switchInReference;   // audio event path; empty: none
    std::string switchOutReference;  // authored; not played
    // The paired copy of a gun (first- and third-person copies point at each other).
    engine::Ref<Weapon> linkedWeapon;
    // isATPWeapon: on HeldItem.

    // The fifteen per-item events (authored data binds calls to them; they live as long as the item).
    quelmark::InitializeUseable initializeUseable;
    quelmark::FireUseable fireUseable;
    quelmark::ReloadUseable reloadUseable;
    quelmark::SingleRoundLoad singleRoundReload;
    quelmark::InitiateChambering initiateChambering;
    quelmark::PrepareUseable prepareUseable;
    quelmark::UnPrepareUseable unprepareUseable;
    quelmark::OutOfAmmo outOfAmmo;
    quelmark::OutOfAmmoInClip outOfAmmoInClip;
    quelmark::SwitchingOut switchingOut;
    quelmark::CancelReloading cancelReloading;
    quelmark::Melee meleeEvent;
    quelmark::OnRelease onRelease;
    quelmark::OnAbilityRelease onAbilityRelease;
    quelmark::AuxillaryAction auxillaryAction;

    bool isPrepared = false;
    bool isReloading = false;
    bool isMeleeing = false;
    engine::Ref<player::PlayerEntity> playerEntity;
    engine::RoutineHandle RecoilRecoveryCooldown;
    std::vector<SyncValueAttributePtr> syncValues_;
    std::vector<DRPCPtr> rpcs_;
    // The item's binders; when empty, those on the item's object (taken when the holder sets
    // the item up).
    std::vector<engine::Ref<InputBinder>> inputBinders;

    // ---- ammunition (floats; every write clamps) ----
    float maxAmmoInClip() const { return _maxAmmoInClip; }
    // A different value is stored and then written to currentAmmoInClip; an equal one does nothing.
    void SetMaxAmmoInClip(float value);
    float maxAmmoInTotal() const { return _maxAmmoInTotal; }
    // The same with currentAmmo.
    void SetMaxAmmoInTotal(float value);
    virtual float currentAmmoInClip() const { return _currentAmmoInClip; }
    // Clamped to 0..maxAmmoInClip.
    virtual void SetCurrentAmmoInClip(float value);
    virtual float currentAmmo() const { return _currentAmmo; }
    // Clamped to 0..maxAmmoInTotal.
    virtual void SetCurrentAmmo(float value);

    // ---- network attachment ----
    const std::vector<SyncValueAttributePtr>& syncValues() override { return syncValues_; }
    const std::vector<DRPCPtr>& rpcs() override { return rpcs_; }
    // The owner's instantiation table when the item is attached to a view; nothing here.
    void Attached(NetworkHashtable* instData) override;

    // ---- life cycle ----
    // Enable hook of every item; subclasses call it first (the events are members, so an item
    // enabled again keeps its listeners).
    void OnEnable() override {}
    // The item becomes the one in hand: copies disableADS to the movement controller and sets
    // the upper-body aim IK from disableLeftHandAttachIK. Without an owner or its movement
    // controller it logs the error and changes nothing.
    virtual void Initialize();
    // Destroys every mounted attachment through the pool and clears its slot.
    virtual void ClearAttachmentsAndCosmetics();
    // Cancels aiming (no input event), clears isPrepared, calls Unprepare.
    virtual void Deinitialize();
    // Parents the charm under charmSocket.
    virtual void SetCharm(engine::Transform* charm);
    // Applies an animation cosmetic: Inspect writes "ADeagleInspect", Reload "ADeagleReload"
    // into the arm override controller and the item animator's override controller.
    virtual void SetAnimation(const std::shared_ptr<backend::WepAnimObject>& animObject);

    // ---- actions (the base raises the matching event) ----
    virtual void Fire();
    // Releases the owner's aim control, then raises ReloadUseable.
    virtual void Reload();
    virtual void SingleRoundLoad();
    virtual void InitiateChambering();
    virtual void Prepare();
    virtual void Unprepare();
    virtual void CancelReload();
    virtual void Melee();
    virtual void OnRelease();
    virtual void OnAbilityRelease();
    virtual void OnAuxillaryAction();
    // Plays switchInReference, when set, once at the item's position.
    virtual void SwitchingIn();
    virtual void SwitchingOutMethod() {}
    virtual void SwitchedIn() {}

    // Whether the owner's stance (and grapple) allows this item; true without an owner.
    bool StanceAllowsUse() const;

    const char* typeName() const override { return "Useable"; }

    // Storage of the ammunition properties, read by item data (the loader then sets the current
    // counts to the capacities, as the property writes do); code goes through the properties.
    float _maxAmmoInClip = 0;
    float _maxAmmoInTotal = 0;
    float _currentAmmoInClip = 0;
    float _currentAmmo = 0;
};

// An aiming state driven by the item's authored callbacks (animation events).
class Prepareable : public engine::Component {
public:
    engine::Ref<Useable> useable;
    quelmark::PreparedUseable preparedUseable;
    quelmark::UnprepareUseable unprepareUseable;

    // Without `useable` takes the one on the object.
    void OnEnable() override;
    void StartPreparing() {}
    // Sets the item's isPrepared and raises preparedUseable.
    void Prepared();
    // Clears it and raises unprepareUseable.
    void Unprepare();

    const char* typeName() const override { return "Prepareable"; }
};

void RegisterUseableTypes();

}  // namespace quelmark

#pragma once
// The operator's item holder: the fields and queries the operator entity reads, with their
// defaults, and the arm listeners the entity wires when its first-person arms are assembled.
// Loadout set-up, switching and item input build on it.

#include <memory>
#include <string>
#include <vector>

#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "weapons/useable.hpp"
#include "weapons/useable_events.hpp"

namespace quelmark::player {
class PlayerEntity;
}

namespace quelmark::weapons {

// A held item's third-person copy as the entity's remote sound calls play it.
class TPWeapon : public Entity {
public:
    std::string switchInSound;       // event path; empty: none
    std::string genericReloadSound;  // event path; empty: none
    const char* typeName() const override { return "TPWeapon"; }
};

class WeaponController : public engine::Component {
public:
    engine::Ref<player::PlayerEntity> playerEntity;
    // Set when the arms are assembled.
    engine::Ref<engine::Transform> rootPosition;
    engine::Ref<engine::Transform> leftHandAttach;
    engine::Ref<engine::Transform> armsCamera;
    engine::Ref<engine::SkinnedMeshRenderer> leftHandDetonator;
    // The third-person copy of the item in hand, or none.
    engine::Ref<TPWeapon> currentTPWeapon;
    // Where the holstered main item hangs on the back, or none.
    engine::Ref<engine::Transform> backAttach;

    // The loadout: every held item in order, the one in hand and the off-hand one; the
    // loadout set-up fills them and sets weaponsInitialized.
    std::vector<engine::Ref<Useable>> allUseables;
    engine::Ref<Useable> currentUseable;
    engine::Ref<Useable> offHandUseable;
    bool weaponsInitialized = false;
    std::unique_ptr<WeaponsMountedEvent> weaponsMounted = std::make_unique<WeaponsMountedEvent>();

    // Item switches asked of the holder (recorded until switching lands): the item (none: back
    // to the last main item), and the fortify, off-hand and switch-out steps.
    struct SwitchCall {
        engine::Ref<Useable> item;
        bool force = false;
        bool instant = false;
    };
    std::vector<SwitchCall> switchCalls;
    int altClientFortifyCalls = 0;
    int offHandThirdPersonCalls = 0;
    int switchOutEventCalls = 0;
    void SwitchUseable(Useable* item, bool force, bool instant) { switchCalls.push_back({item, force, instant}); }
    void AltClientFortify() { ++altClientFortifyCalls; }
    void HandleOffHandThirdPersonUseable() { ++offHandThirdPersonCalls; }
    void OnWeaponSwitchOutEvent() { ++switchOutEventCalls; }
    // A build item's use ended (recorded until the build input lands).
    int completedBuildingCalls = 0;
    void CompletedBuilding() { ++completedBuildingCalls; }

    bool isReloading = false;
    bool isSwitching = false;
    bool isFortifying = false;

    // What the movement controller asks of the item holder, with its answers until the
    // item code fills them in: the held item stops walking or running, slows walking, is
    // readied (aimed), allows the aim zoom; fire and readying are counted.
    bool movementDisabled = false;
    bool runningDisabled = false;
    float movementModifier = 1;
    bool switchCooldown = false;
    bool allowADSFov = true;
    bool useablePrepared = false;
    // The held item is a gun, in its fire cooldown, with its spread recover speed.
    bool holdsGun = false;
    bool gunInFireCooldown = false;
    float gunRecoverSpeed = 0;
    bool scopeEffect = false;
    int fireCalls = 0;
    int prepareCalls = 0;
    int unprepareCalls = 0;
    bool MovementDisabled() const { return movementDisabled; }
    float MovementModifier() const { return movementModifier; }
    bool UseableIsPrepared() const { return useablePrepared; }
    void Fire() { ++fireCalls; }
    void Prepare(bool /*force*/) {
        ++prepareCalls;
        useablePrepared = true;
    }
    void Unprepare() {
        ++unprepareCalls;
        useablePrepared = false;
    }
    void ToggleScopeEffect(bool value) { scopeEffect = value; }

    // Counts of the arm listener calls (the reload, chambering and detonator steps fill them in).
    int roundChamberingCalls = 0;
    int singleRoundLoadCalls = 0;
    int showDetonatorCalls = 0;
    int hideDetonatorCalls = 0;
    int leftHandDetonateCalls = 0;
    int addArmListenersCalls = 0;

    void InitiateRoundChambering() { ++roundChamberingCalls; }
    void SingleRoundLoad() { ++singleRoundLoadCalls; }
    void ShowDetonator() { ++showDetonatorCalls; }
    void HideDetonator() { ++hideDetonatorCalls; }
    void LeftHandDetonate() { ++leftHandDetonateCalls; }
    // Hooks the held items' own arm events; called after every arms assembly.
    void AddArmListeners() { ++addArmListenersCalls; }

    const char* typeName() const override { return "WeaponController"; }
};

void RegisterWeaponTypes();

}  // namespace quelmark::weapons

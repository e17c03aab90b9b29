#pragma once
// The held gadget that fixes a charge to a wall or a floor. The charge is held in hand from the
// pool while the gadget is out. Firing runs the placement: the aim ray from the head camera
// (raycastDistance; three times that for a bot) must find a surface that takes the charge
// (isValid: a destructible mesh by its use case, else a fortification zone by its kind, else
// physics layer 6 as a wall); the operator is frozen, stood at the surface, the camera levelled
// and on walls turned to the aim point, and the deploy animation ("AltAction" on floors,
// "Deploy" on walls) plays under the "HorizontalProgressBar" for placementLength seconds. The
// charge leaves the hand at the animation's hide event: detached where it is, published as a
// networked object of the local player, placed, listed with the holder for detonation when
// trackPlaceable is set, and counted off. Releasing the control, local damage or putting the
// gadget away cancels (the charge stays in hand). Bots place at a pose of their own (AIPlace).

#include "core/services/audio_services.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/placeable.hpp"
#include "platform/audio.hpp"
#include "core/animation_events.hpp"
#include "player/stats.hpp"

namespace quelmark::gadgets {

class PlaceWallAndFloorGadget : public GadgetOf<quelmark::Gadget> {
public:
    // Placement codes of isValid.
    static constexpr int kRefused = 0, kFloor = 1, kWall = 2;
    // The physics layer of surfaces that take wall charges.
    static constexpr int kWallChargeLayer = 6;

    float placementLength = 1;
    float raycastDistance = 1;
    float normalMultiplier = 0.01f;
    float turnSpeed = 200;
    bool trackPlaceable = false;
    uint32_t validAreas = 0;
    IdentityPtr spawn;
    engine::AssetReference spawnAsset;
    engine::Ref<Placeable> placeable;
    PreviewAllowance previewAllowance = PreviewAllowance::Invalid;
    engine::Vector3 invalidOffset{};
    engine::Vector3 validOffset{};
    float previewLerpSpeed = 1;
    platform::EventInstance useInstance;
    engine::Vector3 hitposition{};
    engine::RoutineHandle placedown;
    engine::RaycastHit _hit;
    engine::Vector3 normalStuff{};
    engine::Vector3 armsOriginalPosition{};
    int shardexVersion = 0;
    bool isSwitching = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void Deinitialize() override;
    void Fire() override;
    void OnRelease() override;
    void Cancel() override;
    // The listener of the held charge's hide event.
    virtual void Place();
    // Bots: a new charge at that pose, published and placed at once.
    virtual void AIPlace(engine::Vector3 placePos, engine::Quaternion placeDirection);
    // The placement code of a hit: 2 wall, 1 floor, 0 refused.
    static int isValid(const engine::RaycastHit& hit);
    // Remote calls: the looping use sound starts / the deploy and its sound stop.
    void AudioCue();
    void AudioCancel();
    void EventCancelOnDamage(std::string stats, player::StatsPtr otherStats);
    const char* typeName() const override { return "PlaceWallAndFloorGadget"; }

protected:
    // Where a placed charge is listed with the holder (none: not listed).
    virtual std::vector<engine::Ref<quelmark::Placeable>>* PlacedList();
    void Publish(Placeable& charge);

private:
    static engine::Routine PlaceGadget(engine::Ref<PlaceWallAndFloorGadget> self);
    bool AimRay(engine::RaycastHit& hit, bool forBot) const;
    void ListenHide(bool on);
    void ListenDamage(bool on);
    bool damageListening_ = false;
    engine::Ref<GadgetEvents> hideSource_;
};

// The operator-ability form: the charge is listed among the ability gadgets.
class BreacherGadget : public PlaceWallAndFloorGadget, public IOperatorAbility {
public:
    void Place() override;
    const char* typeName() const override { return "BreacherGadget"; }

protected:
    std::vector<engine::Ref<quelmark::Placeable>>* PlacedList() override;
};

}  // namespace quelmark::gadgets

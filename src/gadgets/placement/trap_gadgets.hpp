#pragma once
// Ground traps. The trap gadget previews the floor ahead of the operator (a down ray, with
// nothing of invalidAreas on the line to it); firing freezes the operator, plays "Deploy",
// waits placementLength seconds and lays a new trap from the pool flat along the floor's
// normal, normalMultiplier off it, published as a networked object; then it is put away. When
// the stance forbids the gadget it asks once to be put away, as the floor gadget does.
// The magnetic trap gives enemies of its owner (not the owner's match player, not the owner's
// side unless None) one count of MAGNETICTRAP while they stand in it; the healing zone gives
// everyone HEALING. On disposal each client takes one count off every player copy it runs
// (the local operator and the bots it simulates) that the trap had given one.

#include <string>
#include <vector>

#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "gadgets/held_gadgets.hpp"
#include "gadgets/placeable.hpp"
#include "player/player_entity.hpp"

namespace quelmark::gadgets {

class MagneticTrapGadget : public GadgetOf<quelmark::Gadget> {
public:
    float placementLength = 1;
    float raycastDistance = 1;
    float placementDistance = 1;
    float normalMultiplier = 0.01f;
    uint32_t validAreas = 0;
    uint32_t invalidAreas = 0;
    IdentityPtr spawn;
    engine::AssetReference spawnAsset;
    engine::Ref<engine::GameObject> placeablePreview;
    std::vector<engine::Ref<engine::Renderer>> previewRenderers;
    std::map<PreviewAllowance, std::shared_ptr<engine::Material>> previewMaterials;
    PreviewAllowance previewAllowance = PreviewAllowance::Invalid;
    engine::Vector3 invalidOffset{};
    engine::Vector3 validOffset{};
    float previewLerpSpeed = 1;
    engine::RoutineHandle placedown;
    engine::RaycastHit _hit;
    bool isSwitching = false;

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void Deinitialize() override;
    void Fire() override;
    void SwitchingOutMethod() override;
    void SwitchedIn() override;
    void SetPreviewMaterial(PreviewAllowance allowance);
    // Starts the placement routine (the handle is kept in placedown).
    virtual engine::RoutineHandle PlaceGadget();
    const char* typeName() const override { return "MagneticTrapGadget"; }

private:
    static engine::Routine Placement(engine::Ref<MagneticTrapGadget> self);
    engine::Vector3 StartPoint() const;
    // The floor ray into _hit; true when it hits with nothing of invalidAreas in between.
    bool FloorClear();
};

// The operator-ability form; it lays the healing zone through its spawn.
class MahirGadget : public MagneticTrapGadget, public IOperatorAbility {
public:
    const char* typeName() const override { return "MahirGadget"; }
};

// What the two traps share: the trigger volume counting one debuff per entering player.
class TrapVolume : public Placeable {
public:
    std::vector<std::string> playersInsideMagTrap;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    // Takes one count off every player copy this client runs that the trap gave one, then
    // forgets them and deactivates the object.
    void DisposeObject() override;

protected:
    virtual player::DebuffStates debuff() const = 0;
    // Whether this trap acts on the player.
    virtual bool Affects(const player::PlayerEntity& player) const = 0;
};

class MagTrapPlaceable : public TrapVolume {
public:
    const char* typeName() const override { return "MagTrapPlaceable"; }

protected:
    player::DebuffStates debuff() const override { return player::DebuffStates::MAGNETICTRAP; }
    bool Affects(const player::PlayerEntity& player) const override;
};

class MahirPlaceable : public TrapVolume {
public:
    // Placed on every client, the owner's too.
    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    // A remote call: raises onRemove and hands the object back to the pool.
    void Remove() override;
    const char* typeName() const override { return "MahirPlaceable"; }

protected:
    player::DebuffStates debuff() const override { return player::DebuffStates::HEALING; }
    bool Affects(const player::PlayerEntity&) const override { return true; }
};

}  // namespace quelmark::gadgets

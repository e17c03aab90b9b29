#pragma once
// The operator's item holder: the fields and queries the operator entity reads, with their
// defaults, and the arm listeners the entity wires when its first-person arms are assembled.
// Loadout set-up, switching and item input build on it.

#include <string>

#include "core/entity.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"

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

    bool isReloading = false;
    bool isSwitching = false;
    bool isFortifying = false;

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

#pragma once
// The third-person body of an operator: a pooled entity (the operator's catalogue entry is
// its identity) holding the renderers, the body animator, the hit boxes and the attach points.
// It switches between an animated body and a ragdoll pushed away from the killing damage,
// shows the spawn-protection highlight, moves its renderers between layers for side colouring
// (13 defender, 14 attacker, 15 none) and spotting (30) with a 3-second fallback, and
// dissolves its materials ("_DissolveAmount").

#include <map>
#include <memory>
#include <vector>

#include "core/entity.hpp"
#include "engine/animator.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"

namespace quelmark::player {

class PlayerEntity;
class BodyPartHolder;
class UpperIKRotation;

class PlayerModelEntity : public Entity {
public:
    static constexpr int kDefenderLayer = 13;
    static constexpr int kAttackerLayer = 14;
    static constexpr int kNeutralLayer = 15;
    static constexpr int kSpottedLayer = 30;
    static constexpr float kLayerFallbackSeconds = 3;

    engine::Ref<PlayerEntity> owner;
    engine::Ref<engine::DecalProjector> shadowCaster;
    engine::Ref<engine::Animator> controller;
    engine::Ref<BodyPartHolder> bodyPartHolder;
    engine::Ref<UpperIKRotation> ikHandler;
    std::vector<engine::Ref<engine::Renderer>> renderers;
    std::vector<std::shared_ptr<engine::Material>> materials;
    engine::Ref<engine::Transform> rightHandWeaponAttach;
    engine::Ref<engine::Transform> leftHandWeaponAttach;
    engine::Ref<engine::Transform> backAttach;
    float dissolveSpeed = 1;
    bool isAI = false;
    float deathForce = 10;
    engine::Vector3 physicsAffectorPos;
    int OriginalRendererLayerMask = 0;
    engine::RoutineHandle dissolveCoroutine;
    engine::RoutineHandle fallbackTimerCoroutine;

    void ObjectInstantiated(PlayerEntity& entity);
    void TogglePhysics(bool toggle);
    void PhysicsPushBody();
    void ChangeHighlight(const std::shared_ptr<engine::Material>& highlightMaterial);
    void ResetHighlight();
    void ToggleMeshRenderers(bool toggle);
    void ChangeRendererLayer(int layer);
    void ResetRendererLayer();
    void DissolveMaterial(bool dissolve);
    void ResetMaterialDissolve();
    void ResetPlayerModelFully();
    void TestTogglePhysics();
    void TestToggleRenderers();

    void OnValidate() override;
    void Awake() override;
    void OnDisable() override;
    const char* typeName() const override { return "PlayerModelEntity"; }

private:
    engine::Routine LayerFallback();
    engine::Routine Dissolve(bool dissolve);
    void SetIKEnabled(bool toggle);

    // Each renderer's shared materials at creation, by renderer instance id.
    std::map<int32_t, std::vector<std::shared_ptr<engine::Material>>> cachedDefaultMaterials_;
};

}  // namespace quelmark::player

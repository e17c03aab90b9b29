#pragma once
// Small components authored scenes attach to objects: the distance-based level of detail of
// character models, billboards and followers, a blinking highlight, counters and triggers that
// raise simple events, and the material replacement tool.

#include <memory>
#include <vector>

#include "core/event_manager.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/mesh.hpp"
#include "engine/object.hpp"
#include "engine/render_data.hpp"

namespace quelmark::presentation {

class SimpleTriggerEvent : public EventManager<SimpleTriggerEvent> {};
class SimpleOnTriggerHit : public EventManager<SimpleOnTriggerHit> {};

// Swaps the mesh and materials of a character's skinned renderer by the camera's distance,
// re-evaluated every lodTimer seconds; beyond lod3Dist the level stays.
class CharacterLOD : public engine::Component {
public:
    engine::Ref<engine::SkinnedMeshRenderer> skinnedRenderer;  // found on the object when unset
    std::shared_ptr<engine::Mesh> LOD0, LOD1, LOD2, LOD3;
    std::vector<std::shared_ptr<engine::Material>> LOD_0_Materials, LOD_1_Materials, LOD_2_Materials, LOD_3_Materials;
    float lod0Dist = 10;
    float lod1Dist = 20;
    float lod2Dist = 30;
    float lod3Dist = 50;
    float lodTimer = 0.3f;
    engine::Ref<engine::Camera> camera1;
    bool foundCamera = false;
    int currLOD = 0;
    float currTimer = 0;

    // The level of detail for the distance d (the current one beyond the last distance).
    int LevelFor(float d) const;
    // The mesh shown for a desired level k, and the best-filled material level for k.
    std::shared_ptr<engine::Mesh> MeshFor(int k) const;
    int BestMaterialLevel(int k) const;
    // Applies level k's materials when its list is non-empty and fully set.
    void ApplyMaterials(int k);
    void Evaluate();

    void Start() override;
    void Update() override;
    const char* typeName() const override { return "CharacterLOD"; }

private:
    void FindCamera();
    const std::vector<std::shared_ptr<engine::Material>>* Materials(int k) const;
};

class ConstantRotation : public engine::Component {
public:
    float Speed = 0;
    void Update() override;
    const char* typeName() const override { return "ConstantRotation"; }
};

class LookAtCamera : public engine::Component {
public:
    void Start() override;
    void Update() override;
    const char* typeName() const override { return "LookAtCamera"; }
};

class LookAtPlayer : public engine::Component {
public:
    engine::Ref<engine::GameObject> LookAt;
    void Update() override;
    const char* typeName() const override { return "LookAtPlayer"; }
};

class SimpleFollowTransform : public engine::Component {
public:
    engine::Ref<engine::Transform> physicsTransform;
    void Update() override;
    const char* typeName() const override { return "SimpleFollowTransform"; }
};

class AlignGameObjects : public engine::Component {
public:
    const char* typeName() const override { return "AlignGameObjects"; }
};

// Blinks its material's alpha as a triangle wave of the game time up to maxAlpha, every frame
// (Blink only stores the flag).
class BlinkingInteractive : public engine::Component {
public:
    bool isBlinking = false;
    std::shared_ptr<engine::Material> material;
    engine::Color color = engine::Color::white();
    float maxAlpha = 0.8f;

    static float AlphaAt(float time, float maxAlpha);
    void Blink(bool blink) { isBlinking = blink; }
    void Update() override;
    const char* typeName() const override { return "BlinkingInteractive"; }
};

class SimpleCumulativeTrigger : public engine::Component {
public:
    int hitAmountMax = 3;
    int currentHitAmount = 0;
    bool resetOnTrigger = true;
    std::shared_ptr<SimpleTriggerEvent> onTriggerEvent;

    void Awake() override;
    void Hit();
    void Reset() { currentHitAmount = 0; }
    const char* typeName() const override { return "SimpleCumulativeTrigger"; }
};

class SimpleOnTrigger : public engine::Component {
public:
    int triggerLayer = 10;
    bool triggerOnce = true;
    std::shared_ptr<SimpleOnTriggerHit> onTriggerEvent;

    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override { Triggered(other); }
    void OnTriggerStay(engine::Collider* other) override { Triggered(other); }
    const char* typeName() const override { return "SimpleOnTrigger"; }

private:
    void Triggered(engine::Collider* other);
};

class MaterialSwapper : public engine::Component {
public:
    std::shared_ptr<engine::Material> replacingMaterial;
    void ReplaceMaterial();
    void UpdateMaterial() {}
    const char* typeName() const override { return "MaterialSwapper"; }
};

}  // namespace quelmark::presentation

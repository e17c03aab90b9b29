/*
 * Drives a set of small scene components that work independently of one another. The
 * level-of-detail one does the most: Update counts a timer down, Evaluate turns the camera
 * distance into a level, and the mesh and material helpers pick what to show for it, falling back
 * to a lower level where a slot is empty. The others rewrite their own transform or material each
 * frame, or answer hits and collider contacts by raising an event that Awake creates when none was
 * assigned. The registration blocks at the end name the fields reflection knows for each type.
 */
#include "presentation/effects/small_components.hpp"

#include <algorithm>
#include <cmath>

#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/quality.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace quelmark::presentation {

// ---- CharacterLOD

void CharacterLOD::FindCamera() {
    // Both the flag and the reference must hold, so losing either one starts a new search.
    if (foundCamera && camera1) return;
    engine::Camera* main = engine::Camera::main();
    if (!main) {
        engine::Debug::LogError("[CharacterLOD] Couldn't find Main Camera: no camera is tagged as the main camera");
        foundCamera = false;
        return;
    }
    camera1 = main;
    foundCamera = true;
}

void CharacterLOD::Start() {
    if (!skinnedRenderer) skinnedRenderer = GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
    currLOD = 0;
    FindCamera();
}

void CharacterLOD::Update() {
    // Retried each frame until a main camera turns up, so a character may start before its camera
    // does.
    if (!foundCamera || !camera1) FindCamera();
    currTimer -= engine::Time::deltaTime();
    if (currTimer > 0) return;
    // Restarts at the full interval and drops any overrun. currTimer begins at 0, so the first
    // update evaluates at once.
    currTimer = lodTimer;
    if (camera1) Evaluate();
}

// Compares strictly against distances scaled by the quality bias. With the default distances and a
// bias of 2, d = 15 is below 10 * 2 and gives level 0, while d = 20 is not and gives level 1. Past
// the last limit the answer is currLOD, so it depends on the previous evaluation.
int CharacterLOD::LevelFor(float d) const {
    const float b = engine::QualitySettings::lodBias();
    if (d < lod0Dist * b) return 0;
    if (d < lod1Dist * b) return 1;
    if (d < lod2Dist * b) return 2;
    if (d < lod3Dist * b) return 3;
    return currLOD;
}

// Clamps k to 0..3, then walks down to the first mesh that is set: k = 5 starts at LOD3 and, with
// LOD3 and LOD2 unset, returns LOD1. Null means that no slot from there down to LOD0 is filled.
std::shared_ptr<engine::Mesh> CharacterLOD::MeshFor(int k) const {
    const std::shared_ptr<engine::Mesh> meshes[4] = {LOD0, LOD1, LOD2, LOD3};
    for (int level = std::clamp(k, 0, 3); level >= 0; --level)
        if (meshes[level]) return meshes[level];
    return nullptr;
}

const std::vector<std::shared_ptr<engine::Material>>* CharacterLOD::Materials(int k) const {
    switch (k) {
        case 0: return &LOD_0_Materials;
        case 1: return &LOD_1_Materials;
        case 2: return &LOD_2_Materials;
        case 3: return &LOD_3_Materials;
        default: return nullptr;
    }
}

// Walks down from k, capped at 3, to a non-empty list. Level 0 is returned without looking at its
// list, because ApplyMaterials ignores an empty one.
int CharacterLOD::BestMaterialLevel(int k) const {
    const int top = k >= 3 ? 3 : k;
    for (int level = top; level >= 1; --level)
        if (!Materials(level)->empty()) return level;
    return 0;
}

void CharacterLOD::ApplyMaterials(int k) {
    const auto* list = Materials(k);
    engine::SkinnedMeshRenderer* r = skinnedRenderer.get();
    if (!list || list->empty() || !r) return;
    // A single null entry rejects the whole list, and the renderer keeps the materials it has.
    if (std::any_of(list->begin(), list->end(), [](const auto& m) { return m == nullptr; })) return;
    r->SetSharedMaterials(*list);
    engine::Debug::Logf("[CharacterLOD] {} Swapped LOD Mats to: {}", transform().root()->gameObject().GetName(), k);
}

void CharacterLOD::Evaluate() {
    engine::Camera* cam = camera1.get();
    if (!cam) return;
    const float d = (cam->transform().position() - transform().position()).magnitude();
    const int level = LevelFor(d);
    // The renderer is touched only when the level changes, which spares a mesh and material swap
    // on every timer tick.
    if (level == currLOD) return;
    const int m = engine::QualitySettings::maximumLODLevel();
    engine::SkinnedMeshRenderer* r = skinnedRenderer.get();
    if (level == 0) {
        if (r) r->sharedMesh = MeshFor(m);
        ApplyMaterials(m);
    } else {
        // The quality setting's maximum level shifts the result towards coarser meshes: with m =
        // 1, level 2 asks for index 3. Sums above 3 are brought back into range by both helpers.
        if (r) r->sharedMesh = MeshFor(m + level);
        ApplyMaterials(BestMaterialLevel(m + level));
    }
    currLOD = level;
}

// ---- followers

void ConstantRotation::Update() { transform().Rotate({0, -Speed * engine::Time::deltaTime(), 0}); }

// Mirrors the object along x and replaces any authored scale.
void LookAtCamera::Start() { transform().SetLocalScale({-1, 1, 1}); }

void LookAtCamera::Update() {
    if (engine::Camera* cam = engine::Camera::main()) transform().LookAt(cam->transform().position());
}

void LookAtPlayer::Update() {
    if (engine::GameObject* target = LookAt.get()) transform().LookAt(target->transform().position());
}

void SimpleFollowTransform::Update() {
    if (engine::Transform* t = physicsTransform.get()) transform().SetPositionAndRotation(t->position(), t->rotation());
}

// ---- BlinkingInteractive

float BlinkingInteractive::AlphaAt(float time, float max) {
    // Also keeps fmod from dividing by zero, which would yield NaN.
    if (max <= 0) return 0;
    // Rises and falls by one unit per second with a period of 2 * max. For max = 0.8, time 0 gives
    // 0, 0.8 gives 0.8, 1.2 gives 0.4 and 1.6 is back at 0.
    return max - std::abs(std::fmod(time, 2 * max) - max);
}

void BlinkingInteractive::Update() {
    engine::Material* m = material.get();
    if (!m) return;
    // Works on a copy, so the alpha authored in color is left untouched.
    engine::Color c = color;
    c.a = AlphaAt(engine::Time::time(), maxAlpha);
    m->SetColor(c);
}

// ---- triggers

void SimpleCumulativeTrigger::Awake() {
    if (!onTriggerEvent) onTriggerEvent = std::make_shared<SimpleTriggerEvent>();
}

// With hitAmountMax = 3 and resetOnTrigger set, every third hit raises the event; without the
// reset, the third hit and each later one do. The count is cleared after Invoke, so listeners
// still see it at its full value.
void SimpleCumulativeTrigger::Hit() {
    ++currentHitAmount;
    if (currentHitAmount < hitAmountMax) return;
    if (onTriggerEvent) onTriggerEvent->Invoke();
    if (resetOnTrigger) currentHitAmount = 0;
}

void SimpleOnTrigger::Awake() {
    if (!onTriggerEvent) onTriggerEvent = std::make_shared<SimpleOnTriggerHit>();
}

// Serves both the enter and the stay callback, so without triggerOnce the event is raised again
// for each stay call.
void SimpleOnTrigger::Triggered(engine::Collider* other) {
    if (!other || other->gameObject().layer() != triggerLayer) return;
    // Once triggerOnce has switched the object off, a contact still delivered afterwards is
    // ignored here.
    if (!gameObject().activeInHierarchy()) return;
    if (onTriggerEvent) onTriggerEvent->Invoke();
    if (triggerOnce) gameObject().SetActive(false);
}

// Each renderer found gets a list of exactly one material, whatever the length of its previous
// list.
void MaterialSwapper::ReplaceMaterial() {
    for (engine::MeshRenderer* r : GetComponentsInChildren<engine::MeshRenderer>(true)) r->SetSharedMaterials({replacingMaterial});
}

}  // namespace quelmark::presentation

using QmCharacterLOD = quelmark::presentation::CharacterLOD;
QM_REFLECT(QmCharacterLOD) {
    using T = quelmark::presentation::CharacterLOD;
    engine::reflect::Type<T>("CharacterLOD")
        .Base<engine::Component>()
        .Field("lod0Dist", &T::lod0Dist)
        .Field("lod1Dist", &T::lod1Dist)
        .Field("lod2Dist", &T::lod2Dist)
        .Field("lod3Dist", &T::lod3Dist)
        .Field("lodTimer", &T::lodTimer);
}
using QmConstantRotation = quelmark::presentation::ConstantRotation;
QM_REFLECT(QmConstantRotation) {
    engine::reflect::Type<QmConstantRotation>("ConstantRotation")
        .Base<engine::Component>()
        .Field("Speed", &QmConstantRotation::Speed);
}
using QmLookAtCamera = quelmark::presentation::LookAtCamera;
QM_REFLECT(QmLookAtCamera) { engine::reflect::Type<QmLookAtCamera>("LookAtCamera").Base<engine::Component>(); }
using QmLookAtPlayer = quelmark::presentation::LookAtPlayer;
QM_REFLECT(QmLookAtPlayer) {
    engine::reflect::Type<QmLookAtPlayer>("LookAtPlayer").Base<engine::Component>().Field("LookAt", &QmLookAtPlayer::LookAt);
}
using QmSimpleFollowTransform = quelmark::presentation::SimpleFollowTransform;
QM_REFLECT(QmSimpleFollowTransform) {
    engine::reflect::Type<QmSimpleFollowTransform>("SimpleFollowTransform")
        .Base<engine::Component>()
        .Field("physicsTransform", &QmSimpleFollowTransform::physicsTransform);
}
using QmAlignGameObjects = quelmark::presentation::AlignGameObjects;
QM_REFLECT(QmAlignGameObjects) { engine::reflect::Type<QmAlignGameObjects>("AlignGameObjects").Base<engine::Component>(); }
using QmBlinkingInteractive = quelmark::presentation::BlinkingInteractive;
// The material is not registered here, and Update does nothing while it is null.
QM_REFLECT(QmBlinkingInteractive) {
    engine::reflect::Type<QmBlinkingInteractive>("BlinkingInteractive")
        .Base<engine::Component>()
        .Field("isBlinking", &QmBlinkingInteractive::isBlinking)
        .Field("color", &QmBlinkingInteractive::color)
        .Field("maxAlpha", &QmBlinkingInteractive::maxAlpha);
}
using QmSimpleCumulativeTrigger = quelmark::presentation::SimpleCumulativeTrigger;
QM_REFLECT(QmSimpleCumulativeTrigger) {
    engine::reflect::Type<QmSimpleCumulativeTrigger>("SimpleCumulativeTrigger")
        .Base<engine::Component>()
        .Field("hitAmountMax", &QmSimpleCumulativeTrigger::hitAmountMax)
        .Field("resetOnTrigger", &QmSimpleCumulativeTrigger::resetOnTrigger);
}
using QmSimpleOnTrigger = quelmark::presentation::SimpleOnTrigger;
QM_REFLECT(QmSimpleOnTrigger) {
    engine::reflect::Type<QmSimpleOnTrigger>("SimpleOnTrigger")
        .Base<engine::Component>()
        .Field("triggerLayer", &QmSimpleOnTrigger::triggerLayer)
        .Field("triggerOnce", &QmSimpleOnTrigger::triggerOnce);
}
using QmMaterialSwapper = quelmark::presentation::MaterialSwapper;
QM_REFLECT(QmMaterialSwapper) { engine::reflect::Type<QmMaterialSwapper>("MaterialSwapper").Base<engine::Component>(); }

/*
 * Completes the arms' links when they wake and switches their mesh between plain and highlighted
 * materials. Awake copies the renderer's material list, ChangeHighlight appends to the list in
 * use, and ResetHighlight puts the copy back, so a reset relies on Awake having found the
 * renderer.
 */
#include "player/character_arms_entity.hpp"

#include "weapons/weapon.hpp"
#include "engine/reflect.hpp"

namespace quelmark::player {

void CharacterArmsEntity::Awake() {
    Entity::Awake();
    // The event handler is looked for on the animator's object, not on this one; without an
    // animator it stays unset.
    if (!armEventHandler)
        if (engine::Animator* a = armsAnimator.get()) armEventHandler = a->GetComponent<AnimationEventHandler>();
    if (!skinnedMeshRenderer) skinnedMeshRenderer = GetComponentInChildren<engine::SkinnedMeshRenderer>(true);
    // Taken before a highlight is added, or the reset would bring the highlight back.
    if (engine::SkinnedMeshRenderer* r = skinnedMeshRenderer.get()) cachedMaterials = r->sharedMaterials;
}

void CharacterArmsEntity::ChangeHighlight(const std::shared_ptr<engine::Material>& material) {
    engine::SkinnedMeshRenderer* r = skinnedMeshRenderer.get();
    if (!r) return;
    // Highlights stack: two materials become four after two calls, and one reset returns to two.
    auto list = r->sharedMaterials;
    list.push_back(material);
    r->SetSharedMaterials(std::move(list));
}

void CharacterArmsEntity::ResetHighlight() {
    if (engine::SkinnedMeshRenderer* r = skinnedMeshRenderer.get()) r->SetSharedMaterials(cachedMaterials);
}

}  // namespace quelmark::player

QM_REFLECT(QmCharacterArmsEntity) {
    using T = quelmark::player::CharacterArmsEntity;
    engine::reflect::Type<T>("CharacterArmsEntity")
        .Base<quelmark::Entity>()
        .Field("armCameraHolder", &T::armCameraHolder)
        .Field("detonatorHolder", &T::detonatorHolder)
        .Field("weaponAttach", &T::weaponAttach)
        .Field("armsAnimator", &T::armsAnimator)
        .Field("detonatorAnimator", &T::detonatorAnimator)
        .Field("armEventHandler", &T::armEventHandler)
        .Field("skinnedMeshRenderer", &T::skinnedMeshRenderer);
}
QM_REFLECT(QmAnimationEntity) {
    using T = quelmark::player::AnimationEntity;
    engine::reflect::Type<T>("AnimationEntity")
        .Base<quelmark::Entity>()
        .Field("armEntity", &T::armEntity)
        .Field("weaponEntity", &T::weaponEntity)
        .Field("armAnimationClip", &T::armAnimationClip)
        .Field("weaponAnimationClip", &T::weaponAnimationClip);
}

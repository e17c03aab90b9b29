#pragma once
// The first-person arms of an operator (a pooled entity: camera holder, detonator holder,
// weapon attach point, the arms and detonator-hand animators and the arms' animation events)
// and the loadout editor's animated preview holder.

#include <memory>
#include <vector>

#include "core/animation_events.hpp"
#include "core/entity.hpp"
#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"

namespace quelmark {
class Weapon;
}

namespace quelmark::player {

class CharacterArmsEntity : public Entity {
public:
    engine::Ref<engine::GameObject> armCameraHolder;
    engine::Ref<engine::GameObject> detonatorHolder;
    engine::Ref<engine::Transform> weaponAttach;
    engine::Ref<engine::Animator> armsAnimator;
    engine::Ref<engine::Animator> detonatorAnimator;
    engine::Ref<AnimationEventHandler> armEventHandler;
    engine::Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;
    std::vector<std::shared_ptr<engine::Material>> cachedMaterials;

    void ChangeHighlight(const std::shared_ptr<engine::Material>& material);
    void ResetHighlight();

    void Awake() override;
    const char* typeName() const override { return "CharacterArmsEntity"; }
};

// The loadout editor's preview: arms, a weapon and the two clips they play.
class AnimationEntity : public Entity {
public:
    engine::Ref<CharacterArmsEntity> armEntity;
    engine::Ref<Weapon> weaponEntity;
    engine::AssetReference armAnimationClip;
    engine::AssetReference weaponAnimationClip;
    const char* typeName() const override { return "AnimationEntity"; }
};

}  // namespace quelmark::player

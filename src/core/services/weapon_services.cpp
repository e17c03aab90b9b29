/*
 * Caches the materials found on an attachment's mesh renderers, then swaps them for a skin or puts
 * them back from that cache. The cache is filled at validation or in Awake, so both skin calls
 * change nothing until one of those has run. Placement and layer changes go straight to the
 * transforms and do not use the cache.
 */
#include "core/services/weapon_services.hpp"

#include "engine/gameobject.hpp"

namespace quelmark {

void AttachmentEntity::OnValidate() { GetDefaultMaterials(); }

void AttachmentEntity::Awake() {
    Entity::Awake();
    GetDefaultMaterials();
}

void AttachmentEntity::GetDefaultMaterials() {
    // A second fill after SetSkin would record the skin as the default, and ChangeToDefaultSkin
    // could no longer undo it.
    if (!defaultMaterials.empty()) return;
    for (engine::Renderer* r : GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
        defaultMaterials.emplace_back(engine::Ref<engine::Renderer>(r), r->sharedMaterials);
    for (engine::Renderer* r : GetComponentsInChildren<engine::MeshRenderer>(true))
        defaultMaterials.emplace_back(engine::Ref<engine::Renderer>(r), r->sharedMaterials);
}

void AttachmentEntity::SetSkin(const std::vector<std::shared_ptr<engine::Material>>& materials) {
    // The whole list goes to each renderer, however many materials it had before; a renderer that
    // no longer exists is skipped.
    for (auto& [renderer, cached] : defaultMaterials)
        if (engine::Renderer* r = renderer.get()) r->SetMaterials(materials);
}

void AttachmentEntity::ChangeToDefaultSkin() {
    for (auto& [renderer, cached] : defaultMaterials)
        if (engine::Renderer* r = renderer.get()) r->SetMaterials(cached);
}

void AttachmentEntity::SetAttachmentOffset(const AttachmentOffsets& offsets) {
    engine::Transform& t = transform();
    t.SetLocalPosition(offsets.displayPositionOffset);
    t.SetLocalEulerAngles(offsets.displayRotationOffset);
    t.SetLocalScale(offsets.displayScaleOffset);
}

void AttachmentEntity::SetAttachmentOffset(const UniAttachmentOffsets& offsets) {
    engine::Transform& t = transform();
    t.SetLocalPosition(offsets.attachmentOffset);
    t.SetLocalEulerAngles(offsets.rotationOffset);
    t.SetLocalScale(offsets.scaleOffset);
}

void AttachmentEntity::IsThirdPerson() {
    for (engine::Transform* t : GetComponentsInChildren<engine::Transform>(true)) t->gameObject().SetLayer(0);
}

}  // namespace quelmark

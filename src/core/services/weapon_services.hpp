#pragma once
// What the layers below the held-item code see of held items: the face of every held item
// (`HeldItem`, the base of `Useable`) with its attachment points, third-person flag and the gun
// calls the item model and the hit presentation make; and the attachment entity the item model
// mounts on those points. The weapons subsystem derives the real items from these.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/entity.hpp"
#include "core/item_object.hpp"
#include "engine/object.hpp"
#include "engine/reflect.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"

namespace quelmark {

// Renderers with the materials each had at start, in the order they were found.
using DefaultMaterialList = std::vector<std::pair<engine::Ref<engine::Renderer>, std::vector<std::shared_ptr<engine::Material>>>>;

// A mounted attachment model: its materials as they were at start (so a skin can be undone)
// and its placement from catalogue offsets.
class AttachmentEntity : public Entity {
public:
    // When at least 0, replaces the gun's arm sway weight while aiming; negative: no override.
    float armTweanAdsOverride = -1;
    // Every mesh renderer under the attachment with its shared materials at start; filled
    // once (validation or creation) and never overwritten by skins.
    DefaultMaterialList defaultMaterials;

    void OnValidate() override;
    void Awake() override;

    // Caches the default materials once: an empty cache is filled, a filled one is kept.
    void GetDefaultMaterials();
    // Every cached renderer takes the list as its materials (nothing without a cache).
    void SetSkin(const std::vector<std::shared_ptr<engine::Material>>& materials);
    // Every cached renderer gets its cached list back.
    void ChangeToDefaultSkin();
    // Local position, Euler angles and scale from display offsets.
    void SetAttachmentOffset(const AttachmentOffsets& offsets);
    // Local position, Euler angles and scale from the per-gun offsets (`armsOffset` is the
    // arms' share and is not used here).
    void SetAttachmentOffset(const UniAttachmentOffsets& offsets);
    // Puts every object under the attachment on layer 0 (third-person guns, display models).
    void IsThirdPerson();

    const char* typeName() const override { return "AttachmentEntity"; }
};

// One mount of a held item: where an attachment sits and the one mounted there, if any.
struct AttachmentPoint {
    engine::Ref<AttachmentEntity> attachment;
    engine::Ref<engine::Transform> attachmentPosition;
};

// The face of a held item (the real items derive from it through `Useable`).
class HeldItem : public Entity {
public:
    // The item's attachment slots by type (created empty; authored per item).
    std::map<AttachmentType, AttachmentPoint> weaponAttachments;
    // Set on the third-person copy of a held item; only third-person requests take it.
    bool isATPWeapon = false;

    // True for guns (the pool's third-person rule and the hit presentation read guns only).
    virtual bool isGun() const { return false; }
    // A gun's muzzle point (where tracers and flashes start); none for other items.
    virtual engine::Transform* GunMuzzle() const { return nullptr; }
    // A gun's seconds between shots (its fire sound's loop switch follows it); 0 for others.
    virtual float FireCoolDown() const { return 0; }
    // The holder's head camera and body (where a held item's sounds start and what they
    // follow); none while unheld.
    virtual engine::Transform* OwnerHeadCamera() const { return nullptr; }
    virtual engine::Transform* OwnerTransform() const { return nullptr; }
    // A gun's renderers and attachments go back to their default materials.
    virtual void ChangeToDefaultSkin() {}
    // A gun applies a cosmetic (skins only; the rest is refused with an error).
    virtual void SetCosmetic(std::shared_ptr<ItemObjectBase> /*cosmetic*/) {}

    const char* typeName() const override { return "HeldItem"; }
};

// True for the third-person copy of a gun.
inline bool IsThirdPersonWeapon(const Entity* e) {
    auto* item = dynamic_cast<const HeldItem*>(e);
    return item && item->isGun() && item->isATPWeapon;
}

}  // namespace quelmark

namespace engine::reflect {
// The attachment slots of an item data file: a table keyed by attachment type names.
template <>
Codec CodecFor<std::map<quelmark::AttachmentType, quelmark::AttachmentPoint>>();
}  // namespace engine::reflect

#pragma once
// What the pools and the item model need of weapons: the held-item base with its third-person
// flag, the weapon's pooling flag that refills ammunition, its attachment points and skin
// calls (recorded), its first-person muzzle, and the attachment entity's placement. The
// weapons subsystem builds on these.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/entity.hpp"
#include "core/item_object.hpp"
#include "engine/object.hpp"
#include "engine/transform.hpp"

namespace quelmark {

class Useable : public Entity {
public:
    // Set on the third-person copy of a held item; only third-person requests take it.
    bool isATPWeapon = false;
    // The item's twin: the third-person copy of a first-person item, or none.
    engine::Ref<Entity> linkedWeapon;
    const char* typeName() const override { return "Useable"; }
};

// A held item that builds fortifications.
class FortificationUseable : public Useable {
public:
    const char* typeName() const override { return "FortificationUseable"; }
};

// A mounted attachment model.
class AttachmentEntity : public Entity {
public:
    // Local position, Euler angles and scale from the offsets.
    void SetAttachmentOffset(const UniAttachmentOffsets& offsets) {
        engine::Transform& t = transform();
        t.SetLocalPosition(offsets.attachmentOffset);
        t.SetLocalEulerAngles(offsets.rotationOffset);
        t.SetLocalScale(offsets.scaleOffset);
    }
    const char* typeName() const override { return "AttachmentEntity"; }
};

// One mount of a gun: where an attachment sits and the one mounted there, if any.
struct AttachmentPoint {
    engine::Ref<engine::Transform> attachmentPosition;
    engine::Ref<AttachmentEntity> attachment;
};

class Weapon : public Useable {
public:
    // The first-person muzzle (where tracers and flashes start).
    engine::Ref<engine::Transform> tracerExitPosition;
    // The gun's mounts by attachment type.
    std::map<AttachmentType, AttachmentPoint> weaponAttachments;

    // Skin calls, recorded until the weapons subsystem applies materials.
    int defaultSkinCalls = 0;
    std::vector<std::shared_ptr<ItemObjectBase>> cosmeticsSet;
    // Puts the gun's and its attachments' renderers back to their default materials.
    virtual void ChangeToDefaultSkin() { ++defaultSkinCalls; }
    // Applies a weapon cosmetic.
    virtual void SetCosmetic(std::shared_ptr<ItemObjectBase> cosmetic) { cosmeticsSet.push_back(std::move(cosmetic)); }

    int32_t maxAmmoInClip = 0;
    int32_t maxAmmoInTotal = 0;
    int32_t currentAmmoInClip = 0;
    int32_t currentAmmoInTotal = 0;
    bool isReloading = false;
    bool isReloadingEmpty = false;

    // Making the weapon poolable refills it and clears both reloading flags.
    void SetAllowPooling(bool value) override {
        if (value) {
            currentAmmoInClip = maxAmmoInClip;
            currentAmmoInTotal = maxAmmoInTotal;
            isReloading = false;
            isReloadingEmpty = false;
        }
        Useable::SetAllowPooling(value);
    }
    const char* typeName() const override { return "Weapon"; }
};

// True for a third-person weapon copy.
inline bool IsThirdPersonWeapon(const Entity* e) {
    auto* w = dynamic_cast<const Weapon*>(e);
    return w && w->isATPWeapon;
}

}  // namespace quelmark

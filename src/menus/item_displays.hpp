#pragma once
// The small pooled widgets of the operator and loadout pages: list entries for weapons,
// attachments, skins and animations (ItemDisplay) under headings (ItemDisplayCategory), the
// profile cosmetic window's entries (CosmeticDisplayEntity), the pooled 3D plaque of a cosmetic
// (CosmeticPlaqueEntity) and the operator portraits (OperatorDisplay). An entry reports a tap
// through its typed event and leaves the decision to its page; taps are ignored while the page
// container spawns a 3D preview. An entry drops its button listeners when disabled, so a reused
// entry never reports to a page that no longer owns it.

#include <cstdint>
#include <memory>
#include <string>

#include "backend/inventory_records.hpp"
#include "backend/item_model.hpp"
#include "core/entity.hpp"
#include "core/event_manager.hpp"
#include "engine/render_data.hpp"
#include "engine/ui.hpp"
#include "net/wire/records.hpp"

namespace quelmark::menus {

class ItemDisplay;

class ViewWeaponEvent : public EventManager<ViewWeaponEvent, ItemDisplay*> {};
class ViewOperatorEvent : public EventManager<ViewOperatorEvent, Guid> {};

// The sprite an image shows for an icon address (none for an empty or unknown one).
std::shared_ptr<engine::Sprite> LoadIconSprite(const engine::AssetReference& icon);

class ItemDisplay : public Entity {
public:
    engine::Ref<engine::Image> itemImage;
    engine::Ref<engine::Button> itemButton;
    engine::Ref<engine::GameObject> selected;
    engine::Ref<engine::GameObject> equiped;
    engine::Ref<engine::GameObject> locked;
    std::unique_ptr<ViewWeaponEvent> viewWeaponEvent;

    void OnEnable() override;
    void OnDisable() override;
    // Ignored while a preview spawns; otherwise raises viewWeaponEvent with this entry.
    virtual void OnItemButtonClicked();

    void AssignItem(std::shared_ptr<backend::WeaponObject> itemObject, std::shared_ptr<backend::WeaponInvData> itemServerData);
    void AssignAttachment(std::shared_ptr<backend::IAttachmentObject> attachmentObject,
                          std::shared_ptr<const backend::IAttachmentInfo> attachmentServerData);
    void AssignAnim(std::shared_ptr<backend::WepAnimObject> animObject);

    const std::shared_ptr<backend::WeaponObject>& GetItemObject() const { return _itemObject; }
    const std::shared_ptr<backend::WeaponInvData>& GetItemServerData() const { return _itemServerData; }
    const std::shared_ptr<backend::IAttachmentObject>& GetAttachmentObject() const { return _attachmentObject; }
    const std::shared_ptr<const backend::IAttachmentInfo>& GetAttachmentServerData() const { return _attachmentServerData; }
    const std::shared_ptr<backend::WepAnimObject>& GetAnimObject() const { return _animObject; }

    const char* typeName() const override { return "ItemDisplay"; }

protected:
    std::shared_ptr<backend::WeaponObject> _itemObject;
    std::shared_ptr<backend::WeaponInvData> _itemServerData;
    std::shared_ptr<backend::IAttachmentObject> _attachmentObject;
    std::shared_ptr<const backend::IAttachmentInfo> _attachmentServerData;
    std::shared_ptr<backend::WepAnimObject> _animObject;
};

class ItemDisplayCategory : public Entity {
public:
    engine::Ref<engine::Text> categoryName;
    engine::Ref<engine::RectTransform> contentTransform;
    const char* typeName() const override { return "ItemDisplayCategory"; }
};

// The window that owns cosmetic entries (the profile cosmetic window).
class ICosmeticWindow {
public:
    virtual ~ICosmeticWindow() = default;
    virtual void SetCosmetic(int32_t index) = 0;
};

class CosmeticDisplayEntity : public ItemDisplay {
public:
    int32_t index = 0;
    ICosmeticWindow* parentEntity = nullptr;
    engine::Ref<engine::Image> connectedImage;
    std::shared_ptr<backend::ProfileCosmeticObject> cosmeticObject;

    // The window's image takes this entry's sprite, the window picks this entry, the entry is
    // marked selected (no event, no preview check).
    void OnItemButtonClicked() override;
    const char* typeName() const override { return "CosmeticDisplayEntity"; }
};

class CosmeticPlaqueEntity : public Entity {
public:
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    const char* typeName() const override { return "CosmeticPlaqueEntity"; }
};

// A plaque of the cosmetic's plaqueID from the pool, showing the cosmetic's sprite.
CosmeticPlaqueEntity* SpawnPlaqueWithSprite(const backend::ProfileCosmeticObject& cosmetic);

class OperatorDisplay : public engine::Component {
public:
    engine::Ref<engine::Image> operatorIcon;
    engine::Ref<engine::Button> operatorButton;
    engine::Ref<engine::GameObject> selected;
    engine::Ref<engine::GameObject> locking;
    Guid displayID{};
    std::shared_ptr<backend::OperatorObject> operatorObject;
    std::unique_ptr<ViewOperatorEvent> viewOperatorEvent;

    void Start() override;
    void OnDestroy() override;
    void OnOperatorButtonClicked();
    void SetOperator(std::shared_ptr<backend::OperatorObject> op);
    void SetLocking(bool value);
    void SetSelected(bool value);
    const char* typeName() const override { return "OperatorDisplay"; }
};

void RegisterItemDisplayTypes();

}  // namespace quelmark::menus

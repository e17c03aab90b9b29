/*
 * Runs small list widgets of the menus: it fills them from backend objects, turns taps into events
 * and spawns cosmetic plaques. The Assign methods of ItemDisplay store the given object, with its
 * server data where there is any, and set the icon; a tap then raises viewWeaponEvent with the
 * entry itself, so a listener reads the stored objects back from it. CosmeticDisplayEntity
 * replaces that tap with a direct call to its window, while OperatorDisplay sends its displayID.
 */
#include "menus/item_displays.hpp"

#include "core/pooling.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "frontend/page_container.hpp"

namespace quelmark::menus {

namespace {
void Show(const engine::Ref<engine::GameObject>& marker, bool shown) {
    if (engine::GameObject* go = marker.get()) go->SetActive(shown);
}
void ShowSprite(const engine::Ref<engine::Image>& image, std::shared_ptr<engine::Sprite> sprite) {
    if (engine::Image* i = image.get()) i->sprite = std::move(sprite);
}
}  // namespace

// Callers in this file hand a null result on to the image, so a reused entry loses its former icon
// when the new object has none.
std::shared_ptr<engine::Sprite> LoadIconSprite(const engine::AssetReference& icon) {
    if (icon.empty()) return nullptr;
    return engine::LoadAssetNow<engine::Sprite>(icon.address);
}

// ---------------------------------------------------------------- ItemDisplay

void ItemDisplay::OnEnable() {
    // The bound method is virtual, so for a CosmeticDisplayEntity the same listener runs its
    // override. Each enabling adds the listener and OnDisable takes it off again, which keeps one
    // tap from being reported twice.
    if (engine::Button* b = itemButton.get())
        b->onClick.AddListener(engine::Delegate<>::Bind<&ItemDisplay::OnItemButtonClicked>(this));
}

void ItemDisplay::OnDisable() {
    Entity::OnDisable();
    if (engine::Button* b = itemButton.get()) b->onClick.RemoveAllListeners();
}

void ItemDisplay::OnItemButtonClicked() {
    if (frontend::PageContainer::IsSpawningObject()) return;
    if (!viewWeaponEvent) viewWeaponEvent = std::make_unique<ViewWeaponEvent>();
    viewWeaponEvent->Invoke(this);
}

void ItemDisplay::AssignItem(std::shared_ptr<backend::WeaponObject> itemObject,
                             std::shared_ptr<backend::WeaponInvData> itemServerData) {
    _itemObject = std::move(itemObject);
    _itemServerData = std::move(itemServerData);
    if (_itemObject) ShowSprite(itemImage, LoadIconSprite(_itemObject->itemIcon()));
}

void ItemDisplay::AssignAttachment(std::shared_ptr<backend::IAttachmentObject> attachmentObject,
                                   std::shared_ptr<const backend::IAttachmentInfo> attachmentServerData) {
    _attachmentObject = std::move(attachmentObject);
    _attachmentServerData = std::move(attachmentServerData);
    if (_attachmentObject) {
        // A skin's icon is an identity whose sprite comes from the pool; other attachments carry
        // an asset reference that is loaded by address.
        if (auto* skin = dynamic_cast<backend::SkinObject*>(_attachmentObject.get())) {
            IdentityPtr icon = skin->iconObject.get();
            ShowSprite(itemImage, icon ? PoolingManager::GetAssetFromPool<engine::Sprite>(icon) : nullptr);
        } else {
            ShowSprite(itemImage, LoadIconSprite(_attachmentObject->itemIcon()));
        }
    }
    // The lock shows only when server data exists and reports the attachment as not unlocked; with
    // null data it is hidden.
    Show(locked, _attachmentServerData && !_attachmentServerData->IsUnlocked());
}

void ItemDisplay::AssignAnim(std::shared_ptr<backend::WepAnimObject> animObject) {
    _animObject = std::move(animObject);
    if (_animObject) ShowSprite(itemImage, LoadIconSprite(_animObject->itemIcon()));
}

// ---------------------------------------------------------------- cosmetics

void CosmeticDisplayEntity::OnItemButtonClicked() {
    if (engine::Image* target = connectedImage.get()) {
        if (engine::Image* own = itemImage.get()) target->sprite = own->sprite;
        target->preserveAspect = cosmeticObject && cosmeticObject->preserveAspectRatio;
    }
    // The mark is set after SetCosmetic returns, so a window that clears the marks of its entries
    // in that call does not wipe this one.
    if (parentEntity) parentEntity->SetCosmetic(index);
    Show(selected, true);
}

// Returns null when the cosmetic has no plaqueID or the pool gives no entity, so callers must
// check. The plaque is chosen by plaqueID and its picture by the cosmetic's own identity; without
// that identity the renderer's sprite is left as it is.
CosmeticPlaqueEntity* SpawnPlaqueWithSprite(const backend::ProfileCosmeticObject& cosmetic) {
    IdentityPtr plaque = cosmetic.plaqueID.get();
    if (!plaque) return nullptr;
    auto* entity = PoolingManager::GetFromPool<CosmeticPlaqueEntity>(plaque, true, false, true, nullptr);
    if (!entity) return nullptr;
    if (engine::SpriteRenderer* r = entity->spriteRenderer.get())
        if (IdentityPtr self = cosmetic.SelfIdentity()) r->sprite = PoolingManager::GetAssetFromPool<engine::Sprite>(self);
    return entity;
}

// ---------------------------------------------------------------- operators

void OperatorDisplay::Start() {
    if (engine::Button* b = operatorButton.get())
        b->onClick.AddListener(engine::Delegate<>::Bind<&OperatorDisplay::OnOperatorButtonClicked>(this));
}

void OperatorDisplay::OnDestroy() {
    if (engine::Button* b = operatorButton.get())
        b->onClick.RemoveListener(engine::Delegate<>::Bind<&OperatorDisplay::OnOperatorButtonClicked>(this));
}

void OperatorDisplay::OnOperatorButtonClicked() {
    if (frontend::PageContainer::IsSpawningObject()) return;
    if (!viewOperatorEvent) viewOperatorEvent = std::make_unique<ViewOperatorEvent>();
    // Listeners get the Guid in displayID, not operatorObject. SetOperator does not fill
    // displayID, so whoever sets up the portrait must set it as well.
    viewOperatorEvent->Invoke(displayID);
    Show(selected, true);
}

void OperatorDisplay::SetOperator(std::shared_ptr<backend::OperatorObject> op) {
    operatorObject = std::move(op);
    if (operatorObject) ShowSprite(operatorIcon, LoadIconSprite(operatorObject->itemIcon()));
    // This clears the lock mark on every call, so SetLocking(true) has to come after SetOperator.
    Show(locking, false);
}

void OperatorDisplay::SetLocking(bool value) { Show(locking, value); }
void OperatorDisplay::SetSelected(bool value) { Show(selected, value); }

}  // namespace quelmark::menus

using QmItemDisplay = quelmark::menus::ItemDisplay;
// The macro argument becomes part of a function name, QmReflect_QmItemDisplay, which
// RegisterItemDisplayTypes calls; hence the alias, as a qualified name cannot be part of an
// identifier.
QM_REFLECT(QmItemDisplay) {
    using D = quelmark::menus::ItemDisplay;
    engine::reflect::Type<D>("ItemDisplay")
        .Base<quelmark::Entity>()
        .Field("itemImage", &D::itemImage)
        .Field("itemButton", &D::itemButton)
        .Field("selected", &D::selected)
        .Field("equiped", &D::equiped)
        .Field("locked", &D::locked);
}
using QmItemDisplayCategory = quelmark::menus::ItemDisplayCategory;
QM_REFLECT(QmItemDisplayCategory) {
    using D = quelmark::menus::ItemDisplayCategory;
    engine::reflect::Type<D>("ItemDisplayCategory")
        .Base<quelmark::Entity>()
        .Field("categoryName", &D::categoryName)
        .Field("contentTransform", &D::contentTransform);
}
using QmCosmeticDisplayEntity = quelmark::menus::CosmeticDisplayEntity;
QM_REFLECT(QmCosmeticDisplayEntity) {
    using D = quelmark::menus::CosmeticDisplayEntity;
    engine::reflect::Type<D>("CosmeticDisplayEntity")
        .Base<quelmark::menus::ItemDisplay>()
        .Field("index", &D::index)
        .Field("connectedImage", &D::connectedImage);
}
using QmCosmeticPlaqueEntity = quelmark::menus::CosmeticPlaqueEntity;
QM_REFLECT(QmCosmeticPlaqueEntity) {
    using D = quelmark::menus::CosmeticPlaqueEntity;
    engine::reflect::Type<D>("CosmeticPlaqueEntity").Base<quelmark::Entity>().Field("spriteRenderer", &D::spriteRenderer);
}
using QmOperatorDisplay = quelmark::menus::OperatorDisplay;
QM_REFLECT(QmOperatorDisplay) {
    using D = quelmark::menus::OperatorDisplay;
    engine::reflect::Type<D>("OperatorDisplay")
        .Base<engine::Component>()
        .Field("operatorIcon", &D::operatorIcon)
        .Field("operatorButton", &D::operatorButton)
        .Field("selected", &D::selected)
        .Field("locking", &D::locking);
}

namespace quelmark::menus {
// ItemDisplay is registered before CosmeticDisplayEntity, which names it as its base.
void RegisterItemDisplayTypes() {
    QmReflect_QmItemDisplay();
    QmReflect_QmItemDisplayCategory();
    QmReflect_QmCosmeticDisplayEntity();
    QmReflect_QmCosmeticPlaqueEntity();
    QmReflect_QmOperatorDisplay();
}
}  // namespace quelmark::menus

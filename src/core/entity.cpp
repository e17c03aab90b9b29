#include "core/entity.hpp"

#include "core/enum_table.hpp"
#include "core/item_object.hpp"
#include "core/pooling.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"

namespace quelmark {

namespace {
// The addresses of the catalogue's item assets (loaded by the item loader).
constexpr const char* kItemAddressPrefix = "items/";
}  // namespace

void Entity::Awake() {
    if (!identityType && !identityTypeAsset.empty()) {
        const std::string& address = identityTypeAsset.address;
        if (address.rfind(kItemAddressPrefix, 0) == 0) {
            // A catalogue item (a scene's spawn point names the item the server spawns).
            identityType = item_link_detail::LoadItem(address);
        } else {
            // The entity keeps the identity alive by itself; the load is not held. An identity
            // file without a written key takes the one its address hashes to, so the entity files
            // under the same pool key as the identity its pool spawned it from.
            identityType = item_link_detail::LoadPlainIdentity(address);
        }
    }
    if (!identityType) engine::Debug::LogWarning("Entity has no IdentityType assigned: " + gameObject().GetName());
}

Entity::~Entity() { PoolingManager::NoteMayBeFree(*this); }

void Entity::SetAllowPooling(bool value) {
    _allowPooling = value;
    if (value) PoolingManager::NoteMayBeFree(*this);
}

void IPoolable::NoteUsageFreed(engine::GameObject& go) { PoolingManager::NoteObjectMayBeFree(go); }

bool Entity::IsActive() const { return gameObject().activeSelf(); }

void Entity::ResetLocals() {
    transform().SetLocalPosition(engine::Vector3{0, 0, 0});
    transform().SetLocalRotation(engine::Quaternion::identity());
    transform().SetLocalScale(engine::Vector3{1, 1, 1});
}

void Entity::ResetRectUILocals() {
    if (auto* rect = GetComponent<engine::RectTransform>()) {
        rect->SetOffsetMax(engine::Vector2{0, 0});
        rect->SetOffsetMin(engine::Vector2{0, 0});
    }
}

void PooledComponent::OnEnable() {
    spawnedEvent.Invoke();
}

void PooledComponent::Despawn() {
    despawnedEvent.Invoke();
    gameObject().SetActive(false);
}

}  // namespace quelmark

using QmEntity = quelmark::Entity;
QM_REFLECT(QmEntity) {
    engine::reflect::Type<quelmark::Entity>("Entity")
        .Base<engine::Component>()
        .Field("entityName", &quelmark::Entity::entityName)
        .Field("identityType", &quelmark::Entity::identityTypeAsset)
        .Field("trackAudioPosition", &quelmark::Entity::trackAudioPosition)
        .Field("_allowPooling", &quelmark::Entity::_allowPooling);
}
using QmPooledComponent = quelmark::PooledComponent;
QM_REFLECT(QmPooledComponent) {
    engine::reflect::Type<quelmark::PooledComponent>("PooledComponent")
        .Base<engine::Component>()
        .Field("spawnedEvent", &quelmark::PooledComponent::spawnedEvent)
        .Field("despawnedEvent", &quelmark::PooledComponent::despawnedEvent);
}
namespace engine::reflect {
template <>
Codec CodecFor<std::map<quelmark::AttachmentType, quelmark::AttachmentPoint>>() {
    return quelmark::EnumTableCodec<quelmark::AttachmentType, quelmark::AttachmentPoint>();
}
}  // namespace engine::reflect
using QmAttachmentPoint = quelmark::AttachmentPoint;
QM_REFLECT(QmAttachmentPoint) {
    engine::reflect::Type<quelmark::AttachmentPoint>("AttachmentPoint")
        .Field("attachment", &quelmark::AttachmentPoint::attachment)
        .Field("attachmentPosition", &quelmark::AttachmentPoint::attachmentPosition);
}
using QmHeldItem = quelmark::HeldItem;
QM_REFLECT(QmHeldItem) {
    engine::reflect::Type<quelmark::HeldItem>("HeldItem")
        .Base<quelmark::Entity>()
        .Field("weaponAttachments", &quelmark::HeldItem::weaponAttachments)
        .Field("isATPWeapon", &quelmark::HeldItem::isATPWeapon);
}
using QmAttachmentEntity = quelmark::AttachmentEntity;
QM_REFLECT(QmAttachmentEntity) {
    engine::reflect::Type<quelmark::AttachmentEntity>("AttachmentEntity")
        .Base<quelmark::Entity>()
        .Field("armTweanAdsOverride", &quelmark::AttachmentEntity::armTweanAdsOverride);
}

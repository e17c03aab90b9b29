#pragma once
// The item model: every designer-authored catalogue item (operators, weapons and gadgets,
// explosives, attachments, cosmetics, bundles, inventory items, profile cosmetics). The item
// base and the spawnable item are core's (core/item_object.hpp), since the pools read them.
// Items are data assets (backend/item_assets.hpp), held as std::shared_ptr<ItemObjectBase>;
// the item catalogue joins the player's backend records onto them at run time (the fields
// marked "run time" below). Identifiers compare exactly.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "backend/inventory_records.hpp"
#include "core/identity_cache.hpp"
#include "core/item_object.hpp"
#include "core/services/effects_fx_services.hpp"
#include "core/services/player_services.hpp"
#include "core/services/weapon_services.hpp"
#include "engine/curve.hpp"
#include "engine/routine.hpp"
#include "engine/ui.hpp"
#include "net/protocol/hit_records.hpp"

namespace quelmark {

template <>
struct EnumMembers<BodyPartTypes> {
    static constexpr std::string_view typeName = "BodyPartTypes";
    static constexpr EnumMember<BodyPartTypes> list[] = {{"Head", BodyPartTypes::Head},
                                                         {"Body", BodyPartTypes::Body},
                                                         {"ArmsLegs", BodyPartTypes::ArmsLegs},
                                                         {"Breakables", BodyPartTypes::Breakables}};
};
template <>
struct EnumMembers<TypeOfHit> {
    static constexpr std::string_view typeName = "TypeOfHit";
    static constexpr EnumMember<TypeOfHit> list[] = {{"Shot", TypeOfHit::Shot},
                                                     {"Melee", TypeOfHit::Melee},
                                                     {"Shotgun", TypeOfHit::Shotgun},
                                                     {"Knife", TypeOfHit::Knife}};
};

}  // namespace quelmark

namespace quelmark::backend {

enum class EntityType : int32_t {
    AssaultRifle = 0,
    SMG = 1,
    Shotgun = 2,
    Sniper = 3,
    Pistol = 4,
    Knife = 5,
    OperatorGadget = 6,
    Gear = 7,
    Gadget = 8,
};
enum class EffectOfThrowable : int32_t { Damage = 0, Toxic = 1, Flash = 2 };
enum class AnimType : int32_t { SwitchIn = 0, SwitchOut = 1, Reload = 2, Inspect = 3 };
enum class OperatorType : int32_t { both = 0, attacker = 1, defender = 2 };

// The skin that stands for no skin.
inline constexpr const char* kDefaultSkinId = "SK000";

// Raised by the operations a plain cosmetic does not have.
class NotImplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class WeaponObject;
class IAttachmentObject;

using RefreshRoutine = std::function<engine::Routine()>;

// ---------------------------------------------------------------- spawnable items

class WeaponObject : public ItemObject {
public:
    enum class WeaponGrip : int32_t { Custom = 0, OneHanded = 1, TwoHanded = 2, TwoHandedHeavy = 3 };

    WeaponGrip weaponGrip = WeaponGrip::Custom;
    EntityType entityType = EntityType::AssaultRifle;
    TypeOfWeapon serverWeaponType = TypeOfWeapon::Primary;
    std::map<TypeOfHit, float> hitSphereRadius;
    // Damage of a shot by distance (world units).
    engine::AnimationCurve damageCurve;
    float maxDamage = 0.0f;
    engine::AnimationCurve meleeCurve;
    std::map<BodyPartTypes, float> weaponBodyPartDamage;
    std::map<BodyPartTypes, float> meleeBodyPartDamage;
    float baseAnimAdsSpeed = 1.0f;
    float baseFovAdsSpeed = 1.0f;
    ItemLink<ItemObject> itemObjectReference;
    // Run time: every attachment and cosmetic the player may put on this weapon, with its record.
    IdentityCache<IAttachmentObject, std::shared_ptr<const IAttachmentInfo>> weaponsAssignedAttachmentDataCache;
    std::string SkinId;
    float recoilTimeModifier = 0.0f;
    float yRecoilValueModifier = 0.1f;
    float xRecoilValueModifier = 0.1f;
    float generalRecoilDeviation = 0.5f;
    float recoverSpeed = 0.0f;
    float bulletSpread = 10.0f;
    float bulletSpreadADS = 0.01f;
};

class OperatorObject : public ItemObject {
public:
    std::string voiceLineManifestAddress;
    ItemLink<ItemObject> operatorFPArms;
    engine::AnimationCurve fallDamageCurve;
    engine::AssetReference operatorPreview;  // sprite
    engine::AssetReference abilityIcon;      // sprite
    std::string abilityDescription;
    uint32_t m_operatorDescriptionTranslation = 0;
    Tier tier;
    // Run time: the operator's backend record and the weapons it may carry with theirs.
    std::optional<OperatorInvData> operatorServerData;
    IdentityCache<WeaponObject, WeaponInvData> operatorsAssignedWeaponsDataCache;

    uint32_t operatorDescriptionTranslation() const { return m_operatorDescriptionTranslation; }
    // The localised text of the description key; empty for key 0.
    std::string operatorDescription() const;

    // Loads the voice-line manifest on the pooling manager's routines and calls back once with
    // it, or with nullptr when the load failed.
    void RetrieveVoiceLineAsync(std::function<void(std::shared_ptr<VoiceLineManifest>)> callback) const;
};

class ExplosiveObject : public ItemObject {
public:
    // Damage fraction by distance; the time of the last key is the explosion radius.
    engine::AnimationCurve damageCurve;
    float maxDamage = 0.0f;
    engine::AnimationCurve destructableDamageCurve;
    float destructableDamageMult = 0.0f;
    EffectOfThrowable effectOfThrowable = EffectOfThrowable::Damage;
    std::string weaponGadgetReferenceID;
};

// ---------------------------------------------------------------- attachments and cosmetics

// What the loadout screens and the held gun ask of an attachment or a cosmetic.
class IAttachmentObject {
public:
    virtual ~IAttachmentObject() = default;
    virtual AttachmentType typeOfAttachment() const = 0;
    virtual const std::string& itemName() const = 0;
    virtual const std::string& itemId() const = 0;
    virtual const engine::AssetReference& itemIcon() const = 0;
    virtual const std::vector<Stat>& Stats() const = 0;
    virtual bool IsAssignableForWeapon(const HeldItem& weapon) const = 0;
    virtual bool IsAssignableForWeapon(const WeaponObject& weapon) const = 0;
    // Mounts this item on the gun; the mounted entity, or nullptr.
    virtual AttachmentEntity* AssignAttachmentToWeapon(HeldItem& weapon, const IdentityType* weaponIdentity) = 0;
    virtual void DestroyAttachment(HeldItem& weapon) = 0;
    virtual bool IsEquipped(const WeaponInvData& weaponInfo, const std::string& operatorId) const = 0;
    // Saves the equip choice; `refresh` reloads the loadout before the waiting window closes.
    virtual void SaveAttachment(const std::string& operatorId, const std::string& weaponId,
                                const std::string& attachmentId, RefreshRoutine refresh) = 0;
    virtual float RetrieveStatModifiedValue(StatType statType, float baseValue) const = 0;
};

class AttachmentObject : public ItemObjectBase, public IAttachmentObject {
public:
    static constexpr const char* Offsets = "Offsets";

    ::quelmark::AttachmentType AttachmentType = ::quelmark::AttachmentType::Scope;
    std::string AttachementName;
    std::string AttachmentId;
    engine::AssetReference attachmentIcon;  // sprite
    std::vector<Stat> m_stats;
    float DamageBonus = 0.0f;
    float fireRateModifier = 0.0f;
    float reloadSpeedModifier = 0.0f;
    float magazineSizeOffset = 0.0f;
    float adsSpeedOffset = 0.0f;
    float animAdsSpeedOffset = 0.0f;
    float inputSensitivityOffset = 0.0f;
    float yRecoilModifier = 1.0f;
    float xRecoilModifier = 1.0f;
    float adsYRecoilModifier = 1.0f;
    float adsXRecoilModifier = 1.0f;
    float bulletSpreadModifier = 1.0f;
    float recoilDeviationModifier = 1.0f;
    float zTimeModifierADS = 1.0f;
    float zSpeedModifierADS = 1.0f;
    float yLimitModifier = 0.0f;
    float xLimitModifier = 0.0f;
    // Placement per weapon identity, keyed by the identity's address.
    std::map<std::string, UniAttachmentOffsets> attachmentOffset;

    // An attachment is named, identified and shown by its own three fields.
    const std::string& itemName() const override { return AttachementName; }
    void SetItemName(std::string value) override { AttachementName = std::move(value); }
    const std::string& itemId() const override { return AttachmentId; }
    void SetItemId(std::string value) override { AttachmentId = std::move(value); }
    const engine::AssetReference& itemIcon() const override { return attachmentIcon; }
    void SetItemIcon(engine::AssetReference value) override { attachmentIcon = std::move(value); }

    ::quelmark::AttachmentType typeOfAttachment() const override { return AttachmentType; }
    const std::vector<Stat>& Stats() const override { return m_stats; }
    bool IsAssignableForWeapon(const HeldItem& weapon) const override;
    bool IsAssignableForWeapon(const WeaponObject& weapon) const override;
    AttachmentEntity* AssignAttachmentToWeapon(HeldItem& weapon, const IdentityType* weaponIdentity) override;
    void DestroyAttachment(HeldItem& weapon) override;
    bool IsEquipped(const WeaponInvData& weaponInfo, const std::string& operatorId) const override;
    void SaveAttachment(const std::string& operatorId, const std::string& weaponId, const std::string& attachmentId,
                        RefreshRoutine refresh) override;
    float RetrieveStatModifiedValue(StatType statType, float baseValue) const override;

    // Designer tool: replaces m_stats with the eight stats built from the stat sources.
    void PopulateStatsAutomatically();
};

class Scope : public AttachmentObject {
public:
    std::string scopeParameters;
    engine::AssetReference scopeRenderer;        // skinned mesh renderer
    engine::AssetReference scopeRenderMesh;      // engine object
    engine::AssetReference scopeSpriteRenderer;  // sprite renderer
    engine::AssetReference scopeTexture;         // sprite
    float scopeTextureSize = 0.0045f;
    float mainCameraFov = 20.0f;
    float armCameraFov = 20.0f;
    float adsFireAnimWeight = 1.0f;
    float ZRecoilStrength = 1.0f;
};

class Grip : public AttachmentObject {
public:
    engine::AssetReference gripRenderer;  // skinned mesh renderer
};

class Muzzle : public AttachmentObject {
public:
    engine::AssetReference muzzleRenderer;  // skinned mesh renderer
    bool silent = false;
};

class CosmeticObject : public ItemObjectBase, public IAttachmentObject {
public:
    // Run time: the store's record of this cosmetic.
    std::optional<CosmeticBase> cosmeticServerObjectCache;
    CosmeticType cosmeticType = CosmeticType::Weapon;
    std::vector<Stat> m_stats;

    const std::string& nameOfAttachment() const { return itemName(); }
    const std::string& itemName() const override { return ItemObjectBase::itemName(); }
    const std::string& itemId() const override { return ItemObjectBase::itemId(); }
    const engine::AssetReference& itemIcon() const override { return ItemObjectBase::itemIcon(); }
    const std::vector<Stat>& Stats() const override { return m_stats; }

    // A plain cosmetic: reported as Scope, fits no weapon, keeps values; the mounting and
    // saving operations raise NotImplementedError.
    ::quelmark::AttachmentType typeOfAttachment() const override { return ::quelmark::AttachmentType::Scope; }
    bool IsAssignableForWeapon(const HeldItem&) const override { return false; }
    bool IsAssignableForWeapon(const WeaponObject&) const override { return false; }
    AttachmentEntity* AssignAttachmentToWeapon(HeldItem& weapon, const IdentityType* weaponIdentity) override;
    void DestroyAttachment(HeldItem& weapon) override;
    bool IsEquipped(const WeaponInvData& weaponInfo, const std::string& operatorId) const override;
    void SaveAttachment(const std::string& operatorId, const std::string& weaponId, const std::string& attachmentId,
                        RefreshRoutine refresh) override;
    float RetrieveStatModifiedValue(StatType, float baseValue) const override { return baseValue; }

    // Keeps the record, takes its name and cosmetic type.
    void PopulateCosmeticData(const CosmeticBase& cosmeticBase);
};

class SkinObject : public CosmeticObject, public IAssetBundleIdentity {
public:
    std::string iconAddress;
    ItemLink<IdentityType> iconObject;
    engine::AssetReference skinMesh;  // mesh
    // Material addresses per attachment, loaded by the pool with the skin.
    ExtraAssetAddresses materialsForAttachments;

    const ExtraAssetAddresses& extraAssets() const override { return materialsForAttachments; }
    void CreateIcon() {}

    ::quelmark::AttachmentType typeOfAttachment() const override { return ::quelmark::AttachmentType::Skins; }
    bool IsAssignableForWeapon(const HeldItem&) const override { return true; }
    bool IsAssignableForWeapon(const WeaponObject&) const override { return true; }
    // "SK000" restores the gun's default skin, any other skin is applied as its cosmetic.
    AttachmentEntity* AssignAttachmentToWeapon(HeldItem& weapon, const IdentityType* weaponIdentity) override;
    void SaveAttachment(const std::string& operatorId, const std::string& weaponId, const std::string& attachmentId,
                        RefreshRoutine refresh) override;
};

class CharmObject : public CosmeticObject {};

class ImageObject : public CosmeticObject {
public:
    engine::AssetReference imageContent;  // sprite
};

class WepAnimObject : public CosmeticObject {
public:
    std::string animationArmClipName;
    std::string animationWepClipName;
    std::string weaponAnimPath;
    ItemLink<IdentityType> armatureID;
    ItemLink<IdentityType> weaponID;
    AnimType animType = AnimType::SwitchIn;
    GlobalFmodEvent audioEvent;
};

// ---------------------------------------------------------------- store and inventory items

class BundleObject : public ItemObjectBase {
public:
    // Run time: the store's record of this bundle.
    std::optional<Bundle> bundleServerObjectCache;
    engine::AssetReference bundleImageBackground;  // sprites
    engine::AssetReference bundleImageShowcase;
    engine::AssetReference bundleImagePreview;
    std::vector<BundleContent> bundleCosmetics;

    // Keeps the record, takes its name and content list.
    void PopulateBundleData(const Bundle& bundle);
};

// An inventory-page item (a case, a ticket).
class IInventoryItem : public virtual IItemObject {};

class InventoryItemObject : public ItemObjectBase, public IInventoryItem {
public:
    engine::Color imageColor{1.0f, 1.0f, 1.0f, 1.0f};
};

// An avatar or a banner.
class ProfileCosmeticObject : public ItemObjectBase {
public:
    CosmeticType cosmeticType = CosmeticType::Avatar;
    ItemLink<IdentityType> plaqueID;
    bool isLocked = true;
    bool preserveAspectRatio = false;

    // Takes a plaque of plaqueID from the pool (nullptr without one).
    Entity* SpawnPlaqueWithSprite() const;
};

// The player's chosen avatar and banner.
struct ProfileCustomization {
    std::shared_ptr<ProfileCosmeticObject> avatarId;
    std::shared_ptr<ProfileCosmeticObject> bannerId;
};

// A row of the attachment menu; its content is set by the menu.
class ItemAttachment : public engine::Component {
public:
    engine::Ref<engine::Text> attachmentNameText;
    engine::Ref<engine::Image> attachmentIconImage;
    engine::Ref<engine::Button> attachmentButton;
    const char* typeName() const override { return "ItemAttachment"; }
};

// ---------------------------------------------------------------- equip-choice requests

struct SaveAttachmentArgs {
    std::string operatorID;
    std::string weaponID;
    std::string attachmentID;
};
struct SaveCosmeticArgs {
    std::string operatorID;
    std::string cosmeticID;
    std::string weaponID;
};

// Registers every item class, its fields and the item loader (idempotent).
void RegisterItemModel();

}  // namespace quelmark::backend

namespace engine::reflect {
template <>
Codec CodecFor<std::map<quelmark::TypeOfHit, float>>();
template <>
Codec CodecFor<std::map<quelmark::BodyPartTypes, float>>();
}  // namespace engine::reflect

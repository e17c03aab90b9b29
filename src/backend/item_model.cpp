/*
 * Puts the item assets to work: attachments and skins are applied to held weapons, stats are
 * derived, server records are copied onto assets, and a player's choice is saved through a cloud
 * function. Attachment entities come from the pools and go back there, while equipped state is
 * read from the id lists that WeaponInvData keeps for each operator. The registration at the end
 * makes the item classes known by name to reflection and to the item loader; RegisterItemModel
 * runs it.
 */
#include "backend/item_model.hpp"

#include <algorithm>

#include "backend/event_records.hpp"
#include "backend/item_assets.hpp"
#include "backend/network_api_manager.hpp"
#include "backend/record_fields.hpp"
#include "core/services/localization_services.hpp"
#include "core/json_manager.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"

namespace quelmark::backend {

namespace {

bool ListContains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// True when the operator's list of the weapon's equipped items holds the id.
bool EquippedFor(const WeaponInvData& weaponInfo, const std::string& operatorId, const std::string& id) {
    // An operator without an entry has nothing equipped. With OP1 mapped to a list holding A1, OP1
    // and A1 give true, while OP2 and A1 give false.
    auto it = weaponInfo.assignedAttachments.find(operatorId);
    return it != weaponInfo.assignedAttachments.end() && ListContains(it->second, id);
}

// Sends an equip choice with both the waiting and the error window on. Nothing from the reply is
// stored here, so bringing the client's own data up to date is left to the refresh routine, handed
// over in RoutinesAfterRequest.
template <class Args>
void SaveChoice(const char* functionName, Args args, const char* waitingText, RefreshRoutine refresh) {
    ExecutePlayfabRequest<EmptyResponse> request;
    request.FunctionName = functionName;
    request.Parameter = FunctionParameter(std::move(args));
    request.SuccessCallback = [](const EmptyResponse&) {};
    request.ErrorCallback = [](const std::string& error) { NetworkAPIManager::OnErrorDefault(error); };
    request.ShowWindow = true;
    request.ShowErrorWindow = true;
    request.LoadingText = waitingText;
    // An unset refresh is left out, so the runner is not handed an empty entry to call.
    if (refresh) request.RoutinesAfterRequest.push_back(std::move(refresh));
    NetworkAPIManager::ExecutePlayFabRequest<EmptyResponse>(std::move(request));
}

// Marked noreturn so that functions with a return value can end in this call without a return
// statement.
[[noreturn]] void NotImplemented(const char* operation) {
    throw NotImplementedError(std::string(operation) + " is not implemented for this cosmetic");
}

}  // namespace

// ---------------------------------------------------------------- operators

std::string OperatorObject::operatorDescription() const {
    // Zero stands for no translation and gives an empty text without a lookup.
    if (m_operatorDescriptionTranslation == 0) return {};
    return Localization::QuickFetch(static_cast<int32_t>(m_operatorDescriptionTranslation));
}

void OperatorObject::RetrieveVoiceLineAsync(std::function<void(std::shared_ptr<VoiceLineManifest>)> callback) const {
    // The load needs a PoolingManager to run on; without one the callback is not called.
    PoolingManager* runner = PoolingManager::instance();
    if (!runner) return;
    // The coroutine captures nothing and takes its data by value: its frame outlives this call,
    // while the lambda object, with any captures in it, is gone once this method returns.
    auto load = [](std::string address,
                   std::function<void(std::shared_ptr<VoiceLineManifest>)> done) -> engine::Routine {
        engine::AssetHandle<VoiceLineManifest> handle = engine::LoadAsset<VoiceLineManifest>(address);
        while (!handle.isDone()) co_await engine::NextFrame{};
        // The shared pointer is taken before Release, so the manifest outlives the handle. A
        // failed load calls back with null.
        std::shared_ptr<VoiceLineManifest> manifest = handle.failed() ? nullptr : handle.shared();
        handle.Release();
        if (done) done(std::move(manifest));
    };
    runner->StartRoutine(load(voiceLineManifestAddress, std::move(callback)));
}

// ---------------------------------------------------------------- attachments

bool AttachmentObject::IsAssignableForWeapon(const HeldItem& weapon) const {
    // Asks the live attachment points of a held weapon. The overload below asks the offsets table
    // of the weapon asset, so it works with no held item at hand.
    return weapon.weaponAttachments.count(AttachmentType) != 0;
}

bool AttachmentObject::IsAssignableForWeapon(const WeaponObject& weapon) const {
    return weapon.attachmentPositionOffsets.count(AttachmentType) != 0;
}

// Replaces what sits on the weapon's point for this attachment type with a pooled entity and
// returns it. Null means that the weapon has no such point, the attachment has no identity, or the
// pool gave nothing.
AttachmentEntity* AttachmentObject::AssignAttachmentToWeapon(HeldItem& weapon, const IdentityType* weaponIdentity) {
    auto point = weapon.weaponAttachments.find(AttachmentType);
    if (point == weapon.weaponAttachments.end()) {
        engine::Debug::LogError("Attachment " + AttachmentId + " has no attachment point on weapon " + weapon.GetName());
        return nullptr;
    }
    // The old entity goes back before the new one is fetched, otherwise both would hang on the
    // same point.
    if (AttachmentEntity* old = point->second.attachment.get()) PoolingManager::DestroyPooledObject(old);
    IdentityPtr self = SelfIdentity();
    AttachmentEntity* entity =
        self ? PoolingManager::GetFromPool<AttachmentEntity>(self, point->second.attachmentPosition.get()) : nullptr;
    // Written even when entity is null, so that the point stops referring to the entity just given
    // back.
    point->second.attachment = engine::Ref<AttachmentEntity>(entity);
    if (entity && weaponIdentity) {
        // Offsets are kept per weapon address; a weapon without an entry leaves the entity's
        // offset untouched.
        auto offsets = attachmentOffset.find(weaponIdentity->address());
        if (offsets != attachmentOffset.end()) entity->SetAttachmentOffset(offsets->second);
    }
    return entity;
}

void AttachmentObject::DestroyAttachment(HeldItem& weapon) {
    auto point = weapon.weaponAttachments.find(AttachmentType);
    if (point == weapon.weaponAttachments.end()) return;
    if (AttachmentEntity* current = point->second.attachment.get()) PoolingManager::DestroyPooledObject(current);
}

bool AttachmentObject::IsEquipped(const WeaponInvData& weaponInfo, const std::string& operatorId) const {
    return EquippedFor(weaponInfo, operatorId, AttachmentId);
}

void AttachmentObject::SaveAttachment(const std::string& operatorId, const std::string& weaponId,
                                      const std::string& attachmentId, RefreshRoutine refresh) {
    SaveChoice("SaveAttachment", SaveAttachmentArgs{operatorId, weaponId, attachmentId}, "equipping attachment",
               std::move(refresh));
}

// Takes the first m_stats entry of the asked type and applies it to the given base value; later
// entries of the same type are ignored.
float AttachmentObject::RetrieveStatModifiedValue(StatType statType, float baseValue) const {
    float value = 0.0f;
    for (const Stat& s : m_stats) {
        if (s.statType == statType) {
            value = s.statValue;
            break;
        }
    }
    // Damage, magazine size and weight are added, the other listed types are factors: a magazine
    // offset of 10 turns 30 into 40, a fire rate factor of 1.5 turns 600 into 900. Types not
    // listed return the base unchanged.
    switch (statType) {
        case StatType::Damage:
        case StatType::MagazineSize:
        case StatType::Weight: return baseValue + value;
        case StatType::FireRate:
        case StatType::VerticalRecoil:
        case StatType::HorizontalRecoil:
        case StatType::HipFireControl:
        case StatType::ReloadSpeed: return baseValue * value;
        default: return baseValue;
    }
}

// Rebuilds m_stats from the modifier fields, dropping whatever entries it held.
// RetrieveStatModifiedValue reads that list and not the fields, so a changed modifier has no
// effect there until the list is updated.
void AttachmentObject::PopulateStatsAutomatically() {
    auto make = [](const char* name, StatType type, float value) {
        Stat s;
        s.statname = name;
        s.statType = type;
        s.statValue = value;
        s.statDefaultValue = value;
        s.statMaxValue = 100.0f;
        s.m_isVisible = false;
        return s;
    };
    // The pairing must fit how the value is applied: offsets and the bonus go to the added types,
    // modifiers to the multiplied ones. Recoil comes from adsYRecoilModifier and
    // adsXRecoilModifier, not from yRecoilModifier and xRecoilModifier.
    m_stats = {make("Damage", StatType::Damage, DamageBonus),
               make("Fire Rate", StatType::FireRate, fireRateModifier),
               make("Vertical Recoil", StatType::VerticalRecoil, adsYRecoilModifier),
               make("Horizontal Recoil", StatType::HorizontalRecoil, adsXRecoilModifier),
               make("Hip Fire Control", StatType::HipFireControl, bulletSpreadModifier),
               make("Reload Speed", StatType::ReloadSpeed, reloadSpeedModifier),
               make("Magazine Size", StatType::MagazineSize, magazineSizeOffset),
               make("Weight", StatType::Weight, adsSpeedOffset)};
}

// ---------------------------------------------------------------- cosmetics

AttachmentEntity* CosmeticObject::AssignAttachmentToWeapon(HeldItem&, const IdentityType*) {
    // A cosmetic class without its own override throws here; a null return would look like the
    // normal result of the SkinObject version.
    NotImplemented("AssignAttachmentToWeapon");
}

void CosmeticObject::DestroyAttachment(HeldItem&) { NotImplemented("DestroyAttachment"); }

bool CosmeticObject::IsEquipped(const WeaponInvData& weaponInfo, const std::string& operatorId) const {
    return EquippedFor(weaponInfo, operatorId, itemId());
}

void CosmeticObject::SaveAttachment(const std::string&, const std::string&, const std::string&, RefreshRoutine) {
    NotImplemented("SaveAttachment");
}

// Keeps the whole server record and lets its name and type overwrite the asset's own.
void CosmeticObject::PopulateCosmeticData(const CosmeticBase& cosmeticBase) {
    cosmeticServerObjectCache = cosmeticBase;
    SetItemName(cosmeticBase.cosmeticName);
    cosmeticType = cosmeticBase.cosmeticType;
}

AttachmentEntity* SkinObject::AssignAttachmentToWeapon(HeldItem& weapon, const IdentityType*) {
    if (itemId() == kDefaultSkinId) {
        weapon.ChangeToDefaultSkin();
    } else {
        // If no shared_ptr owns this skin, lock() gives null here, where shared_from_this would
        // throw.
        weapon.SetCosmetic(std::const_pointer_cast<ItemObjectBase>(weak_from_this().lock()));
    }
    // A skin changes the weapon itself and spawns no entity, so null is the normal result and not
    // a failure.
    return nullptr;
}

void SkinObject::SaveAttachment(const std::string& operatorId, const std::string& weaponId,
                                const std::string& attachmentId, RefreshRoutine refresh) {
    // The field order differs from SaveAttachmentArgs: the cosmetic comes before the weapon. All
    // three are strings, so a swap would compile and send the ids in the wrong fields.
    SaveChoice("SaveCosmetic", SaveCosmeticArgs{operatorId, attachmentId, weaponId}, "equipping cosmetic",
               std::move(refresh));
}

// ---------------------------------------------------------------- store items

void BundleObject::PopulateBundleData(const Bundle& bundle) {
    bundleServerObjectCache = bundle;
    SetItemName(bundle.name);
    bundleCosmetics = bundle.content;
}

Entity* ProfileCosmeticObject::SpawnPlaqueWithSprite() const {
    std::shared_ptr<IdentityType> plaque = plaqueID.get();
    return plaque ? PoolingManager::GetFromPool(plaque, true, false, std::nullopt, false, nullptr) : nullptr;
}

}  // namespace quelmark::backend

// ---------------------------------------------------------------- field codecs

namespace engine::reflect {
// Specialisations have to be declared before the first use that would instantiate the general
// template, so they stand above the field lists.
template <>
Codec CodecFor<std::map<quelmark::TypeOfHit, float>>() {
    return quelmark::EnumTableCodec<quelmark::TypeOfHit, float>();
}
template <>
Codec CodecFor<std::map<quelmark::BodyPartTypes, float>>() {
    return quelmark::EnumTableCodec<quelmark::BodyPartTypes, float>();
}
}  // namespace engine::reflect

// ---------------------------------------------------------------- registration

namespace {
using namespace quelmark;
using namespace quelmark::backend;

// A concrete item class: registered with its fields and known to the item loader by name.
template <class T>
engine::reflect::Type<T> ItemClass(const char* name) {
    // One name serves both the loader's factory and the reflected type, so the two cannot drift
    // apart. The cast makes the lambda return the base pointer type.
    item_assets::AddItemFactory(name, [] { return std::static_pointer_cast<ItemObjectBase>(std::make_shared<T>()); });
    return engine::reflect::Type<T>(name);
}
}  // namespace

using QmTier = quelmark::Tier;
QM_REFLECT(QmTier) { engine::reflect::Type<Tier>("Tier") QM_FIELD(Tier, speedTier) QM_FIELD(Tier, healthTier); }

QM_REFLECT(QmItemModel) {
    RegisterBackendRecords();
    ::QmReflect_QmTier();
    item_assets::AddItemFactory("ItemObject",
                                [] { return std::static_pointer_cast<ItemObjectBase>(std::make_shared<ItemObject>()); });

    // Each QM_FIELD continues the same call chain, so the single semicolon stands after the last
    // field. A new member has to be added to its class's list to be registered.
    ItemClass<WeaponObject>("WeaponObject")
        .Base<ItemObject>()
        QM_FIELD(WeaponObject, weaponGrip)
        QM_FIELD(WeaponObject, entityType)
        QM_FIELD(WeaponObject, serverWeaponType)
        QM_FIELD(WeaponObject, hitSphereRadius)
        QM_FIELD(WeaponObject, damageCurve)
        QM_FIELD(WeaponObject, maxDamage)
        QM_FIELD(WeaponObject, meleeCurve)
        QM_FIELD(WeaponObject, weaponBodyPartDamage)
        QM_FIELD(WeaponObject, meleeBodyPartDamage)
        QM_FIELD(WeaponObject, baseAnimAdsSpeed)
        QM_FIELD(WeaponObject, baseFovAdsSpeed)
        QM_FIELD(WeaponObject, itemObjectReference)
        QM_FIELD(WeaponObject, SkinId)
        QM_FIELD(WeaponObject, recoilTimeModifier)
        QM_FIELD(WeaponObject, yRecoilValueModifier)
        QM_FIELD(WeaponObject, xRecoilValueModifier)
        QM_FIELD(WeaponObject, generalRecoilDeviation)
        QM_FIELD(WeaponObject, recoverSpeed)
        QM_FIELD(WeaponObject, bulletSpread)
        QM_FIELD(WeaponObject, bulletSpreadADS);

    ItemClass<OperatorObject>("OperatorObject")
        .Base<ItemObject>()
        QM_FIELD(OperatorObject, voiceLineManifestAddress)
        QM_FIELD(OperatorObject, operatorFPArms)
        QM_FIELD(OperatorObject, fallDamageCurve)
        QM_FIELD(OperatorObject, operatorPreview)
        QM_FIELD(OperatorObject, abilityIcon)
        QM_FIELD(OperatorObject, abilityDescription)
        QM_FIELD(OperatorObject, m_operatorDescriptionTranslation)
        QM_FIELD(OperatorObject, tier);

    ItemClass<ExplosiveObject>("ExplosiveObject")
        .Base<ItemObject>()
        QM_FIELD(ExplosiveObject, damageCurve)
        QM_FIELD(ExplosiveObject, maxDamage)
        QM_FIELD(ExplosiveObject, destructableDamageCurve)
        QM_FIELD(ExplosiveObject, destructableDamageMult)
        QM_FIELD(ExplosiveObject, effectOfThrowable)
        QM_FIELD(ExplosiveObject, weaponGadgetReferenceID);

    // Attachments are registered under ItemObjectBase, not ItemObject, so what belongs to
    // ItemObject does not apply to them.
    ItemClass<AttachmentObject>("AttachmentObject")
        .Base<ItemObjectBase>()
        QM_FIELD(AttachmentObject, AttachmentType)
        QM_FIELD(AttachmentObject, AttachementName)
        QM_FIELD(AttachmentObject, AttachmentId)
        QM_FIELD(AttachmentObject, attachmentIcon)
        QM_FIELD(AttachmentObject, m_stats)
        QM_FIELD(AttachmentObject, DamageBonus)
        QM_FIELD(AttachmentObject, fireRateModifier)
        QM_FIELD(AttachmentObject, reloadSpeedModifier)
        QM_FIELD(AttachmentObject, magazineSizeOffset)
        QM_FIELD(AttachmentObject, adsSpeedOffset)
        QM_FIELD(AttachmentObject, animAdsSpeedOffset)
        QM_FIELD(AttachmentObject, inputSensitivityOffset)
        QM_FIELD(AttachmentObject, yRecoilModifier)
        QM_FIELD(AttachmentObject, xRecoilModifier)
        QM_FIELD(AttachmentObject, adsYRecoilModifier)
        QM_FIELD(AttachmentObject, adsXRecoilModifier)
        QM_FIELD(AttachmentObject, bulletSpreadModifier)
        QM_FIELD(AttachmentObject, recoilDeviationModifier)
        QM_FIELD(AttachmentObject, zTimeModifierADS)
        QM_FIELD(AttachmentObject, zSpeedModifierADS)
        QM_FIELD(AttachmentObject, yLimitModifier)
        QM_FIELD(AttachmentObject, xLimitModifier)
        QM_FIELD(AttachmentObject, attachmentOffset);

    // Lists just what Scope adds; the modifiers and the id come through the AttachmentObject base,
    // as they do for Grip and Muzzle.
    ItemClass<Scope>("Scope")
        .Base<AttachmentObject>()
        QM_FIELD(Scope, scopeParameters)
        QM_FIELD(Scope, scopeRenderer)
        QM_FIELD(Scope, scopeRenderMesh)
        QM_FIELD(Scope, scopeSpriteRenderer)
        QM_FIELD(Scope, scopeTexture)
        QM_FIELD(Scope, scopeTextureSize)
        QM_FIELD(Scope, mainCameraFov)
        QM_FIELD(Scope, armCameraFov)
        QM_FIELD(Scope, adsFireAnimWeight)
        QM_FIELD(Scope, ZRecoilStrength);
    ItemClass<Grip>("Grip").Base<AttachmentObject>()
        QM_FIELD(Grip, gripRenderer);
    ItemClass<Muzzle>("Muzzle").Base<AttachmentObject>()
        QM_FIELD(Muzzle, muzzleRenderer)
        QM_FIELD(Muzzle, silent);

    ItemClass<CosmeticObject>("CosmeticObject")
        .Base<ItemObjectBase>()
        QM_FIELD(CosmeticObject, cosmeticType)
        QM_FIELD(CosmeticObject, m_stats);
    ItemClass<SkinObject>("SkinObject")
        .Base<CosmeticObject>()
        QM_FIELD(SkinObject, iconAddress)
        QM_FIELD(SkinObject, iconObject)
        QM_FIELD(SkinObject, skinMesh)
        QM_FIELD(SkinObject, materialsForAttachments);
    // Adds no fields of its own, yet needs its entry so that the loader can make it by name.
    ItemClass<CharmObject>("CharmObject").Base<CosmeticObject>();
    ItemClass<ImageObject>("ImageObject").Base<CosmeticObject>()
        QM_FIELD(ImageObject, imageContent);
    ItemClass<WepAnimObject>("WepAnimObject")
        .Base<CosmeticObject>()
        QM_FIELD(WepAnimObject, animationArmClipName)
        QM_FIELD(WepAnimObject, animationWepClipName)
        QM_FIELD(WepAnimObject, weaponAnimPath)
        QM_FIELD(WepAnimObject, armatureID)
        QM_FIELD(WepAnimObject, weaponID)
        QM_FIELD(WepAnimObject, animType)
        QM_FIELD(WepAnimObject, audioEvent);

    ItemClass<BundleObject>("BundleObject")
        .Base<ItemObjectBase>()
        QM_FIELD(BundleObject, bundleImageBackground)
        QM_FIELD(BundleObject, bundleImageShowcase)
        QM_FIELD(BundleObject, bundleImagePreview)
        QM_FIELD(BundleObject, bundleCosmetics);
    ItemClass<InventoryItemObject>("InventoryItemObject")
        .Base<ItemObjectBase>()
        QM_FIELD(InventoryItemObject, imageColor);
    ItemClass<ProfileCosmeticObject>("ProfileCosmeticObject")
        .Base<ItemObjectBase>()
        QM_FIELD(ProfileCosmeticObject, cosmeticType)
        QM_FIELD(ProfileCosmeticObject, plaqueID)
        QM_FIELD(ProfileCosmeticObject, isLocked)
        QM_FIELD(ProfileCosmeticObject, preserveAspectRatio);

    // A component rather than an item: it is registered with Type directly, so the item loader
    // gets no factory for it.
    engine::reflect::Type<ItemAttachment>("ItemAttachment")
        .Base<engine::Component>()
        QM_FIELD(ItemAttachment, attachmentNameText)
        QM_FIELD(ItemAttachment, attachmentIconImage)
        QM_FIELD(ItemAttachment, attachmentButton);

    // The argument records of the two SaveChoice callers, not items, so they too get no factory.
    engine::reflect::Type<SaveAttachmentArgs>("SaveAttachmentArgs")
        QM_FIELD(SaveAttachmentArgs, operatorID)
        QM_FIELD(SaveAttachmentArgs, weaponID)
        QM_FIELD(SaveAttachmentArgs, attachmentID);
    engine::reflect::Type<SaveCosmeticArgs>("SaveCosmeticArgs")
        QM_FIELD(SaveCosmeticArgs, operatorID)
        QM_FIELD(SaveCosmeticArgs, cosmeticID)
        QM_FIELD(SaveCosmeticArgs, weaponID);
    JsonManager::RegisterValueTypes<SaveAttachmentArgs, SaveCosmeticArgs>();

    // Comes last, when the factories above are in place.
    item_assets::RegisterItemLoader();
}

namespace quelmark::backend {
// Lets other code run the registration by a plain call, since the function made by QM_REFLECT lies
// outside this namespace.
void RegisterItemModel() { ::QmReflect_QmItemModel(); }
}  // namespace quelmark::backend

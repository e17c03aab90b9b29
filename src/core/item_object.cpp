/*
 * Holds the catalogue items' lookups and menu placement, the loaders behind ItemLink, and the
 * tables that map items to stored data. Reading an item fills its links with addresses only;
 * ItemLink::get later calls one of the two loaders here and narrows the result to the type it
 * wants. Links read with a scene go through the same get() at once, by way of LoadWithScene.
 * Tables keyed by an enum pass through ReadEnumTable, which knows the table only through the
 * operations it is handed.
 */
#include "core/item_object.hpp"

#include <algorithm>
#include <cctype>

#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/reflect_json.hpp"

namespace quelmark {

// The range 0 to 8 is StatType from Damage to DamageFallOff. A member added as 9 would follow
// m_isVisible until the bound is raised here and in SetIsVisible.
bool Stat::IsVisible() const {
    const auto t = static_cast<int32_t>(statType);
    return (t >= 0 && t <= 8) || m_isVisible;
}

void Stat::SetIsVisible(bool value) {
    const auto t = static_cast<int32_t>(statType);
    // Depends on statType at the time of the call: SetIsVisible(false) on Damage stores true.
    m_isVisible = (t >= 0 && t <= 8) ? true : value;
}

// With both fractions at 0.5, a 1920 x 1080 camera gives (960, 540, 0).
engine::Vector3 UISpawnerOffsetScriptableObject::GetScreenPosition(const engine::Camera& camera) const {
    return {xPercentage * static_cast<float>(camera.pixelWidth()), yPercentage * static_cast<float>(camera.pixelHeight()),
            0};
}

engine::Vector3 UISpawnerOffsetScriptableObject::CameraScreenToWorldConverter(const engine::Camera& camera) const {
    // The depth is added after the conversion, so it runs along world z however the camera is
    // turned: a converted point (1, 2, -10) with zPosition 125 becomes (1, 2, 115).
    return camera.ScreenToWorldPoint(GetScreenPosition(camera)) + GetZPosition();
}

IdentityPtr ItemObjectBase::SelfIdentity() const {
    // Locking the weak pointer gives null for an item no shared pointer owns, where
    // shared_from_this would throw. The const added by this const method is then cast away, since
    // IdentityPtr points to a mutable identity.
    std::shared_ptr<const ItemObjectBase> self = weak_from_this().lock();
    return std::const_pointer_cast<ItemObjectBase>(self);
}

const engine::AssetReference& ItemObject::thirdPersonPrefab() const {
    engine::Debug::LogWarning("Obsolete call to this identitytype from: " + name);
    return _thirdPersonPrefab;
}

// Only the requested key is lowered, so "Lobby" finds an entry stored as "lobby", but an entry
// stored with a capital is never found. The pointer leads into the item's own map and lasts as
// long as that entry.
const UISpawnerOffsetScriptableObject* ItemObject::GetUISpawnerOffset(const std::string& key) const {
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto it = displayUISpawnOffset.find(lower);
    if (it != displayUISpawnOffset.end()) return &it->second;
    engine::Debug::LogError("UISpawnerOffsetScriptableObject not found for key: " + key);
    return nullptr;
}

const ExtraAssetAddresses& ExtraAssetsOf(const IdentityType& identity) {
    static const ExtraAssetAddresses kNone;
    // A cast across to an interface IdentityType does not derive from; it succeeds when the
    // object's actual class implements both.
    const auto* bundle = dynamic_cast<const IAssetBundleIdentity*>(&identity);
    return bundle ? bundle->extraAssets() : kNone;
}

namespace item_link_detail {

// Widened to IdentityType so that ItemLink::get can handle both loaders alike before its dynamic
// cast.
std::shared_ptr<IdentityType> LoadItem(const std::string& address) {
    return engine::LoadAssetNow<ItemObjectBase>(address);
}

std::shared_ptr<IdentityType> LoadPlainIdentity(const std::string& address) {
    std::shared_ptr<IdentityType> identity = engine::LoadAssetNow<IdentityType>(address);
    // OnValidate logs an error for an absent address, so records without one skip it and keep the
    // number they were stored with.
    if (identity && identity->addressablePath) identity->OnValidate();
    return identity;
}

void LogWrongType(const std::string& address) {
    engine::Debug::LogError("Asset '" + address + "' is not an identity of the referenced kind");
}

}  // namespace item_link_detail

namespace enum_table_detail {
void ReportUnknownMember(engine::reflect::ReadContext& ctx, std::string_view typeName, const std::string& name) {
    ctx.Error("unknown " + std::string(typeName) + " member '" + name + "'");
}

// An unknown name is reported and skipped, while a value that fails to read ends the whole read.
// With "Scope", "Foo" and "Grip" where only "Foo" is unknown, the table ends up holding Scope and
// Grip and the result is false.
bool ReadEnumTable(const nlohmann::json& j, void* table, engine::reflect::ReadContext& ctx, std::string_view typeName,
                   const EnumTableOps& ops, const engine::reflect::Codec& value) {
    // Tested before the clear, so a skipped table keeps what it held.
    if (engine::reflect::json_codec::ignoreStringMaps) return true;
    if (!j.is_object()) {
        ctx.Error("expected an object, got " + engine::reflect::json_codec::TypeOfJson(j));
        return false;
    }
    // Entries missing from the data must not survive from the earlier contents.
    ops.clear(table);
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        void* slot = ops.slot(table, it.key());
        if (!slot) {
            ReportUnknownMember(ctx, typeName, it.key());
            ok = false;
            continue;
        }
        engine::reflect::ReadContext::Scope place(ctx, "[\"" + it.key() + "\"]");
        if (!value.read(it.value(), slot, ctx)) {
            // The slot was made before its value was read, so it is taken out again instead of
            // staying half filled.
            ops.erase(table, it.key());
            return false;
        }
    }
    return ok;
}
}  // namespace enum_table_detail

}  // namespace quelmark

namespace engine::reflect {
template <>
Codec CodecFor<std::map<quelmark::AttachmentType, quelmark::AttachmentOffsets>>() {
    return quelmark::EnumTableCodec<quelmark::AttachmentType, quelmark::AttachmentOffsets>();
}
}  // namespace engine::reflect

using QmStat = quelmark::Stat;
// m_isVisible is read straight into the field, past SetIsVisible. A known type stored with false
// is still shown, because IsVisible tests the type as well.
QM_REFLECT(QmStat) {
    using quelmark::Stat;
    engine::reflect::Type<Stat>("Stat")
        .Field("statType", &Stat::statType)
        .Field("statname", &Stat::statname)
        .Field("statValue", &Stat::statValue)
        .Field("statDefaultValue", &Stat::statDefaultValue)
        .Field("statMaxValue", &Stat::statMaxValue)
        .Field("m_isVisible", &Stat::m_isVisible);
}

using QmAttachmentOffsets = quelmark::AttachmentOffsets;
QM_REFLECT(QmAttachmentOffsets) {
    using quelmark::AttachmentOffsets;
    engine::reflect::Type<AttachmentOffsets>("AttachmentOffsets")
        .Field("displayPositionOffset", &AttachmentOffsets::displayPositionOffset)
        .Field("displayRotationOffset", &AttachmentOffsets::displayRotationOffset)
        .Field("displayScaleOffset", &AttachmentOffsets::displayScaleOffset);
}

using QmUniAttachmentOffsets = quelmark::UniAttachmentOffsets;
QM_REFLECT(QmUniAttachmentOffsets) {
    using quelmark::UniAttachmentOffsets;
    engine::reflect::Type<UniAttachmentOffsets>("UniAttachmentOffsets")
        .Field("armsOffset", &UniAttachmentOffsets::armsOffset)
        .Field("attachmentOffset", &UniAttachmentOffsets::attachmentOffset)
        .Field("rotationOffset", &UniAttachmentOffsets::rotationOffset)
        .Field("scaleOffset", &UniAttachmentOffsets::scaleOffset);
}

using QmUISpawnerOffset = quelmark::UISpawnerOffsetScriptableObject;
QM_REFLECT(QmUISpawnerOffset) {
    using quelmark::UISpawnerOffsetScriptableObject;
    engine::reflect::Type<UISpawnerOffsetScriptableObject>("UISpawnerOffsetScriptableObject")
        .Field("xPercentage", &UISpawnerOffsetScriptableObject::xPercentage)
        .Field("yPercentage", &UISpawnerOffsetScriptableObject::yPercentage)
        .Field("zPosition", &UISpawnerOffsetScriptableObject::zPosition)
        .Field("scaleOffset", &UISpawnerOffsetScriptableObject::scaleOffset)
        .Field("rotationOffset", &UISpawnerOffsetScriptableObject::rotationOffset)
        .Field("objectPositionOffset", &UISpawnerOffsetScriptableObject::objectPositionOffset);
}

namespace {
// A link read with a scene loads its target with the scene, so that no frame of play loads it
// on first use. Links read with other data (an item's own links) still load when first used.
template <class Link>
void LoadWithScene(Link& link, engine::reflect::ReadContext& ctx) {
    // Called for its effect alone: get() keeps the target in the link, and a failed attempt is
    // remembered too, so neither is loaded again later.
    if (ctx.sceneLoad) (void)link.get();
}
}  // namespace

using QmIdentityLink = quelmark::ItemLink<quelmark::IdentityType>;
// Only the address is stored. A target given through Set is run-time state and is not written out.
QM_REFLECT(QmIdentityLink) {
    engine::reflect::Type<QmIdentityLink>("IdentityLink")
        .Field("asset", &QmIdentityLink::asset)
        .Check(&LoadWithScene<QmIdentityLink>);
}
using QmItemObjectLink = quelmark::ItemLink<quelmark::ItemObject>;
// ItemObject derives from ItemObjectBase, so these links use LoadItem. An asset that loads as some
// other kind of item gives null and the wrong-type error.
QM_REFLECT(QmItemObjectLink) {
    engine::reflect::Type<QmItemObjectLink>("ItemObjectLink")
        .Field("asset", &QmItemObjectLink::asset)
        .Check(&LoadWithScene<QmItemObjectLink>);
}

using QmItemObjectBase = quelmark::ItemObjectBase;
QM_REFLECT(QmItemObjectBase) {
    using quelmark::ItemObjectBase;
    engine::reflect::Type<ItemObjectBase>("ItemObjectBase")
        .Base<quelmark::IdentityType>()
        .Field("_itemName", &ItemObjectBase::_itemName)
        .Field("_itemDescription", &ItemObjectBase::_itemDescription)
        .Field("_itemId", &ItemObjectBase::_itemId)
        .Field("_itemCost", &ItemObjectBase::_itemCost)
        .Field("_itemIcon", &ItemObjectBase::_itemIcon)
        .Field("scoreForDestroying", &ItemObjectBase::scoreForDestroying);
}

using QmItemObject = quelmark::ItemObject;
// showcaseID and botItem are stored as links, so reading one item outside a scene load does not
// pull in the items it names.
QM_REFLECT(QmItemObject) {
    using quelmark::ItemObject;
    engine::reflect::Type<ItemObject>("ItemObject")
        .Base<quelmark::ItemObjectBase>()
        .Field("itemType", &ItemObject::itemType)
        .Field("_thirdPersonPrefab", &ItemObject::_thirdPersonPrefab)
        .Field("TpAddressablePath", &ItemObject::TpAddressablePath)
        .Field("showcaseID", &ItemObject::showcaseID)
        .Field("scaleOffset", &ItemObject::scaleOffset)
        .Field("statData", &ItemObject::statData)
        .Field("defaultSpawnOffset", &ItemObject::defaultSpawnOffset)
        .Field("fixedRotation", &ItemObject::fixedRotation)
        .Field("fixedScale", &ItemObject::fixedScale)
        .Field("armTweanAdsWeight", &ItemObject::armTweanAdsWeight)
        .Field("armTweanAdsLerpSpeed", &ItemObject::armTweanAdsLerpSpeed)
        .Field("itemPrefabRotation", &ItemObject::itemPrefabRotation)
        .Field("displayPositionOffset", &ItemObject::displayPositionOffset)
        .Field("displayRotationOffset", &ItemObject::displayRotationOffset)
        .Field("displayScaleOffset", &ItemObject::displayScaleOffset)
        .Field("displayUISpawnOffset", &ItemObject::displayUISpawnOffset)
        .Field("attachmentPositionOffsets", &ItemObject::attachmentPositionOffsets)
        .Field("botItem", &ItemObject::botItem)
        .Field("showInSelection", &ItemObject::showInSelection);
}

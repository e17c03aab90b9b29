#pragma once
// The catalogue items as far as the pools, the replication and the held weapons read them:
// the item base with its identifier, the spawnable item with its models and offsets, stats,
// attachment slots and menu placements. The item model (backend/item_model.hpp) builds the
// rest of the class tree on these. Every item is an identity, so every item is a pool key.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/enum_table.hpp"
#include "core/identity_type.hpp"
#include "engine/assets.hpp"
#include "engine/math.hpp"

namespace engine {
class Camera;
}

namespace quelmark {

enum class ItemType : int32_t {
    Primary = 0,
    Secondary = 1,
    Gear = 2,
    Fortification = 3,
    OperatorGadget = 4,
    Gadget = 5,
    Utility = 6,
    PoolableObject = 7,
    Melee = 8,
};

enum class StatType : int32_t {
    Damage = 0,
    FireRate = 1,
    VerticalRecoil = 2,
    HorizontalRecoil = 3,
    HipFireControl = 4,
    ReloadSpeed = 5,
    MagazineSize = 6,
    Weight = 7,
    DamageFallOff = 8,
};

enum class AttachmentType : int32_t { Scope = 0, Grip = 1, Muzzle = 2, Charms = 3, Skins = 4 };

template <>
struct EnumMembers<AttachmentType> {
    static constexpr std::string_view typeName = "AttachmentType";
    static constexpr EnumMember<AttachmentType> list[] = {{"Scope", AttachmentType::Scope},
                                                          {"Grip", AttachmentType::Grip},
                                                          {"Muzzle", AttachmentType::Muzzle},
                                                          {"Charms", AttachmentType::Charms},
                                                          {"Skins", AttachmentType::Skins}};
};

// One stat shown for an item. Two stats are equal when their types are.
struct Stat {
    StatType statType = StatType::Damage;
    std::string statname;
    float statValue = 0.0f;
    float statDefaultValue = 0.0f;
    float statMaxValue = 0.0f;
    bool m_isVisible = false;

    // Every known stat type is shown whatever m_isVisible holds.
    bool IsVisible() const;
    // Known types store true, others the value.
    void SetIsVisible(bool value);
    void SetStatValue(float value) { statValue = value; }
    void SetDefaultValue(float value) { statDefaultValue = value; }

    friend bool operator==(const Stat& a, const Stat& b) { return a.statType == b.statType; }
};

struct StatHash {
    size_t operator()(const Stat& s) const { return std::hash<int32_t>()(static_cast<int32_t>(s.statType)); }
};

// Menu placement of a weapon's attachment slot.
struct AttachmentOffsets {
    engine::Vector3 displayPositionOffset{};
    engine::Vector3 displayRotationOffset{};
    engine::Vector3 displayScaleOffset{1.0f, 1.0f, 1.0f};
};

// Placement of an attachment model on one weapon; armsOffset moves the first-person arms
// while the attachment is on the weapon.
struct UniAttachmentOffsets {
    engine::Vector3 armsOffset{};
    engine::Vector3 attachmentOffset{};
    engine::Vector3 rotationOffset{};
    engine::Vector3 scaleOffset{1.0f, 1.0f, 1.0f};
};

// Placement of a menu model on one screen: the screen point as fractions of a camera's pixel
// size, the depth added on world z, and the model's scale, turn and world offset.
struct UISpawnerOffsetScriptableObject {
    float xPercentage = 0.5f;
    float yPercentage = 0.5f;
    float zPosition = 125.0f;
    engine::Vector3 scaleOffset{1.0f, 1.0f, 1.0f};
    // Euler degrees, applied in the model's own space.
    engine::Vector3 rotationOffset{};
    engine::Vector3 objectPositionOffset{};

    // (xPercentage x pixel width, yPercentage x pixel height, 0) of the camera.
    engine::Vector3 GetScreenPosition(const engine::Camera& camera) const;
    // The camera's world point of that screen position, plus zPosition on world z.
    engine::Vector3 CameraScreenToWorldConverter(const engine::Camera& camera) const;
    engine::Vector3 GetZPosition() const { return {0, 0, zPosition}; }
};

// A reference to another identity asset by its address ({"asset": "items/OP10_arms"} in data);
// items load through the item loader, other identities as plain records. A link read with a
// scene loads with the scene; others load on first use. Code may set the target directly.
template <class T>
class ItemLink {
public:
    std::string asset;

    ItemLink() = default;
    explicit ItemLink(std::shared_ptr<T> target) : target_(std::move(target)) {}

    bool empty() const { return asset.empty() && !target_; }
    explicit operator bool() const { return !empty(); }
    // The target, or nullptr (after one logged error when the address does not load as a T).
    std::shared_ptr<T> get() const;
    void Set(std::shared_ptr<T> target) {
        target_ = std::move(target);
        tried_ = true;
    }

private:
    mutable std::shared_ptr<T> target_;
    mutable bool tried_ = false;
};

// The operations every catalogue item answers.
class IItemObject {
public:
    virtual ~IItemObject() = default;
    virtual const std::string& itemName() const = 0;
    virtual void SetItemName(std::string value) = 0;
    virtual int32_t itemDescriptionID() const = 0;
    virtual void SetItemDescriptionID(int32_t value) = 0;
    virtual const std::string& itemId() const = 0;
    virtual void SetItemId(std::string value) = 0;
    virtual int32_t itemCost() const = 0;
    virtual void SetItemCost(int32_t value) = 0;
    virtual const engine::AssetReference& itemIcon() const = 0;
    virtual void SetItemIcon(engine::AssetReference value) = 0;
    virtual bool IDMatches(const std::string& id) const = 0;
};

// Base of every catalogue item.
class ItemObjectBase : public IdentityType,
                       public virtual IItemObject,
                       public std::enable_shared_from_this<ItemObjectBase> {
public:
    std::string _itemName;
    int32_t _itemDescription = 0;  // localisation word key
    std::string _itemId;
    int32_t _itemCost = 0;
    engine::AssetReference _itemIcon;  // sprite
    // Score for destroying the item's object.
    int32_t scoreForDestroying = 50;

    const std::string& itemName() const override { return _itemName; }
    void SetItemName(std::string value) override { _itemName = std::move(value); }
    int32_t itemDescriptionID() const override { return _itemDescription; }
    void SetItemDescriptionID(int32_t value) override { _itemDescription = value; }
    const std::string& itemId() const override { return _itemId; }
    void SetItemId(std::string value) override { _itemId = std::move(value); }
    int32_t itemCost() const override { return _itemCost; }
    void SetItemCost(int32_t value) override { _itemCost = value; }
    const engine::AssetReference& itemIcon() const override { return _itemIcon; }
    void SetItemIcon(engine::AssetReference value) override { _itemIcon = std::move(value); }
    // Exact, case-sensitive comparison with the (virtual) identifier.
    bool IDMatches(const std::string& id) const override { return itemId() == id; }

    // This item as a pool key; nullptr when it is not held by a shared pointer.
    IdentityPtr SelfIdentity() const;
};

// An item that can be spawned in the world.
class ItemObject : public ItemObjectBase {
public:
    static constexpr const char* MenuOffsets = "Menu Display Offsets";

    ItemType itemType = ItemType::Primary;
    engine::AssetReference _thirdPersonPrefab;  // obsolete
    // Address of the third-person model; absent or empty when the item has none.
    std::optional<std::string> TpAddressablePath;
    ItemLink<IdentityType> showcaseID;
    engine::Vector3 scaleOffset{};
    std::vector<Stat> statData;
    engine::Vector3 defaultSpawnOffset{};
    engine::Vector3 fixedRotation{};
    float fixedScale = 1.0f;
    float armTweanAdsWeight = 0.0f;
    float armTweanAdsLerpSpeed = 1.0f;
    engine::Vector3 itemPrefabRotation{};
    engine::Vector3 displayPositionOffset{};
    engine::Vector3 displayRotationOffset{};
    engine::Vector3 displayScaleOffset{1.0f, 1.0f, 1.0f};
    // Keys authored in lower case.
    std::map<std::string, UISpawnerOffsetScriptableObject> displayUISpawnOffset;
    std::map<AttachmentType, AttachmentOffsets> attachmentPositionOffsets;
    ItemLink<ItemObject> botItem;
    bool showInSelection = true;

    bool HasThirdPersonModel() const { return TpAddressablePath && !TpAddressablePath->empty(); }

    // Obsolete: logs "Obsolete call to this identitytype from: <name>" and gives the field.
    const engine::AssetReference& thirdPersonPrefab() const;
    void SetThirdPersonPrefab(const engine::AssetReference&) {}

    // The placement for the lower-cased key; nullptr (with an error) when there is none.
    const UISpawnerOffsetScriptableObject* GetUISpawnerOffset(const std::string& key) const;
    void PassValuesToParent() {}
};

// Name -> list of asset addresses.
using ExtraAssetAddresses = std::map<std::string, std::vector<std::string>>;

// An identity that lists extra assets besides its main one.
class IAssetBundleIdentity {
public:
    virtual ~IAssetBundleIdentity() = default;
    virtual const ExtraAssetAddresses& extraAssets() const = 0;
};

namespace item_link_detail {
// The item asset at the address (through the item loader), or a plain identity record with its
// identity number worked out; nullptr after the load's logged error.
std::shared_ptr<IdentityType> LoadItem(const std::string& address);
std::shared_ptr<IdentityType> LoadPlainIdentity(const std::string& address);
void LogWrongType(const std::string& address);
}  // namespace item_link_detail

template <class T>
std::shared_ptr<T> ItemLink<T>::get() const {
    if (tried_ || asset.empty()) return target_;
    tried_ = true;
    std::shared_ptr<IdentityType> loaded = std::is_base_of_v<ItemObjectBase, T>
                                               ? item_link_detail::LoadItem(asset)
                                               : item_link_detail::LoadPlainIdentity(asset);
    target_ = std::dynamic_pointer_cast<T>(loaded);
    if (loaded && !target_) item_link_detail::LogWrongType(asset);
    return target_;
}

// The extra assets of an identity that lists them; empty otherwise.
const ExtraAssetAddresses& ExtraAssetsOf(const IdentityType& identity);

}  // namespace quelmark

namespace engine::reflect {
// An optional text is a string or null (identity_type.cpp).
template <>
Codec CodecFor<std::optional<std::string>>();
template <>
Codec CodecFor<std::map<quelmark::AttachmentType, quelmark::AttachmentOffsets>>();
}  // namespace engine::reflect

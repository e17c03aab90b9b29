#pragma once
// What the pools need of the item catalogue: the catalogue item types that are pool
// identities, and the catalogue lookups. The item database replaces the stand-in.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/identity_type.hpp"
#include "engine/assets.hpp"
#include "engine/render_data.hpp"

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

// Base of every catalogue item; every item is a pool identity.
class ItemObjectBase : public IdentityType {};

// A spawnable catalogue item.
class ItemObject : public ItemObjectBase {
public:
    // Address of the third-person model; absent or empty when the item has none.
    std::optional<std::string> TpAddressablePath;
    ItemType itemType = ItemType::Primary;
    std::string itemIdValue;
    virtual const std::string& itemId() const { return itemIdValue; }
    bool HasThirdPersonModel() const { return TpAddressablePath && !TpAddressablePath->empty(); }
};

// Name -> list of asset addresses.
using ExtraAssetAddresses = std::map<std::string, std::vector<std::string>>;

// An identity that lists extra assets besides its main one.
class IAssetBundleIdentity {
public:
    virtual ~IAssetBundleIdentity() = default;
    virtual const ExtraAssetAddresses& extraAssets() const = 0;
};

// Skin materials are material assets (".material.json" files by address).
using SkinMaterialAsset = engine::Material;

// A weapon skin: its own address is its main material, plus materials per attachment.
class SkinObject : public ItemObject, public IAssetBundleIdentity {
public:
    ExtraAssetAddresses materialsForAttachments;
    const ExtraAssetAddresses& extraAssets() const override { return materialsForAttachments; }
};

// A weapon animation cosmetic: the identity's address is the first asset, weaponAnimPath the second.
class WepAnimObject : public ItemObjectBase {
public:
    std::string weaponAnimPath;
    IdentityPtr weaponID;
};

using ItemPtr = std::shared_ptr<ItemObjectBase>;

class IItemCatalogue {
public:
    virtual ~IItemCatalogue() = default;
    // Every game item, as held by the catalogue.
    virtual const std::vector<ItemPtr>& GetAllGameItemsSync() = 0;
    // The first spawnable item whose id equals the given one, or nothing.
    virtual std::shared_ptr<ItemObject> GetItemFromIDSync(const std::string& id) = 0;
};

// Stand-in: an in-memory list of items.
class StandInItemCatalogue : public IItemCatalogue {
public:
    std::vector<ItemPtr> items;
    const std::vector<ItemPtr>& GetAllGameItemsSync() override { return items; }
    std::shared_ptr<ItemObject> GetItemFromIDSync(const std::string& id) override;
};

// The catalogue in use: the registered IItemCatalogue service, else a process-wide stand-in.
IItemCatalogue& ItemCatalogue();
StandInItemCatalogue& StandInCatalogue();

}  // namespace quelmark

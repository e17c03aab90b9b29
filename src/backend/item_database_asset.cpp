// The catalogue asset: its ten lists name item assets by address, and two references name the
// store storage and the rank visuals assets.

#include <map>
#include <string>
#include <vector>

#include "backend/item_assets.hpp"
#include "backend/item_database.hpp"
#include "backend/record_fields.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

// The store storage's field list lives beside its code, which a program that only loads the
// asset does not otherwise link: registered here before the load asks for it.
QM_REFLECT_DECLARE(QmStoreStorageScriptableObject);

namespace quelmark::backend {

namespace {

using AddressList = std::vector<engine::AssetReference>;

// The file form of the catalogue.
struct ItemDatabaseFile {
    AddressList globalClientDatabase;
    AddressList operatorClientDatabase;
    AddressList weaponClientDatabase;
    AddressList throwableClientDatabase;
    AddressList attachmentClientDatabase;
    AddressList cosmeticClientDatabase;
    AddressList inventoryClientDatabase;
    AddressList allAttachmentClientDatabase;
    AddressList spriteClientDatabase;
    AddressList profileCosmeticClientDatabase;
    engine::AssetReference storeStorageScriptableObject;
    engine::AssetReference rankVisualDatabase;
};

// Loads each address once, so an item in several lists is one object.
class ItemResolver {
public:
    explicit ItemResolver(std::string databaseAddress) : databaseAddress_(std::move(databaseAddress)) {}

    // The entries as T: a null entry stays null; one that does not load or is another kind is
    // left out after one logged error.
    template <class T, class Load>
    std::vector<std::shared_ptr<T>> List(const AddressList& addresses, const char* listName, Load load) {
        std::vector<std::shared_ptr<T>> out;
        out.reserve(addresses.size());
        for (const engine::AssetReference& ref : addresses) {
            if (ref.empty()) {
                out.push_back(nullptr);
                continue;
            }
            std::shared_ptr<void> loaded = load(ref.address);
            if (!loaded) continue;  // the loader logged the failure
            std::shared_ptr<T> typed = Cast<T>(ref.address);
            if (!typed) {
                engine::Debug::LogError(databaseAddress_ + ": " + listName + " entry \"" + ref.address +
                                        "\" is not of the list's kind; left out");
                continue;
            }
            out.push_back(std::move(typed));
        }
        return out;
    }
    std::shared_ptr<void> Item(const std::string& address) {
        auto [it, added] = items_.try_emplace(address);
        if (added) it->second = LoadItemAsset(address);
        return it->second;
    }
    std::shared_ptr<void> Sprite(const std::string& address) {
        auto [it, added] = sprites_.try_emplace(address);
        if (added) {
            it->second = engine::LoadAssetNow<SpriteIdentity>(address);
            // Without a written key the sprite takes the one its address hashes to, so the pool
            // can load its picture.
            SpriteIdentity* s = it->second.get();
            if (s && s->addressablePath && s->addressableHashTableID == 0) s->OnValidate();
        }
        return it->second;
    }

private:
    template <class T>
    std::shared_ptr<T> Cast(const std::string& address) {
        if constexpr (std::is_same_v<T, SpriteIdentity>) {
            return sprites_[address];
        } else {
            return std::dynamic_pointer_cast<T>(items_[address]);
        }
    }
    std::string databaseAddress_;
    std::map<std::string, std::shared_ptr<ItemObjectBase>> items_;
    std::map<std::string, std::shared_ptr<SpriteIdentity>> sprites_;
};

}  // namespace

std::shared_ptr<ItemDatabase> ItemDatabase::Load(const std::string& address) {
    RegisterItemModel();
    std::shared_ptr<ItemDatabaseFile> file = engine::LoadAssetNow<ItemDatabaseFile>(address);
    if (!file) return nullptr;  // logged by the loader
    auto db = std::make_shared<ItemDatabase>();
    ItemResolver r(address);
    auto item = [&r](const std::string& a) { return r.Item(a); };
    auto sprite = [&r](const std::string& a) { return r.Sprite(a); };
    db->globalClientDatabase =
        r.List<ItemObjectBase>(file->globalClientDatabase, "globalClientDatabase", item);
    db->operatorClientDatabase =
        r.List<OperatorObject>(file->operatorClientDatabase, "operatorClientDatabase", item);
    db->weaponClientDatabase = r.List<WeaponObject>(file->weaponClientDatabase, "weaponClientDatabase", item);
    db->throwableClientDatabase =
        r.List<ExplosiveObject>(file->throwableClientDatabase, "throwableClientDatabase", item);
    db->attachmentClientDatabase =
        r.List<AttachmentObject>(file->attachmentClientDatabase, "attachmentClientDatabase", item);
    db->cosmeticClientDatabase =
        r.List<CosmeticObject>(file->cosmeticClientDatabase, "cosmeticClientDatabase", item);
    db->inventoryClientDatabase =
        r.List<IInventoryItem>(file->inventoryClientDatabase, "inventoryClientDatabase", item);
    db->allAttachmentClientDatabase =
        r.List<IAttachmentObject>(file->allAttachmentClientDatabase, "allAttachmentClientDatabase", item);
    db->spriteClientDatabase =
        r.List<SpriteIdentity>(file->spriteClientDatabase, "spriteClientDatabase", sprite);
    db->profileCosmeticClientDatabase = r.List<ProfileCosmeticObject>(file->profileCosmeticClientDatabase,
                                                                      "profileCosmeticClientDatabase", item);
    if (!file->storeStorageScriptableObject.empty()) {
        ::QmReflect_QmStoreStorageScriptableObject();
        db->storeStorageScriptableObject =
            engine::LoadAssetNow<StoreStorageScriptableObject>(file->storeStorageScriptableObject.address);
    }
    if (!file->rankVisualDatabase.empty())
        db->rankVisualDatabase = engine::LoadAssetNow<RankVisualDatabase>(file->rankVisualDatabase.address);
    return db;
}

}  // namespace quelmark::backend

using QmItemDatabaseFile = quelmark::backend::ItemDatabaseFile;
QM_REFLECT(QmItemDatabaseFile) {
    using T = quelmark::backend::ItemDatabaseFile;
    engine::reflect::Type<T>("ItemDatabase") QM_FIELD(T, globalClientDatabase)
        QM_FIELD(T, operatorClientDatabase) QM_FIELD(T, weaponClientDatabase)
            QM_FIELD(T, throwableClientDatabase) QM_FIELD(T, attachmentClientDatabase)
                QM_FIELD(T, cosmeticClientDatabase) QM_FIELD(T, inventoryClientDatabase)
                    QM_FIELD(T, allAttachmentClientDatabase) QM_FIELD(T, spriteClientDatabase)
                        QM_FIELD(T, profileCosmeticClientDatabase) QM_FIELD(T, storeStorageScriptableObject)
                            QM_FIELD(T, rankVisualDatabase);
}

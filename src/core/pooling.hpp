#pragma once
// The pooling manager: the one store of spawnable objects and identity-cached assets.
// A process-wide table maps pool keys (one per identity number) to the entities made for
// them. Entities are never handed back: one is free again when its object is inactive and
// its allowPooling flag is set. Synchronous gets load by address and wait; the *Async forms
// poll their loads once per frame from routines run on the manager, and two requests for
// the same identity object share one load.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/entity.hpp"
#include "core/identity_cache.hpp"
#include "core/identity_type.hpp"
#include "core/pool_keys.hpp"
#include "core/services/item_catalogue.hpp"
#include "core/singleton.hpp"
#include "engine/render_data.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"

namespace engine {
class Transform;
}

namespace quelmark {

// Skin materials are material assets (".material.json" files by address).
using SkinMaterialAsset = engine::Material;

// Identity -> count, in insertion order; identities are told apart as objects.
class IdentityCounts : public IdentityCache<IdentityType, int32_t> {
public:
    int32_t& operator[](const IdentityPtr& identity) { return Slot(identity); }
    void Set(const IdentityPtr& identity, int32_t count) { Slot(identity) = count; }
};

// The pre-pool list of a game mode: identity -> number of entities to pre-pool.
struct PoolMatchInitialize {
    IdentityCounts preloadAsyncIds;
};

using EntityCallback = std::function<void(Entity*)>;

class PoolingManager : public SingletonMonoBehaviour<PoolingManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Core.PoolingManager";
    const char* typeName() const override { return "PoolingManager"; }

    struct PoolEntry {
        std::shared_ptr<IPoolKey> key;
        std::vector<engine::Ref<Entity>> entities;
        // The free index, kept beside the list by the manager: each entity's filing number
        // (rising along the list) and one bit per entity, clear only while that entity cannot
        // be taken. A get walks the set bits; the pool sets a bit again when the entity's
        // object becomes inactive in the hierarchy or gains a component, when SetAllowPooling
        // is called, when a reporting IPoolable stops being used and when the entity dies.
        // Third-person weapons and entities with an IPoolable that does not report (or more
        // than one) keep their bit: their flags change unseen.
        std::vector<uint64_t> filings;
        std::vector<uint64_t> mayBeFree;
    };

    // Designer data: identities to pre-create at start.
    IdentityCounts poolSizeOnStart;
    // Identities whose main (entity, asset or bundle) load is in flight.
    std::vector<IdentityType*> runningAsyncIDs;
    // Identities whose third-person load is in flight.
    std::vector<IdentityType*> runningAsyncTPIDs;

    // ---- entity pools ----
    static Entity* GetFromPool(const IdentityPtr& identity, bool activateOnStart, bool onlyRequireActiveSelf,
                               std::optional<engine::Vector3> positionToCompare, bool keepWorldPosition,
                               engine::Transform* parent, const std::string& identifier = {});
    // The entity as T; a logged error and nullptr when the pooled entity is not a T.
    template <class T>
    static T* GetFromPool(const IdentityPtr& identity, engine::Transform* parent = nullptr) {
        return As<T>(GetFromPool(identity, true, false, std::nullopt, false, parent), identity);
    }
    template <class T>
    static T* GetFromPool(const IdentityPtr& identity, bool activateOnStart, bool onlyRequireActiveSelf,
                          bool keepWorldPosition, engine::Transform* parent) {
        return As<T>(GetFromPool(identity, activateOnStart, onlyRequireActiveSelf, std::nullopt, keepWorldPosition,
                                 parent),
                     identity);
    }
    // Files the entity under the identity's entity key (made when needed). nullptr when the
    // identity is pooled as an asset.
    static std::shared_ptr<IPoolKey> AddToPool(const IdentityPtr& identity, Entity* entity,
                                               std::shared_ptr<engine::Prefab> templ, bool isTPObject);
    static std::shared_ptr<IPoolKey> FindPoolKey(const IdentityType& identity);
    static void DestroyPooledObject(Entity* entity);
    static void EmptyPool();
    static void EmptyListFromPool(const std::vector<IdentityPtr>& identities);
    void EmptyTypeFromPool(PoolingType type);
    static void AddAllActiveObjectsToPool();
    static void ResetUsageOfAllReusableActiveObjects();
    static void GetIPoolables(std::function<void(const std::vector<Entity*>&)> poolableCallback,
                              std::function<void(Entity*)> customFunction);

    // ---- asset pools ----
    template <class T>
    static std::shared_ptr<T> GetAssetFromPool(const IdentityPtr& identity);
    template <class T, class U>
    static std::shared_ptr<AssetBundle<T>> GetAssetBundleFromPool(const std::shared_ptr<U>& identity);
    // The animation pair of a weapon-animation identity: its own address and its
    // weaponAnimPath (AnimIdentity: an identity with weaponAnimPath and a weaponID link).
    template <class T, class AnimIdentity>
    static std::vector<std::shared_ptr<T>> GetAnimObjectFromPool(const std::shared_ptr<AnimIdentity>& identity);

    // ---- asynchronous ----
    static void GetFromPoolAsync(EntityCallback callback, const IdentityPtr& identity, bool activateOnStart,
                                 bool onlyRequireActiveSelf, std::optional<engine::Vector3> positionToCompare,
                                 bool keepWorldPosition, engine::Transform* parent);
    template <class P>
    static void GetFromPoolAsync(std::function<void(Entity*, P)> callback, P parameter, const IdentityPtr& identity,
                                 bool activateOnStart, bool onlyRequireActiveSelf,
                                 std::optional<engine::Vector3> positionToCompare, bool keepWorldPosition,
                                 engine::Transform* parent) {
        GetFromPoolAsync(Bound(std::move(callback), std::move(parameter)), identity, activateOnStart,
                         onlyRequireActiveSelf, positionToCompare, keepWorldPosition, parent);
    }
    static void GetTPPrefabFromPoolAsync(EntityCallback callback, const std::shared_ptr<ItemObject>& item,
                                         bool activateOnStart, bool onlyRequireActiveSelf, bool keepWorldPosition,
                                         engine::Transform* parent);
    template <class P>
    static void GetTPPrefabFromPoolAsync(std::function<void(Entity*, P)> callback, P parameter,
                                         const std::shared_ptr<ItemObject>& item, bool activateOnStart,
                                         bool onlyRequireActiveSelf, bool keepWorldPosition,
                                         engine::Transform* parent) {
        GetTPPrefabFromPoolAsync(Bound(std::move(callback), std::move(parameter)), item, activateOnStart,
                                 onlyRequireActiveSelf, keepWorldPosition, parent);
    }
    template <class T>
    static void GetAssetFromPoolAsync(std::function<void(std::shared_ptr<T>)> callback, const IdentityPtr& identity);
    template <class T, class U>
    static void GetAssetBundleFromPoolAsync(std::function<void(std::shared_ptr<AssetBundle<T>>)> callback,
                                            const std::shared_ptr<U>& identity);
    // Starts the pre-pool routine; action runs when every identity has been handled.
    static void CreatePoolAsyncFromDictionary(IdentityCounts counts, std::function<void()> action, bool clamp);

    // ---- table access ----
    static const std::list<PoolEntry>& pools() { return Table(); }
    // The entity list of the identity's key, or nullptr.
    static const std::vector<engine::Ref<Entity>>* EntitiesOf(const IdentityType& identity);
    static bool isCleaningPool() { return CleaningFlag(); }
    // Tells the free index that the entity may have become free (sets its bits).
    static void NoteMayBeFree(Entity& entity);
    // The same for every entity on the object.
    static void NoteObjectMayBeFree(engine::GameObject& go);
    // Forgets the table without destroying anything (between tests).
    static void ResetForTests();

    void OnDestroy() override;

protected:
    void OnSingletonEnabled() override;
    void OnQuit() override;

private:
    template <class T>
    static T* As(Entity* e, const IdentityPtr& identity) {
        if (!e) return nullptr;
        if (auto* t = dynamic_cast<T*>(e)) return t;
        engine::Debug::LogError("The pooled entity of " + (identity ? identity->address() : std::string()) +
                                " is not of the requested type");
        return nullptr;
    }
    template <class P>
    static EntityCallback Bound(std::function<void(Entity*, P)> callback, P parameter) {
        if (!callback) return nullptr;
        return [cb = std::move(callback), p = std::move(parameter)](Entity* e) { cb(e, p); };
    }

    static std::list<PoolEntry>& Table();
    static std::unordered_map<int32_t, std::list<PoolEntry>::iterator>& Index();
    static bool& CleaningFlag();
    static PoolEntry* FindEntry(int32_t id);
    static PoolEntry* AddEntry(std::shared_ptr<IPoolKey> key, std::vector<engine::Ref<Entity>> entities);
    static void RemoveEntry(int32_t id);
    // Files the entity at the end of the entry's list, its bit set.
    static void Append(PoolEntry& entry, Entity* entity);
    static EntityPoolKey* FindEntityKey(const IdentityType& identity);

    static Entity* SearchFreeEntity(PoolEntry& entry, bool activateOnStart, bool onlyRequireActiveSelf,
                                    const std::optional<engine::Vector3>& position, bool keepWorldPosition,
                                    engine::Transform* parent);
    static bool TryTake(Entity& entity, bool activateOnStart, bool onlyRequireActiveSelf);
    static bool ClaimRule(Entity& entity, bool activateOnStart, bool onlyRequireActiveSelf);
    static Entity* TakeThirdPerson(PoolEntry& entry, bool activateOnStart, bool onlyRequireActiveSelf);

    // Instantiates the template under parent (or the manager) and finds its Entity; logs and
    // cleans up when the template holds no Entity.
    Entity* InstantiateEntity(const engine::Prefab& templ, const std::string& address, bool keepWorldPosition,
                              engine::Transform* parent);
    Entity* CreatePoolSync(const IdentityPtr& identity, bool activateOnStart, bool keepWorldPosition,
                           engine::Transform* parent);
    Entity* Spawn(const std::shared_ptr<engine::Prefab>& templ, const IdentityPtr& identity, bool activateOnStart,
                  bool keepWorldPosition, engine::Transform* parent);

    template <class T>
    static std::shared_ptr<T> LoadNow(const std::string& address, engine::AssetHandle<T>& handle);
    static void LogObjectNull(const std::string& address, const std::string& error);
    // The key of the identity number as K while it holds its asset, else nullptr.
    template <class K>
    static K* PooledKey(int32_t id);
    // The synchronous asset gets' look-up: the identity's key as K while it holds its asset.
    // Otherwise nullptr, and `load` says whether to load now (false after a logged refusal:
    // pooled as another kind, or no address). A K whose asset is gone is dropped first.
    template <class K>
    static K* FindOrPrepareLoad(const IdentityType& identity, bool& load);
    // An absent identity or one without number: the callback gets nothing, with a warning.
    template <class Callback>
    static bool RefuseEmptyAsync(const IdentityType* identity, const Callback& callback);
    // Files a key made by an asynchronous load. When a load of the same identity was pooled
    // meanwhile, the new key's loads are released and the pooled key serves (if of kind K).
    template <class K>
    static std::shared_ptr<K> KeepKey(std::shared_ptr<K> key);
    // The entity key keeps the template's load; without one the load is released.
    static void KeepLoad(const std::shared_ptr<IPoolKey>& key, engine::AssetHandle<engine::Prefab>& handle);

    bool IsRunning(const std::vector<IdentityType*>& list, const IdentityType* identity) const;
    void RemoveRunning(std::vector<IdentityType*>& list, const IdentityType* identity);

    // The shared first steps of the asynchronous loads of an identity: refuse a missing
    // address (logged), wait while another load of the identity is in flight in `running`,
    // and then, unless `reuse` finds what that load pooled (`reused`), load `address` into
    // `handle` and list the identity in `running`. After a failed load (logged) the handle
    // holds nothing and the identity is no longer listed; after a good one the caller
    // takes the identity off the list when the key is filed.
    template <class T>
    engine::Routine LoadOnceAsync(IdentityType* identity, std::optional<std::string> address,
                                  std::vector<IdentityType*>& running, const std::function<bool()>& reuse,
                                  bool& reused, engine::AssetHandle<T>& handle);
    engine::Routine CreateEntityPoolAsync(IdentityPtr identity, std::optional<std::string> address, bool thirdPerson,
                                          bool activateOnStart, bool keepWorldPosition,
                                          engine::Ref<engine::Transform> parent, bool hasParent,
                                          EntityCallback callback);
    engine::Routine CreatePoolAsync(IdentityPtr identity, bool activateOnStart, bool keepWorldPosition,
                                    engine::Ref<engine::Transform> parent, bool hasParent, EntityCallback callback);
    engine::Routine CreateTPPoolAsync(std::shared_ptr<ItemObject> item, bool activateOnStart, bool keepWorldPosition,
                                      engine::Ref<engine::Transform> parent, bool hasParent, EntityCallback callback);
    engine::Routine SpawnAsync(std::shared_ptr<engine::Prefab> templ, IdentityPtr identity, bool activateOnStart,
                               bool keepWorldPosition, engine::Ref<engine::Transform> parent, bool hasParent,
                               bool thirdPerson, EntityCallback callback);
    template <class T>
    engine::Routine CreateAssetPoolAsync(IdentityPtr identity, std::function<void(std::shared_ptr<T>)> callback);
    template <class T, class U>
    engine::Routine CreateAssetBundlePoolAsync(std::shared_ptr<U> identity,
                                               std::function<void(std::shared_ptr<AssetBundle<T>>)> callback);
    // The asynchronous asset loads: K is AssetPoolKey<T> or AssetBundlePoolKey<T>.
    template <class K, class T, class Id, class Callback>
    static void GetPooledAsync(Callback callback, const std::shared_ptr<Id>& identity);
    template <class K, class T, class Id, class Callback>
    engine::Routine CreateKeyedPoolAsync(std::shared_ptr<Id> identity, Callback callback);
    template <class T>
    static const std::shared_ptr<T>& PooledValue(const AssetPoolKey<T>& key) {
        return key.asset;
    }
    template <class T>
    static const std::shared_ptr<AssetBundle<T>>& PooledValue(const AssetBundlePoolKey<T>& key) {
        return key.assetBundle;
    }
    engine::Routine AsyncPoolFromList(IdentityCounts counts, std::function<void()> action, bool clamp);
    engine::Routine SpawnOrCreateTPPool(IdentityPtr identity);
    static int32_t GetFixedAmount(const IdentityType& identity, int32_t expected);
};

// ---- template definitions ----

template <class T>
std::shared_ptr<T> PoolingManager::LoadNow(const std::string& address, engine::AssetHandle<T>& handle) {
    handle = engine::LoadAsset<T>(address);
    handle.WaitForCompletion();
    auto result = handle.shared();
    if (!result) {
        LogObjectNull(address, handle.error());
        handle.Release();
    }
    return result;
}

template <class K>
K* PoolingManager::PooledKey(int32_t id) {
    PoolEntry* entry = FindEntry(id);
    auto* key = entry ? dynamic_cast<K*>(entry->key.get()) : nullptr;
    return key && key->HasAsset() ? key : nullptr;
}

template <class K>
K* PoolingManager::FindOrPrepareLoad(const IdentityType& identity, bool& load) {
    load = false;
    if (PoolEntry* entry = FindEntry(identity.addressableHashTableID)) {
        auto* key = dynamic_cast<K*>(entry->key.get());
        if (key && key->HasAsset()) return key;
        if (!key) {
            engine::Debug::LogError("The identity " + identity.address() + " is already pooled as another kind");
            return nullptr;
        }
        RemoveEntry(identity.addressableHashTableID);  // a key whose asset is gone: load again
    }
    if (!identity.addressablePath) {
        engine::Debug::LogError(NotSetUpForAddressMessage(identity));
        return nullptr;
    }
    load = true;
    return nullptr;
}

template <class Callback>
bool PoolingManager::RefuseEmptyAsync(const IdentityType* identity, const Callback& callback) {
    if (identity && identity->addressableHashTableID != 0) return false;
    if (callback) callback(nullptr);
    engine::Debug::LogWarning("You attempted to spawn an empty identity type in async spawn: " +
                              (identity ? identity->name : std::string("null")));
    return true;
}

template <class K>
std::shared_ptr<K> PoolingManager::KeepKey(std::shared_ptr<K> key) {
    PoolEntry* entry = FindEntry(key->id());
    if (!entry) {
        AddEntry(key, {});
        return key;
    }
    key->ClearAllOperations();
    auto pooled = std::dynamic_pointer_cast<K>(entry->key);
    return pooled && pooled->HasAsset() ? pooled : key;
}

template <class T>
engine::Routine PoolingManager::LoadOnceAsync(IdentityType* identity, std::optional<std::string> address,
                                              std::vector<IdentityType*>& running,
                                              const std::function<bool()>& reuse, bool& reused,
                                              engine::AssetHandle<T>& handle) {
    if (!address) {
        engine::Debug::LogError(NotSetUpForAddressMessage(*identity));
        co_return;
    }
    bool waited = false;
    while (IsRunning(running, identity)) {
        waited = true;
        co_await engine::NextFrame{};
    }
    if (waited && reuse()) {
        reused = true;
        co_return;
    }
    handle = engine::LoadAsset<T>(*address);
    running.push_back(identity);
    while (!handle.isDone()) co_await engine::NextFrame{};
    if (!handle.shared()) {
        LogObjectNull(*address, handle.error());
        handle.Release();
        RemoveRunning(running, identity);
    }
}

template <class T>
std::shared_ptr<T> PoolingManager::GetAssetFromPool(const IdentityPtr& identity) {
    if (!identity) {
        engine::Debug::LogError("Identity type provided was null for assets");
        return nullptr;
    }
    if (identity->addressableHashTableID == 0 || CleaningFlag()) return nullptr;
    bool load = false;
    if (auto* pooled = FindOrPrepareLoad<AssetPoolKey<T>>(*identity, load)) return pooled->asset;
    if (!load) return nullptr;
    engine::AssetHandle<T> handle;
    auto asset = LoadNow<T>(*identity->addressablePath, handle);
    if (!asset) return nullptr;
    auto key = std::make_shared<AssetPoolKey<T>>();
    key->SetIdentity(identity);
    key->asset = asset;
    key->SetOperation(std::move(handle));
    AddEntry(key, {});
    return asset;
}

template <class T, class U>
std::shared_ptr<AssetBundle<T>> PoolingManager::GetAssetBundleFromPool(const std::shared_ptr<U>& identity) {
    if (!identity || identity->addressableHashTableID == 0 || CleaningFlag()) return nullptr;
    bool load = false;
    if (auto* pooled = FindOrPrepareLoad<AssetBundlePoolKey<T>>(*identity, load)) return pooled->assetBundle;
    if (!load) return nullptr;
    engine::AssetHandle<T> handle;
    auto main = LoadNow<T>(*identity->addressablePath, handle);
    if (!main) return nullptr;
    auto key = std::make_shared<AssetBundlePoolKey<T>>();
    key->SetIdentity(identity);
    key->assetBundle = std::make_shared<AssetBundle<T>>(main, typename AssetBundle<T>::CustomAssets{});
    key->SetOperation(std::move(handle));
    typename AssetBundle<T>::CustomAssets custom;
    for (const auto& [name, addresses] : ExtraAssetsOf(*identity)) {
        std::vector<std::shared_ptr<T>> list;
        for (const auto& address : addresses) {
            engine::AssetHandle<T> extra;
            if (auto asset = LoadNow<T>(address, extra)) {
                list.push_back(asset);
                key->SetOperation(std::move(extra));
            }
        }
        custom.emplace(name, std::move(list));
    }
    key->assetBundle->SetCustomAssets(std::move(custom));
    AddEntry(key, {});
    return key->assetBundle;
}

template <class T, class AnimIdentity>
std::vector<std::shared_ptr<T>> PoolingManager::GetAnimObjectFromPool(const std::shared_ptr<AnimIdentity>& identity) {
    if (!identity || identity->addressableHashTableID == 0) return {};
    bool load = false;
    if (auto* pooled = FindOrPrepareLoad<AnimPoolKey<T>>(*identity, load)) return {pooled->asset1, pooled->asset2};
    if (!load) return {};
    engine::AssetHandle<T> first;
    auto asset1 = LoadNow<T>(*identity->addressablePath, first);
    if (!asset1) return {};
    engine::AssetHandle<T> second = engine::LoadAsset<T>(identity->weaponAnimPath);
    second.WaitForCompletion();
    auto asset2 = second.shared();
    if (!asset2) {
        const auto weapon = identity->weaponID.get();
        LogObjectNull(weapon ? weapon->address() : identity->weaponAnimPath, second.error());
        second.Release();
        first.Release();
        return {};
    }
    auto key = std::make_shared<AnimPoolKey<T>>();
    key->SetIdentity(identity);
    key->asset1 = asset1;
    key->asset2 = asset2;
    key->SetOperation(std::move(first));
    key->SetOperation(std::move(second));
    AddEntry(key, {});
    return {asset1, asset2};
}

template <class T>
void PoolingManager::GetAssetFromPoolAsync(std::function<void(std::shared_ptr<T>)> callback,
                                           const IdentityPtr& identity) {
    GetPooledAsync<AssetPoolKey<T>, T>(std::move(callback), identity);
}

template <class T, class U>
void PoolingManager::GetAssetBundleFromPoolAsync(std::function<void(std::shared_ptr<AssetBundle<T>>)> callback,
                                                 const std::shared_ptr<U>& identity) {
    GetPooledAsync<AssetBundlePoolKey<T>, T>(std::move(callback), identity);
}

template <class K, class T, class Id, class Callback>
void PoolingManager::GetPooledAsync(Callback callback, const std::shared_ptr<Id>& identity) {
    if (RefuseEmptyAsync(identity.get(), callback) || CleaningFlag()) return;
    if (K* pooled = PooledKey<K>(identity->addressableHashTableID)) {
        if (callback) callback(PooledValue(*pooled));
        return;
    }
    PoolingManager* self = instance();
    if (!self) return;
    self->StartRoutine(self->CreateKeyedPoolAsync<K, T>(identity, std::move(callback)));
}

template <class T>
engine::Routine PoolingManager::CreateAssetPoolAsync(IdentityPtr identity,
                                                     std::function<void(std::shared_ptr<T>)> callback) {
    return CreateKeyedPoolAsync<AssetPoolKey<T>, T>(std::move(identity), std::move(callback));
}

template <class T, class U>
engine::Routine PoolingManager::CreateAssetBundlePoolAsync(
    std::shared_ptr<U> identity, std::function<void(std::shared_ptr<AssetBundle<T>>)> callback) {
    return CreateKeyedPoolAsync<AssetBundlePoolKey<T>, T>(std::move(identity), std::move(callback));
}

template <class K, class T, class Id, class Callback>
engine::Routine PoolingManager::CreateKeyedPoolAsync(std::shared_ptr<Id> identity, Callback callback) {
    K* pooled = nullptr;
    const std::function<bool()> reuse = [&] {
        pooled = PooledKey<K>(identity->addressableHashTableID);
        return pooled != nullptr;
    };
    bool reused = false;
    engine::AssetHandle<T> handle;
    co_await LoadOnceAsync(identity.get(), identity->addressablePath, runningAsyncIDs, reuse, reused, handle);
    if (reused) {
        if (callback) callback(PooledValue(*pooled));
        co_return;
    }
    auto main = handle.shared();
    if (!main) {
        if (callback) callback(nullptr);
        co_return;
    }
    auto key = std::make_shared<K>();
    key->SetIdentity(identity);
    key->SetOperation(std::move(handle));
    if constexpr (std::is_same_v<K, AssetBundlePoolKey<T>>) {
        // The extra assets load one after another; one that fails is left out.
        key->assetBundle = std::make_shared<AssetBundle<T>>(main, typename AssetBundle<T>::CustomAssets{});
        typename AssetBundle<T>::CustomAssets custom;
        const ExtraAssetAddresses extras = ExtraAssetsOf(*identity);
        for (const auto& [name, addresses] : extras) {
            std::vector<std::shared_ptr<T>> list;
            for (const auto& extraAddress : addresses) {
                auto extra = engine::LoadAsset<T>(extraAddress);
                while (!extra.isDone()) co_await engine::NextFrame{};
                if (auto asset = extra.shared()) {
                    list.push_back(asset);
                    key->SetOperation(std::move(extra));
                } else {
                    LogObjectNull(extraAddress, extra.error());
                    extra.Release();
                }
            }
            custom.emplace(name, std::move(list));
        }
        key->assetBundle->SetCustomAssets(std::move(custom));
    } else {
        key->asset = main;
    }
    key = KeepKey(std::move(key));
    RemoveRunning(runningAsyncIDs, identity.get());
    if (callback) callback(PooledValue(*key));
}

}  // namespace quelmark

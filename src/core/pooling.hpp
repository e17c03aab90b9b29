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
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/entity.hpp"
#include "core/identity_type.hpp"
#include "core/pool_keys.hpp"
#include "core/services/item_catalogue.hpp"
#include "core/singleton.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"

namespace engine {
class Transform;
}

namespace quelmark {

// Identity -> count, in insertion order; identities are told apart as objects.
class IdentityCounts {
public:
    using Entry = std::pair<IdentityPtr, int32_t>;
    int32_t& operator[](const IdentityPtr& identity);
    bool Contains(const IdentityType* identity) const;
    void Set(const IdentityPtr& identity, int32_t count) { (*this)[identity] = count; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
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
    template <class T>
    static std::vector<std::shared_ptr<T>> GetAnimObjectFromPool(const std::shared_ptr<WepAnimObject>& identity);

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

    bool IsRunning(const std::vector<IdentityType*>& list, const IdentityType* identity) const;
    void RemoveRunning(std::vector<IdentityType*>& list, const IdentityType* identity);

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

template <class T>
std::shared_ptr<T> PoolingManager::GetAssetFromPool(const IdentityPtr& identity) {
    if (!identity) {
        engine::Debug::LogError("Identity type provided was null for assets");
        return nullptr;
    }
    if (identity->addressableHashTableID == 0 || CleaningFlag()) return nullptr;
    if (PoolEntry* entry = FindEntry(identity->addressableHashTableID)) {
        if (auto* key = dynamic_cast<AssetPoolKey<T>*>(entry->key.get()); key && key->HasAsset()) return key->asset;
        if (!dynamic_cast<AssetPoolKey<T>*>(entry->key.get())) {
            engine::Debug::LogError("The identity " + identity->address() + " is already pooled as another kind");
            return nullptr;
        }
        RemoveEntry(identity->addressableHashTableID);  // an asset key whose asset is gone: load again
    }
    if (!identity->addressablePath) {
        engine::Debug::LogError(NotSetUpForAddressMessage(*identity));
        return nullptr;
    }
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
    if (PoolEntry* entry = FindEntry(identity->addressableHashTableID)) {
        auto* key = dynamic_cast<AssetBundlePoolKey<T>*>(entry->key.get());
        if (key && key->HasAsset()) return key->assetBundle;
        if (!key) {
            engine::Debug::LogError("The identity " + identity->address() + " is already pooled as another kind");
            return nullptr;
        }
        RemoveEntry(identity->addressableHashTableID);
    }
    if (!identity->addressablePath) {
        engine::Debug::LogError(NotSetUpForAddressMessage(*identity));
        return nullptr;
    }
    engine::AssetHandle<T> handle;
    auto main = LoadNow<T>(*identity->addressablePath, handle);
    if (!main) return nullptr;
    auto key = std::make_shared<AssetBundlePoolKey<T>>();
    key->SetIdentity(identity);
    key->assetBundle = std::make_shared<AssetBundle<T>>(main, typename AssetBundle<T>::CustomAssets{});
    key->SetOperation(std::move(handle));
    typename AssetBundle<T>::CustomAssets custom;
    for (const auto& [name, addresses] : identity->extraAssets()) {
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

template <class T>
std::vector<std::shared_ptr<T>> PoolingManager::GetAnimObjectFromPool(const std::shared_ptr<WepAnimObject>& identity) {
    if (!identity || identity->addressableHashTableID == 0) return {};
    if (PoolEntry* entry = FindEntry(identity->addressableHashTableID)) {
        auto* key = dynamic_cast<AnimPoolKey<T>*>(entry->key.get());
        if (key && key->HasAsset()) return {key->asset1, key->asset2};
        if (!key) {
            engine::Debug::LogError("The identity " + identity->address() + " is already pooled as another kind");
            return {};
        }
        RemoveEntry(identity->addressableHashTableID);
    }
    if (!identity->addressablePath) {
        engine::Debug::LogError(NotSetUpForAddressMessage(*identity));
        return {};
    }
    engine::AssetHandle<T> first;
    auto asset1 = LoadNow<T>(*identity->addressablePath, first);
    if (!asset1) return {};
    engine::AssetHandle<T> second = engine::LoadAsset<T>(identity->weaponAnimPath);
    second.WaitForCompletion();
    auto asset2 = second.shared();
    if (!asset2) {
        LogObjectNull(identity->weaponID ? identity->weaponID->address() : identity->weaponAnimPath, second.error());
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
    if (!identity || identity->addressableHashTableID == 0) {
        if (callback) callback(nullptr);
        engine::Debug::LogWarning("You attempted to spawn an empty identity type in async spawn: " +
                                  (identity ? identity->name : std::string("null")));
        return;
    }
    if (CleaningFlag()) return;
    if (PoolEntry* entry = FindEntry(identity->addressableHashTableID)) {
        if (auto* key = dynamic_cast<AssetPoolKey<T>*>(entry->key.get()); key && key->HasAsset()) {
            if (callback) callback(key->asset);
            return;
        }
    }
    PoolingManager* self = instance();
    if (!self) return;
    self->StartRoutine(self->CreateAssetPoolAsync<T>(identity, std::move(callback)));
}

template <class T, class U>
void PoolingManager::GetAssetBundleFromPoolAsync(std::function<void(std::shared_ptr<AssetBundle<T>>)> callback,
                                                 const std::shared_ptr<U>& identity) {
    if (!identity || identity->addressableHashTableID == 0) {
        if (callback) callback(nullptr);
        engine::Debug::LogWarning("You attempted to spawn an empty identity type in async spawn: " +
                                  (identity ? identity->name : std::string("null")));
        return;
    }
    if (CleaningFlag()) return;
    if (PoolEntry* entry = FindEntry(identity->addressableHashTableID)) {
        if (auto* key = dynamic_cast<AssetBundlePoolKey<T>*>(entry->key.get()); key && key->HasAsset()) {
            if (callback) callback(key->assetBundle);
            return;
        }
    }
    PoolingManager* self = instance();
    if (!self) return;
    self->StartRoutine(self->CreateAssetBundlePoolAsync<T, U>(identity, std::move(callback)));
}

template <class T>
engine::Routine PoolingManager::CreateAssetPoolAsync(IdentityPtr identity,
                                                     std::function<void(std::shared_ptr<T>)> callback) {
    if (!identity->addressablePath) {
        engine::Debug::LogError(NotSetUpForAddressMessage(*identity));
        if (callback) callback(nullptr);
        co_return;
    }
    bool waited = false;
    while (IsRunning(runningAsyncIDs, identity.get())) {
        waited = true;
        co_await engine::NextFrame{};
    }
    if (waited) {
        if (PoolEntry* entry = FindEntry(identity->addressableHashTableID))
            if (auto* key = dynamic_cast<AssetPoolKey<T>*>(entry->key.get()); key && key->HasAsset()) {
                if (callback) callback(key->asset);
                co_return;
            }
    }
    const std::string address = *identity->addressablePath;
    auto handle = engine::LoadAsset<T>(address);
    runningAsyncIDs.push_back(identity.get());
    while (!handle.isDone()) co_await engine::NextFrame{};
    auto asset = handle.shared();
    if (!asset) {
        LogObjectNull(address, handle.error());
        handle.Release();
        RemoveRunning(runningAsyncIDs, identity.get());
        if (callback) callback(nullptr);
        co_return;
    }
    auto key = std::make_shared<AssetPoolKey<T>>();
    key->SetIdentity(identity);
    key->asset = asset;
    key->SetOperation(std::move(handle));
    AddEntry(key, {});
    RemoveRunning(runningAsyncIDs, identity.get());
    if (callback) callback(asset);
}

template <class T, class U>
engine::Routine PoolingManager::CreateAssetBundlePoolAsync(
    std::shared_ptr<U> identity, std::function<void(std::shared_ptr<AssetBundle<T>>)> callback) {
    if (!identity->addressablePath) {
        engine::Debug::LogError(NotSetUpForAddressMessage(*identity));
        if (callback) callback(nullptr);
        co_return;
    }
    bool waited = false;
    while (IsRunning(runningAsyncIDs, identity.get())) {
        waited = true;
        co_await engine::NextFrame{};
    }
    if (waited) {
        if (PoolEntry* entry = FindEntry(identity->addressableHashTableID))
            if (auto* key = dynamic_cast<AssetBundlePoolKey<T>*>(entry->key.get()); key && key->HasAsset()) {
                if (callback) callback(key->assetBundle);
                co_return;
            }
    }
    const std::string address = *identity->addressablePath;
    auto handle = engine::LoadAsset<T>(address);
    runningAsyncIDs.push_back(identity.get());
    while (!handle.isDone()) co_await engine::NextFrame{};
    auto main = handle.shared();
    if (!main) {
        LogObjectNull(address, handle.error());
        handle.Release();
        RemoveRunning(runningAsyncIDs, identity.get());
        if (callback) callback(nullptr);
        co_return;
    }
    auto key = std::make_shared<AssetBundlePoolKey<T>>();
    key->SetIdentity(identity);
    key->assetBundle = std::make_shared<AssetBundle<T>>(main, typename AssetBundle<T>::CustomAssets{});
    key->SetOperation(std::move(handle));
    typename AssetBundle<T>::CustomAssets custom;
    const ExtraAssetAddresses extras = identity->extraAssets();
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
    if (!FindEntry(identity->addressableHashTableID)) AddEntry(key, {});
    RemoveRunning(runningAsyncIDs, identity.get());
    if (callback) callback(key->assetBundle);
}

}  // namespace quelmark

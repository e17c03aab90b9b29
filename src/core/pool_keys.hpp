#pragma once
// Pool keys: one per identity number in the pool table, saying what is pooled under it
// (scene entities, one asset, an animation pair or an asset bundle) and owning the asset
// loader's handles of the loads that filled it. Keys compare and hash by identity number.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/identity_type.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/object.hpp"
#include "engine/prefab.hpp"

namespace quelmark {

class IPoolKey {
public:
    virtual ~IPoolKey() = default;
    virtual const IdentityPtr& identity() const = 0;
    virtual void SetIdentity(IdentityPtr identity) = 0;
    // Releases the loads recorded in the key.
    virtual void ClearAllOperations() = 0;
    // Whether the key still holds its loaded asset.
    virtual bool HasAsset() const = 0;

    // The identity number (0 without an identity).
    int32_t id() const { return identity() ? identity()->addressableHashTableID : 0; }
    // Keys of any kind are equal when their identity numbers are.
    bool Equals(const IPoolKey& other) const { return id() == other.id(); }
    size_t Hash() const { return static_cast<size_t>(static_cast<uint32_t>(id())); }
    // The identity's address, or the empty text.
    std::string ToString() const { return identity() ? identity()->address() : std::string(); }
};

namespace detail {
template <class T>
bool AssetAlive(const std::shared_ptr<T>& asset) {
    if (!asset) return false;
    if constexpr (std::is_base_of_v<engine::Object, T>) return asset->alive();
    return true;
}
void LogClearError(const std::string& what);
}  // namespace detail

template <class T>
class PoolKey : public IPoolKey {
public:
    const IdentityPtr& identity() const override { return identity_; }
    void SetIdentity(IdentityPtr identity) override { identity_ = std::move(identity); }

    // The first recorded handle, or nullptr.
    const engine::AssetHandle<T>* operation() const { return _operations.empty() ? nullptr : &_operations.front(); }
    // Records a handle; an invalid (empty) handle is ignored, earlier handles stay.
    void SetOperation(engine::AssetHandle<T> handle) {
        if (handle.isValid()) _operations.push_back(std::move(handle));
    }
    const std::vector<engine::AssetHandle<T>>& operations() const { return _operations; }

    void ClearAllOperations() override {
        for (auto& handle : _operations) {
            if (!handle.isValid()) continue;
            try {
                handle.Release();
            } catch (const std::exception& e) {
                detail::LogClearError(e.what());
            }
        }
    }

protected:
    PoolKey() = default;

private:
    IdentityPtr identity_;
    std::vector<engine::AssetHandle<T>> _operations;
};

// Scene entities made from a template (main model and third-person model).
class EntityPoolKey : public PoolKey<engine::Prefab> {
public:
    std::shared_ptr<engine::Prefab> prefab;
    std::shared_ptr<engine::Prefab> TPprefab;
    bool HasAsset() const override { return detail::AssetAlive(prefab); }
};

template <class T>
class AssetPoolKey : public PoolKey<T> {
public:
    std::shared_ptr<T> asset;
    bool HasAsset() const override { return detail::AssetAlive(asset); }
};

template <class T>
class AnimPoolKey : public PoolKey<T> {
public:
    std::shared_ptr<T> asset1;
    std::shared_ptr<T> asset2;
    bool HasAsset() const override { return detail::AssetAlive(asset1) && detail::AssetAlive(asset2); }
};

// One main asset with named lists of extra assets.
template <class T>
class AssetBundle {
public:
    using CustomAssets = std::map<std::string, std::vector<std::shared_ptr<T>>>;
    AssetBundle() = default;
    AssetBundle(std::shared_ptr<T> main, CustomAssets custom)
        : mainAsset_(std::move(main)), customAssets_(std::move(custom)) {}

    const std::shared_ptr<T>& mainAsset() const { return mainAsset_; }
    const CustomAssets& customAssets() const { return customAssets_; }
    void SetMainAsset(std::shared_ptr<T> asset) { mainAsset_ = std::move(asset); }
    void SetCustomAssets(CustomAssets custom) { customAssets_ = std::move(custom); }

private:
    std::shared_ptr<T> mainAsset_;
    CustomAssets customAssets_;
};

template <class T>
class AssetBundlePoolKey : public PoolKey<T> {
public:
    std::shared_ptr<AssetBundle<T>> assetBundle;
    bool HasAsset() const override { return assetBundle != nullptr; }
};

}  // namespace quelmark

#pragma once
// Assets by address. The assets root holds "manifest.json", which maps addresses to files
// (relative to the root) and optional type labels:
//
//     { "assets": {
//         "ui/intro":      "text/intro.txt",
//         "prefabs/crate": {"file": "prefabs/crate.prefab.json", "type": "prefab"},
//         "data/rules":    {"file": "data/rules.json", "type": "json"} } }
//
// LoadAsset<T>(address) returns a handle at once; the load completes in the frame after
// the request (after LateUpdate), or at once in WaitForCompletion. Loading an address that is already held shares the load and adds a
// reference; Release drops it, and the asset is unloaded when no reference is left.
// Failures (unknown address, missing file, parse error) fail the handle with an error that
// is logged once.
//
// Supported types: TextAsset, Prefab (scene objects template, see prefab.hpp), and any
// registered default-constructible record type read from a JSON object of its fields.
// More types: Assets::RegisterLoader<T>(label, loader).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

// A reference to an asset by its address (scene and record fields: {"asset": "address"}).
struct AssetReference {
    std::string address;
    bool empty() const { return address.empty(); }
    friend bool operator==(const AssetReference&, const AssetReference&) = default;
};

struct TextAsset {
    std::string text;
};

namespace detail {
struct AssetSlot;
}

class AssetHandleBase {
public:
    AssetHandleBase() = default;
    // True until released (a default handle is not valid).
    bool isValid() const;
    bool isDone() const;
    bool failed() const;
    const std::string& error() const;
    const std::string& address() const;
    // Completes the load now (no-op when done).
    void WaitForCompletion();
    // Drops this handle's reference; the handle is invalid afterwards. Safe to call twice.
    void Release();
    // Called once on completion (at once when already done).
    void OnCompleted(std::function<void()> callback);

protected:
    explicit AssetHandleBase(std::shared_ptr<detail::AssetSlot> s) : slot_(std::move(s)) {}
    const std::shared_ptr<void>& value() const;
    std::shared_ptr<detail::AssetSlot> slot_;
};

template <class T>
class AssetHandle : public AssetHandleBase {
public:
    AssetHandle() = default;
    explicit AssetHandle(std::shared_ptr<detail::AssetSlot> s) : AssetHandleBase(std::move(s)) {}
    // The asset, or nullptr while loading, after a failure or after Release.
    T* result() const { return static_cast<T*>(value().get()); }
    std::shared_ptr<T> shared() const { return std::static_pointer_cast<T>(value()); }
};

struct AssetInfo {
    std::string address;
    std::string file;
    std::string typeName;
    int refCount = 0;
    bool done = false;
    bool failed = false;
};

struct Assets {
    // The folder asset addresses, scenes and prefabs are found under. Defaults to
    // $QM_ASSETS_DIR when set, else "assets" relative to the working directory.
    static void SetRoot(const std::string& path);
    static std::string root();
    // Forgets the loaded manifest (it is read again on next use).
    static void ReloadManifest();
    // The manifest entry's file path, resolved against the root; empty when unknown.
    static std::string PathOf(const std::string& address);
    // A path below the root from a relative path; empty (and error text set) when the path is
    // absolute or leaves the root.
    static std::string ResolvePath(const std::string& relative, std::string* error = nullptr);

    // A loader turns the file text into the asset, or returns nullptr and sets error.
    using Loader = std::function<std::shared_ptr<void>(const std::string& path, const std::string& text,
                                                       std::string& error)>;
    static void RegisterLoader(std::type_index type, std::string typeName, Loader loader);
    template <class T>
    static void RegisterLoader(std::string typeName, Loader loader) {
        RegisterLoader(std::type_index(typeid(T)), std::move(typeName), std::move(loader));
    }

    static std::shared_ptr<detail::AssetSlot> Load(const std::string& address, std::type_index type);
    // Every asset held: address, file, type and reference count, in load order.
    static std::vector<AssetInfo> Loaded();
    // Completes every pending load now (the runtime does this once a frame).
    static void CompletePending();
    // Drops every asset and handle state (tests).
    static void ResetForTests();
};

template <class T>
AssetHandle<T> LoadAsset(const std::string& address) {
    return AssetHandle<T>(Assets::Load(address, std::type_index(typeid(T))));
}

// Loads at once and keeps the asset without a handle: the caller owns its copy. nullptr after
// a failure, which has logged its error.
template <class T>
std::shared_ptr<T> LoadAssetNow(const std::string& address) {
    auto handle = LoadAsset<T>(address);
    handle.WaitForCompletion();
    std::shared_ptr<T> value = handle.shared();
    handle.Release();
    return value;
}

}  // namespace engine

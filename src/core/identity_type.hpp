#pragma once
// Identities: the data asset that names what to load for a spawnable object or a cached
// asset, and the 32-bit identity number the pools file it under.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/assets.hpp"

namespace quelmark {

// Which pool groups an identity belongs to (flags).
enum class PoolingType : int32_t { None = 0, Weapon = 1, Operator = 2, Showcase = 4 };

constexpr PoolingType operator|(PoolingType a, PoolingType b) {
    return static_cast<PoolingType>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr PoolingType operator&(PoolingType a, PoolingType b) {
    return static_cast<PoolingType>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
// True when the two share a bit (the pool-group test).
constexpr bool SharesPoolingType(PoolingType value, PoolingType requested) {
    return (static_cast<int32_t>(value) & static_cast<int32_t>(requested)) != 0;
}

class IdentityType {
public:
    IdentityType() = default;
    virtual ~IdentityType() = default;
    IdentityType(const IdentityType&) = default;
    IdentityType& operator=(const IdentityType&) = default;

    // The asset's name (used in log lines).
    std::string name;
    // Skips the edit-time validation.
    bool disableAddressableValidateCheck = false;
    // Editor presentation flag; nothing reads it at run time.
    bool removeIdentityParameters = false;
    // Obsolete direct template reference, kept only behind prefab().
    engine::AssetReference _prefab;
    // Address of the template or asset; absent or empty: not set up for loading by address.
    std::optional<std::string> addressablePath;
    // The identity number; 0 means no identity.
    int32_t addressableHashTableID = 0;
    PoolingType poolingType = PoolingType::None;

    const std::string& GetName() const { return name; }
    // The address, or the empty text when there is none.
    const std::string& address() const;

    // Obsolete: logs "Obsolete Prefab call on identity type: <name>" and gives _prefab.
    const engine::AssetReference& prefab() const;
    // Obsolete: ignores the value.
    void SetPrefab(const engine::AssetReference&) {}

    // Edit-time validation: derives the identity number from the address once.
    virtual void OnValidate();
};

using IdentityPtr = std::shared_ptr<IdentityType>;

// Identity equality: both present and the same number, or both absent.
bool IdentityEquals(const IdentityType* a, const IdentityType* b);
inline bool IdentityEquals(const IdentityPtr& a, const IdentityPtr& b) { return IdentityEquals(a.get(), b.get()); }
inline bool operator==(const IdentityType& a, const IdentityType& b) {
    return a.addressableHashTableID == b.addressableHashTableID;
}

// The identity an authored reference names, loaded now; none for an empty reference. A
// reference that does not load gives none and one error naming `owner` and `what`.
IdentityPtr LoadAuthoredIdentity(const engine::AssetReference& ref, const char* owner, const char* what);

// The fixed error of every load path when an identity has no address.
std::string NotSetUpForAddressMessage(const IdentityType& identity);

}  // namespace quelmark

/*
 * Reads and writes optional texts as JSON, derives the number an identity is known by, and loads
 * identities that authored data refers to. OnValidate hashes the address into
 * addressableHashTableID, and IdentityEquals then compares nothing but that number.
 * LoadAuthoredIdentity joins the two steps: it loads the asset, has OnValidate fill in a number
 * that is still 0, and turns a failed load into a null result.
 */
#include "core/identity_type.hpp"

#include <nlohmann/json.hpp>

#include "engine/hash.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"

// An optional text is stored as a string or null.
namespace engine::reflect {
// Null and "" stay distinct through a read and a write, and OnValidate relies on that: an absent
// address is an error there, an empty one is accepted quietly. A value of the wrong kind leaves
// the old text in place.
template <>
Codec CodecFor<std::optional<std::string>>() {
    Codec c;
    c.read = [](const nlohmann::json& j, void* p, ReadContext& ctx) {
        auto& v = *static_cast<std::optional<std::string>*>(p);
        if (j.is_null()) {
            v.reset();
            return true;
        }
        if (!j.is_string()) {
            ctx.Error("expected a string or null");
            return false;
        }
        v = j.get<std::string>();
        return true;
    };
    c.write = [](nlohmann::json& j, const void* p, WriteContext&) {
        const auto& v = *static_cast<const std::optional<std::string>*>(p);
        j = v ? nlohmann::json(*v) : nlohmann::json(nullptr);
    };
    return c;
}
}  // namespace engine::reflect

#include "engine/reflect_json.hpp"

namespace quelmark {

const std::string& IdentityType::address() const {
    // Static, because the function returns a reference that has to outlive the call.
    static const std::string kEmpty;
    return addressablePath ? *addressablePath : kEmpty;
}

const engine::AssetReference& IdentityType::prefab() const {
    engine::Debug::LogWarning("Obsolete Prefab call on identity type: " + name);
    return _prefab;
}

void IdentityType::OnValidate() {
    if (disableAddressableValidateCheck) return;
    if (addressablePath && addressablePath->empty()) {
        addressableHashTableID = 0;
        return;
    }
    // A number that is already set wins over the address, so changing addressablePath alone keeps
    // the old number; it has to be 0 for the hash to be taken again.
    if (addressableHashTableID != 0) return;
    if (!addressablePath) {
        engine::Debug::LogError(name + " is Missing Addressable path");
        addressableHashTableID = 0;
        return;
    }
    addressableHashTableID = engine::StringToHash(*addressablePath);
}

// Two separate objects that both hold 7 are equal, and so are two whose numbers are both still 0.
bool IdentityEquals(const IdentityType* a, const IdentityType* b) {
    if (a && b) return a->addressableHashTableID == b->addressableHashTableID;
    return a == nullptr && b == nullptr;
}

std::string NotSetUpForAddressMessage(const IdentityType& identity) {
    return "Identity type: " + identity.name + " has not been updated to work with loading by address yet!";
}

IdentityPtr LoadAuthoredIdentity(const engine::AssetReference& ref, const char* owner, const char* what) {
    if (ref.empty()) return nullptr;
    try {
        IdentityPtr identity = engine::LoadAssetNow<IdentityType>(ref.address);
        // An identity file with an address but no written key takes the one its address hashes to
        // (as the editor would write it); one without an address keeps none, and no complaint.
        if (identity && identity->addressablePath && identity->addressableHashTableID == 0) identity->OnValidate();
        return identity;
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("(") + owner + ") The " + what + " identity could not be loaded: " + e.what());
        return nullptr;
    }
}

}  // namespace quelmark

using QmIdentityType = quelmark::IdentityType;
// The macro builds a function name from its argument, hence the alias without a namespace.
QM_REFLECT(QmIdentityType) {
    engine::reflect::Type<quelmark::IdentityType>("IdentityType")
        .Field("name", &quelmark::IdentityType::name)
        .Field("disableAddressableValidateCheck", &quelmark::IdentityType::disableAddressableValidateCheck)
        .Field("removeIdentityParameters", &quelmark::IdentityType::removeIdentityParameters)
        .Field("_prefab", &quelmark::IdentityType::_prefab)
        .Field("addressablePath", &quelmark::IdentityType::addressablePath)
        .Field("addressableHashTableID", &quelmark::IdentityType::addressableHashTableID)
        .Field("poolingType", &quelmark::IdentityType::poolingType);
}

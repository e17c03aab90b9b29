#pragma once
// An identity named by address in a gadget's data: a catalogue item (an address under "items/")
// through the item loader, any other identity as a plain record; none (after one logged error)
// when the address does not load.

#include <string_view>

#include "core/identity_type.hpp"
#include "core/item_object.hpp"
#include "engine/assets.hpp"

namespace quelmark::gadgets {

inline IdentityPtr AuthoredIdentity(const engine::AssetReference& ref, const char* owner, const char* what) {
    if (ref.empty()) return nullptr;
    if (std::string_view(ref.address).starts_with("items/")) {
        ItemLink<ItemObject> link;
        link.asset = ref.address;
        return link.get();
    }
    return LoadAuthoredIdentity(ref, owner, what);
}

}  // namespace quelmark::gadgets

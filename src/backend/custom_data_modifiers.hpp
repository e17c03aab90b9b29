#pragma once
// Helpers over backend catalogue items and inventory entries: the plain-inventory tag, the
// item types read from the first tag, the scarcity read from any tag, custom data read as a
// record, and the attachment lists of a weapon for an operator (with the default skin ensured).

#include <string>
#include <string_view>
#include <vector>

#include "backend/inventory_records.hpp"
#include "backend/offline_records.hpp"
#include "backend/playfab_records.hpp"
#include "core/json_manager.hpp"

namespace quelmark::backend {

struct CustomDataModifiers {
    // The default weapon skin.
    static constexpr const char* kDefaultSkin = "SK000";

    // True when one of the tags is "inventory" exactly.
    static bool IsInventoryItem(const CatalogItem& item);
    // The first tag (only the first) as a member name, case ignored; the member 0 otherwise.
    static TypeOfWeapon GetTypeOfWeapon(const CatalogItem& item);
    static TypeOfAttachment GetTypeOfAttachment(const CatalogItem& item);
    static TypeOfCosmetic GetTypeOfCosmetic(const CatalogItem& item);
    // The first tag, in order, that names a scarcity (case ignored); None otherwise.
    static Scarcity GetScarcity(const CatalogItem& item);

    // The item's custom data read as a T; a new T when it does not read as one.
    template <class T>
    static T GetCatalogCustomData(const CatalogItem& item) {
        if (!LooksLikeObject(item.CustomData)) return T{};
        return JsonManager::Deserialize<T>(item.CustomData);
    }

    // The entry's list for the operator (a JSON array of ids) with "SK000" appended when no id
    // begins with "SK"; the weapon's defaults when there is no such entry or it is no list.
    static std::vector<std::string> GetAttachmentsFromWeaponForOperator(const InventoryItemAPIData* item,
                                                                        const std::string& operatorId,
                                                                        WeaponCustomData& weaponCustomData);
    // The weapon data's own default list, extended in place with "SK000" when it has no skin.
    static std::vector<std::string>& GetDefaultAttachments(WeaponCustomData& weaponCustomData);

    // A strict JSON array of strings (logged and false otherwise).
    static bool ParseStringArray(std::string_view text, std::vector<std::string>& out);
    // True when some id begins with "SK".
    static bool HasSkin(const std::vector<std::string>& ids);
    // A trimmed text that opens with "{" and closes with "}".
    static bool LooksLikeObject(std::string_view text);
};

}  // namespace quelmark::backend

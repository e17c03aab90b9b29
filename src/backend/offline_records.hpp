#pragma once
// The local mirror of the player's backend data, kept by the backend interface under the store
// name "playerdata" (file Offline/playerdata.json) and written by JsonManager with its keys in
// the order declared here.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/date_time.hpp"

namespace quelmark::backend {

// One owned item.
struct InventoryItemAPIData {
    std::string InstanceId;      // a GUID text for entries granted on the device
    std::string CatalogItemId;
    std::string CatalogVersion;  // "IGI" or "IGC"
    std::string DisplayName;
    std::string ClassName;
    int32_t RemainingUses = 0;
    // An operator's "Loadout", "useableUntil" and "IsPurchased"; a weapon's attachment lists
    // keyed by operator id.
    std::map<std::string, std::string> CustomData;
};

struct OfflinePlayerAPIData {
    std::string Id;
    std::string DisplayName;
    DateTime LastLogin{};
    DateTime FirstLogin{};
    std::map<std::string, std::string> CustomData;
    std::map<std::string, int32_t> VirtualCurrencyBalances;  // "SC", "SG"
    std::vector<InventoryItemAPIData> Inventory;
};

}  // namespace quelmark::backend

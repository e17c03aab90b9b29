#pragma once
// Each part a combined-info request can ask for, by the name the backend reads, and whether the
// request asks for it.

#include <utility>
#include <vector>

#include "backend/playfab_records.hpp"

namespace backend_testing {

inline std::vector<std::pair<const char*, bool>> CombinedInfoParts(const quelmark::backend::GetPlayerCombinedInfoRequestParams& p) {
    return {{"CharacterInventories", p.GetCharacterInventories}, {"PlayerProfile", p.GetPlayerProfile},
            {"PlayerStatistics", p.GetPlayerStatistics},         {"TitleData", p.GetTitleData},
            {"AccountInfo", p.GetUserAccountInfo},               {"UserData", p.GetUserData},
            {"UserInventory", p.GetUserInventory},               {"UserReadOnlyData", p.GetUserReadOnlyData},
            {"VirtualCurrency", p.GetUserVirtualCurrency}};
}

}  // namespace backend_testing

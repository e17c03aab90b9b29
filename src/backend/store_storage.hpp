#pragma once
// The store's ready lists: backend offers (cosmetics, bundles) joined with their item assets,
// the joined items looked up by id, and whether the store data is old enough to fetch again
// (by the local clock). A data asset referenced by the item database.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/inventory_records.hpp"
#include "backend/item_model.hpp"

namespace quelmark::backend {

class StoreStorageScriptableObject {
public:
    // Local time, 100 ns ticks; the minimum date until first marked.
    int64_t lastUpdateTime = 0;
    int32_t updateTimerMinutes = 1;
    std::vector<std::shared_ptr<CosmeticObject>> combinedCosmeticListData;
    std::vector<std::shared_ptr<BundleObject>> combinedBundleListData;

    // Rebuilds the joined list in offer order: each offer takes the first asset whose id
    // matches and fills it from the offer; an offer without asset is left out. Nothing happens
    // when either list is absent (nullptr).
    void CombineCosmeticData(const std::vector<CosmeticBase>* serverDataList,
                             const std::vector<std::shared_ptr<CosmeticObject>>* localDataList);
    void CombineBundleData(const std::vector<Bundle>* serverDataList,
                           const std::vector<std::shared_ptr<BundleObject>>* localDataList);
    // The first joined item whose id matches; a miss logs a warning and gives nothing.
    std::shared_ptr<CosmeticObject> GetCosmeticObject(const std::string& itemID) const;
    std::shared_ptr<BundleObject> GetBundleObject(const std::string& itemID) const;
    // True (and marked now) when at least updateTimerMinutes have passed since the last mark.
    bool CheckIfUpdateNeeded();
};

}  // namespace quelmark::backend

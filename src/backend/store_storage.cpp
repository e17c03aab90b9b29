/*
 * Joins backend offers with the local item assets and answers lookups from the result. Both
 * Combine methods run through one template, which fills the shared asset itself and then replaces
 * the stored list as a whole. The getters search those joined lists, so a Combine call has to come
 * first. CheckIfUpdateNeeded works apart from the lists, on the local clock and the last mark.
 */
#include "backend/store_storage.hpp"

#include "backend/record_fields.hpp"
#include "engine/log.hpp"
#include "net/wire/records.hpp"

namespace quelmark::backend {

namespace {

// The first asset of the list whose id matches, or nullptr.
template <class T>
std::shared_ptr<T> FirstMatching(const std::vector<std::shared_ptr<T>>& list, const std::string& id) {
    for (const std::shared_ptr<T>& item : list)
        if (item && item->IDMatches(id)) return item;
    return nullptr;
}

// The pointer to member picks the id field, so one join serves both offer types. Two offers with
// the same id get the same asset, which is then filled twice and listed twice.
template <class Offer, class Asset, class Fill>
void Combine(const std::vector<Offer>& offers, const std::vector<std::shared_ptr<Asset>>& assets,
             std::vector<std::shared_ptr<Asset>>& out, const std::string Offer::*id, Fill fill) {
    // Built aside, so the join still works when assets is the very list that out refers to.
    std::vector<std::shared_ptr<Asset>> combined;
    for (const Offer& offer : offers) {
        std::shared_ptr<Asset> asset = FirstMatching(assets, offer.*id);
        if (!asset) continue;
        fill(*asset, offer);
        combined.push_back(std::move(asset));
    }
    out = std::move(combined);
}

}  // namespace

void StoreStorageScriptableObject::CombineCosmeticData(
    const std::vector<CosmeticBase>* serverDataList,
    const std::vector<std::shared_ptr<CosmeticObject>>* localDataList) {
    // A null list leaves the former join in place, while an empty offer list replaces it with an
    // empty one.
    if (!serverDataList || !localDataList) return;
    Combine(*serverDataList, *localDataList, combinedCosmeticListData, &CosmeticBase::cosmeticID,
            [](CosmeticObject& asset, const CosmeticBase& offer) { asset.PopulateCosmeticData(offer); });
}

void StoreStorageScriptableObject::CombineBundleData(
    const std::vector<Bundle>* serverDataList,
    const std::vector<std::shared_ptr<BundleObject>>* localDataList) {
    if (!serverDataList || !localDataList) return;
    Combine(*serverDataList, *localDataList, combinedBundleListData, &Bundle::id,
            [](BundleObject& asset, const Bundle& offer) { asset.PopulateBundleData(offer); });
}

std::shared_ptr<CosmeticObject> StoreStorageScriptableObject::GetCosmeticObject(
    const std::string& itemID) const {
    std::shared_ptr<CosmeticObject> found = FirstMatching(combinedCosmeticListData, itemID);
    if (!found) engine::Debug::LogWarning("No Cosmetic Object Found " + itemID);
    return found;
}

std::shared_ptr<BundleObject> StoreStorageScriptableObject::GetBundleObject(const std::string& itemID) const {
    std::shared_ptr<BundleObject> found = FirstMatching(combinedBundleListData, itemID);
    if (!found) engine::Debug::LogWarning("No Bundle Object Found " + itemID);
    return found;
}

bool StoreStorageScriptableObject::CheckIfUpdateNeeded() {
    constexpr int64_t kTicksPerMinute = 60LL * 10000000LL;
    const int64_t now = DateTimeTicks::LocalNow();
    // With the default of 1 minute the limit is 600,000,000 ticks, and a difference of exactly
    // that much already counts as due.
    if (now - lastUpdateTime < int64_t(updateTimerMinutes) * kTicksPerMinute) return false;
    // Marked before returning, so a second call right after a true result gives false.
    lastUpdateTime = now;
    return true;
}

}  // namespace quelmark::backend

using QmStoreStorageScriptableObject = quelmark::backend::StoreStorageScriptableObject;
QM_REFLECT(QmStoreStorageScriptableObject) {
    using T = quelmark::backend::StoreStorageScriptableObject;
    engine::reflect::Type<T>("StoreStorageScriptableObject") QM_FIELD(T, updateTimerMinutes);
}

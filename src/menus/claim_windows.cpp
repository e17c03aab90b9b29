/*
 * Runs the pooled windows that show won rewards as a row of tiles. InitializeRewards passes each
 * reward to the virtual SpawnReward, which takes a tile from the pool and records it in the
 * rewards list. The claim button, hooked up only while the window is enabled, leads to
 * Close(true), which walks that list to give the tiles back. Awake must have resolved the tile
 * identity before the first reward is spawned. The reflection blocks at the end register the
 * window types by name.
 */
#include "menus/claim_windows.hpp"

#include "backend/record_fields.hpp"
#include "core/pooling.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark::menus {

void ClaimItemWindowEntity::Awake() {
    WindowEntity::Awake();
    // An identity that is already set is kept; the asset is loaded only when there is none and a
    // reference was authored.
    if (!rewardIdentity && !rewardIdentityAsset.empty())
        rewardIdentity = LoadAuthoredIdentity(rewardIdentityAsset, kWindowName, "rewardIdentity");
}

void ClaimItemWindowEntity::OnEnable() {
    WindowEntity::OnEnable();
    if (engine::Button* b = claimButton.get())
        b->onClick.AddListener(engine::Delegate<>::Bind<&ClaimItemWindowEntity::OnClaimButtonClicked>(this));
}

void ClaimItemWindowEntity::OnDisable() {
    WindowEntity::OnDisable();
    // Built from the same method and object as in OnEnable, so that it matches the listener added
    // there. Without the removal, a window enabled twice would handle one click twice.
    if (engine::Button* b = claimButton.get())
        b->onClick.RemoveListener(engine::Delegate<>::Bind<&ClaimItemWindowEntity::OnClaimButtonClicked>(this));
}

void ClaimItemWindowEntity::InitializeRewards(const std::vector<RewardObject>& list) {
    for (const RewardObject& r : list) SpawnReward(r);
}

void ClaimItemWindowEntity::SpawnReward(const RewardObject& reward) {
    engine::Transform* parent = rewardsParent.get();
    auto* tile = PoolingManager::GetFromPool<RewardDisplay>(rewardIdentity, true, false, true, parent);
    // A reward for which the pool yields no tile is skipped, and the others still appear.
    if (!tile) return;
    tile->transform().SetLocalScale(engine::Vector3{1, 1, 1});
    if (auto* rect = tile->GetComponent<engine::RectTransform>()) rect->anchoredPosition = engine::Vector2{0, 0};
    tile->InitializeReward(reward, false, true);
    rewards.emplace_back(tile);
}

void ClaimItemWindowEntity::OnClaimButtonClicked() { Close(true); }

void ClaimItemWindowEntity::Close(bool destroy) {
    uiClickReference.PlayAudio();
    // The window goes back to the pool; its tiles go with it, so a window handed out again
    // starts without the previous rewards.
    if (destroy) {
        // Runs before the list is cleared, since the list is how the tiles are found. A reference
        // whose tile is gone yields null and is passed over.
        for (auto& t : rewards)
            if (RewardDisplay* tile = t.get()) PoolingManager::DestroyPooledObject(tile);
        rewards.clear();
    }
    WindowEntity::Close(destroy);
}

ProgressClaimItemWindow* ProgressClaimItemWindow::InitializeRewardsProgression(
    const std::vector<std::shared_ptr<ProgressReward>>& list) {
    for (auto& t : rewards)
        if (RewardDisplay* tile = t.get()) tile->gameObject().SetActive(false);
    rewards.clear();
    // Null entries are skipped, so three entries with one null give two tiles.
    for (const auto& r : list)
        if (r) SpawnReward(*r);
    return this;
}

void ProgressClaimItemWindow::SpawnReward(const RewardObject& reward) { ClaimItemWindowEntity::SpawnReward(reward); }

}  // namespace quelmark::menus

namespace qmc = quelmark::menus;
using QmClaimItemWindowEntity = qmc::ClaimItemWindowEntity;
QM_REFLECT(QmClaimItemWindowEntity) {
    using T = QmClaimItemWindowEntity;
    // The field registered as "rewardIdentity" fills rewardIdentityAsset, not the pointer of that
    // name; Awake turns one into the other.
    engine::reflect::Type<T>("ClaimItemWindowEntity")
        .Base<quelmark::frontend::WindowEntityBase>() QM_FIELD(T, uiClickReference) QM_FIELD(T, claimButton)
        .Field("rewardIdentity", &T::rewardIdentityAsset) QM_FIELD(T, rewardsParent);
}
using QmDailyRewardWindowEntity = qmc::DailyRewardWindowEntity;
QM_REFLECT(QmDailyRewardWindowEntity) {
    engine::reflect::Type<QmDailyRewardWindowEntity>("DailyRewardWindowEntity").Base<qmc::ClaimItemWindowEntity>();
}
using QmClaimBlackMarketRewardEntity = qmc::ClaimBlackMarketRewardEntity;
QM_REFLECT(QmClaimBlackMarketRewardEntity) {
    engine::reflect::Type<QmClaimBlackMarketRewardEntity>("ClaimBlackMarketRewardEntity").Base<qmc::ClaimItemWindowEntity>();
}
using QmProgressClaimItemWindow = qmc::ProgressClaimItemWindow;
QM_REFLECT(QmProgressClaimItemWindow) {
    engine::reflect::Type<QmProgressClaimItemWindow>("ProgressClaimItemWindow").Base<qmc::ClaimItemWindowEntity>();
}

namespace quelmark::menus {
void RegisterClaimWindowTypes() {
    RegisterRewardTypes();
    QmReflect_QmClaimItemWindowEntity();
    QmReflect_QmDailyRewardWindowEntity();
    QmReflect_QmClaimBlackMarketRewardEntity();
    QmReflect_QmProgressClaimItemWindow();
}
}  // namespace quelmark::menus

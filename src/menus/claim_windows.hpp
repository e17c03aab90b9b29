#pragma once
// The reward-claim windows: a row of reward tiles and one claim button that closes the window
// (with the click sound) and destroys it with its tiles. The two login-reward windows open for
// "dailyLoginReward" and "blackmarketfund_."; the progress window can be refilled while open
// (after an event tier is claimed and on the after-match progression page). Callers set a
// window up without caching, fill it, then Show(false).

#include <memory>
#include <vector>

#include "core/audio/global_fmod_event.hpp"
#include "core/identity_type.hpp"
#include "engine/ui.hpp"
#include "frontend/window_manager.hpp"
#include "menus/rewards.hpp"

namespace quelmark::menus {

class ClaimItemWindowEntity : public frontend::WindowEntity<frontend::WindowInfo>, public frontend::IRewardClaimWindow {
public:
    static constexpr const char* kWindowName = "ClaimItemWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    GlobalFmodEvent uiClickReference;
    engine::Ref<engine::Button> claimButton;  // may be absent
    IdentityPtr rewardIdentity;
    engine::AssetReference rewardIdentityAsset;
    engine::Ref<engine::Transform> rewardsParent;
    std::vector<engine::Ref<RewardDisplay>> rewards;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // SpawnReward for each reward in order.
    void InitializeRewards(const std::vector<RewardObject>& list) override;
    // A tile from the pool under rewardsParent (scale one, anchored at the origin), unclaimed
    // and in a full-sized canvas.
    virtual void SpawnReward(const RewardObject& reward);
    void OnClaimButtonClicked();
    // Plays the click sound at the world origin, then closes.
    void Close(bool destroy) override;
    frontend::IWindow* UsePopupInfo(const frontend::WindowInfo&) override { return nullptr; }
};

class DailyRewardWindowEntity : public ClaimItemWindowEntity {
public:
    static constexpr const char* kWindowName = "DailyRewardWindowEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
};

class ClaimBlackMarketRewardEntity : public ClaimItemWindowEntity {
public:
    static constexpr const char* kWindowName = "ClaimBlackMarketRewardEntity";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }
};

// The rewards window of the after-match progression page (which opens it by this class name).
class ProgressClaimItemWindow : public ClaimItemWindowEntity, public IProgressRewardsWindow {
public:
    static constexpr const char* kWindowName = "ProgressClaimItemWindow";
    const char* windowClassName() const override { return kWindowName; }
    const char* typeName() const override { return kWindowName; }

    // Hides the tiles already shown, forgets them, then a tile for each reward.
    ProgressClaimItemWindow* InitializeRewardsProgression(const std::vector<std::shared_ptr<ProgressReward>>& list) override;
    void SpawnReward(const RewardObject& reward) override;
};

void RegisterClaimWindowTypes();

}  // namespace quelmark::menus

#pragma once
// Rewards as every reward list of the menu shows them. The records are the backend's (a
// reward, a match's progress reward, a mission, the battle pass with its stages); this file
// brings them into the menus and adds the pooled reward tile (RewardDisplay) that the mission
// cards, the claim windows, the mailing window, the mailbox and the event page fill.
//
//     auto* tile = PoolingManager::GetFromPool<RewardDisplay>(tileId, parent);
//     tile->InitializeReward(reward, /*claimed*/ false, /*isInFullCanvas*/ true);

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/profile_records.hpp"
#include "core/entity.hpp"
#include "engine/ui.hpp"
#include "frontend/window_manager.hpp"
#include "net/protocol/match_records.hpp"

namespace quelmark::menus {

using quelmark::OriginObject;
using quelmark::ProgressReward;
using quelmark::RewardObject;
using quelmark::RewardType;
using backend::BattlePassPlayerObject;
using backend::BattlePassPlayerStageReward;
using backend::BattlepassPlayerStage;
using backend::MissionLength;
using backend::PlayerMissionObject;

class SimpleInfoNavigationButton;

// The refillable rewards window as the after-match progression page fills it (the window
// class "ProgressClaimItemWindow" implements it): hides the tiles it shows, then one tile per
// reward; returns the window to show.
class IProgressRewardsWindow {
public:
    virtual ~IProgressRewardsWindow() = default;
    virtual frontend::IWindow* InitializeRewardsProgression(const std::vector<std::shared_ptr<ProgressReward>>& rewards) = 0;
};

// One reward tile.
class RewardDisplay : public Entity {
public:
    const char* typeName() const override { return "RewardDisplay"; }

    engine::Ref<engine::Text> rewardCountText;
    engine::Ref<engine::Image> rewardIconImage;
    RewardObject rewardObjectCache;
    engine::Ref<engine::Text> rewardNameText;                     // optional
    engine::Ref<engine::GameObject> borderGlow;
    engine::Ref<engine::GameObject> fullSizedCanvasGlow;
    engine::Ref<engine::GameObject> collectedMask;
    engine::Ref<SimpleInfoNavigationButton> rewardDescription;  // optional
    bool isInCanvas = false;
    // Item id -> the description its info button shows (authored on the tile's template).
    std::map<std::string, std::string> tempDescriptionDic;

    // Shows the reward's amount, its item's icon and name, and the claimed or unclaimed look.
    // A reward whose item the catalogue does not know blanks the tile (a reused tile shows
    // nothing of its previous reward) and logs one error.
    void InitializeReward(const RewardObject& reward, bool claimed, bool isInFullCanvas);
    // Hides the glow of the tile's canvas kind and shows the collected mask.
    void RewardClaimed();
    // Shows the glow of the tile's canvas kind and hides the collected mask.
    void RewardUnClaimed();

private:
    engine::GameObject* Glow() const;
};

void RegisterRewardTypes();

}  // namespace quelmark::menus

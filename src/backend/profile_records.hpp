#pragma once
// The menu-side records the item database keeps for the player's pages: the mission list of
// "GetPlayerMissions", the battle pass (created empty; the after-match page reads it) and the
// rank visuals asset the catalogue hands out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/math.hpp"
#include "net/protocol/match_records.hpp"  // RewardObject

namespace quelmark::backend {

enum class MissionLength : int32_t { None = 0, Daily = 1, Weekly = 2, Monthly = 3 };

struct PlayerMissionObject {
    bool isClaimed = false;
    float missionProgress = 0;
    std::string missionLengthCache;
    MissionLength missionLength = MissionLength::None;
    std::string missionGUID;
    bool premiumMission = false;
    float missionProgressMax = 0;
    std::string missionName;
    std::string missionDescription;
    int32_t descriptionLocalizationID = 0;  // word key, 0 for none
    int32_t titleLocalizationID = 0;        // word key, 0 for none
    std::vector<RewardObject> rewards;

    // Read-only: derived from the progress and the goal.
    bool missionComplete() const { return missionProgress >= missionProgressMax; }
};

// The rewards a battle-pass stage grants at one threshold of its progress.
struct BattlePassPlayerStageReward {
    int32_t threshold = 0;
    std::vector<RewardObject> rewards;
    bool isClaimed = false;
};

struct BattlepassPlayerStage {
    bool isActive = false;
    std::string stageID;
    float progress = 0;
    bool isClaimed = false;
    int32_t threshold = 0;
    std::vector<BattlePassPlayerStageReward> rewardThresholds;
    std::vector<RewardObject> completionRewards;
};

struct BattlePassPlayerObject {
    std::string id;
    std::string name;
    std::string startDate;
    std::string endDate;
    float progress = 0;
    std::vector<BattlepassPlayerStage> stages;

    // The first active stage in list order; nullptr when none is.
    const BattlepassPlayerStage* HasActiveStage() const;
};

// Ranked tiers and their divisions.
enum class RankTier : int32_t { Unranked = -1, Iron = 0, Gold = 1, Diamond = 2, Emerald = 3, Ruby = 4, Prime = 5 };
enum class RankDivision : int32_t { I = 0, II = 1, III = 2 };

// The icon of one division of a tier (authored).
struct DivisionVisualData {
    RankDivision division = RankDivision::I;
    engine::AssetReference sprite;
};

// Icons of one ranked tier (authored).
struct MajorRankVisualData {
    bool hasOnlyOneDivision = false;
    std::string tierName;
    RankTier tier = RankTier::Iron;
    engine::Color tierColor = engine::Color::white();
    engine::AssetReference tierIcon;
    std::vector<DivisionVisualData> divisions;
};

// The rank visuals asset: the unranked icon and the icons per tier (authored).
struct RankVisualDatabase {
    engine::AssetReference unrankedSprite;
    std::vector<MajorRankVisualData> majorRanks;
};

void RegisterProfileRecords();

}  // namespace quelmark::backend

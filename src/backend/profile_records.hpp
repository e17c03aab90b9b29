#pragma once
// The menu-side records the item database keeps for the player's pages: the mission list of
// "GetPlayerMissions", the battle pass (created empty; the after-match page reads it) and the
// rank visuals asset the catalogue hands out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets.hpp"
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

    bool missionComplete() const { return missionProgress >= missionProgressMax; }
};

struct BattlepassPlayerStage {
    bool isActive = false;
    std::string stageID;
    float progress = 0;
    bool isClaimed = false;
    int32_t threshold = 0;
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

// Icons of one ranked tier (authored).
struct MajorRankVisualData {
    bool hasOnlyOneDivision = false;
    std::string tierName;
    int32_t tier = 0;
    engine::AssetReference tierIcon;
    std::vector<engine::AssetReference> divisions;
};

// The rank visuals asset: the unranked icon and the icons per tier (authored).
struct RankVisualDatabase {
    engine::AssetReference unrankedSprite;
    std::vector<MajorRankVisualData> majorRanks;
};

void RegisterProfileRecords();

}  // namespace quelmark::backend

#pragma once
// The progression a finished match reports (experience and levels, mission and battle-pass
// progress, rewards), in the game server's binary form: each record writes its fields in
// declaration order, nested records in place, arrays as a counted list of records.
//
// RewardObject is the reward record of the menus (event tiers, mails, level stages, login
// rewards; read as JSON by the backend layer); ProgressReward extends it with where a reward
// came from, and only part of it travels.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/records.hpp"
#include "net/sync_values.hpp"

namespace quelmark {

class LevelInfo : public ISerializable {
public:
    int32_t minXP = 0;
    int32_t level = 0;
    const char* TypeName() const override { return "LevelInfo"; }
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
};

class LevelProgress : public ISerializable {
public:
    float gainedXP = 0, currentXP = 0;
    int32_t previousLevel = 0, newLevel = 0;
    std::vector<std::shared_ptr<LevelInfo>> levelInfos;
    const char* TypeName() const override { return "LevelProgress"; }
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
};

class MissionProgress : public ISerializable {
public:
    std::string missionID;
    float currentProgress = 0;
    const char* TypeName() const override { return "MissionProgress"; }
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
};

class BattlepassProgress : public ISerializable {
public:
    float currentMainProgress = 0, selectedStageProgress = 0;
    const char* TypeName() const override { return "BattlepassProgress"; }
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
};

// 32-bit in memory, 16-bit on the wire.
enum class RewardType : int32_t { None = 0, Currency = 1, Item = 2 };
enum class OriginObject : uint16_t { Battlepass = 0, Mission = 1, Level = 2, Event = 3, Rank = 4 };

struct RewardObject {
    bool isPremiumReward = false;
    std::string rewardName;
    std::string rewardID;
    std::string rewardParentID;
    std::string itemID;
    int32_t amount = 0;
    RewardType rewardType = RewardType::None;
};

// Wire: rewardID, referenceID, amount i32, itemID, rewardType i16, origin i16. The other
// reward fields keep their defaults on a received record.
class ProgressReward : public ISerializable, public RewardObject {
public:
    std::string referenceID;
    OriginObject origin = OriginObject::Battlepass;
    // The least wire size of one reward: three empty strings, the amount and two shorts.
    static constexpr size_t kMinBytes = 3 * 4 + 4 + 2 + 2;
    const char* TypeName() const override { return "ProgressReward"; }
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
};

// Wire: levelProgress, missionProgresses, battlepassProgress, rewards. Also a synchronised
// value; taking over another instance's state does nothing.
class PlayerProgressionResponse : public SyncValueSerializable {
public:
    LevelProgress levelProgress;
    std::vector<std::shared_ptr<MissionProgress>> missionProgresses;
    BattlepassProgress battlepassProgress;
    std::vector<std::shared_ptr<ProgressReward>> rewards;
    const char* TypeName() const override { return "PlayerProgressionResponse"; }
    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    void UpdateValue(const SyncValueSerializable*) override {}
};

}  // namespace quelmark

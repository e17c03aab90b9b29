#include "net/progression_records.hpp"

namespace quelmark {

void LevelInfo::Serialize(MessageWriter& w) const {
    w.Write(minXP);
    w.Write(level);
}
void LevelInfo::Deserialize(MessageReader& r) {
    minXP = r.ReadInt32();
    level = r.ReadInt32();
}

void LevelProgress::Serialize(MessageWriter& w) const {
    w.Write(gainedXP);
    w.Write(currentXP);
    w.Write(previousLevel);
    w.Write(newLevel);
    WriteRecordArray(w, levelInfos);
}
void LevelProgress::Deserialize(MessageReader& r) {
    gainedXP = r.ReadSingle();
    currentXP = r.ReadSingle();
    previousLevel = r.ReadInt32();
    newLevel = r.ReadInt32();
    levelInfos = ReadRecordArray<LevelInfo>(r, 8);
}

void MissionProgress::Serialize(MessageWriter& w) const {
    w.Write(missionID);
    w.Write(currentProgress);
}
void MissionProgress::Deserialize(MessageReader& r) {
    missionID = r.ReadString();
    currentProgress = r.ReadSingle();
}

void BattlepassProgress::Serialize(MessageWriter& w) const {
    w.Write(currentMainProgress);
    w.Write(selectedStageProgress);
}
void BattlepassProgress::Deserialize(MessageReader& r) {
    currentMainProgress = r.ReadSingle();
    selectedStageProgress = r.ReadSingle();
}

void ProgressReward::Serialize(MessageWriter& w) const {
    w.Write(rewardID);
    w.Write(referenceID);
    w.Write(amount);
    w.Write(itemID);
    w.Write(static_cast<int16_t>(rewardType));
    w.Write(static_cast<int16_t>(origin));
}
void ProgressReward::Deserialize(MessageReader& r) {
    rewardID = r.ReadString();
    referenceID = r.ReadString();
    amount = r.ReadInt32();
    itemID = r.ReadString();
    rewardType = static_cast<RewardType>(r.ReadInt16());
    origin = static_cast<OriginObject>(r.ReadInt16());
}

void PlayerProgressionResponse::Serialize(MessageWriter& w) const {
    levelProgress.Serialize(w);
    WriteRecordArray(w, missionProgresses);
    battlepassProgress.Serialize(w);
    WriteRecordArray(w, rewards);
}
void PlayerProgressionResponse::Deserialize(MessageReader& r) {
    levelProgress.Deserialize(r);
    missionProgresses = ReadRecordArray<MissionProgress>(r, 8);
    battlepassProgress.Deserialize(r);
    rewards = ReadRecordArray<ProgressReward>(r, ProgressReward::kMinBytes);
}

}  // namespace quelmark

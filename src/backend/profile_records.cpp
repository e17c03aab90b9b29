/*
 * Finds the active stage of a battle pass and describes the mission, battle-pass and rank-visual
 * records to the type registry. QM_FIELD takes the JSON key from the member's name, so renaming a
 * member also changes the key that is read and written. RegisterProfileRecords adds the mission
 * and battle-pass types to JsonManager, and the rank database's block calls it as well.
 */
#include "backend/profile_records.hpp"

#include "backend/event_records.hpp"
#include "backend/record_fields.hpp"
#include "core/json_manager.hpp"

namespace quelmark::backend {

// Returns the stage itself, not a yes or no. With stages inactive, active, active it gives the
// second one. The pointer leads into the stages vector, so it is valid only until that vector
// changes or the object goes.
const BattlepassPlayerStage* BattlePassPlayerObject::HasActiveStage() const {
    for (const BattlepassPlayerStage& stage : stages)
        if (stage.isActive) return &stage;
    return nullptr;
}

}  // namespace quelmark::backend

namespace {
using namespace quelmark::backend;
using engine::reflect::Type;
}  // namespace

using QmPlayerMissionObject = PlayerMissionObject;
// missionComplete() has no field here, since it is computed from missionProgress and
// missionProgressMax on each call: 3 of 3 is complete, 2 of 3 is not, and a goal of 0 is complete
// at once.
QM_REFLECT(QmPlayerMissionObject) {
    using T = PlayerMissionObject;
    Type<T>("PlayerMissionObject") QM_FIELD(T, isClaimed) QM_FIELD(T, missionProgress)
        QM_FIELD(T, missionLengthCache) QM_FIELD(T, missionLength) QM_FIELD(T, missionGUID)
            QM_FIELD(T, premiumMission) QM_FIELD(T, missionProgressMax) QM_FIELD(T, missionName)
                QM_FIELD(T, missionDescription) QM_FIELD(T, descriptionLocalizationID)
                    QM_FIELD(T, titleLocalizationID) QM_FIELD(T, rewards);
}
using QmBattlePassPlayerStageReward = BattlePassPlayerStageReward;
QM_REFLECT(QmBattlePassPlayerStageReward) {
    using T = BattlePassPlayerStageReward;
    Type<T>("BattlePassPlayerStageReward") QM_FIELD(T, threshold) QM_FIELD(T, rewards) QM_FIELD(T, isClaimed);
}
using QmBattlepassPlayerStage = BattlepassPlayerStage;
QM_REFLECT(QmBattlepassPlayerStage) {
    using T = BattlepassPlayerStage;
    Type<T>("BattlepassPlayerStage") QM_FIELD(T, isActive) QM_FIELD(T, stageID) QM_FIELD(T, progress)
        QM_FIELD(T, isClaimed) QM_FIELD(T, threshold) QM_FIELD(T, rewardThresholds)
            QM_FIELD(T, completionRewards);
}
using QmBattlePassPlayerObject = BattlePassPlayerObject;
QM_REFLECT(QmBattlePassPlayerObject) {
    using T = BattlePassPlayerObject;
    Type<T>("BattlePassPlayerObject") QM_FIELD(T, id) QM_FIELD(T, name) QM_FIELD(T, startDate)
        QM_FIELD(T, endDate) QM_FIELD(T, progress) QM_FIELD(T, stages);
}
using QmMajorRankVisualData = MajorRankVisualData;
QM_REFLECT(QmMajorRankVisualData) {
    using T = MajorRankVisualData;
    Type<T>("MajorRankVisualData") QM_FIELD(T, hasOnlyOneDivision) QM_FIELD(T, tierName) QM_FIELD(T, tier)
        QM_FIELD(T, tierColor) QM_FIELD(T, tierIcon) QM_FIELD(T, divisions);
}
using QmDivisionVisualData = DivisionVisualData;
QM_REFLECT(QmDivisionVisualData) {
    using T = DivisionVisualData;
    Type<T>("DivisionVisualData") QM_FIELD(T, division) QM_FIELD(T, sprite);
}
using QmRankVisualDatabase = RankVisualDatabase;
QM_REFLECT(QmRankVisualDatabase) {
    using T = RankVisualDatabase;
    Type<T>("RankVisualDatabase") QM_FIELD(T, unrankedSprite) QM_FIELD(T, majorRanks);
    // Describing the rank asset also brings in the profile records. Of the blocks in this file
    // RegisterProfileRecords calls only the mission one, so it does not come back to this block.
    quelmark::backend::RegisterProfileRecords();
}

QM_REFLECT_DECLARE(QmPlayerMissionObject);

namespace quelmark::backend {

// Later calls find the static already set and do nothing. As with any function-local static, the
// lambda must not reach this function again while it runs.
void RegisterProfileRecords() {
    static const bool once = [] {
        RegisterBackendRecords();
        ::QmReflect_QmPlayerMissionObject();
        // MissionLength is listed in its own right, being an enum and not a described record. The
        // field lists of the battle-pass types come from their own blocks above.
        JsonManager::RegisterValueTypes<MissionLength, PlayerMissionObject, BattlePassPlayerStageReward,
                                        BattlepassPlayerStage, BattlePassPlayerObject>();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark::backend

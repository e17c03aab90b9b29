// The mission and battle-pass records as the backend's replies carry them: exact,
// case-sensitive keys, enumerations as integers, defaults for missing keys, unknown keys
// passed over, and a record of the wrong kind logged and left out of its list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/network_api_manager.hpp"
#include "backend/profile_records.hpp"
#include "backend/result.hpp"
#include "engine/json_utility.hpp"
#include "support/engine_fixture.hpp"
#include "support/log_capture.hpp"

using namespace quelmark;
using namespace quelmark::backend;

namespace {

// Feeds JSON text to the record types and compares the fields, with a helper for the mission list
// since most of the tests need one.
class MissionRecords : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The record types must be registered before the first read or write of their JSON.
        RegisterProfileRecords();
    }
    // The mission list as the "GetPlayerMissions" reply reads.
    std::vector<PlayerMissionObject> ReadMissions(const std::string& payload) {
        // The payload is spliced in as the value of "success" and no "error" key is given. A
        // failed parse is recorded without stopping, and the list is returned as it stands, so
        // callers check its size before they index it.
        Result<std::vector<PlayerMissionObject>> parsed;
        std::string error;
        EXPECT_TRUE(ReadFunctionResult("GetPlayerMissions", R"({"success":)" + payload + "}", parsed, error)) << error;
        return parsed.success;
    }
};

TEST_F(MissionRecords, AMissionReadsEveryKeyByItsExactName) {
    // The two localisation IDs are 41 and 42, and the texts differ from one another, so a key
    // bound to the wrong field of the same type shows up.
    const auto missions = ReadMissions(
        R"([{"isClaimed":true,"missionProgress":2.5,"missionLengthCache":"weekly","missionLength":2,
             "missionGUID":"M-1","premiumMission":true,"missionProgressMax":10,"missionName":"Win",
             "missionDescription":"Win 3 rounds","descriptionLocalizationID":41,"titleLocalizationID":42,
             "rewards":[{"isPremiumReward":true,"rewardName":"Gold","rewardID":"R1","rewardParentID":"P1",
                         "itemID":"SG","amount":250,"rewardType":1}]}])");
    ASSERT_EQ(missions.size(), 1u);
    const PlayerMissionObject& m = missions[0];
    EXPECT_TRUE(m.isClaimed);
    EXPECT_FLOAT_EQ(m.missionProgress, 2.5f);
    EXPECT_EQ(m.missionLengthCache, "weekly");
    // The integer 2 in the reply is the weekly length. It is read from its own key and does not
    // depend on the text in missionLengthCache.
    EXPECT_EQ(m.missionLength, MissionLength::Weekly);
    EXPECT_EQ(m.missionGUID, "M-1");
    EXPECT_TRUE(m.premiumMission);
    EXPECT_FLOAT_EQ(m.missionProgressMax, 10.0f);
    EXPECT_EQ(m.missionName, "Win");
    EXPECT_EQ(m.missionDescription, "Win 3 rounds");
    EXPECT_EQ(m.descriptionLocalizationID, 41);
    EXPECT_EQ(m.titleLocalizationID, 42);
    ASSERT_EQ(m.rewards.size(), 1u);
    const RewardObject& r = m.rewards[0];
    EXPECT_TRUE(r.isPremiumReward);
    EXPECT_EQ(r.rewardName, "Gold");
    EXPECT_EQ(r.rewardID, "R1");
    EXPECT_EQ(r.rewardParentID, "P1");
    EXPECT_EQ(r.itemID, "SG");
    EXPECT_EQ(r.amount, 250);
    // The integer 1 is Currency; the written record further down shows Item as 2.
    EXPECT_EQ(r.rewardType, RewardType::Currency);
}

TEST_F(MissionRecords, MissingKeysTakeDefaultsAndUnknownOrMiscasedKeysArePassedOver) {
    const auto missions =
        ReadMissions(R"([{"missionGUID":"M-2","MissionProgress":7,"missionlength":1,"extra":{"a":[1,2]}}])");
    ASSERT_EQ(missions.size(), 1u);
    const PlayerMissionObject& m = missions[0];
    EXPECT_EQ(m.missionGUID, "M-2");
    EXPECT_FALSE(m.isClaimed);
    // The reply does carry a 7 under "MissionProgress", so 0 shows that the key was not matched.
    EXPECT_EQ(m.missionProgress, 0.0f) << "keys are case-sensitive";
    EXPECT_EQ(m.missionLength, MissionLength::None);
    EXPECT_EQ(m.missionLengthCache, "");
    EXPECT_FALSE(m.premiumMission);
    EXPECT_EQ(m.missionProgressMax, 0.0f);
    EXPECT_EQ(m.descriptionLocalizationID, 0);
    EXPECT_EQ(m.titleLocalizationID, 0);
    // A missing list reads as an empty one, not as an error.
    EXPECT_TRUE(m.rewards.empty());
}

TEST_F(MissionRecords, WrittenKeysAndOrderAreTheFieldNamesAndEnumerationsIntegers) {
    PlayerMissionObject m;
    m.missionProgress = 3;
    m.missionLength = MissionLength::Monthly;
    m.missionGUID = "G";
    m.missionProgressMax = 10;
    // Fields left at their defaults are written too. The floats 3 and 10 appear without a decimal
    // point, and Monthly appears as 3.
    EXPECT_EQ(engine::JsonUtility::ToJson(m),
              R"({"isClaimed":false,"missionProgress":3,"missionLengthCache":"","missionLength":3,)"
              R"("missionGUID":"G","premiumMission":false,"missionProgressMax":10,"missionName":"",)"
              R"("missionDescription":"","descriptionLocalizationID":0,"titleLocalizationID":0,"rewards":[]})");
    RewardObject r;
    r.itemID = "SC";
    // A negative amount is written unchanged.
    r.amount = -5;
    r.rewardType = RewardType::Item;
    EXPECT_EQ(engine::JsonUtility::ToJson(r),
              R"({"isPremiumReward":false,"rewardName":"","rewardID":"","rewardParentID":"","itemID":"SC",)"
              R"("amount":-5,"rewardType":2})");
}

TEST_F(MissionRecords, MissionCompleteIsProgressAtOrAboveTheGoal) {
    struct Case {
        float progress, goal;
        bool complete;
    };
    // The cases cover equality, just below, above, and zero of zero. The last means that a mission
    // read without progress or goal, where both default to 0, counts as complete.
    for (const Case& c : {Case{10, 10, true}, Case{9.5f, 10, false}, Case{11, 10, true}, Case{0, 0, true}}) {
        PlayerMissionObject m;
        m.missionProgress = c.progress;
        m.missionProgressMax = c.goal;
        EXPECT_EQ(m.missionComplete(), c.complete) << c.progress << " of " << c.goal;
    }
}

TEST_F(MissionRecords, BattlePassReadsItsStagesThresholdsAndRewards) {
    // This goes straight to the JSON reader, without the reply's envelope, so the option to pass
    // over unknown keys is given here.
    auto pass = engine::JsonUtility::FromJson<BattlePassPlayerObject>(
        R"({"id":"BP1","name":"Season","startDate":"2024-01-01","endDate":"2024-03-01","progress":0.5,
            "stages":[{"isActive":false,"stageID":"S1","progress":1,"isClaimed":true,"threshold":100},
                      {"isActive":true,"stageID":"S2","progress":0.25,"threshold":200,
                       "rewardThresholds":[{"threshold":50,"isClaimed":true,
                                            "rewards":[{"itemID":"SC","amount":100,"rewardType":1}]}],
                       "completionRewards":[{"itemID":"PR0002","amount":1,"rewardType":2}]},
                      {"isActive":true,"stageID":"S3"}]})",
        "battle pass", {.ignoreUnknownFields = true});
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->id, "BP1");
    EXPECT_EQ(pass->name, "Season");
    EXPECT_EQ(pass->startDate, "2024-01-01");
    EXPECT_EQ(pass->endDate, "2024-03-01");
    EXPECT_FLOAT_EQ(pass->progress, 0.5f);
    ASSERT_EQ(pass->stages.size(), 3u);
    EXPECT_TRUE(pass->stages[0].isClaimed);
    EXPECT_EQ(pass->stages[0].threshold, 100);
    // S1 has no "rewardThresholds" key and S3 has little more than its ID, yet both must load with
    // defaults for the rest.
    EXPECT_TRUE(pass->stages[0].rewardThresholds.empty());
    // Despite its name this returns the stage, not a yes or no. S1 is inactive, while S2 and S3
    // are both active, so S2 is the answer and S3 shows that the search stops at the first.
    const BattlepassPlayerStage* active = pass->HasActiveStage();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->stageID, "S2") << "the first active stage in list order";
    ASSERT_EQ(active->rewardThresholds.size(), 1u);
    EXPECT_EQ(active->rewardThresholds[0].threshold, 50);
    EXPECT_TRUE(active->rewardThresholds[0].isClaimed);
    ASSERT_EQ(active->rewardThresholds[0].rewards.size(), 1u);
    EXPECT_EQ(active->rewardThresholds[0].rewards[0].amount, 100);
    ASSERT_EQ(active->completionRewards.size(), 1u);
    EXPECT_EQ(active->completionRewards[0].rewardType, RewardType::Item);

    BattlePassPlayerObject empty;
    EXPECT_TRUE(empty.stages.empty());
    // Without stages the answer is null, so callers must test it before use.
    EXPECT_EQ(empty.HasActiveStage(), nullptr);
    // The written order puts isClaimed after the rewards, unlike the order in the text parsed
    // above.
    EXPECT_EQ(engine::JsonUtility::ToJson(BattlePassPlayerStageReward{}), R"({"threshold":0,"rewards":[],"isClaimed":false})");
    EXPECT_EQ(engine::JsonUtility::ToJson(BattlepassPlayerStage{}),
              R"({"isActive":false,"stageID":"","progress":0,"isClaimed":false,"threshold":0,)"
              R"("rewardThresholds":[],"completionRewards":[]})");
}

TEST_F(MissionRecords, AMissionOfTheWrongKindIsLoggedAndLeftOutAndTheOthersAreRead) {
    // This capture hides the fixture's log within the test, so the count at the end concerns the
    // messages it collected itself.
    testing_support::LogCapture log;
    const auto missions = ReadMissions(
        R"([{"missionGUID":"A","missionProgressMax":5},"not a mission",{"missionGUID":"B","missionProgress":"lots"},
            {"missionGUID":"C","rewards":[{"itemID":"SC","amount":1},{"itemID":7},{"itemID":"SG","amount":2}]}])");
    std::vector<std::string> ids;
    for (const PlayerMissionObject& m : missions) ids.push_back(m.missionGUID);
    // The text entry is dropped for not being an object, and B for having a text as its progress
    // limit's counterpart, missionProgress. The survivors keep their order.
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "C"}));
    ASSERT_EQ(missions.size(), 2u);
    EXPECT_FLOAT_EQ(missions[0].missionProgressMax, 5.0f);
    // A bad reward leaves the reward out, not its mission.
    ASSERT_EQ(missions[1].rewards.size(), 2u);
    // The middle reward has a number as its itemID and is dropped, so the third reward moves up
    // from index 2 to index 1.
    EXPECT_EQ(missions[1].rewards[1].itemID, "SG");
    // One error for each thing left out: the text entry, mission B and the middle reward of C.
    EXPECT_EQ(log.Count(engine::LogType::Error), 3) << testing::PrintToString(log.messages(engine::LogType::Error));
}

}  // namespace

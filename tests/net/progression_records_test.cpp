/*
 * Pins the byte layout of progression rewards and responses against hand-written expected bytes.
 * Cat and Str build those bytes independently of MessageWriter. The reward test compares written
 * bytes and then decodes them into a new object, while the response tests cover reading a smallest
 * reward and writing a default response. Checking that remaining() is zero catches a reader that
 * stops early.
 */
#include <gtest/gtest.h>

#include "net/progression_records.hpp"

using namespace quelmark;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// int32 byte count, then UTF-16LE (ASCII only here).
Bytes Str(const std::string& s) {
    // The count is in bytes, not characters, and is big-endian although each UTF-16 unit is
    // little-endian: "m1" becomes 0,0,0,4,'m',0,'1',0.
    auto n = static_cast<uint32_t>(s.size() * 2);
    Bytes b{uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    for (char c : s) b.insert(b.end(), {uint8_t(c), 0});
    return b;
}

TEST(ProgressionRecords, RewardCarriesTypeAndOriginAsShortsAndOnlyItsWireFields) {
    ProgressReward reward;
    reward.rewardID = "r";
    reward.referenceID = "m1";
    reward.amount = 300;
    reward.itemID = "SC";
    reward.rewardType = RewardType::Currency;
    reward.origin = OriginObject::Mission;
    reward.isPremiumReward = true;  // does not travel
    reward.rewardName = "Credits";
    reward.rewardParentID = "parent";
    // 0x012C is 300. Currency and Mission each take two bytes, so an int32 enum would shift the
    // end of the record.
    const Bytes wire = Cat({Str("r"), Str("m1"), {0, 0, 0x01, 0x2C}, Str("SC"), {0, 1}, {0, 1}});
    MessageWriter w;
    reward.Serialize(w);
    EXPECT_EQ(w.bytes(), wire);

    MessageReader r(wire.data(), wire.size());
    ProgressReward back;
    back.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back.rewardID, "r");
    EXPECT_EQ(back.referenceID, "m1");
    EXPECT_EQ(back.amount, 300);
    EXPECT_EQ(back.itemID, "SC");
    EXPECT_EQ(back.rewardType, RewardType::Currency);
    EXPECT_EQ(back.origin, OriginObject::Mission);
    EXPECT_FALSE(back.isPremiumReward);
    EXPECT_EQ(back.rewardName, "");
    EXPECT_EQ(back.rewardParentID, "");
}

TEST(ProgressionRecords, ResponseReadsARewardArrayOfEmptyRewardsToTheLastByte) {
    // Empty level progress, no missions, empty battle pass, one reward with empty strings:
    // the reward is 20 bytes, the least a reward can be, and must still be accepted.
    const Bytes empty = {0, 0, 0, 0};
    // Eight zero words cover five for level progress, one mission count and two battle pass
    // floats. The reward is then 4+4+4+4+2+2 = 20 bytes.
    const Bytes wire = Cat({empty, empty, empty, empty, empty, empty, empty, empty, {0, 0, 0, 1},
                            empty, empty, {0, 0, 0, 7}, empty, {0, 2}, {0, 4}});
    MessageReader r(wire.data(), wire.size());
    PlayerProgressionResponse back;
    back.Deserialize(r);
    EXPECT_EQ(r.remaining(), 0u);
    ASSERT_EQ(back.rewards.size(), 1u);
    EXPECT_EQ(back.rewards[0]->amount, 7);
    EXPECT_EQ(back.rewards[0]->rewardType, RewardType::Item);
    EXPECT_EQ(back.rewards[0]->origin, OriginObject::Rank);
}

TEST(ProgressionRecords, ANewResponseIsEmptyAndASynchronisedValueWhoseUpdateChangesNothing) {
    PlayerProgressionResponse p;
    EXPECT_TRUE(p.levelProgress.levelInfos.empty());
    EXPECT_TRUE(p.missionProgresses.empty());
    EXPECT_TRUE(p.rewards.empty());
    SyncValueSerializable& asValue = p;
    PlayerProgressionResponse other;
    other.levelProgress.newLevel = 5;
    // The call goes through the base reference, and newLevel must stay 0 although the argument
    // holds 5.
    asValue.UpdateValue(&other);
    EXPECT_EQ(p.levelProgress.newLevel, 0);
    // Wire: 4 floats/ints of level progress + level count, mission count, two floats, reward count.
    MessageWriter w;
    p.Serialize(w);
    EXPECT_EQ(w.bytes(), Bytes(4 * 5 + 4 + 8 + 4, 0));
}

}  // namespace

// The profile card's arithmetic: the statistics' texts, the level bar's range and its line.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "menus/profile_window.hpp"

namespace menus_test {

using namespace quelmark::menus;
using quelmark::backend::LevelEXPInfo;
using quelmark::backend::PlayerLevelStage;

// With whole-number division the first row would give 0 and 2. It gives 3/7 = 0.42857143 and 9/4 =
// 2.25. Where the divisor is 0 or absent, the dividend is shown, so 10 kills without a death read
// "10".
TEST(ProfileCardTest, TheWinRateAndKillRatioDivideAsRealNumbersOrShowTheCountItself) {
    struct Case {
        std::map<std::string, std::string> stats;
        std::string winRate, ratio;
    };
    const Case cases[] = {
        {{{"TotalMatches", "7"}, {"MatchWon", "3"}, {"Kills", "9"}, {"Deaths", "4"}}, "0.42857143", "2.25"},
        {{{"MatchWon", "0"}}, "0", "0"},                         // no matches: the wins
        {{{"Kills", "10"}, {"Deaths", "0"}}, "0", "10"},         // no deaths: the kills
        {{}, "0", "0"},
    };
    for (const Case& c : cases) {
        const ProfileStatisticsTexts t = ProfileStatistics(c.stats);
        EXPECT_EQ(t.winRate, c.winRate);
        EXPECT_EQ(t.killDeathRatio, c.ratio);
    }
    // "x" must neither throw nor be shown as it stands, while the valid values beside it pass
    // through unchanged.
    const ProfileStatisticsTexts t = ProfileStatistics({{"TotalMatches", "7"}, {"TotalMVP", "2"}, {"Kills", "x"}});
    EXPECT_EQ(t.totalMatches, "7");
    EXPECT_EQ(t.totalMVP, "2");
    EXPECT_EQ(t.totalKills, "0") << "a statistic that is no number reads as 0";
}

// Level 1 with 40 XP ends at 100, where level 2 starts, and level 2 at 250. Level 3 has no next
// stage, so its own start of 250 is returned although the player has 300.
TEST(ProfileCardTest, TheLevelBarEndsAtTheNextLevelsStartAndAtTheHighestLevelAtItsOwn) {
    const std::vector<PlayerLevelStage> levels{{1, 0, "", {}}, {2, 100, "", {}}, {3, 250, "", {}}};
    EXPECT_EQ(GetMaxXP(LevelEXPInfo{1, 0, 40}, levels), 100);
    EXPECT_EQ(GetMaxXP(LevelEXPInfo{2, 100, 180}, levels), 250);
    EXPECT_EQ(GetMaxXP(LevelEXPInfo{3, 250, 300}, levels), 250) << "the highest level: maximum = minimum";
    // The text carries the current XP and the level, not the maximum.
    EXPECT_EQ(ExperienceText(LevelEXPInfo{2, 100, 180}), "180/ <b><color=orange>LVL 2</color></b>");
}

}  // namespace menus_test

// Bots play the offline matches on "Subway" on the shipped trees with nothing injected as a
// request (tests/app/bot_match.hpp drives the client): in bomb defuse the local player, when he
// attacks, drops the defuser with his "Drop" control (the server takes it from him) and then
// stands still; the match runs to its end on what the bots do: kills between bots, the south
// door's barricade taken down as the server reports it, rounds decided before the clock; a
// second start with the same seeds receives the very same envelopes. In free-for-all the bots
// kill one another until the match ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bot_match.hpp"
#include "offline_client.hpp"
#include "support/envelope_bytes.hpp"

using namespace quelmark;

namespace {

class BotMatch : public app_testing::OfflineClientTest {
protected:
    // The bomb-defuse match's seed: with it a carrier bot plants in one round and a defending
    // bot defuses and wins that round.
    static constexpr uint64_t kBombDefuseSeed = 4;
    void TearDown() override {
        app_testing::ServerSeed() = app_testing::kServerSeed;
        OfflineClientTest::TearDown();
    }
    void Play(MatchGameModeType mode, bot_match::Report& report, std::vector<bot_match::Envelope>* envelopes = nullptr) {
        bot_match::Driver driver([this] { Frames(1, bot_match::kFrame); });
        driver.LogEnvelopes(envelopes, [](const std::any& data) { return testing_support::PayloadBytes(data); });
        std::string why;
        const bool played = driver.Play(mode, report, why);
        ASSERT_TRUE(played) << why << " after " << report.rounds.size() << " rounds" << Tail();
    }
    static std::string Describe(const bot_match::Report& r) {
        std::string out;
        for (const bot_match::Round& x : r.rounds)
            out += "\n  side " + std::to_string(static_cast<int>(x.mySide)) + " won " + std::to_string(x.winner == x.myTeam) +
                   " plants " + std::to_string(x.plants) + " defusals " + std::to_string(x.defusals) + " bot kills " +
                   std::to_string(x.botKills) + " door down " + std::to_string(x.barricadeDown) + " game s " +
                   std::to_string(x.gameSeconds);
        return out;
    }
};

TEST_F(BotMatch, BombDefuseOnSubwayWithFiveBotsRunsToItsEndOnWhatTheBotsDoAndReplaysAlike) {
    app_testing::ServerSeed() = kBombDefuseSeed;
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    SettleAt();
    std::vector<bot_match::Envelope> first;
    bot_match::Report report;
    ASSERT_NO_FATAL_FAILURE(Play(MatchGameModeType::BombDefuse, report, &first));
    SCOPED_TRACE(Describe(report));
    // First to win three rounds.
    EXPECT_GE(report.rounds.size(), 3u);
    int mine = 0, theirs = 0, beforeTheClock = 0, wonByADefusal = 0;
    for (const bot_match::Round& r : report.rounds) {
        (r.winner == r.myTeam ? mine : theirs) += 1;
        // The defending team took the round in which a defusal came.
        const bool defendersWon = (r.mySide == PlayerSide::Defender) == (r.winner == r.myTeam);
        wonByADefusal += r.defusals > 0 && defendersWon ? 1 : 0;
        if (r.mySide == PlayerSide::Attacker) {
            EXPECT_TRUE(r.dropped) << "the carrier presses his Drop control";
            EXPECT_TRUE(r.dropTaken) << "the server takes the defuser from him";
        }
        // A plant, a defusal or a wipe decides a round before its game stage runs out.
        beforeTheClock += r.plants > 0 || r.defusals > 0 || r.gameSeconds < 299 ? 1 : 0;
    }
    EXPECT_EQ(std::max(mine, theirs), 3);
    EXPECT_GE(report.barricadesDown, 1) << "a bot took the south door's barricade down";
    EXPECT_GE(report.botKills, 3) << "bots killed bots";
    EXPECT_GE(beforeTheClock, 1) << "rounds won by what the bots did, not only by time";
    // The local player gives the defuser away at once and never plants or defuses: every plant
    // is the carrier bot's "defuser" spawn that the server took, every defusal a defending
    // bot's request the server answered.
    EXPECT_GE(report.plants, 1) << "the carrier bot planted";
    EXPECT_GE(report.defusals, 1) << "a defending bot defused";
    EXPECT_GE(wonByADefusal, 1) << "a bot's defusal won its round";
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));

    // The same match after the same start, seeds and virtual clock: the same envelopes.
    Restart();
    backend::LoginAutoPlayer* player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedMenu(); })) << Tail();
    SettleAt();
    std::vector<bot_match::Envelope> second;
    bot_match::Report again;
    ASSERT_NO_FATAL_FAILURE(Play(MatchGameModeType::BombDefuse, again, &second));
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "envelope " << i << " of " << first.size() << ": tag " << first[i].tag;
}

TEST_F(BotMatch, FreeForAllOnSubwayWithFiveBotsEndsWithTheBotsKills) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    bot_match::Report report;
    ASSERT_NO_FATAL_FAILURE(Play(MatchGameModeType::FreeForAll, report));
    EXPECT_TRUE(report.ended);
    EXPECT_GE(report.botKills, 1) << Tail();
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
}

}  // namespace

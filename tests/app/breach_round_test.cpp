// A seeded bomb-defuse round on "Subway" played by the whole client offline, in virtual time,
// with the in-process server as the authority and the players' actions given as the client's
// controls: the map's two breach walls, its reinforcement place and its door barricade place
// come from the map data and are built on the client; in the preparation stage a defender bot
// builds the reinforcement with its build gadget and the defenders' magnetic trap lies inside the
// west wall; in the game stage the attacker's frag goes off at his drone (the server spares the
// attackers' own drone) and the defender's shots destroy the drone, the attacker's breach charge,
// placed with the held gadget and set off with the detonator, breaks the west wall (the server
// keeps the broken shards, a chunk falls, a line through the hole that was blocked passes), the
// second charge brings the reinforcement down here and on the server, the attacker walks into
// the trap and takes a shot, plants the defuser with his bomb utility and the defender bot's
// defuser utility disables it, and the round ends by the mode's rules with the defenders' win. A
// second run with the same seed and virtual clock receives the very same envelopes.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "breach_round.hpp"
#include "offline_client.hpp"

#include "support/envelope_bytes.hpp"

using namespace quelmark;

namespace {

class BreachRound : public app_testing::OfflineClientTest {
protected:
    // One game-server envelope as the client received it (the payload as bytes).
    struct Envelope {
        uint16_t tag = 0;
        int playerId = 0;
        std::string payload;
        bool operator==(const Envelope& o) const = default;
    };

    // Every game-server envelope the client receives from now on goes into `into` (none: stops).
    static void LogEnvelopes(std::vector<Envelope>* into) {
        StormvaleNetwork* net = Network();
        if (!net) return;
        if (!into) {
            net->gameServerHandlers.offline = nullptr;
            return;
        }
        net->gameServerHandlers.offline = [net, into](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            into->push_back({args.Tag, args.customPlayerId, testing_support::PayloadBytes(args.data)});
            net->OnGameServerMessageReceived(sender, args);
        };
    }
    static int Total(GameServerResponseTags t, const std::vector<Envelope>& e) {
        return static_cast<int>(
            std::count_if(e.begin(), e.end(), [t](const Envelope& x) { return x.tag == static_cast<int>(t); }));
    }

    void PlayRound(std::vector<Envelope>& envelopes, breach_round::Report& report) {
        LogEnvelopes(&envelopes);
        breach_round::Driver driver([this] { Frames(1, breach_round::kFrame); }, true);
        std::string why;
        const bool played = driver.Play(report, why);
        LogEnvelopes(nullptr);
        ASSERT_TRUE(played) << why << Tail();
        planted = Total(GameServerResponseTags::DefuserPlanted, envelopes);
        defused = Total(GameServerResponseTags::DefuserDefused, envelopes);
    }

    int planted = 0, defused = 0;
};

// The error lines every offline bomb-defuse round shows today, each named by its start: the
// three item-data calls the offline backend does not answer, the defenders' spawn markers, the
// shipped loadouts' repeated gadgets and a gun without its weapon animator.
constexpr const char* kKnownErrors[] = {
    "String Error: (GetCurrentRankSeason) Couldnt parse FunctionResult",
    "String Error: (GetEventsForPlayer) Couldnt parse FunctionResult",
    "String Error: (GetPlayerRank) Couldnt parse FunctionResult",
    // Offline there is no news: the welcome page's news step says so.
    "No news items found",
    "(MarkerMaintainer) Defender",
    "Found duplicate useable entry for ",
    "There was no Weapon animator assigned on the weapon: ",
    // The build gadgets and the defuser have no third-person models yet (a defender bot also
    // takes out its door barricade gadget now that the round's places reach the bots), and a bot
    // whose build ends with nothing in hand has no item to switch back to.
    "weapon does not have a third person model in weapon controller",
    "The switch-out of wallBarricadeWep came before its third person model was set up",
    "The switch-out of doorBarricadeWeapon came before its third person model was set up",
    "The switch-out of EMPDefuser came before its third person model was set up",
    "The next weapon to switch to was null for bot: ",
};

void ExpectOnlyKnownErrors(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const bool known = std::any_of(std::begin(kKnownErrors), std::end(kKnownErrors),
                                       [&](const char* start) { return line.starts_with(start); });
        EXPECT_TRUE(known) << "error line: " << line;
    }
}

TEST_F(BreachRound, TheSeededRoundBreaksTheWallBringsTheReinforcementDownAndReplaysAlike) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    SettleAt();
    std::vector<Envelope> first;
    breach_round::Report report;
    ASSERT_NO_FATAL_FAILURE(PlayRound(first, report));

    // The map's objects on the client.
    EXPECT_EQ(report.walls, 2);
    EXPECT_EQ(report.wallShards, 384);
    EXPECT_EQ(report.zones, 2);
    EXPECT_FALSE(report.zoneBuiltAtStart);
    // The reinforcement built by the defender bot's build gadget, here and in the server's data.
    EXPECT_TRUE(report.builtByTheGadget);
    EXPECT_TRUE(report.zoneBuiltOnClient);
    EXPECT_TRUE(report.zoneBuiltOnServer);
    EXPECT_EQ(report.debrisAfterTheBuild, 0) << "building the reinforcement throws no debris";
    EXPECT_TRUE(report.trapLaid);
    // The attacker's frag: thrown from the hand, answered by the server, which spares the
    // attackers' own drone; the defender's shots destroy it (removed, the drone's intel).
    EXPECT_TRUE(report.fragThrown);
    EXPECT_TRUE(report.fragAnsweredByTheServer) << "the verified result reached the server";
    EXPECT_TRUE(report.droneOutAfterTheFrag);
    EXPECT_TRUE(report.droneRemoved);
    EXPECT_EQ(report.droneIntel, 50);
    // The first breach charge on the west wall, placed with the held gadget and set off with the
    // detonator.
    EXPECT_TRUE(report.sightBlockedBefore);
    EXPECT_GT(report.brokenShards, 20);
    EXPECT_GT(report.serverShards, 20);
    EXPECT_TRUE(report.serverShardsBrokenHere) << "the server's list holds shards this client broke";
    EXPECT_TRUE(report.onlyLooseShardsUnlisted)
        << "beside the blast's shards, only shards cut loose (each client's own) are broken here";
    EXPECT_LE(report.brokenShards - report.serverShards, 8);
    EXPECT_LE(report.rebuildsInAFrame, 1) << "rebuilt at most once a frame";
    EXPECT_TRUE(report.sightPassesAfter) << "the mesh collider follows the hole";
    // The square the shots cut loose: one island, one chunk, falling.
    EXPECT_EQ(report.islandChunks, 1);
    EXPECT_GT(report.chunkFell, 0.05f);
    // The reinforced wall brought down here and on the server.
    EXPECT_TRUE(report.zoneDownOnClient);
    EXPECT_TRUE(report.zoneDownOnServer);
    EXPECT_GT(report.debrisOfTheTakeDown, 0) << "the broken reinforcement throws its debris";
    // Through the breach into the defender's trap: slowed to 0.4, no sprint; the defender's
    // shot is applied by the server.
    EXPECT_TRUE(report.trapped);
    EXPECT_FLOAT_EQ(report.speedInTrap, 0.4f);
    EXPECT_TRUE(report.sprintBlocked);
    EXPECT_LT(report.healthAfterShot, report.healthBeforeShot);
    EXPECT_EQ(report.chargesPlaced, 2);
    EXPECT_EQ(report.chargesSetOff, 2);
    // The attacker's plant with his bomb utility and the defender's defusal end the round: the
    // defenders' win; the plant's "DefusingStateChanged" reached this client.
    EXPECT_TRUE(report.plantedWithTheBomb);
    EXPECT_TRUE(report.botDefuserUseRan) << "the defender bot's hidden defuser was used";
    EXPECT_GE(report.defusingStateChanges, 2);
    EXPECT_EQ(planted, 1);
    EXPECT_EQ(defused, 1);
    EXPECT_NE(report.winner, report.myTeam);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
    ExpectOnlyKnownErrors(log.messages(engine::LogType::Error));

    // The same round after the same start, seed and virtual clock: the same envelopes.
    Restart();
    backend::LoginAutoPlayer* player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedMenu(); })) << Tail();
    SettleAt();
    std::vector<Envelope> second;
    breach_round::Report again;
    ASSERT_NO_FATAL_FAILURE(PlayRound(second, again));
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "envelope " << i << " of " << first.size() << ": tag " << first[i].tag;
    EXPECT_EQ(again.brokenShards, report.brokenShards);
}

}  // namespace

// The secure-the-area and intel-gathering servers with one human and five bots on a private
// map (capture progress, the claimed area, intel delivery), the server table's round-based
// slots, and every authored map of the three round-based modes setting up.

#include <gtest/gtest.h>

#include <algorithm>

#include "classic_mode_harness.hpp"

using namespace offline_test;

namespace {

// The tests decide who stands in the area by calling the trigger handlers directly with a player's
// operator; nobody is moved. Progress then depends on the two head counts and on the time the
// harness runs.
class SecureTheAreaServer : public ClassicModeHarness {
protected:
    // Null when another mode runs, and the other helpers dereference it unchecked, so a test has
    // to start the secure-the-area mode before it uses any of them.
    OfflineSecureTheAreaGamemode* area() const { return dynamic_cast<OfflineSecureTheAreaGamemode*>(mode()); }
    // Looked up afresh on each call because the mode drops areaToClaim when the round ends. From
    // then on this returns null, so progress has to be read before RoundEndedPhase.
    OfflineAreaToCapture* progress() const {
        return area()->areaToClaim ? area()->areaToClaim->GetComponent<OfflineAreaToCapture>() : nullptr;
    }
    void Enter(const MatchPlayerPtr& p) { area()->OnTriggerEnterServer(OperatorOf(p)); }
    void Leave(const MatchPlayerPtr& p) { area()->OnTriggerExitServer(OperatorOf(p)); }
    // Sixty seconds of game time leave room for the longest test here, which runs 5 + 3 + 10 + 3 =
    // 21 seconds in this phase. The last argument is spliced into the settings text, hence its
    // leading comma. A failed ASSERT leaves this helper but not the calling test, which goes on to
    // its own checks.
    void ToGame() {
        StartClassic(MatchGameModeType::SecureTheArea, Timing{.game = 60}, 0, ", \"baseSpeedToCaptureArea\": 2");
        ASSERT_TRUE(RunTo(MatchState::GamePhase, 30));
        Run(5);
        ASSERT_TRUE(progress());
        // Enter and Leave pass the operator on without a check, so every player must have one
        // before a test begins.
        for (const auto& p : mode()->match->players) ASSERT_TRUE(OperatorOf(p)) << p->playerID;
    }
};

TEST_F(SecureTheAreaServer, TheAreaStandsAtTheChosenDefenderArea) {
    StartClassic(MatchGameModeType::SecureTheArea);
    ASSERT_TRUE(RunTo(MatchState::PreparationPhase, 30));
    const auto made = SpawnedObjects(OfflineGamemodeBase::areaToCaptureID);
    ASSERT_EQ(made.size(), 1u);
    // The server picks one of the defender areas, so either x is right and the test must not
    // depend on which one was drawn.
    EXPECT_TRUE(made[0]->position.x == 50 || made[0]->position.x == 100) << made[0]->position.x;
    EXPECT_EQ(made[0], area()->areaToClaim);
    EXPECT_FLOAT_EQ(progress()->currentWeight(), 0);
}

// Speed follows the surplus of attackers: (attackers - defenders) x base speed / 100 per second.
// With 3 against 1 and the base speed of 2 set by ToGame that is 2 x 2 / 100 = 0.04, so ten
// seconds give 0.4.
TEST_F(SecureTheAreaServer, ThreeAttackersAgainstOneDefenderAddFourHundredthsASecondAndEqualNumbersNothing) {
    ToGame();
    const auto attackers = Side(PlayerSide::Attacker);
    const auto defenders = Side(PlayerSide::Defender);
    ASSERT_EQ(attackers.size(), 3u);
    ASSERT_EQ(defenders.size(), 3u);
    // One against one: nothing.
    Enter(attackers[0]);
    Enter(attackers[0]);  // counted once
    Enter(defenders[0]);
    // Three calls leave two entries, as the second entry of the same attacker is ignored. If it
    // counted, attackers would be ahead two to one and the next check would see progress.
    ASSERT_EQ(area()->playersInArea.size(), 2u);
    Run(3);
    EXPECT_FLOAT_EQ(progress()->currentWeight(), 0);
    // Three against one: 2 x 2 / 100 per second.
    Enter(attackers[1]);
    Enter(attackers[2]);
    Run(10);
    // The tolerance is a little more than one second's gain of 0.04, so a result that is one
    // second early or late still passes.
    EXPECT_NEAR(progress()->currentWeight(), 0.4f, 0.041f);
    // More defenders: it stands, and never falls.
    for (const auto& d : defenders) Enter(d);
    Leave(attackers[1]);
    Leave(attackers[2]);
    // At this point one attacker faces three defenders, a surplus of -2. The value is read after
    // the last change to the head count, so the three seconds that follow are measured with that
    // surplus alone.
    const float held = progress()->currentWeight();
    Run(3);
    EXPECT_FLOAT_EQ(progress()->currentWeight(), held);
    // A dead attacker stops counting at once.
    Kill(attackers[0], defenders[0]);
    // No time is run between the kill and this check, so the death itself has to take the attacker
    // off the list; waiting for a trigger exit would be too late.
    EXPECT_EQ(std::count(area()->playersInArea.begin(), area()->playersInArea.end(), attackers[0]), 0);
}

TEST_F(SecureTheAreaServer, FullProgressScoresTheRoundOnceForTheAttackers) {
    ToGame();
    const auto attackers = Side(PlayerSide::Attacker);
    const PlayerTeam team = attackers[0]->team;
    // Scores are stored under the team's name while roles are given by side, so the attackers'
    // team has to be translated into its property key.
    const std::string key = team == PlayerTeam::Resistance ? "Resistance" : "LastOrder";
    // One attacker with no defender gains 1 x 2 / 100 = 0.02 per second. The missing 0.01 is
    // therefore made up within the two seconds allowed below.
    progress()->SetCurrentWeight(0.99f);
    Enter(attackers[0]);
    ASSERT_TRUE(RunTo(MatchState::RoundEndedPhase, 2));
    EXPECT_EQ(Property(key), 1);
    // The sum over both teams shows that the other team got nothing and that the point was given a
    // single time.
    EXPECT_EQ(Property("Resistance") + Property("LastOrder"), 1);
    // A wipe afterwards changes nothing; the round end forgot the area.
    WipeSide(PlayerSide::Defender, nullptr);
    WipeSide(PlayerSide::Attacker, nullptr);
    EXPECT_EQ(Property("Resistance") + Property("LastOrder"), 1);
    EXPECT_FALSE(area()->areaToClaim);
    EXPECT_TRUE(area()->playersInArea.empty());
}

TEST_F(SecureTheAreaServer, ARoundThatRunsOutGoesToTheDefenders) {
    StartClassic(MatchGameModeType::SecureTheArea, Timing{.game = 4});
    ASSERT_TRUE(RunTo(MatchState::GamePhase, 30));
    // Nobody enters the area in this test, so the four-second clock is what ends the round. The
    // team is noted while the round still runs, and the score is checked against it afterwards.
    const PlayerTeam defenders = Side(PlayerSide::Defender).front()->team;
    ASSERT_TRUE(RunTo(MatchState::RoundEndedPhase, 10));
    EXPECT_EQ(Property(defenders == PlayerTeam::Resistance ? "Resistance" : "LastOrder"), 1);
}

class IntelGatherServer : public ClassicModeHarness {
protected:
    OfflineIntelGatherGamemode* intel() const { return dynamic_cast<OfflineIntelGatherGamemode*>(mode()); }
};

// Delivery is tried three times with the same operator: without the intel, with it, and again
// after the round has ended. Only the middle call may score, so the handler has to check both the
// carried flag and the match phase.
TEST_F(IntelGatherServer, EnteringTheAttackersAreaWithoutTheIntelChangesNothingWithItEndsTheRound) {
    StartClassic(MatchGameModeType::IntelGather, Timing{.game = 60});
    ASSERT_TRUE(RunTo(MatchState::PreparationPhase, 30));
    // The intel lies at the chosen defender area (no custom objective place).
    const auto laptops = SpawnedObjects(OfflineGamemodeBase::laptopPlaceable);
    ASSERT_EQ(laptops.size(), 1u);
    EXPECT_TRUE(laptops[0]->position.x == 50 || laptops[0]->position.x == 100) << laptops[0]->position.x;
    EXPECT_EQ(laptops[0]->position.z, 0);
    ASSERT_TRUE(RunTo(MatchState::GamePhase, 10));
    Run(5);
    MatchPlayerPtr carrier = Side(PlayerSide::Attacker).front();
    const std::string key = carrier->team == PlayerTeam::Resistance ? "Resistance" : "LastOrder";
    NetworkedObjectPtr op = OperatorOf(carrier);
    ASSERT_TRUE(op);
    intel()->OnRetrievedIntel(op);
    EXPECT_EQ(mode()->matchState(), MatchState::GamePhase);
    EXPECT_EQ(Property("Resistance") + Property("LastOrder"), 0);
    // The flag is set by hand in place of a pickup, which leaves it as the one difference between
    // the refused call above and the accepted one below.
    op->GetComponent<OfflineOperator>()->SetHasObjective(true);
    intel()->OnRetrievedIntel(op);
    // The phase is read straight after the call with no time run, so the delivery has to end the
    // round within the handler itself.
    EXPECT_EQ(mode()->matchState(), MatchState::RoundEndedPhase);
    EXPECT_EQ(Property(key), 1);
    // Once the round has ended a second delivery scores nothing.
    intel()->OnRetrievedIntel(op);
    EXPECT_EQ(Property("Resistance") + Property("LastOrder"), 1);
}

TEST_F(IntelGatherServer, AttackersCarryTheLaptopGadgetAndAWipeEndsTheRound) {
    StartClassic(MatchGameModeType::IntelGather);
    ASSERT_TRUE(RunTo(MatchState::GamePhase, 30));
    Run(5);
    for (const auto& p : mode()->match->players) {
        const auto& weapons = *p->offlinePlayerData->selectionResult->selectedWeapons;
        ASSERT_FALSE(weapons.empty());
        const bool attacks = p->side == PlayerSide::Attacker;
        // Counting, rather than searching, also catches a gadget that was handed out twice; a
        // defender must have none.
        EXPECT_EQ(std::count(weapons.begin(), weapons.end(), "laptopGadget"), attacks ? 1 : 0) << p->playerID;
        if (attacks) {
            // The gadget is expected behind the player's own picks, so that their order stays as
            // it was.
            EXPECT_EQ(weapons.back(), "laptopGadget");
        }
    }
    const PlayerTeam attackers = Side(PlayerSide::Attacker).front()->team;
    WipeSide(PlayerSide::Defender, Side(PlayerSide::Attacker).front());
    EXPECT_EQ(mode()->matchState(), MatchState::RoundEndedPhase);
    EXPECT_EQ(Property(attackers == PlayerTeam::Resistance ? "Resistance" : "LastOrder"), 1);
}

TEST_F(IntelGatherServer, ARoundThatRunsOutGoesToTheDefenders) {
    StartClassic(MatchGameModeType::IntelGather, Timing{.game = 4});
    ASSERT_TRUE(RunTo(MatchState::GamePhase, 30));
    const PlayerTeam defenders = Side(PlayerSide::Defender).front()->team;
    ASSERT_TRUE(RunTo(MatchState::RoundEndedPhase, 10));
    EXPECT_EQ(Property(defenders == PlayerTeam::Resistance ? "Resistance" : "LastOrder"), 1);
    // Together with the check above, this rules out a point for the attackers as well.
    EXPECT_EQ(Property("Resistance") + Property("LastOrder"), 1);
}

// ---------------------------------------------------------------- the table and the authored maps

using RoundBasedTable = ClassicModeHarness;

TEST_F(RoundBasedTable, BombDefuseSecureTheAreaAndIntelGatherHaveTheirOwnServers) {
    const OfflineModeServers table = BuiltInModeServers();
    struct Case {
        MatchGameModeType type;
        const char* server;
    };
    for (const Case& c : {Case{MatchGameModeType::BombDefuse, "bomb"}, Case{MatchGameModeType::SecureTheArea, "area"},
                          Case{MatchGameModeType::IntelGather, "intel"}}) {
        SCOPED_TRACE(c.server);
        auto* owner = engine::GameObject::Create("owner");
        IMatchServer* made = table.Create(*owner, c.type);
        // A cast to an unrelated class gives null, so the chain names the first class that fits; a
        // null server or a foreign one ends as "none" and fails the comparison.
        const std::string kind = dynamic_cast<OfflineBombDefuseGamemode*>(made)      ? "bomb"
                                 : dynamic_cast<OfflineSecureTheAreaGamemode*>(made) ? "area"
                                 : dynamic_cast<OfflineIntelGatherGamemode*>(made)   ? "intel"
                                                                                     : "none";
        EXPECT_EQ(kind, c.server);
        auto* base = dynamic_cast<OfflineGamemodeBase*>(made);
        ASSERT_TRUE(base);
        EXPECT_EQ(base->maps(), (std::vector<std::string>{"Oasis", "Mansion", "Subway"}));
        engine::Destroy(owner);
        Frames(1);
    }
}

// Three modes on three maps make nine matches in one test. Each has to be torn down completely
// before the next starts, and the trace names the pair that failed.
TEST_F(RoundBasedTable, EachModeSetsUpOnEveryMapOfItsAuthoredDataAndSendsItsSpawnAreas) {
    UseAuthoredAssets();
    for (MatchGameModeType type : {MatchGameModeType::BombDefuse, MatchGameModeType::SecureTheArea, MatchGameModeType::IntelGather}) {
        for (const std::string map : {"Oasis", "Mansion", "Subway"}) {
            SCOPED_TRACE(MatchGameModeTypeName(type) + " on " + map);
            StartMode(type, map);
            ASSERT_FALSE(mode()->setupFailed());
            EXPECT_EQ(mode()->match->gamemode, type);
            EXPECT_EQ(mode()->match->matchType, MatchType::Featured);
            EXPECT_EQ(mode()->match->mapName().value_or(""), map);
            auto* data = dynamic_cast<match::IClassicGamemodeData*>(mode()->GetGamemodeData().get());
            ASSERT_TRUE(data);
            const int32_t maxPlayers = mode()->GetGamemodeSettings()->gamemodeMatchSettings->maxPlayers;
            int attackers = 0, defenders = 0;
            for (const auto& p : mode()->GetGamemodeData()->GetSpawnPoints()) {
                auto* classic = dynamic_cast<match::ClassicSpawnPoint*>(p.get());
                ASSERT_TRUE(classic);
                // Half of maxPlayers is one side, and a whole side may start at the same area, so
                // each area needs at least that many places. The drone spawns of an attacker area
                // follow the same rule.
                EXPECT_GE(static_cast<int32_t>(classic->childSpawnPoints.size()), maxPlayers / 2);
                EXPECT_FALSE(classic->boxColliders.empty());
                if (auto* a = dynamic_cast<match::ClassicSpawnPointAttacker*>(p.get())) {
                    ++attackers;
                    EXPECT_GE(static_cast<int32_t>(a->droneSpawns.size()), maxPlayers / 2);
                }
                if (auto* d = dynamic_cast<match::ClassicSpawnPointDefender*>(p.get())) {
                    ++defenders;
                    EXPECT_FALSE(d->childObjectiveSpawns.empty());
                }
            }
            EXPECT_GE(attackers, 1);
            // The server draws maxDefenderSpawns areas from this list, so a map with fewer could
            // not fill the draw.
            EXPECT_GE(defenders, data->maxDefenderSpawns());
            // Through the scene load: the drawn defender areas and every attacker area go out.
            const size_t mark = envelopes.size();
            Local()->IsReadyForMatch(true);
            Request(GameServerClientRequestTags::LoadedIntoScene);
            ASSERT_TRUE(RunTo(MatchState::WaitingForPlayersToBeReadyInMatchPhase, 20));
            size_t areas = 0;
            for (const Envelope& e : All(RS::SpawnMultipleNetworkedObjects, mark))
                for (const auto& o : ListOf(e))
                    areas += o && (o->objectID == "spawnpointClassicAttacker" || o->objectID == "spawnpointClassicDefender");
            // Every attacker area is sent but only the drawn defender areas are. With 2 attacker
            // areas, 5 defender areas and a maximum of 3, for example, the count would be 2 + 3 =
            // 5. Counting starts at the mark, which keeps earlier matches out of it.
            EXPECT_EQ(areas, static_cast<size_t>(attackers + data->maxDefenderSpawns()));
            // Leaving, disconnecting and running two frames end this match before the loop starts
            // the next one on the same harness.
            net->LeaveMatch(true, true);
            if (OfflineUnityClient* l = loopback()) l->Disconnect();
            Frames(2, kFrame);
        }
    }
    // The stand-in catalogue is no asset of the private manifest; nothing else may fail.
    std::vector<std::string> errors;
    for (const std::string& m : log.messages(engine::LogType::Error))
        if (m.find("'ItemDatabase'") == std::string::npos) errors.push_back(m);
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

}  // namespace

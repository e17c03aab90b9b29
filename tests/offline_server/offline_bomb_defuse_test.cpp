// The bomb-defuse server with one human and five bots on a private map: the bombs, the
// defuser's carrier, the planting and its countdown, the defusal request, the round outcomes
// before and after the plant, and the loadout extras.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "classic_mode_harness.hpp"

using namespace offline_test;

namespace {

// Plays whole bomb-defuse rounds through the harness: StartClassic starts a match, the Run calls
// step its clock, and RequestAs sends a request in a player's name. The tests then read back the
// match state, the scores, the log and the envelopes the server sent. A mark is envelopes.size()
// taken just before an action, so that later counts cover only what followed it. A plant counts
// only from the player who holds the defuser and only in the game stage, so most planting tests
// begin with ToLocalAttackRound.
class BombDefuseServer : public ClassicModeHarness {
protected:
    // Null when the running mode is of another type. The tests use the result unchecked, so
    // StartClassic with BombDefuse must have run first.
    OfflineBombDefuseGamemode* bomb() const { return dynamic_cast<OfflineBombDefuseGamemode*>(mode()); }
    // The local player's operator holds the defuser and plants it.
    void Plant(const MatchPlayerPtr& p) {
        // A failed ASSERT here leaves only this helper, not the calling test. Tests that depend on
        // the plant therefore check Planted() afterwards.
        NetworkedObjectPtr op = OperatorOf(p);
        ASSERT_TRUE(op);
        // A plant has no request of its own: it is the ordinary spawn request for an object with
        // the defuser's id, placed at the operator's position. The server decides whether it
        // counts, so the same helper also serves the refused plants.
        auto defuser = std::make_shared<NetworkedObject>(OfflineGamemodeBase::defuserObjectID, op->position, engine::Vector3{},
                                                         engine::Vector3{1, 1, 1}, std::make_shared<NetworkHashtable>());
        RequestAs(p, GameServerClientRequestTags::SpawnNetworkedObject, RecordPtr(defuser));
    }
    // Null when the defenders have no bot, so callers assert the result before sending requests in
    // its name.
    MatchPlayerPtr BotDefender() const {
        for (const auto& p : Side(PlayerSide::Defender))
            if (p->isBot()) return p;
        return nullptr;
    }
    // Reads the flag from the match's custom properties, not from the mode object;
    // defuserHasBeenPlanted() is the mode's own answer. The local starts as false so that a key
    // never set reads as not planted.
    bool Planted() const {
        bool planted = false;
        mode()->GetGamemodeSettings()->matchCustomProperties.TryGetValue(OfflineBombDefuseGamemode::kDefuserPlantedKey, planted);
        return planted;
    }
    // A round in which the local player attacks, played to the moment he holds the defuser.
    void ToLocalAttackRound(const Timing& timing = Timing()) {
        // A match may already have scores by the time the local player attacks, so tests take the
        // current score as their baseline after this helper instead of assuming zero.
        StartClassic(MatchGameModeType::BombDefuse, timing);
        ASSERT_TRUE(RunToGameWithLocalAttacking());
        ASSERT_TRUE(Local()->hasObjectiveUtility());
    }
};

TEST_F(BombDefuseServer, OneBombAtTheChosenDefenderAreaAndOneAtEachObjectivePlaceInEveryPreparation) {
    StartClassic(MatchGameModeType::BombDefuse);
    ASSERT_TRUE(RunTo(MatchState::PreparationPhase, 30));
    // Without a mark this covers every bomb spawned since the start, so it must be read in the
    // first preparation. The checks below index the list and so rely on its order.
    std::vector<NetworkedObjectPtr> bombs = SpawnedObjects(OfflineGamemodeBase::bombObjectID);
    ASSERT_EQ(bombs.size(), 3u);
    // The area's own place first, then its two objective places in order.
    const double x = bombs[0]->position.x;
    EXPECT_TRUE(x == 50 || x == 100) << x;
    EXPECT_EQ(bombs[0]->position.z, 0);
    EXPECT_EQ(bombs[1]->position.x, x + 1);
    EXPECT_EQ(bombs[2]->position.x, x + 2);
    EXPECT_EQ(bombs[1]->position.z, 6);
    for (const auto& b : bombs) EXPECT_TRUE(b->isServerManaged(*mode()->match));
    // The next round's preparation makes three new ones; the old ones went with the round.
    const size_t mark = envelopes.size();
    ASSERT_TRUE(RunPast(MatchState::PreparationPhase, 5));
    ASSERT_TRUE(RunTo(MatchState::RoundEndedPhase, 60));
    ASSERT_TRUE(RunTo(MatchState::PreparationPhase, 30));
    EXPECT_EQ(SpawnedObjects(OfflineGamemodeBase::bombObjectID, mark).size(), 3u);
    // The count above sees only spawns after the mark; this one asks the mode what it holds now.
    // Three here, not six, shows that the first round's bombs were removed.
    EXPECT_EQ(mode()->FindAllObjectsByItemId(OfflineGamemodeBase::bombObjectID).size(), 3u);
}

TEST_F(BombDefuseServer, OnlyAHumanAttackerCarriesTheDefuserAndAttackersGetTheBombDefendersTheDefuser) {
    Timing timing;
    // An 8 s game stage lets each round run out by itself, and the check 5 s into it still falls
    // inside the stage.
    timing.game = 8;
    timing.maxRounds = 3;
    StartClassic(MatchGameModeType::BombDefuse, timing);
    std::set<PlayerSide> seen;
    // Two rounds are enough to see the local player on both sides, because the sides swap after
    // each one. The set of seen sides proves this at the end; without it the loop could pass on
    // one side alone.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const size_t mark = envelopes.size();
        ASSERT_TRUE(RunTo(MatchState::GamePhase, 30));
        Run(5);
        seen.insert(Local()->side);
        // Bots never carry it; the human only while attacking, told once.
        for (const auto& p : mode()->match->players) {
            if (p->isBot()) {
                EXPECT_FALSE(p->hasObjectiveUtility()) << p->playerID;
            }
        }
        const bool attacks = Local()->side == PlayerSide::Attacker;
        EXPECT_EQ(Local()->hasObjectiveUtility(), attacks);
        const auto notes = Notifications(mark);
        // The count is exact: a second notice in an attacking round, or one in a defending round,
        // fails.
        EXPECT_EQ(std::count(notes.begin(), notes.end(), OfflineBombDefuseGamemode::kDefuserNowYours), attacks ? 1 : 0);
        // Every selection ends with the side's objective item.
        for (const auto& p : mode()->match->players) {
            const auto& weapons = *p->offlinePlayerData->selectionResult->selectedWeapons;
            // Fatal on purpose, because back() on an empty list is undefined. Bots are checked
            // too, so they need a selection result just like the human.
            ASSERT_FALSE(weapons.empty()) << p->playerID;
            EXPECT_EQ(weapons.back(), p->side == PlayerSide::Attacker ? "EMPBomb" : "EMPDefuser") << p->playerID;
        }
        ASSERT_TRUE(RunTo(MatchState::RoundEndedPhase, 20));
    }
    EXPECT_EQ(seen.size(), 2u) << "the sides swap between rounds";
}

TEST_F(BombDefuseServer, APlantRestartsTheCountdownAtTheDefuseTimeAndIsAnnounced) {
    Timing timing;
    // A long game stage makes the restart plain to see: the clock must fall from about 200 s to
    // about 60 s, far more than the one second that passes.
    timing.game = 210;
    ToLocalAttackRound(timing);
    Run(1);
    // About 200 s left.
    EXPECT_NEAR(mode()->timeLeft, 200, 6);
    const size_t mark = envelopes.size();
    Plant(Local());
    EXPECT_TRUE(Planted());
    EXPECT_TRUE(bomb()->defuserHasBeenPlanted());
    EXPECT_EQ(All(RS::DefuserPlanted, mark).size(), 1u);
    const auto notes = Notifications(mark);
    EXPECT_NE(std::find(notes.begin(), notes.end(), OfflineBombDefuseGamemode::kDefuserPlanted), notes.end());
    // Looks for the key itself: the plant must remove it from the player's properties, not merely
    // set it to false. The operator's own flag is separate and must be cleared as well.
    EXPECT_FALSE(Local()->customProperties->HasKey("hasObjectiveUtility"));
    EXPECT_FALSE(OperatorOf(Local())->GetComponent<OfflineOperator>()->hasObjective());
    Run(1);
    // The defuse time is left at its default here. One second into a 60 s countdown leaves about
    // 59, within the tolerance of 1.
    EXPECT_NEAR(mode()->timeLeft, 60, 1);
    // A second "defuser" from him is an ordinary object: no second plant.
    Plant(Local());
    // Still counted from the first mark, so 1 means that only the first plant was announced.
    EXPECT_EQ(All(RS::DefuserPlanted, mark).size(), 1u);
}

TEST_F(BombDefuseServer, APlantArrivingAtTheRoundEndIsIgnored) {
    // The short game stage ends without a plant, so the local player reaches the round end still
    // carrying the defuser.
    ToLocalAttackRound(Timing{.game = 8, .roundEnd = 5});
    ASSERT_TRUE(RunTo(MatchState::RoundEndedPhase, 10));
    // He still carries it into the round end: only the stage keeps him from planting.
    ASSERT_TRUE(Local()->hasObjectiveUtility());
    ASSERT_TRUE(OperatorOf(Local()));
    ASSERT_TRUE(OperatorOf(Local())->GetComponent<OfflineOperator>()->hasObjective());
    // These baselines are taken after the stage change, so that its own messages and warnings are
    // not blamed on the late plant.
    const double left = mode()->timeLeft;
    const size_t mark = envelopes.size();
    const int warnings = log.Count(engine::LogType::Warning);
    Plant(Local());
    EXPECT_EQ(All(RS::DefuserPlanted, mark).size(), 0u);
    const auto notes = Notifications(mark);
    EXPECT_EQ(std::find(notes.begin(), notes.end(), OfflineBombDefuseGamemode::kDefuserPlanted), notes.end());
    EXPECT_FALSE(Planted());
    // Exactly one warning: the late plant is refused with a log entry, not dropped in silence.
    EXPECT_EQ(log.Count(engine::LogType::Warning), warnings + 1);
    // The round end keeps its own length.
    Run(1);
    EXPECT_EQ(mode()->matchState(), MatchState::RoundEndedPhase);
    // A plant that was accepted would restart the clock at the defuse time, which is longer than
    // the 5 s round end, and timeLeft would rise above the earlier reading.
    EXPECT_LE(mode()->timeLeft, left);
}

TEST_F(BombDefuseServer, DetectingTheChosenDefenderAreaMarksEveryBombAndAnotherAreaNone) {
    StartClassic(MatchGameModeType::BombDefuse);
    ASSERT_TRUE(RunTo(MatchState::PreparationPhase, 30));
    Run(0.5);
    OfflineClassicSpawnPoint* chosen = ChosenArea(PlayerSide::Defender);
    ASSERT_TRUE(chosen);
    OfflineClassicSpawnPoint* other = nullptr;
    auto* data = dynamic_cast<match::IClassicGamemodeData*>(mode()->GetGamemodeData().get());
    ASSERT_TRUE(data);
    // Finds a defender area other than the chosen one. Areas without an object or without the
    // spawn point component are skipped, and if several qualify the last is kept.
    for (const auto& area : data->GetDefenderSpawns())
        if (auto* spawn = area && area->spawnPointReference ? area->spawnPointReference->GetComponent<OfflineClassicSpawnPoint>()
                                                            : nullptr;
            spawn && spawn != chosen)
            other = spawn;
    ASSERT_TRUE(other);
    std::vector<OfflineMarkerComponent*> markers;
    for (const auto& b : mode()->FindAllObjectsByItemId(OfflineGamemodeBase::bombObjectID))
        if (auto* marker = b->GetComponent<OfflineMarkerComponent>()) markers.push_back(marker);
    // Guards the loops below: with no markers collected they would check nothing and pass.
    ASSERT_EQ(markers.size(), 3u);
    const MatchPlayerPtr attacker = Side(PlayerSide::Attacker).front();
    // The other area must be tried first, while no bomb is marked. After the chosen area has
    // marked them, a wrong mark from the other one could not be seen.
    bomb()->SetObjectiveDetected(*other, attacker);
    for (auto* m : markers) EXPECT_FALSE(m->hasBeenDetected());
    bomb()->SetObjectiveDetected(*chosen, attacker);
    for (auto* m : markers) EXPECT_TRUE(m->hasBeenDetected());
}

TEST_F(BombDefuseServer, ADefuserFromAPlayerWithoutTheObjectiveChangesNothing) {
    StartClassic(MatchGameModeType::BombDefuse);
    ASSERT_TRUE(RunTo(MatchState::GamePhase, 30));
    Run(5);
    // A defender (human or bot) without the item.
    MatchPlayerPtr sender = Side(PlayerSide::Defender).front();
    const size_t mark = envelopes.size();
    const size_t owned = sender->offlinePlayerData->attachedObjects.size();
    // Takes the same path as a real plant; only the sender's missing objective makes the
    // difference.
    Plant(sender);
    EXPECT_EQ(All(RS::DefuserPlanted, mark).size(), 0u);
    EXPECT_FALSE(Planted());
    // Registered as his object all the same.
    EXPECT_EQ(sender->offlinePlayerData->attachedObjects.size(), owned + 1);
}

TEST_F(BombDefuseServer, AfterThePlantTheAttackersWipeDoesNotEndTheRoundTheDefendersWipeDoes) {
    ToLocalAttackRound();
    // Read by side while the local team still attacks. If it is 0 here, the same team's score is
    // found as 1 under Defender after the swap.
    const int32_t attackersBefore = Score(PlayerSide::Attacker);
    Plant(Local());
    ASSERT_TRUE(Planted());
    MatchPlayerPtr defender = Side(PlayerSide::Defender).front();
    WipeSide(PlayerSide::Attacker, defender);
    // With the defuser planted, the attackers' death alone must leave the round open, since the
    // defenders can still defuse it.
    EXPECT_EQ(mode()->matchState(), MatchState::GamePhase);
    for (const auto& d : Side(PlayerSide::Defender)) Kill(d, Local());
    EXPECT_EQ(mode()->matchState(), MatchState::RoundEndedPhase);
    // Sides have swapped by now: the round went to the team that attacked.
    EXPECT_EQ(Score(PlayerSide::Defender), attackersBefore + 1);
}

TEST_F(BombDefuseServer, BeforeThePlantTheAttackersWipeGivesTheRoundToTheDefenders) {
    ToLocalAttackRound();
    const PlayerTeam defenders = Side(PlayerSide::Defender).front()->team;
    // The score is kept under the team's name. That key means the same team before and after the
    // sides swap at the round's end, which a lookup by side would not.
    const std::string key = defenders == PlayerTeam::Resistance ? "Resistance" : "LastOrder";
    const int32_t before = Property(key);
    WipeSide(PlayerSide::Attacker, Side(PlayerSide::Defender).front());
    EXPECT_EQ(mode()->matchState(), MatchState::RoundEndedPhase);
    EXPECT_EQ(Property(key), before + 1);
}

TEST_F(BombDefuseServer, ADefusalByRequestSixteenFromADefenderWinsTheRoundForTheDefenders) {
    ToLocalAttackRound();
    const MatchPlayerPtr botDefender = BotDefender();
    ASSERT_TRUE(botDefender);
    const PlayerTeam defenders = botDefender->team;
    const std::string key = defenders == PlayerTeam::Resistance ? "Resistance" : "LastOrder";
    // The total of both teams is kept as well, to show later that the round gave out exactly one
    // point and nothing went to the attackers.
    const int32_t before = Property(key), total = Property("Resistance") + Property("LastOrder");
    // Before the plant a defusal report changes nothing.
    size_t mark = envelopes.size();
    // Sent by a defender who is entitled to defuse, so only the missing plant can be the reason
    // nothing happens.
    RequestAs(botDefender, GameServerClientRequestTags::DefuserDefused);
    EXPECT_EQ(All(RS::DefuserDefused, mark).size(), 0u);
    Plant(Local());
    ASSERT_TRUE(Planted());
    // An attacker's report is refused with one error.
    mark = envelopes.size();
    const int errors = log.Count(engine::LogType::Error);
    RequestAs(Local(), GameServerClientRequestTags::DefuserDefused);
    EXPECT_EQ(All(RS::DefuserDefused, mark).size(), 0u);
    EXPECT_EQ(mode()->matchState(), MatchState::GamePhase);
    EXPECT_EQ(log.Count(engine::LogType::Error), errors + 1);
    // The same request from the same bot as before the plant now succeeds: it is announced once,
    // clears the planted flag and ends the round.
    RequestAs(botDefender, GameServerClientRequestTags::DefuserDefused);
    EXPECT_EQ(All(RS::DefuserDefused, mark).size(), 1u);
    EXPECT_FALSE(Planted());
    EXPECT_EQ(mode()->matchState(), MatchState::RoundEndedPhase);
    EXPECT_EQ(Property(key), before + 1);
    EXPECT_EQ(Property("Resistance") + Property("LastOrder"), total + 1);
}

TEST_F(BombDefuseServer, ARoundThatRunsOutGoesToTheAttackersWithAPlantAndToTheDefendersWithout) {
    Timing timing;
    timing.game = 8;
    // The plant restarts the countdown at 3 s, so the round ends well within the 10 s allowed
    // below.
    timing.defuse = 3;
    timing.maxRounds = 3;
    ToLocalAttackRound(timing);
    const PlayerTeam attackers = Local()->team;
    // Keys are fixed by team here because the second half of the test runs with the sides swapped.
    const std::string attackerKey = attackers == PlayerTeam::Resistance ? "Resistance" : "LastOrder";
    const std::string defenderKey = attackers == PlayerTeam::Resistance ? "LastOrder" : "Resistance";
    const int32_t attackerScore = Property(attackerKey), defenderScore = Property(defenderKey);
    Plant(Local());
    ASSERT_TRUE(RunTo(MatchState::RoundEndedPhase, 10));
    EXPECT_EQ(Property(attackerKey), attackerScore + 1);
    EXPECT_EQ(Property(defenderKey), defenderScore);
    // The next round (the local team defends now) runs out without a plant: the defenders'.
    ASSERT_TRUE(RunTo(MatchState::GamePhase, 30));
    ASSERT_TRUE(RunTo(MatchState::RoundEndedPhase, 20));
    // The same team scores both times: once attacking with a plant and once defending without one,
    // so its score goes from n to n + 2.
    EXPECT_EQ(Property(attackerKey), attackerScore + 2);
    // The first round's plant must not carry over, or this round would have gone to the attackers.
    EXPECT_FALSE(Planted());
}

TEST_F(BombDefuseServer, ADefusalReportAfterTheGameStageLeavesTheAttackersRound) {
    ToLocalAttackRound(Timing{.game = 8, .roundEnd = 5, .defuse = 3});
    const std::string attackerKey = Local()->team == PlayerTeam::Resistance ? "Resistance" : "LastOrder";
    // The bot is picked during the game stage, because by the round end the sides have swapped and
    // a search for defenders would return the other team.
    const MatchPlayerPtr botDefender = BotDefender();
    ASSERT_TRUE(botDefender);
    Plant(Local());
    ASSERT_TRUE(RunTo(MatchState::RoundEndedPhase, 10));
    // Read after the round has ended, so the attackers' point is already included. Any later
    // change could only come from the late report.
    const int32_t attackers = Property(attackerKey), total = Property("Resistance") + Property("LastOrder");
    // A defender who could defuse in the game stage: alive, with his operator.
    ASSERT_TRUE(Planted());
    ASSERT_TRUE(OperatorOf(botDefender));
    ASSERT_FALSE(botDefender->offlinePlayerData->isSpectating);
    const size_t mark = envelopes.size();
    const int warnings = log.Count(engine::LogType::Warning);
    RequestAs(botDefender, GameServerClientRequestTags::DefuserDefused);
    EXPECT_EQ(All(RS::DefuserDefused, mark).size(), 0u);
    // The flag stays set, unlike after a valid defusal, which clears it.
    EXPECT_TRUE(Planted());
    EXPECT_EQ(log.Count(engine::LogType::Warning), warnings + 1);
    EXPECT_EQ(mode()->matchState(), MatchState::RoundEndedPhase);
    EXPECT_EQ(Property(attackerKey), attackers);
    EXPECT_EQ(Property("Resistance") + Property("LastOrder"), total);
}

TEST_F(BombDefuseServer, WithTheOnlyHumanDefendingNobodyCarriesTheDefuserAndTimeGoesToTheDefenders) {
    Timing timing;
    timing.game = 6;
    StartClassic(MatchGameModeType::BombDefuse, timing);
    // The local player's first side is not fixed. If he attacks first, that round is left to run
    // out and the next one, with the sides swapped, is tested.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(RunTo(MatchState::GamePhase, 30));
        if (Local()->side != PlayerSide::Defender) {
            ASSERT_TRUE(RunTo(MatchState::RoundEndedPhase, 20));
            continue;
        }
        const PlayerTeam defenders = Local()->team;
        const std::string key = defenders == PlayerTeam::Resistance ? "Resistance" : "LastOrder";
        const int32_t before = Property(key);
        Run(5);
        for (const auto& p : mode()->match->players) EXPECT_FALSE(p->hasObjectiveUtility()) << p->playerID;
        ASSERT_TRUE(RunTo(MatchState::RoundEndedPhase, 20));
        // Nobody could plant, so the stage ran out without one and the point goes to the defending
        // team.
        EXPECT_EQ(Property(key), before + 1);
        return;
    }
    // Reached only when he attacked in both rounds; without it the test would pass with nothing
    // checked.
    FAIL() << "the local player never defended";
}

}  // namespace

// The carrier's Drop control: his client reports "hasObjective" false for his operator. The
// server takes it from him (no longer the carrier) and drops the defuser where he stands; the
// same report from anyone else, or a true one, changes nothing.
TEST_F(BombDefuseServer, TheCarriersOwnDropReportTakesTheDefuserFromHimAndDropsIt) {
    // A 60 s stage keeps the round open for the whole test, so a refusal cannot come from the
    // stage ending.
    ToLocalAttackRound(Timing{.game = 60});
    Run(1);
    ASSERT_TRUE(Local()->hasObjectiveUtility());
    NetworkedObjectPtr body = OperatorOf(Local());
    ASSERT_TRUE(body);
    auto* op = body->GetComponent<OfflineOperator>();
    ASSERT_NE(op, nullptr);
    MatchPlayerPtr other;
    // Any player but the carrier will do; the last one found is kept.
    for (const MatchPlayerPtr& p : mode()->players())
        if (p && p != Local()) other = p;
    ASSERT_TRUE(other);
    const size_t mark = envelopes.size();
    const size_t dropped = SpawnedObjects(OfflineGamemodeBase::defuserObjectID).size();
    // OnSyncValue returns true even for reports that change nothing, so its result says nothing
    // about a drop. The flags and the envelope count below do.
    EXPECT_TRUE(body->OnSyncValue(other, "hasObjective", NetworkedValue(false)));
    EXPECT_TRUE(body->OnSyncValue(Local(), "hasObjective", NetworkedValue(true)));
    EXPECT_TRUE(op->hasObjective());
    EXPECT_TRUE(Local()->hasObjectiveUtility());
    EXPECT_TRUE(All(RS::DefuserHasBeenDropped, mark).empty());

    EXPECT_TRUE(body->OnSyncValue(Local(), "hasObjective", NetworkedValue(false)));
    EXPECT_FALSE(op->hasObjective());
    EXPECT_FALSE(Local()->hasObjectiveUtility());
    EXPECT_EQ(All(RS::DefuserHasBeenDropped, mark).size(), 1u);
    // Counts all defusers spawned since the start, so a drop must add exactly one to the number
    // read earlier.
    EXPECT_EQ(SpawnedObjects(OfflineGamemodeBase::defuserObjectID).size(), dropped + 1);
    // A second report has nothing left to drop.
    EXPECT_TRUE(body->OnSyncValue(Local(), "hasObjective", NetworkedValue(false)));
    EXPECT_EQ(All(RS::DefuserHasBeenDropped, mark).size(), 1u);
}

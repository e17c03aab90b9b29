// The round-based server core behind the loopback with the real network manager, through a
// small concrete mode (a team wipe ends the round unless the test says otherwise): the stage
// order of every round, sides drawn and swapped, scores and the round in the settings' table,
// joining and team balance, deaths and team wipes, the round-end clean-up and the result data.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "classic_mode_harness.hpp"
#include "offline_server/offline_classic.hpp"
#include "offline_server/offline_modules.hpp"

using namespace offline_test;

namespace {

// The smallest mode the shared round logic can run with. It supplies a map, a match and the answer
// to whether a team wipe ends the round, and it notes each question, so tests can check when the
// core asks and with whom.
class RoundServer : public OfflineClassicGamemode<SecureTheAreaGamemodeSettings, match::SecureTheAreaGamemodeData> {
public:
    // Read at the moment of the wipe, so a test can change it while the round is running.
    bool wipeEndsRound = true;
    // What the last wipe check was asked.
    MatchPlayerPtr askedVictim;
    // Null after a wipe without an offending player, so a test must look at wipeChecks to tell
    // that apart from never having been asked.
    MatchPlayerPtr askedOffender;
    int wipeChecks = 0;

    std::vector<std::string> maps() const override { return {"Arena"}; }
    MatchPtr CreateMatch() override {
        return std::make_shared<Match>(MatchGameModeType::SecureTheArea, MatchType::Featured, GetMap());
    }
    bool CanSkipToRoundEnd(const MatchPlayerPtr& victim, const MatchPlayerPtr& offender) override {
        askedVictim = victim;
        askedOffender = offender;
        ++wipeChecks;
        return wipeEndsRound;
    }
};

class RoundBasedServer : public ClassicModeHarness {
protected:
    void SetUp() override {
        ClassicModeHarness::SetUp();
        // The base set-up has already registered a table. Its token is released before the new
        // registration takes its place.
        serversToken.Release();
        // Starts from the built-in table and swaps a single entry, so every other mode keeps its
        // usual server.
        OfflineModeServers table = BuiltInModeServers();
        // Runs when the match creates its server, not here. The captured fixture is read at that
        // time, so the seed is the one in force when the match starts, and live then refers to the
        // new component.
        table.secureTheArea = [this](engine::GameObject& owner) -> IMatchServer* {
            auto* made = owner.AddComponent<RoundServer>();
            made->seed = seed;
            live = engine::Ref<OfflineGamemodeBase>(made);
            return made;
        };
        serversToken = RegisterOfflineServers(std::move(table));
    }

    // The cast gives null when there is no running mode, for instance once the match is over, so
    // tests use it only while a round is in progress.
    RoundServer* round() const { return dynamic_cast<RoundServer*>(mode()); }

    void Start(const Timing& timing, bool useBots = true) {
        StartClassic(MatchGameModeType::SecureTheArea, timing, 2, "", useBots);
    }
    // A body owned by the player (what the damage components hand in).
    static NetworkedObjectPtr Body(const std::string& owner) {
        // Made by hand and not registered with the server. The death handling needs just the owner
        // in playerID; tests that need the object found again in a removal list must give it an id
        // of its own.
        auto body = std::make_shared<NetworkedObject>(OfflineGamemodeBase::playerControllerID, engine::Vector3{},
                                                      engine::Vector3{}, engine::Vector3{1, 1, 1},
                                                      std::make_shared<NetworkHashtable>());
        body->playerID = owner;
        return body;
    }
    // The server takes the offender's body first and the victim's second, the reverse of this
    // helper's order.
    void Die(const MatchPlayerPtr& victim, const std::string& offenderOwner) {
        mode()->OnPlayerDied(Body(offenderOwner), Body(victim->playerID));
    }
    // The ids of a removal list (DestroyMultipleNetworkedObjects).
    static std::vector<Guid> Removed(const Envelope& e) {
        std::vector<Guid> out;
        // The pointer form of any_cast gives null for a payload of another type, so such a message
        // yields an empty list instead of throwing.
        if (auto* list = std::any_cast<std::vector<RecordPtr>>(&e.data))
            for (const RecordPtr& r : *list)
                if (auto gone = std::dynamic_pointer_cast<NetworkBaseClass>(r)) out.push_back(gone->gameobjectID);
        return out;
    }
    std::vector<MatchPlayerPtr> Team(PlayerTeam team) const {
        std::vector<MatchPlayerPtr> out;
        for (const auto& p : mode()->players())
            if (p->team == team) out.push_back(p);
        return out;
    }
    // Reads the score from the synchronised settings and not from the server's own table, so it
    // checks what clients are told. Any team other than Resistance reads LastOrder's.
    int32_t ScoreOf(PlayerTeam team) const {
        return Property(team == PlayerTeam::Resistance ? "Resistance" : "LastOrder");
    }
    // The state changes seen while stepping coarse frames, until the state (or the seconds are up).
    std::vector<MatchState> StatesUntil(MatchState last, double seconds) {
        std::vector<MatchState> seen;
        // The state is looked at before each step, so the one in force at the call is the first
        // entry and no frame is stepped after the last one is reached. Repeats in a row are
        // merged, and the loop ends early if the mode disappears.
        for (int i = 0; i < static_cast<int>(seconds / kFrame) && mode(); ++i) {
            const MatchState s = mode()->matchState();
            if (seen.empty() || seen.back() != s) seen.push_back(s);
            if (s == last) break;
            Frames(1, kFrame);
        }
        return seen;
    }
    // To the game stage of the first round with everyone on the map.
    void ToFirstGame(bool useBots = true, int game = 30) {
        Timing t;
        t.game = game;
        t.maxRounds = 3;
        Start(t, useBots);
        ASSERT_TRUE(RunTo(MatchState::GamePhase, 30));
    }
};

using MS = MatchState;

TEST_F(RoundBasedServer, EveryRoundRunsReadyCinematicsPreparationGameRoundEndAndTheSidesSwapAtEachEnd) {
    Timing t;
    t.select = 1;
    t.cinematics = 1;
    t.preparation = 1;
    t.game = 2;
    t.roundEnd = 1;
    t.maxRounds = 2;
    Start(t);
    // One human and five bots: three against three on opposite sides.
    ASSERT_TRUE(RunTo(MS::WaitingForPlayersToBeReadyInMatchPhase, 10));
    ASSERT_EQ(mode()->players().size(), 6u);
    const auto resistance = Team(PlayerTeam::Resistance);
    const auto lastOrder = Team(PlayerTeam::LastOrder);
    ASSERT_EQ(resistance.size(), 3u);
    ASSERT_EQ(lastOrder.size(), 3u);
    // The starting sides are drawn, so the test takes whichever side Resistance got and checks
    // everything later against it.
    const PlayerSide firstResistanceSide = resistance.front()->side;
    ASSERT_NE(firstResistanceSide, PlayerSide::None);
    for (const auto& p : resistance) EXPECT_EQ(p->side, firstResistanceSide);
    for (const auto& p : lastOrder) EXPECT_NE(p->side, firstResistanceSide);
    EXPECT_EQ(Property("Round"), 1);

    // Holds the side of round one, then gains one entry per round end. Its last entry is therefore
    // the side played in the running round until the new one is pushed, and three rounds leave
    // four entries.
    std::vector<PlayerSide> resistanceSides = {firstResistanceSide};
    std::vector<int32_t> roundAfter;
    std::vector<int32_t> scoresAfter;
    for (int r = 0; r < 3; ++r) {
        // Marks where this round's messages begin, so the side changes counted below are those of
        // one round end.
        const size_t from = envelopes.size();
        // When the round-end state is first seen, the score, the side swap and the round number
        // are already written. All checks below rely on that.
        const std::vector<MS> seen = StatesUntil(MS::RoundEndedPhase, 60);
        const std::vector<MS> expected = {MS::WaitingForPlayersToBeReadyInMatchPhase, MS::MatchCinematicsPhase,
                                          MS::PreparationPhase, MS::GamePhase, MS::RoundEndedPhase};
        EXPECT_EQ(seen, expected) << "round " << r + 1;
        // Time ran out: the defenders of the round won it.
        const PlayerTeam defenders = resistanceSides.back() == PlayerSide::Defender ? PlayerTeam::Resistance
                                                                                     : PlayerTeam::LastOrder;
        const int32_t before = ScoreOf(defenders);
        EXPECT_GE(before, 1) << "round " << r + 1;
        // One side change per player, every player to his team's new side.
        const std::vector<Envelope> changes = All(RS::PlayerChangedTeam, from);
        ASSERT_EQ(changes.size(), 6u) << "round " << r + 1;
        for (const Envelope& e : changes) {
            auto update = RecordOf<PlayerTeamUpdate>(e);
            ASSERT_TRUE(update);
            // Turns every update into the side Resistance now plays. If Resistance defended, a
            // LastOrder player told to defend means that Resistance attacks, which differs from
            // the stored side as it should.
            const PlayerSide resistanceNow = update->playerTeam == PlayerTeam::Resistance ? update->playerSide
                                             : update->playerSide == PlayerSide::Attacker ? PlayerSide::Defender
                                                                                          : PlayerSide::Attacker;
            EXPECT_NE(resistanceNow, resistanceSides.back());
        }
        // The vector shares its players with the server, so this reads the side after the swap.
        resistanceSides.push_back(resistance.front()->side);
        roundAfter.push_back(Property("Round"));
        // The sum rises by exactly one per round, whichever team drew which side.
        scoresAfter.push_back(ScoreOf(PlayerTeam::Resistance) + ScoreOf(PlayerTeam::LastOrder));
        // Leaves the round-end stage so that the next pass starts in the ready stage. After the
        // last round there may be no mode left, and the loop ends.
        if (!RunPast(MS::RoundEndedPhase, 10) || !mode()) break;
    }
    // Time goes to the defenders: 1-0, 1-1, 2-1; the match ends after the third round end,
    // and "Round" did not rise at it.
    EXPECT_EQ(scoresAfter, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(roundAfter, (std::vector<int32_t>{2, 3, 3}));
    ASSERT_EQ(resistanceSides.size(), 4u);
    EXPECT_NE(resistanceSides[1], resistanceSides[0]);
    EXPECT_NE(resistanceSides[2], resistanceSides[1]);
    EXPECT_NE(resistanceSides[3], resistanceSides[2]);
    Run(2);
    ASSERT_EQ(Count(RS::MatchResult), 1);
    auto result = RecordOf<MatchResult>(envelopes[First(RS::MatchResult)]);
    ASSERT_TRUE(result);
    // Starting values that no real result has, so a missing key cannot pass for a score or a team.
    int32_t resistanceScore = -1, lastOrderScore = -1;
    uint16_t winner = 99;
    EXPECT_TRUE(result->customData.TryGetValue("resistanceScore", resistanceScore));
    EXPECT_TRUE(result->customData.TryGetValue("lastOrderScore", lastOrderScore));
    EXPECT_TRUE(result->customData.TryGetValue("winner", winner));
    // Three rounds with one point each. Which team has two of them depends on the sides drawn, so
    // the winner is worked out from the scores.
    EXPECT_EQ(resistanceScore + lastOrderScore, 3);
    EXPECT_EQ(winner, static_cast<uint16_t>(resistanceScore > lastOrderScore ? PlayerTeam::Resistance
                                                                            : PlayerTeam::LastOrder));
}

TEST_F(RoundBasedServer, AWipeScoresOnceForTheOffendersTeamAndALaterDeathChangesNothing) {
    ToFirstGame();
    const auto victims = Team(PlayerTeam::LastOrder);
    const MatchPlayerPtr killer = Team(PlayerTeam::Resistance).front();
    Die(victims[0], killer->playerID);
    Die(victims[1], killer->playerID);
    // Two of three are dead and one is alive, so there is no wipe yet: no score and no change of
    // stage.
    EXPECT_EQ(mode()->matchState(), MS::GamePhase);
    EXPECT_EQ(ScoreOf(PlayerTeam::Resistance), 0);
    Die(victims[2], killer->playerID);
    EXPECT_EQ(mode()->matchState(), MS::RoundEndedPhase);
    EXPECT_EQ(ScoreOf(PlayerTeam::Resistance), 1);
    EXPECT_EQ(ScoreOf(PlayerTeam::LastOrder), 0);
    EXPECT_EQ(killer->kills(), 3);
    // The check is asked with the last death, the one that completed the wipe.
    EXPECT_EQ(round()->askedVictim, victims[2]);
    EXPECT_EQ(round()->askedOffender, killer);
    // Not scored again at the round end's own step, nor by a death during it.
    Die(killer, victims[0]->playerID);
    EXPECT_EQ(ScoreOf(PlayerTeam::Resistance), 1);
    EXPECT_EQ(ScoreOf(PlayerTeam::LastOrder), 0);
    // Up from 1 by the single round end; the death afterwards does not raise it again.
    EXPECT_EQ(Property("Round"), 2);
}

// Who kills the last of LastOrder: himself, a teammate, an object no player owns.
class LastOfATeam : public RoundBasedServer, public testing::WithParamInterface<std::string> {};

// The first two die by an opponent, so the last death alone decides the case. In all three the
// point goes to the opposing team, although nobody on it made the final kill.
TEST_P(LastOfATeam, DyingWithoutAnOpponentsHandGivesTheRoundAway) {
    ToFirstGame();
    const auto team = Team(PlayerTeam::LastOrder);
    const MatchPlayerPtr opponent = Team(PlayerTeam::Resistance).front();
    Die(team[0], opponent->playerID);
    Die(team[1], opponent->playerID);
    const MatchPlayerPtr last = team[2];
    // The last value matches no player's id, so the server finds no offender for it. The other two
    // name real players of the victim's own team.
    const std::string offender = GetParam() == "himself"    ? last->playerID
                                 : GetParam() == "teammate" ? team[0]->playerID
                                                            : std::string("nobody");
    const size_t from = envelopes.size();
    Die(last, offender);
    EXPECT_EQ(mode()->matchState(), MS::RoundEndedPhase);
    EXPECT_EQ(ScoreOf(PlayerTeam::Resistance), 1);
    EXPECT_EQ(ScoreOf(PlayerTeam::LastOrder), 0);
    EXPECT_EQ(last->deaths(), 1);
    EXPECT_EQ(last->kills(), 0);
    EXPECT_EQ(team[0]->kills(), 0);
    // Only the two earlier kills. Winning the round this way does not credit the opponent with a
    // third.
    EXPECT_EQ(opponent->kills(), 2);
    if (GetParam() == "nobody") {
        // No one's kill: the wipe check hears of no offender, and only the victim's
        // properties are synchronised.
        EXPECT_EQ(round()->askedOffender, nullptr);
        EXPECT_EQ(All(RS::PlayerCustomPropertiesChanged, from).size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Offenders, LastOfATeam, testing::Values("himself", "teammate", "nobody"));

TEST_F(RoundBasedServer, APlayerKilledDuringTheRoundEndPlaysTheNextRound) {
    ToFirstGame(true, 2);
    ASSERT_TRUE(RunTo(MS::RoundEndedPhase, 5));
    const MatchPlayerPtr victim = Team(PlayerTeam::LastOrder).front();
    // The round end has already put the spectators back, so a death now marks the victim again.
    // Leaving the stage must clear that too, or he would watch the next round.
    Die(victim, Team(PlayerTeam::Resistance).front()->playerID);
    ASSERT_TRUE(victim->offlinePlayerData->isSpectating);
    ASSERT_TRUE(RunPast(MS::RoundEndedPhase, 5));
    EXPECT_FALSE(victim->offlinePlayerData->isSpectating);
    EXPECT_FALSE(victim->offlinePlayerData->isDead);
}

TEST_F(RoundBasedServer, AFriendlyKillCountsTheDeathButNoKill) {
    ToFirstGame();
    const auto team = Team(PlayerTeam::Resistance);
    Die(team[1], team[0]->playerID);
    EXPECT_EQ(team[1]->deaths(), 1);
    EXPECT_TRUE(team[1]->offlinePlayerData->isSpectating);
    EXPECT_EQ(team[0]->kills(), 0);
    EXPECT_EQ(mode()->matchState(), MS::GamePhase);
}

TEST_F(RoundBasedServer, AWipeTheModeDoesNotAcceptLeavesTheRoundRunning) {
    ToFirstGame();
    round()->wipeEndsRound = false;
    const MatchPlayerPtr killer = Team(PlayerTeam::Resistance).front();
    // The first two deaths leave someone alive and ask nothing. The third completes the wipe,
    // which gives the single check counted below; the refusal then keeps both the stage and the
    // score.
    for (const auto& p : Team(PlayerTeam::LastOrder)) Die(p, killer->playerID);
    EXPECT_EQ(mode()->matchState(), MS::GamePhase);
    EXPECT_EQ(ScoreOf(PlayerTeam::Resistance), 0);
    EXPECT_EQ(round()->wipeChecks, 1);
}

TEST_F(RoundBasedServer, ADeathOfAnObjectNoPlayerOwnsIsLoggedAndIgnored) {
    ToFirstGame();
    const size_t from = envelopes.size();
    mode()->OnPlayerDied(Body("me"), Body("ghost"));
    // Missing bodies end the same way as an unknown owner: no properties are sent and the round
    // goes on.
    mode()->OnPlayerDied(nullptr, nullptr);
    EXPECT_TRUE(All(RS::PlayerCustomPropertiesChanged, from).empty());
    EXPECT_EQ(mode()->matchState(), MS::GamePhase);
}

TEST_F(RoundBasedServer, TheRoundEndClearsTheRoundAndLeavingItCleansUpThePlayers) {
    ToFirstGame(true, 2);
    auto* server = round();
    const MatchPlayerPtr carrier = Local();
    // This mark survives the round end itself and goes when the stage is left, unlike the
    // spectating flag set further down.
    carrier->customProperties->UpdateKeyValue("hasObjectiveUtility", true);
    NetworkedObjectPtr owned = Body(carrier->playerID);
    // Removal lists carry ids, so the object needs one of its own to be recognised in the message
    // later.
    owned->gameobjectID = server->NewGuid();
    // Appended after whatever the player already owns. Being last is what puts it first in the
    // removal list, which is walked backwards.
    carrier->offlinePlayerData->attachedObjects.push_back(owned);
    NetworkedObjectPtr serverObject = Body("match");
    serverObject->gameobjectID = server->NewGuid();
    server->serverNetworkedObjects.push_back(serverObject);
    carrier->offlinePlayerData->isSpectating = true;
    server->SetClaimedOperators({"opA"});
    server->objectiveDetectedStates[serverObject] = true;
    server->SetIsMainObjectiveDetected(true);

    // Counted before the round ends, since the list is empty afterwards. It includes the objects
    // the round made itself besides the one added here.
    const size_t serverCount = server->serverNetworkedObjects.size();
    const size_t from = envelopes.size();
    ASSERT_TRUE(RunTo(MS::RoundEndedPhase, 5));
    EXPECT_TRUE(server->serverNetworkedObjects.empty());
    EXPECT_TRUE(server->claimedOperators().empty());
    EXPECT_TRUE(server->objectiveDetectedStates.empty());
    EXPECT_FALSE(server->isMainObjectiveDetected());
    EXPECT_TRUE(server->chosenSpawnpoints.empty());
    EXPECT_FALSE(carrier->offlinePlayerData->isSpectating);
    const std::vector<Envelope> gone = All(RS::DestroyMultipleNetworkedObjects, from);
    // All the server's objects go in one message. Those owned by players are not part of it and
    // wait until the stage is left.
    ASSERT_EQ(gone.size(), 1u);
    const std::vector<Guid> serverGone = Removed(gone[0]);
    EXPECT_EQ(serverGone.size(), serverCount);
    EXPECT_NE(std::find(serverGone.begin(), serverGone.end(), serverObject->gameobjectID), serverGone.end());
    // Leaving: the carrier's mark goes (one synchronisation), his objects go in one message,
    // then the map objects and the spawn-point objects.
    const size_t leaving = envelopes.size();
    ASSERT_TRUE(RunPast(MS::RoundEndedPhase, 5));
    EXPECT_EQ(mode()->matchState(), MS::WaitingForPlayersToBeReadyInMatchPhase);
    EXPECT_FALSE(carrier->customProperties->HasKey("hasObjectiveUtility"));
    EXPECT_TRUE(carrier->offlinePlayerData->attachedObjects.empty());
    std::vector<uint16_t> tags;
    // The match stream runs alongside the clean-up at its own pace, so it is left out before the
    // order is compared.
    for (size_t i = leaving; i < envelopes.size(); ++i)
        if (envelopes[i].tag != static_cast<uint16_t>(RS::SendMatchStream)) tags.push_back(envelopes[i].tag);
    const std::vector<uint16_t> expected = {static_cast<uint16_t>(RS::PlayerCustomPropertiesChanged),
                                            static_cast<uint16_t>(RS::DestroyMultipleNetworkedObjects),
                                            static_cast<uint16_t>(RS::SpawnMultipleNetworkedObjects),
                                            static_cast<uint16_t>(RS::SpawnMultipleNetworkedObjects)};
    ASSERT_GE(tags.size(), expected.size());
    // Only the first four are compared, because further messages of the new round may follow. The
    // size check above keeps the range inside the vector.
    EXPECT_EQ(std::vector<uint16_t>(tags.begin(), tags.begin() + 4), expected);
    const std::vector<Envelope> removed = All(RS::DestroyMultipleNetworkedObjects, leaving);
    ASSERT_FALSE(removed.empty());
    // The local player's list comes first, walked from its last object.
    const std::vector<Guid> playersGone = Removed(removed[0]);
    ASSERT_FALSE(playersGone.empty());
    EXPECT_EQ(playersGone.front(), owned->gameobjectID);
}

TEST_F(RoundBasedServer, SetUpWritesScoresAndRoundLetsOnlyDefendersFortifyAndAllowsKnockOuts) {
    ToFirstGame(false);
    EXPECT_EQ(Property("Resistance"), 0);
    EXPECT_EQ(Property("LastOrder"), 0);
    EXPECT_EQ(Property("Round"), 1);
    EXPECT_TRUE(round()->claimedOperators().empty());
    auto fortifications = mode()->GetModule<FortificationModule>();
    ASSERT_TRUE(fortifications && fortifications->allowFortifyingForPlayer);
    // These two never join the match. The rule looks at the side of the player it is given, so
    // bare players are enough to test it.
    MatchPlayer defender("d", "D", false);
    defender.side = PlayerSide::Defender;
    MatchPlayer attacker("a", "A", false);
    attacker.side = PlayerSide::Attacker;
    EXPECT_TRUE(fortifications->allowFortifyingForPlayer(defender));
    EXPECT_FALSE(fortifications->allowFortifyingForPlayer(attacker));
    const auto& custom = round()->gamemodeData()->customGamemodeData();
    ASSERT_TRUE(custom.count("AllowKnockedOut"));
    // The any_cast throws if the entry is not a plain bool, so the stored type is checked as well
    // as the value.
    EXPECT_TRUE(std::any_cast<bool>(custom.at("AllowKnockedOut")));
}

TEST_F(RoundBasedServer, APickWithoutASpawnAreaGetsOneOfThePlayersSide) {
    ToFirstGame();
    auto selection = mode()->GetModule<SelectionModule>();
    ASSERT_TRUE(selection);
    const MatchPlayerPtr me = Local();
    auto pick = std::make_shared<SelectionResult>();
    pick->selectedOperator = "opA";
    pick->selectedWeapons->push_back("rifle");
    // Here -1 stands for no area chosen. Operator and weapon are filled in so that the area is the
    // only thing the validation has to add.
    pick->spawnPointID = -1;
    bool changed = false;
    pick = selection->ValidateLoadoutSelection(me, pick, changed);
    ASSERT_TRUE(pick);
    EXPECT_NE(pick->spawnPointID, -1);
    // An area already chosen stays as it is.
    const int32_t chosen = pick->spawnPointID;
    pick = selection->ValidateLoadoutSelection(me, pick, changed);
    EXPECT_EQ(pick->spawnPointID, chosen);
}

TEST_F(RoundBasedServer, JoiningBalancesTeamsKeepsAPartyTogetherAndKeepsARoomPlayersSide) {
    ToFirstGame(false);
    auto* server = round();
    // A newcomer starts without a team; the party id defaults to empty, which puts him in no
    // party.
    auto newcomer = [](const std::string& id, const std::string& party = "") {
        auto p = std::make_shared<MatchPlayer>(id, id, false);
        p->offlinePlayerData->partyId = party;
        return p;
    };
    // The local player joined first: Resistance. A tie goes to Resistance, fewer to LastOrder.
    ASSERT_EQ(Local()->team, PlayerTeam::Resistance);
    auto second = newcomer("second");
    // Only the newcomer is passed, yet the players already present still count in the balance
    // below. He has to be known to the server before the join is handled.
    server->SetPlayers({second});
    server->OnPlayerJoined(second);
    EXPECT_EQ(second->team, PlayerTeam::LastOrder);
    // The side is not drawn again for a late joiner. He takes the one his team is playing at the
    // moment.
    EXPECT_EQ(second->side, server->associatedTeamToSide.at(PlayerTeam::LastOrder));
    // A party member joins his friend's team while it has room (below maxPlayers / 2).
    Local()->offlinePlayerData->partyId = "p1";
    auto friendOfMe = newcomer("friend", "p1");
    server->SetPlayers({friendOfMe});
    server->OnPlayerJoined(friendOfMe);
    EXPECT_EQ(friendOfMe->team, PlayerTeam::Resistance);
    // A room player keeps his side and takes the team playing it.
    mode()->match->matchType = MatchType::PlayerCreated;
    auto roomPlayer = newcomer("room");
    roomPlayer->side = PlayerSide::Defender;
    server->SetPlayers({roomPlayer});
    server->OnPlayerJoined(roomPlayer);
    EXPECT_EQ(roomPlayer->side, PlayerSide::Defender);
    EXPECT_EQ(roomPlayer->team, server->GetTeamFromSide(PlayerSide::Defender));
}

TEST_F(RoundBasedServer, TeamLookupsAndTheWinningTeam) {
    ToFirstGame(false);
    auto* server = round();
    EXPECT_EQ(server->GetTeamFromSide(PlayerSide::None), PlayerTeam::None);
    EXPECT_NE(server->GetTeamFromSide(PlayerSide::Attacker), server->GetTeamFromSide(PlayerSide::Defender));
    // At 0-0 neither team leads, so the answer is None and not the first team in the table.
    EXPECT_EQ(server->GetWinningTeam(), PlayerTeam::None);
    server->UpdateScore(PlayerTeam::LastOrder);
    EXPECT_EQ(server->GetWinningTeam(), PlayerTeam::LastOrder);
    EXPECT_EQ(Property("LastOrder"), 1);
    // No team: nothing is scored.
    server->UpdateScore(PlayerTeam::None);
    // Scoring for None must not add an entry either: the table keeps its two teams, and a third
    // key would take part in the search for the winner.
    EXPECT_EQ(server->score.size(), 2u);
    server->UpdateScore(PlayerTeam::Resistance);
    server->UpdateScore(PlayerTeam::Resistance);
    // Two points against the one LastOrder got above, so the lead changes hands.
    EXPECT_EQ(server->GetWinningTeam(), PlayerTeam::Resistance);
    EXPECT_EQ(server->GetPlayersFromSide(Local()->side).front(), Local());
}

}  // namespace

// The free-for-all and training servers behind the loopback with the real network manager:
// the stage lists, the map objects and ammunition boxes, the bots' delayed spawn, the loadout
// extras, deaths, respawns, the kill limit, the winner; and the server table.

#include <gtest/gtest.h>

#include <algorithm>

#include "mode_server_harness.hpp"

using namespace offline_test;

namespace {

// Runs both modes over one map in a single fixture. A test puts the map, starts a mode, reports
// the player ready and loaded, and then reads what the server sent from the harness's envelope
// list. Many tests note envelopes.size() before an action and pass it on as "from", so that
// earlier traffic does not count.
class FreeForAllServer : public ModeServerHarness {
protected:
    // The map "Arena" of both modes: that many spawn points, bots as told.
    void PutArena(bool useBots, int points = 3, int maxPlayers = 10) {
        // The map is stored twice under one name, once per mode folder, so the mode given to
        // StartMode decides which copy is played. The settings are the same in both; the Practice
        // data differs by the extra "amountOfDummies" entry.
        PutMap("Arena", std::string(kDestructibles), Settings(useBots, maxPlayers), ModeData(points), "FreeForAll");
        PutMap("Arena", std::string(kDestructibles), Settings(useBots, maxPlayers), ModeData(points, "\"amountOfDummies\": 0"),
               "Practice");
    }
    // Ready and loaded at once; then to the game phase.
    void PlayFreeForAll(bool useBots, int points = 3) {
        // Both reports go in before the first frame is run, so the lobby has nothing to wait for.
        // The 4 s allowance covers the full 2 s load time plus the polls around it. A failed
        // ASSERT leaves this helper but not the calling test.
        PutArena(useBots, points);
        StartMode(MatchGameModeType::FreeForAll);
        Local()->IsReadyForMatch(true);
        Request(GameServerClientRequestTags::LoadedIntoScene);
        ASSERT_TRUE(RunUntilState(MatchState::GamePhase, 4));
    }
    // The index "from" points into the envelope list, not into the results. The returned records
    // keep the order in which they were sent, which the tests use to match boxes with spawn
    // points.
    std::vector<NetworkedObjectPtr> Spawned(const std::string& objectID, size_t from = 0) const {
        std::vector<NetworkedObjectPtr> out;
        for (const Envelope& e : All(RS::SpawnedNetworkedObject, from))
            if (auto o = RecordOf<NetworkedObject>(e); o && o->objectID == objectID) out.push_back(o);
        return out;
    }
    // The operator's object dies by the offender's, as the authority components report it.
    void Kill(const MatchPlayerPtr& offender, const MatchPlayerPtr& victim) {
        // The victim is looked up first, because a death without an operator object would test
        // nothing. The report itself leaves the object in the victim's attachedObjects; a test
        // that needs it gone has to erase it.
        NetworkedObjectPtr victimObject = OperatorOf(victim);
        ASSERT_TRUE(victimObject);
        mode()->OnPlayerDied(OperatorOf(offender), victimObject);
    }
    // The order matters, since the tests compare whole lists. The drone comes last, giving five
    // names without it and six with it.
    static std::vector<std::string> Extras(bool drone) {
        std::vector<std::string> out = {"hatchBarricadeWep", "windowBarricadeWeapon", "doorBarricadeWeapon",
                                        "wallBarricadeWep", "grappleGun"};
        if (drone) out.push_back("droneUtility");
        return out;
    }
    static std::vector<std::string> Tail(const SelectionResult& s, size_t n) {
        const auto& w = *s.selectedWeapons;
        // The smaller of n and the list's size keeps the start iterator inside the list. With n =
        // 6 and four weapons, all four are returned and the comparison fails with a readable
        // difference.
        return std::vector<std::string>(w.end() - static_cast<long>(std::min(n, w.size())), w.end());
    }
};

TEST_F(FreeForAllServer, StatesRunFromTheLobbyThroughTheFullLoadTimeToTheEndAndTheResult) {
    PutArena(false);
    StartMode(MatchGameModeType::FreeForAll);
    EXPECT_EQ(mode()->match->gamemode, MatchGameModeType::FreeForAll);
    EXPECT_EQ(mode()->match->matchType, MatchType::Featured);
    // Nobody ready: the lobby stage holds.
    RunSeconds(1.5);
    EXPECT_EQ(mode()->matchState(), MatchState::WaitingForMorePlayersInLobbyPhase);
    Local()->IsReadyForMatch(true);
    Request(GameServerClientRequestTags::LoadedIntoScene);
    ASSERT_TRUE(RunUntilState(MatchState::WaitingForPlayersToLoadIntoTheScenePhase, 1));
    // The clock is read once the load state has been seen. The tolerance of 0.55 s below leaves
    // room for the half-second step at which the stages are polled.
    const double loadStart = engine::Time::realtimeSinceStartup();
    // Everybody has loaded, yet the whole load time (2 s) passes.
    ASSERT_TRUE(RunUntilState(MatchState::GamePhase, 4));
    EXPECT_NEAR(engine::Time::realtimeSinceStartup() - loadStart, 2.0, 0.55);
    // The game lasts its 6 s; the result closes the loopback.
    RunSeconds(5.4);
    EXPECT_EQ(Count(RS::MatchResult), 0);
    RunSeconds(1.2);
    // No bots with useBots false; the result follows the first stream of the ended state.
    EXPECT_EQ(Count(RS::NewPlayerJoined), 0);
    ASSERT_EQ(Count(RS::MatchResult), 1);
    // Without two envelopes, size() - 2 below would wrap round to a huge index.
    ASSERT_GE(envelopes.size(), 2u);
    EXPECT_EQ(envelopes.back().tag, static_cast<uint16_t>(RS::MatchResult));
    const Envelope& before = envelopes[envelopes.size() - 2];
    ASSERT_EQ(before.tag, static_cast<uint16_t>(RS::SendMatchStream));
    EXPECT_EQ(StreamHead(before).state, MatchState::MatchEndedPhase);
    int endedStreams = 0;
    // The comparison adds 1 or 0, so the sum is the number of streams that carry the ended state.
    for (const Envelope& e : All(RS::SendMatchStream)) endedStreams += StreamHead(e).state == MatchState::MatchEndedPhase;
    EXPECT_EQ(endedStreams, 1);
}

TEST_F(FreeForAllServer, LeavingTheLoadStateSendsTheMapObjectsThenOneAmmunitionBoxPerSpawnPointUpToTwo) {
    // Three points show the upper bound, min(2, 3) = 2 boxes, and one point shows the lower case,
    // min(2, 1) = 1.
    for (int points : {3, 1}) {
        SCOPED_TRACE(points);
        PlayFreeForAll(false, points);
        const int objects = First(RS::SpawnMultipleNetworkedObjects);
        ASSERT_GE(objects, 0);
        // The search starts at the map object list, so a box sent before that list would be
        // missing here and the size check would fail.
        const std::vector<NetworkedObjectPtr> boxes = Spawned("ammobox", static_cast<size_t>(objects));
        ASSERT_EQ(boxes.size(), std::min<size_t>(2, static_cast<size_t>(points)));
        for (size_t i = 0; i < boxes.size(); ++i) {
            // The boxes take the spawn points in order: the first lies at x = 10, the second at x
            // = 20.
            EXPECT_FLOAT_EQ(boxes[i]->position.x, 10.0f * static_cast<float>(i + 1));
            EXPECT_FLOAT_EQ(boxes[i]->rotation.y, 0.0f);
            // A box carries the match's ID where an operator carries its player's ID. This keeps
            // boxes out of searches by player.
            EXPECT_EQ(boxes[i]->playerID, mode()->match->matchID);
        }
        // The first server is closed and given two frames to go before the next round starts
        // another one on the same fixture.
        loopback()->Disconnect();
        Frames(2);
    }
}

TEST_F(FreeForAllServer, BotsJoinOnEnteringPlayAndGetALoadoutThenAnOperatorASecondLater) {
    PlayFreeForAll(true);
    RunSeconds(0.1);
    EXPECT_EQ(Count(RS::NewPlayerJoined), 5);
    // A tenth of a second after play begins the bots are in the match but have no operator yet,
    // which separates joining from spawning.
    EXPECT_TRUE(Spawned("1998").empty());
    // 0.1 + 1.1 = 1.2 s takes the clock past the one-second spawn delay.
    RunSeconds(1.1);
    for (const MatchPlayerPtr& bot : Bots()) {
        SCOPED_TRACE(bot->playerID);
        EXPECT_EQ(bot->kills(), 0);
        EXPECT_EQ(bot->ping(), 25);
        EXPECT_EQ(bot->side, PlayerSide::None);
        // A value of -1 means "not found". The tests for < 0 below keep the first loadout and the
        // first object of this bot, so later ones cannot hide a wrong order.
        int loadout = -1, spawned = -1;
        double joined = -1;
        for (size_t i = 0; i < envelopes.size(); ++i) {
            if (envelopes[i].tag == static_cast<uint16_t>(RS::NewPlayerJoined))
                if (auto p = RecordOf<MatchPlayer>(envelopes[i]); p && p->playerID == bot->playerID) joined = envelopes[i].time;
            if (envelopes[i].tag == static_cast<uint16_t>(RS::PlayerSelectedLoadout) && loadout < 0)
                if (auto s = RecordOf<SelectionResult>(envelopes[i]); s && s->selectionOfPlayerID == bot->playerID)
                    loadout = static_cast<int>(i);
            if (envelopes[i].tag == static_cast<uint16_t>(RS::SpawnedNetworkedObject) && spawned < 0)
                if (auto o = RecordOf<NetworkedObject>(envelopes[i]); o && o->playerID == bot->playerID)
                    spawned = static_cast<int>(i);
        }
        ASSERT_GE(loadout, 0);
        ASSERT_GT(spawned, loadout);
        ASSERT_GE(joined, 0);
        // The delay is taken from the envelopes' own times, not from the length of the run. The
        // tolerance is one and a half frames at 60 frames a second, or 0.025 s.
        EXPECT_NEAR(envelopes[static_cast<size_t>(spawned)].time - joined, 1.0, 1.5 / 60.0);
        auto selection = RecordOf<SelectionResult>(envelopes[static_cast<size_t>(loadout)]);
        // The test does not choose the bot's operator, so the expected extras follow from the
        // selection that was sent: five for OP10, six with the drone otherwise.
        const bool drone = selection->selectedOperator != "OP10";
        EXPECT_EQ(Tail(*selection, drone ? 6 : 5), Extras(drone));
    }
}

TEST_F(FreeForAllServer, AHumansLoadoutSpawnsTheOperatorBeforeTheLoadoutIsSentWithTheExtras) {
    struct Case {
        const char* op;
        bool drone;
    };
    PlayFreeForAll(false);
    for (const Case& c : {Case{"OP10", false}, Case{"opA", true}}) {
        SCOPED_TRACE(c.op);
        // The first case's operator is taken away here. If it still counted as alive, the second
        // loadout would spawn nothing, as the last part of this test shows.
        scene.Clear();
        Local()->offlinePlayerData->attachedObjects.clear();
        // The answers are read straight after SendLoadout, without running frames in the test, so
        // position "from" holds the first envelope that the request caused.
        const size_t from = envelopes.size();
        SendLoadout(c.op);
        // The operator (1), what its view publishes, then the loadout (29).
        const std::vector<Envelope> spawned = All(RS::SpawnedNetworkedObject, from);
        ASSERT_EQ(spawned.size(), 1u);
        EXPECT_EQ(envelopes[from].tag, static_cast<uint16_t>(RS::SpawnedNetworkedObject));
        ASSERT_EQ(envelopes.back().tag, static_cast<uint16_t>(RS::PlayerSelectedLoadout));
        EXPECT_EQ(All(RS::PlayerSelectedLoadout, from).size(), 1u);
        auto object = RecordOf<NetworkedObject>(envelopes[from]);
        ASSERT_TRUE(object && object->instantiationData);
        EXPECT_EQ(object->objectID, "1998");
        EXPECT_EQ(object->playerID, "me");
        bool protectedSpawn = false;
        // The flag starts as false, so both a missing key and a stored false fail the check.
        EXPECT_TRUE(object->instantiationData->TryGetValue("inSpawnProtection", protectedSpawn) && protectedSpawn);
        auto selection = RecordOf<SelectionResult>(envelopes.back());
        ASSERT_TRUE(selection);
        // The expected list is the chosen rifle followed by the extras: six entries for OP10 and
        // seven for opA. Comparing the whole list also shows that the extras come after the
        // player's own weapon.
        EXPECT_EQ(*selection->selectedWeapons, [&] {
            std::vector<std::string> w = {"rifle"};
            for (auto& x : Extras(c.drone)) w.push_back(x);
            return w;
        }());
    }
    // A further loadout while the operator lives spawns nothing.
    const size_t from = envelopes.size();
    SendLoadout("opA");
    EXPECT_TRUE(Spawned("1998", from).empty());
    // Two loadouts from the loop and this one make three, so the request is still answered
    // although no operator is spawned.
    EXPECT_EQ(Count(RS::PlayerSelectedLoadout), 3);
}

TEST_F(FreeForAllServer, AKillCountsForTheOffenderADeathForTheVictimAndBothAreSynchronised) {
    PlayFreeForAll(true);
    // The wait lets the bots get their operators; without one, Kill would stop at its lookup.
    RunSeconds(1.2);
    SendLoadout("opA");
    const MatchPlayerPtr bot = Bots().at(0);
    const size_t from = envelopes.size();
    Kill(Local(), bot);
    EXPECT_EQ(Local()->kills(), 1);
    EXPECT_EQ(Local()->deaths(), 0);
    EXPECT_EQ(bot->deaths(), 1);
    EXPECT_EQ(bot->kills(), 0);
    EXPECT_TRUE(bot->offlinePlayerData->isDead);
    EXPECT_TRUE(bot->offlinePlayerData->isSpectating);
    const std::vector<Envelope> synced = All(RS::PlayerCustomPropertiesChanged, from);
    // One change belongs to the offender's kill and one to the victim's death.
    ASSERT_EQ(synced.size(), 2u);
    // The bot's operator comes back 3 s later, without PlayerRespawned (a bot).
    RunSeconds(2.9);
    EXPECT_TRUE(Spawned("1998", from).empty());
    RunSeconds(0.2);
    ASSERT_EQ(Spawned("1998", from).size(), 1u);
    EXPECT_EQ(Spawned("1998", from)[0]->playerID, bot->playerID);
    EXPECT_FALSE(bot->offlinePlayerData->isDead);
    EXPECT_TRUE(All(RS::PlayerRespawned, from).empty());
}

TEST_F(FreeForAllServer, AHumanRespawnsAfterThreeSecondsWithPlayerRespawned) {
    PlayFreeForAll(true);
    RunSeconds(1.2);
    SendLoadout("opA");
    const size_t from = envelopes.size();
    Kill(Bots().at(0), Local());
    const double died = engine::Time::realtimeSinceStartup();
    // A loadout chosen while dead spawns nothing before the respawn.
    RunSeconds(1.0);
    SendLoadout("opA");
    EXPECT_TRUE(Spawned("1998", from).empty());
    RunSeconds(2.2);
    const std::vector<Envelope> respawned = All(RS::PlayerRespawned, from);
    ASSERT_EQ(respawned.size(), 1u);
    // The time is measured from the kill, so the loadout sent in between must not restart the
    // three seconds.
    EXPECT_NEAR(respawned[0].time - died, 3.0, 0.05);
    std::vector<NetworkedObjectPtr> mine = Spawned("1998", from);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]->playerID, "me");
    EXPECT_FALSE(Local()->offlinePlayerData->isDead);
}

TEST_F(FreeForAllServer, ARespawnIsDroppedWhenTheDeadMarkWasClearedMeanwhile) {
    PlayFreeForAll(false);
    SendLoadout("opA");
    const size_t from = envelopes.size();
    Kill(Local(), Local());
    // The kill has already started the respawn delay. Clearing the mark by hand means that the
    // delay finds a living player when it ends, and 3.5 s is long enough to see that nothing
    // follows.
    Local()->offlinePlayerData->isDead = false;
    RunSeconds(3.5);
    EXPECT_TRUE(Spawned("1998", from).empty());
    EXPECT_TRUE(All(RS::PlayerRespawned, from).empty());
}

TEST_F(FreeForAllServer, TheKillLimitEndsTheMatchAtOnceAndASuicideAddsNoKill) {
    PlayFreeForAll(true);
    RunSeconds(1.2);
    SendLoadout("opA");
    const std::vector<MatchPlayerPtr> bots = Bots();
    // Two kills leave the player one short of the limit of 3. Had the suicide below counted as a
    // kill, it would have ended the match, so the GamePhase check confirms the score check.
    Kill(Local(), bots.at(0));
    Kill(Local(), bots.at(1));
    EXPECT_EQ(Local()->kills(), 2);
    const size_t beforeSuicide = envelopes.size();
    Kill(Local(), Local());
    EXPECT_EQ(Local()->kills(), 2);
    EXPECT_EQ(Local()->deaths(), 1);
    // The dying operator is not healed.
    EXPECT_TRUE(All(RS::AddHealth, beforeSuicide).empty());
    EXPECT_EQ(mode()->matchState(), MatchState::GamePhase);
    // The third kill (maxKills 3) by an offender whose own operator is down still counts.
    mode()->OnPlayerDied(Local()->offlinePlayerData->attachedObjects.front(), OperatorOf(bots.at(2)));
    EXPECT_EQ(Local()->kills(), 3);
    // The state is read with no frame run after the kill, so the end does not wait for the next
    // half-second poll.
    EXPECT_EQ(mode()->matchState(), MatchState::MatchEndedPhase);
}

TEST_F(FreeForAllServer, AKillBelowTheLimitRestoresTheOffendersOperatorToFullHealth) {
    PlayFreeForAll(true);
    RunSeconds(1.2);
    SendLoadout("opA");
    NetworkedObjectPtr mine = OperatorOf(Local());
    ASSERT_TRUE(mine);
    auto* hitable = match::ViewOf(*mine)->GetComponent<OfflinePlayerHitable>();
    ASSERT_TRUE(hitable);
    // The health is lowered first, or a heal could not be told from doing nothing. The mark is
    // taken afterwards, so the counted AddHealth stems from the kill.
    hitable->health().SetCurrentAmount(40);
    const size_t from = envelopes.size();
    Kill(Local(), Bots().at(0));
    EXPECT_FLOAT_EQ(hitable->health().currentAmount(), hitable->health().maxAmount);
    EXPECT_EQ(All(RS::AddHealth, from).size(), 1u);
}

TEST_F(FreeForAllServer, TheWinnerHasTheMostKillsAndTheFirstInMatchOrderWinsATie) {
    PlayFreeForAll(true);
    // The bots need only to have joined. The kills are set by hand below, so no operators are
    // needed.
    RunSeconds(0.1);
    auto* ffa = dynamic_cast<OfflineFFAGamemode*>(mode());
    ASSERT_TRUE(ffa);
    const std::vector<MatchPlayerPtr> bots = Bots();
    bots.at(1)->SetKills(2);
    bots.at(3)->SetKills(2);
    // Starting at -1 shows that GetWinner writes the score itself, including the 0 it gives for a
    // match without players.
    int32_t score = -1;
    // Bots 1 and 3 both have 2 kills, and the earlier one wins. With 4 kills the later bot
    // overtakes it.
    EXPECT_EQ(ffa->GetWinner(score), bots.at(1));
    EXPECT_EQ(score, 2);
    bots.at(3)->SetKills(4);
    EXPECT_EQ(ffa->GetWinner(score), bots.at(3));
    EXPECT_EQ(score, 4);
    MatchResult result;
    ffa->OnBuildMatchResult(Local(), result);
    std::string winner;
    // Emptying the player list before the result is read shows that the result holds its own
    // winner and score and does not look them up in the match again.
    ffa->match->players.clear();
    result.GetFeaturedScore(winner, score);
    EXPECT_EQ(winner, bots.at(3)->playerID);
    EXPECT_EQ(score, 4);
    EXPECT_EQ(ffa->GetWinner(score), nullptr);
    EXPECT_EQ(score, 0);
}

// ---------------------------------------------------------------- training

TEST_F(FreeForAllServer, TrainingPlaysAfterOneLoadNeverEndsAndItsBotModuleMakesTwoPasses) {
    // Twelve places less the player leave eleven, enough for two passes of five. The default of
    // ten would leave nine and could not show both passes in full.
    PutArena(true, 3, 12);
    StartMode(MatchGameModeType::Practice);
    EXPECT_EQ(mode()->match->gamemode, MatchGameModeType::Practice);
    // Training starts in the load state at once, with no lobby stage before it. That is why
    // IsReadyForMatch is not called here.
    EXPECT_EQ(mode()->matchState(), MatchState::WaitingForPlayersToLoadIntoTheScenePhase);
    Request(GameServerClientRequestTags::LoadedIntoScene);
    // 0.6 s allows one half-second poll. It is well under the 2 s load time, so play must begin
    // because the player has loaded.
    ASSERT_TRUE(RunUntilState(MatchState::GamePhase, 0.6));
    RunSeconds(0.1);
    // Two passes of five bots (room for eleven beside the player).
    EXPECT_EQ(Count(RS::NewPlayerJoined), 10);
    // Ten seconds is longer than the 6 s game time that ends a free-for-all on the same settings.
    RunSeconds(10);
    EXPECT_EQ(mode()->matchState(), MatchState::GamePhase);
    EXPECT_EQ(Count(RS::MatchResult), 0);
    for (const Envelope& e : All(RS::SendMatchStream)) EXPECT_EQ(StreamHead(e).timeLeft, 0);
}

TEST_F(FreeForAllServer, TrainingStartsAtTheLoadDeadlineWithoutAnyLoadedPlayer) {
    PutArena(false);
    StartMode(MatchGameModeType::Practice);
    // 1.5 s is still inside the 2 s load time. The next wait reaches 2.7 s at most, so the
    // deadline must fall within it.
    RunSeconds(1.5);
    EXPECT_EQ(mode()->matchState(), MatchState::WaitingForPlayersToLoadIntoTheScenePhase);
    EXPECT_TRUE(RunUntilState(MatchState::GamePhase, 1.2));
    EXPECT_EQ(Count(RS::NewPlayerJoined), 0);
}

TEST_F(FreeForAllServer, TrainingHealsTheOffenderAfterEveryKillAndGivesARespawningBotANewLoadout) {
    PutArena(true);
    StartMode(MatchGameModeType::Practice);
    Request(GameServerClientRequestTags::LoadedIntoScene);
    ASSERT_TRUE(RunUntilState(MatchState::GamePhase, 0.6));
    RunSeconds(1.2);
    SendLoadout("opA");
    auto* hitable = match::ViewOf(*OperatorOf(Local()))->GetComponent<OfflinePlayerHitable>();
    ASSERT_TRUE(hitable);
    const MatchPlayerPtr bot = Bots().at(0);
    // Four kills go one past the three that end the free-for-all, and the state is checked after
    // each one.
    for (int kill = 0; kill < 4; ++kill) {
        hitable->health().SetCurrentAmount(10);
        const size_t from = envelopes.size();
        Kill(Local(), bot);
        EXPECT_FLOAT_EQ(hitable->health().currentAmount(), hitable->health().maxAmount) << kill;
        EXPECT_EQ(mode()->matchState(), MatchState::GamePhase);
        // The wait passes the three-second respawn, so the bot has an operator again for the next
        // round's kill.
        RunSeconds(3.1);
        // The bot's new loadout goes out before its operator.
        int loadout = -1, spawned = -1;
        for (size_t i = from; i < envelopes.size(); ++i) {
            if (auto s = RecordOf<SelectionResult>(envelopes[i]);
                s && envelopes[i].tag == static_cast<uint16_t>(RS::PlayerSelectedLoadout) && s->selectionOfPlayerID == bot->playerID)
                loadout = static_cast<int>(i);
            if (auto o = RecordOf<NetworkedObject>(envelopes[i]); o && o->playerID == bot->playerID && o->objectID == "1998")
                spawned = static_cast<int>(i);
        }
        ASSERT_GE(loadout, 0) << kill;
        EXPECT_GT(spawned, loadout) << kill;
    }
    EXPECT_EQ(Local()->kills(), 4);
}

// ---------------------------------------------------------------- the table

TEST_F(FreeForAllServer, TheTablePlaysPracticeOnTrainingTheTutorialOnItsServerAndTheRestOnFreeForAll) {
    struct Case {
        MatchGameModeType type;
        const char* server;
    };
    const OfflineModeServers table = BuiltInModeServers();
    // TeamDeathmatch stands for the modes without a server of their own, which fall to
    // free-for-all.
    for (const Case& c : {Case{MatchGameModeType::FreeForAll, "ffa"}, Case{MatchGameModeType::TeamDeathmatch, "ffa"},
                          Case{MatchGameModeType::Practice, "training"}, Case{MatchGameModeType::Tutorial, "tutorial"}}) {
        SCOPED_TRACE(c.server);
        auto* owner = engine::GameObject::Create("owner");
        IMatchServer* made = table.Create(*owner, c.type);
        // The type is found by trying the casts in turn. A dynamic_cast of a null pointer gives
        // null, so a table that made nothing ends up as "none" and not in a crash.
        const std::string kind = dynamic_cast<OfflineFFAGamemode*>(made)        ? "ffa"
                                 : dynamic_cast<OfflineTrainingGamemode*>(made) ? "training"
                                 : dynamic_cast<OfflineTutorialGamemode*>(made) ? "tutorial"
                                                                                : "none";
        EXPECT_EQ(kind, c.server);
        engine::Destroy(owner);
        Frames(1);
    }
}

}  // namespace

namespace {

using AuthoredFeaturedMaps = ModeServerHarness;

TEST_F(AuthoredFeaturedMaps, EveryAuthoredMapOfBothServersSetsUpWithASpawnPointForEveryPlayer) {
    UseAuthoredAssets();
    struct Case {
        MatchGameModeType type;
        std::vector<std::string> maps;
    };
    for (const Case& c : {Case{MatchGameModeType::FreeForAll, {"OasisBasement", "Subway", "Mansion"}},
                          Case{MatchGameModeType::Practice, {"Oasis", "Mansion", "OasisBasement", "Subway", "Training"}}}) {
        for (const std::string& map : c.maps) {
            SCOPED_TRACE(map);
            StartMode(c.type, map);
            // The map's texts load over several frames, so the set-up is checked after a short run
            // and not straight after the start.
            RunSeconds(0.2);
            ASSERT_FALSE(mode()->setupFailed());
            EXPECT_EQ(Count(RS::Authenticated), 1);
            EXPECT_EQ(mode()->match->mapName().value_or(""), map);
            const auto points = mode()->GetGamemodeData()->GetSpawnPoints();
            // With at least as many points as places, a full match has a point for each player.
            // The authored numbers are compared with each other, so new map data needs no change
            // here.
            EXPECT_GE(static_cast<int32_t>(points.size()), mode()->GetGamemodeSettings()->gamemodeMatchSettings->maxPlayers);
            for (const auto& p : points) EXPECT_EQ(p->team, PlayerSide::None);
            loopback()->Disconnect();
            Frames(2);
        }
    }
}

TEST_F(AuthoredFeaturedMaps, AFreeForAllOnSubwayPlaysToTheKillLimitAndNamesTheWinnerInTheResult) {
    UseAuthoredAssets();
    StartMode(MatchGameModeType::FreeForAll, "Subway");
    Local()->IsReadyForMatch(true);
    Request(GameServerClientRequestTags::LoadedIntoScene);
    // The authored load time is read from the settings, and 2 s are added for the polls around it.
    const int32_t loadSeconds = mode()->GetGamemodeSettings()->waitForPlayersTimeToLoadInScene;
    ASSERT_TRUE(RunUntilState(MatchState::GamePhase, loadSeconds + 2));
    RunSeconds(1.2);
    SendLoadout("opA");
    const std::vector<MatchPlayerPtr> bots = Bots();
    ASSERT_EQ(bots.size(), 5u);
    // The limit is copied before the kills begin, because the server is gone once the result has
    // closed the loopback.
    const int32_t maxKills = dynamic_cast<OfflineFFAGamemode*>(mode())->gamemodeData()->maxKills;
    // Each bot is killed as soon as it is back.
    for (int32_t kill = 0; kill < maxKills && mode(); ++kill) {
        // The bots are taken in turn: with five of them, kill 7 falls on bot 7 % 5 = 2.
        const MatchPlayerPtr& bot = bots[static_cast<size_t>(kill) % bots.size()];
        // 240 frames are 4 s at 60 frames a second, enough for the three-second respawn; a bot
        // that stays away fails the assertion and does not hang the test.
        for (int wait = 0; wait < 240 && !OperatorOf(bot); ++wait) Frames(1);
        ASSERT_TRUE(OperatorOf(bot)) << kill;
        mode()->OnPlayerDied(OperatorOf(Local()), OperatorOf(bot));
        // The victim's operator leaves as the authority components take it away.
        std::erase(bot->offlinePlayerData->attachedObjects, OperatorOf(bot));
    }
    // One second covers the half-second poll that sends the ended stream and the result after it.
    RunSeconds(1);
    ASSERT_EQ(Count(RS::MatchResult), 1);
    auto result = RecordOf<MatchResult>(envelopes.back());
    ASSERT_TRUE(result);
    std::string winner;
    int32_t score = 0;
    result->GetFeaturedScore(winner, score);
    EXPECT_EQ(winner, "me");
    EXPECT_EQ(score, maxKills);
}

}  // namespace

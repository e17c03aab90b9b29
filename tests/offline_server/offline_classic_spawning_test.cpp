// The round-based server before and at the start of a round: claims, extras, the bots' picks,
// the selection check, spawn areas and votes, spawn runs, the outside sweep, the bot to remove.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "classic_server_fixture.hpp"

namespace offline_server_test {
namespace {

using RQ = GameServerClientRequestTags;
using RS = GameServerResponseTags;

// A networked value as the loopback carries it.
template <class T>
RecordPtr Value(T v) {
    // The return type turns the pointer into a RecordPtr. A std::any remembers the exact type it
    // was built from, so a payload made from this holds a RecordPtr, the same type that the
    // SelectionResult payloads below are wrapped in by hand, and not a pointer to the derived
    // class.
    return std::make_shared<NetworkedValue>(std::move(v));
}

class ClassicSpawningTest : public ClassicServerTest {
protected:
    std::vector<std::string> Claimed() const { return server->claimedOperators(); }
    // Goes through the request path like a player's own pick, so the handler's checks, the claimed
    // list and the settings update all take part. The hash tells the server who is asking.
    void Claim(const MatchPlayerPtr& p, const std::string& id) {
        Request(RQ::SelectOperator, Value(id), p->playerIDHash);
    }
    // Steps 0.1 s frames for the seconds, noting the virtual time of every response of the tag.
    std::vector<double> TimesOf(RS tag, double seconds) {
        // Times count from the call, not from the server's start: responses already in the sent
        // list are skipped. A response is stamped with the end of the frame that sent it, so 30
        // seconds are 300 frames and a time is exact to 0.1 s only.
        std::vector<double> out;
        size_t seen = sent.size();
        for (int i = 1; i <= int(seconds * 10); ++i) {
            Frames(1, 0.1);
            // The index carries on from frame to frame, so several responses sent within one frame
            // each get an entry with the same time and none is counted twice.
            for (; seen < sent.size(); ++seen)
                if (sent[seen].Tag == Tag(tag)) out.push_back(i * 0.1);
        }
        return out;
    }
};

TEST_F(ClassicSpawningTest, ClaimsReplaceTakenOrUnknownOperatorsAndNeverListRookies) {
    AddOperators({"opA", "rookie_attacker", "opB"});
    auto module = UseSelectionModule();
    // The claims run in this order: a takes opB, b asks for it too and falls back to opA, then c
    // and d both get the rookie. The order matters, since the claimed list is compared as a
    // sequence.
    MatchPlayerPtr a = Join("a", PlayerSide::Attacker), b = Join("b", PlayerSide::Defender);
    MatchPlayerPtr c = Join("c", PlayerSide::Attacker), d = Join("d", PlayerSide::Attacker);

    Claim(a, "opB");
    Claim(b, "opB");  // taken: the first free one of the catalogue, whatever its side
    EXPECT_EQ(b->offlinePlayerData->selectionResult->selectedOperator, "opA");
    Claim(c, "rookie_attacker");
    Claim(d, "rookie_attacker");
    EXPECT_EQ(c->offlinePlayerData->selectionResult->selectedOperator, "rookie_attacker");
    EXPECT_EQ(d->offlinePlayerData->selectionResult->selectedOperator, "rookie_attacker");
    // The rookie is missing although two players hold it. Because it is never listed as claimed it
    // never counts as taken, which is why d could have it after c.
    EXPECT_EQ(Claimed(), (std::vector<std::string>{"opB", "opA"}));
    // The selection module has its own list of taken operators; it must follow the server's in
    // content and order.
    EXPECT_EQ(*module->operatorsTaken, Claimed());
    // One settings update for each of the four claims, whether the asked operator was granted or
    // replaced.
    EXPECT_EQ(Count(RS::MatchSettingsUpdate), 4u);

    // An id that names nothing takes the first free operator too: the rookie.
    Claim(d, "noSuchOperator");
    EXPECT_EQ(d->offlinePlayerData->selectionResult->selectedOperator, "rookie_attacker");
    EXPECT_EQ(Claimed(), (std::vector<std::string>{"opB", "opA"}));
}

// With a one-entry catalogue the search for a free operator finds nothing, so the asked id is
// kept. It is also appended again: the claimed list can hold duplicates and must not be read as a
// set.
TEST_F(ClassicSpawningTest, WithEveryOperatorClaimedTheAskedOneStays) {
    AddOperators({"opA"});
    MatchPlayerPtr a = Join("a", PlayerSide::Attacker), b = Join("b", PlayerSide::Defender);
    Claim(a, "opA");
    Claim(b, "opA");
    EXPECT_EQ(b->offlinePlayerData->selectionResult->selectedOperator, "opA");
    EXPECT_EQ(Claimed(), (std::vector<std::string>{"opA", "opA"}));
}

// No operators are added, so the empty id cannot be replaced by a free one. Nothing reaches the
// claimed list, yet the request still sends its settings update.
TEST_F(ClassicSpawningTest, AnEmptyIdWithoutACatalogueClaimsNothing) {
    MatchPlayerPtr a = Join("a", PlayerSide::Attacker);
    Claim(a, "");
    EXPECT_TRUE(Claimed().empty());
    EXPECT_EQ(Count(RS::MatchSettingsUpdate), 1u);
}

TEST_F(ClassicSpawningTest, ReleaseFreesTheOperatorOnceAndEmptiesThePick) {
    AddOperators({"opA", "opB"});
    MatchPlayerPtr a = Join("a", PlayerSide::Attacker);
    Claim(a, "opA");
    Claim(a, "opB");  // the earlier claim stays
    // Releasing looks at the current pick only. That is opB by now, so opB leaves the list while
    // opA remains from the first claim, though nobody holds it any more.
    Request(RQ::DeselectOperator, {}, a->playerIDHash);
    EXPECT_EQ(Claimed(), (std::vector<std::string>{"opA"}));
    EXPECT_EQ(a->offlinePlayerData->selectionResult->selectedOperator, "");
    // Two claims and one release, each with its own update.
    EXPECT_EQ(Count(RS::MatchSettingsUpdate), 3u);
}

TEST_F(ClassicSpawningTest, RequestsWithPayloadsOfTheWrongKindAreLoggedAndIgnored) {
    AddOperators({"opA"});
    MatchPlayerPtr a = Join("a", PlayerSide::Defender);
    struct Case {
        RQ tag;
        std::any payload;
    };
    // For both requests: a networked value holding the wrong type, a record that is no networked
    // value at all, and an empty payload. The pick also gets a bare integer.
    const std::vector<Case> cases = {
        {RQ::SelectOperator, Value(true)},
        {RQ::SelectOperator, RecordPtr(std::make_shared<SelectionResult>())},
        {RQ::SelectOperator, std::any()},
        {RQ::SelectOperator, int32_t(5)},
        {RQ::DefenderMapStatusUpdate, Value(std::string("yes"))},
        {RQ::DefenderMapStatusUpdate, RecordPtr(std::make_shared<SelectionResult>())},
        {RQ::DefenderMapStatusUpdate, std::any()},
    };
    for (const Case& c : cases) {
        // Cleared for every case, so the count of one below belongs to this request alone and not
        // to the sum of those before it.
        log.Clear();
        Request(c.tag, c.payload, a->playerIDHash);
        EXPECT_EQ(log.Count(engine::LogType::Error), 1) << int(c.tag);
    }
    EXPECT_TRUE(Claimed().empty());
    EXPECT_FALSE(a->offlinePlayerData->isOutsideBuilding);
    // A rejected payload must not announce anything: the handler has to give up before it reaches
    // the settings update.
    EXPECT_EQ(Count(RS::MatchSettingsUpdate), 0u);

    Request(RQ::DefenderMapStatusUpdate, Value(true), a->playerIDHash);
    EXPECT_TRUE(a->offlinePlayerData->isOutsideBuilding);
    // A bare string is accepted as well as one wrapped in a networked value, in contrast to the
    // bare integer above. Both forms end in the same claim.
    Request(RQ::SelectOperator, std::string("opA"), a->playerIDHash);
    EXPECT_EQ(Claimed(), (std::vector<std::string>{"opA"}));
}

// The items are compared as a sequence, so order and repeats count. An attacker normally gets
// droneUtility twice, first and third; for OP10 the leading one is left out, which makes four
// items instead of five.
TEST_F(ClassicSpawningTest, ExtraItemsBySideAndOperator) {
    struct Case {
        PlayerSide side;
        std::string op;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases = {
        {PlayerSide::Defender, "opA",
         {"windowBarricadeWeapon", "wallBarricadeWep", "doorBarricadeWeapon", "hatchBarricadeWep", "magTrapGadget"}},
        {PlayerSide::Attacker, "opA", {"droneUtility", "grappleGun", "droneUtility", "fragGrenade", "breachChargeGadget"}},
        {PlayerSide::Attacker, "OP10", {"grappleGun", "droneUtility", "fragGrenade", "breachChargeGadget"}},
    };
    MatchPlayerPtr p = Join("p", PlayerSide::None);
    for (const Case& c : cases) {
        // One player serves all cases. He joins without a side and is moved before each call,
        // since the list depends on his current side as well as on the operator in the selection
        // passed in.
        p->SetSide(c.side);
        SelectionResult s;
        s.selectedOperator = c.op;
        EXPECT_EQ(server->AddWeaponsToSelectionForPlayer(p, s), c.items) << c.op;
    }
}

TEST_F(ClassicSpawningTest, FiveBotsPickTenSecondsInAndThreeSecondsApart) {
    AddOperators({"o1", "o2", "o3"}, PlayerSide::Attacker);
    AddOperators({"d1", "d2", "d3"}, PlayerSide::Defender);
    UseSelectionModule();
    settings->gamemodeMatchSettings->useBots = true;
    Join("human", PlayerSide::Attacker);
    // Even numbers defend and odd ones attack: three defenders and two attackers. With three
    // operators per side there is a free one for every bot, which the check for distinct claims at
    // the end relies on.
    for (int i = 0; i < 5; ++i) Join("bot" + std::to_string(i), i % 2 ? PlayerSide::Attacker : PlayerSide::Defender, true);
    server->StartRoutine(server->SelectLoadoutForBots());
    std::vector<double> times = TimesOf(RS::PlayerSelectedLoadout, 30);
    // Five and not six: the human gets no automatic pick even though he has chosen nothing.
    ASSERT_EQ(times.size(), 5u);
    const double expected[] = {10, 13, 16, 19, 22};
    // The tolerance is a little more than one 0.1 s frame, so a wait that ends just after a frame
    // boundary and is noticed one frame later still passes.
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(times[i], expected[i], 0.11) << i;
    // Every bot's operator is claimed, each once.
    std::vector<std::string> claimed = Claimed();
    EXPECT_EQ(claimed.size(), 5u);
    EXPECT_EQ(std::set<std::string>(claimed.begin(), claimed.end()).size(), 5u);
}

TEST_F(ClassicSpawningTest, WithoutBotsThePickRoutineDoesNothing) {
    AddOperators({"o1"}, PlayerSide::Defender);
    UseSelectionModule();
    settings->gamemodeMatchSettings->useBots = false;
    Join("bot", PlayerSide::Defender, true);
    server->StartRoutine(server->SelectLoadoutForBots());
    // Fifteen seconds reach past the ten at which the first pick would come, so an empty list
    // means that no pick was made and not that it is still due.
    EXPECT_TRUE(TimesOf(RS::PlayerSelectedLoadout, 15).empty());
}

TEST_F(ClassicSpawningTest, PreparationCheckAnnouncesOnlyChangedPicks) {
    AddOperators({"o1", "o2"});
    UseSelectionModule();
    MatchPlayerPtr empty = Join("empty", PlayerSide::Attacker), full = Join("full", PlayerSide::Defender);
    // An operator and at least one weapon make this pick complete, so the check leaves it alone.
    // The other player has neither; his is filled in, and that is the single announcement counted
    // below.
    full->offlinePlayerData->selectionResult->SetOperator("o2");
    full->offlinePlayerData->selectionResult->selectedWeapons->push_back("rifle");
    server->ValidateSelectionsForPreparation();
    ASSERT_EQ(Count(RS::PlayerSelectedLoadout), 1u);
    EXPECT_FALSE(empty->offlinePlayerData->selectionResult->IsEmpty());
    EXPECT_EQ(full->offlinePlayerData->selectionResult->selectedOperator, "o2");
}

TEST_F(ClassicSpawningTest, APickWithoutASpawnAreaGetsOneOfTheSideAnnouncedOnce) {
    AddOperators({"o1"});
    UseSelectionModule();
    settings->gamemodeMatchSettings->useBots = false;
    auto area = AttackerArea(5);
    AreaObject(area, "spawnpointClassicAttacker");
    AttackerArea(6);  // no spawn-point object: not drawn
    MatchPlayerPtr human = Join("human", PlayerSide::Attacker);
    human->offlinePlayerData->selectionResult->SetOperator("o1");
    human->offlinePlayerData->selectionResult->selectedWeapons->push_back("rifle");
    server->Initialized();
    // Taken after Initialized, so anything sent while setting up stays out of the counts.
    const size_t from = sent.size();
    server->ValidateSelectionsForPreparation();
    EXPECT_EQ(Count(RS::PlayerSelectedLoadout, from), 1u);
    // Area 5 is the only attacker area with an object, so the random draw has a single candidate
    // and the result is fixed.
    EXPECT_EQ(human->offlinePlayerData->selectionResult->spawnPointID, 5);
    // The second pass finds the area already set and changes nothing, so the count stays at one.
    server->ValidateSelectionsForPreparation();
    EXPECT_EQ(Count(RS::PlayerSelectedLoadout, from), 1u);
}

TEST_F(ClassicSpawningTest, SpawnPointObjectsDrawDefenderAreasWithoutRepeatThenEveryAttackerArea) {
    // Fewer than the three defender areas, so the draw has to leave one out. Two defender objects
    // and one for each of the two attacker areas give the four expected.
    data->maxDefenderSpawnsValue = 2;
    for (int id = 1; id <= 3; ++id) DefenderArea(id);
    AttackerArea(10);
    AttackerArea(11);
    std::vector<NetworkedObjectPtr> objects = server->SpawnSpawnPoints();
    ASSERT_EQ(objects.size(), 4u);
    std::set<NetworkedObjectPtr> drawn;
    int withObject = 0;
    // An area that was not drawn has no object reference. Which two were drawn is random, so the
    // test collects their objects and checks that the first two returned are among them, whatever
    // their order.
    for (const auto& d : data->defenderSpawns)
        if (d->spawnPointReference) {
            ++withObject;
            drawn.insert(d->spawnPointReference);
        }
    EXPECT_EQ(withObject, 2);
    EXPECT_TRUE(drawn.count(objects[0]) && drawn.count(objects[1]));
    EXPECT_EQ(objects[2], data->attackerSpawns[0]->spawnPointReference);
    EXPECT_EQ(objects[3], data->attackerSpawns[1]->spawnPointReference);
    EXPECT_EQ(server->serverNetworkedObjects.size(), 4u);
    EXPECT_EQ(Count(RS::SpawnedNetworkedObject), 0u);  // the caller sends them as one list
}

TEST_F(ClassicSpawningTest, NoDefenderAreasMeansNoDraw) {
    // The limit is above the number of defender areas, which is zero. The draw must stop there
    // instead of picking from an empty list, and the attacker area still gets its object.
    data->maxDefenderSpawnsValue = 3;
    AttackerArea(10);
    EXPECT_EQ(server->SpawnSpawnPoints().size(), 1u);
}

TEST_F(ClassicSpawningTest, MostVotedAreaEarliestOnATieFirstWithoutVotes) {
    struct Case {
        std::vector<int32_t> votes;
        size_t chosen;
    };
    // Votes 0, 2, 2 give index 1, because a later equal count does not replace an earlier one.
    // Three zeros give index 0, and 1, 0, 3 give index 2.
    for (const Case& c : std::vector<Case>{{{0, 2, 2}, 1}, {{0, 0, 0}, 0}, {{1, 0, 3}, 2}}) {
        data->defenderSpawns.clear();
        data->OverrideData(*data);  // the combined list is built again
        for (size_t i = 0; i < c.votes.size(); ++i) {
            auto area = DefenderArea(int32_t(i + 1));
            Attach<OfflineSpawnpoint>(AreaObject(area, "spawnpointClassicDefender"))->SetVotes(c.votes[i]);
        }
        auto chosen = server->GetMostVotedSpawn<match::ClassicSpawnPointDefender>(PlayerSide::Defender);
        EXPECT_EQ(chosen, data->defenderSpawns[c.chosen]);
        // The choice is not just returned but stored for the side, and it can be read back through
        // the base type without naming the area class.
        std::shared_ptr<SpawnPoint> stored;
        EXPECT_TRUE(server->TryGetChosenSpawnPoint(PlayerSide::Defender, stored));
        EXPECT_EQ(stored, chosen);
    }
}

TEST_F(ClassicSpawningTest, WithoutVoteCountersARandomAreaOfTheSideWithAnObject) {
    DefenderArea(1);
    auto withObject = DefenderArea(2);
    AreaObject(withObject, "spawnpointClassicDefender");  // no vote counter on it
    // Area 1 has no object and so is no candidate, which leaves one area for the random draw and
    // makes the outcome certain.
    EXPECT_EQ(server->GetMostVotedSpawn<match::ClassicSpawnPointDefender>(PlayerSide::Defender), withObject);
    // Only a defender area was chosen. The pointer's type selects which choice is looked up, so
    // asking for the attackers' reports false.
    std::shared_ptr<match::ClassicSpawnPointAttacker> none;
    EXPECT_FALSE(server->TryGetChosenSpawnPoint(none));
}

TEST_F(ClassicSpawningTest, PreparationChoosesAreasSpawnsDefendersAndDronesAndArmsTheAttackersTrigger) {
    auto voted = DefenderArea(1), bare = DefenderArea(2);
    Attach<OfflineSpawnpoint>(AreaObject(voted, "spawnpointClassicDefender"))->SetVotes(1);
    auto attackers = AttackerArea(3);
    auto* trigger = Attach<OfflineClassicSpawnPoint>(AreaObject(attackers, "spawnpointClassicAttacker"));
    MatchPlayerPtr d = Join("d", PlayerSide::Defender), a = Join("a", PlayerSide::Attacker);
    // Attackers spawn in the area named in their own pick and not in one voted for by the side.
    // Without this id the check of the position at the end would have no area to refer to.
    a->offlinePlayerData->selectionResult->spawnPointID = 3;
    // The state is set before the stage's handler runs, since a spawn run gives up when the round
    // is in another state.
    server->PutInState(MatchState::PreparationPhase);
    server->OnPreparationPhase();

    std::shared_ptr<match::ClassicSpawnPointDefender> chosen;
    ASSERT_TRUE(server->TryGetChosenSpawnPoint(chosen));
    EXPECT_EQ(chosen, voted);
    std::shared_ptr<match::ClassicSpawnPointAttacker> chosenAttackers;
    EXPECT_TRUE(server->TryGetChosenSpawnPoint(chosenAttackers));
    ASSERT_EQ(d->offlinePlayerData->attachedObjects.size(), 1u);
    EXPECT_EQ(d->offlinePlayerData->attachedObjects[0]->objectID, "1998");
    ASSERT_EQ(a->offlinePlayerData->attachedObjects.size(), 1u);
    EXPECT_EQ(a->offlinePlayerData->attachedObjects[0]->objectID, "drone");
    EXPECT_TRUE(trigger->isActiveCollider());
    ASSERT_TRUE(bare->spawnPointReference);  // made now and sent at once
    // The three are the bare area's object, the defender's body and the attacker's drone. The
    // objects of the other two areas existed before and are not sent again.
    EXPECT_EQ(Count(RS::SpawnedNetworkedObject), 3u);

    // The game stage brings the attacker's operator into his own area.
    server->PutInState(MatchState::GamePhase);
    server->OnGamePhase();
    ASSERT_EQ(a->offlinePlayerData->attachedObjects.size(), 2u);
    // The drone stays as the first attached object and the body is appended after it, so the index
    // tells them apart.
    EXPECT_EQ(a->offlinePlayerData->attachedObjects[1]->objectID, "1998");
    EXPECT_EQ(a->offlinePlayerData->attachedObjects[1]->position.x, 3.0f);
}

TEST_F(ClassicSpawningTest, SpawnRunSkipsASpectatorWithoutDelayAndKeepsEachIndexPlace) {
    auto area = DefenderArea(1, 3);
    // Stored directly under the area's type, which skips the vote and fixes the area for this run.
    server->chosenSpawnpoints[typeid(match::ClassicSpawnPointDefender)] = area;
    server->PutInState(MatchState::PreparationPhase);
    MatchPlayerPtr first = Join("first", PlayerSide::Defender), watching = Join("watching", PlayerSide::Defender);
    MatchPlayerPtr third = Join("third", PlayerSide::Defender);
    watching->offlinePlayerData->isSpectating = true;
    int callbacks = 0;
    server->StartRoutine(server->SpawnNetworkedObjectsOverTimeForPlayers(server->GetPlayersFromSide(PlayerSide::Defender),
                                                                         true, [&] { ++callbacks; }));
    // The first at once, the third a second later.
    ASSERT_EQ(first->offlinePlayerData->attachedObjects.size(), 1u);
    EXPECT_TRUE(third->offlinePlayerData->attachedObjects.empty());
    Frames(11, 0.1);
    ASSERT_EQ(third->offlinePlayerData->attachedObjects.size(), 1u);
    EXPECT_TRUE(watching->offlinePlayerData->attachedObjects.empty());
    const NetworkedObject& body = *third->offlinePlayerData->attachedObjects[0];
    EXPECT_EQ(body.objectID, "1998");
    // The third player is the second to spawn but still gets the place of index 2: a skipped
    // spectator uses up his index without using up a second.
    EXPECT_EQ(body.position.z, 2.0f);  // his own index's place
    EXPECT_TRUE(body.instantiationData->HasKey("selection"));
    // The third spawns at about 1 s and the callback comes two seconds later. The checks fall at
    // 2.1 s, still too early, and at 3.1 s.
    Frames(10, 0.1);
    EXPECT_EQ(callbacks, 0);  // a second after his spawn, then one more
    Frames(10, 0.1);
    EXPECT_EQ(callbacks, 1);
}

TEST_F(ClassicSpawningTest, DronesGoToTheAttackersOwnAreaAndRhinoForOP10) {
    auto own = AttackerArea(7, 2);
    AreaObject(own, "spawnpointClassicAttacker");
    server->PutInState(MatchState::PreparationPhase);
    MatchPlayerPtr a = Join("a", PlayerSide::Attacker), b = Join("b", PlayerSide::Attacker);
    for (const auto& p : {a, b}) p->offlinePlayerData->selectionResult->spawnPointID = 7;
    b->offlinePlayerData->selectionResult->SetOperator("OP10");
    // With false the run hands out drones instead of operator bodies. Twelve frames cover a's
    // drone at once and b's a second later.
    server->StartRoutine(server->SpawnNetworkedObjectsOverTimeForPlayers({a, b}, false, nullptr));
    Frames(12, 0.1);
    ASSERT_EQ(a->offlinePlayerData->attachedObjects.size(), 1u);
    ASSERT_EQ(b->offlinePlayerData->attachedObjects.size(), 1u);
    EXPECT_EQ(a->offlinePlayerData->attachedObjects[0]->objectID, "drone");
    EXPECT_EQ(b->offlinePlayerData->attachedObjects[0]->objectID, "rhinoDrone");
    EXPECT_EQ(b->offlinePlayerData->attachedObjects[0]->position.x, -7.0f);
}

TEST_F(ClassicSpawningTest, ARunEndsWhenTheRoundMovesOn) {
    auto area = DefenderArea(1, 3);
    server->chosenSpawnpoints[typeid(match::ClassicSpawnPointDefender)] = area;
    server->PutInState(MatchState::PreparationPhase);
    MatchPlayerPtr a = Join("a", PlayerSide::Defender), b = Join("b", PlayerSide::Defender);
    int callbacks = 0;
    server->StartRoutine(server->SpawnNetworkedObjectsOverTimeForPlayers({a, b}, true, [&] { ++callbacks; }));
    // The first player has spawned by now and the second is still waiting for his turn. When the
    // wait is over the run sees the changed state and ends, without a body and without the
    // callback.
    server->PutInState(MatchState::RoundEndedPhase);
    Frames(30, 0.1);
    EXPECT_TRUE(b->offlinePlayerData->attachedObjects.empty());
    EXPECT_EQ(callbacks, 0);
}

TEST_F(ClassicSpawningTest, DefenderOutsideIsSpottedEverySweepUntilReportedInside) {
    data->timeToSpotPlayerOutsideValue = 1;
    MatchPlayerPtr d = Join("d", PlayerSide::Defender);
    auto* marker = Attach<CountingMarker>(Operator(d));
    Request(RQ::DefenderMapStatusUpdate, Value(true), d->playerIDHash);
    server->StartRoutine(server->DetectDefendersOutside());
    // With one second between sweeps, 2.5 s cover the sweeps at 0, 1 and 2 s and stop well before
    // the next.
    Frames(25, 0.1);
    auto spotted = [&] { return marker->outside; };
    EXPECT_EQ(spotted(), 3);  // at 0, 1 and 2 s
    Request(RQ::DefenderMapStatusUpdate, Value(false), d->playerIDHash);
    Frames(30, 0.1);
    EXPECT_EQ(spotted(), 3);
}

TEST_F(ClassicSpawningTest, BotToRemoveComesFromTheLargerSide) {
    MatchPlayerPtr human = Join("h", PlayerSide::Attacker);
    MatchPlayerPtr d1 = Join("d1", PlayerSide::Defender, true), d2 = Join("d2", PlayerSide::Defender, true);
    MatchPlayerPtr a1 = Join("a1", PlayerSide::Attacker, true);
    // The human counts towards the size of his side although he is not in the list: two attackers
    // against two defenders.
    MatchPlayerPtr drawn = server->GetBotPlayerToRemove({a1, d1, d2});  // even sides: drawn from the list
    EXPECT_TRUE(drawn == a1 || drawn == d1 || drawn == d2);
    server->GetBotPlayerToRemove({});                               // no draw on an empty list
    MatchPlayerPtr d3 = Join("d3", PlayerSide::Defender, true);
    // The third defender tips the balance to three against two, so only defenders qualify and the
    // first one in the list is taken. The attacker ahead of him is passed over.
    EXPECT_EQ(server->GetBotPlayerToRemove({a1, d2, d3}), d2);
    EXPECT_EQ(server->GetBotPlayerToRemove({a1}), nullptr);  // the wanted side has no bot
    (void)human;
}

}  // namespace
}  // namespace offline_server_test

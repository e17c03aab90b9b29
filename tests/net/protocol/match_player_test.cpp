/*
 * Tests MatchPlayer, whose running numbers live in a key/value table, together with its loadout
 * state, its private offline record and its spectating switch. The fixture registers the record
 * classes and starts DarkRiftManager before a test, then disposes it and clears the static account
 * id. The spectating test registers a fake controller handler as a service and watches what
 * UpdateSpectating asks of it. Summing assists and copying a PlayerBase need no fixture and run as
 * plain tests.
 */
#include <gtest/gtest.h>

#include "core/services/controller_interfaces.hpp"
#include "engine/random.hpp"
#include "engine/services.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/wire_bytes.hpp"
#include "net/wire/records.hpp"
#include "support/controller_stubs.hpp"

using namespace quelmark;
using namespace quelmark::wire_bytes;

namespace {

class MatchPlayerRecord : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCoreRecordClasses();
        DarkRiftManager::Initialize();
        // A fixed seed gives each test the same sequence from the global generator, whatever ran
        // before it.
        engine::Random::Global().Seed(7);
    }
    void TearDown() override {
        DarkRiftManager::Dispose();
        // The account id is static; one left set here would still decide who counts as the local
        // player in a later test.
        StormvaleNetwork::SetPlayfabId("");
    }
};

const std::string kGuidText = "5c6f1a2e-0000-4000-8000-00000000abcd";

}  // namespace

TEST_F(MatchPlayerRecord, AbsentKeysReadAsTheirDefaults) {
    // A received player whose table holds none of the running numbers.
    MatchPlayer sent;
    sent.playerID = "acc-1";
    // One unrelated key makes the received table non-empty, so the getters below miss their own
    // key and not the whole table.
    sent.customProperties->Add("round", int32_t{2});
    Bytes b = Written(sent);
    MatchPlayer p;
    MessageReader r(b.data(), b.size());
    p.Deserialize(r);
    // Minus one keeps "no value" distinct from a real zero. The intel score is different: when
    // absent it reads as 0.
    EXPECT_FLOAT_EQ(p.ping(), -1.0f);
    EXPECT_EQ(p.score(), -1);
    EXPECT_EQ(p.kills(), -1);
    EXPECT_EQ(p.deaths(), -1);
    EXPECT_EQ(p.assists(), -1);
    EXPECT_EQ(p.intelScore(), 0);
    EXPECT_FALSE(p.hasBeenSpotted());
    EXPECT_FALSE(p.hasObjectiveUtility());
    // A value of another type reads as absent too.
    p.customProperties->UpdateKeyValue("Kills", std::string("3"));
    EXPECT_EQ(p.kills(), -1);
    // A write adds the key once and then replaces it.
    p.SetKills(4);
    p.SetKills(5);
    EXPECT_EQ(p.kills(), 5);
    // The two keys are "round" from the wire and "Kills". The string stored under "Kills" was
    // replaced by the integer, so a setter may change the type of an entry.
    EXPECT_EQ(p.customProperties->size(), 2u);
}

TEST_F(MatchPlayerRecord, ConstructorWritesTheNumbersInOrderThenPing) {
    MatchPlayer p("acc-1", "Ana", false);
    // A table value is written as its type name followed by the payload, which lets the reader
    // know how many bytes to take.
    auto cell = [](const char* type, Bytes value) { return Cat({Str(type), value}); };
    // Layout: key count, the key names, value count, then the values in the same order as the
    // keys. The comparison is byte by byte, so adding the numbers in another order in the
    // constructor changes the result.
    Bytes table = Cat({I32(6), Str("IntelScore"), Str("Assists"), Str("Score"), Str("Deaths"), Str("Kills"),
                       Str("Ping"), I32(6), cell("Int32", I32(0)), cell("Int32", I32(0)), cell("Int32", I32(0)),
                       cell("Int32", I32(0)), cell("Int32", I32(0)), cell("Single", F32(25.0f))});
    EXPECT_EQ(Written(*p.customProperties), table);
    EXPECT_EQ(p.playerID, "acc-1");
    EXPECT_EQ(p.playerName, "Ana");
    EXPECT_EQ(p.avatarId, "PR0001");
    EXPECT_EQ(p.bannerId, "PR0003");
    EXPECT_FALSE(p.loadedIntoScene);
    EXPECT_EQ(p.playerIDHash, 0);
    EXPECT_FALSE(p.offlinePlayerData->isBot);
    // The private record points back at the player that holds it, so it must follow the object's
    // address; the copy test below checks the same link.
    EXPECT_EQ(p.offlinePlayerData->player, &p);
}

TEST_F(MatchPlayerRecord, BotsAreTheGuidIds) {
    struct Case {
        std::string id;
        bool bot;
    };
    // Whether a player is a bot follows from the form of the id alone. The 36-character guid text
    // passes in either letter case; 16 hex digits without dashes, an empty id and a guid with one
    // character too many do not.
    for (const Case& c : {Case{kGuidText, true}, Case{"5C6F1A2E-0000-4000-8000-00000000ABCD", true},
                          Case{"A1B2C3D4E5F60718", false}, Case{"", false}, Case{kGuidText + "0", false}}) {
        MatchPlayer p;
        p.playerID = c.id;
        EXPECT_EQ(p.isBot(), c.bot) << c.id;
    }
    MatchPlayerPtr bot = MatchPlayer::CreateBot();
    EXPECT_TRUE(bot->isBot());
    EXPECT_EQ(bot->playerName, "Bot");
    EXPECT_TRUE(bot->loadedIntoScene);
    // This is a stored flag, while isBot() is worked out from the id, so a bot has to satisfy
    // both.
    EXPECT_TRUE(bot->offlinePlayerData->isBot);
    EXPECT_GE(bot->playerIDHash, 0);
    // Each of the two calls makes its own id; bots sharing one could not be told apart by id.
    EXPECT_NE(MatchPlayer::CreateBot()->playerID, bot->playerID);
}

TEST(Assist, AddingForTheSameIdTwiceKeepsOneEntryWithTheSum) {
    std::vector<Assist> assists;
    Assist::AddToAssits(assists, "a", 10.5f);
    Assist::AddToAssits(assists, "b", 1.0f);
    // The existing entry is found by id and updated in place: 10.5 + 4.5 = 15.0, and "a" keeps
    // index 0.
    Assist::AddToAssits(assists, "a", 4.5f);
    ASSERT_EQ(assists.size(), 2u);
    EXPECT_EQ(assists[0].playerID, "a");
    EXPECT_FLOAT_EQ(assists[0].damageApplied, 15.0f);
    EXPECT_FLOAT_EQ(assists[1].damageApplied, 1.0f);
}

TEST_F(MatchPlayerRecord, ResetLoadoutLeavesNoPickWhereResetLeavesAnEmptyOne) {
    MatchPlayer p("acc-1", "Ana", false);
    std::vector<std::string> picked;
    // The listener captures the vector by reference, so the vector is declared first and outlives
    // it.
    PlayerSelectedLoadout::Listener onPick(
        [&](const std::string& id, const std::shared_ptr<SelectionResult>&) { picked.push_back(id); });
    p.playerSelectedLoadout.AddListener(onPick);
    auto pick = std::make_shared<SelectionResult>();
    pick->SetOperator("op");
    p.SelectedLoadout(pick);
    // The pick is stored as the same shared object, not as a copy, and the event carries the
    // player's id.
    EXPECT_EQ(p.selectionResult, pick);
    EXPECT_TRUE(p.selectedLoadout);
    EXPECT_EQ(picked, std::vector<std::string>{"acc-1"});

    p.ResetLoadout();
    // After ResetLoadout the pointer is null, so code that reads the pick must check it; Reset
    // below leaves an object that can be read at once.
    EXPECT_EQ(p.selectionResult, nullptr);
    EXPECT_FALSE(p.selectedLoadout);

    p.SelectedLoadout(pick);
    p.spectating = true;
    p.offlinePlayerData->isDead = true;
    p.offlinePlayerData->isOutsideBuilding = true;
    p.SetHasBeenSpotted(true);
    p.Reset();
    ASSERT_NE(p.selectionResult, nullptr);
    // Reset installs a different object from the one the caller still holds.
    EXPECT_NE(p.selectionResult, pick);
    EXPECT_TRUE(p.selectionResult->IsEmpty());
    EXPECT_EQ(p.selectionResult->spawnPointID, -1);
    EXPECT_FALSE(p.selectedLoadout || p.spectating || p.offlinePlayerData->isDead ||
                 p.offlinePlayerData->isOutsideBuilding || p.hasBeenSpotted());
}

TEST_F(MatchPlayerRecord, ReadyRaisesOnlyWhenSetAndTheTableIsTakenOverWhole) {
    MatchPlayer p("acc-1", "Ana", false);
    int ready = 0;
    PlayerReadyForMatch::Listener onReady([&](const std::string&) { ++ready; });
    p.playerReadyForMatch.AddListener(onReady);
    // Passing false must not raise the event; a raise on both calls would make the count 2.
    p.IsReadyForMatch(false);
    p.IsReadyForMatch(true);
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(p.readyForMatch);

    auto table = std::make_shared<NetworkHashtable>();
    p.OverrideCustomProperties(table);
    // The pointer itself is adopted, so the caller and the player share one table from here on.
    EXPECT_EQ(p.customProperties, table);
    // Null is turned into an empty table, so customProperties can still be dereferenced
    // afterwards.
    p.OverrideCustomProperties(nullptr);
    ASSERT_NE(p.customProperties, nullptr);
    EXPECT_EQ(p.customProperties->size(), 0u);
}

TEST_F(MatchPlayerRecord, ACopyHasItsOwnTablePickAndPrivateRecord) {
    MatchPlayer p("acc-1", "Ana", false);
    p.SelectedLoadout(std::make_shared<SelectionResult>());
    MatchPlayer copy(p);
    EXPECT_NE(copy.customProperties, p.customProperties);
    EXPECT_NE(copy.selectionResult, p.selectionResult);
    // Had the copy kept the original's back pointer, its private record would refer to another
    // player and could outlive it.
    EXPECT_EQ(copy.offlinePlayerData->player, &copy);
    copy.SetKills(9);
    EXPECT_EQ(p.kills(), 0);
}

TEST_F(MatchPlayerRecord, OffLinePrivateRecordOwnsObjectsOfItsPlayer) {
    MatchPlayer p("acc-1", "Ana", false);
    // A local struct with nothing but a playerID is accepted, so OwnsObject needs that member and
    // no common base class.
    struct Owned {
        std::string playerID;
    };
    EXPECT_TRUE(p.offlinePlayerData->OwnsObject(Owned{"acc-1"}));
    EXPECT_FALSE(p.offlinePlayerData->OwnsObject(Owned{"acc-2"}));
    EXPECT_FALSE(p.offlinePlayerData->selectedLoadout());
    // No flag is set here: selectedLoadout() on the private record turns true from the contents of
    // its selectionResult.
    p.offlinePlayerData->selectionResult->SetOperator("op").selectedWeapons->push_back("w");
    EXPECT_TRUE(p.offlinePlayerData->selectedLoadout());
}

namespace {

class FakeController : public quelmark::testing::StubNetworkedController {
public:
    explicit FakeController(bool spectated) : spectated_(spectated) {}
    bool isCurrentlyUsed() const override { return true; }
    bool spectatingObject() const override { return spectated_; }
    engine::Transform* transformRef() const override { return nullptr; }
    // The counters change in the call itself, not in the routine it returns, so they are right
    // even though the fake handler never runs that routine.
    engine::Routine Deselect(bool ignoreFade) override {
        deselectedWithFade = !ignoreFade;
        ++deselections;
        return Nothing();
    }
    // The co_return makes this a coroutine, so the caller gets a real routine object that does no
    // work.
    static engine::Routine Nothing() { co_return; }
    bool TryGetCurrentPlayer(std::shared_ptr<MatchPlayer>&) const override { return false; }
    void SetCurrentlyActive(bool) override {}
    NetworkView* view() const override { return nullptr; }
    int deselections = 0;
    bool deselectedWithFade = false;

private:
    bool spectated_;
};

class FakeHandler : public IControllerHandler {
public:
    std::vector<FakeController*> controllers;
    int routines = 0;
    // Returns the first controller the filter accepts, which leaves the choice to the filter that
    // the player passes in. The pointers are borrowed from the test's stack.
    INetworkedController* TryFindNetworkedController(const std::function<bool(INetworkedController&)>& filter,
                                                     bool forceSwitch, bool, bool) override {
        EXPECT_FALSE(forceSwitch);
        for (FakeController* c : controllers)
            if (filter(*c)) return c;
        return nullptr;
    }
    void RunRoutine(engine::Routine routine) override {
        if (routine.valid()) ++routines;
    }
};

}  // namespace

TEST_F(MatchPlayerRecord, StoppingToSpectateDeselectsTheSpectatedControllerOfTheLocalPlayerOnly) {
    StormvaleNetwork::SetPlayfabId("me");
    FakeController other(false), spectated(true);
    FakeHandler handler;
    // The controller that is not spectated comes first, so a filter that accepted just anything
    // would pick the wrong one.
    handler.controllers = {&other, &spectated};
    engine::ServiceToken token = engine::RegisterService<IControllerHandler>(&handler);

    MatchPlayer someone;
    someone.playerID = "p2";
    someone.UpdateSpectating(false);
    MatchPlayer me;
    me.playerID = "me";
    me.UpdateSpectating(true);
    EXPECT_TRUE(me.spectating);
    // This one count covers two cases: another player who stops spectating, and the local player
    // who starts.
    EXPECT_EQ(handler.routines, 0);

    me.UpdateSpectating(false);
    EXPECT_FALSE(me.spectating);
    EXPECT_EQ(handler.routines, 1);
    EXPECT_EQ(spectated.deselections, 1);
    EXPECT_TRUE(spectated.deselectedWithFade);
    EXPECT_EQ(other.deselections, 0);

    token.Release();
    me.UpdateSpectating(false);  // no handler: only the flag
    EXPECT_EQ(handler.routines, 1);
}

TEST(PlayerBaseRecord, ACopyOfAPlayerTakesItsSevenFieldsAndAMissingOneGivesTheDefaults) {
    PlayerBase p;
    p.SetPlayerName("ann");
    p.cachedLevel = 65535;
    p.cachedRank = "Gold";
    p.SetMatchID("m");
    p.SetPartyID("p");
    p.SetPlayerID("id");
    p.playerIDHash = -7;
    // The source is passed by pointer, which is what makes the missing player below possible.
    const PlayerBase copy(&p);
    EXPECT_EQ(copy.name(), "ann");
    EXPECT_EQ(copy.level(), 65535u);
    EXPECT_EQ(copy.rank(), "Gold");
    EXPECT_EQ(copy.currentMatchID(), "m");
    EXPECT_EQ(copy.currentPartyID(), "p");
    EXPECT_EQ(copy.id(), "id");
    EXPECT_EQ(copy.playerIDHash, -7);
    const PlayerBase none(nullptr);
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.level(), 0u);
    // With no source, the match and party ids become the all-zero guid text, whereas the name and
    // player id are plain empty strings.
    EXPECT_EQ(none.currentMatchID(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(none.currentPartyID(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(none.id(), "");
    EXPECT_EQ(none.playerIDHash, 0);
}

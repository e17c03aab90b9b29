/*
 * Drives the bot, fortification and selection modules directly, without a running match, against
 * the server that the base fixture provides. The fixture hands the server and each module the same
 * mode data and settings objects, so a test can alter them between calls and the module sees the
 * change. Results are read in three ways: from the return values, from the custom properties in
 * the settings and from the envelopes collected in "sent". The selection tests first fill a small
 * item database whose entries leave just one operator to draw wherever an exact one is expected,
 * which keeps random picks predictable.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_fortification_zone.hpp"
#include "offline_server/offline_components.hpp"
#include "offline_server/offline_modules.hpp"
#include "offline_server_fixture.hpp"

namespace offline_server_test {
namespace {

using RS = GameServerResponseTags;

// A fortification whose removal rule the test sets (the real one asks the running server).
struct TestFortification : OfflineFortification {
    bool allow = true;
    bool AllowDeconstructing(const MatchPlayerPtr&) const override { return allow; }
};

class ModulesTest : public OfflineServerTest {
protected:
    std::shared_ptr<match::FreeForAllGamemodeData> data = std::make_shared<match::FreeForAllGamemodeData>();
    std::shared_ptr<GamemodeSettings> settings = std::make_shared<GamemodeSettings>();

    // The base set-up runs first because the lines after it already use the server.
    void SetUp() override {
        OfflineServerTest::SetUp();
        server->UseData(data);
        server->UseSettings(settings);
    }

    // The counts last published under "fortificationsLeft", kind name -> count.
    std::vector<std::pair<std::string, int32_t>> Published() const {
        std::shared_ptr<NetworkHashtable> table;
        // A missing key and a null table both read as an empty list. Callers compare the pairs as
        // a vector, so the order of the kinds counts as well as their values.
        if (!settings->gamemodeMatchSettings->matchCustomProperties.TryGetValue("fortificationsLeft", table) || !table)
            return {};
        return table->GetPairs<int32_t>();
    }
    // A fortification place of the kind, its record's table holding "constructed".
    TestFortification* Place(Fortifications kind) {
        auto object = AddObject(nullptr, "fortification");
        // The kind is put on the zone before the fortification is attached and initialised, so it
        // is already in place when those steps run.
        object->associatedView->gameObject().AddComponent<testing_support::TestFortificationZone>()->fortification = kind;
        auto* f = Attach<TestFortification>(object);
        f->InitializeOfflineServerObject(object);
        return f;
    }
    // Counts over everything sent so far, so the expected numbers are running totals: one after a
    // module is built, two after the first successful build.
    size_t SettingsUpdates() const {
        size_t n = 0;
        for (const auto& e : sent) n += e.Tag == Tag(RS::MatchSettingsUpdate);
        return n;
    }
};

// ---------------------------------------------------------------- bots

TEST_F(ModulesTest, TheBotModuleFillsTheMatchUpToItsLimit) {
    // The expected number is the smaller of five and the places left beside the one human: 10
    // leaves nine and is capped at five, 4 leaves three, and 1 leaves none.
    struct Case {
        int32_t maxPlayers;
        size_t bots;
    } cases[] = {{10, 5}, {4, 3}, {1, 0}};
    for (const Case& c : cases) {
        // Bots of the previous case would take up places and spoil the total of one human plus the
        // new bots, so each round starts from an empty list.
        server->match->players.clear();
        AddPlayer("human", 1);
        settings->gamemodeMatchSettings->maxPlayers = c.maxPlayers;
        BotModule module(server->match, *server, data, settings);
        module.Initialize(nullptr);
        EXPECT_EQ(module.bots.size(), c.bots) << c.maxPlayers;
        EXPECT_EQ(server->match->players.size(), 1 + c.bots) << c.maxPlayers;
        for (const auto& bot : module.bots) {
            EXPECT_TRUE(bot->isBot());
            EXPECT_EQ(bot->playerName, "Bot");
            EXPECT_TRUE(bot->readyForMatch);
        }
    }
}

TEST_F(ModulesTest, NoBotsJoinAnEndedMatchAndNoneBeyondTheCount) {
    AddPlayer("human", 1);
    BotModule module(server->match, *server, data, settings);
    // A negative count has to behave like zero.
    module.maxBotsPerPlayer = -3;
    module.Initialize(nullptr);
    EXPECT_TRUE(module.bots.empty());
    server->SetMatchState(MatchState::MatchEndedPhase);
    // The count is positive again, so the negative value can no longer be what keeps the bots out
    // when the ended match is tried.
    module.maxBotsPerPlayer = 5;
    module.HandleBotAmount();
    EXPECT_TRUE(module.bots.empty());
}

// ---------------------------------------------------------------- fortifications

TEST_F(ModulesTest, WithoutCountsEveryKindIsUnlimitedAndStaysSo) {
    data->fortificationSettings.clear();
    FortificationModule module(server->match, *server, data, settings);
    // -1 stands for unlimited. With no counts in the mode data all four kinds get it, and
    // constructing the module is enough to publish them.
    const std::vector<std::pair<std::string, int32_t>> unlimited{
        {"WINDOWBARRICADE", -1}, {"WALLBARRICADE", -1}, {"DOORBARRICADE", -1}, {"HATCHBARRICADE", -1}};
    EXPECT_EQ(Published(), unlimited);
    ASSERT_EQ(SettingsUpdates(), 1u);
    // The whole mode table goes out, "fortificationsLeft" in it.
    auto table = std::dynamic_pointer_cast<NetworkHashtable>(std::any_cast<RecordPtr>(sent.back().data));
    // Null here means that the last envelope carried some other kind of record; a payload that is
    // no RecordPtr at all would already have thrown in the cast.
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->HasKey("fortificationsLeft"));

    MatchPlayerPtr builder = AddPlayer("builder", 5);
    auto* door = Place(Fortifications::DOORBARRICADE);
    EXPECT_TRUE(module.ConstructFortification(builder, door, true));
    // An unlimited kind is not counted down to -2 by a build, yet the build still publishes the
    // table a second time.
    EXPECT_EQ(Published(), unlimited);
    EXPECT_EQ(SettingsUpdates(), 2u);
}

TEST_F(ModulesTest, AKindWithOneFortificationCountsBuildsAndRemovals) {
    // Once the list has an entry, kinds absent from it are refused rather than unlimited, and only
    // the listed ones are published.
    data->fortificationSettings = {{Fortifications::DOORBARRICADE, 1}};
    FortificationModule module(server->match, *server, data, settings);
    MatchPlayerPtr builder = AddPlayer("builder", 5);
    auto* first = Place(Fortifications::DOORBARRICADE);
    auto* second = Place(Fortifications::DOORBARRICADE);
    auto* window = Place(Fortifications::WINDOWBARRICADE);

    EXPECT_TRUE(module.ConstructFortification(builder, first, true));
    // The test records the built state itself. The refusal of a second build and the later removal
    // both depend on it.
    first->SetConstructed(true);
    EXPECT_EQ(Published(), (std::vector<std::pair<std::string, int32_t>>{{"DOORBARRICADE", 0}}));
    EXPECT_FALSE(module.ConstructFortification(builder, second, true));   // none left
    EXPECT_FALSE(module.ConstructFortification(builder, window, true));   // kind not counted
    EXPECT_FALSE(module.ConstructFortification(builder, first, true));    // already built
    EXPECT_FALSE(module.ConstructFortification(builder, second, false));  // not built
    EXPECT_FALSE(module.ConstructFortification(builder, nullptr, true));
    const size_t updates = SettingsUpdates();
    // One update comes from the constructor and one from the single successful build.
    EXPECT_EQ(updates, 2u);  // refusals publish nothing

    // A removal needs the consent of both the fortification and the player rule. Each is switched
    // off in turn while the other allows it, so either one alone must be able to refuse.
    first->allow = false;
    EXPECT_FALSE(module.ConstructFortification(builder, first, false));
    first->allow = true;
    module.allowFortifyingForPlayer = [](const MatchPlayer& p) { return p.playerID != "builder"; };
    EXPECT_FALSE(module.ConstructFortification(builder, first, false));
    module.allowFortifyingForPlayer = [](const MatchPlayer&) { return true; };
    EXPECT_TRUE(module.ConstructFortification(builder, first, false));
    // The removal returns the allowance, from 0 back to 1.
    EXPECT_EQ(Published(), (std::vector<std::pair<std::string, int32_t>>{{"DOORBARRICADE", 1}}));

    // A reset gives back the allowances.
    module.cachedFortificationsLeft[Fortifications::DOORBARRICADE] = 0;
    // The cached count was forced to 0 just before, so the 1 published afterwards can only come
    // from the mode data.
    module.UpdateFortifications(true);
    EXPECT_EQ(Published(), (std::vector<std::pair<std::string, int32_t>>{{"DOORBARRICADE", 1}}));
}

// ---------------------------------------------------------------- selections

class SelectionTest : public ModulesTest {
protected:
    std::shared_ptr<backend::OperatorObject> Operator(const std::string& id, PlayerSide type,
                                                      std::vector<std::string> weapons) {
        auto op = std::make_shared<backend::OperatorObject>();
        op->SetItemId(id);
        // This local hides the fixture's member of the same name inside the helper.
        backend::OperatorInvData server;
        server.operatorID = id;
        server.operatorType = type;
        for (auto& w : weapons) {
            backend::WeaponInvData entry;
            entry.weaponID = w;
            server.weaponsAssignable.push_back(entry);
        }
        op->operatorServerData = server;
        db->operatorClientDatabase.push_back(op);
        // The list and the table by id hold the same object, so a change to it shows through
        // either.
        db->cachedOperatorClientServerData.TryAdd(id, op);
        return op;
    }
    void Weapon(const std::string& id, ItemType type) {
        auto w = std::make_shared<backend::WeaponObject>();
        w->SetItemId(id);
        w->itemType = type;
        db->weaponClientDatabase.push_back(w);
    }
    void SetUp() override {
        ModulesTest::SetUp();
        Weapon("AR00", ItemType::Primary);
        Weapon("AR04", ItemType::Primary);
        Weapon("PS00", ItemType::Secondary);
        // The order of the weapons matters. "XX" is not in the weapon database and is passed over,
        // then AR04 wins the primary slot because it stands before AR00, and PS00 fills the
        // secondary one.
        Operator("OP10", PlayerSide::Attacker, {"XX", "AR04", "AR00", "PS00"});
        Operator("both", PlayerSide::None, {"AR00"});
        Operator("OP20", PlayerSide::Defender, {"PS00"});
        backend::WeaponInvData owned;
        owned.weaponID = "AR04";
        // Only AR04 is owned, with a scope assigned for OP10, so a pick of PS00 ends up with an
        // empty attachment list.
        owned.assignedAttachments = {{"OP10", {"scope"}}};
        db->weaponInventoryData.push_back(owned);
    }
    std::unique_ptr<SelectionModule> Module() {
        // The callback ignores the player and the selection and returns two fixed ids, which the
        // module appends after the weapons.
        return std::make_unique<SelectionModule>(server->match, *server, data, settings,
                                                 [](const MatchPlayerPtr&, const SelectionResult&) {
                                                     return std::vector<std::string>{"grappleGun", "droneUtility"};
                                                 });
    }
};

TEST_F(SelectionTest, AnEmptyPickBecomesARandomOneOfThePlayersSide) {
    auto module = Module();
    MatchPlayerPtr human = AddPlayer("human", 1);
    human->SetSide(PlayerSide::Attacker);
    bool modified = false;
    auto pick = module->ValidateLoadoutSelection(human, std::make_shared<SelectionResult>(), modified);
    EXPECT_TRUE(modified);
    EXPECT_EQ(pick->selectionOfPlayerID, "human");
    EXPECT_EQ(pick->selectedOperator, "OP10");  // "both" is never drawn for a side
    EXPECT_EQ(*pick->selectedWeapons, (std::vector<std::string>{"AR04", "PS00", "grappleGun", "droneUtility"}));
    EXPECT_EQ(pick->selectedAttachments, (SelectionResult::ItemTable{{"AR04", {"scope"}}, {"PS00", {}}}));
    EXPECT_EQ(pick->spawnPointID, -1);

    // Missing picks too.
    modified = false;
    EXPECT_EQ(module->ValidateLoadoutSelection(human, nullptr, modified)->selectedOperator, "OP10");
    EXPECT_TRUE(modified);
}

TEST_F(SelectionTest, TheDrawSkipsTakenAndBotExcludedOperatorsAndReportsWhenNoneIsLeft) {
    auto module = Module();
    MatchPlayerPtr bot = AddPlayer(Guid::NewGuid().ToString(), 2, true);
    bot->SetSide(PlayerSide::Defender);
    EXPECT_EQ(module->GetRandomOperatorFromCatalog(bot, nullptr)->itemId(), "OP20");
    // The exclusion is set after the module was built and still applies to the next draw, which
    // then has no defender left.
    settings->gamemodeMatchSettings->operatorsNotSelectableByAI = {"OP20"};
    log.Clear();
    EXPECT_EQ(module->GetRandomOperatorFromCatalog(bot, nullptr), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    // The bot's own side is still Defender, and passing Attacker does not bring in OP10. The
    // result is a usable selection object with an empty operator and no weapons, not null.
    auto pick = module->GenerateRandomSelection(bot, PlayerSide::Attacker);
    EXPECT_EQ(pick->selectedOperator, "");
    EXPECT_TRUE(pick->selectedWeapons->empty());

    // Taken operators are skipped for everyone; a side-less player draws from every type.
    settings->gamemodeMatchSettings->operatorsNotSelectableByAI.clear();
    // With both sided operators taken only "both" remains, which a player without a side can draw
    // although sided players never get it.
    module->SetOperatorsTakenRef(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"OP10", "OP20"}));
    MatchPlayerPtr loner = AddPlayer("loner", 3);
    EXPECT_EQ(module->GetNewOperator(loner)->itemId(), "both");
}

TEST_F(SelectionTest, TheLastValidationDecidesTheModifiedFlag) {
    auto module = Module();
    MatchPlayerPtr human = AddPlayer("human", 1);
    auto pick = std::make_shared<SelectionResult>();
    pick->selectedOperator = "OP10";
    pick->selectedWeapons->push_back("AR00");
    int runs = 0;
    // Starts as true to show that validating a sound pick clears the flag and returns the same
    // object, not a copy.
    bool modified = true;
    EXPECT_EQ(module->ValidateLoadoutSelection(human, pick, modified), pick);
    EXPECT_FALSE(modified);
    module->AddValidationToSelectionOfPlayer([&](const MatchPlayerPtr&, SelectionResult&) { return ++runs, true; });
    module->AddValidationToSelectionOfPlayer([&](const MatchPlayerPtr&, SelectionResult&) { return ++runs, false; });
    EXPECT_EQ(module->ValidateLoadoutSelection(human, pick, modified), pick);
    EXPECT_FALSE(modified);
    // Both validations ran, so the first one's true does not stop the chain; the second one's
    // false then overwrites it.
    EXPECT_EQ(runs, 2);
    // Swapping the two puts the one returning true last, and the flag follows: false then true
    // gives true.
    module->cachedValidations = {module->cachedValidations[1], module->cachedValidations[0]};
    module->ValidateLoadoutSelection(human, pick, modified);
    EXPECT_TRUE(modified);
}

}  // namespace
}  // namespace offline_server_test

// The match scoreboards and their rows in virtual time: number formats and colours, the bot and
// local rows' buttons, the columns by side and by position, the hold-to-show button and the
// local player's death, the last match result, ill-typed properties, the friend request and
// report windows, and a row whose player has left.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "core/platform_handler.hpp"
#include "core/pooling.hpp"
#include "core/services/scoreboard_services.hpp"
#include "engine/application.hpp"
#include "engine/gameobject.hpp"
#include "engine/rich_text.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"
#include "hud/input/global_input_manager.hpp"
#include "hud/screens/pause_menu_hud.hpp"
#include "hud/screens/scoreboard.hpp"
#include "hud/screens/scoreboard_entry.hpp"
#include "hud/touch/hud_layout.hpp"
#include "hud/touch/mobile_hud.hpp"
#include "hud/touch/on_screen_button.hpp"
#include "match/game_mode_events.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/replication_world.hpp"
#include "support/controller_stubs.hpp"
#include "support/log_capture.hpp"
#include "support/word_lookup.hpp"

namespace quelmark::hud {
namespace {

// This id has GUID form, unlike the others here. The button test relies on the row taking its
// player for a bot.
constexpr const char* kBotId = "6f9619ff-8b86-d011-b42d-00c04fc964ff";

// Every yes/no window asked for, kept open until the test confirms it.
struct RecordingConfirmations : IConfirmationWindows {
    // Requests are copied in the order they come, so a test can read their texts and flags after
    // the click.
    std::vector<ConfirmationRequest> asked;
    // Answers true as if the window had opened but runs nothing in the request, so a click's
    // effect ends at the asking.
    bool ShowConfirmation(const ConfirmationRequest& request) override {
        asked.push_back(request);
        return true;
    }
};

engine::GameObject* Child(const char* name, engine::GameObject* parent) {
    auto* go = engine::GameObject::Create(name);
    // A null parent is allowed and leaves the new object without one.
    if (parent) go->transform().SetParent(&parent->transform(), false);
    return go;
}

engine::Text* Label(const char* name, engine::GameObject* parent) {
    return Child(name, parent)->AddComponent<engine::Text>();
}

// Surrounds the loopback match with what a scoreboard needs: a service that records confirmation
// windows, a word lookup with predictable texts, and two pools of twelve rows. Tests fill
// match->players, build a board with MakeBoard or take a row straight from the pool, then read the
// labels and columns back.
class ScoreboardTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        confirmationsToken = engine::RegisterService<IConfirmationWindows>(&confirmations);
        // Each word is its key and a placeholder, so a finished text tells which key it came from:
        // key 344 gives "word344 {0}", and the name then takes the place of {0}.
        testing_support::SetWords([](int32_t key) { return "word" + std::to_string(key) + " {0}"; });
        rows = RowIdentity("rows/panel", 12);
        // The pause menu's rows have an identity of their own, so the panel and the menu draw from
        // separate pools.
        pauseRows = RowIdentity("rows/pause", 12);
    }
    void TearDown() override {
        testing_support::ResetWords();
        // The registered service is a member of this fixture, so its registration is given up
        // here, before the base class takes the world down.
        confirmationsToken = {};
        WorldTest::TearDown();
    }

    // count inactive pooled rows of one identity, each with its labels and both buttons.
    IdentityPtr RowIdentity(const char* name, int count) {
        auto identity = std::make_shared<IdentityType>();
        identity->name = name;
        identity->addressablePath = name;
        // Called by hand once the name and path are set, and before a row refers to the identity.
        identity->OnValidate();
        for (int i = 0; i < count; ++i) {
            auto* go = engine::GameObject::Create(name);
            auto* row = go->AddComponent<ScoreboardEntry>();
            row->username = engine::Ref<engine::Text>(Label("name", go));
            row->score = engine::Ref<engine::Text>(Label("score", go));
            row->kills = engine::Ref<engine::Text>(Label("kills", go));
            row->deaths = engine::Ref<engine::Text>(Label("deaths", go));
            row->assists = engine::Ref<engine::Text>(Label("assists", go));
            row->ping = engine::Ref<engine::Text>(Label("ping", go));
            row->addFriendButton = engine::Ref<engine::Button>(Child("friend", go)->AddComponent<engine::Button>());
            row->reportButton = engine::Ref<engine::Button>(Child("report", go)->AddComponent<engine::Button>());
            row->identityType = identity;
            row->SetAllowPooling(true);
            // Rows enter the pool switched off. In these tests a row counts as shown only while
            // its object is active.
            go->SetActive(false);
            PoolingManager::AddToPool(identity, row, nullptr, false);
        }
        return identity;
    }

    template <class Board>
    Board* MakeBoard() {
        auto* go = engine::GameObject::Create("panel");
        auto* board = go->AddComponent<Board>();
        // The panel starts hidden, so a later check that it is active shows that the board opened
        // it.
        go->SetActive(false);
        board->scoreboardEntryIdentity = rows;
        board->scoreboardEntryForPauseMenuIdentity = pauseRows;
        board->scoreboardContentLeft = engine::Ref<engine::Transform>(&Child("left", go)->transform());
        board->scoreboardContentRight = engine::Ref<engine::Transform>(&Child("right", go)->transform());
        return board;
    }

    MatchPlayerPtr Named(const std::string& id, const std::string& name, PlayerSide side = PlayerSide::None,
                         PlayerTeam team = PlayerTeam::None) {
        // The second argument is just the id's length, so "me" and "p2" both get 2. Tests must
        // tell players apart by id, not by this number.
        auto p = Player(id, static_cast<int32_t>(id.size()));
        p->playerName = name;
        p->side = side;
        p->team = team;
        return p;
    }

    // The shown rows under a parent, in sibling order, as "playerID".
    static std::vector<std::string> RowsUnder(engine::Transform* parent) {
        std::vector<std::string> ids;
        for (size_t i = 0; i < parent->childCount(); ++i) {
            engine::GameObject& go = parent->GetChild(i)->gameObject();
            auto* row = go.GetComponent<ScoreboardEntry>();
            // A hidden row can still be a child of the column, so a row counts only while it is
            // active and bound to a player. Children without a row component are passed over.
            if (row && go.activeSelf() && row->shownPlayer()) ids.push_back(row->shownPlayer()->playerID);
        }
        return ids;
    }

    static ScoreboardEntry* FirstRow(engine::Transform* parent) {
        for (size_t i = 0; i < parent->childCount(); ++i)
            if (auto* row = parent->GetChild(i)->gameObject().GetComponent<ScoreboardEntry>();
                row && row->gameObject().activeSelf())
                return row;
        return nullptr;
    }

    RecordingConfirmations confirmations;
    // Declared after the recorder, so it is destroyed first and the registration cannot outlast
    // the object it points to.
    engine::ServiceToken confirmationsToken;
    IdentityPtr rows;
    IdentityPtr pauseRows;
};

// The sign is not counted as a digit: -1 with four digits gives "-0001", five characters long. The
// width is only a minimum, so 12345 with four digits is not cut.
TEST(ScoreboardDigits, NumbersHaveTheirMinimumDigitsWithTheSignInFront) {
    struct Case {
        long long value;
        int digits;
        const char* text;
    };
    const Case cases[] = {{120, 4, "0120"}, {0, 4, "0000"}, {12345, 4, "12345"}, {-1, 4, "-0001"},
                          {46, 3, "046"},   {-1, 3, "-001"}, {1000, 3, "1000"}};
    for (const Case& c : cases) EXPECT_EQ(MinimumDigits(c.value, c.digits), c.text) << c.value;
    // The ping is rounded to the nearest whole number before it is padded to three digits. Cutting
    // the fraction off would turn 45.6 into 045 and fail here, while 45.4 gives 045 either way.
    EXPECT_EQ(PingDigits(45.6f), "046ms");
    EXPECT_EQ(PingDigits(45.4f), "045ms");
    EXPECT_EQ(PingDigits(-1.0f), "-001ms");
    EXPECT_EQ(ScoreDigits(120), "0120");
    EXPECT_EQ(ColourTagged("yellow", "7"), "<color=\"yellow\">7</color>");
}

// The name and the numbers have separate colours. The local player's row is yellow throughout,
// whatever colour is passed. For others the argument colours the name alone, with white when it is
// empty, and the numbers stay white.
TEST_F(ScoreboardTest, ARowWritesEveryLabelInItsPlayersColourWithTheMasterClientMarked) {
    struct Case {
        const char* id;
        const char* name;
        bool master;
        const char* colourArg;
        const char* nameColour;
        const char* numberColour;
    };
    const Case cases[] = {
        {"me", "Me", false, "", "yellow", "yellow"},
        {"me", "Me", true, "red", "yellow", "yellow"},  // the local row stays yellow
        {"p2", "<b>Two</b>", true, "", "white", "white"},
        {"p2", "Two", false, "red", "red", "white"},  // the colour argument is the name's only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.master ? " master" : ""));
        MatchPlayerPtr p = Named(c.id, c.name);
        p->SetScore(120);
        p->SetKills(7);
        p->SetDeaths(3);
        p->SetAssists(0);
        p->SetPing(45.6f);
        // The match holds just this player, because a row looks its player up there. "nobody"
        // matches no id, so no row is marked as master in those cases.
        match->players = {p};
        match->masterClientID = c.master ? c.id : "nobody";
        auto* row = PoolingManager::GetFromPool<ScoreboardEntry>(rows, true, false, false, nullptr);
        ASSERT_NE(row, nullptr);
        row->Render(p, c.colourArg);
        const std::string nameCol = std::string("<color=\"") + c.nameColour + "\">";
        const std::string numCol = std::string("<color=\"") + c.numberColour + "\">";
        // The space after the name is written with or without the mark, so an unmarked "Two" ends
        // in a space before its closing tag. The name is escaped, so tags in a player's name show
        // as text instead of styling the row.
        EXPECT_EQ(row->username->text, nameCol + engine::EscapeMarkup(c.name) + " " + (c.master ? "(M)" : "") + "</color>");
        EXPECT_EQ(row->score->text, numCol + "0120</color>");
        // Kills, deaths and assists are not padded, unlike the score (120 gives 0120) and the ping
        // (45.6 gives 046ms).
        EXPECT_EQ(row->kills->text, numCol + "7</color>");
        EXPECT_EQ(row->deaths->text, numCol + "3</color>");
        EXPECT_EQ(row->assists->text, numCol + "0</color>");
        EXPECT_EQ(row->ping->text, numCol + "046ms</color>");
        // Switched off so that this row no longer shows when the next case takes one from the
        // pool.
        row->gameObject().SetActive(false);
    }
}

// Minus one stands for "no value", whether the key is absent or of the wrong type, but only the
// wrong type is warned of. It goes through the usual formats, so the score shows -0001, the kills
// -1 and the ping -001ms.
TEST_F(ScoreboardTest, MissingOrIllTypedPropertiesShowMinusOneWithOneWarningPerKeyAndPlayer) {
    MatchPlayerPtr p = Named("p2", "Two");
    // Clearing first leaves the score and deaths absent, while kills and ping come back as
    // strings, so one row covers both causes.
    p->customProperties->Clear();
    p->customProperties->UpdateKeyValue("Kills", std::string("many"));
    p->customProperties->UpdateKeyValue("Ping", std::string("fast"));
    match->players = {p};
    auto* row = PoolingManager::GetFromPool<ScoreboardEntry>(rows, true, false, false, nullptr);
    ASSERT_NE(row, nullptr);
    // Drops what the setup logged. The two renders after it must then give one warning per key,
    // not one per draw.
    log.Clear();
    row->Render(p, {});
    row->Render(p, {});
    EXPECT_EQ(row->score->text, "<color=\"white\">-0001</color>");
    EXPECT_EQ(row->kills->text, "<color=\"white\">-1</color>");
    EXPECT_EQ(row->deaths->text, "<color=\"white\">-1</color>");
    EXPECT_EQ(row->ping->text, "<color=\"white\">-001ms</color>");
    EXPECT_EQ(log.CountSubstring("\"Kills\" of player p2 is not of the expected type"), 1);
    EXPECT_EQ(log.CountSubstring("\"Ping\" of player p2 is not of the expected type"), 1);
    EXPECT_EQ(log.CountSubstring("\"Deaths\""), 0) << "an absent key is no warning";
}

// Another player's row shows both buttons, the local player's hides them, and a bot's leaves them
// as they were. Telling "left alone" from "hidden" or "shown" takes two bot cases, one for each
// start state. The own row's buttons are wired for clicks although they are hidden; a bot's are
// not.
TEST_F(ScoreboardTest, FriendAndReportButtonsShowForOthersHideOnTheOwnRowAndStayUntouchedOnABot) {
    struct Case {
        const char* id;
        bool startShown;
        bool shown;
        bool wired;
    };
    const Case cases[] = {{"p2", false, true, true},
                          {"me", true, false, true},
                          {kBotId, false, false, false},
                          {kBotId, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.startShown ? " shown" : " hidden"));
        MatchPlayerPtr p = Named(c.id, "Name");
        match->players = {p};
        auto* row = PoolingManager::GetFromPool<ScoreboardEntry>(rows, true, false, false, nullptr);
        ASSERT_NE(row, nullptr);
        // For the other player and the local one the start state is the opposite of the expected
        // one, so those cases pass only if the row acts.
        row->addFriendButton->gameObject().SetActive(c.startShown);
        row->reportButton->gameObject().SetActive(c.startShown);
        row->Render(p, {});
        EXPECT_EQ(row->addFriendButton->gameObject().activeSelf(), c.shown);
        EXPECT_EQ(row->reportButton->gameObject().activeSelf(), c.shown);
        EXPECT_EQ(row->addFriendButton->onClick.listenerCount(), c.wired ? 1 : 0);
        EXPECT_EQ(row->reportButton->onClick.listenerCount(), c.wired ? 1 : 0);
        row->gameObject().SetActive(false);
        EXPECT_EQ(row->addFriendButton->onClick.listenerCount(), 0) << "a disabled row drops its clicks";
    }
}

// The requests are recorded in click order: index 0 is the friend request, index 1 the report. The
// first is a plain question with its text in description; the second asks for typed input and has
// its text in inputTitle.
TEST_F(ScoreboardTest, TheFriendRequestAndTheReportAskWithTheirWordKeysAndTheNameEscaped) {
    MatchPlayerPtr p = Named("p2", "<i>Two</i>");
    match->players = {p};
    auto* row = PoolingManager::GetFromPool<ScoreboardEntry>(rows, true, false, false, nullptr);
    ASSERT_NE(row, nullptr);
    row->Render(p, {});
    row->addFriendButton->onClick.Invoke();
    row->reportButton->onClick.Invoke();
    // This must stop the test on failure, since the lines below index both entries.
    ASSERT_EQ(confirmations.asked.size(), 2u);
    // Key 344 gives "word344 {0}", and the escaped name replaces {0}, so tags in a name cannot
    // style the window.
    EXPECT_EQ(confirmations.asked[0].description, "word344 " + engine::EscapeMarkup("<i>Two</i>"));
    EXPECT_FALSE(confirmations.asked[0].useInput);
    EXPECT_FALSE(confirmations.asked[0].cache);
    EXPECT_TRUE(confirmations.asked[1].useInput);
    EXPECT_EQ(confirmations.asked[1].inputTitle, "word342 " + engine::EscapeMarkup("<i>Two</i>"));
    EXPECT_FALSE(confirmations.asked[1].duplicateCheck);
}

// A click looks the player up in the match before it acts. If the player is gone, the row resets
// itself: no window, no shown player, an empty name and unwired clicks.
TEST_F(ScoreboardTest, ARowWhosePlayerLeftIsResetInsteadOfActingForIt) {
    MatchPlayerPtr p = Named("p2", "Two");
    match->players = {Named("me", "Me"), p};
    auto* row = PoolingManager::GetFromPool<ScoreboardEntry>(rows, true, false, false, nullptr);
    ASSERT_NE(row, nullptr);
    row->Render(p, {});
    // The test's own p still holds the object, so its lifetime tells the row nothing; the match's
    // list is what shows that the player left.
    match->players = {match->players[0]};  // p2 leaves
    row->addFriendButton->onClick.Invoke();
    EXPECT_TRUE(confirmations.asked.empty());
    EXPECT_EQ(row->shownPlayer(), nullptr);
    EXPECT_EQ(row->username->text, "");
    // The test gives up its own reference before the second click, which must not need the player
    // any more.
    p.reset();
    row->reportButton->onClick.Invoke();  // unwired by the reset: nothing happens
    EXPECT_TRUE(confirmations.asked.empty());
}

// The columns go by side, and a player without a side joins the attackers on the right. The
// match's order is kept within a column: d1 before d2, a1 before n1.
TEST_F(ScoreboardTest, TeamModesPutDefendersLeftAndEverybodyElseRight) {
    match->players = {Named("a1", "A1", PlayerSide::Attacker), Named("d1", "D1", PlayerSide::Defender),
                      Named("n1", "N1", PlayerSide::None), Named("d2", "D2", PlayerSide::Defender)};
    auto* board = MakeBoard<CQBScoreboardManager>();
    board->RenderScoreboard();
    EXPECT_EQ(RowsUnder(board->scoreboardContentLeft.get()), (std::vector<std::string>{"d1", "d2"}));
    EXPECT_EQ(RowsUnder(board->scoreboardContentRight.get()), (std::vector<std::string>{"a1", "n1"}));
    // The cache covers both columns, so it holds 2 + 2 rows.
    EXPECT_EQ(board->cachedEntries.size(), 4u);
    board->DisableScoreboard();
    EXPECT_TRUE(RowsUnder(board->scoreboardContentLeft.get()).empty());
    EXPECT_TRUE(board->cachedEntries.empty()) << "hidden rows leave the cache and stay in the pool";
}

// Positions count from 0: even ones go left, odd ones right. Five players give p0, p2, p4 and p1,
// p3; a single player leaves the right column empty, and none leaves both empty.
TEST_F(ScoreboardTest, FreeForAllAlternatesColumnsByPosition) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{5}}) {
        SCOPED_TRACE(n);
        match->players.clear();
        for (size_t i = 0; i < n; ++i) match->players.push_back(Named("p" + std::to_string(i), "P"));
        auto* board = MakeBoard<FFAScoreboardManager>();
        board->RenderScoreboard();
        std::vector<std::string> left, right;
        for (size_t i = 0; i < n; ++i) (i % 2 == 0 ? left : right).push_back("p" + std::to_string(i));
        EXPECT_EQ(RowsUnder(board->scoreboardContentLeft.get()), left);
        EXPECT_EQ(RowsUnder(board->scoreboardContentRight.get()), right);
        // Hides this pass's rows before the next pass builds a new board.
        board->DisableScoreboard();
    }
}

// With no current match the board falls back on lastMatchResult and splits its players by position
// as in a running match. With neither, the list is simply empty.
TEST_F(ScoreboardTest, WithoutAMatchThePanelListsTheLastResultsPlayers) {
    auto result = std::make_shared<MatchResult>();
    result->players = {Named("r1", "R1"), Named("r2", "R2")};
    net->lastMatchResult = result;
    net->SetCurrentMatch(nullptr);
    auto* board = MakeBoard<FFAScoreboardManager>();
    board->RenderScoreboard();
    EXPECT_EQ(RowsUnder(board->scoreboardContentLeft.get()), (std::vector<std::string>{"r1"}));
    EXPECT_EQ(RowsUnder(board->scoreboardContentRight.get()), (std::vector<std::string>{"r2"}));
    board->DisableScoreboard();
    net->lastMatchResult = nullptr;
    EXPECT_TRUE(ScoreboardBase::GetPlayers().empty());
}

// The panel follows the button's changes: a press shows it, a release hides it. The local player's
// death hides it in between, and the button, though still held, must not bring it back.
TEST_F(ScoreboardTest, HoldingTheButtonShowsThePanelAndTheLocalPlayersDeathHidesItWhileHeld) {
    match->players = {Named("me", "Me"), Named("p2", "Two")};
    auto* board = MakeBoard<FFAScoreboardManager>();
    // Initialize registers the board's button with the input manager and starts listening for
    // deaths. Deinitialize has to undo both, which the end of this test checks.
    board->Initialize();
    // The manager hands out the board's own button by address, so pressing the member below is
    // pressing the registered input.
    ASSERT_EQ(GlobalInputManager::input()->GetInput<InputControlButton>(kScoreboardInputName),
              &board->inputToOpenScoreboard);
    board->inputToOpenScoreboard.SetPressed(true);
    EXPECT_TRUE(board->gameObject().activeSelf());
    EXPECT_EQ(board->cachedEntries.size(), 2u);
    match::OnPlayerDiedEvent().Invoke(match->players[1], match->players[0], "W", engine::Vector3{});
    EXPECT_TRUE(board->gameObject().activeSelf()) << "another player's death leaves it";
    // The first argument is the player who died: the local player here, the other one in the call
    // above.
    match::OnPlayerDiedEvent().Invoke(match->players[0], match->players[1], "W", engine::Vector3{});
    EXPECT_FALSE(board->gameObject().activeSelf()) << "hidden although the button is still held";
    EXPECT_TRUE(board->inputToOpenScoreboard.isPressed());
    // A release after that early hide must change nothing: the panel is closed already and stays
    // closed.
    board->inputToOpenScoreboard.SetPressed(false);
    EXPECT_FALSE(board->gameObject().activeSelf());
    board->Deinitialize();
    EXPECT_EQ(match::OnPlayerDiedEvent::listenerCount(), 0);
    // The list holds the addresses of buttons that live inside their boards, so an entry left
    // behind could outlive its board.
    const auto& inputs = GlobalInputManager::input()->inputs;
    EXPECT_EQ(std::find(inputs.begin(), inputs.end(), &board->inputToOpenScoreboard), inputs.end());
}

// These pages go by team, not by side as the in-match panel does. Resistance goes to the red page
// and everybody else, also a player without a team, to the blue one. r1 and r2 share a team but
// not a side, so sorting by side would fail.
TEST_F(ScoreboardTest, ThePauseMenusPagesSplitByTeamOrListEveryPlayer) {
    match->players = {Named("r1", "R1", PlayerSide::Attacker, PlayerTeam::Resistance),
                      Named("l1", "L1", PlayerSide::Defender, PlayerTeam::LastOrder),
                      Named("n1", "N1"), Named("r2", "R2", PlayerSide::Defender, PlayerTeam::Resistance)};
    auto* menuGo = engine::GameObject::Create("pause");
    auto* menu = menuGo->AddComponent<PauseMenuHUD>();
    menu->scoreboardDoubleUI = engine::Ref<engine::GameObject>(Child("double", menuGo));
    menu->scoreboardContentDoubleRed = engine::Ref<engine::Transform>(&Child("red", menuGo)->transform());
    menu->scoreboardContentDoubleBlue = engine::Ref<engine::Transform>(&Child("blue", menuGo)->transform());
    menu->scoreboardSingleUI = engine::Ref<engine::GameObject>(Child("single", menuGo));
    menu->scoreboardContentSingle = engine::Ref<engine::Transform>(&Child("list", menuGo)->transform());
    // Both pages start hidden, so the active check shows that the board opened the right one.
    menu->scoreboardDoubleUI->SetActive(false);
    menu->scoreboardSingleUI->SetActive(false);

    auto* cqb = MakeBoard<CQBScoreboardManager>();
    cqb->RenderScoreboardPauseMenu(menu);
    EXPECT_TRUE(menu->scoreboardDoubleUI->activeSelf());
    EXPECT_EQ(RowsUnder(menu->scoreboardContentDoubleRed.get()), (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(RowsUnder(menu->scoreboardContentDoubleBlue.get()), (std::vector<std::string>{"l1", "n1"}));
    cqb->DisableScoreboardPauseMenu(menu);
    EXPECT_FALSE(menu->scoreboardDoubleUI->activeSelf());
    // The menu's rows have a cache apart from the panel's cachedEntries, and closing the menu must
    // empty it.
    EXPECT_TRUE(cqb->cachedEntriesForPauseMenu.empty());

    // The same menu serves the other board. Free-for-all uses the single page and lists the
    // players in the match's order, whatever their team or side.
    auto* ffa = MakeBoard<FFAScoreboardManager>();
    ffa->RenderScoreboardPauseMenu(menu);
    EXPECT_TRUE(menu->scoreboardSingleUI->activeSelf());
    EXPECT_EQ(RowsUnder(menu->scoreboardContentSingle.get()), (std::vector<std::string>{"r1", "l1", "n1", "r2"}));
    ffa->DisableScoreboardPauseMenu(menu);
    EXPECT_FALSE(menu->scoreboardSingleUI->activeSelf());
    EXPECT_TRUE(RowsUnder(menu->scoreboardContentSingle.get()).empty());
}

}  // namespace
}  // namespace quelmark::hud

namespace quelmark::hud {
namespace {

// The operator the phone HUD builds its controls for.
class PhoneOperator : public testing::StubNetworkedController {
public:
    // The type under which this controller is announced to the HUD in the test below.
    StreamObjectType objectType() const override { return StreamObjectType::Operator; }
};

}  // namespace

// Follows the button the whole way, from the shipped profile through the HUD that builds it to the
// panel. The test itself never connects button and board: they meet by the input name alone, so a
// name changed on one side fails here.
TEST_F(ScoreboardTest, TheShippedPhoneLayoutsScoreboardButtonHoldsThePanelOpen) {
    // The path is relative, so the test has to run from the directory that contains assets.
    std::ifstream file("assets/hud/HUDProfile.json");
    std::stringstream text;
    text << file.rdbuf();
    auto shipped = touch::CustomHUDProfileScriptableObject::FromText(text.str(), "HUDProfile");
    ASSERT_TRUE(shipped);
    std::shared_ptr<touch::CustomHUDItem> item;
    for (const auto& i : shipped->defaultProfile.itemLists)
        if (i->inputName == kScoreboardInputName) item = i;
    ASSERT_TRUE(item) << "the shipped layout has a scoreboard button";
    EXPECT_EQ(item->supportedControllers, StreamObjectType::NotBuildIn) << "under every controller";
    EXPECT_EQ(item->buttonIconTexture, "hud/icons/Scoreboard");

    // The phone HUD builds it from its template, on a 1560x720 phone screen.
    engine::Screen::SetResolution(1560, 720, false);
    // The platform is a static setting that other tests see too, so the last line of this test
    // puts it back to PC.
    PlatformHandler::SetPlatformType(PlatformType::Mobile);
    auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    auto layout = std::make_shared<touch::CustomHUDProfileScriptableObject>();
    // The layout takes over all shipped templates but just the one item, so the scoreboard button
    // is the only control it lists.
    layout->templateObjects = shipped->templateObjects;
    layout->cacheLoad = std::string();
    layout->defaultProfile.itemLists = {item};
    auto* hudObject = engine::GameObject::Create("MobileHUD");
    hudObject->transform().SetParent(&canvas->transform(), false);
    auto* phone = hudObject->AddComponent<touch::MobileHUDHandle>();
    phone->loadedHUDProfile = layout;
    phone->mobileHUDList = engine::Ref<engine::Transform>(&hudObject->transform());
    PhoneOperator op;
    // The HUD builds its controls when it is told which controller is in use, and the frames after
    // this give it time to do so. op is declared in the test's own scope, so it lives through
    // them.
    ChangeUIForController().Invoke(&op);
    Frames(10);
    touch::FixedOnScreenButton* button = nullptr;
    // The button is found by its effective input name. The cast gives null if the HUD built
    // another class, and the check below then stops the test before the pointer is used.
    for (const auto& b : phone->cachedHUDButtons)
        if (b && b->effectiveInputName() == kScoreboardInputName) button = dynamic_cast<touch::FixedOnScreenButton*>(b.get());
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->buttonIcon);
    EXPECT_TRUE(button->buttonIcon->sprite) << "the icon draws its own sprite";

    match->players = {Named("me", "Me"), Named("p2", "Two")};
    auto* board = MakeBoard<FFAScoreboardManager>();
    board->Initialize();
    // Pressing the on-screen button must reach the board through the input registered by
    // Initialize. The frames after it give the press time to get there.
    button->SetIsPressed(true);
    Frames(2);
    EXPECT_TRUE(board->gameObject().activeSelf()) << "shown while held";
    EXPECT_EQ(board->cachedEntries.size(), 2u);
    button->SetIsPressed(false);
    Frames(2);
    EXPECT_FALSE(board->gameObject().activeSelf()) << "hidden on release";
    board->Deinitialize();
    PlatformHandler::SetPlatformType(PlatformType::PC);
}

}  // namespace quelmark::hud


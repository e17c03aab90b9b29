// The custom lobby page over a room the test sets up, with the game server's requests
// recorded by an in-process server that answers nothing (its reports are the page's handlers,
// called as the network manager calls them): the value tables, the code rule, the creator's
// controls and edits, the mode's change waiting for the echo, the columns.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "match/gamemode_data.hpp"
#include "menus/custom_lobby_page.hpp"
#include "menus/custom_lobby_tables.hpp"
#include "menus/windows/common_windows.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "offline_server/gamemode_settings.hpp"
#include "lobby_window_fixture.hpp"

namespace menus_test {

using namespace quelmark;
using namespace quelmark::menus;
namespace cl = quelmark::menus::custom_lobby;
using frontend::WindowManager;
using GameRequest = quelmark::GameServerClientRequestTags;

// ---------------------------------------------------------------- tables

TEST(CustomLobbyTables, EveryLookupAndItsDefault) {
    // The valid map indices run from 0 to 3, and an index on either side of them falls back to
    // Mansion. A name is looked up the other way by FindIndexByMap.
    EXPECT_EQ(cl::FindMapByIndex(1), "Subway");
    EXPECT_EQ(cl::FindMapByIndex(3), "OasisBasement");
    EXPECT_EQ(cl::FindMapByIndex(4), "Mansion");
    EXPECT_EQ(cl::FindMapByIndex(-1), "Mansion");
    EXPECT_EQ(cl::FindIndexByMap("Oasis"), 0);
    EXPECT_EQ(cl::FindIndexByMap("TestYard"), 2);
    struct ModeCase {
        MatchGameModeType mode;
        int index;
    };
    // The first five modes have entries of their own. The rest, including a number that is no enum
    // value, go to entry 0, so the way back is lossy: TeamDeathmatch gives 0, and 0 stands for
    // FreeForAll.
    for (const ModeCase& c : {ModeCase{MatchGameModeType::FreeForAll, 0}, {MatchGameModeType::BombDefuse, 1},
                              {MatchGameModeType::SecureTheArea, 2}, {MatchGameModeType::IntelGather, 3},
                              {MatchGameModeType::Practice, 4}, {MatchGameModeType::TeamDeathmatch, 0},
                              {MatchGameModeType::Tutorial, 0}, {static_cast<MatchGameModeType>(99), 0}}) {
        SCOPED_TRACE(int(c.mode));
        EXPECT_EQ(cl::FindIndexByGamemode(c.mode), c.index);
    }
    EXPECT_EQ(cl::FindGamemodeByIndex(4), MatchGameModeType::Practice);
    // There is no entry 7, and the fallback is again FreeForAll, in line with the lookup by mode.
    EXPECT_EQ(cl::FindGamemodeByIndex(7), MatchGameModeType::FreeForAll);
    // The last two pairs, 3 and 12, are sizes that are not offered. They land on entry 0, which
    // stands for one player.
    const std::vector<std::pair<int32_t, int>> players{{1, 0}, {2, 1}, {4, 2}, {6, 3}, {8, 4}, {10, 5}, {3, 0}, {12, 0}};
    for (auto [n, index] : players) EXPECT_EQ(cl::FindIndexByMaxPlayers(n), index) << n;
    EXPECT_EQ(cl::FindMaxPlayersByIndex(5), 10);
    // This fallback differs from the one above: an index past the end gives 2 players, the value
    // of entry 1.
    EXPECT_EQ(cl::FindMaxPlayersByIndex(6), 2);
    EXPECT_EQ(cl::TimeFromIndex(0), 30);
    EXPECT_EQ(cl::TimeFromIndex(8), 1800);
    // Unlisted times fall back to one minute in both directions: index 9 gives 60 seconds, and 45
    // seconds gives index 1, the entry for 60.
    EXPECT_EQ(cl::TimeFromIndex(9), 60);
    EXPECT_EQ(cl::IndexFromTime(1500), 7);
    EXPECT_EQ(cl::IndexFromTime(45), 1);
    EXPECT_EQ(cl::FindIndexByMaxRounds(1), 0);
    EXPECT_EQ(cl::FindIndexByMaxRounds(5), 2);
    // The offered round counts are 1, 3 and 5. An unlisted count such as 9 goes to the middle
    // entry.
    EXPECT_EQ(cl::FindIndexByMaxRounds(3), 1);
    EXPECT_EQ(cl::FindIndexByMaxRounds(9), 1);
    EXPECT_EQ(cl::FindMaxKillsByIndex(6), 100);
    EXPECT_EQ(cl::FindMaxKillsByIndex(7), 2);
    EXPECT_EQ(cl::FindIndexByMaxKills(75), 5);
    EXPECT_EQ(cl::FindIndexByMaxKills(30), 2);
}

TEST(CustomLobbyTables, ARoomCodeIsSixDecimalDigitsOfAnyScript) {
    struct Case {
        const char* text;
        bool code;
    };
    // The length is counted in characters, not bytes: the Arabic digits take two bytes each and
    // the fullwidth ones three, yet six of them make a code. Wrong lengths, a space, a letter and
    // a broken UTF-8 byte are refused. One literal is split in two because a hex escape would
    // otherwise swallow the digits after it.
    for (const Case& c : {Case{"123456", true}, {"\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6", true},  // ١٢٣٤٥٦
                          {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x95\xEF\xBC\x96", true},  // fullwidth
                          {"12345", false}, {"1234567", false}, {"12 456", false}, {"", false}, {"12345a", false},
                          {"\xC2\xB2" "23456", false},  // a superscript two is no decimal digit
                          {"12345\xFF", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cl::IsSixDigitCustomMatchCode(c.text), c.code);
    }
}

TEST(CustomLobbyTables, TheLabelsOfTheTimesPlayersRoundsAndKills) {
    // The caller passes the plural words, and the table makes the singular itself by dropping the
    // last character: "Minutes" becomes "1 Minute".
    const auto times = cl::TimeLabels("Seconds", "Minutes", false);
    ASSERT_EQ(times.size(), 9u);
    // The labels have to stay in step with TimeFromIndex, since the dropdown's position is used as
    // the index: entry 0 is 30 seconds and entry 8 is 1800 seconds, or 30 minutes.
    EXPECT_EQ(times[0], "30 Seconds");
    EXPECT_EQ(times[1], "1 Minute");
    EXPECT_EQ(times[2], "3 Minutes");
    EXPECT_EQ(times[8], "30 Minutes");
    // In Chinese the whole word, whose last character is no plural ending.
    EXPECT_EQ(cl::TimeLabels("\xE7\xA7\x92", "\xE5\x88\x86\xE9\x92\x9F", true)[1], "1 \xE5\x88\x86\xE9\x92\x9F");
    // The last label matches FindMaxPlayersByIndex(5), which is 10.
    EXPECT_EQ(cl::PlayerLabels("Players").back(), "10 Players");
    // Here the word comes in as a singular and the plural ending is added, the reverse of the time
    // labels.
    EXPECT_EQ(cl::RoundLabels("Round"), (std::vector<std::string>{"1 Round", "3 Rounds", "5 Rounds"}));
    EXPECT_EQ(cl::KillLabels().front(), "10");
}

// ---------------------------------------------------------------- the page

// The in-process game server: keeps what the client sends.
struct RecordingServer : IServer {
    // One entry is added to both lists for each message. Tests clear tags alone before the step
    // they measure, so after that an index into one list does not fit the other.
    std::vector<uint16_t> tags;
    std::vector<std::any> payloads;
    void MessageReceived(OfflineMessageReceivedEventsArgs& args) override {
        tags.push_back(args.Tag);
        payloads.push_back(args.data);
    }
    // The interface requires this function, but no login takes place in these tests.
    void Authenticate(const std::string&) override {}
    int Count(GameRequest tag) const {
        return int(std::count(tags.begin(), tags.end(), static_cast<uint16_t>(tag)));
    }
};

// Runs the page against a room in memory and the recording server. Open builds both the room and
// the page; the tests then call the page's input handlers and count the requests that reach the
// server.
class CustomLobbyTest : public LobbyWindowsTest {
protected:
    void SetUp() override {
        LobbyWindowsTest::SetUp();
        RegisterCustomLobbyTypes();
        net->InitializeLobbyClient<OfflineUnityClient>();
        auto* client = net->InitializeMatchClient<OfflineUnityClient>();
        // The client gets a plain pointer to the fixture's member, so what the page sends lands in
        // the recorder within the same process.
        client->server = &server;
        StormvaleNetwork::localPlayer().playerID = "P-me";
    }
    void TearDown() override {
        // The page is destroyed and a frame is run while the network and the windows still exist,
        // so its own cleanup can use them. The pointer is null when a test opened no page or has
        // already destroyed it.
        if (page) engine::Destroy(&page->gameObject());
        Frames(1);
        LobbyWindowsTest::TearDown();
    }
    // Sets the side, which sorts a player into a column. The name holds markup so that the columns
    // show whether it was escaped.
    static MatchPlayerPtr Player(const std::string& id, PlayerSide side) {
        auto p = std::make_shared<MatchPlayer>();
        p->playerID = id;
        p->playerName = "<b>" + id + "</b>";
        p->side = side;
        return p;
    }
    // A room of the mode with its settings, its players and its creator; then the page.
    void Open(MatchGameModeType mode, std::shared_ptr<GamemodeSettings> settings, const std::string& creator,
              std::vector<MatchPlayerPtr> players) {
        room = std::make_shared<CustomLobby>();
        room->matchID_ = "match-77";
        room->mapName_ = "Subway";
        room->SetGamemode(mode);
        room->SetGamemodePlugin(std::move(settings));
        room->SetCreatorId(creator);
        room->players() = std::move(players);
        // The room has to be in place before Initialize, because the page takes its mode,
        // settings, creator and players from it.
        net->currentCustomLobby = room;
        engine::GameObject* go = engine::GameObject::Create("CustomLobbyPage");
        page = go->AddComponent<CustomLobbyPageModule>();
        // The entries are placeholders, since the tests work with positions and not with labels.
        auto dropdown = [&](std::size_t entries) {
            auto* d = engine::GameObject::Create("Dropdown")->AddComponent<engine::Dropdown>();
            d->gameObject().transform().SetParent(&go->transform(), false);
            d->AddOptions(std::vector<std::string>(entries, "?"));
            return engine::Ref<engine::Dropdown>(d);
        };
        // The number of entries must cover the indices of the lookup tables: 4 maps, 5 modes, 6
        // player counts, 9 times, 3 round counts and 7 kill counts.
        page->mapDropdown = dropdown(4);
        page->gameModeDropdown = dropdown(5);
        page->playerDropdown = dropdown(6);
        page->gamephaseDropdown = dropdown(9);
        page->prepPhaseDropdown = dropdown(9);
        page->defusePhaseDropdown = dropdown(9);
        page->maxRoundsDropdown = dropdown(3);
        page->maxKillsDropdown = dropdown(7);
        // The player dropdown is the one that is wired to its handler, because the snap-back test
        // depends on SetValue raising the event. The other edits are made by calling the handlers
        // directly.
        page->playerDropdown->onValueChanged.AddListener(
            engine::Delegate<int>::Bind<&CustomLobbyPageModule::MaxPlayersChangedFromInput>(page));
        auto object = [&](const char* name) {
            engine::GameObject* o = engine::GameObject::Create(name);
            o->transform().SetParent(&go->transform(), false);
            return o;
        };
        page->teamGamePanel = engine::Ref<engine::GameObject>(object("Teams"));
        page->FFAGamePanel = engine::Ref<engine::GameObject>(object("FreeForAll"));
        auto content = [&](const char* name) {
            return engine::Ref<engine::RectTransform>(object(name)->AddComponent<engine::RectTransform>());
        };
        page->attackerContent = content("Attackers");
        page->defenderContent = content("Defenders");
        page->ffaContent = content("Everyone");
        page->startGameButton = engine::Ref<engine::Button>(object("Start")->AddComponent<engine::Button>());
        // This comes last, when the dropdowns, panels, contents and start button that the page
        // works on have been assigned.
        page->Initialize();
    }
    // Lists the names in the order of the children. Rows that the page has hidden stay under the
    // content, so they are skipped by their flag, as are children that are not player rows.
    std::vector<std::string> Column(const engine::Ref<engine::RectTransform>& content) const {
        std::vector<std::string> names;
        for (engine::Transform* child : content->gameObject().transform().children())
            if (auto* row = child->gameObject().GetComponent<CustomLobbyPlayerRow>();
                row && row->gameObject().activeSelf())
                names.push_back(row->playerNameText->text);
        return names;
    }

    // Each test gets its own fixture object, so the record starts empty without a reset.
    RecordingServer server;
    std::shared_ptr<CustomLobby> room;
    CustomLobbyPageModule* page = nullptr;
};

TEST_F(CustomLobbyTest, OnlyTheCreatorMayChangeTheRoomAndTheRoomCodeStartsAsTheMatchId) {
    // The same steps are run as creator and as guest, so a difference in the results comes from
    // the creator id alone.
    for (const char* creator : {"P-me", "P-other"}) {
        SCOPED_TRACE(creator);
        auto settings = std::make_shared<offline_server::BombDefuseGamemodeSettings>();
        Open(MatchGameModeType::BombDefuse, settings, creator, {Player("P-me", PlayerSide::Attacker)});
        const bool creatorHere = std::string(creator) == "P-me";
        EXPECT_EQ(page->mapDropdown->interactable(), creatorHere);
        EXPECT_EQ(page->maxKillsDropdown->interactable(), creatorHere);
        EXPECT_EQ(page->startGameButton->interactable(), creatorHere);
        // Offline no code comes back: the room code stays the match id.
        EXPECT_EQ(page->roomCode, "match-77");
        // Requests sent while the page was opening are dropped, so the counts below belong to the
        // three calls that follow.
        server.tags.clear();
        // A guest's dropdowns are disabled, but the handlers are called directly here. They must
        // therefore check the creator themselves.
        page->MapNameChangedFromInput(0);
        page->ChangeGameGamephaseFromInput(2);
        page->ConfirmMatch();
        EXPECT_EQ(server.Count(GameRequest::EditMapName), creatorHere ? 1 : 0);
        EXPECT_EQ(server.Count(GameRequest::EditGamemodePlugin), creatorHere ? 1 : 0);
        EXPECT_EQ(server.Count(GameRequest::ConfirmCustomMatch), creatorHere ? 1 : 0);
        // Index 2 stands for 3 minutes, so the creator's edit writes 180. For a guest the record
        // keeps the 300 it was created with.
        EXPECT_EQ(settings->gamephaseTime, creatorHere ? 180 : 300);
        engine::Destroy(&page->gameObject());
        Frames(1);
        // The pointer is cleared so that TearDown does not destroy the page a second time.
        page = nullptr;
    }
}

TEST_F(CustomLobbyTest, TwoPlacesInARoomOfThreeSnapBackAndSendTheSettingsUnchanged) {
    auto settings = std::make_shared<offline_server::ClassicGamemodeSettings>();
    // The start value of 6 is chosen to sit above the three players in the room and to have an
    // entry of its own, number 3.
    settings->gamemodeMatchSettings->maxPlayers = 6;
    Open(MatchGameModeType::SecureTheArea, settings, "P-me",
         {Player("P-me", PlayerSide::Attacker), Player("P-2", PlayerSide::Defender), Player("P-3", PlayerSide::Defender)});
    EXPECT_EQ(page->playerDropdown->value(), 3);  // 6 players
    server.tags.clear();
    // SetValue raises the change event. Two places are too few for three players, so the page sets
    // the dropdown back to 3. That raises the event again, this time with 6, and the second pass
    // is the one that sends.
    page->playerDropdown->SetValue(1);  // 2 players
    EXPECT_EQ(page->playerDropdown->value(), 3);
    EXPECT_EQ(settings->gamemodeMatchSettings->maxPlayers, 6);
    EXPECT_EQ(server.Count(GameRequest::EditGamemodePlugin), 1) << "the snap back sends the unchanged settings";
    // Eight places hold the three players, so the value is stored and sent. The tags were not
    // cleared in between, which makes the total 2.
    page->playerDropdown->SetValue(4);  // 8 players
    EXPECT_EQ(settings->gamemodeMatchSettings->maxPlayers, 8);
    EXPECT_EQ(server.Count(GameRequest::EditGamemodePlugin), 2);
}

TEST_F(CustomLobbyTest, AModeChangeWaitsForTheServersEchoBehindAWaitingWindow) {
    Open(MatchGameModeType::FreeForAll, std::make_shared<GamemodeSettings>(), "P-me",
         {Player("P-me", PlayerSide::None), Player("P-2", PlayerSide::None)});
    EXPECT_TRUE(page->FFAGamePanel->activeSelf());
    EXPECT_EQ(Column(page->ffaContent).size(), 2u);
    // Entry 1 is BombDefuse. The handler sends the request and opens the waiting window, but
    // leaves the room's mode as it is.
    page->GamemodeChangedFromInput(1);
    EXPECT_EQ(server.Count(GameRequest::EditGamemode), 1);
    // The pointer is kept and used again after the echo. The window is cached, so closing it makes
    // it inactive and does not destroy it.
    auto waiting = WindowManager::CachedWindows<WaitingWindowEntity>();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_TRUE(waiting[0]->gameObject().activeSelf());
    // Nothing changes before the echo.
    EXPECT_TRUE(page->FFAGamePanel->activeSelf());
    // The echo: the new mode, the players on their sides.
    room->SetGamemode(MatchGameModeType::BombDefuse);
    // The test does the network manager's part: mode and players are written to the room first and
    // the handler is called afterwards, because the page redraws from the room.
    room->players() = {Player("P-me", PlayerSide::Attacker), Player("P-2", PlayerSide::Defender)};
    page->OnEditGamemode(MatchGameModeType::BombDefuse);
    EXPECT_FALSE(waiting[0]->gameObject().activeSelf());
    EXPECT_TRUE(page->teamGamePanel->activeSelf());
    EXPECT_FALSE(page->FFAGamePanel->activeSelf());
    // The name is wrapped in noparse, so the bold tags are displayed as text instead of being
    // applied.
    EXPECT_EQ(Column(page->attackerContent), (std::vector<std::string>{"<noparse><b>P-me</b></noparse>"}))
        << "names escaped for rich text";
    EXPECT_EQ(Column(page->defenderContent).size(), 1u);
    EXPECT_TRUE(Column(page->ffaContent).empty()) << "the old rows are hidden";
    // The dropdown follows the echoed mode, using the same index that FindIndexByGamemode gives
    // for it.
    EXPECT_EQ(page->gameModeDropdown->value(), 1);
}

TEST_F(CustomLobbyTest, ATeamDeathmatchRoomShowsTheFreeForAllEntryAndScoreboard) {
    // This mode has no dropdown entry of its own and falls back to 0. The player's side does not
    // matter: the mode alone picks the panel.
    Open(MatchGameModeType::TeamDeathmatch, std::make_shared<GamemodeSettings>(), "P-other",
         {Player("P-me", PlayerSide::Attacker)});
    EXPECT_EQ(page->gameModeDropdown->value(), 0);
    EXPECT_TRUE(page->FFAGamePanel->activeSelf());
    EXPECT_FALSE(page->teamGamePanel->activeSelf());
}

TEST_F(CustomLobbyTest, ANonClassicSettingsRecordLeavesTheClassicDropdownsAloneAndRefusesTheirEdits) {
    // The local player is the creator, so the edits refused below are turned down because of the
    // type of the settings and not for lack of rights.
    Open(MatchGameModeType::FreeForAll, std::make_shared<GamemodeSettings>(), "P-me", {});
    // The values are set without raising the change event and are not 0, so an overwrite by the
    // page would show.
    page->prepPhaseDropdown->SetValueWithoutNotify(5);
    page->maxRoundsDropdown->SetValueWithoutNotify(2);
    page->defusePhaseDropdown->SetValueWithoutNotify(6);
    page->ApplyChangesFromCustomMatchSettings();
    EXPECT_EQ(page->prepPhaseDropdown->value(), 5);
    EXPECT_EQ(page->maxRoundsDropdown->value(), 2);
    EXPECT_EQ(page->defusePhaseDropdown->value(), 6);
    server.tags.clear();
    page->ChangePrepPhaseFromInput(0);
    page->ChangeMaxRoundsFromInput(0);
    page->ChangeDefuseTimeFromInput(0);
    page->ChangeMaxKillsFromInput(0);  // no free-for-all data either
    // The whole list has to be empty, which rules out a request of another kind as well as a
    // settings edit.
    EXPECT_TRUE(server.tags.empty());
}

}  // namespace menus_test

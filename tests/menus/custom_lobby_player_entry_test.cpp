// The custom lobby's player row and the player information panel: kick and change-team buttons
// by creator and own row, the "Cant kick" window for a party member, the ping rewritten on new
// custom properties, and the statistics walk with its number format.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/rich_text.hpp"
#include "engine/ui.hpp"
#include "menus/custom_lobby_player_entry.hpp"
#include "menus/windows/common_windows.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/session/stormvale_network.hpp"
#include "lobby_window_fixture.hpp"

namespace menus_test {

using namespace quelmark;
using namespace quelmark::menus;

// Builds rows by hand from bare objects, so that Render can be tested without an authored prefab.
// The lobby client is the offline one, and the local player is P-me, the id that marks a row as
// one's own.
class CustomLobbyEntryTest : public LobbyWindowsTest {
protected:
    void SetUp() override {
        LobbyWindowsTest::SetUp();
        RegisterCustomLobbyTypes();
        net->InitializeLobbyClient<OfflineUnityClient>();
        StormvaleNetwork::localPlayer().playerID = "P-me";
    }
    // Sets the four parts that the tests read. The children hang under the row's object and go
    // with it; the returned pointer owns nothing.
    CustomLobbyPlayerEntry* Row() {
        auto* go = engine::GameObject::Create("row");
        auto* row = go->AddComponent<CustomLobbyPlayerEntry>();
        auto child = [&](const char* name) {
            auto* c = engine::GameObject::Create(name);
            c->transform().SetParent(&go->transform(), false);
            return c;
        };
        row->username = engine::Ref<engine::Text>(child("name")->AddComponent<engine::Text>());
        row->ping = engine::Ref<engine::Text>(child("ping")->AddComponent<engine::Text>());
        row->kickButton = engine::Ref<engine::Button>(child("kick")->AddComponent<engine::Button>());
        row->changeTeamButton = engine::Ref<engine::Button>(child("team")->AddComponent<engine::Button>());
        return row;
    }
    static MatchPlayerPtr Player(const std::string& id, PlayerTeam team) {
        auto p = std::make_shared<MatchPlayer>();
        p->playerID = id;
        // The name carries markup on purpose, so that a row which fails to escape it gives a
        // different text.
        p->playerName = "<b>" + id + "</b>";
        p->team = team;
        // The fraction shows the rounding: 45.6 is displayed as 046ms, a whole number padded to
        // three digits.
        p->SetPing(45.6f);
        return p;
    }
    // The check is on activeInHierarchy, so a box under an inactive parent does not count as
    // shown. Null means no box is open.
    static SimpleModalWindow* ShownModal() {
        for (auto* w : engine::FindObjectsOfType<SimpleModalWindow>(false))
            if (w->gameObject().activeInHierarchy()) return w;
        return nullptr;
    }
};

TEST_F(CustomLobbyEntryTest, TheCreatorKicksEveryOtherRowAndChangesTeamsOfPlayersWithATeam) {
    struct Case {
        const char* id;
        bool creator;
        PlayerTeam team;
        bool kick;
        bool changeTeam;
    };
    // Kick needs the creator and somebody else's row. Changing team needs the creator or one's own
    // row, and a team to change from: the last case is the creator over a player with no team, who
    // can be kicked but not moved.
    const Case cases[] = {
        {"P-other", true, PlayerTeam::LastOrder, true, true},  {"P-me", true, PlayerTeam::Resistance, false, true},
        {"P-other", false, PlayerTeam::LastOrder, false, false}, {"P-me", false, PlayerTeam::Resistance, false, true},
        {"P-other", true, PlayerTeam::None, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.creator ? " by the creator" : ""));
        // Each case gets a fresh row, so a button left visible by the case before cannot hide a
        // missing update.
        CustomLobbyPlayerEntry* row = Row();
        row->Render(Player(c.id, c.team), c.creator);
        EXPECT_EQ(row->kickButton->gameObject().activeSelf(), c.kick);
        EXPECT_EQ(row->changeTeamButton->gameObject().activeSelf(), c.changeTeam);
        const std::string colour = std::string(c.id) == "P-me" ? "yellow" : "white";
        // The colour tag is meant to work as markup while the name is not, so just the name goes
        // through the escape.
        EXPECT_EQ(row->username->text, "<color=\"" + colour + "\">" + engine::EscapeMarkup(std::string("<b>") + c.id + "</b>") + "</color>");
        EXPECT_EQ(row->ping->text, "<color=\"" + colour + "\">046ms</color>");
        // The row is removed at once rather than at a later frame, so no earlier row is still
        // alive when the next case starts.
        engine::DestroyImmediate(&row->gameObject());
    }
}

TEST_F(CustomLobbyEntryTest, KickingAMemberOfTheCreatorsPartyOpensCantKickInstead) {
    // The player to be kicked shares a party with the local player, and this alone turns the kick
    // into a message.
    Party({"P-me", "P-friend"}, "P-me");
    CustomLobbyPlayerEntry* row = Row();
    // The row is drawn for the creator, so the button is available and the party rule is applied
    // when it is pressed, not when the row is drawn.
    row->Render(Player("P-friend", PlayerTeam::LastOrder), true);
    row->kickButton->onClick.Invoke();
    SimpleModalWindow* modal = ShownModal();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->titleText->text, CustomLobbyPlayerEntry::kCantKickTitle);
    EXPECT_EQ(modal->confirmButtonText->text, CustomLobbyPlayerEntry::kCantKickConfirm);
}

TEST_F(CustomLobbyEntryTest, NewCustomPropertiesRewriteThePingAndADisabledRowStopsListening) {
    CustomLobbyPlayerEntry* row = Row();
    MatchPlayerPtr p = Player("P-other", PlayerTeam::LastOrder);
    // The row stays bound to the player object it was given, and a second Render of the same
    // player must be harmless.
    row->Render(p, false);
    row->Render(p, false);  // the bus refuses the second listener
    // The row and the test share this object. The event carries no data, so the row has to read
    // the new ping from the player: 7.2 becomes 007ms.
    p->SetPing(7.2f);
    ReceivedNewCustomProperties().Invoke();
    EXPECT_EQ(row->ping->text, "<color=\"white\">007ms</color>");
    // Disabling the row ends its subscription. The next event must leave 007ms standing instead of
    // writing 099ms.
    row->gameObject().SetActive(false);
    p->SetPing(99);
    ReceivedNewCustomProperties().Invoke();
    EXPECT_EQ(row->ping->text, "<color=\"white\">007ms</color>");
}

TEST_F(CustomLobbyEntryTest, TheStatisticsWalkTakesTheLastOfEachGroupAndLogsUnknownNames) {
    auto* info = engine::GameObject::Create("info")->AddComponent<PlayerInfoHandler>();
    info->kdRatioAmount = engine::Ref<engine::Text>(engine::GameObject::Create("kd")->AddComponent<engine::Text>());
    info->wlRatioAmount = engine::Ref<engine::Text>(engine::GameObject::Create("wl")->AddComponent<engine::Text>());
    backend::GetPlayerCombinedInfoResult result;
    // Kills and Killsd both feed the first text, and the later one wins, so 12 is shown and not 3.
    // MatchesWons feeds the second. The play time names are known and cause no error, while
    // Headshots is not known and is logged.
    for (auto [name, value] : std::vector<std::pair<const char*, int>>{
             {"Kills", 3}, {"PlayTime", 900}, {"Killsd", 12}, {"MatchesWons", 5}, {"Headshots", 4}, {"PlayTimes", 1}})
        result.InfoResultPayload.PlayerStatistics.push_back({name, value, 0});
    // The error list is compared as a whole below, so messages from the setup have to be cleared
    // first.
    log.Clear();
    info->SetPlayerStatistics(result);
    // The format is three whole digits and two decimals, so 12 reads 012.00.
    EXPECT_EQ(info->kdRatioAmount->text, "012.00");
    EXPECT_EQ(info->wlRatioAmount->text, "005.00");
    EXPECT_EQ(log.messages(engine::LogType::Error),
              (std::vector<std::string>{"Headshots wasn't added to the player statistics yet"}));
    // A result without statistics must write zeros. Otherwise the panel would go on showing the
    // numbers of the player viewed before.
    info->SetPlayerStatistics(backend::GetPlayerCombinedInfoResult{});
    EXPECT_EQ(info->kdRatioAmount->text, "000.00");
    const auto request = PlayerInfoHandler::CombinedInfoRequest().InfoRequestParameters;
    // The flags are joined into one check, so a failure says that some part of the request is off
    // but not which one.
    EXPECT_TRUE(request.GetPlayerProfile && request.GetPlayerStatistics && request.GetUserAccountInfo &&
                request.GetCharacterInventories && request.GetTitleData && request.GetUserData &&
                request.GetUserInventory && request.GetUserReadOnlyData && request.GetUserVirtualCurrency);
}

}  // namespace menus_test

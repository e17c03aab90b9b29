// The menu's play pages as authored, in the whole client offline: a returning player's welcome
// page leads by its button to the multiplayer page, whose free-for-all tile on the test yard
// searches that match; the in-process server matches the player and the map is loaded once.

#include <algorithm>

#include "offline_client.hpp"

#include "engine/application.hpp"

#include "frontend/page_container.hpp"
#include "menus/multiplayer_page.hpp"
#include "menus/party_window.hpp"
#include "menus/profile_page.hpp"
#include "menus/profile_window.hpp"
#include "menus/custom_lobby_page.hpp"
#include "menus/custom_lobby_tables.hpp"
#include "menus/search_match_page.hpp"
#include "menus/windows/common_windows.hpp"
#include "net/replication/modifiers.hpp"
#include "menus/welcome_page.hpp"
#include "backend/item_database.hpp"

namespace {

using namespace quelmark;
using app_testing::OfflineClientTest;

class PlayPages : public OfflineClientTest {
protected:
    // The login function and the news (the welcome page's calls) raise no error window.
    bool WelcomeErrorShown() const {
        return log.CountSubstring("(OnPlayerLoggedIn) Couldnt parse FunctionResult") +
                   log.CountSubstring("(FetchActiveNews) Couldnt parse FunctionResult") +
                   log.CountSubstring("(GetPlayerProfileCosmetics) Couldnt parse FunctionResult") >
               0;
    }
    // The welcome page the menu opened by default.
    static frontend::PageModule* WelcomePage() {
        for (frontend::PageModule* p : engine::FindObjectsOfType<frontend::PageModule>())
            if (p && p->gameObject().activeInHierarchy() && p->linkedPageObject &&
                p->linkedPageObject->name == "WelcomePage")
                return p;
        return nullptr;
    }
    template <class T>
    static T* Shown() {
        for (T* t : engine::FindObjectsOfType<T>())
            if (t && t->gameObject().activeInHierarchy()) return t;
        return nullptr;
    }
};

TEST_F(PlayPages, AReturningPlayerGoesFromTheWelcomePageToAFreeForAllOnTheTestYard) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_TRUE(RunUntil([&] { return MenuReady() && WelcomePage() != nullptr; }))
        << "no welcome page" << Tail();
    Frames(40, app_testing::kFrame);  // the login function and the news answer
    EXPECT_FALSE(WelcomeErrorShown()) << Tail();
    // The shipped page runs its module: the player's name, and the avatar from the profile
    // cosmetics (the default one, nothing being equipped offline).
    auto* welcome = dynamic_cast<menus::WelcomePageModule*>(WelcomePage());
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(welcome->playerUserNameText);
    EXPECT_FALSE(welcome->playerUserNameText->text.empty());
    ASSERT_TRUE(backend::ItemDatabase::FetchProfileCosmeticsCache().avatarId);
    EXPECT_EQ(backend::ItemDatabase::FetchProfileCosmeticsCache().avatarId->itemId(), "PR0001");

    // ---- the welcome page's button opens the multiplayer page
    frontend::NavigateButton* toMultiplayer = nullptr;
    for (frontend::NavigateButton* b : WelcomePage()->GetComponentsInChildren<frontend::NavigateButton>())
        if (b->pageObjectLink && b->pageObjectLink->name == "MultiplayerPage") toMultiplayer = b;
    ASSERT_NE(toMultiplayer, nullptr);
    engine::PointerEventData click;
    toMultiplayer->OnPointerClick(click);
    menus::MultiplayerPageModule* page = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        page = Shown<menus::MultiplayerPageModule>();
        return page && page->gameModeUIObjects.size() == page->gameModesList.size();
    })) << "no multiplayer page with its tiles" << Tail();
    // The four modes of the list and the custom match.
    ASSERT_EQ(page->gameModesList.size(), 5u);

    // ---- the free-for-all tile on the test yard
    menus::SearchMatchButton* yard = nullptr;
    for (auto& tile : page->gameModeUIObjects)
        if (auto* b = dynamic_cast<menus::SearchMatchButton*>(tile.get()))
            if (b->gameModeRef.mapName == "TestYard" && b->gameModeRef.matchGameMode == MatchGameModeType::FreeForAll)
                yard = b;
    ASSERT_NE(yard, nullptr);
    EXPECT_EQ(yard->gameModeNameText->text, "FREE FOR ALL: TESTYARD");
    yard->OnPointerClick(click);
    ASSERT_TRUE(RunUntil([&] { return Shown<menus::SearchMatchPageModule>() != nullptr; })) << "no search page" << Tail();

    // ---- matched by the in-process server, the map package loaded once
    ASSERT_TRUE(RunUntil([&] { return Mode("FFAGamemode") != nullptr && SceneLoaded("TestYard_FreeForAll"); }))
        << "no free-for-all match on the test yard" << Tail();
    EXPECT_EQ(log.CountSubstring("MATCH FOUND - min:"), 1) << Tail();
    EXPECT_EQ(log.CountSubstring("Tried to load same scene"), 0) << Tail();
    EXPECT_FALSE(WelcomeErrorShown()) << Tail();
}

// The welcome page's PARTY and PROFILE buttons, clicked with the mouse, open the party window
// and the profile page with its card.
TEST_F(PlayPages, TheWelcomePagesPartyAndProfileButtonsOpenTheirWindowsByAMouseClick) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    engine::Screen::SetResolution(1280, 720, false);
    ASSERT_TRUE(RunUntil([&] { return MenuReady() && WelcomePage() != nullptr; })) << "no welcome page" << Tail();
    Frames(40, app_testing::kFrame);  // the login function and the news answer
    auto opening = [&](const char* window) -> frontend::NavigateButton* {
        for (frontend::NavigateButton* b : WelcomePage()->GetComponentsInChildren<frontend::NavigateButton>())
            if (b->windowIdentityType && b->windowIdentityType->name == window) return b;
        return nullptr;
    };
    frontend::NavigateButton* party = opening("PartyWindowEntity");
    frontend::NavigateButton* profile = nullptr;
    for (frontend::NavigateButton* b : WelcomePage()->GetComponentsInChildren<frontend::NavigateButton>())
        if (b->pageObjectLink && b->pageObjectLink->name == "ProfilePage") profile = b;
    ASSERT_NE(party, nullptr);
    ASSERT_NE(profile, nullptr);
    // The sign-in's error windows (ranks and events are unknown offline) cover the page first.
    for (frontend::WindowEntityBase* w : engine::FindObjectsOfType<frontend::WindowEntityBase>())
        if (w->gameObject().activeInHierarchy()) w->Close(false);
    Frames(2, app_testing::kFrame);

    EXPECT_EQ(Shown<menus::PartyWindowEntity>(), nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickOn(*party));
    ASSERT_TRUE(RunUntil([&] { return Shown<menus::PartyWindowEntity>() != nullptr; }, 40)) << "no party window" << Tail();
    Shown<menus::PartyWindowEntity>()->Close(false);
    Frames(2, app_testing::kFrame);
    EXPECT_EQ(Shown<menus::PartyWindowEntity>(), nullptr);

    EXPECT_EQ(Shown<menus::ProfileWindowEntity>(), nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickOn(*profile));
    ASSERT_TRUE(RunUntil([&] { return Shown<menus::ProfileWindowEntity>() != nullptr; }, 80))
        << "no profile card" << Tail();
    EXPECT_FALSE(Shown<menus::ProfileWindowEntity>()->Username->text.empty()) << "the card shows the player's name";
    EXPECT_EQ(Shown<menus::PartyWindowEntity>(), nullptr) << "one press opens one window";
    // The card is the profile page's first tab, with the operator showcase beside it.
    auto* page = Shown<menus::ProfilePageModule>();
    ASSERT_NE(page, nullptr) << "the PROFILE button opens the profile page";
    EXPECT_EQ(page->currentWindow.get(), Shown<menus::ProfileWindowEntity>());
    EXPECT_TRUE(RunUntil([&] { return page->operatorShowcaseEntity.get() != nullptr; }, 80)) << Tail();
}

}  // namespace

namespace {

// The multiplayer page's custom-match tile creates a room on the in-process server; the room's
// lobby page opens, a mode change shows only once the server echoes it, and leaving (confirmed)
// takes the player out of the room.
TEST_F(PlayPages, ACustomRoomIsCreatedItsModeChangedThroughTheServersEchoAndLeft) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_TRUE(RunUntil([&] { return MenuReady() && WelcomePage() != nullptr; })) << Tail();
    for (frontend::NavigateButton* b : WelcomePage()->GetComponentsInChildren<frontend::NavigateButton>())
        if (b->pageObjectLink && b->pageObjectLink->name == "MultiplayerPage") b->TriggerActionButton();
    menus::CustomMatchPanel* custom = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        custom = Shown<menus::CustomMatchPanel>();
        return custom != nullptr;
    })) << "no custom-match tile" << Tail();
    EXPECT_EQ(custom->createMatchText->text, "CREATE MATCH");

    custom->CreateNewMatch();
    menus::CustomLobbyPageModule* lobby = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        lobby = Shown<menus::CustomLobbyPageModule>();
        return lobby && lobby->customLobby;
    })) << "no custom lobby page" << Tail();
    std::shared_ptr<ICustomLobby> room = lobby->customLobby;
    ASSERT_TRUE(room->IsLocalPlayerCreator());
    const MatchGameModeType before = room->gamemode();
    const MatchGameModeType wanted =
        before == MatchGameModeType::BombDefuse ? MatchGameModeType::FreeForAll : MatchGameModeType::BombDefuse;

    // ---- the mode: asked of the server, shown when it answers
    lobby->GamemodeChangedFromInput(menus::custom_lobby::FindIndexByGamemode(wanted));
    ASSERT_TRUE(RunUntil([&] { return room->gamemode() == wanted; }, 400)) << "no echo of the mode" << Tail();
    EXPECT_EQ(lobby->teamGamePanel->activeSelf(), Modifiers::IsCQBGamemode(wanted));

    // ---- leaving, confirmed
    lobby->LeaveCustomMatch();
    menus::ConfirmationWindowEntity* confirm = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (confirm = Shown<menus::ConfirmationWindowEntity>()) != nullptr; })) << Tail();
    confirm->Confirm();
    ASSERT_TRUE(RunUntil([&] { return Shown<menus::CustomLobbyPageModule>() == nullptr; })) << "still on the lobby page";
    // The in-process room is closed and the client is in no match.
    ASSERT_TRUE(RunUntil([&] {
        return Network() && !Network()->isInMatch() &&
               engine::FindObjectsOfType<offline_server::OfflineCustomMatch>(true).empty();
    })) << "still in the room: in a match " << (Network() && Network()->isInMatch()) << ", rooms "
        << engine::FindObjectsOfType<offline_server::OfflineCustomMatch>(true).size();
    // A room left lets the player create the next one.
    EXPECT_TRUE(Network()->CreateMatch());
    EXPECT_FALSE(WelcomeErrorShown());
}

}  // namespace

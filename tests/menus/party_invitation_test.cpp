// The popups of the layers below in the common windows: a party invitation from the scripted
// lobby shows the accept-or-decline toast, and accepting it sends the join; a lobby notice
// shows the toast and closes the waiting window; message boxes reuse the cached one.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "menus/windows/popup_windows.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/scripted_lobby.hpp"
#include "window_fixture.hpp"

namespace menus_test {

using quelmark::menus::NotificationAcceptDeclineWindowEntity;
using quelmark::menus::NotificationWindowEntity;
using Tag = quelmark::LobbyServerResponseTags;
using Req = quelmark::ClientLobbyRequestTags;
using testing_support::ScriptedLobby;

// Joins the scripted lobby of the base class to a real window scene with the popup service
// registered, so a message from the lobby or a direct popup call ends in windows whose texts and
// buttons can be checked. Pools and assets are reset before and after a test, because both are
// shared state that would otherwise carry over.
class LobbyPopupsTest : public testing_support::LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        engine::Assets::ResetForTests();
        // The environment variable lets a run outside the source folder find the assets; without
        // it the path is relative to the working directory.
        const char* root = std::getenv("QM_ASSETS_DIR");
        engine::Assets::SetRoot(root ? root : "assets");
        quelmark::PoolingManager::ResetForTests();
        scene.Build();
        popups = quelmark::menus::RegisterPopupWindows();
    }
    void TearDown() override {
        // Released by hand because fixture members are destroyed after TearDown has returned,
        // which would leave the service registered while the pools, the assets and the lobby are
        // reset.
        popups.Release();
        quelmark::PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        LobbyTest::TearDown();
    }

    CommonWindowsScene scene;
    engine::ServiceToken popups;
};

TEST_F(LobbyPopupsTest, APartyInvitationShowsTheAcceptDeclineToastAndAcceptingSendsTheJoin) {
    ASSERT_NE(ConnectOnline(), nullptr);
    quelmark::Invite invite;
    invite.senderID = "s";
    invite.senderName = "Eve";
    invite.receiverID = "me";
    invite.partyID = "party-9";
    ASSERT_TRUE(Deliver(ScriptedLobby::Response(Tag::InvitedToParty, invite)));

    // The toast is found in the window cache by its type, and the size check makes sure that one
    // invitation made one toast.
    auto toasts = quelmark::frontend::WindowManager::CachedWindows<NotificationAcceptDeclineWindowEntity>();
    ASSERT_EQ(toasts.size(), 1u);
    NotificationAcceptDeclineWindowEntity* toast = toasts.front();
    EXPECT_EQ(scene.manager->activeWindow(), toast);
    EXPECT_TRUE(toast->gameObject().activeSelf());
    EXPECT_EQ(toast->title->text, "Party Invitation");
    EXPECT_EQ(toast->message->text, "You received a party invite from: Eve");
    EXPECT_EQ(toast->notificationDuration(), 10.0f);
    EXPECT_TRUE(toast->timerRunning());
    // Nothing is sent while the toast waits for an answer, so the request counted below must come
    // from the button.
    EXPECT_TRUE(lobby.Sent(Req::JoinParty).empty());

    toast->confirmButton->Press();
    // The request reaches the scripted server some time after the press, so the test waits for it
    // instead of checking at once.
    ASSERT_TRUE(lobby.server.WaitFor([&] { return lobby.Sent(Req::JoinParty).size() == 1; }));
    EXPECT_EQ(lobby.SentRecord<quelmark::PlayerJoinedParty>(Req::JoinParty).partyID, "party-9");
    EXPECT_FALSE(toast->gameObject().activeSelf()) << "accepting closes the toast";
}

TEST_F(LobbyPopupsTest, ALobbyNoticeShowsTheToastAndClosesTheWaitingWindow) {
    auto* waiting =
        quelmark::frontend::WindowManager::SetupWindow<quelmark::menus::WaitingWindowEntity>(true, true);
    ASSERT_NE(waiting, nullptr);
    waiting->Show(true);
    // Makes sure the window was really open, so that finding it inactive after the notice means it
    // was closed.
    ASSERT_TRUE(waiting->gameObject().activeSelf());
    // Calls the handler directly, so this test needs no connection.
    net->HandleNotification("Server restarts soon");
    EXPECT_FALSE(waiting->gameObject().activeSelf());
    auto toasts = quelmark::frontend::WindowManager::CachedWindows<NotificationWindowEntity>();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.front()->title->text, "Notice");
    EXPECT_EQ(toasts.front()->message->text, "Server restarts soon");
    EXPECT_EQ(toasts.front()->notificationDuration(), 5.0f);
}

TEST_F(LobbyPopupsTest, AMessageBoxAskedForTwiceWithTheCacheIsOneWindowAndItsButtonRunsTheAction) {
    int confirmed = 0;
    quelmark::PopupWindows()->ShowModal(
        quelmark::ModalWindowRequest{"Disconnect", "first", [&] { ++confirmed; }, true, true, false});
    // The second request has new text and a null action. The box takes over the text, yet pressing
    // its button still raises `confirmed`, so a null action leaves the one from the first request
    // in place.
    quelmark::PopupWindows()->ShowModal(quelmark::ModalWindowRequest{"Disconnect", "second", nullptr, true, true, false});
    auto boxes = quelmark::frontend::WindowManager::CachedWindows<quelmark::menus::SimpleModalWindow>();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->titleText->text, "Disconnect");
    EXPECT_EQ(boxes[0]->descriptionText->text, "second");
    EXPECT_EQ(scene.manager->activeWindow(), boxes[0]);
    boxes[0]->confirmButton->Press();
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(boxes[0]->gameObject().activeSelf());
}

}  // namespace menus_test

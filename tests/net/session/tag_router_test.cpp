/*
 * Checks the tag-to-handler table first with a small catalogue of its own, then with the router
 * the network manager has already filled. The small tests tell handlers apart by the text they
 * leave in a journal and by the address HandlerOf returns. The fixture test checks that the
 * manager's own subscriptions are present, then claims an unused tag and dispatches a message
 * through it.
 */
#include <gtest/gtest.h>

#include "net/protocol/game_server_tags.hpp"
#include "net/session/stormvale_network.hpp"
#include "net/support/scripted_lobby.hpp"

using namespace quelmark;

namespace {

struct Journal {
    std::vector<std::string> lines;
};
struct Note {
    std::string text;
};
using Router = TagRouter<Journal, Note, 8>;
// The two handlers differ only in their prefix, so a line in the journal shows which of them ran.
void First(Journal& j, Note& n) { j.lines.push_back("first " + n.text); }
void Second(Journal& j, Note& n) { j.lines.push_back("second " + n.text); }

using RS = GameServerResponseTags;

}  // namespace

TEST(TagRouter, OneHandlerPerTagWithinTheCatalogue) {
    Router router;
    EXPECT_TRUE(router.Subscribe(3, First));
    EXPECT_FALSE(router.Subscribe(3, Second));  // taken: the first stays
    EXPECT_FALSE(router.Subscribe(8, First));   // beyond the catalogue
    EXPECT_FALSE(router.Subscribe(4, nullptr));

    Journal j;
    Note n{"a"};
    EXPECT_TRUE(router.Dispatch(3, j, n));
    // Tag 4 is inside the catalogue but still empty, because the null handler was refused; 65535
    // lies far outside it. Both return false and leave the journal alone, so one line remains.
    EXPECT_FALSE(router.Dispatch(4, j, n));
    EXPECT_FALSE(router.Dispatch(65535, j, n));
    EXPECT_EQ(j.lines, (std::vector<std::string>{"first a"}));

    router.Unsubscribe(3, Second);  // not its subscription: nothing changes
    EXPECT_EQ(router.HandlerOf(3), &First);
    router.Unsubscribe(3, First);
    EXPECT_EQ(router.HandlerOf(3), nullptr);
    EXPECT_TRUE(router.Subscribe(3, Second));
}

TEST(TagRouter, ATableIsSubscribedRowByRow) {
    static const Router::Route kRoutes[] = {{1, First}, {2, Second}, {1, Second}};
    Router router;
    // A false result does not undo the table: the rows for tags 1 and 2 stay subscribed, and tag 1
    // keeps the handler of the first row.
    EXPECT_FALSE(router.Subscribe(kRoutes));  // the third row finds its tag taken
    EXPECT_EQ(router.HandlerOf(1), &First);
    EXPECT_EQ(router.HandlerOf(2), &Second);
}

// The manager comes with the session's and the replication code's subscriptions; a later
// subsystem claims a tag nobody reads, and a taken tag is refused.
class GameRouterTest : public testing_support::LobbyTest {};

TEST_F(GameRouterTest, SessionAndReplicationTagsAreSubscribedAndFreeTagsCanBeClaimed) {
    GameMessageRouter& router = net->gameRouter();
    for (RS tag : {RS::SpawnedNetworkedObject, RS::ObjectDestroyed, RS::SyncCustomValues, RS::DecreaseHealth,
                   RS::AddHealth, RS::RPC, RS::RequestPlayerQueue, RS::ReceivedSyncValue, RS::StartMatch,
                   RS::NewPlayerJoined, RS::Authenticated, RS::SendMatchStream, RS::MatchResult, RS::UpdateProfile})
        EXPECT_NE(router.HandlerOf(TagOf(tag)), nullptr) << ResponseInfo(tag).name;

    auto claim = [](StormvaleNetwork&, GameMessage& m) { m.text = "claimed"; };
    EXPECT_FALSE(router.Subscribe(TagOf(RS::RPC), claim));
    uint16_t free = 0;
    // The search starts at 1, so 0 is left to mean that no tag was free, and the assertion below
    // stops the test before 0 could be used as a tag.
    for (uint16_t t = 1; t <= kLastGameServerResponseTag && !free; ++t)
        if (!router.HandlerOf(t)) free = t;
    ASSERT_NE(free, 0);
    EXPECT_TRUE(router.Subscribe(free, claim));
    GameMessage m;
    EXPECT_TRUE(router.Dispatch(free, *net, m));
    EXPECT_EQ(m.text, "claimed");
}

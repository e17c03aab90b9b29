// The manager's lobby and match state lives in its session objects; the manager's names are
// views of them.

#include <gtest/gtest.h>

#include <type_traits>

#include "net/session/stormvale_network.hpp"
#include "net/support/scripted_lobby.hpp"

namespace quelmark {
namespace {

// The lists are read-only outside the session's handling.
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<StormvaleNetwork&>().friends)>>);
// The reference is stripped first because is_const is false for every reference type, even a
// reference to a const list.
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<StormvaleNetwork&>().playersInQueue)>>);
static_assert(
    std::is_const_v<std::remove_reference_t<decltype(std::declval<StormvaleNetwork&>().customMatchCodeCallbacks)>>);
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<StormvaleNetwork&>().latestMatches)>>);
// A const manager hands out const sessions, so constness cannot be lost by going through the
// accessor.
static_assert(std::is_same_v<decltype(std::declval<const StormvaleNetwork&>().lobbySession()), const LobbySession&>);
static_assert(std::is_same_v<decltype(std::declval<const StormvaleNetwork&>().matchSession()), const MatchSession&>);

class SessionStateTest : public testing_support::LobbyTest {};

TEST_F(SessionStateTest, TheManagersNamesReadAndWriteItsSessionObjects) {
    ASSERT_NE(net, nullptr);

    // Values are written through the manager's names and read back from the session objects, which
    // fails if the manager keeps copies of its own.
    net->authenticated = true;
    net->isInQueue = true;
    net->loadedIntoMatchScene = true;
    net->gameServerDetails = std::make_shared<MatchFoundResponse>();
    auto party = std::make_shared<Party>();
    net->party = party;
    EXPECT_TRUE(net->lobbySession().authenticated);
    EXPECT_TRUE(net->lobbySession().isInQueue);
    EXPECT_EQ(net->lobbySession().party, party);
    EXPECT_TRUE(net->matchSession().loadedIntoMatchScene);
    EXPECT_EQ(net->matchSession().gameServerDetails, net->gameServerDetails);

    auto match = std::make_shared<Match>();
    net->SetCurrentMatch(match);
    // Comparing shared pointers compares addresses, so both sides must hold this very match.
    EXPECT_EQ(net->matchSession().currentMatch, match);
    EXPECT_EQ(net->currentMatch(), match);
    // Addresses are compared because two separate empty lists would also be equal by value.
    EXPECT_EQ(&net->friends, &net->lobbySession().friends);
    EXPECT_EQ(&net->playersInQueue, &net->lobbySession().playersInQueue);
}

}  // namespace
}  // namespace quelmark

/*
 * Calls the client's request methods and inspects what reaches a recording server: how many
 * requests of a tag, on whose behalf and with which data. Match state decides whether a call sends
 * anything, so the tests change the match, the player's side or the hit list and count again.
 * Payloads arrive as std::any and have to be unpacked to the exact type that was put in.
 */
#include <gtest/gtest.h>

#include "net/replication/gameplay_requests.hpp"
#include "net/support/replication_world.hpp"

using namespace quelmark;

namespace {

using RQ = GameServerClientRequestTags;

class GameplayRequestsTest : public replication_world::WorldTest {};

TEST_F(GameplayRequestsTest, RequestsOutsideAMatchAreDroppedWithTheGuardText) {
    // Both the local match client and the current match are cleared, so the three calls below have
    // to stop at their guard.
    net->SetLocalMatchClient(nullptr);
    net->SetCurrentMatch(nullptr);
    net->LoadedIntoScene();
    net->Suicide();
    net->RequestRespawn();
    EXPECT_FALSE(net->loadedIntoMatchScene);
    EXPECT_TRUE(log.Contains("You aren't in any match!"));
    EXPECT_TRUE(server->got.empty());
}

TEST_F(GameplayRequestsTest, SideChecksAndEmptyHitListsSendNothing) {
    // Expected counts by side: an attacker's pickup goes out and a map update does not, for a
    // defender it is the reverse, and without a side neither does.
    struct Case {
        PlayerSide side;
        int pickups;
        int mapUpdates;
    } cases[] = {{PlayerSide::None, 0, 0}, {PlayerSide::Attacker, 1, 0}, {PlayerSide::Defender, 0, 1}};
    for (const Case& c : cases) {
        server->got.clear();
        match->players[0]->side = c.side;
        net->PickupDefuser();
        net->DefenderMapStatusUpdate(true, 1);
        EXPECT_EQ(server->Count(RQ::PickupDefuser), c.pickups);
        EXPECT_EQ(server->Count(RQ::DefenderMapStatusUpdate), c.mapUpdates);
    }
    server->got.clear();
    // An empty list returns quietly: the null view causes no log line either.
    net->HitObjects(nullptr, {});
    EXPECT_TRUE(server->got.empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(GameplayRequestsTest, HitsGoUnreliablyOnBehalfOfTheViewAndSceneryHitsCarryNoOwner) {
    auto scenery = StormvaleNetwork::CreateHitObject({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, "rifle", TypeOfHit::Shot, nullptr);
    ASSERT_NE(scenery, nullptr);
    EXPECT_TRUE(scenery->gameobjectID.empty());
    EXPECT_TRUE(scenery->hitPlayerID.empty());
    NetworkView* view = MakeObject("Shooter");
    view->SetPlayerValues(match->players[1], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
    net->HitObjects(view, {scenery});
    ASSERT_EQ(server->Count(RQ::HitObject), 1);
    // The owner is the second match player's id, taken from the view and not from the local
    // player.
    EXPECT_EQ(server->got.back().owner, 2);
    auto list = std::any_cast<std::vector<RecordPtr>>(server->got.back().data);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(GameplayRequestsTest, LoadedIntoSceneSetsTheFlagAndPingCarriesItsRecord) {
    net->LoadedIntoScene();
    EXPECT_TRUE(net->loadedIntoMatchScene);
    net->Ping({1, 2, 3}, {0, 1, 0}, 5, PingType::Danger);
    ASSERT_EQ(server->Count(RQ::PingPosition), 1);
    auto ping = std::dynamic_pointer_cast<PingRequest>(std::any_cast<RecordPtr>(server->got.back().data));
    ASSERT_NE(ping, nullptr);
    MessageWriter w;
    ping->Serialize(w);
    PingRequest back;
    MessageReader r(w.bytes().data(), w.bytes().size());
    back.Deserialize(r);
    EXPECT_EQ(back.pingType, PingType::Danger);
    EXPECT_EQ(back.physicsLayer, 5);
    // Two vectors of three floats at 12 bytes each, plus four bytes each for layer and type: 32 in
    // all.
    EXPECT_EQ(w.bytes().size(), 4u + 12 + 12 + 4);
}

}  // namespace

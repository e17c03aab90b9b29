#include <gtest/gtest.h>

#include "engine/transform.hpp"
#include "net/support/replication_world.hpp"

using namespace quelmark;

namespace {

using RQ = GameServerClientRequestTags;

class NetworkedObjectsTest : public replication_world::WorldTest {
protected:
    NetworkedObjectPtr Record(const std::string& owner, Guid id = Guid::NewGuid(), std::string item = "crate") {
        auto r = std::make_shared<NetworkedObject>();
        r->objectID = std::move(item);
        r->playerID = owner;
        r->gameobjectID = id;
        return r;
    }
};

TEST_F(NetworkedObjectsTest, AnnouncedEntityIsFiledSentAndItsEchoOnlyRealigns) {
    NetworkView* view = MakeObject("Charge");
    view->transform().SetRotation(engine::Quaternion::Euler(0, -90, 0));
    auto* entity = view->GetComponent<Entity>();
    engine::GameObject* go = net->InstantiateObject(entity, Item("c4"), nullptr);
    ASSERT_EQ(go, &view->gameObject());

    ASSERT_EQ(match->players[0]->attachedObjects.size(), 1u);
    NetworkedObjectPtr record = match->players[0]->attachedObjects[0];
    EXPECT_EQ(record->playerID, "me");
    EXPECT_EQ(record->gameobjectID, view->objectID);
    EXPECT_NEAR(record->rotation.y, 270.0f, 1e-3);
    EXPECT_EQ(net->allNetworkedObjects, std::vector<NetworkView*>{view});
    EXPECT_EQ(net->streamableObjects, std::vector<NetworkView*>{view});
    ASSERT_EQ(server->Count(RQ::SpawnNetworkedObject), 1);
    EXPECT_NE(view->instantiationData, nullptr) << "a missing table becomes an empty one";

    // The echo finds the live view: only the transform follows, nothing is taken from a pool.
    auto echo = Record("me", record->gameobjectID, "c4");
    echo->position = {1, 2, 3};
    net->InstantiateObjectOther(echo);
    EXPECT_EQ(view->transform().position(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(match->players[0]->attachedObjects.size(), 1u);
    EXPECT_EQ(match->players[0]->attachedObjects[0], echo) << "the record with the same Guid is replaced";
    net->PutInNetworkedList(view);
    EXPECT_EQ(net->allNetworkedObjects.size(), 1u);
}

TEST_F(NetworkedObjectsTest, AnnounceWithoutAnOwnerSpawnsNothing) {
    NetworkView* view = MakeObject("Orphan");
    net->SetCurrentMatch(std::make_shared<Match>());  // the local player is not in it
    EXPECT_EQ(net->InstantiateObject(view->GetComponent<Entity>(), Item("c4"), nullptr), nullptr);
    EXPECT_TRUE(log.ContainsSubstring("Couldn't find the owner of c4"));
    EXPECT_EQ(server->Count(RQ::SpawnNetworkedObject), 0);
}

TEST_F(NetworkedObjectsTest, RecordsAreFiledOnceAndLookedUpByGuid) {
    Guid id = Guid::NewGuid();
    net->InstantiateObjectOther(Record("match-1", id));
    net->InstantiateObjectOther(Record("match-1", id));
    EXPECT_EQ(match->serverObjects.size(), 1u);
    auto stranger = Record("nobody");
    net->InstantiateObjectOther(stranger);
    NetworkedObjectPtr found;
    EXPECT_TRUE(net->TryGetObjectByGuid(id, found));
    EXPECT_FALSE(net->TryGetObjectByGuid(stranger->gameobjectID, found)) << "an unknown owner files nowhere";
    EXPECT_EQ(found, nullptr);
}

TEST_F(NetworkedObjectsTest, UnknownCatalogueIdLogsAndSpawnsNothing) {
    auto record = Record("p2", Guid::NewGuid(), "no-such-item");
    net->InstantiateObjectOther(record);
    Frames(3);
    EXPECT_TRUE(log.Contains("Wasnt able to find Entity while trying to instantiate over the network: Tried to pool the ID: "
                             "no-such-item for player with ID: p2"));
    EXPECT_EQ(match->players[1]->attachedObjects.size(), 1u) << "the record stays filed without a view";
    EXPECT_TRUE(net->allNetworkedObjects.empty());
}

TEST_F(NetworkedObjectsTest, DestroyBeforeTheSpawnMarksTheRecord) {
    auto record = Record("p2");
    match->players[1]->attachedObjects.push_back(record);
    net->RemoveObjectsFromList("p2", record->gameobjectID, true);
    EXPECT_TRUE(record->wasDestroyed);
}

TEST_F(NetworkedObjectsTest, RemovalKeepsADeadBodyAndDisablesOtherwise) {
    NetworkView* view = MakeObject("Body");
    net->InstantiateObject(view->GetComponent<Entity>(), Item("1998"), nullptr);
    Guid id = view->objectID;
    net->RemoveObjectsFromList("me", id, true);
    EXPECT_EQ(view->activeState, ActiveState::Active);
    EXPECT_EQ(match->players[0]->attachedObjects.size(), 1u);
    net->RemoveObjectsFromList("me", id, false);
    EXPECT_EQ(view->activeState, ActiveState::Inactive);
    EXPECT_TRUE(match->players[0]->attachedObjects.empty());
    EXPECT_EQ(net->allNetworkedObjects.size(), 1u) << "views stay listed until the match is left";
}

TEST_F(NetworkedObjectsTest, DestroyIsRefusedForOthersObjectsUnlessMasterClient) {
    NetworkView* view = MakeObject("Theirs");
    view->SetPlayerValues(match->players[1], Guid::NewGuid(), std::make_shared<NetworkHashtable>(), nullptr);
    net->Destroy(&view->gameObject());
    EXPECT_TRUE(log.Contains("Player isn't masterclient or doesn't own object!"));
    EXPECT_EQ(server->Count(RQ::DespawnNetworkedObject), 0);
    match->masterClientID = "me";
    net->Destroy(&view->gameObject());
    EXPECT_EQ(server->Count(RQ::DespawnNetworkedObject), 1);
}

TEST_F(NetworkedObjectsTest, ValueReceivedBeforeTheSpawnGoesIntoTheRecord) {
    auto record = Record("p2");
    match->players[1]->attachedObjects.push_back(record);
    MessageWriter w;
    w.Write(std::string("p2"));
    record->gameobjectID.WriteBytes(w);
    w.Write(std::string("health"));
    NetworkedValue(42.5f).Serialize(w);
    MessageReader r(w.bytes().data(), w.bytes().size());
    GameMessagePayload payload{&r, nullptr};
    StormvaleNetwork::replication().OnReceivedSyncValue(payload);
    float health = 0;
    EXPECT_TRUE(record->instantiationData->TryGetValue("health", health));
    EXPECT_FLOAT_EQ(health, 42.5f);
}

}  // namespace

/*
 * Runs the replication manager through the life of networked objects: announcing local ones,
 * spawning those of other players, filing their records and removing them. A record is kept under
 * its owner in the match, while its view is listed in the manager's sets; one Guid ties the two
 * together, and either can be there without the other. The first group of tests drives the manager
 * directly. The second builds real pools, so spawns take several frames, which the tests advance
 * by hand.
 */
#include <gtest/gtest.h>

#include "core/services/item_catalogue.hpp"
#include "engine/prefab.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "net/support/replication_world.hpp"
#include "support/test_item_catalogue.hpp"

using namespace quelmark;

namespace {

using RQ = GameServerClientRequestTags;

class NetworkedObjectsTest : public replication_world::WorldTest {
protected:
    // The item id goes into objectID and the instance's Guid into gameobjectID, whereas a view
    // keeps that same Guid in its own objectID. The default id is made anew for each call, so two
    // records share a Guid only when the test passes one.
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
    // The angle comes back as its positive equivalent: the -90 set above is recorded as -90 + 360
    // = 270.
    EXPECT_NEAR(record->rotation.y, 270.0f, 1e-3);
    EXPECT_EQ(net->allNetworkedObjects().Views(), std::vector<NetworkView*>{view});
    EXPECT_EQ(net->streamableObjects().Views(), std::vector<NetworkView*>{view});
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
    EXPECT_EQ(net->allNetworkedObjects().size(), 1u);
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
    // Two distinct records carry one Guid here. The owner "match-1" files them in serverObjects
    // instead of a player's list, and the second does not add another entry.
    net->InstantiateObjectOther(Record("match-1", id));
    EXPECT_EQ(match->serverObjects.size(), 1u);
    auto stranger = Record("nobody");
    net->InstantiateObjectOther(stranger);
    NetworkedObjectPtr found;
    EXPECT_TRUE(net->TryGetObjectByGuid(id, found));
    // found still points to the record from the successful lookup, so the null check below proves
    // that a failed lookup clears its output.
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
    EXPECT_TRUE(net->allNetworkedObjects().empty());
}

TEST_F(NetworkedObjectsTest, DestroyBeforeTheSpawnMarksTheRecord) {
    auto record = Record("p2");
    // The record is filed by hand without a spawn, so there is no view to disable and the removal
    // can only leave its mark on the record. A spawn still under way gives up when its record is
    // marked, as the pool-loading test further down shows.
    match->players[1]->attachedObjects.push_back(record);
    net->RemoveObjectsFromList("p2", record->gameobjectID, true);
    EXPECT_TRUE(record->wasDestroyed);
}

TEST_F(NetworkedObjectsTest, RemovalKeepsADeadBodyAndDisablesOtherwise) {
    NetworkView* view = MakeObject("Body");
    net->InstantiateObject(view->GetComponent<Entity>(), Item("1998"), nullptr);
    Guid id = view->objectID;
    // Both removals name the same object and differ only in the last flag: true leaves the view
    // active and the record filed, false disables the view and drops the record.
    net->RemoveObjectsFromList("me", id, true);
    EXPECT_EQ(view->activeState, ActiveState::Active);
    EXPECT_EQ(match->players[0]->attachedObjects.size(), 1u);
    net->RemoveObjectsFromList("me", id, false);
    EXPECT_EQ(view->activeState, ActiveState::Inactive);
    EXPECT_TRUE(match->players[0]->attachedObjects.empty());
    EXPECT_EQ(net->allNetworkedObjects().size(), 1u) << "views stay listed until the match is left";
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
    // The fields are written in the order the receiver reads them: owner id, object Guid, value
    // name, then the value itself. Swapping any two would make it misread the bytes.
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

// ---------------------------------------------------------------- remote spawns through the pools

namespace {

using RS = GameServerResponseTags;

// A catalogue item whose pool is built from an in-memory template (an Entity with a view),
// and a second poolable item ("ammo") that loadouts preload.
class RemoteSpawnTest : public NetworkedObjectsTest {
protected:
    // The catalogue the test fills (registered while the fixture lives).
    testing_support::TestItemCatalogue catalogue;

    void SetUp() override {
        NetworkedObjectsTest::SetUp();
        crate = PoolItem("crate", R"({ "objects": [ { "id": 1, "name": "Crate", "components": [
            { "type": "Entity", "fields": { "_allowPooling": true } }, { "type": "NetworkView" } ] } ] })");
        ammo = PoolItem("ammo", R"({ "objects": [ { "id": 1, "name": "Ammo", "components": [
            { "type": "Entity", "fields": { "_allowPooling": true } } ] } ] })");
    }
    // The items and the preloader, whose callback captures this fixture, go before the base takes
    // the world down.
    void TearDown() override {
        catalogue.items.clear();
        preloaderService.Release();
        NetworkedObjectsTest::TearDown();
    }
    // Filed in the catalogue, with a pool holding the template and `free` free entities.
    std::shared_ptr<ItemObject> PoolItem(const std::string& id, const std::string& prefabText, int free = 1) {
        auto item = Item(id, ItemType::PoolableObject);
        item->addressablePath = "replication/" + id;
        item->OnValidate();
        auto prefab = engine::Prefab::FromText(prefabText, id);
        EXPECT_NE(prefab, nullptr);
        for (int i = 0; i < free; ++i) {
            engine::GameObject* go = engine::Instantiate(*prefab);
            auto* e = go->GetComponent<Entity>();
            // The entity is given its item by hand, since it was instantiated straight from the
            // prefab. It is then switched off, because FreeIn counts only inactive entities as
            // free.
            e->identityType = item;
            go->SetActive(false);
            PoolingManager::AddToPool(item, e, prefab, false);
        }
        catalogue.items.push_back(item);
        return item;
    }
    size_t FreeIn(const ItemObject& item) {
        size_t n = 0;
        // A missing pool counts as zero. The null test has to come before activeSelf, since a
        // reference may have no entity behind it; the resulting bool adds 1 or 0.
        if (auto* list = PoolingManager::EntitiesOf(item))
            for (auto& ref : *list) n += ref.get() && !ref.get()->gameObject().activeSelf();
        return n;
    }
    // A spawn record of p2 whose loadout preloads three "ammo" entities.
    NetworkedObjectPtr WithLoadout() {
        // The token is kept in a member so that TearDown can release the registration. The
        // callback reads preloadCount when it is called, not when it is registered, and notes the
        // operator it was asked for.
        preloaderService = engine::RegisterService<LoadoutPreloaderService>([this](const SelectionResult& s) {
            preloadedFor.push_back(s.selectedOperator);
            IdentityCounts counts;
            counts.Set(ammo, preloadCount);
            return counts;
        });
        auto record = Record("p2");
        auto selection = std::make_shared<SelectionResult>();
        selection->selectedOperator = "op-7";
        record->instantiationData->Add("selection", RecordPtr(selection));
        return record;
    }
    NetworkView* ViewOf(const Guid& id) { return NetworkReplication::FindView(net->allNetworkedObjects(), id, false); }

    std::shared_ptr<ItemObject> crate, ammo;
    std::vector<std::string> preloadedFor;
    engine::ServiceToken preloaderService;
    int preloadCount = 3;
};

TEST_F(RemoteSpawnTest, RemoteSpawnPreloadsTheLoadoutBeforeTheViewGoesLive) {
    auto record = WithLoadout();
    record->position = {4, 0, 2};
    net->InstantiateObjectOther(record);
    size_t freeAmmoAtSpawn = 0;
    // Steps one frame at a time so the free ammo is counted in the very frame the view appears; a
    // later count could hide a view that went live too early. The limit of 30 ends the loop if the
    // view never comes.
    for (int i = 0; i < 30 && !ViewOf(record->gameobjectID); ++i) {
        Frames(1);
        if (ViewOf(record->gameobjectID)) freeAmmoAtSpawn = FreeIn(*ammo);
    }
    NetworkView* view = ViewOf(record->gameobjectID);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(preloadedFor, std::vector<std::string>{"op-7"});
    // One ammo was free from SetUp, so a count of 3 or more can only come from the preload.
    EXPECT_GE(freeAmmoAtSpawn, 3u) << "the view goes live only once the loadout is pooled";
    EXPECT_EQ(view->playerID, "p2");
    EXPECT_EQ(view->activeState, ActiveState::Active);
    EXPECT_TRUE(view->gameObject().activeSelf());
    EXPECT_EQ(view->transform().position(), (engine::Vector3{4, 0, 2}));
    EXPECT_EQ(record->associatedView.get(), static_cast<engine::Component*>(view));
}

TEST_F(RemoteSpawnTest, DestroyArrivingWhileThePoolLoadsPlacesNothing) {
    preloadCount = 12;  // pooled one per frame: the spawn waits a dozen frames
    auto record = WithLoadout();
    net->InstantiateObjectOther(record);
    // With 12 entities to pool at one per frame, the spawn is still waiting after 2 frames, so the
    // destroy message arrives in the middle of it.
    Frames(2);
    ASSERT_EQ(ViewOf(record->gameobjectID), nullptr);
    OfflineMessageReceivedEventsArgs destroyed(static_cast<uint16_t>(RS::ObjectDestroyed),
                                               RecordPtr(std::make_shared<NetworkBaseClass>("p2", record->gameobjectID)));
    client->InvokeMessageReceived(destroyed);
    Frames(1);
    EXPECT_TRUE(record->wasDestroyed);
    EXPECT_FALSE(log.Contains("crate was destroyed before it got fully instantiated")) << "still loading";
    // Long enough for the rest of the dozen to be pooled. The waiting spawn then finds its record
    // marked, logs that, and undoes its work.
    Frames(30);
    EXPECT_TRUE(log.Contains("crate was destroyed before it got fully instantiated"));
    EXPECT_EQ(ViewOf(record->gameobjectID), nullptr);
    EXPECT_TRUE(net->allNetworkedObjects().empty());
    EXPECT_TRUE(match->players[1]->attachedObjects.empty()) << "the record leaves its owner";
    // SetUp pooled a single crate, so 1 means it was neither lost nor duplicated.
    EXPECT_EQ(FreeIn(*crate), 1u) << "the entity goes back to its pool";
}

TEST_F(RemoteSpawnTest, SpawnListSpawnsOneObjectPerFrame) {
    // Three free crates: no spawn waits on the pool.
    catalogue.items.clear();
    // Drops the pool from SetUp, whose one crate would otherwise add to the three made here.
    PoolingManager::ResetForTests();
    crate = PoolItem("crate", R"({ "objects": [ { "id": 1, "name": "Crate", "components": [
        { "type": "Entity", "fields": { "_allowPooling": true } }, { "type": "NetworkView" } ] } ] })", 3);
    ASSERT_EQ(FreeIn(*crate), 3u);

    std::vector<RecordPtr> list;
    std::vector<Guid> ids;
    for (int i = 0; i < 3; ++i) {
        auto r = Record("p2");
        ids.push_back(r->gameobjectID);
        list.push_back(r);
    }
    OfflineMessageReceivedEventsArgs spawns(static_cast<uint16_t>(RS::SpawnMultipleNetworkedObjects), list);
    client->InvokeMessageReceived(spawns);
    std::vector<size_t> perFrame;
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        perFrame.push_back(net->allNetworkedObjects().size());
    }
    ASSERT_EQ(perFrame.back(), 3u);
    // Compares neighbouring frames: counts of 1, 2, 3, 3, 3 give steps of 1, 1, 0, 0. The
    // subtraction is unsigned, so a shrinking list would wrap to a huge number and fail as well.
    for (size_t i = 1; i < perFrame.size(); ++i)
        EXPECT_LE(perFrame[i] - perFrame[i - 1], 1u) << "more than one spawn in frame " << i;
    for (const Guid& id : ids) EXPECT_NE(ViewOf(id), nullptr);
    EXPECT_EQ(match->players[1]->attachedObjects.size(), 3u);
}

TEST_F(RemoteSpawnTest, SpawnListOnTheWireIsReadWholeOrRefused) {
    MessageWriter w;
    w.Write(int32_t{2});
    for (int i = 0; i < 2; ++i) Record("p2")->Serialize(w);
    MessageReader r(w.bytes().data(), w.bytes().size());
    GameMessagePayload payload{&r, nullptr};
    std::vector<std::function<void()>> spawns;
    // Each record becomes one callable in spawns, for the caller to run. The reader must end
    // exactly after the last record, which is why no bytes may remain.
    StormvaleNetwork::replication().ReadSpawnList(payload, spawns);
    EXPECT_EQ(spawns.size(), 2u);
    EXPECT_EQ(r.remaining(), 0u);

    // A count the bytes cannot hold is refused before anything is made.
    MessageWriter lying;
    lying.Write(int32_t{1000});
    MessageReader lr(lying.bytes().data(), lying.bytes().size());
    GameMessagePayload bad{&lr, nullptr};
    spawns.clear();
    EXPECT_THROW(StormvaleNetwork::replication().ReadSpawnList(bad, spawns), WireError);
    EXPECT_TRUE(spawns.empty());
}

}  // namespace

TEST_F(NetworkedObjectsTest, ADestroyedViewLeavesEveryListOfTheManager) {
    NetworkView* gone = MakeObject("Gone");
    NetworkView* kept = MakeObject("Kept");
    const ViewUse every = ViewUse::Streamable | ViewUse::RemoteCall | ViewUse::Fortification | ViewUse::SyncValue;
    net->objects().File(*gone, every);
    net->objects().File(*kept, every);
    engine::Destroy(&gone->gameObject());
    // Destroy takes effect at the end of the frame, so one frame has to pass before the lists are
    // looked at.
    Frames(1);
    for (const ViewSet* set : {&net->streamableObjects(), &net->rpcObjects(), &net->fortificationObjects(),
                               &net->syncValueObjects(), &net->allNetworkedObjects()})
        EXPECT_EQ(set->Views(), std::vector<NetworkView*>{kept});
}

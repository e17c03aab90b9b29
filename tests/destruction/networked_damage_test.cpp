// Destroyed shards over the network: a received list is merged into the local one and applied
// to the wall, a reset replaces it, the in-process server's copy of a wall keeps the union of
// what its clients report, and a late joiner reaches the same destroyed set without chunks.

#include <gtest/gtest.h>

#include <set>

#include "engine/scene.hpp"
#include "hit_fixture.hpp"
#include "offline_server/offline_components.hpp"

using namespace quelmark;
using namespace quelmark::destruction;
using destruction_test::HitTest;

namespace {

class NetworkedDamage : public HitTest {
protected:
    // A spawned wall (4 × 4 points a face, 32 shards) with its hit receiver, built.
    MeshDestructionHitable* Client(const std::string& name, std::shared_ptr<NetworkHashtable> table = nullptr) {
        if (!table) {
            table = Sizes(3, 3, 4, 4);
            table->Add("shardIndexer", std::make_shared<WallSharedIndexer>(32));  // as the server spawns it
        }
        ShardexCustomMesh* wall = Instantiate(table, name);
        views.push_back(view);
        Frames(2);
        return wall->gameObject().AddComponent<MeshDestructionHitable>();
    }
    // What the server sends every client: a copy of the sender's list.
    static void Receive(MeshDestructionHitable& client, const WallSharedIndexer& sent) {
        auto copy = std::make_shared<WallSharedIndexer>(std::make_shared<std::vector<uint8_t>>(*sent.cachedBytes),
                                                        nullptr, "shardIndexer");
        auto* v = client.GetComponent<NetworkView>();
        v->syncValueInfos.OnSyncValueChange(*v, "shardIndexer", NetworkedValue(copy));
    }
    static std::vector<int32_t> List(MeshDestructionHitable& h) { return h.meshShardexObject->shardIndexer->GetIndexes(); }
    static std::set<int> Destroyed(MeshDestructionHitable& h) { return destruction_test::DestroyedSet(WallOf(h)); }
    static int Chunks() { return destruction_test::ChunkCount(); }
    std::vector<NetworkView*> views;
};

}  // namespace

TEST_F(NetworkedDamage, AReceivedListKeepsTheLocalBitsAndBreaksItsShardsOnce) {
    MeshDestructionHitable* me = Client("Mine");
    me->OnHitImpact(100, At(*me, 5), {0, 0, 1}, 0, false);
    ASSERT_EQ(List(*me), (std::vector<int32_t>{5, 21}));
    Frames(1);
    const int rebuilds = WallOf(*me).rebuildCount();
    // The server's echo of another client's break, before it has seen this one's.
    WallSharedIndexer other(32);
    other.SetIndex(10);
    other.SetIndex(26);
    Receive(*me, other);
    EXPECT_EQ(List(*me), (std::vector<int32_t>{5, 10, 21, 26}));
    EXPECT_EQ(Destroyed(*me), (std::set<int>{5, 10, 21, 26}));
    Frames(1);
    EXPECT_EQ(WallOf(*me).rebuildCount(), rebuilds + 1);
    // The echo of what is already broken rebuilds nothing.
    Receive(*me, other);
    Frames(1);
    EXPECT_EQ(WallOf(*me).rebuildCount(), rebuilds + 1);
    // A reset (an empty list) replaces the local list.
    Receive(*me, WallSharedIndexer(32));
    EXPECT_TRUE(List(*me).empty());
}

TEST_F(NetworkedDamage, IndexesPastTheWallAreSkippedWithOneWarning) {
    MeshDestructionHitable* me = Client("Mine");
    WallSharedIndexer longer(64);
    longer.SetIndex(3);
    longer.SetIndex(50);
    log.Clear();
    Receive(*me, longer);
    EXPECT_EQ(Destroyed(*me), (std::set<int>{3, 19}));
    EXPECT_TRUE(log.Contains("Index out of bounds!"));
}

TEST_F(NetworkedDamage, TwoClientsBreakingInTheSameTickKeepBothBreaksEverywhere) {
    // The in-process server's copy of the wall.
    auto* serverObject = engine::GameObject::Create("ServerWall");
    auto* server = serverObject->AddComponent<offline_server::OfflineWallDestruction>();
    auto data = Sizes(3, 3, 4, 4);
    data->Add("totalShards", int32_t{32});
    auto record = std::make_shared<NetworkedObject>("wall-1", engine::Vector3{}, engine::Vector3{}, engine::Vector3{1, 1, 1}, data);
    server->InitializeOfflineServerObject(record);
    ASSERT_TRUE(server->shardIndexer);

    MeshDestructionHitable* a = Client("A");
    MeshDestructionHitable* b = Client("B");
    a->OnHitImpact(100, At(*a, 5), {0, 0, 1}, 0, false);
    b->OnHitImpact(100, At(*b, 6), {0, 0, 1}, 0, false);
    // Both reports reach the server, which passes each on to every client.
    const WallSharedIndexer fromA = *a->meshShardexObject->shardIndexer;
    const WallSharedIndexer fromB = *b->meshShardexObject->shardIndexer;
    for (const WallSharedIndexer* sent : {&fromA, &fromB}) {
        auto copy = std::make_shared<WallSharedIndexer>(std::make_shared<std::vector<uint8_t>>(*sent->cachedBytes), nullptr,
                                                        "shardIndexer");
        server->OnSyncValue(nullptr, "shardIndexer", NetworkedValue(copy));
        Receive(*a, *sent);
        Receive(*b, *sent);
    }
    Frames(1);
    const std::vector<int32_t> both{5, 6, 21, 22};
    EXPECT_EQ(List(*a), both);
    EXPECT_EQ(List(*b), both);
    EXPECT_EQ(server->shardIndexer->GetIndexes(), both);
    EXPECT_EQ(server->shardIndexer->byteCount(), 5u) << "the size of totalShards";
    EXPECT_EQ(Destroyed(*a), Destroyed(*b));

    // A late joiner's spawn data is the server's: the same destroyed set, and no chunks.
    const int chunksBefore = Chunks();
    MeshDestructionHitable* late = Client("Late", data);
    EXPECT_EQ(Destroyed(*late), (std::set<int>{5, 6, 21, 22}));
    EXPECT_EQ(Chunks(), chunksBefore);

    // A reset from the server clears its copy too.
    server->OnSyncValue(nullptr, "shardIndexer", NetworkedValue(std::make_shared<WallSharedIndexer>(32)));
    EXPECT_TRUE(server->shardIndexer->GetIndexes().empty());
    EXPECT_EQ(server->shardIndexer->byteCount(), 5u);
}

TEST_F(NetworkedDamage, ShotsThatCutAnIslandShedAChunkOnEveryClientButNotForALateJoiner) {
    auto table = [] {
        auto t = Sizes(4, 4, 10, 10);
        t->Add("shardIndexer", std::make_shared<WallSharedIndexer>(200));
        return t;
    };
    MeshDestructionHitable* a = Client("A", table());
    MeshDestructionHitable* b = Client("B", table());
    WallOf(*b).transform().SetPosition({0, 0, 5});
    const int before = Chunks();
    const int rebuilds = WallOf(*a).rebuildCount();
    for (int i : Ring(10, 2, 7)) a->OnHitImpact(100, At(*a, i), {0, 0, 1}, 0, false);
    EXPECT_EQ(Chunks(), before + 1) << "the ring's inside falls on the shooter's client";
    Frames(1);
    EXPECT_EQ(WallOf(*a).rebuildCount(), rebuilds + 1) << "one rebuild for the frame's 20 breaks";
    // The other client hears of the ring and cuts its own chunk.
    Receive(*b, *a->meshShardexObject->shardIndexer);
    EXPECT_EQ(Chunks(), before + 2);
    Frames(1);
    EXPECT_EQ(Destroyed(*b), Destroyed(*a));
    // A client joining later: the same destroyed set, no chunk.
    auto late = table();
    late->UpdateKeyValue("shardIndexer", RecordPtr(std::make_shared<WallSharedIndexer>(
                                             std::make_shared<std::vector<uint8_t>>(*a->meshShardexObject->shardIndexer->cachedBytes),
                                             nullptr, "shardIndexer")));
    MeshDestructionHitable* joined = Client("Late", late);
    EXPECT_EQ(Destroyed(*joined), Destroyed(*a));
    EXPECT_EQ(Chunks(), before + 2);
}

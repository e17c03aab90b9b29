// Destroyed shards between two clients through a relaying game server, on the wire. Every
// client breaks the shards of the hits it evaluates; the master client publishes its list as
// the wall's "shardIndexer" (the others may not change a server object's values). A list
// received is merged into the local one: the other client keeps the shard it broke in the same
// tick, and the master keeps its newer break when the server's echo of its older list arrives.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "destruction/mesh_destruction_hitable.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "destruction/shardex_object.hpp"
#include "engine/random.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/replication/replication_records.hpp"
#include "net/support/relay_fixture.hpp"
#include "wall_fixture.hpp"

using namespace quelmark;
using namespace quelmark::destruction;
using destruction_test::DestroyedSet;
using destruction_test::SpawnSizes;

namespace {

class DestructionRelay : public testing_support::RelayMatchTest {
protected:
    void SetUp() override {
        RelayMatchTest::SetUp();
        RegisterCoreTypes();
        RegisterDestructionTypes();
        engine::Random::InitState(61);
        net->currentMatch()->masterClientID = "me";
    }
    // The relayed values of the wall that reached the other client, in order.
    std::vector<SyncValueBody> Relayed(const Guid& id) const {
        std::vector<SyncValueBody> out;
        for (const auto& r : relay.PeerReceived(GameServerResponseTags::ReceivedSyncValue)) {
            MessageReader reader = r.reader();
            if (ReadSyncValueHeader(reader).objectID == id) out.push_back(ReadSyncValueBody(reader));
        }
        return out;
    }
    static void Apply(MeshDestructionHitable& h, const SyncValueBody& body) {
        auto* view = h.GetComponent<NetworkView>();
        view->syncValueInfos.OnSyncValueChange(*view, body.propertyName, body.value);
    }
    static std::vector<uint8_t> Bytes(const SyncValueBody& body) {
        std::shared_ptr<WallSharedIndexer> list;
        if (!body.value.TryGetValue(list) || !list || !list->cachedBytes) return {};
        return *list->cachedBytes;
    }
    // A wall of 4 × 4 points a face (32 shards) as the server spawns it, with its hit receiver;
    // filed with the network when `filed` (this client's copy), else standing alone (the other
    // client's copy, which this process feeds by hand).
    MeshDestructionHitable* Wall(const std::string& name, const Guid& id, bool filed) {
        auto* go = engine::GameObject::Create(name);
        auto* view = go->AddComponent<NetworkView>();
        go->AddComponent<engine::MeshFilter>();
        go->AddComponent<engine::MeshRenderer>();
        go->AddComponent<engine::MeshCollider>();
        go->AddComponent<ShardexCustomMesh>();
        auto data = SpawnSizes(3, 3, 4, 4);
        data->Add("shardIndexer", std::make_shared<WallSharedIndexer>(32));
        if (filed) {
            view->SetPlayerValues(nullptr, id, data, nullptr);
            view->EnableView();
            net->PutInNetworkedList(view);
        } else {
            view->objectID = id;
            view->instantiationData = data;
            view->ParseInstantiationData();
        }
        Frames(2);
        return go->AddComponent<MeshDestructionHitable>();
    }
    static ShardexCustomMesh& WallOf(MeshDestructionHitable& h) { return *static_cast<ShardexCustomMesh*>(h.meshShardexObject.get()); }
    static engine::Vector3 At(MeshDestructionHitable& h, int shard) { return WallOf(h).cachedShards[size_t(shard)].shardWorldPosition; }
    static std::vector<int32_t> List(MeshDestructionHitable& h) { return h.meshShardexObject->shardIndexer->GetIndexes(); }
};

}  // namespace

TEST_F(DestructionRelay, BreaksOfTwoClientsInTheSameTickSurviveOnBothOverTheWire) {
    const Guid id = Guid::NewGuid();
    MeshDestructionHitable* mine = Wall("Mine", id, true);
    MeshDestructionHitable* theirs = Wall("Theirs", id, false);
    WallOf(*theirs).transform().SetPosition({0, 0, 5});
    ASSERT_TRUE(WallOf(*mine).built() && WallOf(*theirs).built());
    EXPECT_EQ(mine->GetComponent<NetworkView>()->playerID, net->currentMatch()->matchID) << "a server object";

    // In the same tick the master breaks shard 5 and the other client shard 10.
    mine->OnHitImpact(100, At(*mine, 5), {0, 0, 1}, 0, false);
    theirs->OnHitImpact(100, At(*theirs, 10), {0, 0, 1}, 0, false);
    EXPECT_EQ(List(*theirs), (std::vector<int32_t>{10, 26}));
    // The master's list reaches the other client in its written form: 5 bytes for 32 shards.
    ASSERT_TRUE(RelayUntil([&] { return !Relayed(id).empty(); }));
    ASSERT_EQ(Relayed(id).size(), 1u) << "only the master publishes";
    const SyncValueBody first = Relayed(id)[0];
    EXPECT_EQ(first.propertyName, "shardIndexer");
    EXPECT_EQ(Bytes(first), (std::vector<uint8_t>{0x20, 0, 0x20, 0, 0})) << "bits 5 and 21";
    Apply(*theirs, first);
    EXPECT_EQ(List(*theirs), (std::vector<int32_t>{5, 10, 21, 26})) << "its own break stays";

    // The master evaluates the other hit too; then the server's echo of its first list arrives.
    mine->OnHitImpact(100, At(*mine, 10), {0, 0, 1}, 0, false);
    MessageWriter echo;
    WriteSyncValue(echo, "me", id, first.propertyName, first.value);
    ASSERT_TRUE(relay.PeerSends(GameServerClientRequestTags::SendSnycValue, echo));
    ASSERT_TRUE(RelayUntil([&] { return relay.relayedToClient() == 1 && Relayed(id).size() == 2u; }));
    Frames(1);
    const std::vector<int32_t> both{5, 10, 21, 26};
    EXPECT_EQ(List(*mine), both) << "the echo of the older list loses nothing";
    EXPECT_EQ(Bytes(Relayed(id)[1]), (std::vector<uint8_t>{0x20, 0x04, 0x20, 0x04, 0}));
    Apply(*theirs, Relayed(id)[1]);
    Frames(1);
    EXPECT_EQ(List(*theirs), both);
    EXPECT_EQ(DestroyedSet(WallOf(*mine)), (std::set<int>{5, 10, 21, 26}));
    EXPECT_EQ(DestroyedSet(WallOf(*theirs)), DestroyedSet(WallOf(*mine)));
}

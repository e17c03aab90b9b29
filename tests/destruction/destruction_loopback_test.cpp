// A headless match against the in-process server: the server spawns the map's destructible
// wall from its map data and the client takes it from its authored template through the
// network's spawn; a shot through the hit sphere and a frag's blast break it, the broken shards
// reach the server's copy and, passed on as a game server relays a synchronised value, a second
// client's wall; a client joining after the damage builds the same destroyed set from the
// server's spawn data and sheds no chunks.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/item_database.hpp"
#include "backend/item_database_manager.hpp"
#include "backend/item_model.hpp"
#include "support/recording_debris.hpp"
#include "destruction/mesh_destruction_hitable.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "destruction/shardex_object.hpp"
#include "destruction/shardex_shader_outline.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/scene_file.hpp"
#include "gadgets/gadget_types.hpp"
#include "gadgets/thrown_frag.hpp"
#include "net/replication/sync_values.hpp"
#include "offline_server/loopback_harness.hpp"
#include "offline_server/offline_components.hpp"
#include "player/hit_sphere.hpp"
#include "player/player_types.hpp"
#include "wall_fixture.hpp"

using namespace offline_test;
using namespace quelmark::destruction;
using destruction_test::ChunkCount;
using destruction_test::DestroyedSet;

namespace {

constexpr int kWallLayer = 16;
constexpr int kColumns = 16, kRows = 12, kFace = kColumns * kRows;

// The map's one destructible: the authored test wall, 4 × 3 m of 16 × 12 cells a face.
constexpr const char* kWallMap = R"({"destructibleObjects": [{"objectID": "TestWall",
    "position": {"x": 0, "y": 1, "z": 3}, "rotation": {"x": 0, "y": 0, "z": 0}, "scale": {"x": 1, "y": 1, "z": 1},
    "boundScaleX": 4, "boundScaleY": 3, "internalScaleX": 16, "internalScaleY": 12, "totalShards": 384}],
    "fortificationSpawns": []})";

class DestructionLoopback : public LoopbackHarness {
protected:
    void SetUp() override {
        LoopbackHarness::SetUp();
        player::RegisterPlayerTypes();
        RegisterOfflineComponentTypes();
        gadgets::RegisterGadgetTypes();
        RegisterDestructionTypes();
        engine::scene_file::Install();
        UseAuthoredAssets();
        Put("maps/TestMap/destructibles.json", kWallMap);
        debris = engine::GameObject::Create("Debris")->AddComponent<testing_support::RecordingDebris>();
        // The wall's catalogue entry names its authored template; the frag breaks walls.
        auto wallItem = std::make_shared<ItemObject>();
        wallItem->SetItemId("TestWall");
        wallItem->addressablePath = "prefabs/destruction/TestWall";
        wallItem->OnValidate();
        frag = std::make_shared<backend::ExplosiveObject>();
        frag->SetItemId("frag_wall");
        frag->damageCurve = engine::AnimationCurve::Linear(0, 1, 1.2f, 0);
        frag->destructableDamageCurve = engine::AnimationCurve::Constant(0, 10, 1);
        frag->maxDamage = 1000;
        frag->destructableDamageMult = 1;
        // The catalogue the server and the client read.
        auto db = std::make_shared<backend::ItemDatabase>();
        db->globalClientDatabase = {wallItem, frag};
        backend::ItemDatabaseManager::instance()->SetDatabase(db);
    }

    // The client's wall once the match has spawned it.
    ShardexCustomMesh* SpawnedWall() {
        Start();
        RunSeconds(1.6);
        for (auto* wall : engine::FindObjectsOfType<ShardexCustomMesh>())
            if (wall->built()) return wall;
        return nullptr;
    }
    // Another client's copy of the wall, made from spawn data as that client receives it: the
    // record read from the bytes the server writes.
    ShardexCustomMesh* OtherClientsWall(const NetworkedObject& record, const std::string& name) {
        MessageWriter bytes;
        record.Serialize(bytes);
        MessageReader reader(std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.length()));
        NetworkedObject received;
        received.Deserialize(reader);
        engine::GameObject* go = engine::Instantiate("prefabs/destruction/TestWall");
        if (!go) return nullptr;
        go->SetName(name);
        go->transform().SetPosition(received.position);
        auto* view = go->GetComponent<NetworkView>();
        view->objectID = received.gameobjectID;
        view->instantiationData = received.instantiationData;
        view->ParseInstantiationData();
        Frames(1);
        return go->GetComponent<ShardexCustomMesh>();
    }
    // What a game server passes on to the other clients: every synchronised value the client
    // sent of the wall, in its written form, read as the other client reads it. The number of
    // values passed on.
    int Relay(const Guid& wall, ShardexCustomMesh& to) {
        auto* view = to.GetComponent<NetworkView>();
        int relayed = 0;
        for (const auto& request : server->requests) {
            if (request.tag != static_cast<uint16_t>(GameServerClientRequestTags::SendSnycValue)) continue;
            const auto* record = std::any_cast<RecordPtr>(&request.data);
            auto* sent = record ? dynamic_cast<const SyncVar*>(record->get()) : nullptr;
            if (!sent || sent->gameobjectID != wall) continue;
            MessageWriter bytes;
            sent->Serialize(bytes);
            MessageReader reader(std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.length()));
            SyncVar received;
            received.Deserialize(reader);
            EXPECT_TRUE(received.value);
            if (!received.value) continue;
            view->syncValueInfos.OnSyncValueChange(*view, received.propertyName, *received.value);
            ++relayed;
        }
        return relayed;
    }
    // A shot's hit at a point of the wall, through the hit sphere as the game mode evaluates a
    // returned hit.
    void Shoot(engine::Vector3 at, float damage) {
        if (!sphere) {
            auto* go = engine::GameObject::Create("HitSphere");
            sphere = go->AddComponent<player::HitSphere>();
            sphere->hitLayer = 1u << kWallLayer;
            sphere->radius = 0.2f;
        }
        sphere->gameObject().SetActive(true);
        sphere->SetPosition(at + engine::Vector3{0, 0, 0.05f});
        engine::Physics::SyncTransforms();
        ImpactMaterial material{};
        sphere->Evaluate(damage, {0, 0, 1}, material, TypeOfHit::Shot, false);
    }

    std::shared_ptr<backend::ExplosiveObject> frag;
    testing_support::RecordingDebris* debris = nullptr;
    player::HitSphere* sphere = nullptr;
};

TEST_F(DestructionLoopback, AShotAndABlastBreakTheServersWallAlikeOnEveryClientAndForALateJoiner) {
    ShardexCustomMesh* wall = SpawnedWall();
    ASSERT_TRUE(wall) << "the server's map object is spawned and built on the client";
    ASSERT_TRUE(server && server->match);
    auto* view = wall->GetComponent<NetworkView>();
    ASSERT_TRUE(view->isServerManaged());
    NetworkedObjectPtr record;
    ASSERT_TRUE(net->TryGetObjectByGuid(view->objectID, record));
    EXPECT_EQ(record->objectID, "TestWall");
    ASSERT_EQ(wall->cachedShards.size(), size_t(2 * kFace));
    ASSERT_TRUE(wall->shardIndexer);
    auto* serverCopy = wall->GetComponent<offline_server::OfflineWallDestruction>();
    ASSERT_TRUE(serverCopy && serverCopy->shardIndexer);
    // The other client's wall, spawned when the match began.
    ShardexCustomMesh* other = OtherClientsWall(*record, "OtherClient");
    ASSERT_TRUE(other && other->built());
    other->transform().SetPosition({0, 1, 8});  // out of the shot's and the blast's way
    engine::Physics::SyncTransforms();

    // Three shots of 40 at a shard through the hit sphere, in one frame.
    const int shot = 6 * kColumns + 3;
    const engine::Vector3 at = wall->cachedShards[size_t(shot)].worldPosition();
    const int rebuilds = wall->rebuildCount();
    for (int i = 0; i < 3; ++i) Shoot(at, 40);
    EXPECT_EQ(wall->shardIndexer->GetIndexes(), (std::vector<int32_t>{shot, shot + kFace}));
    Frames(1);
    EXPECT_EQ(wall->rebuildCount(), rebuilds + 1) << "one rebuild for the frame's breaks";
    engine::PropertyBlock block;
    wall->GetComponent<engine::MeshRenderer>()->GetPropertyBlock(block);
    EXPECT_FLOAT_EQ(block.GetFloat("_shardsDamagedCount"), 2);
    EXPECT_NEAR(block.GetFloat("_shardRadius"), 4.0f / 15 + 3.0f / 11 + 0.3f, 1e-5f);
    const auto* points = block.GetVectorArray("_shardObjectPosition");
    ASSERT_TRUE(points && points->size() == 100u);
    EXPECT_EQ((engine::Vector3{(*points)[0].x, (*points)[0].y, (*points)[0].z}), at);

    // A frag thrown against the wall's other end: its fuse runs out, the server answers, and
    // the client's blast takes the shards within reach over the following frames.
    const int target = 6 * kColumns + 12;
    const engine::Vector3 blastAt = wall->cachedShards[size_t(target)].worldPosition() + engine::Vector3{0, 0, -0.4f};
    gadgets::FragGrenade* grenade = gadget_test::SpawnThrownFrag(*net, blastAt, frag, 0.3f, [](gadgets::DetonationComponent& d) {
        d.validLayers = 1u << kWallLayer;
        d.blockerLayerMask = 1u << 0;
    });
    ASSERT_TRUE(grenade);
    RunSeconds(1.5);
    std::set<int> broken = DestroyedSet(*wall);
    // Within 1 m every shard and its sister broke (the damage exceeds any shard's health);
    // beyond the curve's last key (1.2 m) none did, but for the shot pair.
    for (int i = 0; i < kFace; ++i) {
        const float d = engine::Vector3::Distance(wall->cachedShards[size_t(i)].worldPosition(), blastAt);
        if (d < 1.0f) {
            EXPECT_TRUE(broken.count(i) && broken.count(i + kFace)) << "shard " << i << " at " << d << " m";
        } else if (d > 1.25f && i != shot) {
            EXPECT_FALSE(broken.count(i) || broken.count(i + kFace)) << "shard " << i << " at " << d << " m";
        }
    }
    EXPECT_TRUE(broken.count(shot) && broken.count(shot + kFace));
    EXPECT_GT(broken.size(), 20u);
    int blasts = 0;
    for (const auto& burst : debris->bursts) blasts += burst.explosion;
    EXPECT_EQ(blasts, 1) << "one explosion's debris";

    // Shots around a square of 2 × 2 shards in the lower corner cut it loose: it falls as a
    // chunk on the shooter's client.
    const int chunksBefore = ChunkCount();
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 4; ++x) {
            const int cell = y * kColumns + x;
            if (x == 1 || x == 4 || y == 1 || y == 4) Shoot(wall->cachedShards[size_t(cell)].worldPosition(), 120);
        }
    EXPECT_EQ(ChunkCount(), chunksBefore + 1);
    Frames(1);
    broken = DestroyedSet(*wall);
    EXPECT_TRUE(broken.count(2 * kColumns + 2)) << "the square fell";

    // The server's copy holds what the shots and the blast broke; the square that fell is no
    // part of it (every client cuts its own). The other client reaches the same set from what
    // the server relays, and cuts its own chunk.
    std::vector<int32_t> list;
    for (int i : broken)
        if (i % kFace != 2 * kColumns + 2 && i % kFace != 2 * kColumns + 3 && i % kFace != 3 * kColumns + 2 &&
            i % kFace != 3 * kColumns + 3)
            list.push_back(i);
    EXPECT_EQ(serverCopy->shardIndexer->GetIndexes(), list);
    EXPECT_EQ(serverCopy->shardIndexer->byteCount(), 49u) << "the size of totalShards";
    EXPECT_GE(Relay(view->objectID, *other), 3) << "the shot's, the blast's and the square's";
    EXPECT_EQ(ChunkCount(), chunksBefore + 2);
    Frames(1);
    EXPECT_EQ(DestroyedSet(*other), broken);

    // A client joining now receives the server's record and builds the same set, no chunks.
    const int chunks = ChunkCount();
    ShardexCustomMesh* late = OtherClientsWall(*record, "LateJoiner");
    ASSERT_TRUE(late && late->built());
    EXPECT_EQ(DestroyedSet(*late), broken);
    EXPECT_EQ(ChunkCount(), chunks);
}

}  // namespace

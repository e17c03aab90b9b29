#pragma once
// Walls with their hit receiver: a test ring of bullet holes, the least debris manager and a
// catalogue with one explosive, over the virtual-time wall fixture.

#include <memory>
#include <vector>

#include "backend/item_model.hpp"
#include "support/recording_debris.hpp"
#include "core/services/hit_services.hpp"
#include "destruction/mesh_destruction_hitable.hpp"
#include "engine/services.hpp"
#include "support/test_item_catalogue.hpp"
#include "wall_fixture.hpp"

namespace destruction_test {

using quelmark::destruction::MeshDestructionHitable;

// The game mode's ring of bullet holes (size holes, handed out in turn).
class TestHoleRing : public quelmark::IBulletHoleSource {
public:
    std::vector<quelmark::BulletHoleEntity*> holes;
    int next = -1;
    quelmark::BulletHoleEntity* GetBulletHole() override {
        if (holes.empty()) return nullptr;
        next = next + 1 >= int(holes.size()) ? 0 : next + 1;
        return holes[size_t(next)];
    }
};

class HitTest : public WallTest {
protected:
    static constexpr int kBlockers = 8;

    void SetUp() override {
        WallTest::SetUp();
        debris = engine::GameObject::Create("Debris")->AddComponent<testing_support::RecordingDebris>();
        MakeHoleRing(100);
        frag = std::make_shared<quelmark::backend::ExplosiveObject>();
        frag->SetItemId("frag");
        frag->damageCurve = engine::AnimationCurve::Linear(0, 1, 4, 0);
        frag->destructableDamageCurve = engine::AnimationCurve::Constant(0, 100, 1);
        frag->maxDamage = 1000;
        frag->destructableDamageMult = 1;
        catalogue.items = {frag};
    }
    void TearDown() override {
        ringToken.Release();
        catalogue.items.clear();
        WallTest::TearDown();
    }
    void MakeHoleRing(int size) {
        ring.holes.clear();
        ring.next = -1;
        for (int i = 0; i < size; ++i) {
            auto* go = engine::GameObject::Create("BulletHole");
            auto* hole = go->AddComponent<quelmark::BulletHoleEntity>();
            hole->meshRenderer = go->AddComponent<engine::MeshRenderer>();
            ring.holes.push_back(hole);
        }
        ringToken = engine::RegisterService<quelmark::IBulletHoleSource>(static_cast<quelmark::IBulletHoleSource*>(&ring));
    }
    // A built wall with its hit receiver.
    MeshDestructionHitable* Hitable(int w, int h, float bx = 3, float by = 3, engine::Vector3 at = {}) {
        ShardexCustomMesh* wall = Built(w, h, bx, by);
        wall->transform().SetPosition(at);
        if (at != engine::Vector3{}) {
            wall->InitializeMesh();
            Frames(1);
        }
        // The list the server's spawn data gives a wall of this size.
        wall->shardIndexer = std::make_shared<quelmark::WallSharedIndexer>(int32_t(wall->cachedShards.size()));
        return wall->gameObject().AddComponent<MeshDestructionHitable>();
    }
    // A wall of 2 × 2 points a face (front shards 0 (-1,-0.5), 1 (1,-0.5), 2 (-1,0.5), 3 (1,0.5))
    // with a box of the blockers' layer at x 2 in front of its lower row.
    MeshDestructionHitable* ShieldedWall() {
        MeshDestructionHitable* h = Hitable(2, 2, 2, 1);
        auto* blocker = engine::GameObject::Create("Blocker");
        blocker->SetLayer(kBlockers);
        blocker->transform().SetPosition({2, -0.5f, 0.025f});
        blocker->AddComponent<engine::BoxCollider>()->SetSize({0.2f, 0.4f, 1});
        engine::Physics::SyncTransforms();
        return h;
    }
    // A charge's damage box of 1 × 3 × 1 m centred at `at`.
    static engine::BoxCollider* DamageBox(engine::Vector3 at) {
        auto* source = engine::GameObject::Create("Charge");
        source->transform().SetPosition(at);
        auto* box = source->AddComponent<engine::BoxCollider>();
        box->SetSize({1, 3, 1});
        return box;
    }
    static ShardexCustomMesh& WallOf(MeshDestructionHitable& h) {
        return *static_cast<ShardexCustomMesh*>(h.meshShardexObject.get());
    }
    static engine::Vector3 At(MeshDestructionHitable& h, int shard) {
        return WallOf(h).cachedShards[size_t(shard)].shardWorldPosition;
    }

    testing_support::RecordingDebris* debris = nullptr;
    TestHoleRing ring;
    engine::ServiceToken ringToken;
    testing_support::TestItemCatalogue catalogue;
    std::shared_ptr<quelmark::backend::ExplosiveObject> frag;
};

}  // namespace destruction_test

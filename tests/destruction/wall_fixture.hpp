#pragma once
// Destructible walls in virtual time: a seeded generator, fixed frames, and walls built either
// from instantiation data (the networked path) or straight from their settings.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/core_types.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "net/net_types.hpp"
#include "net/replication/network_view.hpp"
#include "net/wire/records.hpp"
#include "support/engine_fixture.hpp"

namespace destruction_test {

using quelmark::destruction::ShardexCustomMesh;
using quelmark::destruction::ShardType;

// Spawn data of a wall: its bounds and its points per face.
inline std::shared_ptr<quelmark::NetworkHashtable> SpawnSizes(float bx, float by, int32_t w, int32_t h) {
    auto table = std::make_shared<quelmark::NetworkHashtable>();
    table->Add("boundScaleX", bx).Add("boundScaleY", by).Add("internalScaleX", w).Add("internalScaleY", h);
    return table;
}

// The indexes of the wall's destroyed shards.
inline std::set<int> DestroyedSet(const ShardexCustomMesh& wall) {
    std::set<int> out;
    for (const auto& s : wall.cachedShards)
        if (s.isDestroyed) out.insert(s.positionIndex);
    return out;
}

// The falling chunk bodies of every wall in the scene.
inline int ChunkCount() {
    int n = 0;
    for (auto* body : engine::FindObjectsOfType<engine::Rigidbody>())
        if (body->gameObject().GetName().find("_Chunk") != std::string::npos) ++n;
    return n;
}

class WallTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        quelmark::RegisterCoreTypes();
        quelmark::RegisterNetTypes();
        quelmark::destruction::RegisterDestructionTypes();
        quelmark::DarkRiftManager::Initialize();
        engine::Random::InitState(61);
    }
    void TearDown() override {
        quelmark::DarkRiftManager::Dispose();
        EngineTest::TearDown();
    }

    static std::shared_ptr<quelmark::NetworkHashtable> Sizes(float bx, float by, int32_t w, int32_t h) {
        return SpawnSizes(bx, by, w, h);
    }

    // A wall object with a view, a mesh filter, a renderer and a mesh collider.
    ShardexCustomMesh* MakeWall(const std::string& name = "Wall", engine::Vector3 at = {}) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetPosition(at);
        view = go->AddComponent<quelmark::NetworkView>();
        go->AddComponent<engine::MeshFilter>();
        go->AddComponent<engine::MeshRenderer>();
        go->AddComponent<engine::MeshCollider>();
        return go->AddComponent<ShardexCustomMesh>();
    }

    // Spawn data in, as the view hands it: synchronised values first, then the components.
    ShardexCustomMesh* Instantiate(std::shared_ptr<quelmark::NetworkHashtable> table,
                                   const std::string& name = "Wall", engine::Vector3 at = {}) {
        ShardexCustomMesh* wall = MakeWall(name, at);
        view->instantiationData = std::move(table);
        view->ParseInstantiationData();
        return wall;
    }

    // A wall laid from its settings (InitializeMesh) and built by the end of the frame.
    ShardexCustomMesh* Built(int w, int h, float bx = 2, float by = 1, bool backFace = true) {
        ShardexCustomMesh* wall = MakeWall();
        wall->internalScaleX = w;
        wall->internalScaleY = h;
        wall->boundScaleX = bx;
        wall->boundScaleY = by;
        wall->generateBackFace = backFace;
        wall->InitializeMesh();
        Frames(1);
        return wall;
    }

    static void Break(ShardexCustomMesh& wall, const std::vector<int>& indexes) {
        for (int i : indexes) {
            wall.cachedShards[size_t(i)].isDestroyed = true;
            wall.cachedShards[size_t(i)].health = 0;
        }
    }

    // The shards of the square ring between columns and rows lo and hi of the front face.
    static std::vector<int> Ring(int w, int lo, int hi) {
        std::vector<int> out;
        for (int y = lo; y <= hi; ++y)
            for (int x = lo; x <= hi; ++x)
                if (x == lo || x == hi || y == lo || y == hi) out.push_back(y * w + x);
        return out;
    }

    static std::vector<int> Destroyed(const ShardexCustomMesh& wall) {
        const std::set<int> destroyed = DestroyedSet(wall);
        return {destroyed.begin(), destroyed.end()};
    }

    static bool Blocked(engine::Vector3 at) {
        return engine::Physics::Linecast(at + engine::Vector3{0, 0, -1}, at + engine::Vector3{0, 0, 1});
    }

    quelmark::NetworkView* view = nullptr;
};

}  // namespace destruction_test

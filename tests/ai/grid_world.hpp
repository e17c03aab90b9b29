#pragma once
// Small worlds for the influence grid: box floors and walls baked by Recast, the grid built
// over virtual frames. The default world is a 16 x 16 m floor (its mesh from -7.5 to 7.5 on x
// and z after the agent radius) with a 3 x 3 m platform 1.5 m high in one corner, so the
// lattice has two layers (cellSize 1: 15 x 2 x 15 places; places x and z index 0 centre on -7).
// The samples are lowered a quarter cell (gridOffset), so each lands a quarter above its floor.

#include <string>

#include "ai/navigation/procedural_influence_grid.hpp"
#include "engine/nav_mesh.hpp"
#include "engine/physics.hpp"
#include "engine/physics_layers.hpp"
#include "engine/scene.hpp"
#include "engine/transform.hpp"
#include "engine/nav_helpers.hpp"
#include "support/engine_fixture.hpp"

namespace ai_test {

using engine::Vector3;
using quelmark::ai::Cell;
using quelmark::ai::ProceduralInfluenceGrid;

inline constexpr uint32_t kBlocking = engine::PhysicsLayers::MaskOf(engine::PhysicsLayers::StaticWorld) |
                                      engine::PhysicsLayers::MaskOf(engine::PhysicsLayers::Barricade);

class GridTest : public testing_support::EngineTest {
protected:
    // The floor and the platform; the platform's cells sit on place layer 1.
    void FloorAndPlatform() {
        nav_test::Floor("floor", 0, 0, 16, 16);
        nav_test::Solid("platform", {5.5f, 0.75f, 5.5f}, {3, 1.5f, 3});
    }
    // A wall across the whole floor at x = -0.25, between places 6 and 7, on the given layer.
    void WallAcross(int layer) {
        engine::BoxCollider* wall = nav_test::Solid("wall", {-0.25f, 1, 0}, {0.2f, 2, 16});
        wall->gameObject().SetLayer(layer);
    }
    ProceduralInfluenceGrid* MakeGrid(int batch = 10, uint32_t mask = kBlocking) {
        nav_test::Surface();
        auto* g = engine::GameObject::Create("InfluenceGrid")->AddComponent<ProceduralInfluenceGrid>();
        g->genBatchSize = batch;
        g->defaultBlockingLayermask = mask;
        g->gridOffset = {0, -0.25f, 0};
        return g;
    }
    // Starts the build and runs frames until it is done (at most `limit`); returns the frames run.
    int Build(ProceduralInfluenceGrid* g, int limit = 200) {
        g->CreateGrid();
        int frames = 0;
        while (!g->gridIsGenerated && frames < limit) {
            Frames(1);
            ++frames;
        }
        return frames;
    }
    ProceduralInfluenceGrid* BuiltWorld(uint32_t mask = kBlocking) {
        FloorAndPlatform();
        ProceduralInfluenceGrid* g = MakeGrid(10, mask);
        Build(g);
        return g;
    }
    // The centre of a lattice place on the floor's mesh height.
    static Vector3 FloorPoint(const ProceduralInfluenceGrid& g, int x, int z) {
        Vector3 c = g.GetXYZ(x, 0, z);
        return {c.x, g.minBounds.y, c.z};
    }
    static bool Linked(const Cell* from, const Cell* to) {
        for (const Cell* n : from->neighbors)
            if (n == to) return true;
        return false;
    }
};

}  // namespace ai_test

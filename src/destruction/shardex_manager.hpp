#pragma once
// The scene's destruction manager (one per scene). At run time it owns the debris nuggets: per
// debris material a pool of nuggetPoolSize pieces made under the manager when it is enabled,
// placed along the rims of damaged surfaces (one per nuggetPerEdgeRatio edge shards, at least
// one) and released when a surface's rim goes away or the surface is disposed. For level
// building it keeps the registry of the scene's surfaces and generates them; developer builds
// add the shard-painting tool under the mouse pointer and the one-shard request.

#include <map>
#include <vector>

#include "core/debris_material.hpp"
#include "core/singleton.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace quelmark::destruction {

class ShardexShaderOutline;

class ShardexManager : public SingletonMonoBehaviour<ShardexManager> {
public:
    static constexpr const char* kTypeName = "Quelmark.Systems.Shardex.ShardexManager";

    // A placed nugget: the shard it marks on its owner surface.
    struct NuggetData {
        engine::Ref<engine::GameObject> nugget;
        int shardIndex = 0;
        engine::Ref<ShardexObject> owner;
    };

    float fixedDistance = 20;  // pointer radius of the painting tool, screen units
    std::vector<engine::Ref<ShardexObject>> meshObjects;
    bool preferParentsMode = true;
    bool includeInactiveInDiscovery = true;
    engine::Ref<engine::Camera> debugCamera;
    int debugShardInt = 0;
    float shardSize = 0.1f;  // 0 to 1
    bool canDestroyShards = false;
    bool enableAllGizmos = true, onlyCorners = false, showVertexSelected = true, showRegions = false, showSearch = true;
    engine::Color aliveColor{0, 1, 0, 1}, destroyedColor{1, 0, 0, 1}, selectedColor{1, 1, 0, 1},
        searchColor{0, 0, 1, 1}, safeColor{0, 1, 1, 1}, regionColor{1, 0, 1, 1}, regionEdgeColor{1, 1, 1, 1};
    std::map<DebrisMaterial, engine::Ref<engine::GameObject>> nuggetPrefabs;
    int nuggetPoolSize = 100;
    int nuggetPerEdgeRatio = 5;  // 1 to 10
    float nuggetScale = 0.2f;    // 0.1 to 1

    // One per scene: it goes with its level.
    ShardexManager() { destroyable = true; }

    // ---- nugget pool
    void InitializeNuggetPool();
    engine::GameObject* GetNuggetFromPool(DebrisMaterial material);
    static void SpawnNuggets(DebrisMaterial material, const std::vector<int>& edgeShardIndices,
                             const std::vector<ShardType>& shards, ShardexObject* owner);
    static void ReleaseNuggets(ShardexObject* owner);
    const std::vector<NuggetData>& activeNuggets() const { return _activeNuggets; }
    const std::map<DebrisMaterial, std::vector<engine::Ref<engine::GameObject>>>& nuggetPool() const {
        return _nuggetPool;
    }

    // ---- helpers of surfaces and tools
    static void AddShardToShader(ShardexShaderOutline* outline, engine::Vector3 worldPosition, float radius);
    static void AddShardsToShader(ShardexShaderOutline* outline, const std::vector<engine::Vector3>* worldPositions,
                                  float radius);
    static void ResetShaderOutline(ShardexShaderOutline* outline);
    static void SpawnDebrisParticles(DebrisMaterial material, const std::vector<engine::Vector3>& positions,
                                     engine::Vector3 impactPosition, engine::Transform* parentTransform,
                                     bool isExplosion, bool allowSound);

    // ---- registry
    void GetShardexs();
    void GetShardexsONLYCUSTOM();
    void SetAll();

    // ---- developer tools
    void Update() override;
    // Breaks (or restores) the shards of every registered surface under the pointer.
    void TestRemoveWalls(bool isDestroy);
    // Sets the shard at debugShardInt of every registered custom mesh.
    void TestRemoveWallsRequest(bool isDestroy);

    const char* typeName() const override { return "ShardexManager"; }

protected:
    void OnSingletonEnabled() override { InitializeNuggetPool(); }

private:
    void PlaceNuggets(DebrisMaterial material, const std::vector<int>& edgeShardIndices,
                      const std::vector<ShardType>& shards, ShardexObject* owner);
    void Release(ShardexObject* owner);

    std::map<DebrisMaterial, std::vector<engine::Ref<engine::GameObject>>> _nuggetPool;
    std::vector<NuggetData> _activeNuggets;
    std::vector<int> _owned;  // scratch of a placement
};

// A nugget template's shape: gives its object's mesh filter a cube of the given edge length
// when it is created (a template built from a primitive, with no mesh asset of its own).
class PrimitiveNugget : public engine::Component {
public:
    float size = 1;
    // The renderer's material when it has none.
    engine::AssetReference material;
    void Awake() override;
    const char* typeName() const override { return "PrimitiveNugget"; }
};

void RegisterManagerTypes();

}  // namespace quelmark::destruction

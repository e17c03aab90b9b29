#pragma once
// The damage outline of a destructible surface: a ring of up to 100 damage points (world
// positions of edge shards, or cluster centres) written with their count and one radius into the
// renderer's property block ("_shardObjectPosition" of 100 vectors, "_shardsDamagedCount",
// "_shardRadius" and, for the Universal shader, "_EdgeFade"), so the surface's material draws a
// rim around the holes. The surface's rebuild fills it; the destruction manager's painting tool
// adds points directly. Uploads are immediate (ExecuteShader) or once per frame after the
// regular updates (ExecuteShaderDeferred).

#include <array>
#include <memory>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/render_data.hpp"
#include "engine/texture.hpp"

namespace quelmark::destruction {

enum class WallDamageShaderType { ShaderGraph = 0, Universal = 1 };

class ShardexShaderOutline : public engine::Component {
public:
    static constexpr int MAX_HITS_COUNT = 100;
    static constexpr int MAX_HITS_COUNT_MINUS = 99;
    static constexpr const char* kShardRadius = "_shardRadius";
    static constexpr const char* kShardsDamagedCount = "_shardsDamagedCount";
    static constexpr const char* kShardObjectPosition = "_shardObjectPosition";
    static constexpr const char* kEdgeFade = "_EdgeFade";
    static constexpr const char* kTestTexture = "testTexture";

    bool cycledOnce = false;
    WallDamageShaderType ShaderType = WallDamageShaderType::Universal;
    float _centroidRadiusOffset = 0.3f;  // 0 to 10
    float _edgeFade = 0.1f;              // 0.001 to 1
    bool ShowGizmos = false;
    engine::Color GizmoColor{1, 0, 0, 0.5f};
    bool ShowEdgeOutline = false;
    engine::Color EdgeOutlineColor{0, 1, 1, 1};
    float EdgeOutlineWidth = 0.02f;

    void Awake() override;
    void OnEnable() override { ExecuteShader(); }
    void LateUpdate() override;

    // ---- upload
    void ExecuteShader();
    void ExecuteShaderDeferred() { _shaderDirty = true; }
    void ForceRefreshShader();
    bool ValidateShaderComponents() const;

    // ---- writing points
    void AddShard(engine::Vector4 shardWorldPosition, float shardRadius);
    bool IsPositionAlreadyTracked(engine::Vector4 position) const;
    void UpdateShardCounter();
    void StoreCentroidData(engine::Vector3 centroidPosition, float centroidRadius);
    void AddCentroidResult(engine::Vector3 centroidPosition, engine::Vector2 bounds, float centroidRadius);
    void AddEdgeShardsAsDamaged(const std::vector<engine::Vector3>& edgeShardPositions, float shardRadius);
    void ReplaceAllShards(const std::vector<engine::Vector3>& newPositions, float shardRadius);
    void AddClusteredCentroids(const std::vector<engine::Vector4>& centroids);

    // ---- clearing and removing
    void ClearShards();
    void ResetShaderOutline();
    void ZeroUnusedPositionSlots();
    bool RemoveShard(engine::Vector3 position, float tolerance);
    void CompactShardPositions();
    void ClearIsolatedShards(float neighborCheckRadius);

    // ---- reading back
    int ShardsDamagedCount() const { return _shardsDamagedCount; }
    const std::array<engine::Vector4, MAX_HITS_COUNT>& ShardPositions() const { return _shardPositions; }
    float shardFinalRadius() const { return _shardFinalRadius; }
    int GetActiveShardCount() const { return cycledOnce ? MAX_HITS_COUNT : _shardsDamagedCount; }
    int GetDamagePointCount() const { return GetActiveShardCount(); }
    std::vector<engine::Vector3> GetDamagePointsWorld() const;
    std::vector<engine::Vector3> GetDamagePointsLocal() const;
    void UpdateBoundaryEdgePoints(const std::vector<engine::Vector3>& edgePoints) {
        _boundaryEdgePoints.assign(edgePoints.begin(), edgePoints.end());
    }
    std::vector<engine::Vector3> GetBoundaryEdgePoints() const { return _boundaryEdgePoints; }
    std::vector<engine::Vector3> GetBoundaryEdgePointsWorld() const;
    static engine::Vector3 GenerateCentroid(const std::vector<engine::Vector3>& allPoints, float& maxDistance);

    // The editor drawing while the component is selected, on the gizmo overlay (whose shapes
    // carry no colour): with ShowGizmos a sphere of the outline's radius at every used point;
    // with ShowEdgeOutline the boundary points joined in pairs (0 and 1, 2 and 3, ...), taken
    // to world space, with a sphere of EdgeOutlineWidth at both ends.
    void DrawGizmos() const;

    // ---- the test texture path
    void GenerateDamageTexture(engine::Vector2 bounds);
    void ApplyTextureToMaterial();
    const std::shared_ptr<engine::Texture2D>& renderedTexture() const { return _renderedTexture2d; }

    const char* typeName() const override { return "ShardexShaderOutline"; }

private:
    static bool IsEmpty(engine::Vector4 v) { return v.magnitude() <= 1e-5f; }
    int UsedSlots() const { return cycledOnce ? MAX_HITS_COUNT : _shardsDamagedCount; }

    bool _shaderDirty = false;
    int _shardsDamagedCount = 0;
    std::unique_ptr<engine::PropertyBlock> _mpb;
    std::array<engine::Vector4, MAX_HITS_COUNT> _shardPositions{};
    float _shardFinalRadius = 0;
    engine::Ref<engine::Renderer> _renderer;
    std::shared_ptr<engine::Texture2D> _renderedTexture2d;
    std::vector<engine::Vector3> _boundaryEdgePoints;
};

void RegisterOutlineTypes();

}  // namespace quelmark::destruction

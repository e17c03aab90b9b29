// The custom mesh's damage rim after each rebuild: the destroyed set, the edge shards, the
// manager's nuggets along them and the damage outline.
#include <cmath>
#include <unordered_map>

#include "destruction/shardex_custom_mesh.hpp"
#include "destruction/shardex_manager.hpp"
#include "destruction/shardex_shader_outline.hpp"

namespace quelmark::destruction {

// The component is looked up on the first call and the result is kept, so later calls skip the
// search. The manager receives whatever the lookup gave, null included.
void ShardexCustomMesh::ResetShaderOutline() {
    if (!shardexShaderOutline) shardexShaderOutline = GetComponent<ShardexShaderOutline>();
    ShardexManager::ResetShaderOutline(shardexShaderOutline.get());
}

// RebuildTopology calls this last. It lists the destroyed shards, keeps those that border a
// standing one, and hands them on. A wall with nothing destroyed, or with everything destroyed,
// has an empty rim.
void ShardexCustomMesh::WallDamagedShader() {
    if (!shardexShaderOutline) shardexShaderOutline = GetComponent<ShardexShaderOutline>();
    ShardexShaderOutline* outline = shardexShaderOutline.get();
    const int N = shardCount();
    if (!outline || N == 0) return;
    // The loops below index the lookup by shard number, so it must have one entry per shard before
    // they run.
    if (_shardNeighbors.size() != size_t(N)) BuildShardNeighborLookup();
    _destroyedShardSet.clear();
    for (int i = 0; i < N; ++i)
        if (cachedShards[size_t(i)].isDestroyed) _destroyedShardSet.push_back(i);
    _edgeShardIndices.clear();
    // The rim consists of destroyed shards, not standing ones. If 1, 2 and 3 are gone in a row
    // where each shard neighbours the next, 1 and 3 are rim and 2 is not. The break enters a shard
    // once, however many standing neighbours it has.
    for (int i : _destroyedShardSet) {
        for (int n : _shardNeighbors[size_t(i)]) {
            if (n >= 0 && n < N && !cachedShards[size_t(n)].isDestroyed) {
                _edgeShardIndices.push_back(i);
                break;
            }
        }
    }
    PublishDamageRim(*outline);
}

void ShardexCustomMesh::PublishDamageRim(ShardexShaderOutline& outline) {
    _edgePositions.clear();
    for (int i : _edgeShardIndices)
        if (i >= 0 && size_t(i) < cachedShards.size()) _edgePositions.push_back(cachedShards[size_t(i)].shardWorldPosition);
    if (_edgeShardIndices.empty()) {
        ShardexManager::ReleaseNuggets(this);
        outline.ResetShaderOutline();
    } else {
        ShardexManager::SpawnNuggets(debrisMaterial, _edgeShardIndices, cachedShards, this);
        const int W = internalScaleX, H = internalScaleY;
        // The radius is one column step plus one row step. Bounds of 4 × 3 with 5 × 4 points give
        // 1 + 1 = 2. The inner max avoids division by zero on a one-point axis.
        const float r = boundScaleX / float(std::max(W - 1, 1)) + boundScaleY / float(std::max(H - 1, 1));
        if (_edgePositions.size() <= size_t(kMaxOutlinePoints)) {
            outline.ReplaceAllShards(_edgePositions, r);
        } else {
            _clusters = ClusterEdgeShardsIntoCentroids(_edgePositions, kMaxOutlinePoints, r);
            outline.ClearShards();
            outline.AddClusteredCentroids(_clusters);
            outline.ExecuteShader();
        }
    }
    outline.UpdateBoundaryEdgePoints(_edgePositions);
}

// Groups positions by coarse grid cell, then merges the closest pairs until the limit holds. Each
// result carries a centre in x, y, z and a covering radius in w.
std::vector<engine::Vector4> ShardexCustomMesh::ClusterEdgeShardsIntoCentroids(
    const std::vector<engine::Vector3>& positions, int maxCentroids, float baseRadius) {
    std::vector<engine::Vector4> clusters;
    if (positions.empty()) return clusters;
    const float n = float(positions.size());
    // The cell grows with the crowding: 300 positions for 100 centroids give 1.5 base radii, while
    // up to 200 stay at one.
    const float g = std::max(0.5f * n / float(std::max(maxCentroids, 1)), 1.0f) * baseRadius;
    struct Key {
        int64_t x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<int64_t>()(k.x * 73856093 ^ k.y * 19349663 ^ k.z * 83492791);
        }
    };
    std::unordered_map<Key, size_t, KeyHash> bucketOf;
    std::vector<engine::Vector3> sums;
    std::vector<int> counts;
    std::vector<size_t> member(positions.size());
    // Floor keeps the cells on both sides of zero apart, where a plain cast would join them. A
    // cell size of zero puts all positions in one bucket.
    const auto cell = [g](float v) { return g > 0 ? int64_t(std::floor(v / g)) : int64_t(0); };
    for (size_t i = 0; i < positions.size(); ++i) {
        const engine::Vector3 p = positions[i];
        const Key key{cell(p.x), cell(p.y), cell(p.z)};
        auto [it, fresh] = bucketOf.try_emplace(key, sums.size());
        if (fresh) {
            sums.push_back({});
            counts.push_back(0);
        }
        sums[it->second] = sums[it->second] + p;
        ++counts[it->second];
        member[i] = it->second;
    }
    clusters.resize(sums.size());
    for (size_t b = 0; b < sums.size(); ++b) {
        const engine::Vector3 c = sums[b] * (1.0f / float(counts[b]));
        clusters[b] = {c.x, c.y, c.z, 0};
    }
    // Radii need a second pass, because a centroid is final only once its whole bucket is summed.
    for (size_t i = 0; i < positions.size(); ++i) {
        engine::Vector4& c = clusters[member[i]];
        c.w = std::max(c.w, (positions[i] - engine::Vector3{c.x, c.y, c.z}).magnitude());
    }
    for (engine::Vector4& c : clusters) c.w += baseRadius;
    while (clusters.size() > size_t(std::max(maxCentroids, 0)) && clusters.size() > 1) {
        float best = INFINITY;
        size_t bi = 0, bj = 1;
        for (size_t i = 0; i < clusters.size(); ++i) {
            for (size_t j = i + 1; j < clusters.size(); ++j) {
                const float dx = clusters[i].x - clusters[j].x, dy = clusters[i].y - clusters[j].y,
                            dz = clusters[i].z - clusters[j].z;
                const float d = dx * dx + dy * dy + dz * dz;
                if (d < best) {
                    best = d;
                    bi = i;
                    bj = j;
                }
            }
        }
        const engine::Vector4 a = clusters[bi], b = clusters[bj];
        const float distance = std::sqrt(best);
        // Half the distance plus the larger radius covers both circles. Radii 1 and 2 at a
        // distance of 4 give 2 + 2 = 4 around the midpoint.
        clusters[bi] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, distance / 2 + std::max(a.w, b.w)};
        // bj is greater than bi, so the erase does not move the merged entry.
        clusters.erase(clusters.begin() + std::ptrdiff_t(bj));
    }
    return clusters;
}

}  // namespace quelmark::destruction

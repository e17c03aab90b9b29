/*
 * Keeps a fixed-size array of damage points for a surface and uploads it, with a count and one
 * shared radius, to the renderer's property block. Points are written at _shardsDamagedCount,
 * which wraps to slot 0 when the array is full and sets cycledOnce; from then on new points
 * overwrite old ones. Some methods change only the stored points, so their caller must follow with
 * ExecuteShader or ForceRefreshShader, or have _shaderDirty set for LateUpdate. Removal closes the
 * gaps, because the count describes a run of slots from 0.
 */
#include "destruction/shardex_shader_outline.hpp"

#include <algorithm>
#include <limits>

#include "core/helpers.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"

namespace quelmark::destruction {

void ShardexShaderOutline::Awake() {
    if (!_mpb) _mpb = std::make_unique<engine::PropertyBlock>();
    if (!_renderer) _renderer = GetComponent<engine::Renderer>();
    _shardPositions.fill(engine::Vector4{});
    ExecuteShader();
}

// However many changes set the flag during a frame, they cost one upload here.
void ShardexShaderOutline::LateUpdate() {
    if (!_shaderDirty) return;
    _shaderDirty = false;
    ExecuteShader();
}

bool ShardexShaderOutline::ValidateShaderComponents() const { return _renderer.get() && _mpb; }

void ShardexShaderOutline::ExecuteShader() {
    engine::Renderer* renderer = _renderer.get();
    if (!renderer || !_mpb) return;
    // The renderer's present block is read first so that values already in it go back together
    // with the ones set below.
    renderer->GetPropertyBlock(*_mpb);
    // Once wrapped every slot holds a point: all 100 are drawn.
    _mpb->SetFloat(kShardsDamagedCount, float(cycledOnce ? MAX_HITS_COUNT : _shardsDamagedCount));
    _mpb->SetFloat(kShardRadius, _shardFinalRadius);
    // The whole array goes up each time, unused slots included; the count set above says how many
    // matter.
    _mpb->SetVectorArray(kShardObjectPosition, _shardPositions.data(), _shardPositions.size());
    if (ShaderType == WallDamageShaderType::Universal) _mpb->SetFloat(kEdgeFade, _edgeFade);
    renderer->SetPropertyBlock(*_mpb);
}

// Fetches what Awake would have fetched, so it also works before Awake, but keeps the stored
// points where Awake zeroes them.
void ShardexShaderOutline::ForceRefreshShader() {
    if (!_mpb) _mpb = std::make_unique<engine::PropertyBlock>();
    if (!_renderer) _renderer = GetComponent<engine::Renderer>();
    ExecuteShader();
}

// ---------------------------------------------------------------- writing points

void ShardexShaderOutline::UpdateShardCounter() {
    // Runs after a slot is written, so the count names the next slot to write.
    if (_shardsDamagedCount >= MAX_HITS_COUNT_MINUS) {
        // Also from 100, where a bulk fill of clusters leaves it: the next point goes to slot 0.
        _shardsDamagedCount = 0;
        cycledOnce = true;
    } else {
        ++_shardsDamagedCount;
    }
}

bool ShardexShaderOutline::IsPositionAlreadyTracked(engine::Vector4 position) const {
    // All four components are compared, so a point stored by AddClusteredCentroids with w = 1 does
    // not match the same place with w = 0.
    for (const engine::Vector4& slot : _shardPositions)
        if ((slot - position).magnitude() <= 1e-5f) return true;
    return false;
}

void ShardexShaderOutline::AddShard(engine::Vector4 shardWorldPosition, float shardRadius) {
    // A repeated point changes nothing, the shared radius included.
    if (IsPositionAlreadyTracked(shardWorldPosition)) return;
    // AddClusteredCentroids can leave the count at the full capacity, one past the last slot, so
    // it must wrap before it is used as an index.
    if (_shardsDamagedCount >= MAX_HITS_COUNT) {
        _shardsDamagedCount = 0;
        cycledOnce = true;
    }
    _shardPositions[size_t(_shardsDamagedCount)] = shardWorldPosition;
    // There is one radius for all points: the latest added point sets it, even if it is smaller
    // than the one before.
    _shardFinalRadius = _centroidRadiusOffset + shardRadius;
    UpdateShardCounter();
}

// Unlike AddShard, it stores the point without looking for a duplicate.
void ShardexShaderOutline::StoreCentroidData(engine::Vector3 centroidPosition, float centroidRadius) {
    if (_shardsDamagedCount >= MAX_HITS_COUNT) {
        _shardsDamagedCount = 0;
        cycledOnce = true;
    }
    _shardPositions[size_t(_shardsDamagedCount)] = {centroidPosition.x, centroidPosition.y, centroidPosition.z, 0};
    _shardFinalRadius = _centroidRadiusOffset + centroidRadius;
    UpdateShardCounter();
}

void ShardexShaderOutline::AddCentroidResult(engine::Vector3 centroidPosition, engine::Vector2 bounds,
                                             float centroidRadius) {
    // The point is stored first because the texture is painted from the slots.
    StoreCentroidData(centroidPosition, centroidRadius);
    GenerateDamageTexture(bounds);
    ApplyTextureToMaterial();
    ExecuteShader();
}

// Does not upload, so a batch of points can share one later ExecuteShader.
void ShardexShaderOutline::AddEdgeShardsAsDamaged(const std::vector<engine::Vector3>& edgeShardPositions,
                                                  float shardRadius) {
    for (const engine::Vector3& p : edgeShardPositions) AddShard({p.x, p.y, p.z, 0}, shardRadius);
}

// Starts from an empty array, so old points do not block new ones as duplicates. A list longer
// than the array wraps, later points replacing the first. An empty list clears the outline but
// keeps the last radius.
void ShardexShaderOutline::ReplaceAllShards(const std::vector<engine::Vector3>& newPositions, float shardRadius) {
    _shardPositions.fill(engine::Vector4{});
    _shardsDamagedCount = 0;
    cycledOnce = false;
    for (const engine::Vector3& p : newPositions) AddShard({p.x, p.y, p.z, 0}, shardRadius);
    ExecuteShader();
}

void ShardexShaderOutline::AddClusteredCentroids(const std::vector<engine::Vector4>& centroids) {
    for (const engine::Vector4& c : centroids) {
        // Stops when the array is full instead of wrapping, so clusters never overwrite stored
        // points and the remaining ones are dropped.
        if (_shardsDamagedCount >= MAX_HITS_COUNT) break;
        _shardPositions[size_t(_shardsDamagedCount)] = {c.x, c.y, c.z, 1};
        // The incoming w is the cluster's radius, while the stored w is a plain 1. The shared
        // radius only grows here: 0.5 with a cluster of 0.7 and an offset of 0.1 becomes 0.8, and
        // a later cluster of 0.2 leaves it there.
        _shardFinalRadius = std::max(_shardFinalRadius, c.w + _centroidRadiusOffset);
        ++_shardsDamagedCount;
    }
}

// ---------------------------------------------------------------- clearing and removing

void ShardexShaderOutline::ClearShards() {
    _shardPositions.fill(engine::Vector4{});
    _shardsDamagedCount = 0;
    cycledOnce = false;
}

void ShardexShaderOutline::ResetShaderOutline() {
    _shardsDamagedCount = 0;
    cycledOnce = false;
    _shardFinalRadius = 0;
    _shardPositions.fill(engine::Vector4{});
    ExecuteShader();
}

void ShardexShaderOutline::ZeroUnusedPositionSlots() {
    // After a wrap the count is only the next write position, and the slots beyond it still hold
    // live points.
    if (cycledOnce) return;
    for (int i = std::max(_shardsDamagedCount, 0); i < MAX_HITS_COUNT; ++i) _shardPositions[size_t(i)] = {};
}

// Removes the first match in slot order, which need not be the nearest one. The distance must be
// strictly below the tolerance, so a tolerance of 0 matches nothing. Without a match nothing is
// uploaded.
bool ShardexShaderOutline::RemoveShard(engine::Vector3 position, float tolerance) {
    const int used = UsedSlots();
    for (int i = 0; i < used; ++i) {
        const engine::Vector4 s = _shardPositions[size_t(i)];
        if (IsEmpty(s)) continue;
        if ((engine::Vector3{s.x, s.y, s.z} - position).magnitude() < tolerance) {
            _shardPositions[size_t(i)] = {};
            CompactShardPositions();
            ExecuteShader();
            return true;
        }
    }
    return false;
}

void ShardexShaderOutline::CompactShardPositions() {
    const int used = UsedSlots();
    int kept = 0;
    for (int i = 0; i < used; ++i) {
        const engine::Vector4 s = _shardPositions[size_t(i)];
        if (IsEmpty(s)) continue;
        // kept never passes i, so the move in place cannot overwrite a slot still to be read: A,
        // empty, C, empty becomes A, C with a count of 2.
        _shardPositions[size_t(kept++)] = s;
    }
    _shardsDamagedCount = kept;
    // The points now run from slot 0 and the count is their true number again, so the wrapped
    // state must end, or the full array would be drawn.
    cycledOnce = false;
    for (int i = kept; i < MAX_HITS_COUNT; ++i) _shardPositions[size_t(i)] = {};
}

// Drops points with no other point closer than the radius. With a radius of 1 and points at x = 0,
// 0.5 and 3, only the last goes.
void ShardexShaderOutline::ClearIsolatedShards(float neighborCheckRadius) {
    if (_shardsDamagedCount == 0 && !cycledOnce) return;
    const int used = UsedSlots();
    std::array<bool, MAX_HITS_COUNT> isolated{};
    bool any = false;
    for (int i = 0; i < used; ++i) {
        const engine::Vector4 a = _shardPositions[size_t(i)];
        if (IsEmpty(a)) continue;
        bool neighbour = false;
        for (int j = 0; j < used && !neighbour; ++j) {
            if (j == i) continue;
            const engine::Vector4 b = _shardPositions[size_t(j)];
            if (IsEmpty(b)) continue;
            if ((engine::Vector3{a.x, a.y, a.z} - engine::Vector3{b.x, b.y, b.z}).magnitude() < neighborCheckRadius)
                neighbour = true;
        }
        // Only marked here and cleared after the loop: clearing at once would take away a
        // neighbour that later points are still to be measured against.
        if (!neighbour) isolated[size_t(i)] = any = true;
    }
    if (!any) return;
    for (int i = 0; i < used; ++i)
        if (isolated[size_t(i)]) _shardPositions[size_t(i)] = {};
    CompactShardPositions();
    ExecuteShader();
}

// ---------------------------------------------------------------- reading back

std::vector<engine::Vector3> ShardexShaderOutline::GetDamagePointsWorld() const {
    std::vector<engine::Vector3> out;
    const int used = UsedSlots();
    for (int i = 0; i < used; ++i) {
        const engine::Vector4 s = _shardPositions[size_t(i)];
        if (!IsEmpty(s)) out.push_back({s.x, s.y, s.z});
    }
    return out;
}

std::vector<engine::Vector3> ShardexShaderOutline::GetDamagePointsLocal() const {
    std::vector<engine::Vector3> out = GetDamagePointsWorld();
    // The slots hold world positions, so they are brought into this object's space.
    for (engine::Vector3& p : out) p = transform().InverseTransformPoint(p);
    return out;
}

// The boundary points are stored in local space, the reverse of the damage points, so they follow
// the object when it moves.
std::vector<engine::Vector3> ShardexShaderOutline::GetBoundaryEdgePointsWorld() const {
    std::vector<engine::Vector3> out = _boundaryEdgePoints;
    for (engine::Vector3& p : out) p = transform().TransformPoint(p);
    return out;
}

void ShardexShaderOutline::DrawGizmos() const {
    // Either sink may be missing or unset; that part of the drawing is then skipped.
    const auto* spheres = engine::FindService<GizmosUtils::SphereSinkService>();
    const auto* lines = engine::FindService<GizmosUtils::LineSinkService>();
    auto sphere = [&](engine::Vector3 at, float radius) {
        if (spheres && *spheres) (*spheres)(at, radius);
    };
    if (ShowGizmos)
        for (int i = 0; i < UsedSlots(); ++i)
            if (const engine::Vector4 s = _shardPositions[size_t(i)]; !IsEmpty(s)) sphere({s.x, s.y, s.z}, _shardFinalRadius);
    if (!ShowEdgeOutline || _boundaryEdgePoints.size() < 2) return;
    // Points are taken in pairs, one segment each: five points give the segments 0-1 and 2-3, and
    // the last is ignored.
    for (size_t i = 0; i + 1 < _boundaryEdgePoints.size(); i += 2) {
        const engine::Vector3 a = transform().TransformPoint(_boundaryEdgePoints[i]);
        const engine::Vector3 b = transform().TransformPoint(_boundaryEdgePoints[i + 1]);
        if (lines && *lines) (*lines)(a, b);
        sphere(a, EdgeOutlineWidth);
        sphere(b, EdgeOutlineWidth);
    }
}

// The centre is the mean of the points, not the middle of their extent: x = 0, 0 and 3 give a
// centre of 1 and a maxDistance of 2. An empty list returns the zero vector with maxDistance at
// the lowest float, so callers must check for that before using it as a radius.
engine::Vector3 ShardexShaderOutline::GenerateCentroid(const std::vector<engine::Vector3>& allPoints,
                                                       float& maxDistance) {
    maxDistance = -std::numeric_limits<float>::max();
    if (allPoints.empty()) return {};
    engine::Vector3 sum{};
    for (const engine::Vector3& p : allPoints) sum = sum + p;
    const engine::Vector3 centre = sum * (1.0f / float(allPoints.size()));
    for (const engine::Vector3& p : allPoints) maxDistance = std::max(maxDistance, (p - centre).magnitude());
    return centre;
}

// ---------------------------------------------------------------- test texture

void ShardexShaderOutline::GenerateDamageTexture(engine::Vector2 bounds) {
    const int w = int(bounds.x), h = int(bounds.y);
    // Bounds below 1 truncate to 0; the earlier texture then stays in place.
    if (w <= 0 || h <= 0) return;
    auto texture = std::make_shared<engine::Texture2D>(w, h, engine::TextureFormat::RGBA32, false);
    texture->wrapMode = engine::TextureWrapMode::Clamp;
    texture->filterMode = engine::FilterMode::Point;
    for (const engine::Vector4& s : _shardPositions) {
        // One unit is one pixel, counted from the texture's middle, with fractions cut toward
        // zero: in 10 x 6 bounds, (2.7, -1.2) lands on pixel (7, 2). Points off the texture are
        // skipped.
        const int x = w / 2 + int(s.x), y = h / 2 + int(s.y);
        if (x >= 0 && x < w && y >= 0 && y < h) texture->SetPixel(x, y, engine::Color{1, 0, 0, 1});
    }
    texture->Apply();
    _renderedTexture2d = std::move(texture);
}

void ShardexShaderOutline::ApplyTextureToMaterial() {
    engine::Renderer* renderer = _renderer.get();
    if (!renderer || renderer->sharedMaterials.empty() || !renderer->sharedMaterials[0]) return;
    renderer->material()->SetTexture(kTestTexture, _renderedTexture2d);
}

}  // namespace quelmark::destruction

using QmShardexShaderOutline = quelmark::destruction::ShardexShaderOutline;
// The alias above is needed because the macro builds a function name from its argument, which
// cannot contain "::".
QM_REFLECT(QmShardexShaderOutline) {
    using T = quelmark::destruction::ShardexShaderOutline;
    engine::reflect::Type<T>("ShardexShaderOutline")
        .Base<engine::Component>()
        .Field("ShaderType", &T::ShaderType)
        .Field("_centroidRadiusOffset", &T::_centroidRadiusOffset)
        .Field("_edgeFade", &T::_edgeFade)
        .Field("ShowGizmos", &T::ShowGizmos)
        .Field("GizmoColor", &T::GizmoColor)
        .Field("ShowEdgeOutline", &T::ShowEdgeOutline)
        .Field("EdgeOutlineColor", &T::EdgeOutlineColor)
        .Field("EdgeOutlineWidth", &T::EdgeOutlineWidth)
        .Check([](T& o, engine::reflect::ReadContext& ctx) {
            // Written as a negated range test so that NaN, which fails every comparison, is caught
            // too. 12 becomes 10, while -3 and NaN become 0.
            if (!(o._centroidRadiusOffset >= 0 && o._centroidRadiusOffset <= 10)) {
                ctx.Error("_centroidRadiusOffset outside 0 to 10; clamped");
                o._centroidRadiusOffset = std::clamp(o._centroidRadiusOffset >= 0 ? o._centroidRadiusOffset : 0.0f, 0.0f, 10.0f);
            }
            // Same form with a lower limit above zero: 0 and NaN become 0.001, and 2 becomes 1.
            if (!(o._edgeFade >= 0.001f && o._edgeFade <= 1)) {
                ctx.Error("_edgeFade outside 0.001 to 1; clamped");
                o._edgeFade = std::clamp(o._edgeFade >= 0.001f ? o._edgeFade : 0.001f, 0.001f, 1.0f);
            }
        });
}
namespace quelmark::destruction {
// Calls the function defined by the reflection block above; the outline's fields are declared when
// this runs.
void RegisterOutlineTypes() { QmReflect_QmShardexShaderOutline(); }
}  // namespace quelmark::destruction

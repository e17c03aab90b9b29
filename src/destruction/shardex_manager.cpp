#include "destruction/shardex_manager.hpp"

#include <algorithm>

#include "core/developer_build.hpp"
#include "core/services/debris_services.hpp"
#include "destruction/shardex_cut_mesh.hpp"
#include "destruction/shardex_plane_mesh.hpp"
#include "destruction/shardex_shader_outline.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/prefab.hpp"
#include "engine/random.hpp"
#include "engine/render_data.hpp"
#include "engine/mesh.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark::destruction {

// ---------------------------------------------------------------- nugget pool

void ShardexManager::InitializeNuggetPool() {
    for (const auto& [material, prefab] : nuggetPrefabs) {
        auto& pool = _nuggetPool[material];
        if (pool.capacity() < size_t(std::max(nuggetPoolSize, 0))) pool.reserve(size_t(std::max(nuggetPoolSize, 0)));
        for (int missing = nuggetPoolSize - int(pool.size()); missing > 0; --missing) {
            engine::GameObject* source = prefab.get();
            if (!source) {
                engine::Debug::LogError("(ShardexManager - InitializeNuggetPool) Nugget prefab is null");
                continue;
            }
            engine::GameObject* made = engine::Instantiate(source, &transform());
            if (!made) continue;
            made->SetActive(false);
            pool.emplace_back(made);
        }
    }
}

engine::GameObject* ShardexManager::GetNuggetFromPool(DebrisMaterial material) {
    auto it = _nuggetPool.find(material);
    if (it == _nuggetPool.end()) return nullptr;
    for (auto& nugget : it->second)
        if (engine::GameObject* go = nugget.get(); go && !go->activeSelf()) return go;
    return nullptr;
}

void ShardexManager::SpawnNuggets(DebrisMaterial material, const std::vector<int>& edgeShardIndices,
                                  const std::vector<ShardType>& shards, ShardexObject* owner) {
    if (edgeShardIndices.empty() || !hasInstance()) return;
    instance()->PlaceNuggets(material, edgeShardIndices, shards, owner);
}

void ShardexManager::ReleaseNuggets(ShardexObject* owner) {
    if (!hasInstance()) return;
    instance()->Release(owner);
}

void ShardexManager::Release(ShardexObject* owner) {
    for (size_t i = _activeNuggets.size(); i-- > 0;) {
        if (_activeNuggets[i].owner.get() != owner) continue;
        if (engine::GameObject* go = _activeNuggets[i].nugget.get()) go->SetActive(false);
        _activeNuggets.erase(_activeNuggets.begin() + std::ptrdiff_t(i));
    }
}

void ShardexManager::PlaceNuggets(DebrisMaterial material, const std::vector<int>& edgeShardIndices,
                                  const std::vector<ShardType>& shards, ShardexObject* owner) {
    auto prefab = nuggetPrefabs.find(material);
    if (prefab == nuggetPrefabs.end() || !prefab->second) return;
    if (_nuggetPool.find(material) == _nuggetPool.end()) InitializeNuggetPool();
    // Nuggets whose shard left the rim go back to the pool. (The edge list is ascending.)
    const auto onEdge = [&edgeShardIndices](int index) {
        return std::binary_search(edgeShardIndices.begin(), edgeShardIndices.end(), index);
    };
    for (size_t i = _activeNuggets.size(); i-- > 0;) {
        NuggetData& n = _activeNuggets[i];
        if (n.owner.get() != owner || onEdge(n.shardIndex)) continue;
        if (engine::GameObject* go = n.nugget.get()) go->SetActive(false);
        _activeNuggets.erase(_activeNuggets.begin() + std::ptrdiff_t(i));
    }
    _owned.clear();
    for (const NuggetData& n : _activeNuggets)
        if (n.owner.get() == owner) _owned.push_back(n.shardIndex);
    const int ratio = std::max(nuggetPerEdgeRatio, 0);
    const int target = std::max(ratio > 0 ? int(edgeShardIndices.size()) / ratio : 1, 1);
    if (int(_owned.size()) >= target) return;
    engine::Random& random = engine::Random::Global();
    for (int index : edgeShardIndices) {
        if (int(_owned.size()) >= target) break;
        if (std::find(_owned.begin(), _owned.end(), index) != _owned.end()) continue;
        if (index < 0 || size_t(index) >= shards.size()) continue;
        engine::GameObject* nugget = GetNuggetFromPool(material);
        if (!nugget) break;
        engine::Transform& t = nugget->transform();
        t.SetPosition(shards[size_t(index)].shardWorldPosition);
        const engine::Quaternion base = owner ? owner->transform().rotation() : engine::Quaternion::identity();
        t.SetRotation(base * engine::Quaternion::Euler(0, 0, random.Range(0.0f, 360.0f)));
        t.SetLocalScale({nuggetScale, nuggetScale, nuggetScale});
        nugget->SetActive(true);
        _activeNuggets.push_back({engine::Ref<engine::GameObject>(nugget), index, engine::Ref<ShardexObject>(owner)});
        _owned.push_back(index);
    }
}

// ---------------------------------------------------------------- helpers

void ShardexManager::AddShardToShader(ShardexShaderOutline* outline, engine::Vector3 worldPosition, float radius) {
    if (!outline) return;
    outline->AddShard({worldPosition.x, worldPosition.y, worldPosition.z, 0}, radius);
    outline->ExecuteShader();
}

void ShardexManager::AddShardsToShader(ShardexShaderOutline* outline, const std::vector<engine::Vector3>* worldPositions,
                                       float radius) {
    if (!outline || !worldPositions) return;
    for (const engine::Vector3& p : *worldPositions) outline->AddShard({p.x, p.y, p.z, 0}, radius);
    outline->ExecuteShader();
}

void ShardexManager::ResetShaderOutline(ShardexShaderOutline* outline) {
    if (outline) outline->ResetShaderOutline();
}

void ShardexManager::SpawnDebrisParticles(DebrisMaterial material, const std::vector<engine::Vector3>& positions,
                                          engine::Vector3 impactPosition, engine::Transform* parentTransform,
                                          bool isExplosion, bool allowSound) {
    if (positions.empty() || !engine::GetService<IDebrisSpawner>()) return;
    quelmark::SpawnDebrisParticles(material, positions, impactPosition, parentTransform, isExplosion, allowSound);
}

// ---------------------------------------------------------------- registry

void ShardexManager::GetShardexs() {
    meshObjects.clear();
    for (ShardexObject* s : engine::FindObjectsOfType<ShardexObject>(true)) meshObjects.emplace_back(s);
}

void ShardexManager::GetShardexsONLYCUSTOM() {
    meshObjects.clear();
    // The plane mesh shares the custom mesh's code but is a surface of its own kind.
    for (ShardexCustomMesh* s : engine::FindObjectsOfType<ShardexCustomMesh>(true))
        if (!dynamic_cast<ShardexPlaneMesh*>(s)) meshObjects.emplace_back(s);
}

void ShardexManager::SetAll() {
    for (auto& s : meshObjects)
        if (ShardexObject* surface = s.get()) surface->InitializeMesh();
}

// ---------------------------------------------------------------- developer tools

void ShardexManager::Update() {
#if QM_DEVELOPER_BUILD
    if (!canDestroyShards) return;
    if (engine::Input::GetMouseButtonDown(0)) TestRemoveWalls(true);
    if (engine::Input::GetMouseButtonDown(1)) TestRemoveWalls(false);
#endif
}

void ShardexManager::TestRemoveWalls(bool isDestroy) {
#if QM_DEVELOPER_BUILD
    engine::Camera* camera = debugCamera.get();
    if (!camera) return;
    const engine::Vector2 m = engine::Input::mousePosition();
    const engine::Vector3 pointer{m.x, m.y, 0};
    for (auto& ref : meshObjects) {
        if (auto* cut = dynamic_cast<ShardexCutMesh*>(ref.get())) {
            // A cut mesh paints whole cells, tested at their centres, with their sisters.
            std::vector<engine::Vector3> world;
            for (WindowDoorShard& cell : cut->cachedRectShard) {
                if (cell.isDestroyed == isDestroy) continue;
                if ((camera->WorldToScreenPoint(cell.vectorCenterPosition) - pointer).magnitude() >= fixedDistance)
                    continue;
                cell.isDestroyed = isDestroy;
                if (cell.sisterIndex >= 0 && size_t(cell.sisterIndex) < cut->cachedRectShard.size())
                    cut->cachedRectShard[size_t(cell.sisterIndex)].isDestroyed = isDestroy;
                world.push_back(cell.vectorCenterPosition);
            }
            if (isDestroy && !world.empty())
                SpawnDebrisParticles(DebrisMaterial::DRYWALL, world, pointer, &cut->transform(), false, true);
            cut->TryTriangle();
            continue;
        }
        auto* wall = dynamic_cast<ShardexCustomMesh*>(ref.get());
        if (!wall) continue;
        // A plane mesh paints as a custom mesh does and runs its outline's shader at once.
        const bool plane = dynamic_cast<ShardexPlaneMesh*>(wall) != nullptr;
        ShardexShaderOutline* outline = wall->GetComponent<ShardexShaderOutline>();
        if (!outline) continue;
        std::vector<engine::Vector3> local, world;
        for (ShardType& s : wall->cachedShards) {
            if (s.isDestroyed == isDestroy) continue;
            if ((camera->WorldToScreenPoint(s.shardWorldPosition) - pointer).magnitude() >= fixedDistance) continue;
            s.isDestroyed = isDestroy;
            local.push_back(s.shardLocalPosition);
            world.push_back(s.shardWorldPosition);
            if (isDestroy) outline->AddShard({s.shardWorldPosition.x, s.shardWorldPosition.y, s.shardWorldPosition.z, 0},
                                             shardSize);
        }
        if (isDestroy && !world.empty())
            SpawnDebrisParticles(DebrisMaterial::DRYWALL, world, pointer, &wall->transform(), false, true);
        float largest = 0;
        const engine::Vector3 centroid = ShardexShaderOutline::GenerateCentroid(local, largest);
        outline->AddCentroidResult(centroid, {wall->boundScaleX, wall->boundScaleY}, largest);
        if (plane) outline->ExecuteShader();
        wall->RefreshMesh();
    }
#else
    (void)isDestroy;
#endif
}

void ShardexManager::TestRemoveWallsRequest(bool isDestroy) {
#if QM_DEVELOPER_BUILD
    for (auto& ref : meshObjects) {
        auto* wall = dynamic_cast<ShardexCustomMesh*>(ref.get());
        if (!wall || debugShardInt < 0 || size_t(debugShardInt) >= wall->cachedShards.size()) continue;
        wall->cachedShards[size_t(debugShardInt)].isDestroyed = isDestroy;
        wall->RefreshMesh();
    }
#else
    (void)isDestroy;
#endif
}

void PrimitiveNugget::Awake() {
    if (!material.empty())
        if (auto* renderer = GetComponent<engine::MeshRenderer>(); renderer && renderer->sharedMaterials.empty())
            if (auto loaded = engine::LoadAssetNow<engine::Material>(material.address))
                renderer->sharedMaterials = {loaded};
    engine::MeshFilter* filter = GetComponent<engine::MeshFilter>();
    if (!filter || filter->sharedMesh) return;
    const float h = size / 2;
    std::vector<engine::Vector3> v;
    std::vector<int> t;
    // Six faces of four corners each, wound outward.
    const engine::Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        const engine::Vector3 n = axes[a], u = axes[(a + 1) % 3], w = axes[(a + 2) % 3];
        for (float sign : {1.0f, -1.0f}) {
            const int base = int(v.size());
            const engine::Vector3 c = n * (h * sign);
            v.push_back(c - u * h - w * h);
            v.push_back(c + u * h - w * h);
            v.push_back(c + u * h + w * h);
            v.push_back(c - u * h + w * h);
            if (sign > 0)
                t.insert(t.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
            else
                t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    auto mesh = std::make_shared<engine::Mesh>(std::move(v), std::move(t));
    mesh->name = "NuggetCube";
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    filter->sharedMesh = std::move(mesh);
}

}  // namespace quelmark::destruction

using QmShardexManager = quelmark::destruction::ShardexManager;
QM_REFLECT(QmShardexManager) {
    using T = quelmark::destruction::ShardexManager;
    engine::reflect::Type<T>("ShardexManager")
        .Base<engine::Component>()
        .Field("fixedDistance", &T::fixedDistance)
        .Field("preferParentsMode", &T::preferParentsMode)
        .Field("includeInactiveInDiscovery", &T::includeInactiveInDiscovery)
        .Field("debugCamera", &T::debugCamera)
        .Field("debugShardInt", &T::debugShardInt)
        .Field("shardSize", &T::shardSize)
        .Field("canDestroyShards", &T::canDestroyShards)
        .Field("nuggetPrefabs", &T::nuggetPrefabs)
        .Field("nuggetPoolSize", &T::nuggetPoolSize)
        .Field("nuggetPerEdgeRatio", &T::nuggetPerEdgeRatio)
        .Field("nuggetScale", &T::nuggetScale)
        .Check([](T& m, engine::reflect::ReadContext& ctx) {
            if (m.nuggetPoolSize < 0) {
                ctx.Error("nuggetPoolSize below 0; clamped");
                m.nuggetPoolSize = 0;
            }
            if (m.nuggetPerEdgeRatio < 1 || m.nuggetPerEdgeRatio > 10) {
                ctx.Error("nuggetPerEdgeRatio outside 1 to 10; clamped");
                m.nuggetPerEdgeRatio = std::clamp(m.nuggetPerEdgeRatio, 1, 10);
            }
            if (!(m.nuggetScale >= 0.1f && m.nuggetScale <= 1)) {
                ctx.Error("nuggetScale outside 0.1 to 1; clamped");
                m.nuggetScale = m.nuggetScale >= 0.1f ? std::min(m.nuggetScale, 1.0f) : 0.1f;
            }
        });
}
using QmPrimitiveNugget = quelmark::destruction::PrimitiveNugget;
QM_REFLECT(QmPrimitiveNugget) {
    using T = quelmark::destruction::PrimitiveNugget;
    engine::reflect::Type<T>("PrimitiveNugget").Base<engine::Component>().Field("size", &T::size).Field("material", &T::material);
}
namespace quelmark::destruction {
void RegisterManagerTypes() {
    QmReflect_QmShardexManager();
    QmReflect_QmPrimitiveNugget();
}
}  // namespace quelmark::destruction

// The destruction layer's types as scenes, prefabs and the replication registry name them.
#include <algorithm>

#include "destruction/add_wall_decal.hpp"
#include "destruction/destructible_parent.hpp"
#include "destruction/fragment_data.hpp"
#include "destruction/mesh_destruction_hitable.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "destruction/shardex_cut_mesh.hpp"
#include "destruction/shardex_manager.hpp"
#include "destruction/shardex_plane_mesh.hpp"
#include "destruction/shardex_shader_outline.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "net/replication/replication_registry.hpp"

using QmShardexObject = quelmark::destruction::ShardexObject;
QM_REFLECT(QmShardexObject) {
    using T = quelmark::destruction::ShardexObject;
    quelmark::Replicated<T>(engine::reflect::Type<T>("ShardexObject").Base<quelmark::IShardexSurface>())
        .Hook("WallIndexerUpdated", &T::WallIndexerUpdated)
        .SyncValue("shardIndexer", &T::shardIndexer, "WallIndexerUpdated");
}

using QmShardexCustomMesh = quelmark::destruction::ShardexCustomMesh;
QM_REFLECT(QmShardexCustomMesh) {
    using T = quelmark::destruction::ShardexCustomMesh;
    engine::reflect::Type<T>("ShardexCustomMesh")
        .Base<quelmark::destruction::ShardexObject>()
        .Field("boundScaleX", &T::boundScaleX)
        .Field("boundScaleY", &T::boundScaleY)
        .Field("boundScaleZ", &T::boundScaleZ)
        .Field("internalScaleX", &T::internalScaleX)
        .Field("internalScaleY", &T::internalScaleY)
        .Field("uvScale", &T::uvScale)
        .Field("uvOffset", &T::uvOffset)
        .Field("generateBackFace", &T::generateBackFace)
        .Field("uvTangentHandedness", &T::uvTangentHandedness)
        .Field("meshUseCase", &T::meshUseCase)
        .Field("bridgeFacesForIslands", &T::bridgeFacesForIslands)
        .Field("detachIslands", &T::detachIslands)
        .Field("addRimWalls", &T::addRimWalls)
        .Field("validateWindingOrder", &T::validateWindingOrder)
        .Field("edgeRandomizationScale", &T::edgeRandomizationScale)
        .Field("chunkLifetime", &T::chunkLifetime)
        .Field("chunkLayer", &T::chunkLayer)
        .Field("debrisMaterial", &T::debrisMaterial)
        .Field("surfaceMaterial", &T::surfaceMaterial)
        .Field("rimMaterialAsset", &T::rimMaterialAsset)
        .Field("enableGizmos", &T::enableGizmos)
        .Field("showSubNodes", &T::showSubNodes)
        .Field("showAllLists", &T::showAllLists)
        .Check([](T& m, engine::reflect::ReadContext& ctx) {
            const auto within = [&ctx](auto& v, auto lo, auto hi, const char* name) {
                if (!(v >= lo && v <= hi)) {
                    ctx.Error(std::string(name) + " outside its range; clamped");
                    v = !(v >= lo) ? lo : hi;
                }
            };
            within(m.boundScaleX, m.minBoundScale(), 50.0f, "boundScaleX");
            within(m.boundScaleY, m.minBoundScale(), 50.0f, "boundScaleY");
            if (m.boundScaleZ == 0 && !m.keepsZeroThickness()) m.boundScaleZ = 0.05f;
            if (m.boundScaleZ != 0 || !m.keepsZeroThickness()) within(m.boundScaleZ, 0.01f, 1.0f, "boundScaleZ");
            within(m.internalScaleX, 2, 100, "internalScaleX");
            within(m.internalScaleY, 2, 100, "internalScaleY");
            within(m.uvScale, 0, 100, "uvScale");
            within(m.edgeRandomizationScale, 0.0f, 1.0f, "edgeRandomizationScale");
            within(m.chunkLifetime, 0.0f, 300.0f, "chunkLifetime");
        });
}

// The plane mesh reads the custom mesh's fields; its own checks are the base's with its smaller
// bounds and a kept zero thickness.
using QmShardexPlaneMesh = quelmark::destruction::ShardexPlaneMesh;
QM_REFLECT(QmShardexPlaneMesh) {
    using T = quelmark::destruction::ShardexPlaneMesh;
    engine::reflect::Type<T>("ShardexPlaneMesh").Base<quelmark::destruction::ShardexCustomMesh>();
}

namespace quelmark::destruction {
void RegisterDestructionTypes() {
    QmReflect_QmShardexObject();
    QmReflect_QmShardexCustomMesh();
    QmReflect_QmShardexPlaneMesh();
    RegisterCutMeshTypes();
    RegisterHitableTypes();
    RegisterOutlineTypes();
    RegisterManagerTypes();
    RegisterParentTypes();
    RegisterFragmentDataTypes();
    RegisterDecalTypes();
    // The test level's wall and floor colliders are built from data; the engine's registrations
    // win when it has its own.
    namespace r = engine::reflect;
    if (!r::Find(typeid(engine::MeshCollider))) r::Type<engine::MeshCollider>("MeshCollider").Base<engine::Component>();
    if (!r::Find(typeid(engine::BoxCollider))) r::Type<engine::BoxCollider>("BoxCollider").Base<engine::Component>();
}
}  // namespace quelmark::destruction

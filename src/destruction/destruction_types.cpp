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
#include "destruction/experimental_plane_mesh.hpp"
#include "destruction/shardex_mesh_object.hpp"
#include "destruction/shardex_fragmentor_mesh.hpp"
#include "destruction/test_component_shooting_walls.hpp"
#include "destruction/shardex_shader_outline.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"
#include "net/replication/replication_registry.hpp"

namespace {
// Puts a value read from a file back in its range, with one error naming the field.
template <class V, class L, class H>
void Within(engine::reflect::ReadContext& ctx, V& v, L lo, H hi, const char* name) {
    // The test is a negated "inside" because NaN compares false with both limits and so counts as
    // outside. The limits are converted to the field's own type first, which lets whole-number
    // limits serve a float field.
    if (!(v >= V(lo) && v <= V(hi))) {
        ctx.Error(std::string(name) + " outside its range; clamped");
        // Too low or NaN gives the lower limit, anything else the upper one. With limits 2 and
        // 100, a 1 becomes 2 and a 250 becomes 100; 2 and 100 themselves pass without an error.
        v = !(v >= V(lo)) ? V(lo) : V(hi);
    }
}
}  // namespace

using QmShardexObject = quelmark::destruction::ShardexObject;
QM_REFLECT(QmShardexObject) {
    using T = quelmark::destruction::ShardexObject;
    // SyncValue refers to its hook by string, so the name must stay the same in both calls and
    // follow the method if that is renamed.
    quelmark::Replicated<T>(engine::reflect::Type<T>("ShardexObject").Base<quelmark::IShardexSurface>())
        .Hook("WallIndexerUpdated", &T::WallIndexerUpdated)
        .SyncValue("shardIndexer", &T::shardIndexer, "WallIndexerUpdated");
}

using QmShardexCustomMesh = quelmark::destruction::ShardexCustomMesh;
QM_REFLECT(QmShardexCustomMesh) {
    using T = quelmark::destruction::ShardexCustomMesh;
    // Naming ShardexObject as the base ties this entry to the one that holds shardIndexer and its
    // hook, so neither is repeated here.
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
            // The lower limit is asked of the object while the upper one is fixed at 50, so one
            // check can serve mesh types with different smallest sizes.
            Within(ctx, m.boundScaleX, m.minBoundScale(), 50.0f, "boundScaleX");
            Within(ctx, m.boundScaleY, m.minBoundScale(), 50.0f, "boundScaleY");
            // A zero thickness becomes 0.05 without an error. This has to come before the range
            // test, which would report the zero and turn it into 0.01.
            if (m.boundScaleZ == 0 && !m.keepsZeroThickness()) m.boundScaleZ = 0.05f;
            // Only a zero on a mesh that keeps zero thickness skips the test. On that same mesh
            // 0.005 or -0.2 is still reported and raised to 0.01, and on other meshes the 0.05 set
            // above passes.
            if (m.boundScaleZ != 0 || !m.keepsZeroThickness()) Within(ctx, m.boundScaleZ, 0.01f, 1.0f, "boundScaleZ");
            // A count below 2 is raised to 2 on either axis, so 0 and negative numbers never get
            // past this check.
            Within(ctx, m.internalScaleX, 2, 100, "internalScaleX");
            Within(ctx, m.internalScaleY, 2, 100, "internalScaleY");
            // Zero is accepted here, unlike for the internal scales.
            Within(ctx, m.uvScale, 0, 100, "uvScale");
            Within(ctx, m.edgeRandomizationScale, 0.0f, 1.0f, "edgeRandomizationScale");
            // Zero passes as a lifetime, a negative one becomes 0, and the longest is 300.
            Within(ctx, m.chunkLifetime, 0.0f, 300.0f, "chunkLifetime");
        });
}

// The plane mesh reads the custom mesh's fields; its own checks are the base's with its smaller
// bounds and a kept zero thickness.
using QmShardexPlaneMesh = quelmark::destruction::ShardexPlaneMesh;
QM_REFLECT(QmShardexPlaneMesh) {
    using T = quelmark::destruction::ShardexPlaneMesh;
    // Adds no fields or checks of its own, so a field or limit changed in the ShardexCustomMesh
    // entry has to suit plane meshes as well.
    engine::reflect::Type<T>("ShardexPlaneMesh").Base<quelmark::destruction::ShardexCustomMesh>();
}

using QmShardexFragmentorMesh = quelmark::destruction::ShardexFragmentorMesh;
QM_REFLECT(QmShardexFragmentorMesh) {
    using T = quelmark::destruction::ShardexFragmentorMesh;
    // The base is the plain component, not ShardexObject, so this entry does not build on the
    // replicated shardIndexer.
    engine::reflect::Type<T>("ShardexFragmentorMesh")
        .Base<engine::Component>()
        .Field("boundTypes", &T::boundTypes)
        .Field("meshFilter", &T::meshFilter)
        .Field("meshCollider", &T::meshCollider)
        .Field("shardexShaderOutline", &T::shardexShaderOutline)
        .Field("distanceBetween", &T::distanceBetween)
        .Field("booleanOperation", &T::booleanOperation)
        .Field("axisSideGenerating", &T::axisSideGenerating)
        .Field("meshDirectionType", &T::meshDirectionType)
        .Field("enableAllFaces", &T::enableAllFaces)
        .Field("meshScaleOffset", &T::meshScaleOffset)
        .Field("referenceMeshPrimitive", &T::referenceMeshPrimitive)
        .Field("customDynamicBound", &T::customDynamicBound)
        .Field("showGeneratedMesh", &T::showGeneratedMesh)
        .Field("distanceBetweenOthers", &T::distanceBetweenOthers)
        .Field("debugCircleScale", &T::debugCircleScale)
        .Check([](T& m, engine::reflect::ReadContext& ctx) {
            // The whole-number limits become floats or whatever type the field has inside Within,
            // before they are compared.
            Within(ctx, m.distanceBetween, 0, 1, "distanceBetween");
            // This distance may be negative, the one above may not: -0.5 passes here but would
            // become 0 there.
            Within(ctx, m.distanceBetweenOthers, -1, 1, "distanceBetweenOthers");
            // The two limits have separate template types, so a float and an int can be mixed in
            // one call. A scale of 0 is raised to 0.01.
            Within(ctx, m.debugCircleScale, 0.01f, 1, "debugCircleScale");
        });
}

using QmTestComponentShootingWalls = quelmark::destruction::TestComponentShootingWalls;
QM_REFLECT(QmTestComponentShootingWalls) {
    using T = quelmark::destruction::TestComponentShootingWalls;
    // The strings are the names that data uses, spelling included, and are independent of the
    // member names beside them. Changing one changes what the data has to say.
    engine::reflect::Type<T>("TestComponentShootingWalls")
        .Base<engine::Component>()
        .Field("allowDebug", &T::allowDebug)
        .Field("layerMask", &T::layerMask)
        .Field("intensityDebug", &T::intensityDebug)
        .Field("resolutionDebug", &T::resolutionDebug)
        .Field("radiousDebug", &T::radiousDebug)
        .Field("debugCamera", &T::debugCamera)
        .Check([](T& m, engine::reflect::ReadContext& ctx) {
            Within(ctx, m.intensityDebug, 0, 2, "intensityDebug");
            // The lower limit is above zero, so a resolution of 0 is read as 0.1, while intensity
            // and radius may be 0.
            Within(ctx, m.resolutionDebug, 0.1f, 1, "resolutionDebug");
            Within(ctx, m.radiousDebug, 0, 1, "radiousDebug");
        });
}

using QmShardexMeshObject = quelmark::destruction::ShardexMeshObject;
QM_REFLECT(QmShardexMeshObject) {
    using T = quelmark::destruction::ShardexMeshObject;
    // This type builds on ShardexObject directly and not on the custom mesh, so it lists its own
    // internal scales and repeats their limits of 2 to 100. A change to those limits has to be
    // made in each entry that states them.
    engine::reflect::Type<T>("ShardexMeshObject")
        .Base<quelmark::destruction::ShardexObject>()
        .Field("internalScaleX", &T::internalScaleX)
        .Field("internalScaleY", &T::internalScaleY)
        .Field("originalMeshPrimitive", &T::originalMeshPrimitive)
        .Field("meshFilter", &T::meshFilter)
        .Field("enableAllFaces", &T::enableAllFaces)
        .Field("showAllLists", &T::showAllLists)
        .Field("enableDebugs", &T::enableDebugs)
        .Field("enableSelectedFace", &T::enableSelectedFace)
        .Field("vertexRadius", &T::vertexRadius)
        .Field("facesToCycle", &T::facesToCycle)
        .Check([](T& m, engine::reflect::ReadContext& ctx) {
            Within(ctx, m.internalScaleX, 2, 100, "internalScaleX");
            Within(ctx, m.internalScaleY, 2, 100, "internalScaleY");
            Within(ctx, m.vertexRadius, 0, 1, "vertexRadius");
        });
}

using QmShardexPlaneObject = quelmark::destruction::ShardexPlaneObject;
QM_REFLECT(QmShardexPlaneObject) {
    using T = quelmark::destruction::ShardexPlaneObject;
    // Only meshBoundScale is new here; the remaining fields and their limits belong to the
    // ShardexMeshObject entry.
    engine::reflect::Type<T>("ShardexPlaneObject")
        .Base<quelmark::destruction::ShardexMeshObject>()
        .Field("meshBoundScale", &T::meshBoundScale);
}

using QmExperimentalPlaneMesh = quelmark::destruction::ExperimentalPlaneMesh;
QM_REFLECT(QmExperimentalPlaneMesh) {
    using T = quelmark::destruction::ExperimentalPlaneMesh;
    // Many names match those of ShardexCustomMesh, but the entry stands apart from it: a field or
    // check added there does not appear here.
    engine::reflect::Type<T>("ExperimentalPlaneMesh")
        .Base<quelmark::destruction::ShardexObject>()
        .Field("boundScaleX", &T::boundScaleX)
        .Field("boundScaleY", &T::boundScaleY)
        .Field("boundScaleZ", &T::boundScaleZ)
        .Field("internalScaleX", &T::internalScaleX)
        .Field("internalScaleY", &T::internalScaleY)
        .Field("uvScale", &T::uvScale)
        .Field("uvOffset", &T::uvOffset)
        .Field("updateRealtimeUV", &T::updateRealtimeUV)
        .Check([](T& m, engine::reflect::ReadContext& ctx) {
            // The smallest width and height are fixed at 0.01 here, where the custom mesh asks the
            // object for them.
            Within(ctx, m.boundScaleX, 0.01f, 50.0f, "boundScaleX");
            Within(ctx, m.boundScaleY, 0.01f, 50.0f, "boundScaleY");
            // There is no special case for zero: a thickness of 0 is reported and becomes 0.01,
            // while a custom mesh that does not keep zero gets 0.05 without an error.
            Within(ctx, m.boundScaleZ, 0.01f, 1.0f, "boundScaleZ");
            Within(ctx, m.internalScaleX, 2, 100, "internalScaleX");
            Within(ctx, m.internalScaleY, 2, 100, "internalScaleY");
            Within(ctx, m.uvScale, 0, 100, "uvScale");
        });
}

namespace quelmark::destruction {
// Within the types described above, a base is registered before the types that name it:
// ShardexObject first, ShardexCustomMesh before ShardexPlaneMesh, and ShardexMeshObject before
// ShardexPlaneObject. A new type belongs after its base, and its description has no effect until
// it is called from here or from one of the functions below.
void RegisterDestructionTypes() {
    QmReflect_QmShardexObject();
    QmReflect_QmShardexCustomMesh();
    QmReflect_QmShardexPlaneMesh();
    QmReflect_QmExperimentalPlaneMesh();
    QmReflect_QmShardexMeshObject();
    QmReflect_QmShardexPlaneObject();
    QmReflect_QmShardexFragmentorMesh();
    QmReflect_QmTestComponentShootingWalls();
    RegisterCutMeshTypes();
    RegisterHitableTypes();
    RegisterOutlineTypes();
    RegisterManagerTypes();
    RegisterParentTypes();
    RegisterFragmentDataTypes();
    // Covers DestructionObject as well as AddWallDecal, so neither needs its own call here.
    RegisterDecalTypes();
}
}  // namespace quelmark::destruction

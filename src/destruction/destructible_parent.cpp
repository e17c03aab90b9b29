/*
 * Keeps one set of generation settings for a group of custom meshes, pushes it into them and runs
 * bulk operations and test hits over the same group. The group comes from a search below the
 * parent, from the two nearest meshes of the scene, or from validation when a list is empty. A
 * setter reaches only the children listed at that moment; one listed later gets the full set
 * through CopySharedSettings, which ApplyParentPropertiesToChildren and OnValidate call. Listed
 * references can be empty, so the loops test the pointer before using it.
 */
#include "destruction/destructible_parent.hpp"

#include <cmath>
#include <limits>

#include "destruction/mesh_destruction_hitable.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "destruction/shardex_plane_mesh.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/reflect.hpp"

namespace quelmark::destruction {

namespace {
// Writes a changed value into every child's field, then stores it.
template <class V, class F>
void WriteShared(V& stored, V value, std::vector<engine::Ref<ShardexCustomMesh>>& children, F field) {
    // The comparison is with the parent's stored value, not with the children's. Going from 2 to 3
    // writes 3 into the listed children; setting 3 again writes nothing, so a child given its own
    // value in between keeps it.
    if (!(stored == value)) {
        for (auto& c : children)
            if (ShardexCustomMesh* m = c.get()) m->*field = value;
    }
    stored = value;
}
}  // namespace

// The pointer to member picks the field to write, so one template serves the float, int and bool
// settings.
void DestructibleParent::SetBoundScaleX(float v) { WriteShared(m_boundScaleX, v, destructibles, &ShardexCustomMesh::boundScaleX); }
void DestructibleParent::SetBoundScaleY(float v) { WriteShared(m_boundScaleY, v, destructibles, &ShardexCustomMesh::boundScaleY); }
void DestructibleParent::SetBoundScaleZ(float v) { WriteShared(m_boundScaleZ, v, destructibles, &ShardexCustomMesh::boundScaleZ); }
void DestructibleParent::SetInternalScaleX(int v) {
    WriteShared(m_internalScaleX, v, destructibles, &ShardexCustomMesh::internalScaleX);
}
void DestructibleParent::SetInternalScaleY(int v) {
    WriteShared(m_internalScaleY, v, destructibles, &ShardexCustomMesh::internalScaleY);
}
void DestructibleParent::SetUvScale(int v) { WriteShared(m_uvScale, v, destructibles, &ShardexCustomMesh::uvScale); }
void DestructibleParent::SetUvOffset(engine::Vector2 v) {
    // A move shorter than kUvOffsetEpsilon counts as no change for the children: from (0, 0) to
    // (0.000005, 0) they keep (0, 0), while the parent still stores the new offset below.
    if ((v - m_uvOffset).magnitude() >= kUvOffsetEpsilon) {
        for (auto& c : destructibles)
            if (ShardexCustomMesh* m = c.get()) m->uvOffset = v;
    }
    m_uvOffset = v;
}
void DestructibleParent::SetGenerateBackFace(bool v) {
    WriteShared(m_generateBackFace, v, destructibles, &ShardexCustomMesh::generateBackFace);
}
void DestructibleParent::SetMeshUseCase(MeshUseCaseEnum v) {
    if (v != m_meshUseCase) {
        for (auto& c : destructibles)
            if (ShardexCustomMesh* m = c.get()) m->meshUseCase = v;
    }
    m_meshUseCase = v;
}

void DestructibleParent::DiscoverChildren(bool includeInactive) {
    // A parent groups custom meshes only: plane meshes below it keep their own settings.
    auto meshes = gameObject().GetComponentsInChildren<ShardexCustomMesh>(includeInactive);
    // Plane meshes derive from the custom mesh, so the search can return them too. They go before
    // the empty test, so a parent with only plane meshes below it keeps its old list.
    std::erase_if(meshes, [](ShardexCustomMesh* m) { return dynamic_cast<ShardexPlaneMesh*>(m) != nullptr; });
    if (!meshes.empty()) destructibles.assign(meshes.begin(), meshes.end());
    // Receivers are not filtered by mesh type, so the two lists need not match in length or order
    // after this call.
    auto hitables = gameObject().GetComponentsInChildren<MeshDestructionHitable>(includeInactive);
    if (!hitables.empty()) destructionHitables.assign(hitables.begin(), hitables.end());
}

// Searches the whole scene, not just the descendants, and sets the parent of the meshes it picks.
// It copies no settings into them.
void DestructibleParent::FindClosestChildren() {
    const engine::Vector3 here = transform().position();
    ShardexCustomMesh* nearest = nullptr;
    ShardexCustomMesh* second = nullptr;
    // Both distances start at infinity so that the first mesh found takes the nearest place.
    float nearestD = std::numeric_limits<float>::infinity();
    float secondD = nearestD;
    for (ShardexCustomMesh* m : engine::FindObjectsOfType<ShardexCustomMesh>(true)) {
        if (!m || dynamic_cast<ShardexPlaneMesh*>(m)) continue;
        // Squared distances order the meshes just as true distances would, without a square root.
        const float d = (m->transform().position() - here).sqrMagnitude();
        if (d < nearestD) {
            // The old nearest moves down before it is replaced. With squared distances 9, 4 and 6
            // in that order, 9 leads, 4 pushes it to second, and 6 then takes second place from 9.
            // Of two equal nearest meshes, the first found stays nearest and the other becomes
            // second.
            second = nearest;
            secondD = nearestD;
            nearest = m;
            nearestD = d;
        } else if (d < secondD) {
            second = m;
            secondD = d;
        }
    }
    // With no mesh in the scene both lists stay as they were; with one it is listed alone.
    if (!nearest) return;
    // The old list is dropped only now that there is a mesh to put in it.
    destructibles.clear();
    destructibles.emplace_back(nearest);
    nearest->parent = this;
    if (second) {
        destructibles.emplace_back(second);
        second->parent = this;
        auto* h1 = nearest->GetComponent<MeshDestructionHitable>();
        if (!h1)
            engine::Debug::LogError(
                "(DestructibleParent - FindClosestChildren) Closest mesh missing MeshDestructionHitable component");
        auto* h2 = second->GetComponent<MeshDestructionHitable>();
        if (!h2)
            engine::Debug::LogError(
                "(DestructibleParent - FindClosestChildren) Second closest mesh missing MeshDestructionHitable "
                "component");
        // Both entries are added even when a receiver is missing, so the two lists match index by
        // index here. GetClosestHitable skips an empty entry. With a single mesh this block does
        // not run and the receiver list stays as it was.
        destructionHitables.clear();
        destructionHitables.emplace_back(h1);
        destructionHitables.emplace_back(h2);
    }
}

// Overwrites the child's nine fields without comparing them first. It changes fields only;
// building the mesh is a separate call.
void DestructibleParent::CopySharedSettings(ShardexCustomMesh& child) const {
    child.boundScaleX = m_boundScaleX;
    child.boundScaleY = m_boundScaleY;
    child.boundScaleZ = m_boundScaleZ;
    child.internalScaleX = m_internalScaleX;
    child.internalScaleY = m_internalScaleY;
    child.uvScale = m_uvScale;
    child.uvOffset = m_uvOffset;
    child.generateBackFace = m_generateBackFace;
    child.meshUseCase = m_meshUseCase;
}

void DestructibleParent::ApplyParentPropertiesToChildren() {
    for (auto& c : destructibles) {
        ShardexCustomMesh* m = c.get();
        if (!m) continue;
        // Both sizes start at 0 in a new parent, so this keeps an unconfigured parent from wiping
        // its children's settings. A parent 4 wide and 0 high copies nothing and logs once per
        // live child. The thickness is not tested.
        if (m_boundScaleX != 0 && m_boundScaleY != 0)
            CopySharedSettings(*m);
        else
            engine::Debug::Log("Skipping wall generation via parent");
    }
}

void DestructibleParent::FlipWalls180() {
    // The turn adds to the present rotation, so a second call brings the walls back.
    for (auto& c : destructibles)
        if (ShardexCustomMesh* m = c.get()) m->transform().Rotate(engine::Vector3{0, 180, 0}, true);
}

// The parent's settings are not copied first; that takes a setter or
// ApplyParentPropertiesToChildren.
void DestructibleParent::Editor_GenerateAll() {
    for (auto& c : destructibles)
        if (ShardexCustomMesh* m = c.get()) m->InitializeMesh();
}
void DestructibleParent::Editor_RefreshAll() {
    for (auto& c : destructibles)
        if (ShardexCustomMesh* m = c.get()) m->RefreshMesh();
}
void DestructibleParent::Editor_ClearAllCache() {
    for (auto& c : destructibles)
        if (ShardexCustomMesh* m = c.get()) m->ClearAllCache();
}

// The three flags are not stored in the parent. CopySharedSettings does not carry them, so
// children listed later need this call again.
void DestructibleParent::Editor_ApplyIslandAndRimSettingsToChildren(bool detachIslands, bool bridgeFacesForIslands,
                                                                    bool addRimWalls) {
    for (auto& c : destructibles) {
        ShardexCustomMesh* m = c.get();
        if (!m) continue;
        m->detachIslands = detachIslands;
        m->bridgeFacesForIslands = bridgeFacesForIslands;
        m->addRimWalls = addRimWalls;
    }
}

std::pair<engine::Vector3, engine::Vector3> DestructibleParent::GetEditorRay() const {
    if (engine::Transform* origin = testHitOrigin.get()) return {origin->position(), origin->forward()};
    const engine::Transform& t = transform();
    // Without an origin object the ray starts one unit behind the parent, so that it passes
    // through the parent's position. A parent at (0, 0, 0) with forward (0, 0, 1) gives the origin
    // (0, 0, -1) and reaches its own position at distance 1.
    return {t.position() - t.forward(), t.forward()};
}

// Distance is measured between transform positions, not surfaces, so on a large wall the place of
// its pivot decides.
MeshDestructionHitable* DestructibleParent::GetClosestHitable(const engine::Transform* from) const {
    if (!from) return nullptr;
    MeshDestructionHitable* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    for (const auto& h : destructionHitables) {
        MeshDestructionHitable* candidate = h.get();
        if (!candidate) continue;
        const float d = (candidate->transform().position() - from->position()).sqrMagnitude();
        // Testing best first takes the first live receiver whatever its distance, so a non-empty
        // result does not depend on a comparison with infinity.
        if (!best || d < bestD) {
            best = candidate;
            bestD = d;
        }
    }
    return best;
}

void DestructibleParent::TestHit(bool multiShard) {
    const auto [origin, direction] = GetEditorRay();
    engine::RaycastHit hit;
    // Trigger colliders are ignored, and a miss ends the test without a message.
    if (!engine::Physics::Raycast(origin, direction, hit, testHitCastDistance, testHitMask,
                                  engine::QueryTriggerInteraction::Ignore))
        return;
    engine::GameObject* hitObject = hit.gameObject();
    if (!hitObject) return;
    // The damage goes to the listed receiver nearest to the object struck, which need not sit on
    // that object. The impact point and normal still come from the ray.
    MeshDestructionHitable* target = GetClosestHitable(&hitObject->transform());
    if (!target) return;
    if (multiShard)
        target->OnHitImpactMultiShard(testHitDamage, hit.point, hit.normal, testHitRadius, testAllowSound);
    else
        target->OnHitImpact(testHitDamage, hit.point, hit.normal, 0, testAllowSound);
}

void DestructibleParent::Editor_TestHitSingle() { TestHit(false); }
void DestructibleParent::Editor_TestHitMultiShard() { TestHit(true); }

void DestructibleParent::OnValidate() {
    Entity::OnValidate();
    // Going through the setter also hands the new thickness to the children already listed.
    if (m_boundScaleZ == 0) SetBoundScaleZ(0.05f);
    if (destructibles.empty()) {
        auto meshes = gameObject().GetComponentsInChildren<ShardexCustomMesh>(false);
        destructibles.assign(meshes.begin(), meshes.end());
    }
    if (destructionHitables.empty()) {
        auto hitables = gameObject().GetComponentsInChildren<MeshDestructionHitable>(false);
        destructionHitables.assign(hitables.begin(), hitables.end());
    }
    // Reading the front of an empty list would be undefined, so this return must stay ahead of it.
    if (destructibles.empty()) return;
    ShardexCustomMesh* first = destructibles.front().get();
    // The first child's width stands for the whole list: with 4 in the parent and 3 in that child,
    // all nine settings go to the live children. An exact comparison works because a copied width
    // is the same float.
    if (first && first->boundScaleX != m_boundScaleX) {
        for (auto& c : destructibles)
            if (ShardexCustomMesh* m = c.get()) CopySharedSettings(*m);
    }
}

}  // namespace quelmark::destruction

using QmDestructibleParent = quelmark::destruction::DestructibleParent;
QM_REFLECT(QmDestructibleParent) {
    using T = quelmark::destruction::DestructibleParent;
    // The settings are bound to their storage under names without the m_ prefix. A value written
    // through these members bypasses the setters, so it does not reach the children by itself.
    engine::reflect::Type<T>("DestructibleParent")
        .Base<quelmark::Entity>()
        .Field("testHitDamage", &T::testHitDamage)
        .Field("testHitRadius", &T::testHitRadius)
        .Field("testAllowSound", &T::testAllowSound)
        .Field("testHitCastDistance", &T::testHitCastDistance)
        .Field("testHitMask", &T::testHitMask)
        .Field("boundScaleX", &T::m_boundScaleX)
        .Field("boundScaleY", &T::m_boundScaleY)
        .Field("boundScaleZ", &T::m_boundScaleZ)
        .Field("internalScaleX", &T::m_internalScaleX)
        .Field("internalScaleY", &T::m_internalScaleY)
        .Field("uvScale", &T::m_uvScale)
        .Field("uvOffset", &T::m_uvOffset)
        .Field("generateBackFace", &T::m_generateBackFace)
        .Field("meshUseCase", &T::m_meshUseCase);
}

namespace quelmark::destruction {
void RegisterParentTypes() { QmReflect_QmDestructibleParent(); }
}  // namespace quelmark::destruction

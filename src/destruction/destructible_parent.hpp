#pragma once
// A level-building group of destructible custom meshes and their hit receivers under one set of
// shared generation settings. Writing a shared setting with a new value writes it into every
// child first; the editor operations generate, refresh or clear every child at once, flip them,
// set their island and rim flags and fire test hits into them. No match code calls it; the
// children keep the settings written into them.

#include <utility>
#include <vector>

#include "core/entity.hpp"
#include "core/services/destruction_services.hpp"
#include "engine/math.hpp"
#include "engine/transform.hpp"

namespace quelmark::destruction {

class ShardexCustomMesh;
class MeshDestructionHitable;

class DestructibleParent : public Entity {
public:
    static constexpr float kUvOffsetEpsilon = 1e-5f;

    std::vector<engine::Ref<ShardexCustomMesh>> destructibles;
    std::vector<engine::Ref<MeshDestructionHitable>> destructionHitables;
    engine::Ref<engine::Transform> testHitOrigin;
    float testHitDamage = 100;
    float testHitRadius = 0.5f;
    bool testAllowSound = false;
    float testHitCastDistance = 100;
    uint32_t testHitMask = ~0u;

    // ---- the nine shared settings (a changed value is written into every child first)
    float boundScaleX() const { return m_boundScaleX; }
    float boundScaleY() const { return m_boundScaleY; }
    float boundScaleZ() const { return m_boundScaleZ; }
    int internalScaleX() const { return m_internalScaleX; }
    int internalScaleY() const { return m_internalScaleY; }
    int uvScale() const { return m_uvScale; }
    engine::Vector2 uvOffset() const { return m_uvOffset; }
    bool generateBackFace() const { return m_generateBackFace; }
    MeshUseCaseEnum meshUseCase() const { return m_meshUseCase; }
    void SetBoundScaleX(float v);
    void SetBoundScaleY(float v);
    void SetBoundScaleZ(float v);
    void SetInternalScaleX(int v);
    void SetInternalScaleY(int v);
    void SetUvScale(int v);
    void SetUvOffset(engine::Vector2 v);
    void SetGenerateBackFace(bool v);
    void SetMeshUseCase(MeshUseCaseEnum v);

    const std::vector<engine::Ref<ShardexCustomMesh>>& GetDestructibles() const { return destructibles; }
    const std::vector<engine::Ref<MeshDestructionHitable>>& GetMeshDestructionHitables() const {
        return destructionHitables;
    }

    // The custom meshes and hit receivers among the descendants replace the lists; an empty
    // search leaves a list as it was.
    void DiscoverChildren(bool includeInactive);
    // The two custom meshes of the scene nearest to the parent become its children.
    void FindClosestChildren();
    // Copies the shared settings into every child; with a zero width or height the child is
    // left as it was ("Skipping wall generation via parent").
    void ApplyParentPropertiesToChildren();
    // Turns every child 180 degrees about its own up axis.
    void FlipWalls180();
    void Editor_GenerateAll();
    void Editor_RefreshAll();
    void Editor_ClearAllCache();
    void Editor_ApplyIslandAndRimSettingsToChildren(bool detachIslands, bool bridgeFacesForIslands, bool addRimWalls);
    void Editor_TestHitSingle();
    void Editor_TestHitMultiShard();
    // Origin and direction of the test ray.
    std::pair<engine::Vector3, engine::Vector3> GetEditorRay() const;
    // The hit receiver nearest to from (ties keep the first); none with an empty list.
    MeshDestructionHitable* GetClosestHitable(const engine::Transform* from) const;
    // The authoring tool's validation: a zero thickness becomes 0.05 (children too), empty lists
    // are filled from the active descendants, and children whose width differs are brought in line.
    void OnValidate() override;

    const char* typeName() const override { return "DestructibleParent"; }

    // Storage of the shared settings (scene data writes these).
    float m_boundScaleX = 0, m_boundScaleY = 0, m_boundScaleZ = 0;
    int m_internalScaleX = 0, m_internalScaleY = 0;
    int m_uvScale = 5;
    engine::Vector2 m_uvOffset{0, 0};
    bool m_generateBackFace = true;
    MeshUseCaseEnum m_meshUseCase = MeshUseCaseEnum::None;

private:
    void CopySharedSettings(ShardexCustomMesh& child) const;
    void TestHit(bool multiShard);
};

void RegisterParentTypes();

}  // namespace quelmark::destruction

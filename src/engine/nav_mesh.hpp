#pragma once
// Navigation meshes: a NavMeshSurface builds a tiled navigation mesh from the level's static
// colliders (or the meshes below it); NavMesh answers position samples, path queries and the
// triangulation; modifier volumes mark areas, links join places the mesh does not, carving
// obstacles cut holes. Changed tiles are rebuilt at the end of the frame, each at most once.
//
// Areas: up to kMaxAreas, each with a name and a cost per metre; masks have one bit per area.
// Area 0 "Walkable" (cost 1), 1 "Not Walkable" (never part of the mesh), 2 "Jump" (cost 2);
// more come from the data file "navigation/areas.json" of the asset root.
//
// Everything runs on the main thread and gives the same results for the same scene.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace engine {

class NavMeshAgent;
namespace navdetail {
class World;
}

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

struct NavMeshHit {
    Vector3 position;
    float distance = Mathf::Infinity;
    uint32_t mask = 0;  // area bit of the polygon found
    bool hit = false;
};

// A computed path: its status and the corners from start to end. Keeps its storage when
// reused, so repeated queries into the same object do not allocate.
class NavMeshPath {
public:
    NavMeshPathStatus status() const { return status_; }
    const std::vector<Vector3>& corners() const { return corners_; }
    // Copies up to results.size() corners; returns how many were written.
    int GetCornersNonAlloc(std::span<Vector3> results) const;
    // Length along the corners.
    float length() const;
    void ClearCorners();

private:
    friend struct NavQueries;
    friend class NavMeshAgent;
    NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
    std::vector<Vector3> corners_;
    std::vector<uint32_t> polys_;
    Vector3 end_;
    int surface_ = 0;
    uint64_t epoch_ = 0;
};

struct NavMeshTriangulation {
    std::vector<Vector3> vertices;
    std::vector<int> indices;  // three per triangle
    std::vector<int> areas;    // one per triangle
};

class NavMesh {
public:
    static constexpr uint32_t AllAreas = 0xFFFFFFFFu;
    static constexpr int kMaxAreas = 16;

    // The nearest mesh point within maxDistance of p on the areas of areaMask.
    static bool SamplePosition(Vector3 p, float maxDistance, uint32_t areaMask, NavMeshHit& hit);
    // Synchronous path from `from` to `to`. Complete, Partial (the end is unreachable: the
    // path ends at the nearest reachable point) or Invalid (no mesh near either end); true
    // unless Invalid.
    static bool CalculatePath(Vector3 from, Vector3 to, uint32_t areaMask, NavMeshPath& path);
    // Every polygon of every built mesh as triangles on the mesh surface (welded vertices).
    static NavMeshTriangulation CalculateTriangulation();

    // Area table. Unknown names give -1; costs below 1 are raised to 1.
    static int GetAreaFromName(std::string_view name);
    static std::string GetAreaName(int area);
    static float GetAreaCost(int area);
    static void SetAreaCost(int area, float cost);
    // Reads {"areas": [{"name": "...", "cost": 1}, ...]}, index by position; bad entries are
    // logged once and skipped. Returns false when the text is not such an object.
    static bool LoadAreaTable(std::string_view jsonText, std::string_view source);
};

enum class NavMeshCollectObjects { All = 0, Children = 1 };
enum class NavMeshCollectGeometry { PhysicsColliders = 0, RenderMeshes = 1 };

// Builds and owns a navigation mesh. Geometry: with PhysicsColliders the enabled, non-trigger
// colliders on `layerMask` that no moving body carries (boxes, spheres and capsules as
// triangles, mesh and convex colliders by their meshes); with RenderMeshes the meshes of the
// mesh filters. Objects: of every loaded scene (All) or below this object (Children). Objects
// carrying an agent or an obstacle are left out. Builds when enabled (at the latest before
// the first query); disabling or destroying it removes its tiles.
class NavMeshSurface : public Component {
public:
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;  // degrees
    float cellSize = 1.0f / 6.0f;
    float cellHeight = 1.0f / 12.0f;
    int tileSize = 256;  // cells along a tile edge
    uint32_t layerMask = 0xFFFFFFFFu;
    int defaultArea = 0;
    NavMeshCollectObjects collectObjects = NavMeshCollectObjects::All;
    NavMeshCollectGeometry useGeometry = NavMeshCollectGeometry::PhysicsColliders;

    // Builds the whole mesh again from the current geometry.
    void BuildNavMesh();
    // Rebuilds, from the current geometry, the tiles touching the world box (at once).
    void RebuildArea(const Bounds& worldBounds);
    bool built() const;
    int tileCount() const;

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "NavMeshSurface"; }

private:
    friend class navdetail::World;
    navdetail::World* world_ = nullptr;  // where it is registered, while enabled
};

// A box (in its object's space) whose cells take `area` when a surface builds.
class NavMeshModifierVolume : public Component {
public:
    Vector3 center;
    Vector3 size{4, 4, 4};
    int area = 0;
    const char* typeName() const override { return "NavMeshModifierVolume"; }
};

// Joins two mesh places the mesh does not connect (jumps, gaps, doors). Start and end are in
// the link's local space; the link lives in the tile of its start. Moving, enabling or
// disabling it rebuilds that tile; `activated` takes effect in the next frame without one.
class NavMeshLink : public Component {
public:
    Vector3 startPoint{0, 0, -2.5f};
    Vector3 endPoint{0, 0, 2.5f};
    bool bidirectional = true;
    int area = 0;
    float costModifier = -1;  // below 0: the area's cost
    bool activated = true;

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "NavMeshLink"; }

private:
    friend class navdetail::World;
    navdetail::World* world_ = nullptr;  // where it is registered, while enabled
};

enum class NavMeshObstacleShape { Capsule = 0, Box = 1 };

// A carving obstacle cuts its shape (grown by the agent radius) out of the mesh. Enabling,
// disabling or moving it rebuilds the tiles it touches at the end of the frame.
class NavMeshObstacle : public Component {
public:
    NavMeshObstacleShape shape = NavMeshObstacleShape::Box;
    Vector3 center;
    Vector3 size{1, 1, 1};  // box
    float radius = 0.5f;    // capsule
    float height = 2.0f;    // capsule
    bool carving = false;

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "NavMeshObstacle"; }

private:
    friend class navdetail::World;
    navdetail::World* world_ = nullptr;  // where it is registered, while enabled
};

// Registers the navigation components for scene data.
void RegisterNavigationTypes();

}  // namespace engine

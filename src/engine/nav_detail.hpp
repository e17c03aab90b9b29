#pragma once
// Internal navigation state shared by the navigation source files (no library headers here;
// the mesh and query types are only named).

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/nav_agent.hpp"
#include "engine/nav_mesh.hpp"
#include "engine/object.hpp"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine::navdetail {

using PolyRef = unsigned int;  // the library's 32-bit polygon reference
constexpr int kMaxPath = 256;
constexpr int kMaxCorners = 256;
constexpr int kNotWalkable = 1;
constexpr int kFirstLinkArea = NavMesh::kMaxAreas;  // private areas of links with their own cost
constexpr int kMaxDetourAreas = 64;

// Build settings of a surface after clamping, in world units and in cells.
struct Settings {
    float radius, height, climb, slope, cs, ch;
    int tileSize;
    int walkableHeight, walkableClimb, walkableRadius, borderSize;
};

// The built mesh of one surface.
struct Surface {
    Ref<NavMeshSurface> owner;
    int id = 0;
    Settings s{};
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    float orig[3] = {0, 0, 0};
    float tileWorld = 0;
    float ymin = 0, ymax = 0;
    int tilesX = 0, tilesZ = 0;
    uint64_t epoch = 0;       // changes with every new mesh object
    uint64_t generation = 0;  // changes with every tile change
    bool pendingBuild = false;
    std::vector<uint8_t> dirty;  // per tile
    std::vector<int> dirtyList;
    // Query half extents around a point.
    float extents[3] = {1, 2, 1};
    ~Surface();
};

// Scratch buffers of the queries and agents (main thread only).
struct Scratch {
    std::array<PolyRef, kMaxPath> polys{};
    std::array<float, kMaxCorners * 3> corners{};
    std::array<unsigned char, kMaxCorners> flags{};
    std::array<PolyRef, kMaxCorners> cornerPolys{};
};

// Per-agent state: the corridor, the destination and the link being crossed.
struct AgentState;
// Triangles and volumes a build reads (nav_mesh.cpp).
struct Geometry;

// The navigation service of the runtime: surfaces, agents, links and obstacles.
class World {
public:
    static World& Get();
    World();
    ~World();

    // Builds every surface that waits for its first build.
    void EnsureBuilt();
    Surface* SurfaceById(int id);
    // The nearest polygon to p within the half extents over every built surface (first
    // surface wins ties). Null when none; ref 0 never counts as found.
    Surface* Nearest(const float* p, const float* halfExtents, const dtQueryFilter& filter, PolyRef& ref,
                     float* nearest);
    // Warns once per scene that no mesh exists; true when one does.
    bool HaveMesh();
    void FillFilter(dtQueryFilter& f, uint32_t areaMask, const float* agentCosts) const;
    NavMeshLink* LinkForId(uint32_t id) const;
    const std::vector<std::unique_ptr<Surface>>& surfaces() const { return surfaces_; }
    bool ReadAreaTable(std::string_view text, std::string_view source);
    Scratch scratch;

    // Surfaces.
    void AddSurface(NavMeshSurface* s);
    void RemoveSurface(NavMeshSurface* s);
    void Build(Surface& s);
    void RebuildArea(Surface& s, const Bounds& b);
    Surface* SurfaceOf(const NavMeshSurface* owner);
    // Links and obstacles.
    void AddLink(NavMeshLink* l);
    void RemoveLink(NavMeshLink* l);
    void AddObstacle(NavMeshObstacle* o);
    void RemoveObstacle(NavMeshObstacle* o);
    // Agents.
    void AddAgent(NavMeshAgent* a);
    void RemoveAgent(NavMeshAgent* a);

private:
    struct LinkEntry {
        Ref<NavMeshLink> link;
        uint32_t id = 0;
        Vector3 start, end;
        bool placed = false;
        bool active = true;  // applied to the mesh
        bool warned = false;
        int detourArea = 0;
        int privateArea = 0;  // 0: none
    };
    struct ObstacleEntry {
        Ref<NavMeshObstacle> obstacle;
        Bounds carved;
        bool hasCarved = false;
    };
    void Gather(const Surface& s, Geometry& g);
    void MarkTiles(const Bounds& b);
    void MarkTiles(Surface& s, const Bounds& b);
    void RebuildDirty();
    void RebuildTiles(Surface& s, const std::vector<int>& tiles);
    void PollLinksAndObstacles();
    void ApplyLinkFlags(Surface& s, bool validate);
    void RefreshLinkFlags();
    void StepAgents();
    Bounds CarveBounds(const NavMeshObstacle& o, float grow) const;
    LinkEntry* EntryOf(const NavMeshLink* l);

    std::vector<std::unique_ptr<Surface>> surfaces_;
    std::vector<NavMeshAgent*> agents_;
    std::vector<LinkEntry> links_;
    std::vector<ObstacleEntry> obstacles_;
    std::set<int> warnedScenes_;
    std::array<std::string, NavMesh::kMaxAreas> areaNames_;
    std::array<float, NavMesh::kMaxAreas> areaCosts_{};
    friend class engine::NavMesh;
    std::array<float, kMaxDetourAreas> linkAreaCost_{};
    uint32_t nextLinkId_ = 1;
    int nextSurfaceId_ = 1;
    uint64_t nextEpoch_ = 1;
    int frameHook_ = 0, endHook_ = 0;
    friend struct AgentState;
};

// One step of an agent (nav_agent.cpp).
void StepAgent(NavMeshAgent& a, float dt);
// The agent's state after its surface changed (nav_agent.cpp).
void ForgetSurface(NavMeshAgent& a, int surfaceId);

}  // namespace engine::navdetail

namespace engine {
struct NavQueries {
    // Path over one surface between two mesh points already found (the end's polygon endRef).
    static NavMeshPathStatus Path(navdetail::Surface& s, const dtQueryFilter& filter, navdetail::PolyRef startRef,
                                  const float* start, navdetail::PolyRef endRef, const float* end, NavMeshPath& out);
};
}  // namespace engine

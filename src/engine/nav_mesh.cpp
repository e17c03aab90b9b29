/*
 * Turns scene geometry into tiled Detour navigation meshes, one per enabled surface, and keeps
 * them current as links and obstacles change. Enabling a surface only registers it with the World
 * service; its first build waits for EnsureBuilt, which the queries and the frame hooks call.
 * Gather collects triangles, volumes, obstacles and links, BuildTile runs Recast over one tile,
 * and Build or RebuildTiles adds the result to the mesh. Changes mark tiles dirty, and the
 * end-of-frame hook rebuilds them in one batch. Path queries pick polygons through a filter of
 * area flags and costs and work in shared scratch buffers.
 */
#include "engine/nav_mesh.hpp"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/nav_agent.hpp"
#include "engine/nav_detail.hpp"
#include "engine/physics.hpp"
#include "engine/reflect_json.hpp"
#include "engine/render_data.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"

namespace engine::navdetail {

namespace {

// Keeps NaN and infinity out of the tile arithmetic, where converting such a float to int is
// undefined.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Recast keeps 0 for "no area"; the engine's areas are stored one higher while building.
unsigned char RecastArea(int area) { return area == kNotWalkable ? RC_NULL_AREA : (unsigned char)(area + 1); }

void ToArray(Vector3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
Vector3 FromArray(const float* v) { return {v[0], v[1], v[2]}; }

std::string ObjectName(const Component* c) { return c ? c->gameObject().GetName() : std::string("?"); }

// Makes a deleter type from a Recast free function, so every early return in BuildTile releases
// the intermediate results.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContoursPtr = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

}  // namespace

// Flat arrays in the layout Recast reads. Triangle i has its indices at tris[3 * i], its area at
// areas[i] and its box at triBox[4 * i]; Add keeps the arrays in step, and pushing to one of them
// alone breaks the lookups in BuildTile.
struct Geometry {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    std::vector<float> triBox;  // min x, min z, max x, max z per triangle
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
    // False until the first vertex arrives; until then bmin and bmax are not real bounds.
    bool any = false;
    struct Box {
        float bmin[3], bmax[3];
        unsigned char area;
    };
    std::vector<Box> volumes;  // modifier volumes
    std::vector<Box> boxes;    // carved boxes
    struct Cylinder {
        float pos[3];
        float radius, height;
    };
    std::vector<Cylinder> cylinders;  // carved capsules
    struct Link {
        // Start point in the first three floats, end point in the last three, in world space.
        float verts[6];
        unsigned char dir, area;
        unsigned short flags;
        unsigned int id;
    };
    std::vector<Link> links;

    // Vertices are not shared: the second triangle added uses indices 3, 4 and 5. The points must
    // be finite, since an infinite one would stretch the bounds that place the tile grid; Gather
    // checks this first.
    void Add(Vector3 a, Vector3 b, Vector3 c, unsigned char area) {
        int base = int(verts.size() / 3);
        for (Vector3 v : {a, b, c}) {
            verts.push_back(v.x);
            verts.push_back(v.y);
            verts.push_back(v.z);
            // The first vertex seeds both corners; otherwise the initial zeros would pull the
            // bounds to the world origin.
            if (!any) {
                ToArray(v, bmin);
                ToArray(v, bmax);
                any = true;
            }
            bmin[0] = std::min(bmin[0], v.x), bmin[1] = std::min(bmin[1], v.y), bmin[2] = std::min(bmin[2], v.z);
            bmax[0] = std::max(bmax[0], v.x), bmax[1] = std::max(bmax[1], v.y), bmax[2] = std::max(bmax[2], v.z);
        }
        tris.push_back(base);
        tris.push_back(base + 1);
        tris.push_back(base + 2);
        areas.push_back(area);
        triBox.push_back(std::min({a.x, b.x, c.x}));
        triBox.push_back(std::min({a.z, b.z, c.z}));
        triBox.push_back(std::max({a.x, b.x, c.x}));
        triBox.push_back(std::max({a.z, b.z, c.z}));
    }
};

namespace {

// Triangles of a collider's solid shape in world space, wound outward (convex shapes).
void ShapeTriangles(const ShapeDesc& d, const Matrix4x4& m, std::vector<Vector3>& out, bool& orient) {
    // The shapes are appended in the collider's own space and the last loop transforms everything
    // in out, so out must come in empty. orient tells the caller whether it may turn triangles
    // away from the shape's centre: true for boxes, spheres and capsules, false for meshes, which
    // keep their own winding.
    orient = true;
    auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 e) {
        out.insert(out.end(), {a, b, c, a, c, e});
    };
    switch (d.kind) {
        case ShapeDesc::Kind::Box: {
            Vector3 h = d.size * 0.5f;
            Vector3 p[8];
            // Bits 0, 1 and 2 of i give the signs on x, y and z: corner 5 (binary 101) is +x, -y,
            // +z. The face table relies on this numbering.
            for (int i = 0; i < 8; ++i)
                p[i] = d.center + Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
            const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
            for (auto& f : faces) quad(p[f[0]], p[f[1]], p[f[2]], p[f[3]]);
            break;
        }
        case ShapeDesc::Kind::Sphere:
        case ShapeDesc::Kind::Capsule: {
            const int axis = d.kind == ShapeDesc::Kind::Sphere ? 1 : std::clamp(d.direction, 0, 2);
            const float r = d.radius;
            // Half the length of the straight part: height 2 and radius 0.5 give 0.5. A height
            // below the diameter gives 0, which leaves a sphere.
            const float half = d.kind == ShapeDesc::Kind::Sphere ? 0.0f : std::max(0.0f, d.height * 0.5f - r);
            constexpr int kSeg = 12, kHalfRings = 4;
            auto point = [&](float lat, float lon, float offset) {
                float c = std::cos(lat), s = std::sin(lat);
                Vector3 local{c * std::cos(lon) * r, s * r + offset, c * std::sin(lon) * r};  // y is the axis
                // Points are made with y as the long axis, then two components are swapped for x
                // or z. A swap mirrors the shape and reverses its winding, which the outward turn
                // in Gather corrects.
                Vector3 v = axis == 1 ? local : axis == 0 ? Vector3{local.y, local.x, local.z} : Vector3{local.x, local.z, local.y};
                return d.center + v;
            };
            // Rings from the bottom pole to the top pole; the two hemispheres sit half apart.
            std::vector<std::pair<float, float>> rings;
            // Latitude runs from -90 degrees to 0 on the lower hemisphere, then up to 90 on the
            // upper one. With a straight part both equators are kept, which gives 10 rings whose
            // middle pair forms the wall. Without one the second equator would only add quads of
            // zero area, so it is dropped and 9 rings remain.
            for (int i = -kHalfRings; i <= 0; ++i) rings.push_back({Mathf::PI * 0.5f * i / kHalfRings, -half});
            for (int i = half > 0 ? 0 : 1; i <= kHalfRings; ++i) rings.push_back({Mathf::PI * 0.5f * i / kHalfRings, half});
            for (size_t k = 0; k + 1 < rings.size(); ++k)
                for (int j = 0; j < kSeg; ++j) {
                    float l0 = 2 * Mathf::PI * j / kSeg, l1 = 2 * Mathf::PI * (j + 1) / kSeg;
                    Vector3 a = point(rings[k].first, l0, rings[k].second), b = point(rings[k].first, l1, rings[k].second);
                    Vector3 c = point(rings[k + 1].first, l1, rings[k + 1].second);
                    Vector3 e = point(rings[k + 1].first, l0, rings[k + 1].second);
                    // All points of a pole ring coincide, so one of a quad's two triangles would
                    // have no area there; one triangle per segment is enough.
                    if (k == 0)
                        out.insert(out.end(), {a, c, e});  // bottom pole
                    else if (k + 2 == rings.size())
                        out.insert(out.end(), {a, b, c});  // top pole
                    else
                        quad(a, b, c, e);
                }
            break;
        }
        case ShapeDesc::Kind::TriangleMesh:
        case ShapeDesc::Kind::ConvexMesh:
            orient = false;
            // The indices are not checked here; Gather skips a mesh that fails Valid before it
            // calls this.
            if (d.mesh) {
                const auto& v = d.mesh->vertices();
                for (int i : d.mesh->triangles()) out.push_back(v[size_t(i)]);
            }
            break;
    }
    for (Vector3& v : out) v = m.MultiplyPoint3x4(v);
}

// World box around a box given in an object's space.
Bounds WorldBox(const Transform& t, Vector3 center, Vector3 size) {
    // Transforms the eight corners and takes their axis-aligned bounds, so a turned box grows: a 2
    // x 2 x 2 box rotated 45 degrees about y spans about 2.83 in x and z.
    Matrix4x4 m = t.localToWorldMatrix();
    Bounds b;
    for (int i = 0; i < 8; ++i) {
        Vector3 h = size * 0.5f;
        Vector3 p = m.MultiplyPoint3x4(center + Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
        if (i == 0)
            b = Bounds(p, Vector3::zero());
        else
            b.Encapsulate(p);
    }
    return b;
}

Settings ClampSettings(const NavMeshSurface& o) {
    // Gathers the names of all fields out of range, so one warning lists them together. The
    // clamped values go into the returned Settings; the component keeps what was entered.
    std::string clamped;
    auto clampf = [&](float v, float lo, float hi, const char* name) {
        // NaN fails both comparisons and ends up as the lower bound; std::clamp alone would hand
        // it back unchanged.
        if (v >= lo && v <= hi) return v;
        clamped += clamped.empty() ? name : std::string(", ") + name;
        return std::isnan(v) ? lo : std::clamp(v, lo, hi);
    };
    Settings s{};
    s.radius = clampf(o.agentRadius, 0.05f, 50.0f, "agentRadius");
    s.height = clampf(o.agentHeight, 0.1f, 100.0f, "agentHeight");
    // The ceiling is the height clamped just above, so the height must come first: with a height
    // of 2, a climb of 3 becomes 2.
    s.climb = clampf(o.agentClimb, 0.0f, s.height, "agentClimb");
    s.slope = clampf(o.agentSlope, 0.0f, 89.0f, "agentSlope");
    s.cs = clampf(o.cellSize, 0.01f, 10.0f, "cellSize");
    s.ch = clampf(o.cellHeight, 0.01f, 10.0f, "cellHeight");
    s.tileSize = int(clampf(float(o.tileSize), 16.0f, 1024.0f, "tileSize"));
    // Only reported here; Gather clamps the area when it uses it.
    if (o.defaultArea < 0 || o.defaultArea >= NavMesh::kMaxAreas) clamped += clamped.empty() ? "defaultArea" : ", defaultArea";
    if (!clamped.empty())
        Debug::LogWarningf("Navigation surface '{}': settings out of range were clamped ({})", ObjectName(&o), clamped);
    // Rounding goes against the agent: height and radius up, climb down. With cells 0.25 high,
    // height 2 gives 8 and climb 0.4 gives 1; radius 0.5 with cells 0.3 wide gives 2. Recast needs
    // at least 3 cells of height.
    s.walkableHeight = std::max(3, int(std::ceil(s.height / s.ch)));
    s.walkableClimb = int(std::floor(s.climb / s.ch));
    s.walkableRadius = int(std::ceil(s.radius / s.cs));
    // Cells around the tile that are built along with it, so erosion and regions near its edge see
    // the neighbouring ground and adjacent tiles fit together. A radius of 2 cells gives a border
    // of 5. MarkTiles pads by the same width.
    s.borderSize = s.walkableRadius + 3;
    return s;
}

// Smallest r with 2^r at least v, the bits needed to number v tiles: 1 gives 0, 5 gives 3, 16
// gives 4. Build limits the tile count to 2^14, so the shift stays in range.
int IntLog2(unsigned v) {
    int r = 0;
    while ((1u << r) < v) ++r;
    return r;
}

// One tile through the usual Recast steps; false with an error text when it fails. An
// empty tile gives true and no data.
bool BuildTile(const Settings& st, const Surface& s, const Geometry& g, int tx, int tz, rcContext& ctx,
               std::vector<int>& tris, std::vector<unsigned char>& areas, unsigned char** outData, int* outSize,
               std::string& error) {
    *outData = nullptr;
    *outSize = 0;
    rcConfig cfg{};
    cfg.cs = st.cs;
    cfg.ch = st.ch;
    cfg.walkableSlopeAngle = st.slope;
    cfg.walkableHeight = st.walkableHeight;
    cfg.walkableClimb = st.walkableClimb;
    cfg.walkableRadius = st.walkableRadius;
    cfg.maxEdgeLen = int(12.0f / st.cs);
    cfg.maxSimplificationError = 1.3f;
    // Given in cells but fixed in area: with cells of 0.25 it is 2 / 0.0625 = 32 cells, which
    // cover 2 square units. The floor of 1 is for large cells, where the division rounds to 0.
    cfg.minRegionArea = std::max(1, int(2.0f / (st.cs * st.cs)));
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = st.tileSize;
    cfg.borderSize = st.borderSize;
    // Must match the bounds below, which also include the border on both sides. A tile of 64 cells
    // with a border of 5 is 74 cells wide; at 0.25 per cell tile 2 runs from 30.75 to 49.25 past
    // the origin, which is 18.5 units or 74 cells.
    cfg.width = cfg.height = st.tileSize + st.borderSize * 2;
    cfg.detailSampleDist = st.cs * 6;
    cfg.detailSampleMaxError = st.ch;
    cfg.bmin[0] = s.orig[0] + tx * s.tileWorld - st.borderSize * st.cs;
    cfg.bmin[1] = s.ymin;
    cfg.bmin[2] = s.orig[2] + tz * s.tileWorld - st.borderSize * st.cs;
    cfg.bmax[0] = s.orig[0] + (tx + 1) * s.tileWorld + st.borderSize * st.cs;
    cfg.bmax[1] = s.ymax;
    cfg.bmax[2] = s.orig[2] + (tz + 1) * s.tileWorld + st.borderSize * st.cs;

    tris.clear();
    areas.clear();
    for (size_t i = 0; i < g.areas.size(); ++i) {
        // The box holds min x, min z, max x, max z, so b[1] and b[3] are compared with index 2 of
        // the bounds. Triangles that touch only the border are kept, because they still shape the
        // ground at the tile's edge.
        const float* b = &g.triBox[i * 4];
        if (b[0] > cfg.bmax[0] || b[2] < cfg.bmin[0] || b[1] > cfg.bmax[2] || b[3] < cfg.bmin[2]) continue;
        tris.insert(tris.end(), {g.tris[i * 3], g.tris[i * 3 + 1], g.tris[i * 3 + 2]});
        areas.push_back(g.areas[i]);
    }
    // No geometry is a valid outcome: success with a null outData, for which the callers add no
    // tile.
    if (tris.empty()) return true;

    HeightfieldPtr hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        error = "out of memory for the height field";
        return false;
    }
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), int(g.verts.size() / 3), tris.data(), areas.data(),
                              int(areas.size()), *hf, cfg.walkableClimb)) {
        error = "rasterising failed";
        return false;
    }
    // These filters work on the spans and must run before compaction. The first keeps low steps
    // walkable, the other two take away ledges and places with too little headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    CompactPtr chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) {
        error = "compacting failed";
        return false;
    }
    hf.reset();
    // Pulls the walkable ground back by the agent radius, so the agent's centre may follow the
    // mesh edge without its body touching a wall. It runs before the shapes below are marked, so
    // they are not widened by it; carved shapes come already grown by the radius.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        error = "eroding failed";
        return false;
    }
    auto overlaps = [&](const float* bmin, const float* bmax) {
        return bmin[0] <= cfg.bmax[0] && bmax[0] >= cfg.bmin[0] && bmin[2] <= cfg.bmax[2] && bmax[2] >= cfg.bmin[2];
    };
    // Recast's marking skips cells that are already unwalkable, so a volume can change the area of
    // ground but cannot open a wall or a steep slope.
    for (const auto& v : g.volumes)
        if (overlaps(v.bmin, v.bmax)) rcMarkBoxArea(&ctx, v.bmin, v.bmax, v.area, *chf);
    for (const auto& b : g.boxes)
        if (overlaps(b.bmin, b.bmax)) rcMarkBoxArea(&ctx, b.bmin, b.bmax, RC_NULL_AREA, *chf);
    for (const auto& c : g.cylinders) {
        float mn[3] = {c.pos[0] - c.radius, c.pos[1], c.pos[2] - c.radius};
        float mx[3] = {c.pos[0] + c.radius, c.pos[1] + c.height, c.pos[2] + c.radius};
        if (overlaps(mn, mx)) rcMarkCylinderArea(&ctx, c.pos, c.radius, c.height, RC_NULL_AREA, *chf);
    }
    // The region step reads the distance field, so the order within this condition matters.
    if (!rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
        error = "building regions failed";
        return false;
    }
    ContoursPtr cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        error = "building contours failed";
        return false;
    }
    // Detour refuses a tile without polygons, so a tile with nothing walkable left ends here as an
    // empty success instead of a failure.
    if (cset->nconts == 0) return true;
    PolyMeshPtr pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        error = "building polygons failed";
        return false;
    }
    DetailPtr dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
        error = "building the detail mesh failed";
        return false;
    }
    if (pmesh->npolys == 0) return true;
    // Tile and polygon numbers share 22 bits of a reference, split here as in Build: 15 tiles take
    // 4 bits and leave 18, or 262144 polygons per tile. A link becomes an extra polygon in the
    // tile where it starts, so counting every link gives an upper bound. Vertex indices have 16
    // bits, hence the second limit.
    const int maxPolys = 1 << (22 - IntLog2(unsigned(s.tilesX * s.tilesZ)));
    if (pmesh->npolys + int(g.links.size()) > maxPolys || pmesh->nverts >= 0xffff) {
        error = fmt::format("{} polygons are more than a tile holds ({})", pmesh->npolys, maxPolys);
        return false;
    }
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Takes back the shift of RecastArea and sets the one flag bit that a filter's include
        // mask is tested against. Area 2 was stored as 3; it becomes area 2 again, with flag 4.
        int area = pmesh->areas[i] - 1;
        pmesh->areas[i] = (unsigned char)area;
        pmesh->flags[i] = (unsigned short)(1u << area);
    }

    // Links that start in this tile (not its border).
    std::vector<float> conVerts, conRad;
    std::vector<unsigned char> conDir, conArea;
    std::vector<unsigned short> conFlags;
    std::vector<unsigned int> conId;
    const float tminx = s.orig[0] + tx * s.tileWorld, tmaxx = tminx + s.tileWorld;
    const float tminz = s.orig[2] + tz * s.tileWorld, tmaxz = tminz + s.tileWorld;
    for (const auto& l : g.links) {
        // Half-open on both axes: a start exactly on a shared edge belongs only to the tile whose
        // minimum lies there, so the link is not baked twice.
        if (l.verts[0] < tminx || l.verts[0] >= tmaxx || l.verts[2] < tminz || l.verts[2] >= tmaxz) continue;
        conVerts.insert(conVerts.end(), l.verts, l.verts + 6);
        // How far Detour looks around an end for ground to connect it to; ApplyLinkFlags reports
        // the ends that found none.
        conRad.push_back(st.radius);
        conDir.push_back(l.dir);
        conArea.push_back(l.area);
        conFlags.push_back(l.flags);
        conId.push_back(l.id);
    }

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    p.offMeshConVerts = conVerts.data();
    p.offMeshConRad = conRad.data();
    p.offMeshConDir = conDir.data();
    p.offMeshConAreas = conArea.data();
    p.offMeshConFlags = conFlags.data();
    p.offMeshConUserID = conId.data();
    p.offMeshConCount = int(conId.size());
    // Detour takes these three in world units, unlike the cell counts given to Recast.
    p.walkableHeight = st.height;
    p.walkableRadius = st.radius;
    p.walkableClimb = st.climb;
    p.tileX = tx;
    // Detour calls its second tile axis y, but it runs along world z.
    p.tileY = tz;
    p.tileLayer = 0;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    // On success the buffer comes from Detour's allocator and belongs to the caller until addTile
    // takes it over.
    if (!dtCreateNavMeshData(&p, outData, outSize)) {
        error = "creating the tile data failed";
        return false;
    }
    return true;
}

}  // namespace

// The query goes first because it points to the mesh. Both calls accept null, so a surface that
// was not built needs no test.
Surface::~Surface() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

// ---------------------------------------------------------------- the service

World& World::Get() {
    // The address of this static is the key in the runtime's service table; its value is not used.
    // The first call creates the World, whose constructor hooks it into the frame.
    static const char key = 0;
    auto& slot = Runtime::Get().services[&key];
    if (!slot) slot = std::make_shared<World>();
    return *static_cast<World*>(slot.get());
}

// The built-in names and costs are set first, so the project's table only overwrites the slots it
// fills. When the file cannot be opened the built-ins stay, without a message.
World::World() {
    areaNames_[0] = "Walkable";
    areaNames_[1] = "Not Walkable";
    areaNames_[2] = "Jump";
    areaCosts_.fill(1.0f);
    areaCosts_[2] = 2.0f;
    linkAreaCost_.fill(1.0f);
    std::string path = (std::filesystem::path(Assets::root()) / "navigation" / "areas.json").string();
    if (std::ifstream in(path); in) {
        std::stringstream text;
        text << in.rdbuf();
        ReadAreaTable(text.str(), path);
    }
    frameHook_ = Runtime::Get().AddFrameHook([this] { StepAgents(); });
    // Polling must come before rebuilding: it marks the tiles of whatever moved, and the rebuild
    // then handles them in the same pass.
    endHook_ = Runtime::Get().AddEndOfFrameHook([this] {
        PollLinksAndObstacles();
        RebuildDirty();
    });
}

World::~World() = default;

// The position in the array is the area number. A refused entry does not shift the others, and its
// slot keeps its earlier name and cost, as do slots past the table's end. True means that the text
// had the right shape, even if single entries were skipped.
bool World::ReadAreaTable(std::string_view text, std::string_view source) {
    // With exceptions turned off, a syntax error gives a discarded value, which is not an object
    // and so ends in the error branch below.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("areas") || !j["areas"].is_array()) {
        Debug::LogErrorf("{}: not a navigation area table; the built-in areas are used", source);
        return false;
    }
    const auto& a = j["areas"];
    for (size_t i = 0; i < a.size(); ++i) {
        if (i >= size_t(NavMesh::kMaxAreas)) {
            Debug::LogErrorf("{}: more than {} navigation areas; the rest are skipped", source, NavMesh::kMaxAreas);
            break;
        }
        const auto& e = a[i];
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) {
            Debug::LogErrorf("{}: navigation area {} has no name; skipped", source, i);
            continue;
        }
        areaNames_[i] = e["name"].get<std::string>();
        if (e.contains("cost") && e["cost"].is_number()) {
            double c = e["cost"].get<double>();
            // Detour estimates the remaining cost from the plain distance, so an area cheaper than
            // 1 could make the search miss the best path. A cost of 0.2 therefore becomes 1.
            areaCosts_[i] = std::isfinite(c) ? float(std::clamp(c, 1.0, 1e6)) : 1.0f;
        }
    }
    return true;
}

// Runs ahead of queries, agent steps and rebuilds, so a new surface is ready when it is first
// needed. After that it costs one flag test per surface.
void World::EnsureBuilt() {
    for (size_t i = 0; i < surfaces_.size(); ++i)
        if (surfaces_[i]->pendingBuild) Build(*surfaces_[i]);
}

// Ids are not reused, so an id kept after its surface was removed finds nothing rather than
// another surface.
Surface* World::SurfaceById(int id) {
    for (auto& s : surfaces_)
        if (s->id == id) return s.get();
    return nullptr;
}

Surface* World::SurfaceOf(const NavMeshSurface* owner) {
    for (auto& s : surfaces_)
        if (s->owner.get() == owner) return s.get();
    return nullptr;
}

// Asks each built surface and compares squared distances. When the result is null, ref is 0 and
// nearest is left as it was, so test the pointer before reading it. With null halfExtents each
// surface searches within its own extents, derived from its agent size.
Surface* World::Nearest(const float* p, const float* halfExtents, const dtQueryFilter& filter, PolyRef& ref,
                        float* nearest) {
    Surface* best = nullptr;
    float bestD = Mathf::Infinity;
    ref = 0;
    for (auto& s : surfaces_) {
        if (!s->query) continue;
        PolyRef r = 0;
        float pt[3];
        dtStatus st = s->query->findNearestPoly(p, halfExtents ? halfExtents : s->extents, &filter, &r, pt);
        // Success with polygon 0 means nothing was near.
        if (dtStatusFailed(st) || r == 0) continue;
        float d = dtVdistSqr(p, pt);
        if (d < bestD) {
            bestD = d;
            best = s.get();
            ref = r;
            dtVcopy(nearest, pt);
        }
    }
    return best;
}

// A surface counts as soon as its query exists, even when all its tiles came out empty.
bool World::HaveMesh() {
    for (auto& s : surfaces_)
        if (s->query) return true;
    Scene* scene = Runtime::Get().ActiveScene();
    int handle = scene ? scene->handle() : 0;
    if (warnedScenes_.insert(handle).second)
        Debug::LogWarningf("No navigation mesh in scene '{}': navigation queries and agents find no path",
                           scene ? scene->name() : std::string());
    return false;
}

// A polygon carries the one flag bit of its area, so the include mask decides what may be crossed:
// mask 5 admits areas 0 and 2. NaN in agentCosts stands for no override. The areas from
// kFirstLinkArea up hold the links' own costs, which agent overrides do not reach.
void World::FillFilter(dtQueryFilter& f, uint32_t areaMask, const float* agentCosts) const {
    f.setIncludeFlags((unsigned short)(areaMask & 0xFFFFu));
    f.setExcludeFlags(0);
    for (int a = 0; a < NavMesh::kMaxAreas; ++a)
        f.setAreaCost(a, agentCosts && !std::isnan(agentCosts[a]) ? agentCosts[a] : areaCosts_[size_t(a)]);
    for (int a = kFirstLinkArea; a < kMaxDetourAreas; ++a) f.setAreaCost(a, linkAreaCost_[size_t(a)]);
}

// Null once the link was removed, even while a tile built earlier still carries its connection.
NavMeshLink* World::LinkForId(uint32_t id) const {
    for (const auto& e : links_)
        if (e.id == id) return e.link.get();
    return nullptr;
}

World::LinkEntry* World::EntryOf(const NavMeshLink* l) {
    for (auto& e : links_)
        if (e.link.get() == l) return &e;
    return nullptr;
}

// ---------------------------------------------------------------- gathering

void World::Gather(const Surface& s, Geometry& g) {
    // Needs a live owner, which Build and RebuildTiles check before they call. Besides filling g,
    // this updates the private areas and costs of the links, so it changes the World too.
    NavMeshSurface& o = *s.owner;
    const Settings& st = s.s;
    // The y part of a unit normal is the cosine of the slope. A limit of 45 degrees gives about
    // 0.707, so a 30-degree ramp (0.866) is walkable and a 60-degree one (0.5) is not.
    const float walkableCos = std::cos(st.slope * Mathf::Deg2Rad);
    const int defaultArea = std::clamp(o.defaultArea, 0, NavMesh::kMaxAreas - 1);
    std::vector<Vector3> tri;

    auto addTriangles = [&](const Component& c, const std::vector<Vector3>& pts, bool orient, Vector3 center) {
        int bad = 0;
        for (size_t i = 0; i + 2 < pts.size(); i += 3) {
            Vector3 a = pts[i], b = pts[i + 1], cc = pts[i + 2];
            Vector3 n = Vector3::Cross(b - a, cc - a);
            float len = n.magnitude();
            // The length test is negated so that a NaN length counts as bad as well.
            if (!Finite(a) || !Finite(b) || !Finite(cc) || !(len > 1e-9f)) {
                ++bad;
                continue;
            }
            // A normal that points toward the shape's centre faces inward, as after a mirroring
            // scale. Corners and normal must be flipped together, or the slope test below would
            // take a floor for a ceiling.
            if (orient && Vector3::Dot(n, (a + b + cc) * (1.0f / 3.0f) - center) < 0) {
                std::swap(b, cc);
                n = n * -1.0f;
            }
            // Steep and downward faces get the null area but are still added: without them walls
            // and ceilings would be missing from the height field and would block nothing.
            unsigned char area = n.y / len > walkableCos ? RecastArea(defaultArea) : RC_NULL_AREA;
            g.Add(a, b, cc, area);
        }
        if (bad > 0)
            Debug::LogErrorf("Navigation build: {} non-finite or degenerate triangles of '{}' were skipped", bad,
                             c.gameObject().GetName());
    };

    auto sourceOk = [&](const Component& c) {
        const GameObject& go = c.gameObject();
        if (!c.enabled() || !go.activeInHierarchy()) return false;
        if (!(o.layerMask & (1u << (go.layer() & 31)))) return false;
        // Agents move over the mesh, and obstacles are cut separately from their own list; baking
        // in their shapes would leave marks that do not follow them.
        return !go.GetComponent<NavMeshAgent>() && !go.GetComponent<NavMeshObstacle>();
    };

    if (o.useGeometry == NavMeshCollectGeometry::PhysicsColliders) {
        std::vector<Collider*> colliders = o.collectObjects == NavMeshCollectObjects::Children
                                               ? o.GetComponentsInChildren<Collider>()
                                               : FindObjectsOfType<Collider>();
        for (Collider* c : colliders) {
            // Triggers block nothing, and character controllers and non-kinematic bodies move on
            // their own, so none of them belongs in a mesh that stands still between rebuilds.
            if (!sourceOk(*c) || c->isTrigger() || dynamic_cast<CharacterController*>(c)) continue;
            if (Rigidbody* rb = c->gameObject().GetComponentInParent<Rigidbody>(true); rb && !rb->isKinematic())
                continue;
            ShapeDesc d = c->shape();
            if (d.mesh && !d.mesh->Valid()) {
                Debug::LogErrorf("Navigation build: the mesh of '{}' has bad indices or vertices; skipped",
                                 c->gameObject().GetName());
                continue;
            }
            tri.clear();
            bool orient = false;
            Matrix4x4 m = c->transform().localToWorldMatrix();
            ShapeTriangles(d, m, tri, orient);
            addTriangles(*c, tri, orient, m.MultiplyPoint3x4(d.center));
        }
    } else {
        std::vector<MeshFilter*> filters = o.collectObjects == NavMeshCollectObjects::Children
                                               ? o.GetComponentsInChildren<MeshFilter>()
                                               : FindObjectsOfType<MeshFilter>();
        for (MeshFilter* f : filters) {
            if (!sourceOk(*f) || !f->sharedMesh) continue;
            if (!f->sharedMesh->Valid()) {
                Debug::LogErrorf("Navigation build: the mesh of '{}' has bad indices or vertices; skipped",
                                 f->gameObject().GetName());
                continue;
            }
            tri.clear();
            Matrix4x4 m = f->transform().localToWorldMatrix();
            const auto& v = f->sharedMesh->vertices();
            // Indexing relies on the Valid check above. The triangles keep their winding, so a
            // face wound downward counts as unwalkable.
            for (int i : f->sharedMesh->triangles()) tri.push_back(m.MultiplyPoint3x4(v[size_t(i)]));
            addTriangles(*f, tri, false, Vector3::zero());
        }
    }

    for (NavMeshModifierVolume* v : FindObjectsOfType<NavMeshModifierVolume>()) {
        if (!v->enabled()) continue;
        if (v->area < 0 || v->area >= NavMesh::kMaxAreas) {
            Debug::LogErrorf("Navigation modifier volume '{}' has area {}, which does not exist; skipped",
                             v->gameObject().GetName(), v->area);
            continue;
        }
        // Recast marks boxes along the world axes, so a rotated volume covers its whole bounding
        // box.
        Bounds b = WorldBox(v->transform(), v->center, v->size);
        if (!Finite(b.center) || !Finite(b.extents)) continue;
        Geometry::Box box{};
        ToArray(b.min(), box.bmin);
        ToArray(b.max(), box.bmax);
        // Not Walkable maps to Recast's null area, so a volume with that area cuts a hole.
        box.area = RecastArea(v->area);
        g.volumes.push_back(box);
    }

    for (const auto& e : obstacles_) {
        NavMeshObstacle* ob = e.obstacle.get();
        if (!ob || !ob->carving) continue;
        Bounds b = CarveBounds(*ob, st.radius);
        if (!Finite(b.center) || !Finite(b.extents)) continue;
        if (ob->shape == NavMeshObstacleShape::Box) {
            Geometry::Box box{};
            ToArray(b.min(), box.bmin);
            ToArray(b.max(), box.bmax);
            g.boxes.push_back(box);
        } else {
            Geometry::Cylinder c{};
            // Recast's cylinder starts at its base. An obstacle of radius 0.5 and height 2,
            // centred at height 1 and grown by 0.5, gives base -0.5, radius 1 and height 2.5.
            Vector3 bottom{b.center.x, b.min().y, b.center.z};
            ToArray(bottom, c.pos);
            c.radius = b.extents.x;
            c.height = b.size().y;
            g.cylinders.push_back(c);
        }
    }

    // A link with a cost of its own keeps a private area above the table's while it has one,
    // so tiles built earlier still name the right cost.
    for (auto& e : links_) {
        NavMeshLink* l = e.link.get();
        if (!l) continue;
        // A negative or non-finite modifier means the link has no cost of its own and uses that of
        // its area.
        const bool own = l->costModifier >= 0 && std::isfinite(l->costModifier);
        if (!own) e.privateArea = 0;
        // Takes the first private number that no link holds. When all are taken privateArea stays
        // 0, and the link falls back to its normal area and cost.
        for (int a = kFirstLinkArea; own && e.privateArea == 0 && a < kMaxDetourAreas; ++a)
            if (std::none_of(links_.begin(), links_.end(), [a](const LinkEntry& o) { return o.privateArea == a; }))
                e.privateArea = a;
        if (own && e.privateArea) linkAreaCost_[size_t(e.privateArea)] = std::clamp(l->costModifier, 1.0f, 1e6f);
        e.detourArea = e.privateArea ? e.privateArea : std::clamp(l->area, 0, NavMesh::kMaxAreas - 1);
        Vector3 st = l->transform().TransformPoint(l->startPoint), en = l->transform().TransformPoint(l->endPoint);
        if (!Finite(st) || !Finite(en)) continue;
        // Where the link is now; a move since the last frame also marks its old tile then.
        Geometry::Link gl{};
        ToArray(st, gl.verts);
        ToArray(en, gl.verts + 3);
        gl.dir = l->bidirectional ? DT_OFFMESH_CON_BIDIR : 0;
        gl.area = (unsigned char)e.detourArea;
        int area = std::clamp(l->area, 0, NavMesh::kMaxAreas - 1);
        // The flag comes from the link's own area even when a private area carries the cost, so
        // area masks treat the link like any other polygon of that area.
        gl.flags = (unsigned short)(1u << area);
        gl.id = e.id;
        g.links.push_back(gl);
    }
}

// World bounds of what an obstacle cuts: the sides and the bottom move out by grow, the top stays.
// Gather passes the radius of the surface being built and polling the largest of all surfaces, so
// the marked tiles cover the cut on each surface.
Bounds World::CarveBounds(const NavMeshObstacle& o, float grow) const {
    const Transform& t = o.transform();
    Bounds b;
    if (o.shape == NavMeshObstacleShape::Box) {
        b = WorldBox(t, o.center, o.size);
    } else {
        Vector3 s = t.lossyScale();
        // The capsule is taken as upright and round: the larger of the x and z scales sets the
        // radius, and the height is at least the diameter. Radius 0.5 at scale (2, 1, 1) gives r =
        // 1 and raises a height of 1 to 2.
        float r = o.radius * std::max(std::abs(s.x), std::abs(s.z));
        float h = std::max(o.height * std::abs(s.y), 2 * r);
        b = Bounds(t.TransformPoint(o.center), Vector3{2 * r, h, 2 * r});
    }
    // Grown by the agent radius sideways and reaching down a climb so the floor under it is cut.
    Vector3 mn = b.min() - Vector3{grow, grow, grow}, mx = b.max() + Vector3{grow, 0, grow};
    b.SetMinMax(mn, mx);
    return b;
}

// ---------------------------------------------------------------- building

void World::Build(Surface& s) {
    // Cleared before anything can fail, so a failed build is not repeated every frame;
    // BuildNavMesh or RebuildArea can try again.
    s.pendingBuild = false;
    NavMeshSurface* o = s.owner.get();
    if (!o) return;
    s.s = ClampSettings(*o);
    // Search box for points that bring no extents: radius 0.5 and cells of 0.25 give 1 sideways,
    // with the agent height up and down.
    const float h = std::max(2 * s.s.radius, 4 * s.s.cs);
    s.extents[0] = h;
    s.extents[1] = s.s.height;
    s.extents[2] = h;

    // Agents on the old mesh find their place again in their next step.
    for (NavMeshAgent* a : agents_) ForgetSurface(*a, s.id);
    dtFreeNavMeshQuery(s.query);
    dtFreeNavMesh(s.mesh);
    // Nulled at once because the returns below leave the surface without a mesh, and the other
    // methods recognise that state by these pointers.
    s.query = nullptr;
    s.mesh = nullptr;
    s.tilesX = s.tilesZ = 0;
    s.dirty.clear();
    s.dirtyList.clear();
    // Advances even when this build then fails, so a path stamped with the old epoch no longer
    // matches.
    s.epoch = nextEpoch_++;
    ++s.generation;

    Geometry g;
    Gather(s, g);
    if (g.tris.empty()) {
        Debug::LogWarningf("Navigation surface '{}' found no geometry to build on", o->gameObject().GetName());
        return;
    }
    s.tileWorld = s.s.tileSize * s.s.cs;
    // Anchors the tile grid at the low corner of the geometry. Origin and tile counts then hold
    // until the next full build; RebuildTiles widens only the height range.
    dtVcopy(s.orig, g.bmin);
    s.ymin = g.bmin[1] - s.s.ch;
    s.ymax = g.bmax[1] + s.s.height;
    // Counted in double and tested before any cast to int, which a huge span would overflow; the
    // negated test also refuses NaN. With tiles of 16 units a map of 1000 x 1000 takes 63 x 63 =
    // 3969 tiles.
    const double wx = std::ceil((g.bmax[0] - g.bmin[0]) / s.tileWorld), wz = std::ceil((g.bmax[2] - g.bmin[2]) / s.tileWorld);
    const double tiles = std::max(1.0, wx) * std::max(1.0, wz);
    if (!(tiles <= double(1 << 14))) {
        Debug::LogErrorf(
            "Navigation surface '{}': the map of {:.0f} x {:.0f} m needs {:.0f} x {:.0f} tiles, more than the {} that "
            "32-bit polygon references address; not built (raise tileSize or cellSize)",
            o->gameObject().GetName(), g.bmax[0] - g.bmin[0], g.bmax[2] - g.bmin[2], wx, wz, 1 << 14);
        return;
    }
    // Geometry without extent on one axis, such as a single upright wall, still gets one tile
    // there.
    s.tilesX = std::max(1, int(wx));
    s.tilesZ = std::max(1, int(wz));
    // 3969 tiles need 12 bits, which leaves 10 for polygons, or 1024 per tile; at the limit of
    // 16384 tiles only 256 remain.
    const int tileBits = IntLog2(unsigned(s.tilesX * s.tilesZ));
    dtNavMeshParams params{};
    dtVcopy(params.orig, s.orig);
    params.tileWidth = s.tileWorld;
    params.tileHeight = s.tileWorld;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (22 - tileBits);
    // Held in locals until both are set up, so a surface has either a mesh and a query or neither.
    dtNavMesh* mesh = dtAllocNavMesh();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    if (!mesh || !query || dtStatusFailed(mesh->init(&params)) || dtStatusFailed(query->init(mesh, 4096))) {
        Debug::LogErrorf("Navigation surface '{}': the mesh could not be set up", o->gameObject().GetName());
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        s.tilesX = s.tilesZ = 0;
        return;
    }
    s.mesh = mesh;
    s.query = query;
    s.dirty.assign(size_t(s.tilesX) * size_t(s.tilesZ), 0);
    // false turns off Recast's logging and timers; failures are logged through BuildTile's error
    // text instead.
    rcContext ctx(false);
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    for (int tz = 0; tz < s.tilesZ; ++tz)
        for (int tx = 0; tx < s.tilesX; ++tx) {
            unsigned char* data = nullptr;
            int size = 0;
            std::string error;
            // A failed tile leaves a hole in the mesh, and the remaining tiles are still built.
            if (!BuildTile(s.s, s, g, tx, tz, ctx, tris, areas, &data, &size, error)) {
                Debug::LogErrorf("Navigation surface '{}': tile ({}, {}) not built: {}", o->gameObject().GetName(), tx, tz,
                                 error);
                continue;
            }
            // With DT_TILE_FREE_DATA the mesh owns the buffer and frees it with the tile. When
            // addTile fails the buffer still belongs here and is freed by hand.
            if (data && dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(data);
        }
    // A link's end may lie in a tile built later than its start, so the ends can be checked only
    // when all tiles are in.
    ApplyLinkFlags(s, true);
}

void World::RebuildTiles(Surface& s, const std::vector<int>& tiles) {
    // The whole surface is gathered again even for a single tile, and BuildTile picks what
    // overlaps. Geometry beyond the grid of the last full build gets no tile.
    if (!s.mesh || !s.owner) return;
    Geometry g;
    Gather(s, g);
    if (g.any) {
        // New geometry may reach higher or lower than the full build's.
        s.ymin = std::min(s.ymin, g.bmin[1] - s.s.ch);
        s.ymax = std::max(s.ymax, g.bmax[1] + s.s.height);
    }
    rcContext ctx(false);
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    for (int t : tiles) {
        // Tile numbers are x + z * tilesX: with 5 columns, tile 7 is column 2, row 1.
        const int tx = t % s.tilesX, tz = t / s.tilesX;
        // The old tile must go first, because Detour refuses a second one at an occupied place. If
        // the new build fails or finds nothing, the place stays empty.
        if (dtTileRef ref = s.mesh->getTileRefAt(tx, tz, 0)) s.mesh->removeTile(ref, nullptr, nullptr);
        unsigned char* data = nullptr;
        int size = 0;
        std::string error;
        if (!BuildTile(s.s, s, g, tx, tz, ctx, tris, areas, &data, &size, error)) {
            Debug::LogErrorf("Navigation surface '{}': tile ({}, {}) not rebuilt: {}", s.owner->gameObject().GetName(), tx,
                             tz, error);
            continue;
        }
        if (data && dtStatusFailed(s.mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(data);
    }
    ++s.generation;
    ApplyLinkFlags(s, true);
}

void World::RebuildArea(Surface& s, const Bounds& b) {
    // Without a mesh there is no grid to mark, so this becomes a full build, as after an earlier
    // one that found no geometry.
    if (!s.mesh) {
        Build(s);
        return;
    }
    // Tiles are rebuilt with the settings of the last full build, so they fit its tile grid.
    MarkTiles(s, b);
    std::vector<int> tiles;
    // Also takes the tiles that links and obstacles have marked so far. Clearing their flags keeps
    // the end-of-frame pass from building them again and lets later changes mark them anew.
    tiles.swap(s.dirtyList);
    for (int t : tiles) s.dirty[size_t(t)] = 0;
    if (!tiles.empty()) RebuildTiles(s, tiles);
}

void World::MarkTiles(Surface& s, const Bounds& b) {
    // Without a mesh the mark is dropped; nothing is lost, since a full build reads the current
    // state of everything.
    if (!s.mesh || s.tilesX == 0 || !Finite(b.center) || !Finite(b.extents)) return;
    // A change concerns every tile whose border reaches it. With tiles of 16 units and a pad of
    // 1.25, a point 15.5 past the origin gives 14.25 / 16 = 0.89 and 16.75 / 16 = 1.05, so tiles 0
    // and 1 are marked.
    const float pad = s.s.borderSize * s.s.cs;
    const Vector3 mn = b.min(), mx = b.max();
    // A plain cast would turn -0.3 into 0 and mark tile 0 for bounds that lie outside; floor gives
    // -1. Bounds wholly off the grid end in an empty range after the limits below.
    int x0 = int(std::floor((mn.x - pad - s.orig[0]) / s.tileWorld)), x1 = int(std::floor((mx.x + pad - s.orig[0]) / s.tileWorld));
    int z0 = int(std::floor((mn.z - pad - s.orig[2]) / s.tileWorld)), z1 = int(std::floor((mx.z + pad - s.orig[2]) / s.tileWorld));
    x0 = std::max(x0, 0), z0 = std::max(z0, 0);
    x1 = std::min(x1, s.tilesX - 1), z1 = std::min(z1, s.tilesZ - 1);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            int t = x + z * s.tilesX;
            // The flag keeps the list free of duplicates, so a tile is rebuilt once however many
            // changes touch it.
            if (!s.dirty[size_t(t)]) {
                s.dirty[size_t(t)] = 1;
                s.dirtyList.push_back(t);
            }
        }
}

void World::MarkTiles(const Bounds& b) {
    for (auto& s : surfaces_) MarkTiles(*s, b);
}

void World::RebuildDirty() {
    // Build empties the dirty list, so a surface built by this call is not rebuilt again below.
    EnsureBuilt();
    for (auto& s : surfaces_) {
        if (s->dirtyList.empty()) continue;
        std::vector<int> tiles;
        tiles.swap(s->dirtyList);
        // Makes the build order independent of the order in which the changes were marked.
        std::sort(tiles.begin(), tiles.end());
        for (int t : tiles) s->dirty[size_t(t)] = 0;
        RebuildTiles(*s, tiles);
    }
}

// Walks the connections baked into the mesh and sets each one's flags from its link. Flags of 0
// match no include mask, so a link is closed without rebuilding its tile. With validate it also
// tests whether both ends reached the ground; without it, the earlier answer in placed is used
// again.
void World::ApplyLinkFlags(Surface& s, bool validate) {
    if (!s.mesh) return;
    std::vector<uint32_t> baked;
    // Detour's public getTile is the const overload, so the mesh is read through a const pointer.
    const dtNavMesh* cmesh = s.mesh;
    for (int i = 0; i < cmesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = cmesh->getTile(i);
        if (!tile || !tile->header) continue;
        const dtPolyRef base = cmesh->getPolyRefBase(tile);
        for (int j = 0; j < tile->header->offMeshConCount; ++j) {
            const dtOffMeshConnection& con = tile->offMeshCons[j];
            const dtPoly& poly = tile->polys[con.poly];
            LinkEntry* e = nullptr;
            for (auto& le : links_)
                if (le.id == con.userId) e = &le;
            NavMeshLink* l = e ? e->link.get() : nullptr;
            bool usable = l != nullptr;
            if (usable && validate) {
                baked.push_back(con.userId);
                bool start = false, end = false;
                // Detour joins an off-mesh polygon to the ground with edge 0 at its start and edge
                // 1 at its end; the link can be crossed only when both are there.
                for (unsigned k = poly.firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
                    if (tile->links[k].edge == 0) start = true;
                    if (tile->links[k].edge == 1) end = true;
                }
                if (!(start && end)) {
                    usable = false;
                    if (!e->warned)
                        Debug::LogWarningf("Navigation link '{}': its {} is not near the mesh; the link is skipped",
                                           l->gameObject().GetName(), start ? "end" : "start");
                    // Stays set until the link is well placed again, so repeated rebuilds do not
                    // repeat the warning.
                    e->warned = true;
                } else {
                    e->warned = false;
                }
            }
            if (usable && validate) e->placed = true;
            if (e && !usable) e->placed = false;
            bool on = usable && e->placed && l->activated;
            // Records the state the mesh now holds; RefreshLinkFlags compares it with the
            // component to notice a switch.
            if (e) e->active = l ? l->activated : false;
            int area = l ? std::clamp(l->area, 0, NavMesh::kMaxAreas - 1) : 0;
            s.mesh->setPolyFlags(base | con.poly, on ? (unsigned short)(1u << area) : 0);
        }
    }
    // A link found in no tile had no connection to inspect above, for example because its start
    // lies outside the grid or in a tile without ground.
    if (validate)
        for (auto& e : links_)
            if (e.link && std::find(baked.begin(), baked.end(), e.id) == baked.end()) {
                e.placed = false;
                if (!e.warned)
                    Debug::LogWarningf("Navigation link '{}': its start is not near the mesh; the link is skipped",
                                       e.link->gameObject().GetName());
                e.warned = true;
            }
}

// ---------------------------------------------------------------- registration

void World::AddSurface(NavMeshSurface* o) {
    auto s = std::make_unique<Surface>();
    s->owner = o;
    s->id = nextSurfaceId_++;
    // Only queued: the build reads the component at the next EnsureBuilt, so fields set right
    // after enabling still count.
    s->pendingBuild = true;
    surfaces_.push_back(std::move(s));
    o->world_ = this;
}

void World::RemoveSurface(NavMeshSurface* o) {
    o->world_ = nullptr;
    for (size_t i = 0; i < surfaces_.size(); ++i)
        if (surfaces_[i]->owner.get() == o) {
            // Agents must let go before the erase, which destroys the surface together with its
            // mesh.
            for (NavMeshAgent* a : agents_) ForgetSurface(*a, surfaces_[i]->id);
            surfaces_.erase(surfaces_.begin() + long(i));
            return;
        }
}

void World::AddLink(NavMeshLink* l) {
    LinkEntry e;
    e.link = l;
    e.id = nextLinkId_++;
    e.start = l->transform().TransformPoint(l->startPoint);
    e.end = l->transform().TransformPoint(l->endPoint);
    e.active = l->activated;
    if (l->area < 0 || l->area >= NavMesh::kMaxAreas)
        Debug::LogWarningf("Navigation link '{}' has area {}, which does not exist; area 0 is used", l->gameObject().GetName(),
                           l->area);
    // Returns before the entry is stored and world_ is set, so the link stays unregistered and its
    // OnDisable does nothing.
    if (!Finite(e.start) || !Finite(e.end)) {
        Debug::LogWarningf("Navigation link '{}' has a non-finite end; skipped", l->gameObject().GetName());
        return;
    }
    links_.push_back(e);
    l->world_ = this;
    // The connection is stored in the tile that holds the start, so the end needs no mark.
    Bounds b(e.start, Vector3::zero());
    MarkTiles(b);
}

void World::RemoveLink(NavMeshLink* l) {
    l->world_ = nullptr;
    for (size_t i = 0; i < links_.size(); ++i)
        if (links_[i].link.get() == l) {
            // Copied first because the erase destroys the entry. By the time the tile is rebuilt
            // the link is gone from the list and is left out.
            Bounds b(links_[i].start, Vector3::zero());
            links_.erase(links_.begin() + long(i));
            MarkTiles(b);
            return;
        }
}

void World::AddObstacle(NavMeshObstacle* o) {
    ObstacleEntry e;
    e.obstacle = o;
    obstacles_.push_back(e);
    o->world_ = this;
    // Marks the tiles under a carving obstacle at once; the rebuild itself waits for the end of
    // the frame.
    PollLinksAndObstacles();
}

void World::RemoveObstacle(NavMeshObstacle* o) {
    o->world_ = nullptr;
    for (size_t i = 0; i < obstacles_.size(); ++i)
        if (obstacles_[i].obstacle.get() == o) {
            // Marks the bounds last cut rather than the current place, so the hole is closed where
            // it was made.
            if (obstacles_[i].hasCarved) MarkTiles(obstacles_[i].carved);
            obstacles_.erase(obstacles_.begin() + long(i));
            return;
        }
}

void World::PollLinksAndObstacles() {
    float grow = 0;
    for (auto& s : surfaces_) grow = std::max(grow, s->s.radius);
    for (auto& e : obstacles_) {
        NavMeshObstacle* o = e.obstacle.get();
        if (!o) continue;
        if (!o->carving) {
            // Closes the hole once; with hasCarved cleared, later polls have nothing to mark.
            if (e.hasCarved) MarkTiles(e.carved);
            e.hasCarved = false;
            continue;
        }
        Bounds b = CarveBounds(*o, grow);
        if (e.hasCarved && b == e.carved) continue;
        // The old bounds are marked to fill the old hole and the new ones to cut the next. An
        // obstacle at rest leaves at the comparison above and causes no rebuild.
        if (e.hasCarved) MarkTiles(e.carved);
        MarkTiles(b);
        e.carved = b;
        e.hasCarved = true;
    }
    for (auto& e : links_) {
        NavMeshLink* l = e.link.get();
        if (!l) continue;
        Vector3 st = l->transform().TransformPoint(l->startPoint), en = l->transform().TransformPoint(l->endPoint);
        // Both points are baked into the start's tile, so a move of the end alone marks it too.
        // When the start moves, its old tile drops the connection and the new one takes it up. A
        // non-finite position is ignored and the last good one kept.
        if (Finite(st) && Finite(en) && (st != e.start || en != e.end)) {
            MarkTiles(Bounds(e.start, Vector3::zero()));
            MarkTiles(Bounds(st, Vector3::zero()));
            e.start = st;
            e.end = en;
        }
    }
    RefreshLinkFlags();
}

// Switching a link changes polygon flags only and rebuilds no tile, so it can take effect before
// the agents step as well as at the end of the frame.
void World::RefreshLinkFlags() {
    bool changed = false;
    for (auto& e : links_)
        if (e.link && e.link->activated != e.active) {
            e.active = e.link->activated;
            changed = true;
        }
    if (!changed) return;
    // A switched link changes what corridors may cross: agents check theirs again.
    for (auto& s : surfaces_) {
        ApplyLinkFlags(*s, false);
        ++s->generation;
    }
}

void World::AddAgent(NavMeshAgent* a) { agents_.push_back(a); }

void World::RemoveAgent(NavMeshAgent* a) { std::erase(agents_, a); }

void World::StepAgents() {
    // Pending builds and link switches are applied first, so the agents step on the current state.
    // Dirty tiles are left to the end-of-frame hook.
    EnsureBuilt();
    RefreshLinkFlags();
    const float dt = Runtime::Get().clock.deltaTime;
    for (size_t i = 0; i < agents_.size(); ++i) StepAgent(*agents_[i], dt);
}

}  // namespace engine::navdetail

// ---------------------------------------------------------------- public queries

namespace engine {

using navdetail::PolyRef;
using navdetail::World;

// Both references must come from this surface's mesh. findPath yields a chain of polygons and
// findStraightPath draws it tight into corners. Both write to the shared scratch buffers, so the
// results are copied into out before another query overwrites them.
NavMeshPathStatus NavQueries::Path(navdetail::Surface& s, const dtQueryFilter& filter, PolyRef startRef,
                                   const float* start, PolyRef endRef, const float* end, NavMeshPath& out) {
        auto& sc = World::Get().scratch;
        out.ClearCorners();
        // Polygon references have meaning only within one mesh object; the id and epoch record
        // which one this path belongs to.
        out.surface_ = s.id;
        out.epoch_ = s.epoch;
        int n = 0;
        dtStatus st = s.query->findPath(startRef, endRef, start, end, &filter, sc.polys.data(), &n, navdetail::kMaxPath);
        if (dtStatusFailed(st) || n == 0) return out.status_ = NavMeshPathStatus::PathInvalid;
        // The second test also catches a corridor cut off at kMaxPath polygons, whose last polygon
        // is not the goal's.
        const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || sc.polys[size_t(n - 1)] != endRef;
        float target[3];
        dtVcopy(target, end);
        // The goal lies off the corridor, so the path ends at the nearest point of the last
        // polygon reached.
        if (partial) s.query->closestPointOnPoly(sc.polys[size_t(n - 1)], end, target, nullptr);
        int nc = 0;
        s.query->findStraightPath(start, target, sc.polys.data(), n, sc.corners.data(), sc.flags.data(),
                                  sc.cornerPolys.data(), &nc, navdetail::kMaxCorners, 0);
        out.polys_.assign(sc.polys.begin(), sc.polys.begin() + n);
        for (int i = 0; i < nc; ++i)
            out.corners_.push_back({sc.corners[size_t(i) * 3], sc.corners[size_t(i) * 3 + 1], sc.corners[size_t(i) * 3 + 2]});
        out.end_ = {target[0], target[1], target[2]};
        return out.status_ = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

// Returns the number copied: 5 corners into a span of 3 give 3. A result equal to the span's size
// can mean that more corners remain.
int NavMeshPath::GetCornersNonAlloc(std::span<Vector3> results) const {
    size_t n = std::min(results.size(), corners_.size());
    std::copy_n(corners_.begin(), n, results.begin());
    return int(n);
}

// 0 with fewer than two corners. The corners (0, 0, 0), (3, 0, 4) and (3, 0, 6) give 5 + 2 = 7.
float NavMeshPath::length() const {
    float d = 0;
    for (size_t i = 1; i < corners_.size(); ++i) d += Vector3::Distance(corners_[i - 1], corners_[i]);
    return d;
}

// Resets the status too, so a path object reused for a query that fails does not go on showing its
// old result.
void NavMeshPath::ClearCorners() {
    corners_.clear();
    polys_.clear();
    status_ = NavMeshPathStatus::PathInvalid;
}

// hit is reset first, so a false return leaves it empty. NaN is logged as an error, a negative
// distance simply finds nothing, and an infinite one is cut to 1e4.
bool NavMesh::SamplePosition(Vector3 p, float maxDistance, uint32_t areaMask, NavMeshHit& hit) {
    hit = NavMeshHit{};
    if (!navdetail::Finite(p) || std::isnan(maxDistance)) {
        Debug::LogError("NavMesh.SamplePosition: the point or distance is not finite; refused");
        return false;
    }
    if (maxDistance < 0) return false;
    maxDistance = std::min(maxDistance, 1e4f);
    World& w = World::Get();
    w.EnsureBuilt();
    if (!w.HaveMesh()) return false;
    dtQueryFilter filter;
    w.FillFilter(filter, areaMask, nullptr);
    float pt[3], nearest[3], ext[3] = {maxDistance, maxDistance, maxDistance};
    navdetail::ToArray(p, pt);
    PolyRef ref = 0;
    navdetail::Surface* s = w.Nearest(pt, ext, filter, ref, nearest);
    if (!s) return false;
    float d = std::sqrt(dtVdistSqr(pt, nearest));
    // The search covers a box, which reaches further than the distance asked for. With distance 2,
    // a point 1.9 away in both x and z lies in the box but is 2.69 away and is refused.
    if (d > maxDistance) return false;
    unsigned char area = 0;
    s->mesh->getPolyArea(ref, &area);
    hit.position = navdetail::FromArray(nearest);
    hit.distance = d;
    // Private link areas run up to 63 and have no bit in the mask; shifting a 32-bit value that
    // far would be undefined.
    hit.mask = area < kMaxAreas ? 1u << area : 0;
    hit.hit = true;
    return true;
}

// The start chooses the surface, and the goal must lie near the same one, since a corridor cannot
// pass from one mesh to another. A partial path also returns true; the status of path tells the
// two apart.
bool NavMesh::CalculatePath(Vector3 from, Vector3 to, uint32_t areaMask, NavMeshPath& path) {
    path.ClearCorners();
    if (!navdetail::Finite(from) || !navdetail::Finite(to)) {
        Debug::LogError("NavMesh.CalculatePath: a point is not finite; refused");
        return false;
    }
    World& w = World::Get();
    w.EnsureBuilt();
    if (!w.HaveMesh()) return false;
    dtQueryFilter filter;
    w.FillFilter(filter, areaMask, nullptr);
    float a[3], b[3], na[3], nb[3];
    navdetail::ToArray(from, a);
    navdetail::ToArray(to, b);
    PolyRef ra = 0, rb = 0;
    navdetail::Surface* s = w.Nearest(a, nullptr, filter, ra, na);
    if (!s) return false;
    if (dtStatusFailed(s->query->findNearestPoly(b, s->extents, &filter, &rb, nb)) || rb == 0) return false;
    return NavQueries::Path(*s, filter, ra, na, rb, nb, path) != NavMeshPathStatus::PathInvalid;
}

NavMeshTriangulation NavMesh::CalculateTriangulation() {
    NavMeshTriangulation out;
    World& w = World::Get();
    w.EnsureBuilt();
    // Joins vertices whose coordinates are exactly equal, so neighbouring triangles share indices;
    // near matches stay separate.
    std::map<std::array<float, 3>, int> weld;
    for (const auto& s : w.surfaces()) {
        if (!s->mesh) continue;
        const dtNavMesh* mesh = s->mesh;
        for (int i = 0; i < mesh->getMaxTiles(); ++i) {
            const dtMeshTile* tile = mesh->getTile(i);
            if (!tile || !tile->header) continue;
            for (int p = 0; p < tile->header->polyCount; ++p) {
                const dtPoly& poly = tile->polys[p];
                // Off-mesh connections have two points and no surface to triangulate.
                if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
                const dtPolyDetail& pd = tile->detailMeshes[p];
                for (int t = 0; t < pd.triCount; ++t) {
                    // Four bytes per triangle: three corner numbers and one byte of flags.
                    const unsigned char* tri = &tile->detailTris[(pd.triBase + unsigned(t)) * 4];
                    for (int k = 0; k < 3; ++k) {
                        // Numbers below the polygon's vertex count mean its own vertices, the
                        // others its extra detail vertices. In a polygon with 4 vertices, corner 6
                        // is detail vertex vertBase + 2.
                        const float* v = tri[k] < poly.vertCount
                                             ? &tile->verts[poly.verts[tri[k]] * 3]
                                             : &tile->detailVerts[(pd.vertBase + tri[k] - poly.vertCount) * 3];
                        std::array<float, 3> key{v[0], v[1], v[2]};
                        auto [it, added] = weld.emplace(key, int(out.vertices.size()));
                        if (added) out.vertices.push_back({v[0], v[1], v[2]});
                        out.indices.push_back(it->second);
                    }
                    out.areas.push_back(poly.getArea());
                }
            }
        }
    }
    return out;
}

// Case-sensitive; the lowest number wins when names repeat, and slots without a name are passed
// over. -1 when nothing matches.
int NavMesh::GetAreaFromName(std::string_view name) {
    World& w = World::Get();
    for (int i = 0; i < kMaxAreas; ++i)
        if (!w.areaNames_[size_t(i)].empty() && w.areaNames_[size_t(i)] == name) return i;
    return -1;
}

std::string NavMesh::GetAreaName(int area) {
    return area >= 0 && area < kMaxAreas ? World::Get().areaNames_[size_t(area)] : std::string();
}

bool NavMesh::LoadAreaTable(std::string_view jsonText, std::string_view source) {
    return World::Get().ReadAreaTable(jsonText, source);
}

float NavMesh::GetAreaCost(int area) {
    return area >= 0 && area < kMaxAreas ? World::Get().areaCosts_[size_t(area)] : 1.0f;
}

// Ignores unknown areas and NaN without a message. 0.5 becomes 1 and infinity 1e6. No rebuild is
// needed, because costs enter the filter at query time and are not stored in the tiles.
void NavMesh::SetAreaCost(int area, float cost) {
    if (area < 0 || area >= kMaxAreas || std::isnan(cost)) return;
    World::Get().areaCosts_[size_t(area)] = std::clamp(cost, 1.0f, 1e6f);
}

// ---------------------------------------------------------------- components

void NavMeshSurface::OnEnable() { World::Get().AddSurface(this); }

void NavMeshSurface::OnDisable() {
    if (world_) world_->RemoveSurface(this);
}

// Builds at once rather than at the end of the frame, and also takes care of a first build still
// pending.
void NavMeshSurface::BuildNavMesh() {
    if (!world_) {
        Debug::LogWarningf("Navigation surface '{}' is disabled; not built", gameObject().GetName());
        return;
    }
    if (auto* s = world_->SurfaceOf(this)) world_->Build(*s);
}

void NavMeshSurface::RebuildArea(const Bounds& worldBounds) {
    if (!world_) {
        Debug::LogWarningf("Navigation surface '{}' is disabled; not rebuilt", gameObject().GetName());
        return;
    }
    if (auto* s = world_->SurfaceOf(this)) world_->RebuildArea(*s, worldBounds);
}

// More than a getter: it may run the pending builds first. False after a build that found no
// geometry.
bool NavMeshSurface::built() const {
    if (!world_) return false;
    world_->EnsureBuilt();
    auto* s = world_->SurfaceOf(this);
    return s && s->mesh;
}

// built() has shown that world_, the surface and its mesh exist, so the pointers below need no
// test. Slots without a header hold no tile, so tiles that came out empty are not counted.
int NavMeshSurface::tileCount() const {
    if (!built()) return 0;
    const dtNavMesh* mesh = world_->SurfaceOf(this)->mesh;
    int n = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i)
        if (const dtMeshTile* t = mesh->getTile(i); t && t->header) ++n;
    return n;
}

void NavMeshLink::OnEnable() { World::Get().AddLink(this); }
void NavMeshLink::OnDisable() {
    if (world_) world_->RemoveLink(this);
}
void NavMeshObstacle::OnEnable() { World::Get().AddObstacle(this); }
void NavMeshObstacle::OnDisable() {
    if (world_) world_->RemoveObstacle(this);
}

}  // namespace engine

// ---------------------------------------------------------------- scene data

using QmNavMeshSurface = engine::NavMeshSurface;
// The macro forms a function name from its argument, as the calls in RegisterNavigationTypes show,
// so it needs an alias without "::". The strings are the names reflection knows the fields by, and
// they can stay when a member is renamed.
QM_REFLECT(QmNavMeshSurface) {
    using S = engine::NavMeshSurface;
    engine::reflect::Type<S>("NavMeshSurface")
        .Base<engine::Component>()
        .Field("agentRadius", &S::agentRadius)
        .Field("agentHeight", &S::agentHeight)
        .Field("agentClimb", &S::agentClimb)
        .Field("agentSlope", &S::agentSlope)
        .Field("cellSize", &S::cellSize)
        .Field("cellHeight", &S::cellHeight)
        .Field("tileSize", &S::tileSize)
        .Field("layerMask", &S::layerMask)
        .Field("defaultArea", &S::defaultArea)
        .Field("collectObjects", &S::collectObjects)
        .Field("useGeometry", &S::useGeometry);
}
using QmNavMeshModifierVolume = engine::NavMeshModifierVolume;
QM_REFLECT(QmNavMeshModifierVolume) {
    using V = engine::NavMeshModifierVolume;
    engine::reflect::Type<V>("NavMeshModifierVolume")
        .Base<engine::Component>()
        .Field("center", &V::center)
        .Field("size", &V::size)
        .Field("area", &V::area);
}
using QmNavMeshLink = engine::NavMeshLink;
QM_REFLECT(QmNavMeshLink) {
    using L = engine::NavMeshLink;
    engine::reflect::Type<L>("NavMeshLink")
        .Base<engine::Component>()
        .Field("startPoint", &L::startPoint)
        .Field("endPoint", &L::endPoint)
        .Field("bidirectional", &L::bidirectional)
        .Field("area", &L::area)
        .Field("costModifier", &L::costModifier)
        .Field("activated", &L::activated);
}
using QmNavMeshObstacle = engine::NavMeshObstacle;
// The fields of both shapes are listed: a box uses size, a capsule radius and height.
QM_REFLECT(QmNavMeshObstacle) {
    using O = engine::NavMeshObstacle;
    engine::reflect::Type<O>("NavMeshObstacle")
        .Base<engine::Component>()
        .Field("shape", &O::shape)
        .Field("center", &O::center)
        .Field("size", &O::size)
        .Field("radius", &O::radius)
        .Field("height", &O::height)
        .Field("carving", &O::carving);
}
QM_REFLECT_DECLARE(QmNavMeshAgent);

// A new navigation component needs its own call here besides its QM_REFLECT block.
void engine::RegisterNavigationTypes() {
    QmReflect_QmNavMeshSurface();
    QmReflect_QmNavMeshModifierVolume();
    QmReflect_QmNavMeshLink();
    QmReflect_QmNavMeshObstacle();
    QmReflect_QmNavMeshAgent();
}

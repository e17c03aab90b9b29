/*
 * Holds triangle geometry as parallel per-vertex lists plus one index list per sub-mesh, and
 * builds a few basic shapes. The vertex list sets the size the others follow: a normal, tangent,
 * texture coordinate or colour list is either empty or exactly as long, and indexes must fall
 * inside it. The setters for vertices, channels and triangles check their input before storing it,
 * log and return false on refusal, and call Changed() once data is stored. Vertices therefore go
 * in before the channels and triangles that refer to them, unless SetGeometry replaces the whole
 * set at once. Tangents are derived from normals and the first texture channel, so those must be
 * present first.
 */
#include "engine/mesh.hpp"

#include <cmath>

#include "engine/log.hpp"

namespace engine {

namespace {
// The getters return references, so an out-of-range request needs an empty list that outlives the
// call.
const std::vector<int> kNoTriangles;
const std::vector<Vector2> kNoUVs;

// A NaN or infinite coordinate would spread into the bounds and into the normals of neighbouring
// vertices.
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Normalising a vector of length 0.00001 or less gives the zero vector.
Vector3 SafeNormalize(const Vector3& v) {
    float m = v.magnitude();
    return m > 1e-5f ? v / m : Vector3();
}
}  // namespace

Mesh::Mesh(std::vector<Vector3> vertices, std::vector<int> triangles)
    : vertices_(std::move(vertices)), indexFormat_(IndexFormat::UInt32) {
    subMeshes_.push_back(std::move(triangles));
    RecalculateBounds();
}

// Only the change to 16-bit can be refused. Once it is made, CheckVertexCount holds later vertex
// lists to the same limit.
bool Mesh::SetIndexFormat(IndexFormat f) {
    if (f == IndexFormat::UInt16 && vertices_.size() > kMax16BitVertices) {
        Debug::LogErrorf("Mesh '{}': cannot use 16-bit indexes with {} vertices", name, vertices_.size());
        return false;
    }
    indexFormat_ = f;
    return true;
}

const std::vector<Vector2>& Mesh::uvChannel(int channel) const {
    return channel == 0 ? uv0_ : channel == 1 ? uv1_ : kNoUVs;
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
    return subMesh >= 0 && subMesh < subMeshCount() ? subMeshes_[size_t(subMesh)] : kNoTriangles;
}

size_t Mesh::triangleCount() const {
    size_t n = 0;
    for (const auto& s : subMeshes_) n += s.size() / 3;
    return n;
}

// n is the proposed count, not the stored one, so a list that is too long is refused before it
// replaces anything.
bool Mesh::CheckVertexCount(size_t n, const char* what) const {
    if (indexFormat_ == IndexFormat::UInt16 && n > kMax16BitVertices) {
        Debug::LogErrorf("Mesh '{}': {} refused: {} vertices exceed the 16-bit index limit of {}", name, what, n,
                         kMax16BitVertices);
        return false;
    }
    return true;
}

// An empty list means the channel is absent and passes for any n; otherwise there must be one
// entry per vertex.
template <class T>
bool Mesh::CheckChannel(const std::vector<T>& c, size_t n, const char* what) const {
    if (!c.empty() && c.size() != n) {
        Debug::LogErrorf("Mesh '{}': {} refused: {} entries for {} vertices", name, what, c.size(), n);
        return false;
    }
    return true;
}

// Indexes run from 0 to n - 1: with 4 vertices, 3 passes and 4 is refused. An empty list passes,
// so a sub-mesh may have no triangles.
bool Mesh::CheckTriangles(const std::vector<int>& t, size_t n, const char* what) const {
    if (t.size() % 3 != 0) {
        Debug::LogErrorf("Mesh '{}': {} refused: {} indexes are not whole triangles", name, what, t.size());
        return false;
    }
    for (int i : t)
        if (i < 0 || size_t(i) >= n) {
            Debug::LogErrorf("Mesh '{}': {} refused: index {} outside {} vertices", name, what, i, n);
            return false;
        }
    return true;
}

// Lists are checked against the incoming vertex count, not the stored one, so a mesh can change
// size in one call. The first move comes after the last check, which leaves the mesh untouched on
// refusal. A channel left empty in g removes the stored one.
bool Mesh::SetGeometry(Geometry g) {
    const size_t n = g.vertices.size();
    if (!CheckVertexCount(n, "geometry")) return false;
    for (const Vector3& v : g.vertices)
        if (!Finite(v)) {
            Debug::LogErrorf("Mesh '{}': geometry refused: non-finite vertex", name);
            return false;
        }
    if (!CheckChannel(g.normals, n, "normals") || !CheckChannel(g.tangents, n, "tangents") ||
        !CheckChannel(g.uv0, n, "uv0") || !CheckChannel(g.uv1, n, "uv1") || !CheckChannel(g.colors, n, "colours"))
        return false;
    for (const auto& s : g.subMeshes)
        if (!CheckTriangles(s, n, "geometry")) return false;
    vertices_ = std::move(g.vertices);
    normals_ = std::move(g.normals);
    tangents_ = std::move(g.tangents);
    uv0_ = std::move(g.uv0);
    uv1_ = std::move(g.uv1);
    colors_ = std::move(g.colors);
    subMeshes_ = std::move(g.subMeshes);
    RecalculateBounds();
    Changed();
    return true;
}

// More than a check: when the count changes, it also empties the per-vertex channels. It compares
// with the stored vertices, so callers must run it before they replace them.
bool Mesh::AcceptVertices(const std::vector<Vector3>& v) {
    if (!CheckVertexCount(v.size(), "vertices")) return false;
    for (const Vector3& p : v)
        if (!Finite(p)) {
            Debug::LogErrorf("Mesh '{}': vertices refused: non-finite vertex", name);
            return false;
        }
    // With an equal count the stored indexes and channels still fit. With a different one, the
    // triangles must fit the new count: going from 8 vertices to 4 is refused while a triangle
    // still uses index 7.
    if (v.size() != vertices_.size()) {
        for (const auto& s : subMeshes_)
            if (!CheckTriangles(s, v.size(), "vertices")) return false;
        // Reached only after each sub-mesh has passed, so a refused list costs no channel data.
        // Growing the mesh clears these too, since their lengths would no longer match.
        normals_.clear();
        tangents_.clear();
        uv0_.clear();
        uv1_.clear();
        colors_.clear();
    }
    return true;
}

// With recalculateBounds false, the old bounds stay in place even though the vertices have
// changed.
bool Mesh::SetVertices(std::vector<Vector3> v, bool recalculateBounds) {
    if (!AcceptVertices(v)) return false;
    vertices_ = std::move(v);
    if (recalculateBounds) RecalculateBounds();
    Changed();
    return true;
}

// channel is a reference to one of the mesh's own lists, so the move replaces the member itself.
// Passing an empty list removes the channel.
template <class T>
bool Mesh::SetChannel(std::vector<T>& channel, std::vector<T> values, const char* what) {
    if (!CheckChannel(values, vertices_.size(), what)) return false;
    channel = std::move(values);
    Changed();
    return true;
}

bool Mesh::SetNormals(std::vector<Vector3> n) { return SetChannel(normals_, std::move(n), "normals"); }
bool Mesh::SetTangents(std::vector<Vector4> t) { return SetChannel(tangents_, std::move(t), "tangents"); }
bool Mesh::SetColors(std::vector<Color> c) { return SetChannel(colors_, std::move(c), "colours"); }

bool Mesh::SetUVs(int channel, std::vector<Vector2> uv) {
    if (channel != 0 && channel != 1) {
        Debug::LogErrorf("Mesh '{}': texture channel {} refused (channels 0 and 1 are kept)", name, channel);
        return false;
    }
    return SetChannel(channel == 0 ? uv0_ : uv1_, std::move(uv), "texture coordinates");
}

bool Mesh::SetTriangles(std::vector<int> t, int subMesh, bool recalculateBounds) {
    if (subMesh < 0) {
        Debug::LogErrorf("Mesh '{}': sub-mesh {} refused", name, subMesh);
        return false;
    }
    if (!CheckTriangles(t, vertices_.size(), "triangles")) return false;
    // Skipped numbers become empty sub-meshes: setting sub-mesh 2 on a mesh that has one leaves
    // three, with number 1 empty. The resize follows the index check so that a refused list does
    // not add sub-meshes.
    if (subMesh >= subMeshCount()) subMeshes_.resize(size_t(subMesh) + 1);
    subMeshes_[size_t(subMesh)] = std::move(t);
    // Bounds depend on the vertices alone, so this changes them only if they were out of step with
    // the vertices before.
    if (recalculateBounds) RecalculateBounds();
    Changed();
    return true;
}

bool Mesh::CopyVertices(const std::vector<Vector3>& v, bool recalculateBounds) {
    if (!AcceptVertices(v)) return false;
    // Unlike the move in SetVertices, assign copies into the existing storage and reuses its
    // capacity when that is large enough. The caller keeps its own list for the next update.
    vertices_.assign(v.begin(), v.end());
    if (recalculateBounds) RecalculateBounds();
    Changed();
    return true;
}

template <class T>
bool Mesh::CopyChannel(std::vector<T>& channel, const std::vector<T>& values, const char* what) {
    if (!CheckChannel(values, vertices_.size(), what)) return false;
    channel.assign(values.begin(), values.end());
    Changed();
    return true;
}

bool Mesh::CopyNormals(const std::vector<Vector3>& n) { return CopyChannel(normals_, n, "normals"); }
bool Mesh::CopyTangents(const std::vector<Vector4>& t) { return CopyChannel(tangents_, t, "tangents"); }

bool Mesh::CopyUVs(int channel, const std::vector<Vector2>& uv) {
    if (channel != 0 && channel != 1) {
        Debug::LogErrorf("Mesh '{}': texture channel {} refused (channels 0 and 1 are kept)", name, channel);
        return false;
    }
    return CopyChannel(channel == 0 ? uv0_ : uv1_, uv, "texture coordinates");
}

bool Mesh::CopyTriangles(const std::vector<int>& t, int subMesh, bool recalculateBounds) {
    if (subMesh < 0) {
        Debug::LogErrorf("Mesh '{}': sub-mesh {} refused", name, subMesh);
        return false;
    }
    if (!CheckTriangles(t, vertices_.size(), "triangles")) return false;
    if (subMesh >= subMeshCount()) subMeshes_.resize(size_t(subMesh) + 1);
    subMeshes_[size_t(subMesh)].assign(t.begin(), t.end());
    if (recalculateBounds) RecalculateBounds();
    Changed();
    return true;
}

// Shrinking drops the last index lists, growing adds empty ones, and a negative count is taken as
// 0.
void Mesh::SetSubMeshCount(int count) {
    subMeshes_.resize(size_t(std::max(count, 0)));
    Changed();
}

// The name and the index format are kept, so a 16-bit mesh is still held to its vertex limit when
// refilled.
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    uv0_.clear();
    uv1_.clear();
    colors_.clear();
    subMeshes_.clear();
    bounds_ = Bounds();
    Changed();
}

// Does not call Changed(); the setters that use it do so afterwards.
void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starting from the first vertex rather than from zero keeps the origin out of the box: x
    // values from 5 to 7 give 5 to 7, not 0 to 7.
    Vector3 mn = vertices_[0], mx = vertices_[0];
    for (const Vector3& v : vertices_) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    bounds_.SetMinMax(mn, mx);
}

// Adds each triangle's face vector to its three corners, then normalises the sums. Vertices shared
// between triangles, even across sub-meshes, are therefore smoothed, while split vertices keep a
// hard edge. A vertex that no triangle uses ends with a zero normal.
void Mesh::RecalculateNormals() {
    const size_t n = vertices_.size();
    normals_.assign(n, Vector3());
    for (const auto& s : subMeshes_) {
        // Written as i + 2 < size because size() - 2 would wrap around for an empty list.
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            const int a = s[i], b = s[i + 1], c = s[i + 2];
            const Vector3& pa = vertices_[size_t(a)];
            // The cross product's length is twice the area: larger triangles weigh more.
            Vector3 f = Vector3::Cross(vertices_[size_t(b)] - pa, vertices_[size_t(c)] - pa);
            normals_[size_t(a)] += f;
            normals_[size_t(b)] += f;
            normals_[size_t(c)] += f;
        }
    }
    for (Vector3& v : normals_) v = SafeNormalize(v);
    Changed();
}

// Sums, per vertex, the directions in which u and v grow across the adjoining triangles, then
// makes the u direction perpendicular to the normal. If an input is absent, it returns early and
// leaves the existing tangents as they are.
void Mesh::RecalculateTangents() {
    const size_t n = vertices_.size();
    if (n == 0 || normals_.size() != n || uv0_.size() != n) {
        Debug::LogWarningf("Mesh '{}': tangents need normals and texture coordinates", name);
        return;
    }
    std::vector<Vector3> sdir(n), tdir(n);
    for (const auto& s : subMeshes_) {
        for (size_t k = 0; k + 2 < s.size(); k += 3) {
            const size_t i = size_t(s[k]), j = size_t(s[k + 1]), l = size_t(s[k + 2]);
            const float du1 = uv0_[j].x - uv0_[i].x, dv1 = uv0_[j].y - uv0_[i].y;
            const float du2 = uv0_[l].x - uv0_[i].x, dv2 = uv0_[l].y - uv0_[i].y;
            // The edges satisfy e1 = du1 * S + dv1 * T and e2 = du2 * S + dv2 * T; sd and td are
            // the solution for S and T. For the Quad's first triangle (0, 2, 1), e1 = (1, 1, 0)
            // and e2 = (1, 0, 0), det is -1, sd is (1, 0, 0) and td is (0, 1, 0).
            const float det = du1 * dv2 - dv1 * du2;
            // A triangle with almost no area in texture space has no usable direction, and 1 / det
            // would swamp the sums of its neighbours.
            if (std::fabs(det) <= 1e-6f) continue;
            const float r = 1.0f / det;
            const Vector3 e1 = vertices_[j] - vertices_[i], e2 = vertices_[l] - vertices_[i];
            const Vector3 sd = (e1 * dv2 - e2 * dv1) * r, td = (e2 * du1 - e1 * du2) * r;
            for (size_t v : {i, j, l}) {
                sdir[v] += sd;
                tdir[v] += td;
            }
        }
    }
    // Gives some direction perpendicular to the normal. The y axis is swapped for z when the
    // normal is nearly vertical, because that cross product would almost vanish: (0, 1, 0) gives
    // (1, 0, 0).
    auto fallback = [](const Vector3& nrm) {
        return SafeNormalize(std::fabs(Vector3::Dot(nrm, Vector3{0, 1, 0})) > 0.99f ? Vector3::Cross(nrm, Vector3{0, 0, 1})
                                                                                   : Vector3::Cross(nrm, Vector3{0, 1, 0}));
    };
    tangents_.resize(n);
    for (size_t v = 0; v < n; ++v) {
        const Vector3& nrm = normals_[v];
        Vector3 t = sdir[v];
        // The sum is near zero when the vertex has no usable triangle or when mirrored neighbours
        // cancel out.
        if (t.sqrMagnitude() < 1e-4f) {
            t = fallback(nrm);
            // The fallback is itself zero for a zero normal, so a fixed axis stands in.
            if (t.sqrMagnitude() < 1e-4f) t = Vector3{1, 0, 0};
        }
        // Removes the part of t that lies along the normal. If t was parallel to the normal,
        // nothing remains and the next line picks a perpendicular instead.
        t = SafeNormalize(t - nrm * Vector3::Dot(nrm, t));
        if (t.sqrMagnitude() < 1e-4f) t = fallback(nrm);
        // The sign records whether the texture is mirrored. On the Quad, normal x tangent is (0,
        // -1, 0) while v grows along +y, so the dot product is negative and w is 1. A zero tdir
        // also gives 1.
        const float w = Vector3::Dot(Vector3::Cross(nrm, t), tdir[v]) > 0 ? -1.0f : 1.0f;
        tangents_[v] = Vector4{t.x, t.y, t.z, w};
    }
    Changed();
}

// Tests the stored data against the rules the setters apply, but without logging. An empty mesh is
// valid, and the bounds are not examined.
bool Mesh::Valid() const {
    const size_t n = vertices_.size();
    if (indexFormat_ == IndexFormat::UInt16 && n > kMax16BitVertices) return false;
    if ((!normals_.empty() && normals_.size() != n) || (!tangents_.empty() && tangents_.size() != n) ||
        (!uv0_.empty() && uv0_.size() != n) || (!uv1_.empty() && uv1_.size() != n) ||
        (!colors_.empty() && colors_.size() != n))
        return false;
    for (const Vector3& v : vertices_)
        if (!Finite(v)) return false;
    for (const auto& s : subMeshes_) {
        if (s.size() % 3 != 0) return false;
        for (int i : s)
            if (i < 0 || size_t(i) >= n) return false;
    }
    return true;
}

// ---------------------------------------------------------------- primitives

namespace {

// Each face gets four vertices of its own, 24 in total, because a cube corner needs three
// different normals.
void AddCubeFaces(Mesh::Geometry& g, std::vector<int>& tris) {
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : normals) {
        // Two axes across the face with a x b = n, so (0, 1, 2) winds counter-clockwise.
        const Vector3 a = std::fabs(n.y) > 0.5f ? Vector3{n.y, 0, 0} : Vector3{-n.z, 0, n.x};
        const Vector3 b = Vector3::Cross(n, a);
        // Taken before the face's vertices are added, so the local numbers 0 to 3 become positions
        // in the shared list.
        const int base = int(g.vertices.size());
        const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corner) {
            // n, a and b are unit axes, so halving the sum gives corners at 0.5 from the centre.
            // For n = (1, 0, 0), a is (0, 0, 1) and b is (0, -1, 0), and the first corner is (0.5,
            // 0.5, -0.5).
            g.vertices.push_back((n + a * c[0] + b * c[1]) * 0.5f);
            g.normals.push_back(n);
            g.uv0.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
        }
        for (int k : {0, 1, 2, 0, 2, 3}) tris.push_back(base + k);
    }
}

// A sphere of radius 0.5 whose upper half is raised and lower half lowered by stretch / 2.
void AddRoundBody(Mesh::Geometry& g, std::vector<int>& tris, float stretch) {
    constexpr int kRings = 12, kSegments = 24;
    for (int r = 0; r <= kRings; ++r) {
        const float v = float(r) / kRings, phi = v * Mathf::PI;
        const float y = 0.5f * std::cos(phi), ring = 0.5f * std::sin(phi);
        // The middle ring stays at height 0 and joins the two halves. With stretch 1 the poles lie
        // at y = 1 and y = -1, so the body is 2 tall and 1 wide.
        const float lift = r < kRings / 2 ? stretch * 0.5f : r > kRings / 2 ? -stretch * 0.5f : 0.0f;
        // Runs to kSegments inclusive: the last column repeats the first position with u = 1, so
        // the texture does not run backwards across the seam. A ring thus has 25 vertices, which
        // is why the index step below is kSegments + 1.
        for (int s = 0; s <= kSegments; ++s) {
            const float u = float(s) / kSegments, theta = u * 2.0f * Mathf::PI;
            // Doubling the radius 0.5 gives a unit normal. It is taken before the lift, so
            // stretching does not tilt it.
            const Vector3 n{ring * std::cos(theta) * 2.0f, y * 2.0f, ring * std::sin(theta) * 2.0f};
            g.vertices.push_back({n.x * 0.5f, n.y * 0.5f + lift, n.z * 0.5f});
            g.normals.push_back(n);
            g.uv0.push_back({u, 1.0f - v});
        }
    }
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const int a = r * (kSegments + 1) + s, b = a + kSegments + 1;
            // b lies one ring below a. This order makes the triangles face outwards, as on the
            // cube. At a pole the columns meet in one point, so one triangle of each pair there
            // has practically no area.
            for (int k : {a, a + 1, b, a + 1, b + 1, b}) tris.push_back(k);
        }
}

void AddCylinder(Mesh::Geometry& g, std::vector<int>& tris) {
    constexpr int kSegments = 24;
    const int side = int(g.vertices.size());
    for (int s = 0; s <= kSegments; ++s) {
        const float u = float(s) / kSegments, theta = u * 2.0f * Mathf::PI;
        const Vector3 n{std::cos(theta), 0, std::sin(theta)};
        for (float y : {1.0f, -1.0f}) {
            g.vertices.push_back({n.x * 0.5f, y, n.z * 0.5f});
            g.normals.push_back(n);
            g.uv0.push_back({u, y > 0 ? 1.0f : 0.0f});
        }
    }
    for (int s = 0; s < kSegments; ++s) {
        // Side vertices alternate top and bottom, so column s has its top at side + 2 * s and its
        // bottom one later.
        const int a = side + 2 * s;
        for (int k : {a, a + 2, a + 1, a + 2, a + 3, a + 1}) tris.push_back(k);
    }
    // The caps repeat the rim positions because their normals point along y, not outwards as on
    // the side.
    for (float y : {1.0f, -1.0f}) {
        const int centre = int(g.vertices.size());
        g.vertices.push_back({0, y, 0});
        g.normals.push_back({0, y, 0});
        g.uv0.push_back({0.5f, 0.5f});
        for (int s = 0; s <= kSegments; ++s) {
            const float theta = float(s) / kSegments * 2.0f * Mathf::PI;
            g.vertices.push_back({0.5f * std::cos(theta), y, 0.5f * std::sin(theta)});
            g.normals.push_back({0, y, 0});
            g.uv0.push_back({0.5f + 0.5f * std::cos(theta), 0.5f + 0.5f * std::sin(theta)});
        }
        for (int s = 0; s < kSegments; ++s) {
            const int a = centre + 1 + s;
            // Seen from outside, the rim runs the opposite way round on the two caps, so the order
            // is swapped to keep both facing outwards.
            if (y > 0)
                for (int k : {centre, a + 1, a}) tris.push_back(k);
            else
                for (int k : {centre, a, a + 1}) tris.push_back(k);
        }
    }
}

}  // namespace

// Builds a new mesh on each call, with its triangles in a single sub-mesh. The name must match
// exactly, including case; otherwise the result is null.
std::shared_ptr<Mesh> Mesh::Primitive(std::string_view name) {
    Geometry g;
    std::vector<int> tris;
    if (name == "Cube") {
        AddCubeFaces(g, tris);
    } else if (name == "Quad") {
        g.vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        g.normals.assign(4, Vector3{0, 0, -1});
        g.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // This order makes the triangles face -z, in line with the normals above.
        tris = {0, 2, 1, 0, 3, 2};
    } else if (name == "Sphere") {
        AddRoundBody(g, tris, 0.0f);
    } else if (name == "Capsule") {
        AddRoundBody(g, tris, 1.0f);
    } else if (name == "Cylinder") {
        AddCylinder(g, tris);
    } else {
        return nullptr;
    }
    g.subMeshes.push_back(std::move(tris));
    auto mesh = std::make_shared<Mesh>();
    mesh->name = std::string(name);
    // Also calculates the bounds, so the shapes need no separate call for them.
    mesh->SetGeometry(std::move(g));
    return mesh;
}

}  // namespace engine

/*
 * Builds triangle meshes for four simple solids in code and registers the asset loader that makes
 * them from a JSON name. The helpers append vertices to one Geometry and indices to one triangle
 * list, so each takes the current vertex count as the base of its own indices. The round shapes
 * are stacks of rings with equal vertex counts, joined pairwise into walls. MakePrimitiveMesh
 * picks the helpers for a shape and moves the result into a new Mesh as a single submesh.
 */
#include "engine/primitive_mesh.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/math.hpp"
#include "engine/mesh.hpp"

namespace engine {
namespace {

// JoinRings and AddCap rely on this count too: a ring always holds 17 vertices for 16 segments.
constexpr int kSegments = 16;  // around the y axis
constexpr int kRings = 6;      // per half sphere

void AddCube(Mesh::Geometry& g, std::vector<int>& tris) {
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : normals) {
        // The helper axis must not be parallel to the normal, or the cross product would be zero.
        // The y faces therefore use x, the others y.
        const Vector3 a = std::abs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        const Vector3 b = Vector3::Cross(n, a);
        // Faces share no vertices, since each corner needs a different normal per face: 6 faces of
        // 4 give 24 vertices.
        const int base = int(g.vertices.size());
        for (int i = 0; i < 4; ++i) {
            // The corners go round the face as (-,-), (+,-), (+,+), (-,+), so 0 1 2 and 0 2 3
            // split it with the same winding. For the +x face, corner 0 is (0.5, -0.5, -0.5).
            const float s = (i == 1 || i == 2) ? 1.0f : -1.0f, t = i >= 2 ? 1.0f : -1.0f;
            g.vertices.push_back((n + a * s + b * t) * 0.5f);
            g.normals.push_back(n);
            g.uv0.push_back({s * 0.5f + 0.5f, t * 0.5f + 0.5f});
        }
        for (int k : {0, 1, 2, 0, 2, 3}) tris.push_back(base + k);
    }
}

// A ring of kSegments + 1 vertices (the seam doubled for texture coordinates).
int AddRing(Mesh::Geometry& g, float y, float radius, float normalY, float normalRadial, float v) {
    const int base = int(g.vertices.size());
    // The last step repeats the position of the first with u = 1 instead of 0, so the texture does
    // not run backwards across the final segment.
    for (int s = 0; s <= kSegments; ++s) {
        const float a = float(s) / float(kSegments) * 2.0f * Mathf::PI;
        const float c = std::cos(a), sn = std::sin(a);
        g.vertices.push_back({c * radius, y, sn * radius});
        Vector3 n{c * normalRadial, normalY, sn * normalRadial};
        g.normals.push_back(n.normalized());
        g.uv0.push_back({float(s) / float(kSegments), v});
    }
    return base;
}

// Joins two rings made by AddRing (lower first) with outward-facing triangles.
void JoinRings(std::vector<int>& tris, int lower, int upper) {
    for (int s = 0; s < kSegments; ++s) {
        // Corners a and b lie on the lower ring, d and c above them. With lower 0, upper 17 and s
        // = 3 the triangles are 3 20 21 and 3 21 4. Reversing the order would turn the wall inside
        // out.
        const int a = lower + s, b = lower + s + 1, c = upper + s + 1, d = upper + s;
        for (int k : {a, d, c, a, c, b}) tris.push_back(k);
    }
}

// A disc cap at height y facing up (normalY 1) or down (-1).
void AddCap(Mesh::Geometry& g, std::vector<int>& tris, float y, float radius, float normalY) {
    // The cap has its own rim vertices because its normals point along y, while those of the wall
    // at the same place point sideways.
    const int centre = int(g.vertices.size());
    g.vertices.push_back({0, y, 0});
    g.normals.push_back({0, normalY, 0});
    g.uv0.push_back({0.5f, 0.5f});
    const int rim = int(g.vertices.size());
    for (int s = 0; s <= kSegments; ++s) {
        const float a = float(s) / float(kSegments) * 2.0f * Mathf::PI;
        g.vertices.push_back({std::cos(a) * radius, y, std::sin(a) * radius});
        g.normals.push_back({0, normalY, 0});
        g.uv0.push_back({std::cos(a) * 0.5f + 0.5f, std::sin(a) * 0.5f + 0.5f});
    }
    for (int s = 0; s < kSegments; ++s) {
        // The angle runs from x towards z, so an upward cap has to take the rim backwards to face
        // up, and a downward one forwards.
        if (normalY > 0)
            for (int k : {centre, rim + s + 1, rim + s}) tris.push_back(k);
        else
            for (int k : {centre, rim + s, rim + s + 1}) tris.push_back(k);
    }
}

// Rings of a sphere of radius r about height centreY, from the bottom pole up (or only one
// half: from the equator up with upper, from the bottom pole to the equator without).
void AddSphereRings(Mesh::Geometry& g, std::vector<int>& tris, float r, float centreY, int fromRing, int toRing,
                    int& previous) {
    for (int i = fromRing; i <= toRing; ++i) {
        // With kRings = 6, ring 0 is the bottom pole at -90 degrees, ring 6 the equator and ring
        // 12 the top pole.
        const float phi = -Mathf::PI * 0.5f + Mathf::PI * float(i) / float(2 * kRings);
        const float y = std::sin(phi), rr = std::cos(phi);
        // y and rr are the unit sphere's height and radius, so unscaled they also serve as the
        // normal. At a pole rr is about 0 and the ring's vertices fall together.
        const int ring = AddRing(g, centreY + y * r, rr * r, y, rr, float(i) / float(2 * kRings));
        // A negative previous marks the first ring, which has nothing below it to join.
        if (previous >= 0) JoinRings(tris, previous, ring);
        previous = ring;
    }
}

}  // namespace

// The match is exact and case-sensitive, so "cube" gives nullopt.
std::optional<PrimitiveType> PrimitiveTypeFromName(std::string_view name) {
    if (name == "Cube") return PrimitiveType::Cube;
    if (name == "Sphere") return PrimitiveType::Sphere;
    if (name == "Capsule") return PrimitiveType::Capsule;
    if (name == "Cylinder") return PrimitiveType::Cylinder;
    return std::nullopt;
}

std::shared_ptr<Mesh> MakePrimitiveMesh(PrimitiveType type) {
    Mesh::Geometry g;
    std::vector<int> tris;
    int previous = -1;
    switch (type) {
        case PrimitiveType::Cube: AddCube(g, tris); break;
        case PrimitiveType::Sphere: AddSphereRings(g, tris, 0.5f, 0.0f, 0, 2 * kRings, previous); break;
        case PrimitiveType::Capsule:
            // The two halves are centred at -0.5 and 0.5, and previous carries over between the
            // calls. The upper half's equator ring is thus joined to the lower one's, which makes
            // the straight wall from y = -0.5 to 0.5.
            AddSphereRings(g, tris, 0.5f, -0.5f, 0, kRings, previous);
            AddSphereRings(g, tris, 0.5f, 0.5f, kRings, 2 * kRings, previous);
            break;
        case PrimitiveType::Cylinder: {
            const int lower = AddRing(g, -1.0f, 0.5f, 0.0f, 1.0f, 0.0f);
            const int upper = AddRing(g, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f);
            JoinRings(tris, lower, upper);
            AddCap(g, tris, 1.0f, 0.5f, 1.0f);
            AddCap(g, tris, -1.0f, 0.5f, -1.0f);
            break;
        }
    }
    g.subMeshes = {std::move(tris)};
    auto m = std::make_shared<Mesh>();
    // Indexed by the enum's value, so the order must follow PrimitiveType.
    static const char* const names[] = {"Cube", "Sphere", "Capsule", "Cylinder"};
    m->name = names[int(type)];
    m->SetGeometry(std::move(g));
    return m;
}

void RegisterMeshAssets() {
    Assets::RegisterLoader<Mesh>(
        "mesh", [](const std::string& path, const std::string& text, std::string& error) -> std::shared_ptr<void> {
            // With exceptions turned off, malformed text gives a discarded value, which the next
            // check reports through error. That check also proves the key is there before it is
            // read from the const object.
            const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
            if (j.is_discarded() || !j.is_object() || !j.contains("primitive") || !j["primitive"].is_string()) {
                error = path + ": expected an object with a \"primitive\" name";
                return nullptr;
            }
            const std::optional<PrimitiveType> type = PrimitiveTypeFromName(j["primitive"].get<std::string>());
            if (!type) {
                error = path + ": unknown primitive \"" + j["primitive"].get<std::string>() +
                        "\" (Cube, Sphere, Capsule or Cylinder)";
                return nullptr;
            }
            return MakePrimitiveMesh(*type);
        });
}

}  // namespace engine

#pragma once
// Runtime mesh: positions, normals, tangents (w is the handedness), two texture-coordinate
// channels, vertex colours and sub-meshes with their own triangle lists, built by code
// (destructible surfaces, chunks, procedural geometry) and shared by mesh colliders and
// renderers. Front faces wind counter-clockwise: a triangle (a, b, c) faces (b - a) x (c - a).
//
// Geometry given to the mesh is checked first: non-finite positions, indexes out of range, an
// index count that is not a multiple of 3, channels whose length is neither 0 nor the vertex
// count, and more than 65,535 vertices on a 16-bit mesh are refused with one error and leave
// the mesh as it was. Every accepted change bumps changeCount().

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu_resource.hpp"
#include "engine/math.hpp"

namespace engine {

enum class IndexFormat { UInt16 = 0, UInt32 = 1 };

class Mesh {
public:
    static constexpr size_t kMax16BitVertices = 65535;

    // Every channel at once; any empty channel besides vertices means "none".
    struct Geometry {
        std::vector<Vector3> vertices;
        std::vector<Vector3> normals;
        std::vector<Vector4> tangents;
        std::vector<Vector2> uv0;
        std::vector<Vector2> uv1;
        std::vector<Color> colors;
        std::vector<std::vector<int>> subMeshes;  // triangle lists, three indexes each
    };

    Mesh() = default;
    // A mesh of 32-bit indexes with the given positions and one sub-mesh.
    Mesh(std::vector<Vector3> vertices, std::vector<int> triangles);

    std::string name;
    // Identifies the device copy the renderer keeps of this mesh.
    GpuResourceId gpuId;

    IndexFormat indexFormat() const { return indexFormat_; }
    // False (with an error) when switching to 16-bit while holding more than 65,535 vertices.
    bool SetIndexFormat(IndexFormat f);

    // ---- reading
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector4>& tangents() const { return tangents_; }
    const std::vector<Vector2>& uv() const { return uv0_; }
    // Texture coordinates of channel 0 or 1 (an empty list for any other channel).
    const std::vector<Vector2>& uvChannel(int channel) const;
    const std::vector<Color>& colors() const { return colors_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    // The triangles of one sub-mesh (an empty list for an index out of range).
    const std::vector<int>& GetTriangles(int subMesh) const;
    // Sub-mesh 0's triangles.
    const std::vector<int>& triangles() const { return GetTriangles(0); }
    // Triangles of every sub-mesh.
    size_t triangleCount() const;

    // ---- writing (each returns false and keeps the mesh when refused)
    // Replaces every channel and sub-mesh together; bounds follow.
    bool SetGeometry(Geometry g);
    // New positions. With the same count the other channels stay; with another count they
    // must be set again: normals, tangents, texture coordinates and colours are cleared, and
    // triangles that reach past the new count are refused instead (clear them first).
    bool SetVertices(std::vector<Vector3> v, bool recalculateBounds = true);
    bool SetNormals(std::vector<Vector3> n);
    bool SetTangents(std::vector<Vector4> t);
    bool SetUVs(int channel, std::vector<Vector2> uv);
    bool SetColors(std::vector<Color> c);
    bool SetTriangles(std::vector<int> t, int subMesh = 0, bool recalculateBounds = true);
    // The same as the setters above, copied into the mesh's own storage, so a caller that
    // refills a mesh from lists it keeps allocates nothing once the mesh has the room.
    bool CopyVertices(const std::vector<Vector3>& v, bool recalculateBounds = true);
    bool CopyNormals(const std::vector<Vector3>& n);
    bool CopyTangents(const std::vector<Vector4>& t);
    bool CopyUVs(int channel, const std::vector<Vector2>& uv);
    bool CopyTriangles(const std::vector<int>& t, int subMesh = 0, bool recalculateBounds = true);
    // Grows or shrinks the list of sub-meshes (new ones are empty).
    void SetSubMeshCount(int count);
    // Forgets every channel and sub-mesh; the index format and name stay.
    void Clear();

    // Area-weighted normals of the counter-clockwise triangles of every sub-mesh.
    void RecalculateNormals();
    // Tangents from texture channel 0 and the normals (per-triangle gradients, Gram-Schmidt);
    // w = -1 when (n x t) points along the bitangent gradient, else +1. Needs normals and uv0.
    void RecalculateTangents();
    void RecalculateBounds();
    // Blend shapes are not kept; present so callers can clear them.
    void ClearBlendShapes() {}

    // Local-space box around the vertices.
    const Bounds& bounds() const { return bounds_; }

    // Grows with every accepted change, so colliders and renderers see when to rebuild.
    uint64_t changeCount() const { return changeCount_; }

    // Every channel's length 0 or the vertex count, every index in range, index counts a
    // multiple of 3, every vertex finite and the 16-bit limit kept.
    bool Valid() const;

    // A primitive about the origin with normals and texture coordinates, by name: "Cube"
    // (1 m sides, each face's coordinates 0..1), "Quad" (1 m square facing -z), "Cylinder"
    // (2 m high, 0.5 m radius, along y), "Sphere" (0.5 m radius) and "Capsule" (2 m high,
    // 0.5 m radius, along y). nullptr for any other name. A new mesh on every call.
    static std::shared_ptr<Mesh> Primitive(std::string_view name);

private:
    bool CheckVertexCount(size_t n, const char* what) const;
    // Checks new vertices before either setter takes them; a changed count clears the other
    // channels (their sizes no longer match).
    bool AcceptVertices(const std::vector<Vector3>& v);
    template <class T>
    bool CheckChannel(const std::vector<T>& c, size_t n, const char* what) const;
    bool CheckTriangles(const std::vector<int>& t, size_t n, const char* what) const;
    template <class T>
    bool SetChannel(std::vector<T>& channel, std::vector<T> values, const char* what);
    template <class T>
    bool CopyChannel(std::vector<T>& channel, const std::vector<T>& values, const char* what);
    void Changed() { ++changeCount_; }

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector4> tangents_;
    std::vector<Vector2> uv0_;
    std::vector<Vector2> uv1_;
    std::vector<Color> colors_;
    std::vector<std::vector<int>> subMeshes_;
    IndexFormat indexFormat_ = IndexFormat::UInt16;
    Bounds bounds_;
    uint64_t changeCount_ = 0;
};

}  // namespace engine

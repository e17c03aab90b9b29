#pragma once
// Runtime mesh: vertex positions and triangle indices, built by code (destructible surfaces,
// procedural geometry) and shared by mesh colliders.

#include <cstdint>
#include <vector>

#include "engine/math.hpp"

namespace engine {

class Mesh {
public:
    Mesh() = default;
    Mesh(std::vector<Vector3> vertices, std::vector<int> triangles)
        : vertices_(std::move(vertices)), triangles_(std::move(triangles)) {
        RecalculateBounds();
    }

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    size_t triangleCount() const { return triangles_.size() / 3; }

    void SetVertices(std::vector<Vector3> v) {
        vertices_ = std::move(v);
        RecalculateBounds();
    }
    // Three indices per triangle into vertices().
    void SetTriangles(std::vector<int> t) { triangles_ = std::move(t); }
    void Clear() {
        vertices_.clear();
        triangles_.clear();
        bounds_ = Bounds();
    }

    // Local-space box around the vertices.
    const Bounds& bounds() const { return bounds_; }
    void RecalculateBounds();

    // Every index in range and every vertex finite; the count of indices a multiple of 3.
    bool Valid() const;

private:
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
    Bounds bounds_;
};

}  // namespace engine

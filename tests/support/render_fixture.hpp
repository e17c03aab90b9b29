#pragma once
// Meshes the offscreen drawing tests build their scenes from.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/mesh.hpp"

namespace testing_support {

// A unit cube about the origin with a normal per face.
inline std::shared_ptr<engine::Mesh> CubeMesh() {
    using engine::Vector3;
    engine::Mesh::Geometry g;
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<int> tris;
    for (const Vector3& n : normals) {
        const Vector3 a = std::abs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        const Vector3 b = Vector3::Cross(n, a);
        const int base = int(g.vertices.size());
        for (int i = 0; i < 4; ++i) {
            const float s = (i == 1 || i == 2) ? 1.0f : -1.0f, t = i >= 2 ? 1.0f : -1.0f;
            g.vertices.push_back((n + a * s + b * t) * 0.5f);
            g.normals.push_back(n);
        }
        for (int k : {0, 1, 2, 0, 2, 3}) tris.push_back(base + k);
    }
    g.subMeshes = {tris};
    auto m = std::make_shared<engine::Mesh>();
    EXPECT_TRUE(m->SetGeometry(std::move(g)));
    return m;
}

}  // namespace testing_support

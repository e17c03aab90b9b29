#include "engine/mesh.hpp"

#include <cmath>

namespace engine {

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    Vector3 mn = vertices_[0], mx = vertices_[0];
    for (const Vector3& v : vertices_) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    bounds_.SetMinMax(mn, mx);
}

bool Mesh::Valid() const {
    if (triangles_.size() % 3 != 0) return false;
    for (const Vector3& v : vertices_)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    for (int i : triangles_)
        if (i < 0 || size_t(i) >= vertices_.size()) return false;
    return true;
}

}  // namespace engine

#pragma once
// What the drawing benchmarks build their scenes from: the main thread's CPU clock, a cube
// mesh and interface widgets.

#include <ctime>
#include <memory>
#include <vector>

#include "engine/mesh.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"

namespace benchsupport {

// CPU seconds of the calling thread (llvmpipe rasterises on threads of its own).
inline double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline std::shared_ptr<engine::Mesh> Cube() {
    using engine::Vector3;
    std::vector<Vector3> v;
    std::vector<int> t;
    for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    for (int f : {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3})
        t.push_back(f);
    auto m = std::make_shared<engine::Mesh>(v, t);
    m->RecalculateNormals();
    return m;
}

// A widget of the size at the offset from its parent's centre.
inline engine::GameObject* Widget(engine::Transform& parent, engine::Vector2 size, engine::Vector2 at) {
    auto* go = engine::GameObject::Create("W");
    go->transform().SetParent(&parent, false);
    auto& rt = engine::EnsureRectTransform(*go);
    rt.sizeDelta = size;
    rt.anchoredPosition = at;
    rt.Apply();
    return go;
}

}  // namespace benchsupport

#pragma once
// What the drawing benchmarks build their scenes from: the main thread's CPU clock, a cube
// mesh and interface widgets.

#include <ctime>
#include <memory>
#include <vector>

#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/light.hpp"
#include "engine/log.hpp"
#include "engine/mesh.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "engine/runtime.hpp"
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

// A fresh runtime and a hidden 640 x 360 window without multisampling; nothing without a GL
// context.
inline std::unique_ptr<engine::RenderDevice> OpenOffscreenDevice() {
    engine::Debug::SetWriteToStderr(false);
    engine::Runtime::Reset();
    engine::QualitySettings::ResetForTests();
    engine::Screen::SetResolution(640, 360, false);
    engine::RenderDeviceOptions o;
    o.width = 640, o.height = 360, o.visible = false;
    auto device = engine::RenderDevice::Create(o);
    if (device) engine::RenderPipeline::SetMsaaSampleCount(1);
    return device;
}

// n cubes in rows of 100 (ten rows deep, then a layer 3 units further) under a sun, seen by
// one camera, with four materials in turn; one frame is run.
inline std::vector<engine::MeshRenderer*> BuildBoxScene(int n) {
    auto mesh = Cube();
    std::vector<std::shared_ptr<engine::Material>> mats;
    for (const char* s : {"Lit", "Unlit", "Lit", "Dissolve"}) mats.push_back(std::make_shared<engine::Material>(s));
    std::vector<engine::MeshRenderer*> renderers;
    for (int i = 0; i < n; ++i) {
        auto* go = engine::GameObject::Create("Box");
        const int row = (i / 100) % 10, layer = i / 1000;
        go->transform().SetPosition({float(i % 100) - 50.0f, float(row), float(layer) * 3.0f + 20.0f});
        go->AddComponent<engine::MeshFilter>()->sharedMesh = mesh;
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(mats[size_t(i) % mats.size()]);
        renderers.push_back(r);
    }
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform().SetRotation(engine::Quaternion::Euler(50, 30, 0));
    sun->AddComponent<engine::Light>()->type = engine::LightType::Directional;
    auto* cam = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    cam->transform().SetPosition({0, 5, -30});
    engine::Runtime::Get().RunFrames(1, 1.0 / 60.0);
    return renderers;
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

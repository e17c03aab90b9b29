#pragma once
// Meshes the offscreen drawing tests build their scenes from, and the offscreen canvas the
// interface drawing tests draw on.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/camera.hpp"
#include "engine/light.hpp"
#include "engine/mesh.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "engine/ui.hpp"

// A drawing test without an OpenGL context skips with the reason, and fails instead under
// QM_REQUIRE_GL=1 (CI), so what they guard can never pass by not running.
#define QM_SKIP_WITHOUT_GL(why)                                                               \
    do {                                                                                      \
        const char* qmRequireGl = std::getenv("QM_REQUIRE_GL");                               \
        if (qmRequireGl && std::string(qmRequireGl) == "1")                                  \
            FAIL() << "QM_REQUIRE_GL=1 but no OpenGL 3.3 context can be made here: " << (why); \
        GTEST_SKIP() << "No OpenGL 3.3 context can be made here: " << (why);                 \
    } while (0)

namespace testing_support {

// A unit cube about the origin with a normal per face (the engine's primitive).
inline std::shared_ptr<engine::Mesh> CubeMesh() { return engine::Mesh::Primitive("Cube"); }

// An invisible device of width x height with the settings image checks compare under (no
// render scale, multisampling, HDR or post-processing), a camera clearing to `clear` and an
// empty canvas. Returns why no device could be made ("" when one was); the caller skips then.
inline std::string OpenOffscreenCanvas(int width, int height, const engine::Color& clear,
                                       std::unique_ptr<engine::RenderDevice>& device, engine::Camera*& cam,
                                       engine::Canvas*& canvas) {
    engine::QualitySettings::ResetForTests();
    engine::RenderSettings::ResetForTests();
    engine::Screen::SetResolution(width, height, false);
    engine::RenderDeviceOptions o;
    o.width = width, o.height = height;
    o.visible = false;
    std::string why;
    device = engine::RenderDevice::Create(o, &why);
    if (!device) return why.empty() ? std::string("no device") : why;
    engine::RenderPipeline::SetRenderScale(1.0f);
    engine::RenderPipeline::SetMsaaSampleCount(1);
    engine::RenderPipeline::SetSupportsHDR(false);
    engine::RenderPipeline::SetPostProcessing(false);
    cam = engine::GameObject::Create("Main")->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = clear;
    canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    return {};
}

}  // namespace testing_support

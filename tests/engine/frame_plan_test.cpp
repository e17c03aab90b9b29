// Which cameras draw and in which order, and the sorted draws of a camera (no device).

#include <gtest/gtest.h>

#include "engine/camera.hpp"
#include "engine/mesh.hpp"
#include "engine/render/frame_plan.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace engine;
using render::FramePlanner;
using render::ProgramKind;

// Every test starts with one camera, made in SetUp and therefore older than any camera the test
// adds. The planner is used directly and needs no render device.
class FramePlanTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        mesh = std::make_shared<Mesh>(std::vector<Vector3>{{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}},
                                      std::vector<int>{0, 1, 2});
        GameObject* go = GameObject::Create("Camera");
        cam = go->AddComponent<Camera>();
    }
    // All objects share the one small triangle, so their draws differ only in name, position,
    // material and what a test changes on the returned renderer.
    MeshRenderer* Add(const std::string& name, Vector3 pos, std::shared_ptr<Material> m) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(pos);
        go->AddComponent<MeshFilter>()->sharedMesh = mesh;
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(std::move(m));
        return r;
    }
    std::vector<std::string> Names(const std::vector<render::DrawRecord>& d) {
        std::vector<std::string> out;
        for (const auto& r : d) out.push_back(r.renderer->GetName());
        return out;
    }
    std::shared_ptr<Mesh> mesh;
    Camera* cam = nullptr;
    FramePlanner plan;
};

// b leads with depth -1, and cam comes before c because it was created earlier. The disabled
// camera has the lowest depth, -5, but is listed only after its Render call asks for it, and then
// it takes first place by depth.
TEST_F(FramePlanTest, CamerasByDepthThenCreationWithDisabledOnesOnlyWhenAskedFor) {
    auto* b = GameObject::Create("B")->AddComponent<Camera>();
    auto* c = GameObject::Create("C")->AddComponent<Camera>();
    auto* off = GameObject::Create("Off")->AddComponent<Camera>();
    b->depth = -1;
    c->depth = 0;
    off->depth = -5;
    off->SetEnabled(false);
    plan.BeginFrame();
    EXPECT_EQ(plan.Cameras(), (std::vector<Camera*>{b, cam, c}));
    off->Render();
    EXPECT_EQ(plan.Cameras(), (std::vector<Camera*>{off, b, cam, c}));
    EXPECT_EQ(plan.Cameras(), (std::vector<Camera*>{b, cam, c}));  // the request is taken once
}

TEST_F(FramePlanTest, OpaqueGroupedByProgramAndMaterialThenTransparentBackToFront) {
    auto lit = std::make_shared<Material>("Lit");
    auto unlit = std::make_shared<Material>("Unlit");
    auto glass = std::make_shared<Material>("Transparent");
    glass->renderQueue = 3000;
    Add("GlassNear", {0, 0, 3}, glass);
    Add("UnlitA", {0, 0, 4}, unlit);
    Add("LitA", {0, 0, 5}, lit);
    Add("GlassFar", {0, 0, 9}, glass);
    Add("LitB", {0, 0, 6}, lit);
    Add("Behind", {0, 0, -5}, lit);  // outside the frustum
    auto* hidden = Add("Hidden", {0, 0, 5}, lit);
    hidden->forceRenderingOff = true;
    auto* masked = Add("Masked", {0, 0, 5}, lit);
    masked->gameObject().SetLayer(3);
    // Clears bit 3 alone, so the object on layer 3 is dropped and the objects on other layers
    // still pass the mask.
    cam->cullingMask = ~(1u << 3);
    plan.BeginFrame();
    const auto& d = plan.Build(*cam);
    // Grouping outranks distance for opaque draws: UnlitA at z 4 is nearer than LitA at 5 and LitB
    // at 6, yet follows both. Among the transparent ones distance decides, so the glass at 9 is
    // drawn before the glass at 3.
    EXPECT_EQ(Names(d), (std::vector<std::string>{"LitA", "LitB", "UnlitA", "GlassFar", "GlassNear"}));
    EXPECT_EQ(d[0].program, ProgramKind::Lit);
    EXPECT_EQ(d[2].program, ProgramKind::Unlit);
    EXPECT_TRUE(d[3].transparent);
}

TEST_F(FramePlanTest, ShaderNamesPickPrograms) {
    EXPECT_EQ(render::ProgramForShader("Quelmark/Dissolve"), ProgramKind::Dissolve);
    EXPECT_EQ(render::ProgramForShader("DamageOutline"), ProgramKind::DamageOutline);
    EXPECT_EQ(render::ProgramForShader("Unlit"), ProgramKind::Unlit);
    EXPECT_EQ(render::ProgramForShader("Weird/Shader"), ProgramKind::Lit);
    EXPECT_EQ(render::ProgramForShader("Weird/Shader"), ProgramKind::Lit);
    // The unknown name was looked up twice above and fell back to the lit program both times, but
    // it is reported once.
    EXPECT_EQ(log.CountMessage("Unknown shader 'Weird/Shader'; drawing it with the lit program"), 1);
}

TEST_F(FramePlanTest, FrustumKeepsBoxesInsideAndDropsThoseBehind) {
    // The planes are taken from projection times view, so the boxes tested below are in world
    // space. The camera stands at the origin and looks along +z.
    const auto f = render::Frustum::FromViewProjection(cam->projectionMatrix() * cam->worldToCameraMatrix());
    EXPECT_TRUE(f.Intersects(Bounds({0, 0, 10}, {1, 1, 1})));
    EXPECT_TRUE(f.Intersects(Bounds({0, 0, 0}, {1, 1, 1})));  // around the near plane
    EXPECT_FALSE(f.Intersects(Bounds({0, 0, -10}, {1, 1, 1})));
    EXPECT_FALSE(f.Intersects(Bounds({0, 0, 2000}, {1, 1, 1})));  // past the far plane
    // At 50 to the side and 10 ahead the box lies about 79 degrees off the view axis, outside the
    // side planes although its depth is fine.
    EXPECT_FALSE(f.Intersects(Bounds({50, 0, 10}, {1, 1, 1})));
}

}  // namespace

// The authoring helpers: the drone's bounce path, the editor camera's focus and undo, the curve
// and sphere previews through the gizmo sinks, the shader and sound switches, the turner.

#include "presentation/devtools/authoring_components.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/helpers.hpp"
#include "engine/gameobject.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"
#include "platform/audio.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark::presentation;
using engine::Vector3;

// Builds the small scenes the helpers work on: boxes with colliders for the casts to hit and
// drones whose path each test asks for itself.
class AuthoringComponentsTest : public testing_support::EngineTest {
protected:
    // A static box of the size at the position.
    engine::GameObject* Box(const char* name, Vector3 position, Vector3 size) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetPosition(position);
        go->AddComponent<engine::BoxCollider>()->SetSize(size);
        return go;
    }
    TestDroneBounce* Drone(Vector3 position) {
        auto* go = engine::GameObject::Create("Drone");
        go->transform().SetPosition(position);
        return go->AddComponent<TestDroneBounce>();
    }
};

TEST_F(AuthoringComponentsTest, TheDronePathEndsAboveTheFloorItLandsOn) {
    // A box of height 1 centred at -0.5 has its top face at y = 0, the height that the path is
    // measured from below.
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    TestDroneBounce* drone = Drone({0, 0.2f, 0});
    Frames(1);
    drone->TestDroneBounceFunction();
    ASSERT_GE(drone->path.size(), 3u);
    // The path doesn't begin at the drone but 0.15 ahead of it and 0.3 above: from (0, 0.2, 0) to
    // (0, 0.5, 0.15).
    EXPECT_NEAR(drone->path.front().z, 0.15f, 1e-4f);
    EXPECT_NEAR(drone->path.front().y, 0.5f, 1e-4f);
    // The floor's normal is straight up: the path ends wallJumpOffset above the touch point.
    EXPECT_NEAR(drone->path.back().y, 0.5f, 1e-3f);
    // A flat floor doesn't turn the drone round, so each point lies further along z than the one
    // before.
    for (size_t i = 1; i < drone->path.size(); ++i) EXPECT_GT(drone->path[i].z, drone->path[i - 1].z);
    Frames(1);
    // The path is turned into lines by the frame, not by the bounce call, and n points give n - 1
    // lines.
    ASSERT_EQ(drone->lines.size(), drone->path.size() - 1);
    EXPECT_EQ(drone->lines.front().color, engine::Color::red());

    // A ledge between the drone and its start gives no path.
    Box("Ledge", {5, 0.35f, 0.075f}, {1, 0.1f, 0.05f});
    TestDroneBounce* blocked = Drone({5, 0.2f, 0});
    Frames(1);
    blocked->TestDroneBounceFunction();
    EXPECT_TRUE(blocked->path.empty());
}

TEST_F(AuthoringComponentsTest, AWallReflectsTheDroneBack) {
    Box("Wall", {0, 0, 0.6f}, {4, 10, 0.2f});
    TestDroneBounce* drone = Drone({0, 0, 0});
    Frames(1);
    drone->TestDroneBounceFunction();
    ASSERT_GE(drone->path.size(), 4u);
    float furthest = -1;
    for (const Vector3& p : drone->path) furthest = std::max(furthest, p.z);
    // The wall's near face is at 0.6 - 0.1 = 0.5. The path follows the centre of a sphere of
    // radius 0.1, so it has to turn at 0.4.
    EXPECT_LT(furthest, 0.5f - 0.1f + 1e-3f) << "the sphere never passes the wall's face";
    EXPECT_LT(drone->path.back().z, furthest) << "after the wall it comes back";
    EXPECT_EQ(drone->path.size(), 21u) << "no floor: the start and all 20 steps";
}

TEST_F(AuthoringComponentsTest, FocusGoesBackByTheLargerFlatSizeAndUndoReturns) {
    struct Case {
        Vector3 size;
        float distance;
    };
    // The distance is the larger of width and depth, but at least 5: the unit cube gives 5, the
    // second box 8 with its height of 30 ignored, and the third 12 from its depth.
    for (const Case c : {Case{{1, 1, 1}, 5}, Case{{8, 30, 2}, 8}, Case{{2, 1, 12}, 12}}) {
        auto* target = Box("Target", {0, 0, 20}, c.size);
        auto* go = engine::GameObject::Create("Camera");
        go->transform().SetPosition({3, 1, 0});
        auto* camera = go->AddComponent<SceneLikeCamera>();
        Frames(1);
        // The direction is taken before the focus moves the camera, since the camera backs away
        // from the target along its old view.
        const Vector3 forward = go->transform().forward();
        camera->FocusOn(*target);
        const Vector3 expected = Vector3{0, 0, 20} - forward * c.distance;
        EXPECT_NEAR(Vector3::Distance(go->transform().position(), expected), 0, 1e-3f) << c.distance;
        EXPECT_NEAR(Vector3::Dot(go->transform().forward(), (Vector3{0, 0, 20} - expected).normalized()), 1, 1e-4f);
        camera->Undo();
        EXPECT_NEAR(Vector3::Distance(go->transform().position(), {3, 1, 0}), 0, 1e-5f);
        // Target and camera are removed so that the next case, which uses the same position,
        // doesn't start with these still in place.
        engine::Destroy(target);
        engine::Destroy(go);
        Frames(1);
    }
}

TEST_F(AuthoringComponentsTest, PreviewsGoToTheGizmoSinks) {
    int lines = 0, spheres = 0;
    // The sinks count into local variables by reference, so their registrations must not outlast
    // this test.
    engine::ServiceToken lineSink =
        engine::RegisterService<quelmark::GizmosUtils::LineSinkService>([&](Vector3, Vector3) { ++lines; });
    engine::ServiceToken sphereSink =
        engine::RegisterService<quelmark::GizmosUtils::SphereSinkService>([&](Vector3, float) { ++spheres; });
    auto* go = engine::GameObject::Create("Curve");
    auto* curve = go->AddComponent<BezierCurveTest>();
    for (float x : {0.0f, 1.0f, 2.0f}) {
        auto* p = engine::GameObject::Create("Point");
        p->transform().SetPosition({x, 0, 0});
        curve->positionTransforms.emplace_back(&p->transform());
    }
    curve->DrawPreview();
    // A cubic curve needs four points, so with fewer the preview stays empty.
    EXPECT_TRUE(curve->spheres.empty()) << "three points draw nothing";
    auto* last = engine::GameObject::Create("Point");
    last->transform().SetPosition({3, 0, 0});
    curve->positionTransforms.emplace_back(&last->transform());
    curve->DrawPreview();
    // 21 spheres split the curve into 20 equal steps of its parameter. Index 10 is the middle, and
    // with evenly spaced control points its x is 3 * 0.5 = 1.5.
    ASSERT_EQ(curve->spheres.size(), 21u);
    EXPECT_FLOAT_EQ(curve->spheres.front().radius, 0.25f);
    EXPECT_NEAR(curve->spheres.back().centre.x, 3, 1e-5f);
    EXPECT_NEAR(curve->spheres[10].centre.x, 1.5f, 1e-5f);
    // The handles join the first point to the second and the third to the fourth, so the second
    // one starts at x = 2.
    ASSERT_EQ(curve->handles.size(), 2u);
    EXPECT_EQ(curve->handles[1].from, (Vector3{2, 0, 0}));
    EXPECT_EQ(spheres, 21);
    EXPECT_EQ(lines, 2);

    auto* gizmo = go->AddComponent<PositionGizmo>();
    gizmo->sphereRadius = 2;
    EXPECT_FLOAT_EQ(gizmo->Preview().radius, 2);
    EXPECT_EQ(gizmo->Preview().color, engine::Color::white());
    // Preview draws each time it is called, not just on the first: two calls after the curve's 21
    // spheres make 23.
    EXPECT_EQ(spheres, 23);
}

TEST_F(AuthoringComponentsTest, SwitchesSetTheShaderStateTheBusAndTurnTheObject) {
    auto* go = engine::GameObject::Create("Switches");
    auto* shaders = go->AddComponent<TestShaderSettings>();
    shaders->SetShaderLOD(300);
    EXPECT_EQ(engine::Shader::globalMaximumLOD(), 300);
    // The keyword is switched on first so that its switching off can be seen.
    engine::Shader::EnableKeyword("FOG_OFF");
    shaders->SetShaderKeyword("FOG_ON", "FOG_OFF");
    EXPECT_TRUE(engine::Shader::IsKeywordEnabled("FOG_ON"));
    EXPECT_FALSE(engine::Shader::IsKeywordEnabled("FOG_OFF"));
    // LOD and keywords are global, so they are put back here and don't leak into other tests.
    engine::Shader::ResetForTests();

    auto* bank = go->AddComponent<TestBankModifying>();
    EXPECT_EQ(bank->path, "bus:/");
    bank->bankVolume = 0.25f;
    bank->ChangeBankVolume();
    // -1 is not the expected value, so a read that fails to write the variable can't pass.
    float volume = -1;
    platform::Audio().GetBusVolume("bus:/", volume);
    EXPECT_FLOAT_EQ(volume, 0.25f);

    auto* turner = go->AddComponent<rotTemp>();
    Frames(90);
    // 90 frames of 1/60 s turn the object by 90 degrees, so it makes 60 degrees a second by
    // default.
    EXPECT_NEAR(go->transform().eulerAngles().y, 90, 1e-2f);
    // A zero axis leaves no turn, and the angle reached so far stays.
    turner->axis = 0;
    Frames(10);
    EXPECT_NEAR(go->transform().eulerAngles().y, 90, 1e-2f);
}

}  // namespace

// Math, flag, lookup and advertising helpers.

#include <cmath>

#include "core/core_types.hpp"
#include "core/helpers.hpp"
#include "engine/mesh.hpp"
#include "engine/render_data.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

namespace {

using namespace quelmark;
using engine::Vector2;
using engine::Vector3;

class HelpersTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreTypes();
    }
    void TearDown() override {
        AdvertyPlacement::SetSdkAvailable(false);
        GizmosUtils::SetSinks(nullptr);
        EngineTest::TearDown();
    }
};

TEST_F(HelpersTest, MathTable) {
    struct MapCase {
        float x;
        bool clamp;
        float want;
    };
    for (const MapCase& c : {MapCase{5, false, 50}, MapCase{15, true, 100}, MapCase{15, false, 150}, MapCase{-5, true, 0}})
        EXPECT_FLOAT_EQ(MathfExtension::Map(c.x, 0, 10, 0, 100, c.clamp), c.want) << c.x << " clamp " << c.clamp;

    Vector3 e = VectorExtensions::GetSignedEulerAngles({350, 90, 180});
    EXPECT_FLOAT_EQ(e.x, -10);
    EXPECT_FLOAT_EQ(e.y, 90);
    EXPECT_FLOAT_EQ(e.z, -180);

    Vector2 p = MathfExtension::CalculateInterceptPoint({0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0});
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, 1);
    Vector2 parallel = MathfExtension::CalculateInterceptPoint({0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 2, 0});
    EXPECT_EQ(parallel, Vector2(0, 0));
    EXPECT_TRUE(log.Contains("Delta is 0"));

    EXPECT_TRUE(MathfExtension::IsInsideLine({2, 2, 0}, {0, 0, 0}, 2.0, 0.0));
    EXPECT_FALSE(MathfExtension::IsInsideLine({0, 0, 0}, {2, 2, 0}, 2.0000001, 1.0));
    EXPECT_TRUE(MathfExtension::FastApproximately(1.0f, 1.5f, 0.5f));
    EXPECT_FALSE(MathfExtension::VectorFastApproximately({0, 0, 0}, {0, 0, 0.2f}, 0.1f));

    const Vector3 f{0, 0, 1}, a{0, 1, 0};
    EXPECT_NEAR(VectorExtensions::AngleOfAxis(f, f, a, true), 0, 1e-4f);
    EXPECT_NEAR(VectorExtensions::AngleOfAxis(Vector3::Cross(f, a), f, a, true), 90, 1e-4f);
    EXPECT_NEAR(VectorExtensions::AngleOfAxis(Vector3::Cross(f, a), f, a, false), -90, 1e-4f);

    std::vector<Vector3> pts{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
    EXPECT_EQ(VectorExtensions::GetPositionOnBezierCubed(pts, 0), pts[0]);
    EXPECT_EQ(VectorExtensions::GetPositionOnBezierCubed(pts, 1), pts[3]);
    pts.push_back({9, 9, 9});
    EXPECT_EQ(VectorExtensions::GetPositionOnBezierCubed(pts, 1), pts[3]);
    EXPECT_TRUE(log.Contains("Bezier Cubed can only function with exactly 4 positions"));

    Vector3 r = VectorExtensions::RotatePointAroundPivot({2, 0, 0}, {1, 0, 0}, {0, 90, 0});
    EXPECT_NEAR(r.x, 1, 1e-5f);
    EXPECT_NEAR(r.z, -1, 1e-5f);
}

TEST_F(HelpersTest, HasFlagNeedsOneSharedBit) {
    auto v = PopupType(int32_t(PopupType::Pickup) | int32_t(PopupType::Fortification));
    EXPECT_TRUE(EnumExtensions::HasFlag(v, PopupType::Fortification));
    EXPECT_FALSE(EnumExtensions::HasFlag(v, PopupType::Grapple));
    EXPECT_FALSE(EnumExtensions::HasFlag(v, PopupType(0)));
    EXPECT_TRUE(EnumExtensions::HasFlag(VoiceLineCategory::All, VoiceLineCategory::Command));
    EXPECT_FALSE(EnumExtensions::HasFlag(PoolingType::Weapon | PoolingType::Showcase, PoolingType::Operator));
}

TEST_F(HelpersTest, FindObjectOfTypeExpensiveLooksAtRootsOnly) {
    auto* root = engine::GameObject::Create("Root");
    auto* child = engine::GameObject::Create("Child");
    child->transform().SetParent(&root->transform());
    auto* onChild = child->AddComponent<engine::MeshRenderer>();
    EXPECT_EQ(EditorExtensions::FindObjectOfTypeExpensive<engine::MeshRenderer>(), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    child->SetActive(false);
    auto all = EditorExtensions::FindAllObjectsOfTypeExpensive<engine::MeshRenderer>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], onChild);
    auto* onRoot = root->AddComponent<engine::MeshRenderer>();
    EXPECT_EQ(EditorExtensions::FindObjectOfTypeExpensive<engine::MeshRenderer>(), onRoot);
}

TEST_F(HelpersTest, GizmoShapes) {
    std::vector<std::pair<Vector3, Vector3>> lines;
    GizmosUtils::SetSinks([&](Vector3 a, Vector3 b) { lines.push_back({a, b}); });
    GizmosUtils::DrawCircle({0, 0, 0}, 1, 8);
    EXPECT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.back().second, lines.front().first);
    lines.clear();
    GizmosUtils::DrawSegment({0, 0, 0}, 2, 0, 90, 4);
    ASSERT_EQ(lines.size(), 6u);
    // Bearing 0 is +z, 90 is +x.
    EXPECT_NEAR(lines.front().first.z, 2, 1e-5f);
    EXPECT_NEAR(lines[3].second.x, 2, 1e-5f);
    lines.clear();
    GizmosUtils::DrawArc({0, 0, 0}, 1, 0, 90, -1);
    EXPECT_TRUE(lines.empty());
}

TEST_F(HelpersTest, AdvertSurfaceHidesWithoutAnSdkAndShowsWhenFilled) {
    for (bool sdk : {false, true}) {
        AdvertyPlacement::SetSdkAvailable(sdk);
        auto* go = engine::GameObject::Create("Billboard");
        go->AddComponent<AdvertyPlacement>();
        auto* renderer = go->AddComponent<engine::MeshRenderer>();
        go->AddComponent<TrackAdvertyAd>();
        EXPECT_FALSE(renderer->enabled());
        Frames(1);
        EXPECT_EQ(go->activeSelf(), sdk);
        EXPECT_EQ(renderer->enabled(), sdk);
        EXPECT_TRUE(log.Contains(sdk ? "Adverty ad is active" : "Adverty ad failed to load"));
    }
}

TEST_F(HelpersTest, MeshCombineMergesEachGroupOntoItsFirstParentInWorldPlace) {
    auto tri = std::make_shared<engine::Mesh>(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                              std::vector<int>{0, 1, 2});
    auto piece = [&](engine::GameObject* parent, Vector3 at) {
        auto* go = engine::GameObject::Create("Piece");
        go->transform().SetParent(&parent->transform());
        go->transform().SetLocalPosition(at);
        go->AddComponent<engine::MeshFilter>()->sharedMesh = tri;
        return go;
    };
    auto* wall = engine::GameObject::Create("Wall");
    wall->transform().SetPosition({10, 0, 0});
    auto* roof = engine::GameObject::Create("Roof");
    auto* a = piece(wall, {0, 0, 0});
    auto* b = piece(roof, {0, 5, 0});
    auto* hidden = piece(roof, {0, 9, 0});
    hidden->SetActive(false);  // only active objects are combined

    auto* managerGo = engine::GameObject::Create("Combiner");
    auto* manager = managerGo->AddComponent<MeshCombineManager>();
    auto material = std::make_shared<engine::Material>("Static");
    manager->toCombineParents.push_back({{&wall->transform(), &roof->transform()}, material});
    managerGo->SetActive(false);
    managerGo->SetActive(true);
    Frames(1);

    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    auto* filter = wall->GetComponent<engine::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->sharedMesh, nullptr);
    EXPECT_EQ(filter->sharedMesh->triangles(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Drawn with the first parent's pose, every vertex lands where its piece was.
    std::vector<Vector3> world;
    for (const Vector3& v : filter->sharedMesh->vertices()) world.push_back(wall->transform().TransformPoint(v));
    const std::vector<Vector3> want{{10, 0, 0}, {11, 0, 0}, {10, 1, 0}, {0, 5, 0}, {1, 5, 0}, {0, 6, 0}};
    ASSERT_EQ(world.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_LT(Vector3::Distance(world[i], want[i]), 1e-4f) << i;
    auto* renderer = wall->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->sharedMaterial(), material);
    EXPECT_TRUE(managerGo->activeSelf());
    EXPECT_EQ(roof->GetComponent<engine::MeshFilter>(), nullptr);
}

}  // namespace

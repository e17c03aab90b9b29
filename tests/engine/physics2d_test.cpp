// Flat box colliders and the 2D line cast.

#include "engine/physics2d.hpp"
#include "engine/transform.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Physics2D;
using engine::Vector2;

class Physics2DTest : public testing_support::EngineTest {
protected:
    engine::BoxCollider2D* Box(const char* name, Vector2 pos, Vector2 size, float angle = 0, int layer = 0) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetPosition({pos.x, pos.y, 0});
        go->transform().SetEulerAngles({0, 0, angle});
        go->SetLayer(layer);
        auto* c = go->AddComponent<engine::BoxCollider2D>();
        c->size = size;
        return c;
    }
};

TEST_F(Physics2DTest, LinecastGivesTheFirstBoxAlongTheSegment) {
    auto* far = Box("Far", {300, 0}, {20, 20});
    auto* near = Box("Near", {100, 0}, {20, 20});
    auto hit = Physics2D::Linecast({0, 0}, {400, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, near);
    EXPECT_NEAR(hit.point.x, 90, 1e-3f);
    EXPECT_NEAR(hit.distance, 90, 1e-3f);
    // Too short to reach, or aimed past: nothing.
    EXPECT_FALSE(Physics2D::Linecast({0, 0}, {80, 0}));
    EXPECT_FALSE(Physics2D::Linecast({0, 50}, {400, 50}));
    // Masked by layer, disabled: the next one.
    near->gameObject().SetLayer(5);
    EXPECT_EQ(Physics2D::Linecast({0, 0}, {400, 0}, ~(1u << 5)).collider, far);
    near->gameObject().SetLayer(0);
    near->SetEnabled(false);
    EXPECT_EQ(Physics2D::Linecast({0, 0}, {400, 0}).collider, far);
    // A start inside a box hits it at the start.
    auto inside = Physics2D::Linecast({300, 0}, {0, 0});
    EXPECT_EQ(inside.collider, far);
    EXPECT_FLOAT_EQ(inside.distance, 0);
}

TEST_F(Physics2DTest, RotatedBoxesAndTiesAreDeterministic) {
    // A long thin box turned 90 degrees stands across the x axis.
    auto* bar = Box("Bar", {50, 0}, {100, 4}, 90);
    EXPECT_EQ(Physics2D::Linecast({0, 0}, {100, 0}).collider, bar);
    EXPECT_NEAR(Physics2D::Linecast({0, 0}, {100, 0}).distance, 48, 1e-3f);
    EXPECT_EQ(Physics2D::Linecast({0, 40}, {100, 40}).collider, bar);
    EXPECT_FALSE(Physics2D::Linecast({0, 60}, {100, 60}));
    // Two boxes at the same distance: the one made first, whatever the enable order.
    auto* a = Box("A", {0, 200}, {10, 10});
    auto* b = Box("B", {0, 200}, {10, 10});
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(Physics2D::Linecast({0, 100}, {0, 300}).collider, a);
    (void)b;
}

}  // namespace

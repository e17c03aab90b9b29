// Masks hide what lies outside them from pointers and from drawing.

#include "engine/ui_mask.hpp"

#include <vector>

#include "engine/ui_draw.hpp"
#include "support/ui_fixture.hpp"

namespace {

class UiMaskTest : public testing_support::UiTest {};

TEST_F(UiMaskTest, RaycastsSkipWhatAMaskHides) {
    // A 200 x 200 mask at the centre (860..1060, 440..640), a 600-wide child across it, and a
    // widget behind both.
    auto* behind = Make("Behind", nullptr, {800, 800});
    auto* maskGo = Make("Mask", nullptr, {200, 200});
    auto* mask = maskGo->AddComponent<engine::Mask>();
    auto* child = Make("Child", maskGo, {600, 100});
    auto* inner = Make("Inner", child, {100, 100}, {250, 0});  // right of the mask
    auto& es = engine::EventSystem::current();
    Frames(1);
    EXPECT_EQ(es.TopmostAt({960, 540}), child);
    EXPECT_EQ(es.TopmostAt({1150, 540}), behind);  // the child's part outside the mask
    EXPECT_EQ(es.TopmostAt({1210, 540}), behind);  // and the grandchild there
    EXPECT_EQ(es.RaycastAll({1210, 540}).size(), 1u);
    // The mask's own graphic still takes pointers, drawn or not.
    mask->showMaskGraphic = false;
    EXPECT_FALSE(engine::GraphicIsDrawn(*maskGo->GetComponent<engine::Graphic>()));
    EXPECT_TRUE(engine::GraphicIsDrawn(*child->GetComponent<engine::Graphic>()));
    EXPECT_EQ(es.TopmostAt({960, 630}), maskGo);
    // The draw list draws the hidden mask graphic into the stencil only (before and after its
    // children) and clips the child to the mask.
    std::vector<engine::UIDrawItem> all, items;
    engine::CollectInterfaceGeometry(all);
    for (const auto& it : all)
        if (it.colorWrite) items.push_back(it);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[1].maskOp, engine::UiMaskOp::Push);
    EXPECT_EQ(all[4].maskOp, engine::UiMaskOp::Pop);
    EXPECT_EQ(&all[4].graphic->gameObject(), maskGo);
    EXPECT_EQ(all[2].stencil, 1);
    ASSERT_EQ(items.size(), 3u);  // behind, child, inner
    EXPECT_EQ(&items[1].graphic->gameObject(), child);
    EXPECT_FALSE(items[0].clipped);
    EXPECT_TRUE(items[2].clipped);
    EXPECT_EQ(items[2].clipRect, engine::Rect::MinMaxRect(860, 440, 1060, 640));
    // Switched off, it clips nothing.
    mask->SetEnabled(false);
    EXPECT_EQ(es.TopmostAt({1210, 540}), inner);
    EXPECT_TRUE(engine::GraphicIsDrawn(*maskGo->GetComponent<engine::Graphic>()));
    // A mask without a graphic clips nothing either.
    mask->SetEnabled(true);
    engine::DestroyImmediate(maskGo->GetComponent<engine::Image>());
    EXPECT_EQ(es.TopmostAt({1210, 540}), inner);
}

TEST_F(UiMaskTest, NestedRectMasksIntersectForPointersAndForTheRenderer) {
    auto* outer = Make("Outer", nullptr, {400, 200}, {0, 0}, false);  // 760..1160, 440..640
    outer->AddComponent<engine::RectMask>();
    auto* innerMask = Make("InnerMask", outer, {200, 400}, {100, 0}, false);  // 960..1160, 340..740
    innerMask->AddComponent<engine::RectMask>();
    auto* leaf = Make("Leaf", innerMask, {1000, 1000});
    auto& es = engine::EventSystem::current();
    Frames(1);
    EXPECT_EQ(es.TopmostAt({1000, 500}), leaf);
    EXPECT_EQ(es.TopmostAt({900, 500}), nullptr);   // outside the inner mask
    EXPECT_EQ(es.TopmostAt({1000, 700}), nullptr);  // outside the outer mask
    EXPECT_TRUE(engine::MaskedAt(*leaf, {1000, 700}, nullptr));
    EXPECT_FALSE(engine::MaskedAt(*leaf, {1000, 500}, nullptr));
    engine::Rect clip;
    ASSERT_TRUE(engine::UiClipRect(*leaf->GetComponent<engine::Graphic>(), clip));
    EXPECT_EQ(clip, engine::Rect::MinMaxRect(960, 440, 1160, 640));
    EXPECT_FALSE(engine::UiClipRect(*Make("Free", nullptr, {10, 10})->GetComponent<engine::Graphic>(), clip));
    // A mask of no size hides everything below it.
    engine::EnsureRectTransform(*innerMask).SetSizeDelta({0, 400});
    EXPECT_EQ(es.TopmostAt({960, 500}), nullptr);
}

}  // namespace

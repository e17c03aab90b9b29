// What the player sees of the loadout editor: the page drawn through the window renderer at the
// window's size (1280 x 720) over the menu camera, written as a PNG (LoadoutEditor.png in the
// build's image folder); it is not one colour, and the shipped AR-04 on the turntable changes
// with the skin previewed on it (LoadoutEditorSkin.png).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "backend/item_assets.hpp"
#include "backend/item_model.hpp"
#include "core/save_load_manager.hpp"
#include "engine/light.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/texture.hpp"
#include "gadgets/held_gadgets.hpp"
#include "menus/menu_pages_fixture.hpp"
#include "platform/audio_studio.hpp"
#include "player/player_types.hpp"
#include "support/reference_image.hpp"
#include "support/render_fixture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::menus;
using menus_test::Ok;

// Adds nothing to the menu page fixture but a suite name of its own. The test takes two pictures
// through the same camera, before and after a skin is previewed, and compares them inside the
// rectangle where the rifle was found in the first.
class LoadoutEditorImageTest : public menus_test::MenuPagesTest {};

TEST_F(LoadoutEditorImageTest, TheEditorIsDrawnAtTheWindowsSizeAndIsNotOneColour) {
    std::unique_ptr<engine::RenderDevice> device;
    engine::Camera* cam = nullptr;
    engine::Canvas* canvas = nullptr;
    // The call hands back the device, camera and canvas through its last three arguments. The test
    // owns only the device; a null one means there is nothing to draw with, and `why` tells the
    // reason.
    const std::string why = testing_support::OpenOffscreenCanvas(1280, 720, {0.05f, 0.06f, 0.08f, 1}, device, cam, canvas);
    if (!device) QM_SKIP_WITHOUT_GL(why);
    player::RegisterPlayerTypes();
    gadgets::RegisterHeldGadgetTypes();
    backend::RegisterItemModel();
    RegisterItemDisplayTypes();
    RegisterStatDisplayTypes();
    RegisterLoadoutEditorTypes();
    platform::UseRecordingAudio();
    SaveLoadManager::instance();
    // The page's previews are placed by this camera, so it has to be the one the pictures are
    // taken through.
    container->debugCamera = engine::Ref<engine::Camera>(cam);

    // Previews stand 4.5 m before the menu camera, as the menu scene places them.
    container->debugSpawnerOffset.zPosition = 4.5f;
    // The menu scene's sun.
    auto* sun = engine::GameObject::Create("MenuSun")->AddComponent<engine::Light>();
    sun->type = engine::LightType::Directional;
    sun->transform().SetRotation(engine::Quaternion::Euler(45, -30, 0));
    auto rifle = std::dynamic_pointer_cast<backend::WeaponObject>(backend::LoadItemAsset("items/AR04"));
    ASSERT_TRUE(rifle);
    auto factory = std::dynamic_pointer_cast<backend::CosmeticObject>(backend::LoadItemAsset("items/SK000"));
    auto tiger = std::dynamic_pointer_cast<backend::CosmeticObject>(backend::LoadItemAsset("items/SK001"));
    // The cast gives null for a missing asset as well as for one of another type, so this stops
    // the test before an empty pointer enters the database.
    ASSERT_TRUE(factory && tiger);
    db->weaponClientDatabase = {rifle};
    db->cosmeticClientDatabase = {factory, tiger};
    db->allAttachmentClientDatabase = {factory, tiger};
    auto op = std::make_shared<backend::OperatorObject>();
    op->SetItemId("OP10");
    op->SetItemName("Vantage");
    op->name = "OP10";
    db->operatorClientDatabase = {op};
    // The replies are tied together by ids: OP10 and AR04 here must match the objects put in the
    // client databases above. All of them are set before LoadPlayerData asks for them.
    api->replies["GetPlayerInventory"] =
        Ok(R"({"operators":[{"operatorID":"OP10","inProduction":true,"isUnlocked":true,"operatorType":1}],"inventory":[],"tickets":[]})");
    // SK000 is equipped for OP10 while SK001 is merely unlocked, so pressing SK001 later is a real
    // change of skin.
    api->replies["GetPlayerWeaponInfo"] = Ok(
        R"([{"weaponID":"AR04","typeOfWeapon":0,"assignableOperators":["OP10"],"assignedAttachments":{"OP10":["SK000"]}}])");
    api->replies["GetPlayerCosmeticsInfo"] =
        Ok(R"([{"cosmeticID":"SK000","typeOfCosmetic":5,"assignableWeapons":["AR04"],"isUnlocked":true},
               {"cosmeticID":"SK001","typeOfCosmetic":5,"assignableWeapons":["AR04"],"isUnlocked":true}])");
    LoadPlayerData();

    LoadoutEditorHandler* editor = menus_test::BuildLoadoutEditor(&container->spawnPageTransform->transform());
    OperatorEditorData data;
    data.operatorID = "OP10";
    // The page takes its operator from this cached entry, so it must be registered before
    // Initialize runs.
    frontend::PageContainer::RegisterCachedData(LoadoutEditorHandler::kEditorDataKey, data);
    editor->Initialize();
    // Spawning spreads over several frames; a picture taken earlier could miss the rifle.
    RunUntil([] { return !frontend::PageContainer::IsSpawningObject(); });
    Frames(10);
    ASSERT_EQ(editor->itemName->text, "AR-04");
    // CaptureNextFrame only names the target and RenderFrame then fills it, so the order matters.
    // Each call makes a new texture, which keeps the first picture intact for the comparison at
    // the end.
    auto capture = [&] {
        auto shot = std::make_shared<engine::Texture2D>();
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        return shot;
    };
    editor->itemListParent->GetComponent<engine::RectTransform>()->anchoredPosition = {0, -260};
    Frames(1);
    auto page = capture();
    // The clamps and pixel lookups below use 1279 and 719 as the last column and row, so a picture
    // of another size must stop the test here.
    ASSERT_EQ(page->width, 1280);
    ASSERT_EQ(page->height, 720);
    // This is the clear colour in bytes: 0.05, 0.06 and 0.08 times 255 are 12.75, 15.3 and 20.4,
    // which round to 13, 15 and 20.
    const auto stats = testing_support::MeasureImage(*page, {13, 15, 20, 255});
    EXPECT_GT(stats.distinctColours, 1) << "not one colour";
    EXPECT_TRUE(testing_support::WritePng(*page, testing_support::ReferenceOutputDir() + "/LoadoutEditor.png"));

    // The rifle's place on the screen: its renderers' bounds seen through the camera.
    HeldItem* preview = frontend::PageContainer::GetUISpawnedObject<HeldItem>(rifle->SelfIdentity());
    ASSERT_NE(preview, nullptr);
    // The limits start inside out so that the first corner replaces all four. If nothing is drawn
    // they stay that way, and the x0 < x1 check below fails.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (engine::Renderer* r : preview->GetComponentsInChildren<engine::Renderer>(false)) {
        if (!r->drawnMesh()) continue;
        const engine::Bounds b = r->bounds();
        // The three bits of `corner` pick the low or high side of each axis: 5 is binary 101,
        // which gives max x, min y and max z. All eight are projected because, seen at an angle,
        // any of them can be the outermost.
        for (int corner = 0; corner < 8; ++corner) {
            const engine::Vector3 p{corner & 1 ? b.max().x : b.min().x, corner & 2 ? b.max().y : b.min().y,
                                    corner & 4 ? b.max().z : b.min().z};
            const engine::Vector3 s = cam->WorldToScreenPoint(p);
            x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
        }
    }
    ASSERT_LT(x0, x1) << "the rifle has nothing drawn";
    // The camera's screen is the window's at the interface's scale.
    const float toImage = 1280.0f / static_cast<float>(cam->pixelWidth());
    // One factor serves both axes, which holds while the camera's screen has the picture's
    // proportions. A camera 640 pixels wide would give a factor of 2.
    x0 *= toImage, x1 *= toImage, y0 *= toImage, y1 *= toImage;
    // A rifle partly outside the picture is cut at the edge. One wholly outside collapses to zero
    // width or height, and the area check below fails.
    const int left = std::clamp(static_cast<int>(x0), 0, 1279), right = std::clamp(static_cast<int>(x1), 0, 1279);
    const int bottom = std::clamp(static_cast<int>(y0), 0, 719), top = std::clamp(static_cast<int>(y1), 0, 719);
    ASSERT_GT((right - left) * (top - bottom), 40 * 10) << "the rifle is too small to see";
    const auto same = [](const engine::Color32& a, const engine::Color32& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    // Rows are stored one after another, and y goes in unflipped: row 0 is taken as the bottom of
    // the screen, as in the projected points.
    const auto at = [](const engine::Texture2D& t, int x, int y) {
        return t.pixels32()[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)];
    };
    // Counts the pixels in the rectangle that differ from the clear colour; the count also sets
    // the scale for the skin check below.
    int rifleDrawn = 0;
    for (int y = bottom; y <= top; ++y)
        for (int x = left; x <= right; ++x) rifleDrawn += !same(at(*page, x, y), {13, 15, 20, 255});
    EXPECT_GT(rifleDrawn, 100) << "the rifle was not drawn";

    // The tiger stripe previewed on it changes the rifle's pixels.
    editor->SwitchToAttachmentState();
    RunUntil([] { return !frontend::PageContainer::IsSpawningObject(); });
    Frames(3);
    // The entry stays owned by the page's category list, so this pointer is good only until the
    // list is rebuilt.
    ItemDisplay* stripe = nullptr;
    for (auto& [type, category] : editor->spawnedAttachmentCategoryList)
        for (auto& entry : category.spawnedItems)
            if (entry->GetAttachmentObject() && entry->GetAttachmentObject()->itemId() == "SK001") stripe = entry.get();
    ASSERT_NE(stripe, nullptr);
    stripe->itemButton->Press();
    RunUntil([] { return !frontend::PageContainer::IsSpawningObject(); });
    Frames(5);
    auto skinned = capture();
    int changed = 0;
    for (int y = bottom; y <= top; ++y)
        for (int x = left; x <= right; ++x) changed += !same(at(*page, x, y), at(*skinned, x, y));
    // The limit follows the rifle's size: with 4000 pixels drawn, more than 1000 must differ, so a
    // few changed pixels do not pass for a new skin.
    EXPECT_GT(changed, rifleDrawn / 4) << "the skin left the rifle as it was";
    EXPECT_TRUE(testing_support::WritePng(*skinned, testing_support::ReferenceOutputDir() + "/LoadoutEditorSkin.png"));
    editor->Clear();
    device.reset();
    // These settings are global, so they are put back for the tests that run after this one.
    engine::QualitySettings::ResetForTests();
    engine::RenderSettings::ResetForTests();
}

}  // namespace

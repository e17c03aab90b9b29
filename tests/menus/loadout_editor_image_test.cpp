// What the player sees of the loadout editor: the page drawn through the window renderer at the
// window's size (1280 x 720) over the menu camera, written as a PNG (LoadoutEditor.png in the
// build's image folder); it is not one colour.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "backend/item_assets.hpp"
#include "backend/item_model.hpp"
#include "core/save_load_manager.hpp"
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

class LoadoutEditorImageTest : public menus_test::MenuPagesTest {};

TEST_F(LoadoutEditorImageTest, TheEditorIsDrawnAtTheWindowsSizeAndIsNotOneColour) {
    std::unique_ptr<engine::RenderDevice> device;
    engine::Camera* cam = nullptr;
    engine::Canvas* canvas = nullptr;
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
    container->debugCamera = engine::Ref<engine::Camera>(cam);

    auto rifle = std::dynamic_pointer_cast<backend::WeaponObject>(backend::LoadItemAsset("items/TestRifle"));
    ASSERT_TRUE(rifle);
    db->weaponClientDatabase = {rifle};
    auto op = std::make_shared<backend::OperatorObject>();
    op->SetItemId("OP10");
    op->SetItemName("Vantage");
    op->name = "OP10";
    db->operatorClientDatabase = {op};
    api->replies["GetPlayerInventory"] =
        Ok(R"({"operators":[{"operatorID":"OP10","inProduction":true,"isUnlocked":true,"operatorType":1}],"inventory":[],"tickets":[]})");
    api->replies["GetPlayerWeaponInfo"] = Ok(R"([{"weaponID":"TestRifle","assignableOperators":["OP10"]}])");
    LoadPlayerData();

    LoadoutEditorHandler* editor = menus_test::BuildLoadoutEditor(&container->spawnPageTransform->transform());
    OperatorEditorData data;
    data.operatorID = "OP10";
    frontend::PageContainer::RegisterCachedData(LoadoutEditorHandler::kEditorDataKey, data);
    editor->Initialize();
    RunUntil([] { return !frontend::PageContainer::IsSpawningObject(); });
    Frames(10);
    ASSERT_EQ(editor->itemName->text, "TEST RIFLE");
    auto capture = [&] {
        auto shot = std::make_shared<engine::Texture2D>();
        device->CaptureNextFrame(shot);
        device->RenderFrame();
        return shot;
    };
    editor->itemListParent->GetComponent<engine::RectTransform>()->anchoredPosition = {0, -260};
    Frames(1);
    auto page = capture();
    ASSERT_EQ(page->width, 1280);
    ASSERT_EQ(page->height, 720);
    const auto stats = testing_support::MeasureImage(*page, {13, 15, 20, 255});
    EXPECT_GT(stats.distinctColours, 1) << "not one colour";
    EXPECT_TRUE(testing_support::WritePng(*page, testing_support::ReferenceOutputDir() + "/LoadoutEditor.png"));
    editor->Clear();
    device.reset();
    engine::QualitySettings::ResetForTests();
    engine::RenderSettings::ResetForTests();
}

}  // namespace

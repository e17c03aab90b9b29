// What the player sees of the pause menu: the shipped menu template over a 1280 x 720 window
// with the free-for-all scoreboard rendered into its one-list page (PauseMenuScoreboard.png in
// the build's image folder): not one colour, every row on the screen inside the page, the
// local player's row first.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/core_types.hpp"
#include "core/pooling.hpp"
#include "engine/assets.hpp"
#include "engine/camera.hpp"
#include "engine/prefab.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "engine/rich_text.hpp"
#include "engine/scene_file.hpp"
#include "engine/texture.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/screens/pause_menu_hud.hpp"
#include "hud/screens/scoreboard.hpp"
#include "net/net_types.hpp"
#include "net/support/replication_world.hpp"
#include "support/reference_image.hpp"
#include "support/render_fixture.hpp"

namespace quelmark::hud {
namespace {

// Takes the menu and the scoreboard panel from the pool onto one offscreen canvas, lets the board
// render into the menu, then checks both the captured picture and the rows' world rectangles. The
// fixture first registers the types and reloads the asset manifest, since the test loads its
// prefabs by identity path. The match must be filled before the board renders, as its rows come
// from the match's players.
constexpr engine::Color32 kClear{13, 15, 20, 255};

class PauseMenuImageTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterCoreTypes();
        RegisterNetTypes();
        RegisterHudScreenTypes();
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        engine::Assets::ReloadManifest();
        engine::scene_file::Install();
        // This background is kClear written as fractions: 0.05, 0.06 and 0.08 times 255 give
        // 12.75, 15.3 and 20.4, which round to 13, 15 and 20. Change both together.
        why = testing_support::OpenOffscreenCanvas(1280, 720, {0.05f, 0.06f, 0.08f, 1}, device, cam, canvas);
    }
    void TearDown() override {
        // The device goes first, before the settings, pool and assets are reset; the base fixture
        // goes last, the reverse of SetUp.
        device.reset();
        engine::QualitySettings::ResetForTests();
        engine::RenderSettings::ResetForTests();
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        WorldTest::TearDown();
    }
    std::string why;
    std::unique_ptr<engine::RenderDevice> device;
    engine::Camera* cam = nullptr;
    engine::Canvas* canvas = nullptr;
};

TEST_F(PauseMenuImageTest, ThePauseMenuShowsTheScoreboardRowsInsideItsPage) {
    if (!device) QM_SKIP_WITHOUT_GL(why);
    match->players.clear();
    for (int i = 0; i < 6; ++i) {
        // "me" gets score 0 and the others 120 to 600, so a list sorted by highest score would put
        // the local player last and fail the final check.
        auto p = Player(i == 0 ? "me" : "p" + std::to_string(i), i + 1);
        p->playerName = i == 0 ? "Me" : "Player " + std::to_string(i);
        p->SetScore(120 * i);
        p->SetKills(i);
        p->SetDeaths(1);
        p->SetAssists(0);
        p->SetPing(20.4f + 10 * i);
        match->players.push_back(p);
    }
    Entity* menuEntity = PoolingManager::GetFromPool(
        LoadAuthoredIdentity(engine::AssetReference{"identities/hud/PauseMenu"}, "test", "menu"), false, false,
        std::nullopt, false, &canvas->transform());
    ASSERT_NE(menuEntity, nullptr);
    auto* menu = menuEntity->GetComponent<PauseMenuHUD>();
    ASSERT_NE(menu, nullptr);
    Entity* panel = PoolingManager::GetFromPool(
        LoadAuthoredIdentity(engine::AssetReference{"identities/hud/scoreboard/ScoreboardPanelFFA"}, "test", "panel"), true,
        false, std::nullopt, false, &canvas->transform());
    ASSERT_NE(panel, nullptr);
    auto* board = panel->GetComponent<FFAScoreboardManager>();
    ASSERT_NE(board, nullptr);
    // The panel's own view is switched off so that only the rows inside the menu reach the
    // picture; the board is still called directly.
    panel->gameObject().SetActive(false);
    menu->gameObject().SetActive(true);
    board->RenderScoreboardPauseMenu(menu);
    // An empty list would let the row loop below pass without checking anything, and entry 0 is
    // read at the end.
    ASSERT_EQ(board->cachedEntriesForPauseMenu.size(), 6u);
    Frames(2);
    auto shot = std::make_shared<engine::Texture2D>();
    // The capture is only requested here; the RenderFrame that follows fills the texture, so its
    // size is read after that.
    device->CaptureNextFrame(shot);
    device->RenderFrame();
    ASSERT_EQ(shot->width, 1280);
    EXPECT_GT(testing_support::MeasureImage(*shot, kClear).distinctColours, 8) << "one colour";
    EXPECT_TRUE(testing_support::WritePng(*shot, testing_support::ReferenceOutputDir() + "/PauseMenuScoreboard.png"));
    engine::Vector3 page[4];
    menu->scoreboardSingleUI->GetComponent<engine::RectTransform>()->GetWorldCorners(page);
    // The huge start value lets the first row pass. After that a row's top (corner 2) must be less
    // than 1 above the bottom (corner 0) of the row before: with a bottom at 400, a top at 400.5
    // passes and 401 fails.
    float lastY = 1e9f;
    for (const auto& ref : board->cachedEntriesForPauseMenu) {
        ScoreboardEntry* row = ref.get();
        ASSERT_NE(row, nullptr);
        engine::Vector3 c[4];
        row->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
        EXPECT_GE(c[0].x, page[0].x - 1);
        EXPECT_LE(c[2].x, page[2].x + 1);
        EXPECT_GE(c[0].y, page[0].y - 1);
        EXPECT_LE(c[2].y, page[2].y + 1);
        EXPECT_LT(c[2].y, lastY + 1) << "rows stack downwards in match order";
        EXPECT_GE(c[0].x, 0.0f) << "on the screen";
        EXPECT_LE(c[2].x, 1280.0f) << "on the screen";
        lastY = c[0].y;
    }
    EXPECT_EQ(board->cachedEntriesForPauseMenu[0]->username->text,
              "<color=\"yellow\">" + engine::EscapeMarkup("Me") + " </color>");
}

}  // namespace
}  // namespace quelmark::hud

// The debris and the HUD weapon display as a player sees them, drawn offscreen at the window's
// 1280 x 720: the shipped debris set bursting on the debris stage (an explosion of metal and a
// wood burst), and the HUD test canvas's weapon panel filled for the local player (health,
// armour, both guns) with its dust overlay flashed through the HUD's screen-effect dispatch and
// its flip-book, cut from its sprite sheet, on its second frame.
// The picture is written beside the build (debris_hud.png): the sky keeps under half of it and
// it has at least 64 colours.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core_types.hpp"
#include "core/services/debris_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/prefab.hpp"
#include "engine/render/render_device.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/texture.hpp"
#include "engine/transform.hpp"
#include "net/replication/network_view.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/health_component.hpp"
#include "presentation/effects/debris_manager.hpp"
#include "presentation/effects/match_vfx.hpp"
#include "presentation/effects/weapon_display.hpp"
#include "presentation/presentation_types.hpp"
#include "support/asset_fixture.hpp"
#include "support/reference_image.hpp"
#include "support/render_fixture.hpp"
#include "weapons/held_items_fixture.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::presentation;

constexpr int kWidth = 1280, kHeight = 720;
const engine::Color kClear{0.1f, 0.12f, 0.16f, 1};

class DebrisHudRender : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        engine::Assets::ReloadManifest();
        RegisterCoreTypes();
        RegisterPresentationTypes();
        engine::scene_file::Install();
        const std::string why = testing_support::OpenOffscreenCanvas(kWidth, kHeight, kClear, device, cam, canvas);
        if (!device) QM_SKIP_WITHOUT_GL(why);
    }
    void TearDown() override {
        device.reset();
        engine::QualitySettings::ResetForTests();
        engine::RenderSettings::ResetForTests();
        AuthoredAssetsTest::TearDown();
    }
    std::unique_ptr<engine::RenderDevice> device;
    engine::Camera* cam = nullptr;
    engine::Canvas* canvas = nullptr;
};

TEST_F(DebrisHudRender, TheDebrisAndTheWeaponPanelAreDrawnAtTheWindowSize) {
    engine::SceneManager::LoadScene("ExplosionDebrisTest", engine::LoadSceneMode::Additive);
    Frames(1);
    // The stage's own camera draws the world; the fixture's camera only clears.
    bool stageCamera = false;
    for (engine::Camera* c : engine::FindObjectsOfType<engine::Camera>()) stageCamera = stageCamera || c != cam;
    ASSERT_TRUE(stageCamera);
    cam->SetEnabled(false);
    ASSERT_NE(engine::Instantiate("prefabs/effects/DebrisManager"), nullptr);
    engine::GameObject* hudGo = engine::Instantiate("prefabs/effects/HudTestCanvas", &canvas->transform());
    ASSERT_NE(hudGo, nullptr);
    auto* display = hudGo->GetComponent<WeaponDisplay>();
    ASSERT_NE(display, nullptr);
    display->FinishedSetup();

    // The local player's rifle and pistol, 130 points of health and armour.
    held_items::OperatorParts parts = held_items::MakeOperator();
    auto* view = parts.op->AddComponent<NetworkView>();
    view->playerID = StormvaleNetwork::playfabId();
    parts.entity->view = view;
    Weapon* rifle = held_items::MakeGun(*parts.wc, parts.entity, "rifle", UseableAttribute::Primary);
    Weapon* pistol = held_items::MakeGun(*parts.wc, parts.entity, "pistol", UseableAttribute::Secondary, 0, 0,
                                         ItemType::Secondary);
    rifle->SetCurrentAmmoInClip(24);
    pistol->SetCurrentAmmoInClip(9);
    parts.wc->currentUseable = rifle;
    display->WeaponsInitialized(parts.wc);
    display->UpdateHealth(std::make_shared<player::Stats>(0, 300, 130));
    ASSERT_EQ(display->healthText->text, "100");
    ASSERT_EQ(display->amorText->text, "30");
    ASSERT_EQ(display->primary.currentAmmoText->text, "24");

    std::vector<engine::Vector3> blast;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            blast.push_back({static_cast<float>(column) * 0.4f - 0.8f, 1, static_cast<float>(row) * 0.4f - 0.8f});
    SpawnDebrisParticles(DebrisMaterial::METAL, blast, {0, 1, 0}, nullptr, true, false);
    SpawnDebrisParticles(DebrisMaterial::WOOD, {{1.5f, 1.2f, 0.5f}, {1.6f, 1.2f, 0.4f}}, {1.5f, 1.2f, 0.5f}, nullptr,
                         false, false);
    ScreenEffectsEvent().Invoke(ScreenEffects::DustEffect, true);
    // The flip-book's four frames come from its sheet; 16 frames in, the second one shows.
    auto* flipBook = hudGo->GetComponentInChildren<MatchTimerVFX>();
    ASSERT_NE(flipBook, nullptr);
    ASSERT_EQ(flipBook->listOfSprites.size(), 4u);
    EXPECT_FLOAT_EQ(flipBook->listOfSprites[3]->rect.x, 192);
    flipBook->PlayImages();
    Frames(16);
    EXPECT_EQ(flipBook->currentImage->sprite, flipBook->listOfSprites[1]);
    int flying = 0;
    for (DebrisMaterial m : {DebrisMaterial::METAL, DebrisMaterial::WOOD})
        for (const auto& p : DebrisManager::instance()->debris[m].debrisRigidBodies)
            if (p && p->gameObject().activeSelf()) ++flying;
    EXPECT_EQ(flying, 29) << "25 metal pieces and the wood burst's 4";

    engine::Screen::SetResolution(kWidth, kHeight, false);
    Frames(1);
    auto shot = std::make_shared<engine::Texture2D>();
    device->CaptureNextFrame(shot);
    device->RenderFrame();
    ASSERT_EQ(shot->width, kWidth);
    ASSERT_EQ(shot->height, kHeight);
    const std::string path = testing_support::ReferenceOutputDir() + "/debris_hud.png";
    ASSERT_TRUE(testing_support::WritePng(*shot, path)) << path;
    // The stage camera's background is the sky behind the floor: it keeps under half the picture.
    const testing_support::ImageStatistics stats = testing_support::MeasureImage(*shot, engine::Color32{26, 38, 77, 255});
    EXPECT_LT(stats.clearShare, 0.5f) << path;
    EXPECT_GE(stats.distinctColours, 64) << path;
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

}  // namespace

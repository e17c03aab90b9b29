// The HUD the mode scenes author: every mode scene loads, with the map, into a HUD manager that
// has taken its objects from the scene's HUD settings, beside its marker display and compass.
#include <gtest/gtest.h>

#include <string>

#include "core/core_types.hpp"
#include "core/packaged_level.hpp"
#include "core/pooling.hpp"
#include "core/services/marker_manager.hpp"
#include "core/services/match_hud_settings.hpp"
#include "core/services/match_services.hpp"
#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/scene.hpp"
#include "engine/scene_file.hpp"
#include "engine/services.hpp"
#include "engine/ui.hpp"
#include "hud/screens/hud_screen_types.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "hud/screens/mode_overlays.hpp"
#include "match/gamemode_data_generator.hpp"
#include "match/match_types.hpp"
#include "net/net_types.hpp"
#include "player/player_types.hpp"
#include "support/engine_fixture.hpp"

using namespace quelmark;
using namespace quelmark::hud;

namespace {

class MatchHudSceneTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterCoreTypes();
        RegisterNetTypes();
        player::RegisterPlayerTypes();
        match::RegisterMatchTypes();
        RegisterHudScreenTypes();
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        engine::Assets::ReloadManifest();
        engine::scene_file::Install();
    }
    void TearDown() override {
        PoolingManager::ResetForTests();
        engine::Assets::ResetForTests();
        EngineTest::TearDown();
    }
};

}  // namespace

TEST_F(MatchHudSceneTest, EveryModeSceneCarriesTheHudWiredToItsManagerDisplayAndCompass) {
    StandInCurrentMatch current;
    int checked = 0;
    for (const match::MapModes& map : match::AuthoredMapModes()) {
        for (MatchGameModeType mode : map.modes) {
            const std::string name = std::string(map.map) + "_" + MatchGameModeTypeName(mode);
            SCOPED_TRACE(name);
            current.match = CurrentMatchInfo{map.map, mode};
            auto token = engine::RegisterService<const ICurrentMatchSource>(&current);
            log.Clear();
            engine::SceneManager::LoadScene(map.map, engine::LoadSceneMode::Single);
            engine::SceneManager::LoadScene(name, engine::LoadSceneMode::Additive);
            Frames(1);
            auto managers = engine::FindObjectsOfType<MatchGameplayUIManager>(true);
            ASSERT_EQ(managers.size(), 1u);
            MatchGameplayUIManager* hud = managers[0];
            EXPECT_EQ(GameplayUIManager::Find(), hud);
            const MatchHUDSettings* settings = hud->GetComponent<MatchHUDSettings>();
            ASSERT_NE(settings, nullptr);
            EXPECT_EQ(hud->gameObject().scene(), engine::SceneManager::GetSceneByName(name));

            ASSERT_TRUE(hud->hudPanel);
            EXPECT_FALSE(hud->hudPanel->activeSelf()) << "hidden until the match is past its cinematics";
            EXPECT_TRUE(hud->gameplayHUD);
            // The clock is the loaded overlay's (the free-for-all one without a match).
            ASSERT_TRUE(hud->gameUICanvas);
            ASSERT_TRUE(hud->timerText);
            EXPECT_EQ(&hud->timerText->transform().parent()->gameObject(), hud->gameUICanvas.get());
            EXPECT_EQ(hud->timerText->text, "00:00");
            IGamemodeOverlay* shown = OverlayOf(hud->overlayEntity.get());
            ASSERT_NE(shown, nullptr) << "the overlay template carries its overlay";
            EXPECT_NE(dynamic_cast<FreeForAllUIOverlay*>(shown), nullptr);
            EXPECT_EQ(shown->timerText.get(), hud->timerText.get());
            // The end-screen stage with its camera, spots and name plate.
            auto stages = engine::FindObjectsOfType<EndScreenHandler>(true);
            ASSERT_EQ(stages.size(), 1u);
            EXPECT_EQ(dynamic_cast<FFAEndScreen*>(stages[0]) != nullptr,
                      mode == MatchGameModeType::FreeForAll || mode == MatchGameModeType::Practice);
            EXPECT_EQ(stages[0]->previewSpots.size(), 5u);
            ASSERT_TRUE(stages[0]->screenCamera);
            EXPECT_FALSE(stages[0]->screenCamera->gameObject().activeSelf());
            EXPECT_TRUE(stages[0]->playerDisplay);
            EXPECT_TRUE(hud->hitMarkerImage);
            EXPECT_TRUE(hud->hitPointerHolder);
            EXPECT_TRUE(hud->nearHitPointerHolder);
            EXPECT_TRUE(hud->killPopText);
            EXPECT_TRUE(hud->customInfoPopup);
            EXPECT_TRUE(hud->scoreFeedEntryPrefab);
            EXPECT_TRUE(hud->scoreFeedParent);
            ASSERT_TRUE(hud->subtitle1GO);
            ASSERT_TRUE(hud->subtitle2GO);
            EXPECT_NE(hud->subtitle1GO.get(), hud->subtitle2GO.get());
            EXPECT_TRUE(hud->subtitleParentHolder);
            ASSERT_TRUE(hud->pingMarkerID);
            EXPECT_EQ(hud->pingMarkerID->name, "PingMarker");
            ASSERT_TRUE(hud->deathMarker);
            EXPECT_EQ(hud->deathMarker->name, "DeathMarker");

            // The kill feed's template carries its entry parts (copied with every entry).
            ASSERT_TRUE(hud->killFeedPanel);
            ASSERT_TRUE(hud->killFeedEntryPrefab);
            const auto* entry = hud->killFeedEntryPrefab->GetComponent<KillFeedEntryManager>();
            ASSERT_NE(entry, nullptr);
            EXPECT_TRUE(entry->offenderText && entry->victimText && entry->basicKillImage && entry->weaponIconImage &&
                        entry->fellDownImage);
            EXPECT_FALSE(hud->killFeedEntryPrefab->activeInHierarchy());
            ASSERT_TRUE(hud->bloodScreenFX);
            EXPECT_EQ(hud->bloodScreenFX->image.get(), settings->bloodScreenImage.get());

            EXPECT_TRUE(hud->dustScreenFX && hud->nearHitScreenFX && hud->ElectricScreenFX && hud->HealingScreenFX);

            // The marker display and the compass beside the manager.
            ASSERT_TRUE(hud->markerManager);
            EXPECT_EQ(&hud->markerManager->gameObject(), &hud->gameObject());
            EXPECT_EQ(hud->markerManager->showMarkerCanvas.get(), settings->markerCanvas.get());
            EXPECT_EQ(hud->markerManager->markerCanvas.get(), &settings->markerCanvas->transform());
            EXPECT_EQ(MarkerManager::Live(), hud->markerManager.get());
            ASSERT_TRUE(hud->hudCompass);
            ASSERT_TRUE(hud->hudCompass->compassImage);
            hud->hudPanel->SetActive(true);  // its images wake with it
            EXPECT_NE(hud->hudCompass->compassImage->texture, nullptr) << "the generated strip";
            EXPECT_FLOAT_EQ(hud->hudCompass->compassUnit, 2.0f);
            EXPECT_TRUE(hud->hudCompass->compassDegreesText);
            EXPECT_TRUE(hud->hudCompass->compassRoomText);

            // The scene's own mode has its overlay (a missing one would fall back with an error).
            bool overlay = false;
            for (const GamemodeUIOverlay& o : hud->gamemodeUIOverlays)
                if (o.gamemode == mode && o.overlay) overlay = true;
            EXPECT_TRUE(overlay);

            EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 18);
}

TEST_F(MatchHudSceneTest, TheSettingsAttachOneManagerWhenTheyWake) {
    auto* go = engine::GameObject::Create("HUD");
    go->SetActive(false);
    ASSERT_NE(go->AddComponent<MatchHUDSettings>(), nullptr);
    EXPECT_EQ(go->GetComponent<MatchGameplayUIManager>(), nullptr) << "not awake yet";
    go->SetActive(true);
    EXPECT_EQ(go->GetComponents<MatchGameplayUIManager>().size(), 1u);
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(go->GetComponents<MatchGameplayUIManager>().size(), 1u);
}

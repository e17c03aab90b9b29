// The HUD the mode scenes author: every mode scene loads, with the map, into a HUD manager that
// has taken its objects from the scene's HUD settings, beside its marker display and compass;
// and the HUD's pooled templates load whole.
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
#include "hud/screens/hud_symbol_indicator.hpp"
#include "hud/screens/player_avatar_bomb_defuse.hpp"
#include "hud/screens/player_avatar_ffa.hpp"
#include "hud/screens/player_spectation_avatar.hpp"
#include "engine/prefab.hpp"
#include "core/identity_type.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "hud/screens/mode_overlays.hpp"
#include "hud/screens/pause_menu_hud.hpp"
#include "hud/screens/scoreboard.hpp"
#include "match/gamemode_data_generator.hpp"
#include "match/match_types.hpp"
#include "net/net_types.hpp"
#include "player/player_types.hpp"
#include "support/shipped_hud_fixture.hpp"

using namespace quelmark;
using namespace quelmark::hud;

namespace {

// Loads the authored mode scenes and the pooled HUD templates through the engine and checks that
// their references arrive wired, with no error logged. The main test publishes each map and mode
// pair as the current match, loads the map and then the mode scene on top of it, runs one frame
// and inspects the single manager it finds. The other tests wake the settings alone, take
// templates from the pool or by prefab path, or unload a mode scene again. The fixture's log is
// shared: tests that clear it do so just before the step under test, so that the final count
// belongs to that step.
class MatchHudSceneTest : public testing_support::ShippedHudTest {
protected:
};

}  // namespace

TEST_F(MatchHudSceneTest, EveryModeSceneCarriesTheHudWiredToItsManagerDisplayAndCompass) {
    // Declared before the loops while each token lives inside them, so the object whose address is
    // registered outlives every token.
    StandInCurrentMatch current;
    int checked = 0;
    for (const match::MapModes& map : match::AuthoredMapModes()) {
        for (MatchGameModeType mode : map.modes) {
            // The scene name is the map, an underscore and the mode's name: "Subway" with
            // BombDefuse gives "Subway_BombDefuse". It also labels failures through the trace.
            const std::string name = std::string(map.map) + "_" + MatchGameModeTypeName(mode);
            SCOPED_TRACE(name);
            // Set and registered before the loads, so that whatever asks for the current match
            // while the scenes wake sees this pair and not the one from the previous round of the
            // loop.
            current.match = CurrentMatchInfo{map.map, mode};
            auto token = engine::RegisterService<const ICurrentMatchSource>(&current);
            log.Clear();
            // The Single load drops the scenes of the previous round, which is why exactly one
            // manager can be expected below. The mode scene has to come second and Additive, or
            // the map load would throw it out again.
            engine::SceneManager::LoadScene(map.map, engine::LoadSceneMode::Single);
            engine::SceneManager::LoadScene(name, engine::LoadSceneMode::Additive);
            Frames(1);
            auto managers = engine::FindObjectsOfType<MatchGameplayUIManager>(true);
            // Assertions that stop the test stand where later lines index or dereference the
            // result; the plain expectations let the remaining checks of the pair run.
            ASSERT_EQ(managers.size(), 1u);
            MatchGameplayUIManager* hud = managers[0];
            EXPECT_EQ(GameplayUIManager::Find(), hud);
            const MatchHUDSettings* settings = hud->GetComponent<MatchHUDSettings>();
            ASSERT_NE(settings, nullptr);
            // Two scenes are loaded at this point; the manager has to belong to the mode scene and
            // not to the map, so that it goes when the mode scene goes.
            EXPECT_EQ(hud->gameObject().scene(), engine::SceneManager::GetSceneByName(name));

            ASSERT_TRUE(hud->hudPanel);
            EXPECT_FALSE(hud->hudPanel->activeSelf()) << "hidden until the match is past its cinematics";
            EXPECT_TRUE(hud->gameplayHUD);
            // The clock is the loaded overlay's (the free-for-all one without a match).
            ASSERT_TRUE(hud->gameUICanvas);
            ASSERT_TRUE(hud->timerText);
            // Compares addresses, so the clock must be a direct child of the very object the
            // manager holds as its canvas, not merely somewhere below it.
            EXPECT_EQ(&hud->timerText->transform().parent()->gameObject(), hud->gameUICanvas.get());
            EXPECT_EQ(hud->timerText->text, "00:00");
            IGamemodeOverlay* shown = OverlayOf(hud->overlayEntity.get());
            ASSERT_NE(shown, nullptr) << "the overlay template carries its overlay";
            // Holds for every pair of the loop, team modes included. That the scene also names an
            // overlay for its own mode is checked further down, in gamemodeUIOverlays.
            EXPECT_NE(dynamic_cast<FreeForAllUIOverlay*>(shown), nullptr);
            EXPECT_EQ(shown->timerText.get(), hud->timerText.get());
            // The end-screen stage with its camera, spots and name plate.
            auto stages = engine::FindObjectsOfType<EndScreenHandler>(true);
            ASSERT_EQ(stages.size(), 1u);
            // Compares two booleans, so it fails both ways: when a free-for-all or practice scene
            // lacks the FFA stage, and when a team scene carries it.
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
            // Two set references could still point at one object, in which case the second
            // subtitle would overwrite the first.
            EXPECT_NE(hud->subtitle1GO.get(), hud->subtitle2GO.get());
            EXPECT_TRUE(hud->subtitleParentHolder);
            ASSERT_TRUE(hud->pingMarkerID);
            // The names tell the two marker identities apart; checking only that both are set
            // would not notice them swapped.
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
            // Asks about the hierarchy and not the object's own flag, so a template that is hidden
            // by an inactive parent passes too.
            EXPECT_FALSE(hud->killFeedEntryPrefab->activeInHierarchy());
            ASSERT_TRUE(hud->bloodScreenFX);
            // The effect has to drive the image the scene's settings name, so the pointers are
            // compared and not just tested for being set.
            EXPECT_EQ(hud->bloodScreenFX->image.get(), settings->bloodScreenImage.get());
            EXPECT_FLOAT_EQ(hud->bloodScreenFX->fadeInStartAmount, 50.0f);
            EXPECT_FLOAT_EQ(hud->bloodScreenFX->maxOpacity, 0.6f);
            // The pause menu from the pool, set up and hidden under the manager; the voice-comms
            // icons' template and container.
            ASSERT_TRUE(hud->pauseMenu);
            EXPECT_FALSE(hud->pauseMenu->gameObject().activeSelf());
            // The menu comes from the pool, so its place under the manager is given at run time
            // and is not part of the scene's own layout.
            EXPECT_EQ(hud->pauseMenu->transform().parent(), &hud->transform());
            EXPECT_TRUE(hud->pauseMenu->backButton && hud->pauseMenu->leaveButton && hud->pauseMenu->scoreboardButton &&
                        hud->pauseMenu->scoreboardSingleUI && hud->pauseMenu->scoreboardContentSingle &&
                        hud->pauseMenu->scoreboardDoubleUI && hud->pauseMenu->scoreboardContentDoubleRed &&
                        hud->pauseMenu->scoreboardContentDoubleBlue);
            ASSERT_TRUE(hud->vcPrefabID);
            EXPECT_EQ(hud->vcPrefabID->name, "VCEntity");
            EXPECT_TRUE(hud->vcContentTransform);

            EXPECT_TRUE(hud->dustScreenFX && hud->nearHitScreenFX && hud->ElectricScreenFX && hud->HealingScreenFX);

            // The marker display and the compass beside the manager.
            ASSERT_TRUE(hud->markerManager);
            // The display sits on the manager's own object, and its two canvas fields, one an
            // object and one a transform, must lead to the same canvas from the settings.
            EXPECT_EQ(&hud->markerManager->gameObject(), &hud->gameObject());
            EXPECT_EQ(hud->markerManager->showMarkerCanvas.get(), settings->markerCanvas.get());
            EXPECT_EQ(hud->markerManager->markerCanvas.get(), &settings->markerCanvas->transform());
            // The live instance is global and the loop replaces the scenes each round, so a stale
            // pointer from the previous pair would show up here.
            EXPECT_EQ(MarkerManager::Live(), hud->markerManager.get());
            ASSERT_TRUE(hud->hudCompass);
            ASSERT_TRUE(hud->hudCompass->compassImage);
            // Has to come after the check that the panel starts hidden, because it changes that
            // state for the rest of this round.
            hud->hudPanel->SetActive(true);  // its images wake with it
            EXPECT_NE(hud->hudCompass->compassImage->texture, nullptr) << "the generated strip";
            EXPECT_FLOAT_EQ(hud->hudCompass->compassUnit, 2.0f);
            EXPECT_TRUE(hud->hudCompass->compassDegreesText);
            EXPECT_TRUE(hud->hudCompass->compassRoomText);

            // The scene's own mode has its overlay (a missing one would fall back with an error).
            bool overlay = false;
            // An entry counts only with both the right mode and a set overlay; one that names the
            // mode but holds nothing leaves the flag false.
            for (const GamemodeUIOverlay& o : hud->gamemodeUIOverlays)
                if (o.gamemode == mode && o.overlay) overlay = true;
            EXPECT_TRUE(overlay);

            // The spectating overlay, initialised and hidden, with a panel per watched kind, and
            // the refusal-symbol indicator with a symbol per kind.
            ASSERT_TRUE(hud->spectatingManager);
            EXPECT_FALSE(hud->spectatingManager->shown());
            // The instance is already reachable while the overlay is hidden, so callers need not
            // wait until it is shown.
            EXPECT_EQ(SpectatingManager::instance(), hud->spectatingManager.get());
            for (StreamObjectType kind : {StreamObjectType::Operator, StreamObjectType::Drone, StreamObjectType::CCTV})
                EXPECT_TRUE(hud->spectatingManager->controllerPanels[kind]) << static_cast<int>(kind);
            EXPECT_TRUE(hud->spectatingManager->playerItem);
            const auto* symbols = dynamic_cast<const HudSymbolIndicatorEntity*>(hud->hudSymbolIndicatorEntity.get());
            ASSERT_NE(symbols, nullptr);
            EXPECT_EQ(symbols->hudImageIndicators.size(), 5u);

            // The log was cleared before the loads, so this covers the loading, the waking and the
            // panel's activation for this pair alone.
            EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
            ++checked;
        }
    }
    // Without this count an empty or shortened list of maps and modes would pass, since the loop
    // would simply check less.
    EXPECT_EQ(checked, 18);
}

TEST_F(MatchHudSceneTest, TheSettingsAttachOneManagerWhenTheyWake) {
    auto* go = engine::GameObject::Create("HUD");
    // Made inactive first, so that adding the settings does not wake them yet and the state before
    // waking can be observed.
    go->SetActive(false);
    ASSERT_NE(go->AddComponent<MatchHUDSettings>(), nullptr);
    EXPECT_EQ(go->GetComponent<MatchGameplayUIManager>(), nullptr) << "not awake yet";
    go->SetActive(true);
    EXPECT_EQ(go->GetComponents<MatchGameplayUIManager>().size(), 1u);
    // A second off and on repeats the enabling but not the first waking; a manager added on every
    // enabling would make the count 2.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(go->GetComponents<MatchGameplayUIManager>().size(), 1u);
}

namespace {
// A template of the HUD's pool, by its identity's address (none when either does not load).
template <class T>
T* FromPool(const char* identity) {
    // The address serves both as the reference to load and as the name handed along with it. A
    // failed load skips the pool and gives null, which the callers turn into a test failure.
    IdentityPtr id = LoadAuthoredIdentity(engine::AssetReference{identity}, "test", identity);
    return id ? PoolingManager::GetFromPool<T>(id) : nullptr;
}
}  // namespace

// The HUD's authored templates: the player cards the mode overlays spawn, the spectating
// overlay's strip entry and the symbol indicator load with every part wired and no error.
TEST_F(MatchHudSceneTest, ThePlayerCardsComeFromThePoolWithTheirParts) {
    auto* team = FromPool<PlayerAvatarCQB>("identities/hud/avatars/TeamAvatar");
    ASSERT_NE(team, nullptr);
    auto* bomb = FromPool<PlayerAvatarBombDefuse>("identities/hud/avatars/BombDefuseAvatar");
    ASSERT_NE(bomb, nullptr);
    // The bomb card is cast to the team card's type because a braced list in a range loop needs
    // one element type. Both kinds thus go through the same checks.
    for (PlayerAvatarCQB* card : {team, static_cast<PlayerAvatarCQB*>(bomb)}) {
        EXPECT_TRUE(card->operatorPreview && card->healthFiller && card->borderImage);
        EXPECT_TRUE(card->unknownOperator && card->loading && card->eliminated && card->unavailable);
        EXPECT_TRUE(card->borderMe && card->borderOthers);
        // Called after the wiring checks because it changes the card: the preview must then show
        // the sprite for an unavailable player.
        card->Disable();
        EXPECT_EQ(card->operatorPreview->sprite, card->unavailable);
    }
    EXPECT_TRUE(bomb->hasDefuser);
    auto* ffa = FromPool<PlayerAvatarFFA>("identities/hud/avatars/FFAAvatar");
    ASSERT_NE(ffa, nullptr);
    EXPECT_TRUE(ffa->statsImage && ffa->statsText && ffa->rankDisplayImage);
    EXPECT_EQ(ffa->rankIcons.size(), 3u);
    // Exactly three states have an icon, and None must not be among them, so an unranked player
    // has no badge to look up.
    EXPECT_FALSE(ffa->rankIcons.count(PlayerFFAState::None));
    auto* entry = FromPool<PlayerSpectationAvatar>("identities/hud/SpectationEntry");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->operatorImage && entry->crossedImage && entry->borderImage);
    EXPECT_TRUE(entry->borderSelectedSprite && entry->borderDefaultSprite);
    EXPECT_GT(entry->selectedSize, entry->defaultSize);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

TEST_F(MatchHudSceneTest, TheSymbolIndicatorHasASymbolPerKind) {
    // Built straight from the prefab's path and not through the pool, so the template is tested
    // apart from any identity.
    engine::GameObject* go = engine::Instantiate(std::string("prefabs/hud/SymbolIndicator"));
    ASSERT_NE(go, nullptr);
    auto* indicator = go->GetComponent<HudSymbolIndicatorEntity>();
    ASSERT_NE(indicator, nullptr);
    // Kinds 0 to 4 are the five symbols the scene test counts. Walking the numbers names the
    // missing kind, which a size check alone cannot do.
    for (int kind = 0; kind <= 4; ++kind) {
        auto it = indicator->hudImageIndicators.find(static_cast<HudSymbolIndicatorType>(kind));
        ASSERT_NE(it, indicator->hudImageIndicators.end()) << kind;
        ASSERT_TRUE(it->second.icon);
        EXPECT_TRUE(it->second.icon->sprite);
        // The sprite is set but fully transparent, so a fresh indicator shows nothing although it
        // is complete.
        EXPECT_FLOAT_EQ(it->second.icon->color.a, 0);
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
}

// The spectating overlay of a mode scene ends its listeners with the scene, though the HUD
// root was never shown (its creation and end hooks run with the manager's object).
TEST_F(MatchHudSceneTest, TheSpectatingOverlaysListenersEndWithTheSceneBeforeTheHudWasShown) {
    StandInCurrentMatch current;
    current.match = CurrentMatchInfo{"Subway", MatchGameModeType::BombDefuse};
    auto token = engine::RegisterService<const ICurrentMatchSource>(&current);
    // The count is shared by the whole process, so the test compares with the value before the
    // load and does not expect a fixed number.
    const int before = ChangeUIForController::listenerCount();
    engine::SceneManager::LoadScene("Subway", engine::LoadSceneMode::Single);
    engine::SceneManager::LoadScene("Subway_BombDefuse", engine::LoadSceneMode::Additive);
    Frames(1);
    auto managers = engine::FindObjectsOfType<MatchGameplayUIManager>(true);
    ASSERT_EQ(managers.size(), 1u);
    // A precondition of the test: had the panel been shown, the case in the test's name would not
    // be covered.
    ASSERT_FALSE(managers[0]->hudPanel->activeSelf());
    // Proves that the overlay did subscribe; otherwise the events sent below would reach nothing
    // and the test would say little.
    EXPECT_GT(ChangeUIForController::listenerCount(), before);
    log.Clear();
    // Loading the map alone removes the mode scene, and the manager and its overlay with it.
    engine::SceneManager::LoadScene("Subway", engine::LoadSceneMode::Single);
    Frames(2);
    EXPECT_EQ(SpectatingManager::instance(), nullptr);
    // A listener left behind would be called here for an overlay that has gone, with a null
    // argument; an exception it raised is what the last line counts.
    ChangeUIForController changed;
    changed.Invoke(nullptr);
    RegisterControllerEvent registered;
    registered.Invoke(nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
}

TEST_F(MatchHudSceneTest, TheScoreboardTemplatesLoadWithEveryLabelColumnAndRowIdentity) {
    struct Case {
        const char* panel;
        const char* rowType;
    };
    // Each panel is paired with the row type it must spawn, so a team panel that names the
    // free-for-all row fails although every label is wired.
    const Case cases[] = {{"identities/hud/scoreboard/ScoreboardPanelCQB", "ScoreboardEntryCQB"},
                          {"identities/hud/scoreboard/ScoreboardPanelFFA", "ScoreboardEntryFFA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        log.Clear();
        Entity* panel = PoolingManager::GetFromPool(LoadAuthoredIdentity(engine::AssetReference{c.panel}, "test", "panel"),
                                                    true, false, std::nullopt, false, nullptr);
        ASSERT_NE(panel, nullptr);
        auto* board = panel->GetComponent<ScoreboardBase>();
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(board->scoreboardEntryIdentity);
        ASSERT_TRUE(board->scoreboardEntryForPauseMenuIdentity);
        // The row is taken by the identity stored in the panel, not by an address of its own,
        // which tests the chain from panel to row that a real scoreboard follows.
        auto* row = PoolingManager::GetFromPool<ScoreboardEntry>(board->scoreboardEntryIdentity, true, false, false, nullptr);
        ASSERT_NE(row, nullptr);
        // The pool hands the row out as the common base type, so its concrete type is told by
        // name.
        EXPECT_STREQ(row->typeName(), c.rowType);
        EXPECT_TRUE(row->username && row->score && row->kills && row->deaths && row->assists && row->ping &&
                    row->addFriendButton && row->reportButton);
        // The button starts hidden on a fresh row, before any player has been assigned to it.
        EXPECT_FALSE(row->addFriendButton->gameObject().activeSelf());
        EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
    }
}

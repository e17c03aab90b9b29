// The whole client offline on the free-for-all test yard (assets/scenes/TestYard.scene.json), in
// virtual time: a returning guest signs in, the menu loads a free-for-all match on "TestYard"
// through the in-process match server and the client free-for-all mode, and from then on the
// local player acts only through injected keys and mouse buttons. He spawns at the first spawn
// point (0, 0, -12) facing +z, walks to the vault obstacle (a 1 m wall at z -8 with its landing
// points), vaults it, aims and fires at the penetrable wall on layer 16 (z 0.9) until the
// magazine is dry, with every shot's hit request reaching the server, reloads, walks into the
// kill box (z -4..-2): the scene camera, the suicide and the death camera follow, the server
// respawns him after its respawn time and the death camera closes; then the match plays on to
// the end of its game stage and the result arrives. No error is logged that the test does not
// expect.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "offline_client.hpp"
#include "core/services/scene_loading_services.hpp"

#include "core/audio/global_fmod_event.hpp"
#include "platform/audio_components.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "presentation/audio/voice_line_manager.hpp"
#include "presentation/presentation_types.hpp"

#include "engine/camera.hpp"
#include "engine/input.hpp"
#include "engine/quality.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render_data.hpp"
#include "menus/windows/common_windows.hpp"
#include "support/reference_image.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "offline_server/offline_ffa.hpp"
#include "match/selection_auto_player.hpp"
#include "match/selection_stages.hpp"
#include "match/selection_ui_manager.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/replication/transform_sync.hpp"
#include "player/death_camera.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/controller_handler.hpp"
#include "player/player_entity.hpp"
#include "player/scene_camera_controller.hpp"
#include "weapons/projectile_simulation.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

using namespace quelmark;
using engine::InputInjector;
using engine::KeyCode;

namespace {

constexpr const char* kMap = "TestYard";
// The course of the first spawn point, along +z (see the scene file).
constexpr float kSpawnZ = -12.0f;
constexpr float kVaultObstacleFace = -8.2f;    // the obstacle's near face
constexpr float kVaultLandingZ = -6.4f;        // its far landing point
constexpr float kPenetrableWallFace = 0.9f;    // the layer-16 wall's near face
constexpr float kKillBoxNear = -4.0f;          // the kill box spans z -4..-2
using app_testing::kPlayFrame;

class FreeForAllAcceptance : public app_testing::OfflineClientTest {
protected:
    // Notes the match states of the streams and the results the client receives.
    void WatchResponses() {
        StormvaleNetwork* net = Network();
        ASSERT_NE(net, nullptr);
        net->gameServerHandlers.offline = [net, this](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            using RS = GameServerResponseTags;
            if (args.Tag == static_cast<uint16_t>(RS::SendMatchStream)) {
                MessageReader head = args.GetAsReader();
                if (ReadMatchStreamHead(head).state == MatchState::MatchEndedPhase && endedStreams_++ == 0)
                    endedAt_ = engine::Time::realtimeSinceStartup();
            }
            // The server's answer to one hit request: a record per hit.
            if (args.Tag == static_cast<uint16_t>(RS::HitObject)) {
                ++hitAnswers_;
                if (const auto* list = std::any_cast<std::vector<RecordPtr>>(&args.GetData()))
                    for (const RecordPtr& r : *list)
                        if (auto hit = std::dynamic_pointer_cast<HitObjectReponse>(r); hit && hit->position) {
                            hitPoints_.push_back(hit->position->GetVector3());
                            hitWeapons_.push_back(hit->weaponID);
                        }
            }
            if (args.Tag == static_cast<uint16_t>(RS::PlayerDied)) ++deaths_;
            if (args.Tag == static_cast<uint16_t>(RS::MatchResult)) {
                ++results_;
                resultAfterEnd_ = endedStreams_ > 0;
            }
            net->OnGameServerMessageReceived(sender, args);
        };
    }

    static player::MovementController* Mover() {
        player::PlayerEntity* me = Me();
        return me ? me->movementController.get() : nullptr;
    }
    // The operator in the player's hands: in use by him, its controls mounted, its gun drawn.
    static bool InControl() {
        player::PlayerEntity* me = Me();
        if (!me || !me->operatorNetwork || !me->operatorNetwork->isCurrentlyUsedAndMine()) return false;
        if (player::PlayerMode::CurrentPlayerMode != player::PlayerModes::Playing) return false;
        Weapon* gun = Gun();
        return gun && me->weaponController && !me->weaponController->IsSwitching();
    }
    // What stands between the player and his operator, for a failure's message.
    static std::string Describe() {
        player::PlayerEntity* me = Me();
        std::string out = "\n  operator view " + std::to_string(MyOperator() != nullptr) + ", entity " +
                          std::to_string(me != nullptr);
        if (!me) return out;
        out += ", in use and mine " +
               std::to_string(me->operatorNetwork && me->operatorNetwork->isCurrentlyUsedAndMine()) + ", player mode " +
               std::to_string(static_cast<int>(player::PlayerMode::CurrentPlayerMode)) + ", held item " +
               std::to_string(me->weaponController && me->weaponController->currentUseable) + ", gun " +
               std::to_string(Gun() != nullptr) + ", switching " +
               std::to_string(me->weaponController && me->weaponController->IsSwitching());
        if (player::ControllerHandler::hasInstance()) {
            player::ControllerHandler* h = player::ControllerHandler::instance();
            IController* current = player::ControllerHandler::currentController();
            out += ", registry: current " + std::string(current ? "set" : "none") + (current == static_cast<IController*>(me->operatorNetwork.get()) ? " (the operator)" : "") +
                   ", cooldown " + std::to_string(h->isInCooldown) + ", switching " +
                   std::to_string(h->changeControllerRoutine.running()) + ", operator selectable " +
                   std::to_string(me->operatorNetwork && me->operatorNetwork->isSelectable());
        } else {
            out += ", no registry";
        }
        return out;
    }
    static engine::Vector3 At() {
        player::PlayerEntity* me = Me();
        return me ? me->transform().position() : engine::Vector3{};
    }
    static bool DeathCameraOpen() {
        for (player::BasicDeathCamLogic* cam : engine::FindObjectsOfType<player::BasicDeathCamLogic>())
            if (cam && cam->gameObject().activeInHierarchy()) return true;
        return false;
    }

    // A number of the yard's shipped free-for-all settings.
    static double ShippedSetting(const std::string& key) {
        const std::string text =
            app_testing::ReadText(std::string(QM_APP_TEST_ASSETS_DIR) + "/maps/TestYard/FreeForAll/settings.json");
        const size_t at = text.find("\"" + key + "\"");
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << key << " in the shipped settings";
            return 0;
        }
        return std::stod(text.substr(text.find(':', at) + 1));
    }

    // The window renderer, offscreen at 1280 x 720, draws the next frame into shot (none, with a
    // line saying so, where there is no OpenGL context and none is required).
    void DrawOneFrame(const char* what, std::shared_ptr<engine::Texture2D>& shot) {
        engine::RenderDeviceOptions o;
        o.width = 1280, o.height = 720;
        o.visible = false;
        std::string why;
        std::unique_ptr<engine::RenderDevice> device = engine::RenderDevice::Create(o, &why);
        if (!device) {
            const char* require = std::getenv("QM_REQUIRE_GL");
            if (require && std::string(require) == "1") FAIL() << "No OpenGL 3.3 context: " << why;
            std::printf("No OpenGL 3.3 context here (%s): %s is not drawn\n", why.c_str(), what);
            return;
        }
        engine::RenderPipeline::SetMsaaSampleCount(1);
        Frames(1, kPlayFrame);
        shot = std::make_shared<engine::Texture2D>();
        device->CaptureNextFrame(shot);
        device->RenderFrame();
    }
    // The window renderer, offscreen, draws the player's first frame in control: the yard, the
    // arms and the gun. Written to the build's image folder and checked by what any sensible
    // picture of it shows (no reference: the yard's look belongs to its own image tests).
    void CheckFirstPersonScreenshot() {
        engine::Screen::SetResolution(1280, 720, false);
        std::shared_ptr<engine::Texture2D> shot;
        ASSERT_NO_FATAL_FAILURE(DrawOneFrame("the first-person screenshot", shot));
        if (!shot) return;
        const engine::Camera* view = engine::Camera::main();
        ASSERT_NE(view, nullptr) << "no main camera in the first-person view";
        const engine::Color c = view->backgroundColor;
        const engine::Color32 clear{uint8_t(std::lround(c.r * 255)), uint8_t(std::lround(c.g * 255)),
                                    uint8_t(std::lround(c.b * 255)), 255};
        const std::string path = std::string(QM_TEST_OUTPUT_DIR) + "/ffa_first_person.png";
        testing_support::WritePng(*shot, path);
        ASSERT_EQ(shot->width, 1280);
        ASSERT_EQ(shot->height, 720);
        // The arms and the gun: the lower right of the view is mostly covered (rows run from
        // the bottom).
        int covered = 0, total = 0;
        for (int y = 0; y < 720 / 3; ++y)
            for (int x = 1280 / 2; x < 1280; ++x, ++total) {
                const engine::Color32 p = shot->pixels32()[size_t(y) * 1280 + size_t(x)];
                covered += std::max({std::abs(p.r - clear.r), std::abs(p.g - clear.g), std::abs(p.b - clear.b)}) > 2;
            }
        EXPECT_GT(covered, total / 5) << "no arms and gun in the lower right of " << path;
        // The match HUD over the sky: the clock and the compass strip draw white in the top band.
        int hud = 0;
        for (int y = 720 - 130; y < 720; ++y)
            for (int x = 280; x < 1000; ++x) {
                const engine::Color32 p = shot->pixels32()[size_t(y) * 1280 + size_t(x)];
                hud += p.r > 220 && p.g > 220 && p.b > 220;
            }
        EXPECT_GT(hud, 300) << "no match clock and compass at the top of " << path;
        // The yard around them.
        EXPECT_GT(MapRenderers(), 0) << "the yard draws nothing";
        EXPECT_EQ(testing_support::CheckSceneImage(*shot, clear), "") << path;
    }
    // Mesh renderers of the level itself (not of operators or held items).
    static int MapRenderers() {
        int n = 0;
        for (engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>())
            n += r->gameObject().scene() && r->gameObject().scene()->name() == kMap ? 1 : 0;
        return n;
    }

    void Press(KeyCode key) {
        InputInjector::KeyDown(key);
        Frames(1, kPlayFrame);
        InputInjector::KeyUp(key);
        Frames(1, kPlayFrame);
    }

    int hitAnswers_ = 0;
    int deaths_ = 0;
    std::vector<engine::Vector3> hitPoints_;
    std::vector<std::string> hitWeapons_;
    int endedStreams_ = 0;
    double endedAt_ = 0;
    int results_ = 0;
    bool resultAfterEnd_ = false;
};

TEST_F(FreeForAllAcceptance, TheLocalPlayerPlaysTheTestYardByInputFromSpawnToTheMatchResult) {
    // ---- a returning guest at the menu
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_TRUE(Network());

    // ---- free-for-all on the test yard
    LoadIntoMatch(MatchGameModeType::FreeForAll, kMap);
    ASSERT_TRUE(RunUntil([&] { return Mode("FFAGamemode") != nullptr && SceneLoaded("TestYard_FreeForAll"); }))
        << "no free-for-all match on the test yard" << Tail();
    ASSERT_NO_FATAL_FAILURE(WatchResponses());
    {
        // Bots are off in the yard's match settings: the player is alone.
        ASSERT_TRUE(RunUntil([&] { return Network()->currentMatch() && Network()->currentMatch()->settings; }));
        EXPECT_FALSE(Network()->currentMatch()->settings->useBots);
    }

    // ---- the selection screen's loadout, then the spawn
    ASSERT_TRUE(RunUntil([&] { return ClientState() == MatchState::GamePhase; })) << Tail();
    const double gameStage = engine::Time::realtimeSinceStartup();
    ConfirmLoadout("rookie_defender", {"AR04", "PS03"});
    std::string seen;
    ASSERT_TRUE(RunUntil([&] { return InControl(); }, 2000, [&] {
        if (MyOperator()) seen = Describe();
    })) << "the operator never came into the player's hands" << seen << Tail();
    EXPECT_EQ(BotOperators().size(), 0u);
    EXPECT_NEAR(At().x, 0, 0.3f);
    EXPECT_NEAR(At().z, kSpawnZ, 0.5f);
    ASSERT_NO_FATAL_FAILURE(CheckFirstPersonScreenshot());

    // ---- walk forward to the obstacle
    InputInjector::KeyDown(KeyCode::W);
    const bool walked = PlayUntil([&] { return At().z > kVaultObstacleFace - 2.6f; }, 10);
    InputInjector::KeyUp(KeyCode::W);
    ASSERT_TRUE(walked) << "the operator did not walk: at z " << At().z << Tail();
    PlayUntil([] { return false; }, 0.5);  // come to rest
    ASSERT_LT(At().z, kVaultObstacleFace - 0.6f) << "walked into the obstacle";
    ASSERT_GT(At().z, kVaultObstacleFace - 2.0f) << "stopped short of the obstacle";

    // ---- vault it
    player::MovementController* mover = Mover();
    ASSERT_TRUE(mover);
    Press(KeyCode::Space);
    ASSERT_TRUE(mover->isVaulting) << "no vault started at z " << At().z << Tail();
    ASSERT_TRUE(PlayUntil([&] { return !Mover() || !Mover()->isVaulting; }, 4));
    PlayUntil([] { return false; }, 0.3);
    EXPECT_GT(At().z, kVaultObstacleFace + 0.4f + 0.3f) << "the vault did not cross the obstacle";
    EXPECT_NEAR(At().z, kVaultLandingZ, 0.6f);
    EXPECT_LT(At().z, kKillBoxNear);

    // ---- aim and fire at the penetrable wall until the magazine is dry
    Weapon* gun = Gun();
    ASSERT_TRUE(gun);
    const float magazine = gun->maxAmmoInClip();
    ASSERT_GT(magazine, 0) << "the gun holds no rounds";
    ASSERT_EQ(gun->currentAmmoInClip(), magazine);
    const int hitsBefore = hitAnswers_;
    const long shotsBefore = weapons::SimulationHandler::Current()->shotsStarted();
    InputInjector::KeyDown(KeyCode::Mouse1);
    PlayUntil([] { return false; }, 0.6);
    EXPECT_TRUE(Mover()->adsControl()) << "not aiming";
    InputInjector::KeyDown(KeyCode::Mouse0);
    const bool dry = PlayUntil([&] { return Gun() && Gun()->currentAmmoInClip() <= 0; }, 20);
    InputInjector::KeyUp(KeyCode::Mouse0);
    InputInjector::KeyUp(KeyCode::Mouse1);
    ASSERT_TRUE(dry) << "the magazine did not run dry: " << (Gun() ? Gun()->currentAmmoInClip() : -1) << Tail();
    PlayUntil([] { return false; }, 0.5);  // the last shots' requests go out
    const int shots = static_cast<int>(magazine);
    EXPECT_EQ(hitAnswers_ - hitsBefore, shots) << "the server answers one hit request per shot; shots simulated "
        << weapons::SimulationHandler::Current()->shotsStarted() - shotsBefore;
    int onTheWall = 0;
    for (const engine::Vector3& p : hitPoints_) onTheWall += std::abs(p.z - kPenetrableWallFace) < 0.05f ? 1 : 0;
    std::string points;
    for (const engine::Vector3& p : hitPoints_)
            points += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
    EXPECT_EQ(onTheWall, shots) << "every shot struck the layer-16 wall's face:" << points;
    for (const std::string& w : hitWeapons_) EXPECT_EQ(w, "AR04");

    // ---- reload
    Press(KeyCode::R);
    ASSERT_TRUE(PlayUntil([&] { return Gun() && !Gun()->reloading() && Gun()->currentAmmoInClip() == magazine; }, 8))
        << "the reload did not refill the magazine: " << (Gun() ? Gun()->currentAmmoInClip() : -1) << Tail();

    // ---- into the kill box: the suicide, the death camera, the respawn
    const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    ASSERT_TRUE(local);
    const int32_t deathsBefore = local->deaths();
    InputInjector::KeyDown(KeyCode::W);
    const bool fell = PlayUntil([&] { return deaths_ > 0; }, 10);
    InputInjector::KeyUp(KeyCode::W);
    ASSERT_TRUE(fell) << "no death after the kill box; at z " << At().z << Tail();
    EXPECT_FALSE(log.ContainsSubstring("No scene camera to switch to")) << "the fall found no scene camera";
    EXPECT_EQ(deaths_, 1);
    const double died = engine::Time::realtimeSinceStartup();
    ASSERT_TRUE(PlayUntil([&] { return DeathCameraOpen(); }, 3)) << "no death camera" << Tail();
    EXPECT_FALSE(InControl());
    ASSERT_TRUE(PlayUntil([&] { return InControl(); }, 15)) << "no respawn" << Tail();
    const double respawned = engine::Time::realtimeSinceStartup();
    const engine::Vector3 respawnedAt = At();
    EXPECT_GE(respawned - died, offline_server::OfflineFFAGamemode::kRespawnSeconds - 0.1);
    EXPECT_LT(respawned - died, offline_server::OfflineFFAGamemode::kRespawnSeconds + 2.0);
    PlayUntil([] { return false; }, 0.5);
    EXPECT_FALSE(DeathCameraOpen()) << "the death camera stayed open";
    EXPECT_EQ(player::ControllerHandler::currentController(), static_cast<IController*>(Me()->operatorNetwork.get()));
    // A suicide: one death, no kill.
    EXPECT_EQ(local->deaths(), deathsBefore + 1);
    EXPECT_EQ(local->kills(), 0);
    EXPECT_EQ(deaths_, 1);
    // The respawn is at the next spawn point, away from the course.
    EXPECT_NEAR(respawnedAt.x, -12, 0.5f);
    EXPECT_NEAR(respawnedAt.z, -12, 0.5f);
    EXPECT_NEAR(At().x, -12, 0.5f) << "moved without input after the respawn";
    EXPECT_NEAR(At().z, -12, 0.5f) << "moved without input after the respawn";

    // ---- play on until the end of the game stage and the result
    ASSERT_TRUE(RunUntil([&] { return SceneLoaded("AfterMatch"); }, 6000)) << "the match did not end" << Tail();
    EXPECT_GE(endedStreams_, 1) << "no stream in MatchEndedPhase";
    // Ended by the stage clock: the game stage ran its whole length.
    EXPECT_NEAR(endedAt_ - gameStage, ShippedSetting("gamephaseTime"), 1.0);
    EXPECT_EQ(results_, 1);
    EXPECT_TRUE(resultAfterEnd_) << "the result came before the ended stream";
    ASSERT_TRUE(RunUntil([&] { return app_testing::AfterMatchSummary() != nullptr; }));
    menus::SummaryAfterMatchPageSummary* screen = app_testing::AfterMatchSummary();
    ASSERT_NE(screen->lastMatchData, nullptr);
    EXPECT_EQ(screen->lastMatchData->gamemode, MatchGameModeType::FreeForAll);

    // ---- the after-match summary: the offline result's title and one row per player
    {
        std::string winner;
        int32_t score = 0;
        screen->lastMatchData->GetFeaturedScore(winner, score);
        const MatchPlayerPtr me = screen->lastMatchData->GetLocalPlayer();
        ASSERT_TRUE(me);
        EXPECT_EQ(screen->titleTextText->text, winner == me->playerID ? "VICTORY" : "DEFEAT");
        EXPECT_FALSE(screen->allyPointsText->gameObject().activeSelf());
        ASSERT_EQ(screen->rows().size(), screen->lastMatchData->players.size());
        for (size_t i = 0; i < screen->rows().size(); ++i) {
            ASSERT_TRUE(screen->rows()[i]);
            EXPECT_EQ(screen->rows()[i]->shownPlayer(), screen->lastMatchData->players[i]);
            EXPECT_TRUE(screen->rows()[i]->gameObject().activeInHierarchy());
        }
        bool named = false;
        for (engine::Text* t : screen->rows()[0]->GetComponentsInChildren<engine::Text>())
            named = named || t->text.find(me->playerName) != std::string::npos;
        EXPECT_TRUE(named) << "the first row names the local player";
    }
    // ---- the progression page: the offline result carries no progression, so its fallback view
    {
        auto* container = engine::FindObjectOfType<menus::AftermatchPageContainer>();
        ASSERT_NE(container, nullptr);
        container->OpenProgressionPage();
        ASSERT_TRUE(RunUntil([&] { return !engine::FindObjectsOfType<menus::ProgressionAfterMatchPageSummary>().empty(); }))
            << Tail();
        RunUntil([] { return false; }, 30);
        auto* progression = engine::FindObjectsOfType<menus::ProgressionAfterMatchPageSummary>()[0];
        EXPECT_TRUE(progression->fallbackParent->activeInHierarchy());
        EXPECT_FALSE(progression->progressionParent->activeSelf());
        EXPECT_TRUE(container->returnButton->activeSelf());
        EXPECT_TRUE(container->requeueButton->activeSelf());
        for (auto* w : engine::FindObjectsOfType<menus::PlayFabErrorWindow>())
            EXPECT_FALSE(w->gameObject().activeInHierarchy()) << "an error window is open";
        app_testing::BackToTheMenuFromTheAfterMatch();
        ASSERT_TRUE(RunUntil([&] { return MenuReady(); })) << "no menu after the after-match pages" << Tail();
        for (auto* w : engine::FindObjectsOfType<menus::PlayFabErrorWindow>())
            EXPECT_FALSE(w->gameObject().activeInHierarchy()) << "an error window is open";
    }

    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
    // The only errors: the three item-data calls the offline backend does not answer, once each
    // for every connection sequence (the start's, and the play button's when the start's had
    // ended); a sequence's item data opens with the inventory. And offline there is no news:
    // the welcome page says so each time it opens (its login function answered).
    std::vector<std::string> errors = log.messages(engine::LogType::Error);
    std::sort(errors.begin(), errors.end());
    const int sequences = log.CountSubstring("[NetworkAPIManager] JSON Response for GetPlayerInventory");
    EXPECT_GE(sequences, 1);
    std::vector<std::string> expected;
    for (const char* call : {"GetCurrentRankSeason", "GetEventsForPlayer", "GetPlayerRank"})
        for (int i = 0; i < sequences; ++i)
            expected.push_back(std::string("String Error: (") + call + ") Couldnt parse FunctionResult");
    // The progression page leaves the finished match; the in-process server is gone by then and
    // the offline connection says so for the leave request.
    expected.push_back("The offline client has no server to send tag 22 to");
    for (int i = 0; i < log.CountSubstring("Received Login Reward: "); ++i) expected.push_back("No news items found");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(errors, expected);
}

}  // namespace

// What the audio of the same match plays, from the recording studio's calls: footsteps with
// their material, the gun's fire loop, the announcer's generic channel and the menu music.
namespace {

constexpr const char* kStepEvent = "event:/Footsteps/Step";
constexpr const char* kFireEvent = "event:/Weapons/AR04/Fire";
constexpr const char* kAnnouncerRoundStart = "event:/VOs/Announcer/NeutralRoundStart";
constexpr const char* kMenuMusic = "event:/Music/MenuLoop";
// The yard's floor: CONCRETE up to z -10.25, METAL beyond (see the scene file).
constexpr float kFloorSeamZ = -10.25f;

class FreeForAllAudio : public FreeForAllAcceptance {
protected:
    void SetUp() override {
        FreeForAllAcceptance::SetUp();
        studio_ = dynamic_cast<platform::RecordingAudioService*>(&platform::Audio());
        ASSERT_NE(studio_, nullptr);
        ASSERT_TRUE(studio_->LoadBank());
    }

    // Reads the calls recorded since the last look (the record is bounded, so every frame).
    void Watch() {
        for (const platform::RecordingAudioService::Call& c : studio_->calls()) {
            if (c.op == "CreateInstance") {
                paths_[c.instance.handle] = c.path;
                continue;
            }
            auto it = paths_.find(c.instance.handle);
            const std::string& path = it == paths_.end() ? none_ : it->second;
            if (c.op == "SetParameterByID" && path == kStepEvent && c.id == materialId_) {
                steps_.push_back({c.value, StepZ()});
            } else if (c.op == "Start" && path == kFireEvent) {
                ++gunStarts_;
            } else if (c.op == "Stop" && path == kFireEvent) {
                ++gunStops_;
            } else if (c.op == "Start" && path == kAnnouncerRoundStart) {
                announcerStarts_.push_back(c.instance);
            } else if (c.op == "Start" && path == kMenuMusic) {
                ++menuMusicStarts_;
            }
        }
        studio_->Clear();
        // The announcer's line plays on the generic channel.
        if (!announcerStarts_.empty() && presentation::VoiceLineManager::hasInstance()) {
            const auto& bank = presentation::VoiceLineManager::instance()->AudioBank;
            auto channel = bank.find(VoiceSourceID::Generic);
            if (channel != bank.end() && channel->second && channel->second->currentAudio == announcerStarts_.back())
                onGenericChannel_ = true;
        }
    }
    static float StepZ() { return At().z; }

    bool WatchUntil(const std::function<bool()>& reached, double seconds) {
        return PlayUntil([&] {
            Watch();
            return reached();
        }, seconds);
    }

    struct Step {
        float material;
        float z;
    };
    platform::RecordingAudioService* studio_ = nullptr;
    platform::ParameterId materialId_ = 0;
    std::map<uint64_t, std::string> paths_;
    const std::string none_;
    std::vector<Step> steps_;
    int gunStarts_ = 0, gunStops_ = 0, menuMusicStarts_ = 0;
    std::vector<platform::EventInstance> announcerStarts_;
    bool onGenericChannel_ = false;
};

TEST_F(FreeForAllAudio, FootstepsGunLoopAnnouncerAndTheMenuMusicAfterTheMatch) {
    GlobalFmodEvent step;
    step.eventPath = kStepEvent;
    step.parameters = {"Material"};
    materialId_ = step.ParameterIdAt(0);
    ASSERT_NE(materialId_, 0u);

    // ---- the menu's playlist plays
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    Watch();
    ASSERT_TRUE(RunUntil([&] {
        Watch();
        return menuMusicStarts_ > 0;
    })) << "no menu music" << Tail();

    // ---- the free-for-all on the yard: the announcer on the generic channel at the game stage
    LoadIntoMatch(MatchGameModeType::FreeForAll, kMap);
    ASSERT_TRUE(RunUntil([&] {
        Watch();
        return Mode("FFAGamemode") != nullptr && SceneLoaded("TestYard_FreeForAll");
    })) << Tail();
    ASSERT_TRUE(RunUntil([&] {
        Watch();
        return ClientState() == MatchState::GamePhase;
    })) << Tail();
    ConfirmLoadout("rookie_defender", {"AR04", "PS03"});
    ASSERT_TRUE(RunUntil([&] {
        Watch();
        return InControl();
    }, 2000)) << "the operator never came into the player's hands" << Tail();
    EXPECT_EQ(announcerStarts_.size(), 1u) << "the round-start line once";
    EXPECT_TRUE(onGenericChannel_) << "the round-start line is not the generic channel's";
    const int menuStartsBeforeMatchEnd = menuMusicStarts_;

    // ---- walk from the concrete onto the metal and stop short of the obstacle
    ASSERT_LT(At().z, kFloorSeamZ);
    steps_.clear();
    InputInjector::KeyDown(KeyCode::W);
    const bool walked = WatchUntil([&] { return At().z > kVaultObstacleFace - 1.4f; }, 10);
    InputInjector::KeyUp(KeyCode::W);
    ASSERT_TRUE(walked) << "the operator did not walk: at z " << At().z << Tail();
    WatchUntil([] { return false; }, 0.6);  // come to rest: the stop step
    std::string seen;
    for (const Step& s : steps_) seen += " (" + std::to_string(s.material) + " at z " + std::to_string(s.z) + ")";
    ASSERT_GE(steps_.size(), 3u) << "steps:" << seen;
    const auto concrete = static_cast<float>(ImpactMaterial::CONCRETE);
    const auto metal = static_cast<float>(ImpactMaterial::METAL);
    EXPECT_EQ(steps_.front().material, concrete) << "steps:" << seen;
    EXPECT_EQ(steps_.back().material, metal) << "steps:" << seen;
    for (const Step& s : steps_)
        EXPECT_EQ(s.material, s.z < kFloorSeamZ - 0.2f ? concrete : s.z > kFloorSeamZ + 0.2f ? metal : s.material)
            << "steps:" << seen;

    // ---- a burst: the fire loop starts once and stops when the trigger is let go
    ASSERT_TRUE(Gun());
    InputInjector::KeyDown(KeyCode::Mouse0);
    WatchUntil([] { return false; }, 0.5);
    EXPECT_EQ(gunStarts_, 1) << "the fire loop starts once for the burst";
    EXPECT_EQ(gunStops_, 0);
    ASSERT_TRUE(Gun()->audioLoopHandler) << "the rifle has no fire sound handler";
    EXPECT_TRUE(Gun()->audioLoopHandler->playing());
    InputInjector::KeyUp(KeyCode::Mouse0);
    WatchUntil([] { return false; }, 0.5);
    EXPECT_GE(gunStops_, 1) << "the fire loop did not stop";
    EXPECT_FALSE(Gun()->audioLoopHandler->playing());

    // ---- the match ends; back at the menu the playlist plays again
    ASSERT_TRUE(RunUntil([&] {
        Watch();
        return SceneLoaded("AfterMatch") && app_testing::AfterMatchSummary() != nullptr;
    }, 6000)) << "the match did not end" << Tail();
    EXPECT_EQ(menuMusicStarts_, menuStartsBeforeMatchEnd) << "menu music during the match";
    app_testing::BackToTheMenuFromTheAfterMatch();
    ASSERT_TRUE(RunUntil([&] {
        Watch();
        return SceneLoaded("Menu") && menuMusicStarts_ > menuStartsBeforeMatchEnd;
    }, 2000)) << "the menu music did not return after the match" << Tail();
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
}

}  // namespace

// The shipped yard on its own: a source behind the layer-16 wall is occluded from a listener at
// the first spawn point, one in the open is not.
namespace {

// The selection screen played with the mouse alone: the operator cards laid out in a row,
// a click on the second card chooses it, the lock-in buttons of the operator and the loadout
// stages go on, and the player spawns with the operator he clicked. The operator stage is drawn
// in the window first (no white rectangle where an operator has no icon).
class SelectionByMouse : public FreeForAllAcceptance {
protected:
    static match::SelectionUIManager* Screen() { return engine::FindObjectOfType<match::SelectionUIManager>(); }
    template <class Stage>
    static Stage* Open() {
        match::SelectionUIManager* screen = Screen();
        return screen ? dynamic_cast<Stage*>(screen->currentStage()) : nullptr;
    }
    // The window renderer, offscreen, draws the open operator stage: the lock-in button in its
    // colour at the lower right. Written to the build's image folder.
    void DrawTheOperatorStage(const match::OperatorSelectionStage& ops) {
        std::shared_ptr<engine::Texture2D> shot;
        ASSERT_NO_FATAL_FAILURE(DrawOneFrame("the operator stage", shot));
        if (!shot) return;
        const std::string path = std::string(QM_TEST_OUTPUT_DIR) + "/ffa_operator_stage.png";
        testing_support::WritePng(*shot, path);
        ASSERT_EQ(shot->width, 1280);
        ASSERT_EQ(shot->height, 720);
        const std::optional<engine::Vector2> lock = match::ScreenMiddleOf(*ops.operatorLockInButton);
        ASSERT_TRUE(lock);
        // Above the label, inside the button (rows run from the bottom).
        const engine::Color32 p =
            shot->pixels32()[size_t(std::lround(lock->y + 28)) * 1280 + size_t(std::lround(lock->x))];
        EXPECT_NEAR(p.r, 242, 6) << path;
        EXPECT_NEAR(p.g, 158, 6) << path;
        EXPECT_NEAR(p.b, 41, 6) << path;
    }
    static engine::Rect ScreenRect(const engine::Component& widget) {
        engine::Vector3 c[4];
        engine::EnsureRectTransform(widget.gameObject()).GetWorldCorners(c);
        return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    }
};

TEST_F(SelectionByMouse, TheOperatorAndLoadoutStagesAreClickedThroughIntoPlay) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    engine::Screen::SetResolution(1280, 720, false);
    LoadIntoMatch(MatchGameModeType::FreeForAll, kMap);
    ASSERT_TRUE(RunUntil([&] { return Mode("FFAGamemode") != nullptr && SceneLoaded("TestYard_FreeForAll"); }))
        << Tail();

    // ---- the operator stage: a row of cards, the first free one chosen and its preview loaded
    // (in the game stage, the loading screen gone)
    match::OperatorSelectionStage* ops = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        ISceneLoader* loader = SceneLoader();
        if (ClientState() != MatchState::GamePhase || (loader && loader->loadingPackage())) return false;
        ops = Open<match::OperatorSelectionStage>();
        return ops && ops->cachedOperatorEntries.size() >= 2 && !ops->isLoadingOperator() && ops->currentOperatorShowcase;
    })) << "no operator stage with two cards and a loaded preview" << Tail();
    engine::Canvas::ForceUpdateCanvases();
    std::vector<engine::Rect> cards;
    for (const auto& entry : ops->cachedOperatorEntries) {
        ASSERT_TRUE(entry && entry->selectOperatorButton);
        cards.push_back(ScreenRect(*entry->selectOperatorButton));
        EXPECT_GT(cards.back().width, 40);
        EXPECT_GE(cards.back().x, 0);
        EXPECT_LE(cards.back().x + cards.back().width, 1280);
        EXPECT_FALSE(entry->operatorNameText->text.empty()) << "a card without its operator's name";
    }
    for (size_t i = 1; i < cards.size(); ++i)
        EXPECT_GE(cards[i].x, cards[i - 1].x + cards[i - 1].width) << "card " << i << " overlaps the one before";
    // Nothing on the screen is a plain white rectangle (an image without its sprite).
    for (engine::Image* image : Screen()->GetComponentsInChildren<engine::Image>()) {
        if (!image->isActiveAndEnabled() || image->sprite) continue;
        EXPECT_FALSE(image->color.r == 1 && image->color.g == 1 && image->color.b == 1 && image->color.a > 0)
            << image->GetName() << " draws a white rectangle";
    }
    ASSERT_NO_FATAL_FAILURE(DrawTheOperatorStage(*ops));

    // ---- the second card, clicked, is the one chosen
    match::OperatorEntry* second = ops->cachedOperatorEntries[1].get();
    const std::string chosen = second->operatorReference->itemId();
    ASSERT_NO_FATAL_FAILURE(ClickOn(*second->selectOperatorButton));
    EXPECT_EQ(Screen()->selectionResult->selectedOperator, chosen);
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(ops->cachedOperatorEntries[0]->isSelected());

    // ---- lock-in, once its preview is in, opens the loadout stage; its lock-in starts the play
    ASSERT_TRUE(RunUntil([&] { return !ops->isLoadingOperator() && ops->currentOperatorShowcase; }));
    ASSERT_NO_FATAL_FAILURE(ClickOn(*ops->operatorLockInButton));
    match::LoadoutSelectionStage* loadout = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (loadout = Open<match::LoadoutSelectionStage>()) != nullptr; }, 200))
        << "the operator's lock-in did not open the loadout stage" << Tail();
    ASSERT_NO_FATAL_FAILURE(ClickOn(*loadout->weaponLockInButton));
    ASSERT_TRUE(RunUntil([&] { return InControl(); }, 2000)) << "the clicked pick never spawned the player" << Tail();
    const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    ASSERT_TRUE(local && local->selectionResult);
    EXPECT_EQ(local->selectionResult->selectedOperator, chosen);
    EXPECT_EQ(Screen()->currentStage(), nullptr) << "a stage is left over the play";
}

TEST_F(SelectionByMouse, TheStandInPlayerClicksTheLockInsIntoPlay) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    auto* stand_in = engine::GameObject::Create("SelectionAutoPlayer")->AddComponent<match::SelectionAutoPlayer>();
    LoadIntoMatch(MatchGameModeType::FreeForAll, kMap);
    ASSERT_TRUE(RunUntil([&] { return InControl(); })) << "the stand-in's clicks never spawned the player" << Tail();
    // The operator's lock-in (again while its preview loads) and the loadout's.
    EXPECT_GE(stand_in->clicks(), 2);
    const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    ASSERT_TRUE(local && local->selectionResult);
    EXPECT_FALSE(local->selectionResult->selectedOperator.empty());
    const int clicks = stand_in->clicks();
    PlayUntil([] { return false; }, 2);
    EXPECT_EQ(stand_in->clicks(), clicks) << "clicks in play";
    engine::Destroy(&stand_in->gameObject());
}

class YardOcclusion : public app_testing::OfflineClientTest {};

TEST_F(YardOcclusion, ASourceBehindTheYardsWallIsOccludedOneInTheOpenIsNot) {
    presentation::CreateAudioManagers();
    engine::SceneManager::LoadScene(kMap);
    Frames(2, app_testing::kFrame);
    ASSERT_TRUE(SceneLoaded(kMap));
    presentation::AudioManager::instance()->UpdateEnvironmentRoomList();
    engine::GameObject* ear = engine::GameObject::Create("Listener");
    ear->transform().SetPosition({0, 1.6f, kSpawnZ});
    quelmark::AudioManager::UpdateAudioListener(ear->AddComponent<platform::StudioListener>());
    engine::Physics::SyncTransforms();
    struct Case {
        engine::Vector3 source;
        float occlusion;
    } cases[] = {
        {{0, 1.6f, 6}, 0.25f},         // behind the penetrable wall (layer 16)
        {{6, 1.6f, kSpawnZ}, 0},       // beside the listener
        {{0, 1.6f, kKillBoxNear + 1}, 0},  // the kill box is a trigger
        {{0, 1.6f, 25}, 1.25f},        // behind the penetrable wall and the north wall
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(quelmark::AudioManager::ComputeOcclusion(c.source, false), c.occlusion)
            << "source at z " << c.source.z << ", x " << c.source.x;
    EXPECT_EQ(quelmark::AudioManager::GetSpatialEnvironmentRoom({0, 1, -4.5f}), EnvironmentSizeType::Medium)
        << "the course's room";
    EXPECT_EQ(quelmark::AudioManager::GetSpatialEnvironmentRoom({12, 1, 12}), EnvironmentSizeType::Outdoors);
}

}  // namespace

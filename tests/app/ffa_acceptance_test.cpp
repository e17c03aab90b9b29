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
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "offline_client.hpp"

#include "engine/input.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/game_server_records.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "offline_server/offline_ffa.hpp"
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
    ASSERT_TRUE(RunUntil([&] { return !engine::FindObjectsOfType<match::MatchResultHandler>().empty(); }));
    match::MatchResultHandler* screen = engine::FindObjectsOfType<match::MatchResultHandler>()[0];
    ASSERT_NE(screen->lastMatchData, nullptr);
    EXPECT_EQ(screen->lastMatchData->gamemode, MatchGameModeType::FreeForAll);

    EXPECT_EQ(log.Count(engine::LogType::Exception), 0) << testing::PrintToString(log.messages(engine::LogType::Exception));
    // The only errors: the three item-data calls the offline backend does not answer, once each
    // for the start's connection sequence.
    std::vector<std::string> errors = log.messages(engine::LogType::Error);
    std::sort(errors.begin(), errors.end());
    const std::vector<std::string> expected = {"String Error: (GetCurrentRankSeason) Couldnt parse FunctionResult",
                                               "String Error: (GetEventsForPlayer) Couldnt parse FunctionResult",
                                               "String Error: (GetPlayerRank) Couldnt parse FunctionResult"};
    EXPECT_EQ(errors, expected);
}

}  // namespace

// A new player's first start, offline, into the shipped tutorial scenes: the local player's
// operator becomes the current controllable (the scene carries the controller registry), and
// a shot he fires by mouse button at the range's middle target reaches it.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "offline_client.hpp"

#include "core/services/hud_services.hpp"
#include "engine/input.hpp"
#include "engine/ui.hpp"
#include "hud/screens/match_hud_manager.hpp"
#include "hud/screens/mode_overlays.hpp"
#include "match/training_targets.hpp"
#include "net/connection/offline_unity_client.hpp"
#include "net/protocol/game_server_tags.hpp"
#include "net/protocol/hit_records.hpp"
#include "player/controller_handler.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/projectile_simulation.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

using namespace quelmark;
using engine::InputInjector;
using engine::KeyCode;

namespace {

class TutorialPlay : public app_testing::OfflineClientTest {
protected:
    // Notes where the server's answers to the player's hit requests struck.
    void WatchHits() {
        StormvaleNetwork* net = Network();
        ASSERT_NE(net, nullptr);
        net->gameServerHandlers.offline = [net, this](IUnityClient& sender, OfflineMessageReceivedEventsArgs& args) {
            if (args.Tag == static_cast<uint16_t>(GameServerResponseTags::HitObject))
                if (const auto* list = std::any_cast<std::vector<RecordPtr>>(&args.GetData()))
                    for (const RecordPtr& r : *list)
                        if (auto hit = std::dynamic_pointer_cast<HitObjectReponse>(r); hit && hit->position)
                            hitPoints_.push_back(hit->position->GetVector3());
            net->OnGameServerMessageReceived(sender, args);
        };
    }
    std::string HitPoints() const {
        std::string out = "\n  hits answered:";
        for (const engine::Vector3& p : hitPoints_)
            out += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
        return out;
    }
    std::vector<engine::Vector3> hitPoints_;

    // The operator is the registry's current controllable and the player's own.
    static bool Selected() {
        player::PlayerEntity* me = Me();
        if (!me || !me->operatorNetwork || !player::ControllerHandler::hasInstance()) return false;
        return player::ControllerHandler::currentController() == static_cast<IController*>(me->operatorNetwork.get()) &&
               me->operatorNetwork->isCurrentlyUsedAndMine();
    }
    // Selected, in play, with the gun drawn.
    static bool InControl() {
        player::PlayerEntity* me = Me();
        return Selected() && player::PlayerMode::CurrentPlayerMode == player::PlayerModes::Playing && Gun() &&
               !me->weaponController->IsSwitching();
    }
    static match::TutorialTargets* Target(const std::string& name) {
        for (match::TutorialTargets* t : engine::FindObjectsOfType<match::TutorialTargets>(true))
            if (t->gameObject().GetName() == name) return t;
        return nullptr;
    }
    static std::string Describe() {
        std::string out;
        player::PlayerEntity* me = Me();
        out += "\n  operator " + std::to_string(me != nullptr) + " selected " + std::to_string(Selected()) +
               " player mode " + std::to_string(static_cast<int>(player::PlayerMode::CurrentPlayerMode)) + " gun " +
               std::to_string(Gun() != nullptr);
        if (me) {
            const engine::Vector3 p = me->transform().position();
            const engine::Vector3 f = me->transform().forward();
            out += " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
                   ") facing (" + std::to_string(f.x) + ", " + std::to_string(f.y) + ", " + std::to_string(f.z) + ")";
        }
        if (Weapon* gun = Gun()) out += " rounds " + std::to_string(gun->currentAmmoInClip());
        if (auto* sim = weapons::SimulationHandler::Current()) out += " shots " + std::to_string(sim->shotsStarted());
        for (match::TutorialTargets* t : engine::FindObjectsOfType<match::TutorialTargets>(true))
            out += "\n  " + t->gameObject().GetName() + " shot " + std::to_string(t->hasBeenShot);
        return out;
    }
};

TEST_F(TutorialPlay, ANewPlayersOperatorIsSelectedInTheShippedTutorial) {
    backend::LoginAutoPlayer* player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedTutorialSearch(); })) << Tail();
    ASSERT_TRUE(RunUntil([&] { return Mode("TutorialGamemode") != nullptr; })) << "no tutorial mode loaded" << Tail();
    ASSERT_TRUE(player::ControllerHandler::hasInstance()) << "the tutorial scenes hold no controller registry";
    ASSERT_TRUE(RunUntil([&] { return Selected(); })) << "the local operator was never selected" << Tail();
}

// The player stands at the start facing the range; the middle target stands straight ahead.
// He holds the fire button: his own shots, simulated from his gun and answered by the tutorial
// server, knock the target down.
TEST_F(TutorialPlay, ANewPlayersShotByMouseButtonKnocksDownTheMiddleTarget) {
    backend::LoginAutoPlayer* player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedTutorialSearch(); })) << Tail();
    ASSERT_TRUE(RunUntil([&] { return Mode("TutorialGamemode") != nullptr; })) << "no tutorial mode loaded" << Tail();
    std::string seen;
    ASSERT_TRUE(RunUntil([&] { return InControl(); }, 3000, [&] { seen = Describe(); }))
        << "the operator never came into the player's hands" << seen << Tail();
    match::TutorialTargets* middle = Target("TutorialTarget3");
    ASSERT_TRUE(middle) << "no middle target in the tutorial scene";
    ASSERT_FALSE(middle->hasBeenShot);
    ASSERT_NO_FATAL_FAILURE(WatchHits());
    const long shotsBefore = weapons::SimulationHandler::Current()->shotsStarted();

    InputInjector::KeyDown(KeyCode::Mouse0);
    const bool down = PlayUntil([&] { return middle->hasBeenShot; }, 5);
    InputInjector::KeyUp(KeyCode::Mouse0);
    EXPECT_GT(weapons::SimulationHandler::Current()->shotsStarted(), shotsBefore) << "no shot fired" << Describe();
    ASSERT_TRUE(down) << "the middle target was not knocked down" << Describe() << HitPoints() << Tail();
    // The server's answer struck the target's near face (its box spans z 11.9 to 12.1, x -0.5 to 0.5).
    int onTheTarget = 0;
    for (const engine::Vector3& p : hitPoints_)
        onTheTarget += std::abs(p.z - 11.9f) < 0.05f && std::abs(p.x) <= 0.5f && p.y >= 0.0f && p.y <= 2.0f ? 1 : 0;
    EXPECT_GE(onTheTarget, 1) << HitPoints();
    // The other targets stand aside of the line of fire.
    EXPECT_FALSE(Target("TutorialTarget1")->hasBeenShot);
    EXPECT_FALSE(Target("TutorialTarget2")->hasBeenShot);
}

}  // namespace

namespace {

// The tutorial's opening sequence speaks its first instruction: the dialogue's subtitle reaches
// the HUD's subtitle queue with its word key and duration, and its line plays.
TEST_F(TutorialPlay, TheOpeningDialoguesSubtitleReachesTheHudQueue) {
    auto* studio = dynamic_cast<platform::RecordingAudioService*>(&platform::Audio());
    ASSERT_NE(studio, nullptr);
    ASSERT_TRUE(studio->LoadBank());
    // The line's text comes from the shipped English word file through the managers scene's
    // localisation manager.
    constexpr int kShootTheTargets = 1013;
    backend::LoginAutoPlayer* player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedTutorialSearch(); })) << Tail();
    // The line on one of the match HUD's two subtitle containers.
    hud::MatchGameplayUIManager* matchHud = nullptr;
    const hud::SubtitleQueue::Line* shown = nullptr;
    engine::GameObject* container = nullptr;
    bool spoken = false;
    ASSERT_TRUE(RunUntil([&] {
        for (const auto& c : studio->calls())
            if (c.op == "CreateInstance" && c.path == "event:/VOs/Tutorial/ShootTheTargets") spoken = true;
        studio->Clear();
        matchHud = dynamic_cast<hud::MatchGameplayUIManager*>(GameplayUIManager::Find());
        if (!matchHud) return false;
        engine::GameObject* containers[hud::SubtitleQueue::kLines] = {matchHud->subtitle1GO.get(),
                                                                      matchHud->subtitle2GO.get()};
        for (size_t c : matchHud->subtitles.active())
            if (matchHud->subtitles.lines()[c].translationID == kShootTheTargets) {
                shown = &matchHud->subtitles.lines()[c];
                container = containers[c];
            }
        return shown != nullptr;
    })) << "no subtitle on the HUD" << Tail();
    EXPECT_FLOAT_EQ(shown->duration, 3);
    ASSERT_NE(container, nullptr);
    auto* text = container->GetComponentInChildren<engine::Text>(true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Shoot the three targets.");
    EXPECT_TRUE(spoken) << "the dialogue's line did not play";
}

}  // namespace

namespace {

// The tutorial's screen carries one game-mode overlay, the tutorial's: its title, no
// free-for-all title and no clock (the tutorial's play has no time limit).
TEST_F(TutorialPlay, TheTutorialShowsItsOwnOverlayWithoutAClock) {
    backend::LoginAutoPlayer* player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedTutorialSearch(); })) << Tail();
    ASSERT_TRUE(RunUntil([&] { return InControl(); }, 3000)) << Describe() << Tail();
    PlayUntil([] { return false; }, 1);
    auto overlays = engine::FindObjectsOfType<hud::GamemodeUIBase>(true);
    ASSERT_EQ(overlays.size(), 1u) << "one game-mode overlay";
    EXPECT_NE(dynamic_cast<hud::TutorialGamemodeUIOverlay*>(overlays[0]), nullptr);
    auto* hud = dynamic_cast<hud::MatchGameplayUIManager*>(GameplayUIManager::Find());
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->overlayEntity.get(), static_cast<Entity*>(overlays[0]));
    ASSERT_TRUE(hud->timerText);
    EXPECT_FALSE(hud->timerText->gameObject().activeInHierarchy()) << "the clock is not shown";
    std::vector<std::string> shown;
    for (engine::Text* t : overlays[0]->GetComponentsInChildren<engine::Text>())
        if (t->gameObject().activeInHierarchy() && !t->text.empty()) shown.push_back(t->text);
    EXPECT_EQ(shown, std::vector<std::string>{"TUTORIAL"});
    for (engine::Text* t : engine::FindObjectsOfType<engine::Text>())
        EXPECT_FALSE(t->gameObject().activeInHierarchy() && t->text == "FREE FOR ALL") << "a free-for-all title is shown";
}

// His shots' tracers are thin streaks that narrow toward their far end and are gone a moment
// after the shot, so no stale line stays across the view when he turns.
TEST_F(TutorialPlay, TheShotTracersAreThinAndGoneAMomentAfterTheShot) {
    backend::LoginAutoPlayer* player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedTutorialSearch(); })) << Tail();
    ASSERT_TRUE(RunUntil([&] { return InControl(); }, 3000)) << Describe() << Tail();
    weapons::SimulationHandler* sim = weapons::SimulationHandler::Current();
    ASSERT_NE(sim, nullptr);
    const long before = sim->shotsStarted();
    InputInjector::KeyDown(KeyCode::Mouse0);
    bool anyShown = false;
    const bool fired = PlayUntil([&] {
        for (const auto& tracer : sim->clientSideTracers)
            if (tracer && tracer->gameObject().activeInHierarchy() && tracer->positionCount() == 2) anyShown = true;
        return sim->shotsStarted() >= before + 3 && anyShown;
    }, 5);
    InputInjector::KeyUp(KeyCode::Mouse0);
    ASSERT_TRUE(fired) << "no tracer drawn" << Describe();
    for (const auto& tracer : sim->clientSideTracers) {
        ASSERT_TRUE(tracer);
        EXPECT_LE(tracer->endWidth, tracer->startWidth);
        EXPECT_LE(tracer->WidthAt(1), 0.1f) << "the far end is a thin streak";
        EXPECT_LT(tracer->endColor.a, tracer->startColor.a) << "it fades toward its far end";
    }
    PlayUntil([] { return false; }, 0.5);
    for (const auto& tracer : sim->clientSideTracers)
        EXPECT_FALSE(tracer->gameObject().activeInHierarchy()) << "a tracer stays on screen after the shot";
}

}  // namespace

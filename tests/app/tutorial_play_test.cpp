// A new player's first start, offline, into the shipped tutorial scenes: the local player's
// operator becomes the current controllable (the scene carries the controller registry).

#include <gtest/gtest.h>

#include <string>

#include "offline_client.hpp"

#include "core/services/hud_services.hpp"
#include "player/controller_handler.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"

using namespace quelmark;

namespace {

class TutorialPlay : public app_testing::OfflineClientTest {
protected:
    static player::PlayerEntity* Me() {
        NetworkView* view = MyOperator();
        return view ? view->GetComponent<player::PlayerEntity>() : nullptr;
    }
    // The operator is the registry's current controllable and the player's own.
    static bool Selected() {
        player::PlayerEntity* me = Me();
        if (!me || !me->operatorNetwork || !player::ControllerHandler::hasInstance()) return false;
        return player::ControllerHandler::currentController() == static_cast<IController*>(me->operatorNetwork.get()) &&
               me->operatorNetwork->isCurrentlyUsedAndMine();
    }
};

TEST_F(TutorialPlay, ANewPlayersOperatorIsSelectedInTheShippedTutorial) {
    backend::LoginAutoPlayer* player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedTutorialSearch(); })) << Tail();
    ASSERT_TRUE(RunUntil([&] { return Mode("TutorialGamemode") != nullptr; })) << "no tutorial mode loaded" << Tail();
    ASSERT_TRUE(player::ControllerHandler::hasInstance()) << "the tutorial scenes hold no controller registry";
    ASSERT_TRUE(RunUntil([&] { return Selected(); })) << "the local operator was never selected" << Tail();
}

}  // namespace

namespace {

// The tutorial's opening sequence speaks its first instruction: the dialogue's subtitle reaches
// the HUD's subtitle queue with its word key and duration, and its line plays.
TEST_F(TutorialPlay, TheOpeningDialoguesSubtitleReachesTheHudQueue) {
    auto* studio = dynamic_cast<platform::RecordingAudioService*>(&platform::Audio());
    ASSERT_NE(studio, nullptr);
    ASSERT_TRUE(studio->LoadBank());
    constexpr int kShootTheTargets = 9101;
    FrontendFx::SetQuickFetch([](int key) { return key == kShootTheTargets ? std::string("Shoot the targets") : std::string(); });
    backend::LoginAutoPlayer* player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedTutorialSearch(); })) << Tail();
    const GameplayUIManager::Subtitle* shown = nullptr;
    bool spoken = false;
    ASSERT_TRUE(RunUntil([&] {
        for (const auto& c : studio->calls())
            if (c.op == "CreateInstance" && c.path == "event:/VOs/Tutorial/ShootTheTargets") spoken = true;
        studio->Clear();
        GameplayUIManager* hud = GameplayUIManager::Find();
        if (!hud) return false;
        for (const GameplayUIManager::Subtitle& s : hud->activeSubtitles())
            if (s.translationID == kShootTheTargets) shown = &s;
        return shown != nullptr;
    })) << "no subtitle on the HUD" << Tail();
    EXPECT_FLOAT_EQ(shown->duration, 3);
    EXPECT_EQ(shown->text, "Shoot the targets");
    EXPECT_TRUE(spoken) << "the dialogue's line did not play";
}

}  // namespace

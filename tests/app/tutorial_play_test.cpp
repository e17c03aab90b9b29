// A new player's first start, offline, into the shipped tutorial scenes: the local player's
// operator becomes the current controllable (the scene carries the controller registry) and a
// shot fired by input reaches a training target in front of him.

#include <gtest/gtest.h>

#include <string>

#include "offline_client.hpp"

#include "engine/input.hpp"
#include "match/training_targets.hpp"
#include "player/controller_handler.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

using namespace quelmark;
using engine::InputInjector;
using engine::KeyCode;

namespace {

constexpr double kPlayFrame = 1.0 / 30.0;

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
    static bool AnyTargetShot() {
        for (match::TutorialTargets* t : engine::FindObjectsOfType<match::TutorialTargets>())
            if (t && t->hasBeenShot) return true;
        return false;
    }
    bool PlayUntil(const std::function<bool()>& reached, double seconds) {
        const int budget = static_cast<int>(seconds / kPlayFrame) + 1;
        for (int i = 0; i < budget; ++i) {
            if (reached()) return true;
            Frames(1, kPlayFrame);
        }
        return reached();
    }
};

TEST_F(TutorialPlay, ANewPlayersOperatorIsSelectedInTheShippedTutorialAndAShotReachesATarget) {
    backend::LoginAutoPlayer* player = Boot();
    ASSERT_TRUE(RunUntil([&] { return player->reachedTutorialSearch(); })) << Tail();
    ASSERT_TRUE(RunUntil([&] { return Mode("TutorialGamemode") != nullptr; })) << "no tutorial mode loaded" << Tail();
    ASSERT_TRUE(player::ControllerHandler::hasInstance()) << "the tutorial scenes hold no controller registry";
    ASSERT_TRUE(RunUntil([&] { return Selected(); })) << "the local operator was never selected" << Tail();

    // Firing by input while the aim sweeps slowly down, then up, across the training target
    // straight ahead (it stands lower than the eyes).
    ASSERT_FALSE(AnyTargetShot());
    InputInjector::KeyDown(KeyCode::Mouse0);
    bool shot = false;
    for (const float step : {-1.0f, 1.0f}) {
        for (int i = 0; i < 120 && !shot; ++i) {
            InputInjector::MouseMoveBy(engine::Vector2{0, step});
            shot = PlayUntil([] { return AnyTargetShot(); }, kPlayFrame);
        }
        if (shot) break;
    }
    InputInjector::KeyUp(KeyCode::Mouse0);
    EXPECT_TRUE(shot) << "no training target was reached" << Tail();
}

}  // namespace

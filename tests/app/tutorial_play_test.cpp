// A new player's first start, offline, into the shipped tutorial scenes: the local player's
// operator becomes the current controllable (the scene carries the controller registry).

#include <gtest/gtest.h>

#include <string>

#include "offline_client.hpp"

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

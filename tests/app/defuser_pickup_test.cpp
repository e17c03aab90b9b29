// A desktop attacker in the seeded bomb-defuse match on "Subway", played through the whole client
// and the in-process server with the keys a desktop player presses: Escape opens and closes the
// pause menu; he drops the defuser with the drop key, the client's mode learns it is dropped, he
// looks at it and takes it up again with the pickup key, and the client's mode learns that
// somebody carries it again. An Escape pressed in the menu (it ends a text field's edit there)
// leaves him free to move in the next match, and in the match Escape still holds him while the
// pause menu is open; the open menu frees the cursor, and a click on its back button closes it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "breach_round.hpp"
#include "offline_client.hpp"

#include "hud/input/global_input_manager.hpp"
#include "hud/screens/pause_menu_hud.hpp"
#include "player/camera_bridge.hpp"
#include "player/movement_controller.hpp"

using namespace quelmark;

namespace {

class DesktopAttacker : public app_testing::OfflineClientTest {
protected:
    // Presses the key and lets the frame's end poll it.
    void Press(engine::KeyCode key) {
        engine::InputInjector::KeyPress(key);
        Frames(2, app_testing::kPlayFrame);
    }

    // Walks with the key held for a second of play; the distance covered on the ground.
    float WalkedWith(engine::KeyCode key) {
        NetworkView* me = MyOperator();
        if (!me) return 0;
        const engine::Vector3 from = me->transform().position();
        engine::InputInjector::KeyDown(key);
        PlayUntil([] { return false; }, 1.0);
        engine::InputInjector::KeyUp(key);
        PlayUntil([] { return false; }, 0.3);  // come to rest
        const engine::Vector3 to = me->transform().position();
        return std::hypot(to.x - from.x, to.z - from.z);
    }

    // The operator a step or two behind the object (along -z), his view pitched until the line from
    // his camera pivot meets one of the object's colliders within reach; false when none does.
    static bool LookAt(NetworkView& me, const engine::GameObject& object, float reach) {
        player::PlayerEntity* e = breach_round::Driver::Entity(&me);
        player::MovementController* mc = e ? e->movementController.get() : nullptr;
        if (!mc || !mc->cameraBridge) return false;
        const engine::Vector3 target = object.transform().position();
        for (int b = 5; b < 25; ++b)
            for (int p = 0; p < 34; ++p) {
                const float back = 0.1f * static_cast<float>(b), pitch = 2.5f * static_cast<float>(p);
                breach_round::Driver::Stand(me, {target.x, me.transform().position().y, target.z - back}, 0, pitch);
                const engine::Transform& pivot = mc->cameraBridge->transform();
                engine::RaycastHit hit;
                if (engine::Physics::Raycast(pivot.position(), pivot.forward(), hit, reach, ~0u) && hit.collider &&
                    (&hit.collider->gameObject() == &object || hit.collider->transform().parent() == &object.transform()))
                    return true;
            }
        return false;
    }
};

TEST_F(DesktopAttacker, EscapePausesAndTheDroppedDefuserIsTakenUpAgainWithThePickupKey) {
    BootReturningPlayerToTheMenu();
    breach_round::Driver driver([this] { Frames(1, breach_round::kFrame); }, false);
    LoadIntoMatch(MatchGameModeType::BombDefuse, "Subway");
    ASSERT_TRUE(RunUntil(
        [] {
            weapons::WeaponController* hands = breach_round::Driver::Hands(MyOperator());
            return ClientState() == MatchState::GamePhase && hands && hands->currentUseable;
        },
        8000, driver.Selecting()))
        << Tail();
    const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    auto* mode = dynamic_cast<match::BombDefuseGamemode*>(match::GameMode::instance());
    ASSERT_TRUE(local && mode);
    ASSERT_EQ(local->side, PlayerSide::Attacker);
    ASSERT_TRUE(RunUntil([&] { return local->hasObjectiveUtility(); }, 400)) << "the attacker carries no defuser";

    // ---- Escape: the pause menu opens, the player is held; Escape again closes it
    ASSERT_EQ(engine::FindObjectOfType<hud::PauseMenuHUD>(), nullptr);
    Press(engine::KeyCode::Escape);
    EXPECT_NE(engine::FindObjectOfType<hud::PauseMenuHUD>(), nullptr) << "Escape opened no pause menu";
    EXPECT_EQ(player::PlayerState::CurrentPlayerState, player::PlayerStates::Frozen);
    Press(engine::KeyCode::Escape);
    EXPECT_EQ(engine::FindObjectOfType<hud::PauseMenuHUD>(), nullptr) << "Escape did not close the pause menu";
    EXPECT_EQ(player::PlayerState::CurrentPlayerState, player::PlayerStates::Default);

    // ---- the drop key: the defuser lies where he stood
    NetworkView* me = MyOperator();
    ASSERT_NE(me, nullptr);
    Press(engine::KeyCode::B);
    ASSERT_TRUE(PlayUntil([&] { return !local->hasObjectiveUtility() && mode->isDefuserDropped; }, 5)) << Tail();
    ASSERT_TRUE(PlayUntil([&] { return mode->empBombDefuser && mode->empBombDefuser->gameObject().activeInHierarchy(); }, 5));
    match::DefuserObject& dropped = *mode->empBombDefuser;

    // ---- the pickup key while looking at it: he carries it again, and the client's mode knows
    ASSERT_TRUE(LookAt(*me, dropped.gameObject(), breach_round::Driver::Hands(me)->checkDistance))
        << "no view of the dropped defuser within the pickup's reach";
    Press(engine::KeyCode::F);
    EXPECT_TRUE(PlayUntil([&] { return local->hasObjectiveUtility(); }, 5)) << "the pickup key did not take the defuser up";
    EXPECT_FALSE(dropped.gameObject().activeInHierarchy());
    EXPECT_TRUE(PlayUntil([&] { return !mode->isDefuserDropped; }, 2)) << "the client's mode still sees the defuser dropped";
}

TEST_F(DesktopAttacker, AnEscapeInTheMenuLeavesHimFreeInTheMatchWhereThePauseMenuHoldsHimUntilItsBackButton) {
    BootReturningPlayerToTheMenu();
    GlobalInputManager* input = GlobalInputManager::instance();
    ASSERT_NE(input, nullptr);
    const bool unfocused = input->isGameUnfocused;
    Press(engine::KeyCode::Escape);
    ASSERT_NE(input->isGameUnfocused, unfocused) << "the menu's Escape did not reach the unfocus toggle";

    breach_round::Driver driver([this] { Frames(1, breach_round::kFrame); }, false);
    LoadIntoMatch(MatchGameModeType::BombDefuse, "Subway");
    ASSERT_TRUE(RunUntil(
        [] {
            weapons::WeaponController* hands = breach_round::Driver::Hands(MyOperator());
            return ClientState() == MatchState::GamePhase && hands && hands->currentUseable;
        },
        8000, driver.Selecting()))
        << Tail();
    EXPECT_EQ(player::PlayerState::CurrentPlayerState, player::PlayerStates::Default);
    EXPECT_GT(WalkedWith(engine::KeyCode::W), 0.5f) << "the menu's Escape left him frozen in the match";

    // ---- Escape opens the pause menu and holds him whatever the toggle's parity
    Press(engine::KeyCode::Escape);
    hud::PauseMenuHUD* menu = engine::FindObjectOfType<hud::PauseMenuHUD>();
    ASSERT_NE(menu, nullptr) << "Escape opened no pause menu";
    EXPECT_EQ(player::PlayerState::CurrentPlayerState, player::PlayerStates::Frozen);
    PlayUntil([] { return false; }, 1.5);  // the walk's last steps settle
    EXPECT_LT(WalkedWith(engine::KeyCode::W), 0.05f) << "he walked with the pause menu open";

    // ---- the open menu frees the cursor; a click on its back button closes it and locks it again
    EXPECT_NE(engine::Cursor::lockState(), engine::CursorLockMode::Locked) << "the pause menu left the cursor locked";
    ASSERT_NE(menu->backButton.get(), nullptr);
    ClickOn(*menu->backButton);
    EXPECT_EQ(engine::FindObjectOfType<hud::PauseMenuHUD>(), nullptr) << "the back button did not close the pause menu";
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
    EXPECT_EQ(player::PlayerState::CurrentPlayerState, player::PlayerStates::Default);
    EXPECT_GT(WalkedWith(engine::KeyCode::W), 0.5f) << "still held after the pause menu closed";
}

}  // namespace

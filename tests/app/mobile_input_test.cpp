// On a phone the operator of the free-for-all test yard walks, looks and fires from named input
// updates queued as the on-screen controls queue them ("Move", "LookAround", "Shoot").

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "offline_client.hpp"

#include "core/platform_type_override.hpp"
#include "hud/input/input_controls.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

using namespace quelmark;

namespace {

constexpr const char* kMap = "TestYard";
constexpr float kVaultObstacleFace = -8.2f;

class MobileInput : public app_testing::OfflineClientTest {
protected:
    void SetUp() override {
        OfflineClientTest::SetUp();
        SetPlatformTypeOverride(PlatformType::Mobile);
    }
    void TearDown() override {
        SetPlatformTypeOverride(std::nullopt);
        PlatformHandler::SetPlatformType(PlatformType::PC);
        OfflineClientTest::TearDown();
    }
    static bool InControl() {
        player::PlayerEntity* me = Me();
        if (!me || !me->operatorNetwork || !me->operatorNetwork->isCurrentlyUsedAndMine()) return false;
        if (player::PlayerMode::CurrentPlayerMode != player::PlayerModes::Playing) return false;
        Weapon* gun = Gun();
        return gun && me->weaponController && !me->weaponController->IsSwitching();
    }
    static engine::Vector3 At() {
        player::PlayerEntity* me = Me();
        return me ? me->transform().position() : engine::Vector3{};
    }
};

TEST_F(MobileInput, TheOperatorWalksLooksAndFiresFromQueuedNamedUpdates) {
    ASSERT_NO_FATAL_FAILURE(BootReturningPlayerToTheMenu());
    ASSERT_EQ(PlatformHandler::platformType(), PlatformType::Mobile);
    LoadIntoMatch(MatchGameModeType::FreeForAll, kMap);
    ASSERT_TRUE(RunUntil([&] { return Mode("FFAGamemode") != nullptr && SceneLoaded("TestYard_FreeForAll"); }))
        << Tail();
    ASSERT_TRUE(RunUntil([&] { return ClientState() == MatchState::GamePhase; })) << Tail();
    ConfirmLoadout("rookie_defender", {"AR04", "PS03"});
    ASSERT_TRUE(RunUntil([&] { return InControl(); }, 2000)) << Tail();

    // ---- walk: the stick's vector, held until it is released
    const float startZ = At().z;
    GlobalInputManager::WriteInput("Move", engine::Vector2{0, 1});
    const bool walked = PlayUntil([&] { return At().z > kVaultObstacleFace - 2.6f; }, 10);
    GlobalInputManager::WriteInput("Move", engine::Vector2{0, 0});
    ASSERT_TRUE(walked) << "the operator did not walk: from z " << startZ << " to " << At().z << Tail();
    PlayUntil([] { return false; }, 0.5);
    const float restZ = At().z;
    PlayUntil([] { return false; }, 0.3);
    EXPECT_NEAR(At().z, restZ, 0.01f) << "the released stick stops the walk";

    // ---- look: the look pad's delta, written in every step
    player::PlayerEntity* me = Me();
    ASSERT_TRUE(me && me->movementController);
    const float yawBefore = me->transform().eulerAngles().y;
    auto pad = engine::Delegate<>([] { GlobalInputManager::WriteInput("LookAround", MouseDeltaUpdate({0.2f, 0}, 1)); });
    UpdateDeltaValue::AddGlobalListener(pad);
    PlayUntil([] { return false; }, 0.3);
    UpdateDeltaValue::RemoveGlobalListener(pad);
    const float yawAfter = me->transform().eulerAngles().y;
    EXPECT_GT(std::abs(yawAfter - yawBefore), 1.0f) << "the look pad did not turn the operator";

    // ---- fire: the shoot button held, then released
    Weapon* gun = Gun();
    ASSERT_TRUE(gun);
    const float magazine = gun->currentAmmoInClip();
    GlobalInputManager::WriteInput("Shoot", true);
    const bool fired = PlayUntil([&] { return Gun() && Gun()->currentAmmoInClip() <= magazine - 3; }, 5);
    GlobalInputManager::WriteInput("Shoot", false);
    ASSERT_TRUE(fired) << "no shots: " << (Gun() ? Gun()->currentAmmoInClip() : -1) << Tail();
    PlayUntil([] { return false; }, 0.5);
    const float left = Gun()->currentAmmoInClip();
    PlayUntil([] { return false; }, 0.5);
    EXPECT_EQ(Gun()->currentAmmoInClip(), left) << "the released button stops the fire";
}

}  // namespace

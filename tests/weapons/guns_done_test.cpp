// The local operator, spawned with a rifle, a shotgun and a knife through the offline loopback,
// holds the fire button in front of a range of three penetrable walls and a solid one: every
// shot is one hit message whose requests lie on the walls it passed, the view recoils, the
// rifle runs dry, reloads through its authored animation event and fires again; the shotgun
// reloads shell by shell through the arms' authored events. Virtual time, headless.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/platform_handler.hpp"
#include "core/services/hud_services.hpp"
#include "engine/assets.hpp"
#include "engine/input.hpp"
#include "engine/override_controller.hpp"
#include "engine/physics.hpp"
#include "engine/time.hpp"
#include "net/protocol/hit_records.hpp"
#include "player/controller_handler.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_world.hpp"
#include "weapons/loadout_world.hpp"
#include "player/scene_camera_controller.hpp"
#include "weapons/projectile_simulation.hpp"
#include "weapons/shotgun_weapon.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace {

using namespace player_world;
using loadout_world::kFrame;
using engine::InputInjector;
using engine::KeyCode;
using quelmark::weapons::WeaponController;
using RQ = GameServerClientRequestTags;

constexpr const char* kRifle = "TestRifle";
constexpr const char* kShotgun = "TestShotgun";
constexpr const char* kKnife = "TestKnife";
constexpr int kPenetrableLayer = 16;
// The range's walls along the aiming direction: three penetrable, then a solid one.
constexpr float kWallDistances[] = {10, 20, 30, 40};
constexpr float kWallHalf = 0.1f;

class GunsDoneTest : public loadout_world::LoadoutWorldTest {
protected:
    GunsDoneTest() : LoadoutWorldTest({kRifle, kShotgun, kKnife}) {}

    void SetUp() override {
        LoadoutWorldTest::SetUp();
        for (int layer : {15, 17, 23, 30}) engine::Physics::IgnoreLayerCollision(MovementController::kOperatorLayer, layer);
        auto* ground = engine::GameObject::Create("ground");
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->SetSize({400, 1, 400});
        weapons::SimulationHandler::Current();
        Frames(1);
    }
    void TearDown() override {
        InputInjector::MouseButtonUp(0);
        LoadoutWorldTest::TearDown();
    }
    // Walls across the aiming direction (40 x 40, wide enough for the hip spread; 0.2 thick),
    // facing the camera.
    void BuildRange(const engine::Transform& aim) {
        const engine::Vector3 forward = aim.forward();
        for (size_t i = 0; i < std::size(kWallDistances); ++i) {
            auto* wall = engine::GameObject::Create("Wall" + std::to_string(i + 1));
            wall->SetLayer(i < 3 ? kPenetrableLayer : 0);
            wall->transform().SetPositionAndRotation(aim.position() + forward * (kWallDistances[i] + kWallHalf),
                                                     aim.rotation());
            wall->AddComponent<engine::BoxCollider>()->SetSize({40, 40, 2 * kWallHalf});
        }
        engine::Physics::SyncTransforms();
    }
    // The hit messages since the mark, each as its requests.
    std::vector<std::vector<std::shared_ptr<HitObjectRequest>>> HitMessagesSince(size_t mark) const {
        std::vector<std::vector<std::shared_ptr<HitObjectRequest>>> out;
        for (size_t i = mark; i < server->got.size(); ++i)
            if (server->got[i].tag == static_cast<uint16_t>(RQ::HitObject))
                out.push_back(HitObjectRequest::ReadRequests(server->got[i].data));
        return out;
    }
    // Distance of a request's point along the aiming direction from where the range was built.
    float Along(const HitObjectRequest& r) const {
        return engine::Vector3::Dot(r.position->GetVector3() - rangeOrigin, rangeForward);
    }

    engine::Vector3 rangeOrigin{};
    engine::Vector3 rangeForward{};
};

TEST_F(GunsDoneTest, TheLocalOperatorFiresRecoilsRunsDryReloadsAndFiresAgainAndTheShotgunLoadsShellByShell) {
    engine::GameObject* go = net->InstantiateOperator(Template(), Loadout(), engine::Vector3{}, engine::Quaternion::identity(), 0);
    ASSERT_TRUE(go);
    engine::Ref<PlayerEntity> e(go->GetComponent<PlayerEntity>());
    ASSERT_TRUE(e && e->weaponController);
    WeaponController& wc = *e->weaponController;
    ASSERT_TRUE(Until([&] { return wc.weaponsInitialized() && wc.thirdPersonIterator >= 3; }));
    auto* rifle = dynamic_cast<Weapon*>(Keyed(wc, kRifle));
    auto* shotgun = dynamic_cast<ShotgunWeapon*>(Keyed(wc, kShotgun));
    ASSERT_TRUE(rifle && shotgun);
    ASSERT_TRUE(Until([&] { return wc.currentUseable.get() == rifle && !wc.IsSwitching(); }));
    e->operatorNetwork->_currentlyUsed = true;
    e->input->SetEnabled(true);
    Frames(30, kFrame);  // settle on the ground

    engine::Camera* aim = rifle->playerCamera.get();
    ASSERT_TRUE(aim);
    rangeOrigin = aim->transform().position();
    rangeForward = aim->transform().forward();
    BuildRange(aim->transform());
    rifle->maxPenetrationSteps = 3;
    rifle->SetCurrentAmmoInClip(4);

    // Fire held: four shots, then the empty clip reloads, then shots again.
    const size_t mark = server->got.size();
    const float totalBefore = rifle->currentAmmo();
    float largestKick = 0;
    bool sawReloading = false;
    int framesToRefire = 0;
    InputInjector::MouseButtonDown(0);
    const bool refired = Until(
        [&] {
            largestKick = std::max({largestKick, std::fabs(e->impulseY), std::fabs(e->impulseX)});
            sawReloading = sawReloading || rifle->reloading();
            if (sawReloading) ++framesToRefire;
            return sawReloading && !rifle->reloading() && rifle->currentAmmoInClip() < rifle->maxAmmoInClip();
        },
        1200);
    InputInjector::MouseButtonUp(0);
    ASSERT_TRUE(refired) << "the rifle ran dry, reloaded and fired again";
    Frames(10, kFrame);  // the last shot's steps finish

    auto messages = HitMessagesSince(mark);
    ASSERT_GE(messages.size(), 5u) << "four shots before the reload and at least one after";
    const int shots = static_cast<int>(4 + rifle->maxAmmoInClip() - rifle->currentAmmoInClip());
    EXPECT_EQ(static_cast<int>(messages.size()), shots) << "one message per shot";
    for (size_t m = 0; m < messages.size(); ++m) {
        SCOPED_TRACE("shot " + std::to_string(m + 1));
        ASSERT_EQ(messages[m].size(), 4u) << "three penetrable walls passed, the solid wall stops it";
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(messages[m][i]->typeOfHit, TypeOfHit::Shot);
            EXPECT_EQ(messages[m][i]->weaponID, kRifle);
            EXPECT_NEAR(Along(*messages[m][i]), kWallDistances[i], 0.05f) << "request " << i << " on wall " << i + 1;
        }
    }
    EXPECT_GT(largestKick, 0) << "the shots kicked the view";
    EXPECT_EQ(rifle->currentAmmo(), totalBefore - static_cast<float>(shots));
    // The magazine reload ends on the gun's authored "Reloaded" event (1.9 s into its clip).
    EXPECT_GE(framesToRefire * kFrame, 1.85);

    // The shotgun: drawn with the switch key (its arms controller is the test arms', which
    // carry the shell reload), left with five shells, reloaded shell by shell by the arms'
    // authored reload ticks (one per 0.5 s) until its tube is full.
    shotgun->armOverrideController = std::make_shared<engine::AnimatorOverrideController>(
        engine::LoadAssetNow<engine::AnimatorController>("animators/TestArms"));
    InputInjector::KeyDown(KeyCode::Alpha1);
    Frames(1, kFrame);
    InputInjector::KeyUp(KeyCode::Alpha1);
    ASSERT_TRUE(Until([&] { return wc.currentUseable.get() == shotgun && !wc.IsSwitching(); }));
    shotgun->SetCurrentAmmoInClip(5);
    const float shotgunTotal = shotgun->currentAmmo();
    std::vector<float> tube;
    engine::Delegate<> onShell([&] { tube.push_back(shotgun->currentAmmoInClip()); });
    shotgun->singleRoundReload.AddListener(onShell);
    int done = 0;
    engine::Delegate<> onDone([&] { ++done; });
    shotgun->shellReloadDone.AddListener(onDone);
    InputInjector::KeyDown(KeyCode::R);
    Frames(1, kFrame);
    InputInjector::KeyUp(KeyCode::R);
    ASSERT_TRUE(shotgun->reloading());
    const double start = engine::Time::time();
    ASSERT_TRUE(Until([&] { return done == 1; }));
    EXPECT_EQ(tube, (std::vector<float>{6, 7})) << "a shell per tick; the third fills the tube and ends it";
    EXPECT_EQ(shotgun->currentAmmoInClip(), shotgun->maxAmmoInClip());
    EXPECT_EQ(shotgun->currentAmmo(), shotgunTotal - 3);
    EXPECT_GE(engine::Time::time() - start, 3 * 0.5 - 0.1) << "one shell per tick of the authored clip";
    EXPECT_TRUE(shotgun->isInReloadCancelDelay);
    shotgun->singleRoundReload.RemoveListener(onShell);
    shotgun->shellReloadDone.RemoveListener(onDone);

    // After the lock the slug goes out as one message.
    Frames(40, kFrame);
    const size_t slugMark = server->got.size();
    InputInjector::MouseButtonDown(0);
    Frames(1, kFrame);
    InputInjector::MouseButtonUp(0);
    Frames(5, kFrame);
    EXPECT_EQ(shotgun->currentAmmoInClip(), shotgun->maxAmmoInClip() - 1);
    auto slug = HitMessagesSince(slugMark);
    ASSERT_EQ(slug.size(), 1u);
    ASSERT_FALSE(slug[0].empty());
    EXPECT_EQ(slug[0][0]->weaponID, kShotgun);
    EXPECT_NEAR(Along(*slug[0][0]), kWallDistances[0], 0.35f);
}

}  // namespace

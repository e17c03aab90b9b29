// The shotgun's shell-by-shell reload (its closing trigger and firing lock), cancel by fire,
// the lock across a put-away, and the refusals during a shell reload. Virtual time; the arms
// animator plays the authored test arms so the reload triggers can be read.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "backend/item_model.hpp"
#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "weapons/held_items_fixture.hpp"
#include "weapons/shotgun_weapon.hpp"

namespace {

using namespace quelmark;
using held_items::HeldItemsTest;

class ShotgunTest : public HeldItemsTest {
protected:
    void SetUp() override {
        HeldItemsTest::SetUp();
        auto* go = engine::GameObject::Create("shotgun");
        shotgun = go->AddComponent<ShotgunWeapon>();
        auto entry = std::make_shared<backend::WeaponObject>();
        entry->SetItemId("TestShotgun");
        entry->entityType = backend::EntityType::Shotgun;
        shotgun->identityType = entry;
        shotgun->playerEntity = entity;
        shotgun->coolDownRate = 0.1f;
        shotgun->quickCancelDelay = 0.3f;
        shotgun->reloadCancelDelay = 0.7f;
        shotgun->SetMaxAmmoInClip(8);
        shotgun->SetMaxAmmoInTotal(40);
        wc->currentUseable = shotgun;
        auto* armsObject = engine::GameObject::Create("arms");
        arms = armsObject->AddComponent<engine::Animator>();
        arms->SetController(engine::LoadAssetNow<engine::AnimatorController>("animators/TestArms"));
        entity->playerAnimators[AnimatorType::ARMS_ANIMATOR] = arms;
    }
    void Load(float clip, float total) {
        shotgun->SetCurrentAmmoInClip(clip);
        shotgun->SetCurrentAmmo(total);
    }
    // Seconds of frames at 60 per second.
    void Advance(double seconds) { Frames(static_cast<int>(std::lround(seconds * 60))); }

    ShotgunWeapon* shotgun = nullptr;
    engine::Animator* arms = nullptr;
};

// Tube 3 of 8 with 20 left: five shells, then "ReloadCancel" and the quick lock; tube 0 of 8
// with 2 left: the second shell finds the total empty, "SingleReloadFinished" and the long lock.
TEST_F(ShotgunTest, ShellReloadsEndWithTheirTriggerAndLock) {
    struct Case {
        const char* what;
        float clip, total;
        int ticks;
        float clipAfter, totalAfter;
        const char* closing;
        float lock;
    } cases[] = {
        {"tube 3 of 8, total 20", 3, 20, 5, 8, 15, "ReloadCancel", 0.3f},
        {"tube 0 of 8, total 2", 0, 2, 2, 2, 0, "SingleReloadFinished", 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.clip, c.total);
        int chambering = 0, done = 0;
        engine::Delegate<> onChamber([&] { ++chambering; });
        engine::Delegate<> onDone([&] { ++done; });
        shotgun->initiateChambering.AddListener(onChamber);
        shotgun->shellReloadDone.AddListener(onDone);
        shotgun->Reload();
        EXPECT_TRUE(shotgun->reloading());
        EXPECT_EQ(chambering, 1);
        EXPECT_TRUE(arms->GetBool("SingleRoundReload"));
        for (int i = 0; i < c.ticks; ++i) {
            EXPECT_TRUE(shotgun->reloading()) << "tick " << i;
            shotgun->SingleRoundLoad();
        }
        EXPECT_FALSE(shotgun->reloading());
        EXPECT_EQ(shotgun->currentAmmoInClip(), c.clipAfter);
        EXPECT_EQ(shotgun->currentAmmo(), c.totalAfter);
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(arms->GetBool(c.closing));
        EXPECT_TRUE(shotgun->isInReloadCancelDelay);
        Advance(c.lock - 0.05);
        EXPECT_TRUE(shotgun->isInReloadCancelDelay) << "still locked just before the delay";
        Advance(0.1);
        EXPECT_FALSE(shotgun->isInReloadCancelDelay);
        shotgun->SingleRoundLoad();
        EXPECT_EQ(shotgun->currentAmmoInClip(), c.clipAfter) << "a tick outside a reload is ignored";
        shotgun->initiateChambering.RemoveListener(onChamber);
        shotgun->shellReloadDone.RemoveListener(onDone);
        arms->ResetTrigger(c.closing);
    }
}

// Fire after the first shell cancels the reload; shots are refused until the lock ends.
TEST_F(ShotgunTest, FireDuringAShellReloadCancelsItAndTheLockRefusesShots) {
    Load(0, 20);
    int cancels = 0, shots = 0;
    engine::Delegate<> onCancel([&] { ++cancels; });
    FireUseable::Listener onShot([&](Useable* const&) { ++shots; });
    shotgun->cancelReloading.AddListener(onCancel);
    shotgun->fireUseable.AddListener(onShot);
    shotgun->Reload();
    shotgun->Fire();
    EXPECT_TRUE(shotgun->reloading()) << "an empty tube keeps loading";
    EXPECT_EQ(cancels, 0);
    shotgun->SingleRoundLoad();
    shotgun->Fire();
    EXPECT_FALSE(shotgun->reloading());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(shots, 0) << "the press that cancels does not shoot";
    EXPECT_TRUE(arms->GetBool("SingleReloadFinished")) << "the reload began from an empty tube";
    EXPECT_TRUE(shotgun->isInReloadCancelDelay);
    shotgun->Fire();
    EXPECT_EQ(shots, 0);
    Advance(0.75);
    shotgun->Fire();
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(shotgun->currentAmmoInClip(), 0);
    EXPECT_EQ(shotgun->currentAmmo(), 18);
}

// Putting the shotgun away during the lock and taking it back: it fires at once.
TEST_F(ShotgunTest, PutAwayDuringTheLockFiresNormallyWhenTakenBack) {
    Load(6, 20);
    int shots = 0;
    FireUseable::Listener onShot([&](Useable* const&) { ++shots; });
    shotgun->fireUseable.AddListener(onShot);
    shotgun->Reload();
    shotgun->SingleRoundLoad();
    shotgun->Reload();  // a second press ends the reload
    EXPECT_FALSE(shotgun->reloading());
    EXPECT_EQ(shotgun->currentAmmoInClip(), 7);
    ASSERT_TRUE(shotgun->isInReloadCancelDelay);
    shotgun->Deinitialize();
    EXPECT_FALSE(shotgun->isInReloadCancelDelay);
    EXPECT_FALSE(shotgun->reloadCancelDelayCoroutine.running());
    shotgun->Initialize();
    shotgun->Fire();
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(shotgun->currentAmmoInClip(), 6);
}

// Putting the shotgun away in the middle of a shell reload ends it: the shells loaded stay in
// the tube, and taken back it fires instead of waiting for a reload no animation drives.
TEST_F(ShotgunTest, PutAwayDuringAShellReloadEndsIt) {
    Load(2, 20);
    int shots = 0;
    FireUseable::Listener onShot([&](Useable* const&) { ++shots; });
    shotgun->fireUseable.AddListener(onShot);
    shotgun->Reload();
    shotgun->SingleRoundLoad();
    ASSERT_TRUE(shotgun->reloading());
    shotgun->Deinitialize();
    EXPECT_FALSE(shotgun->reloading());
    EXPECT_FALSE(shotgun->isReloading);
    EXPECT_EQ(shotgun->currentAmmoInClip(), 3);
    shotgun->Initialize();
    shotgun->Fire();
    EXPECT_EQ(shots, 1);
}

// Aiming is refused during a shell reload; with a full tube Reload inspects instead.
TEST_F(ShotgunTest, NoAimingDuringAShellReloadAndAFullTubeInspects) {
    Load(4, 20);
    int prepares = 0;
    engine::Delegate<> onPrepare([&] { ++prepares; });
    shotgun->prepareUseable.AddListener(onPrepare);
    shotgun->Reload();
    shotgun->Prepare();
    EXPECT_EQ(prepares, 0);
    shotgun->Reload();
    shotgun->Prepare();
    EXPECT_EQ(prepares, 1);

    Advance(1);
    Load(8, 20);
    shotgun->Reload();
    EXPECT_FALSE(shotgun->reloading());
    EXPECT_TRUE(arms->GetBool("Inspect"));
}

}  // namespace

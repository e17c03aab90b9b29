/*
 * Drives a weapon handler through injected mouse and key input and stepped frames, then checks the
 * ammo count, animator flags, light, particles, camera and log that result. The fixture builds the
 * gun, its addon, a camera and a bullet template, and wakes the gun only once the handler's fields
 * are set. Tests then change single fields, inject input and call Frames or Seconds, since the
 * handler reacts only as frames pass. Input and the random generator are shared outside the
 * fixture, so tests release what they press and reseed where exact draws matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "engine/input.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/render_data.hpp"
#include "engine/time.hpp"
#include "player/player_types.hpp"
#include "support/asset_fixture.hpp"
#include "weapons/weapon_player_handler.hpp"

namespace {

using namespace quelmark;
using namespace quelmark::weapons;
using engine::InputInjector;

// A gun object with the prototype's animator ("animators/TestPrototypeGun": Fire 0.1 s, Reload
// Out Of Ammo 1.5 s, Inspect 2 s, each back to Idle at its end), its addon with a muzzle light
// and flash and spark particles, a gun camera and a bullet template with a rigid body.
class WeaponPlayerHandlerTest : public testing_support::AuthoredAssetsTest {
protected:
    void SetUp() override {
        AuthoredAssetsTest::SetUp();
        engine::Assets::ReloadManifest();
        player::RegisterPlayerTypes();
        engine::Random::InitState(7);

        auto* go = engine::GameObject::Create("prototype gun");
        animator = go->AddComponent<engine::Animator>();
        animator->SetController(engine::LoadAssetNow<engine::AnimatorController>("animators/TestPrototypeGun"));
        model = engine::GameObject::Create("gun model");
        model->transform().SetParent(&go->transform());
        model->transform().SetLocalPosition({0.1f, -0.2f, 0.3f});
        addon = go->AddComponent<WeaponAddon>();
        addon->WeaponAttached = model;
        addon->muzzleflash = go->AddComponent<engine::Light>();
        addon->muzzleParticles = engine::GameObject::Create("flash")->AddComponent<engine::ParticleSystem>();
        addon->sparkParticles = engine::GameObject::Create("sparks")->AddComponent<engine::ParticleSystem>();
        // Particles only from the handler's emits.
        addon->muzzleParticles->emission.enabled = false;
        addon->sparkParticles->emission.enabled = false;
        camera = engine::GameObject::Create("gun camera")->AddComponent<engine::Camera>();
        camera->fieldOfView = 40;
        bullet = engine::GameObject::Create("bullet");
        bullet->AddComponent<engine::Rigidbody>()->SetUseGravity(false);
        auto* muzzle = engine::GameObject::Create("muzzle");
        muzzle->transform().SetPosition({0, 0, 100});

        // Fields are authored before the object wakes.
        go->SetActive(false);
        handler = go->AddComponent<WeaponPlayerHandler>();
        handler->healdWeaponAddons.emplace_back(addon);
        handler->weaponCamera = camera;
        // Set before the wake, so 3 is the count a finished reload goes back to. Tests that later
        // write 0 or 30 to this field change the current rounds, not that refill amount.
        handler->currentAmmo = 3;
        handler->fireRate = 10;
        handler->buttetPrefab = bullet;
        handler->bulletSpawnPoint = &muzzle->transform();
        go->SetActive(true);
        // Past the first fire interval: the last shot's time starts at 0.
        Frames(10);
        // Ten frames are about 0.167 s, longer than the 0.1 s interval that a fireRate of 10
        // gives. The log is emptied last, so tests can count messages exactly without those from
        // the setup.
        log.Clear();
    }
    void TearDown() override {
        // The fire-rate test ends with the trigger still held, and a failed ASSERT can leave a
        // test early in the same state. The extra frame lets the release be processed before the
        // base class tears down.
        InputInjector::MouseButtonUp(0);
        Frames(1);
        AuthoredAssetsTest::TearDown();
    }
    // Rounds instead of truncating, so a product that lands just under a whole number does not
    // lose a frame: 1.4 s gives 84 frames.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60.0f))); }
    // One frame with the trigger held, then one released.
    void PullTrigger() {
        // One held frame of 1/60 s is shorter than the 0.1 s fire interval, so a call yields at
        // most one shot. A caller that wants a second shot has to let the interval pass first.
        InputInjector::MouseButtonDown(0);
        Frames(1);
        InputInjector::MouseButtonUp(0);
        Frames(1);
    }
    bool InState(const char* name) { return animator->GetCurrentAnimatorStateInfo(0).IsName(name); }
    // The template is itself an active object with a rigid body, so it is subtracted from the
    // total.
    int Bullets() { return int(engine::FindObjectsOfType<engine::Rigidbody>().size()) - 1; }

    // Non-owning pointers to engine objects, filled again by SetUp for each test.
    engine::Animator* animator = nullptr;
    engine::GameObject* model = nullptr;
    WeaponAddon* addon = nullptr;
    engine::Camera* camera = nullptr;
    engine::GameObject* bullet = nullptr;
    WeaponPlayerHandler* handler = nullptr;
};

TEST_F(WeaponPlayerHandlerTest, HoldingTheTriggerFiresOneShotPerFireInterval) {
    EXPECT_FALSE(addon->muzzleflash->enabled()) << "the muzzle light starts off";
    // Sixty frames leave room for about ten shots, so 30 rounds never run out and no reload
    // disturbs the counts.
    handler->currentAmmo = 30;
    InputInjector::MouseButtonDown(0);
    // At 10 shots per second in frames of 1/60 s: more than 0.1 s between shots, and the next
    // shot in the first frame past that.
    std::vector<float> shotTimes;
    for (int frame = 0, ammo = handler->CurrentAmmo(); frame < 60; ++frame) {
        Frames(1);
        // A shot is recognised by the ammo count changing across a frame, so its recorded time is
        // that of the frame that fired it.
        if (handler->CurrentAmmo() != ammo) shotTimes.push_back(engine::Time::time());
        ammo = handler->CurrentAmmo();
    }
    // With fewer than two shots the loop below would compare nothing and pass.
    ASSERT_GE(shotTimes.size(), 2u);
    for (size_t i = 1; i < shotTimes.size(); ++i) {
        EXPECT_GT(shotTimes[i] - shotTimes[i - 1], 0.1f);
        // Six frames come to 0.1 s, where float rounding decides whether the strict limit is
        // passed; seven come to about 0.1167 s, just inside this bound of about 0.1168 s.
        EXPECT_LT(shotTimes[i] - shotTimes[i - 1], 0.1f + 1.0f / 60.0f + 1e-4f);
    }
    const int fired = 30 - handler->CurrentAmmo();
    EXPECT_EQ(fired, int(shotTimes.size())) << "one round per shot";
    EXPECT_EQ(Bullets(), fired) << "one bullet object per shot";
    EXPECT_EQ(log.Count(engine::LogType::Error), fired) << "each shot logs the count";
    EXPECT_TRUE(log.Contains("Current Ammo: " + std::to_string(handler->CurrentAmmo())));
    const auto copies = engine::FindObjectsOfType<engine::Rigidbody>();
    // The search order is not relied on: if the template, named "bullet", comes first, the last
    // body is a fired copy; otherwise the first one is.
    const engine::Rigidbody* shot = copies.front()->gameObject().GetName() == "bullet" ? copies.back() : copies.front();
    EXPECT_FLOAT_EQ(shot->velocity().z, 400.0f) << "launched along the spawn point's forward axis";
}

TEST_F(WeaponPlayerHandlerTest, TheMuzzleLightFlashesForItsDurationPerShot) {
    // 0.05 s is three frames. PullTrigger runs two, so the light is still on right after it, and
    // six more frames take it well past the end.
    addon->lightDuration = 0.05f;
    PullTrigger();
    EXPECT_EQ(handler->CurrentAmmo(), 2);
    EXPECT_TRUE(addon->muzzleflash->enabled());
    Seconds(0.1f);
    EXPECT_FALSE(addon->muzzleflash->enabled());
    EXPECT_EQ(addon->muzzleParticles->particleCount(), 1);
}

TEST_F(WeaponPlayerHandlerTest, TheRandomRulesSparksComeFromTheSeededGenerator) {
    addon->randomMuzzleflash = true;
    addon->randomMuzzleflashValue = 1;
    engine::Random::InitState(99);
    engine::Random expected(99);
    // Predicts the count with a separate generator of the same seed. This holds only while the
    // spark count is the first value drawn after seeding; an extra draw before it would shift the
    // sequence.
    const int sparks = expected.Range(1, 7);
    PullTrigger();
    EXPECT_EQ(addon->sparkParticles->particleCount(), sparks);

    // Any other value of the rule fires no effects at all.
    addon->randomMuzzleflashValue = 0;
    const int before = addon->sparkParticles->particleCount() + addon->muzzleParticles->particleCount();
    Seconds(0.2f);
    PullTrigger();
    EXPECT_EQ(handler->CurrentAmmo(), 1) << "the shot itself is fired";
    // Not an equality, because particles from the first shot may expire during the wait; the total
    // may fall but must not grow.
    EXPECT_LE(addon->sparkParticles->particleCount() + addon->muzzleParticles->particleCount(), before);
}

TEST_F(WeaponPlayerHandlerTest, AnEmptyMagazineRestartsTheReloadWhileHeldAndRefillsWhenItPlaysToItsEnd) {
    handler->currentAmmo = 0;
    InputInjector::MouseButtonDown(0);
    // Longer than the 1.5 s reload, so a reload that was not restarted would have finished and
    // refilled by now.
    Seconds(2.0f);
    EXPECT_TRUE(InState(WeaponPlayerHandler::kReloadOutOfAmmo));
    EXPECT_LT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f) << "restarted every frame";
    EXPECT_EQ(handler->CurrentAmmo(), 0) << "a reload cut short refills nothing";
    EXPECT_TRUE(log.Contains("FINAL Current Ammo: 0"));
    EXPECT_TRUE(log.Contains("Reloading"));
    EXPECT_TRUE(log.Contains("Lets see this"));

    InputInjector::MouseButtonUp(0);
    // The release lets the last restart play on: 1.4 s stops just short of the 1.5 s state, and
    // the next 0.2 s carries it past the end.
    Seconds(1.4f);
    EXPECT_EQ(handler->CurrentAmmo(), 0) << "not before the state's end";
    Seconds(0.2f);
    EXPECT_TRUE(InState("Idle"));
    EXPECT_EQ(handler->CurrentAmmo(), 3) << "back to the count it started with";
    EXPECT_FALSE(handler->outOfAmmo);
}

TEST_F(WeaponPlayerHandlerTest, AReloadCutShortByAnInspectRefillsNothing) {
    handler->currentAmmo = 0;
    InputInjector::MouseButtonDown(0);
    Frames(1);
    InputInjector::MouseButtonUp(0);
    Seconds(0.5f);
    // Without a reload in progress, the zero count at the end would prove nothing about
    // interrupting one.
    ASSERT_TRUE(InState(WeaponPlayerHandler::kReloadOutOfAmmo));
    InputInjector::KeyPress(engine::KeyCode::E);
    Frames(2);
    EXPECT_TRUE(handler->isInspecting);
    // Outlasts the 2 s inspect. About 3 s have now passed since the reload began, so the refill
    // depends on that state reaching its end and not on elapsed time.
    Seconds(2.5f);
    EXPECT_TRUE(InState("Idle"));
    EXPECT_EQ(handler->CurrentAmmo(), 0);
}

TEST_F(WeaponPlayerHandlerTest, AimingZoomsTheGunCameraAndSetsTheDefaultAimFlag) {
    InputInjector::MouseButtonDown(1);
    Seconds(1.0f);
    EXPECT_TRUE(handler->isAiming);
    EXPECT_TRUE(animator->GetBool("Aim Default"));
    EXPECT_NEAR(camera->fieldOfView, 20.0f, 0.1f);
    // Released here because TearDown lets go of button 0 only.
    InputInjector::MouseButtonUp(1);
    Seconds(1.0f);
    EXPECT_FALSE(handler->isAiming);
    EXPECT_FALSE(animator->GetBool("Aim Default"));
    EXPECT_NEAR(camera->fieldOfView, 40.0f, 0.1f);
}

TEST_F(WeaponPlayerHandlerTest, WalkAndRunFollowTheKeys) {
    // Walk and run exclude each other: Shift with a direction key gives run alone, and Shift by
    // itself gives neither.
    struct Case {
        std::vector<engine::KeyCode> keys;
        bool walk, run;
    };
    const std::vector<Case> cases = {
        {{engine::KeyCode::A}, true, false},
        {{engine::KeyCode::W, engine::KeyCode::LeftShift}, false, true},
        {{engine::KeyCode::LeftShift}, false, false},
    };
    for (const Case& c : cases) {
        for (auto k : c.keys) InputInjector::KeyDown(k);
        Frames(3);
        EXPECT_EQ(animator->GetBool("Walk"), c.walk);
        EXPECT_EQ(animator->GetBool("Run"), c.run);
        for (auto k : c.keys) InputInjector::KeyUp(k);
        Frames(3);
    }
}

TEST_F(WeaponPlayerHandlerTest, TheGunSwaysAgainstTheMouseWithinItsLimit) {
    handler->weaponSway = true;
    const engine::Vector3 rest = handler->InitialSwayPosition();
    EXPECT_EQ(rest, (engine::Vector3{0.1f, -0.2f, 0.3f}));
    // Two seconds of steady rightward movement push the offset to its limit of 0.06, so x settles
    // at 0.1 - 0.06 = 0.04 while y keeps its rest value.
    for (int i = 0; i < 120; ++i) {
        InputInjector::MouseMoveBy({400, 0});
        Frames(1);
    }
    EXPECT_NEAR(model->transform().localPosition().x, rest.x - 0.06f, 1e-3f) << "held at the largest offset";
    EXPECT_NEAR(model->transform().localPosition().y, rest.y, 1e-3f);
}

TEST_F(WeaponPlayerHandlerTest, AttachmentsShowTheirPartsAndAScopeTakesOverTheAimFlag) {
    auto part = [&](const char* name, engine::Transform* parent) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetParent(parent);
        // Parts start hidden, so finding them active later shows that SetupAttachments switched
        // them on.
        go->SetActive(false);
        return go;
    };
    engine::GameObject* muzzlePart = part("Silencer", &model->transform());
    engine::GameObject* scopePart = part("Scope", &model->transform());
    engine::GameObject* scopeMesh = part("Lens", &scopePart->transform());
    engine::GameObject* sightObject = part("Sight", &model->transform());
    sightObject->SetActive(true);
    auto* sight = sightObject->AddComponent<engine::SpriteRenderer>();

    auto muzzle = std::make_shared<backend::Muzzle>();
    muzzle->muzzleRenderer.address = "Silencer";
    auto scope = std::make_shared<backend::Scope>();
    scope->scopeRenderer.address = "Scope";
    // Addresses are paths below the gun model, so a nested part is reached through its parent's
    // name.
    scope->scopeRenderMesh.address = "Scope/Lens";
    scope->scopeSpriteRenderer.address = "Sight";
    scope->scopeTextureSize = 0.01f;
    scope->scopeParameters = "Aim Scope";
    auto grip = std::make_shared<backend::Grip>();
    grip->gripRenderer.address = "Sight";
    auto missing = std::make_shared<backend::Muzzle>();
    missing->muzzleRenderer.address = "No/Such/Part";
    // The list also holds an address that matches no object and a null entry; neither may stop the
    // other attachments from being set up.
    handler->SetupAttachments({muzzle, scope, grip, missing, nullptr});
    EXPECT_TRUE(muzzlePart->activeSelf());
    EXPECT_TRUE(scopePart->activeSelf());
    EXPECT_TRUE(scopeMesh->activeSelf());
    EXPECT_EQ(sightObject->transform().localScale(), (engine::Vector3{0.01f, 0.01f, 0.01f}));

    handler->currentScopeAttachment = scope;
    InputInjector::MouseButtonDown(1);
    Frames(2);
    EXPECT_TRUE(animator->GetBool("Aim Scope"));
    EXPECT_FALSE(animator->GetBool("Aim Default"));
    EXPECT_TRUE(sight->enabled()) << "the sight shows while aiming";
    InputInjector::MouseButtonUp(1);
    Frames(2);
    EXPECT_FALSE(animator->GetBool("Aim Scope"));
    EXPECT_FALSE(sight->enabled());

    // Another scope brings its own sight; without a scope the default aim flag is back.
    auto* otherSight = part("OtherSight", &model->transform());
    otherSight->SetActive(true);
    auto* other = otherSight->AddComponent<engine::SpriteRenderer>();
    // Copies all fields, "Aim Scope" included, so the sight's address is the only difference.
    // SetupAttachments is not called again: assigning currentScopeAttachment must be enough for
    // the handler to switch sights.
    auto otherScope = std::make_shared<backend::Scope>(*scope);
    otherScope->scopeSpriteRenderer.address = "OtherSight";
    handler->currentScopeAttachment = otherScope;
    InputInjector::MouseButtonDown(1);
    Frames(2);
    EXPECT_TRUE(other->enabled());
    EXPECT_FALSE(sight->enabled()) << "the first scope's sight no longer follows the aim";
    InputInjector::MouseButtonUp(1);
    Frames(2);
    EXPECT_FALSE(other->enabled());

    handler->currentScopeAttachment = nullptr;
    InputInjector::MouseButtonDown(1);
    Frames(2);
    EXPECT_TRUE(animator->GetBool("Aim Default"));
    EXPECT_FALSE(animator->GetBool("Aim Scope"));
    EXPECT_FALSE(other->enabled());
}

}  // namespace

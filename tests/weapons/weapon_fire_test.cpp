// A gun's trigger pull: the checks, the spread and its offset, the rounds spent, the fire
// interval, the empty states, aiming, the shot sound and the hooks, in virtual time.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "backend/item_model.hpp"
#include "core/pooling.hpp"
#include "core/services/held_item_fx_services.hpp"
#include "engine/assets.hpp"
#include "core/services/hud_services.hpp"
#include "engine/camera.hpp"
#include "engine/gameobject.hpp"
#include "engine/impulse.hpp"
#include "engine/random.hpp"
#include <nlohmann/json.hpp>

#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "player/movement_controller.hpp"
#include "player/networked_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_types.hpp"
#include "support/engine_fixture.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "support/recording_symbol_indicator.hpp"
#include "weapons/projectile_simulation.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace {

using namespace quelmark;
using engine::Vector3;

// Stands in for the local player's view. A test that needs the owner to count as local assigns one
// to entity->view; the fixture leaves it unassigned.
class MineView : public NetworkView {
public:
    bool isMine() const override { return true; }
    const char* typeName() const override { return "MineView"; }
};

// A crosshair that switches an object of its own.
class SwitchedCrosshair : public CrosshairLogic {
public:
    // Empty until a test assigns it, and while it is empty a visibility change switches nothing.
    engine::Ref<engine::GameObject> crosshair;

protected:
    void SetCrosshairVisible(bool visible) override {
        if (crosshair) crosshair->SetActive(visible);
    }
};

// A binder that counts its set-ups and disposals.
class CountingBinder : public InputBinder {
public:
    int initializations = 0, disposals = 0;
    void Initialize() override { ++initializations; }
    void Dispose() override { ++disposals; }
};

// A running match, as the client game mode announces itself.
class MatchRules : public player::IControllableGameMode {
public:
    bool isClassicMode() const override { return true; }
    bool HandleSpectating() override { return false; }
    void SetCurrentlyUsedStateOnAttachedObjects(const MatchPlayer&, const INetworkedController*) override {}
};

// Each test starts with one ready rifle and drives it by calling Fire directly and stepping
// virtual time with Frames. The listeners added in MakeGun feed `shots`, `releases` and `reloads`,
// so these counters sum over all guns a test makes; tests with several guns compare against an
// earlier value instead of an absolute one.
class WeaponFireTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        player::RegisterPlayerTypes();
        // The scene's HUD manager, asleep, with an indicator that keeps the symbol pulses asked for.
        auto* hudObject = engine::GameObject::Create("hud");
        hudObject->SetActive(false);
        hud = hudObject->AddComponent<RecordingGameplayUIManager>();
        symbols = RecordingSymbolIndicator::AttachTo(*hud);
        // The crosshair's state is reached through static functions and would otherwise carry over
        // from a test that ran earlier in the same process.
        CrosshairLogic::Reset();
        auto* op = engine::GameObject::Create("operator");
        wc = op->AddComponent<weapons::WeaponController>();
        entity = op->AddComponent<player::PlayerEntity>();
        entity->weaponController = wc;
        auto* moverObject = engine::GameObject::Create("mover");
        // The mover stays inactive; tests write its stance and running state by hand.
        moverObject->SetActive(false);
        mc = moverObject->AddComponent<player::MovementController>();
        entity->movementController = mc;

        auto* eye = engine::GameObject::Create("eye");
        // The camera is off the origin and turned on two axes, so code that mixes up world and
        // camera axes, or camera and muzzle, gives a visibly different result.
        eye->transform().SetPositionAndRotation({1, 2, 3}, engine::Quaternion::Euler({10, 30, 0}));
        camera = eye->AddComponent<engine::Camera>();

        gun = MakeGun("rifle");
    }

    // Builds the gun on an inactive object and activates it last, so the enable hook sees a fully
    // configured gun. SetUp must have created the owner and the camera before the first call.
    Weapon* MakeGun(const std::string& id) {
        auto* go = engine::GameObject::Create(id);
        go->SetActive(false);
        auto* g = go->AddComponent<Weapon>();
        // Each gun gets an entry of its own, so a test that edits one through Entry does not
        // change the others.
        auto entry = std::make_shared<backend::WeaponObject>();
        entry->SetItemId(id);
        // These are the steps a shot adds to the owner's spread offset: 0.2 from the hip and 0.01
        // when aimed. The expected values of the spread tests are worked out from them.
        entry->bulletSpread = 0.2f;
        entry->bulletSpreadADS = 0.01f;
        g->identityType = entry;
        g->SetMaxAmmoInClip(30);
        g->SetMaxAmmoInTotal(90);
        g->coolDownRate = 0.1f;
        // The recovery window of 0.6 s is longer than the 0.1 s fire interval. The aimed-shot test
        // needs this, since its second shot must be possible while the window is still open.
        g->recoilRecoverSpeed = 0.6f;
        g->playerEntity = entity;
        g->playerCamera = camera;
        auto* muzzle = engine::GameObject::Create(id + " muzzle");
        muzzle->transform().SetParent(&go->transform(), false);
        muzzle->transform().SetLocalPosition({0, 0, 0.7f});
        g->tracerExitPosition = &muzzle->transform();
        g->audioLoopHandler = go->AddComponent<UseableAudioHandler>();
        g->fireReference = "event:/Rifle/Fire";
        g->silencedFireReference = "event:/Rifle/FireSilenced";
        g->fireUseable.AddListener([this](Useable*) { ++shots; });
        g->onRelease.AddListener([this] { ++releases; });
        g->reloadUseable.AddListener([this] { ++reloads; });
        go->SetActive(true);
        return g;
    }

    // Gives direct access to the gun's own entry, so a change applies from the next shot on. The
    // gun must have an entry, as the pointer is dereferenced unchecked.
    backend::WeaponObject& Entry(Weapon* g) { return *g->weaponObject(); }

    // The spread offset of the last shot in the camera's own axes.
    Vector3 LastOffset() {
        // projectileFrom is a direction despite its name: the camera's forward plus the spread
        // offset. Subtracting forward and undoing the camera's rotation leaves x as right, y as up
        // and z as forward. Only `gun` is read, and the camera must not have turned since the
        // shot.
        const Vector3 from = gun->weaponProjectileBody().projectileFrom;
        const engine::Transform& eye = camera->transform();
        return engine::Quaternion::Inverse(eye.rotation()) * (from - eye.forward());
    }

    // Frames until the fire interval is over (at most two seconds).
    void WaitInterval() {
        // Waits on the late flag because it is the last of the two to clear. At 60 frames a second
        // the usual 0.1 s interval takes about 6 frames; the limit of 120 turns a stuck interval
        // into a failure instead of an endless loop.
        for (int i = 0; i < 120 && gun->inFireCoolDownLateUpdate; ++i) Frames(1);
        // A fatal assertion inside a helper leaves the helper only, so the calling test still runs
        // on after a failure here.
        ASSERT_FALSE(gun->inFireCoolDownLateUpdate);
    }

    weapons::WeaponController* wc = nullptr;
    RecordingGameplayUIManager* hud = nullptr;
    RecordingSymbolIndicator* symbols = nullptr;
    player::PlayerEntity* entity = nullptr;
    player::MovementController* mc = nullptr;
    engine::Camera* camera = nullptr;
    Weapon* gun = nullptr;
    int shots = 0, releases = 0, reloads = 0;
};

// ---------------------------------------------------------------- interval and ammunition

TEST_F(WeaponFireTest, WithTheControlHeldTheNextShotWaitsForTheInterval) {
    gun->Fire();
    ASSERT_EQ(shots, 1);
    // One round comes off both numbers, 30 to 29 and 90 to 89: the total includes the rounds in
    // the clip.
    EXPECT_EQ(gun->currentAmmoInClip(), 29);
    EXPECT_EQ(gun->currentAmmo(), 89);
    EXPECT_TRUE(gun->inFireCoolDown);
    EXPECT_TRUE(gun->FireCooldown.running());
    const float start = engine::Time::time();
    // The controller calls Fire every frame while the control is held.
    int frames = 0;
    while (shots < 2 && frames < 60) {
        Frames(1);
        ++frames;
        // The flag is read before Fire, because a successful shot sets it again and would look
        // like a blocked one afterwards.
        const bool blocked = gun->inFireCoolDown;
        gun->Fire();
        if (blocked) { EXPECT_EQ(shots, 1) << "a shot inside the interval"; }
    }
    ASSERT_EQ(shots, 2);
    const float waited = engine::Time::time() - start;
    EXPECT_GE(waited, gun->coolDownRate - 1e-4f);
    // The shot can come only on a frame boundary, so up to two and a half frames of delay are
    // accepted: 0.1 + 2.5/60, about 0.142 s. The small tolerance on the lower bound covers the
    // rounding of summed frame times.
    EXPECT_LT(waited, gun->coolDownRate + 2.5f / 60.0f);
    EXPECT_EQ(gun->currentAmmoInClip(), 28);
}

TEST_F(WeaponFireTest, TheLateFlagOutlastsTheIntervalToTheFramesEnd) {
    gun->Fire();
    bool sawLateOnly = false;
    for (int i = 0; i < 30 && gun->inFireCoolDownLateUpdate; ++i) {
        // After a frame, either both flags stand or the interval ended at that frame's end.
        Frames(1);
        // Frames returns after the frame has ended. Seeing the late flag alone at this point would
        // mean that it had survived into the next frame.
        if (!gun->inFireCoolDown && gun->inFireCoolDownLateUpdate) sawLateOnly = true;
    }
    EXPECT_FALSE(sawLateOnly) << "the late flag is cleared at the end of the interval's last frame";
    EXPECT_FALSE(gun->inFireCoolDown);
    EXPECT_FALSE(gun->inFireCoolDownLateUpdate);
    EXPECT_FALSE(gun->FireCooldown.running());
    // The item holder tells the look step to hold the spread while the late flag stands.
    wc->currentUseable = gun;
    // The holder answers for the gun in currentUseable, which is why the gun is put there before
    // the shot.
    gun->Fire();
    EXPECT_TRUE(wc->gunInFireCooldown());
    WaitInterval();
    EXPECT_FALSE(wc->gunInFireCooldown());
}

TEST_F(WeaponFireTest, RefusedShotsChangeNothing) {
    struct Case {
        const char* name;
        void (*set)(Weapon&);
    };
    const Case cases[] = {
        {"reloading", [](Weapon& g) { g.SetReloading(true); }},
        {"isReloading", [](Weapon& g) { g.isReloading = true; }},
        {"meleeing", [](Weapon& g) { g.isMeleeing = true; }},
        {"interval", [](Weapon& g) { g.inFireCoolDown = true; }},
        {"no owner", [](Weapon& g) { g.playerEntity.reset(); }},
    };
    for (const Case& c : cases) {
        // A fresh gun for each case keeps one case's blocking state from hiding a failure in the
        // next.
        Weapon* g = MakeGun(std::string("gun ") + c.name);
        const int before = shots;
        c.set(*g);
        g->Fire();
        EXPECT_EQ(shots, before) << c.name;
        EXPECT_EQ(g->currentAmmoInClip(), 30) << c.name;
        EXPECT_EQ(g->currentAmmo(), 90) << c.name;
        // A refused pull is not an empty one: the NoAmmo pulse must stay away while the gun still
        // has rounds.
        EXPECT_TRUE(symbols->requests().empty()) << c.name;
    }
}

TEST_F(WeaponFireTest, AnEmptyClipReloadsInsteadOfFiring) {
    // Only the clip is empty and the total stays at 90. The pull therefore asks for a reload and
    // releases the trigger, without a NoAmmo pulse.
    gun->SetCurrentAmmoInClip(0);
    gun->Fire();
    EXPECT_EQ(shots, 0);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(symbols->requests().empty());
    EXPECT_EQ(gun->currentAmmo(), 90);
}

TEST_F(WeaponFireTest, AnEmptyGunPulsesEveryTimeAndReleasesOncePerEpisode) {
    gun->SetCurrentAmmoInClip(0);
    // The total must be emptied as well; with rounds left in it the pull would ask for a reload
    // instead.
    gun->SetCurrentAmmo(0);
    for (int i = 0; i < 3; ++i) gun->Fire();
    EXPECT_EQ(symbols->requests(),
              std::vector<HudSymbolIndicatorType>(3, HudSymbolIndicatorType::NoAmmo));
    // isOutOfAmmo remembers that the episode has begun, so the release happens on the first empty
    // pull while the pulse repeats on each.
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(gun->isOutOfAmmo);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(shots, 0);

    // Ammunition comes back: the next pull finds it and ends the episode.
    gun->SetCurrentAmmoInClip(1);
    // One round in the clip is enough to fire even though the total was set to 0. The successful
    // shot clears isOutOfAmmo, which lets the next empty pull count as a new episode.
    gun->Fire();
    EXPECT_EQ(shots, 1);
    EXPECT_FALSE(gun->isOutOfAmmo);
    WaitInterval();
    gun->Fire();  // clip and total empty again: a new episode releases once more
    gun->Fire();
    EXPECT_EQ(releases, 2);
    // Three pulses from the first episode and two from the second make five, while the releases
    // grew by just one per episode.
    EXPECT_EQ(symbols->requests().size(), 5u);
}

TEST_F(WeaponFireTest, ABotReloadsAnEmptyClipAndNeverSpendsItsTotal) {
    entity->isAI = true;
    // A player's shot from 1 and 30 would leave 0 and 29. The bot's leaves 0 and 30, so its total
    // never runs down and a reload always has rounds to draw on.
    gun->SetCurrentAmmoInClip(1);
    gun->SetCurrentAmmo(30);
    gun->Fire();
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(gun->currentAmmoInClip(), 0);
    EXPECT_EQ(gun->currentAmmo(), 30);
    // The bot's interval runs on its item holder.
    EXPECT_TRUE(gun->inFireCoolDown);
    WaitInterval();
    gun->Fire();  // clip empty: a bot is never "out of ammunition", it reloads
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(symbols->requests().empty());
    EXPECT_FALSE(gun->isOutOfAmmo);
}

TEST_F(WeaponFireTest, ReturningToThePoolRefills) {
    gun->SetCurrentAmmoInClip(3);
    gun->SetCurrentAmmo(7);
    gun->SetReloading(true);
    // reloading() and isReloading are separate flags and either one blocks firing, so both must be
    // cleared before the gun is handed out again.
    gun->isReloading = true;
    gun->SetAllowPooling(true);
    EXPECT_EQ(gun->currentAmmoInClip(), 30);
    EXPECT_EQ(gun->currentAmmo(), 90);
    EXPECT_FALSE(gun->reloading());
    EXPECT_FALSE(gun->isReloading);
    EXPECT_TRUE(gun->allowPooling());
}

// ---------------------------------------------------------------- spread

TEST_F(WeaponFireTest, AnAimedShotAfterAPauseIsExactAndTheNextInsideTheWindowIsNot) {
    gun->isPrepared = true;
    gun->Fire();
    const Vector3 eyeForward = camera->transform().forward();
    EXPECT_EQ(gun->weaponProjectileBody().projectileFrom, eyeForward);
    // The shot itself was exact, but it still adds the aimed step of 0.01 to the offset, which
    // counts for later shots.
    EXPECT_FLOAT_EQ(entity->bulletSpreadOffset, 0.01f);
    // The recovery window opened with the shot and outlasts the interval.
    WaitInterval();
    ASSERT_TRUE(gun->RecoilRecoveryCooldown.running());
    gun->Fire();
    ASSERT_EQ(shots, 2);
    const Vector3 offset = LastOffset();
    // Aiming does not remove the spread while the recovery window is open. The two draws are
    // summed because one of them alone may be close to zero.
    EXPECT_GT(std::fabs(offset.x) + std::fabs(offset.y), 0.0f);
    EXPECT_NEAR(offset.x, offset.z, 1e-5f) << "the first draw goes on both the right and the forward axis";
    EXPECT_LE(std::fabs(offset.x), 0.1f * entity->bulletSpreadOffset + 1e-6f);

    // A pause longer than the window: exact again.
    Frames(static_cast<int>(std::ceil(gun->recoilRecoverSpeed * 60)) + 2);
    // The window of 0.6 s is 36 frames, and two more were run, so it is closed by now. The gun is
    // still aimed, and both conditions together make the shot exact again.
    ASSERT_FALSE(gun->RecoilRecoveryCooldown.running());
    gun->Fire();
    EXPECT_EQ(gun->weaponProjectileBody().projectileFrom, eyeForward);
}

TEST_F(WeaponFireTest, AHipShotDrawsItsOffsetWithinATenthOfTheSpread) {
    // With a step of 0 the shot does not change the offset set in the loop, so the bound is a
    // fixed 0.5 * 0.1 = 0.05.
    Entry(gun).bulletSpread = 0;
    float largest = 0;
    for (int i = 0; i < 25; ++i) {
        // Set again before each shot, so that the draw does not depend on what the frames in
        // between did to the offset. The 25 shots also fit into the clip of 30, so no reload
        // interrupts the loop.
        entity->bulletSpreadOffset = 0.5f;
        gun->Fire();
        ASSERT_EQ(shots, i + 1);
        const Vector3 offset = LastOffset();
        EXPECT_LE(std::fabs(offset.x), 0.05f + 1e-5f);
        EXPECT_LE(std::fabs(offset.y), 0.05f + 1e-5f);
        EXPECT_NEAR(offset.x, offset.z, 1e-5f);
        // z repeats the draw of x and adds nothing, so x and y are collected: 50 draws over the
        // loop, of which at least one should pass half the range.
        largest = std::max({largest, std::fabs(offset.x), std::fabs(offset.y)});
        WaitInterval();
    }
    EXPECT_GT(largest, 0.025f) << "the draws cover the range";
}

TEST_F(WeaponFireTest, TheSameSeedGivesTheSameSpread) {
    Entry(gun).bulletSpread = 0;
    Vector3 offsets[2];
    for (Vector3& offset : offsets) {
        WaitInterval();
        // Seeded right before the shot and after the wait, so that random draws made by the frames
        // in between cannot shift the sequence.
        engine::Random::InitState(43);
        entity->bulletSpreadOffset = 0.8f;
        gun->Fire();
        offset = LastOffset();
    }
    EXPECT_EQ(offsets[0], offsets[1]);
    // Two zero offsets would also be equal, so the equality above proves something only if the
    // offset is not zero.
    EXPECT_NE(offsets[0], Vector3{});
}

TEST_F(WeaponFireTest, TheSpreadStepFollowsAimStanceAndFactor) {
    struct Case {
        const char* name;
        bool aimed;
        StanceState stance;
        bool transitioning;
        float factor;
        float expected;  // from 0.1
    };
    // The step is added first, then the sum is multiplied by the factor and clamped to 1. From the
    // hip with factor 2 this is (0.1 + 0.2) * 2 = 0.6, and with factor 5 it is 1.5, clamped to 1.
    // Aiming uses the 0.01 step, except while the owner is still moving into prone, where the hip
    // step applies; moving into a crouch has no such exception.
    const Case cases[] = {
        {"hip", false, StanceState::Stand, false, 1, 0.3f},
        {"aimed", true, StanceState::Stand, false, 1, 0.11f},
        {"aimed, prone and still moving into it", true, StanceState::Prone, true, 1, 0.3f},
        {"aimed, prone and settled", true, StanceState::Prone, false, 1, 0.11f},
        {"aimed, crouching into it", true, StanceState::Crouch, true, 1, 0.11f},
        {"hip with factor", false, StanceState::Stand, false, 2, 0.6f},
        {"clamped to 1", false, StanceState::Stand, false, 5, 1.0f},
    };
    for (const Case& c : cases) {
        Weapon* g = MakeGun(std::string("gun ") + c.name);
        g->isPrepared = c.aimed;
        g->SetBulletSpreadModifier(c.factor);
        mc->m_stanceState = c.stance;
        mc->stanceTransitioning = c.transitioning;
        // The offset belongs to the owner and is shared by all these guns, so it has to be put
        // back to 0.1 for each case.
        entity->bulletSpreadOffset = 0.1f;
        g->Fire();
        EXPECT_NEAR(entity->bulletSpreadOffset, c.expected, 1e-5f) << c.name;
    }
}

TEST_F(WeaponFireTest, TheShotStartsAtTheCameraAndABotsAheadOfIt) {
    const engine::Transform& eye = camera->transform();
    gun->Fire();
    EXPECT_EQ(gun->weaponProjectileBody().projectileStart, eye.position());
    const weapons::ProjectileBody& body = gun->weaponProjectileBody();
    EXPECT_EQ(body.weaponID, "rifle");
    EXPECT_EQ(body.projectileSpeed, gun->projectileSpeed);
    // The body keeps two places: the shot is reckoned from the camera, while its current position
    // begins at the muzzle.
    EXPECT_EQ(body.currentProjectilePosition, gun->tracerExitPosition->position());

    Weapon* botGun = MakeGun("bot rifle");
    entity->isAI = true;
    botGun->Fire();
    // No head is assigned in this test, and the bot's shot is then measured from the camera. The
    // next test assigns one and expects the head instead.
    const Vector3 expected = eye.position() + eye.forward() * botGun->aiBulletStartOffset;
    const Vector3 start = botGun->weaponProjectileBody().projectileStart;
    EXPECT_NEAR((start - expected).magnitude(), 0, 1e-5f);
}

// A bot's tasks turn its head toward the target: its shot leaves from the head (plus the bot's
// start offset) along the head's forward, whatever the camera under the operator looks at; a
// player's shot keeps the camera.
TEST_F(WeaponFireTest, ABotShootsAlongItsHeadAndAPlayerAlongTheCamera) {
    auto* head = engine::GameObject::Create("head");
    head->transform().SetPosition(Vector3{1, 1.5f, -2});
    head->transform().SetRotation(engine::Quaternion::Euler(10, 70, 0));
    entity->headCamera = &head->transform();
    const engine::Transform& eye = camera->transform();
    // Guards the test itself. The two directions share their pitch and differ by 40 degrees of
    // yaw, which puts them about 0.67 apart, so a shot taken from the wrong source cannot pass
    // within the tolerance below.
    ASSERT_GT((eye.forward() - head->transform().forward()).magnitude(), 0.5f);
    for (const bool bot : {false, true}) {
        entity->isAI = bot;
        Weapon* g = MakeGun(bot ? "bot gun" : "player gun");
        g->isPrepared = true;  // an aimed first shot has no spread
        g->Fire();
        const weapons::ProjectileBody& body = g->weaponProjectileBody();
        const engine::Transform& from = bot ? head->transform() : eye;
        const Vector3 start = bot ? from.position() + from.forward() * g->aiBulletStartOffset : from.position();
        EXPECT_NEAR((body.projectileStart - start).magnitude(), 0, 1e-5f) << (bot ? "bot" : "player");
        EXPECT_NEAR((body.projectileFrom - from.forward()).magnitude(), 0, 1e-5f) << (bot ? "bot" : "player");
    }
}

TEST_F(WeaponFireTest, ASprintingOwnerDoesNotFire) {
    mc->SetIsRunning(true);
    // Confirms that the sprint state really is in force, so that the missing shot below can be put
    // down to it.
    ASSERT_TRUE(mc->SprintCooldown());
    gun->Fire();
    EXPECT_EQ(shots, 0);
    EXPECT_EQ(gun->currentAmmoInClip(), 30);
}

TEST_F(WeaponFireTest, MuzzleEffectsComeFromThePoolAndOnlyAPlayerRaisesDust) {
    // Pool and assets are process-wide, so they are reset here and again at the end. The manifest
    // is reloaded after the root is set, so that the test data's own manifest is the one read.
    PoolingManager::ResetForTests();
    engine::Assets::ResetForTests();
    engine::Assets::SetRoot("tests/data/pooling");
    engine::Assets::ReloadManifest();
    auto identity = [](const std::string& address) {
        auto id = std::make_shared<IdentityType>();
        id->name = address;
        id->addressablePath = address;
        id->OnValidate();
        return id;
    };
    // Flash and dust share one pooled effect here; its pool tells them apart by parent.
    gun->muzzleFlashID = identity("pool/crate");
    gun->muzzleDustID = gun->muzzleFlashID;
    engine::Transform* muzzle = gun->tracerExitPosition.get();
    struct Count {
        size_t flashes = 0, dust = 0;
    };
    const auto count = [&] {
        Count c;
        // The pool may have no list for this identity yet; both counts then stay 0.
        if (auto* list = PoolingManager::EntitiesOf(*gun->muzzleFlashID))
            for (const auto& e : *list) {
                if (!e || !e->gameObject().activeSelf()) continue;
                // The parent is checked first, since a flash may also lie exactly at the muzzle.
                // Dust is what is found at the muzzle position without being its child.
                if (e->transform().parent() == muzzle) ++c.flashes;
                else if ((e->transform().position() - muzzle->position()).magnitude() < 1e-4f) ++c.dust;
            }
        return c;
    };

    gun->chanceToCreateDust = 10;  // above every draw 0..9
    gun->Fire();
    EXPECT_EQ(count().flashes, 1u);
    EXPECT_EQ(count().dust, 1u);

    WaitInterval();
    gun->chanceToCreateDust = 0;  // never above a draw
    gun->Fire();
    // The first flash is still active after the wait, so the counts add up over the shots: 1, 2,
    // then 3.
    EXPECT_EQ(count().flashes, 2u);
    EXPECT_EQ(count().dust, 1u);

    WaitInterval();
    entity->isAI = true;
    // The chance is back at the value that raised dust for the player, so only isAI can explain
    // its absence.
    gun->chanceToCreateDust = 10;
    gun->Fire();
    EXPECT_EQ(count().flashes, 3u) << "every shot flashes";
    EXPECT_EQ(count().dust, 1u) << "a bot's shot raises no dust";
    PoolingManager::ResetForTests();
    engine::Assets::ResetForTests();
}

TEST_F(WeaponFireTest, TheSmokeIsTakenOnEnableAndPlayedAtTheMuzzleByEachShot) {
    PoolingManager::ResetForTests();
    engine::Assets::ResetForTests();
    engine::Assets::SetRoot("tests/data/pooling");
    engine::Assets::ReloadManifest();
    auto id = std::make_shared<IdentityType>();
    id->name = "pool/crate";
    id->addressablePath = "pool/crate";
    id->OnValidate();
    gun->smokeTrailID = id;
    // MakeGun had already enabled the gun before it had a smoke identity. Switching it off and on
    // runs the enable hook again, now with the identity set.
    gun->gameObject().SetActive(false);
    gun->gameObject().SetActive(true);
    Entity* smoke = gun->gunSmokeEntity.get();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->transform().parent(), gun->tracerExitPosition.get());
    // Enabled again: the same smoke stays.
    gun->gameObject().SetActive(false);
    gun->gameObject().SetActive(true);
    EXPECT_EQ(gun->gunSmokeEntity.get(), smoke);
    // Moved far away first, so that the match below can come only from the shot placing the smoke
    // at the muzzle.
    smoke->transform().SetPosition({50, 0, 0});
    gun->Fire();
    EXPECT_EQ(smoke->transform().position(), gun->tracerExitPosition->position());
    // Owned: a second gun of the same smoke gets one of its own.
    EXPECT_FALSE(smoke->allowPooling());
    Weapon* other = MakeGun("pistol");
    other->smokeTrailID = id;
    other->gameObject().SetActive(false);
    other->gameObject().SetActive(true);
    ASSERT_NE(other->gunSmokeEntity.get(), nullptr);
    EXPECT_NE(other->gunSmokeEntity.get(), smoke);
    // A clearing gives the smoke back and the gun forgets it.
    wc->allUseables.emplace_back(gun);
    // The gun was entered in allUseables just before, so the clearing reaches it. The smoke is
    // released for reuse, and the gun must drop its reference or it would go on moving an effect
    // that may by then belong to another gun.
    wc->ClearWeapons();
    EXPECT_EQ(gun->gunSmokeEntity.get(), nullptr);
    EXPECT_TRUE(smoke->allowPooling());
    PoolingManager::ResetForTests();
    engine::Assets::ResetForTests();
}

TEST_F(WeaponFireTest, TheLocalPlayersHolderSetsUpTheItemsBindersAndDisposesThemWhenCleared) {
    auto* binder = gun->gameObject().AddComponent<CountingBinder>();
    Weapon* other = MakeGun("pistol");
    auto* otherBinder = other->gameObject().AddComponent<CountingBinder>();
    // The owner has no view yet, so it does not count as the local player and the binder is left
    // alone.
    wc->PrepareItem(other, false);
    EXPECT_EQ(otherBinder->initializations, 0) << "not the local player's";
    entity->view = engine::GameObject::Create("view")->AddComponent<MineView>();
    wc->PrepareItem(gun, false);
    EXPECT_EQ(binder->initializations, 1);
    // PrepareItem finds the binder on the gun's object and keeps it in inputBinders, which pairs
    // the later Dispose with this Initialize.
    ASSERT_EQ(gun->inputBinders.size(), 1u);
    EXPECT_EQ(gun->inputBinders[0].get(), binder);
    wc->ClearWeapons();
    EXPECT_EQ(binder->disposals, 1);
}

// ---------------------------------------------------------------- sound

TEST_F(WeaponFireTest, TheShotSoundLoopsOrPlaysOnceAndTheSilencedOneWhenSilent) {
    UseableAudioHandler* audio = gun->audioLoopHandler.get();
    int delayed = 0;
    gun->delayWeaponFireSound.AddListener([&] { ++delayed; });
    gun->Fire();
    // For a player the effects run within Fire itself, with no frame in between. A bot's come
    // later, as the next test shows.
    EXPECT_EQ(delayed, 1);
    EXPECT_EQ(audio->lastEvent(), "event:/Rifle/Fire");
    EXPECT_FALSE(audio->lastOneshot());
    EXPECT_TRUE(audio->lastSpatialize());
    EXPECT_FALSE(audio->lastOcclusion());
    WaitInterval();
    // isSilent selects silencedFireReference, and with audioLoops off the shot plays as a one-shot
    // instead of a loop that waits for the release.
    gun->isSilent = true;
    gun->audioLoops = false;
    gun->isATPWeapon = true;
    gun->Fire();
    EXPECT_EQ(audio->lastEvent(), "event:/Rifle/FireSilenced");
    EXPECT_TRUE(audio->lastOneshot());
    EXPECT_TRUE(audio->lastOcclusion());
    gun->ReleaseInvoke();
    EXPECT_FALSE(audio->playing());
}

TEST_F(WeaponFireTest, ABotsEffectsPlayTwoFramesLaterOnTheLinkedGun) {
    Weapon* twin = MakeGun("rifle twin");
    entity->isAI = true;
    gun->linkedWeapon = twin;
    int own = 0, linked = 0;
    gun->delayWeaponFireSound.AddListener([&] { ++own; });
    twin->delayWeaponFireSound.AddListener([&] { ++linked; });
    gun->Fire();
    // Fire is called between frames, so the first step below completes the shot's own frame. Two
    // frames of delay then put the effects in the third step.
    EXPECT_EQ(linked, 0);
    Frames(1);
    EXPECT_EQ(linked, 0);
    Frames(1);
    EXPECT_EQ(linked, 0);
    Frames(1);
    EXPECT_EQ(linked, 1);
    // The effects move to the linked gun rather than playing on both, so the shot is heard once.
    EXPECT_EQ(own, 0);
    EXPECT_EQ(twin->audioLoopHandler->lastEvent(), "event:/Rifle/Fire");
}

// ---------------------------------------------------------------- aiming and life cycle

TEST_F(WeaponFireTest, AimingSwapsTheNoiseTheCrosshairAndTheScopesKick) {
    auto* sourceObject = engine::GameObject::Create("impulse");
    gun->impulseSource = sourceObject->AddComponent<engine::ImpulseSource>();
    gun->preparedNoise = std::make_shared<engine::NoiseProfile>();
    gun->unpreparedNoise = std::make_shared<engine::NoiseProfile>();
    // This is the gun's own kick, which applies when it is not aimed. A scope's ZRecoilStrength
    // replaces it during aiming, and Unprepare brings the 2 back.
    gun->SetZSpeedModifierConst(2);
    auto scopeEntry = std::make_shared<backend::Scope>();
    scopeEntry->ZRecoilStrength = 0.25f;
    auto* scopeObject = engine::GameObject::Create("scope");
    auto* scope = scopeObject->AddComponent<AttachmentEntity>();
    scope->identityType = scopeEntry;
    gun->weaponAttachments[AttachmentType::Scope].attachment = scope;
    int prepared = 0, unprepared = 0;
    gun->prepareUseable.AddListener([&] { ++prepared; });
    gun->unprepareUseable.AddListener([&] { ++unprepared; });

    // Outside a match the crosshair is left alone.
    gun->Prepare();
    EXPECT_EQ(gun->impulseSource->noiseProfile, gun->preparedNoise);
    EXPECT_FLOAT_EQ(gun->zRecoilSpeed, 0.25f);
    // No game mode is registered here, so neither a show nor a hide has been asked for and the
    // state is still unset, which differs from false.
    EXPECT_FALSE(CrosshairLogic::shown().has_value());
    EXPECT_EQ(prepared, 1);
    gun->Unprepare();
    EXPECT_EQ(gun->impulseSource->noiseProfile, gun->unpreparedNoise);
    EXPECT_FLOAT_EQ(gun->zRecoilSpeed, 2);
    EXPECT_EQ(unprepared, 1);

    // A non-scope attachment in the scope slot keeps the kick.
    scope->identityType = std::make_shared<backend::AttachmentObject>();
    gun->Prepare();
    // The entry in the slot is no longer a backend::Scope and has no ZRecoilStrength to offer, so
    // aiming keeps the gun's own 2.
    EXPECT_FLOAT_EQ(gun->zRecoilSpeed, 2);

    // Refused without an owner or with aiming disabled.
    gun->disableADS = true;
    gun->Prepare();
    EXPECT_EQ(prepared, 2);
}

TEST_F(WeaponFireTest, InAMatchTheLocalGunDrivesTheCrosshair) {
    MatchRules rules;
    // Registering the service is what makes this a match. Locals are destroyed in reverse order,
    // so the token goes before the rules object it was issued for.
    engine::ServiceToken match = engine::RegisterService<player::IControllableGameMode>(&rules);
    auto* crosshair = engine::GameObject::Create("crosshair");
    auto* logic = engine::GameObject::Create("hud")->AddComponent<SwitchedCrosshair>();
    logic->crosshair = crosshair;
    auto* viewObject = engine::GameObject::Create("view");
    entity->view = viewObject->AddComponent<MineView>();
    int zooms = 0;
    // The two directions are weighted so that one sum tells them apart: a zoom in adds 1 and a
    // zoom out adds 100. A total of 1 therefore means one zoom in and no zoom out.
    gun->onZoomEvent.AddListener([&](bool zoomed) { zooms += zoomed ? 1 : 100; });

    gun->Initialize();
    EXPECT_EQ(CrosshairLogic::shown(), true);
    gun->Prepare();
    EXPECT_EQ(CrosshairLogic::shown(), false);
    EXPECT_FALSE(crosshair->activeSelf());
    gun->Unprepare();
    EXPECT_EQ(CrosshairLogic::shown(), true);
    EXPECT_TRUE(crosshair->activeSelf());
    // Ordinary aiming and lowering raise no zoom event; only the draw with the aim still set,
    // below, does.
    EXPECT_EQ(zooms, 0);

    // Drawn again while still aimed: the crosshair goes, the aim is forced back, zoom raised.
    gun->isPrepared = true;
    gun->Initialize();
    EXPECT_EQ(CrosshairLogic::shown(), false);
    EXPECT_EQ(zooms, 1);

    // A bot's gun leaves the crosshair alone.
    entity->isAI = true;
    // The crosshair is already hidden at this point, so shown() could not reveal a further hide.
    // Counting the calls can.
    const int hides = CrosshairLogic::hideCalls();
    gun->Prepare();
    EXPECT_EQ(CrosshairLogic::hideCalls(), hides);
}

TEST_F(WeaponFireTest, UnprepareWithoutOwnerLogsAndStops) {
    int unprepared = 0;
    gun->unprepareUseable.AddListener([&] { ++unprepared; });
    gun->playerEntity.reset();
    gun->Unprepare();
    EXPECT_TRUE(log.Contains("Somehow, Unprepare is being called while a weapon is not assigned to a player"));
    EXPECT_EQ(unprepared, 0);
}

TEST_F(WeaponFireTest, InitializeWithoutAnimatorLogsAndPutAwayClearsTheInterval) {
    Entry(gun).generalRecoilDeviation = 0.3f;
    gun->isMeleeing = true;
    gun->Initialize();
    EXPECT_FLOAT_EQ(gun->baseRecoilDeviation, 0.3f);
    EXPECT_FALSE(gun->isMeleeing);
    // The missing animator is reported but does not stop the set-up: the recoil deviation was
    // taken from the entry and the stale melee flag was cleared all the same.
    EXPECT_TRUE(log.Contains("There was no Weapon animator assigned on the weapon: rifle"));
    gun->Fire();
    gun->isMeleeing = true;
    gun->Deinitialize();
    EXPECT_FALSE(gun->inFireCoolDown);
    EXPECT_FALSE(gun->inFireCoolDownLateUpdate);
    EXPECT_FALSE(gun->isMeleeing);
    EXPECT_FALSE(gun->isPrepared);
    // The recovery window is closed along with the interval, so nothing of the previous use slows
    // or spreads the first shots after the next draw.
    EXPECT_FALSE(gun->RecoilRecoveryCooldown.running());
    // No frame has run since the first shot, so this one succeeds only because Deinitialize
    // cleared the interval and the melee flag.
    gun->Fire();
    EXPECT_EQ(shots, 2) << "the gun fires again at once after being put away and drawn";
}

TEST_F(WeaponFireTest, TheDisableHookStopsEverythingAndZeroesTheKick) {
    gun->Fire();
    // Leftovers of a kick are set by hand. The impulse lives on the owner, so it would outlast the
    // gun's use if the disable hook did not zero it.
    entity->impulseY = 3;
    entity->impulseX = -2;
    gun->recoilIterator = 4;
    gun->Melee();
    ASSERT_TRUE(gun->isMeleeing);
    gun->gameObject().SetActive(false);
    // The hook runs inside SetActive, so everything is checked at once, with no frame in between.
    // A flag that outlived its stopped routine would block the gun for good, since nothing else
    // would clear it.
    EXPECT_FALSE(gun->FireCooldown.running());
    EXPECT_FALSE(gun->inFireCoolDown);
    EXPECT_FALSE(gun->inFireCoolDownLateUpdate);
    EXPECT_FALSE(gun->isMeleeing);
    EXPECT_FALSE(gun->meleeTimeDown.running());
    EXPECT_EQ(gun->recoilIterator, 0);
    EXPECT_EQ(entity->impulseY, 0);
    EXPECT_EQ(entity->impulseX, 0);
    EXPECT_FALSE(gun->audioLoopHandler->playing());
}

TEST_F(WeaponFireTest, AMeleeWaitsForItsCooldownAndCancelsAReload) {
    int melees = 0, cancels = 0;
    gun->meleeEvent.AddListener([&] { ++melees; });
    gun->cancelReloading.AddListener([&] { ++cancels; });
    gun->meleeCooldown = 0.5f;
    // Only the flag is set, with no reload actually under way; it is enough for the melee to raise
    // cancelReloading.
    gun->SetReloading(true);
    gun->Melee();
    EXPECT_EQ(melees, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(gun->isMeleeing);
    gun->Fire();
    EXPECT_EQ(shots, 0) << "no shot while meleeing";
    gun->Melee();
    EXPECT_EQ(melees, 1);
    // The cooldown of 0.5 s is 30 frames. It must hold after 29 and be over after 31; frame 30
    // itself is not checked, because rounding of the summed time decides it.
    Frames(29);
    EXPECT_TRUE(gun->isMeleeing);
    Frames(2);
    EXPECT_FALSE(gun->isMeleeing);
    EXPECT_FALSE(gun->meleeTimeDown.running());
    gun->Melee();
    EXPECT_EQ(melees, 2);
}

// A swing during a magazine reload ends the reload with the magazine as it was: the gun fires
// again instead of waiting for a reload end that never comes.
TEST_F(WeaponFireTest, AMeleeDuringAMagazineReloadLeavesAGunThatFiresAgain) {
    gun->meleeCooldown = 0.2f;
    gun->SetCurrentAmmo(90);
    gun->SetCurrentAmmoInClip(12);
    gun->Reload();
    ASSERT_TRUE(gun->reloading());
    gun->Melee();
    EXPECT_FALSE(gun->reloading());
    // The reload had not finished, so its cancellation moves no rounds: 12 in the clip and 90 in
    // total, as before.
    EXPECT_EQ(gun->currentAmmoInClip(), 12);
    EXPECT_EQ(gun->currentAmmo(), 90);
    // Twenty frames are a third of a second, well past the 0.2 s melee cooldown, so an unfinished
    // reload would be the only thing left to block the shot.
    Frames(20);
    ASSERT_FALSE(gun->isMeleeing);
    gun->Fire();
    EXPECT_EQ(shots, 1);
}

// A bot's melee cooldown runs on its item holder: it ends with the gun, not a frame later on a
// gun that is gone (here a gun whose component was off, so its disable hook does not run).
TEST_F(WeaponFireTest, ABotGunsMeleeCooldownEndsWithTheGun) {
    entity->isAI = true;
    gun->meleeCooldown = 0.5f;
    gun->SetEnabled(false);
    gun->Melee();
    // The handle is copied because the gun's own member can no longer be read once the gun is
    // destroyed.
    const engine::RoutineHandle cooldown = gun->meleeTimeDown;
    ASSERT_TRUE(cooldown.running());
    engine::DestroyImmediate(&gun->gameObject());
    gun = nullptr;
    EXPECT_FALSE(cooldown.running());
    // Runs past the 0.5 s at which the cooldown would have ended, so that a routine still alive
    // would resume here and touch the destroyed gun.
    Frames(40);
}

TEST_F(WeaponFireTest, DestroyingTheGunStopsItsSound) {
    auto* handlerObject = engine::GameObject::Create("fire sound");
    // The sound player outlives the gun here, so its state can be read afterwards.
    auto* outside = handlerObject->AddComponent<UseableAudioHandler>();
    gun->audioLoopHandler = outside;
    gun->Fire();
    ASSERT_TRUE(outside->playing());
    engine::Destroy(&gun->gameObject());
    // Destroy only requests the removal; the gun's hooks run with this frame.
    Frames(1);
    EXPECT_FALSE(outside->playing());
    EXPECT_EQ(outside->stopCalls(), 1);
}

TEST_F(WeaponFireTest, AReleaseRestartsTheRecoilCurves) {
    gun->globalRecoilTime = 0.7f;
    gun->OnRelease();
    EXPECT_EQ(gun->globalRecoilTime, 0);
    EXPECT_EQ(releases, 1);
}

TEST_F(WeaponFireTest, RangeMapping) {
    EXPECT_FLOAT_EQ(Weapon::Map(5, 0, 10, 0, 100, false), 50);
    // Without the clamp the line continues past the range: 15 is one and a half times the input
    // range, which gives 150. With it the result stops at 100.
    EXPECT_FLOAT_EQ(Weapon::Map(15, 0, 10, 0, 100, false), 150);
    EXPECT_FLOAT_EQ(Weapon::Map(15, 0, 10, 0, 100, true), 100);
    // The output range runs downwards here. -5 is held at the low input end, which maps to 100;
    // unclamped it would give 150.
    EXPECT_FLOAT_EQ(Weapon::Map(-5, 0, 10, 100, 0, true), 100);
}

// ---------------------------------------------------------------- authored values

TEST_F(WeaponFireTest, AuthoredValuesThatWouldStallAreReportedAndDefaulted) {
    struct Case {
        float speed, rate;
        int reports;
    };
    // Each bad field produces its own report. NaN is among them because it compares false with
    // everything, so a plain "not above 0" test written as `<= 0` would let it through.
    const Case cases[] = {{50, 0.5f, 0}, {0, 0.5f, 1}, {-3, 0, 2}, {NAN, INFINITY, 2}, {7, 0.05f, 0}};
    for (const Case& c : cases) {
        gun->projectileSpeed = c.speed;
        gun->coolDownRate = c.rate;
        std::vector<std::string> reports;
        gun->CheckAuthoredValues([&](const std::string& m) { reports.push_back(m); });
        EXPECT_EQ(static_cast<int>(reports.size()), c.reports) << c.speed << " " << c.rate;
        EXPECT_TRUE(std::isfinite(gun->projectileSpeed) && gun->projectileSpeed > 0);
        EXPECT_TRUE(std::isfinite(gun->coolDownRate) && gun->coolDownRate > 0);
    }
    // coolDownRate still holds the valid 0.05 of the last case, so the one report expected here
    // can only concern the speed.
    gun->projectileSpeed = 0;
    std::vector<std::string> reports;
    gun->CheckAuthoredValues([&](const std::string& m) { reports.push_back(m); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("projectileSpeed"), std::string::npos);
    EXPECT_EQ(gun->projectileSpeed, 50);
}

TEST_F(WeaponFireTest, ItemDataWithAZeroIntervalLogsOnceNamingTheField) {
    const auto* type = engine::reflect::Find("Weapon");
    ASSERT_NE(type, nullptr);
    auto* go = engine::GameObject::Create("authored");
    auto* g = go->AddComponent<Weapon>();
    engine::reflect::ReadContext ctx;
    ctx.place = "object 'authored', component 'Weapon'";
    // Reading succeeds although one value is unusable: the interval of 0 is replaced by 0.5 and
    // logged, while the valid speed of 12 is kept.
    ASSERT_TRUE(engine::reflect::ReadFields(*type, g, nlohmann::json{{"coolDownRate", 0}, {"projectileSpeed", 12}}, ctx));
    EXPECT_EQ(g->coolDownRate, 0.5f);
    EXPECT_EQ(g->projectileSpeed, 12);
    EXPECT_EQ(log.CountSubstring("coolDownRate must be a finite number above 0; 0.5 is used"), 1);
}

}  // namespace

// Reloads in virtual time: the magazine reload's arithmetic and its end through the rifle's
// authored reload clip, inspection when there is nothing to load, the round-by-round start of
// catalogue shotguns, putting the gun away mid-reload, and the timed Reloadable.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animator.hpp"
#include "engine/assets.hpp"
#include "held_items_fixture.hpp"
#include "platform/audio_studio.hpp"
#include "weapons/reloadable.hpp"

namespace {

using namespace held_items;

class WeaponReloadTest : public HeldItemsTest {
protected:
    void SetUp() override {
        HeldItemsTest::SetUp();
        audio = &platform::UseRecordingAudio();
        gun = Gun("rifle", UseableAttribute::Primary);
        gun->gameObject().SetActive(true);
        gun->playerEntity = entity;
        gun->genericReloadReference = "event:/Reload";
        gun->genericInspectReference = "event:/Inspect";
    }
    void SetAmmo(float clip, float total) {
        gun->SetCurrentAmmo(total);
        gun->SetCurrentAmmoInClip(clip);
    }
    void MakeCatalogueShotgun() {
        static_cast<backend::WeaponObject*>(gun->identityType.get())->entityType = backend::EntityType::Shotgun;
    }
    // Virtual seconds in frames of a sixtieth.
    void Advance(double seconds) { Frames(static_cast<int>(std::lround(seconds * 60))); }
    int Played(const std::string& path) const {
        int n = 0;
        for (const auto& shot : audio->oneShots()) n += shot.eventPath == path;
        return n;
    }
    // The gun's own animator playing its authored controller, as the item holder hands it over.
    engine::Animator* GunAnimator(const std::string& address) {
        auto* animator = gun->gameObject().AddComponent<engine::Animator>();
        auto controller = engine::LoadAssetNow<engine::AnimatorController>(address);
        EXPECT_TRUE(controller) << address;
        animator->SetController(controller);
        gun->wepAnimator = animator;
        entity->playerAnimators[AnimatorType::WEAPON_ANIMATOR] = animator;
        return animator;
    }

    platform::RecordingAudioService* audio = nullptr;
    Weapon* gun = nullptr;
};

TEST_F(WeaponReloadTest, MagazineReloadArithmetic) {
    const struct {
        float clip, total;
        bool empty;
        float clipAfter;
    } cases[] = {{0, 90, true, 30}, {12, 20, false, 20}, {29, 90, false, 30}, {0, 5, true, 5}};
    int reloadEvents = 0;
    gun->reloadUseable.AddListener([&] { ++reloadEvents; });
    for (const auto& c : cases) {
        SetAmmo(c.clip, c.total);
        reloadEvents = 0;
        gun->Reload();
        EXPECT_TRUE(gun->reloading()) << c.clip << "/" << c.total;
        EXPECT_EQ(gun->emptyReload, c.empty);
        EXPECT_EQ(gun->currentReloadLoss, c.clip);
        EXPECT_EQ(gun->currentAmmoInClip(), 0) << "no shots until the reload ends";
        EXPECT_EQ(gun->currentAmmo(), c.total);
        EXPECT_EQ(reloadEvents, 1);
        gun->Reload();  // a second request during a magazine reload does nothing
        EXPECT_EQ(reloadEvents, 1);
        gun->Reloaded();
        EXPECT_FALSE(gun->reloading());
        EXPECT_EQ(gun->currentAmmoInClip(), c.clipAfter);
        EXPECT_EQ(gun->currentAmmo(), c.total) << "a magazine reload takes nothing from the total";
    }
    EXPECT_EQ(Played("event:/Reload"), 4);
    EXPECT_EQ(Played("event:/Inspect"), 0);
}

TEST_F(WeaponReloadTest, ReloadSoundWithoutTheRoomSetsNoParameter) {
    gun->reloadIsSpatial = false;
    SetAmmo(0, 90);
    gun->Reload();
    EXPECT_TRUE(audio->callsOf("SetParameterByID").empty());
    EXPECT_EQ(Played("event:/Reload"), 1);
}

// Reload and inspect sounds follow the operator's sound anchor; without one, its root.
TEST_F(WeaponReloadTest, ReloadAndInspectSoundsComeFromTheSoundAnchor) {
    op->transform().SetPosition({3, 0, 0});
    auto* anchor = engine::GameObject::Create("sound anchor");
    anchor->transform().SetParent(&op->transform());
    anchor->transform().SetLocalPosition({0, 1.6f, 0.2f});
    for (bool withAnchor : {true, false}) {
        SCOPED_TRACE(withAnchor);
        entity->threeDSoundOffsetTrans = withAnchor ? &anchor->transform() : nullptr;
        const engine::Vector3 expected = withAnchor ? engine::Vector3{3, 1.6f, 0.2f} : engine::Vector3{3, 0, 0};
        for (float clip : {0.0f, 30.0f}) {  // a reload, then an inspection
            audio->Clear();
            SetAmmo(clip, 90);
            gun->Reload();
            const auto shots = audio->oneShots();
            ASSERT_EQ(shots.size(), 1u) << clip;
            EXPECT_EQ(shots[0].eventPath, clip == 0 ? "event:/Reload" : "event:/Inspect");
            EXPECT_LT(engine::Vector3::Distance(shots[0].position, expected), 1e-4f) << clip;
            gun->Reloaded();
        }
    }
}

TEST_F(WeaponReloadTest, NothingToLoadInspects) {
    const struct {
        float clip, total;
        bool aiming;
        bool inspects;
    } cases[] = {
        {30, 90, false, true},   // full clip
        {20, 20, false, true},   // every round already in the clip
        {0, 0, false, true},     // nothing left
        {30, 90, true, false},   // aiming refuses
    };
    for (const auto& c : cases) {
        audio->Clear();
        mc->SetAdsControl(c.aiming);
        SetAmmo(c.clip, c.total);
        gun->Reload();
        EXPECT_FALSE(gun->reloading()) << c.clip << "/" << c.total;
        EXPECT_EQ(gun->currentAmmoInClip(), c.clip);
        EXPECT_EQ(Played("event:/Inspect"), c.inspects ? 1 : 0) << c.clip << "/" << c.total << " aiming " << c.aiming;
        EXPECT_EQ(Played("event:/Reload"), 0);
    }
}

TEST_F(WeaponReloadTest, NoSecondInspectionWhileTheArmsAreInspecting) {
    // Arms whose ninth layer (index 8) holds the inspect state, playing it now.
    std::string layers;
    for (int i = 0; i < 9; ++i)
        layers += std::string(i ? "," : "") + R"({"name": "L)" + std::to_string(i) + R"(", "defaultState": ")" +
                  (i == 8 ? "Inspect" : "Idle") + R"(", "states": [{"name": ")" + (i == 8 ? "Inspect" : "Idle") +
                  R"(", "clip": {"name": "c)" + std::to_string(i) + R"(", "length": 1.0}}]})";
    auto controller = engine::AnimatorController::FromText(R"({"layers": [)" + layers + "]}", "arms.animator.json");
    ASSERT_TRUE(controller);
    auto* arms = engine::GameObject::Create("arms")->AddComponent<engine::Animator>();
    arms->SetController(controller);
    entity->playerAnimators[AnimatorType::ARMS_ANIMATOR] = arms;
    SetAmmo(30, 90);
    gun->Reload();
    EXPECT_EQ(Played("event:/Inspect"), 0);
    arms->SetController(nullptr);
    gun->Reload();
    EXPECT_EQ(Played("event:/Inspect"), 1);
}

TEST_F(WeaponReloadTest, MagazineReloadEndsThroughTheRiflesAuthoredReloadClip) {
    GunAnimator("animators/TestRifle");
    SetAmmo(0, 90);
    Frames(1);
    gun->Reload();
    Frames(60);  // one second into the two-second clip
    EXPECT_TRUE(gun->reloading());
    EXPECT_EQ(gun->currentAmmoInClip(), 0);
    Frames(66);
    EXPECT_FALSE(gun->reloading()) << "the clip's event ends the reload";
    EXPECT_EQ(gun->currentAmmoInClip(), 30);
    EXPECT_EQ(gun->currentAmmo(), 90);
}

// A bot's first-person gun is a hidden object, so its animator plays no clip and sends no
// "Reloaded" event: the bot's item holder ends the magazine reload after the time the reload
// clip takes to reach that event (1.9 s in the rifle's clip; 2 s for a gun without one).
TEST_F(WeaponReloadTest, ABotsHiddenGunEndsItsMagazineReloadAtTheClipsReloadedTime) {
    const struct {
        const char* name;
        const char* animator;  // none: the gun has no animator
        int stillReloadingAt;  // frames
        int doneAt;
    } cases[] = {
        {"rifle clip", "animators/TestRifle", 112, 116},
        {"no animator", nullptr, 118, 122},
    };
    entity->isAI = true;
    entity->weaponController = wc;
    for (const auto& c : cases) {
        if (c.animator) GunAnimator(c.animator);
        EXPECT_FLOAT_EQ(gun->ReloadedEventTime(), c.animator ? 1.9f : Weapon::kHiddenReloadSeconds) << c.name;
        gun->gameObject().SetActive(false);
        SetAmmo(0, 90);
        gun->Reload();
        ASSERT_TRUE(gun->reloading()) << c.name;
        Frames(c.stillReloadingAt);
        EXPECT_TRUE(gun->reloading()) << c.name;
        EXPECT_EQ(gun->currentAmmoInClip(), 0) << c.name;
        Frames(c.doneAt - c.stillReloadingAt);
        EXPECT_FALSE(gun->reloading()) << c.name;
        EXPECT_EQ(gun->currentAmmoInClip(), 30) << c.name;
        EXPECT_EQ(gun->currentAmmo(), 90) << c.name;
        if (auto* animator = gun->gameObject().GetComponent<engine::Animator>()) engine::DestroyImmediate(animator);
        gun->wepAnimator = nullptr;
        gun->gameObject().SetActive(true);
    }
}

// A player's gun, and a bot's gun while somebody watches it (its object active), wait for the
// clip's own event: nothing else ends the reload.
TEST_F(WeaponReloadTest, AVisibleGunsReloadWaitsForTheAnimationEvent) {
    entity->weaponController = wc;
    for (const bool bot : {false, true}) {
        entity->isAI = bot;
        SetAmmo(0, 90);
        gun->Reload();
        Frames(300);
        EXPECT_TRUE(gun->reloading()) << (bot ? "watched bot" : "player");
        gun->Reloaded();
    }
    // Put away mid-reload, a hidden bot gun's timer ends with the reload.
    entity->isAI = true;
    gun->gameObject().SetActive(false);
    SetAmmo(0, 90);
    gun->Reload();
    gun->EndReloadOnPutAway();
    SetAmmo(5, 90);
    Frames(200);
    EXPECT_EQ(gun->currentAmmoInClip(), 5) << "no late refill";
}

TEST_F(WeaponReloadTest, CatalogueShotgunStartsRoundByRound) {
    MakeCatalogueShotgun();
    SetAmmo(2, 20);
    int cancels = 0, reloadEvents = 0, loads = 0;
    gun->cancelReloading.AddListener([&] { ++cancels; });
    gun->reloadUseable.AddListener([&] { ++reloadEvents; });
    gun->singleRoundReload.AddListener([&] { ++loads; });
    gun->Reload();
    EXPECT_TRUE(gun->reloading());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(reloadEvents, 0);
    EXPECT_EQ(gun->currentAmmoInClip(), 2) << "rounds come one at a time";
    gun->SingleRoundLoad();
    gun->SingleRoundLoad();
    EXPECT_EQ(gun->currentAmmoInClip(), 4);
    EXPECT_EQ(gun->currentAmmo(), 18);
    EXPECT_EQ(loads, 2);
    gun->Reload();  // again while loading: restarts the animation, no second cancel
    EXPECT_TRUE(gun->reloading());
    EXPECT_EQ(cancels, 1);
    gun->Reloaded();
    EXPECT_FALSE(gun->reloading());
    EXPECT_EQ(gun->currentAmmoInClip(), 18) << "the plain gun's end of reload fills from the total";
}

TEST_F(WeaponReloadTest, PuttingTheGunAwayEndsAMagazineReload) {
    SetAmmo(0, 90);
    gun->Reload();
    gun->Deinitialize();
    EXPECT_FALSE(gun->reloading());
    EXPECT_EQ(gun->currentAmmoInClip(), 0);
    EXPECT_EQ(gun->currentAmmo(), 90);
    gun->Reload();  // the next request reloads again
    EXPECT_TRUE(gun->reloading());

    // a round-by-round reload is left to its own end
    gun->Reloaded();
    MakeCatalogueShotgun();
    SetAmmo(2, 20);
    gun->Reload();
    gun->EndReloadOnPutAway();
    EXPECT_TRUE(gun->reloading());
}

// ---------------------------------------------------------------- timed reloads

class ReloadableTest : public WeaponReloadTest {
protected:
    void SetUp() override {
        WeaponReloadTest::SetUp();
        timed = gun->gameObject().AddComponent<Reloadable>();
        timed->reloadSpeed = 3;
        timed->fastReloadSpeed = 0;
        timed->OnValidate();
        timed->reloadDone.AddListener([this](Useable* u) {
            ++done;
            EXPECT_EQ(u, gun);
        });
        timed->reloadCancelled.AddListener([this] { ++cancelled; });
        timed->reloadOneRound.AddListener([this](Useable* u) {
            ++rounds;
            u->SetCurrentAmmoInClip(u->currentAmmoInClip() + 1);
            u->SetCurrentAmmo(u->currentAmmo() - 1);
        });
    }
    Reloadable* timed = nullptr;
    int done = 0, cancelled = 0, rounds = 0;
};

TEST_F(ReloadableTest, ValidationFindsTheItemAndTheEmptyReloadTakesTheReloadTime) {
    EXPECT_EQ(timed->useable.get(), gun);
    EXPECT_FLOAT_EQ(timed->fastReloadSpeed, 3);
    gun->emptyReload = true;
    timed->Reload();
    EXPECT_TRUE(gun->isReloading);
    Advance(2.9);
    EXPECT_EQ(done, 0);
    Advance(0.2);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(gun->isReloading);
    EXPECT_FALSE(timed->reloadCoroutine);
}

TEST_F(ReloadableTest, FastAndNormalReloadTimes) {
    timed->fastReloadSpeed = 1;
    for (const bool empty : {true, false}) {
        done = 0;
        gun->emptyReload = empty;
        timed->Reload();
        timed->Reload();  // one reload at a time
        Advance(empty ? 0.9 : 2.9);
        EXPECT_EQ(done, 0) << empty;
        Advance(0.2);
        EXPECT_EQ(done, 1) << empty;
    }
}

TEST_F(ReloadableTest, ListenersRunOnceOnCompletion) {
    int heard = 0;
    timed->LocalListenToReload([&] { ++heard; });
    timed->LocalListenToReload({});  // an empty entry is skipped
    timed->Reload();
    Advance(3.1);
    EXPECT_EQ(heard, 1);
    timed->Reload();
    Advance(3.1);
    EXPECT_EQ(heard, 1) << "one-time listeners";
    EXPECT_EQ(done, 2);
}

TEST_F(ReloadableTest, CancelDropsListenersAndNeverCompletes) {
    int heard = 0;
    timed->LocalListenToReload([&] { ++heard; });
    timed->Reload();
    Advance(1);
    timed->CancelReload();
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(gun->isReloading);
    Advance(5);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(heard, 0);
    timed->CancelReload();  // nothing runs: no second event
    EXPECT_EQ(cancelled, 1);
}

TEST_F(ReloadableTest, ContinuousReloadStopsWhenTheTotalRunsOut) {
    SetAmmo(0, 2);
    gun->SetMaxAmmoInClip(5);
    SetAmmo(0, 2);
    timed->ReloadContinously();
    EXPECT_TRUE(gun->isReloading);
    for (int i = 0; i < 10; ++i) Advance(1.1);
    EXPECT_EQ(rounds, 2);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(gun->currentAmmoInClip(), 2);
    EXPECT_FALSE(gun->isReloading);
}

TEST_F(ReloadableTest, ContinuousReloadOfTheMissingRounds) {
    SetAmmo(27, 90);
    timed->ReloadContinously();
    for (int i = 0; i < 12; ++i) Advance(1.1);
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(gun->currentAmmoInClip(), 30);
}

}  // namespace

namespace {

using namespace held_items;

class BotReloadableTest : public HeldItemsTest {};

// A player's timed reload stops with its item's object: the reload is cancelled, so the item
// is not left reloading (and refusing to fire) once it is drawn again.
TEST_F(BotReloadableTest, APlayersTimedReloadPutAwayIsCancelled) {
    auto* go = engine::GameObject::Create("gadget");
    auto* item = go->AddComponent<Useable>();
    item->playerEntity = entity;
    auto* timed = go->AddComponent<Reloadable>();
    timed->reloadSpeed = 1;
    timed->OnValidate();
    int done = 0, cancelled = 0;
    timed->reloadDone.AddListener([&](Useable*) { ++done; });
    timed->reloadCancelled.AddListener([&] { ++cancelled; });
    timed->Reload();
    ASSERT_TRUE(item->isReloading);
    go->SetActive(false);
    EXPECT_FALSE(item->isReloading);
    EXPECT_EQ(cancelled, 1);
    go->SetActive(true);
    Frames(70);
    EXPECT_EQ(done, 0);
    timed->Reload();
    EXPECT_TRUE(item->isReloading) << "a new reload starts";
}

TEST_F(BotReloadableTest, ABotsTimedReloadRunsOnItsItemHolder) {
    entity->isAI = true;
    entity->weaponController = wc;
    auto* go = engine::GameObject::Create("bot gadget");
    auto* item = go->AddComponent<Useable>();
    item->playerEntity = entity;
    auto* timed = go->AddComponent<Reloadable>();
    timed->reloadSpeed = 1;
    timed->OnValidate();
    int done = 0;
    timed->reloadDone.AddListener([&](Useable*) { ++done; });
    timed->Reload();
    EXPECT_TRUE(item->isReloading);
    go->SetActive(false);  // the item's object going inactive does not stop the holder's routine
    Frames(70);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(item->isReloading);

    go->SetActive(true);
    timed->Reload();
    engine::Destroy(go);
    Frames(70);  // the component is gone: the holder's routine ends without it
    EXPECT_EQ(done, 1);
}

}  // namespace

// The item holder's item actions: the melee swing's reach, its breakable far face a frame
// later, the single-request surfaces, a miss; reload, aiming with the arm sway weight, the
// scope overlay and the gun sounds by name. The hit requests reach the loopback's recording
// server.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "core/frame_delay_manager.hpp"
#include "core/audio/animation_event_audio_proxy.hpp"
#include "core/services/ballistics_services.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/physics.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/support/replication_world.hpp"
#include "platform/audio_studio.hpp"
#include "player/arm_movement_tweaning.hpp"
#include "player/camera_bridge.hpp"
#include "player/hitable.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_types.hpp"
#include "support/recording_gameplay_ui.hpp"
#include "weapons/attachment_entity.hpp"
#include "weapons/reloadable.hpp"
#include "weapons/held_items_fixture.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"
#include "support/recording_hitable.hpp"

namespace {

using namespace quelmark;
using held_items::TestHolder;
using RQ = GameServerClientRequestTags;

class WeaponActionsTest : public replication_world::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        audio = &platform::UseRecordingAudio();
        const held_items::OperatorParts parts = held_items::MakeOperator();
        op = parts.op;
        wc = parts.wc;
        entity = parts.entity;
        mc = parts.mc;
        auto* pivot = engine::GameObject::Create("pivot");
        pivot->SetActive(false);
        mc->cameraBridge = pivot->AddComponent<player::CameraBridge>();
        wc->meleeReference = "event:/melee/swing";
        auto* gunObject = engine::GameObject::Create("rifle");
        gun = gunObject->AddComponent<Weapon>();
        auto entry = std::make_shared<backend::WeaponObject>();
        entry->SetItemId("rifle");
        entry->armTweanAdsWeight = 0.4f;
        entry->armTweanAdsLerpSpeed = 3;
        gun->identityType = entry;
        gun->playerEntity = entity;
        gun->SetMaxAmmoInClip(30);
        gun->SetMaxAmmoInTotal(90);
        wc->currentUseable = gun;
        log.Clear();
    }

    // A wall across the swing's ray (along +z from the origin), thickness along z.
    engine::BoxCollider* Wall(float nearFace, float thickness, const std::string& tag = "") {
        auto* go = engine::GameObject::Create("wall");
        go->transform().SetPosition({0, 0, nearFace + thickness / 2});
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->SetSize({4, 4, thickness});
        if (!tag.empty()) go->SetTag(tag);
        return box;
    }

    std::vector<std::shared_ptr<HitObjectRequest>> LastHits() const {
        for (auto it = server->got.rbegin(); it != server->got.rend(); ++it)
            if (it->tag == static_cast<uint16_t>(RQ::HitObject)) return HitObjectRequest::ReadRequests(it->data);
        return {};
    }

    platform::RecordingAudioService* audio = nullptr;
    engine::GameObject* op = nullptr;
    TestHolder* wc = nullptr;
    player::PlayerEntity* entity = nullptr;
    player::MovementController* mc = nullptr;
    Weapon* gun = nullptr;
};

// A player reaches meleeCastDistance from the pivot; a bot starts 0.5 ahead and reaches twice
// as far, as does a grappling player.
TEST_F(WeaponActionsTest, MeleeReachOfPlayerBotAndGrappler) {
    struct Case {
        const char* what;
        bool bot;
        bool grapple;
        float nearFace;
        bool hits;
    } cases[] = {
        {"player, wall inside reach", false, false, 2.8f, true},
        {"player, wall past reach", false, false, 3.3f, false},
        {"player, wall right at the pivot", false, false, 0.2f, true},
        {"grappler, wall past a player's reach", false, true, 5.8f, true},
        {"grappler, wall past twice the reach", false, true, 6.2f, false},
        {"bot, wall behind its start", true, false, 0.2f, false},
        {"bot, wall inside twice the reach from its start", true, false, 6.3f, true},
        {"bot, wall past it", true, false, 6.7f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        entity->isAI = c.bot;
        mc->Set_isGrappling(false);
        if (c.grapple) mc->SetStanceState(StanceState::Grapple);
        ASSERT_EQ(mc->stanceState() == StanceState::Grapple, c.grapple);
        engine::BoxCollider* wall = Wall(c.nearFace, 0.05f);
        wc->MeleeAction();
        EXPECT_EQ(wc->_hit.collider == wall, c.hits);
        engine::DestroyImmediate(&wall->gameObject());
        mc->SetStanceState(StanceState::Stand);
    }
}

// A breakable surface: nothing in the swing's frame; the next frame one message carries the
// near face and the far face, both melee hits of the held item. (The far-face cast starts
// meleeWallNormalizedMulti behind the near face; the physics needs some distance to report
// the far face, so the test authors a thicker step than the code default.)
TEST_F(WeaponActionsTest, BreakableSurfaceSendsNearAndFarFaceTogetherAFrameLater) {
    wc->meleeWallNormalizedMulti = 0.1f;
    Wall(2, 0.02f, "Breakable");
    wc->MeleeAction();
    // Input arrives before a frame's updates: a swing made between frames belongs to the frame
    // that follows.
    EXPECT_EQ(server->Count(RQ::HitObject), 0);
    Frames(1);
    EXPECT_EQ(server->Count(RQ::HitObject), 0) << "nothing in the swing's own frame";
    Frames(1);
    ASSERT_EQ(server->Count(RQ::HitObject), 1);
    auto hits = LastHits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0]->position->GetVector3().z, 2, 1e-4f);
    EXPECT_NEAR(hits[1]->position->GetVector3().z, 2.02f, 1e-4f);
    for (const auto& h : hits) {
        EXPECT_EQ(h->typeOfHit, TypeOfHit::Melee);
        EXPECT_EQ(h->weaponID, "rifle");
    }
    Frames(3);
    EXPECT_EQ(server->Count(RQ::HitObject), 1);
}

// A thick breakable wall: the far-face cast finds nothing, so the near-face hit goes alone.
TEST_F(WeaponActionsTest, BreakableSurfaceWithoutAFarFaceSendsTheNearFaceAlone) {
    Wall(2, 1, "Breakable");
    wc->MeleeAction();
    Frames(2);
    ASSERT_EQ(server->Count(RQ::HitObject), 1);
    EXPECT_EQ(LastHits().size(), 1u);
}

// A surface destroyed before the far-face cast: the delayed cast is skipped, nothing is sent.
TEST_F(WeaponActionsTest, BreakableSurfaceGoneBeforeTheFarFaceSendsNothing) {
    engine::BoxCollider* wall = Wall(2, 0.005f, "Breakable");
    wc->MeleeAction();
    engine::DestroyImmediate(&wall->gameObject());
    Frames(3);
    EXPECT_EQ(server->Count(RQ::HitObject), 0);
}

TEST_F(WeaponActionsTest, DisableExtraMeleeSendsOneRequestAtOnceWithoutTheCooldownButton) {
    engine::BoxCollider* wall = Wall(2, 0.005f, "Breakable");
    wall->gameObject().AddComponent<testing_support::RecordingHitable>()->disableExtraMelee = true;
    int buttons = 0;
    ChangeButtonComplexStateEvent::Listener onButton(
        [&](const std::string&, const ButtonGlobalState&, const float&) { ++buttons; });
    wc->changeButtonComplexStateEvent.AddListener(onButton);
    wc->MeleeAction();
    ASSERT_EQ(server->Count(RQ::HitObject), 1);
    EXPECT_EQ(LastHits().size(), 1u);
    EXPECT_EQ(buttons, 0);
    Frames(3);
    EXPECT_EQ(server->Count(RQ::HitObject), 1);
}

// Any other surface: one melee request at once; a Hitable there gets the game mode's impact.
TEST_F(WeaponActionsTest, PlainSurfaceSendsOneRequestAtOnceAndSpawnsTheImpactOfAHitable) {
    struct Spawner : IBulletImpactSpawner {
        std::vector<TypeOfHit> types;
        std::vector<bool> breakable;
        void SpawnBulletImpact(TypeOfHit type, engine::Vector3, engine::Vector3, ImpactMaterial, bool isBreakable) override {
            types.push_back(type);
            breakable.push_back(isBreakable);
        }
    } spawner;
    engine::ServiceToken token = engine::RegisterService<IBulletImpactSpawner>(&spawner);
    engine::BoxCollider* wall = Wall(2, 0.5f);
    wall->gameObject().AddComponent<player::Hitable>();
    wc->MeleeAction();
    ASSERT_EQ(server->Count(RQ::HitObject), 1);
    auto hits = LastHits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->typeOfHit, TypeOfHit::Melee);
    EXPECT_EQ(spawner.types, std::vector<TypeOfHit>{TypeOfHit::Melee});
    EXPECT_EQ(spawner.breakable, std::vector<bool>{true});
    token.Release();
}

// A miss still swings: the event, the swing sound at the sound offset and the cooldown button.
TEST_F(WeaponActionsTest, AMissStillSwingsPlaysTheSoundAndCoolsTheButton) {
    auto* soundAt = engine::GameObject::Create("sound");
    soundAt->transform().SetPosition({1, 2, 3});
    entity->threeDSoundOffsetTrans = &soundAt->transform();
    int swings = 0;
    engine::Delegate<> onSwing([&] { ++swings; });
    wc->meleeSwing.AddListener(onSwing);
    std::vector<std::pair<std::string, float>> buttons;
    ChangeButtonComplexStateEvent::Listener onButton(
        [&](const std::string& name, const ButtonGlobalState& state, const float& seconds) {
            EXPECT_EQ(state, ButtonGlobalState::Cooldown);
            buttons.emplace_back(name, seconds);
        });
    wc->changeButtonComplexStateEvent.AddListener(onButton);
    wc->MeleeAction();
    EXPECT_EQ(swings, 1);
    EXPECT_EQ(wc->_hit.collider, nullptr);
    auto shots = audio->oneShots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].eventPath, "event:/melee/swing");
    EXPECT_EQ(shots[0].position, (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(buttons, (std::vector<std::pair<std::string, float>>{{"Melee", gun->meleeCooldown}}));
    Frames(2);
    EXPECT_EQ(server->Count(RQ::HitObject), 0);

    wc->mine = false;
    wc->MeleeAction();
    EXPECT_EQ(swings, 1) << "not in control: no swing";
}

TEST_F(WeaponActionsTest, ReloadIsRefusedDuringASwitchAndOtherwiseEndsAimingFirst) {
    auto* inputObject = engine::GameObject::Create("inputs");
    inputObject->SetActive(false);
    auto* inputs = inputObject->AddComponent<OperatorInputsComponent>();
    entity->input = inputs;
    int reloads = 0;
    engine::Delegate<> onReload([&] { ++reloads; });
    gun->reloadUseable.AddListener(onReload);
    wc->SetSwitchCooldown(wc->StartRoutine([]() -> engine::Routine { co_await engine::WaitSeconds{10}; }()));
    ASSERT_TRUE(wc->IsSwitching());
    wc->Reload();
    EXPECT_EQ(reloads, 0);
    engine::RoutineHandle sw = wc->switchCooldown();
    wc->StopRoutine(sw);
    wc->SetSwitchCooldown(engine::RoutineHandle());
    inputs->ads.HardSet(true);
    gun->SetCurrentAmmoInClip(10);
    wc->Reload();
    EXPECT_FALSE(inputs->ads.isPressed());
    EXPECT_FALSE(mc->adsControl());
    EXPECT_EQ(reloads, 1);
}

// A timed reload: the HUD's reload button cools for the reload time, and its completion
// reports the ammunition of the item then held.
TEST_F(WeaponActionsTest, TimedReloadCoolsTheButtonAndReportsTheAmmunitionWhenDone) {
    auto* timed = gun->gameObject().AddComponent<Reloadable>();
    timed->useable = gun;
    timed->reloadSpeed = 1.5f;
    std::vector<std::pair<std::string, float>> buttons;
    ChangeButtonComplexStateEvent::Listener onButton(
        [&](const std::string& name, const ButtonGlobalState&, const float& seconds) { buttons.emplace_back(name, seconds); });
    wc->changeButtonComplexStateEvent.AddListener(onButton);
    std::vector<Useable*> updates;
    weapons::UpdateAmmoEvent::Listener onAmmo([&](Useable* const& item) { updates.push_back(item); });
    wc->updateAmmo.AddListener(onAmmo);
    gun->SetCurrentAmmoInClip(10);
    wc->Reload();
    EXPECT_EQ(buttons, (std::vector<std::pair<std::string, float>>{{"Reload", 1.5f}}));
    EXPECT_TRUE(updates.empty());
    timed->ReloadComplete();
    EXPECT_EQ(updates, std::vector<Useable*>{gun});
    timed->ReloadComplete();
    EXPECT_EQ(updates.size(), 1u) << "the listener is one-time";
}

// Aiming takes the catalogue's arm sway weight (a scope's override wins), Prepare(true) aims an
// item already prepared again, Unprepare returns the weight to 1.
TEST_F(WeaponActionsTest, PrepareSetsTheArmSwayWeightAndUnprepareReturnsIt) {
    auto* armsObject = engine::GameObject::Create("arms");
    auto* sway = armsObject->AddComponent<player::ArmMovementTweaning>();
    wc->armMovementTweaning = sway;
    int prepares = 0;
    engine::Delegate<> onPrepare([&] { ++prepares; });
    gun->prepareUseable.AddListener(onPrepare);

    wc->Prepare(false);
    EXPECT_TRUE(gun->isPrepared);
    EXPECT_EQ(prepares, 1);
    Frames(120);
    EXPECT_NEAR(sway->weight, 0.4f, 1e-4f);
    wc->Prepare(false);
    EXPECT_EQ(prepares, 1) << "already prepared";

    auto* scopeObject = engine::GameObject::Create("scope");
    auto* scope = scopeObject->AddComponent<AcogAttachmentEntity>();
    scope->armTweanAdsOverride = 0.7f;
    gun->weaponAttachments[AttachmentType::Scope].attachment = scope;
    wc->Prepare(true);
    EXPECT_EQ(prepares, 2);
    Frames(120);
    EXPECT_NEAR(sway->weight, 0.7f, 1e-4f);

    wc->Unprepare();
    EXPECT_FALSE(gun->isPrepared);
    Frames(120);
    EXPECT_NEAR(sway->weight, 1, 1e-4f);
}

TEST_F(WeaponActionsTest, ScopeEffectReachesTheAcogAndNothingHeldIsAnError) {
    auto* scope = engine::GameObject::Create("acog")->AddComponent<AcogAttachmentEntity>();
    auto* full = engine::GameObject::Create("full");
    auto* ads = engine::GameObject::Create("ads");
    scope->fullScope = full;
    scope->adsScope = ads;
    gun->weaponAttachments[AttachmentType::Scope].attachment = scope;
    wc->ToggleScopeEffect(true);
    EXPECT_TRUE(ads->activeSelf());
    EXPECT_FALSE(full->activeSelf());
    wc->ToggleScopeEffect(false);
    EXPECT_FALSE(ads->activeSelf());
    EXPECT_TRUE(full->activeSelf());
    EXPECT_FALSE(log.Contains("no item is held"));
    wc->currentUseable = nullptr;
    wc->ToggleScopeEffect(true);
    EXPECT_TRUE(log.Contains("ToggleScopeEffect: no item is held"));
}

// "Fire" runs the fire effects of the shown gun; other third-person names go to the proxy;
// the first-person case plays nothing but "Fire".
TEST_F(WeaponActionsTest, GunSoundsByName) {
    auto* proxy = op->AddComponent<AnimationEventAudioProxy>();
    proxy->eventMapping["Reload"] = "event:/guns/reload";
    wc->thidPersonAudioProxy = proxy;
    int fires = 0;
    engine::Delegate<> onFire([&] { ++fires; });
    gun->delayWeaponFireSound.AddListener(onFire);
    wc->SetCurrentThirdPersonWeapon(gun);
    wc->PlayTPGunSound("Fire");
    EXPECT_EQ(fires, 1);
    wc->PlayTPGunSound("Reload");
    wc->PlayTPGunSound("Unmapped");
    ASSERT_EQ(audio->oneShots().size(), 1u);
    EXPECT_EQ(audio->oneShots()[0].eventPath, "event:/guns/reload");
    wc->PlayFPGunSound("Reload");
    EXPECT_EQ(audio->oneShots().size(), 1u);
    wc->PlayFPGunSound("Fire");
    EXPECT_EQ(fires, 2);
}

TEST_F(WeaponActionsTest, PingReachesTheHudAndAuxiliaryReachesGadgetsThenAbilities) {
    auto* hud = engine::GameObject::Create("hud")->AddComponent<RecordingGameplayUIManager>();
    EventData touched;
    touched.CustomData = engine::Touch{3, {10, 20}, {0, 0}, engine::TouchPhase::Began};
    wc->Ping(touched);
    ASSERT_EQ(hud->pingRequests.size(), 1u);
    EXPECT_EQ(hud->pingRequests[0].fingerId, 3);
    EXPECT_EQ(hud->pingRequests[0].position, (engine::Vector2{10, 20}));
    // A knocked-out player still pings.
    mc->_isKnockedOut = true;
    wc->Ping(std::nullopt);
    EXPECT_EQ(hud->pingRequests.size(), 2u);
    mc->_isKnockedOut = false;
    // The ping wheel's kind (an integer in the input's custom data) reaches the HUD.
    wc->Ping(EventData{true, 0, std::any(2)});
    ASSERT_EQ(hud->pingRequests.size(), 3u);
    EXPECT_EQ(hud->pingRequests[1].kind, -1);
    EXPECT_EQ(hud->pingRequests[2].kind, 2);

    std::vector<std::string> order;
    auto* gadget = engine::GameObject::Create("gadget")->AddComponent<quelmark::gadgets::Gadget>();
    auto* ability = engine::GameObject::Create("ability")->AddComponent<Useable>();
    engine::Delegate<> onGadget([&] { order.push_back("gadget"); });
    engine::Delegate<> onAbility([&] { order.push_back("ability"); });
    gadget->auxillaryAction.AddListener(onGadget);
    ability->auxillaryAction.AddListener(onAbility);
    wc->abilities.emplace_back(ability);
    wc->gadgets.emplace_back(gadget);
    wc->AuxillaryInput();
    EXPECT_EQ(order, (std::vector<std::string>{"gadget", "ability"}));
    wc->isFortifying = true;
    wc->AuxillaryInput();
    EXPECT_EQ(order.size(), 2u);
}

}  // namespace

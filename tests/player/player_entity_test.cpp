/*
 * Spawns operators through the loopback, as the owner's entity or as a remote copy, and checks how
 * an entity gets its body and arms, applies tier values, follows synchronised state and hands its
 * parts back. A typical test takes the entity from a spawn helper, stops on a null with a fatal
 * assertion, changes state directly or through the network view, steps frames and reads the
 * result. The body comes before the arms, and both can arrive some frames after the entity itself.
 * Bad-input cases count log messages, so an extra error fails them as well. A few tests build a
 * bare object to reach states that a normal spawn does not give.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/services/fortify_services.hpp"
#include "engine/impulse.hpp"
#include "engine/time.hpp"
#include "platform/audio_components.hpp"
#include "player/head_bob.hpp"
#include "player/player_world.hpp"
#include "held_item_helpers.hpp"

namespace {

using namespace player_world;
using engine::Vector3;

// Adds two read-only views of a body model to the world fixture; neither keeps state, so tests can
// call them at any point once the model exists.
class PlayerEntityTest : public PlayerWorldTest {
protected:
    // Gives one entry per body part, in the holder's order, so comparing the result with a filled
    // vector checks the number of hit boxes as well as their layers.
    static std::vector<int> HitBoxLayers(PlayerModelEntity& model) {
        std::vector<int> layers;
        for (auto& p : model.bodyPartHolder->bodyParts) layers.push_back(p.networkedCollider->gameObject().layer());
        return layers;
    }
    // True only when there is at least one renderer and all are enabled. A body without renderers
    // counts as off, and a false result means that at least one is off, not that all are.
    static bool RenderersOn(PlayerModelEntity& model) {
        bool on = !model.renderers.empty();
        for (auto& r : model.renderers) on = on && r->enabled();
        return on;
    }
};

// The chain on both sides of the loopback: the owner's own body hidden on 17 with its hit
// boxes on 23 and its arms shown; the copy's body, renderers and hit boxes on 15, arms hidden.
TEST_F(PlayerEntityTest, SpawnChainOwnerAgainstRemoteCopy) {
    struct Case {
        bool owner;
        int bodyLayer;
        int hitBoxLayer;
        bool renderersOn;
        bool armsShown;
    };
    // Both cases run in the same world without a reset, the owner first. The checks after the loop
    // therefore cover the two spawns together.
    for (const Case& c : {Case{true, 17, 23, false, true}, Case{false, 15, 15, true, false}}) {
        SCOPED_TRACE(c.owner ? "owner" : "remote copy");
        PlayerEntity* e = c.owner ? SpawnLocalReady("TestOpMedium") : SpawnRemoteReady("TestOpMedium");
        ASSERT_NE(e, nullptr);
        PlayerModelEntity* model = e->playerModelEntity.get();
        ASSERT_NE(model, nullptr);
        ASSERT_NE(e->playerArmsEntity(), nullptr);
        EXPECT_EQ(e->view->isMine(), c.owner);
        EXPECT_EQ(model->gameObject().layer(), c.bodyLayer);
        // Expects exactly six hit boxes; a missing or additional one fails even if the layers are
        // right.
        EXPECT_EQ(HitBoxLayers(*model), std::vector<int>(6, c.hitBoxLayer));
        EXPECT_EQ(RenderersOn(*model), c.renderersOn);
        EXPECT_EQ(e->playerArms->activeSelf(), c.armsShown);
        EXPECT_EQ(model->owner.get(), e);
        EXPECT_EQ(e->GetAnimator(AnimatorType::BODY_ANIMATOR), model->controller.get());
        EXPECT_EQ(e->GetAnimator(AnimatorType::ARMS_ANIMATOR), e->playerArmsEntity()->armsAnimator.get());
        EXPECT_EQ(e->playerArmsEntity()->transform().parent(), e->armsTweanGO.get());
        EXPECT_FLOAT_EQ(e->healthComponent->GetHealth(), e->healthComponent->GetMaxHealth());
        EXPECT_FLOAT_EQ(e->gunCamera->fieldOfView, 50.0f);
        EXPECT_EQ(e->weaponController->rootPosition.get(), e->playerArmsEntity()->weaponAttach.get());
        // Exactly one registration: a second one would make a single animation event run its
        // handler twice.
        EXPECT_EQ(e->weaponController->addArmListenersCalls, 1);
        // The local player sits at index 0 of the match and the remote one at index 1.
        MatchPlayerPtr owner = match->players[c.owner ? 0 : 1];
        EXPECT_EQ(owner->currentOperator.get(), e) << "the entity is its owner's operator";
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0) << testing::PrintToString(log.messages(engine::LogType::Error));
    ASSERT_EQ(FrontendFx::fadeRequests().size(), 1u) << "only the owner's spawn fades the screen";
    EXPECT_FALSE(FrontendFx::fadeRequests()[0].fadeIn);
}

// Tier values go onto the speed stats and the health; prone keeps its authored amount.
TEST_F(PlayerEntityTest, TierValuesGoOntoTheStats) {
    // The speed and health here are offsets from the base amounts, not final values.
    struct Case {
        const char* op;
        float speed;
        float health;
    };
    // For TestOpLow the offset -0.3 gives 4.7 walking, 6.7 sprinting, 2.7 crouched and 0.7 knocked
    // out, with health left at 100. TestOpHigh gives 5.3 walking and 160 health.
    for (const Case& c : {Case{"TestOpLow", -0.3f, 0}, Case{"TestOpMedium", 0, 30}, Case{"TestOpHigh", 0.3f, 60}}) {
        SCOPED_TRACE(c.op);
        PlayerEntity* e = SpawnRemoteReady(c.op);
        ASSERT_NE(e, nullptr);
        const StatsReader& s = e->statReader;
        EXPECT_FLOAT_EQ(s.movementStat->currentAmount(), 5 + c.speed);
        EXPECT_FLOAT_EQ(s.sprintStat->currentAmount(), 7 + c.speed);
        EXPECT_FLOAT_EQ(s.crouchStat->currentAmount(), 3 + c.speed);
        EXPECT_FLOAT_EQ(s.knockedOutStat->currentAmount(), 1 + c.speed);
        EXPECT_FLOAT_EQ(s.proneStat->currentAmount(), 1.5f);
        EXPECT_FLOAT_EQ(s.healthStat->currentAmount(), 100 + c.health);
        // The maximum speed is read with no movement state set by the test, and has to agree with
        // the movement stat, tier offset included.
        EXPECT_FLOAT_EQ(e->GetPlayerSpeedMaxSpeed(), 5 + c.speed);
    }
}

// A pool holding free instances answers inside the request: the body still comes first.
TEST_F(PlayerEntityTest, BodyBeforeArmsWhenThePoolAnswersInsideTheRequest) {
    // The first spawn is there to create the instances; once they are released below, the pool has
    // something free to hand out immediately.
    PlayerEntity* e = SpawnRemoteReady("TestOpLow");
    ASSERT_NE(e, nullptr);
    PlayerModelEntity* firstBody = e->playerModelEntity.get();
    // The body and the arms go back to their pools.
    firstBody->gameObject().SetActive(false);
    firstBody->SetAllowPooling(true);
    // Assigning null is the way to release the arms: the setter itself gives the current ones
    // back.
    e->SetPlayerArmsEntity(nullptr);

    std::vector<std::string> order;
    auto onModel = [&] { order.push_back("model"); };
    auto onArms = [&] { order.push_back("arms"); };
    // The listeners have to be in place before CreatePlayer, because both events are raised inside
    // that call and no frame is stepped afterwards.
    e->playerModelReadyEvent->AddListener(engine::Delegate<>(onModel));
    e->playerArmsReadyEvent->AddListener(engine::Delegate<>(onArms));
    e->CreatePlayer();
    EXPECT_EQ(order, (std::vector<std::string>{"model", "arms"})) << "both arrive within the request";
    // Getting the same instance back shows that the pool reused the free body and did not load
    // another.
    EXPECT_EQ(e->playerModelEntity.get(), firstBody);
}

// Assigning new arms hands the old ones back and takes their five animation-event listeners.
TEST_F(PlayerEntityTest, ArmsReplacementRemovesTheFiveListeners) {
    PlayerEntity* e = SpawnLocalReady();
    ASSERT_NE(e, nullptr);
    CharacterArmsEntity* old = e->playerArmsEntity();
    // The old arms are still held at this point, so the pool has to give a different instance; the
    // test would prove nothing if both were the same.
    auto* fresh = PoolingManager::GetFromPool<CharacterArmsEntity>(ItemCatalogue().GetItemFromIDSync("TestArms"));
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, old);
    e->SetPlayerArmsEntity(fresh);

    // The old arms must be inactive, marked for reuse and detached; still parented, they would
    // move along with an operator that no longer owns them.
    EXPECT_FALSE(old->gameObject().activeSelf());
    EXPECT_TRUE(old->allowPooling());
    EXPECT_EQ(old->transform().parent(), nullptr);
    weapons::WeaponController& wc = *e->weaponController;
    AnimationEventHandler& oldEvents = *old->armEventHandler;
    // The old arms' events are raised first, while all five counters are still zero. One listener
    // left behind would make the sum below nonzero.
    oldEvents.BeginChamberingRounds();
    oldEvents.ReloadTick();
    oldEvents.ShowDetonator();
    oldEvents.HideDetonator();
    oldEvents.Detonate();
    EXPECT_EQ(wc.roundChamberingCalls + wc.singleRoundLoadCalls + wc.showDetonatorCalls + wc.hideDetonatorCalls +
                  wc.leftHandDetonateCalls,
              0);
    // The same five events on the new arms must each reach the controller once, which also shows
    // that the zero above was not caused by dead events.
    AnimationEventHandler& events = *fresh->armEventHandler;
    events.BeginChamberingRounds();
    events.ReloadTick();
    events.ShowDetonator();
    events.HideDetonator();
    events.Detonate();
    EXPECT_EQ(wc.roundChamberingCalls, 1);
    EXPECT_EQ(wc.singleRoundLoadCalls, 1);
    EXPECT_EQ(wc.showDetonatorCalls, 1);
    EXPECT_EQ(wc.hideDetonatorCalls, 1);
    EXPECT_EQ(wc.leftHandDetonateCalls, 1);
    EXPECT_EQ(e->GetAnimator(AnimatorType::ARMS_ANIMATOR), fresh->armsAnimator.get());
}

// Spawn protection: on at spawn, the arriving body and (owner) arms get the highlight; the
// value turning false removes it; turning true later adds it to what is there.
TEST_F(PlayerEntityTest, SpawnProtectionHighlightBeforeAndAfterTheModelArrives) {
    PlayerEntity* e = SpawnLocalReady("TestOpMedium", /*protectedSpawn*/ true);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->highlightMaterial, nullptr);
    engine::Renderer& body = *e->playerModelEntity->renderers[0];
    engine::SkinnedMeshRenderer& arms = *e->playerArmsEntity()->skinnedMeshRenderer;
    // The body is built of many renderers, each with one material of its own.
    ASSERT_EQ(e->playerModelEntity->materials.size(), e->playerModelEntity->renderers.size());
    // One material per renderer, as the equal sizes above confirm; the arms' own count comes from
    // their cached list instead.
    const size_t bodyOwn = 1;
    const size_t armsOwn = e->playerArmsEntity()->cachedMaterials.size();
    EXPECT_TRUE(e->inSpawnProtection);
    ASSERT_EQ(body.sharedMaterials.size(), bodyOwn + 1);
    EXPECT_EQ(body.sharedMaterials.back(), e->highlightMaterial);
    ASSERT_EQ(arms.sharedMaterials.size(), armsOwn + 1);
    EXPECT_EQ(arms.sharedMaterials.back(), e->highlightMaterial);

    // The change goes in by name through the network view, the route a synchronised value takes,
    // so the reaction to the change is tested and not only the field.
    e->view->OnSyncValueChange("inSpawnProtection", std::any(false));
    EXPECT_FALSE(e->inSpawnProtection);
    EXPECT_EQ(body.sharedMaterials.size(), bodyOwn);
    EXPECT_EQ(arms.sharedMaterials.size(), armsOwn);

    // Body and arms are already present now, so the highlight has to be added by the value change
    // itself and not by their arrival. The count is again own materials plus one.
    e->view->OnSyncValueChange("inSpawnProtection", std::any(true));
    EXPECT_EQ(body.sharedMaterials.size(), bodyOwn + 1);
    EXPECT_EQ(arms.sharedMaterials.size(), armsOwn + 1);
}

// The remote copy shows the highlight on its body only.
TEST_F(PlayerEntityTest, RemoteCopyInProtectionHighlightsTheBodyOnly) {
    Guid id = SpawnRemote("TestOpMedium", SpawnData("TestOpMedium", true));
    // Waits at most 20 frames and stops as soon as the arms exist. The entity may not exist yet in
    // the first frames, hence the null check before its arms are read. The arms come last, so the
    // body can be read afterwards too.
    for (int i = 0; i < 20 && !(EntityOf(id) && EntityOf(id)->playerArmsEntity()); ++i) Frames(1);
    PlayerEntity* e = EntityOf(id);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->playerArmsEntity(), nullptr);
    EXPECT_EQ(e->playerModelEntity->renderers[0]->sharedMaterials.back(), e->highlightMaterial);
    // Equality with the cached list shows that nothing was appended to the arms' materials.
    EXPECT_EQ(e->playerArmsEntity()->skinnedMeshRenderer->sharedMaterials,
              e->playerArmsEntity()->cachedMaterials);
}

// Sets the stance on the operator controller, as the owner's stream would, and checks where one
// frame puts the body. The offsets are purely vertical, so the 90 degree turn does not alter them:
// crouched, the body must be 0.45 above wherever the operator has fallen to.
TEST_F(PlayerEntityTest, BodyPlacementFollowsTheSynchronisedStance) {
    PlayerEntity* e = SpawnRemoteReady();
    ASSERT_NE(e, nullptr);
    e->transform().SetPosition(Vector3{2, 3, 4});
    e->transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));
    struct Case {
        StanceState stance;
        Vector3 expected;
    };
    // The operator falls at its constant speed (nothing below it), so each case starts at the
    // same place and the body is compared with where the operator stands after the frame.
    // The template's offsets lift the body's root (its hips) over the operator's feet.
    for (const Case& c : {Case{StanceState::Stand, {0, 0.85f, 0}}, Case{StanceState::KnockedOut, {0, 0.85f, 0}},
                          Case{StanceState::Crouch, {0, 0.45f, 0}}, Case{StanceState::Prone, {0, 0, 0}},
                          Case{StanceState::Grapple, {0, 0, 0}}}) {
        SCOPED_TRACE(static_cast<int>(c.stance));
        e->transform().SetPosition(Vector3{2, 3, 4});
        e->operatorNetwork->stanceState = c.stance;
        Frames(1);
        EXPECT_LT(Vector3::Distance(e->playerModelEntity->transform().position(), e->transform().position() + c.expected),
                  1e-4f);
    }
    // Prone is also checked for rotation: the body has to share the operator's 90 degree turn.
    e->operatorNetwork->stanceState = StanceState::Prone;
    Frames(1);
    EXPECT_LT(engine::Quaternion::Angle(e->playerModelEntity->transform().rotation(), e->transform().rotation()), 0.01f);
}

// A remote copy's locomotion runs on its sixth after-frame update, then on every fifth.
TEST_F(PlayerEntityTest, RemoteLocomotionOnTheSixthThenEveryFifthAfterFrameUpdate) {
    PlayerEntity* e = SpawnRemoteReady();
    ASSERT_NE(e, nullptr);
    // Frames stepped during the spawn have already moved the counter, so it is reset to make frame
    // 1 the first update counted.
    e->_frameDelayIterator = 0;
    std::vector<int> updates;
    for (int frame = 1; frame <= 16; ++frame) {
        // Each frame gets its own z value, so previousPosition.z equals the frame number only if
        // locomotion ran in that very frame. Falling changes y and does not disturb this. Sixteen
        // frames are just enough to see the first run and two intervals of five.
        e->transform().SetPosition(Vector3{0, 0, static_cast<float>(frame)});
        Frames(1);
        if (e->previousPosition.z == static_cast<float>(frame)) updates.push_back(frame);
    }
    EXPECT_EQ(updates, (std::vector<int>{6, 11, 16}));
}

// Without a view the after-frame update logs and stops: no head sync, no locomotion count.
TEST_F(PlayerEntityTest, AfterFrameUpdateWithoutAViewStopsAfterTheError) {
    // The object gets no NetworkView, which is what leaves the entity without a view.
    auto* go = engine::GameObject::Create("bare operator");
    auto* oc = go->AddComponent<OperatorController>();
    auto* e = go->AddComponent<PlayerEntity>();
    auto* cams = engine::GameObject::Create("cams");
    cams->transform().SetParent(&go->transform());
    e->camerasParent = &cams->transform();
    // A pitch of 40 would show on the cameras' parent if the head sync ran; the unchanged identity
    // rotation at the end proves that it did not.
    oc->cameraRotationX = 40;
    // Clearing the log after the setup makes the count exact: three frames, three messages.
    log.Clear();
    Frames(3);
    EXPECT_EQ(log.CountMessage("View is null on player entity"), 3);
    EXPECT_EQ(e->_frameDelayIterator, 0);
    EXPECT_LT(engine::Quaternion::Angle(cams->transform().localRotation(), engine::Quaternion::identity()), 1e-3f);
}

// The request is seen only through the registry's cooldown flag. It must be off after 170 frames
// and on after 185, which brackets three seconds at sixty frames a second (180 frames).
TEST_F(PlayerEntityTest, BackupSwitchAsksForTheOperatorAfterThreeSecondsUnlessItIsTakenIntoUse) {
    PlayerEntity* e = SpawnLocalReady();
    ASSERT_NE(e, nullptr);
    // An accepted switch request starts the registry's cooldown.
    ControllerHandler* registry = ControllerHandler::instance();
    ASSERT_NE(registry, nullptr);
    e->BackUpControllerSwitch();
    e->BackUpControllerSwitch();  // one pending at a time
    Frames(170);
    EXPECT_FALSE(registry->isInCooldown);
    Frames(15);
    EXPECT_TRUE(registry->isInCooldown);
    EXPECT_FALSE(e->backupControllerSwitch.running());

    // The first request's cooldown has to run out, or the flag could not tell whether the second
    // wait made a request.
    Frames(70);
    ASSERT_FALSE(registry->isInCooldown);
    e->BackUpControllerSwitch();
    Frames(60);
    // Taken into use 60 frames into the wait. The check comes at frame 210, beyond the 185 by
    // which the first wait had fired, yet it must stay close enough that a cooldown begun near
    // frame 180 would still be on.
    e->operatorNetwork->_currentlyUsed = true;
    Frames(150);
    EXPECT_FALSE(registry->isInCooldown);
}

TEST_F(PlayerEntityTest, RemoteCopiesNeverStartTheBackupSwitch) {
    PlayerEntity* e = SpawnRemoteReady();
    ASSERT_NE(e, nullptr);
    e->BackUpControllerSwitch();
    EXPECT_FALSE(e->backupControllerSwitch.running());
}

// A body asked for before an early despawn arrives later: it goes back to its pool instead of
// standing in the world as a ghost.
TEST_F(PlayerEntityTest, ABodyArrivingAfterAnEarlyDespawnGoesBackToItsPool) {
    Guid id = SpawnRemote();
    PlayerEntity* e = EntityOf(id);
    // Steps one frame at a time and stops at the first sight of the entity, because further frames
    // could let the body arrive and spoil the case.
    for (int i = 0; i < 5 && !e; ++i) {
        Frames(1);
        e = EntityOf(id);
    }
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->playerModelEntity.get(), nullptr) << "the body is still on its way";
    e->DisposeObject();
    Frames(30);
    EXPECT_EQ(e->playerModelEntity.get(), nullptr);
    EXPECT_EQ(e->playerArmsEntity(), nullptr);
    // The search includes inactive objects; a pooled body is inactive and would be missed
    // otherwise.
    const auto bodies = engine::FindObjectsOfType<PlayerModelEntity>(true);
    // Without this check the loop below would pass on an empty list.
    EXPECT_FALSE(bodies.empty()) << "the body did arrive";
    for (PlayerModelEntity* body : bodies) {
        EXPECT_FALSE(body->gameObject().activeSelf());
        EXPECT_TRUE(body->allowPooling());
    }
}

TEST_F(PlayerEntityTest, DisposalReleasesTheArmsAndTheOperatorLink) {
    PlayerEntity* e = SpawnRemoteReady();
    ASSERT_NE(e, nullptr);
    // Taken before the disposal, since the entity drops its pointer to the arms there.
    CharacterArmsEntity* arms = e->playerArmsEntity();
    e->DisposeObject();
    EXPECT_EQ(e->playerArmsEntity(), nullptr);
    EXPECT_FALSE(arms->gameObject().activeSelf());
    EXPECT_EQ(e->GetAnimator(AnimatorType::ARMS_ANIMATOR), nullptr);
    // The live id is cleared while the cached one keeps the last operator, so the two must not be
    // used interchangeably after a disposal.
    EXPECT_TRUE(e->operatorID.empty());
    EXPECT_EQ(e->operatorIDCache, "TestOpMedium");
    EXPECT_EQ(match->players[1]->currentOperator.get(), nullptr);
    EXPECT_TRUE(e->allowPooling());
}

// ---------------------------------------------------------------- bad input

TEST_F(PlayerEntityTest, SpawnWithoutSelectionLogsAndBuildsNoBody) {
    // The spawn data is present but empty, so the entity itself is created and only the selection
    // is lacking.
    auto data = std::make_shared<NetworkHashtable>();
    Guid id = SpawnRemote("", data);
    Frames(5);
    PlayerEntity* e = EntityOf(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(log.CountMessage("Player Second didn't have a selection assigned!"), 1);
    EXPECT_EQ(e->playerModelEntity.get(), nullptr);
    EXPECT_EQ(e->playerArmsEntity(), nullptr);
}

// The entity finds its prompts, camera shake, head bob and (among the children) its listener.
TEST_F(PlayerEntityTest, ValidationFindsThePromptsShakeHeadBobAndListener) {
    auto* go = engine::GameObject::Create("operator");
    // The object stays inactive while its parts are added and is activated once the child is
    // attached, so everything to be found exists by then. The listener sits on the child, the
    // other three beside the entity.
    go->SetActive(false);
    auto* popups = go->AddComponent<PopupController>();
    auto* shake = go->AddComponent<engine::ImpulseSource>();
    auto* bob = go->AddComponent<HeadBob>();
    auto* ears = engine::GameObject::Create("ears");
    ears->transform().SetParent(&go->transform(), false);
    auto* listener = ears->AddComponent<platform::StudioListener>();
    auto* e = go->AddComponent<PlayerEntity>();
    go->SetActive(true);
    EXPECT_EQ(e->popupController.get(), popups);
    EXPECT_EQ(e->localImpulseSource.get(), shake);
    EXPECT_EQ(e->headBob.get(), bob);
    EXPECT_EQ(e->audioListener.get(), listener);
}

TEST_F(PlayerEntityTest, WithoutACachedPlayerTheSelectionErrorHasAnEmptyName) {
    auto* go = engine::GameObject::Create("operator");
    go->AddComponent<NetworkView>();
    auto* e = go->AddComponent<PlayerEntity>();
    // Called directly, without a spawn, so no player is tied to the view. The empty name leaves
    // two spaces in a row in the expected message.
    e->ObjectInstantiated(NetworkHashtable{});
    EXPECT_EQ(log.CountMessage("Player  didn't have a selection assigned!"), 1);
}

TEST_F(PlayerEntityTest, UnknownOperatorGivesOneErrorNamingItAndStops) {
    Guid id = SpawnRemote("NoSuchOperator");
    Frames(5);
    PlayerEntity* e = EntityOf(id);
    ASSERT_NE(e, nullptr);
    // Exactly one error: carrying on without the operator's data would be likely to log more.
    EXPECT_EQ(log.Count(engine::LogType::Error), 1) << testing::PrintToString(log.messages(engine::LogType::Error));
    EXPECT_TRUE(log.ContainsSubstring("NoSuchOperator"));
    EXPECT_EQ(e->playerModelEntity.get(), nullptr);
}

// An operator whose body has no address: the pool answers with nothing.
TEST_F(PlayerEntityTest, APoolAnsweringWithNothingLeavesNoBodyAndOneError) {
    auto hollow = std::make_shared<backend::OperatorObject>();
    hollow->SetItemId("Hollow");
    hollow->name = "Hollow";
    // Being in the catalogue, Hollow passes the lookup that stops an unknown operator, and the
    // failure comes only at the pool.
    catalogue.items.push_back(hollow);
    Guid id = SpawnRemote("Hollow");
    Frames(5);
    PlayerEntity* e = EntityOf(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1) << testing::PrintToString(log.messages(engine::LogType::Error));
    EXPECT_TRUE(log.Contains("The pool gave no body model for operator Hollow"));
    EXPECT_EQ(e->playerModelEntity.get(), nullptr);
    // No arms either: they follow the body, and here none arrives.
    EXPECT_EQ(e->playerArmsEntity(), nullptr);
}

TEST_F(PlayerEntityTest, ToggleADSCheckIsFalseOnlyWhenAllThreeHold) {
    PlayerEntity* e = SpawnLocalReady();
    ASSERT_NE(e, nullptr);
    quelmark::Weapon* gun = held_item_helpers::HoldGun(*e->weaponController);
    // The three bits of mask run through all eight combinations: 1 is reloading, 2 switching, 4
    // vaulting. Mask 5, for example, is reloading and vaulting without switching and expects true;
    // only 7 expects false. All three are set anew on each pass, so nothing carries over.
    for (int mask = 0; mask < 8; ++mask) {
        gun->isReloading = mask & 1;
        held_item_helpers::SetSwitching(*e->weaponController, mask & 2);
        e->movementController->isVaulting = mask & 4;
        EXPECT_EQ(e->ToggleADSCheck(), mask != 7) << mask;
    }
}

}  // namespace

/*
 * Exercises the animation, debuff, sound, ping and voice calls of PlayerEntity on spawned players,
 * either the local owner or a copy of another player. For animations an owner's call has two ways
 * out: a synchronised value sent to the server, which the fixture reads back from the recorded
 * traffic, or an entry in the stream's parameter list. Values and remote calls come in through a
 * copy's network view. Tests clear the recorded traffic, log or audio after spawning where earlier
 * entries would disturb a count.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/recording_audio.hpp"
#include "engine/override_controller.hpp"
#include "net/replication/sync_values.hpp"
#include "player/player_world.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace {

using namespace player_world;
using RQ = GameServerClientRequestTags;

class AnimationFacadeTest : public PlayerWorldTest {
protected:
    // The synchronised-value changes the client sent, as (name, value).
    std::vector<std::pair<std::string, bool>> SentStates() {
        std::vector<std::pair<std::string, bool>> out;
        // The recorded traffic holds every kind of message, so the tag is checked before the
        // payload is looked at.
        for (auto& g : server->got) {
            if (g.tag != static_cast<uint16_t>(RQ::SendSnycValue)) continue;
            // The pointer form of any_cast gives null for another type instead of throwing, and
            // the dynamic cast then leaves out records that are not a SyncVar. Values that are not
            // boolean are dropped as well.
            auto* r = std::any_cast<RecordPtr>(&g.data);
            auto var = r ? std::dynamic_pointer_cast<SyncVar>(*r) : nullptr;
            bool v = false;
            if (var && var->TryGetValue(v)) out.emplace_back(var->propertyName, v);
        }
        return out;
    }
    // Looks for the parameter's hash only; the value queued with it is not compared.
    static bool Queued(PlayerEntity& e, const std::string& name) {
        const int32_t hash = engine::Animator::StringToHash(name);
        for (auto& p : e.animationNetwork->parameterList)
            if (p.ID == hash) return true;
        return false;
    }
    // A trigger stays set until a transition consumes it; the controllers here have none.
    static bool TriggerSet(engine::Animator* a, const std::string& name) { return a && a->GetBool(name); }
    // Registers the new animator through SwitchAnimatorOverride, the same call the override tests
    // examine, with its controller already set so that its parameters exist from the start.
    engine::Animator* AddAnimator(PlayerEntity& e, AnimatorType type, const char* controller) {
        auto* go = engine::GameObject::Create("extra animator");
        go->transform().SetParent(&e.transform());
        auto* a = go->AddComponent<engine::Animator>();
        a->SetController(engine::LoadAssetNow<engine::AnimatorController>(controller));
        e.SwitchAnimatorOverride(type, a);
        return a;
    }
};

TEST_F(AnimationFacadeTest, OwnerSendsASynchronisedTriggerTrueThenFalseAndTheCopyFiresItOnce) {
    PlayerEntity* own = SpawnLocalReady();
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(own && copy);
    // Spawning may have sent values of its own, and the exact list expected below has no room for
    // them.
    server->got.clear();
    own->SetTriggerAnimator("Reload", false, true, false, false);
    // The trigger travels as a pulse, true and then false, so that the next use is again a change
    // of value.
    EXPECT_EQ(SentStates(), (std::vector<std::pair<std::string, bool>>{{"Reload", true}, {"Reload", false}}));
    EXPECT_TRUE(TriggerSet(own->GetAnimator(AnimatorType::BODY_ANIMATOR), "Reload"));

    engine::Animator* body = copy->GetAnimator(AnimatorType::BODY_ANIMATOR);
    copy->view->OnSyncValueChange("Reload", std::any(true));
    EXPECT_TRUE(TriggerSet(body, "Reload"));
    // Reset by hand, since no transition consumes the trigger here; otherwise the check after the
    // false value would still see the first one.
    body->ResetTrigger("Reload");
    copy->view->OnSyncValueChange("Reload", std::any(false));
    EXPECT_FALSE(TriggerSet(body, "Reload")) << "false fires nothing";
    // The two entries are those of the owner above; had the copy answered the incoming values,
    // there would be more.
    EXPECT_TRUE(SentStates().size() == 2u) << "a copy sends nothing back";
}

TEST_F(AnimationFacadeTest, SynchronisedStateOfTheWrongTypeIsRefused) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_NE(copy, nullptr);
    log.Clear();
    // "Melee" is a boolean, so text for it has to be refused before either the field or the
    // trigger changes, with one error logged.
    copy->view->OnSyncValueChange("Melee", std::any(std::string("yes")));
    EXPECT_FALSE(copy->Melee);
    EXPECT_FALSE(TriggerSet(copy->GetAnimator(AnimatorType::BODY_ANIMATOR), "Melee"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST_F(AnimationFacadeTest, UnsynchronisedTriggerGoesOnTheStreamAndShootStopsMirroring) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    // Switched on first so that the shot's turning it off can be seen.
    own->enableAnimSync = true;
    server->got.clear();
    own->SetTriggerAnimator("Shoot", false, true, false, false);
    EXPECT_FALSE(own->enableAnimSync);
    EXPECT_TRUE(Queued(*own, "Shoot"));
    EXPECT_TRUE(SentStates().empty());
}

TEST_F(AnimationFacadeTest, UnchangedBooleanIsQueuedInsteadOfSent) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    // Both animators already hold true, so the call below asks for a value they have.
    own->GetAnimator(AnimatorType::ARMS_ANIMATOR)->SetBool("IsCrouching", true);
    own->GetAnimator(AnimatorType::BODY_ANIMATOR)->SetBool("IsCrouching", true);
    server->got.clear();
    own->SetBoolAnimator("IsCrouching", true, false, true, false);
    EXPECT_TRUE(SentStates().empty());
    EXPECT_TRUE(Queued(*own, "IsCrouching"));

    // Now the value really changes, so it is sent as a synchronised value and the entity's own
    // field follows.
    own->SetBoolAnimator("IsCrouching", false, false, true, false);
    EXPECT_EQ(SentStates(), (std::vector<std::pair<std::string, bool>>{{"IsCrouching", false}}));
    EXPECT_FALSE(own->IsCrouching);
}

// A boolean only the body animator holds ("IsMoving", not a synchronised property) is remembered
// there: set again unchanged, it is queued without trying the synchronised properties again.
TEST_F(AnimationFacadeTest, ABodyOnlyBooleanUnchangedIsNotSentAgain) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    // The test depends on this split: the parameter must be missing from the arms and present on
    // the body, or the remembered value would be found in another way.
    ASSERT_FALSE(own->HasParameter(own->GetAnimator(AnimatorType::ARMS_ANIMATOR), engine::Animator::StringToHash("IsMoving")));
    ASSERT_TRUE(own->HasParameter(own->GetAnimator(AnimatorType::BODY_ANIMATOR), engine::Animator::StringToHash("IsMoving")));
    server->got.clear();
    log.Clear();
    // The first call finds a change, looks for a synchronised property, finds none and logs it.
    // The other four see true on the body already and are queued directly, so the message appears
    // once and not five times.
    for (int i = 0; i < 5; ++i) own->SetBoolAnimator("IsMoving", true, false, true, false);
    EXPECT_EQ(log.CountSubstring("Couldnt not find IsMoving"), 1);
    EXPECT_TRUE(SentStates().empty());
    EXPECT_TRUE(Queued(*own, "IsMoving"));
}

TEST_F(AnimationFacadeTest, ForcedSyncChangesOnlyTheFirstPersonArms) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    // A second first-person animator that has to stay untouched: the forced calls below may reach
    // the arms only.
    engine::Animator* weapon = AddAnimator(*own, AnimatorType::WEAPON_ANIMATOR, "animators/OperatorArms");
    engine::Animator* arms = own->GetAnimator(AnimatorType::ARMS_ANIMATOR);
    own->SetBoolAnimator("Aiming", true, true, false, false);
    EXPECT_TRUE(own->enableAnimSync);
    EXPECT_TRUE(arms->GetBool("Aiming"));
    EXPECT_FALSE(weapon->GetBool("Aiming"));
    // Put back to false to show that a forced trigger turns the mirroring on by itself, as the
    // forced boolean did.
    own->enableAnimSync = false;
    own->SetTriggerAnimator("Melee", true, false, false, true);
    EXPECT_TRUE(own->enableAnimSync);
    EXPECT_TRUE(TriggerSet(arms, "Melee"));
    EXPECT_FALSE(TriggerSet(weapon, "Melee"));
}

TEST_F(AnimationFacadeTest, WhileSpectatedInFirstPersonTriggersStayOffTheThirdPersonAnimators) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_NE(copy, nullptr);
    engine::Animator* tp = AddAnimator(*copy, AnimatorType::TPWEAPON_ANIMATOR, "animators/OperatorBody");
    // With "me" in this list the local player is looking through the copy's eyes.
    copy->operatorNetwork->playersSpectating = {"me"};
    copy->SetTriggerAnimator("Deploy", false, false, false, true);
    EXPECT_FALSE(TriggerSet(copy->GetAnimator(AnimatorType::BODY_ANIMATOR), "Deploy"));
    EXPECT_FALSE(TriggerSet(tp, "Deploy"));
    EXPECT_FALSE(TriggerSet(copy->GetAnimator(AnimatorType::LEFTHAND_ANIMATOR), "Deploy"));
    // The same call with nobody watching reaches the body and the third-person weapon, which
    // proves that the earlier silence came from the list and not from a missing parameter.
    copy->operatorNetwork->playersSpectating.clear();
    copy->SetTriggerAnimator("Deploy", false, false, false, true);
    EXPECT_TRUE(TriggerSet(copy->GetAnimator(AnimatorType::BODY_ANIMATOR), "Deploy"));
    EXPECT_TRUE(TriggerSet(tp, "Deploy"));
}

TEST_F(AnimationFacadeTest, OverrideErrorsChangeNothing) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    engine::Animator* arms = own->GetAnimator(AnimatorType::ARMS_ANIMATOR);
    log.Clear();
    // The cast picks the overload that takes an animator; a bare nullptr would fit the one that
    // takes a controller as well.
    own->SwitchAnimatorOverride(AnimatorType::ARMS_ANIMATOR, static_cast<engine::Animator*>(nullptr));
    EXPECT_TRUE(log.Contains("Arms animator cannot be overwritten"));
    EXPECT_EQ(own->GetAnimator(AnimatorType::ARMS_ANIMATOR), arms);
    auto controller = engine::LoadAssetNow<engine::AnimatorController>("animators/OperatorBody");
    // No weapon animator has been registered for this player, so there is nothing to give the
    // controller to and the call ends in a log entry.
    own->SwitchAnimatorOverride(AnimatorType::WEAPON_ANIMATOR, controller);
    EXPECT_TRUE(log.Contains("Weapons animator is not known so cannot have its controller overwritten"));
    own->SwitchAnimatorOverride(AnimatorType::TPWEAPON_ANIMATOR, controller);
    EXPECT_TRUE(log.Contains("Animator Type: TPWEAPON_ANIMATOR seems to be missing on PlayerEntity. Check the TP and FP "
                             "weaponAnimator field"));
}

// An item without an arms override gives the arms their own controller back instead of
// leaving them with none; an item with one plays it.
TEST_F(AnimationFacadeTest, NoOverrideGivesTheAnimatorItsOwnControllerBack) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    engine::Animator* arms = own->GetAnimator(AnimatorType::ARMS_ANIMATOR);
    ASSERT_NE(arms, nullptr);
    // Keeps the controller the arms were spawned with, to compare against after the item's
    // controller has been put in and taken out.
    const auto authored = arms->runtimeAnimatorController();
    ASSERT_NE(authored, nullptr);
    auto item = std::make_shared<engine::AnimatorOverrideController>(
        engine::LoadAssetNow<engine::AnimatorController>("animators/OperatorBody"));
    own->SwitchAnimatorOverride(AnimatorType::ARMS_ANIMATOR, item);
    EXPECT_EQ(arms->runtimeAnimatorController(), item);
    // An empty controller means "back to your own". The explicit type again selects the controller
    // overload.
    own->SwitchAnimatorOverride(AnimatorType::ARMS_ANIMATOR, std::shared_ptr<const engine::RuntimeAnimatorController>());
    EXPECT_EQ(arms->runtimeAnimatorController(), authored);
    // Repeated because the first restore must not use up or overwrite the remembered controller.
    own->SwitchAnimatorOverride(AnimatorType::ARMS_ANIMATOR, std::shared_ptr<const engine::RuntimeAnimatorController>());
    EXPECT_EQ(arms->runtimeAnimatorController(), authored) << "and stays so";
}

TEST_F(AnimationFacadeTest, AimInReversesIntoAimOutFromTheMirroredPoint) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    engine::Animator& arms = *own->GetAnimator(AnimatorType::ARMS_ANIMATOR);
    EXPECT_FALSE(own->SetADSAnimation(arms)) << "Idle is neither";
    // A quarter of the way into "Aim In" corresponds to 1 - 0.25 = 0.75 of "Aim Out", so the
    // weapon turns back from where it is instead of jumping to the start.
    arms.Play("Aim In", 0, 0.25f);
    ASSERT_TRUE(own->SetADSAnimation(arms));
    // Read without stepping a frame, so the switch has to take effect within the call.
    engine::AnimatorStateInfo state = arms.GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(state.IsName("AimDefault.Aim Out"));
    EXPECT_NEAR(state.normalizedTime, 0.75f, 1e-4f);
}

TEST_F(AnimationFacadeTest, DebuffCountsAndTheirEvent) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    std::vector<std::pair<int32_t, DebuffStates>> raised;
    own->debuffUpdatedEvent->AddListener(engine::Delegate<int32_t, DebuffStates>(
        [&](const int32_t& n, const DebuffStates& d) { raised.emplace_back(n, d); }));
    // Removing a debuff that was never applied raises no event and leaves no entry behind. The
    // check uses count() because operator[] would create the very entry it looks for.
    own->RemoveDebuff(DebuffStates::FLASHED, true);  // never applied
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(own->debuffs.count(DebuffStates::FLASHED), 0u);
    own->ApplyDebuff(DebuffStates::DAZED);
    own->ApplyDebuff(DebuffStates::DAZED);
    own->RemoveDebuff(DebuffStates::DAZED, false);
    own->RemoveDebuff(DebuffStates::DAZED, true);
    own->RemoveDebuff(DebuffStates::DAZED, true);  // at 0 it stays 0
    EXPECT_EQ(own->debuffs[DebuffStates::DAZED], 0);
    // The two applications report 1 and 2; the three removals together report 0 twice, and the
    // count does not go below 0.
    EXPECT_EQ(raised, (std::vector<std::pair<int32_t, DebuffStates>>{
                          {1, DebuffStates::DAZED}, {2, DebuffStates::DAZED}, {0, DebuffStates::DAZED}, {0, DebuffStates::DAZED}}));
}

TEST_F(AnimationFacadeTest, RemoteSoundCodesPlayAtTheHeadAndTheOwnerPlaysNothing) {
    PlayerEntity* own = SpawnLocalReady();
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(own && copy);
    // Pairs a sound code with the event a copy plays for it, or with null for silence. Codes 1 and
    // 2 depend on the third-person weapon, which the copy does not have yet, and -4 gives the same
    // sound as 9.
    const std::vector<std::pair<int32_t, const char*>> table{
        {3, "event:/Weapons/C4/DetonatorClick"},      {4, "event:/Weapons/FragGrenade/GrenadeThrow"},
        {5, "event:/GenericSelect"},                   {6, "event:/PlayerSounds/MeleeEvent"},
        {7, "event:/Weapons/Super90/Super90ShellIn"}, {8, "event:/Weapons/FragGrenade/PinPull"},
        {9, "event:/GenericDeny"},                     {-4, "event:/GenericDeny"},
        {1, nullptr} /* no third-person weapon */,    {2, nullptr}};
    for (auto [code, path] : table) {
        SCOPED_TRACE(code);
        audio->Clear();
        // The owner is called first and must add nothing, so the one sound counted afterwards
        // belongs to the copy.
        own->PlayerSoundRPCListener(code);
        EXPECT_TRUE(audio->oneShots().empty());
        copy->PlayerSoundRPCListener(code);
        auto shots = audio->oneShots();
        if (!path) {
            EXPECT_TRUE(shots.empty());
            continue;
        }
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_EQ(shots[0].eventPath, path);
    }
    // With a third-person weapon, 1 and 2 play its own sounds.
    auto* gun = engine::GameObject::Create("tp gun")->AddComponent<Weapon>();
    // Only the switch-in sound is set at first. Code 2 therefore stays silent until the reload
    // reference is filled in further down, even though a weapon is now present.
    gun->switchInReference = "event:/Weapons/AR00/SwitchIn";
    copy->weaponController->SetCurrentThirdPersonWeapon(gun);
    audio->Clear();
    copy->PlayerSoundRPCListener(1);
    copy->PlayerSoundRPCListener(2);  // no reload sound: nothing
    ASSERT_EQ(audio->oneShots().size(), 1u);
    EXPECT_EQ(audio->oneShots()[0].eventPath, "event:/Weapons/AR00/SwitchIn");
    gun->genericReloadReference = "event:/Weapons/AR00/Reload";
    audio->Clear();
    copy->PlayerSoundRPCListener(2);
    ASSERT_EQ(audio->oneShots().size(), 1u);
    EXPECT_EQ(audio->oneShots()[0].eventPath, "event:/Weapons/AR00/Reload");
}

// Remote calls arrive typed through the registry: a wrong parameter type is refused.
TEST_F(AnimationFacadeTest, RemoteCallOfTheWrongTypeIsRefused) {
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_NE(copy, nullptr);
    RPCEvent call;
    call.playerID = "p2";
    call.gameobjectID = copy->view->objectID;
    call.methodName = "PlayerSoundRPCListener";
    // The listener takes an int32_t, so a text parameter must be turned away with a log entry
    // before the method runs and plays anything.
    call.InjectParameter(std::string("nine"));
    audio->Clear();
    log.Clear();
    copy->view->OnRPC(call, true);
    EXPECT_TRUE(audio->oneShots().empty());
    EXPECT_TRUE(log.Contains("Parameters parsed to the rpc PlayerSoundRPCListener aren't valid!"));
    // The same call with a parameter of the right type, which shows that the refusal was about the
    // type and not about the player, object or method name.
    RPCEvent good = call;
    // Drops the text carried over by the copy, so that the number is the call's sole parameter.
    good.itemValues.clear();
    good.InjectParameter(int32_t(9));
    copy->view->OnRPC(good, true);
    ASSERT_EQ(audio->oneShots().size(), 1u);
    EXPECT_EQ(audio->oneShots()[0].eventPath, "event:/GenericDeny");
}

TEST_F(AnimationFacadeTest, PingGestures) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    engine::Animator* body = own->GetAnimator(AnimatorType::BODY_ANIMATOR);
    // 42 is a marker that no ping here writes, so it shows whether the integer was touched.
    body->SetInteger("PingSignal", 42);
    UIPingEvent ping;
    // Raised through an event object the player is never handed, so the player must be listening
    // on its own. This ping sets the trigger but leaves the integer and the voice alone.
    ping.Invoke(PingType::RallyOnMe);
    EXPECT_TRUE(testsupport::VoiceRecorder().calls.empty());
    EXPECT_EQ(body->GetInteger("PingSignal"), 42);
    EXPECT_TRUE(TriggerSet(body, "Ping"));

    // Danger, by contrast, queues a voice line under the player's operator id and overwrites the
    // marker with 0.
    ping.Invoke(PingType::Danger);
    ASSERT_EQ(testsupport::VoiceRecorder().calls.size(), 1u);
    const auto& call = testsupport::VoiceRecorder().calls[0];
    EXPECT_EQ(call.op, "PlayPlayerTrack");
    EXPECT_EQ(call.line, VoiceLineID::FromCommand(CommandVoiceLine::Danger));
    EXPECT_TRUE(call.queue);
    EXPECT_EQ(call.operatorID, "TestOpMedium");
    EXPECT_EQ(body->GetInteger("PingSignal"), 0);
}

TEST_F(AnimationFacadeTest, DevilSpottingPutsTheNamedPlayersBodyOnLayerThirty) {
    PlayerEntity* own = SpawnLocalReady();
    PlayerEntity* copy = SpawnRemoteReady();
    ASSERT_TRUE(own && copy);
    // The layer is read from the object of the copy's first renderer, which is where the spotting
    // shows, and not from the entity's root.
    engine::GameObject& mesh = copy->playerModelEntity->renderers[0]->gameObject();
    own->DevilSpottedPlayer("nobody");
    EXPECT_NE(mesh.layer(), 30);
    own->DevilSpottedPlayer("p2");
    EXPECT_EQ(mesh.layer(), 30);
    // Spotting alone did not add to the count: it is exactly 1 after this call. The count is
    // needed so that a wrong name below has something it could wrongly lower.
    own->ApplyDebuff(DebuffStates::DEVIL);
    own->DevilUnSpottedPlayer("nobody");
    EXPECT_EQ(own->debuffs[DebuffStates::DEVIL], 1) << "an unknown player changes nothing";
    // Undoing has two parts, which must happen together: the mesh goes back to its stored layer
    // and one DEVIL debuff is taken from the player who had spotted it.
    own->DevilUnSpottedPlayer("p2");
    // Despite its name, this field is compared as a layer number, not as a bit mask.
    EXPECT_EQ(mesh.layer(), copy->playerModelEntity->OriginalRendererLayerMask);
    EXPECT_EQ(own->debuffs[DebuffStates::DEVIL], 0);
}

TEST_F(AnimationFacadeTest, VoiceLinesNeedThePreloadManifest) {
    PlayerEntity* own = SpawnLocalReady();
    ASSERT_NE(own, nullptr);
    // The recorder is shared, so anything it noted while the player spawned is removed before
    // counting.
    testsupport::VoiceRecorder().Reset();
    // Without a manifest, playing, interrupting and preloading must each return without reaching
    // the voice system.
    own->PlayVoiceLineOperator(VoiceLineID::FromCommand(CommandVoiceLine::Attention));
    own->InterruptVoiceLine();
    own->PreloadVoices();
    EXPECT_TRUE(testsupport::VoiceRecorder().calls.empty());
    // An empty manifest is enough, because its presence is what is tested and not the lines in it.
    own->preloadVoiceManifest = std::make_shared<VoiceLineManifest>();
    own->PreloadVoices();
    own->InterruptVoiceLine();
    // The preload comes first and the interrupt second, each recorded once; the interrupt names
    // the operator whose voice is to stop.
    ASSERT_EQ(testsupport::VoiceRecorder().calls.size(), 2u);
    EXPECT_EQ(testsupport::VoiceRecorder().calls[0].op, "PreloadOperator");
    EXPECT_EQ(testsupport::VoiceRecorder().calls[1].operatorID, "TestOpMedium");
}

}  // namespace

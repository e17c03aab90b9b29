// The operator's animation facade, debuff counts, voice lines, ping gesture and remote calls.

#include <cmath>

#include "engine/log.hpp"
#include "engine/time.hpp"
#include "net/replication/replication_registry.hpp"
#include "platform/audio.hpp"
#include "player/controllers.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::player {

namespace {

// The first-person set a facade call walks before the third-person animators.
constexpr AnimatorType kFirstPerson[] = {AnimatorType::ARMS_ANIMATOR, AnimatorType::WEAPON_ANIMATOR};

// Null counts as inactive, so callers can pass the result of GetAnimator straight in.
bool Active(engine::Animator* a) { return a && a->isActiveAndEnabled(); }

// Used only to word the missing-animator error; a value outside the five cases gives "UNKNOWN"
// instead of running off the end.
const char* AnimatorTypeName(AnimatorType type) {
    switch (type) {
        case AnimatorType::ARMS_ANIMATOR: return "ARMS_ANIMATOR";
        case AnimatorType::WEAPON_ANIMATOR: return "WEAPON_ANIMATOR";
        case AnimatorType::LEFTHAND_ANIMATOR: return "LEFTHAND_ANIMATOR";
        case AnimatorType::BODY_ANIMATOR: return "BODY_ANIMATOR";
        case AnimatorType::TPWEAPON_ANIMATOR: return "TPWEAPON_ANIMATOR";
    }
    return "UNKNOWN";
}

// Ties a ping type to the command line spoken and to the value written to the "PingSignal" integer
// before the "Ping" trigger fires.
struct PingRow {
    PingType type;
    CommandVoiceLine line;
    int32_t signal;
};
// The signals do not follow row order: DefaultPing sends 2 while Danger sends 0, so a new row
// needs its own explicit value.
constexpr PingRow kPingTable[] = {
    {PingType::DefaultPing, CommandVoiceLine::MoveHere, 2}, {PingType::Danger, CommandVoiceLine::Danger, 0},
    {PingType::Defend, CommandVoiceLine::DefendHere, 1},    {PingType::Plant, CommandVoiceLine::PlaceGadgetHere, 3},
    {PingType::Push, CommandVoiceLine::PushHere, 4},        {PingType::CheckHere, CommandVoiceLine::Attention, 5},
};

// The event path of a remote sound code played at the head (codes 3 to 8, anything else denied).
const char* HeadSoundOf(int32_t code) {
    // Codes 1 and 2 never get here from PlayerSoundRPCListener, which takes them for the
    // third-person weapon and returns first.
    switch (code) {
        case 3: return "event:/Weapons/C4/DetonatorClick";
        case 4: return "event:/Weapons/FragGrenade/GrenadeThrow";
        case 5: return "event:/GenericSelect";
        case 6: return "event:/PlayerSounds/MeleeEvent";
        case 7: return "event:/Weapons/Super90/Super90ShellIn";
        case 8: return "event:/Weapons/FragGrenade/PinPull";
        default: return "event:/GenericDeny";
    }
}

}  // namespace

// Facade calls ask this before touching a parameter, so a name can be offered to every animator
// and only those that know it react. The set is filled on the first question and then reused, so
// it must be dropped whenever the animator's controller changes, as SwitchAnimatorOverride does.
bool PlayerEntity::HasParameter(engine::Animator* animator, int32_t hash) {
    if (!animator) return false;
    std::set<int32_t>& cache = cachedParameters[animator->GetInstanceID()];
    // Empty stands for "not read yet"; an animator without parameters is therefore read again on
    // every call, with the same negative answer.
    if (cache.empty())
        for (const auto& p : animator->parameters()) cache.insert(p.nameHash);
    return cache.count(hash) != 0;
}

// Looks up with find, as indexing would insert an empty entry that the loops over playerAnimators
// would then walk.
engine::Animator* PlayerEntity::GetAnimator(AnimatorType type) const {
    auto it = playerAnimators.find(type);
    return it == playerAnimators.end() ? nullptr : it->second.get();
}

// False means the value did not go out as a synchronised property, either for want of a view or
// because SyncValue turned it down; callers then fall back to the animation stream.
bool PlayerEntity::SyncState(const std::string& name, bool value) {
    NetworkView* v = view.get();
    return v && v->SyncValue(name, std::any(value));
}

// A trigger has no lasting value, so it travels as a pulse: the property goes to true and straight
// back to false, leaving it ready to rise again next time. OnTriggerStateChanged acts on the rise
// alone. A name that is not accepted as a property goes through the stream by hash.
void PlayerEntity::SendTrigger(const std::string& name) {
    if (SyncState(name, true)) {
        SyncState(name, false);
        return;
    }
    if (AnimationNetwork* stream = animationNetwork.get())
        stream->InjectTriggerIntoList(engine::Animator::StringToHash(name), true);
}

// Works in two stages: first the local animators, unless injectOnly skips them, then delivery to
// the other clients, unless localOnly stops it. With updateSyncValue the property is tried first
// and the stream is the fallback; without it the stream is used directly.
void PlayerEntity::SetTriggerAnimator(const std::string& name, bool forceAnimSync, bool updateSyncValue, bool injectOnly,
                                      bool localOnly) {
    const int32_t hash = engine::Animator::StringToHash(name);
    // Comes before the forceAnimSync test, so a forced "Shoot" still ends with syncing on, while a
    // plain one ends with it off.
    if (name == "Shoot") enableAnimSync = false;
    if (!injectOnly) {
        // Only the arms get the trigger here: with enableAnimSync on, SyncArmsToWeaponAndCamera
        // makes the weapon animator play the arms' state, so triggering the weapon as well would
        // drive it twice.
        if (forceAnimSync) {
            enableAnimSync = true;
            engine::Animator* arms = GetAnimator(AnimatorType::ARMS_ANIMATOR);
            if (HasParameter(arms, hash)) arms->SetTrigger(hash);
        } else {
            for (AnimatorType type : kFirstPerson) {
                engine::Animator* a = GetAnimator(type);
                if (Active(a) && HasParameter(a, hash)) a->SetTrigger(hash);
            }
        }
        engine::Animator* body = GetAnimator(AnimatorType::BODY_ANIMATOR);
        OperatorController* oc = operatorNetwork.get();
        // The body decides for the whole third-person set: if it lacks the parameter, or the
        // controller reports foreign spectating, the third-person weapon and left hand are not
        // triggered either.
        if (HasParameter(body, hash) && !(oc && oc->isForeignPlayerSpectating())) {
            body->SetTrigger(hash);
            engine::Animator* tp = GetAnimator(AnimatorType::TPWEAPON_ANIMATOR);
            if (HasParameter(tp, hash)) tp->SetTrigger(hash);
            engine::Animator* hand = GetAnimator(AnimatorType::LEFTHAND_ANIMATOR);
            if (HasParameter(hand, hash)) hand->SetTrigger(hash);
        }
    }
    if (localOnly) return;
    if (updateSyncValue) {
        if (!isMine()) return;
        // The same pulse as in SendTrigger; on success it returns, so that the trigger does not
        // also go out through the stream.
        if (SyncState(name, true)) {
            SyncState(name, false);
            return;
        }
    }
    if (AnimationNetwork* stream = animationNetwork.get()) stream->InjectTriggerIntoList(hash, true);
}

// Writes the value locally, then lets the owner send it. The value held before the write is kept
// to tell a real change from a repeat: a change goes to the synchronised property, while a repeat
// or a refused name goes to the stream.
void PlayerEntity::SetBoolAnimator(const std::string& name, bool value, bool forceAnimSync, bool updateSyncValue,
                                   bool /*isADS*/) {
    const int32_t hash = engine::Animator::StringToHash(name);
    // Stays false when no animator supplies an earlier value, so true then counts as a change and
    // false does not.
    bool remembered = false;
    if (forceAnimSync) {
        enableAnimSync = true;
        engine::Animator* arms = GetAnimator(AnimatorType::ARMS_ANIMATOR);
        if (HasParameter(arms, hash)) {
            remembered = arms->GetBool(hash);
            arms->SetBool(hash, value);
        }
    } else {
        for (AnimatorType type : kFirstPerson) {
            engine::Animator* a = GetAnimator(type);
            if (!Active(a) || !HasParameter(a, hash)) continue;
            // Must be read before SetBool overwrites it. Each later animator replaces the earlier
            // reading, so the last one read decides: weapon over arms, then body, then
            // third-person weapon.
            remembered = a->GetBool(hash);
            a->SetBool(hash, value);
        }
    }
    // The body and third-person item animators are remembered too: a body-only boolean
    // ("IsMoving", "Rotating") would otherwise look changed on every call.
    engine::Animator* body = GetAnimator(AnimatorType::BODY_ANIMATOR);
    if (HasParameter(body, hash)) {
        // In a forced call the arms' earlier value remains the reference, so the body's reading is
        // not taken.
        if (!forceAnimSync && Active(body)) remembered = body->GetBool(hash);
        body->SetBool(hash, value);
        engine::Animator* tp = GetAnimator(AnimatorType::TPWEAPON_ANIMATOR);
        if (HasParameter(tp, hash)) {
            if (!forceAnimSync && Active(tp)) remembered = tp->GetBool(hash);
            tp->SetBool(hash, value);
        }
    }
    // A remote copy stops here: a value that arrived through OnBooleanStateChanged is shown on its
    // animators but not sent on again.
    if (!isMine()) return;
    // Example: "IsCrouching" set to true over a remembered false goes to the property and returns;
    // the same call repeated finds true remembered and goes to the stream instead.
    if (updateSyncValue && remembered != value && SyncState(name, value)) return;
    if (AnimationNetwork* stream = animationNetwork.get()) stream->InjectBooleanIntoList(hash, value);
}

// Withdraws a trigger that is set but not yet consumed. Purely local: nothing is sent to the other
// clients.
void PlayerEntity::ResetAnimatorTrigger(const std::string& trigger) {
    const int32_t hash = engine::Animator::StringToHash(trigger);
    for (auto& [type, ref] : playerAnimators)
        if (HasParameter(ref.get(), hash)) ref->ResetTrigger(hash);
    engine::Animator* body = GetAnimator(AnimatorType::BODY_ANIMATOR);
    if (HasParameter(body, hash)) body->ResetTrigger(hash);
}

// Covers every animator in the map, not just the arms and weapon. Pending shoot, reload and
// inspect triggers are cleared before "InSwitch" is set, so that none of them is left to fire
// after the switch. The hashes are static and computed once.
void PlayerEntity::ResetFirstPersonAnimator() {
    static const int32_t shoot = engine::Animator::StringToHash("Shoot");
    static const int32_t reload = engine::Animator::StringToHash("Reload");
    static const int32_t inspect = engine::Animator::StringToHash("Inspect");
    static const int32_t inSwitch = engine::Animator::StringToHash("InSwitch");
    for (auto& [type, ref] : playerAnimators) {
        engine::Animator* a = ref.get();
        if (!a) continue;
        for (int32_t h : {shoot, reload, inspect})
            if (HasParameter(a, h)) a->ResetTrigger(h);
        if (HasParameter(a, inSwitch)) a->SetTrigger(inSwitch);
    }
}

// Local only, and inactive animators are skipped, so an animator enabled later does not receive a
// value set earlier.
void PlayerEntity::SetIntegerAnimator(const std::string& name, int32_t value) {
    const int32_t hash = engine::Animator::StringToHash(name);
    for (auto& [type, ref] : playerAnimators)
        if (Active(ref.get()) && HasParameter(ref.get(), hash)) ref->SetInteger(hash, value);
}

// Reaches each active animator in the map that has the parameter, the body included. The value is
// damped over the frame's delta time, so it approaches the target across repeated calls and has to
// be fed continuously.
void PlayerEntity::UpdateBlendValueOnFP(const std::string& name, float value, float dampValue) {
    const int32_t hash = engine::Animator::StringToHash(name);
    const float dt = engine::Time::deltaTime();
    for (auto& [type, ref] : playerAnimators)
        if (Active(ref.get()) && HasParameter(ref.get(), hash)) ref->SetFloat(hash, value, dampValue, dt);
}

// Drives the body alone; the third-person weapon and left hand are left untouched.
void PlayerEntity::UpdateBlendValueOnTP(const std::string& name, float value, float dampValue) {
    const int32_t hash = engine::Animator::StringToHash(name);
    engine::Animator* body = GetAnimator(AnimatorType::BODY_ANIMATOR);
    if (Active(body) && HasParameter(body, hash)) body->SetFloat(hash, value, dampValue, engine::Time::deltaTime());
}

// No parameter test applies to layers, so the same index is used on every animator present.
void PlayerEntity::SetFPLayerWeightAnimator(int layerInt, float weight) {
    for (auto& [type, ref] : playerAnimators)
        if (engine::Animator* a = ref.get()) a->SetLayerWeight(layerInt, weight);
}

// Answers from the first animator in key order that has the parameter. False can mean either that
// the boolean is off or that no animator knows it.
bool PlayerEntity::GetBoolAnimator(const std::string& name) {
    const int32_t hash = engine::Animator::StringToHash(name);
    for (auto& [type, ref] : playerAnimators)
        if (HasParameter(ref.get(), hash)) return ref->GetBool(hash);
    return false;
}

// Replaces the animator itself, for instance when the held item changes. Null is accepted and
// empties the slot, which the facade calls then pass over.
void PlayerEntity::SwitchAnimatorOverride(AnimatorType type, engine::Animator* animator) {
    if (type == AnimatorType::ARMS_ANIMATOR) {
        engine::Debug::LogError("Arms animator cannot be overwritten");
        return;
    }
    playerAnimators[type] = animator;
}

void PlayerEntity::SwitchAnimatorOverride(AnimatorType type,
                                          std::shared_ptr<const engine::RuntimeAnimatorController> controller) {
    if (type == AnimatorType::WEAPON_ANIMATOR) {
        engine::Debug::LogError("Weapons animator is not known so cannot have its controller overwritten");
        return;
    }
    engine::Animator* a = GetAnimator(type);
    if (!a) {
        engine::Debug::LogErrorf(
            "Animator Type: {0} seems to be missing on PlayerEntity. Check the TP and FP weaponAnimator field",
            AnimatorTypeName(type));
        return;
    }
    // The animator's own controller is remembered the first time it is overridden; an item
    // that brings no override (nullptr) gives it back, instead of leaving the animator with no
    // controller at all.
    auto own = ownControllers_.find(type);
    // The instance id is compared because the other overload can put a different animator in the
    // same slot: a controller remembered for id 10 must not be given to id 12. This has to run
    // before SetController, or the override itself would be remembered as the animator's own.
    if (own == ownControllers_.end() || own->second.animatorId != a->GetInstanceID())
        own = ownControllers_.insert_or_assign(type, OwnController{a->GetInstanceID(), a->runtimeAnimatorController()})
                  .first;
    a->SetController(controller ? std::move(controller) : own->second.controller);
    // The new controller may have other parameters, so the cached set is dropped and HasParameter
    // reads it afresh.
    cachedParameters.erase(a->GetInstanceID());
}

// Reverses an aim animation in progress: in becomes out and out becomes in. Returns false, leaving
// the animator alone, when layer 0 is in neither state or the target hash is still 0.
bool PlayerEntity::SetADSAnimation(engine::Animator& animator) {
    engine::AnimatorStateInfo state = animator.GetCurrentAnimatorStateInfo(0);
    int32_t target = 0;
    if (state.IsName("AimDefault.Aim In")) target = aimOutHash;
    else if (state.IsName("AimDefault.Aim Out")) target = aimInHash;
    else return false;
    if (target == 0) return false;
    // Starts the opposite clip at the mirrored point so the pose does not jump: 0.3 through the
    // way in starts the way out at 0.7. The fmod drops whole loops, so 1.25 counts as 0.25 and
    // gives 0.75.
    animator.Play(target, 0, 1.0f - std::fmod(state.normalizedTime, 1.0f));
    return true;
}

// Plays the state directly on the arms and third-person weapon, bypassing triggers. The state name
// and time are not sent; with associate set, the owner sends only the associated trigger, which is
// not set on the local animators here.
void PlayerEntity::ManuallyPlayAnim(const std::string& anim, int layer, float normalizedTime, bool associate,
                                    const std::string& associatedTrigger) {
    const int32_t hash = engine::Animator::StringToHash(anim);
    if (engine::Animator* arms = GetAnimator(AnimatorType::ARMS_ANIMATOR)) arms->Play(hash, layer, normalizedTime);
    if (engine::Animator* tp = GetAnimator(AnimatorType::TPWEAPON_ANIMATOR)) tp->Play(hash, layer, normalizedTime);
    if (associate && isMine()) SendTrigger(associatedTrigger);
}

void PlayerEntity::OnTriggerStateChanged(std::string nameOfTrigger, bool /*oldValue*/, bool newValue) {
    // The fall back to false that ends each pulse is ignored; reacting to it would play the
    // animation twice.
    if (newValue) SetTriggerAnimator(nameOfTrigger, false, false, false, false);
}

void PlayerEntity::OnBooleanStateChanged(std::string nameOfBoolean, bool /*oldValue*/, bool newValue) {
    SetBoolAnimator(nameOfBoolean, newValue, false, false, false);
}

// Writes both booleans on each change, so moving from crouch to prone clears "IsCrouching" as well
// as setting "IsProning", and any other stance clears both.
void PlayerEntity::StanceStateChangedEvent(StanceState state) {
    NetworkView* v = view.get();
    if (!v || v->activeState != ActiveState::Active) return;
    SetBoolAnimator("IsCrouching", state == StanceState::Crouch, false, true, false);
    SetBoolAnimator("IsProning", state == StanceState::Prone, false, true, false);
}

void PlayerEntity::ModifyTransformStateChanged(ModifyTransformState /*oldState*/, ModifyTransformState newState) {
    if (newState == ModifyTransformState::Vault) SetTriggerAnimator("IsVaulting", false, true, false, false);
}

// ---------------------------------------------------------------- debuffs

void PlayerEntity::ApplyDebuff(DebuffStates debuff) {
    // A missing entry starts at 0, so the first application reports 1. Counting lets overlapping
    // sources of one debuff end separately.
    int32_t count = ++debuffs[debuff];
    if (debuffUpdatedEvent) debuffUpdatedEvent->Invoke(count, debuff);
}

void PlayerEntity::RemoveDebuff(DebuffStates debuff, bool invoke) {
    auto it = debuffs.find(debuff);
    if (it == debuffs.end()) return;
    // Clamped at 0, so a surplus removal cannot swallow the next application. The entry stays in
    // the map, and with invoke set the event is raised even if the count was already 0.
    it->second = std::max(0, it->second - 1);
    if (invoke && debuffUpdatedEvent) debuffUpdatedEvent->Invoke(it->second, debuff);
}

// ---------------------------------------------------------------- voice lines and pings

void PlayerEntity::PreloadVoices() {
    if (!preloadVoiceManifest) return;
    engine::GameObject* node = VoiceLineManager::PreloadOperatorVoiceLines(preloadVoiceManifest->GetVoiceLineDictionary(), operatorID);
    if (!node) return;
    node->transform().SetParent(&transform());
    // Set after parenting, because the local position is relative to the parent: zero puts the
    // voice node on the operator.
    node->transform().SetLocalPosition(engine::Vector3{});
}

// A null manifest replaces the previous one and preloads nothing.
void PlayerEntity::LoadPlayerVoiceLines(std::shared_ptr<VoiceLineManifest> voiceLines) {
    operatorVoiceLines = std::move(voiceLines);
    if (operatorVoiceLines) VoiceLineManager::PreloadPlayerVoiceLines(operatorVoiceLines->GetVoiceLineDictionary());
}

void PlayerEntity::PlayVoiceLineOperator(VoiceLineID id) {
    if (preloadVoiceManifest) VoiceLineManager::PlayVoiceLine(id, false, operatorID);
}

void PlayerEntity::InterruptVoiceLine() {
    if (preloadVoiceManifest) VoiceLineManager::InterruptVoiceLine(operatorIDCache);
}

// Owner only. A type without a row in the table skips the voice line and signal but still plays
// the "Ping" trigger.
void PlayerEntity::PingAnimation(PingType type) {
    if (!isMine()) return;
    for (const PingRow& row : kPingTable) {
        if (row.type != type) continue;
        VoiceLineManager::PlayPlayerTrack(VoiceLineID::FromCommand(row.line), true, operatorIDCache);
        // Set before the trigger below, so the signal is already in place when the animator reacts
        // to "Ping".
        SetIntegerAnimator("PingSignal", row.signal);
        break;
    }
    SetTriggerAnimator("Ping", false, true, false, false);
}

// ---------------------------------------------------------------- remote calls

void PlayerEntity::PlayerSoundRPCListener(int32_t intRPC) {
    // The call is meant for the other clients' copies; the owner's copy plays nothing here.
    if (isMine()) return;
    if (intRPC == 1 || intRPC == 2) {
        weapons::WeaponController* wc = weaponController.get();
        Weapon* tp = wc ? wc->currentThirdPersonWeapon() : nullptr;
        if (!tp) return;
        // The twin's switch-in sound (1) or generic reload sound (2).
        const std::string& sound = intRPC == 1 ? tp->switchInReference : tp->genericReloadReference;
        if (!sound.empty()) platform::Audio().PlayOneShotAttached(sound, &tp->transform());
        return;
    }
    engine::Transform* head = headCamera ? headCamera.get() : &transform();
    platform::Audio().PlayOneShotAttached(HeadSoundOf(intRPC), head);
}

// Finds the operator through the current match's player list. Null covers no network, no match, an
// unknown id, or a current operator that is not a PlayerEntity, so callers need a single test.
PlayerEntity* PlayerEntity::EntityOfPlayer(const std::string& playerID) {
    IReplicationNetwork* net = ReplicationNetwork();
    const Match* match = net ? net->currentMatch() : nullptr;
    if (!match) return nullptr;
    for (const MatchPlayerPtr& p : match->players)
        if (p && p->playerID == playerID) return dynamic_cast<PlayerEntity*>(p->currentOperator.get());
    return nullptr;
}

// Changes the model of the named player's operator, not of the entity that receives the call.
void PlayerEntity::DevilSpottedPlayer(std::string playerID) {
    PlayerEntity* spotted = EntityOfPlayer(playerID);
    if (PlayerModelEntity* model = spotted ? spotted->playerModelEntity.get() : nullptr)
        model->ChangeRendererLayer(PlayerModelEntity::kSpottedLayer);
}

void PlayerEntity::DevilUnSpottedPlayer(std::string playerID) {
    PlayerEntity* spotted = EntityOfPlayer(playerID);
    if (!spotted) return;
    if (PlayerModelEntity* model = spotted->playerModelEntity.get()) model->ResetRendererLayer();
    // The count lowered is this entity's own, on the owner's copy or for an AI, and only once the
    // named player has been found.
    if (isMine() || isAI) RemoveDebuff(DebuffStates::DEVIL, true);
}

void PlayerEntity::DefusingStateChanged(bool value, std::string playerId) {
    // Needs no null test, unlike debuffUpdatedEvent, because its member initialiser creates it
    // with the entity.
    onEmpBombDefusingStateChanged->Invoke(value, playerId);
}

}  // namespace quelmark::player

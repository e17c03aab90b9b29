// Reloads of a gun: the magazine reload (the clip emptied at once, refilled when the reload
// animation calls Reloaded), the round-by-round reload of catalogue shotguns (one round per
// tick of the arms animation), and the inspection when there is nothing to load.

#include <algorithm>
#include <any>

#include "backend/item_model.hpp"
#include "core/services/audio_services.hpp"
#include "engine/animator.hpp"
#include "net/replication/network_view.hpp"
#include "platform/audio.hpp"
#include "player/camera_bridge.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon.hpp"

namespace quelmark {

namespace {

// The arms animator's layer that holds the inspect state.
constexpr int kInspectLayer = 8;
// Remote sound code of a round going in.
constexpr int32_t kShellInSound = 7;
// A gun without a catalogue entry counts as no shotgun and so takes the magazine reload.
bool IsCatalogueShotgun(const Weapon& gun) {
    const auto entry = gun.weaponObject();
    return entry && entry->entityType == backend::EntityType::Shotgun;
}

// Clears triggers left over from firing or from an earlier round-by-round reload before starting
// anew, so that they can't disturb the new sequence.
void RestartRoundByRoundTriggers(player::PlayerEntity& owner) {
    owner.ResetAnimatorTrigger("Shoot");
    owner.ResetAnimatorTrigger("SingleReloadFinished");
    owner.ResetAnimatorTrigger("InsertRound");
    owner.SetTriggerAnimator("SingleRoundReload", false, true, false, false);
}

// Plays an item sound once, following the owner's sound anchor (its root without one).
void PlayOwnerSound(const std::string& path, player::PlayerEntity& owner, bool withRoom) {
    engine::Transform* anchor = owner.threeDSoundOffsetTrans.get();
    weapons::PlayItemSound(path, anchor ? *anchor : owner.transform(), withRoom);
}

bool ArmsInspecting(player::PlayerEntity& owner) {
    engine::Animator* arms = owner.GetAnimator(AnimatorType::ARMS_ANIMATOR);
    // Layer 8 exists only with nine layers or more; arms without it count as not inspecting.
    if (!arms || arms->layerCount() <= kInspectLayer) return false;
    // The next state is checked too, so a blend into the inspection already counts.
    return arms->GetCurrentAnimatorStateInfo(kInspectLayer).IsName("Inspect") ||
           arms->GetNextAnimatorStateInfo(kInspectLayer).IsName("Inspect");
}

}  // namespace

void weapons::PlayItemSound(const std::string& path, engine::Transform& attachTo, bool withRoom) {
    // The room parameter is an event's first parameter.
    constexpr platform::ParameterId kRoomParameter = 0;
    if (path.empty()) return;
    platform::IAudioService& audio = platform::Audio();
    const platform::EventInstance instance = audio.PlayOneShotAttached(path, &attachTo);
    // The room is worked out once, from the position at the start, and is not updated while the
    // sound follows its transform.
    if (withRoom && audio.IsValid(instance))
        audio.SetParameterByID(instance, kRoomParameter,
                               static_cast<float>(AudioManager::GetSpatialEnvironmentRoom(attachTo.position())));
}

// Ends in one of three ways: it carries on a running reload, starts a new one, or plays the
// inspection when loading would bring nothing.
void Weapon::Reload() {
    player::PlayerEntity* owner = playerEntity.get();
    if (!owner) return;
    const float c = currentAmmoInClip();
    const float a = currentAmmo();
    const float m = maxAmmoInClip();
    const bool shotgun = IsCatalogueShotgun(*this);

    if (reloading_) {
        // Asking again during a shotgun's reload restarts its triggers and sends the round sound
        // to all; a running magazine reload ignores the request.
        if (c != m && a != 0 && shotgun) {
            reloading_ = true;
            RestartRoundByRoundTriggers(*owner);
            if (NetworkView* v = owner->view.get())
                v->RPC("PlayerSoundRPCListener", RPCTypes::ToAll, {std::any(kShellInSound)}, v->currentPlayerIDHash());
        }
        return;
    }

    // When a equals c, Reloaded would gain nothing: with 7 in both and room for 30 it would set
    // the clip to min(7, 30), again 7. With a at 40 it would give 30.
    if (c != m && a != 0 && a != c) {
        if (shotgun) {
            reloading_ = true;
            // Marks the round-by-round kind, which HiddenReload and EndReloadOnPutAway must leave
            // alone; its rounds come through SingleRoundLoad.
            magazineReload_ = false;
            RestartRoundByRoundTriggers(*owner);
            CancelReload();
            return;
        }
        reloading_ = true;
        magazineReload_ = true;
        // Both values must be taken before the clip is emptied. With 12 rounds left, emptyReload
        // is false and the loss is 12.
        emptyReload = c <= 0;
        currentReloadLoss = c;
        SetCurrentAmmoInClip(0);
        owner->ResetAnimatorTrigger("Shoot");
        owner->SetTriggerAnimator("Reload", false, true, false, false);
        NetworkView* view = owner->view.get();
        // The kick belongs to the local human player; remote copies and AI owners skip it.
        if (view && view->isMine() && !owner->isAI) {
            if (engine::ImpulseSource* source = impulseSource.get()) {
                player::MovementController* mover = owner->movementController.get();
                player::CameraBridge* bridge = mover ? mover->cameraBridge.get() : nullptr;
                source->GenerateImpulseWithVelocity(bridge ? bridge->transform().forward() : engine::Vector3::forward());
                changedWeaponAmmoStats.Invoke(this);
            }
        }
        PlayOwnerSound(genericReloadReference, *owner, reloadIsSpatial);
        // An inactive gun plays no animation, so its Reloaded event would not arrive. A timed wait
        // stands in for it, run by another component because the gun's own object is inactive.
        if (owner->isAI && !gameObject().activeInHierarchy()) {
            StopOwnedRoutine(hiddenReload);
            if (engine::Component* host = RoutineHost()) hiddenReload = host->StartRoutine(HiddenReload(ReloadedEventTime()));
        }
        Useable::Reload();
        return;
    }

    // Nothing to load: inspect.
    player::MovementController* mover = owner->movementController.get();
    // No inspection while aiming, and none on top of one that is already playing or blending in.
    if (mover && mover->adsControl()) return;
    if (ArmsInspecting(*owner)) return;
    PlayOwnerSound(genericInspectReference, *owner, true);
    owner->SetTriggerAnimator("Inspect", false, true, false, false);
}

// Moves one round: 3 in the clip and 20 outside become 4 and 19. Nothing is clamped here, so the
// caller decides when to stop.
void Weapon::SingleRoundLoad() {
    SetCurrentAmmoInClip(currentAmmoInClip() + 1);
    SetCurrentAmmo(currentAmmo() - 1);
    Useable::SingleRoundLoad();
}

// Takes the first matching event in clip order, as the clip's own time without regard to playback
// speed. Without an animator, a controller or such an event, the fixed fallback is used.
float Weapon::ReloadedEventTime() const {
    const engine::Animator* animator = wepAnimator.get();
    const engine::RuntimeAnimatorController* controller = animator ? animator->runtimeAnimatorController().get() : nullptr;
    if (controller)
        for (const engine::AnimationClip* clip : controller->animationClips())
            for (const engine::AnimationEvent& event : clip->events)
                if (event.functionName == "Reloaded") return event.time;
    return kHiddenReloadSeconds;
}

engine::Routine Weapon::HiddenReload(float seconds) {
    // The routine runs on another component and can outlast the gun, so the gun is reached through
    // this reference after the wait and not through its own members.
    const engine::Ref<Weapon> self(this);
    co_await engine::WaitSeconds{seconds};
    Weapon* gun = self.get();
    if (!gun) co_return;
    // Must be cleared before Reloaded, which stops whatever hiddenReload holds and would otherwise
    // stop the routine it is being called from.
    gun->hiddenReload = engine::RoutineHandle();
    if (gun->reloading_ && gun->magazineReload_) gun->Reloaded();
}

void Weapon::Reloaded() {
    StopOwnedRoutine(hiddenReload);
    hiddenReload = engine::RoutineHandle();
    // Fills as far as the rounds allow: 12 rounds with room for 30 give 12, and 90 give 30.
    SetCurrentAmmoInClip(std::min(currentAmmo(), maxAmmoInClip()));
    SetCurrentAmmo(std::max(0.0f, currentAmmo()));
    reloading_ = false;
    magazineReload_ = false;
}

void Weapon::PlaySingleLoadAnim() {
    if (player::PlayerEntity* owner = playerEntity.get()) owner->SetTriggerAnimator("InsertRound", true, true, false, false);
}

// Ends a magazine reload without refilling, so the clip keeps the 0 that Reload set. A
// round-by-round reload keeps its flag, though the timed wait is stopped in both cases.
void Weapon::EndReloadOnPutAway() {
    StopOwnedRoutine(hiddenReload);
    hiddenReload = engine::RoutineHandle();
    if (!reloading_ || !magazineReload_) return;
    reloading_ = false;
    magazineReload_ = false;
}

}  // namespace quelmark

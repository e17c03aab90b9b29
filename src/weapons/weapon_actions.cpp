// The item holder's item actions: release, reload, shell loading and chambering, aiming with
// the arm sway weight, the scope overlay, the melee swing with its hit requests, inspect, ping,
// the auxiliary action and the gun sounds of the hit presentation.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/frame_delay_manager.hpp"
#include "core/services/ballistics_services.hpp"
#include "core/audio/animation_event_audio_proxy.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/hit_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/services.hpp"
#include "net/protocol/hit_records.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/arm_movement_tweaning.hpp"
#include "player/camera_bridge.hpp"
#include "player/hitable.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "platform/audio.hpp"
#include "weapons/attachment_entity.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/projectile_simulation.hpp"
#include "weapons/reloadable.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::weapons {

using player::MovementController;
using player::PlayerEntity;

namespace {

constexpr int32_t kReloadSound = 2;
constexpr int32_t kMeleeSound = 6;
constexpr const char* kBreakableTag = "Breakable";
constexpr float kBotMeleeForwardOffset = 0.5f;
// Below this length the far-face direction is taken as zero.
constexpr float kMinWallDirection = 1e-5f;

const ItemObject* CatalogueEntry(const Useable& item) { return dynamic_cast<const ItemObject*>(item.identityType.get()); }

// Shares ownership of the entry, so a melee hit completed one frame later still has its item id
// even if the item is gone.
std::shared_ptr<ItemObject> CatalogueEntryPtr(const Useable& item) {
    return std::dynamic_pointer_cast<ItemObject>(item.identityType);
}

const std::string& ItemId(const Useable& item) {
    static const std::string kNone;
    const auto* entry = dynamic_cast<const ItemObjectBase*>(item.identityType.get());
    return entry ? entry->itemId() : kNone;
}

AttachmentEntity* ScopeAttachment(Useable& item) {
    auto it = item.weaponAttachments.find(AttachmentType::Scope);
    return it == item.weaponAttachments.end() ? nullptr : it->second.attachment.get();
}

void SendHits(NetworkView* view, const std::vector<std::shared_ptr<HitObjectRequest>>& requests) {
    if (requests.empty()) return;
    if (StormvaleNetwork* net = StormvaleNetwork::instance()) net->HitObjects(view, requests);
}

}  // namespace

// ---------------------------------------------------------------- release

void WeaponController::Release() {
    if (!InControl()) return;
    Useable* u = currentUseable.get();
    if (!u) return;
    u->OnRelease();
    // Raised after the item has handled the release, so listeners read the ammunition as it stands
    // afterwards.
    updateAmmo.Invoke(u);
}

void WeaponController::AbilityRelease() {
    if (!InControl()) return;
    if (Useable* u = currentUseable.get()) {
        u->OnAbilityRelease();
        updateAmmo.Invoke(u);
    }
    if (Useable* off = offHandUseable.get()) {
        off->OnAbilityRelease();
        updateAmmo.Invoke(off);
    }
}

// ---------------------------------------------------------------- reload

void WeaponController::Reload() {
    if (!InControl() || IsSwitching() || isFortifying || IsDefusing()) return;
    Useable* u = currentUseable.get();
    if (!u) return;
    PlayerEntity* e = playerEntity();
    if (OperatorInputsComponent* in = e ? e->input.get() : nullptr) {
        // Ends aiming before the reload starts: the aim input is reset first, then the movement
        // controller gives up aim control. An owner without an input component skips both steps.
        in->ads.ResetInput(true);
        if (MovementController* mc = e->movementController.get()) mc->SetAdsControl(false);
    }
    u->Reload();
    // An item with this component reloads over a set time and reports through the callback below.
    // The button's cooldown lasts reloadSpeed and is raised for the local player's item in use.
    if (Reloadable* timed = u->GetComponent<Reloadable>()) {
        if (isCurrentlyUsedAndMine())
            changeButtonComplexStateEvent.Invoke("Reload", ButtonGlobalState::Cooldown, timed->reloadSpeed);
        // The callback may run after the holder is gone, so it keeps a Ref and tests it. It reads
        // currentUseable when it runs, so after an item switch the event carries the item held
        // then.
        engine::Ref<WeaponController> self(this);
        timed->LocalListenToReload([self] {
            if (WeaponController* wc = self.get()) wc->updateAmmo.Invoke(wc->currentUseable.get());
        });
    }
    SendPlayerSound(kReloadSound);
}

void WeaponController::SingleRoundLoad() {
    // Counted before the checks, so refused calls are included; InitiateRoundChambering counts the
    // same way.
    ++singleRoundLoadCalls;
    if (!InControl() || IsSwitching()) return;
    if (Useable* u = currentUseable.get()) u->SingleRoundLoad();
}

void WeaponController::InitiateRoundChambering() {
    ++roundChamberingCalls;
    if (!InControl() || IsSwitching()) return;
    if (Useable* u = currentUseable.get()) u->InitiateChambering();
}

// ---------------------------------------------------------------- aiming and scope

void WeaponController::Prepare(bool overrideIsPreparedCheck) {
    if (!InControl()) return;
    Useable* u = currentUseable.get();
    if (!u) return;
    // The override skips the switching test as well as the prepared one. Weapon::Initialize uses
    // it to take up aiming again on an item whose isPrepared is still true.
    if (!overrideIsPreparedCheck && (u->isPrepared || IsSwitching())) return;
    const ItemObject* entry = CatalogueEntry(*u);
    float target = entry ? entry->armTweanAdsWeight : 0.0f;
    const float speed = entry ? entry->armTweanAdsLerpSpeed : 1.0f;
    // An override of 0 or more replaces the entry's weight, and a negative one means the scope has
    // none. With an entry weight of 0.3, an override of 0 gives 0 and an override of -1 leaves
    // 0.3.
    if (AttachmentEntity* scope = ScopeAttachment(*u); scope && scope->armTweanAdsOverride >= 0)
        target = scope->armTweanAdsOverride;
    if (player::ArmMovementTweaning* sway = armMovementTweaning.get()) sway->ChangeTweanWeight(target, speed);
    // Set before the item's hook here, and cleared after it in Unprepare, so an item sees
    // isPrepared as true inside both hooks.
    u->isPrepared = true;
    u->Prepare();
}

void WeaponController::Unprepare() {
    if (!InControl() || IsSwitching()) return;
    Useable* u = currentUseable.get();
    if (!u || !u->isPrepared) return;
    u->Unprepare();
    const ItemObject* entry = CatalogueEntry(*u);
    if (player::ArmMovementTweaning* sway = armMovementTweaning.get())
        sway->ChangeTweanWeight(1.0f, entry ? entry->armTweanAdsLerpSpeed : 1.0f);
    u->isPrepared = false;
}

void WeaponController::ToggleScopeEffect(bool toggle) {
    scopeEffect = toggle;
    Useable* u = currentUseable.get();
    if (!u) {
        engine::Debug::LogError("ToggleScopeEffect: no item is held");
        return;
    }
    // dynamic_cast of a null pointer gives null, so an item without a scope, or with another kind
    // of scope, is passed over here.
    if (auto* acog = dynamic_cast<AcogAttachmentEntity*>(ScopeAttachment(*u))) acog->SetScope(toggle);
}

// ---------------------------------------------------------------- melee

// The held item decides (its own cooldown); the swing itself checks control (MeleeAction).
void WeaponController::MeleeInput() {
    if (Useable* u = currentUseable.get()) u->Melee();
}

// Plays the swing for the owner, then casts from the camera bridge and turns what it meets into
// hit requests. Weapon::Melee calls this once its cooldown allows a swing. Without a bridge there
// is no cast, but the animation, the sound and a gun's button cooldown still happen.
void WeaponController::MeleeAction() {
    if (!InControl()) return;
    PlayerEntity* e = playerEntity();
    if (!e) return;
    e->SetTriggerAnimator("Melee", false, true, false, false);
    SendPlayerSound(kMeleeSound);
    meleeSwing.Invoke();
    if (!meleeReference.empty()) {
        const engine::Transform* at = e->threeDSoundOffsetTrans.get();
        platform::Audio().PlayOneShot(meleeReference, at ? at->position() : e->transform().position());
    }

    MovementController* mc = e->movementController.get();
    player::CameraBridge* bridge = mc ? mc->cameraBridge.get() : nullptr;
    Useable* item = currentUseable.get();
    bool swingEnded = false;
    if (bridge) {
        const engine::Transform& pivot = bridge->transform();
        const engine::Vector3 forward = pivot.forward();
        engine::Vector3 origin = pivot.position();
        float reach = meleeCastDistance;
        if (e->isAI) origin = origin + forward * kBotMeleeForwardOffset;
        // The doubling applies once even when both conditions hold. With a meleeCastDistance of 2,
        // a bot casts 4 from a start 0.5 ahead of the pivot, ending 4.5 away; a grappling player
        // casts 4 from the pivot itself.
        if (e->isAI || mc->stanceState() == StanceState::Grapple) reach *= 2;
        // Cleared so that a miss cannot leave the last swing's collider behind.
        _hit = engine::RaycastHit{};
        if (engine::Physics::Raycast(origin, forward, _hit, reach, static_cast<uint32_t>(meleeLayers),
                                     engine::QueryTriggerInteraction::Ignore) &&
            _hit.collider) {
            engine::Collider* collider = _hit.collider;
            const std::string& itemId = item ? ItemId(*item) : std::string();
            if (collider->gameObject().CompareTag(kBreakableTag)) {
                auto first = StormvaleNetwork::CreateHitObject(_hit.point, _hit.point, _hit.normal, itemId,
                                                               TypeOfHit::Melee, collider);
                auto* surface = collider->GetComponent<DestructibleHitable>();
                // A surface with disableExtraMelee gets its near-face hit at once and ends the
                // swing here: no impact effect and no button cooldown follow.
                if (surface && surface->disableExtraMelee) {
                    SendHits(view(), {first});
                    swingEnded = true;
                } else {
                    engine::Ref<WeaponController> self(this);
                    engine::Ref<engine::Collider> hitCollider(collider);
                    // Copied by value: _hit is a member, and another swing could overwrite it
                    // before the delayed call reads it.
                    const engine::RaycastHit hit = _hit;
                    std::shared_ptr<ItemObject> entry = item ? CatalogueEntryPtr(*item) : nullptr;
                    // The near-face hit is not sent yet. It travels with the delayed call, so
                    // ExtraWallDelay can send it together with the far face; the impact effect
                    // below does not wait.
                    FrameDelayManager::DelayMethod(
                        [self, hitCollider, hit, entry, first] {
                            // The holder or the surface may be gone a frame later.
                            if (WeaponController* wc = self.get(); wc && hitCollider)
                                wc->ExtraWallDelay(hit, entry, first, false);
                        },
                        1);
                }
            } else {
                SendHits(view(), {StormvaleNetwork::CreateHitObject(_hit.point, _hit.point, _hit.normal, itemId,
                                                                    TypeOfHit::Melee, collider)});
                MeleeBloodSplatter(_hit.point, forward);
            }
            // The effect needs a Hitable on the collider to name the impact material; without one
            // the hit still counts but no impact is spawned.
            if (!swingEnded)
                if (auto* hitable = collider->GetComponent<player::Hitable>())
                    SpawnMeleeImpact(_hit.point, _hit.normal, hitable->impactMaterial());
        }
    }
    if (swingEnded) return;
    // The cast also gives null when no item is held, so item->meleeCooldown is read from a real
    // gun. Other items reach this point without a button event.
    if (dynamic_cast<Weapon*>(item) && isCurrentlyUsedAndMine())
        changeButtonComplexStateEvent.Invoke("Melee", ButtonGlobalState::Cooldown, item->meleeCooldown);
}

// Looks for the far side of a breakable wall by casting backwards, from a point behind the hit to
// the hit itself. With meleeWallNormalizedMulti at 0.5 and a wall 0.2 thick hit straight on at
// distance 2, the line runs from 2.5 back to 2 and meets the rear face at 2.2.
void WeaponController::ExtraWallDelay(engine::RaycastHit hit, std::shared_ptr<ItemObject> item,
                                      std::shared_ptr<HitObjectRequest> firstHit, bool isKnife) {
    PlayerEntity* e = playerEntity();
    MovementController* mc = e ? e->movementController.get() : nullptr;
    player::CameraBridge* bridge = mc ? mc->cameraBridge.get() : nullptr;
    engine::Vector3 direction{};
    if (bridge) {
        const engine::Vector3 toHit = hit.point - bridge->transform().position();
        const float length = toHit.magnitude();
        // Avoids dividing by a length close to zero. The direction then stays zero, which shrinks
        // the line below to a single point, as it does without a camera bridge.
        if (length > kMinWallDirection) direction = toHit / length;
    }
    _secondHit = engine::RaycastHit{};
    const bool found = engine::Physics::Linecast(hit.point + direction * meleeWallNormalizedMulti, hit.point, _secondHit,
                                                 static_cast<uint32_t>(meleeLayers),
                                                 engine::QueryTriggerInteraction::Ignore) &&
                       _secondHit.collider;
    std::vector<std::shared_ptr<HitObjectRequest>> requests;
    // The near face goes in front of the far one, and both leave in one call.
    if (firstHit) requests.push_back(std::move(firstHit));
    // A far face that the second cast misses leaves the near-face hit to go alone.
    if (found) {
        static const std::string kNone;
        requests.push_back(StormvaleNetwork::CreateHitObject(_secondHit.point, _secondHit.point, _secondHit.normal,
                                                             item ? item->itemId() : kNone,
                                                             isKnife ? TypeOfHit::Knife : TypeOfHit::Melee,
                                                             _secondHit.collider));
    }
    SendHits(view(), requests);
}

// ---------------------------------------------------------------- inspect, ping, auxiliary

void WeaponController::Inspect() {
    if (!InControl()) return;
    if (const Useable* u = currentUseable.get()) {
        const auto* gun = dynamic_cast<const Weapon*>(u);
        // A gun keeps its own reload flag beside the item's isReloading, so both are tested.
        if (u->isReloading || (gun && gun->reloading())) return;
    }
    PlayerEntity* e = playerEntity();
    if (!e) return;
    if (const MovementController* mc = e->movementController.get(); mc && mc->adsControl()) return;
    e->SetTriggerAnimator("Inspect", false, true, false, false);
}

void WeaponController::Ping(InputEventData data) {
    GameplayUIManager* hud = CurrentHud();
    if (!hud) return;
    // The input's custom data carries the kind (the ping wheel writes it as an integer).
    hud->PingPosition(data ? &data->CustomData : nullptr);
}

void WeaponController::AuxillaryInput() {
    if (IsSwitching() || !isCurrentlyUsedAndMine() || isFortifying || IsDefusing()) return;
    PlayerEntity* e = playerEntity();
    if (MovementController* mc = e ? e->movementController.get() : nullptr; mc && mc->isKnockedOut()) return;
    // The action goes to every gadget and ability the holder lists, not just the one in hand;
    // empty slots are skipped.
    for (const engine::Ref<Gadget>& g : gadgets)
        if (Gadget* gadget = g.get()) gadget->OnAuxillaryAction();
    for (const engine::Ref<Useable>& a : abilities)
        if (Useable* ability = a.get()) ability->OnAuxillaryAction();
}

// ---------------------------------------------------------------- gun sounds

void WeaponController::PlayTPGunSound(const std::string& audio) {
    ++thirdPersonGunSounds;
    // The fire sound goes to the third-person gun's own sound player, while other names are handed
    // to the animation proxy.
    if (audio == kFireSoundName) {
        if (Weapon* twin = m_currentThirdPersonWeapon.get()) twin->DelayedFireEffects();
        return;
    }
    if (AnimationEventAudioProxy* proxy = thidPersonAudioProxy.get()) proxy->AnimEvent(audio);
}

void WeaponController::PlayFPGunSound(const std::string& audio) {
    ++firstPersonGunSounds;
    // Names other than the fire sound are counted above and then ignored in first person.
    if (audio != kFireSoundName) return;
    if (auto* gun = dynamic_cast<Weapon*>(currentUseable.get())) gun->DelayedFireEffects();
}

// ---------------------------------------------------------------- the match's effects

GameplayUIManager* WeaponController::CurrentHud() { return GameplayUIManager::Find(); }

void WeaponController::SpawnMeleeImpact(engine::Vector3 point, engine::Vector3 normal, ImpactMaterial material) {
    // Without a registered spawner the impact is skipped; the hit requests do not depend on it.
    if (IBulletImpactSpawner* spawner = engine::GetService<IBulletImpactSpawner>())
        spawner->SpawnBulletImpact(TypeOfHit::Melee, point, normal, material, true);
}

void WeaponController::MeleeBloodSplatter(engine::Vector3 point, engine::Vector3 direction) {
    if (SimulationHandler* sim = SimulationHandler::Current()) sim->BloodSplatterEffect(point, direction);
}

}  // namespace quelmark::weapons

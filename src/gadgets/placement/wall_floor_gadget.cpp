/*
 * Places a charge on a wall or floor by a timed, cancellable action, and holds the helpers that
 * other placement gadgets share. Fire starts PlaceGadget, which tests the surface, freezes the
 * operator, turns the view, shows a progress bar and finally puts the gadget away. The charge
 * itself is let go by Place, which runs when the held charge raises its hide event, not by the
 * routine. The flag allowCancellation decides between Place and Cancel: whichever comes first
 * closes it, and the other then does nothing. Bots can also place directly through AIPlace.
 */
#include "gadgets/placement/wall_floor_gadget.hpp"

#include "core/animation_events.hpp"
#include "core/audio/fmod_extensions.hpp"
#include "core/helpers.hpp"
#include "core/identity_type.hpp"
#include "gadgets/authored_identity.hpp"
#include "core/item_object.hpp"
#include "core/pooling.hpp"
#include "core/services/destruction_services.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/animator.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "gadgets/placement/placement_common.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/health_component.hpp"

namespace quelmark::gadgets {

using namespace placement;

namespace {
engine::Animator* FirstChildAnimator(engine::Component& c) { return c.GetComponentInChildren<engine::Animator>(true); }
}  // namespace

// ---------------------------------------------------------------- shared helpers

namespace placement {

void ShowCannotPlace() {
    if (GameplayUIManager* hud = GameplayUIManager::Find()) hud->OnShowCustomInfo(kCannotPlaceText, nullptr, 0, kCannotPlaceKey);
}

// Any allowance other than Invalid eases towards validOffset. A holder without an arm container is
// left alone.
void EaseArmContainer(const Useable& u, PreviewAllowance allowance, engine::Vector3 invalidOffset,
                      engine::Vector3 validOffset, float previewLerpSpeed, float dt) {
    player::PlayerEntity* e = u.playerEntity.get();
    engine::Transform* arms = e ? e->armSprayContainer.get() : nullptr;
    if (!arms) return;
    const engine::Vector3 o = allowance == PreviewAllowance::Invalid ? invalidOffset : validOffset;
    const float t = std::clamp(previewLerpSpeed * dt, 0.0f, 1.0f);
    arms->SetLocalPosition(o + (arms->localPosition() - o) * t);
}

// The object sits at the gadget's origin with no rotation of its own, and pooling is switched off
// for as long as it is held. Returns none when the pool gives nothing or the object carries no
// Placeable.
Placeable* TakeHeldObject(engine::Component& gadget, const IdentityPtr& spawn) {
    Entity* object = PoolingManager::GetFromPool(spawn, true, false, std::nullopt, true, nullptr);
    if (!object) return nullptr;
    object->transform().SetParent(&gadget.transform(), false);
    object->transform().SetLocalPosition({});
    object->transform().SetLocalRotation(engine::Quaternion::identity());
    object->SetAllowPooling(false);
    return object->GetComponent<Placeable>();
}

void ListRemoteCalls(Useable& item) {
    // A list that already has entries is kept, so calling this again adds no duplicates.
    if (!item.rpcs_.empty()) return;
    for (const char* name : {"AudioCue", "AudioCancel"})
        if (auto entry = DRPC::For(item, name)) item.rpcs_.push_back(entry);
}

// Goes out through the holder's network view with that holder's id hash; without a holder or a
// view nothing is sent.
void SendAudioCancel(const Useable& item) {
    if (player::PlayerEntity* e = HolderEntity(item))
        if (NetworkView* v = e->view.get()) v->RPC("AudioCancel", RPCTypes::ToAll, {}, v->currentPlayerIDHash());
}

void StartUseSound(const engine::Component& gadget, const GlobalFmodEvent& useReference, platform::EventInstance& use) {
    // A valid instance means the loop is already playing, so a repeated cue does not start a
    // second one that nobody could stop.
    if (useReference.eventPath.empty() || use.isValid()) return;
    // The sound sits half a unit above the gadget: for a gadget at (2, 0, 3) it plays at (2, 0.5,
    // 3). Occlusion is computed for that same point and handed over as the event's first
    // parameter.
    const engine::Vector3 at = gadget.transform().position() + engine::Vector3{0, 0.5f, 0};
    const float occlusion = AudioManager::ComputeOcclusion(at, false);
    const ParameterPair parameters[] = {{useReference.ParameterIdAt(0), occlusion}};
    use = FmodExtensions::PlayLoopingAudio(useReference, at, nullptr, parameters);
}

void StopUseSound(const GlobalFmodEvent& useReference, platform::EventInstance& use) {
    // The immediate mode cuts the loop off without its fade-out.
    if (!useReference.eventPath.empty() && use.isValid()) FmodExtensions::StopLoopingAudioSafe(use, platform::StopMode::Immediate);
}

// Clears a "Deploy" that is still pending before asking for "InSwitch", so that the arms do not go
// on to deploy after a cancel.
void ResetDeployTrigger(const Useable& item) {
    if (player::PlayerEntity* e = HolderEntity(item)) {
        e->ResetAnimatorTrigger("Deploy");
        e->SetTriggerAnimator("InSwitch", false, true, false, false);
    }
}

// The listener is taken off the remembered source first, whatever is asked, so switching on twice
// does not register it twice. Remembering the source also lets removal work after the gadget has
// taken another charge.
void ListenHide(Placeable* held, engine::Ref<GadgetEvents>& source, const engine::Delegate<>& listener, bool on) {
    if (GadgetEvents* old = source.get()) old->hide.RemoveListener(listener);
    source = {};
    if (!on || !held) return;
    GadgetEvents* events = held->GetComponentInChildren<GadgetEvents>(true);
    if (!events) return;
    events->hide.AddListener(listener);
    source = engine::Ref<GadgetEvents>(events);
}

}  // namespace placement

// ---------------------------------------------------------------- the surface test

int PlaceWallAndFloorGadget::isValid(const engine::RaycastHit& hit) {
    engine::Collider* collider = hit.collider;
    if (!collider) return kRefused;
    // A shardex surface settles the matter alone: if its use is neither wall nor floor it is
    // refused, without a look at zones or the layer.
    if (auto* mesh = collider->GetComponent<IShardexSurface>()) {
        switch (mesh->meshUseCase) {
            case MeshUseCaseEnum::Wall: return kWall;
            case MeshUseCaseEnum::Floor: return kFloor;
            default: return kRefused;
        }
    }
    // The zone may sit on the collider or on a parent. A hatch barricade counts as floor even when
    // its collider is on the wall charge layer, since the layer is read last.
    IFortificationZone* zone = collider->GetComponent<IFortificationZone>();
    if (!zone) zone = collider->GetComponentInParent<IFortificationZone>(true);
    if (zone) {
        switch (zone->fortificationKind()) {
            case Fortifications::WINDOWBARRICADE:
            case Fortifications::WALLBARRICADE:
            case Fortifications::DOORBARRICADE: return kWall;
            case Fortifications::HATCHBARRICADE: return kFloor;
            default: break;  // an unknown kind: the layer decides
        }
    }
    return collider->gameObject().layer() == kWallChargeLayer ? kWall : kRefused;
}

// ---------------------------------------------------------------- life cycle

void PlaceWallAndFloorGadget::Awake() {
    GadgetOf::Awake();
    if (!spawn && !spawnAsset.empty()) spawn = AuthoredIdentity(spawnAsset, typeName(), "spawn");
    ListRemoteCalls(*this);
}

void PlaceWallAndFloorGadget::OnEnable() {
    GadgetOf::OnEnable();
    isSwitching = false;
    allowCancellation = true;
    // A zero vector stands for "not recorded yet", so a rest position already noted is not
    // replaced here by one read at a later enabling.
    if (armsOriginalPosition == engine::Vector3{} && playerEntity)
        if (engine::Transform* arms = HolderArms(*this)) armsOriginalPosition = arms->localPosition();
    // A charge left from a cancelled attempt is used again. A new one is taken only when the slot
    // is empty, as it is after Place.
    if (!placeable)
        if (Placeable* charge = TakeHeldObject(*this, spawn)) {
            if (engine::Animator* a = FirstChildAnimator(*charge)) {
                wepAnimator = engine::Ref<engine::Animator>(a);
                // The switch named the previous charge's animator as the holder's item animator
                // before this enabling took the new one: the deploy triggers must reach this one.
                if (player::PlayerEntity* e = playerEntity.get()) {
                    auto& slot = e->playerAnimators[AnimatorType::WEAPON_ANIMATOR];
                    if (slot.get() != a) slot = engine::Ref<engine::Animator>(a);
                }
            }
            placeable = engine::Ref<Placeable>(charge);
        }
    if (Placeable* p = placeable.get()) {
        // Marked at every enabling: the pool enables a new gadget before it hands over its catalogue
        // entry, and the detonator finds the placed charge by this mark.
        p->SetWepGadgetId(std::dynamic_pointer_cast<ItemObject>(identityType));
        p->gameObject().SetActive(true);
    }
}

void PlaceWallAndFloorGadget::OnDisable() { GadgetOf::OnDisable(); }

void PlaceWallAndFloorGadget::Fire() {
    if (currentAmmo() <= 0) return;
    // One placement at a time: the handle stays set until the routine ends or Cancel or
    // Deinitialize clears it.
    if (!placedown) {
        engine::Ref<PlaceWallAndFloorGadget> self(this);
        player::PlayerEntity* e = HolderEntity(*this);
        // A bot's placement runs on its entity, so putting the gadget away does not stop it.
        if (e && e->isAI) placedown = e->StartRoutine(PlaceGadget(self));
        else placedown = StartRoutine(PlaceGadget(self));
    }
    Useable::Fire();
}

// Fire has to be held until the hide event lets the charge go: releasing earlier cancels the
// placement, while releasing later finds allowCancellation closed and changes nothing.
void PlaceWallAndFloorGadget::OnRelease() {
    Cancel();
    Useable::OnRelease();
}

void PlaceWallAndFloorGadget::EventCancelOnDamage(std::string /*stats*/, player::StatsPtr /*otherStats*/) { Cancel(); }

void PlaceWallAndFloorGadget::ListenDamage(bool on) {
    player::PlayerEntity* e = HolderEntity(*this);
    player::HealthComponent* health = e ? e->healthComponent.get() : nullptr;
    // With no health component there is nothing to unregister from, so only the flag is reset.
    if (!health) {
        damageListening_ = false;
        return;
    }
    const auto listener =
        engine::Delegate<std::string, player::StatsPtr>::Bind<&PlaceWallAndFloorGadget::EventCancelOnDamage>(this);
    // Removal happens only if the listener was added earlier, which lets Cancel and Deinitialize
    // both switch it off without checking.
    if (on) health->onLocalObjectReceivedDamage->AddListener(listener);
    else if (damageListening_) health->onLocalObjectReceivedDamage->RemoveListener(listener);
    damageListening_ = on;
}

void PlaceWallAndFloorGadget::ListenHide(bool on) {
    placement::ListenHide(placeable.get(), hideSource_, engine::Delegate<>::Bind<&PlaceWallAndFloorGadget::Place>(this), on);
}

void PlaceWallAndFloorGadget::Cancel() {
    // After Place the charge is gone, so a late release or hit must not undo the rest of the
    // action. The same test makes a second Cancel do nothing.
    if (!allowCancellation) return;
    if (player::MovementController* mc = HolderMovement(*this)) mc->CanceledAds({});
    ListenDamage(false);
    allowCancellation = false;
    ResetDeployTrigger(*this);
    if (player::MovementController* mc = HolderMovement(*this)) {
        mc->Set_frozen(false);
        mc->testCameraBool = false;
    }
    if (weapons::WeaponController* wc = HolderController(*this)) wc->isFortifying = false;
    // The arms are put back only if a placement was under way, so the test has to come before
    // placedown is cleared below.
    if (placedown)
        if (engine::Transform* arms = HolderArms(*this)) arms->SetLocalPosition(armsOriginalPosition);
    if (TimedActionHandler* bars = TimedActionHandler::instance()) bars->StopTimedEvent(kProgressBar);
    StopAllRoutines();
    // A stopped routine cannot clear its own handle. Left set, it would block the next Fire and
    // keep FixedUpdate from easing the arms.
    placedown = {};
}

// Unlike Cancel this does not ask allowCancellation. After a completed placement that flag is
// closed, but the operator is still frozen and the damage listener still registered, and this is
// where both are undone.
void PlaceWallAndFloorGadget::Deinitialize() {
    SendAudioCancel(*this);
    if (player::PlayerEntity* e = HolderEntity(*this))
        if (engine::Transform* arms = e->armSprayContainer.get()) arms->SetLocalPosition({});
    if (player::MovementController* mc = HolderMovement(*this)) mc->CanceledAds({});
    isPrepared = false;
    allowCancellation = false;
    ListenDamage(false);
    if (player::MovementController* mc = HolderMovement(*this)) {
        mc->testCameraBool = false;
        mc->Set_frozen(false);
    }
    if (weapons::WeaponController* wc = HolderController(*this)) wc->isFortifying = false;
    if (TimedActionHandler* bars = TimedActionHandler::instance()) bars->StopTimedEvent(kProgressBar);
    // Reads placedown before it is cleared, and replaces the zero position set above with the
    // recorded one when a placement was interrupted.
    if (placedown && armsAnimator)
        if (engine::Transform* arms = HolderArms(*this)) arms->SetLocalPosition(armsOriginalPosition);
    StopAllRoutines();
    placedown = {};
    GadgetOf::Deinitialize();
}

void PlaceWallAndFloorGadget::LateUpdate() {
    if (!LocalHolder(*this)) return;
    weapons::WeaponController* wc = HolderController(*this);
    // Asked once per enabling: isSwitching stays set until OnEnable clears it.
    if (!isSwitching && wc && !wc->PlayerStanceCheck(this)) {
        wc->SwitchUseable(nullptr, false, false);
        isSwitching = true;
    }
    // The allowance tells only whether the ray meets something of validAreas. The kind of surface
    // is judged later, in PlaceGadget, so a Valid preview can still be refused.
    if (AimRay(_hit, false)) {
        if (previewAllowance == PreviewAllowance::Invalid) previewAllowance = PreviewAllowance::Valid;
    } else if (previewAllowance == PreviewAllowance::Valid) {
        previewAllowance = PreviewAllowance::Invalid;
    }
}

void PlaceWallAndFloorGadget::FixedUpdate() {
    // While a placement runs, PlaceGadget positions the arms itself, and easing them here would
    // pull them away.
    if (!LocalHolder(*this) || placedown) return;
    EaseArmContainer(*this, previewAllowance, invalidOffset, validOffset, previewLerpSpeed, engine::Time::fixedDeltaTime());
}

bool PlaceWallAndFloorGadget::AimRay(engine::RaycastHit& hit, bool forBot) const {
    player::PlayerEntity* e = HolderEntity(*this);
    const engine::Transform* head = e ? e->headCamera.get() : nullptr;
    if (!head) return false;
    // A bot reaches three times as far: with raycastDistance 2 its ray is 6 long.
    const float reach = forBot ? raycastDistance * 3 : raycastDistance;
    return engine::Physics::Raycast(head->position(), head->forward(), hit, reach, validAreas);
}

// ---------------------------------------------------------------- placement

engine::Routine PlaceWallAndFloorGadget::PlaceGadget(engine::Ref<PlaceWallAndFloorGadget> self) {
    PlaceWallAndFloorGadget* g = self.get();
    if (!g) co_return;
    player::PlayerEntity* e = HolderEntity(*g);
    player::MovementController* mc = HolderMovement(*g);
    if (!e || !mc) {
        g->placedown = {};
        co_return;
    }
    const bool bot = e->isAI;
    mc->CancelLean(true);

    engine::RaycastHit hit;
    // A ray that misses and a surface that is unsuitable end the same way, as kRefused.
    const int code = g->AimRay(hit, bot) ? isValid(hit) : kRefused;
    if (code == kRefused) {
        // Nothing has been frozen or registered yet, so clearing the handle is enough to allow
        // another try.
        g->placedown = {};
        if (!bot) ShowCannotPlace();
        co_return;
    }
    g->_hit = hit;
    // Kept apart from _hit, which LateUpdate overwrites on the holder's client while the placement
    // goes on.
    g->hitposition = hit.point;
    g->shardexVersion = code;

    mc->Set_frozen(true);
    if (weapons::WeaponController* wc = e->weaponController.get()) wc->isFortifying = true;
    if (engine::Transform* arms = e->armSprayContainer.get()) arms->SetLocalPosition({});
    // Opened again because an earlier Cancel or Place left it closed, and while it is closed the
    // hide event would place nothing.
    g->allowCancellation = true;
    // Registered before the animation is triggered, so that a hide event raised during it reaches
    // Place.
    g->ListenHide(true);
    e->SetTriggerAnimator(code == kFloor ? "AltAction" : "Deploy", false, true, false, false);
    if (NetworkView* v = e->view.get()) v->RPC("AudioCue", RPCTypes::ToAll, {}, v->currentPlayerIDHash());
    g->ListenDamage(true);

    // Stands the operator off the surface at an unchanged height. For a wall at x = 5 with normal
    // (-1, 0, 0) and normalMultiplier 0.5 the body goes to x = 4.5. For a level floor the normal
    // has no sideways part, so the body moves right over the hit point.
    g->normalStuff = hit.point + hit.normal * g->normalMultiplier;
    {
        engine::Transform& body = e->transform();
        body.SetPosition({g->normalStuff.x, body.position().y, g->normalStuff.z});
    }

    // The turn target: the yaw that faces the hit point. The camera turns the short way round
    // (the angles compared modulo 360), so a target beyond a half turn never mirrors.
    float turnTarget = 0;
    {
        engine::Transform& body = e->transform();
        // Measured after the body was moved: from there the hit point lies straight against the
        // wall's normal, so the operator ends up facing the wall squarely. A floor placement does
        // not use the result.
        const float a = VectorExtensions::AngleOfAxis(hit.point - body.position(), body.forward(), engine::Vector3::up(), false);
        const engine::Vector3 euler = body.localRotation().eulerAngles() + engine::Vector3{0, a, 0};
        turnTarget = VectorExtensions::GetSignedEulerAngles(euler).y;
    }

    for (;;) {
        // The loop waits a frame between passes, in which the gadget or its holder may go away, so
        // everything is looked up again.
        g = self.get();
        if (!g) co_return;
        e = HolderEntity(*g);
        mc = HolderMovement(*g);
        if (!e || !mc) co_return;
        // With turnSpeed 180 and a frame of 0.02 seconds a step is 3.6 degrees. A y value of 10
        // goes to 6.4, 2.8 and then 0, so it is level in the third pass.
        const float step = g->turnSpeed * engine::Time::deltaTime();
        mc->SetYCachedRotation(MoveTowards(mc->yCachedRotation(), 0, step));
        // Only a wall needs the operator to face it; for a floor just the y value is levelled, and
        // facing counts as reached below.
        if (code == kWall) mc->xCachedRotation = TurnTowards(mc->xCachedRotation, turnTarget, step);
        mc->ForceCamXUpdate();
        mc->ForceCamYUpdate();
        const bool level = Approximately(mc->yCachedRotation(), 0);
        const bool facing = code != kWall || ApproximatelyAngle(mc->xCachedRotation, turnTarget);
        if (level && facing) break;
        co_await engine::WaitEndOfFrame{};
    }

    if (engine::Transform* arms = HolderArms(*g)) {
        // Recorded before the arms are lowered to the floor's height, since this is the position
        // that Cancel, Deinitialize and the end of this routine restore.
        g->armsOriginalPosition = arms->localPosition();
        if (code == kFloor) {
            const engine::Vector3 p = arms->position();
            arms->SetPosition({p.x, g->hitposition.y, p.z});
            engine::Debug::Log(std::to_string(g->hitposition.y) + " : " + std::to_string(g->_hit.point.y));
        }
    }
    mc->direction = e->transform().rotation().eulerAngles();
    // Stays on when the routine ends; Cancel and Deinitialize switch it off.
    mc->testCameraBool = true;
    if (engine::Transform* parent = e->camerasParent.get())
        if (engine::Transform* armsCamera = e->armsCamera.get()) {
            parent->SetRotation(armsCamera->rotation());
            parent->SetPosition(armsCamera->position());
        }

    // The bar gets the same length as the wait below. It runs apart from this routine, so Cancel
    // and Deinitialize have to stop it separately.
    if (TimedActionHandler* bars = TimedActionHandler::instance()) bars->StartTimedEvent(kProgressBar, g->placementLength, nullptr);
    co_await engine::WaitSeconds{g->placementLength};

    // The gadget may be gone after the wait. A cancelled placement that ran on the gadget does not
    // get here, because Cancel stops its routines.
    g = self.get();
    if (!g) co_return;
    if (engine::Transform* arms = HolderArms(*g)) arms->SetLocalPosition(g->armsOriginalPosition);
    if (weapons::WeaponController* wc = HolderController(*g)) wc->isFortifying = false;
    SwitchAway(*g);
    g->placedown = {};
}

// Publish adds the charge to whichever list this names, so a derived gadget can keep its charges
// elsewhere. Without a weapon controller there is none and the charge goes untracked.
std::vector<engine::Ref<quelmark::Placeable>>* PlaceWallAndFloorGadget::PlacedList() {
    weapons::WeaponController* wc = HolderController(*this);
    return wc ? &wc->placedUseableGadgets : nullptr;
}

void PlaceWallAndFloorGadget::Publish(Placeable& charge) {
    // A bot's charge is the bot's own (its owner's side decides whom it hurts and whose
    // detonator sets it off): it is published under the bot, not this client's player.
    player::PlayerEntity* holder = HolderEntity(*this);
    const NetworkView* holderView = holder && holder->isAI ? holder->view.get() : nullptr;
    // Without a network session, or with a spawn that is not an ItemObject, the charge is still
    // placed and tracked on this client.
    if (StormvaleNetwork::hasInstance())
        if (auto item = std::dynamic_pointer_cast<ItemObject>(spawn))
            StormvaleNetwork::instance()->InstantiateObject(&charge, item, nullptr,
                                                            holderView ? holderView->currentPlayerIDHash() : 0);
    charge.Place();
    if (trackPlaceable)
        if (auto* list = PlacedList()) list->emplace_back(static_cast<quelmark::Placeable*>(&charge));
}

void PlaceWallAndFloorGadget::Place() {
    if (!allowCancellation) return;
    // Closed before anything else, so that a release or damage from here on cannot cancel a charge
    // already let go.
    allowCancellation = false;
    Placeable* charge = placeable.get();
    ListenHide(false);
    if (!charge) return;
    // Detached with its world position kept, so the charge stays where the animation had brought
    // it. Its animator is then disabled and can no longer move it.
    charge->transform().SetParent(nullptr, true);
    if (engine::Animator* a = FirstChildAnimator(*charge)) a->SetEnabled(false);
    Publish(*charge);
    // The empty slot makes the next OnEnable take a new charge from the pool.
    placeable = {};
    // Ammo is spent only once the charge is let go, so a cancelled attempt costs nothing.
    SetCurrentAmmo(currentAmmo() - 1);
    SetCurrentAmmoInClip(currentAmmoInClip() - 1);
}

// The direct way for bots: a fresh charge from the pool goes to the given pose with no surface
// test, freeze or wait. The charge held in placeable is not the one used.
void PlaceWallAndFloorGadget::AIPlace(engine::Vector3 placePos, engine::Quaternion placeDirection) {
    player::PlayerEntity* e = HolderEntity(*this);
    if (!e || !e->isAI) return;
    Entity* entity = PoolingManager::GetFromPool(spawn, true, false, std::nullopt, true, nullptr);
    Placeable* charge = entity ? entity->GetComponent<Placeable>() : nullptr;
    if (!charge) return;
    charge->transform().SetPosition(placePos);
    charge->transform().SetRotation(placeDirection);
    // Keeps a hide event of a placement still running from letting go a second charge.
    allowCancellation = false;
    Publish(*charge);
    SetCurrentAmmo(currentAmmo() - 1);
    SetCurrentAmmoInClip(currentAmmoInClip() - 1);
}

void PlaceWallAndFloorGadget::AudioCue() { StartUseSound(*this, useReference, useInstance); }

void PlaceWallAndFloorGadget::AudioCancel() {
    // The trigger reset needs a holder, but the sound is stopped even without one.
    if (playerEntity) ResetDeployTrigger(*this);
    StopUseSound(useReference, useInstance);
}

// ---------------------------------------------------------------- the ability form

void BreacherGadget::Place() { PlaceWallAndFloorGadget::Place(); }

// Publish is shared with the base gadget; only the list differs, so ability charges are kept apart
// from ordinary ones.
std::vector<engine::Ref<quelmark::Placeable>>* BreacherGadget::PlacedList() {
    weapons::WeaponController* wc = placement::HolderController(*this);
    return wc ? &wc->placedUseableAbilityGadgets : nullptr;
}

}  // namespace quelmark::gadgets

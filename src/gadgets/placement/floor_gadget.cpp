/*
 * While the local player holds the gadget, LateUpdate refreshes raycastStart, hit, isSnapped and
 * the preview, and FixedUpdate eases the arms by the previewAllowance this leaves behind. Fire
 * starts the PlaceGadget routine, and its handle in placedown pauses both updates. The routine
 * tests the floor again, subscribes Place to the held object's hide event, aligns the operator and
 * waits out placementLength. Place, not the timer, detaches, publishes and counts the object.
 * allowCancellation is the shared gate: OnEnable and PlaceGadget open it, Cancel, Deinitialize and
 * Place close it, so a cancelled deploy is not placed and a placed one is not cancelled.
 */
#include "gadgets/placement/floor_gadget.hpp"

#include <array>

#include "core/audio/fmod_extensions.hpp"
#include "core/helpers.hpp"
#include "core/identity_type.hpp"
#include "gadgets/authored_identity.hpp"
#include "core/item_object.hpp"
#include "core/pooling.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/animator.hpp"
#include "engine/time.hpp"
#include "gadgets/placement/placement_common.hpp"
#include "net/session/stormvale_network.hpp"

namespace quelmark::gadgets {

using namespace placement;

namespace {
constexpr size_t kMaxOverlaps = 32;
// AreaBlocked and SnapTarget share this buffer, so its contents last only until the next query. It
// holds at most 32 colliders; SnapTarget cannot examine more than that, while AreaBlocked needs
// only one.
std::array<engine::Collider*, kMaxOverlaps>& OverlapScratch() {
    static std::array<engine::Collider*, kMaxOverlaps> scratch{};
    return scratch;
}
// Turns the query boxes with the holder's body; without a holder they stay aligned to the world
// axes.
engine::Quaternion HolderRotation(const Useable& u) {
    const player::PlayerEntity* e = u.playerEntity.get();
    return e ? e->transform().rotation() : engine::Quaternion::identity();
}
}  // namespace

void PlaceableFloorGadget::Awake() {
    GadgetOf::Awake();
    // A spawn that is already set wins over the asset. OnEnable passes the result to
    // TakeHeldObject, so it has to be resolved here first.
    if (!spawn && !spawnAsset.empty()) spawn = AuthoredIdentity(spawnAsset, typeName(), "spawn");
    ListRemoteCalls(*this);
}

void PlaceableFloorGadget::OnEnable() {
    GadgetOf::OnEnable();
    isSwitching = false;
    // Opens the gate again after an earlier cancel or placement closed it; otherwise Cancel and
    // Place would return at once.
    allowCancellation = true;
    // Recorded only while the stored value is still zero, so enabling again does not replace the
    // rest position with a pose the arms happen to be in.
    if (armsOriginalPosition == engine::Vector3{} && playerEntity)
        if (engine::Transform* arms = HolderArms(*this)) armsOriginalPosition = arms->localPosition();
    // Place clears this reference, so the enable after a placement draws a new object, while one
    // that was never placed is kept.
    if (!placeable)
        if (Placeable* object = TakeHeldObject(*this, spawn)) placeable = engine::Ref<Placeable>(object);
    if (Placeable* p = placeable.get()) {
        if (engine::Animator* a = p->GetComponentInChildren<engine::Animator>(true)) {
            wepAnimator = engine::Ref<engine::Animator>(a);
            if (player::PlayerEntity* e = HolderEntity(*this)) {
                // The index operator creates the slot if the holder has none, and the slot then
                // points at this object's animator.
                auto& slot = e->playerAnimators[AnimatorType::WEAPON_ANIMATOR];
                if (slot.get() != a) slot = engine::Ref<engine::Animator>(a);
            }
        }
        p->gameObject().SetActive(true);
    }
}

void PlaceableFloorGadget::OnDisable() {
    GadgetOf::OnDisable();
    AudioCancel();
    if (player::PlayerEntity* e = HolderEntity(*this))
        if (engine::Transform* arms = e->armSprayContainer.get()) arms->SetLocalPosition({});
}

void PlaceableFloorGadget::SwitchedIn() {
    Useable::SwitchingIn();
    if (engine::GameObject* preview = placeablePreview.get()) preview->SetActive(true);
}

void PlaceableFloorGadget::SwitchingOutMethod() {
    Useable::SwitchingOutMethod();
    if (engine::GameObject* preview = placeablePreview.get()) preview->SetActive(false);
}

// Fills as many slots as the renderer has now: three shared materials become three copies of the
// allowance's one. previewAllowance is written last and is what UpdatePreview compares to repaint
// on a change.
void PlaceableFloorGadget::SetPreviewMaterial(PreviewAllowance allowance) {
    ++paints_;
    std::shared_ptr<engine::Material> material;
    if (auto it = previewMaterials.find(allowance); it != previewMaterials.end()) material = it->second;
    for (const auto& ref : previewRenderers)
        if (engine::Renderer* r = ref.get()) {
            std::vector<std::shared_ptr<engine::Material>> list(r->sharedMaterials.size(), material);
            r->SetMaterials(std::move(list));
        }
    previewAllowance = allowance;
}

// With the centre of mass at (2, 1, 5), a holder facing +z and placementDistance 1, the point is
// (2, 1, 6). The body's own position stands in for a missing centre; with no holder the gadget's
// position is returned without any offset.
engine::Vector3 PlaceableFloorGadget::RaycastStartPoint() const {
    const player::PlayerEntity* e = HolderEntity(*this);
    if (!e) return transform().position();
    const engine::GameObject* centre = e->centerMass.get();
    const engine::Vector3 from = centre ? centre->transform().position() : e->transform().position();
    return from + e->transform().forward() * placementDistance;
}

// Reads raycastStart, so callers refresh that first. From a start height of 1 with raycastDistance
// 1, a floor at 0.2 is hit and one at -0.5 is not.
bool PlaceableFloorGadget::FloorRay(engine::RaycastHit& out) const {
    return engine::Physics::Raycast(raycastStart, engine::Vector3::down(), out, raycastDistance, validAreas);
}

// Only the count is used. The box sits at raycastStart, at the height of the holder's centre, not
// at the floor hit.
bool PlaceableFloorGadget::AreaBlocked() const {
    auto& scratch = OverlapScratch();
    return engine::Physics::OverlapBox(raycastStart, areaCheckSize, scratch, HolderRotation(*this), invalidAreas,
                                       engine::QueryTriggerInteraction::Ignore) > 0;
}

engine::Collider* PlaceableFloorGadget::SnapTarget() const {
    auto& scratch = OverlapScratch();
    const int n = engine::Physics::OverlapBox(raycastStart, snapToCheckSize, scratch, HolderRotation(*this), snapToLayers,
                                              engine::QueryTriggerInteraction::Collide);
    for (int i = 0; i < n; ++i) {
        engine::Collider* c = scratch[static_cast<size_t>(i)];
        // snapToLayers is a configurable mask that may cover other layers, so the layer is tested
        // again. The first match in query order is returned, which need not be the nearest.
        if (!c || c->gameObject().layer() != kDoorZoneLayer) continue;
        auto* zone = c->GetComponent<IFortificationZone>();
        if (zone && zone->fortificationKind() == Fortifications::DOORBARRICADE && !zone->isConstructed()) return c;
    }
    return nullptr;
}

void PlaceableFloorGadget::UpdatePreview() {
    weapons::WeaponController* wc = HolderController(*this);
    // isSwitching lets the switch be requested once; without it a failed stance would ask again
    // every frame until OnEnable clears the flag.
    if (!isSwitching && wc && !wc->PlayerStanceCheck(this)) {
        wc->SwitchUseable(nullptr, false, false);
        isSwitching = true;
    }
    player::PlayerEntity* e = HolderEntity(*this);
    if (!e) return;
    // Has to come before the floor ray, the snap box and the blocking box, which all start from
    // this point.
    raycastStart = RaycastStartPoint();
    const bool floor = FloorRay(hit);
    engine::GameObject* preview = placeablePreview.get();
    const engine::Quaternion rotation = e->transform().rotation();
    if (floor && allowFortificationSnapTo)
        if (engine::Collider* door = SnapTarget()) {
            SetPreviewMaterial(PreviewAllowance::Valid);
            const engine::Vector3 zoneAt = door->transform().position();
            const engine::Vector3 holderAt = e->transform().position();
            const engine::Vector3 toZone = zoneAt - holderAt;
            const float distance = toZone.magnitude();
            // A holder standing on the zone's centre gives a zero vector instead of a division by
            // zero.
            const engine::Vector3 unit = distance < 0.00001f ? engine::Vector3{} : toZone / distance;
            engine::Vector3 look = door->transform().forward();
            // Picks the side of the opening that leads away from the holder. With the door facing
            // +z, the zone at z 3 and the holder at z 5, unit is (0, 0, -1), the dot product is -1
            // and look becomes -z, the way the holder would walk through.
            if (engine::Vector3::Dot(look, unit) <= 0) look = look * -1.0f;
            if (preview) {
                // The height comes from the holder, since the zone's centre may lie well above the
                // floor.
                preview->transform().SetPosition({zoneAt.x, holderAt.y, zoneAt.z});
                preview->transform().SetRotation(engine::Quaternion::LookRotation(look));
                previewSnappedPosition = preview->transform().position();
            } else {
                previewSnappedPosition = {zoneAt.x, holderAt.y, zoneAt.z};
            }
            isSnapped = true;
            return;
        }
    // PlaceGadget skips the blocking test while this is set, so a snap that has ended must be
    // cleared before the ordinary checks.
    isSnapped = false;
    if (floor && !AreaBlocked()) {
        if (previewAllowance == PreviewAllowance::Invalid) SetPreviewMaterial(PreviewAllowance::Valid);
        if (preview) {
            preview->transform().SetPosition(hit.point);
            preview->transform().SetRotation(rotation);
        }
        return;
    }
    if (previewAllowance == PreviewAllowance::Valid) SetPreviewMaterial(PreviewAllowance::Invalid);
    // A missed ray leaves no floor point to use, so the refused preview floats ahead at the
    // holder's own height.
    const engine::Vector3 at{raycastStart.x, e->transform().position().y, raycastStart.z};
    if (preview) {
        preview->transform().SetPosition(at);
        preview->transform().SetRotation(rotation);
    }
}

void PlaceableFloorGadget::LateUpdate() {
    // During a deploy the snapped position and the floor hit must stay as PlaceGadget found them,
    // so the preview is not updated.
    if (!LocalHolder(*this) || placedown) return;
    UpdatePreview();
}

void PlaceableFloorGadget::FixedUpdate() {
    if (!LocalHolder(*this) || placedown) return;
    EaseArmContainer(*this, previewAllowance, invalidOffset, validOffset, previewLerpSpeed, engine::Time::fixedDeltaTime());
}

void PlaceableFloorGadget::Fire() {
    if (currentAmmo() <= 0) return;
    // Pressing again during a deploy starts no second routine, though the base Fire still runs.
    if (!placedown) placedown = StartRoutine(PlaceGadget(engine::Ref<PlaceableFloorGadget>(this)));
    Useable::Fire();
}

void PlaceableFloorGadget::OnRelease() {
    // Letting go before the hide event abandons the deploy; after it Place has closed the gate and
    // Cancel does nothing.
    Cancel();
    Useable::OnRelease();
}

void PlaceableFloorGadget::Cancel() {
    if (!allowCancellation) return;
    SendAudioCancel(*this);
    if (player::MovementController* mc = HolderMovement(*this)) mc->CanceledAds({});
    if (engine::GameObject* preview = placeablePreview.get()) preview->SetActive(true);
    allowCancellation = false;
    if (player::MovementController* mc = HolderMovement(*this)) {
        mc->Set_frozen(false);
        mc->testCameraBool = false;
    }
    if (weapons::WeaponController* wc = HolderController(*this)) wc->isFortifying = false;
    if (placedown)
        if (engine::Transform* arms = HolderArms(*this)) arms->SetLocalPosition(armsOriginalPosition);
    if (TimedActionHandler* bars = TimedActionHandler::instance()) bars->StopTimedEvent(kProgressBar);
    // Ends PlaceGadget wherever it is suspended. Its own closing steps then never run, which is
    // why the freeze, the camera flag, the arms and the bar are undone above.
    StopAllRoutines();
    placedown = {};
}

void PlaceableFloorGadget::Deinitialize() {
    SendAudioCancel(*this);
    // Unlike Cancel, this does not test the gate, so the freeze and camera flag set by PlaceGadget
    // are also lifted after a completed placement, whose routine does not clear them itself.
    allowCancellation = false;
    if (player::MovementController* mc = HolderMovement(*this)) {
        mc->CanceledAds({});
        mc->testCameraBool = false;
        mc->Set_frozen(false);
    }
    isPrepared = false;
    if (weapons::WeaponController* wc = HolderController(*this)) wc->isFortifying = false;
    if (engine::GameObject* preview = placeablePreview.get()) preview->SetActive(false);
    if (placedown && armsAnimator)
        if (engine::Transform* arms = HolderArms(*this)) arms->SetLocalPosition(armsOriginalPosition);
    if (TimedActionHandler* bars = TimedActionHandler::instance()) bars->StopTimedEvent(kProgressBar);
    StopAllRoutines();
    placedown = {};
    Useable::Deinitialize();
}

// Joining and leaving bind the same method and object, so the two delegates match; hideSource_
// remembers which events were joined.
void PlaceableFloorGadget::ListenHide(bool on) {
    placement::ListenHide(placeable.get(), hideSource_, engine::Delegate<>::Bind<&PlaceableFloorGadget::Place>(this), on);
}

// Static and given a Ref because the gadget may be destroyed while the routine is suspended; the
// pointers are fetched again after each wait.
engine::Routine PlaceableFloorGadget::PlaceGadget(engine::Ref<PlaceableFloorGadget> self) {
    PlaceableFloorGadget* g = self.get();
    player::PlayerEntity* e = g ? HolderEntity(*g) : nullptr;
    player::MovementController* mc = g ? HolderMovement(*g) : nullptr;
    if (!e || !mc) {
        if (g) g->placedown = {};
        co_return;
    }
    g->raycastStart = g->RaycastStartPoint();
    mc->CancelLean(true);
    // A snapped opening excuses a blocked box but not a missing floor.
    if (!g->FloorRay(g->hit) || (g->AreaBlocked() && !g->isSnapped)) {
        ShowCannotPlace();
        g->placedown = {};
        co_return;
    }
    engine::GameObject* preview = g->placeablePreview.get();
    if (preview) preview->SetActive(false);
    g->hitposition = g->hit.point;
    mc->Set_frozen(true);
    if (weapons::WeaponController* wc = e->weaponController.get()) wc->isFortifying = true;
    g->allowCancellation = true;
    if (engine::Transform* arms = HolderArms(*g)) g->armsOriginalPosition = arms->localPosition();
    // Subscribed before the "Deploy" trigger, so the hide event raised by that animation finds its
    // listener.
    g->ListenHide(true);
    if (NetworkView* v = e->view.get()) v->RPC("AudioCue", RPCTypes::ToAll, {}, v->currentPlayerIDHash());
    e->SetTriggerAnimator("Deploy", false, true, false, false);

    // The stand point before a snapped opening and the yaw that looks through it.
    const bool snapped = g->isSnapped;
    engine::Vector3 forward = engine::Vector3::forward();
    if (preview) {
        preview->transform().SetPosition(g->previewSnappedPosition);
        forward = preview->transform().forward();
    }
    // For a snapped position of (4, 0, 10), forward +z and placementDistance 1, the operator
    // stands at (4, 0, 9) and looks towards (4, 0, 11), a yaw of 0.
    const engine::Vector3 standPoint = g->previewSnappedPosition - forward * g->placementDistance;
    float turnTarget = 0;
    if (snapped) {
        const engine::Vector3 ahead = g->previewSnappedPosition + forward * g->placementDistance;
        const engine::Quaternion look = engine::Quaternion::LookRotation(ahead - standPoint);
        turnTarget = VectorExtensions::GetSignedEulerAngles(look.eulerAngles()).y;
    }

    for (;;) {
        g = self.get();
        e = g ? HolderEntity(*g) : nullptr;
        mc = g ? HolderMovement(*g) : nullptr;
        if (!e || !mc) co_return;
        const float dt = engine::Time::deltaTime();
        const float turn = g->turnSpeed * dt;
        // Both start true, so without a snap only the camera's pitch has to settle.
        bool arrived = true, facing = true;
        if (snapped) {
            engine::Transform& body = e->transform();
            const engine::Vector3 to = standPoint - body.position();
            const float distance = to.magnitude();
            const float step = g->snapToMoveToSpeed * dt;
            // At speed 10 and a frame of 0.02 s the step is 0.2, so 0.5 shrinks to 0.3, 0.1 and
            // then 0. The last step lands exactly on the point, which the tight arrival test below
            // relies on.
            body.SetPosition(distance <= step || distance <= 0 ? standPoint : body.position() + to / distance * step);
            // Takes the short way round: from 170 to -170 it turns +20 through 180, not -340.
            mc->xCachedRotation = TurnTowards(mc->xCachedRotation, turnTarget, turn);
            mc->ForceCamXUpdate();
            arrived = (standPoint - body.position()).sqrMagnitude() < 1e-10f;
            facing = ApproximatelyAngle(mc->xCachedRotation, turnTarget);
        }
        mc->SetYCachedRotation(MoveTowards(mc->yCachedRotation(), 0, turn));
        mc->ForceCamYUpdate();
        if (Approximately(mc->yCachedRotation(), 0) && arrived && facing) break;
        co_await engine::WaitEndOfFrame{};
    }

    // The bar and the wait below use the same length, so they end together.
    if (TimedActionHandler* bars = TimedActionHandler::instance()) bars->StartTimedEvent(kProgressBar, g->placementLength, nullptr);
    if (engine::Transform* arms = HolderArms(*g)) {
        const engine::Vector3 p = arms->position();
        arms->SetPosition({p.x, g->hit.point.y, p.z});
    }
    mc->testCameraBool = true;
    if (engine::Transform* parent = e->camerasParent.get())
        if (engine::Transform* armsCamera = e->armsCamera.get()) {
            parent->SetRotation(armsCamera->rotation());
            parent->SetPosition(armsCamera->position());
        }
    co_await engine::WaitSeconds{g->placementLength};

    // The gadget may have gone during the wait. What follows only tidies up; the object itself
    // leaves through Place.
    g = self.get();
    if (!g) co_return;
    if (engine::Transform* arms = HolderArms(*g)) arms->SetLocalPosition(g->armsOriginalPosition);
    if (weapons::WeaponController* wc = HolderController(*g)) wc->isFortifying = false;
    SwitchAway(*g);
    g->placedown = {};
}

void PlaceableFloorGadget::Place() {
    if (!allowCancellation) return;
    if (player::PlayerEntity* e = HolderEntity(*this))
        if (engine::Transform* arms = e->armSprayContainer.get()) arms->SetLocalPosition({});
    Placeable* object = placeable.get();
    // Done while placeable is still set, because ListenHide looks the events up through it, and
    // early enough that a repeated event does not place twice.
    ListenHide(false);
    if (!object) return;
    // Keeps the world position, so the object stays where the hand left it and only its height is
    // corrected below: (3, 1.1, 7) over a floor at 0.2 ends at (3, 0.2, 7).
    object->transform().SetParent(nullptr, true);
    if (engine::Animator* a = object->GetComponentInChildren<engine::Animator>(true)) a->SetEnabled(false);
    allowCancellation = false;
    object->Place();
    const engine::Vector3 p = object->transform().position();
    object->transform().SetPosition({p.x, hitposition.y, p.z});
    SetCurrentAmmo(currentAmmo() - 1);
    SetCurrentAmmoInClip(currentAmmoInClip() - 1);
    // Published only when a network instance exists and spawn is an ItemObject; otherwise the
    // object stays local.
    if (StormvaleNetwork::hasInstance())
        if (auto item = std::dynamic_pointer_cast<ItemObject>(spawn))
            StormvaleNetwork::instance()->InstantiateObject(object, item, nullptr);
    placeable = {};
}

void PlaceableFloorGadget::AudioCue() { StartUseSound(*this, useReference, useInstance); }

void PlaceableFloorGadget::AudioCancel() {
    // Only the trigger reset needs a holder; the sound is stopped either way, which matters when
    // OnDisable runs after the holder is gone.
    if (playerEntity) ResetDeployTrigger(*this);
    StopUseSound(useReference, useInstance);
}

}  // namespace quelmark::gadgets

/*
 * Places a carried shield on the ground in front of the holder and mirrors the steps on the
 * third-person model. Fire starts the Placing routine, which checks the ground, freezes the
 * holder, levels the view and waits; the shield itself leaves the hand in Place, called by the
 * animation's hide event. Cancel and Deinitialize undo an unfinished placement. allowCancellation
 * decides between them: whichever of Place and Cancel comes first closes the other. The
 * third-person class has methods named after the three calls sent here, and uses them to swap
 * animator overrides and hide its model.
 */
#include "gadgets/shields/sentinel_shield.hpp"

#include <algorithm>
#include <cmath>

#include "core/animation_events.hpp"
#include "core/pooling.hpp"
#include "core/services/hud_services.hpp"
#include "engine/animator.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "gadgets/held_item_parts.hpp"
#include "net/replication/transform_sync.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::gadgets {

namespace {
constexpr const char* kProgressBar = "HorizontalProgressBar";
constexpr int kCannotPlaceKey = 111;

void StopBar() {
    if (TimedActionHandler::hasInstance()) TimedActionHandler::instance()->StopTimedEvent(kProgressBar);
}
void AddCalls(Useable& item, std::vector<DRPCPtr>& rpcs) {
    // Both the first-person and the third-person item register the same three names, so these
    // strings, the names given to Send and the third-person methods must stay in step.
    for (const char* name : {"PlaceSentinelShield", "CancelPlacingSentinelShield", "FinishedPlacingSentinelShield"})
        if (auto entry = DRPC::For(item, name)) rpcs.push_back(std::move(entry));
}
}  // namespace

// ---------------------------------------------------------------- first person

void SentinelShieldGadget::Awake() {
    Gadget::Awake();
    if (!spawn) spawn = LoadAuthoredIdentity(spawnAsset, "SentinelShieldGadget", "spawn");
    AddCalls(*this, rpcs_);
}

void SentinelShieldGadget::SetPlaceable(Placeable* value) {
    if (_placeable.get() == value) return;
    _placeable = engine::Ref<Placeable>(value);
    // The bounce has to follow the new shield's model, and SetTarget takes that model's rest
    // position afresh. Clearing the placeable leaves the bounce target as it was.
    if (value && hitResponse) hitResponse->SetTarget(value->fbx.get());
}

void SentinelShieldGadget::OnEnable() {
    isSwitching = false;
    allowCancellation = true;
    const engine::Vector3 o = armsOriginalPosition;
    // An all-zero position means the arms' rest has not been recorded yet; a recorded one is not
    // overwritten here.
    if (o.x == 0 && o.y == 0 && o.z == 0 && playerEntity)
        if (engine::Animator* arms = ArmsOf(*this)) armsOriginalPosition = arms->transform().localPosition();
    // A shield kept after a cancelled placement is shown again. Only when none is held, as after
    // Place, is another taken from the pool.
    if (Placeable* held = placeable()) {
        held->gameObject().SetActive(true);
        return;
    }
    if (!spawn) return;
    auto* shield = dynamic_cast<Placeable*>(PoolingManager::GetFromPool(spawn, true, false, std::nullopt, true, nullptr));
    if (!shield) return;
    shield->transform().SetParent(&transform(), false);
    shield->transform().SetLocalPosition({});
    shield->transform().SetLocalRotation(engine::Quaternion::identity());
    wepAnimator = engine::Ref<engine::Animator>(shield->GetComponentInChildren<engine::Animator>(true));
    SetPlaceable(shield);
    shield->SetAllowPooling(false);
    shield->gameObject().SetActive(true);
}

void SentinelShieldGadget::ToLeftHand() {
    weapons::WeaponController* holder = HolderOf(*this);
    engine::Transform* hand = holder ? holder->leftHandAttach.get() : nullptr;
    if (!hand) return;
    transform().SetParent(hand, false);
    transform().SetLocalPosition(positionOffset);
    transform().SetLocalEulerAngles(rotationOffset);
}

void SentinelShieldGadget::Initialize() {
    Gadget::Initialize();
    ToLeftHand();
}

void SentinelShieldGadget::Send(const char* call) {
    player::PlayerEntity* e = playerEntity.get();
    if (NetworkView* v = e ? e->view.get() : nullptr) v->RPC(call, RPCTypes::ToAll);
}

void SentinelShieldGadget::Fire() {
    if (currentAmmo() <= 0) return;
    // A running placement is not started twice; firing again then reaches only the base call
    // below.
    if (!placedown) {
        weapons::WeaponController* holder = HolderOf(*this);
        if (engine::Transform* root = holder ? holder->rootPosition.get() : nullptr) {
            // For the placement the item hangs from the holder's root instead of the left hand.
            // Cancel reverses this through ToLeftHand.
            transform().SetParent(root, false);
            transform().SetLocalPosition({});
            transform().SetLocalEulerAngles({180, 0, 0});
        }
        if (player::PlayerEntity* e = playerEntity.get(); e && armOverrideController)
            e->SwitchAnimatorOverride(AnimatorType::ARMS_ANIMATOR, armOverrideController);
        placedown = StartRoutine(Placing());
        // The routine may have ended at once (no ground): the call still tells the others.
        Send("PlaceSentinelShield");
    }
    Useable::Fire();
}

void SentinelShieldGadget::ArmsBack() {
    if (engine::Transform* arms = armsObject_.get()) arms->SetLocalPosition(armsOriginalPosition);
}

// Every check that can refuse comes before the holder is frozen, so a refusal has no freeze to
// undo. After each wait the component is looked up again through self, because it may have been
// destroyed meanwhile.
engine::Routine SentinelShieldGadget::Placing() {
    engine::Ref<SentinelShieldGadget> self(this);
    player::PlayerEntity* e = playerEntity.get();
    if (!e) {
        placedown = {};
        co_return;
    }
    engine::GameObject* centre = e->centerMass.get();
    const engine::Transform& body = e->transform();
    raycastStart = (centre ? centre->transform().position() : body.position()) + body.forward() * placementDistance;
    // Two conditions must hold: a ray straight down from a point placementDistance ahead of the
    // body finds ground in validAreas within raycastDistance, and a box around that same point,
    // turned with the body, touches nothing in invalidAreas.
    const bool ground = engine::Physics::Raycast(raycastStart, engine::Vector3::down(), hit, raycastDistance, validAreas);
    const bool blocked = engine::Physics::CheckBox(raycastStart, areaCheckSize, body.rotation(), invalidAreas);
    if (!ground || blocked) {
        if (GameplayUIManager* hud = GameplayUIManager::Find())
            hud->OnShowCustomInfo("Cannot place here", nullptr, 0, kCannotPlaceKey);
        placedown = {};
        co_return;
    }
    weapons::WeaponController* holder = e->weaponController.get();
    player::MovementController* mover = e->movementController.get();
    if (mover) mover->Set_frozen(true);
    if (holder) holder->isFortifying = true;
    allowCancellation = true;
    engine::Animator* arms = ArmsOf(*this);
    armsObject_ = engine::Ref<engine::Transform>(arms ? &arms->transform() : nullptr);
    // Read before the arms are lowered to the ground further down, since ArmsBack returns them to
    // this value.
    if (arms) armsOriginalPosition = arms->transform().localPosition();
    // Listening starts before the trigger is set, so the hide event of this deploy cannot come
    // before its listener.
    if (Placeable* held = placeable())
        if (auto* events = held->GetComponentInChildren<GadgetEvents>(true))
            events->hide.AddListener(engine::Delegate<>::Bind<&SentinelShieldGadget::Place>(this));
    e->SetTriggerAnimator("Deploy", false, true, false, false);

    // The view is brought level before the deploy.
    for (;;) {
        SentinelShieldGadget* g = self.get();
        player::PlayerEntity* owner = g ? g->playerEntity.get() : nullptr;
        player::MovementController* m = owner ? owner->movementController.get() : nullptr;
        if (!m || engine::Mathf::Approximately(m->yCachedRotation(), 0)) break;
        const float pitch = m->yCachedRotation();
        const float step = g->turnSpeed * engine::Time::deltaTime();
        // Steps toward zero from either side and lands on it exactly, which ends the loop without
        // overshooting. With turnSpeed 200 and frames of 0.02 seconds the step is 4: a pitch of 10
        // goes to 6, 2, then 0.
        m->SetYCachedRotation(std::fabs(pitch) <= step ? 0.0f : pitch - std::copysign(step, pitch));
        m->ForceCamYUpdate();
        co_await engine::NextFrame{};
    }
    // The lines below use members directly, so the component must still exist.
    if (!self) co_return;
    if (TimedActionHandler* bar = TimedActionHandler::instance()) bar->StartTimedEvent(kProgressBar, placementLength, nullptr);
    if (engine::Transform* a = armsObject_.get()) {
        // Only the height changes: the arms drop to the ground point found by the ray, keeping
        // their x and z.
        engine::Vector3 p = a->position();
        p.y = hit.point.y;
        a->SetPosition(p);
    }
    if (player::MovementController* m = MoverOf(*this)) m->testCameraBool = true;
    // The same length as the progress bar. Cancel and Deinitialize stop the routine during this
    // wait, and then the finished call is not sent.
    co_await engine::WaitSeconds{placementLength};

    SentinelShieldGadget* g = self.get();
    if (!g) co_return;
    g->ArmsBack();
    weapons::WeaponController* h = HolderOf(*g);
    if (h) {
        // The freeze and testCameraBool are not cleared in this routine; Deinitialize clears both.
        h->isFortifying = false;
        h->SwitchUseable(h->secondaryUseable.get(), false, false);
    }
    g->Send("FinishedPlacingSentinelShield");
    g->armsObject_.reset();
    g->placedown = {};
}

void SentinelShieldGadget::Place() {
    // A hide event that arrives after Cancel or Deinitialize does nothing. Closing the flag here
    // also makes a later release harmless to the shield already put down.
    if (!allowCancellation) return;
    allowCancellation = false;
    Placeable* shield = placeable();
    if (!shield) return;
    shield->transform().SetParent(nullptr, true);
    // A running animator could go on moving the shield after it has left the hand.
    if (auto* animator = shield->GetComponentInChildren<engine::Animator>(true)) animator->SetEnabled(false);
    if (auto* events = shield->GetComponentInChildren<GadgetEvents>(true))
        events->hide.RemoveListener(engine::Delegate<>::Bind<&SentinelShieldGadget::Place>(this));
    shield->Place();
    // Total and clip both drop by one. From a total of 1 this leaves 0, and Fire then returns at
    // its first check.
    SetCurrentAmmo(currentAmmo() - 1);
    SetCurrentAmmoInClip(currentAmmoInClip() - 1);
    if (StormvaleNetwork* net = StormvaleNetwork::instance())
        net->InstantiateObject(shield, std::dynamic_pointer_cast<ItemObject>(spawn), nullptr);
    // Gives up the held reference, so the next OnEnable fetches another shield instead of showing
    // the placed one.
    _placeable.reset();
}

void SentinelShieldGadget::Cancel() {
    // OnEnable sets the flag too, so a release with no placement running also passes through here;
    // the check on placedown below then leaves the arms alone.
    if (!allowCancellation) return;
    allowCancellation = false;
    player::PlayerEntity* e = playerEntity.get();
    if (e) {
        e->ResetAnimatorTrigger("Deploy");
        e->SetTriggerAnimator("InSwitch", false, true, false, false);
    }
    if (player::MovementController* m = MoverOf(*this)) {
        m->Set_frozen(false);
        m->testCameraBool = false;
    }
    weapons::WeaponController* holder = HolderOf(*this);
    if (holder) holder->isFortifying = false;
    // Must come before placedown and armsObject_ are cleared, as it depends on both.
    if (placedown) ArmsBack();
    StopBar();
    // The shield stays in hand after a cancel, so its listener is taken off; the next placement
    // adds it again.
    if (Placeable* held = placeable())
        if (auto* events = held->GetComponentInChildren<GadgetEvents>(true))
            events->hide.RemoveListener(engine::Delegate<>::Bind<&SentinelShieldGadget::Place>(this));
    StopAllRoutines();
    placedown = {};
    armsObject_.reset();
    if (e && holder)
        if (Useable* current = holder->currentUseable.get())
            e->SwitchAnimatorOverride(AnimatorType::ARMS_ANIMATOR, current->armOverrideController);
    ToLeftHand();
    Send("CancelPlacingSentinelShield");
}

void SentinelShieldGadget::OnAbilityRelease() {
    Cancel();
    Useable::OnAbilityRelease();
}

void SentinelShieldGadget::Update() {
    weapons::WeaponController* holder = HolderOf(*this);
    if (!holder || isSwitching || holder->PlayerStanceCheck(this)) return;
    holder->SwitchUseable(nullptr, false, false);
    isSwitching = true;
}

void SentinelShieldGadget::Deinitialize() {
    // Unlike Cancel there is no early return: the freeze, the fortifying flag and the bar are
    // cleared even when Place has already closed the flag. No animator trigger or network call is
    // made.
    allowCancellation = false;
    if (player::MovementController* m = MoverOf(*this)) {
        m->testCameraBool = false;
        m->Set_frozen(false);
    }
    if (weapons::WeaponController* holder = HolderOf(*this)) holder->isFortifying = false;
    if (placedown && armsObject_) ArmsBack();
    StopBar();
    StopAllRoutines();
    placedown = {};
    armsObject_.reset();
    Gadget::Deinitialize();
}

void SentinelShieldGadget::OnShieldHit() {
    if (PhysicalHitResponse* h = hitResponse.get()) h->OnHit();
}

// ---------------------------------------------------------------- third person

void TPSentinelShieldGadget::Awake() {
    Weapon::Awake();
    AddCalls(*this, rpcs_);
    if (auto entry = SyncValueAttribute::For(nullptr, *this, "isSentinelShieldPlaced")) syncValues_.push_back(std::move(entry));
}

void TPSentinelShieldGadget::PoseOnAimTarget() {
    player::PlayerEntity* e = playerEntity.get();
    engine::Transform* aim = e ? e->aimTargetParent.get() : nullptr;
    if (!aim) return;
    transform().SetParent(aim, false);
    transform().SetPosition(aim->position() + aim->forward() * forwardOffset);
    // Read back after the world position is set, so both hold the offset in the aim target's local
    // space. Update eases from these values.
    startPosition = dropPosition = transform().localPosition();
    transform().SetLocalEulerAngles({});
}

void TPSentinelShieldGadget::OnEnable() {
    Weapon::OnEnable();
    // Enabling can come before the owner is known; Initialize then does the posing.
    if (playerEntity) PoseOnAimTarget();
}

void TPSentinelShieldGadget::Initialize() {
    Weapon::Initialize();
    SetEnabled(true);
    if (player::PlayerEntity* e = playerEntity.get()) e->SwitchAnimatorOverride(AnimatorType::LEFTHAND_ANIMATOR, wepAnimator.get());
    PoseOnAimTarget();
}

void TPSentinelShieldGadget::Attached(NetworkHashtable* instData) {
    Weapon::Attached(instData);
    // A model attached while its shield already stands placed is not shown by this call.
    if (!isSentinelShieldPlaced) gameObject().SetActive(true);
}

void TPSentinelShieldGadget::OnSentinelPlaceStateChanged(bool /*oldValue*/, bool newValue) {
    gameObject().SetActive(!newValue);
}

void TPSentinelShieldGadget::Update() {
    player::PlayerEntity* e = playerEntity.get();
    if (!e) return;
    player::MovementController* m = e->movementController.get();
    if (m && m->stanceState() == StanceState::Crouch) {
        const ICharacterControllerNetwork* network = e->movementReplication();
        const float speed = network ? network->velocity() : 0.0f;
        // With startPosition.y at 1 and yOffsetWhenStill at -0.25, a still croucher heads for 0.75
        // and a moving one for 1.25. Without a movement source the speed counts as 0, hence still.
        const float target = speed < 0.1f ? startPosition.y + yOffsetWhenStill : startPosition.y - yOffsetWhenStill;
        // The share of the remaining gap covered this frame: dropLerpSpeed 2 at 0.02 seconds gives
        // 0.04. The upper clamp keeps a long frame from overshooting the target.
        const float t = std::clamp(dropLerpSpeed * engine::Time::deltaTime(), 0.0f, 1.0f);
        dropPosition.y += (target - dropPosition.y) * t;
    } else {
        dropPosition.y = yOffsetWhenStill;
    }
    transform().SetLocalPosition(dropPosition);
}

void TPSentinelShieldGadget::ReceiveImpactHit() {
    player::PlayerEntity* e = playerEntity.get();
    weapons::WeaponController* holder = e ? e->weaponController.get() : nullptr;
    if (auto* shield = holder ? dynamic_cast<SentinelShieldGadget*>(holder->currentUseable.get()) : nullptr)
        shield->OnShieldHit();
}

void TPSentinelShieldGadget::PlaceSentinelShield() {
    if (player::PlayerEntity* e = playerEntity.get())
        e->SwitchAnimatorOverride(AnimatorType::TPWEAPON_ANIMATOR, armOverrideController);
}

// Returns the slot changed by PlaceSentinelShield to the override of the holder's current
// third-person weapon. Without such a weapon the slot stays as it is.
void TPSentinelShieldGadget::OverrideBack() {
    player::PlayerEntity* e = playerEntity.get();
    weapons::WeaponController* holder = e ? e->weaponController.get() : nullptr;
    Weapon* current = holder ? holder->m_currentThirdPersonWeapon.get() : nullptr;
    if (e && current) e->SwitchAnimatorOverride(AnimatorType::TPWEAPON_ANIMATOR, current->armOverrideController);
}

void TPSentinelShieldGadget::CancelPlacingSentinelShield() { OverrideBack(); }

void TPSentinelShieldGadget::FinishedPlacingSentinelShield() {
    OverrideBack();
    gameObject().SetActive(false);
}

}  // namespace quelmark::gadgets

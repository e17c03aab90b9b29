/*
 * Sends an operator's look, lean, stance and root rotation as a fixed-order stream, applies them
 * on the receiving side, and switches bodies, arms and weapons as the operator is selected,
 * deselected or spectated. Awake fills the component refs and creates the stance event that the
 * stream methods invoke. Both stream directions compare the incoming stance with stanceState and
 * store it only after the change handlers have run. Weapon changes take another path:
 * SetCurrentUseable writes item ids into StateData_, and OnStateDataChanged acts on them for
 * spectators and copies that are not the owner's.
 */
#include "player/operator_controller.hpp"

#include <cmath>

#include <fmt/format.h>

#include "backend/item_model.hpp"
#include "core/services/audio_services.hpp"
#include "core/services/fortify_services.hpp"
#include "hud/input/input_controls.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/weapon.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "player/networked_controller_fields.hpp"
#include "net/replication/animator_sync.hpp"
#include "net/replication/rpc.hpp"
#include "player/controllers.hpp"
#include "player/health_component.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::player {

// Gives an empty string for a null item, a missing identity type and an identity that is no
// ItemObjectBase alike, so callers need no null check but cannot tell these cases apart.
std::string ItemIdOf(const Useable* item) {
    const auto* entry = item ? dynamic_cast<const ItemObjectBase*>(item->identityType.get()) : nullptr;
    return entry ? entry->itemId() : std::string();
}

// ---------------------------------------------------------------- stream form

void WriteOperatorStream(MessageWriter& w, const OperatorStreamSample& s) {
    // The order is the wire format: four floats, the 16-bit stance, then three floats.
    // ReadOperatorStream reads them back in the same order, so a change here needs the same change
    // there and in kOperatorStreamBytes.
    w.Write(s.cameraRotationX);
    w.Write(s.cameraRotationY);
    w.Write(s.leanControl);
    w.Write(s.leanSelector);
    w.Write(s.stance);
    // q and -q are the same rotation: the one with w >= 0 lets the receiver rebuild w.
    const engine::Quaternion q = s.rootRotation;
    const float sign = q.w < 0 ? -1.0f : 1.0f;
    // For example (0, 0.6, 0, -0.8) is sent as 0, -0.6, 0; the receiver gets w = sqrt(1 - 0.36) =
    // 0.8, which is the negated quaternion and so the same rotation.
    w.Write(sign * q.x);
    w.Write(sign * q.y);
    w.Write(sign * q.z);
}

engine::Quaternion RootRotationFromStream(float x, float y, float z) {
    // Rounding can push the squares slightly above 1, and the clamp keeps the root from becoming
    // NaN. Larger input is scaled back: (3, 0, 4) gives w = 0 and normalizes to (0.6, 0, 0.8, 0).
    const float w = std::sqrt(std::max(0.0f, 1.0f - x * x - y * y - z * z));
    return engine::Quaternion{x, y, z, w}.normalized();
}

bool ReadOperatorStream(MessageReader& r, OperatorStreamSample& s) {
    // Checked before the first read, so a short message throws with nothing consumed. Bad values,
    // in contrast, only return false.
    if (r.remaining() < kOperatorStreamBytes)
        throw WireError(fmt::format("operator stream: {0} bytes left of {1}", r.remaining(), kOperatorStreamBytes));
    // Filled aside so that s stays untouched when the tick is refused. All fields are read before
    // the check, which leaves the reader just past this sample either way.
    OperatorStreamSample in;
    in.cameraRotationX = r.ReadSingle();
    in.cameraRotationY = r.ReadSingle();
    in.leanControl = r.ReadSingle();
    in.leanSelector = r.ReadSingle();
    in.stance = r.ReadUInt16();
    const float x = r.ReadSingle();
    const float y = r.ReadSingle();
    const float z = r.ReadSingle();
    const bool finite = std::isfinite(in.cameraRotationX) && std::isfinite(in.cameraRotationY) &&
                        std::isfinite(in.leanControl) && std::isfinite(in.leanSelector) && std::isfinite(x) &&
                        std::isfinite(y) && std::isfinite(z);
    // Grapple is the highest stance accepted, so a new enumerator placed after it would have its
    // ticks refused until this bound moves.
    if (!finite || in.stance > static_cast<uint16_t>(StanceState::Grapple)) {
        engine::Debug::LogWarning(fmt::format("Ignored an operator stream tick: {0}",
                                              finite ? fmt::format("stance {0} is no stance", in.stance)
                                                     : std::string("a value is not finite")));
        return false;
    }
    in.rootRotation = RootRotationFromStream(x, y, z);
    s = in;
    return true;
}

// ---------------------------------------------------------------- parts

void OperatorController::Awake() {
    NetworkedController::Awake();
    // A part that is already assigned is kept; the lookup on this object only fills empty refs.
    if (!playerEntity) playerEntity = GetComponent<PlayerEntity>();
    if (!movementController) movementController = GetComponent<MovementController>();
    if (!weaponController) weaponController = GetComponent<weapons::WeaponController>();
    // WriteToStream and ReadFromStream invoke this event without a null check, so Awake has to run
    // before the first stream tick.
    if (!stanceStateChanged) stanceStateChanged = std::make_unique<StanceStateChanged>();
    if (NetworkView* v = netView())
        if (auto entry = DRPC::For(*this, "Revive")) v->rpcs.Attach(*v, {entry});
}

engine::Transform* OperatorController::masterParent() const {
    PlayerEntity* e = playerEntity.get();
    return e ? e->masterParent.get() : nullptr;
}
MovementController* OperatorController::movement() const { return movementController.get(); }
weapons::WeaponController* OperatorController::weapons() const { return weaponController.get(); }

// ---------------------------------------------------------------- spawn and frames

void OperatorController::ObjectInstantiated(const NetworkHashtable& instantiationData) {
    NetworkedController::ObjectInstantiated(instantiationData);
    // The owner's own copy is left alone here and gets unfrozen in OperatorSelect instead.
    if (!viewIsMine())
        if (MovementController* mc = movement()) mc->Set_frozen(false);
}

// ---------------------------------------------------------------- stream

void OperatorController::WriteToStream(MessageWriter& writer) {
    OperatorStreamSample s;
    if (engine::Camera* cam = activeCamera()) {
        const engine::Vector3 e = cam->transform().eulerAngles();
        s.cameraRotationX = e.x;
        s.cameraRotationY = e.y;
    }
    s.leanControl = leanControl;
    s.leanSelector = leanSelector;
    MovementController* mc = movement();
    // Without a movement controller the last known stance is sent again, and no change is seen
    // below.
    const StanceState current = mc ? mc->stanceState() : stanceState;
    if (current != stanceState) {
        // Must run before stanceState is overwritten at the end, because GrappleStanceChanged
        // compares the new stance with the old one held there. The arms are not touched on this
        // side, since only the reading side goes through OnStanceStateChanged.
        GrappleStanceChanged(current);
        stanceStateChanged->Invoke(current);
    }
    s.stance = static_cast<uint16_t>(current);
    if (engine::Transform* root = masterParent()) s.rootRotation = root->localRotation();
    WriteOperatorStream(writer, s);
    stanceState = current;
}

void OperatorController::ReadFromStream(MessageReader& reader) {
    OperatorStreamSample s;
    // A refused tick leaves every field at its last accepted value, while a WireError passes on to
    // the caller.
    if (!ReadOperatorStream(reader, s)) return;
    cameraRotationX = s.cameraRotationX;
    cameraRotationY = s.cameraRotationY;
    leanControl = s.leanControl;
    leanSelector = s.leanSelector;
    const auto stance = static_cast<StanceState>(s.stance);
    if (stance != stanceState) {
        // stanceState still holds the previous stance during both calls, which the handlers need
        // to tell entering from leaving.
        OnStanceStateChanged(stance);
        stanceStateChanged->Invoke(stance);
    }
    if (engine::Transform* root = masterParent()) root->SetLocalRotation(s.rootRotation);
    stanceState = stance;
    // Passed on with each accepted tick, even when the stance did not change.
    if (MovementController* mc = movement()) mc->SetStanceState(stance);
}

// ---------------------------------------------------------------- stances

void OperatorController::OnStanceStateChanged(StanceState state) {
    GrappleStanceChanged(state);
    // Only a move into or out of KnockedOut matters: going in hides the arms and coming out shows
    // them. Other changes leave them as they are.
    if (isSpectatingThisObject && (state == StanceState::KnockedOut || stanceState == StanceState::KnockedOut))
        if (PlayerEntity* e = playerEntity.get()) e->ShowPlayerArms(state != StanceState::KnockedOut);
}

void OperatorController::GrappleStanceChanged(StanceState state) {
    // Acts on the edges only: entering Grapple turns the sync on, leaving it turns the sync off,
    // and a change between two other stances does nothing.
    if (state == StanceState::Grapple && stanceState != StanceState::Grapple) ToggleSyncForwardRightAnimatorValues(true);
    else if (state != StanceState::Grapple && stanceState == StanceState::Grapple) ToggleSyncForwardRightAnimatorValues(false);
}

void OperatorController::ToggleSyncForwardRightAnimatorValues(bool enable) {
    PlayerEntity* e = playerEntity.get();
    AnimationNetwork* stream = e ? e->animationNetwork.get() : nullptr;
    if (!stream) return;
    static const std::vector<std::string> kNames{"Forward", "Right"};
    // The list names parameters to ignore, so enabling the sync means taking the names off it.
    if (enable) stream->RemoveParametersToIgnore(kNames);
    else stream->AddParametersToIgnore(kNames);
}

// ---------------------------------------------------------------- select and deselect

engine::Routine OperatorController::Select(bool ignoreFade) { return OperatorSelect(ignoreFade); }
engine::Routine OperatorController::Deselect(bool ignoreFade) { return OperatorDeselect(ignoreFade); }

engine::Routine OperatorController::OperatorSelect(bool ignoreFade) {
    NetworkView* v = netView();
    // Copied before any wait, so the later log lines do not need the view again.
    const std::string id = v ? v->playerID : std::string();
    // Held as a Ref because the entity can be destroyed during the wait, which also ends the loop;
    // that is why it is tested again afterwards.
    engine::Ref<PlayerEntity> entity(playerEntity.get());
    // The routine may outlive the operator (pooled operators are destroyed at a new round's
    // selection): it ends when the operator goes while it waits.
    const engine::Ref<OperatorController> self(this);
    while (entity && !entity->playerModel) {
        engine::Debug::Log("Waiting for player model to be assigned to the operator... " + id);
        co_await engine::NextFrame{};
    }
    if (!self) co_return;
    engine::Debug::Log("Player Model was assigned to the operator, waiting for weapons to be ready... " + id);
    if (PlayerEntity* e = entity.get()) {
        // The mesh, layer and third person weapon changes here are undone in OperatorDeselect, so
        // the two must be kept in step.
        if (PlayerModelEntity* model = e->playerModelEntity.get()) model->ToggleMeshRenderers(false);
        if (engine::GameObject* body = e->playerModel.get()) body->SetLayer(15);
    }
    weapons::WeaponController* wc = weapons();
    SwitchThirdPersonWeaponLayer(wc ? wc->currentThirdPersonWeapon() : nullptr, false);
    // Copies that are not the owner's stop after the body changes and the base selection; popups,
    // scan, ambience and the weapon switch below are for the owner.
    if (!viewIsMine()) {
        co_await NetworkBaseSelect(ignoreFade);
        co_return;
    }
    if (MovementController* mc = movement()) mc->Set_frozen(false);
    if (PlayerEntity* e = entity.get())
        if (PopupController* popups = e->popupController.get()) popups->SetEnabled(true);
    if (scanRoutine.running()) StopRoutine(scanRoutine);
    scanRoutine = engine::RoutineHandle();
    AudioManager::ResumeAmbience();
    // The weapon controller can also vanish while the loop below waits, so it is tracked by a Ref
    // rather than by wc.
    engine::Ref<weapons::WeaponController> holder(wc);
    if (holder && holder->weaponsInitialized()) {
        // Weapons that are ready get the current item selected again; if the routine had to wait
        // for them, it passes null instead.
        holder->SwitchUseable(holder->currentUseable.get(), false, false);
    } else if (holder) {
        while (holder && !holder->weaponsInitialized()) co_await engine::NextFrame{};
        if (!self) co_return;
        if (holder) holder->SwitchUseable(nullptr, false, false);
    }
    engine::Debug::Log("Weapons were assigned to operator, fading out... " + id);
    co_await NetworkBaseSelect(ignoreFade);
}

engine::Routine OperatorController::OperatorDeselect(bool ignoreFade) {
    // The base deselection finishes first, so the body is still in its selected state while that
    // runs.
    co_await NetworkedController::Deselect(ignoreFade);
    PlayerEntity* e = playerEntity.get();
    if (e && e->playerModel) {
        if (MovementController* mc = movement()) mc->Set_frozen(true);
        e->UpdateBlendValueOnTP("Forward", 0, 0);
        e->UpdateBlendValueOnTP("Right", 0, 0);
        if (PlayerModelEntity* model = e->playerModelEntity.get()) model->ToggleMeshRenderers(true);
        e->playerModel->SetLayer(17);
        co_await engine::NextFrame{};
    }
    if (viewIsMine()) {
        // Fetched again because a frame has passed since e was read.
        if (PlayerEntity* owner = playerEntity.get())
            if (PopupController* popups = owner->popupController.get()) popups->SetEnabled(false);
        if (scanRoutine.running()) StopRoutine(scanRoutine);
        scanRoutine = engine::RoutineHandle();
    }
    weapons::WeaponController* wc = weapons();
    // Runs for the owner and for other copies alike, showing the third person weapon that
    // OperatorSelect hid.
    SwitchThirdPersonWeaponLayer(wc ? wc->currentThirdPersonWeapon() : nullptr, true);
}

void OperatorController::ControllerUICompleted(StreamObjectType /*type*/) {
    if (!viewIsMine() || PlayerState::CurrentPlayerState == PlayerStates::Frozen) return;
    if (weapons::WeaponController* wc = weapons()) wc->weaponsMounted.Invoke(wc);
    // The HUD is ready: it gets the health at once, not only at the first change.
    if (PlayerEntity* e = playerEntity.get())
        if (HealthComponent* health = e->healthComponent.get()) health->UpdateHealthUI();
}

// ---------------------------------------------------------------- spectators

engine::Routine OperatorController::OnPlayerSpectateInitialize() {
    weapons::WeaponController* wc = weapons();
    if (wc) {
        // The back attachment is hidden while spectating and shown again in
        // OnPlayerSpectateDeInitalize.
        if (engine::Transform* back = wc->backAttach.get()) back->gameObject().SetActive(false);
        wc->SetEnabled(true);
    }
    if (PlayerEntity* e = playerEntity.get()) {
        if (engine::GameObject* arms = e->playerArms.get()) arms->SetActive(stanceState != StanceState::KnockedOut);
        // Null makes SwitchWeaponFP take the id from StateData_. It returns at once unless
        // isSpectatingThisObject is set, so the flag has to be raised before this routine runs.
        if (stanceState != StanceState::KnockedOut) SwitchWeaponFP(nullptr);
    }
    // With no wait in the body, this is what makes the function a coroutine and gives it a Routine
    // to return.
    co_return;
}

void OperatorController::OnPlayerSpectateDeInitalize() {
    if (PlayerEntity* e = playerEntity.get()) e->SetTriggerAnimator("SwitchOut", false, true, false, false);
    weapons::WeaponController* wc = weapons();
    if (!wc) return;
    if (Useable* item = wc->currentUseable.get()) item->gameObject().SetActive(false);
    if (engine::Transform* back = wc->backAttach.get()) back->gameObject().SetActive(true);
    // The owner's weapon controller stays enabled, since the owner still plays with it after a
    // spectator view ends.
    if (!viewIsMine()) wc->SetEnabled(false);
}

// ---------------------------------------------------------------- state record

void OperatorController::OnStateDataChanged(std::shared_ptr<OperatorStateData> oldData,
                                            std::shared_ptr<OperatorStateData> newData) {
    NetworkedController::OnStateDataChanged(oldData, newData);
    if (!newData) return;
    const OperatorStateData* stored = StateData_.get();
    // Looks at the stored record, not at oldData, so a weapon is still applied when old and new
    // records agree but no id has been stored yet.
    const bool unset = !stored || stored->currentWeaponID.empty();
    const bool changed = !oldData || oldData->currentWeaponID != newData->currentWeaponID ||
                         oldData->currentOffHandWeaponID != newData->currentOffHandWeaponID;
    if (!(unset || changed)) return;
    if (isSpectatingThisObject) {
        // The id comes from newData because this method copies it into StateData_ only further
        // down.
        SwitchWeaponFP(&newData->currentWeaponID);
        return;
    }
    // The owner wrote these ids itself in SetCurrentUseable, so there is nothing to replay.
    if (viewIsMine()) return;
    if (StateData_) {
        StateData_->currentWeaponID = newData->currentWeaponID;
        StateData_->currentOffHandWeaponID = newData->currentOffHandWeaponID;
    }
    if (PlayerEntity* e = playerEntity.get()) e->SetTriggerAnimator("OutSwitch", false, true, false, false);
    if (weapons::WeaponController* wc = weapons()) wc->OnWeaponSwitchOutEvent();
}

void OperatorController::SetCurrentUseable(Useable* prevWeapon, Useable* newWeapon) {
    if (!viewIsMine()) return;
    weapons::WeaponController* wc = weapons();
    if (StateData_) {
        StateData_->currentWeaponID = ItemIdOf(newWeapon);
        Useable* off = wc ? wc->offHandUseable.get() : nullptr;
        StateData_->currentOffHandWeaponID = ItemIdOf(off);
        // Called once both ids are set, so one synchronization covers the main and the off-hand
        // item.
        StateData_->Synchronize();
    }
    // While the operator is in use its third person weapons stay hidden, as OperatorSelect left
    // them. Otherwise the old one is hidden before the new one is shown, so passing the same
    // weapon twice ends with it visible.
    if (isCurrentlyUsed()) return;
    if (prevWeapon) SwitchThirdPersonWeaponLayer(prevWeapon->linkedWeapon.get(), false);
    if (newWeapon) SwitchThirdPersonWeaponLayer(newWeapon->linkedWeapon.get(), true);
}

// ---------------------------------------------------------------- items

void OperatorController::SwitchWeaponFP(const std::string* weaponID) {
    if (!isSpectatingThisObject) return;
    // A null pointer means the stored weapon; a pointer to an empty string is taken as given.
    const std::string id = weaponID ? *weaponID : (StateData_ ? StateData_->currentWeaponID : std::string());
    Useable* item = GetUsable(id);
    weapons::WeaponController* wc = weapons();
    if (!item || !wc) return;
    if (dynamic_cast<FortificationUseable*>(item)) wc->AltClientFortify();
    else wc->SwitchUseable(item, false, false);
}

Useable* OperatorController::GetUsable(const std::string& id) const {
    weapons::WeaponController* wc = weapons();
    if (!wc) return nullptr;
    for (const engine::Ref<Useable>& ref : wc->allUseables) {
        Useable* item = ref.get();
        // The first match wins if two items share an id. The identityType test keeps an item
        // without one from matching an empty id.
        if (item && item->identityType && ItemIdOf(item) == id) return item;
    }
    return nullptr;
}

void OperatorController::UpdateAmmoInfoOnWeapons(Useable* useable) {
    if (StateData_) StateData_->UpdateAmmoInfo(useable);
}

void OperatorController::SwitchToSecurityCamera() {
    // The player's own camera first, else the last used or first other selectable one.
    NetworkView* own = netView();
    ICamController* mine = nullptr;
    for (ICamController* cam : ControllerHandler::GetControllers<ICamController>()) {
        auto* networked = dynamic_cast<INetworkedController*>(static_cast<IController*>(cam));
        NetworkView* v = networked ? networked->view() : nullptr;
        // Matching by playerID finds the camera of the same player; cameras without a view are
        // passed over.
        if (v && own && v->playerID == own->playerID) {
            mine = cam;
            break;
        }
    }
    auto* controllable = dynamic_cast<IController*>(mine);
    // With no camera found the cast yields null, and the choice falls to the handler's own pick.
    if (controllable && isMine()) ControllerHandler::TrySwitchController(controllable, false, false);
    else ControllerHandler::TrySwitchController<ICamController>(false, false);
}

void OperatorController::SwitchThirdPersonWeaponLayer(engine::Component* thirdPersonWeapon, bool enable) {
    // Lets callers pass the current third person weapon without checking that there is one.
    if (!thirdPersonWeapon) return;
    thirdPersonWeapon->gameObject().SetActive(enable);
    if (weapons::WeaponController* wc = weapons()) wc->HandleOffHandThirdPersonUseable();
}

void OperatorController::Revive() {
    // If the call reaches several copies, only the owner's raises onRevived.
    if (!viewIsMine()) return;
    if (auto* health = dynamic_cast<HealthComponent*>(hitable.get())) health->onRevived.Invoke();
}

void OperatorController::HandleDeath(const MatchPlayerPtr& /*offender*/, engine::Vector3 position,
                                     const std::string& /*weaponID*/) {
    // Only the position is passed on; the offender and the weapon id play no part here.
    if (Hitable* h = hitable.get()) h->HandleDeath(position);
}

}  // namespace quelmark::player

QM_REFLECT(QmOperatorController) {
    using T = quelmark::player::OperatorController;
    engine::reflect::Type<T> type("OperatorController");
    type.Base<quelmark::player::ControllerBase>()
        .Field("playerEntity", &T::playerEntity)
        .Field("movementController", &T::movementController)
        .Field("weaponController", &T::weaponController)
        .Method("SetCurrentUseable", &T::SetCurrentUseable);
    quelmark::Replicated<T> replicated(quelmark::player::NetworkedControllerFields(type));
    quelmark::player::RegisterNetworkedControllerValues<T, quelmark::player::OperatorStateData>(replicated);
    // Awake looks the method up under this same name, so renaming it takes a change in both
    // places.
    replicated.RemoteMethod("Revive", &T::Revive);
}

/*
 * Keeps an operator's held-item state tied to its entity, its network view and the player's input.
 * Awake and Start try to listen for the entity's arms-ready event; when that fires, the model's
 * attach points are read, the controller joins the view's disposal list, and the routine that
 * mounts the selected loadout starts. Input events then reach the item methods through one shared
 * binding list, and the queries answer from currentUseable, with neutral values when nothing is
 * held. DisposeObject resets the per-life state, while OnDestroy undoes the two registrations made
 * with the entity and the view.
 */
#include "weapons/weapon_controller.hpp"

#include <algorithm>

#include "core/animation_events.hpp"
#include "core/event_fields.hpp"
#include "core/services/gadget_interfaces.hpp"
#include "core/services/hud_services.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "backend/item_model.hpp"
#include "net/protocol/match_records.hpp"
#include "net/replication/network_view.hpp"
#include "player/arm_movement_tweaning.hpp"
#include "player/character_arms_entity.hpp"
#include "player/controllers.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "weapons/ai_weapon_controller.hpp"
#include "weapons/gadget_kinds.hpp"
#include "weapons/weapon.hpp"
#include "weapons/weapon_player_handler.hpp"

namespace quelmark::weapons {

using player::MovementController;
using player::PlayerEntity;

WeaponController::WeaponController() = default;
WeaponController::~WeaponController() = default;

// ---------------------------------------------------------------- properties

PlayerEntity* WeaponController::playerEntity() {
    // Looked up on first use and again whenever the stored reference is empty, so callers must
    // still expect null when the object has no PlayerEntity.
    if (!m_PlayerEntity) m_PlayerEntity = GetComponent<PlayerEntity>();
    return m_PlayerEntity.get();
}

NetworkView* WeaponController::view() {
    if (!_view) _view = GetNetworkView(&gameObject());
    return _view.get();
}

// Tries the cache, then the view's instantiation data under "selection". A successful read is
// cached, so later calls skip the lookup until DisposeObject drops it.
std::shared_ptr<SelectionResult> WeaponController::currentSelection() {
    if (m_CachedSelectionResult) return m_CachedSelectionResult;
    NetworkView* v = view();
    if (!v) return nullptr;
    // No instantiation data is a missing selection like a missing key.
    std::any box;
    if (v->instantiationData && v->instantiationData->TryGetValue("selection", box)) {
        // Both casts fail softly: a value that is not a RecordPtr, or a record of another class,
        // leaves the cache null and falls through as if the key were absent.
        if (auto* r = std::any_cast<RecordPtr>(&box)) m_CachedSelectionResult = std::dynamic_pointer_cast<SelectionResult>(*r);
        if (m_CachedSelectionResult) return m_CachedSelectionResult;
    }
    // A view without a current player returns null silently; the error is logged only when there
    // is a player whose name can be given.
    if (!v->currentPlayer()) return nullptr;
    engine::Debug::LogError("Player " + v->currentPlayer()->playerName + " didn't have a selection assigned!");
    m_CachedSelectionResult = nullptr;
    return nullptr;
}

Weapon* WeaponController::currentThirdPersonWeapon() const { return m_currentThirdPersonWeapon.get(); }
HeldItem* WeaponController::thirdPersonHeldItem() const { return m_currentThirdPersonWeapon.get(); }

// For a bot, a new non-null weapon also moves the left-hand IK target and the tracer origin. Null,
// an unchanged weapon or a human operator only stores the reference, so the tracer origin then
// keeps its earlier value.
void WeaponController::SetCurrentThirdPersonWeapon(Weapon* value) {
    PlayerEntity* e = playerEntity();
    // The comparison needs the old value, which is why the member is assigned last.
    if (value != m_currentThirdPersonWeapon.get() && e && e->isAI && value) {
        if (player::PlayerModelEntity* model = e->playerModelEntity.get())
            if (player::UpperIKRotation* ik = model->ikHandler.get()) ik->SetLeftHandWeaponTransform(value->leftHandAttach.get());
        SetWeaponTracerExitPos(value->tracerExitPosition.get());
        // An inactive twin is shown only if its first-person counterpart is the item in hand;
        // twins of stowed items stay hidden.
        if (!value->gameObject().activeSelf() && value->linkedWeapon.get() == currentUseable.get())
            value->gameObject().SetActive(true);
    }
    m_currentThirdPersonWeapon = value;
}

bool WeaponController::isCurrentlyUsedAndMine() {
    PlayerEntity* e = playerEntity();
    player::OperatorController* op = e ? e->operatorNetwork.get() : nullptr;
    return op && op->isCurrentlyUsedAndMine();
}

bool WeaponController::InControl() {
    if (!isCurrentlyUsedAndMine()) return false;
    PlayerEntity* e = playerEntity();
    MovementController* mc = e ? e->movementController.get() : nullptr;
    // An operator without a movement controller counts as not knocked out.
    return !(mc && mc->isKnockedOut());
}

// ---------------------------------------------------------------- life cycle

void WeaponController::OnValidate() {
    if (!rootPosition) rootPosition = &transform();
}

void WeaponController::Awake() {
    OnValidate();
    BindArmsReady();
}

void WeaponController::Start() { BindArmsReady(); }

// Called from both Awake and Start because the entity or its event may not exist yet at the first
// call. Once armsReadyBound_ is set, further calls do nothing, so the listener is added a single
// time.
void WeaponController::BindArmsReady() {
    PlayerEntity* e = playerEntity();
    if (armsReadyBound_ || !e || !e->playerArmsReadyEvent) return;
    // Remembered so that OnDestroy removes the listener from the very entity it was added to,
    // without a fresh component lookup during teardown.
    armsReadyOwner_ = e;
    e->playerArmsReadyEvent->AddListener(engine::Delegate<>::Bind<&WeaponController::WeaponControllerInitialize>(this));
    armsReadyBound_ = true;
}

void WeaponController::OnDestroy() {
    // The view holds a raw pointer to this controller, so it must leave the list before the object
    // goes. Going through disposalView_ rather than view() reaches the view that was joined, and a
    // view already gone is skipped.
    if (NetworkView* v = disposalView_.get()) std::erase(v->toDisposeableObjects, static_cast<IDisposableComponent*>(this));
    disposalView_ = nullptr;
    if (PlayerEntity* e = armsReadyOwner_.get(); e && armsReadyBound_ && e->playerArmsReadyEvent)
        e->playerArmsReadyEvent->RemoveListener(
            engine::Delegate<>::Bind<&WeaponController::WeaponControllerInitialize>(this));
    armsReadyBound_ = false;
}

void WeaponController::OnDisable() {
    StopAllRoutines();
    // Fire and other callers read this handle through IsSwitching. Clearing it keeps a switch that
    // was cut short from blocking them once the component is enabled again.
    _switchCooldown = engine::RoutineHandle();
}

// Safe to call at each arms assembly: the remembered view ends a repeat call early, and the search
// prevents a second entry if the list already holds this controller.
void WeaponController::ListForDisposal() {
    NetworkView* v = view();
    if (!v || disposalView_.get() == v) return;
    auto& list = v->toDisposeableObjects;
    if (std::find(list.begin(), list.end(), static_cast<IDisposableComponent*>(this)) == list.end()) list.push_back(this);
    disposalView_ = v;
}

// Runs on each arms-ready event. The attach points are refreshed before any mounting begins, and
// startDebug replaces the selection-based loadout with the fixed one.
void WeaponController::WeaponControllerInitialize() {
    HandlePlayerModel();
    ListForDisposal();
    if (startDebug) {
        BeginPlayDebug();
        return;
    }
    if (beginPlayCoroutine.running()) {
        engine::Debug::LogError("We are calling begin play more than once for some reason");
        // The earlier mounting routine is stopped before its handle is overwritten; otherwise two
        // would run side by side and the first could no longer be stopped from here.
        StopRoutine(beginPlayCoroutine);
    }
    beginPlayCoroutine = StartRoutine(BeginPlayAsync(currentSelection()));
}

void WeaponController::HandlePlayerModel() {
    PlayerEntity* e = playerEntity();
    if (!e) return;
    thirdPersonAnimator = e->GetAnimator(AnimatorType::BODY_ANIMATOR);
    if (player::PlayerModelEntity* model = e->playerModelEntity.get()) {
        thirdPersonRightWepAttach = model->rightHandWeaponAttach.get();
        thirdPersonLeftWepAttach = model->leftHandWeaponAttach.get();
        backAttach = model->backAttach.get();
    }
}

void WeaponController::AddArmListeners() { ++addArmListenersCalls; }

void WeaponController::ObjectInstantiated(const NetworkHashtable& /*instantiationData*/) {}

// Ends one life of a pooled operator. Routines stop first so that none resumes on cleared state,
// and DetonatePlaceable runs while the placed-object lists are still filled. Dropping the cached
// selection makes the next life read its own instantiation data.
void WeaponController::DisposeObject() {
    StopAllRoutines();
    _switchCooldown = engine::RoutineHandle();
    DetonatePlaceable(false);
    placedUseableGadgets.clear();
    placedUseableAbilityGadgets.clear();
    _weaponsInitialized = false;
    m_CachedSelectionResult = nullptr;
    empdefuserUseableCache = nullptr;
    ClearWeapons();
}

// Forgets the placed objects without detonating them, unlike DisposeObject; the loadout and the
// selection stay.
void WeaponController::OnDeath() {
    placedUseableGadgets.clear();
    placedUseableAbilityGadgets.clear();
}

void WeaponController::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::M)) SwitchToKnife();
}

// ---------------------------------------------------------------- input wiring

namespace {
using Plain = engine::Delegate<>;
using Touch = engine::Delegate<InputEventData>;
}  // namespace

// Passes f each input event with its delegate. The delegates are built anew on every walk, so
// removal relies on an equal target and method rather than on a kept object. A binding added here
// is covered by both subscribe and unsubscribe.
template <class F>
void WeaponController::ForEachBinding(OperatorInputsComponent& in, F f) {
    using W = WeaponController;
    f(in.ability.canceled, Plain::Bind<&W::AbilityRelease>(this));
    f(in.shoot.canceled, Plain::Bind<&W::Release>(this));
    f(in.reload.performed, Plain::Bind<&W::Reload>(this));
    f(in.switchWeapon.performed, Plain::Bind<&W::SwitchToUseableFromInput>(this));
    f(in.inspect.performed, Plain::Bind<&W::Inspect>(this));
    f(in.fortify.performed, Plain::Bind<&W::FortifyFromInput>(this));
    f(in.fortify.canceled, Plain::Bind<&W::CancelFortify>(this));
    f(in.throwThrowable.performed, Plain::Bind<&W::SwitchToGrenades>(this));
    f(in.pickup.performed, Plain::Bind<&W::Pickup>(this));
    f(in.defuse.performed, Plain::Bind<&W::RequestDefusingBomb>(this));
    // Release is bound to two events, so letting go of either shoot or defuse ends the current
    // use.
    f(in.defuse.canceled, Plain::Bind<&W::Release>(this));
    f(in.gadget.performed, Plain::Bind<&W::SwitchToGadget>(this));
    f(in.ability.performed, Plain::Bind<&W::SwitchToAbility>(this));
    f(in.ping.performed, Touch::Bind<&W::Ping>(this));
    // The melee control serves two actions: its custom event "knifeSwitch", created with
    // holdTimeForKnife, draws the knife, and its cancel event runs MeleeInput. The drone control
    // below is split the same way.
    f(in.melee.actionManager->GetOrCreateCustomEvent("knifeSwitch", holdTimeForKnife, false)->actionEvent,
      Plain::Bind<&W::SwitchToKnife>(this));
    f(in.melee.canceled, Plain::Bind<&W::MeleeInput>(this));
    f(in.switchToDrone.actionManager->GetOrCreateCustomEvent("droneGadgetSwitch", holdTimeForDroneUtility, false)
          ->actionEvent,
      Plain::Bind<&W::SwitchToDroneGadget>(this));
    f(in.switchToDrone.canceled, Touch::Bind<&W::SwitchToDrone>(this));
    f(in.auxillary.performed, Plain::Bind<&W::AuxillaryInput>(this));
    f(in.drop.performed, Plain::Bind<&W::DropInput>(this));
}

// Input components of any other kind are ignored.
void WeaponController::SubscribeToInputs(InputControlComponent* input) {
    auto* in = dynamic_cast<OperatorInputsComponent*>(input);
    if (!in) return;
    ForEachBinding(*in, [](InputControlButtonEvent& ev, const auto& d) { ev += d; });
}

// The entity's own input component takes precedence over the argument, which is used only when the
// entity or its input is missing.
void WeaponController::UnSubscribeFromInputs(InputControlComponent* input) {
    PlayerEntity* e = playerEntity();
    OperatorInputsComponent* in = e ? e->input.get() : nullptr;
    if (!in) in = dynamic_cast<OperatorInputsComponent*>(input);
    if (!in) return;
    ForEachBinding(*in, [](InputControlButtonEvent& ev, const auto& d) { ev -= d; });
}

// ---------------------------------------------------------------- queries and fire

bool WeaponController::IsReloading() const {
    const Useable* u = currentUseable.get();
    return u && u->isReloading;
}

bool WeaponController::IsEmpty() const {
    const Useable* u = currentUseable.get();
    // With nothing held this is false, so a false result does not prove that there is ammunition.
    return u && u->currentAmmoInClip() == 0;
}

bool WeaponController::UseableIsPrepared() const {
    const Useable* u = currentUseable.get();
    return u && u->isPrepared;
}

bool WeaponController::RunningDisabled() const {
    const Useable* u = currentUseable.get();
    return u && u->disableRun;
}

bool WeaponController::MovementDisabled() const {
    const Useable* u = currentUseable.get();
    return u && u->disableMovement;
}

// Empty hands give 1.0, which leaves a speed multiplied by it unchanged.
float WeaponController::MovementModifier() const {
    const Useable* u = currentUseable.get();
    return u ? u->movementSpeedModifier : 1.0f;
}

// Refused while switching, fortifying, defusing, knocked out or not under local control. After the
// item's Fire call, updateAmmo is raised whether or not a shot resulted, so listeners should read
// the item's state.
void WeaponController::Fire() {
    if (IsSwitching() || !isCurrentlyUsedAndMine() || isFortifying || IsDefusing()) return;
    PlayerEntity* e = playerEntity();
    MovementController* mc = e ? e->movementController.get() : nullptr;
    if (mc && mc->isKnockedOut()) return;
    Useable* u = currentUseable.get();
    if (!u) return;
    u->Fire();
    updateAmmo.Invoke(u);
}

// A missing item or movement controller passes the check; only a known stance can refuse an item.
bool WeaponController::PlayerStanceCheck(Useable* item) {
    if (!item) return true;
    PlayerEntity* e = playerEntity();
    MovementController* mc = e ? e->movementController.get() : nullptr;
    if (!mc) return true;
    return StanceAllows(item->stanceAllowance, mc->stanceState(), mc->_isGrappling());
}

void WeaponController::SendPlayerSound(int32_t code) {
    // Counting and sending are independent. Code 6 raises playerSoundCounts[6] even without a
    // view, while code 16 lies outside the array and is not counted but is still sent when a view
    // exists.
    if (code >= 0 && code < static_cast<int32_t>(playerSoundCounts.size())) ++playerSoundCounts[static_cast<size_t>(code)];
    NetworkView* v = view();
    if (!v) return;
    v->RPC("PlayerSoundRPCListener", RPCTypes::ToAll, {std::any(code)}, v->currentPlayerIDHash());
}

// ---------------------------------------------------------------- item input
// Fortify and build input are in weapon_fortify.cpp; pickups, drop, detonators, utilities and
// defusing in weapon_pickups.cpp; release, reload, aim, melee, scope, inspect, ping and the
// auxiliary action in weapon_actions.cpp.

void WeaponController::StopListeningForBuildCompletion(FortificationUseable& item) {
    // Removal works with a newly bound delegate because it names the same object and method as the
    // one that was added.
    item.useCompletedEvent().RemoveListener(engine::Delegate<>::Bind<&WeaponController::CompletedBuilding>(this));
}

void WeaponController::StopBuildingOnSwitch() {
    useableSwitched.RemoveListener(engine::Delegate<Useable*>::Bind<&WeaponController::StartBuilding>(this));
    buildingListener_ = false;
}

// A dynamic_cast of a null pointer gives null, so empty hands and items that are not guns both
// yield false.
bool WeaponController::holdsGun() const { return dynamic_cast<const Weapon*>(currentUseable.get()) != nullptr; }
bool WeaponController::gunInFireCooldown() const {
    const auto* gun = dynamic_cast<const Weapon*>(currentUseable.get());
    return gun && gun->inFireCoolDownLateUpdate;
}
// Returns 0 when nothing is held, the item is not a gun, or the gun has no weaponObject.
float WeaponController::gunRecoverSpeed() const {
    const auto* gun = dynamic_cast<const Weapon*>(currentUseable.get());
    std::shared_ptr<backend::WeaponObject> entry = gun ? gun->weaponObject() : nullptr;
    return entry ? entry->recoverSpeed : 0.0f;
}

}  // namespace quelmark::weapons

// The strings are the registered names and are separate from the member pointers, so renaming a
// C++ member does not change the name that data refers to. Members left out of this list are not
// registered here.
QM_REFLECT(QmWeaponController) {
    using T = quelmark::weapons::WeaponController;
    engine::reflect::Type<T>("WeaponController")
        .Base<engine::Component>()
        .Field("rootPosition", &T::rootPosition)
        .Field("leftHandAttach", &T::leftHandAttach)
        .Field("armsCamera", &T::armsCamera)
        .Field("armMovementTweaning", &T::armMovementTweaning)
        .Field("meleeCastDistance", &T::meleeCastDistance)
        .Field("meleeWallNormalizedMulti", &T::meleeWallNormalizedMulti)
        .Field("meleeLayers", &T::meleeLayers)
        .Field("checkDistance", &T::checkDistance)
        .Field("interactableLayer", &T::interactableLayer)
        .Field("meleeReference", &T::meleeReference)
        .Field("holdTimeForKnife", &T::holdTimeForKnife)
        .Field("holdTimeForDroneUtility", &T::holdTimeForDroneUtility)
        .Field("startDebug", &T::startDebug)
        .Field("updateAmmo", &T::updateAmmo)
        .Field("useableSwitchedWithPrevious", &T::useableSwitchedWithPrevious)
        .Field("useableSwitched", &T::useableSwitched);
}
// Declared at global scope because the call below, made inside the namespace, finds the function
// by outward name lookup.
QM_REFLECT_DECLARE(QmWeaponController);

namespace quelmark::weapons {
// Registers this controller first, then the player handler types and the AI controller, so one
// call covers all three.
void RegisterWeaponTypes() {
    QmReflect_QmWeaponController();
    RegisterWeaponPlayerHandlerTypes();
    RegisterAIWeaponControllerType();
}
}  // namespace quelmark::weapons

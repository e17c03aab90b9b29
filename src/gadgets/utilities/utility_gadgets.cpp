/*
 * Runs the objective carriers, the defuser's timed use and the grapple's camera turn, and declares
 * the utilities to the type registry. A change of the synchronised "hasObjective" reaches
 * OnObjectiveStateChanged, which drives the HUD's "Drop" control in first person and the model's
 * parent in third person. For the defuser, ReadyForUse sets allowCancellation, UseUtility starts
 * one routine, and that use ends by running out, through Cancel, or through the distance check in
 * Update with Deinitialize tidying up. All three endings go through SetIsDefusing, so its
 * listeners hear each change once.
 */
#include "gadgets/utilities/utility_gadgets.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/audio/fmod_extensions.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"
#include "engine/time.hpp"
#include "gadgets/held_item_parts.hpp"
#include "match/bomb_defuse_gamemode.hpp"
#include "match/game_mode.hpp"
#include "match/objective_entity.hpp"
#include "match/objective_gamemodes.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/replication/sync_values.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/camera_bridge.hpp"
#include "player/grapple_components.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::gadgets {

namespace {
constexpr const char* kProgressBar = "HorizontalProgressBar";
constexpr const char* kDrop = "Drop";

// Does nothing when the item has no movement controller. Each freeze set during a use needs a
// matching call with false on every way out of that use.
void Freeze(const Useable& item, bool frozen) {
    if (player::MovementController* m = MoverOf(item)) m->Set_frozen(frozen);
}
void SwitchBack(const Useable& item) {
    if (weapons::WeaponController* holder = HolderOf(item)) holder->SwitchUseable(nullptr, false, false);
}
// The lookup yields a pointer to the registered pointer, so an absent service and a registered
// null both come back as null. Callers test the result before each request.
IBombDefuseObjective* BombMode() {
    const auto* found = engine::FindService<IBombDefuseObjective>();
    return found ? *found : nullptr;
}
void AddObjectiveValue(engine::Component& self, std::vector<SyncValueAttributePtr>& values) {
    // An entry already listed under this name is kept, so a second Awake or a list filled
    // beforehand does not synchronise the property twice.
    for (const auto& v : values)
        if (v && v->nameOfProperty == "hasObjective") return;
    // The lookup may yield no entry; then nothing is added and the list never holds a null from
    // here.
    if (auto entry = SyncValueAttribute::For(nullptr, self, "hasObjective")) values.push_back(std::move(entry));
}
// The engine's approximate equality of two floats.
bool Approximately(float a, float b) {
    // The tolerance grows with the larger magnitude: near 20 it is 0.00002, so 20 and 20.00001
    // count as equal. The second term keeps it above zero when both values are 0, where a purely
    // relative tolerance would make the strict comparison fail.
    return std::fabs(b - a) <
           std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::min() * 8);
}
}  // namespace

// ---------------------------------------------------------------- utility base

template <class Face>
void UtilityUseableOf<Face>::Fire() {
    // The use starts before the base fire step, so whatever that step triggers already finds the
    // utility in use.
    this->UseUtility();
    Useable::Fire();
}

// ---------------------------------------------------------------- objective carriers

template <class T, class Face>
T* ObjectiveUtility<T, Face>::gameMode() {
    // Only a successful cast is kept. While there is no mode yet, or the mode is of another kind,
    // each call tries again and returns null.
    if (!m_gamemode)
        if (match::GameMode* mode = match::GameMode::instance()) m_gamemode = dynamic_cast<T*>(mode);
    return m_gamemode;
}

template <class T, class Face>
void ObjectiveUtility<T, Face>::Awake() {
    GadgetOf<Face>::Awake();
    AddObjectiveValue(*this, this->syncValues_);
}

template <class T, class Face>
bool ObjectiveUtility<T, Face>::LocalOperator() const {
    // Any missing link, from the entity to its operator, counts as not local, so the HUD is left
    // alone while the holder is still being set up.
    const player::PlayerEntity* e = this->playerEntity.get();
    const player::OperatorController* op = e ? e->operatorNetwork.get() : nullptr;
    return op && op->isCurrentlyUsedAndMine();
}

template <class T, class Face>
void ObjectiveUtility<T, Face>::Attached(NetworkHashtable* instData) {
    Useable::Attached(instData);
    // The flag may already be true when the item is attached, and then no change hook follows to
    // show the control, so it is shown here.
    if (LocalOperator() && hasObjective_) enableButtonEvent.Invoke(kDrop);
}

template <class T, class Face>
void ObjectiveUtility<T, Face>::Drop() {
    if (!hasObjective_) {
        engine::Debug::LogError("We dont have own objective utility");
        return;
    }
    player::PlayerEntity* e = this->playerEntity.get();
    // The local flag is not written here. It changes when the synchronised value arrives through
    // SetHasObjective, which keeps this item in step with the other clients.
    if (NetworkView* v = e ? e->view.get() : nullptr) v->SyncValue("hasObjective", std::any(false));
}

template <class T, class Face>
void ObjectiveUtility<T, Face>::OnObjectiveStateChanged(bool /*oldValue*/, bool newValue) {
    // Works from newValue because hasObjective_ still holds the previous value while the hook
    // runs. Only a local operator gaining the objective shows the control; every other case hides
    // it.
    if (LocalOperator() && newValue) enableButtonEvent.Invoke(kDrop);
    else hideButtonEvent.Invoke(kDrop);
}

template <class T, class Face>
void ObjectiveUtility<T, Face>::ShowOnBackAttach(bool /*value*/) {
    engine::Debug::LogError("First person Objective Utility doesnt handle back attachments!");
}

template <class T>
void TPObjectiveUtility<T>::Awake() {
    Weapon::Awake();
    AddObjectiveValue(*this, syncValues_);
}

template <class T>
void TPObjectiveUtility<T>::Attached(NetworkHashtable* /*instData*/) {
    // Places the model by the flag as it stands, since the holder, and with it the back and hand
    // attachments, may not have been reachable earlier.
    ShowOnBackAttach(hasObjective_);
}

template <class T>
void TPObjectiveUtility<T>::Drop() {
    engine::Debug::LogError("Cant drop a TP objective Utility");
}

template <class T>
void TPObjectiveUtility<T>::OnObjectiveStateChanged(bool /*oldValue*/, bool newValue) {
    // Passes newValue on rather than letting the placement read hasObjective_, which is stored
    // only after this hook.
    ShowOnBackAttach(newValue);
}

template <class T>
void TPObjectiveUtility<T>::ShowOnBackAttach(bool value) {
    weapons::WeaponController* holder = HolderOf(*this);
    if (!holder) return;
    if (value) {
        if (engine::Transform* back = holder->backAttach.get()) {
            // The parent is changed without keeping the world pose, and the local pose is then
            // zeroed, so the model sits exactly on the attachment point whatever offset it had in
            // the hand.
            transform().SetParent(back, false);
            transform().SetLocalPosition({});
            transform().SetLocalRotation(engine::Quaternion::identity());
        }
        // Shown on the back, also while another item is drawn (the disable hook asks for it):
        // the object comes back at the end of the frame in which it was put away.
        if (!gameObject().activeSelf()) {
            engine::Ref<engine::GameObject> model(&gameObject());
            // The routine runs on the holder because this model is inactive at this point. The
            // reference is passed as a parameter so that the routine keeps its own copy across the
            // wait, and it is tested again afterwards in case the model was destroyed in between.
            holder->StartRoutine([](engine::Ref<engine::GameObject> go) -> engine::Routine {
                co_await engine::WaitEndOfFrame{};
                if (engine::GameObject* g = go.get()) g->SetActive(true);
            }(model));
        }
    } else if (engine::Transform* hand = holder->GetWepAttach(this)) {
        transform().SetParent(hand, false);
    }
}

template <class T>
void TPObjectiveUtility<T>::OnDisable() {
    Weapon::OnDisable();
    // Being put away disables the model. With the objective carried, this call moves it to the
    // back and has it reactivated; without it, the model returns to the hand attachment and stays
    // inactive.
    ShowOnBackAttach(hasObjective_);
}

// ---------------------------------------------------------------- defuser

void EmpUtilities::SetIsDefusing(bool value) {
    // Several endings of a use clear the flag, some one after another. The early return keeps a
    // repeated clear from raising the event again.
    if (m_isDefusing == value) return;
    m_isDefusing = value;
    onDefusingStateChanged.Invoke(value);
}

void EmpUtilities::OnEnable() {
    ObjectiveUtility::OnEnable();
    ReadyForUse();
}

void EmpUtilities::ReadyForUse() {
    if (player::PlayerEntity* e = playerEntity.get()) {
        // A switch-in trigger still pending would compete with the deploy triggers set next, so it
        // is reset first.
        e->ResetAnimatorTrigger("InSwitch");
        e->SetTriggerAnimator("Deploy", false, true, false, true);
        e->SetTriggerAnimator("TopDeploy", false, true, true, false);
    }
    // Opens both UseUtility and Cancel. Cancel closes it again, and no new use can start until
    // this method has run once more.
    allowCancellation = true;
}

bool EmpUtilities::HiddenBotItem() const {
    const player::PlayerEntity* e = playerEntity.get();
    return e && e->isAI && !gameObject().activeInHierarchy();
}

void EmpUtilities::Initialize() {
    ObjectiveUtility::Initialize();
    if (HiddenBotItem()) ReadyForUse();
}

void EmpUtilities::UseUtility() {
    // The stored handle marks a running use, so holding or repeating the fire control cannot start
    // a second routine beside the first.
    if (!allowCancellation || utilityCoroutine) return;
    player::PlayerEntity* e = playerEntity.get();
    const bool bot = e && e->isAI;
    engine::Ref<EmpUtilities> self(this);
    utilityCoroutine = bot ? e->StartRoutine(UsingUtility(self, false)) : StartRoutine(UsingUtility(self, true));
}

// Up to the wait the routine may use its own members directly; after it, everything goes through
// self, because the gadget can be destroyed while the time runs.
engine::Routine EmpUtilities::UsingUtility(engine::Ref<EmpUtilities> self, bool human) {
    if (human) {
        player::MovementController* m = MoverOf(*this);
        engine::Component* bridge = m ? m->cameraBridge.get() : nullptr;
        engine::RaycastHit hit;
        if (bridge &&
            engine::Physics::Raycast(bridge->transform().position(), bridge->transform().forward(), hit, distanceToObject,
                                     checkForObjectLayer, engine::QueryTriggerInteraction::Collide)) {
            engine::GameObject* aimed = nullptr;
            // The result is not needed: for a collider without a bomb or defuser the out value is
            // null, which clears cachedObject and so turns off the distance check in Update.
            IsValidObject(hit, aimed);
            cachedObject = engine::Ref<engine::GameObject>(aimed);
        }
    }
    SetIsDefusing(true);
    if (IBombDefuseObjective* mode = BombMode()) mode->RequestDefusingBomb();
    if (player::PlayerEntity* e = playerEntity.get()) e->ResetAnimatorTrigger("InSwitch");
    Freeze(*this, true);
    if (human) {
        // The bar gets the same duration as the wait below, so the two end together, but it is the
        // wait that completes the use.
        if (TimedActionHandler* bar = TimedActionHandler::instance()) bar->StartTimedEvent(kProgressBar, utilityUseTime, nullptr);
        if (!empAudioReference.eventPath.empty()) AudioPlay();
        if (utilitySide == PlayerSide::Defender)
            if (engine::Animator* sprite = spriteAnimator.get()) sprite->SetTrigger("Trigger");
    }
    co_await engine::WaitSeconds{utilityUseTime};
    EmpUtilities* d = self.get();
    if (!d) co_return;
    if (!human && d->HiddenBotItem()) {
        if (d->utilitySide == PlayerSide::Attacker) d->DefuserDeployed();
        else if (d->utilitySide == PlayerSide::Defender) d->DefusedDefuser();
    }
    if (human)
        if (match::GameMode* mode = match::GameMode::instance())
            mode->showDynamicPopupEvent.Invoke(nullptr, PopupType::DefuseBomb, false);
    // The handle and the flag are cleared and the holder is unfrozen before the completion events,
    // so a listener that switches items or starts another use finds this one finished.
    d->utilityCoroutine = {};
    d->SetIsDefusing(false);
    Freeze(*d, false);
    d->useCompleted.Invoke();
    d->onEmpUtilityUsedEvent.Invoke();
}

void EmpUtilities::Update() {
    player::PlayerEntity* e = playerEntity.get();
    engine::GameObject* aimed = cachedObject.get();
    if (!e || e->isAI || !m_isDefusing || !aimed) return;
    // The distance runs from the holder to the aimed object's origin. With the default of 4, a
    // holder 3.9 away carries on and one 4.1 away breaks off.
    if ((e->transform().position() - aimed->transform().position()).magnitude() <= distanceToObject) return;
    // Clearing the flag first makes this happen once, as the test above then fails on the
    // following frames. The routine and the freeze are left to Deinitialize.
    SetIsDefusing(false);
    SwitchBack(*this);
}

void EmpUtilities::OnRelease() {
    Cancel();
    Useable::OnRelease();
}

void EmpUtilities::Cancel() {
    // A second release, or a cancel before the item was readied, stops here, so the mode is not
    // told again and the item is not switched away twice.
    if (!allowCancellation) return;
    // Stopped first, so that the waiting routine cannot resume and report a completed use after
    // the cancellation.
    StopAllRoutines();
    if (IBombDefuseObjective* mode = BombMode()) mode->CancelDefusingBomb();
    allowCancellation = false;
    player::PlayerEntity* e = playerEntity.get();
    if (e) {
        e->ResetAnimatorTrigger("Deploy");
        e->ResetAnimatorTrigger("TopDeploy");
        e->SetTriggerAnimator("OutSwitch", false, true, false, false);
    }
    Freeze(*this, false);
    if (weapons::WeaponController* holder = HolderOf(*this)) holder->isFortifying = false;
    if (player::MovementController* m = MoverOf(*this)) m->testCameraBool = false;
    if (TimedActionHandler::hasInstance()) TimedActionHandler::instance()->StopTimedEvent(kProgressBar);
    // Raised for a cancelled use too, because the item holder waits for it to switch back.
    // onEmpUtilityUsedEvent is left out, as it marks a use that ran its full time.
    useCompleted.Invoke();
    utilityCoroutine = {};
    AudioCancel();
    SetIsDefusing(false);
    SwitchBack(*this);
    engine::Debug::Log("Cancelled");
}

void EmpUtilities::Deinitialize() {
    Useable::Deinitialize();
    // A use broken off by distance has already cleared the defusing flag: the freeze of any
    // use that was still running is lifted too, so the holder is never left frozen.
    const bool using_ = m_isDefusing || static_cast<bool>(utilityCoroutine);
    StopAllRoutines();
    utilityCoroutine = {};
    if (using_) Freeze(*this, false);
    SetIsDefusing(false);
    // The item holder binds its handler at each switch to the item; handlers left over from an
    // earlier one would run again at the next completion.
    useCompleted.RemoveAllListeners();
}

bool EmpUtilities::IsValidObject(const engine::RaycastHit& hit, engine::GameObject*& object) const {
    // Cleared before any test, so a caller that ignores the return value still reads null for a
    // hit that does not count.
    object = nullptr;
    engine::Collider* collider = hit.collider;
    if (!collider || !(collider->GetComponent<match::Bomb>() || collider->GetComponent<match::DefuserObject>())) return false;
    object = &collider->gameObject();
    return true;
}

void EmpUtilities::AudioPlay() { empSoundInstance = FmodExtensions::PlayLoopingAudio(empAudioReference, &transform()); }

void EmpUtilities::AudioCancel() {
    if (!empSoundInstance.isValid()) return;
    FmodExtensions::StopLoopingAudioSafe(empSoundInstance, platform::StopMode::AllowFadeout);
    // Dropping the handle makes a later call a no-op, which matters because both Cancel and an
    // animation event can stop the sound.
    empSoundInstance = {};
}

void EmpUtilities::DefuserDeployed() {
    // The local event is raised in any case; the network message needs both a network instance and
    // a holder, whose position becomes the place of the planted defuser.
    empBombPlantedEvent.Invoke();
    player::PlayerEntity* e = playerEntity.get();
    if (StormvaleNetwork* net = StormvaleNetwork::instance(); net && e)
        net->DefuserDeployed(e->transform().position(), e->view.get());
}

void EmpUtilities::DefusedDefuser() {
    embBombDefusedEvent.Invoke();
    player::PlayerEntity* e = playerEntity.get();
    if (StormvaleNetwork* net = StormvaleNetwork::instance(); net && e) net->DefusedDefuser(e->view.get());
}

void EmpUtilities::EmpBombDefuserStateChanged(bool value) {
    player::PlayerEntity* e = playerEntity.get();
    NetworkView* v = e ? e->view.get() : nullptr;
    if (!v) return;
    v->RPC("DefusingStateChanged", RPCTypes::ToAll, {value, v->playerID}, v->currentPlayerIDHash());
}

// ---------------------------------------------------------------- grapple

engine::Routine GrappleGadget::MoveCamera(engine::Component* grappleComponent) {
    engine::Ref<GrappleGadget> self(this);
    float goal = yLerpToLow;
    {
        player::PlayerEntity* owner = playerEntity.get();
        engine::Transform* cameraParent = owner ? owner->camerasParent.get() : nullptr;
        auto* grapple = dynamic_cast<player::GrappleComponent*>(grappleComponent);
        if (grapple && cameraParent) {
            // With the grapple's origin at height 10 and bounds 4 high, the middle is 12: a camera
            // at 13 pitches to -yLerpToHigh, one at 12 or below to yLerpToLow.
            const float middle = grapple->transform().position().y + grapple->GetGrappleBoundsSize().y * 0.5f;
            if (cameraParent->position().y > middle) goal = -yLerpToHigh;
        }
    }
    for (;;) {
        // Gadget, holder and mover are looked up anew on each pass, since any of them can vanish
        // during the wait; the routine then ends without firing.
        GrappleGadget* gadget = self.get();
        player::PlayerEntity* owner = gadget ? gadget->playerEntity.get() : nullptr;
        player::MovementController* movement = owner ? owner->movementController.get() : nullptr;
        if (!movement) co_return;
        const float pitch = movement->yCachedRotation();
        const float step = gadget->turnSpeed * engine::Time::deltaTime();
        // At turnSpeed 90 and a frame of 0.02 s the step is 1.8: a pitch of 10 moves to 11.8 for a
        // goal of 20, and 19 lands on 20 exactly. Without the landing the view would swing around
        // the goal. turnSpeed must be positive, or the goal is never reached.
        const float next = std::fabs(goal - pitch) <= step ? goal : pitch + (goal > pitch ? step : -step);
        movement->SetYCachedRotation(next);
        movement->ForceCamYUpdate();
        if (Approximately(next, goal)) break;
        co_await engine::WaitEndOfFrame{};
    }
    if (GrappleGadget* gadget = self.get()) {
        if (player::PlayerEntity* owner = gadget->playerEntity.get())
            owner->SetTriggerAnimator("GrappleDeploy", false, true, false, false);
        gadget->Fire();
    }
    co_await engine::WaitSeconds{1};
    GrappleGadget* gadget = self.get();
    if (!gadget) co_return;
    Freeze(*gadget, false);
    gadget->CompleteUse();
}

// The template bodies exist only in this file, and the header declares these instantiations
// extern. Another face or game mode needs a line in both places, otherwise it fails to link.
template class UtilityUseableOf<quelmark::UtilityUseable>;
template class UtilityUseableOf<quelmark::EmpUtilities>;
template class UtilityUseableOf<ObjectiveUtilityFace>;
template class ObjectiveUtility<match::BombDefuseGamemode, quelmark::EmpUtilities>;
template class ObjectiveUtility<match::IntelGatherGamemode, ObjectiveUtilityFace>;
template class TPObjectiveUtility<match::BombDefuseGamemode>;
template class TPObjectiveUtility<match::IntelGatherGamemode>;

// ---------------------------------------------------------------- registry

namespace {
template <class T>
engine::reflect::Type<T> UtilityType(const char* name) {
    // Returned by value so that the caller can go on chaining fields of its own type before
    // Objective wraps the result.
    engine::reflect::Type<T> type(name);
    type.template Base<Useable>().Field("useCompleted", &T::useCompleted).Field("utilitySide", &T::utilitySide);
    return type;
}
template <class T>
quelmark::Replicated<T> Objective(engine::reflect::Type<T> type) {
    type.Field("m_allowPrimary", &T::m_allowPrimary);
    // The hook name ties the two registrations together and must match in both. "hasObjective"
    // must also match the name used by AddObjectiveValue and by Drop.
    return quelmark::Replicated<T>(type)
        .Hook("OnObjectiveStateChanged", &T::OnObjectiveStateChanged)
        .SyncValue("hasObjective", &T::hasObjective, &T::SetHasObjective, "OnObjectiveStateChanged");
}
template <class T>
void TPObjective(const char* name) {
    // Uses the same property and hook names as the first-person items, so one change of the value
    // on the view serves both kinds.
    quelmark::Replicated<T>(engine::reflect::Type<T>(name).template Base<Weapon>())
        .Hook("OnObjectiveStateChanged", &T::OnObjectiveStateChanged)
        .SyncValue("hasObjective", &T::hasObjective, &T::SetHasObjective, "OnObjectiveStateChanged");
}
}  // namespace

void RegisterUtilityGadgetTypes() {
    UtilityType<UtilityUseable>("UtilityUseable");
    using E = EmpUtilities;
    // The methods are registered by name for the bindings set up in the item's data, so renaming
    // one here breaks them without a compile error.
    Objective(UtilityType<E>("EmpUtilities")
                  .Field("utilityUseTime", &E::utilityUseTime)
                  .Field("checkForObjectLayer", &E::checkForObjectLayer)
                  .Field("distanceToObject", &E::distanceToObject)
                  .Field("spriteAnimator", &E::spriteAnimator)
                  .Field("empAudioReference", &E::empAudioReference)
                  .Field("onDefusingStateChanged", &E::onDefusingStateChanged)
                  .Method("AudioPlay", &E::AudioPlay)
                  .Method("AudioCancel", &E::AudioCancel)
                  .Method("DefuserDeployed", &E::DefuserDeployed)
                  .Method("DefusedDefuser", &E::DefusedDefuser)
                  .Method("EmpBombDefuserStateChanged", &E::EmpBombDefuserStateChanged));
    Objective(UtilityType<LaptopGadget>("LaptopGadget"));
    TPObjective<TPEMPBombUtility>("TPEMPBombUtility");
    TPObjective<TPLaptopGadget>("TPLaptopGadget");
    // Declared without UtilityType, because this gadget does not derive from the utility base and
    // has no utilitySide to list.
    engine::reflect::Type<GrappleGadget>("GrappleGadget")
        .Base<Useable>()
        .Field("useCompleted", &GrappleGadget::useCompleted)
        .Field("yLerpToLow", &GrappleGadget::yLerpToLow)
        .Field("yLerpToHigh", &GrappleGadget::yLerpToHigh)
        .Field("turnSpeed", &GrappleGadget::turnSpeed);
}

}  // namespace quelmark::gadgets

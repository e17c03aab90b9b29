/*
 * Decides which action buttons the local player is offered for the object in front of them, and
 * carries out the revive action. On phones the controller runs a chain of camera rays spread over
 * frames, each step queuing the next, and remembers in tempPopups the triggers it has announced.
 * Collider triggers skip the rays and call ShowPopup directly. Both routes end in ShowPopup, which
 * checks ownership, side and object type and then raises either the hide-all event or one event
 * per popup type. For a revive, that check also stores the target in the asking player's own popup
 * component, so it must run before the hold input can act on anyone.
 */
#include "hud/touch/popups.hpp"

#include <algorithm>

#include "core/frame_delay_manager.hpp"
#include "core/platform_handler.hpp"
#include "core/services/gadget_services.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"
#include "hud/input/input_components.hpp"
#include "match/game_mode_events.hpp"
#include "net/replication/replication_registry.hpp"
#include "net/replication/rpc.hpp"
#include "player/camera_bridge.hpp"
#include "player/health_component.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::touch {

namespace {
bool OnMobile() { return PlatformHandler::platformType() == PlatformType::Mobile; }
// Popup types are bit flags, so a mask can hold several: 6 and 2 share bit 2, while 4 and 2 share
// nothing.
bool Shares(PopupType a, PopupType b) { return (int32_t(a) & int32_t(b)) != 0; }
const char* PopupName(PopupType t) {
    switch (t) {
    case PopupType::Pickup: return "Pickup";
    case PopupType::Grapple: return "Grapple";
    case PopupType::Fortification: return "Fortification";
    case PopupType::DefuseBomb: return "DefuseBomb";
    case PopupType::DefuseDefuser: return "DefuseDefuser";
    case PopupType::Revive: return "Revive";
    case PopupType::OperatorGadgets: return "OperatorGadgets";
    }
    // Reached by a value without a case of its own, such as a combination of flags.
    return "none";
}

// The controllers alive, each under its serial: a step put off names its controller by
// serial and generation only, small enough for the delayed call to need no allocation.
std::vector<std::pair<uint64_t, PopupController*>>& LiveControllers() {
    // The list holds plain pointers and owns nothing. An entry is valid because the constructor
    // adds it and the destructor removes it.
    static std::vector<std::pair<uint64_t, PopupController*>> live;
    return live;
}
// Serials start at 1 and are not reused, so a delayed step of a destroyed controller cannot reach
// a later one that happens to get the same address.
uint64_t NextControllerSerial() {
    static uint64_t next = 0;
    return ++next;
}
}  // namespace

// ---------------------------------------------------------------- triggers

ShowPopupOnTrigger::ShowPopupOnTrigger() = default;
ShowPopupOnTrigger::~ShowPopupOnTrigger() = default;

// Only pickups are questioned here, and a pickup without a grabbable is displayed. OperatorPopup
// has its own, stricter test.
bool ShowPopupOnTrigger::CanDisplay(IController*, PopupType popupType) {
    if (popupType != PopupType::Pickup) return true;
    return grabbable ? grabbable->CanDisplayGrabPopup() : true;
}

// Returns the member itself, and ShowPopup keeps an iterator into it while raising events, so
// listeners must not change the map. With debug on, each call logs a line per side and kind.
const std::map<PlayerSide, std::map<StreamObjectType, PopupType>>& ShowPopupOnTrigger::RetrievePopups() {
    if (debug) {
        for (const auto& [side, kinds] : validPopups)
            for (const auto& [kind, type] : kinds) engine::Debug::Log(std::string(PopupName(type)) + " in " + gameObject().GetName());
    }
    return validPopups;
}

// Keeps a grabbable that is already set. Otherwise it climbs from this object through its parents
// and takes the nearest one; finding none is allowed.
void ShowPopupOnTrigger::OnValidate() {
    if (grabbable) return;
    for (engine::Transform* t = &transform(); t; t = t->parent())
        if ((grabbable = t->gameObject().GetComponent<IGrabbable>())) return;
}

void ShowPopupOnTrigger::Awake() {
    if (!grabbable) OnValidate();
    // On other platforms the colliders stay as they were set up; nothing is switched off here.
    if (collidersOnPhonesOnly && OnMobile())
        for (engine::Collider* c : gameObject().GetComponents<engine::Collider>()) c->SetEnabled(true);
}

// Returns the controller only if this client owns it, so another player walking into the trigger
// changes no buttons here. The tag, the controller and the network view must all belong to the
// object that carries the collider.
PopupController* ShowPopupOnColliderTrigger::LocalController(engine::Collider* other) {
    if (!other || !other->gameObject().CompareTag("PlayerController")) return nullptr;
    auto* controller = other->gameObject().GetComponent<PopupController>();
    if (!controller) return nullptr;
    NetworkView* v = GetNetworkView(&controller->gameObject());
    return v && v->isMine() ? controller : nullptr;
}

void ShowPopupOnColliderTrigger::OnTriggerEnter(engine::Collider* other) {
    if (PopupController* c = LocalController(other)) c->ShowPopup(this, true);
}

// Leaving passes through the same checks as entering, so it can end in the hide-all event instead
// of a disable per type.
void ShowPopupOnColliderTrigger::OnTriggerExit(engine::Collider* other) {
    if (PopupController* c = LocalController(other)) c->ShowPopup(this, false);
}

// Repeats the request while the player stays inside, so a condition that changes after entry, such
// as show() or a knock-out, is picked up without leaving and entering again.
void ShowPopupOnColliderStayTrigger::OnTriggerStay(engine::Collider* other) {
    if (PopupController* c = LocalController(other)) c->ShowPopup(this, true);
}

// ---------------------------------------------------------------- revive

player::PlayerEntity* OperatorPopup::Entity() {
    // Looked up on demand and again whenever the reference is empty, so callers need not wait for
    // Awake.
    if (!playerEntity) playerEntity = engine::Ref<player::PlayerEntity>(GetComponent<player::PlayerEntity>());
    return playerEntity.get();
}

void OperatorPopup::Awake() {
    ShowPopupOnTrigger::Awake();
    Entity();
    NetworkView* v = GetNetworkView(&gameObject());
    if (!v) return;
    std::vector<DRPCPtr> calls;
    // A name for which no call is found is skipped, and the remaining ones are still attached.
    for (const char* name : {kReviveStartedRpc, kReviveCanceledRpc})
        if (auto call = DRPC::For(*this, name)) calls.push_back(call);
    if (!calls.empty()) v->rpcs.Attach(*v, calls);
}

// Runs on the popup of the knocked-out player, with the asking player's controller as argument. It
// needs a player on both ends, the same side, a target that is knocked out and an asker that is an
// operator.
bool OperatorPopup::CanDisplay(IController* controller, PopupType) {
    player::PlayerEntity* self = Entity();
    NetworkView* selfView = self ? GetNetworkView(&self->gameObject()) : nullptr;
    auto* networked = dynamic_cast<INetworkedController*>(controller);
    std::shared_ptr<MatchPlayer> asker;
    if (!selfView || !selfView->currentPlayer() || !networked || !networked->TryGetCurrentPlayer(asker) || !asker)
        return false;
    if (!self->healthComponent || !self->healthComponent->isKnockedOut()) return false;
    if (selfView->currentPlayer()->side != asker->side) return false;
    auto* op = dynamic_cast<player::OperatorController*>(controller);
    if (!op) return false;
    // Not a pure query: the asker's own OperatorPopup is told whom to revive. Send and
    // RevivalComplete later read the target from that component, not from this one.
    auto* own = op->GetComponent<OperatorPopup>();
    if (own) own->SetPlayerToRevive(self);
    return true;
}

void OperatorPopup::SubscribeToInputs(InputControlComponent* component) {
    auto* inputs = dynamic_cast<OperatorInputsComponent*>(component);
    if (!inputs) return;
    OperatorInputsComponent& input = *inputs;
    input.revive.performed.AddListener(InputControlButtonEvent::PlainListener::Bind<&OperatorPopup::OnReviveStarted>(this));
    input.revive.canceled.AddListener(InputControlButtonEvent::PlainListener::Bind<&OperatorPopup::OnReviveCanceled>(this));
    // The hold event is kept in revivalComplete because unsubscribing has to remove the listener
    // from that same event.
    revivalComplete = input.revive.actionManager->GetOrCreateCustomEvent(kHoldName, reviveTime, false);
    revivalComplete->actionEvent.AddListener(
        InputControlButtonEvent::PlainListener::Bind<&OperatorPopup::RevivalComplete>(this));
}

// Mirrors SubscribeToInputs: the listeners are bound again to the same methods and object so that
// they match the ones added. Pass the component that was subscribed to.
void OperatorPopup::UnSubscribeFromInputs(InputControlComponent* component) {
    auto* inputs = dynamic_cast<OperatorInputsComponent*>(component);
    if (!inputs) return;
    OperatorInputsComponent& input = *inputs;
    input.revive.performed.RemoveListener(InputControlButtonEvent::PlainListener::Bind<&OperatorPopup::OnReviveStarted>(this));
    input.revive.canceled.RemoveListener(InputControlButtonEvent::PlainListener::Bind<&OperatorPopup::OnReviveCanceled>(this));
    if (revivalComplete)
        revivalComplete->actionEvent.RemoveListener(
            InputControlButtonEvent::PlainListener::Bind<&OperatorPopup::RevivalComplete>(this));
    // Cleared so that a second call does not touch the event again.
    revivalComplete = nullptr;
}

// Empty when there is no target or the target has no network view.
std::string OperatorPopup::TargetId() const {
    player::PlayerEntity* target = cachedPlayerToRevive.get();
    NetworkView* v = target ? GetNetworkView(&target->gameObject()) : nullptr;
    return v ? v->currentPlayerID() : std::string();
}

void OperatorPopup::Send(const char* method) {
    if (!cachedPlayerToRevive) return;
    if (NetworkView* v = GetNetworkView(&gameObject())) v->RPC(method, RPCTypes::ToAll, {TargetId()});
}

void OperatorPopup::OnReviveStarted() {
    // The bar only displays progress. The revive itself comes from the hold event, which is given
    // the same reviveTime, so the two must keep using one value.
    TimedActionHandler::instance()->StartTimedEvent(TimedActionHandler::CircleProgressBar, reviveTime, nullptr);
    Send(kReviveStartedRpc);
}

void OperatorPopup::OnReviveCanceled() {
    // A cancel may come when no handler exists. The bar is then left alone, but the cancel message
    // is still sent.
    if (TimedActionHandler::hasInstance()) TimedActionHandler::instance()->StopTimedEvent(TimedActionHandler::CircleProgressBar);
    Send(kReviveCanceledRpc);
}

// Runs when the hold has lasted its full time, on the component of the player who is reviving.
void OperatorPopup::RevivalComplete() {
    player::PlayerEntity* target = cachedPlayerToRevive.get();
    if (!target) return;
    player::HealthComponent* health = target->healthComponent.get();
    // The target may have been revived, killed or left since the hold began.
    if (!health || !health->isKnockedOut()) {
        engine::Debug::Log("Revive skipped: the target is no longer knocked out");
        return;
    }
    engine::Debug::Log("Revived player");
    health->RevivePlayer();
}

void OperatorPopup::ReviveStarted(std::string playerId) {
    engine::Debug::Log("Entered Started");
    if (Freeze(playerId, true)) engine::Debug::Log("Set Frozen");
}

void OperatorPopup::ReviveCanceled(std::string playerId) {
    engine::Debug::Log("ECajnceeled");
    if (Freeze(playerId, false)) engine::Debug::Log("Setfrozen OFF");
}

// Acts only if the id is that of the player this component belongs to and a movement controller
// exists. The result tells the callers whether the state was set, and they log only then.
bool OperatorPopup::Freeze(const std::string& playerId, bool frozen) {
    player::PlayerEntity* self = Entity();
    NetworkView* v = self ? GetNetworkView(&self->gameObject()) : nullptr;
    if (!v || v->currentPlayerID() != playerId || !self->movementController) return false;
    self->movementController->Set_frozen(frozen);
    return true;
}

// ---------------------------------------------------------------- the controller

PopupController::PopupController()
    : hideAllButtons(std::make_unique<HideAllButtonsEvent>()), serial_(NextControllerSerial()) {
    LiveControllers().emplace_back(serial_, this);
}
// Steps still queued outlive the controller. Those from Later find no entry with its serial, and
// those from LaterContinue see that the alive_ token has expired.
PopupController::~PopupController() {
    *alive_ = false;
    std::erase_if(LiveControllers(), [this](const auto& e) { return e.second == this; });
}

void PopupController::OnValidate() {
    if (!view) view = engine::Ref<NetworkView>(GetComponent<NetworkView>());
    if (!playerEntity) playerEntity = engine::Ref<player::PlayerEntity>(GetComponent<player::PlayerEntity>());
}

void PopupController::Awake() { OnValidate(); }

void PopupController::OnEnable() {
    if (!showPopUpOnTriggerCondition) showPopUpOnTriggerCondition = std::make_unique<match::ShowPopUpOnTriggerCondition>();
    // Makes steps queued before this enable stale. With a step of generation 1 pending, enabling
    // again raises the count to 2; the old step sees the mismatch and ends, so two chains never
    // run side by side.
    ++generation_;
    ProcessNewRaycast();
}

void PopupController::Later(int frames) {
    FrameDelayManager::DelayMethod(
        [serial = serial_, gen = generation_] {
            for (const auto& [liveSerial, controller] : LiveControllers())
                if (liveSerial == serial) {
                    // The loop is left right after the pass, because the pass raises events that
                    // may create or destroy controllers and so change the list being walked.
                    if (gen == controller->generation_) controller->ProcessNewRaycast();
                    return;
                }
        },
        frames);
}

// Queues the ray that looks behind this hit, two frames on. Unlike Later it captures the
// controller directly and therefore needs the alive_ token.
void PopupController::LaterContinue(const engine::RaycastHit& hit) {
    std::weak_ptr<bool> alive = alive_;
    const uint64_t gen = generation_;
    // The collider may be gone by then: keep it by reference.
    engine::Ref<engine::Collider> collider(hit.collider);
    FrameDelayManager::DelayMethod(
        [this, alive, gen, hit, collider] {
            // The token has to be tested first, since reading generation_ already uses the
            // controller.
            if (alive.expired() || gen != generation_) return;
            engine::RaycastHit from = hit;
            // Null if the collider is gone by now. ContinueRaycast reads just the point and the
            // normal, so the step can still go on.
            from.collider = collider.get();
            ContinueRaycast(from);
        },
        2);
}

std::pair<engine::Ref<quelmark::ShowPopupOnTrigger>, engine::Ref<engine::Collider>>* PopupController::Remembered(
    quelmark::ShowPopupOnTrigger* t) {
    // The result points into tempPopups and is invalid after any change to the list, including one
    // made by a listener during ShowPopup.
    for (auto& e : tempPopups)
        if (e.first.get() == t) return &e;
    return nullptr;
}

void PopupController::Forget(quelmark::ShowPopupOnTrigger* t) {
    // Entries whose trigger no longer exists are dropped along the way.
    std::erase_if(tempPopups, [t](const auto& e) { return e.first.get() == t || !e.first; });
}

bool PopupController::Fortifying() const {
    player::PlayerEntity* e = playerEntity.get();
    return e && e->weaponController && e->weaponController->isFortifying;
}

engine::Transform* PopupController::CameraTransform() const {
    player::PlayerEntity* e = playerEntity.get();
    if (!e || !e->movementController || !e->movementController->cameraBridge) return nullptr;
    return &e->movementController->cameraBridge->transform();
}

// Keeps the ray chain alive: once this is false, a pass queues no further step, and the next
// OnEnable starts a new chain.
bool PopupController::CurrentAndMine() const {
    player::PlayerEntity* e = playerEntity.get();
    return e && e->operatorNetwork && e->operatorNetwork->isCurrentlyUsedAndMine();
}

bool PopupController::CastPopupRay(engine::Vector3 origin, engine::Vector3 direction, float distance,
                                   engine::RaycastHit& hit) {
    return engine::Physics::Raycast(origin, direction, hit, distance, buttonPopupLayermask);
}

bool PopupController::ViewBlocked(engine::Vector3 from, engine::Vector3 to) {
    // Trigger volumes are ignored, so they do not count as an obstacle between the camera and the
    // hit.
    return engine::Physics::Linecast(from, to, blockerLayers, engine::QueryTriggerInteraction::Ignore);
}

// The first ray of a pass. While the controller is current and owned, each path out queues exactly
// one next step; a path that queued none would end the chain, and one that queued two would double
// it.
void PopupController::ProcessNewRaycast() {
    const bool mine = CurrentAndMine();
    engine::Transform* cam = OnMobile() && mine ? CameraTransform() : nullptr;
    engine::RaycastHit hit;
    if (cam && CastPopupRay(cam->position(), cam->forward(), checkPopupDistance, hit) && hit.collider) {
        raycastsShot = 1;
        // With the view blocked, the popups already announced are left as they are until the next
        // try.
        if (ViewBlocked(cam->position(), hit.point)) return Later(5);
        auto* trigger = hit.collider->gameObject().GetComponent<quelmark::ShowPopupOnTrigger>();
        if (!trigger) return LaterContinue(hit);
        auto* known = Remembered(trigger);
        // Same trigger through the same collider: it is already announced, so no event is repeated
        // unless show() has turned false.
        if (known && known->second.get() == hit.collider) {
            if (!trigger->show()) {
                ShowPopup(trigger, false);
                Forget(trigger);
                return Later(5);
            }
        } else if (known) {
            // The trigger was announced through another collider, or OutOfScopeReset has emptied
            // the entry. Storing the new collider marks it as seen again without a new event.
            known->second = engine::Ref<engine::Collider>(hit.collider);
        } else {
            if (!trigger->show()) {
                ShowPopup(trigger, false);
                return Later(5);
            }
            // A step can still run after the component was disabled; passing enabled() then
            // announces the popup as off.
            ShowPopup(trigger, enabled());
            tempPopups.emplace_back(engine::Ref<quelmark::ShowPopupOnTrigger>(trigger), engine::Ref<engine::Collider>(hit.collider));
        }
        if (trigger->allowPassthroughRaycast()) return LaterContinue(hit);
        return Later(5);
    }
    if (OnMobile()) {
        // The list is moved out before the loop because a listener of ShowPopup may call
        // ForcePopupUpdate, which clears tempPopups.
        auto shown = std::move(tempPopups);
        tempPopups.clear();
        for (auto& e : shown)
            if (e.first) ShowPopup(e.first.get(), false);
    }
    // Off phones no ray is cast, yet the chain keeps ticking every five frames.
    if (mine) Later(5);
}

void PopupController::ContinueRaycast(engine::RaycastHit previous) {
    if (!CurrentAndMine()) return;
    engine::Transform* cam = OnMobile() ? CameraTransform() : nullptr;
    engine::RaycastHit hit;
    // The ray starts 0.001 behind the surface just hit, so it does not hit that surface again: for
    // a wall at z = 5 with normal (0, 0, -1) it starts at z = 5.001. It reaches half the normal
    // distance and uses the camera's present direction, which may have turned in the two frames
    // since.
    if (!cam || !CastPopupRay(previous.point - previous.normal * 0.001f, cam->forward(), checkPopupDistance / 2, hit) ||
        !hit.collider)
        return OutOfScopeReset();
    ++raycastsShot;
    auto* trigger = hit.collider->gameObject().GetComponent<quelmark::ShowPopupOnTrigger>();
    // Unlike the first ray, a hit without a trigger ends the pass here instead of looking further.
    if (!trigger) return Later(5);
    const bool colliderKnown = std::any_of(tempPopups.begin(), tempPopups.end(),
                                           [&](const auto& e) { return e.second.get() == hit.collider; });
    if (!colliderKnown) {
        if (auto* known = Remembered(trigger)) {
            known->second = engine::Ref<engine::Collider>(hit.collider);
        } else if (!trigger->show()) {
            return OutOfScopeReset();
        } else {
            ShowPopup(trigger, enabled());
            tempPopups.emplace_back(engine::Ref<quelmark::ShowPopupOnTrigger>(trigger), engine::Ref<engine::Collider>(hit.collider));
        }
    } else if (!trigger->show()) {
        return OutOfScopeReset();
    }
    if (trigger->allowPassthroughRaycast()) return LaterContinue(hit);
    Later(5);
}

// Gives each popup one miss of grace. An entry (T, C) becomes (T, empty) on the first miss and
// stays announced; if a ray meets T before the next miss, its collider is filled in again,
// otherwise the second miss hides and drops it. This keeps a see-through trigger steady when the
// ray behind it finds nothing, because the first ray of the next pass refreshes it.
void PopupController::OutOfScopeReset() {
    auto shown = std::move(tempPopups);
    tempPopups.clear();
    for (auto& e : shown) {
        if (!e.first) continue;
        if (!e.second) {
            ShowPopup(e.first.get(), false);
            continue;
        }
        ShowPopup(e.first.get(), enabled());
        tempPopups.emplace_back(e.first, engine::Ref<engine::Collider>());
    }
    // Checks again on the next frame instead of after five, so that emptied entries are settled
    // quickly.
    Later(1);
}

void PopupController::ForcePopupUpdate() {
    quelmark::PopupController::ForcePopupUpdate();
    if (!Fortifying()) hideAllButtons->Invoke(true);
    // Forgetting the list makes the next pass announce a trigger that is still in view. If it
    // stayed remembered, it would count as shown and its button would remain hidden.
    tempPopups.clear();
}

void PopupController::ShowPopup(quelmark::ShowPopupOnTrigger* tempPopup, bool enable) {
    NetworkView* v = view.get();
    // Ignored without any event, so the buttons stay as they are. During fortifying this also
    // holds for requests to hide.
    if (!v || !v->isMine() || Fortifying() || !tempPopup) return;
    const MatchPlayerPtr& me = v->currentPlayer();
    auto* trigger = dynamic_cast<ShowPopupOnTrigger*>(tempPopup);
    if (!me || !trigger) {
        hideAllButtons->Invoke(true);
        return;
    }
    const auto& popups = trigger->RetrievePopups();
    auto sideIt = popups.find(me->side);
    const bool sideListed = sideIt != popups.end();
    // A side listed with no kinds means that this trigger has nothing to say to it, and the
    // buttons are left unchanged.
    if (sideListed && sideIt->second.empty()) return;
    bool qualifies = trigger->show();
    if (qualifies && sideListed) {
        // For a listed side, the player's own object type must have an entry, and the trigger must
        // agree to display that entry's popup type.
        auto kindIt = sideIt->second.find(v->objectType);
        IController* controller = playerEntity ? playerEntity->operatorNetwork.get() : nullptr;
        qualifies = kindIt != sideIt->second.end() && trigger->CanDisplay(controller, kindIt->second);
    }
    if (!qualifies) {
        // Hides everything whatever enable says, so a failed condition also clears buttons
        // announced by other triggers.
        hideAllButtons->Invoke(true);
        return;
    }
    // An unlisted side gets this far only when show() is true, and no event is raised for it.
    if (!sideListed) return;
    if (!showPopUpOnTriggerCondition) showPopUpOnTriggerCondition = std::make_unique<match::ShowPopUpOnTriggerCondition>();
    bool e = enable;
    for (const auto& [kind, type] : sideIt->second) {
        // A disabled popup still raises its event, with the flag off, so that a button already
        // visible is switched off too.
        if (kind == v->objectType && Shares(type, disabledPopups)) e = false;
        showPopUpOnTriggerCondition->Invoke(tempPopup, type, e);
    }
}

}  // namespace quelmark::touch

using QmTouchShowPopupOnTrigger = quelmark::touch::ShowPopupOnTrigger;
// The macro builds a function name from its argument, as the calls in RegisterPopupTypes show, so
// a qualified type first needs a plain alias.
QM_REFLECT(QmTouchShowPopupOnTrigger) {
    using T = quelmark::touch::ShowPopupOnTrigger;
    engine::reflect::Type<T>("ShowPopupOnTrigger")
        .Base<quelmark::ShowPopupOnTrigger>()
        .Field("debug", &T::debug)
        .Field("validPopups", &T::validPopups)
        .Field("collidersOnPhonesOnly", &T::collidersOnPhonesOnly);
}
using QmTouchShowPopupOnColliderTrigger = quelmark::touch::ShowPopupOnColliderTrigger;
QM_REFLECT(QmTouchShowPopupOnColliderTrigger) {
    engine::reflect::Type<QmTouchShowPopupOnColliderTrigger>("ShowPopupOnColliderTrigger")
        .Base<quelmark::touch::ShowPopupOnTrigger>();
}
using QmTouchShowPopupOnColliderStayTrigger = quelmark::touch::ShowPopupOnColliderStayTrigger;
QM_REFLECT(QmTouchShowPopupOnColliderStayTrigger) {
    // Adds no fields; debug, validPopups and collidersOnPhonesOnly come through the chain of
    // bases.
    engine::reflect::Type<QmTouchShowPopupOnColliderStayTrigger>("ShowPopupOnColliderStayTrigger")
        .Base<quelmark::touch::ShowPopupOnColliderTrigger>();
}
using QmTouchOperatorPopup = quelmark::touch::OperatorPopup;
QM_REFLECT(QmTouchOperatorPopup) {
    using T = quelmark::touch::OperatorPopup;
    // The remote methods must be registered under the same constants that Awake looks up and Send
    // uses; otherwise the revive messages find no handler.
    quelmark::Replicated<T>(engine::reflect::Type<T>("OperatorPopup")
                                .Base<quelmark::touch::ShowPopupOnTrigger>()
                                .Field("playerEntity", &T::playerEntity)
                                .Field("reviveTime", &T::reviveTime))
        .RemoteMethod(T::kReviveStartedRpc, &T::ReviveStarted)
        .RemoteMethod(T::kReviveCanceledRpc, &T::ReviveCanceled);
}
using QmTouchPopupController = quelmark::touch::PopupController;
QM_REFLECT(QmTouchPopupController) {
    using T = quelmark::touch::PopupController;
    engine::reflect::Type<T>("PopupController")
        .Base<quelmark::PopupController>()
        .Field("buttonPopupLayermask", &T::buttonPopupLayermask)
        .Field("blockerLayers", &T::blockerLayers)
        .Field("checkPopupDistance", &T::checkPopupDistance)
        .Field("view", &T::view)
        .Field("playerEntity", &T::playerEntity);
}

// Each reflected type above needs its call here, with bases ahead of the types that name them.
void quelmark::touch::RegisterPopupTypes() {
    QmReflect_QmTouchShowPopupOnTrigger();
    QmReflect_QmTouchShowPopupOnColliderTrigger();
    QmReflect_QmTouchShowPopupOnColliderStayTrigger();
    QmReflect_QmTouchOperatorPopup();
    QmReflect_QmTouchPopupController();
}

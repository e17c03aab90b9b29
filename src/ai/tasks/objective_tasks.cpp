/*
 * Drives a bot through picking up, planting and defusing the bomb, answering a teammate's breach
 * request, and building or breaking door barricades. Weapon actions take many ticks, so a task
 * issues a request, notes it in its flags and returns Running until the controller's state or an
 * event shows the outcome. Event handlers are bound to the task's own address, so each listening
 * task remembers the source it hooked and unhooks from that one. The breach request is split in
 * two: one task checks the ping and sends the seeker to a standing place, the other switches to
 * the gadget and places it from the same shared ping values.
 */
#include "ai/tasks/objective_tasks.hpp"

#include <typeinfo>

#include "ai/navigation/ai_entity.hpp"
#include "ai/tasks/head_aiming.hpp"
#include "ai/tasks/seeking_tasks.hpp"
#include "ai/tasks/task_support.hpp"
#include "core/audio/voice_lines.hpp"
#include "core/services/gadget_services.hpp"
#include "engine/log.hpp"
#include "engine/nav_agent.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "gadgets/placement/wall_floor_gadget.hpp"
#include "match/bomb_defuse_gamemode.hpp"
#include "match/game_mode.hpp"
#include "match/objective_entity.hpp"
#include "player/movement_controller.hpp"
#include "player/player_entity.hpp"
#include "player/player_model_entity.hpp"
#include "player/upper_ik_rotation.hpp"
#include "weapons/ai_weapon_controller.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::ai {

using bt::TaskStatus;
using engine::Quaternion;
using engine::Vector3;

namespace {

// Ticks without a switch or a use after a request before the request counts as ended without
// effect: the switch starts on the request's own tick; the use starts when the switch completes,
// the defuser's timed use from the next frame on, so a defuser in hand is given longer.
constexpr int kRequestGraceTicks = 2;
constexpr int kHeldRequestGraceTicks = 30;

// The request of a use is still being worked on: a switch runs, the defuser is in use.
bool RequestBusy(const weapons::WeaponController& wc) { return wc.IsSwitching() || wc.IsDefusing(); }

// `held` is tested before the comparison, so an empty hand and an empty defuser cache do not count
// as a match; that case gets the short grace of 2 ticks, a defuser in hand gets 30.
int RequestGrace(const weapons::WeaponController& wc) {
    const Useable* held = wc.currentUseable.get();
    const bool defuserInHand = held && held == static_cast<const Useable*>(wc.empdefuserUseableCache.get());
    return defuserInHand ? kHeldRequestGraceTicks : kRequestGraceTicks;
}

player::UpperIKRotation* IkOf(const player::PlayerEntity& p) {
    const player::PlayerModelEntity* model = p.playerModelEntity.get();
    return model ? model->ikHandler.get() : nullptr;
}

// A player without a movement controller counts as not knocked out.
bool KnockedOut(const player::PlayerEntity& p) {
    const player::MovementController* mc = p.movementController.get();
    return mc && mc->isKnockedOut();
}

// Looks at the first gadget slot alone: a wall gadget further back in the list gives null, just as
// a first gadget of another type does.
gadgets::PlaceWallAndFloorGadget* FirstWallGadget(const weapons::WeaponController& wc) {
    if (wc.gadgets.empty()) return nullptr;
    return dynamic_cast<gadgets::PlaceWallAndFloorGadget*>(wc.gadgets.front().get());
}

}  // namespace

// Lifts the charge off the surface along its normal: a ping at x = 5 on a wall with normal (1, 0,
// 0) puts it at x = 5.01.
Vector3 BreachChargePosition(Vector3 pingPosition, Vector3 pingNormal) { return pingPosition + pingNormal * 0.01f; }

// The normal points out of the wall, so its negative turns the charge's forward axis into the
// wall.
Quaternion BreachChargeRotation(Vector3 pingNormal) { return Quaternion::LookRotation(-pingNormal, Vector3::up()); }

// Issues one request and does not wait for it. With the defuser in hand and no switch running, the
// use starts directly; otherwise a switch is asked for and the use follows when it completes.
// Callers must hold back further calls while a request is pending, which is what their
// `requested_` flag is for.
void SwitchToDefuserAndUse(weapons::WeaponController& wc) {
    Useable* held = wc.currentUseable.get();
    if (held && held == static_cast<Useable*>(wc.empdefuserUseableCache.get()) && !wc.IsSwitching()) {
        wc.StartUsingUtility(held);
        return;
    }
    wc.SwitchToUtilityGadget<EmpUtilities>();
}

// ---------------------------------------------------------------- the defuser

engine::Component* DefuserApproach::DefuserInReach(AIEntity*& bot) {
    // The bot is handed out before the checks, so it may be null, or set while the result is null;
    // callers may use it only after a non-null result, which guarantees both.
    bot = owner.Value();
    if (!modeLooked_) {
        // Set before the lookup, so the mode is searched for once per task even when none is found
        // or it is of another kind. The typeid comparison accepts that exact class and no
        // subclass, which makes the static_cast valid.
        modeLooked_ = true;
        match::GameMode* mode = match::GameMode::instance();
        if (mode && typeid(*mode) == typeid(match::BombDefuseGamemode))
            gameMode_ = static_cast<match::BombDefuseGamemode*>(mode);
    }
    match::BombDefuseGamemode* mode = gameMode_.get();
    match::DefuserObject* defuser = mode ? mode->empBombDefuser.get() : nullptr;
    // One taken up (deactivated by its removal) is gone, wherever it was last.
    if (!bot || !defuser || !defuser->gameObject().activeInHierarchy()) return nullptr;
    // A straight distance in three dimensions, so height counts too; a bot exactly at
    // `distanceCheck` is still in reach.
    if (Vector3::Distance(bot->transform().position(), defuser->transform().position()) > distanceCheck) return nullptr;
    return defuser;
}

// Measures from where the head really points now, not from the target rotation, so the wait in
// both defuser tasks lasts while the interpolated turn is still catching up.
float DefuserApproach::AngleTo(const AIEntity& bot, Vector3 point) {
    return AngleBetween(HeadForward(bot), point - HeadPosition(bot));
}

// This update does not return Success. It keeps Running, also after asking for the pickup, and
// ends with Failure once the defuser is inactive or out of reach, so a completed pickup ends the
// task that way too.
TaskStatus PickUpDefuser::OnUpdate() {
    AIEntity* bot = nullptr;
    engine::Component* defuser = DefuserInReach(bot);
    if (!defuser) return TaskStatus::Failure;
    const Vector3 at = defuser->transform().position();
    if (engine::Transform* head = bot->headCamera.get()) {
        const Vector3 d = at - head->position();
        // When the defuser lies at the head's own position there is no direction to look in, so
        // the last target rotation is kept.
        if (d.sqrMagnitude() > 1e-10f) targetHeadRotation = Quaternion::LookRotation(d, Vector3::up());
        PerformHeadRotation(*head, targetHeadRotation, headRotationLerpSpeed, engine::Time::deltaTime());
    }
    // Both conditions must hold to keep waiting. With a limit of 10 degrees and 2 seconds, a head
    // at 4 degrees goes on at once, while one stuck at 30 goes on when the timer has passed 2; the
    // time limit keeps an unreachable angle from blocking the pickup for good.
    if (AngleTo(*bot, at) >= angleToPickup && waitTimer <= maxTimeToWait) {
        waitTimer += engine::Time::deltaTime();
        return TaskStatus::Running;
    }
    // The pickup call exists on the bots' own controller class; with any other controller, or
    // none, the cast gives null and the task just keeps Running.
    if (auto* wc = dynamic_cast<weapons::AIWeaponController*>(WeaponsOf(bot)))
        wc->AIPickup(dynamic_cast<Entity*>(defuser));
    return TaskStatus::Running;
}

TaskStatus DefuseTheBomb::OnUpdate() {
    AIEntity* bot = nullptr;
    engine::Component* defuser = DefuserInReach(bot);
    if (!defuser) return TaskStatus::Failure;
    const Vector3 at = defuser->transform().position();
    engine::Transform* head = bot->headCamera.get();
    // The aim is taken once, on the first tick, and later ticks only turn toward it. `isDefusing`
    // means that this task has begun and that OnEnd has something to put away; whether the timed
    // use is running is told by the controller's IsDefusing().
    if (!isDefusing) {
        if (head) {
            const Vector3 d = at - head->position();
            if (d.sqrMagnitude() > 1e-10f) targetHeadRotation = Quaternion::LookRotation(d, Vector3::up());
        }
        isDefusing = true;
    }
    if (head) PerformHeadRotation(*head, targetHeadRotation, headRotationLerpSpeed, engine::Time::deltaTime());
    weapons::WeaponController* wc = WeaponsOf(bot);
    if (!wc) return TaskStatus::Failure;
    // Tested before the angle, so a defusal under way is not held up by where the head points, and
    // the idle count starts afresh if the use breaks off.
    if (wc->IsDefusing()) {
        idleTicks_ = 0;
        return TaskStatus::Running;
    }
    if (AngleTo(*bot, at) >= angleToDefuse && waitTimer <= maxTimeToWait) {
        waitTimer += engine::Time::deltaTime();
        return TaskStatus::Running;
    }
    // One request; another only once the last has ended without a defusal under way.
    if (requested_) {
        if (RequestBusy(*wc)) {
            idleTicks_ = 0;
            return TaskStatus::Running;
        }
        // With a grace of 2, the first two idle ticks after a request still wait; the third clears
        // the flag and falls through to a new request on that same tick. With the defuser in hand
        // it is the 31st idle tick.
        if (++idleTicks_ <= RequestGrace(*wc)) return TaskStatus::Running;
        requested_ = false;
    }
    requested_ = true;
    idleTicks_ = 0;
    ++useRequests;
    SwitchToDefuserAndUse(*wc);
    return TaskStatus::Running;
}

// Runs on success, failure and abort alike. The hand is emptied only if the task had begun to aim,
// so a start that failed at once for lack of a defuser in reach leaves the bot's weapon alone.
void DefuseTheBomb::OnEnd() {
    requested_ = false;
    idleTicks_ = 0;
    if (!isDefusing) return;
    isDefusing = false;
    if (weapons::WeaponController* wc = WeaponsOf(owner.Value())) wc->SwitchUseable(nullptr, false, false);
}

void DefuseTheBomb::OnBehaviorRestart() {
    isDefusing = false;
    waitTimer = 0;
    requested_ = false;
}

// The listener holds this task's address, so it must be gone before the task is.
PlantDefuser::~PlantDefuser() { StopListening(); }

// Unhooks from the remembered defuser rather than the controller's present one, which may be
// another by now. Clearing the reference makes a repeated call harmless, and a defuser that no
// longer exists only has its reference cleared.
void PlantDefuser::StopListening() {
    if (EmpUtilities* d = listenedTo_.get())
        d->useCompletedEvent().RemoveListener(engine::Delegate<>::Bind<&PlantDefuser::OnUseCompleted>(this));
    listenedTo_ = {};
}

// Only notes the result; OnUpdate turns the flag into Success.
void PlantDefuser::OnUseCompleted() { placedObjective = true; }

TaskStatus PlantDefuser::OnUpdate() {
    AIEntity* bot = owner.Value();
    weapons::WeaponController* wc = WeaponsOf(bot);
    if (!bot || !objectiveTransforms.isBound()) return TaskStatus::Failure;
    const Vector3 at = bot->transform().position();
    bool onSite = false;
    // One site in range is enough, and null entries are skipped; an empty list leaves the bot off
    // site and the task fails.
    for (const engine::Ref<engine::Transform>& site : objectiveTransforms.Value())
        if (const engine::Transform* t = site.get(); t && Vector3::Distance(at, t->position()) <= minDistance) onSite = true;
    if (!onSite || !wc) return TaskStatus::Failure;
    // Comes after the site check, so a finished plant is reported only while the bot still stands
    // on a site, and before the request logic, so the defuser is not asked for again once placed.
    if (placedObjective) return TaskStatus::Success;
    // One request; another only once the last has ended without a plant under way.
    if (requested_ && !RequestBusy(*wc)) {
        // Once the grace has run out the flag falls here, and the block below issues the next
        // request in the same tick. While the controller is busy the count stays at zero, so a
        // long plant does not use up the grace.
        if (++idleTicks_ > RequestGrace(*wc)) requested_ = false;
    } else {
        idleTicks_ = 0;
    }
    if (!requested_) {
        requested_ = true;
        idleTicks_ = 0;
        ++useRequests;
        SwitchToDefuserAndUse(*wc);
    }
    EmpUtilities* cache = wc->empdefuserUseableCache.get();
    if (!cache) {
        engine::Debug::LogError("Our empdefuser useable cache is empty, can't deploy the bomb...");
        // Dropping the flag lets the next run ask again at once instead of waiting out the grace
        // of a request that led nowhere.
        requested_ = false;
        return TaskStatus::Failure;
    }
    // OnUpdate comes by here every tick while the plant runs; the flag keeps it to one listener
    // until OnBehaviorRestart clears it.
    if (!waitingForUse) {
        cache->useCompletedEvent().AddListener(engine::Delegate<>::Bind<&PlantDefuser::OnUseCompleted>(this));
        listenedTo_ = cache;
        waitingForUse = true;
    }
    return placedObjective ? TaskStatus::Success : TaskStatus::Running;
}

void PlantDefuser::OnBehaviorRestart() {
    // Unhooked before the flags are cleared, so a use left over from the last run cannot mark the
    // new one as planted.
    StopListening();
    waitingForUse = false;
    placedObjective = false;
    requested_ = false;
    idleTicks_ = 0;
}

// ---------------------------------------------------------------- a teammate's Plant ping

void PingFollower::Negative(AIEntity& bot) {
    bot.PlayVoiceLineOperator(VoiceLineID::FromOperatorStatus(OperatorStatusVoiceLine::Negative));
}

// A true result means the request is already dealt with: the shared command flag is down and the
// bot has answered, so the caller only has to return Failure.
bool PingFollower::RefusedLayer(AIEntity& bot) {
    if (pingLayer.Value() == kDestructibleWallLayer) return false;
    performingPingCommand.SetValue(false);
    Negative(bot);
    return true;
}

void MoveToPlacement::OnAwake() { WarnEmptyMask(*this, "groundMask", groundMask); }

TaskStatus MoveToPlacement::OnUpdate() {
    AIEntity* bot = owner.Value();
    // A ping of another kind, or a bot on the other side, fails without a voice line, since the
    // request was not meant for this task.
    if (!bot || teamAllegiance.Value() != PlayerSide::Attacker || pingType.Value() != PingType::Plant)
        return TaskStatus::Failure;
    if (RefusedLayer(*bot)) return TaskStatus::Failure;
    weapons::WeaponController* wc = WeaponsOf(bot);
    gadgets::PlaceWallAndFloorGadget* gadget = wc ? FirstWallGadget(*wc) : nullptr;
    if (!gadget || gadget->currentAmmo() <= 0) {
        Negative(*bot);
        return TaskStatus::Failure;
    }
    // The ray starts out from the wall and goes straight down to find the floor in front of it.
    // With a ping at (5, 1.5, 0), normal (1, 0, 0) and distance 1, it starts at (6, 1.5, 0); a
    // floor at height 0 gives the standing place (6, 0, 0).
    const Vector3 from = pingPosition.Value() + pingNormal.Value() * breachChargePlacementDistance;
    if (!engine::Physics::Raycast(from, Vector3::down(), hit, 50.0f, groundMask) ||
        gadgets::PlaceWallAndFloorGadget::isValid(hit) == gadgets::PlaceWallAndFloorGadget::kFloor) {
        Negative(*bot);
        performingPingCommand.SetValue(false);
        return TaskStatus::Failure;
    }
    standPosition = hit.point;
    // The seeker does the walking; the rotation handed over faces the wall.
    if (DynamicPassiveSeeking* seeker = dynamicPassiveSeeking.task)
        seeker->ForcefulOverrideDestination(standPosition, true, Quaternion::LookRotation(-pingNormal.Value(), Vector3::up()));
    bot->PlayVoiceLineOperator(VoiceLineID::FromOperatorStatus(OperatorStatusVoiceLine::OnIt));
    // Success means that the place is chosen and handed over, not that the bot has reached it.
    return TaskStatus::Success;
}

PlaceGenericGadget::~PlaceGenericGadget() {
    RemoveSwitchHandler();
    RemoveUseHandler();
}

// Uses the controller that was hooked, which need not be the owner's present one, and does nothing
// when no hook is set.
void PlaceGenericGadget::RemoveSwitchHandler() {
    if (weapons::WeaponController* wc = switchSource_.get())
        wc->useableSwitched.RemoveListener(
            engine::Delegate<Useable*>::Bind<&PlaceGenericGadget::OnUseableSwitched>(this));
    switchSource_ = {};
}

void PlaceGenericGadget::RemoveUseHandler() {
    if (player::UpperIKRotation* ik = hideSource_.get())
        if (HideGadget* ev = ik->hideGadget.get())
            ev->RemoveListener(engine::Delegate<>::Bind<&PlaceGenericGadget::OnHideGadget>(this));
    hideSource_ = {};
}

// Runs in phases marked by the flags. The first tick hooks the switch event and asks for the
// gadget; the switch handler hooks the hide event and triggers the deploy animation; the hide
// handler places the charge and sets `useableUsed`; from then on this method waits, empties the
// hand and returns Success.
TaskStatus PlaceGenericGadget::OnUpdate() {
    AIEntity* bot = owner.Value();
    if (!useableUsed) {
        // Between the request and the hide event there is nothing to poll, so the task idles here
        // and the conditions below are checked only when it starts.
        if (isRunning) return TaskStatus::Running;
        if (!bot || KnockedOut(*bot) || teamAllegiance.Value() != PlayerSide::Attacker ||
            pingType.Value() != PingType::Plant)
            return TaskStatus::Failure;
        if (RefusedLayer(*bot)) return TaskStatus::Failure;
        weapons::WeaponController* wc = WeaponsOf(bot);
        if (!wc || !FirstWallGadget(*wc)) return TaskStatus::Failure;
        RemoveSwitchHandler();
        // Hooked before the switch is asked for, so a switch that completes inside the call is
        // heard too.
        wc->useableSwitched.AddListener(engine::Delegate<Useable*>::Bind<&PlaceGenericGadget::OnUseableSwitched>(this));
        switchSource_ = wc;
        isSwitchingUseable = true;
        wc->SwitchToGadget();
        isRunning = true;
        return TaskStatus::Running;
    }
    if (deployTimer < deployWaitTime) {
        deployTimer += engine::Time::deltaTime();
        return TaskStatus::Running;
    }
    RemoveUseHandler();
    if (weapons::WeaponController* wc = WeaponsOf(bot)) wc->SwitchUseable(nullptr, false, false);
    return TaskStatus::Success;
}

// Serves a single switch: it unhooks itself first, so later weapon changes do not trigger the
// deploy again. The new item is not looked at here; OnHideGadget checks what is in hand.
void PlaceGenericGadget::OnUseableSwitched(Useable* const& /*next*/) {
    isSwitchingUseable = false;
    RemoveSwitchHandler();
    AIEntity* bot = owner.Value();
    if (!bot) return;
    if (player::UpperIKRotation* ik = IkOf(*bot)) {
        // The event object is made on first need; an existing one is kept, along with its other
        // listeners.
        if (!ik->hideGadget) ik->hideGadget = std::make_unique<HideGadget>();
        RemoveUseHandler();
        ik->hideGadget->AddListener(engine::Delegate<>::Bind<&PlaceGenericGadget::OnHideGadget>(this));
        hideSource_ = ik;
    }
    waitingForDeploy = true;
    // Triggered last, so the hide listener is in place before the animation starts.
    bot->SetTriggerAnimator("Deploy", false, true, false, false);
}

void PlaceGenericGadget::OnHideGadget() {
    useableUsed = true;
    isRunning = false;
    waitingForDeploy = false;
    weapons::WeaponController* wc = WeaponsOf(owner.Value());
    // The cast checks that the hand holds a wall gadget at this moment; after a change to
    // something else nothing is placed.
    auto* gadget = wc ? dynamic_cast<gadgets::PlaceWallAndFloorGadget*>(wc->currentUseable.get()) : nullptr;
    if (gadget)
        gadget->AIPlace(BreachChargePosition(pingPosition.Value(), pingNormal.Value()),
                        BreachChargeRotation(pingNormal.Value()));
}

void PlaceGenericGadget::OnEnd() {
    isRunning = false;
    useableUsed = false;
    if (isSwitchingUseable) RemoveSwitchHandler();
    if (waitingForDeploy) RemoveUseHandler();
    isSwitchingUseable = false;
    waitingForDeploy = false;
}

// Besides the clean-up of OnEnd, a restart ends the ping command, which a plain end of the task
// leaves to the tree.
void PlaceGenericGadget::OnBehaviorRestart() {
    OnEnd();
    performingPingCommand.SetValue(false);
    deployTimer = 0;
}

// ---------------------------------------------------------------- door barricades

HandleDoorFortification::~HandleDoorFortification() { StopListening(); }

void HandleDoorFortification::StopListening() {
    if (weapons::WeaponController* wc = listenedTo_.get())
        wc->buildingCompletedEvent.RemoveListener(
            engine::Delegate<>::Bind<&HandleDoorFortification::OnBuildingCompleted>(this));
    listenedTo_ = {};
}

void HandleDoorFortification::OnAwake() { WarnEmptyMask(*this, "hitableLayermask", hitableLayermask); }

void HandleDoorFortification::OnStart() {
    AIEntity* bot = owner.Value();
    IFortificationZone* zone = fortificationZone.Value();
    if (!bot) return;
    if (engine::Transform* head = bot->headCamera.get(); head && zone) {
        // Aims one unit above the zone's own position.
        const Vector3 d = zone->transform().position() + Vector3::up() - head->position();
        if (d.sqrMagnitude() > 1e-10f) targetHeadRotation = Quaternion::LookRotation(d, Vector3::up());
    }
    // Keeps the bot standing in front of the door while it works; OnEnd lets the agent go again.
    if (engine::NavMeshAgent* agent = bot->aiAgent()) agent->isStopped = true;
}

// Chooses where the next blow goes. A sphere swept 5 units along the view finds what the bot would
// strike, and its hit point becomes the aim. On a miss the aim is the direction to the zone plus
// world up, jittered by up to 0.1 per axis: a zone level and straight ahead gives (0, 1, 1) before
// jitter, 45 degrees upward.
void HandleDoorFortification::PickNewHitAim(AIEntity& bot, IFortificationZone& zone) {
    engine::Transform* head = bot.headCamera.get();
    if (!head) return;
    engine::RaycastHit hit;
    if (engine::Physics::SphereCast(head->position(), sphereCastRadius, head->forward(), hit, 5.0f, hitableLayermask)) {
        const Vector3 d = hit.point - head->position();
        if (d.sqrMagnitude() > 1e-10f) targetHeadRotation = Quaternion::LookRotation(d, Vector3::up());
        return;
    }
    auto& random = engine::Random::Global();
    const float x = random.Range(-0.1f, 0.1f);
    const float y = random.Range(-0.1f, 0.1f);
    const float z = random.Range(-0.1f, 0.1f);
    const Vector3 d = ((zone.transform().position() - head->position()).normalized() + Vector3::up() + Vector3{x, y, z})
                          .normalized();
    if (d.sqrMagnitude() > 1e-10f) targetHeadRotation = Quaternion::LookRotation(d, Vector3::up());
}

TaskStatus HandleDoorFortification::OnUpdate() {
    // While the build runs nothing else happens here, not even the head turn; only
    // OnBuildingCompleted or OnEnd lowers the flag.
    if (waitingForFortification) return TaskStatus::Running;
    AIEntity* bot = owner.Value();
    IFortificationZone* zone = fortificationZone.Value();
    if (!bot || !zone) return TaskStatus::Failure;
    engine::Transform* head = bot->headCamera.get();
    if (head)
        head->SetRotation(Nlerp(head->rotation(), targetHeadRotation, engine::Time::deltaTime() * headRotationLerpSpeed));
    if (buildingCompleted) {
        buildingCompleted = false;
        return TaskStatus::Success;
    }
    // Spaces out the attempts: with `waitframes` at 3, three ticks only turn the head and the
    // fourth goes on, with the counter back at 0.
    if (waitCounter < waitframes) {
        ++waitCounter;
        return TaskStatus::Running;
    }
    waitCounter = 0;
    if (head) {
        // A quaternion and its negative are the same rotation, hence the absolute value. Near 1
        // the arc cosine is very sensitive to rounding, so a dot above 0.999999, less than about
        // 0.17 degrees apart, is taken as no angle at all.
        const float dot = engine::Mathf::Abs(Quaternion::Dot(head->rotation(), targetHeadRotation));
        const float angle = dot > 0.999999f ? 0.0f : Quaternion::Angle(head->rotation(), targetHeadRotation);
        // The counter has already been reset, so a head still 1 degree or more off waits another
        // full round before the next check.
        if (angle >= 1.0f) return TaskStatus::Running;
    }
    weapons::WeaponController* wc = WeaponsOf(bot);
    if (!wc) return TaskStatus::Failure;
    player::UpperIKRotation* ik = IkOf(*bot);
    if (teamAllegiance.Value() == PlayerSide::Defender) {
        // This branch may run many times in one task; unhooking first keeps it to one listener.
        // The hook comes before AIFortify so that a completion during that call is heard.
        StopListening();
        wc->buildingCompletedEvent.AddListener(
            engine::Delegate<>::Bind<&HandleDoorFortification::OnBuildingCompleted>(this));
        listenedTo_ = wc;
        if (ik) ik->TurnOffAimIK();
        if (!forceMeleeAttack && wc->AIFortify(zone)) {
            waitingForFortification = true;
            return TaskStatus::Running;
        }
        // The controller did not take the job, so the aim IK switched off for it comes back at
        // once. A zone that is not constructed then leaves nothing to do; a constructed one is
        // struck by hand, and `forceMeleeAttack` keeps later ticks from trying to build again.
        if (ik) ik->TurnOnAimIK();
        if (!zone->isConstructed()) return TaskStatus::Success;
        wc->MeleeInput();
        PickNewHitAim(*bot, *zone);
        engine::Debug::LogError(kNoBuildItemError);
        forceMeleeAttack = true;
        return TaskStatus::Running;
    }
    if (!zone->isConstructed()) return TaskStatus::Success;
    wc->MeleeInput();
    // The new aim is chosen after the blow, so the waiting ticks that follow turn the head to it
    // before the next one.
    PickNewHitAim(*bot, *zone);
    return TaskStatus::Running;
}

void HandleDoorFortification::OnBuildingCompleted() {
    waitingForFortification = false;
    IFortificationZone* zone = fortificationZone.Value();
    // Success is flagged only if the zone stands unconstructed when the work ends. Otherwise
    // lowering the wait flag simply sends OnUpdate through its steps again.
    if (zone && !zone->isConstructed()) buildingCompleted = true;
    StopListening();
    if (zone) zone->SetInAiUse(false);
}

// An abort in the middle of a build ends here too, so everything the task took hold of is given
// back: the aim IK, the zone's in-use mark and the agent's movement. Without this the bot would
// stay rooted and the zone marked as taken.
void HandleDoorFortification::OnEnd() {
    AIEntity* bot = owner.Value();
    if (bot)
        if (player::UpperIKRotation* ik = IkOf(*bot)) ik->TurnOnAimIK();
    buildingCompleted = false;
    waitCounter = 0;
    if (IFortificationZone* zone = fortificationZone.Value()) zone->SetInAiUse(false);
    if (engine::NavMeshAgent* agent = bot ? bot->aiAgent() : nullptr) {
        agent->isStopped = false;
        agent->stoppingDistance = cachedStopDistance;
    }
    waitingForFortification = false;
}

// ---------------------------------------------------------------- registration

void RegisterObjectiveTasks(bt::TaskFactory& f) {
    // A pointer to an inherited member has the base class's type, even when named through the
    // derived class; As turns it into one of the registered class.
    f.Register<PickUpDefuser>("PickUpDefuser")
        .Field("owner", As<PickUpDefuser>(&DefuserApproach::owner))
        .Field("maxTimeToWait", As<PickUpDefuser>(&DefuserApproach::maxTimeToWait))
        .Field("angleToPickup", &PickUpDefuser::angleToPickup)
        .Field("headRotationLerpSpeed", As<PickUpDefuser>(&DefuserApproach::headRotationLerpSpeed))
        .Field("distanceCheck", As<PickUpDefuser>(&DefuserApproach::distanceCheck));
    f.Register<DefuseTheBomb>("DefuseTheBomb")
        .Field("owner", As<DefuseTheBomb>(&DefuserApproach::owner))
        .Field("maxTimeToWait", As<DefuseTheBomb>(&DefuserApproach::maxTimeToWait))
        .Field("angleToDefuse", &DefuseTheBomb::angleToDefuse)
        .Field("headRotationLerpSpeed", As<DefuseTheBomb>(&DefuserApproach::headRotationLerpSpeed))
        .Field("distanceCheck", As<DefuseTheBomb>(&DefuserApproach::distanceCheck));
    f.Register<PlantDefuser>("PlantDefuser")
        .Field("owner", &PlantDefuser::owner)
        .Field("objectiveTransforms", &PlantDefuser::objectiveTransforms)
        .Field("minDistance", &PlantDefuser::minDistance);
    // Adds the fields both ping tasks inherit. The tag is a null pointer that only carries the
    // type and is not dereferenced; the registration is returned so that each task can chain its
    // own fields.
    auto ping = [](auto reg, auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        reg.Field("owner", As<T>(&PingFollower::owner))
            .Field("teamAllegiance", As<T>(&PingFollower::teamAllegiance))
            .Field("performingPingCommand", As<T>(&PingFollower::performingPingCommand))
            .Field("pingType", As<T>(&PingFollower::pingType))
            .Field("pingPosition", As<T>(&PingFollower::pingPosition))
            .Field("pingNormal", As<T>(&PingFollower::pingNormal))
            .Field("pingLayer", As<T>(&PingFollower::pingLayer));
        return reg;
    };
    ping(f.Register<MoveToPlacement>("MoveToPlacement"), static_cast<MoveToPlacement*>(nullptr))
        .Field("dynamicPassiveSeeking", &MoveToPlacement::dynamicPassiveSeeking)
        .Field("breachChargePlacementDistance", &MoveToPlacement::breachChargePlacementDistance)
        .LayerMaskField("groundMask", &MoveToPlacement::groundMask);
    ping(f.Register<PlaceGenericGadget>("PlaceGenericGadget"), static_cast<PlaceGenericGadget*>(nullptr))
        .Field("deployWaitTime", &PlaceGenericGadget::deployWaitTime);
    f.Register<HandleDoorFortification>("HandleDoorFortification")
        .Field("owner", &HandleDoorFortification::owner)
        .Field("fortificationZone", &HandleDoorFortification::fortificationZone)
        .Field("teamAllegiance", &HandleDoorFortification::teamAllegiance)
        .LayerMaskField("hitableLayermask", &HandleDoorFortification::hitableLayermask)
        .Field("sphereCastRadius", &HandleDoorFortification::sphereCastRadius)
        .Field("waitframes", &HandleDoorFortification::waitframes)
        .Field("headRotationLerpSpeed", &HandleDoorFortification::headRotationLerpSpeed);
    f.Register<HandleFortification>("HandleFortification");
}

}  // namespace quelmark::ai

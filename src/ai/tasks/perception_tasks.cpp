/*
 * Implements the checks a bot's behaviour tree branches on: whom it sees, who threatens it,
 * barricades in its way, the state of the match and the defuser, pings, and path or distance
 * readings. A check usually answers with Success or Failure and leaves what it found in shared
 * variables for later tasks to read. Timers, latches and scan positions live in task fields
 * between ticks, so the start, restart and reset hooks decide how long an answer lasts. Tasks that
 * listen to events set flags in the handler and report them in OnUpdate. The registration at the
 * end ties each task's fields to the names the factory knows them by.
 */
#include "ai/tasks/perception_tasks.hpp"

#include <array>
#include <cmath>
#include <span>
#include <typeinfo>

#include "ai/navigation/ai_entity.hpp"
#include "ai/navigation/ai_manager.hpp"
#include "ai/navigation/ai_movement_controller.hpp"
#include "ai/tasks/seeking_tasks.hpp"
#include "ai/tasks/task_support.hpp"
#include "core/services/gadget_services.hpp"
#include "engine/log.hpp"
#include "engine/nav_agent.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "match/bomb_defuse_gamemode.hpp"
#include "match/game_mode.hpp"
#include "match/objective_entity.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::ai {

using bt::TaskStatus;
using engine::Vector3;

namespace {

// Passed to the linecasts that should be stopped by solid colliders only, so that a trigger volume
// between two players does not block the view.
constexpr auto kIgnoreTriggers = engine::QueryTriggerInteraction::Ignore;

TaskStatus Result(bool success) { return success ? TaskStatus::Success : TaskStatus::Failure; }

double Now() { return engine::Time::time(); }

// Whether `candidate` counts as an ally of a bot of side `side`; a candidate without a match
// player logs the warning and counts as none.
bool IsAlly(const player::PlayerEntity& candidate, PlayerSide side) {
    const MatchPlayer* p = MatchPlayerOf(candidate);
    if (!p) {
        engine::Debug::LogWarning("Player is not set on the agent");
        return false;
    }
    return SameSide(p->side, side);
}

}  // namespace

// ---------------------------------------------------------------- CheckForTargets

void CheckForTargets::OnAwake() { WarnEmptyMask(*this, "targetLayerMask", targetLayerMask); }

// Resets the loss clock and makes a search due as soon as the game clock stands at checkInterval
// or more past zero. targetTransform is left alone, so a target remembered from an earlier start
// still gives Success until a search or the loss check drops it.
void CheckForTargets::OnStart() {
    timeSinceLastSeen = 0;
    lastCheckTime = 0;
    targetInLOS.SetValue(false);
}

// Forgets the target in the three places that hold it: this task, the shared variable and the bot,
// which may be null. The last known position is not touched; a caller that wants it gone clears it
// itself.
void CheckForTargets::Drop(AIEntity* bot) {
    targetTransform = nullptr;
    targetEntity.SetValue(nullptr);
    if (bot) bot->SetCurrentTarget(nullptr);
}

// Works in two parts: every tick checks that the current target still counts, while the costly
// search runs at most once per checkInterval. Between searches, and for a while after sight is
// lost, the answer rests on the remembered targetTransform, so Success means "has a target" and
// not "sees it now"; targetInLOS tells the two apart.
TaskStatus CheckForTargets::OnUpdate() {
    AIEntity* bot = owner.Value();
    if (Entity* target = targetEntity.Value()) {
        const auto* person = dynamic_cast<const player::PlayerEntity*>(target);
        // A person is lost only when health is zero and isAlive is false together; one of the two
        // alone keeps them as the target. Any other entity is lost once its object is inactive in
        // the scene.
        const bool lost = person ? (person->health() == 0 && !person->isAlive) : !target->gameObject().activeInHierarchy();
        if (lost) {
            targetInLOS.SetValue(false);
            Drop(bot);
            return TaskStatus::Failure;
        }
    }
    if (!bot) return TaskStatus::Failure;
    const double now = Now();
    if (now - lastCheckTime >= checkInterval) {
        lastCheckTime = now;
        if (engine::Transform* found = Search(*bot)) {
            targetInLOS.SetValue(true);
            targetTransform = found;
            targetPosition.SetValue(found->position());
            timeSinceLastSeen = 0;
            // Search returns only the point to aim at and sets the bot's current target on the
            // way, so the matching entity is read back from the bot.
            targetEntity.SetValue(bot->currentTarget());
        } else {
            // Lost time is counted in steps of checkInterval, one per failed search, not measured.
            // With a checkInterval of 0.5 and a loseTargetTime of 2, the fourth miss in a row
            // drops the target and zeroes the position; the three before it keep both, so that
            // other tasks can still go to the last place seen.
            timeSinceLastSeen += checkInterval;
            targetInLOS.SetValue(false);
            if (timeSinceLastSeen >= loseTargetTime) {
                targetPosition.SetValue({});
                Drop(bot);
            }
        }
    }
    return Result(targetTransform.get() != nullptr);
}

// Finds the nearest visible enemy and returns the transform to aim at, or null. A candidate must
// not be an ally, must lie inside the view angle, must have a free line from the bot's head and
// must be nearer than the best so far. The bot's current target is changed during the loop
// whenever a nearer candidate turns up, so it ends on the same entity as the returned point. When
// nothing is found the old target stays; OnUpdate decides when to drop it.
engine::Transform* CheckForTargets::Search(AIEntity& bot) {
    AIManager* directory = AIManager::instance();
    if (!directory) return nullptr;
    const PlayerSide side = SideOf(bot);
    const Vector3 botPosition = bot.transform().position();
    const Vector3 head = HeadPosition(bot);
    const Vector3 forward = HeadForward(bot);
    float best = std::numeric_limits<float>::max();
    engine::Transform* found = nullptr;
    for (const engine::Ref<Entity>& ref : directory->allEntities) {
        Entity* entity = ref.get();
        if (!entity) continue;
        engine::Transform* point = nullptr;
        if (auto* person = dynamic_cast<player::PlayerEntity*>(entity)) {
            if (person == &bot || IsAlly(*person, side)) continue;
            // A person is aimed at through the head camera, or through the body's transform when
            // there is no camera.
            point = person->headCamera.get();
            if (!point) point = &person->transform();
        } else {
            // Entities that are not players are targets only for bots on a side other than
            // Attacker.
            if (side == PlayerSide::Attacker) continue;
            point = &entity->transform();
        }
        const Vector3 p = point->position();
        // Written as a negated less-than so that an angle that is not a number also rejects the
        // candidate. The limit is measured from the forward direction to one side: a
        // fieldOfViewAngle of 60 covers a cone 120 degrees wide. It stands before the linecast, so
        // no ray is spent on candidates outside the view.
        if (!(AngleBetween(forward, p - botPosition) < fieldOfViewAngle)) continue;
        if (engine::Physics::Linecast(head, p, targetLayerMask, kIgnoreTriggers)) continue;
        const float distance = Vector3::Distance(p, botPosition);
        if (distance >= best) continue;
        best = distance;
        found = point;
        if (!bot.IsTargeting(entity)) {
            bot.SetCurrentTarget(entity);
            targetIsPerson.SetValue(dynamic_cast<player::PlayerEntity*>(entity) != nullptr);
        }
    }
    return found;
}

// Goes further than OnStart: a restart of the tree also forgets the target and its last position,
// so nothing from the previous run leads the bot on.
void CheckForTargets::OnBehaviorRestart() {
    targetInLOS.SetValue(false);
    targetPosition.SetValue({});
    Drop(owner.Value());
}

// ---------------------------------------------------------------- AreWeTargets

void AreWeTargets::OnAwake() {
    currentWaitTime = waitBeforeFailing + engine::Random::Global().Range(0.0f, maxRandomWaitTime);
    WarnEmptyMask(*this, "lineOfSightMask", lineOfSightMask);
}

// Success means that the bot has a reason to hide: it must reload, its health is low, or its own
// target has it in view. When the last of these ends because sight is blocked, a bot already
// hiding keeps Success for currentWaitTime, so that it does not leave cover the moment the line
// breaks.
TaskStatus AreWeTargets::OnUpdate() {
    AIEntity* bot = owner.Value();
    if (!bot) {
        isHiding = false;
        return TaskStatus::Failure;
    }
    if (bot->needReload()) {
        isHiding = true;
        return TaskStatus::Success;
    }
    // Low health short-circuits the second test, so on those ticks no line is cast and the clock
    // for lost sight is not touched.
    if (bot->health() <= lowHealthThreshold || TargetedByOwnTarget(*bot)) {
        isHiding = true;
        return TaskStatus::Success;
    }
    // Only a bot that was already hiding profits from the wait; otherwise the code falls through
    // to Failure. When the wait runs out, isHiding is cleared below. The next blocked test starts
    // a new wait, but that one cannot bring Success back, because isHiding is false by then.
    if (isWaitingForLOS) {
        if (Now() - losLostTime >= currentWaitTime) {
            isWaitingForLOS = false;
        } else if (isHiding) {
            return TaskStatus::Success;
        }
    }
    isHiding = false;
    return TaskStatus::Failure;
}

// Tells whether the entity this bot targets is turned against it. Another bot is asked for its
// target directly; for other players the view direction must point at this bot within playerAngle.
// Both cases then need a free line. The test for a bot has to come first, since a bot also passes
// the cast to PlayerEntity. Entities of other kinds give false.
bool AreWeTargets::TargetedByOwnTarget(AIEntity& bot) {
    Entity* threat = targetEntity.Value();
    if (!threat) return false;
    const Vector3 ownerPosition = bot.transform().position();
    if (auto* otherBot = dynamic_cast<AIEntity*>(threat)) {
        if (!otherBot->IsTargeting(&bot)) return false;
        return SightTest(otherBot->transform().position(), ownerPosition);
    }
    if (auto* person = dynamic_cast<player::PlayerEntity*>(threat)) {
        const Vector3 head = HeadPosition(*person);
        Vector3 d = ownerPosition - head;
        // When both points almost coincide the direction becomes the zero vector, which avoids
        // dividing by a length near zero.
        d = d.magnitude() > 1e-5f ? d.normalized() : Vector3{};
        if (AngleBetween(HeadForward(*person), d) > playerAngle) return false;
        return SightTest(head, ownerPosition);
    }
    return false;
}

// Besides answering, this keeps the clock for lost sight. A free line stops it, the first blocked
// line starts it, and further blocked lines leave it running, so losLostTime marks the start of
// the blockage and is not pushed forward on each tick.
bool AreWeTargets::SightTest(Vector3 from, Vector3 to) {
    if (!engine::Physics::Linecast(from, to, lineOfSightMask)) {
        isWaitingForLOS = false;
        return true;
    }
    if (isWaitingForLOS) return false;
    isWaitingForLOS = true;
    losLostTime = Now();
    // Drawn anew for each loss of sight, so bots do not all leave cover after the same delay. With
    // a waitBeforeFailing of 2 and a maxRandomWaitTime of 1 the wait lies between 2 and 3 seconds.
    currentWaitTime = waitBeforeFailing + engine::Random::Global().Range(0.0f, maxRandomWaitTime);
    return false;
}

// ---------------------------------------------------------------- FieldOfView, FieldOfViewAlert

void FieldOfViewScan::OnAwake() {
    // The mask is used only when the sight test is switched on, so an empty one is worth a warning
    // only then.
    if (lineOfSight) WarnEmptyMask(*this, "losLayerMask", losLayerMask);
}

void FieldOfViewScan::OnStart() { FillOwner(owner, *this, targetObject); }

// Examines one player per tick to spread the cost, then needs one more tick to conclude. With 10
// players, updates 1 to 10 return Failure while _bestTarget gathers the best candidate, and update
// 11 publishes it. Failure during a scan therefore does not mean that nobody is visible. After a
// success, SuccessCooldown answers first and the scan rests meanwhile.
TaskStatus FieldOfViewScan::OnUpdate() {
    if (SuccessCooldown(succeeded, timer, successCooldown)) return TaskStatus::Success;
    player::PlayerEntity* self = owner.Value();
    AIManager* directory = AIManager::instance();
    if (!self || !directory) return TaskStatus::Failure;
    const auto& list = directory->playerEntities;
    auto& objects = gameObjectsToCheck.Ref();
    objects.clear();
    // Mirrors the directory's list index by index, with null for an empty entry. It is rebuilt on
    // every scanning tick, so other tasks see the current players even though only one of them is
    // examined.
    for (const auto& e : list) objects.emplace_back(e ? &e->gameObject() : nullptr);
    const int32_t count = static_cast<int32_t>(list.size());
    if (_iterator < count) {
        player::PlayerEntity* candidate = list[static_cast<size_t>(_iterator)].get();
        // Advanced before any test, so that a missing or rejected candidate cannot hold the scan
        // at the same index.
        ++_iterator;
        if (!candidate || candidate == self) return TaskStatus::Failure;
        const PlayerSide side = SideOf(*self);
        if (alert_ && IsAlly(*candidate, side)) return TaskStatus::Failure;
        const Vector3 forward = HeadForward(*self);
        // The alert variant measures from body origin to body origin, the plain one from chest to
        // chest. The start of the linecast below differs between them too, while both aim it at
        // the candidate's camera mount.
        const Vector3 line = alert_ ? candidate->transform().position() - self->transform().position()
                                    : ChestPosition(*candidate) - ChestPosition(*self);
        if (AngleBetween(forward, line) > fov) return TaskStatus::Failure;
        // Without the sight test distances are not compared: each player inside the angle replaces
        // the one before, so the last such player in the list is the result.
        if (!lineOfSight) {
            _bestTarget = candidate;
            return TaskStatus::Failure;
        }
        const Vector3 from = alert_ ? CameraBridgePosition(*self) : ChestPosition(*self);
        if (engine::Physics::Linecast(from, CameraMountPosition(*candidate), losLayerMask, kIgnoreTriggers))
            return TaskStatus::Failure;
        const float distance = Vector3::Distance(candidate->transform().position(), self->transform().position());
        if (distance < _bestDistance) {
            bool take = true;
            // Allies reach this point only in the plain scan, as the alert variant has left them
            // out above. chanceToTargetAlly counts in thousandths: with 250, about one draw in
            // four falls below it and lets the ally be taken. The cast relies on alert_ being
            // false only for a FieldOfView.
            if (!alert_ && SameSide(SideOf(*candidate), side))
                take = static_cast<const FieldOfView*>(this)->chanceToTargetAlly >
                       static_cast<float>(engine::Random::Global().Range(0, 1000));
            if (take) {
                _bestTarget = candidate;
                _bestDistance = distance;
            }
        }
        return TaskStatus::Failure;
    }
    // Every player has been looked at. The scan state is put back before the result is judged, so
    // the next round starts from the first index and an infinite distance whether or not somebody
    // was found.
    _iterator = 0;
    _bestDistance = std::numeric_limits<float>::infinity();
    player::PlayerEntity* best = _bestTarget.get();
    _bestTarget = nullptr;
    // Written only at the end of a round, so during a scan it keeps the answer of the last
    // complete one.
    if (alert_) static_cast<FieldOfViewAlert*>(this)->isInLOS.SetValue(best != nullptr);
    if (!best) return TaskStatus::Failure;
    target.SetValue(best);
    succeeded = true;
    return TaskStatus::Success;
}

// ---------------------------------------------------------------- small sight tests

TaskStatus EvaluateAlert::OnUpdate() { return Result(alertStatus.Value()); }

void TargetInRange::OnAwake() { WarnEmptyMask(*this, "losBlockersMask", losBlockersMask); }
void TargetInRange::OnStart() { FillOwner(owner, *this, targetObject); }

// Works as a latch: after the angle and sight tests pass once, succeeded keeps the answer at
// Success for the cooldown without repeating them, so a target that slips behind cover for a
// moment still counts. The target's death is tested before the latch and ends it at once.
TaskStatus TargetInRange::OnUpdate() {
    player::PlayerEntity* t = target.Value();
    if (!t) return TaskStatus::Failure;
    if (!t->isAlive) {
        succeeded.SetValue(false);
        return TaskStatus::Failure;
    }
    if (succeeded.Value()) {
        // The latch is a shared variable, so a local copy goes through SuccessCooldown and
        // whatever is left in it is written back. This tick still returns Success, even when the
        // cooldown has just run out.
        bool flag = true;
        SuccessCooldown(flag, timer, successCooldown);
        succeeded.SetValue(flag);
        return TaskStatus::Success;
    }
    player::PlayerEntity* self = owner.Value();
    if (!self) return TaskStatus::Failure;
    if (AngleBetween(HeadForward(*self), ChestPosition(*t) - ChestPosition(*self)) > fov) return TaskStatus::Failure;
    if (engine::Physics::Linecast(CameraMountPosition(*self), CameraMountPosition(*t), losBlockersMask,
                                  kIgnoreTriggers))
        return TaskStatus::Failure;
    succeeded.SetValue(true);
    return TaskStatus::Success;
}

// Runs when the check fails. Release is called only if allowReleaseCall is set, so a tree can use
// this task as a pure test that leaves the weapon alone.
void TargetInRange::OnFailure() {
    if (!allowReleaseCall) return;
    if (player::PlayerEntity* self = owner.Value())
        if (weapons::WeaponController* wc = self->weaponController.get()) wc->Release();
}

void PositionInRange::OnStart() { FillOwner(owner, *this, targetObject); }

// Uses the same latch as TargetInRange but tests a point, and only its angle. Neither distance nor
// walls matter, so a position behind a wall succeeds as long as the head is turned towards it
// within fov.
TaskStatus PositionInRange::OnUpdate() {
    if (succeeded.Value()) {
        bool flag = true;
        SuccessCooldown(flag, timer, successCooldown);
        succeeded.SetValue(flag);
        return TaskStatus::Success;
    }
    player::PlayerEntity* self = owner.Value();
    if (!self) return TaskStatus::Failure;
    if (AngleBetween(HeadForward(*self), target.Value() - ChestPosition(*self)) > fov) return TaskStatus::Failure;
    succeeded.SetValue(true);
    return TaskStatus::Success;
}

void SimpleLineCastToTarget::OnAwake() { WarnEmptyMask(*this, "layermask", layermask); }
void SimpleLineCastToTarget::OnStart() { FillOwner(owner, *this, targetObject); }

// In the plain setting Success means that something on layermask lies between the two players;
// reverseOutput makes it a test for a free line. lineCastHit receives the answer after this
// reversal, not the raw hit, and keeps its old value when a player is missing.
TaskStatus SimpleLineCastToTarget::OnUpdate() {
    player::PlayerEntity* t = target.Value();
    player::PlayerEntity* self = owner.Value();
    if (!t || !self) return TaskStatus::Failure;
    const bool blocked =
        engine::Physics::Linecast(CameraBridgePosition(*self), ChestPosition(*t), layermask, kIgnoreTriggers);
    const bool success = reverseOutput ? !blocked : blocked;
    lineCastHit.SetValue(success);
    return Result(success);
}

TaskStatus IsSelf::OnUpdate() {
    player::PlayerEntity* a = owner.Value();
    player::PlayerEntity* b = entityToCheck.Value();
    if (!a || !b) return TaskStatus::Failure;
    if (a == b) return TaskStatus::Success;
    const NetworkView* va = a->view.get();
    const NetworkView* vb = b->view.get();
    // Two different objects still count as the same entity when their network views carry the same
    // object ID. A default Guid is ruled out first, because two views that both lack an ID would
    // otherwise match.
    return Result(va && vb && va->objectID != Guid() && va->objectID == vb->objectID);
}

TaskStatus AllegianceCheck::OnUpdate() { return Result(ownerAllegiance.Value() == allegianceCompare.Value()); }

// ---------------------------------------------------------------- barricades

void CheckForBarricades::OnAwake() { WarnEmptyMask(*this, "barricadeLayer", barricadeLayer); }
void CheckForBarricades::OnStart() { FillOwner(owner, *this, targetObject); }

// Looks straight ahead from the chest for a door barricade that is standing, then writes where and
// how fast to turn the view. A success is repeated for the cooldown without a new ray, so the
// random aim below is not drawn again on each tick.
TaskStatus CheckForBarricades::OnUpdate() {
    if (SuccessCooldown(succeeded, timer, successCooldown)) return TaskStatus::Success;
    player::PlayerEntity* self = owner.Value();
    if (!self) return TaskStatus::Failure;
    // Emptied first so that a miss cannot leave the hit of an earlier ray behind.
    hit = engine::RaycastHit{};
    if (!engine::Physics::Raycast(ChestPosition(*self), self->transform().forward(), hit, raycastDistance,
                                  barricadeLayer))
        return TaskStatus::Failure;
    engine::GameObject* hitObject = hit.gameObject();
    IFortificationZone* zone = hitObject ? hitObject->GetComponent<IFortificationZone>() : nullptr;
    if (!zone || zone->fortificationKind() != Fortifications::DOORBARRICADE) return TaskStatus::Failure;
    // Set before the test for a standing barricade, so it can also name a door zone whose
    // barricade is not up while the task returns Failure.
    barricadeTarget = zone;
    if (!zone->isConstructed()) return TaskStatus::Failure;
    const Vector3 v = zone->transform().position() - HeadPosition(*self);
    auto& random = engine::Random::Global();
    // Scatters the aim around the zone's origin along the world x and y axes; z stays exact. With
    // a v.x of 1 and an xOffset of 0.3, x lands between 0.7 and 1.3. The vector starts at the
    // head, so LookAngles gets a direction and not a place.
    const float x = random.Range(v.x - xOffset, v.x + xOffset);
    const float y = random.Range(v.y - yOffset, v.y + yOffset);
    targetDirection.SetValue(LookAngles({x, y, v.z}));
    targetSpeed.SetValue(desiredSpeed);
    succeeded = true;
    return TaskStatus::Success;
}

// Matters only while the agent stands on an off-mesh link whose owner belongs to a fortification
// zone. Success hands the zone of a standing door barricade to the task that deals with it,
// Running holds the bot back while the zone is in AI use, and everything else is Failure.
TaskStatus BlockingFortification::OnUpdate() {
    AIEntity* bot = owner.Value();
    engine::NavMeshAgent* agent = bot ? bot->aiAgent() : nullptr;
    if (!agent || !agent->isOnOffMeshLink()) return TaskStatus::Failure;
    const engine::OffMeshLinkData link = agent->currentOffMeshLinkData();
    engine::GameObject* linkObject = link.owner();
    if (!linkObject) return TaskStatus::Failure;
    IFortificationZone* zone = linkObject->GetComponentInParent<IFortificationZone>();
    if (!zone || !zone->isConstructed()) {
        // Only a door link holds the bot at its start; any other link (a vault, a gap) is being
        // crossed by the link mover, and a warp would drop the bot's path halfway.
        if (IsDoorLink(link)) agent->Warp(agent->transform().position());
        return TaskStatus::Failure;
    }
    // Nothing is remembered about this wait. The test for a standing barricade above runs again on
    // each tick and ends the wait once the barricade is gone.
    if (zone->isInAiUse()) return TaskStatus::Running;
    if (zone->fortificationKind() != Fortifications::DOORBARRICADE) return TaskStatus::Failure;
    fortificationZone.SetValue(zone);
    return TaskStatus::Success;
}

// ---------------------------------------------------------------- match situation

TaskStatus CheckMatchTime::OnUpdate() {
    StormvaleNetwork* net = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr;
    // The fallback makes the whole expression a temporary, and binding it to the const reference
    // extends its life to the end of the function. Without a network, current is thus a valid
    // empty pointer.
    const MatchPtr& current = net ? net->currentMatch() : MatchPtr();
    if (current && current->matchState != MatchState::GamePhase) return TaskStatus::Failure;
    if (!match::GameMode::instance() || !current) return TaskStatus::Failure;
    const auto t = static_cast<float>(current->matchTimer);
    // Zero counts as "no time known". Without this line it would lie below any positive threshold
    // and report a late match.
    if (t == 0) return TaskStatus::Failure;
    if (softCheckPassed) return TaskStatus::Success;
    // The soft threshold allows one roll per tree run. With a soft threshold of 60, a hard one of
    // 30 and a chance of 40, the check at 60 succeeds in about 40 of 100 cases and stays
    // successful from then on. The others fail until the timer is down to 30, where every bot
    // succeeds.
    if (!softCheckDone && t <= static_cast<float>(softThresholdTime)) {
        softCheckDone = true;
        if (engine::Random::Global().Range(0, 100) < successChanceAfterSoftThreshold) {
            softCheckPassed = true;
            return TaskStatus::Success;
        }
    }
    return Result(t <= static_cast<float>(hardThresholdTime));
}

// Opens the roll again, so a bot that failed it in the last run gets a new chance in this one.
void CheckMatchTime::OnBehaviorRestart() {
    softCheckDone = false;
    softCheckPassed = false;
}
void CheckMatchTime::OnReset() { OnBehaviorRestart(); }

TaskStatus DoWeHaveObjective::OnUpdate() {
    AIEntity* bot = owner.Value();
    const AINetworkView* v = bot ? bot->aiView.get() : nullptr;
    const MatchPlayerPtr& p = v ? v->currentPlayer() : MatchPlayerPtr();
    return Result(p && p->hasObjectiveUtility());
}

IsDefuserBeingDefused::~IsDefuserBeingDefused() { Unsubscribe(); }

// The flag lets the destructor and every restart call this freely, since the listener is removed
// only if it was added. The delegate points at this task, so it has to be gone before the task is
// destroyed.
void IsDefuserBeingDefused::Unsubscribe() {
    if (!eventSubscribed) return;
    player::OnEmpBombDefusingStateChangedEvent::RemoveGlobalListener(
        engine::Delegate<bool, std::string>::Bind<&IsDefuserBeingDefused::OnDefusingStateChanged>(this));
    eventSubscribed = false;
}

void IsDefuserBeingDefused::OnStart() {
    // The task can start many times in one tree run; the flag keeps a repeated start from adding a
    // second listener.
    if (eventSubscribed) return;
    player::OnEmpBombDefusingStateChangedEvent::AddGlobalListener(
        engine::Delegate<bool, std::string>::Bind<&IsDefuserBeingDefused::OnDefusingStateChanged>(this));
    eventSubscribed = true;
}

void IsDefuserBeingDefused::OnDefusingStateChanged(const bool& isDefusing, const std::string& playerId) {
    AIEntity* bot = owner.Value();
    const NetworkView* v = bot ? bot->aiView.get() : nullptr;
    // The bot's own defusal is left out by player ID, so the check speaks only of others. A bot
    // without a network view cannot tell them apart and takes every event.
    if (v && playerId == v->playerID) return;
    someoneIsDefusing = isDefusing;
}

TaskStatus IsDefuserBeingDefused::OnUpdate() { return Result(someoneIsDefusing); }

// Pairs with OnStart, which subscribes again when the task next runs.
void IsDefuserBeingDefused::OnBehaviorRestart() { Unsubscribe(); }

void BombDefuserSteering::OverrideSeekers(Vector3 position) {
    // The check runs every tick while a lower branch runs: a seeker still on its way to this
    // place keeps its path (a new one each tick would hold it in path planning and never let it
    // arrive); one that a fight took off its way is sent again.
    constexpr float kSamePlace = 0.1f;
    for (DynamicPassiveSeeking* seeker : dynamicPassiveSeeking.tasks) {
        if (!seeker) continue;
        if (seeker->HeadingTo(position, kSamePlace)) continue;
        seeker->ForcefulOverrideDestination(position, true, std::nullopt);
    }
}

// Sends the seekers to a dropped defuser that has been detected. isBombDefuseGamemode works as a
// lasting "not this mode" mark: once it is cleared, later ticks return at the first line without
// looking up the mode again. The mode itself is cached after the first match.
TaskStatus CheckForBombCarrier::OnUpdate() {
    if (!isBombDefuseGamemode) return TaskStatus::Failure;
    if (!gameMode) {
        match::GameMode* mode = match::GameMode::instance();
        // Demands exactly this class, so a mode derived from it does not count. The exact match is
        // also what makes the static_cast below valid.
        if (!mode || typeid(*mode) != typeid(match::BombDefuseGamemode)) {
            isBombDefuseGamemode = false;
            return TaskStatus::Failure;
        }
        gameMode = static_cast<match::BombDefuseGamemode*>(mode);
    }
    match::DefuserObject* defuser = gameMode->empBombDefuser.get();
    if (!defuser || !gameMode->isDefuserDropped || !defuser->isDetected()) return TaskStatus::Failure;
    // Taken up meanwhile (its removal deactivates it): nothing lies there any more.
    if (!defuser->gameObject().activeInHierarchy()) return TaskStatus::Failure;
    OverrideSeekers(defuser->transform().position());
    return TaskStatus::Success;
}

// Sends the seekers to a planted defuser. Unlike CheckForBombCarrier it looks the mode up on every
// tick and accepts derived modes through dynamic_cast. It also does not ask whether the defuser
// was detected: once planted, its place is used as it is.
TaskStatus CheckForBombPlant::OnUpdate() {
    if (!isBombDefuseGamemode) return TaskStatus::Failure;
    gameMode = dynamic_cast<match::BombDefuseGamemode*>(match::GameMode::instance());
    match::BombDefuseGamemode* mode = gameMode.get();
    if (!mode) {
        isBombDefuseGamemode = false;
        return TaskStatus::Failure;
    }
    if (!mode->isDefuserPlanted) return TaskStatus::Failure;
    match::DefuserObject* defuser = mode->empBombDefuser.get();
    if (!defuser) return TaskStatus::Failure;
    OverrideSeekers(defuser->transform().position());
    return TaskStatus::Success;
}

TaskStatus AreWeInObjectiveZone::OnUpdate() {
    AIEntity* bot = owner.Value();
    return Result(bot && bot->isInObjectiveZone);
}

namespace {
// Adding and removing must name the same method and object for the removal to match, so both build
// their delegate here.
engine::Delegate<> DetectionListener(ListenForObjectiveDetection* task) {
    return engine::Delegate<>::Bind<&ListenForObjectiveDetection::OnObjectiveDetected>(task);
}
}  // namespace

ListenForObjectiveDetection::~ListenForObjectiveDetection() {
    match::OnObjectiveDetected::RemoveGlobalListener(DetectionListener(this));
}

void ListenForObjectiveDetection::OnAwake() {
    // Removing first means that a second awake leaves one listener and not two; removing one that
    // was not added changes nothing.
    match::OnObjectiveDetected::RemoveGlobalListener(DetectionListener(this));
    match::OnObjectiveDetected::AddGlobalListener(DetectionListener(this));
}

void ListenForObjectiveDetection::OnObjectiveDetected() { eventEnabled.SetValue(true); }

// The answer lives in the shared variable, so Success lasts until something writes false there.
// Without a bound variable the task has nowhere to read from and fails.
TaskStatus ListenForObjectiveDetection::OnUpdate() { return Result(eventEnabled.isBound() && eventEnabled.Value()); }

void ListenForObjectiveDetection::OnBehaviorComplete() {
    match::OnObjectiveDetected::RemoveGlobalListener(DetectionListener(this));
}

void PingTypeCheck::OnStart() {
    // Without a tree the flag stays clear, so a later start tries again. With one, the handler is
    // registered once and stays until OnReset.
    if (registerPingEvent || !tree()) return;
    registerPingEvent = true;
    tree()->RegisterEvent(kDirectEvent, this, &PingTypeCheck::OnDirect);
}

void PingTypeCheck::OnDirect(PingCommand command) {
    // A ping with a position that is not finite is dropped before anything is written, so the
    // type, position, normal and layer seen by other tasks come from one and the same ping.
    if (RejectNonFinite(kDirectEvent, command.position)) return;
    currentPingType.SetValue(command.type);
    pingPosition.SetValue(command.position);
    pingNormal.SetValue(command.normal);
    pingLayer.SetValue(command.physicsLayer);
    pingEventReceived = true;
}

// pingEventReceived is not cleared here: from the first accepted ping on, each update succeeds
// until OnReset, and a newer ping simply replaces the shared values.
TaskStatus PingTypeCheck::OnUpdate() {
    if (!pingEventReceived) return TaskStatus::Failure;
    pingTypeComparer = currentPingType.Value();
    return TaskStatus::Success;
}

// The flags are cleared even without a tree, so that the next start registers again; only the
// removal of the handler needs one.
void PingTypeCheck::OnReset() {
    registerPingEvent = false;
    pingEventReceived = false;
    if (tree()) tree()->UnregisterEvent(kDirectEvent, this, &PingTypeCheck::OnDirect);
}

TaskStatus DestinationTypeCheck::OnUpdate() {
    const DestinationType current = currentDestinationType.Value();
    // Succeeds on an exact match or, with successIfNotNone set, on any destination but None. A
    // comparer of None still matches a current None, whatever the flag says.
    return Result(current == destinationComparer.Value() || (successIfNotNone && current != DestinationType::None));
}

// ---------------------------------------------------------------- bookkeeping

void TreeTimer::OnAwake() {
    // Drawn once per awake and not per round, so a timer keeps its random length each time it
    // starts over.
    if (randomizeTimer) randomizedLength = engine::Random::Global().Range(minLength, maxLength);
}

TaskStatus TreeTimer::OnUpdate() {
    // Time adds up only on ticks in which the task is updated, so a timer in a branch that is not
    // reached stands still.
    timer += engine::Time::deltaTime();
    // timerLength remains the upper limit even with a random length. With a timerLength of 5 and a
    // range from 3 to 8, a draw of 4 fires just after 4 seconds, while a draw of 7 fires just
    // after 5.
    if ((randomizeTimer && timer > randomizedLength) || timer > timerLength) {
        timer = 0;
        return TaskStatus::Success;
    }
    return TaskStatus::Failure;
}

TaskStatus Vector3ZeroComparison::OnUpdate() { return Result((vector.Value() - zero).sqrMagnitude() < 1e-10f); }

void Vector3ZeroComparison::OnReset() {
    engine::Debug::LogError("starting");
    vector.SetValue(zero);
}

namespace {
// Shared by the player and drone versions. While the path is pending or its length is infinite,
// kUnknownPathRemaining is written in place of the number, so readers can test for one known
// value; this still counts as Success. Only a missing agent fails, and then the variable keeps its
// old value.
TaskStatus WritePathRemaining(const engine::NavMeshAgent* agent, bt::SharedFloat& pathRemaining) {
    if (!agent) return TaskStatus::Failure;
    const float remaining = agent->remainingDistance();
    pathRemaining.SetValue(agent->pathPending() || std::isinf(remaining) ? kUnknownPathRemaining : remaining);
    return TaskStatus::Success;
}
}  // namespace

void AgentCheckPath::OnStart() {
    // The component is looked up once and kept. While it is missing, each start tries again, which
    // covers an owner that is bound later.
    if (!agent_)
        if (player::PlayerEntity* p = owner.Value()) agent_ = p->GetComponent<engine::NavMeshAgent>();
}

TaskStatus AgentCheckPath::OnUpdate() {
    if (!owner.Value()) return TaskStatus::Failure;
    return WritePathRemaining(agent_.get(), pathRemaining);
}

void DroneAgentCheckPath::OnStart() {
    FillOwner(owner, *this, targetObject);
    if (!agent_)
        if (AIDroneController* d = owner.Value()) agent_ = d->GetComponent<engine::NavMeshAgent>();
}

TaskStatus DroneAgentCheckPath::OnUpdate() {
    if (!owner.Value()) return TaskStatus::Failure;
    return WritePathRemaining(agent_.get(), pathRemaining);
}

// Measures from the owner, or from the tree's own object when there is no owner. A bound
// targetObject goes before targetPosition; if it is bound but empty, a bound position is used
// instead. Failure is left for the cases with no object to measure from or with neither target
// bound.
TaskStatus OurDistanceFrom::OnUpdate() {
    engine::GameObject* self = owner.Value().get();
    if (!self && tree()) self = tree()->gameObject();
    if (!self) return TaskStatus::Failure;
    const Vector3 from = self->transform().position();
    if (targetObject.isBound()) {
        if (engine::GameObject* other = targetObject.Value().get()) {
            distance.SetValue(Vector3::Distance(from, other->transform().position()));
            return TaskStatus::Success;
        }
        if (targetPosition.isBound()) distance.SetValue(Vector3::Distance(from, targetPosition.Value()));
        return TaskStatus::Success;
    }
    if (!targetPosition.isBound()) return TaskStatus::Failure;
    distance.SetValue(Vector3::Distance(from, targetPosition.Value()));
    return TaskStatus::Success;
}

void GetAgentsAroundUs::OnAwake() { WarnEmptyMask(*this, "layerMask", layerMask); }

TaskStatus GetAgentsAroundUs::OnUpdate() {
    auto& found = agentsInRadius.Ref();
    // Emptied before any exit, so a failed update leaves an empty list and not the neighbours of
    // an earlier tick.
    found.clear();
    engine::GameObject* self = owner.Value().get();
    if (!self && tree()) self = tree()->gameObject();
    if (!self) return TaskStatus::Failure;
    // The buffer has a fixed size, so no more than kMaxColliders hits are taken into account, the
    // searching object's own colliders included.
    std::array<engine::Collider*, kMaxColliders> colliders{};
    const int count = engine::Physics::OverlapSphere(self->transform().position(), radius, std::span(colliders),
                                                     layerMask);
    if (count <= 0) return TaskStatus::Failure;
    bool onlyOwn = true;
    for (int i = 0; i < count; ++i) {
        engine::GameObject& go = colliders[static_cast<size_t>(i)]->gameObject();
        // The overlap works on colliders, not objects. The searching object is skipped here, while
        // another object with several colliders is listed once for each of them.
        if (&go == self) continue;
        onlyOwn = false;
        found.emplace_back(&go);
    }
    engine::Debug::Logf("{}", count);
    if (count >= 2) return TaskStatus::Success;
    return Result(!onlyOwn);
}

// ---------------------------------------------------------------- registration

namespace {
// The two scans share the fields of their base class. A pointer to an inherited member has the
// base's type, so As<T> turns it into one of T, which the registration of T takes.
template <class T>
void RegisterScan(bt::TaskFactory::Registration<T>& r) {
    r.Field("targetObject", As<T>(&T::targetObject))
        .Field("owner", As<T>(&T::owner))
        .Field("fov", As<T>(&T::fov))
        .Field("lineOfSight", As<T>(&T::lineOfSight))
        .LayerMaskField("losLayerMask", As<T>(&T::losLayerMask))
        .Field("gameObjectsToCheck", As<T>(&T::gameObjectsToCheck))
        .Field("target", As<T>(&T::target))
        .Field("successCooldown", As<T>(&T::successCooldown));
}
}  // namespace

// The strings are the names by which tree data reaches the fields. A C++ member can be renamed
// freely, while a changed string also needs a change in the data that uses it. Layer masks go
// through LayerMaskField instead of Field.
void RegisterPerceptionTasks(bt::TaskFactory& f) {
    f.Register<CheckForTargets>("CheckForTargets")
        .Field("owner", &CheckForTargets::owner)
        .Field("targetPosition", &CheckForTargets::targetPosition)
        .Field("targetEntity", &CheckForTargets::targetEntity)
        .LayerMaskField("targetLayerMask", &CheckForTargets::targetLayerMask)
        .Field("targetInLOS", &CheckForTargets::targetInLOS)
        .Field("targetIsPerson", &CheckForTargets::targetIsPerson)
        .Field("fieldOfViewAngle", &CheckForTargets::fieldOfViewAngle)
        .Field("loseTargetTime", &CheckForTargets::loseTargetTime)
        .Field("checkInterval", &CheckForTargets::checkInterval);
    f.Register<AreWeTargets>("AreWeTargets")
        .Field("owner", &AreWeTargets::owner)
        .Field("targetEntity", &AreWeTargets::targetEntity)
        .Field("lowHealthThreshold", &AreWeTargets::lowHealthThreshold)
        .Field("playerAngle", &AreWeTargets::playerAngle)
        .LayerMaskField("lineOfSightMask", &AreWeTargets::lineOfSightMask)
        .Field("waitBeforeFailing", &AreWeTargets::waitBeforeFailing)
        .Field("maxRandomWaitTime", &AreWeTargets::maxRandomWaitTime);
    {
        auto r = f.Register<FieldOfView>("FieldOfView");
        RegisterScan(r);
        // Only the plain scan has a chance to target allies, and only the alert scan reports
        // isInLOS, so these are added after the shared fields.
        r.Field("chanceToTargetAlly", &FieldOfView::chanceToTargetAlly);
    }
    {
        auto r = f.Register<FieldOfViewAlert>("FieldOfViewAlert");
        RegisterScan(r);
        r.Field("isInLOS", &FieldOfViewAlert::isInLOS);
    }
    f.Register<EvaluateAlert>("EvaluateAlert")
        .Field("targetOrientation", &EvaluateAlert::targetOrientation)
        .Field("alertStatus", &EvaluateAlert::alertStatus);
    f.Register<TargetInRange>("TargetInRange")
        .Field("targetObject", &TargetInRange::targetObject)
        .Field("owner", &TargetInRange::owner)
        .Field("target", &TargetInRange::target)
        .LayerMaskField("losBlockersMask", &TargetInRange::losBlockersMask)
        .Field("fov", &TargetInRange::fov)
        .Field("successCooldown", &TargetInRange::successCooldown)
        .Field("succeeded", &TargetInRange::succeeded)
        .Field("allowReleaseCall", &TargetInRange::allowReleaseCall);
    f.Register<PositionInRange>("PositionInRange")
        .Field("targetObject", &PositionInRange::targetObject)
        .Field("owner", &PositionInRange::owner)
        .Field("target", &PositionInRange::target)
        .Field("fov", &PositionInRange::fov)
        .Field("successCooldown", &PositionInRange::successCooldown)
        .Field("succeeded", &PositionInRange::succeeded);
    f.Register<SimpleLineCastToTarget>("SimpleLineCastToTarget")
        .Field("targetObject", &SimpleLineCastToTarget::targetObject)
        .Field("owner", &SimpleLineCastToTarget::owner)
        .Field("target", &SimpleLineCastToTarget::target)
        .Field("lineCastHit", &SimpleLineCastToTarget::lineCastHit)
        .LayerMaskField("layermask", &SimpleLineCastToTarget::layermask)
        .Field("reverseOutput", &SimpleLineCastToTarget::reverseOutput);
    f.Register<IsSelf>("IsSelf").Field("owner", &IsSelf::owner).Field("entityToCheck", &IsSelf::entityToCheck);
    f.Register<AllegianceCheck>("AllegianceCheck")
        .Field("ownerAllegiance", &AllegianceCheck::ownerAllegiance)
        .Field("allegianceCompare", &AllegianceCheck::allegianceCompare);
    f.Register<CheckForBarricades>("CheckForBarricades")
        .Field("targetObject", &CheckForBarricades::targetObject)
        .Field("owner", &CheckForBarricades::owner)
        .Field("targetDirection", &CheckForBarricades::targetDirection)
        .Field("targetSpeed", &CheckForBarricades::targetSpeed)
        .LayerMaskField("barricadeLayer", &CheckForBarricades::barricadeLayer)
        .Field("successCooldown", &CheckForBarricades::successCooldown)
        .Field("desiredSpeed", &CheckForBarricades::desiredSpeed)
        .Field("raycastDistance", &CheckForBarricades::raycastDistance)
        .Field("yOffset", &CheckForBarricades::yOffset)
        .Field("xOffset", &CheckForBarricades::xOffset);
    f.Register<BlockingFortification>("BlockingFortification")
        .Field("owner", &BlockingFortification::owner)
        .Field("fortificationZone", &BlockingFortification::fortificationZone);
    f.Register<CheckMatchTime>("CheckMatchTime")
        .Field("softThresholdTime", &CheckMatchTime::softThresholdTime)
        .Field("hardThresholdTime", &CheckMatchTime::hardThresholdTime)
        .Field("successChanceAfterSoftThreshold", &CheckMatchTime::successChanceAfterSoftThreshold);
    f.Register<DoWeHaveObjective>("DoWeHaveObjective").Field("owner", &DoWeHaveObjective::owner);
    f.Register<IsDefuserBeingDefused>("IsDefuserBeingDefused").Field("owner", &IsDefuserBeingDefused::owner);
    // The seeker list belongs to the base class that holds OverrideSeekers, hence the conversion
    // to the derived task's type here and for the plant check.
    f.Register<CheckForBombCarrier>("CheckForBombCarrier")
        .Field("dynamicPassiveSeeking", As<CheckForBombCarrier>(&BombDefuserSteering::dynamicPassiveSeeking));
    f.Register<CheckForBombPlant>("CheckForBombPlant")
        .Field("dynamicPassiveSeeking", As<CheckForBombPlant>(&BombDefuserSteering::dynamicPassiveSeeking));
    f.Register<AreWeInObjectiveZone>("AreWeInObjectiveZone").Field("owner", &AreWeInObjectiveZone::owner);
    f.Register<ListenForObjectiveDetection>("ListenForObjectiveDetection")
        .Field("eventEnabled", &ListenForObjectiveDetection::eventEnabled);
    f.Register<PingTypeCheck>("PingTypeCheck")
        .Field("currentPingType", &PingTypeCheck::currentPingType)
        .Field("pingTypeComparer", &PingTypeCheck::pingTypeComparer)
        .Field("pingPosition", &PingTypeCheck::pingPosition)
        .Field("pingNormal", &PingTypeCheck::pingNormal)
        .Field("pingLayer", &PingTypeCheck::pingLayer);
    f.Register<DestinationTypeCheck>("DestinationTypeCheck")
        .Field("currentDestinationType", &DestinationTypeCheck::currentDestinationType)
        .Field("destinationComparer", &DestinationTypeCheck::destinationComparer)
        .Field("successIfNotNone", &DestinationTypeCheck::successIfNotNone);
    f.Register<TreeTimer>("TreeTimer")
        .Field("timerLength", &TreeTimer::timerLength)
        .Field("randomizeTimer", &TreeTimer::randomizeTimer)
        .Field("maxLength", &TreeTimer::maxLength)
        .Field("minLength", &TreeTimer::minLength);
    f.Register<Vector3ZeroComparison>("Vector3ZeroComparison")
        .Field("vector", &Vector3ZeroComparison::vector)
        .Field("zero", &Vector3ZeroComparison::zero);
    f.Register<AgentCheckPath>("AgentCheckPath")
        .Field("owner", &AgentCheckPath::owner)
        .Field("pathRemaining", &AgentCheckPath::pathRemaining);
    f.Register<DroneAgentCheckPath>("DroneAgentCheckPath")
        .Field("targetObject", &DroneAgentCheckPath::targetObject)
        .Field("owner", &DroneAgentCheckPath::owner)
        .Field("pathRemaining", &DroneAgentCheckPath::pathRemaining);
    f.Register<OurDistanceFrom>("OurDistanceFrom")
        .Field("owner", &OurDistanceFrom::owner)
        .Field("targetObject", &OurDistanceFrom::targetObject)
        .Field("targetPosition", &OurDistanceFrom::targetPosition)
        .Field("distance", &OurDistanceFrom::distance);
    f.Register<GetAgentsAroundUs>("GetAgentsAroundUs")
        .Field("agentsInRadius", &GetAgentsAroundUs::agentsInRadius)
        .Field("radius", &GetAgentsAroundUs::radius)
        .LayerMaskField("layerMask", &GetAgentsAroundUs::layerMask)
        .Field("owner", &GetAgentsAroundUs::owner);
}

}  // namespace quelmark::ai

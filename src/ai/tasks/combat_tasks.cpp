/*
 * Runs the bots' combat tasks one behavior tree tick at a time, passing results on through shared
 * variables and leaving movement to the navigation agent. The two attack tasks share one OnUpdate:
 * it turns the head and shoots first, then handles movement as a cycle of choosing a point,
 * requesting a path to it, confirming that path and walking it. Three flags carry that cycle from
 * tick to tick, and OnEnd sets them so that the next run plans afresh. The look tasks are split in
 * two: some write a pitch and yaw goal, and LookInDirection turns the head toward such a goal by
 * one step per tick. The registration at the end binds the fields to the names under which trees
 * set them.
 */
#include "ai/tasks/combat_tasks.hpp"

#include "ai/navigation/ai_entity.hpp"
#include "ai/navigation/ai_manager.hpp"
#include "ai/navigation/cell.hpp"
#include "ai/tasks/head_aiming.hpp"
#include "ai/tasks/task_support.hpp"
#include "engine/log.hpp"
#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::ai {

using bt::TaskStatus;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {
// Null both when there is no manager and when the manager holds no grid, so callers test the
// result before using it.
ProceduralInfluenceGrid* Grid() {
    AIManager* directory = AIManager::instance();
    return directory ? directory->grid() : nullptr;
}

// One angle of the head step: the shorter way round, by t of the difference.
float StepAngle(float from, float to, float t) {
    // Repeat brings the difference into 0 to 360, and anything above 180 becomes the negative way
    // round. From 350 to 10 the difference is -340, which wraps to 20, so t = 0.5 gives 360; from
    // 10 to 350 it is 340, then -20, giving 0. The result is not wrapped back into a range.
    float delta = engine::Mathf::Clamp(engine::Mathf::Repeat(to - from, 360.0f), 0.0f, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return from + delta * t;
}
}  // namespace

// ---------------------------------------------------------------- AttackPush, AttackEntity

void AttackTask::OnAwake() { WarnEmptyMask(*this, "enemyVisibilityBlockers", enemyVisibilityBlockers); }

// The agent is looked up only while none is held; OnUpdate tries again, which covers an owner that
// gets its value after the start. Waypoints left from an earlier run may stay in `path`, because
// FindPushPosition clears them before a push plans again.
void AttackTask::OnStart() {
    if (!agent_)
        if (AIEntity* bot = owner.Value()) agent_ = bot->aiAgent();
    navPath_ = engine::NavMeshPath();
}

// isNavigatingPath may still be true after this. The force flag outweighs it in OnUpdate, so the
// next run chooses a new point instead of resuming the old walk, and the flag drops once a path
// has been confirmed.
void AttackTask::OnEnd() {
    isPathCalculating = false;
    forcePathRecalculation = true;
}

// Only requests the path. The agent gets its destination later, in HandlePendingCalculation, so a
// point without a complete path never replaces the one the agent already has. Without an agent no
// state changes.
void AttackTask::ValidateDestination(Vector3 p) {
    engine::NavMeshAgent* a = agent_.get();
    if (!a) return;
    a->CalculatePath(p, navPath_);
    currentDestination = p;
    isPathCalculating = true;
}

// Second half of ValidateDestination, run on later ticks while isPathCalculating is set. As long
// as the agent reports a pending path it returns and leaves every flag alone.
void AttackTask::HandlePendingCalculation() {
    engine::NavMeshAgent* a = agent_.get();
    if (!a || a->pathPending()) return;
    if (navPath_.status() != engine::NavMeshPathStatus::PathComplete) {
        // The calculation stays pending: every later tick reads the same result again.
        path.clear();
        pathIndex = 0;
        isNavigatingPath = false;
        return;
    }
    isPathCalculating = false;
    // This must be the point the path was calculated for, which is why ValidateDestination stores
    // it; targetPosition may have moved since.
    a->SetDestination(currentDestination);
    forcePathRecalculation = false;
    isNavigatingPath = true;
}

// Chooses the next point and hands it to ValidateDestination. Both modes write influence around
// the target before they read the grid, since the pick and the path search depend on those values.
void AttackTask::FindPushPosition(AIEntity& bot) {
    ProceduralInfluenceGrid* grid = Grid();
    if (!grid) return;
    const Vector3 aim = targetPosition.Value();
    if (!push_) {
        // Here high influence attracts: the cells the target can see get the values, and the pick
        // takes one of the highest, so the bot heads for a place with a view of the target.
        grid->AssignValuesToCellsByVisibility(aim, searchRadius, enemyVisibilityBlockers, 350, 0.5f);
        ValidateDestination(grid->GetRandomCellWithHighestValueInRadius(aim, searchRadius));
        return;
    }
    const Vector3 botPosition = bot.transform().position();
    // d points from the target to the bot, so subtracting 5 * d lands on the far side. With the
    // bot at (0,0,0) and the target at (10,0,0), d is (-1,0,0) and the goal is (15,0,0) plus r, a
    // horizontal offset of length one that varies the approach.
    const Vector3 d = (botPosition - aim).normalized();
    auto& random = engine::Random::Global();
    const float x = random.Range(-1.0f, 1.0f);
    const float z = random.Range(-1.0f, 1.0f);
    const Vector3 r = Vector3{x, 0, z}.normalized();
    const Vector3 behind = aim - 5.0f * d + r;
    // Here the same influence repels: a search step costs more when it enters a cell with
    // influence, so the path leans toward cells the target does not see.
    grid->AssignValuesToCellsByVisibility(aim, searchRadius, enemyVisibilityBlockers, 350, 0.5f);
    path.clear();
    pathIndex = 0;
    // Positions are copied out of the cells because cells_ is reused as the output buffer of the
    // next search. The path leaves out the start cell, so its first entry is already a place to
    // walk to.
    if (grid->FindPathIntersect(botPosition, behind, searchRadius, cells_))
        for (const Cell* c : cells_)
            if (c) path.push_back(c->position);
    // The index moves on when a waypoint is requested, not when it is reached, so pathIndex always
    // names the next one to ask for. With no grid path the bot goes for the target itself.
    if (pathIndex < path.size()) {
        ValidateDestination(path[pathIndex++]);
    } else {
        ValidateDestination(aim);
    }
}

// Fails only without a bot or a usable agent; otherwise it keeps Running. Aiming and shooting come
// before every movement exit, so the bot goes on fighting while the grid is unfinished, a path is
// pending or it is walking.
TaskStatus AttackTask::OnUpdate() {
    AIEntity* bot = owner.Value();
    if (!bot) return TaskStatus::Failure;
    if (!agent_) agent_ = bot->aiAgent();
    engine::NavMeshAgent* a = agent_.get();
    if (NavMeshAgentMissing(a)) return TaskStatus::Failure;

    Entity* t = target.Value();
    Vector3 aim = targetPosition.Value();
    // With the target in sight the aim follows its live position; otherwise it stays on the shared
    // targetPosition. A push aims at the head, which only a PlayerEntity has here, so another kind
    // of entity also keeps targetPosition.
    if (targetInLOS.Value() && t) {
        if (push_) {
            if (auto* person = dynamic_cast<player::PlayerEntity*>(t)) aim = HeadPosition(*person);
        } else {
            aim = t->transform().position();
        }
    }
    if (engine::Transform* head = bot->headCamera.get())
        targetHeadRotation =
            RotateHeadCameraTowards(*head, aim, headRotationLerpSpeed, engine::Time::deltaTime(), push_);
    bot->ShootTarget();

    ProceduralInfluenceGrid* grid = Grid();
    if (!grid || !grid->gridIsGenerated) return TaskStatus::Running;
    // True only for a confirmed path. A request in progress or a forced replan makes it false, so
    // the arrival test below is not applied to an outdated destination.
    const bool moving = isNavigatingPath && !isPathCalculating && !forcePathRecalculation;
    if (moving && !AgentArrived(*a)) return TaskStatus::Running;
    // Each waypoint goes through its own request and confirmation. After the last one, control
    // falls through to FindPushPosition and a new path is planned around the target's current
    // position.
    if (push_ && moving && pathIndex < path.size()) {
        ValidateDestination(path[pathIndex++]);
        return TaskStatus::Running;
    }
    if (isPathCalculating) {
        HandlePendingCalculation();
    } else {
        FindPushPosition(*bot);
    }
    return TaskStatus::Running;
}

// ---------------------------------------------------------------- one-shot actions

TaskStatus ShootTarget::OnUpdate() {
    // Calls the weapon directly, unlike the attack tasks, which go through the bot's own
    // ShootTarget. Success means the call was made, not that a shot left the weapon.
    weapons::WeaponController* wc = WeaponsOf(playerEntity.Value());
    if (!wc) return TaskStatus::Failure;
    wc->Fire();
    return TaskStatus::Success;
}

TaskStatus MeleeTarget::OnUpdate() {
    weapons::WeaponController* wc = WeaponsOf(playerEntity.Value());
    if (!wc) return TaskStatus::Failure;
    wc->MeleeInput();
    return TaskStatus::Success;
}

TaskStatus ManualReload::OnUpdate() {
    weapons::WeaponController* wc = WeaponsOf(owner.Value());
    if (!wc) return TaskStatus::Failure;
    wc->Reload();
    return TaskStatus::Success;
}

// ---------------------------------------------------------------- target and look

namespace {
// Angles from the owner's head to the target's chest. On failure `out` keeps its former value.
bool DirectionToTarget(const SharedPlayerEntity& owner, const SharedPlayerEntity& target, bt::SharedVector2& out) {
    const player::PlayerEntity* self = owner.Value();
    const player::PlayerEntity* t = target.Value();
    if (!self || !t) return false;
    out.SetValue(LookAngles(ChestPosition(*t) - HeadPosition(*self)));
    return true;
}
}  // namespace

TaskStatus HandleTargetEntity::OnUpdate() {
    player::PlayerEntity* self = owner.Value();
    player::PlayerEntity* t = targetEntity.Value();
    if (!self || !t) return TaskStatus::Failure;
    const MatchPlayer* targetPlayer = MatchPlayerOf(*t);
    if (!targetPlayer) {
        engine::Debug::LogWarning("Targets player is null, failing task...");
        return TaskStatus::Failure;
    }
    // An ally clears the alert but leaves combatStance as it was.
    if (SameSide(targetPlayer->side, SideOf(*self))) {
        orientation.SetValue(TargetOrientation::ALLY);
        alertStatus.SetValue(false);
    } else {
        orientation.SetValue(TargetOrientation::ENEMY);
        const int r = engine::Random::Global().Range(0, 100);
        // The destination is reset only on a change, so a bot that is already engaged keeps its
        // route when this runs again. With a chance of 50, a draw of 30 takes the stance and
        // resets only if the stance was off; a draw of 80 resets only if the alert was off. That
        // is why alertStatus is set after this test.
        if (r <= chanceToBeDefensive) {
            if (!combatStance.Value()) resetDestination.SetValue(DestinationType::None);
            combatStance.SetValue(true);
        } else if (!alertStatus.Value()) {
            resetDestination.SetValue(DestinationType::None);
        }
        alertStatus.SetValue(true);
    }
    DirectionToTarget(owner, targetEntity, targetDirection);
    return TaskStatus::Success;
}

TaskStatus GetDirectionToTarget::OnUpdate() {
    if (!DirectionToTarget(owner, targetEntity, targetDirection)) return TaskStatus::Failure;
    targetSpeed.SetValue(desiredSpeed);
    return TaskStatus::Success;
}

// Makes one step and succeeds at once, whether or not the goal is reached, so the tree has to run
// it repeatedly for a full turn.
TaskStatus LookInDirection::OnUpdate() {
    engine::GameObject* head = headObject.Value().get();
    if (!head) return TaskStatus::Failure;
    engine::Transform& tr = head->transform();
    // The clamp prevents overshoot: a speed of 8 over a 0.25 s frame gives 2, cut to 1, which
    // lands exactly on the goal.
    const float t = engine::Mathf::Clamp01(lookSpeed.Value() * engine::Time::deltaTime());
    const Vector2 goal = targetRotation.Value();
    // A goal of zero means "back to neutral" and eases the local angles, so the head lines up with
    // its parent. Any other goal is a pitch and yaw in world space. Both branches force roll to 0.
    if ((goal - zero_).sqrMagnitude() < 1e-10f) {
        const Vector3 e = tr.localEulerAngles();
        tr.SetLocalEulerAngles({StepAngle(e.x, 0, t), StepAngle(e.y, 0, t), 0});
    } else {
        const Vector3 e = tr.eulerAngles();
        tr.SetEulerAngles({StepAngle(e.x, goal.x, t), StepAngle(e.y, goal.y, t), 0});
    }
    return TaskStatus::Success;
}

void PassiveLookScanning::OnAwake() { WarnEmptyMask(*this, "sightBlockers", sightBlockers); }

// Fills only what is empty, so values bound by the tree are kept. The player comes first because
// the head is found through it.
void PassiveLookScanning::OnStart() {
    if (!playerEntity.Value())
        if (engine::GameObject* go = TaskObject(*this, targetObject))
            playerEntity.SetValue(go->GetComponent<player::PlayerEntity>());
    if (!headObject.Value())
        if (player::PlayerEntity* p = playerEntity.Value())
            if (engine::Transform* head = p->headCamera.get()) headObject.SetValue(&head->gameObject());
}

// Fails while the wait lasts, succeeds when it has written a new goal for LookInDirection, and
// reports Running when this tick's tries found no open direction.
TaskStatus PassiveLookScanning::OnUpdate() {
    timer += engine::Time::deltaTime();
    if (timer < currentWaitTime) return TaskStatus::Failure;
    // Returns to neutral take turns with random looks through resetLook, which both branches flip.
    // The wait drawn here also applies before the random look that follows.
    if (resetLook && resetRotation) {
        targetRotation.SetValue({0, 0});
        lookSpeed.SetValue(lookSpeedModify);
        timer = 0;
        resetLook = !resetLook;
        currentWaitTime = engine::Random::Global().Range(minWaitTime, maxWaitTime + 1);
        return TaskStatus::Success;
    }
    engine::GameObject* head = headObject.Value().get();
    if (!head) return TaskStatus::Failure;
    const Vector3 origin = head->transform().position();
    auto& random = engine::Random::Global();
    for (int32_t i = 0; i < randomChecksAFrame; ++i) {
        const float pitch = random.Range(-xHeadClamp, xHeadClamp);
        const int yaw = random.Range(-180, 180);
        // Two level rays flank the yaw: a yaw of 90 with an angle of 20 probes 110 and 70 degrees.
        // Both must be clear for raycastDistance, which rejects views straight into a nearby wall;
        // pitch plays no part in the test.
        probeRight = Quaternion::Euler(0, static_cast<float>(yaw) + raycastAngle, 0) * Vector3::forward();
        probeLeft = Quaternion::Euler(0, static_cast<float>(yaw) - raycastAngle, 0) * Vector3::forward();
        if (engine::Physics::Raycast(origin, probeRight, raycastDistance, sightBlockers)) continue;
        if (engine::Physics::Raycast(origin, probeLeft, raycastDistance, sightBlockers)) continue;
        targetRotation.SetValue({pitch, static_cast<float>(yaw)});
        lookSpeed.SetValue(lookSpeedModify);
        timer = 0;
        resetLook = !resetLook;
        return TaskStatus::Success;
    }
    // The timer is not reset here, so the next tick tries again without another wait.
    return TaskStatus::Running;
}

// ---------------------------------------------------------------- agent tasks

void AgentTask::OnStart() {
    // Repeats the component lookup only when the object has changed or no agent is held. A missing
    // object leaves the agent null, and OnUpdate then fails.
    engine::GameObject* go = TaskObject(*this, targetObject);
    if (go != object_.get() || !agent_) {
        agent_ = go ? go->GetComponent<engine::NavMeshAgent>() : nullptr;
        object_ = go;
    }
}

TaskStatus SetDestinationCustom::OnUpdate() {
    engine::NavMeshAgent* a = agent_.get();
    if (NavMeshAgentMissing(a)) return TaskStatus::Failure;
    // Undoes an earlier HaltMovement, which leaves the agent stopped.
    a->isStopped = false;
    if (a->hasPath()) a->ResetPath();
    // A refused destination fails before setDestination is written, so that variable names only
    // destinations the agent accepted.
    if (!a->SetDestination(destination.Value())) return TaskStatus::Failure;
    setDestination.SetValue(destinationToSet);
    return TaskStatus::Success;
}

void SetDestinationCustom::OnReset() {
    targetObject.SetValue({});
    destination = bt::SharedVector3(Vector3{});
}

// Stops the agent without dropping its path; SetDestinationCustom clears both the stop and the old
// path when it runs next.
TaskStatus HaltMovement::OnUpdate() {
    engine::NavMeshAgent* a = agent_.get();
    if (NavMeshAgentMissing(a)) return TaskStatus::Failure;
    a->isStopped = true;
    hasDestination.SetValue(DestinationType::None);
    return TaskStatus::Success;
}

// ---------------------------------------------------------------- registration

namespace {
// The fields are declared in AttackTask, so &T::owner is a pointer to a member of the base class;
// As<T> adapts it for registration under the derived type.
template <class T>
void RegisterAttack(bt::TaskFactory& f, const char* name) {
    f.Register<T>(name)
        .Field("owner", As<T>(&T::owner))
        .Field("target", As<T>(&T::target))
        .Field("targetPosition", As<T>(&T::targetPosition))
        .Field("targetInLOS", As<T>(&T::targetInLOS))
        .LayerMaskField("enemyVisibilityBlockers", As<T>(&T::enemyVisibilityBlockers))
        .Field("searchRadius", As<T>(&T::searchRadius))
        .Field("headRotationLerpSpeed", As<T>(&T::headRotationLerpSpeed));
}
}  // namespace

// The strings are the names trees use, so renaming a C++ member must not change them. A new
// setting needs a line here to be reachable from a tree; run-time state such as timers and path
// flags is left out.
void RegisterCombatTasks(bt::TaskFactory& f) {
    RegisterAttack<AttackPush>(f, "AttackPush");
    RegisterAttack<AttackEntity>(f, "AttackEntity");
    f.Register<ShootTarget>("ShootTarget").Field("playerEntity", &ShootTarget::playerEntity);
    f.Register<MeleeTarget>("MeleeTarget").Field("playerEntity", &MeleeTarget::playerEntity);
    f.Register<ManualReload>("ManualReload").Field("owner", &ManualReload::owner);
    f.Register<GetPositionCustom>("GetPositionCustom");
    f.Register<HandleTargetEntity>("HandleTargetEntity")
        .Field("owner", &HandleTargetEntity::owner)
        .Field("targetEntity", &HandleTargetEntity::targetEntity)
        .Field("orientation", &HandleTargetEntity::orientation)
        .Field("targetDirection", &HandleTargetEntity::targetDirection)
        .Field("resetDestination", &HandleTargetEntity::resetDestination)
        .Field("alertStatus", &HandleTargetEntity::alertStatus)
        .Field("combatStance", &HandleTargetEntity::combatStance)
        .Field("chanceToBeDefensive", &HandleTargetEntity::chanceToBeDefensive);
    f.Register<GetDirectionToTarget>("GetDirectionToTarget")
        .Field("owner", &GetDirectionToTarget::owner)
        .Field("targetEntity", &GetDirectionToTarget::targetEntity)
        .Field("targetDirection", &GetDirectionToTarget::targetDirection)
        .Field("targetSpeed", &GetDirectionToTarget::targetSpeed)
        .Field("desiredSpeed", &GetDirectionToTarget::desiredSpeed);
    f.Register<LookInDirection>("LookInDirection")
        .Field("targetRotation", &LookInDirection::targetRotation)
        .Field("headObject", &LookInDirection::headObject)
        .Field("lookSpeed", &LookInDirection::lookSpeed);
    f.Register<PassiveLookScanning>("PassiveLookScanning")
        .Field("targetObject", &PassiveLookScanning::targetObject)
        .Field("playerEntity", &PassiveLookScanning::playerEntity)
        .Field("headObject", &PassiveLookScanning::headObject)
        .Field("lookSpeed", &PassiveLookScanning::lookSpeed)
        .LayerMaskField("sightBlockers", &PassiveLookScanning::sightBlockers)
        .Field("randomChecksAFrame", &PassiveLookScanning::randomChecksAFrame)
        .Field("raycastDistance", &PassiveLookScanning::raycastDistance)
        .Field("raycastAngle", &PassiveLookScanning::raycastAngle)
        .Field("resetRotation", &PassiveLookScanning::resetRotation)
        .Field("lookSpeedModify", &PassiveLookScanning::lookSpeedModify)
        .Field("maxWaitTime", &PassiveLookScanning::maxWaitTime)
        .Field("minWaitTime", &PassiveLookScanning::minWaitTime)
        .Field("xHeadClamp", &PassiveLookScanning::xHeadClamp)
        .Field("targetRotation", &PassiveLookScanning::targetRotation);
    f.Register<SetDestinationCustom>("SetDestinationCustom")
        .Field("targetObject", As<SetDestinationCustom>(&AgentTask::targetObject))
        .Field("destination", &SetDestinationCustom::destination)
        .Field("setDestination", &SetDestinationCustom::setDestination)
        .Field("destinationToSet", &SetDestinationCustom::destinationToSet);
    f.Register<HaltMovement>("HaltMovement")
        .Field("targetObject", As<HaltMovement>(&AgentTask::targetObject))
        .Field("hasDestination", &HaltMovement::hasDestination);
}

}  // namespace quelmark::ai

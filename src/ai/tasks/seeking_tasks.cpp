/*
 * Moves a bot that has no fight on its hands: picks somewhere to go, checks the path, walks there,
 * holds, and keeps the head looking around meanwhile. Every destination, whether drawn at random,
 * taken from the influence grid, found by a ray sweep or sent by a tree event, passes through
 * ValidateDestination, which fills path_ and raises isPathCalculating. A later OnUpdate consumes
 * that flag and either hands the destination to the agent or draws another. Override flags set
 * from outside outlive a single run and last until OnBehaviorRestart. The small tasks at the end
 * feed a position to a seeker or look for one reachable point.
 */
#include "ai/tasks/seeking_tasks.hpp"


#include "ai/navigation/ai_entity.hpp"
#include "ai/navigation/ai_manager.hpp"
#include "ai/navigation/ai_movement_controller.hpp"
#include "ai/tasks/head_aiming.hpp"
#include "ai/tasks/task_support.hpp"
#include "core/audio/voice_lines.hpp"
#include "engine/log.hpp"
#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "match/game_mode.hpp"

namespace quelmark::ai::bt {
// The numbers pair each name with an operation value, so a change to the order of the enum has to
// be repeated here. The list is built on the first call and the returned reference stays valid
// afterwards.
const std::vector<EnumName>& EnumNames<quelmark::ai::Vector3Comparison::Operation>::values() {
    static const std::vector<EnumName> v{{"LessThan", 0},   {"LessThanOrEqualTo", 1},    {"EqualTo", 2},
                                         {"NotEqualTo", 3}, {"GreaterThanOrEqualTo", 4}, {"GreaterThan", 5}};
    return v;
}
}  // namespace quelmark::ai::bt

namespace quelmark::ai {

using bt::TaskStatus;
using engine::Quaternion;
using engine::Vector3;

namespace {
double Now() { return engine::Time::time(); }

// Null until the directory exists and its grid has been generated. The spot finders turn that null
// into "no spot", and OnUpdate keeps returning Running while it lasts.
ProceduralInfluenceGrid* GeneratedGrid() {
    AIManager* directory = AIManager::instance();
    ProceduralInfluenceGrid* grid = directory ? directory->grid() : nullptr;
    return grid && grid->gridIsGenerated ? grid : nullptr;
}

// A direction of zero length has no rotation, so callers with a computed direction test its
// squared length against 1e-10 first, which is a length of 1e-5.
Quaternion LookAlong(Vector3 direction) { return Quaternion::LookRotation(direction, Vector3::up()); }
}  // namespace

DynamicPassiveSeeking::DynamicPassiveSeeking() = default;
// The handlers live in the tree, which owns this task: they go with it.
DynamicPassiveSeeking::~DynamicPassiveSeeking() = default;

// blockingLayers is not checked here: with that mask empty the sweep finds no cover and its hits
// all land in fallbackPositions.
void DynamicPassiveSeeking::OnAwake() {
    WarnEmptyMask(*this, "sightBlockerMask", sightBlockerMask);
    WarnEmptyMask(*this, "defensivePositionLayers", defensivePositionLayers);
}

// Looks at the front entry alone: if that one no longer resolves, the result is null even when
// later objectives are alive. Callers must handle null, which also stands for no mode and no
// objectives.
const engine::Transform* DynamicPassiveSeeking::FirstObjective() {
    match::GameMode* mode = match::GameMode::instance();
    if (!mode || mode->objectives.empty()) return nullptr;
    const Entity* first = mode->objectives.front().get();
    return first ? &first->transform() : nullptr;
}

// ---------------------------------------------------------------- events

void DynamicPassiveSeeking::OnImpact(Vector3 position) {
    // A rejected position is dropped here, before it can reach the head rotation or the path
    // query. The other two handlers do the same.
    if (!RejectNonFinite(kImpactEvent, position)) OverrideDestination(position);
}
void DynamicPassiveSeeking::OnAllyDeath(Vector3 position) {
    if (!RejectNonFinite(kAllyDeathEvent, position)) OverrideDestination(position);
}
void DynamicPassiveSeeking::OnCommand(PingType type, Vector3 position) {
    if (!RejectNonFinite(kCommandEvent, position)) HandlePingEvent(type, position);
}

// Has to mirror the three registrations in OnStart. OnEnd does not call this, so between two runs
// the handlers still react to events; only a behavior restart takes them off. Clearing the flag
// lets the next OnStart register again.
void DynamicPassiveSeeking::Unregister() {
    bt::Tree* t = tree();
    if (!registeredEvent || !t) return;
    t->UnregisterEvent(kAllyDeathEvent, this, &DynamicPassiveSeeking::OnAllyDeath);
    t->UnregisterEvent(kImpactEvent, this, &DynamicPassiveSeeking::OnImpact);
    t->UnregisterEvent(kCommandEvent, this, &DynamicPassiveSeeking::OnCommand);
    registeredEvent = false;
}

// May be called before the task has started, since ValidateDestination fetches the agent itself.
// With overridePos the position is remembered, so OnStart keeps it instead of drawing a
// destination; without it the bot is sent there just once. A look rotation stops the periodic head
// movement. Both flags stay up until OnBehaviorRestart.
void DynamicPassiveSeeking::ForcefulOverrideDestination(Vector3 position, bool overridePos,
                                                        std::optional<Quaternion> lookRotOverride) {
    if (overridePos) {
        overridePosition = position;
        overridingPosition = true;
    }
    if (lookRotOverride) {
        targetHeadRotation = *lookRotOverride;
        overridingLookRot = true;
    }
    ValidateDestination(position);
}

// Lets a caller see that an override for the same place is already under way. The comparison is
// strict: with samePlace 2, a stored position 1.9 away matches and one exactly 2 away does not. A
// task that is neither running nor waiting on a path does not count, even if the position matches.
bool DynamicPassiveSeeking::HeadingTo(Vector3 position, float samePlace) const {
    return overridingPosition && Vector3::Distance(overridePosition, position) < samePlace &&
           (isRunning() || isPathCalculating);
}

// Records the ping for OnUpdate and sets off toward it at once. The voice line is limited by
// allowBark, which OnUpdate raises again after barkCooldown, so a burst of pings gives one line.
// Push and RallyOnMe use the OnIt line.
void DynamicPassiveSeeking::HandlePingEvent(PingType type, Vector3 position) {
    currentPingType = type;
    pingPosition = position;
    pingEventReceived = true;
    if (allowBark) {
        OperatorStatusVoiceLine line = OperatorStatusVoiceLine::OnIt;
        if (type == PingType::DefaultPing) line = OperatorStatusVoiceLine::MovingToLocation;
        else if (type == PingType::Defend) line = OperatorStatusVoiceLine::DefendingArea;
        if (AIEntity* bot = owner.Value()) bot->PlayVoiceLineOperator(VoiceLineID::FromOperatorStatus(line));
        allowBark = false;
        nextBarkTime = Now() + barkCooldown;
    }
    SetNewPingDestination(currentPingType, position);
}

// DefaultPing goes to the exact position and turns the head to it; the other types ask the grid
// for a spot nearby and leave the destination alone when there is none. Defend and Push also
// restart the hold timer through DefensiveSpot, while RallyOnMe does not.
void DynamicPassiveSeeking::SetNewPingDestination(PingType type, Vector3 position) {
    switch (type) {
        case PingType::DefaultPing: OverrideDestination(position); break;
        case PingType::Defend:
            if (auto spot = DefensiveSpot(position)) {
                currentDestination = *spot;
                ValidateDestination(*spot);
            }
            // Set even when the grid offered no spot. OnEnd clears it.
            loopPingRequest = true;
            break;
        case PingType::Push:
            if (auto spot = DefensiveSpot(position)) {
                currentDestination = *spot;
                ValidateDestination(*spot);
            }
            break;
        case PingType::RallyOnMe:
            if (auto spot = FollowingSpot(position)) {
                currentDestination = *spot;
                ValidateDestination(*spot);
            }
            break;
        default: break;
    }
}

void DynamicPassiveSeeking::OverrideDestination(Vector3 position) {
    if (AIEntity* bot = owner.Value()) {
        const Vector3 direction = position - bot->transform().position();
        // When the bot already stands on the position there is no direction to face, so the
        // previous head target is kept.
        if (direction.sqrMagnitude() >= 1e-10f) targetHeadRotation = LookAlong(direction);
    }
    ValidateDestination(position);
    // Pushes the next random look into the future; otherwise an overdue one would replace the
    // rotation just set on the next tick.
    ScheduleNextHeadMovement();
}

// ---------------------------------------------------------------- destinations

void DynamicPassiveSeeking::ValidateDestination(Vector3 destination) {
    // Events and overrides can arrive before OnStart has stored the agent.
    if (!agent_)
        if (AIEntity* bot = owner.Value()) agent_ = bot->aiAgent();
    engine::NavMeshAgent* a = agent_.get();
    if (!a) return;
    engine::NavMeshHit hit;
    // Looks for walkable ground within twice the agent's height: an agent 2 high accepts a point
    // up to 4 away. If nothing is found, the earlier path and destination stay in force and no
    // flag is raised, so callers get no sign of the failure.
    if (!engine::NavMesh::SamplePosition(destination, a->height * 2, engine::NavMesh::AllAreas, hit)) return;
    a->CalculatePath(hit.position, path_);
    // The path is computed to the sampled point, but the requested point is what is stored and
    // later given to the agent.
    currentDestination = destination;
    isPathCalculating = true;
}

// Draws a new length each time, so holds vary. With limits 5 and 10, a draw of 7.5 at time 100
// lets HoldTimePassed turn true at 107.5.
void DynamicPassiveSeeking::StartHoldTimer() {
    lastDefendMoveTime = Now();
    nextDefendMoveInterval = engine::Random::Global().Range(minDefendMoveInterval, maxDefendMoveInterval);
}

bool DynamicPassiveSeeking::HoldTimePassed() const {
    return Now() >= lastDefendMoveTime + static_cast<double>(nextDefendMoveInterval);
}

// Writes influence values around the point first and then draws among the lowest cells, so the
// order matters. Also restarts the hold timer, but only when a grid exists.
std::optional<Vector3> DynamicPassiveSeeking::DefensiveSpot(Vector3 around) {
    ProceduralInfluenceGrid* grid = GeneratedGrid();
    if (!grid) return std::nullopt;
    grid->AssignValuesToCellsInRadius(around, influenceRadius, influenceValueMax, 999);
    StartHoldTimer();
    return grid->GetRandomCellWithLowestValueInRadius(around, influenceRadius);
}

// Works like DefensiveSpot with a different last argument and without touching the hold timer, so
// trailing a moving target does not prolong a hold.
std::optional<Vector3> DynamicPassiveSeeking::FollowingSpot(Vector3 around) {
    ProceduralInfluenceGrid* grid = GeneratedGrid();
    if (!grid) return std::nullopt;
    grid->AssignValuesToCellsInRadius(around, influenceRadius, influenceValueMax, 350);
    return grid->GetRandomCellWithLowestValueInRadius(around, influenceRadius);
}

// Reads the grid as it stands, without assigning values around the objective first.
std::optional<Vector3> DynamicPassiveSeeking::AttackingSpot() {
    ProceduralInfluenceGrid* grid = GeneratedGrid();
    const engine::Transform* objective = FirstObjective();
    if (!grid || !objective) return std::nullopt;
    return grid->GetRandomCellWithLowestValueInRadius(objective->position(), influenceRadius);
}

// Only a bot with no side that draws 1 roams by the grid around itself; the others take a position
// from the directory. The grid branch may give nothing, in which case the caller leaves the
// destination unchanged.
std::optional<Vector3> DynamicPassiveSeeking::FreeRoamingSpot() {
    const int draw = engine::Random::Global().Range(0, 2);
    AIManager* directory = AIManager::instance();
    if (draw == 0 || teamAllegiance.Value() != PlayerSide::None) {
        return directory ? directory->GetTestPosition() : Vector3{};
    }
    ProceduralInfluenceGrid* grid = GeneratedGrid();
    AIEntity* bot = owner.Value();
    if (!grid || !bot) return std::nullopt;
    return grid->GetRandomCellWithLowestValueInRadius(bot->transform().position(), moveRadius);
}

// The upper bound of an integer Range is exclusive. A defender draws 0 or 1 and guards the first
// objective on 1. An attacker draws 0 to 2: 1 heads for the objective, 2 follows the defuser
// carrier. A draw of 0, a missing objective, a missing carrier or no side all end in free roaming
// at the bottom.
void DynamicPassiveSeeking::SetNewDestination() {
    const PlayerSide side = teamAllegiance.Value();
    auto& random = engine::Random::Global();
    const engine::Transform* objective = FirstObjective();
    if (side == PlayerSide::Defender) {
        if (random.Range(0, 2) == 1 && objective) {
            movementOption = Defending;
            // The sweep casts from this point, so it must be set before the call, which already
            // fires the first batch.
            currentPosToCalculate = objective->position();
            AlternativeDefensePositionGather();
            return;
        }
    } else if (side == PlayerSide::Attacker) {
        const int draw = random.Range(0, 3);
        if (draw != 0 && objective) {
            if (draw == 1) {
                movementOption = Attacking;
                if (auto spot = AttackingSpot()) ValidateDestination(*spot);
                return;
            }
            AIManager* directory = AIManager::instance();
            if (player::PlayerEntity* carrier = directory ? directory->GetDefuserCarrier() : nullptr) {
                movementOption = Following;
                followTargetTransform = &carrier->transform();
                // Remembered so that OnUpdate asks for a new spot only after the carrier has moved
                // away from here.
                lastTargetPosition = carrier->transform().position();
                if (auto spot = FollowingSpot(lastTargetPosition)) ValidateDestination(*spot);
                return;
            }
        }
    }
    movementOption = FreeRoaming;
    if (auto spot = FreeRoamingSpot()) ValidateDestination(*spot);
}

// Spreads a circle of rays around currentPosToCalculate over several calls and picks a destination
// on the call after the last batch. With raycasts 36 and batchRays 9, four calls cast and the
// fifth chooses. OnUpdate keeps calling while calculatingInitialDestination is set.
void DynamicPassiveSeeking::AlternativeDefensePositionGather() {
    calculatingInitialDestination = true;
    if (rayIterator < raycasts) {
        const Vector3 origin = currentPosToCalculate + Vector3{0, positionNormalOffset, 0};
        // Whole-number division: 36 rays give 10 degrees each, while 50 give 7 and cover 350
        // degrees. The zero test avoids dividing by zero.
        const int step = raycasts != 0 ? 360 / raycasts : 0;
        // A batch always runs in full, so the total can pass raycasts: 10 rays in batches of 4
        // become 12.
        for (int32_t i = 0; i < batchRays; ++i) {
            const Vector3 direction = Quaternion::AngleAxis(currentAngle, Vector3::up()) * Vector3::forward();
            currentAngle += static_cast<float>(step);
            engine::RaycastHit hit;
            if (engine::Physics::Raycast(origin, direction, hit, raycastDistance, defensivePositionLayers)) {
                // The same ray is cast again against blockingLayers. A hit there marks the point
                // as cover; otherwise it is kept as second choice.
                if (engine::Physics::Raycast(origin, direction, raycastDistance, blockingLayers))
                    coverPositions.push_back(hit.point);
                else
                    fallbackPositions.push_back(hit.point);
            }
            ++rayIterator;
        }
        return;
    }
    auto& random = engine::Random::Global();
    Vector3 destination;
    // Cover wins whenever there is at least one such point; the fallback points count only without
    // cover, and the objective itself only when the sweep hit nothing.
    if (!coverPositions.empty()) {
        destination = coverPositions[static_cast<size_t>(random.Range(0, static_cast<int>(coverPositions.size())))];
    } else if (!fallbackPositions.empty()) {
        destination =
            fallbackPositions[static_cast<size_t>(random.Range(0, static_cast<int>(fallbackPositions.size())))];
    } else if (const engine::Transform* objective = FirstObjective()) {
        destination = objective->position();
    }
    // The hold is counted from the choice of the spot, not from arrival, so walking time uses part
    // of it.
    StartHoldTimer();
    ValidateDestination(destination);
    // OnUpdate crouches a defender on arrival; it has to stand up again before walking to the next
    // spot.
    if (AIEntity* bot = owner.Value())
        if (AIMovementController* mover = bot->aiMovementController.get()) mover->UpdateStanceState(StanceState::Stand);
    calculatingInitialDestination = false;
    // Keeps a copy of the finished sweep, which must be taken before the two lists are cleared.
    testPositions.clear();
    testPositions.insert(testPositions.end(), coverPositions.begin(), coverPositions.end());
    testPositions.insert(testPositions.end(), fallbackPositions.begin(), fallbackPositions.end());
    coverPositions.clear();
    fallbackPositions.clear();
    // Without this reset the next sweep would skip the rays and choose from empty lists.
    rayIterator = 0;
}

// ---------------------------------------------------------------- head

void DynamicPassiveSeeking::ScheduleNextHeadMovement() {
    // The qualified name reaches the free function; the bare name would find this member instead.
    nextHeadMovementTime = quelmark::ai::ScheduleNextHeadMovement(Now(), minHeadMovementInterval, maxHeadMovementInterval);
}

// Turns the walking direction by a random yaw, so the bot glances around its route. An agent that
// is not moving yields a zero direction and keeps its last head target.
void DynamicPassiveSeeking::RotateHeadCameraWhileMoving() {
    engine::NavMeshAgent* a = agent_.get();
    if (!a) return;
    const float yaw = engine::Random::Global().Range(minLookAngle, maxLookAngle);
    const Vector3 direction = Quaternion::AngleAxis(yaw, Vector3::up()) * a->velocity().normalized();
    if (direction.sqrMagnitude() >= 1e-10f) targetHeadRotation = LookAlong(direction);
}

// ---------------------------------------------------------------- hooks

void DynamicPassiveSeeking::OnStart() {
    // OnStart runs again for every run of the task, while the registration survives OnEnd; the
    // flag prevents a second set of handlers.
    if (!registeredEvent && tree()) {
        tree()->RegisterEvent(kAllyDeathEvent, this, &DynamicPassiveSeeking::OnAllyDeath);
        tree()->RegisterEvent(kImpactEvent, this, &DynamicPassiveSeeking::OnImpact);
        tree()->RegisterEvent(kCommandEvent, this, &DynamicPassiveSeeking::OnCommand);
        registeredEvent = true;
    }
    if (!agent_)
        if (AIEntity* bot = owner.Value()) agent_ = bot->aiAgent();
    // Starts with a random level direction, unless an override already fixed the look.
    if (!overridingLookRot) {
        auto& random = engine::Random::Global();
        const float x = random.Range(-1.0f, 1.0f);
        const float z = random.Range(-1.0f, 1.0f);
        const Vector3 direction = Vector3{x, 0, z}.normalized();
        if (direction.sqrMagnitude() >= 1e-10f) targetHeadRotation = LookAlong(direction);
    }
    if (!overridingPosition) SetNewDestination();
    // Makes a head movement due on the first update.
    nextHeadMovementTime = Now();
}

// Runs in a fixed order: head, unfinished sweep, path result, ping, arrival, followed target. Most
// stages return Running, so the later ones wait for another tick.
TaskStatus DynamicPassiveSeeking::OnUpdate() {
    AIEntity* bot = owner.Value();
    if (!bot) return TaskStatus::Failure;
    if (!agent_) agent_ = bot->aiAgent();
    engine::NavMeshAgent* a = agent_.get();
    if (NavMeshAgentMissing(a)) return TaskStatus::Failure;
    const double now = Now();
    if (pingEventReceived && allowCompletion) return TaskStatus::Success;
    engine::Transform* head = bot->headCamera.get();
    if (now >= nextHeadMovementTime && !overridingLookRot) {
        // On the move the look follows the velocity; at rest it is chosen from the head's
        // surroundings with sightBlockerMask, which needs a head camera.
        if (!AgentArrived(*a)) {
            RotateHeadCameraWhileMoving();
        } else if (head) {
            targetHeadRotation = RotateHeadCameraWhileStationary(*head, bot->transform(), maxLookAttempts, sightBlockerMask);
        }
        ScheduleNextHeadMovement();
    }
    if (!allowBark && now >= nextBarkTime) allowBark = true;
    // Done before the early returns below, so the head keeps turning while a sweep or a path is
    // pending.
    if (head) PerformHeadRotation(*head, targetHeadRotation, headRotationLerpSpeed, engine::Time::deltaTime());
    // Comes before the grid test because the sweep uses only physics. The objective's position is
    // read again for each batch, as it may move between ticks.
    if (calculatingInitialDestination && movementOption == Defending) {
        if (const engine::Transform* objective = FirstObjective()) currentPosToCalculate = objective->position();
        AlternativeDefensePositionGather();
        return TaskStatus::Running;
    }
    if (a->pathPending() || !GeneratedGrid()) return TaskStatus::Running;
    // Clearing the flag first matters: SetNewDestination may raise it again for the replacement.
    // An incomplete path is never given to the agent; another draw is made and judged on a later
    // tick.
    if (isPathCalculating) {
        isPathCalculating = false;
        if (path_.status() != engine::NavMeshPathStatus::PathComplete)
            SetNewDestination();
        else
            a->SetDestination(currentDestination);
        return TaskStatus::Running;
    }
    // Reached only without allowCompletion, since a ping ends the task with Success further up
    // otherwise. The ping position itself then becomes the destination.
    if (pingEventReceived) {
        pingEventReceived = false;
        currentDestination = pingPosition;
        ValidateDestination(pingPosition);
        return TaskStatus::Running;
    }
    if (AgentArrived(*a)) {
        if (movementOption == Defending)
            if (AIMovementController* mover = bot->aiMovementController.get())
                mover->UpdateStanceState(StanceState::Crouch);
        if (allowCompletion) return TaskStatus::Success;
        // A forced movement type, an override or a defended spot makes the bot wait here until the
        // hold time is over. Plain roaming moves on at once.
        if (forcedMovementType != PingType::DefaultPing || overridingPosition || movementOption == Defending) {
            if (!HoldTimePassed()) return TaskStatus::Running;
            if (forcedMovementType != PingType::DefaultPing) {
                currentPingType = forcedMovementType;
                SetNewPingDestination(currentPingType, overridePosition);
            }
        }
        if (overridingPosition && HoldTimePassed()) {
            if (auto spot = DefensiveSpot(overridePosition)) {
                currentDestination = *spot;
                ValidateDestination(*spot);
            }
        } else if (loopPingRequest && HoldTimePassed()) {
            if (auto spot = DefensiveSpot(pingPosition)) {
                currentDestination = *spot;
                ValidateDestination(*spot);
            }
        } else if (movementOption == Defending && HoldTimePassed()) {
            if (const engine::Transform* objective = FirstObjective()) currentPosToCalculate = objective->position();
            AlternativeDefensePositionGather();
            return TaskStatus::Running;
        }
        SetNewDestination();
    }
    if (const engine::Transform* follow = followTargetTransform.get()) {
        const Vector3 p = follow->position();
        // Skips the grid work while the target stands still; a shift of about 1e-5 or more asks
        // for a new spot.
        if ((p - lastTargetPosition).sqrMagnitude() >= 1e-10f) {
            lastTargetPosition = p;
            if (auto spot = FollowingSpot(p)) {
                currentDestination = *spot;
                ValidateDestination(*spot);
            }
        }
    }
    return TaskStatus::Running;
}

// Undoes the crouch and points the head target forward, so whatever runs next starts from a
// neutral pose. Overrides and event handlers are left in place.
void DynamicPassiveSeeking::OnEnd() {
    loopPingRequest = false;
    nextHeadMovementTime = Now();
    if (AIEntity* bot = owner.Value()) {
        if (AIMovementController* mover = bot->aiMovementController.get()) mover->UpdateStanceState(StanceState::Stand);
        targetHeadRotation = LookAlong(bot->transform().forward());
    }
}

// Drops a half-finished sweep together with its points, so that the next one starts from ray zero,
// and ends the overrides that survived earlier runs.
void DynamicPassiveSeeking::OnBehaviorRestart() {
    calculatingInitialDestination = false;
    overridingPosition = false;
    overridingLookRot = false;
    rayIterator = 0;
    coverPositions.clear();
    fallbackPositions.clear();
    Unregister();
}

// ---------------------------------------------------------------- small movement tasks

TaskStatus SendDestinationOverride::OnUpdate() {
    // Passes no look rotation, so the seeker keeps glancing around on the way. The task succeeds
    // even when no seeker is bound.
    if (DynamicPassiveSeeking* s = seeker.task) s->ForcefulOverrideDestination(destination.Value(), true, std::nullopt);
    return TaskStatus::Success;
}

void GetPositionVolume::OnStart() {
    engine::GameObject* go = targetObject.Value().get();
    // Without a target object the tree's own object is used. The agent lookup is repeated only
    // when the object differs from the last run.
    if (!go && tree()) go = tree()->gameObject();
    if (go != object_.get()) {
        agent_ = go ? go->GetComponent<engine::NavMeshAgent>() : nullptr;
        object_ = go;
    }
}

// Tries a single position per tick and fails if it has no complete path; trying again is up to the
// tree. destination is written only on success, whereas checkVector holds the latest candidate
// either way.
TaskStatus GetPositionVolume::OnUpdate() {
    engine::NavMeshAgent* a = agent_.get();
    if (NavMeshAgentMissing(a)) return TaskStatus::Failure;
    AIManager* directory = AIManager::instance();
    if (!directory) {
        engine::Debug::LogError(" : ingetpositionvolume again sighhh ");
        return TaskStatus::Failure;
    }
    const Vector3 p = directory->GetTestPosition();
    checkVector = p;
    a->CalculatePath(p, path_);
    if (path_.status() != engine::NavMeshPathStatus::PathComplete) return TaskStatus::Failure;
    destination.SetValue(p);
    return TaskStatus::Success;
}

void GetPositionVolume::OnReset() {
    targetObject.SetValue({});
    destination = bt::SharedVector3(Vector3{});
}

// The strings are separate from the members they bind, so renaming a member in C++ does not
// require changing its string. Runtime state such as the timers, flags and sweep lists is not
// registered.
void RegisterSeekingTasks(bt::TaskFactory& f) {
    using D = DynamicPassiveSeeking;
    f.Register<D>("DynamicPassiveSeeking")
        .Field("allowCompletion", &D::allowCompletion)
        .Field("forcedMovementType", &D::forcedMovementType)
        .Field("owner", &D::owner)
        .Field("teamAllegiance", &D::teamAllegiance)
        .LayerMaskField("sightBlockerMask", &D::sightBlockerMask)
        .Field("overridePosition", &D::overridePosition)
        .Field("headRotationLerpSpeed", &D::headRotationLerpSpeed)
        .Field("moveRadius", &D::moveRadius)
        .Field("influenceRadius", &D::influenceRadius)
        .Field("influenceValueMax", &D::influenceValueMax)
        .Field("minDefendMoveInterval", &D::minDefendMoveInterval)
        .Field("maxDefendMoveInterval", &D::maxDefendMoveInterval)
        .Field("minHeadMovementInterval", &D::minHeadMovementInterval)
        .Field("maxHeadMovementInterval", &D::maxHeadMovementInterval)
        .Field("minLookAngle", &D::minLookAngle)
        .Field("maxLookAngle", &D::maxLookAngle)
        .Field("maxLookAttempts", &D::maxLookAttempts)
        .Field("barkCooldown", &D::barkCooldown)
        .LayerMaskField("defensivePositionLayers", &D::defensivePositionLayers)
        .LayerMaskField("blockingLayers", &D::blockingLayers)
        .Field("raycasts", &D::raycasts)
        .Field("batchRays", &D::batchRays)
        .Field("raycastDistance", &D::raycastDistance)
        .Field("positionNormalOffset", &D::positionNormalOffset);
    f.Register<SendDestinationOverride>("SendDestinationOverride")
        .Field("seeker", &SendDestinationOverride::seeker)
        .Field("destination", &SendDestinationOverride::destination);
    f.Register<GetPositionVolume>("GetPositionVolume")
        .Field("targetObject", &GetPositionVolume::targetObject)
        .Field("destination", &GetPositionVolume::destination);
    f.Register<Vector3Comparison>("Vector3Comparison")
        .Field("operation", &Vector3Comparison::operation)
        .Field("vector1", &Vector3Comparison::vector1)
        .Field("vector2", &Vector3Comparison::vector2);
}

}  // namespace quelmark::ai

/*
 * Behaviour tree tasks with which bots find cover, hide, camp and aim, along with small actions
 * that copy facts about the match into shared variables for other tasks to read. The costly tasks
 * spread raycasts, line tests and path requests over several ticks: they keep their progress in
 * members, return Running and settle on a later tick. The cover scans share ScanRay and a
 * CoverScan, which is reset after each verdict so that the next run starts afresh. Hide goes
 * through grid search, batched line tests, a path check and travel, with flags marking the phase.
 * The registration at the end binds tasks and fields to the names the factory knows them by.
 */
#include "ai/tasks/cover_tasks.hpp"

#include <algorithm>
#include <string_view>

#include "ai/navigation/ai_entity.hpp"
#include "ai/navigation/ai_manager.hpp"
#include "ai/navigation/ai_movement_controller.hpp"
#include "ai/navigation/cell.hpp"
#include "ai/navigation/heap_sort.hpp"
#include "ai/navigation/procedural_influence_grid.hpp"
#include "ai/tasks/head_aiming.hpp"
#include "ai/tasks/seeking_tasks.hpp"
#include "ai/tasks/task_support.hpp"
#include "engine/log.hpp"
#include "engine/nav_agent.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "match/objective_entity.hpp"
#include "player/player_entity.hpp"
#include "weapons/weapon_controller.hpp"

namespace quelmark::ai {

using bt::TaskStatus;
using engine::Quaternion;
using engine::Vector3;

namespace {

// One level ray of a scan from `origin` along the scan's current angle; the angle advances by
// `step`. True with the candidate point on a hit.
bool ScanRay(CoverScan& scan, Vector3 origin, float step, float distance, uint32_t mask, float normalOffset,
             engine::QueryTriggerInteraction triggers, Vector3& candidate, Vector3& hitPoint) {
    // The angle turns the forward vector about the vertical axis, so the ray stays level and an
    // angle of 0 points along world forward, whichever way the bot faces.
    const Vector3 direction = Quaternion::AngleAxis(scan.currentAngle, Vector3::up()) * Vector3::forward();
    // Angle and count move on before the cast, so a miss uses up a ray too. If they moved only on
    // a hit, a scan in the open would repeat one direction and not end.
    scan.currentAngle += step;
    ++scan.rayIterator;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(origin, direction, hit, distance, mask, triggers)) return false;
    // The point is pushed off the surface along its normal, so a bot sent there stands beside the
    // wall and not in it. Both outputs are written on a hit only; after false the caller must not
    // read them.
    candidate = hit.point + hit.normal * normalOffset;
    hitPoint = hit.point;
    return true;
}

// The line test of a candidate against a threat: hidden from it (the line is blocked), or with
// `reverse` seeing it (the line is clear).
bool PassesLineTest(Vector3 candidate, Vector3 threat, uint32_t blockers, bool reverse) {
    const bool blocked = engine::Physics::Linecast(candidate, threat, blockers);
    return reverse ? !blocked : blocked;
}

// The angle between the rays of the first cover scans: whole degrees, so a count that does not
// divide 360 leaves the turn open.
float WholeDegreeStep(int32_t raycasts) {
    // Guards the division for a count of zero or less. Worked numbers: 36 rays give 10 degrees and
    // a full turn, while 50 rays give 7 and cover 350 degrees. A count above 360 gives 0, so keep
    // counts at or below that.
    if (raycasts <= 0) return 0.0f;
    const int32_t whole = 360 / raycasts;
    return static_cast<float>(whole);
}

// The object set in the shared variable wins; the tree's own object is the fallback. The result is
// null when there is neither, and the callers then measure from the world origin.
engine::GameObject* OwnObject(const bt::Task& task, const bt::SharedGameObject& owner) {
    if (engine::GameObject* go = owner.Value().get()) return go;
    return task.tree() ? task.tree()->gameObject() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- cover scans

void CoverScanTask::OnAwake() { WarnEmptyMask(*this, "validLayers", validLayers); }

void GetCoverPositions::OnStart() { FillOwner(owner, *this, targetObject); }

// Casts one batch per tick and returns Running until the ray count is reached. bestPosition is
// written as soon as a point qualifies, so other tasks may read an interim value before Success.
TaskStatus GetCoverPositions::OnUpdate() {
    player::PlayerEntity* self = owner.Value();
    if (!self) return TaskStatus::Failure;
    // The count is tested between batches, so the verdict comes one tick after the last cast. With
    // raycasts at 36 and batchRays at 10, four ticks bring the count to 40 and the fifth decides.
    if (scan.rayIterator >= raycasts) {
        // A qualifying best, else the first qualifying fallback point; with neither the scan
        // found no cover.
        TaskStatus result = TaskStatus::Failure;
        if (scan.bestPositionFound) {
            result = TaskStatus::Success;
        } else if (!scan.fallbackCoverPositions.empty()) {
            bestPosition.SetValue(scan.fallbackCoverPositions.front());
            result = TaskStatus::Success;
        }
        // The result has to be worked out before this, because the scan holds the flag and the
        // fallback list it depends on.
        scan.Reset();
        return result;
    }
    const float step = WholeDegreeStep(raycasts);
    const player::PlayerEntity* threat = targetPlayerEntity.Value();
    for (int i = 0; i < batchRays; ++i) {
        Vector3 p, point;
        if (!ScanRay(scan, ChestPosition(*self), step, raycastDistance, validLayers, positionNormalOffset,
                     engine::QueryTriggerInteraction::UseGlobal, p, point))
            continue;
        // With neither ignoreTargets nor a threat no point can qualify, and the scan ends in
        // Failure.
        bool qualifies = ignoreTargets;
        if (!qualifies && threat) qualifies = PassesLineTest(p, ChestPosition(*threat), blockingLayers, reverseLOSCheck);
        if (!qualifies) continue;
        if (randomizeValidPoints) {
            // Range leaves out its upper bound, so the draw is 0 to 10 and 5 of its 11 values take
            // the point as best. A later winner replaces an earlier one; the losers are kept in
            // case no point wins.
            if (engine::Random::Global().Range(0, 11) >= 6) {
                bestPosition.SetValue(p);
                scan.bestPositionFound = true;
            } else {
                scan.fallbackCoverPositions.push_back(p);
            }
            continue;
        }
        // The distance runs from the surface that was hit, before the normal offset, to the bot's
        // own position, although the ray started at chest height.
        const float d = Vector3::Distance(point, self->transform().position());
        if (d < scan.bestDistance) {
            scan.bestDistance = d;
            bestPosition.SetValue(p);
            scan.bestPositionFound = true;
        } else {
            scan.fallbackCoverPositions.push_back(p);
        }
    }
    return TaskStatus::Running;
}

// Scans around a shared position instead of a bot, and without a line test: any surface in
// validLayers gives a candidate. Trigger colliders are ignored.
TaskStatus GetCoverPositionsVector::OnUpdate() {
    if (scan.rayIterator >= raycasts) {
        // In random mode the loop below only collects points, so the choice is made here, with
        // equal chance for each. The emptiness test has to come first, since there is no index to
        // draw from an empty list.
        if (randomizeValidPoints && !scan.fallbackCoverPositions.empty()) {
            const int n = static_cast<int>(scan.fallbackCoverPositions.size());
            bestPosition.SetValue(scan.fallbackCoverPositions[static_cast<size_t>(engine::Random::Global().Range(0, n))]);
            scan.bestPositionFound = true;
        }
        // The candidates are copied out before the scan is reset, which keeps those of the last
        // finished scan available.
        gizmosPositions = scan.fallbackCoverPositions;
        const bool found = scan.bestPositionFound;
        scan.Reset();
        return found ? TaskStatus::Success : TaskStatus::Failure;
    }
    const float step = WholeDegreeStep(raycasts);
    // The offset shifts both the origin of the rays and the point distances are measured from, so
    // the nearest surface is judged from the shifted centre.
    const Vector3 centre = targetPos.Value() + offset;
    for (int i = 0; i < batchRays; ++i) {
        Vector3 p, point;
        if (!ScanRay(scan, centre, step, raycastDistance, validLayers, positionNormalOffset,
                     engine::QueryTriggerInteraction::Ignore, p, point))
            continue;
        if (randomizeValidPoints) {
            scan.fallbackCoverPositions.push_back(p);
            continue;
        }
        const float d = Vector3::Distance(point, centre);
        if (d < scan.bestDistance) {
            scan.bestDistance = d;
            bestPosition.SetValue(p);
            scan.bestPositionFound = true;
        } else {
            scan.fallbackCoverPositions.push_back(p);
        }
    }
    return TaskStatus::Running;
}

// ---------------------------------------------------------------- picks from lists

TaskStatus GetClosestCover::OnUpdate() {
    const auto& covers = nearbyCover.Value();
    engine::GameObject* enemy = aggressor.Value().get();
    if (covers.empty() || !enemy) return TaskStatus::Failure;
    engine::GameObject* self = OwnObject(*this, owner);
    const Vector3 from = self ? self->transform().position() : Vector3{};
    Vector3 best;
    float bestDistance = engine::Mathf::Infinity;
    for (const engine::Ref<engine::GameObject>& ref : covers) {
        const engine::GameObject* cover = ref.get();
        if (!cover) continue;
        const Vector3 at = cover->transform().position();
        // Under fire a cover counts only if something blocks the line between it and the enemy.
        // Both ends are raised by the same offset, so the line need not run along the ground.
        if (beingShotAt && !engine::Physics::Linecast(at + offset, enemy->transform().position() + offset, lineOfSightBlockers))
            continue;
        const float d = Vector3::Distance(at, from);
        // The strict comparison keeps the earlier entry when two are equally far.
        if (d < bestDistance) {
            bestDistance = d;
            best = at;
        }
    }
    // A vector of nearly zero length stands for no cover chosen, which is the case when all
    // entries were null or exposed. It also means that a cover at the world origin counts as none.
    if (best.sqrMagnitude() < 1e-10f) return TaskStatus::Failure;
    coverPosition.SetValue(best);
    return TaskStatus::Success;
}

TaskStatus GetClosestFromList::OnUpdate() {
    engine::GameObject* self = OwnObject(*this, owner);
    const Vector3 from = self ? self->transform().position() : Vector3{};
    engine::GameObject* closest = nullptr;
    float bestDistance = engine::Mathf::Infinity;
    for (const engine::Ref<engine::GameObject>& ref : objectList.Value()) {
        engine::GameObject* go = ref.get();
        if (!go) continue;
        const float d = Vector3::Distance(go->transform().position(), from);
        if (d < bestDistance) {
            bestDistance = d;
            closest = go;
        }
    }
    // Written even when the list is empty or holds only null entries. The task succeeds then too,
    // so whoever reads closestObject has to test it for null.
    closestObject.SetValue(engine::Ref<engine::GameObject>(closest));
    return TaskStatus::Success;
}

// Publishes the objectives as a list of transforms if asked to, then sends each listed seeker to a
// randomly drawn site. Seekers draw independently, so several may get the same one.
TaskStatus GetBombSites::OnUpdate() {
    AIManager* directory = AIManager::instance();
    if (!directory) return failIfEmpty ? TaskStatus::Failure : TaskStatus::Success;
    const std::vector<engine::Ref<Entity>>& objectives = directory->GetObjectives(checkIfDiscovered);
    // The list is stored before the test for emptiness, so an empty result replaces an old list
    // even when the task then fails. Dead references are left out, so it can be shorter than the
    // objectives.
    if (assignToSharedValue) {
        std::vector<engine::Ref<engine::Transform>> list;
        list.reserve(objectives.size());
        for (const engine::Ref<Entity>& o : objectives)
            if (Entity* e = o.get()) list.emplace_back(&e->transform());
        objectiveList.SetValue(std::move(list));
    }
    if (objectives.empty()) return failIfEmpty ? TaskStatus::Failure : TaskStatus::Success;
    // An objective that points to another entity is placed where that entity is; otherwise the
    // objective's own position counts. A null input gives null, which both callers test for.
    const auto sitePlace = [](Entity* o) -> Entity* {
        auto* objective = dynamic_cast<match::ObjectiveEntity*>(o);
        return objective && objective->entity() ? objective->entity() : o;
    };
    const int n = static_cast<int>(objectives.size());
    for (DynamicPassiveSeeking* seeker : dynamicPassiveSeeking.tasks) {
        if (!seeker) continue;
        // A seeker still on its way to one of the sites keeps that way: sending it again (each
        // tick while a carrier's branch runs) would hold it in path planning, never arriving.
        constexpr float kSamePlace = 0.1f;
        const bool onItsWay =
            std::any_of(objectives.begin(), objectives.end(), [&](const engine::Ref<Entity>& o) {
                Entity* at = sitePlace(o.get());
                return at && seeker->HeadingTo(at->transform().position(), kSamePlace);
            });
        if (onItsWay) continue;
        // The draw needs at least one objective, which the early return above ensures. If the
        // drawn reference is dead, the seeker is left as it was for this tick.
        Entity* at = sitePlace(objectives[static_cast<size_t>(engine::Random::Global().Range(0, n))].get());
        if (at) seeker->ForcefulOverrideDestination(at->transform().position(), true, std::nullopt);
    }
    return TaskStatus::Success;
}

// On Failure, with no manager or no carrier, both outputs keep their old values, so readers should
// depend on the status and not on entity being null.
TaskStatus GetDefuserCarrier::OnUpdate() {
    AIManager* directory = AIManager::instance();
    player::PlayerEntity* carrier = directory ? directory->GetDefuserCarrier() : nullptr;
    if (!carrier) return TaskStatus::Failure;
    entity.SetValue(carrier);
    centerMassPosition.SetValue(ChestPosition(*carrier));
    return TaskStatus::Success;
}

TaskStatus GetDirectionToPosition::OnUpdate() {
    const player::PlayerEntity* self = owner.Value();
    if (!self) return TaskStatus::Failure;
    // The direction starts at the head and not at the body's position, so the angles suit the eyes
    // of the bot. Direction and speed are written together, for a reader that uses both.
    targetDirection.SetValue(LookAngles(targetPosition.Value() - HeadPosition(*self)));
    targetSpeed.SetValue(desiredSpeed);
    return TaskStatus::Success;
}

TaskStatus GetPositionEntity::OnUpdate() {
    const player::PlayerEntity* e = targetEntity.Value();
    if (!e) {
        engine::Debug::LogWarning("Transform is null");
        return TaskStatus::Failure;
    }
    storeValue.SetValue(e->transform().position());
    return TaskStatus::Success;
}

TaskStatus SetDestinationType::OnUpdate() {
    destinationType.SetValue(setDestinationType.Value());
    return TaskStatus::Success;
}

// Acts only while reset is set and clears it, so one request causes one restart. It succeeds in
// either case and so does not stop a sequence it stands in.
TaskStatus HandleRestart::OnUpdate() {
    if (!reset.Value()) return TaskStatus::Success;
    destination.SetValue(Vector3{});
    reset.SetValue(false);
    destinationType.SetValue(DestinationType::None);
    if (bt::Tree* t = tree()) {
        // Walks a comma separated list without copying it; the views point into resetBools, which
        // must not change meanwhile. For "seen, shot ,,done" it sets seen, shot and done to false:
        // spaces around a name are trimmed and the empty entry is skipped.
        std::string_view names = resetBools;
        while (!names.empty()) {
            const size_t comma = names.find(',');
            std::string_view name = names.substr(0, comma);
            while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
            while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
            if (!name.empty()) t->SetVariableValue(name, false);
            // Without a further comma the name just handled was the last. This has to stop the
            // loop here, because adding one to npos would wrap around to zero and the same name
            // would come up again.
            if (comma == std::string_view::npos) break;
            names.remove_prefix(comma + 1);
        }
    }
    return TaskStatus::Success;
}

// ---------------------------------------------------------------- small actions

void ChangeStance::OnStart() {
    if (!aiEntity_)
        if (auto* bot = dynamic_cast<AIEntity*>(playerEntity.Value())) aiEntity_ = bot;
}

// Fails only without a player. A player who is not a bot, or a bot without a movement controller,
// gets no stance change but still gives Success.
TaskStatus ChangeStance::OnUpdate() {
    if (!playerEntity.Value()) return TaskStatus::Failure;
    if (AIEntity* bot = aiEntity_.get())
        if (AIMovementController* mc = bot->aiMovementController.get()) mc->UpdateStanceState(stance.Value());
    return TaskStatus::Success;
}

void SetRunning::OnStart() {
    if (!aiEntity_)
        if (auto* bot = dynamic_cast<AIEntity*>(playerEntity.Value())) aiEntity_ = bot;
}

// Unlike ChangeStance this succeeds without a player too, so it cannot break a sequence.
TaskStatus SetRunning::OnUpdate() {
    if (AIEntity* bot = aiEntity_.get())
        if (AIMovementController* mc = bot->aiMovementController.get()) mc->SetRunning(isRunning);
    return TaskStatus::Success;
}

// Builds the line from the three separate text fields only when no category is set yet, so an ID
// that was filled in directly wins over them.
void VoiceBark::OnAwake() {
    if (voiceLineID.Category.empty() && !voiceLineCategory.empty())
        voiceLineID = VoiceLineID(voiceLineCategory, voiceLineValue, voiceLineName);
}

// The component lookup is repeated only when the target object has changed since the last start.
// If the target goes away, ourEntity is cleared, so that the old speaker is not used again.
void VoiceBark::OnStart() {
    engine::GameObject* go = TaskObject(*this, targetObject);
    if (go == resolved_.get()) return;
    resolved_ = go;
    ourEntity.SetValue(go ? go->GetComponent<player::PlayerEntity>() : nullptr);
}

// Succeeds whether or not there is an entity to speak, so a missing speaker does not hold up the
// branch.
TaskStatus VoiceBark::OnUpdate() {
    if (player::PlayerEntity* e = ourEntity.Value()) e->PlayVoiceLineOperator(voiceLineID);
    return TaskStatus::Success;
}

// ---------------------------------------------------------------- the tutorial's bot

void TutorialMoveToLocationAndShoot::OnAwake() {
    // A position left at zero means none was set; the next patrol position from the manager takes
    // its place.
    if (moveToPosition.sqrMagnitude() < 1e-10f)
        if (AIManager* directory = AIManager::instance()) moveToPosition = directory->GetPatrolPositionSequential();
}

void TutorialMoveToLocationAndShoot::OnStart() {
    if (!agent_)
        if (AIEntity* bot = owner.Value()) agent_ = bot->aiAgent();
}

// Plans a path first, then walks and shoots. It returns Running on every way out, so only the tree
// can end it.
TaskStatus TutorialMoveToLocationAndShoot::OnUpdate() {
    AIEntity* bot = owner.Value();
    if (!bot) return TaskStatus::Running;
    if (!agent_) agent_ = bot->aiAgent();
    // Looks for a player who is not a bot, and only while there is no target. The loop does not
    // stop at a match, so with several such players the last in the list becomes the target.
    if (!bot->currentTarget())
        if (AIManager* directory = AIManager::instance())
            for (const engine::Ref<player::PlayerEntity>& ref : directory->playerEntities) {
                player::PlayerEntity* p = ref.get();
                if (p && p != bot && !dynamic_cast<AIEntity*>(p)) bot->SetCurrentTarget(p);
            }
    engine::NavMeshAgent* agent = agent_.get();
    if (!pathCalculated) {
        if (!agent) return TaskStatus::Running;
        // The path is asked for on one tick and read on a later one, so navPath_ has to be a
        // member that outlives the request. An incomplete path clears the flag, and the next tick
        // asks again.
        if (isPathCalculating) {
            if (agent->pathPending()) return TaskStatus::Running;
            isPathCalculating = false;
            if (navPath_.status() == engine::NavMeshPathStatus::PathComplete) {
                // The agent is sent off only once the path is known to reach the goal. Until then
                // the code below is not reached, so the bot neither aims nor shoots.
                agent->SetDestination(moveToPosition);
                pathCalculated = true;
            }
            return TaskStatus::Running;
        }
        navPath_ = engine::NavMeshPath();
        agent->CalculatePath(moveToPosition, navPath_);
        isPathCalculating = true;
        return TaskStatus::Running;
    }
    Entity* t = bot->currentTarget();
    if (!t) return TaskStatus::Running;
    bot->ShootTarget();
    // The aim is one unit above the target's position, so that the bot looks at the body and not
    // at the ground under it.
    if (engine::Transform* head = bot->headCamera.get())
        RotateHeadCameraTowards(*head, t->transform().position() + Vector3::up(), headRotationLerpSpeed,
                                engine::Time::deltaTime());
    return TaskStatus::Running;
}

void SequenceWithEvent::OnStart() {
    OnEnd();
    // The event object is made once and kept for later starts, so whatever is attached to it is
    // not lost when the sequence restarts.
    if (!onAbortEvent) onAbortEvent = std::make_unique<OnAbortEvent>();
}

// ---------------------------------------------------------------- cover, hiding, camping

void GetCoverPosV2::OnStart() {
    if (AIEntity* bot = owner.Value()) agent_ = bot->aiAgent();
}

// Scans for cover while the bot looks at the threat and reloads as needed. It only publishes
// bestPosition and does not send the agent there. Scans repeat until the agent has arrived, so the
// position can change on the way.
TaskStatus GetCoverPosV2::OnUpdate() {
    AIEntity* bot = owner.Value();
    if (!bot) return TaskStatus::Running;
    if (bot->needReload())
        if (weapons::WeaponController* wc = WeaponsOf(bot)) wc->Reload();
    if (engine::Transform* head = bot->headCamera.get())
        targetHeadRotation =
            RotateHeadCameraTowards(*head, targetPosition.Value(), headRotationLerpSpeed, engine::Time::deltaTime());
    if (scan.rayIterator < raycasts) {
        // A fractional step closes the turn for any count: 50 rays give 7.2 degrees, where the
        // whole-degree step gives 7. The division is sound because this branch needs a count above
        // the rays already cast.
        const float step = 360.0f / static_cast<float>(raycasts);
        const Vector3 origin = ChestPosition(*bot);
        // The second condition cuts the last batch short. With raycasts at 36 and batchRays at 10
        // the ticks cast 10, 10, 10 and 6 rays.
        for (int i = 0; i < batchRays && scan.rayIterator < raycasts; ++i) {
            Vector3 p, point;
            if (!ScanRay(scan, origin, step, raycastDistance, validLayers, positionNormalOffset,
                         engine::QueryTriggerInteraction::UseGlobal, p, point))
                continue;
            if (!ignoreTargets && !PassesLineTest(p, targetPosition.Value(), blockingLayers, reverseLOSCheck)) continue;
            if (randomizeValidPoints) {
                if (engine::Random::Global().Range(0, 11) > 5) {
                    bestPosition.SetValue(p);
                    scan.bestPositionFound = true;
                } else {
                    scan.fallbackCoverPositions.push_back(p);
                }
                continue;
            }
            // Measured to the offset candidate itself, whereas GetCoverPositions measures to the
            // surface that was hit.
            const float d = Vector3::Distance(p, bot->transform().position());
            if (d < scan.bestDistance) {
                scan.bestDistance = d;
                bestPosition.SetValue(p);
                scan.bestPositionFound = true;
            } else {
                scan.fallbackCoverPositions.push_back(p);
            }
        }
        return TaskStatus::Running;
    }
    // The first fallback is used only if no point was taken as best. With no candidate at all
    // bestPosition stays as the previous scan left it.
    if (!scan.bestPositionFound && !scan.fallbackCoverPositions.empty())
        bestPosition.SetValue(scan.fallbackCoverPositions.front());
    scan.Reset();
    const engine::NavMeshAgent* a = agent_.get();
    // Arrival is looked at only on the tick that closes a scan, so Success can come up to one
    // whole scan after the agent has stopped.
    return a && AgentArrived(*a) ? TaskStatus::Success : TaskStatus::Running;
}

// With an empty mask no linecast can be blocked, so no cell would ever pass as hidden; hence the
// warning.
void Hide::OnAwake() { WarnEmptyMask(*this, "visibilityMask", visibilityMask); }

void Hide::OnStart() {
    AIEntity* bot = owner.Value();
    if (bot && !agent_) agent_ = bot->aiAgent();
    // Starts from the present view, so that easing towards targetHeadRotation does not swing the
    // head to a rotation left from an earlier run.
    if (bot)
        if (const engine::Transform* head = bot->headCamera.get()) targetHeadRotation = head->rotation();
    // The flag keeps a restart from registering the handler twice. The registration outlasts OnEnd
    // and is removed in OnBehaviorComplete, so impacts are still noted between runs.
    if (!registeredEvent && tree()) {
        tree()->RegisterEvent(kImpactEvent, this, &Hide::OnDistraction);
        registeredEvent = true;
    }
}

void Hide::OnDistraction(Vector3 position) {
    AIEntity* bot = owner.Value();
    if (!bot || RejectNonFinite("Impact", position)) return;
    const Vector3 d = position - bot->transform().position();
    // An impact at the bot's own position gives no direction to look in, so the old rotation
    // stays. The timer below is set all the same.
    if (d.sqrMagnitude() > 1e-10f) targetHeadRotation = Quaternion::LookRotation(d, Vector3::up());
    // Holds a point in time, not a countdown: an impact at time 12 with a look time of 2 keeps the
    // head turned until 14. A further impact starts the span anew.
    distractionTimer = engine::Time::time() + timeToLookAtDistraction;
}

// Rates the grid cells around the threat, gathers those around the bot and queues their positions
// in heap order for LineOfSightBatch. Without a grid it returns before checkingLOS is set, so a
// later tick searches again.
void Hide::SearchHidePosition(AIEntity& bot) {
    lastUpdateInterval = 0;
    AIManager* directory = AIManager::instance();
    ProceduralInfluenceGrid* grid = directory ? directory->grid() : nullptr;
    if (!grid) return;
    const Vector3 threat = targetPosition.Value();
    grid->AssignValuesToCellsByVisibility(threat, radius, visibilityMask, 350, 0.5f);
    grid->GetCellsByRadius(bot.transform().position(), radius, cells_);
    // The list and its index belong together: an old index into a new list would skip cells or
    // point past its end.
    sortedCells_.clear();
    nextCell_ = 0;
    if (!cells_.empty()) {
        HeapSort<Cell> heap = grid->SortCellsByDistance(bot.transform().position(), threat, cells_, yHeightMultiplier,
                                                        distanceDemodifier);
        // The positions are copied because the tests run over later ticks, after the local heap is
        // gone.
        while (heap.Count() > 0)
            if (const Cell* c = heap.RemoveFirst()) sortedCells_.push_back(c->position);
    }
    checkingLOS = true;
}

// Tests up to losBatchAmount cells per tick and takes the first one from which the line to the
// threat is blocked. With 10 cells and a batch of 4, the ticks test at most 4, 4 and 2.
void Hide::LineOfSightBatch() {
    const Vector3 threat = targetPosition.Value();
    bool done = false;
    Vector3 chosen;
    if (nextCell_ >= sortedCells_.size()) {
        done = true;
    } else {
        for (int i = 0; i < losBatchAmount; ++i) {
            // The probe is half a unit above the cell, which keeps the line off the floor. The
            // raised point is also what becomes hidePosition.
            lastProbe_ = sortedCells_[nextCell_++] + Vector3{0, 0.5f, 0};
            if (engine::Physics::Linecast(lastProbe_, threat, visibilityMask)) {
                chosen = lastProbe_;
                done = true;
                break;
            }
            // When the queue runs out with no hidden cell, the last one tested is used although
            // the threat can see it, so the bot still gets somewhere to go. The test also keeps
            // the next pass from reading beyond the list.
            if (nextCell_ >= sortedCells_.size()) {
                chosen = lastProbe_;
                done = true;
                break;
            }
        }
    }
    if (!done) return;
    hidePosition.SetValue(chosen);
    checkingLOS = false;
    hidePositionReady = true;
}

// Only asks for a path; HandlePendingCalculation sends the agent once the answer is there. The
// goal is kept in currentDestination, because hidePosition is shared and may be changed by others
// in between.
void Hide::ValidateDestination(Vector3 d) {
    engine::NavMeshAgent* a = agent_.get();
    if (!a) return;
    navPath_ = engine::NavMeshPath();
    a->CalculatePath(d, navPath_);
    currentDestination = d;
    isPathCalculating = true;
}

void Hide::HandlePendingCalculation() {
    engine::NavMeshAgent* a = agent_.get();
    if (!a || a->pathPending()) return;
    if (navPath_.status() != engine::NavMeshPathStatus::PathComplete) {
        isNavigatingPath = false;
        lastUpdateInterval = 0;
        hidePositionReady = false;
        return;
    }
    isPathCalculating = false;
    a->SetDestination(currentDestination);
    isNavigatingPath = true;
}

// Reloading or shooting and turning the head come first and happen on every tick with an owner.
// The movement phases follow, at most one per tick, and their order matters because each returns
// before the next is looked at.
TaskStatus Hide::OnUpdate() {
    AIEntity* bot = owner.Value();
    if (!bot) return TaskStatus::Running;
    if (bot->needReload()) {
        if (weapons::WeaponController* wc = WeaponsOf(bot)) wc->Reload();
    } else {
        bot->ShootTarget();
    }
    engine::Transform* head = bot->headCamera.get();
    auto* person = dynamic_cast<player::PlayerEntity*>(target.Value());
    const float dt = engine::Time::deltaTime();
    if (head) {
        // A player in sight comes before a distraction, and a distraction comes before the last
        // known target position. A target that is not a player entity falls through to the other
        // two cases.
        if (targetInLOS.Value() && person) {
            targetHeadRotation = RotateHeadCameraTowards(*head, HeadPosition(*person), headRotationLerpSpeed, dt, true);
        } else if (engine::Time::time() > distractionTimer) {
            targetHeadRotation = RotateHeadCameraTowards(*head, targetPosition.Value(), headRotationLerpSpeed, dt);
        } else {
            head->SetRotation(Nlerp(head->rotation(), targetHeadRotation, dt * headRotationLerpSpeed));
        }
    }
    AIManager* directory = AIManager::instance();
    if (!directory || !directory->isGridGenerated()) return TaskStatus::Running;
    // While cells are still being tested there is no place to go yet, so the later phases have to
    // wait.
    if (checkingLOS) {
        LineOfSightBatch();
        return TaskStatus::Running;
    }
    engine::NavMeshAgent* a = agent_.get();
    // updateInterval counts ticks, not seconds. With a value of 10 the counter lets 11 ticks pass,
    // for 0 to 10, and on the next one the code falls through to plan again.
    if (lastUpdateInterval <= updateInterval && isNavigatingPath) {
        ++lastUpdateInterval;
        if (a && AgentArrived(*a)) {
            isNavigatingPath = false;
            hidePositionReady = false;
            return TaskStatus::Success;
        }
        return TaskStatus::Running;
    }
    if (isPathCalculating) {
        HandlePendingCalculation();
        return TaskStatus::Running;
    }
    // isFindingPath is set from the search until a path is asked for. If it is clear here, the
    // travel span has run out, and dropping isNavigatingPath lets the path be planned again.
    if (!isFindingPath) {
        isNavigatingPath = false;
        lastUpdateInterval = 0;
    }
    // hidePositionReady stays set during travel, so planning again reuses the same hiding place
    // and needs no new search. Arrival clears it.
    if (hidePositionReady && !isNavigatingPath) {
        ValidateDestination(hidePosition.Value());
        isFindingPath = false;
        return TaskStatus::Running;
    }
    if (isNavigatingPath) return TaskStatus::Running;
    isFindingPath = true;
    SearchHidePosition(*bot);
    return TaskStatus::Running;
}

// Clears all phase flags, which OnStart does not do, so that the next run begins with a new
// search. The cached agent and the event registration are kept.
void Hide::OnEnd() {
    isNavigatingPath = false;
    hidePositionReady = false;
    isFindingPath = false;
    checkingLOS = false;
    isPathCalculating = false;
    lastUpdateInterval = 0;
}

// The arguments have to match those of the registration in OnStart. Clearing the flag lets a later
// start register again.
void Hide::OnBehaviorComplete() {
    if (registeredEvent && tree()) tree()->UnregisterEvent(kImpactEvent, this, &Hide::OnDistraction);
    registeredEvent = false;
}

// Holds a spot: watches a visible target or looks around, shoots, and crouches after a while. With
// useCooldown each tick ends in Success, else the task runs until the tree ends it; this holds
// without an owner too.
TaskStatus Campv2::OnUpdate() {
    AIEntity* bot = owner.Value();
    if (!bot) return useCooldown ? TaskStatus::Success : TaskStatus::Running;
    engine::Transform* head = bot->headCamera.get();
    const double now = engine::Time::time();
    if (head) {
        // A visible target sets the aim on every tick, past the look timer. Players are aimed at
        // by the head, other entities by their position.
        if (targetInLOS.Value() && target.Value()) {
            Entity* t = target.Value();
            auto* person = dynamic_cast<player::PlayerEntity*>(t);
            const Vector3 at = person ? HeadPosition(*person) : t->transform().position();
            const Vector3 d = at - head->position();
            // Directions of almost no length are skipped here and below, because no rotation can
            // be made from them; the former aim then stays.
            if (d.sqrMagnitude() > 1e-10f) targetHeadRotation = Quaternion::LookRotation(d.normalized(), Vector3::up());
        } else if (now >= nextHeadMovementTime) {
            const Vector3 look = overrideLookAtPos.Value();
            // A zero override means that no point was given, and the bot looks around by itself.
            // Otherwise it keeps turning back to the given point.
            if (look.sqrMagnitude() < 1e-10f) {
                targetHeadRotation = RotateHeadCameraWhileStationary(*head, bot->transform(), maxLookAttempts, sightBlockerMask);
            } else if (const Vector3 d = look - head->position(); d.sqrMagnitude() > 1e-10f) {
                targetHeadRotation = Quaternion::LookRotation(d.normalized(), Vector3::up());
            }
            nextHeadMovementTime = ScheduleNextHeadMovement(now, minHeadMovementInterval, maxHeadMovementInterval);
        }
    }
    // Asked for on every tick of camping; OnEnd takes it back with Unprepare.
    if (weapons::WeaponController* wc = WeaponsOf(bot)) wc->Prepare(false);
    bot->ShootTarget();
    // targetHeadRotation lasts between ticks, so the head eases towards it even when no branch
    // above has set a new one. With a frame of 0.02 and a speed of 5 the factor is 0.1.
    if (head) head->SetRotation(Nlerp(head->rotation(), targetHeadRotation, engine::Time::deltaTime() * headRotationLerpSpeed));
    // The timer restarts after each crouch request, so the request is repeated. With crouchTime at
    // 1 and frames of 0.25, four ticks fill the timer and the fifth asks for the crouch.
    if (crouchTimer < crouchTime) {
        crouchTimer += engine::Time::deltaTime();
    } else {
        if (AIMovementController* mc = bot->aiMovementController.get()) mc->UpdateStanceState(StanceState::Crouch);
        crouchTimer = 0;
    }
    return useCooldown ? TaskStatus::Success : TaskStatus::Running;
}

// Undoes what camping changed, so the next task finds the bot standing with its weapon unprepared
// and the crouch delay starts from zero.
void Campv2::OnEnd() {
    if (AIEntity* bot = owner.Value()) {
        if (AIMovementController* mc = bot->aiMovementController.get()) mc->UpdateStanceState(StanceState::Stand);
        if (weapons::WeaponController* wc = WeaponsOf(bot)) wc->Unprepare();
    }
    crouchTimer = 0;
}

// ---------------------------------------------------------------- registration

namespace {
// Registers the fields the scan tasks inherit. As turns a pointer to a CoverScanTask member into
// one for T, the type the registration is made for, so a new shared field needs adding only here.
template <class T>
void ScanFields(bt::TaskFactory::Registration<T>& r) {
    r.Field("bestPosition", As<T>(&CoverScanTask::bestPosition))
        .LayerMaskField("validLayers", As<T>(&CoverScanTask::validLayers))
        .LayerMaskField("blockingLayers", As<T>(&CoverScanTask::blockingLayers))
        .Field("randomizeValidPoints", As<T>(&CoverScanTask::randomizeValidPoints))
        .Field("raycasts", As<T>(&CoverScanTask::raycasts))
        .Field("batchRays", As<T>(&CoverScanTask::batchRays))
        .Field("raycastDistance", As<T>(&CoverScanTask::raycastDistance))
        .Field("positionNormalOffset", As<T>(&CoverScanTask::positionNormalOffset));
}
}  // namespace

// The strings are the names by which the factory finds tasks and fields. A member can be renamed
// freely, but its string has to stay in step with the trees that use it. Members without an entry,
// such as the phase flags of Hide, are run-time state.
void RegisterCoverTasks(bt::TaskFactory& f) {
    {
        // The registration is held in a variable because ScanFields takes it by reference; the
        // block lets the name r be used again for the next task.
        auto r = f.Register<GetCoverPositions>("GetCoverPositions");
        ScanFields(r);
        r.Field("targetObject", &GetCoverPositions::targetObject)
            .Field("targetPlayerEntity", &GetCoverPositions::targetPlayerEntity)
            .Field("owner", &GetCoverPositions::owner)
            .Field("ignoreTargets", &GetCoverPositions::ignoreTargets)
            .Field("reverseLOSCheck", &GetCoverPositions::reverseLOSCheck);
    }
    {
        auto r = f.Register<GetCoverPositionsVector>("GetCoverPositionsVector");
        ScanFields(r);
        r.Field("targetPos", &GetCoverPositionsVector::targetPos).Field("offset", &GetCoverPositionsVector::offset);
    }
    f.Register<GetClosestCover>("GetClosestCover")
        .Field("nearbyCover", &GetClosestCover::nearbyCover)
        .Field("beingShotAt", &GetClosestCover::beingShotAt)
        .Field("aggressor", &GetClosestCover::aggressor)
        .Field("coverPosition", &GetClosestCover::coverPosition)
        .LayerMaskField("lineOfSightBlockers", &GetClosestCover::lineOfSightBlockers)
        .Field("offset", &GetClosestCover::offset)
        .Field("owner", &GetClosestCover::owner);
    f.Register<GetClosestFromList>("GetClosestFromList")
        .Field("objectList", &GetClosestFromList::objectList)
        .Field("closestObject", &GetClosestFromList::closestObject)
        .Field("owner", &GetClosestFromList::owner);
    f.Register<GetBombSites>("GetBombSites")
        .Field("dynamicPassiveSeeking", &GetBombSites::dynamicPassiveSeeking)
        .Field("team", &GetBombSites::team)
        .Field("assignToSharedValue", &GetBombSites::assignToSharedValue)
        .Field("objectiveList", &GetBombSites::objectiveList)
        .Field("checkIfDiscovered", &GetBombSites::checkIfDiscovered)
        .Field("failIfEmpty", &GetBombSites::failIfEmpty);
    f.Register<GetDefuserCarrier>("GetDefuserCarrier")
        .Field("entity", &GetDefuserCarrier::entity)
        .Field("centerMassPosition", &GetDefuserCarrier::centerMassPosition);
    f.Register<GetDirectionToPosition>("GetDirectionToPosition")
        .Field("owner", &GetDirectionToPosition::owner)
        .Field("targetPosition", &GetDirectionToPosition::targetPosition)
        .Field("targetDirection", &GetDirectionToPosition::targetDirection)
        .Field("targetSpeed", &GetDirectionToPosition::targetSpeed)
        .Field("desiredSpeed", &GetDirectionToPosition::desiredSpeed);
    f.Register<GetPositionEntity>("GetPositionEntity")
        .Field("targetEntity", &GetPositionEntity::targetEntity)
        .Field("storeValue", &GetPositionEntity::storeValue);
    f.Register<SetDestinationType>("SetDestinationType")
        .Field("destinationType", &SetDestinationType::destinationType)
        .Field("setDestinationType", &SetDestinationType::setDestinationType);
    // resetBools is one text with variable names separated by commas, not a list.
    f.Register<HandleRestart>("HandleRestart")
        .Field("reset", &HandleRestart::reset)
        .Field("destination", &HandleRestart::destination)
        .Field("destinationType", &HandleRestart::destinationType)
        .Field("resetBools", &HandleRestart::resetBools);
    f.Register<ChangeStance>("ChangeStance")
        .Field("playerEntity", &ChangeStance::playerEntity)
        .Field("stance", &ChangeStance::stance);
    f.Register<SetRunning>("SetRunning")
        .Field("playerEntity", &SetRunning::playerEntity)
        .Field("isRunning", &SetRunning::isRunning);
    // The joined voice line ID has no entry; its three parts have, and OnAwake puts them together.
    f.Register<VoiceBark>("VoiceBark")
        .Field("targetObject", &VoiceBark::targetObject)
        .Field("ourEntity", &VoiceBark::ourEntity)
        .Field("voiceLineCategory", &VoiceBark::voiceLineCategory)
        .Field("voiceLineValue", &VoiceBark::voiceLineValue)
        .Field("voiceLineName", &VoiceBark::voiceLineName);
    // moveToPosition may be left at zero, in which case OnAwake takes a patrol position.
    f.Register<TutorialMoveToLocationAndShoot>("TutorialMoveToLocationAndShoot")
        .Field("owner", &TutorialMoveToLocationAndShoot::owner)
        .Field("headRotationLerpSpeed", &TutorialMoveToLocationAndShoot::headRotationLerpSpeed)
        .Field("moveToPosition", &TutorialMoveToLocationAndShoot::moveToPosition);
    f.Register<SequenceWithEvent>("SequenceWithEvent");
    {
        auto r = f.Register<GetCoverPosV2>("GetCoverPosV2");
        ScanFields(r);
        r.Field("owner", &GetCoverPosV2::owner)
            .Field("targetPosition", &GetCoverPosV2::targetPosition)
            .Field("ignoreTargets", &GetCoverPosV2::ignoreTargets)
            .Field("reverseLOSCheck", &GetCoverPosV2::reverseLOSCheck)
            .Field("headRotationLerpSpeed", &GetCoverPosV2::headRotationLerpSpeed);
    }
    // Units differ between these fields: updateInterval counts ticks, losBatchAmount is line tests
    // per tick, and timeToLookAtDistraction is a span on the engine clock.
    f.Register<Hide>("Hide")
        .Field("owner", &Hide::owner)
        .Field("target", &Hide::target)
        .Field("targetPosition", &Hide::targetPosition)
        .Field("hidePosition", &Hide::hidePosition)
        .Field("targetInLOS", &Hide::targetInLOS)
        .LayerMaskField("visibilityMask", &Hide::visibilityMask)
        .Field("radius", &Hide::radius)
        .Field("headRotationLerpSpeed", &Hide::headRotationLerpSpeed)
        .Field("updateInterval", &Hide::updateInterval)
        .Field("yHeightMultiplier", &Hide::yHeightMultiplier)
        .Field("distanceDemodifier", &Hide::distanceDemodifier)
        .Field("losBatchAmount", &Hide::losBatchAmount)
        .Field("timeToLookAtDistraction", &Hide::timeToLookAtDistraction);
    // crouchTime is a span of summed frame times, and the two head movement intervals are the
    // bounds passed on when the next look is scheduled.
    f.Register<Campv2>("Campv2")
        .Field("useCooldown", &Campv2::useCooldown)
        .Field("owner", &Campv2::owner)
        .Field("overrideLookAtPos", &Campv2::overrideLookAtPos)
        .Field("targetInLOS", &Campv2::targetInLOS)
        .Field("target", &Campv2::target)
        .LayerMaskField("sightBlockerMask", &Campv2::sightBlockerMask)
        .Field("maxLookAttempts", &Campv2::maxLookAttempts)
        .Field("headRotationLerpSpeed", &Campv2::headRotationLerpSpeed)
        .Field("minHeadMovementInterval", &Campv2::minHeadMovementInterval)
        .Field("maxHeadMovementInterval", &Campv2::maxHeadMovementInterval)
        .Field("crouchTime", &Campv2::crouchTime);
}

}  // namespace quelmark::ai

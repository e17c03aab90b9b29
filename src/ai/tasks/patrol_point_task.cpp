/*
 * Walks a bot to one patrol point per run and gathers the registration of the bot tasks. OnStart
 * draws the next point from the bot directory and asks the agent for a path; OnUpdate only polls
 * that path and never asks again, so a request refused at the start makes the first update fail.
 */
#include "ai/tasks/patrol_point_task.hpp"

#include "ai/navigation/ai_entity.hpp"
#include "ai/navigation/ai_manager.hpp"
#include "ai/tasks/combat_tasks.hpp"
#include "ai/tasks/cover_tasks.hpp"
#include "ai/tasks/head_aiming.hpp"
#include "ai/tasks/objective_tasks.hpp"
#include "ai/tasks/perception_tasks.hpp"
#include "ai/tasks/seeking_tasks.hpp"

namespace quelmark::ai {

void MoveToPatrolPoint::OnStart() {
    started_ = false;
    AIEntity* bot = self.Value();
    AIManager* bots = AIManager::instance();
    engine::NavMeshAgent* agent = bot ? bot->aiAgent() : nullptr;
    // Leaving here keeps started_ false, which OnUpdate turns into Failure; no point is drawn from
    // an empty list.
    if (!agent || !bots || bots->GetPatrolPointList().empty()) return;
    destination_ = bots->GetPatrolPositionSequential();
    started_ = agent->isOnNavMesh() && agent->SetDestination(destination_);
}

bt::TaskStatus MoveToPatrolPoint::OnUpdate() {
    AIEntity* bot = self.Value();
    engine::NavMeshAgent* agent = bot ? bot->aiAgent() : nullptr;
    if (NavMeshAgentMissing(agent) || !agent || !started_) return bt::TaskStatus::Failure;
    // The remaining distance says nothing about arrival until the path is computed, so a pending
    // path just waits.
    if (agent->pathPending()) return bt::TaskStatus::Running;
    if (agent->pathStatus() == engine::NavMeshPathStatus::PathInvalid) return bt::TaskStatus::Failure;
    return agent->remainingDistance() <= arriveDistance ? bt::TaskStatus::Success : bt::TaskStatus::Running;
}

void RegisterBotTasks(bt::TaskFactory& factory) {
    factory.Register<MoveToPatrolPoint>("MoveToPatrolPoint")
        .Field("self", &MoveToPatrolPoint::self)
        .Field("arriveDistance", &MoveToPatrolPoint::arriveDistance);
    RegisterPerceptionTasks(factory);
    RegisterCombatTasks(factory);
    RegisterSeekingTasks(factory);
    RegisterObjectiveTasks(factory);
    RegisterCoverTasks(factory);
}

}  // namespace quelmark::ai

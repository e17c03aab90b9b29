#pragma once
// "MoveToPatrolPoint": walks the bot (the "SelfEntity" bound to `self`) to the directory's next
// patrol point in turn and succeeds on arrival; fails at once without an agent ("NavMeshAgent
// is null"), without a directory or without patrol points.

#include "ai/bt/system_variables.hpp"
#include "ai/bt/task.hpp"
#include "ai/bt/task_factory.hpp"
#include "engine/math.hpp"

namespace quelmark::ai {

class MoveToPatrolPoint : public bt::Action {
public:
    SharedAIEntity self;
    float arriveDistance = 0.5f;

    void OnStart() override;
    bt::TaskStatus OnUpdate() override;

private:
    bool started_ = false;
    engine::Vector3 destination_;
};

// Registers the tasks of this folder with the factory (patrol, perception, combat, seeking).
void RegisterBotTasks(bt::TaskFactory& factory);

}  // namespace quelmark::ai

/*
 * Implements the tasks that depend on time and the registry that finds task types by name.
 * Cooldown and Wait compare the tree's update time with a moment they stored earlier. The first
 * call of Global fills the registry; later calls return the same one.
 */
#include "ai/bt/stock_tasks.hpp"

#include <algorithm>

#include "ai/bt/behavior_tree.hpp"
#include "ai/bt/task_factory.hpp"
#include "ai/tasks/patrol_point_task.hpp"

namespace quelmark::ai::bt {

// ran_ blocks a second run within one activation, while availableAt_ outlives it: with duration 2,
// a child ending at 10.0 bars entry until 12.0, and a barred entry fails through OverrideStatus.
bool Cooldown::CanExecute() const { return !ran_ && tree()->now() >= availableAt_; }

void Cooldown::OnChildExecuted(TaskStatus) {
    ran_ = true;
    availableAt_ = tree()->now() + static_cast<double>(duration);
}

void Wait::OnStart() { startTime_ = tree()->now(); }

TaskStatus Wait::OnUpdate() {
    return tree()->now() - startTime_ >= static_cast<double>(waitTime) ? TaskStatus::Success : TaskStatus::Running;
}

void RegisterStockTasks(TaskFactory& factory) {
    factory.Register<Sequence>("Sequence");
    factory.Register<Selector>("Selector");
    factory.Register<Parallel>("Parallel");
    factory.Register<Inverter>("Inverter");
    factory.Register<Repeater>("Repeater")
        .Field("count", &Repeater::count)
        .Field("repeatForever", &Repeater::repeatForever)
        .Field("endOnFailure", &Repeater::endOnFailure);
    factory.Register<UntilFailure>("UntilFailure");
    factory.Register<Cooldown>("Cooldown").Field("duration", &Cooldown::duration);
    factory.Register<Wait>("Wait").Field("waitTime", &Wait::waitTime);
}

const TaskTypeSpec* TaskFactory::Find(std::string_view name) const {
    for (const auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

void TaskFactory::Remove(std::string_view name) {
    types_.erase(std::remove_if(types_.begin(), types_.end(), [&](const auto& t) { return t->name == name; }),
                 types_.end());
}

TaskFactory& TaskFactory::Global() {
    static TaskFactory factory;
    // Neither registration function may call Global, as that would re-enter this initialiser.
    static const bool registered = (RegisterStockTasks(factory), RegisterBotTasks(factory), true);
    (void)registered;
    return factory;
}

}  // namespace quelmark::ai::bt

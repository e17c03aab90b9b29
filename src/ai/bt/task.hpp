#pragma once
// The task bases of the bots' behaviour trees: actions, conditionals (tests) and composites
// (parents that run children). The tree (behavior_tree.hpp) calls the hooks; a hook a task
// does not override does nothing.

#include <cstdint>
#include <string>
#include <vector>

namespace quelmark::ai::bt {

enum class TaskStatus : int32_t { Inactive = 0, Failure = 1, Success = 2, Running = 3 };

// When a composite's conditional children are evaluated again while something else runs:
// Self: while a later child of the same composite runs; LowerPriority: while a later sibling
// of the composite (under the same parent) runs; Both: either.
enum class AbortType : int32_t { None = 0, Self = 1, LowerPriority = 2, Both = 3 };

class Tree;
class Composite;

class Task {
public:
    Task() = default;
    virtual ~Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Once per task object when its tree has loaded (every field set and bound).
    virtual void OnAwake() {}
    // Each time the task is entered.
    virtual void OnStart() {}
    // Once per tree update while the task runs.
    virtual TaskStatus OnUpdate() { return TaskStatus::Success; }
    // When the task stops: after success or failure, or when an abort or restart ends it.
    virtual void OnEnd() {}
    // When a conditional abort interrupts the running task (before its end).
    virtual void OnConditionalAbort() {}
    // When the tree restarts, and when the tree completes.
    virtual void OnBehaviorRestart() {}
    virtual void OnBehaviorComplete() {}
    // Fields back to their defaults (authoring tools).
    virtual void OnReset() {}
    // Developer visualisation only.
    virtual void OnDrawGizmos() {}

    virtual bool IsConditional() const { return false; }
    virtual Composite* AsComposite() { return nullptr; }

    Tree* tree() const { return tree_; }
    Composite* parent() const { return parent_; }
    const std::string& nodeId() const { return nodeId_; }
    const std::string& typeName() const { return typeName_; }
    // The status of the last update (Inactive before the first and after an abort).
    TaskStatus status() const { return status_; }
    bool isRunning() const { return running_; }

private:
    friend class Tree;
    friend class TreeBuilder;
    Tree* tree_ = nullptr;
    Composite* parent_ = nullptr;
    int indexInParent_ = -1;
    std::string nodeId_;
    std::string typeName_;
    TaskStatus status_ = TaskStatus::Inactive;
    bool running_ = false;
    uint64_t activation_ = 0;         // serial of this task's current (or last) entry
    uint64_t endedInParentRun_ = 0;   // the parent's activation in which this task last ended
    uint64_t endedTick_ = 0;          // the tree update in which this task last ended
};

// A task that does something; the tasks of the bots derive from it unless said otherwise.
class Action : public Task {};

// A test. Composites with an abort type evaluate their conditional children again.
class Conditional : public Task {
public:
    bool IsConditional() const override { return true; }
};

// A parent of children. The tree asks the composite which child runs next
// (`CurrentChildIndex`) and whether it may (`CanExecute`), tells it of each child that ended
// (`OnChildExecuted`) and of an abort that resumes at a child (`OnConditionalAbort`); its
// status once it stops executing is `OverrideStatus` of the last child's status. Composites
// reset their own state in their start and end hooks.
class Composite : public Task {
public:
    AbortType abortType = AbortType::None;

    Composite* AsComposite() override { return this; }
    const std::vector<Task*>& children() const { return children_; }

    virtual int CurrentChildIndex() const = 0;
    virtual bool CanExecute() const = 0;
    virtual void OnChildStarted(int /*childIndex*/) {}
    virtual void OnChildExecuted(TaskStatus /*childStatus*/) {}
    // Parallel composites hear which child ended.
    virtual void OnChildExecuted(int /*childIndex*/, TaskStatus childStatus) { OnChildExecuted(childStatus); }
    // An abort resumes this composite at that child.
    virtual void OnConditionalAbort(int /*childIndex*/) {}
    using Task::OnConditionalAbort;
    // True: every child runs each update side by side.
    virtual bool CanRunParallelChildren() const { return false; }
    // The composite's result; `lastChild` is Inactive when no child ran.
    virtual TaskStatus OverrideStatus(TaskStatus lastChild) const {
        return lastChild == TaskStatus::Inactive ? TaskStatus::Success : lastChild;
    }
    // Children a composite of this kind must have (-1: any number).
    virtual int RequiredChildren() const { return -1; }

private:
    friend class Tree;
    friend class TreeBuilder;
    struct Watched {
        int childIndex;
        TaskStatus status;
    };
    std::vector<Task*> children_;
    std::vector<Watched> watched_;   // conditional children evaluated in this run
    TaskStatus lastChildStatus_ = TaskStatus::Inactive;
    int resumeAt_ = -1;               // a lower-priority abort re-enters this composite here
};

// A composite of exactly one child.
class Decorator : public Composite {
public:
    int RequiredChildren() const override { return 1; }
    int CurrentChildIndex() const override { return 0; }
};

}  // namespace quelmark::ai::bt

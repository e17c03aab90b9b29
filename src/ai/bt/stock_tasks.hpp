#pragma once
// The stock tasks the bots' trees combine with their own: composites (Sequence, Selector,
// Parallel), decorators (Inverter, Repeater, UntilFailure, Cooldown) and Wait.

#include <cstdint>
#include <vector>

#include "ai/bt/task.hpp"

namespace quelmark::ai::bt {

// Runs its children in order until one returns `StopOn`, which is then its status; else the
// last child's.
template <TaskStatus StopOn>
class InOrder : public Composite {
public:
    int CurrentChildIndex() const override { return index_; }
    bool CanExecute() const override { return index_ < static_cast<int>(children().size()) && last_ != StopOn; }
    void OnChildExecuted(TaskStatus s) override {
        last_ = s;
        ++index_;
    }
    void OnConditionalAbort(int childIndex) override {
        index_ = childIndex;
        last_ = TaskStatus::Inactive;
    }
    using Composite::OnConditionalAbort;
    void OnStart() override { OnEnd(); }
    void OnEnd() override {
        index_ = 0;
        last_ = TaskStatus::Inactive;
    }

private:
    int index_ = 0;
    TaskStatus last_ = TaskStatus::Inactive;
};

// Failure at the first child that fails; success when all succeed (or there are none).
class Sequence : public InOrder<TaskStatus::Failure> {};

// Success at the first child that succeeds; failure when all fail (or there are none).
class Selector : public InOrder<TaskStatus::Success> {
public:
    TaskStatus OverrideStatus(TaskStatus lastChild) const override {
        return lastChild == TaskStatus::Inactive ? TaskStatus::Failure : lastChild;
    }
};

// Runs every child side by side each update: fails as soon as one fails (the others end),
// succeeds when all have succeeded.
class Parallel : public Composite {
public:
    bool CanRunParallelChildren() const override { return true; }
    int CurrentChildIndex() const override { return 0; }
    bool CanExecute() const override { return !failed_ && succeeded_ < static_cast<int>(children().size()); }
    void OnChildExecuted(int /*childIndex*/, TaskStatus s) override {
        if (s == TaskStatus::Failure) failed_ = true;
        else ++succeeded_;
    }
    TaskStatus OverrideStatus(TaskStatus) const override { return failed_ ? TaskStatus::Failure : TaskStatus::Success; }
    void OnStart() override { OnEnd(); }
    void OnEnd() override {
        failed_ = false;
        succeeded_ = 0;
    }

private:
    bool failed_ = false;
    int succeeded_ = 0;
};

// Its child's success as failure and failure as success.
class Inverter : public Decorator {
public:
    bool CanExecute() const override { return !ran_; }
    void OnChildExecuted(TaskStatus) override { ran_ = true; }
    TaskStatus OverrideStatus(TaskStatus s) const override {
        if (s == TaskStatus::Success) return TaskStatus::Failure;
        if (s == TaskStatus::Failure) return TaskStatus::Success;
        return TaskStatus::Failure;
    }
    void OnStart() override { ran_ = false; }
    void OnEnd() override { ran_ = false; }

private:
    bool ran_ = false;
};

// Runs its child `count` times (for ever with `repeatForever`), ending early on a failure
// with `endOnFailure`; a child that ends is entered again on the next update. Its status is
// the child's last.
class Repeater : public Decorator {
public:
    int32_t count = 1;
    bool repeatForever = false;
    bool endOnFailure = false;

    bool CanExecute() const override {
        if (endOnFailure && last_ == TaskStatus::Failure) return false;
        return repeatForever || runs_ < count;
    }
    void OnChildExecuted(TaskStatus s) override {
        last_ = s;
        ++runs_;
    }
    void OnStart() override { OnEnd(); }
    void OnEnd() override {
        runs_ = 0;
        last_ = TaskStatus::Inactive;
    }
    void OnReset() override {
        count = 1;
        repeatForever = false;
        endOnFailure = false;
    }

private:
    int32_t runs_ = 0;
    TaskStatus last_ = TaskStatus::Inactive;
};

// Runs its child again and again until it fails; then succeeds.
class UntilFailure : public Decorator {
public:
    bool CanExecute() const override { return last_ != TaskStatus::Failure; }
    void OnChildExecuted(TaskStatus s) override { last_ = s; }
    TaskStatus OverrideStatus(TaskStatus) const override { return TaskStatus::Success; }
    void OnStart() override { last_ = TaskStatus::Inactive; }
    void OnEnd() override { last_ = TaskStatus::Inactive; }

private:
    TaskStatus last_ = TaskStatus::Inactive;
};

// Runs its child, then for `duration` seconds after the child ended fails at once without
// running it.
class Cooldown : public Decorator {
public:
    float duration = 2.0f;

    bool CanExecute() const override;
    void OnChildExecuted(TaskStatus s) override;
    TaskStatus OverrideStatus(TaskStatus s) const override {
        return s == TaskStatus::Inactive ? TaskStatus::Failure : s;
    }
    void OnStart() override { ran_ = false; }
    void OnEnd() override { ran_ = false; }
    void OnBehaviorRestart() override { availableAt_ = -1.0; }
    void OnReset() override { duration = 2.0f; }

private:
    bool ran_ = false;
    double availableAt_ = -1.0;
};

// Running for `waitTime` seconds from its start, then success.
class Wait : public Action {
public:
    float waitTime = 1.0f;

    void OnStart() override;
    TaskStatus OnUpdate() override;
    void OnReset() override { waitTime = 1.0f; }

private:
    double startTime_ = 0;
};

}  // namespace quelmark::ai::bt

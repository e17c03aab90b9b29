/*
 * Advances a behaviour tree one update at a time and delivers its named events. Tick runs the
 * root, and Run descends through composites until a task stays running or the root ends. Finish
 * stamps an ended task with the update and its parent's entry number, which tells a parent what
 * has ended in its present entry. RunComposite also records conditional results; when a later
 * check finds one changed, the running branch is aborted and execution goes back to it.
 */
#include "ai/bt/behavior_tree.hpp"

#include <algorithm>
#include <exception>

#include "engine/log.hpp"

namespace quelmark::ai::bt {

Tree::~Tree() = default;

Task* Tree::FindTask(std::string_view nodeId) const {
    for (const auto& t : tasks_)
        if (t->nodeId() == nodeId) return t.get();
    return nullptr;
}

// ---------------------------------------------------------------- updates

void Tree::Tick(double now) {
    now_ = now;
    ++tick_;
    if (!root_ || stopped_) return;
    const TaskStatus s = Run(*root_);
    if (s == TaskStatus::Running) return;
    // Reached only when the root has ended. With restartWhenComplete the next Tick enters the root
    // afresh; otherwise further Ticks only advance now_ and tick_ until Restart.
    for (const auto& t : tasks_) t->OnBehaviorComplete();
    if (!restartWhenComplete) stopped_ = true;
}

// Ends the running branch without the abort hook, then drops recorded conditionals and pending
// resume points, so the next Tick enters from the root with no abort left over.
void Tree::Restart() {
    if (root_ && root_->running_) EndBranch(*root_, false);
    for (const auto& t : tasks_) {
        t->status_ = TaskStatus::Inactive;
        if (Composite* c = t->AsComposite()) {
            c->watched_.clear();
            c->resumeAt_ = -1;
        }
    }
    for (const auto& t : tasks_) t->OnBehaviorRestart();
    stopped_ = false;
}

void Tree::DrawGizmos() {
    for (const auto& t : tasks_) t->OnDrawGizmos();
}

TaskStatus Tree::Run(Task& task) {
    if (!task.running_) {
        task.running_ = true;
        task.status_ = TaskStatus::Running;
        // Every entry gets a new number, so the stamp a child got in an earlier entry of this
        // composite no longer matches and the child counts as not yet run.
        task.activation_ = ++serial_;
        Composite* c = task.AsComposite();
        if (c) {
            c->watched_.clear();
            c->lastChildStatus_ = TaskStatus::Inactive;
        }
        task.OnStart();
        // Comes after OnStart so that the resume child chosen by CheckLowerPriorityAbort has the
        // last word; it is used once, then cleared.
        if (c && c->resumeAt_ >= 0) {
            c->OnConditionalAbort(c->resumeAt_);
            c->resumeAt_ = -1;
        }
    }
    TaskStatus s;
    if (Composite* c = task.AsComposite()) {
        s = c->CanRunParallelChildren() ? RunParallel(*c) : RunComposite(*c);
    } else {
        s = task.OnUpdate();
    }
    if (s == TaskStatus::Inactive) s = TaskStatus::Failure;  // a leaf must decide
    if (s != TaskStatus::Running) Finish(task, s);
    return s;
}

void Tree::Finish(Task& task, TaskStatus status) {
    task.status_ = status;
    task.running_ = false;
    task.endedTick_ = tick_;
    if (task.parent_) task.endedInParentRun_ = task.parent_->activation_;
    task.OnEnd();
}

// Ends running descendants before the task itself and does nothing for a task that is not running.
// Unlike Finish it writes no stamps, so cutting a branch short is not recorded as a completion.
void Tree::EndBranch(Task& task, bool abort) {
    if (!task.running_) return;
    if (Composite* c = task.AsComposite())
        for (Task* child : c->children_) EndBranch(*child, abort);
    if (abort) task.OnConditionalAbort();
    task.running_ = false;
    task.status_ = TaskStatus::Inactive;
    task.OnEnd();
}

// Returns a position in watched_, not a child index, or -1 when nothing changed. Conditionals are
// evaluated through OnUpdate alone, without OnStart or OnEnd, and the search stops at the first
// difference.
int Tree::ChangedConditional(Composite& c, int beforeChild) {
    for (size_t w = 0; w < c.watched_.size(); ++w) {
        const Composite::Watched& entry = c.watched_[w];
        if (entry.childIndex >= beforeChild) continue;
        Task& cond = *c.children_[static_cast<size_t>(entry.childIndex)];
        const TaskStatus now = cond.OnUpdate();
        if (now != entry.status) return static_cast<int>(w);
    }
    return -1;
}

bool Tree::CheckSelfAbort(Composite& c) {
    if (c.abortType != AbortType::Self && c.abortType != AbortType::Both) return false;
    const int current = c.CurrentChildIndex();
    const int w = ChangedConditional(c, current);
    if (w < 0) return false;
    const int at = c.watched_[static_cast<size_t>(w)].childIndex;
    for (Task* child : c.children_) EndBranch(*child, true);
    // Entries before w still hold; the rest are recorded anew. With children 0 and 1 watched in
    // that order, child 2 running and child 1 changed, w is 1: entry 0 stays and the composite
    // goes back to child 1.
    c.watched_.erase(c.watched_.begin() + w, c.watched_.end());
    c.OnConditionalAbort(at);
    return true;
}

bool Tree::CheckLowerPriorityAbort(Composite& parent) {
    const int current = parent.CurrentChildIndex();
    for (int i = 0; i < current && i < static_cast<int>(parent.children_.size()); ++i) {
        Composite* sibling = parent.children_[static_cast<size_t>(i)]->AsComposite();
        if (!sibling || sibling->running_) continue;
        if (sibling->abortType != AbortType::LowerPriority && sibling->abortType != AbortType::Both) continue;
        if (sibling->endedInParentRun_ != parent.activation_) continue;
        const int w = ChangedConditional(*sibling, static_cast<int>(sibling->children_.size()));
        if (w < 0) continue;
        for (Task* child : parent.children_) EndBranch(*child, true);
        // Kept on the sibling because entering it again clears watched_. If sibling 0 had recorded
        // Failure for its child 1, which now gives Success, the parent goes back to 0 and that
        // sibling resumes at its child 1.
        sibling->resumeAt_ = sibling->watched_[static_cast<size_t>(w)].childIndex;
        parent.OnConditionalAbort(i);
        return true;
    }
    return false;
}

TaskStatus Tree::RunComposite(Composite& c) {
    const int n = static_cast<int>(c.children_.size());
    CheckSelfAbort(c);
    CheckLowerPriorityAbort(c);
    while (c.CanExecute()) {
        const int idx = c.CurrentChildIndex();
        if (idx < 0 || idx >= n) break;
        Task& child = *c.children_[static_cast<size_t>(idx)];
        // A child that already ended in this update is entered again on the next one.
        if (!child.running_ && child.endedTick_ == tick_ && child.endedInParentRun_ == c.activation_)
            return TaskStatus::Running;
        if (!child.running_) c.OnChildStarted(idx);
        const TaskStatus s = Run(child);
        if (s == TaskStatus::Running) return TaskStatus::Running;
        if (child.IsConditional() && c.abortType != AbortType::None) {
            auto& w = c.watched_;
            // Drops the older entry first, so a child run repeatedly is watched once, with its
            // latest status.
            w.erase(std::remove_if(w.begin(), w.end(), [&](const Composite::Watched& e) { return e.childIndex == idx; }),
                    w.end());
            w.push_back({idx, s});
        }
        c.lastChildStatus_ = s;
        c.OnChildExecuted(s);
    }
    return c.OverrideStatus(c.lastChildStatus_);
}

// Gives each unfinished child one run per update and skips those that ended in this entry. Only
// CanExecute turning false ends it: if all children finish while it stays true, the composite
// remains Running. Children still running at the end are closed without the abort hook.
TaskStatus Tree::RunParallel(Composite& c) {
    const int n = static_cast<int>(c.children_.size());
    for (int i = 0; i < n && c.CanExecute(); ++i) {
        Task& child = *c.children_[static_cast<size_t>(i)];
        if (!child.running_ && child.endedInParentRun_ == c.activation_) continue;
        if (!child.running_) c.OnChildStarted(i);
        const TaskStatus s = Run(child);
        if (s == TaskStatus::Running) continue;
        c.lastChildStatus_ = s;
        c.OnChildExecuted(i, s);
    }
    if (c.CanExecute()) return TaskStatus::Running;
    for (Task* child : c.children_) EndBranch(*child, false);
    return c.OverrideStatus(c.lastChildStatus_);
}

// ---------------------------------------------------------------- variables

VariableSlot* Tree::FindVariable(std::string_view name) const {
    for (const auto& v : variables_)
        if (v.name == name) return v.slot.get();
    return nullptr;
}

void Tree::LogVariableError(std::string_view name, bool missing) const {
    if (missing) {
        engine::Debug::LogErrorf("BehaviorTree '{}': no variable named '{}'", assetName_, name);
    } else {
        engine::Debug::LogErrorf("BehaviorTree '{}': variable '{}' does not hold a value of that type", assetName_,
                                 name);
    }
}

// ---------------------------------------------------------------- events

Tree::EventEntry* Tree::FindEvent(std::string_view name) {
    for (auto& e : events_)
        if (e.name == name) return &e;
    return nullptr;
}

const Tree::EventEntry* Tree::FindEvent(std::string_view name) const {
    for (const auto& e : events_)
        if (e.name == name) return &e;
    return nullptr;
}

void Tree::AddHandler(std::string_view name, Handler h) {
    EventEntry* e = FindEvent(name);
    if (!e) {
        events_.push_back({std::string(name), {}, false});
        e = &events_.back();
    }
    for (const Handler& existing : e->handlers)
        if (!existing.removed && existing.Same(h)) return;
    e->handlers.push_back(h);
}

void Tree::RemoveHandler(std::string_view name, const Handler& h) {
    EventEntry* e = FindEvent(name);
    if (!e) return;
    for (auto it = e->handlers.begin(); it != e->handlers.end(); ++it) {
        if (it->removed || !it->Same(h)) continue;
        // Dispatch walks this list by index, so erasing now could make it skip a handler; the
        // entry is only marked, and the outermost Dispatch sweeps it out.
        if (dispatchDepth_ > 0) {
            it->removed = true;
        } else {
            e->handlers.erase(it);
        }
        return;
    }
}

int Tree::HandlerCount(std::string_view name) const {
    const EventEntry* e = FindEvent(name);
    if (!e) return 0;
    return static_cast<int>(std::count_if(e->handlers.begin(), e->handlers.end(), [](const Handler& h) { return !h.removed; }));
}

void Tree::Dispatch(std::string_view name, std::type_index signature, const void* args) {
    EventEntry* e = FindEvent(name);
    if (!e) return;
    ++dispatchDepth_;
    bool any = false, matched = false;
    for (size_t i = 0; i < e->handlers.size(); ++i) {
        const Handler h = e->handlers[i];  // the list may grow during the call
        if (h.removed) continue;
        any = true;
        if (h.signature != signature) continue;
        matched = true;
        try {
            h.invoke(h, args);
        } catch (const std::exception& ex) {
            engine::Debug::LogErrorf("BehaviorTree '{}': handler of event '{}' failed: {}", assetName_, name, ex.what());
        }
        e = FindEvent(name);  // handlers may add events
    }
    // Nested dispatches leave marked entries in place, since an outer loop may still be indexing
    // the same list.
    if (--dispatchDepth_ == 0) {
        for (auto& entry : events_)
            entry.handlers.erase(std::remove_if(entry.handlers.begin(), entry.handlers.end(),
                                                [](const Handler& h) { return h.removed; }),
                                 entry.handlers.end());
    }
    // Logged once per event, and only if live handlers were found but none had the sent signature;
    // an event without handlers passes silently.
    if (any && !matched && !e->warnedWrongTypes) {
        e->warnedWrongTypes = true;
        engine::Debug::LogErrorf("BehaviorTree '{}': event '{}' was sent with arguments of the wrong types", assetName_,
                                 name);
    }
}

}  // namespace quelmark::ai::bt

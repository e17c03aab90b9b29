/*
 * Network threads and the main thread share one deque under a mutex; tasks run with that mutex
 * released, so a running task may queue more without deadlock.
 */
#include "platform/net/dispatcher.hpp"

#include "engine/log.hpp"

namespace platform::net {

Dispatcher::Dispatcher(size_t capacity) : capacity_(capacity) {}

bool Dispatcher::InvokeAsync(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (tasks_.size() >= capacity_) return false;
    tasks_.push_back(std::move(task));
    return true;
}

void Dispatcher::InvokeAsyncPastBound(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

void Dispatcher::ExecuteDispatcherTasks() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return;
        // Takes the whole backlog at once, so the full capacity is free again while the batch
        // runs.
        batch.swap(tasks_);
    }
    while (!batch.empty()) {
        auto task = std::move(batch.front());
        batch.pop_front();
        try {
            task();
        } catch (...) {
            engine::Debug::LogCurrentException();
        }
    }
}

size_t Dispatcher::Count() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

// Drops waiting tasks only; a batch already swapped out still runs to its end.
void Dispatcher::Clear() {
    std::lock_guard lock(mutex_);
    tasks_.clear();
}

}  // namespace platform::net

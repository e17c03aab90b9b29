#pragma once
// Main-thread task queue: network threads queue work, the main thread runs it once per frame.
// A task that throws is logged and the next task still runs.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace platform::net {

class Dispatcher {
public:
    void InvokeAsync(std::function<void()> task);
    // Runs the tasks queued so far (tasks queued while running wait for the next call).
    void ExecuteDispatcherTasks();
    size_t Count() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace platform::net

#pragma once
// Main-thread task queue: network threads queue work, the main thread runs it once per frame.
// A task that throws is logged and the next task still runs.
//
// The queue is bounded: InvokeAsync refuses a task while `capacity()` tasks wait, so a peer
// that sends faster than the main thread runs cannot grow it without limit (the connection
// treats a refusal as a protocol error). InvokeAsyncPastBound is for the few notices that
// settle a connection (its disconnection, a connect's result, the refusal's own error line),
// which must arrive whatever waits before them.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace platform::net {

class Dispatcher {
public:
    static constexpr size_t kDefaultCapacity = 16384;

    explicit Dispatcher(size_t capacity = kDefaultCapacity);

    // Queues a task; false (nothing queued) when the queue is full.
    bool InvokeAsync(std::function<void()> task);
    // Queues a task even when the queue is full.
    void InvokeAsyncPastBound(std::function<void()> task);
    // Runs the tasks queued so far (tasks queued while running wait for the next call).
    void ExecuteDispatcherTasks();
    size_t Count() const;
    size_t capacity() const { return capacity_; }
    void Clear();

private:
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace platform::net

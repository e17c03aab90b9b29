#pragma once
// Work run off the main thread whose results are handed over on the main thread. The owner
// calls Poll once per frame; every task that finished since runs its completion there, in the
// order the tasks finished. Destroying the owner waits for running tasks and drops their
// completions, so a completion never runs after its owner is gone.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

class WorkerTasks {
public:
    WorkerTasks() = default;
    ~WorkerTasks();
    WorkerTasks(const WorkerTasks&) = delete;
    WorkerTasks& operator=(const WorkerTasks&) = delete;

    // Runs `work` on a worker thread; `onDone` gets its result in a later Poll. An exception
    // thrown by `work` is logged there and `onDone` is not called.
    template <class R>
    void Run(std::function<R()> work, std::function<void(R)> onDone) {
        Start([work = std::move(work), onDone = std::move(onDone)]() mutable -> std::function<void()> {
            auto result = std::make_shared<std::optional<R>>(work());
            return [onDone = std::move(onDone), result]() mutable {
                if (onDone) onDone(std::move(**result));
            };
        });
    }
    // The core form: `work` runs on the worker and returns what runs on the main thread.
    void Start(std::function<std::function<void()>()> work);

    // Main thread: runs the completions of the tasks that finished. Returns how many ran.
    size_t Poll();
    // Tasks started whose completion has not yet run.
    size_t pending() const { return pending_; }

private:
    struct Shared {
        std::mutex mutex;
        std::vector<std::function<void()>> done;
        std::vector<std::thread::id> finished;
    };
    void Reap();

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::vector<std::thread> threads_;
    size_t pending_ = 0;
};

}  // namespace engine

/*
 * Runs each task on its own thread and queues its completion under a mutex for Poll to run. The
 * thread list and pending count have no lock, so Start and Poll belong on the owner's thread.
 */
#include "engine/worker_tasks.hpp"

#include <algorithm>
#include <exception>

#include "engine/log.hpp"

namespace engine {

WorkerTasks::~WorkerTasks() {
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

void WorkerTasks::Start(std::function<std::function<void()>()> work) {
    ++pending_;
    std::shared_ptr<Shared> shared = shared_;
    threads_.emplace_back([shared, work = std::move(work)]() mutable {
        std::function<void()> done;
        try {
            done = work();
        } catch (...) {
            std::exception_ptr e = std::current_exception();
            done = [e] { Debug::LogException(e); };
        }
        std::lock_guard lock(shared->mutex);
        // An empty completion becomes a no-op, so that each task adds one entry and pending_ comes
        // out right.
        shared->done.push_back(done ? std::move(done) : std::function<void()>([] {}));
        shared->finished.push_back(std::this_thread::get_id());
    });
}

void WorkerTasks::Reap() {
    std::vector<std::thread::id> finished;
    {
        std::lock_guard lock(shared_->mutex);
        finished.swap(shared_->finished);
    }
    for (std::thread::id id : finished) {
        auto it = std::find_if(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == id; });
        if (it == threads_.end()) continue;
        it->join();
        threads_.erase(it);
    }
}

size_t WorkerTasks::Poll() {
    std::vector<std::function<void()>> done;
    {
        std::lock_guard lock(shared_->mutex);
        done.swap(shared_->done);
    }
    // Runs after the swap above: a worker queues its completion and its thread id under one lock,
    // so every task taken here is also joined here.
    Reap();
    pending_ -= done.size();
    for (auto& f : done) {
        try {
            // Called without the lock, so a completion may itself call Start.
            f();
        } catch (...) {
            Debug::LogCurrentException();
        }
    }
    return done.size();
}

}  // namespace engine

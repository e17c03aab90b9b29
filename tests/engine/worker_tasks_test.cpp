/*
 * Checks how work runs on another thread while its completion waits for the owning thread to call
 * Poll. Run queues a work function and a completion, pending() counts tasks not yet settled, and
 * Poll returns how many it handled. PollUntil drives that loop for tests that can't know when a
 * worker finishes.
 */
#include "engine/worker_tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/engine_fixture.hpp"

namespace {

using engine::WorkerTasks;

class WorkerTasksTest : public testing_support::EngineTest {};

// Polls until `done` or a generous real-time bound.
template <class F>
void PollUntil(WorkerTasks& tasks, F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Reaching the time limit raises no failure here; the caller's own expectations have to notice
    // that the condition never came true.
    while (!done() && std::chrono::steady_clock::now() < until) {
        tasks.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(WorkerTasksTest, ResultReachesTheMainThreadOnlyInPoll) {
    WorkerTasks tasks;
    // Holds the worker inside its task, so the first Poll is certain to find it unfinished. It is
    // atomic because both threads use it.
    std::atomic<bool> release{false};
    const auto mainThread = std::this_thread::get_id();
    std::thread::id workThread, doneThread;
    int result = 0;
    tasks.Run<int>(
        [&] {
            workThread = std::this_thread::get_id();
            while (!release) std::this_thread::yield();
            return 42;
        },
        [&](int r) {
            doneThread = std::this_thread::get_id();
            result = r;
        });
    EXPECT_EQ(tasks.pending(), 1u);
    EXPECT_EQ(tasks.Poll(), 0u);  // still running
    release = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result, 0);  // finished, but not handed over until the main thread polls
    PollUntil(tasks, [&] { return result != 0; });
    EXPECT_EQ(result, 42);
    EXPECT_NE(workThread, mainThread);
    EXPECT_EQ(doneThread, mainThread);
    EXPECT_EQ(tasks.pending(), 0u);
}

TEST_F(WorkerTasksTest, AThrowingTaskIsLoggedAndItsCompletionSkipped) {
    WorkerTasks tasks;
    bool called = false;
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void.
    tasks.Run<int>([]() -> int { throw std::runtime_error("parse exploded"); }, [&](int) { called = true; });
    // A failed task must also leave the pending count, or this wait would run to its limit.
    PollUntil(tasks, [&] { return tasks.pending() == 0; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.ContainsSubstring("parse exploded"));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 1);
}

TEST_F(WorkerTasksTest, DestroyingTheOwnerWaitsAndDropsCompletions) {
    bool called = false;
    std::atomic<bool> ran{false};
    {
        // The inner scope destroys tasks before the checks, while the captured flags are still
        // alive. The destructor has to wait for the sleeping worker, or ran could still be false.
        WorkerTasks tasks;
        tasks.Run<int>(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ran = true;
                return 1;
            },
            [&](int) { called = true; });
    }
    EXPECT_TRUE(ran);
    EXPECT_FALSE(called);
}

TEST_F(WorkerTasksTest, SeveralTasksEachCompleteOnce) {
    WorkerTasks tasks;
    int sum = 0, calls = 0;
    for (int i = 1; i <= 8; ++i)
        tasks.Run<int>([i] { return i; }, [&](int r) {
            // Plain ints are enough here because completions run on the polling thread, one after
            // another.
            sum += r;
            ++calls;
        });
    PollUntil(tasks, [&] { return calls == 8; });
    EXPECT_EQ(calls, 8);
    // 1 + 2 + ... + 8 = 36, so with eight calls a lost or repeated result would show up in the
    // sum.
    EXPECT_EQ(sum, 36);
    EXPECT_EQ(tasks.Poll(), 0u);
}

}  // namespace

#pragma once
// Resumable routines as C++20 coroutines. A routine is a function returning Routine that
// co_awaits wait instructions; a component starts it and owns it:
//
//     Routine Blink() {
//         while (true) { Toggle(); co_await WaitSeconds{0.5f}; }
//     }
//     StartRoutine(Blink());
//
// The first step runs inside StartRoutine. Routines stop with their component, and when
// its object is deactivated or destroyed.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

namespace engine {

class Component;
class Routine;
struct RoutineState;

// Wait instructions.
struct NextFrame {};            // resume after the updates of the next frame
struct WaitEndOfFrame {};       // resume at the end of this frame
struct WaitFixedStep {};        // resume after the next fixed step
struct WaitSeconds {            // scaled seconds (never ends while timeScale is 0)
    float seconds;
};
struct WaitSecondsRealtime {    // real seconds, independent of timeScale
    float seconds;
};
// Predicate waits must be named before they are awaited:
//     WaitUntil ready{[this] { return loaded; }};
//     co_await ready;
// g++ 12 destroys lambda temporaries inside a co_await expression twice, so awaiting a
// temporary predicate wait is refused at compile time.
struct WaitUntil {              // resume in the first frame the predicate holds
    WaitUntil() = default;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};
struct WaitWhile {              // resume in the first frame the predicate fails
    WaitWhile() = default;
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};

// A wait object that can be awaited again and again; each await (and each Reset while
// a routine waits on it) starts its period anew.
class ResettableWait {
public:
    explicit ResettableWait(float seconds, bool realtime = false) : seconds_(seconds), realtime_(realtime) {}
    void Reset();
    void SetSeconds(float s) { seconds_ = s; }
    float seconds() const { return seconds_; }
    bool realtime() const { return realtime_; }
    bool keepWaiting() const;

private:
    double Now() const;
    float seconds_;
    bool realtime_;
    double startedAt_ = 0;
};

namespace detail {
struct WaitChild {
    RoutineState* child;
};
struct NoWait {};
using Wait = std::variant<NoWait, NextFrame, WaitEndOfFrame, WaitFixedStep, WaitSeconds, WaitSecondsRealtime,
                          WaitUntil, WaitWhile, ResettableWait*, WaitChild>;
}  // namespace detail

namespace detail {
// What the frame pool has done on this thread: blocks taken from the heap, blocks handed out
// again, and frames too large to pool (straight from the heap).
struct RoutineFramePoolStats {
    uint64_t fresh = 0;
    uint64_t reused = 0;
    uint64_t unpooled = 0;
};
RoutineFramePoolStats RoutineFramePoolStatsOfThisThread();
}  // namespace detail

class Routine {
public:
    struct promise_type {
        detail::Wait wait;
        RoutineState* state = nullptr;

        // Frames come from a per-thread pool of blocks by size, so starting a routine again and
        // again (a shot's effects, a recoil spray) allocates nothing once the pool has the sizes.
        // Only the sized delete below: a coroutine frame is always freed with its size.
        static void* operator new(std::size_t size);  // NOLINT(misc-new-delete-overloads)
        static void operator delete(void* frame, std::size_t size) noexcept;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // The wait is stored before the routine suspends; the scheduler reads it afterwards.
        // (Taking the instruction by reference and returning a trivial awaiter also keeps
        // clear of g++ 12's mishandling of non-trivial awaiter temporaries.)
        template <class W>
        std::suspend_always await_transform(W&& w) {
            using D = std::decay_t<W>;
            static_assert(std::is_lvalue_reference_v<W> || !(std::is_same_v<D, WaitUntil> || std::is_same_v<D, WaitWhile>),
                          "Name a predicate wait before awaiting it (WaitUntil ready{...}; co_await ready;): "
                          "g++ 12 destroys lambda temporaries inside a co_await expression twice");
            wait = std::forward<W>(w);
            return {};
        }
        auto await_transform(ResettableWait& w) {
            struct Awaiter {
                promise_type* p;
                ResettableWait* w;
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<>) {
                    w->Reset();
                    p->wait = w;
                }
                void await_resume() const noexcept {}
            };
            return Awaiter{this, &w};
        }
        // A nested routine: runs its first step now; the caller goes on when it ends.
        auto await_transform(Routine child) {
            struct Awaiter {
                promise_type* p;
                Routine child;
                bool await_ready() const noexcept { return false; }
                bool await_suspend(std::coroutine_handle<>) { return p->StartChild(std::move(child)); }
                void await_resume() const noexcept {}
            };
            return Awaiter{this, std::move(child)};
        }

    private:
        bool StartChild(Routine child);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = nullptr;
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    bool valid() const { return static_cast<bool>(h_); }
    Handle release() {
        auto h = h_;
        h_ = nullptr;
        return h;
    }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// Identifies a started routine; stays valid (and reads as not running) after it ends.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool running() const;
    uint64_t id() const { return id_; }
    explicit operator bool() const { return running(); }

private:
    friend class Runtime;
    friend class Component;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    uint64_t id_ = 0;
};

}  // namespace engine

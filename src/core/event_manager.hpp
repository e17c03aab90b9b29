#pragma once
// The typed global event bus.
//
// Every event is a class of its own that derives from EventManager with itself as first type
// argument and its payload types after it:
//
//     class ReloadTick : public EventManager<ReloadTick> {};
//     class ButtonTappedEvent : public EventManager<ButtonTappedEvent, int32_t> {};
//
// An event object holds instance listeners (authored calls and run-time listeners of the
// serialisable event it is); the event type holds one global listener list of its own.
// Invoke runs the instance listeners as one guarded block, then the global listeners from the
// last added to the first, each guarded: an exception is logged and the next listener runs.
//
// The global walk runs over the live list without copying it. Entries removed during a
// dispatch are only marked (and skipped by every walk still running); the list is compacted
// when the outermost dispatch of the type ends. Entries added during a dispatch land above the
// walk's starting index and first run in the next dispatch. Dispatch allocates nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/event.hpp"
#include "engine/log.hpp"

namespace quelmark {

// Common marker of every event class.
class IEventManager {
public:
    virtual ~IEventManager() = default;
};

// The global listeners of one event type.
template <class... P>
class GlobalListenerList {
public:
    using Listener = engine::Delegate<P...>;

    // Appends unless an equal listener is present.
    void Add(Listener l) {
        for (auto& e : entries_)
            if (e.state != kRemoved && e.fn == l) return;
        const uint8_t state = l ? kLive : kEmpty;
        entries_.push_back({std::move(l), state});
        ++live_;
    }
    // Removes the first equal listener, if any.
    void Remove(const Listener& l) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            auto& e = entries_[i];
            if (e.state == kRemoved || !(e.fn == l)) continue;
            --live_;
            if (depth_) {
                e.state = kRemoved;
                dirty_ = true;
            } else {
                entries_.erase(entries_.begin() + std::ptrdiff_t(i));
            }
            return;
        }
    }
    int count() const { return live_; }
    bool Contains(const Listener& l) const {
        for (auto& e : entries_)
            if (e.state != kRemoved && e.fn == l) return true;
        return false;
    }

private:
    template <class, class...>
    friend class EventManagerBase;
    // An entry is live, removed during a dispatch (compacted when it ends) or empty (added
    // without a function); the walk tests the one byte.
    static constexpr uint8_t kLive = 0, kRemoved = 1, kEmpty = 2;
    struct Entry {
        Listener fn;
        uint8_t state;
    };
    void EndDispatch() {
        if (--depth_ == 0 && dirty_) {
            std::erase_if(entries_, [](const Entry& e) { return e.state == kRemoved; });
            dirty_ = false;
        }
    }
    std::vector<Entry> entries_;
    int live_ = 0;
    int depth_ = 0;
    bool dirty_ = false;
};

// Shared body of the bases of every arity; event classes derive from EventManager below.
template <class T, class... P>
class EventManagerBase : public engine::SerializableEvent<P...>, public IEventManager {
    static_assert(sizeof...(P) <= 4, "events carry at most four payload values");

public:
    using Listener = engine::Delegate<P...>;

    // Ends the current global pass early; cleared at the end of every dispatch of the type.
    static inline bool stopExecuting = false;

    // The type's global listener list: constant-initialised (empty) before any code runs, so
    // reaching it needs no first-use guard, and it outlives every dynamically made object.
    static GlobalListenerList<P...>& listeners() { return listeners_; }
    static void AddGlobalListener(Listener l) { listeners().Add(std::move(l)); }
    static void RemoveGlobalListener(const Listener& l) { listeners().Remove(l); }
    static int listenerCount() { return listeners().count(); }

    void Invoke(const P&... args) {
        if (this->hasCalls()) [[unlikely]]
            InvokeInstance(args...);
        auto& list = listeners();
        ++list.depth_;
        struct Exit {
            GlobalListenerList<P...>& list;
            ~Exit() { list.EndDispatch(); }
        } exit{list};
        for (size_t i = list.entries_.size(); i-- > 0;) {
            if (stopExecuting) [[unlikely]] {
                stopExecuting = false;
                break;
            }
            // Read through the list each time: a listener may append and move the entries.
            const auto& e = list.entries_[i];
            if (e.state != GlobalListenerList<P...>::kLive) [[unlikely]] {
                // Empty entries: the one- and no-payload events pass over them; the others
                // report the failed call and go on. Removed ones are passed over silently.
                if constexpr (sizeof...(P) >= 2)
                    if (e.state == GlobalListenerList<P...>::kEmpty) engine::Debug::Write(engine::LogType::Exception, kEmptyListener);
                continue;
            }
            try {
                e.fn.CallSet(args...);
            } catch (...) {
                engine::Debug::LogCurrentException();
            }
        }
        stopExecuting = false;
    }

protected:
    EventManagerBase() = default;

private:
    // The instance's own block (authored calls and run-time listeners), kept out of the
    // global walk's code.
    [[gnu::noinline]] void InvokeInstance(const P&... args) {
        try {
            this->InvokeBlock(args...);
        } catch (...) {
            engine::Debug::LogCurrentException();
        }
    }

    static constinit inline GlobalListenerList<P...> listeners_{};
    static constexpr const char* kEmptyListener = "std::bad_function_call: an empty global listener was called";
};

// Bases of events with one to four payload values; construction goes through the event class.
template <class T, class... P>
class EventManager : public EventManagerBase<T, P...> {
protected:
    EventManager() = default;
};

// Base of events without payload.
template <class T>
class EventManager<T> : public EventManagerBase<T> {
public:
    EventManager() = default;
};

}  // namespace quelmark

#pragma once
// Listener callables and serialisable events.
//
// A Delegate binds a function to a target. Two delegates are equal when they name the same
// target and the same function, so a subscriber can remove a listener by building it again:
//
//     ev.AddListener(Delegate<int>::Bind<&Door::OnOpened>(this));
//     ev.RemoveListener(Delegate<int>::Bind<&Door::OnOpened>(this));
//
// The target is held weakly: when it is an engine::Object its liveness is tracked and calling
// a delegate whose target has been destroyed throws MissingReferenceError. A delegate made
// from a lambda gets a key of its own and equals only itself and its copies.
//
// A SerializableEvent holds authored (persistent) calls, which come with a component's data,
// and run-time listeners; Invoke runs both as one block.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/log.hpp"
#include "engine/object.hpp"

namespace engine {

namespace detail {
// One distinct address per bound function: the identity of a Bind<F> delegate.
template <auto F>
struct FunctionKey {
    static constexpr char tag = 0;
};

// The identity of a target: the address of the most derived object where that is known,
// so that the same object bound through different base types compares equal.
template <class T>
const void* TargetIdentity(T* p) {
    if constexpr (std::is_polymorphic_v<T>)
        return p ? dynamic_cast<const void*>(p) : nullptr;
    else
        return static_cast<const void*>(p);
}

template <class T>
std::shared_ptr<Life> TargetLife(T* p) {
    if constexpr (std::is_base_of_v<Object, T>)
        return p ? static_cast<const Object*>(p)->life() : nullptr;
    else
        return nullptr;
}
}  // namespace detail

template <class... A>
class Delegate {
public:
    // An empty delegate ("nothing"); calling it throws std::bad_function_call.
    Delegate() = default;
    Delegate(std::nullptr_t) {}

    // A member function bound to a target: Delegate<int>::Bind<&Foo::OnValue>(this).
    template <auto M, class T>
    static Delegate Bind(T* target) {
        static_assert(std::is_member_function_pointer_v<decltype(M)>, "Bind<M>(target) takes a member function");
        Delegate d;
        if (!target) return d;
        d.target_ = const_cast<void*>(static_cast<const void*>(target));
        d.identity_ = detail::TargetIdentity(target);
        d.life_ = detail::TargetLife(target);
        d.key_ = &detail::FunctionKey<M>::tag;
        d.invoke_ = [](void* t, void*, const A&... a) { (static_cast<T*>(t)->*M)(a...); };
        return d;
    }

    // A free function as template argument: Delegate<int>::Bind<&OnValue>().
    template <auto F>
    static Delegate Bind() {
        Delegate d;
        d.key_ = &detail::FunctionKey<F>::tag;
        d.invoke_ = [](void*, void*, const A&... a) { std::invoke(F, a...); };
        return d;
    }

    // A plain function pointer; equal to every delegate made from the same function.
    template <class R, class... P>
    Delegate(R (*fn)(P...)) {
        if (!fn) return;
        target_ = reinterpret_cast<void*>(fn);  // the call's first argument
        key_ = reinterpret_cast<const void*>(fn);
        invoke_ = [](void* t, void*, const A&... a) {
            auto f = reinterpret_cast<R (*)(P...)>(reinterpret_cast<void (*)()>(t));
            f(a...);
        };
    }

    // Any other callable (a lambda). Each such delegate has a key of its own.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Delegate> &&
                                                !std::is_pointer_v<std::decay_t<F>> &&
                                                !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                                                std::is_invocable_v<std::decay_t<F>&, const A&...>>>
    Delegate(F&& f) {
        MakeCallable(std::forward<F>(f));
    }

    // A callable that acts for a target: it is not called once the target is destroyed
    // (calling throws MissingReferenceError). Equal only to itself and its copies.
    template <class T, class F>
    static Delegate Bind(T* target, F&& f) {
        Delegate d;
        d.MakeCallable(std::forward<F>(f));
        if (target) {
            d.identity_ = detail::TargetIdentity(target);
            d.life_ = detail::TargetLife(target);
        }
        return d;
    }

    explicit operator bool() const { return invoke_ != nullptr; }

    // Whether the target (if any) is still alive.
    bool targetAlive() const { return !life_ || life_->alive; }
    const void* target() const { return identity_; }

    // Calls the function. Reads everything it needs before the call, so the delegate object
    // itself may move or go away while the function runs.
    void operator()(const A&... args) const {
        if (!invoke_) throw std::bad_function_call();
        CallSet(args...);
    }

    // The call of a delegate known to be set (the global event lists test that first).
    void CallSet(const A&... args) const {
        auto inv = invoke_;
        if (life_ && !life_->alive)
            throw MissingReferenceError("The object of this listener has been destroyed but you are still trying to call it");
        inv(target_, state_.get(), args...);
    }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        return a.key_ == b.key_ && a.identity_ == b.identity_;
    }

private:
    template <class F>
    void MakeCallable(F&& f) {
        using Fn = std::decay_t<F>;
        auto holder = std::make_shared<Fn>(std::forward<F>(f));
        key_ = holder.get();
        state_ = std::move(holder);
        invoke_ = [](void*, void* s, const A&... a) { (*static_cast<Fn*>(s))(a...); };
    }

    using Invoker = void (*)(void* target, void* state, const A&...);
    Invoker invoke_ = nullptr;
    void* target_ = nullptr;  // the bound object, or the plain function itself
    const void* identity_ = nullptr;
    const void* key_ = nullptr;
    std::shared_ptr<detail::Life> life_;
    std::shared_ptr<void> state_;
};

// A designer-attached call restored from a component's data: the target it acts on, the
// method's name (for saving it again) and the call itself.
template <class... A>
struct PersistentCall {
    Ref<Object> target;
    std::string method;
    std::function<void(A...)> call;
};

template <class... A>
class SerializableEvent {
public:
    SerializableEvent() = default;
    // Copies carry the authored calls and the run-time listeners, never a dispatch in progress.
    SerializableEvent(const SerializableEvent& o) : persistent_(o.persistent_) { CopyListeners(o); }
    SerializableEvent& operator=(const SerializableEvent& o) {
        if (this != &o) {
            persistent_ = o.persistent_;
            listeners_.clear();
            CopyListeners(o);
        }
        return *this;
    }
    virtual ~SerializableEvent() = default;

    // Run-time listeners run in the order they were added; adding an equal one again adds
    // another entry.
    void AddListener(Delegate<A...> listener) { listeners_.push_back({std::move(listener), false}); }
    // Removes every entry equal to the listener. During an Invoke the entries are only marked
    // and are not called afterwards.
    void RemoveListener(const Delegate<A...>& listener) {
        for (size_t i = 0; i < listeners_.size(); ++i)
            if (!listeners_[i].removed && listeners_[i].fn == listener) Drop(i);
        Compact();
    }
    void RemoveAllListeners() {
        for (size_t i = 0; i < listeners_.size(); ++i)
            if (!listeners_[i].removed) Drop(i);
        Compact();
    }
    int listenerCount() const {
        int n = 0;
        for (auto& e : listeners_) n += e.removed ? 0 : 1;
        return n;
    }

    void AddPersistentCall(PersistentCall<A...> call) { persistent_.push_back(std::move(call)); }
    int persistentCallCount() const { return static_cast<int>(persistent_.size()); }
    const PersistentCall<A...>& persistentCall(int i) const { return persistent_.at(size_t(i)); }
    const std::deque<PersistentCall<A...>>& persistentCalls() const { return persistent_; }

    // Runs the persistent calls (those whose target is gone are skipped), then the run-time
    // listeners present when the call began. An exception ends the block and reaches the caller.
    void Invoke(const A&... args) { InvokeBlock(args...); }
    // As Invoke, but an exception is written to the log as an exception entry.
    void InvokeGuarded(const A&... args) {
        try {
            InvokeBlock(args...);
        } catch (...) {
            Debug::LogCurrentException();
        }
    }

protected:
    // Whether Invoke has anything to run: authored calls or run-time listeners.
    bool hasCalls() const { return !persistent_.empty() || !listeners_.empty(); }
    void InvokeBlock(const A&... args) {
        ++depth_;
        struct Exit {
            SerializableEvent* e;
            ~Exit() {
                --e->depth_;
                e->Compact();
            }
        } exit{this};
        // Calls and listeners added while the event runs first run in its next Invoke.
        for (size_t i = 0, n = persistent_.size(); i < n && i < persistent_.size(); ++i) {
            const auto& p = persistent_[i];
            if (p.target.identity() && !p.target.alive()) continue;
            if (!p.call) continue;
            p.call(args...);
        }
        for (size_t i = 0, n = listeners_.size(); i < n; ++i) {
            if (listeners_[i].removed) continue;
            listeners_[i].fn(args...);
        }
    }

private:
    struct Entry {
        Delegate<A...> fn;
        bool removed;
    };
    void CopyListeners(const SerializableEvent& o) {
        for (auto& e : o.listeners_)
            if (!e.removed) listeners_.push_back({e.fn, false});
    }
    void Drop(size_t i) {
        listeners_[i].removed = true;
        dirty_ = true;
    }
    void Compact() {
        if (depth_ || !dirty_) return;
        std::erase_if(listeners_, [](const Entry& e) { return e.removed; });
        dirty_ = false;
    }

    std::deque<PersistentCall<A...>> persistent_;  // stable elements: a call may add another
    std::vector<Entry> listeners_;
    int depth_ = 0;
    bool dirty_ = false;
};

}  // namespace engine

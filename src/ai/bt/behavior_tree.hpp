#pragma once
// One bot's loaded behaviour tree: its tasks, its named variables and its named events.
// `Tick` runs one tree update: the running branch is resumed, composites with conditional
// aborts evaluate their conditionals again first, and a root that ends completes the tree
// (every task's complete hook; the next update enters the root afresh unless the asset says
// otherwise). Trees are made by `LoadTree` (tree_asset.hpp). Main thread only.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "ai/bt/shared_variable.hpp"
#include "ai/bt/task.hpp"

namespace quelmark::ai::bt {

class Tree {
public:
    struct Variable {
        std::string name;
        std::string typeName;   // as the asset declares it ("Int", "AIEntity", ...)
        std::unique_ptr<VariableSlot> slot;
    };

    Tree() = default;
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    const std::string& assetName() const { return assetName_; }
    // The scene object whose behaviour-tree component runs this tree (none for a bare tree);
    // tasks without an object of their own fall back on it.
    engine::GameObject* gameObject() const { return gameObject_.get(); }
    void SetGameObject(engine::GameObject* go) { gameObject_ = go; }
    Task* root() const { return root_; }
    const std::vector<std::unique_ptr<Task>>& tasks() const { return tasks_; }
    Task* FindTask(std::string_view nodeId) const;

    // One tree update at time `now` (seconds).
    void Tick(double now);
    // Every running task ends, then every task's restart hook runs; the next update enters
    // the root afresh.
    void Restart();
    // The status of the root's last update.
    TaskStatus executionStatus() const { return root_ ? root_->status() : TaskStatus::Inactive; }
    // False once the tree completed when it does not restart on completion.
    bool isActive() const { return !stopped_; }
    bool restartWhenComplete = true;
    // The time of the current update (tasks read it for waits and cooldowns).
    double now() const { return now_; }
    uint64_t tickCount() const { return tick_; }
    // Developer visualisation of every task.
    void DrawGizmos();

    // ---------------------------------------------------------------- variables
    VariableSlot* FindVariable(std::string_view name) const;
    const std::vector<Variable>& variables() const { return variables_; }
    // Sets the variable of that name. A name the tree does not hold, or a value of another
    // kind, logs one error and changes nothing (false). Components are passed as pointers.
    template <class T>
    bool SetVariableValue(std::string_view name, T value);
    // The variable's value when it exists with that storage; none otherwise.
    template <class T>
    const T* GetVariableValue(std::string_view name) const {
        VariableSlot* s = FindVariable(name);
        if (!s || s->kind() != KindOf<T>::value) return nullptr;
        return &static_cast<TypedSlot<T>*>(s)->value;
    }

    // ---------------------------------------------------------------- events
    // A handler is its owner task and method; registering the same pair twice keeps one.
    template <class TaskT, class... A>
    void RegisterEvent(std::string_view name, TaskT* owner, void (TaskT::*method)(A...));
    template <class TaskT, class... A>
    void UnregisterEvent(std::string_view name, TaskT* owner, void (TaskT::*method)(A...));
    // Calls, at once and in registration order, every handler of that name whose arguments
    // have these types; when the name has handlers but none of these types, logs once per name.
    template <class... A>
    void SendEvent(std::string_view name, const A&... args);
    // Live handlers under the name.
    int HandlerCount(std::string_view name) const;

private:
    friend class TreeBuilder;

    struct Handler {
        const void* owner = nullptr;
        std::type_index ownerType = typeid(void);
        std::type_index signature = typeid(void);
        std::array<unsigned char, 32> method{};
        void (*invoke)(const Handler&, const void* args) = nullptr;
        bool removed = false;
        bool Same(const Handler& o) const {
            return owner == o.owner && ownerType == o.ownerType && signature == o.signature && method == o.method;
        }
    };
    struct EventEntry {
        std::string name;
        std::vector<Handler> handlers;
        bool warnedWrongTypes = false;
    };

    template <class TaskT, class... A>
    static Handler MakeHandler(TaskT* owner, void (TaskT::*method)(A...));
    template <class TaskT, class... A>
    static void InvokeHandler(const Handler& h, const void* args);
    EventEntry* FindEvent(std::string_view name);
    const EventEntry* FindEvent(std::string_view name) const;
    void AddHandler(std::string_view name, Handler h);
    void RemoveHandler(std::string_view name, const Handler& h);
    void Dispatch(std::string_view name, std::type_index signature, const void* args);
    void LogVariableError(std::string_view name, bool missing) const;

    TaskStatus Run(Task& task);
    TaskStatus RunComposite(Composite& c);
    TaskStatus RunParallel(Composite& c);
    void Finish(Task& task, TaskStatus status);
    // Ends the task and its running descendants (deepest first); `abort` also calls their
    // conditional-abort hooks.
    void EndBranch(Task& task, bool abort);
    // The first watched conditional whose result has changed (its entry index), or -1.
    int ChangedConditional(Composite& c, int beforeChild);
    bool CheckSelfAbort(Composite& c);
    bool CheckLowerPriorityAbort(Composite& c);

    std::string assetName_;
    engine::Ref<engine::GameObject> gameObject_;
    std::vector<std::unique_ptr<Task>> tasks_;
    Task* root_ = nullptr;
    std::vector<Variable> variables_;
    std::vector<EventEntry> events_;
    int dispatchDepth_ = 0;
    double now_ = 0;
    uint64_t tick_ = 0;
    uint64_t serial_ = 0;
    bool stopped_ = false;
};

// ---------------------------------------------------------------- templates

template <class T>
bool Tree::SetVariableValue(std::string_view name, T value) {
    VariableSlot* s = FindVariable(name);
    if (!s) {
        LogVariableError(name, true);
        return false;
    }
    if constexpr (std::is_pointer_v<T>) {
        using C = std::remove_cv_t<std::remove_pointer_t<T>>;
        engine::Component* component = nullptr;
        if constexpr (std::is_base_of_v<engine::Component, C>) {
            component = value;
        } else {
            component = dynamic_cast<engine::Component*>(value);
        }
        if (s->kind() != VariableKind::Component) {
            LogVariableError(name, false);
            return false;
        }
        static_cast<TypedSlot<ComponentHandle>*>(s)->value = ComponentHandle(component);
        return true;
    } else {
        using S = std::conditional_t<std::is_same_v<T, int>, int32_t, T>;
        if (s->kind() != KindOf<S>::value) {
            LogVariableError(name, false);
            return false;
        }
        static_cast<TypedSlot<S>*>(s)->value = std::move(value);
        return true;
    }
}

template <class TaskT, class... A>
Tree::Handler Tree::MakeHandler(TaskT* owner, void (TaskT::*method)(A...)) {
    static_assert(sizeof(method) <= sizeof(Handler::method), "method handle too large");
    Handler h;
    h.owner = owner;
    h.ownerType = typeid(TaskT);
    h.signature = typeid(std::tuple<std::decay_t<A>...>);
    std::memcpy(h.method.data(), &method, sizeof(method));
    h.invoke = &InvokeHandler<TaskT, A...>;
    return h;
}

template <class TaskT, class... A>
void Tree::InvokeHandler(const Handler& h, const void* args) {
    using Method = void (TaskT::*)(A...);
    Method m;
    std::memcpy(&m, h.method.data(), sizeof(m));
    auto* task = static_cast<TaskT*>(const_cast<void*>(h.owner));
    const auto& tuple = *static_cast<const std::tuple<std::decay_t<A>...>*>(args);
    std::apply([&](const auto&... a) { (task->*m)(a...); }, tuple);
}

template <class TaskT, class... A>
void Tree::RegisterEvent(std::string_view name, TaskT* owner, void (TaskT::*method)(A...)) {
    AddHandler(name, MakeHandler(owner, method));
}

template <class TaskT, class... A>
void Tree::UnregisterEvent(std::string_view name, TaskT* owner, void (TaskT::*method)(A...)) {
    RemoveHandler(name, MakeHandler(owner, method));
}

template <class... A>
void Tree::SendEvent(std::string_view name, const A&... args) {
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= 2, "tree events carry one or two arguments");
    const std::tuple<std::decay_t<A>...> tuple(args...);
    Dispatch(name, typeid(std::tuple<std::decay_t<A>...>), &tuple);
}

}  // namespace quelmark::ai::bt

#pragma once
// Task types by name, with the fields a tree asset may set on them. A tree asset names a
// registered type for each node; its `fields` are written through the field list and its
// `bind` entries bind shared fields to tree variables.
//
//     factory.Register<Wait>("Wait").Field("waitTime", &Wait::waitTime);

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ai/bt/shared_variable.hpp"
#include "ai/bt/task.hpp"
#include "engine/math.hpp"

namespace quelmark::ai::bt {

enum class FieldKind : int32_t { Bool, Int, Float, String, Vector2, Vector3, LayerMask, Enum, Shared, TaskRef, TaskRefList };

struct EnumName {
    std::string_view name;
    int32_t value;
};

// Names of an enumeration's values in tree assets (specialised per enumeration).
template <class E>
struct EnumNames;

#define QM_BT_ENUM_NAMES(E)                          \
    template <>                                      \
    struct EnumNames<E> {                            \
        static const std::vector<EnumName>& values(); \
    }
QM_BT_ENUM_NAMES(quelmark::PlayerSide);
QM_BT_ENUM_NAMES(quelmark::PingType);
QM_BT_ENUM_NAMES(quelmark::StanceState);
QM_BT_ENUM_NAMES(DestinationType);
QM_BT_ENUM_NAMES(TargetOrientation);
QM_BT_ENUM_NAMES(AbortType);
#undef QM_BT_ENUM_NAMES

// A reference to another task of the same tree, given in the asset by node id.
template <class T>
struct TaskRef {
    T* task = nullptr;
};
template <class T>
struct TaskRefList {
    std::vector<T*> tasks;
};

struct FieldSpec {
    std::string name;
    FieldKind kind = FieldKind::Bool;
    // The field's storage in a task of the registered type (for Shared: a SharedBase*).
    std::function<void*(Task&)> access;
    const std::vector<EnumName>* enumNames = nullptr;
    // TaskRef / TaskRefList: stores (or appends) the target when it has the field's type.
    std::function<bool(Task& owner, Task& target)> setRef;
};

struct TaskTypeSpec {
    std::string name;
    std::function<std::unique_ptr<Task>()> make;
    std::vector<FieldSpec> fields;
    const FieldSpec* FindField(std::string_view field) const {
        for (const auto& f : fields)
            if (f.name == field) return &f;
        return nullptr;
    }
};

class TaskFactory {
public:
    template <class T>
    class Registration {
    public:
        explicit Registration(TaskTypeSpec& spec) : spec_(&spec) {}
        template <class F>
        Registration& Field(std::string name, F T::*member) {
            FieldSpec f;
            f.name = std::move(name);
            f.kind = KindFor<F>();
            if constexpr (std::is_base_of_v<SharedBase, F>) {
                f.access = [member](Task& t) -> void* {
                    return static_cast<SharedBase*>(&(static_cast<T&>(t).*member));
                };
            } else {
                f.access = [member](Task& t) -> void* { return &(static_cast<T&>(t).*member); };
            }
            if constexpr (std::is_enum_v<F>) {
                static_assert(sizeof(F) == sizeof(int32_t));
                f.enumNames = &EnumNames<F>::values();
            }
            if constexpr (IsRef<F>::value) {
                using U = typename IsRef<F>::Target;
                f.setRef = [member](Task& owner, Task& target) {
                    U* cast = dynamic_cast<U*>(&target);
                    if (!cast) return false;
                    auto& field = static_cast<T&>(owner).*member;
                    if constexpr (IsRef<F>::list) {
                        field.tasks.push_back(cast);
                    } else {
                        field.task = cast;
                    }
                    return true;
                };
            }
            spec_->fields.push_back(std::move(f));
            return *this;
        }
        // A layer mask authored as a list of layer names.
        Registration& LayerMaskField(std::string name, uint32_t T::*member) {
            FieldSpec f;
            f.name = std::move(name);
            f.kind = FieldKind::LayerMask;
            f.access = [member](Task& t) -> void* { return &(static_cast<T&>(t).*member); };
            spec_->fields.push_back(std::move(f));
            return *this;
        }

    private:
        template <class F>
        struct IsRef : std::false_type {};
        template <class U>
        struct IsRef<TaskRef<U>> : std::true_type {
            using Target = U;
            static constexpr bool list = false;
        };
        template <class U>
        struct IsRef<TaskRefList<U>> : std::true_type {
            using Target = U;
            static constexpr bool list = true;
        };
        template <class F>
        static constexpr FieldKind KindFor() {
            if constexpr (std::is_same_v<F, bool>) return FieldKind::Bool;
            else if constexpr (std::is_same_v<F, int32_t>) return FieldKind::Int;
            else if constexpr (std::is_same_v<F, float>) return FieldKind::Float;
            else if constexpr (std::is_same_v<F, std::string>) return FieldKind::String;
            else if constexpr (std::is_same_v<F, engine::Vector2>) return FieldKind::Vector2;
            else if constexpr (std::is_same_v<F, engine::Vector3>) return FieldKind::Vector3;
            else if constexpr (std::is_enum_v<F>) return FieldKind::Enum;
            else if constexpr (std::is_base_of_v<SharedBase, F>) return FieldKind::Shared;
            else if constexpr (IsRef<F>::value) return IsRef<F>::list ? FieldKind::TaskRefList : FieldKind::TaskRef;
            else static_assert(sizeof(F) == 0, "field type cannot be authored in a tree asset");
        }
        TaskTypeSpec* spec_;
    };

    template <class T>
    Registration<T> Register(std::string name) {
        static_assert(std::is_base_of_v<Task, T>);
        auto spec = std::make_unique<TaskTypeSpec>();
        spec->name = name;
        spec->make = [] { return std::unique_ptr<Task>(std::make_unique<T>()); };
        TaskTypeSpec& ref = *spec;
        Remove(name);
        types_.push_back(std::move(spec));
        return Registration<T>(ref);
    }
    const TaskTypeSpec* Find(std::string_view name) const;

    // The factory the bots' trees load with: the stock tasks and every task type of the bots.
    static TaskFactory& Global();

private:
    void Remove(std::string_view name);
    std::vector<std::unique_ptr<TaskTypeSpec>> types_;
};

// The stock composites, decorators and leaf tasks (stock_tasks.hpp).
void RegisterStockTasks(TaskFactory& factory);

}  // namespace quelmark::ai::bt

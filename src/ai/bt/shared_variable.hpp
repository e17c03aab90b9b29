#pragma once
// Shared variables of the bots' trees. A task field `Shared<T>` holds one value of T; the tree
// binds it at load to the tree variable the asset names, so every field bound to one name reads
// and writes one value. A field the asset leaves unbound keeps a private value.
//
// Engine components are held through weak handles of `engine::Component`, so one variable can
// serve fields of different declared component types (`SharedComponent<C>`): a read casts down
// with a check, and a failed cast (or a destroyed component) reads none.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/transform.hpp"

namespace quelmark {
enum class PlayerSide : int32_t;
enum class PingType : int32_t;
enum class StanceState : int32_t;
class IdentityType;
}  // namespace quelmark

namespace quelmark::ai {
enum class DestinationType : int32_t;
enum class TargetOrientation : int32_t;
}  // namespace quelmark::ai

namespace quelmark::ai::bt {

// How a variable's value is stored; a field binds to a variable of the same storage.
enum class VariableKind : int32_t {
    Bool,
    Int,
    Float,
    Vector2,
    Vector3,
    GameObject,
    TransformList,
    GameObjectList,
    Component,   // every engine component type: entities, zones, drones, navigation agents
    PlayerSide,
    PingType,
    DestinationType,
    TargetOrientation,
    StanceState,
    IdentityType,
    Callback,
    CallbackEvent,
};

using ComponentHandle = engine::Ref<engine::Component>;
using Callback = std::function<void()>;
using CallbackEvent = std::vector<std::function<void()>>;

template <class T>
struct KindOf;
#define QM_BT_KIND(T, K) \
    template <>          \
    struct KindOf<T> {   \
        static constexpr VariableKind value = VariableKind::K; \
    }
QM_BT_KIND(bool, Bool);
QM_BT_KIND(int32_t, Int);
QM_BT_KIND(float, Float);
QM_BT_KIND(engine::Vector2, Vector2);
QM_BT_KIND(engine::Vector3, Vector3);
QM_BT_KIND(engine::Ref<engine::GameObject>, GameObject);
QM_BT_KIND(std::vector<engine::Ref<engine::Transform>>, TransformList);
QM_BT_KIND(std::vector<engine::Ref<engine::GameObject>>, GameObjectList);
QM_BT_KIND(ComponentHandle, Component);
QM_BT_KIND(quelmark::PlayerSide, PlayerSide);
QM_BT_KIND(quelmark::PingType, PingType);
QM_BT_KIND(DestinationType, DestinationType);
QM_BT_KIND(TargetOrientation, TargetOrientation);
QM_BT_KIND(quelmark::StanceState, StanceState);
QM_BT_KIND(std::shared_ptr<const quelmark::IdentityType>, IdentityType);
QM_BT_KIND(Callback, Callback);
QM_BT_KIND(CallbackEvent, CallbackEvent);
#undef QM_BT_KIND

// One stored value of a tree variable or of an unbound field.
class VariableSlot {
public:
    explicit VariableSlot(VariableKind kind) : kind_(kind) {}
    virtual ~VariableSlot() = default;
    VariableSlot(const VariableSlot&) = delete;
    VariableSlot& operator=(const VariableSlot&) = delete;
    VariableKind kind() const { return kind_; }

private:
    VariableKind kind_;
};

template <class T>
class TypedSlot final : public VariableSlot {
public:
    TypedSlot() : VariableSlot(KindOf<T>::value) {}
    explicit TypedSlot(T v) : VariableSlot(KindOf<T>::value), value(std::move(v)) {}
    T value{};
};

// A new slot of that kind holding its default value.
std::unique_ptr<VariableSlot> MakeSlot(VariableKind kind);

// What the tree sees of a shared field: its storage kind, its private slot (where authored
// values go) and the binding.
class SharedBase {
public:
    virtual ~SharedBase() = default;
    virtual VariableKind kind() const = 0;
    virtual VariableSlot& privateSlot() = 0;
    // Binds to a slot of the same kind (false otherwise, nothing changes).
    virtual bool Bind(VariableSlot& slot) = 0;
    const std::string& boundName() const { return boundName_; }
    bool isBound() const { return !boundName_.empty(); }

protected:
    friend class TreeBuilder;
    std::string boundName_;
};

template <class S>
class SharedStorage : public SharedBase {
public:
    VariableKind kind() const override { return KindOf<S>::value; }
    VariableSlot& privateSlot() override { return own_; }
    bool Bind(VariableSlot& slot) override {
        if (slot.kind() != KindOf<S>::value) return false;
        slot_ = static_cast<TypedSlot<S>*>(&slot);
        return true;
    }

protected:
    SharedStorage() = default;
    explicit SharedStorage(S v) : own_(std::move(v)) {}
    SharedStorage(const SharedStorage& o) : SharedBase(), own_(o.stored()) {}
    SharedStorage& operator=(const SharedStorage& o) {
        if (this != &o) stored() = o.stored();
        return *this;
    }
    S& stored() { return slot_->value; }
    const S& stored() const { return slot_->value; }

private:
    TypedSlot<S> own_;
    TypedSlot<S>* slot_ = &own_;
};

// A shared variable of a plain value type. A copy is a new unbound variable with the value.
template <class T>
class Shared : public SharedStorage<T> {
public:
    Shared() = default;
    Shared(T value) : SharedStorage<T>(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    const T& Value() const { return this->stored(); }
    T& Ref() { return this->stored(); }
    void SetValue(T value) { this->stored() = std::move(value); }
};

// A shared variable of an engine component type, held weakly as `engine::Component`.
template <class C>
class SharedComponent : public SharedStorage<ComponentHandle> {
public:
    SharedComponent() = default;
    SharedComponent(C* value) : SharedStorage<ComponentHandle>(ComponentHandle(ToComponent(value))) {}  // NOLINT
    // The component when it lives and is a C; none otherwise.
    C* Value() const { return dynamic_cast<C*>(stored().get()); }
    void SetValue(C* value) { stored() = ComponentHandle(ToComponent(value)); }

private:
    static engine::Component* ToComponent(C* value) {
        if constexpr (std::is_base_of_v<engine::Component, C>) {
            return value;
        } else {
            return dynamic_cast<engine::Component*>(value);
        }
    }
};

// The stock shared variables.
using SharedBool = Shared<bool>;
using SharedInt = Shared<int32_t>;
using SharedFloat = Shared<float>;
using SharedVector2 = Shared<engine::Vector2>;
using SharedVector3 = Shared<engine::Vector3>;
using SharedGameObject = Shared<engine::Ref<engine::GameObject>>;
using SharedTransformList = Shared<std::vector<engine::Ref<engine::Transform>>>;
using SharedGameObjectList = Shared<std::vector<engine::Ref<engine::GameObject>>>;

}  // namespace quelmark::ai::bt

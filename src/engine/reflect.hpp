#pragma once
// The engine's type registry: registered types with their fields and methods, used by the
// scene and prefab files, data assets, object cloning and (later) records, networked values
// and remote calls.
//
// Registering a type, in the type's .cpp (which also includes "engine/reflect_json.hpp",
// where the field codecs live):
//
//     QM_REFLECT(MyComp) {
//         engine::reflect::Type<MyComp>("MyComp")
//             .Base<engine::Component>()
//             .Field("speed", &MyComp::speed)
//             .Field("target", &MyComp::target)
//             .Ignore("cache", &MyComp::cache)     // known, but serializers skip it
//             .Method("OnClick", &MyComp::OnClick);
//     }
//
// Fields are listed once per type in declaration order; a type's field and method lists
// start with those of its base. The argument of QM_REFLECT is a plain identifier (use an
// alias for namespaced types); it names the registration function `QmReflect_<Id>()`.
//
// When registrations run: each QM_REFLECT queues its function during static
// initialisation, and the queue runs on the first lookup. A static library only links the
// object files something references, so a type whose .cpp nothing else uses (a component
// that only scene files name) would silently be missing. For such types call the
// registration function from a registration list that the program references:
//
//     QM_REFLECT_DECLARE(MyComp);
//     void RegisterGameTypes() { QmReflect_MyComp(); }
//
// A registration function runs its body once however often it is called.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/object.hpp"

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace engine::reflect {

class ReadContext;
class WriteContext;

// Reads or writes one value of a known type as JSON. read returns false after reporting
// the problem through the context (the value may then be left as it was or partly read).
struct Codec {
    bool (*read)(const nlohmann::json& in, void* value, ReadContext& ctx) = nullptr;
    void (*write)(nlohmann::json& out, const void* value, WriteContext& ctx) = nullptr;
    explicit operator bool() const { return read && write; }
};

// The codec for values of type M. Defined in engine/reflect_json.hpp, which every file that
// registers fields includes; the codecs of the plain value types below are also made once in
// reflect.cpp, so a registration never depends on another file's inlined copy.
template <class M>
Codec CodecFor();
extern template Codec CodecFor<bool>();
extern template Codec CodecFor<int8_t>();
extern template Codec CodecFor<uint8_t>();
extern template Codec CodecFor<int16_t>();
extern template Codec CodecFor<uint16_t>();
extern template Codec CodecFor<int32_t>();
extern template Codec CodecFor<uint32_t>();
extern template Codec CodecFor<int64_t>();
extern template Codec CodecFor<uint64_t>();
extern template Codec CodecFor<float>();
extern template Codec CodecFor<double>();
extern template Codec CodecFor<std::string>();

struct FieldInfo {
    std::string name;
    std::type_index type = typeid(void);
    // The member's address inside the object (pointer to the registered type).
    std::function<void*(void*)> address;
    // Known to the registry but skipped by serializers; has no codec.
    bool ignored = false;
    Codec codec;

    template <class M>
    M* Get(void* object) const {
        return type == typeid(M) ? static_cast<M*>(address(object)) : nullptr;
    }
};

struct MethodInfo {
    std::string name;
    std::vector<std::type_index> args;
    // Calls the method on object (pointer to the registered type) with args[i] pointing at
    // a value of type args[i]. False when the count does not match.
    std::function<bool(void* object, void* const* args, size_t n)> invoker;

    bool Invoke(void* object, void* const* argv, size_t n) const { return invoker && invoker(object, argv, n); }
    template <class... A>
    bool Accepts() const {
        std::vector<std::type_index> want{std::type_index(typeid(std::remove_cvref_t<A>))...};
        return args == want;
    }
};

class TypeInfo {
public:
    const std::string& name() const { return name_; }
    std::type_index type() const { return type_; }
    // The registered base type, or nullptr.
    const TypeInfo* base() const;
    // Name of the registered base type; empty when there is none.
    std::string baseName() const;
    // Every field, the base type's first.
    const std::vector<FieldInfo>& fields() const;
    // Every method, the base type's first.
    const std::vector<MethodInfo>& methods() const;
    const FieldInfo* FindField(std::string_view name) const;
    const MethodInfo* FindMethod(std::string_view name) const;
    // True when this type is other or derives from it.
    bool IsA(const TypeInfo& other) const;

    // Components: adds a new one to the object (nullptr for non-component types).
    bool isComponent() const { return bool(addTo_); }
    Component* AddTo(GameObject& go) const { return addTo_ ? addTo_(go) : nullptr; }
    // Default-constructible records: a new value (empty for other types).
    bool constructible() const { return bool(construct_); }
    std::shared_ptr<void> Construct() const { return construct_ ? construct_() : nullptr; }
    // Engine objects: the object as a pointer to this type, or nullptr when it is not one.
    void* Cast(Object* o) const { return fromObject_ && o ? fromObject_(o) : nullptr; }

private:
    template <class>
    friend class Type;
    friend struct Registry;

    std::string name_;
    std::type_index type_ = typeid(void);
    std::type_index baseType_ = typeid(void);
    void* (*upcast_)(void*) = nullptr;  // pointer to this type -> pointer to the base
    std::vector<FieldInfo> ownFields_;
    std::vector<MethodInfo> ownMethods_;
    std::function<Component*(GameObject&)> addTo_;
    std::function<std::shared_ptr<void>()> construct_;
    std::function<void*(Object*)> fromObject_;

    mutable uint64_t cacheGeneration_ = 0;
    mutable std::vector<FieldInfo> allFields_;
    mutable std::vector<MethodInfo> allMethods_;
    void Flatten() const;
};

const TypeInfo* Find(std::string_view name);
const TypeInfo* Find(std::type_index type);
template <class T>
const TypeInfo* Find() {
    return Find(std::type_index(typeid(T)));
}
// The registered type of the object's dynamic type (nullptr when it is not registered).
const TypeInfo* FindFor(const Object* o);
// Every registered type in registration order.
std::vector<const TypeInfo*> AllTypes();
// Queues a registration function; it runs on the next lookup (used by QM_REFLECT).
bool AddRegistration(void (*fn)());

namespace detail {
TypeInfo& Define(std::string name, std::type_index type);
Component* Attach(GameObject& go, std::unique_ptr<Component> c);
}  // namespace detail

template <class T>
class Type {
public:
    explicit Type(std::string name) : info_(&detail::Define(std::move(name), typeid(T))) {
        if constexpr (std::is_base_of_v<Object, T>)
            info_->fromObject_ = [](Object* o) -> void* { return dynamic_cast<T*>(o); };
        if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> &&
                      std::is_default_constructible_v<T>)
            info_->addTo_ = [](GameObject& go) -> Component* {
                return detail::Attach(go, std::unique_ptr<Component>(std::make_unique<T>()));
            };
        if constexpr (!std::is_base_of_v<Object, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info_->construct_ = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
    }

    template <class B>
    Type& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>: B must be a base of the type");
        info_->baseType_ = typeid(B);
        info_->upcast_ = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

    template <class M, class C>
    Type& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "Field: member of another type");
        info_->ownFields_.push_back(FieldInfo{std::move(name), typeid(M), Accessor(member), false, CodecFor<M>()});
        return *this;
    }
    template <class M, class C>
    Type& Ignore(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "Ignore: member of another type");
        info_->ownFields_.push_back(FieldInfo{std::move(name), typeid(M), Accessor(member), true, Codec{}});
        return *this;
    }

    template <class R, class C, class... A>
    Type& Method(std::string name, R (C::*method)(A...)) {
        return AddMethod<A...>(std::move(name), [method](void* o, void* const* argv) {
            Call<A...>(*static_cast<T*>(o), method, argv, std::index_sequence_for<A...>{});
        });
    }
    template <class R, class C, class... A>
    Type& Method(std::string name, R (C::*method)(A...) const) {
        return AddMethod<A...>(std::move(name), [method](void* o, void* const* argv) {
            Call<A...>(*static_cast<const T*>(o), method, argv, std::index_sequence_for<A...>{});
        });
    }

    const TypeInfo& info() const { return *info_; }

private:
    template <class M, class C>
    static std::function<void*(void*)> Accessor(M C::*member) {
        return [member](void* o) -> void* { return &(static_cast<T*>(o)->*member); };
    }
    template <class... A, class F>
    Type& AddMethod(std::string name, F call) {
        constexpr size_t kArgs = sizeof...(A);
        info_->ownMethods_.push_back(MethodInfo{
            std::move(name), {std::type_index(typeid(std::remove_cvref_t<A>))...},
            [call](void* o, void* const* argv, size_t n) {
                if (n != kArgs || !o) return false;
                call(o, argv);
                return true;
            }});
        return *this;
    }
    template <class... A, class Obj, class Mp, size_t... I>
    static void Call(Obj& o, Mp method, void* const* argv, std::index_sequence<I...>) {
        (void)argv;
        (o.*method)(*static_cast<std::remove_cvref_t<A>*>(argv[I])...);
    }

    TypeInfo* info_;
};

// Where JSON values are read: names the file and the place for error lines, maps local ids
// to objects, and holds the reference fix-ups that run once every object of the file exists.
class ReadContext {
public:
    std::string file;
    // e.g. "object 'Player' (id 3), component 'Mover', field 'speed'".
    std::string place;
    std::unordered_map<int64_t, Object*> objects;
    int errors = 0;
    int fieldDepth = 0;  // > 0 while reading the fields of a nested record

    // Logs "<file>: <place>: <message>" as an error.
    void Error(std::string_view message);
    Object* Resolve(int64_t id) const;
    // Runs later, in ResolveDeferred, with the current place restored for its errors.
    void Defer(std::function<void(ReadContext&)> fixup);
    void ResolveDeferred();

    // Appends to the place for the scope's lifetime (nested values: "[2]", ".x").
    class Scope {
    public:
        Scope(ReadContext& c, std::string_view suffix) : c_(c), size_(c.place.size()) { c.place += suffix; }
        ~Scope() { c_.place.resize(size_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadContext& c_;
        size_t size_;
    };

private:
    std::vector<std::pair<std::string, std::function<void(ReadContext&)>>> deferred_;
};

// Where JSON values are written: local ids of the objects being written.
class WriteContext {
public:
    std::unordered_map<const Object*, int64_t> ids;
    // Id for an object outside the written set (0 writes a null reference).
    std::function<int64_t(const Object*)> external;

    int64_t IdOf(const Object* o) const;
};

// Reads the "fields" object of a registered value: unknown fields and values of the wrong
// type are reported one by one and skipped; the others are still read. False when anything
// was reported.
bool ReadFields(const TypeInfo& type, void* object, const nlohmann::json& fields, ReadContext& ctx);
// Writes every field that is not ignored, in order.
void WriteFields(const TypeInfo& type, const void* object, nlohmann::json& out, WriteContext& ctx);

}  // namespace engine::reflect

#define QM_REFLECT_DECLARE(Id) void QmReflect_##Id()

#define QM_REFLECT(Id)                                                                         \
    static void QmReflectBody_##Id();                                                          \
    void QmReflect_##Id() {                                                                    \
        static const bool once = (QmReflectBody_##Id(), true);                                 \
        (void)once;                                                                            \
    }                                                                                          \
    [[maybe_unused]] static const bool qmReflectQueued_##Id = ::engine::reflect::AddRegistration(&QmReflect_##Id); \
    static void QmReflectBody_##Id()

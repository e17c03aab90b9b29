#pragma once
// The engine's type registry: registered types with their fields and methods, used by the
// scene and prefab files, data assets, object cloning and (later) records, networked values
// and remote calls.
//
// Registering a type, in the type's .cpp (this header is enough: a field's codec is built
// from the JSON-free helpers below, the JSON work is compiled once in reflect_codecs.cpp):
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
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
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
struct Vector2;
struct Vector3;
struct Vector4;
struct Quaternion;
struct Color;
struct Rect;
struct Bounds;
class AnimationCurve;
struct AssetReference;
template <class... A>
class SerializableEvent;
template <class... A>
struct PersistentCall;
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

// The codec for values of type M (defined at the end of this header). The plain and math
// value types have theirs compiled once in reflect_codecs.cpp; containers, enums, references,
// events and records are built here from JSON-free helpers defined there.
template <class M>
Codec CodecFor();
template <> Codec CodecFor<bool>();
template <> Codec CodecFor<int8_t>();
template <> Codec CodecFor<uint8_t>();
template <> Codec CodecFor<int16_t>();
template <> Codec CodecFor<uint16_t>();
template <> Codec CodecFor<int32_t>();
template <> Codec CodecFor<uint32_t>();
template <> Codec CodecFor<int64_t>();
template <> Codec CodecFor<uint64_t>();
template <> Codec CodecFor<float>();
template <> Codec CodecFor<double>();
template <> Codec CodecFor<std::string>();
template <> Codec CodecFor<Vector2>();
template <> Codec CodecFor<Vector3>();
template <> Codec CodecFor<Vector4>();
template <> Codec CodecFor<Quaternion>();
template <> Codec CodecFor<Color>();
template <> Codec CodecFor<Rect>();
template <> Codec CodecFor<Bounds>();
template <> Codec CodecFor<AnimationCurve>();
template <> Codec CodecFor<AssetReference>();

struct FieldInfo {
    std::string name;
    std::type_index type = typeid(void);
    // The member's address inside the object (pointer to the registered type).
    std::function<void*(void*)> address;
    // Known to the registry but skipped by serializers; has no codec.
    bool ignored = false;
    Codec codec;
    // The member's byte offset inside the object where it is fixed and known (a member of the
    // type or of a non-virtual base, on the usual C++ ABI); -1 when only `address` finds it.
    ptrdiff_t offset = -1;

    // The member's address, straight from the offset when there is one.
    void* At(void* object) const { return offset >= 0 ? static_cast<char*>(object) + offset : address(object); }
    template <class M>
    M* Get(void* object) const {
        return type == typeid(M) ? static_cast<M*>(At(object)) : nullptr;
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

class TypeInfo;
namespace detail {
// Tells the registry that the type's own description was changed (kept lists are rebuilt).
void Changed(TypeInfo& type);
}  // namespace detail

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
    // Runs the checks of the type and its bases on a value just read (ReadFields calls it).
    void RunChecks(void* object, ReadContext& ctx) const;

private:
    template <class>
    friend class Type;
    friend struct Registry;
    friend void detail::Changed(TypeInfo& type);

    std::string name_;
    std::type_index type_ = typeid(void);
    std::type_index baseType_ = typeid(void);
    void* (*upcast_)(void*) = nullptr;  // pointer to this type -> pointer to the base
    std::vector<FieldInfo> ownFields_;
    std::vector<MethodInfo> ownMethods_;
    std::function<Component*(GameObject&)> addTo_;
    std::function<std::shared_ptr<void>()> construct_;
    std::function<void*(Object*)> fromObject_;
    std::function<void(void*, ReadContext&)> check_;

    // The field and method lists with the base type's first, built when first asked for and
    // again only when this type or a base is described anew. A list once handed out is never
    // changed or freed (a reader on another thread keeps a whole one); the current one is
    // found without the registry's lock while nothing has been registered since it was checked.
    struct Flat {
        std::vector<FieldInfo> fields;
        std::vector<MethodInfo> methods;
        std::vector<std::pair<const TypeInfo*, uint64_t>> sources;  // the types it was built from
        mutable std::atomic<uint64_t> generation{0};  // the registry's, when last checked
    };
    uint64_t version_ = 0;  // moves with every change to this type's own description
    mutable std::atomic<const Flat*> flat_{nullptr};
    mutable std::vector<std::unique_ptr<Flat>> flats_;
    const Flat& Flatten() const;
    // Starts the description over under a new name (a type registered again).
    void Reset(std::string name, std::type_index type);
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
// Holds the registry's lock while it lives (a copy holds it once more): a type is described
// whole under the lock, so a lookup on another thread waits for the description to end
// rather than read it half written. The lock is recursive; lookups on the describing thread
// go on.
class DescriptionLock {
public:
    DescriptionLock();
    DescriptionLock(const DescriptionLock&);
    DescriptionLock& operator=(const DescriptionLock&) { return *this; }
    ~DescriptionLock();
};
}  // namespace detail

// Describes a type. The description is written under the registry's lock for the builder's
// whole life (one statement, as a rule), so that no reader sees a type half described.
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
        detail::Changed(*info_);
        return *this;
    }

    template <class M, class C>
    Type& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "Field: member of another type");
        info_->ownFields_.push_back(
            FieldInfo{std::move(name), typeid(M), Accessor(member), false, CodecFor<M>(), OffsetOf(member)});
        detail::Changed(*info_);
        return *this;
    }
    // A field at a byte offset inside the type (for descriptions that reach their fields by
    // reference rather than by member pointer).
    template <class M>
    Type& FieldAt(std::string name, size_t offset) {
        info_->ownFields_.push_back(FieldInfo{
            std::move(name), typeid(M), [offset](void* o) -> void* { return static_cast<char*>(o) + offset; }, false,
            CodecFor<M>(), static_cast<ptrdiff_t>(offset)});
        detail::Changed(*info_);
        return *this;
    }
    // A check run after the fields of a value were read from a file: it puts values out of
    // range back in range and reports them through the context (one error naming the place).
    Type& Check(void (*check)(T&, ReadContext&)) {
        info_->check_ = [check](void* o, ReadContext& ctx) { check(*static_cast<T*>(o), ctx); };
        return *this;
    }
    template <class M, class C>
    Type& Ignore(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "Ignore: member of another type");
        info_->ownFields_.push_back(FieldInfo{std::move(name), typeid(M), Accessor(member), true, Codec{}, OffsetOf(member)});
        detail::Changed(*info_);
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
    // The member's offset inside a T: under the Itanium C++ ABI (GCC, Clang) a pointer to a data
    // member is that offset, and one converts to M T::* only when the member lies at a fixed
    // place in every T (not behind a virtual base). -1 otherwise.
    template <class M, class C>
    static ptrdiff_t OffsetOf(M C::*member) {
#if defined(__GNUC__) || defined(__clang__)
        if constexpr (requires { static_cast<M T::*>(std::declval<M C::*>()); }) {
            const M T::*own = static_cast<M T::*>(member);
            if constexpr (sizeof(own) == sizeof(ptrdiff_t)) {
                ptrdiff_t offset = -1;
                std::memcpy(&offset, &own, sizeof offset);
                return offset;
            }
        }
#endif
        (void)member;
        return -1;
    }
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
        detail::Changed(*info_);
        return *this;
    }
    template <class... A, class Obj, class Mp, size_t... I>
    static void Call(Obj& o, Mp method, void* const* argv, std::index_sequence<I...>) {
        (void)argv;
        (o.*method)(*static_cast<std::remove_cvref_t<A>*>(argv[I])...);
    }

    detail::DescriptionLock lock_;  // first member: taken before the type is defined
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
    // True while a scene file is read: what its values link to by address loads with the
    // scene (their type's check does it), not on first use in a frame.
    bool sceneLoad = false;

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

// ---------------------------------------------------------------- field codecs
// Value forms are listed in engine/reflect_json.hpp.

namespace json_codec {

template <class T>
struct IsVector : std::false_type {};
template <class T, class Al>
struct IsVector<std::vector<T, Al>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class Al>
struct IsStringMap<std::map<std::string, T, C, Al>> : std::true_type {};
// A map keyed by an enum: an object whose keys are the enum values' numbers ("0", "1", ...).
template <class T>
struct IsEnumMap : std::false_type {};
template <class K, class T, class C, class Al>
    requires std::is_enum_v<K>
struct IsEnumMap<std::map<K, T, C, Al>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
// Field types read and written as a serialisable event (other layers add their event types).
template <class T>
struct IsEvent : std::false_type {};
template <class... A>
struct IsEvent<SerializableEvent<A...>> : std::true_type {};

// The JSON-free side of the container, reference, event and record codecs: the template
// below hands over what only it knows (sizes, element slots, casts) as plain functions.
struct SequenceOps {
    size_t (*size)(const void* seq);
    void (*reset)(void* seq, size_t n);  // clear, then n default values
    void* (*at)(void* seq, size_t i);
};
bool ReadSequence(const nlohmann::json& j, void* seq, ReadContext& ctx, const SequenceOps& ops, Codec element);
void WriteSequence(nlohmann::json& j, const void* seq, WriteContext& ctx, const SequenceOps& ops, Codec element);

struct StringMapOps {
    void (*clear)(void* map);
    void* (*slot)(void* map, const std::string& key);  // inserts a default value
    void (*erase)(void* map, const std::string& key);  // nullptr: a failed value stays
    // Calls visit(user, key, value) for every entry in order.
    void (*each)(const void* map, void* user, void (*visit)(void* user, const std::string& key, const void* value));
    // When set, a key it refuses is an error (the enum-keyed maps take whole numbers only).
    bool (*keyOk)(const std::string& key) = nullptr;
};
// The key text of an enum-keyed map: whole numbers in the range of the underlying type.
bool ParseEnumKey(const std::string& key, int64_t lowest, int64_t highest, int64_t& out);
bool ReadStringMap(const nlohmann::json& j, void* map, ReadContext& ctx, const StringMapOps& ops, Codec value);
void WriteStringMap(nlohmann::json& j, const void* map, WriteContext& ctx, const StringMapOps& ops, Codec value);

// Reads {"ref": id} or null: resets the field, then sets it once the whole file exists.
bool ReadReference(const nlohmann::json& j, void* field, ReadContext& ctx, const std::type_info& wanted,
                   Object* (*cast)(Object*), void (*reset)(void* field), void (*assign)(void* field, Object* o));
void WriteReference(nlohmann::json& j, const Object* target, WriteContext& ctx);

// Reads the authored calls: for each well-formed entry calls add(ctx, event, id, method)
// while the entry's place is current (add defers the binding).
void ReadEventCalls(const nlohmann::json& j, void* event, ReadContext& ctx,
                    void (*add)(ReadContext& ctx, void* event, int64_t id, const std::string& method));
void WriteEventCalls(nlohmann::json& j, const std::vector<std::pair<const Object*, const std::string*>>& calls,
                     WriteContext& ctx);
// Binds one authored call once the file exists: the method on the target's registered type
// taking args (or none). False after an error.
bool ResolveEventTarget(ReadContext& ctx, int64_t id, const std::string& method,
                        const std::vector<std::type_index>& args, Object*& target, const MethodInfo*& m);

bool ReadRecord(const nlohmann::json& j, void* value, ReadContext& ctx, std::type_index type);
void WriteRecord(nlohmann::json& j, const void* value, WriteContext& ctx, std::type_index type);

template <class M, class... A>
Codec EventCodec(SerializableEvent<A...>*) {
    Codec c;
    c.read = [](const nlohmann::json& j, void* p, ReadContext& ctx) {
        SerializableEvent<A...>& ev = *static_cast<M*>(p);
        ReadEventCalls(j, &ev, ctx, [](ReadContext& rc, void* e, int64_t id, const std::string& method) {
            auto* evp = static_cast<SerializableEvent<A...>*>(e);
            rc.Defer([evp, id, method](ReadContext& c) {
                Object* target = nullptr;
                const MethodInfo* m = nullptr;
                std::vector<std::type_index> args{std::type_index(typeid(std::remove_cvref_t<A>))...};
                if (!ResolveEventTarget(c, id, method, args, target, m)) return;
                Ref<Object> weak(target);
                const bool noArgs = m->args.empty();
                const TypeInfo* ti = FindFor(target);
                std::function<void(A...)> call = [weak, ti, mi = *m, noArgs](A... a) {
                    Object* o = weak.get();
                    if (!o) return;
                    void* q = ti->Cast(o);
                    if (noArgs) {
                        mi.Invoke(q, nullptr, 0);
                    } else {
                        void* argv[sizeof...(A) + 1] = {const_cast<void*>(static_cast<const void*>(&a))...};
                        mi.Invoke(q, argv, sizeof...(A));
                    }
                };
                evp->AddPersistentCall(PersistentCall<A...>{weak, method, std::move(call)});
            });
        });
        return true;
    };
    c.write = [](nlohmann::json& j, const void* p, WriteContext& ctx) {
        const SerializableEvent<A...>& ev = *static_cast<const M*>(p);
        std::vector<std::pair<const Object*, const std::string*>> calls;
        for (const auto& pc : ev.persistentCalls()) calls.emplace_back(pc.target.get(), &pc.method);
        WriteEventCalls(j, calls, ctx);
    };
    return c;
}

}  // namespace json_codec

template <class M>
Codec CodecFor() {
    using namespace json_codec;
    static_assert(!std::is_arithmetic_v<M>, "no JSON codec for this number type");
    Codec c;
    if constexpr (std::is_enum_v<M>) {
        using U = std::underlying_type_t<M>;
        c.read = [](const nlohmann::json& j, void* p, ReadContext& ctx) {
            U u{};
            if (!CodecFor<U>().read(j, &u, ctx)) return false;
            *static_cast<M*>(p) = static_cast<M>(u);
            return true;
        };
        c.write = [](nlohmann::json& j, const void* p, WriteContext& ctx) {
            const U u = static_cast<U>(*static_cast<const M*>(p));
            CodecFor<U>().write(j, &u, ctx);
        };
    } else if constexpr (IsVector<M>::value) {
        using E = typename M::value_type;
        static_assert(!std::is_same_v<E, bool>, "std::vector<bool> fields have no codec");
        static constexpr SequenceOps ops{
            [](const void* s) { return static_cast<const M*>(s)->size(); },
            [](void* s, size_t n) {
                auto& v = *static_cast<M*>(s);
                v.clear();
                v.resize(n);
            },
            [](void* s, size_t i) -> void* { return &(*static_cast<M*>(s))[i]; }};
        c.read = [](const nlohmann::json& j, void* p, ReadContext& ctx) {
            return ReadSequence(j, p, ctx, ops, CodecFor<E>());
        };
        c.write = [](nlohmann::json& j, const void* p, WriteContext& ctx) {
            WriteSequence(j, p, ctx, ops, CodecFor<E>());
        };
    } else if constexpr (IsStringMap<M>::value) {
        using V = typename M::mapped_type;
        static constexpr StringMapOps ops{
            [](void* m) { static_cast<M*>(m)->clear(); },
            [](void* m, const std::string& k) -> void* { return &(*static_cast<M*>(m))[k]; },
            // A plain value that did not read is left out rather than kept as a zero.
            std::is_arithmetic_v<V> || std::is_same_v<V, std::string>
                ? +[](void* m, const std::string& k) { static_cast<M*>(m)->erase(k); }
                : nullptr,
            [](const void* m, void* user, void (*visit)(void*, const std::string&, const void*)) {
                for (const auto& [k, v] : *static_cast<const M*>(m)) visit(user, k, &v);
            },
            nullptr};
        c.read = [](const nlohmann::json& j, void* p, ReadContext& ctx) {
            return ReadStringMap(j, p, ctx, ops, CodecFor<V>());
        };
        c.write = [](nlohmann::json& j, const void* p, WriteContext& ctx) {
            WriteStringMap(j, p, ctx, ops, CodecFor<V>());
        };
    } else if constexpr (IsEnumMap<M>::value) {
        using K = typename M::key_type;
        using V = typename M::mapped_type;
        using U = std::underlying_type_t<K>;
        static constexpr auto parse = [](const std::string& k, int64_t& out) {
            return ParseEnumKey(k, static_cast<int64_t>(std::numeric_limits<U>::min()),
                                static_cast<int64_t>(std::numeric_limits<U>::max()), out);
        };
        static constexpr auto key = [](const std::string& k) {
            int64_t n = 0;
            parse(k, n);
            return static_cast<K>(static_cast<U>(n));
        };
        static constexpr StringMapOps ops{
            [](void* m) { static_cast<M*>(m)->clear(); },
            [](void* m, const std::string& k) -> void* { return &(*static_cast<M*>(m))[key(k)]; },
            std::is_arithmetic_v<V> || std::is_same_v<V, std::string>
                ? +[](void* m, const std::string& k) { static_cast<M*>(m)->erase(key(k)); }
                : nullptr,
            [](const void* m, void* user, void (*visit)(void*, const std::string&, const void*)) {
                for (const auto& [k, v] : *static_cast<const M*>(m))
                    visit(user, std::to_string(static_cast<int64_t>(static_cast<U>(k))), &v);
            },
            [](const std::string& k) {
                int64_t n = 0;
                return parse(k, n);
            }};
        c.read = [](const nlohmann::json& j, void* p, ReadContext& ctx) {
            return ReadStringMap(j, p, ctx, ops, CodecFor<V>());
        };
        c.write = [](nlohmann::json& j, const void* p, WriteContext& ctx) {
            WriteStringMap(j, p, ctx, ops, CodecFor<V>());
        };
    } else if constexpr (IsRef<M>::value) {
        using T = std::remove_cvref_t<decltype(*std::declval<M&>().get())>;
        c.read = [](const nlohmann::json& j, void* p, ReadContext& ctx) {
            return ReadReference(
                j, p, ctx, typeid(T), [](Object* x) -> Object* { return dynamic_cast<T*>(x); },
                [](void* f) { static_cast<M*>(f)->reset(); },
                [](void* f, Object* o) { *static_cast<M*>(f) = M(dynamic_cast<T*>(o)); });
        };
        c.write = [](nlohmann::json& j, const void* p, WriteContext& ctx) {
            const Object* o = static_cast<const M*>(p)->get();
            WriteReference(j, o, ctx);
        };
    } else if constexpr (IsEvent<M>::value) {
        c = EventCodec<M>(static_cast<M*>(nullptr));
    } else {
        static_assert(std::is_class_v<M>, "no JSON codec for this field type");
        c.read = [](const nlohmann::json& j, void* p, ReadContext& ctx) {
            return ReadRecord(j, p, ctx, std::type_index(typeid(M)));
        };
        c.write = [](nlohmann::json& j, const void* p, WriteContext& ctx) {
            WriteRecord(j, p, ctx, std::type_index(typeid(M)));
        };
    }
    return c;
}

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

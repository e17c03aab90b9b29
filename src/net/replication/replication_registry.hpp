#pragma once
// The closed registry of remote methods and synchronised properties, per component type,
// on top of the engine's type registry (engine/reflect.hpp).
//
// A component type lists, in its registration, which of its methods are remote methods and
// which of its members are synchronised properties, with their change hooks:
//
//     QM_REFLECT(Placeable) {
//         quelmark::Replicated<Placeable>(engine::reflect::Type<Placeable>("Placeable").Base<engine::Component>())
//             .RemoteMethod("Remove", &Placeable::Remove)
//             .RemoteMethod("ExplosionImpact", &Placeable::ExplosionImpact, /*serverParsesParameter*/ true)
//             .Hook("OnHealthChanged", &Placeable::OnHealthChanged)
//             .SyncValue("health", &Placeable::health, "OnHealthChanged");
//     }
//
// A name that arrives on the wire can only select an entry of this registry: nothing else of
// a component can be called or written by name. Arguments and values are checked against the
// registered C++ types before anything typed sees them.
//
// Values travel boxed as networked values box them (net/wire/networked_value.hpp): numbers as the
// fixed-width types, text as std::string, records as RecordPtr.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "engine/reflect.hpp"
#include "net/protocol/lobby_records.hpp"
#include "net/protocol/sync_value_serializable.hpp"
#include "net/wire/call_arguments.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

// ---------------------------------------------------------------- what the network gives

// The network manager as replication needs it. StormvaleNetwork implements it and installs
// itself as the IReplicationNetwork service while it exists; without one nothing is sent.
class IReplicationNetwork {
public:
    virtual ~IReplicationNetwork() = default;
    // Sends one record on the game-server connection. False when there is no game-server
    // connection (nothing was sent).
    virtual bool SendGameRecord(uint16_t tag, RecordPtr record, bool reliable, bool cacheForSilentReconnect,
                                int32_t ownerId) = 0;
    // The current match is the in-process one.
    virtual bool isOfflineMatch() const = 0;
    // The current match, or none.
    virtual const Match* currentMatch() const = 0;
    // The local player's record in the current match, or none.
    virtual MatchPlayerPtr localMatchPlayer() const = 0;
};

// nullptr when there is no network manager.
IReplicationNetwork* ReplicationNetwork();
// nullptr clears. The caller keeps the network alive while set.

// What a view gives (IReplicatedView) and ViewHandle: net/protocol/sync_value_serializable.hpp.

// ---------------------------------------------------------------- boxed values to C++ values
// (FromAny, Convert, Ensure: net/wire/call_arguments.hpp)

namespace wire_args {

// Short text of a boxed value's type, for log lines.
std::string DescribeType(const std::any& v);
// A boxed value as text, for log lines ("True", "1.5", "abc", a record's class name).
std::string FormatValue(const std::any& v);

}  // namespace wire_args

// ---------------------------------------------------------------- registry entries

struct SyncPropertyInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::string hookName;  // empty: none
    bool requirePermission = true;
    // The property's value derives from SyncValueSerializable (updated in place on receipt).
    bool selfSynchronising = false;
    // object: pointer to the declaring type.
    std::function<std::any(const void* object)> get;
    // False, and nothing changed, when the value is not of the property's type.
    std::function<bool(void* object, const std::any& value)> set;
};
using SyncPropertyPtr = std::shared_ptr<const SyncPropertyInfo>;

struct RemoteMethodMarker {
    std::string name;
    bool serverParsesParameter = false;
};

// A method found by name, bound to the class that declares it.
struct ResolvedMethod {
    const engine::reflect::TypeInfo* declaring = nullptr;
    engine::reflect::MethodInfo info;
    bool serverParsesParameter = false;
    size_t paramCount() const { return info.args.size(); }
};

struct ResolvedProperty {
    const engine::reflect::TypeInfo* declaring = nullptr;
    SyncPropertyPtr info;
};

// Result of a call with boxed arguments.
enum class InvokeResult { Ok, BadArguments, NoTarget };

namespace replication {

void AddRemoteMethod(std::type_index type, RemoteMethodMarker marker);
void AddSyncProperty(std::type_index type, SyncPropertyInfo info);

// Searches the component's own class and then each base class; the first class that
// registered the name wins.
std::optional<ResolvedMethod> FindRemoteMethod(const engine::Component& component, std::string_view name);
std::optional<ResolvedProperty> FindSyncProperty(const engine::Component& component, std::string_view name);
// A change hook: any registered method of that name on the class chain.
std::optional<ResolvedMethod> FindHook(const engine::Component& component, std::string_view name);
// The marker of a synchronised property, for authoring an entry.
SyncPropertyPtr FindSyncPropertyInfo(const engine::Component& component, std::string_view name);
bool IsServerParsed(const engine::Component& component, std::string_view name);

// Calls the method on the component with the boxed arguments, each checked against the
// parameter's type. BadArguments: count or a type does not fit, nothing was called.
// Exceptions from the method reach the caller.
InvokeResult Invoke(const ResolvedMethod& method, engine::Component& component, const std::vector<const std::any*>& args);

std::any Get(const ResolvedProperty& p, const engine::Component& component);
bool Set(const ResolvedProperty& p, engine::Component& component, const std::any& value);

}  // namespace replication

// ---------------------------------------------------------------- registration helper


template <class T>
class Replicated {
public:
    explicit Replicated(engine::reflect::Type<T> type) : type_(type) {}

    // A remote method: callable by name through a view's remote-method table.
    template <class M>
    Replicated& RemoteMethod(std::string name, M method, bool serverParsesParameter = false) {
        Method(name, method);
        replication::AddRemoteMethod(typeid(T), RemoteMethodMarker{std::move(name), serverParsesParameter});
        return *this;
    }
    // A change hook (or any method a hook name may select): (old, new) or (name, old, new).
    template <class M>
    Replicated& Hook(std::string name, M method) {
        return Method(std::move(name), method);
    }

    // A synchronised field.
    template <class P, class C>
    Replicated& SyncValue(std::string name, P C::*field, std::string hook = {}, bool requirePermission = true) {
        static_assert(std::is_base_of_v<C, T>, "SyncValue: member of another type");
        SyncPropertyInfo info = Describe<P>(std::move(name), std::move(hook), requirePermission);
        info.get = [field](const void* o) -> std::any { return Box(static_cast<const T*>(o)->*field); };
        info.set = [field](void* o, const std::any& v) {
            P value{};
            if (!wire_args::FromAny(v, value)) return false;
            static_cast<T*>(o)->*field = std::move(value);
            return true;
        };
        replication::AddSyncProperty(typeid(T), std::move(info));
        return *this;
    }
    // A synchronised property with a getter and a setter.
    template <class P, class C, class S>
    Replicated& SyncValue(std::string name, P (C::*getter)() const, void (C::*setter)(S), std::string hook = {},
                          bool requirePermission = true) {
        using V = std::remove_cvref_t<P>;
        static_assert(std::is_same_v<V, std::remove_cvref_t<S>>, "SyncValue: getter and setter types differ");
        SyncPropertyInfo info = Describe<V>(std::move(name), std::move(hook), requirePermission);
        info.get = [getter](const void* o) -> std::any { return Box(V((static_cast<const T*>(o)->*getter)())); };
        info.set = [setter](void* o, const std::any& v) {
            V value{};
            if (!wire_args::FromAny(v, value)) return false;
            (static_cast<T*>(o)->*setter)(std::move(value));
            return true;
        };
        replication::AddSyncProperty(typeid(T), std::move(info));
        return *this;
    }

    engine::reflect::Type<T>& type() { return type_; }

private:
    template <class M>
    Replicated& Method(std::string name, M method) {
        EnsureArgs(method);
        type_.Method(std::move(name), method);
        return *this;
    }
    template <class R, class C, class... A>
    static void EnsureArgs(R (C::*)(A...)) {
        (wire_args::Ensure<A>(), ...);
    }
    template <class R, class C, class... A>
    static void EnsureArgs(R (C::*)(A...) const) {
        (wire_args::Ensure<A>(), ...);
    }
    template <class P>
    static SyncPropertyInfo Describe(std::string name, std::string hook, bool requirePermission) {
        wire_args::Ensure<P>();
        SyncPropertyInfo info;
        info.name = std::move(name);
        info.type = typeid(P);
        info.hookName = std::move(hook);
        info.requirePermission = requirePermission;
        if constexpr (wire_args::IsShared<P>::value)
            info.selfSynchronising = std::is_base_of_v<SyncValueSerializable, typename wire_args::IsShared<P>::element>;
        return info;
    }

    engine::reflect::Type<T> type_;
};

}  // namespace quelmark

/*
 * Holds the remote methods and synchronised properties registered for each C++ component type, and
 * turns a name plus a live component into something that can be called, read or written.
 * Registration fills one process-wide table under a mutex. Lookups of remote methods and
 * properties walk the component's class chain in the engine's type registry and consult that table
 * class by class, while hooks come straight from the type registry. A resolved entry carries the
 * class it was found on, because Invoke, Get and Set first cast the component to that class.
 */
#include "net/replication/replication_registry.hpp"

#include <map>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/services.hpp"

namespace quelmark {

namespace {


struct ReplicatedType {
    std::vector<RemoteMethodMarker> methods;
    std::vector<SyncPropertyPtr> properties;
};

struct Tables {
    std::mutex mutex;
    std::unordered_map<std::type_index, ReplicatedType> types;
};

// The function-local static is built on first use, so a registration that runs during static
// initialisation of another source file still finds a constructed table.
Tables& T() {
    static Tables t;
    return t;
}

// Looks up this exact type and ignores its bases; nullptr means nothing was registered for it. The
// pointer survives later insertions of other types, since unordered_map does not move its elements
// when it rehashes.
const ReplicatedType* FindType(std::type_index type) {
    auto& t = T();
    std::lock_guard lock(t.mutex);
    auto it = t.types.find(type);
    return it == t.types.end() ? nullptr : &it->second;
}

// The registered class chain of the component, most derived first.
template <class F>
auto WalkChain(const engine::Component& component, F&& visit) -> decltype(visit(*engine::reflect::FindFor(&component))) {
    // A component whose class is not registered starts with a null type, so the loop is skipped
    // and the result is empty.
    for (const engine::reflect::TypeInfo* t = engine::reflect::FindFor(&component); t; t = t->base()) {
        if (auto r = visit(*t)) return r;
        // Ends the walk at a type that reports itself as its own base, which would otherwise loop
        // for ever.
        if (t->base() == t) break;
    }
    return {};
}

}  // namespace

IReplicationNetwork* ReplicationNetwork() { return engine::GetService<IReplicationNetwork>(); }

namespace wire_args {

std::string DescribeType(const std::any& v) {
    if (!v.has_value()) return "nothing";
    // The any can hold a RecordPtr that is itself null, so the pointer is tested before TypeName
    // is called.
    if (auto* r = std::any_cast<RecordPtr>(&v)) return *r ? (*r)->TypeName() : "null record";
    return ShortTypeName(v);
}

// any_cast matches the exact stored type, so the order of the tests does not affect the result.
// The 8-bit integers are printed as numbers: a uint8_t of 65 gives 65, not the letter A.
std::string FormatValue(const std::any& v) {
    if (!v.has_value()) return "";
    if (auto* b = std::any_cast<bool>(&v)) return *b ? "True" : "False";
    if (auto* s = std::any_cast<std::string>(&v)) return *s;
    if (auto* f = std::any_cast<float>(&v)) return fmt::format("{}", *f);
    if (auto* d = std::any_cast<double>(&v)) return fmt::format("{}", *d);
    if (auto* i = std::any_cast<int32_t>(&v)) return std::to_string(*i);
    if (auto* i = std::any_cast<uint32_t>(&v)) return std::to_string(*i);
    if (auto* i = std::any_cast<int64_t>(&v)) return std::to_string(*i);
    if (auto* i = std::any_cast<uint64_t>(&v)) return std::to_string(*i);
    if (auto* i = std::any_cast<int16_t>(&v)) return std::to_string(*i);
    if (auto* i = std::any_cast<uint16_t>(&v)) return std::to_string(*i);
    if (auto* i = std::any_cast<uint8_t>(&v)) return std::to_string(*i);
    if (auto* i = std::any_cast<int8_t>(&v)) return std::to_string(*i);
    return DescribeType(v);
}

}  // namespace wire_args

namespace replication {

void AddRemoteMethod(std::type_index type, RemoteMethodMarker marker) {
    auto& t = T();
    std::lock_guard lock(t.mutex);
    auto& methods = t.types[type].methods;
    // Registering a name again replaces its entry and moves it to the end: after a, b, a the list
    // is b, a. Names thus stay unique within one type.
    std::erase_if(methods, [&](const RemoteMethodMarker& m) { return m.name == marker.name; });
    methods.push_back(std::move(marker));
}

void AddSyncProperty(std::type_index type, SyncPropertyInfo info) {
    auto& t = T();
    std::lock_guard lock(t.mutex);
    auto& props = t.types[type].properties;
    std::erase_if(props, [&](const SyncPropertyPtr& p) { return p->name == info.name; });
    // Entries are shared and immutable, so a ResolvedProperty obtained before a re-registration
    // keeps the description it was resolved with.
    props.push_back(std::make_shared<const SyncPropertyInfo>(std::move(info)));
}

std::optional<ResolvedMethod> FindRemoteMethod(const engine::Component& component, std::string_view name) {
    return WalkChain(component, [&](const engine::reflect::TypeInfo& t) -> std::optional<ResolvedMethod> {
        const ReplicatedType* rt = FindType(t.type());
        if (!rt) return std::nullopt;
        for (const auto& m : rt->methods) {
            if (m.name != name) continue;
            const engine::reflect::MethodInfo* info = t.FindMethod(name);
            // A marker without a matching reflected method counts as no match for this class, and
            // the walk goes on to its base.
            if (!info) return std::nullopt;
            return ResolvedMethod{&t, *info, m.serverParsesParameter};
        }
        return std::nullopt;
    });
}

std::optional<ResolvedProperty> FindSyncProperty(const engine::Component& component, std::string_view name) {
    return WalkChain(component, [&](const engine::reflect::TypeInfo& t) -> std::optional<ResolvedProperty> {
        const ReplicatedType* rt = FindType(t.type());
        if (!rt) return std::nullopt;
        for (const auto& p : rt->properties)
            if (p->name == name) return ResolvedProperty{&t, p};
        return std::nullopt;
    });
}

std::optional<ResolvedMethod> FindHook(const engine::Component& component, std::string_view name) {
    if (name.empty()) return std::nullopt;
    const engine::reflect::TypeInfo* t = engine::reflect::FindFor(&component);
    if (!t) return std::nullopt;
    // The flattened list of the dynamic class: its most derived declaration wins.
    const engine::reflect::MethodInfo* info = t->FindMethod(name);
    if (!info) return std::nullopt;
    // Hooks have no marker in the table, so the server-parsed flag is plainly false.
    return ResolvedMethod{t, *info, false};
}

SyncPropertyPtr FindSyncPropertyInfo(const engine::Component& component, std::string_view name) {
    auto p = FindSyncProperty(component, name);
    return p ? p->info : nullptr;
}

// Also false when the name is not a remote method at all, so the result alone does not prove that
// the method exists.
bool IsServerParsed(const engine::Component& component, std::string_view name) {
    auto m = FindRemoteMethod(component, name);
    return m && m->serverParsesParameter;
}

InvokeResult Invoke(const ResolvedMethod& method, engine::Component& component, const std::vector<const std::any*>& args) {
    if (!method.declaring) return InvokeResult::NoTarget;
    void* object = method.declaring->Cast(&component);
    if (!object) return InvokeResult::NoTarget;
    const auto& types = method.info.args;
    if (args.size() != types.size()) return InvokeResult::BadArguments;
    // Owns the converted arguments until the call returns, because argv holds only raw pointers to
    // them.
    std::vector<wire_args::Holder> holders;
    holders.reserve(args.size());
    std::vector<void*> argv;
    argv.reserve(args.size());
    static const std::any kNothing;
    for (size_t i = 0; i < args.size(); ++i) {
        wire_args::Converter convert = wire_args::Find(types[i]);
        if (!convert) return InvokeResult::BadArguments;
        // A null argument is converted as an empty any. Every argument is converted before the
        // call, so a failure at the last one still means the method has not run.
        wire_args::Holder h = convert(args[i] ? *args[i] : kNothing);
        if (!h) return InvokeResult::BadArguments;
        argv.push_back(h.get());
        holders.push_back(std::move(h));
    }
    return method.info.Invoke(object, argv.data(), argv.size()) ? InvokeResult::Ok : InvokeResult::BadArguments;
}

std::any Get(const ResolvedProperty& p, const engine::Component& component) {
    // Cast takes a mutable pointer, hence the const_cast; the result goes back to a const pointer,
    // and the getter receives only that.
    const void* object = p.declaring ? p.declaring->Cast(const_cast<engine::Component*>(&component)) : nullptr;
    if (!object || !p.info || !p.info->get) throw std::logic_error("property " + (p.info ? p.info->name : "?") + " has no target");
    return p.info->get(object);
}

// Unlike Get, which throws without a target, this returns false, both for a missing target or
// setter and for a value the setter refuses.
bool Set(const ResolvedProperty& p, engine::Component& component, const std::any& value) {
    void* object = p.declaring ? p.declaring->Cast(&component) : nullptr;
    if (!object || !p.info || !p.info->set) return false;
    return p.info->set(object, value);
}

}  // namespace replication

}  // namespace quelmark

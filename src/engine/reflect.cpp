/*
 * Keeps the table of described types and uses it to move object fields to and from JSON.
 * Registration functions wait in a queue that a lookup runs first, all under one recursive lock.
 * Every change moves a generation counter, which tells each type to check its cached field and
 * method lists before handing them out again. Reading walks the JSON keys through those lists and
 * collects reference fix-ups in the context; they must run after the file's objects have been
 * entered there, since they look targets up by id.
 */
#include "engine/reflect.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/object_internal.hpp"
#include "engine/reflect_json.hpp"
#include "engine/transform.hpp"

namespace engine::reflect {

// `types` owns the descriptions and the two maps point into it. Entries are not removed, so a
// pointer returned by a lookup stays valid; a type registered again keeps its address. When two
// types share a name, both remain in `types` and `byType`.
struct Registry {
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
    std::vector<void (*)()> pending;
    // Moves (under the lock) with every registration queued, type defined or description
    // changed; kept field lists are checked again when it has moved.
    std::atomic<uint64_t> generation{1};
    bool running = false;

    static TypeInfo& Define(std::string name, std::type_index type);
    static Registry& Get() {
        static Registry r;
        return r;
    }
    // Runs queued registration functions (they may queue or define more).
    void RunPending() {
        // A registration function may itself do a lookup, which lands here again. The nested call
        // returns at once and sees just the types defined so far.
        if (running) return;
        running = true;
        while (!pending.empty()) {
            // The batch is moved out first because a function may queue another one, and growing
            // the vector being walked would invalidate the loop. The outer loop picks up such
            // additions.
            auto fns = std::move(pending);
            pending.clear();
            for (auto fn : fns) fn();
        }
        running = false;
    }
};

namespace {
// Recursive because a lookup runs registration functions while holding it, and those lock again to
// define and change types. Being a local static, it is ready even when another file's static
// initialiser calls first.
std::recursive_mutex& Mutex() {
    static std::recursive_mutex m;
    return m;
}
}  // namespace

namespace {

void RegisterEngineTypes() {
    (void)Type<Object>("Object");
    Type<Component>("Component").Base<Object>();
    Type<GameObject>("GameObject").Base<Object>().Method("SetActive", &GameObject::SetActive);
    Type<Transform>("Transform").Base<Component>();
}
// The initialiser is there for its side effect: it queues the engine's own types before main.
const bool g_engineTypes = AddRegistration(&RegisterEngineTypes);
}  // namespace

bool AddRegistration(void (*fn)()) {
    std::lock_guard lock(Mutex());
    Registry::Get().pending.push_back(fn);
    // Moving the counter makes cached lists stale, so the next reader takes the slow path, where
    // the new function is run.
    Registry::Get().generation.fetch_add(1, std::memory_order_release);
    return true;
}

TypeInfo& Registry::Define(std::string name, std::type_index type) {
    std::lock_guard lock(Mutex());
    auto& r = Registry::Get();
    r.generation.fetch_add(1, std::memory_order_release);
    if (auto it = r.byType.find(type); it != r.byType.end()) {
        // Registered again: start over with the new description.
        TypeInfo& t = *it->second;
        r.byName.erase(t.name_);
        // The same TypeInfo is refilled, so pointers already held by callers now show the new
        // description.
        t.Reset(std::move(name), type);
        r.byName[t.name_] = &t;
        return t;
    }
    auto t = std::make_unique<TypeInfo>();
    t->name_ = std::move(name);
    t->type_ = type;
    TypeInfo* raw = t.get();
    // A clash is logged but not refused: the name then leads to the later type, while the earlier
    // one can still be found by its type_index.
    if (r.byName.count(raw->name_))
        Debug::LogErrorf("Two types are registered under the name '{}'; the later one wins", raw->name_);
    r.byName[raw->name_] = raw;
    r.byType[type] = raw;
    r.types.push_back(std::move(t));
    return *raw;
}

namespace detail {
TypeInfo& Define(std::string name, std::type_index type) { return Registry::Define(std::move(name), type); }

// The version marks which type changed. The shared generation has to move as well, since types
// derived from this one hold copies of its fields and would not otherwise notice.
void Changed(TypeInfo& type) {
    std::lock_guard lock(Mutex());
    ++type.version_;
    Registry::Get().generation.fetch_add(1, std::memory_order_release);
}

Component* Attach(GameObject& go, std::unique_ptr<Component> c) { return go.AddComponent(std::move(c)); }

DescriptionLock::DescriptionLock() { Mutex().lock(); }
// Each destructor unlocks once, so a copy has to take the lock once more to keep the count even.
DescriptionLock::DescriptionLock(const DescriptionLock&) { Mutex().lock(); }
DescriptionLock::~DescriptionLock() { Mutex().unlock(); }
}  // namespace detail

const TypeInfo* Find(std::string_view name) {
    std::lock_guard lock(Mutex());
    auto& r = Registry::Get();
    r.RunPending();
    // The map is keyed by std::string without transparent lookup, hence the temporary.
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

const TypeInfo* Find(std::type_index type) {
    std::lock_guard lock(Mutex());
    auto& r = Registry::Get();
    r.RunPending();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

// typeid on the dereferenced pointer gives the dynamic type, and the match is exact: an
// unregistered class yields nullptr even if its base is registered.
const TypeInfo* FindFor(const Object* o) { return o ? Find(std::type_index(typeid(*o))) : nullptr; }

std::vector<const TypeInfo*> AllTypes() {
    std::lock_guard lock(Mutex());
    auto& r = Registry::Get();
    r.RunPending();
    std::vector<const TypeInfo*> out;
    for (auto& t : r.types) out.push_back(t.get());
    return out;
}

// ---------------------------------------------------------------- TypeInfo

const TypeInfo* TypeInfo::base() const { return baseType_ == typeid(void) ? nullptr : Find(baseType_); }

std::string TypeInfo::baseName() const {
    const TypeInfo* b = base();
    return b ? b->name_ : std::string();
}

void TypeInfo::Reset(std::string name, std::type_index type) {
    name_ = std::move(name);
    type_ = type;
    baseType_ = typeid(void);
    upcast_ = nullptr;
    ownFields_.clear();
    ownMethods_.clear();
    addTo_ = nullptr;
    construct_ = nullptr;
    fromObject_ = nullptr;
    check_ = nullptr;
    ++version_;  // the kept lists stay for their readers; the next ask builds new ones
}

// Returns the combined lists, without locking when nothing has changed since the last check.
// Otherwise it collects the versions of this type and its bases, and builds new lists only if
// those differ from the ones the current lists came from.
const TypeInfo::Flat& TypeInfo::Flatten() const {
    auto& r = Registry::Get();
    if (const Flat* f = flat_.load(std::memory_order_acquire);
        f && f->generation.load(std::memory_order_acquire) == r.generation.load(std::memory_order_acquire))
        return *f;
    std::lock_guard lock(Mutex());
    r.RunPending();
    // Read after the queue has run, because those functions move the counter themselves; an
    // earlier value would make the result stale at once.
    const uint64_t generation = r.generation.load(std::memory_order_acquire);
    // The types the lists come from, this one first, with their versions.
    std::vector<std::pair<const TypeInfo*, uint64_t>> sources;
    for (const TypeInfo* t = this; t; t = t->upcast_ ? t->base() : nullptr) {
        // Stops if a type turns up twice, so a circular base chain cannot loop forever.
        if (std::any_of(sources.begin(), sources.end(), [&](const auto& s) { return s.first == t; })) break;
        sources.emplace_back(t, t->version_);
    }
    // The counter moved for an unrelated type. For example, lists stamped 7 with unchanged sources
    // are just stamped 8 and returned, so references to them still match.
    if (const Flat* f = flat_.load(std::memory_order_relaxed); f && f->sources == sources) {
        f->generation.store(generation, std::memory_order_release);
        return *f;
    }
    auto flat = std::make_unique<Flat>();
    flat->sources = std::move(sources);
    if (const TypeInfo* b = base(); b && b != this && upcast_) {
        auto up = upcast_;
        for (const FieldInfo& f : b->fields()) {
            FieldInfo g = f;
            // The base's accessor expects a pointer to the base, which may lie at another address
            // inside the derived object, so the pointer is converted first. A deeper chain nests
            // one conversion per level.
            g.address = [up, inner = f.address](void* o) { return inner(up(o)); };
            g.offset = -1;  // the base's offset is not the derived type's
            flat->fields.push_back(std::move(g));
        }
        for (const MethodInfo& m : b->methods()) {
            MethodInfo g = m;
            g.invoker = [up, inner = m.invoker](void* o, void* const* a, size_t n) { return inner(up(o), a, n); };
            flat->methods.push_back(std::move(g));
        }
    }
    for (const FieldInfo& f : ownFields_) {
        // A field of the same name in the derived type hides the base one.
        std::erase_if(flat->fields, [&](const FieldInfo& x) { return x.name == f.name; });
        flat->fields.push_back(f);
    }
    // Unlike fields, base methods of the same name are kept, which leaves overloads available;
    // searches go from the back to prefer the derived one.
    for (const MethodInfo& m : ownMethods_) flat->methods.push_back(m);
    flat->generation.store(generation, std::memory_order_relaxed);
    const Flat* made = flat.get();
    flats_.push_back(std::move(flat));
    // Published last, with release order, so a reader that loads this pointer without the lock
    // sees the finished lists and their stamp.
    flat_.store(made, std::memory_order_release);
    return *made;
}

const std::vector<FieldInfo>& TypeInfo::fields() const { return Flatten().fields; }

const std::vector<MethodInfo>& TypeInfo::methods() const { return Flatten().methods; }

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const FieldInfo& f : fields())
        if (f.name == name) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
    // The most derived one wins.
    const auto& ms = methods();
    for (auto it = ms.rbegin(); it != ms.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

// Comparing addresses is enough because a type has a single TypeInfo. A type counts as being
// itself.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base())
        if (t == &other) return true;
    return false;
}

// ---------------------------------------------------------------- contexts

void ReadContext::Error(std::string_view message) {
    // A list's second read of its good items repeats what its first read reported.
    if (json_codec::quietReadErrors) return;
    ++errors;
    std::string f = file.empty() ? std::string("<data>") : file;
    if (place.empty())
        Debug::LogError(fmt::format("{}: {}", f, message));
    else
        Debug::LogError(fmt::format("{}: {}: {}", f, place, message));
}

// An object that has since been destroyed is treated like an unknown id.
Object* ReadContext::Resolve(int64_t id) const {
    auto it = objects.find(id);
    return it == objects.end() || !IsAlive(it->second) ? nullptr : it->second;
}

void ReadContext::Defer(std::function<void(ReadContext&)> fixup) { deferred_.emplace_back(place, std::move(fixup)); }

void ReadContext::ResolveDeferred() {
    // The list is taken out first, so a fix-up that defers another one adds to a fresh list, which
    // waits for the next call.
    auto list = std::move(deferred_);
    deferred_.clear();
    std::string saved = place;
    for (auto& [p, fn] : list) {
        place = p;
        // One throwing fix-up is logged and the rest still run.
        try {
            fn(*this);
        } catch (...) {
            Debug::LogCurrentException();
        }
    }
    place = saved;
}

// Gives 0 for an object that is not alive, even if it has an entry in `ids`; `external` is asked
// only about objects without one.
int64_t WriteContext::IdOf(const Object* o) const {
    if (!IsAlive(o)) return 0;
    if (auto it = ids.find(o); it != ids.end()) return it->second;
    return external ? external(o) : 0;
}

bool ReadFields(const TypeInfo& type, void* object, const nlohmann::json& fields, ReadContext& ctx) {
    if (!fields.is_object()) {
        ctx.Error(fmt::format("expected an object of fields, got {}", json_codec::TypeOfJson(fields)));
        return false;
    }
    bool ok = true;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const FieldInfo* f = type.FindField(it.key());
        if (!f || f->ignored || !f->codec) {
            if (json_codec::ignoreUnknownFields) continue;
            ctx.Error(fmt::format("unknown field '{}' of type '{}'", it.key(), type.name()));
            ok = false;
            continue;
        }
        // With this flag a null leaves the field's current value alone and does not count as a
        // failure.
        if (json_codec::nullKeepsValue && it.value().is_null()) continue;
        const bool top = ctx.fieldDepth == 0;
        // Builds the place for error lines: at the top level "object 'Player'" becomes "object
        // 'Player', field 'speed'", and a key x inside a nested record only appends ".x".
        ReadContext::Scope s(ctx, top ? (ctx.place.empty() ? "" : ", ") + std::string("field '") + it.key() + "'"
                                      : "." + it.key());
        ++ctx.fieldDepth;
        // The destructor lowers the depth even if a codec throws; a leftover depth would make
        // later top-level fields look nested.
        struct Down {
            int& d;
            ~Down() { --d; }
        } down{ctx.fieldDepth};
        if (!f->codec.read(it.value(), f->At(object), ctx)) ok = false;
    }
    // Runs even after some fields failed, since the others were still written into the object.
    type.RunChecks(object, ctx);
    return ok;
}

void TypeInfo::RunChecks(void* object, ReadContext& ctx) const {
    const TypeInfo* base = this->base();
    // Base checks go first, so a derived check sees base fields already corrected.
    if (base && upcast_) base->RunChecks(upcast_(object), ctx);
    if (check_) check_(object, ctx);
}

void WriteFields(const TypeInfo& type, const void* object, nlohmann::json& out, WriteContext& ctx) {
    // Members already present in an object are kept, and only the keys of written fields are
    // replaced.
    if (!out.is_object()) out = nlohmann::json::object();
    for (const FieldInfo& f : type.fields()) {
        if (f.ignored || !f.codec) continue;
        f.codec.write(out[f.name], f.At(const_cast<void*>(object)), ctx);
    }
}

// ---------------------------------------------------------------- codec helpers

namespace json_codec {

std::string TypeOfJson(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "a number";
        default: return "an unsupported value";
    }
}

// Finiteness is tested after conversion to float, so a number such as 1e39, which is beyond
// float's range, is refused too.
bool ExpectNumbers(const json& j, size_t n, ReadContext& ctx, const char* what) {
    bool ok = j.is_array() && j.size() == n;
    if (ok)
        for (const auto& e : j)
            if (!e.is_number() || !std::isfinite(e.get<float>())) ok = false;
    if (!ok) ctx.Error(fmt::format("expected {}, got {}", what, j.is_array() ? j.dump() : TypeOfJson(j)));
    return ok;
}

// A null is a valid empty reference and succeeds with id 0. Otherwise the object must hold "ref"
// alone with an integer: {"ref": 3} gives 3, while {"ref": 3.0} or an extra key is an error.
bool ReadRefId(const json& j, int64_t& id, ReadContext& ctx) {
    id = 0;
    if (j.is_null()) return true;
    if (!j.is_object() || j.size() != 1 || !j.contains("ref") || !j["ref"].is_number_integer()) {
        ctx.Error(fmt::format("expected {{\"ref\": <id>}} or null, got {}", j.is_object() ? j.dump() : TypeOfJson(j)));
        return false;
    }
    id = j["ref"].get<int64_t>();
    return true;
}

// Tries the object itself, then a component's game object, then the first live component of a game
// object that fits. So a field wanting a Transform may name the id of its game object.
Object* ResolveAs(ReadContext& ctx, int64_t id, const std::type_info& wanted, Object* (*cast)(Object*)) {
    Object* o = ctx.Resolve(id);
    if (!o) {
        ctx.Error(fmt::format("dangling reference to id {}", id));
        return nullptr;
    }
    if (cast(o)) return o;
    if (auto* c = dynamic_cast<Component*>(o); c && wanted == typeid(GameObject)) return &c->gameObject();
    if (auto* go = dynamic_cast<GameObject*>(o))
        for (auto& c : go->components())
            if (c->alive() && cast(c.get())) return c.get();
    const TypeInfo* want = Find(std::type_index(wanted));
    const TypeInfo* got = FindFor(o);
    ctx.Error(fmt::format("reference to id {} is a '{}', not a '{}'", id, got ? got->name() : "unregistered type",
                          want ? want->name() : "registered type"));
    return nullptr;
}

bool ResolveEventCall(ReadContext& ctx, Object* target, const std::string& method,
                      const std::vector<std::type_index>& args, const MethodInfo*& out, void*& object) {
    const TypeInfo* t = FindFor(target);
    if (!t) {
        ctx.Error(fmt::format("event target has no registered type (method '{}')", method));
        return false;
    }
    const MethodInfo* found = nullptr;
    // Tells a wrong argument list apart from an unknown name in the error below.
    bool named = false;
    const auto& ms = t->methods();
    for (auto it = ms.rbegin(); it != ms.rend(); ++it) {
        if (it->name != method) continue;
        named = true;
        // Argument types must match exactly, with no conversions; a method without arguments fits
        // every event. The search runs from the back, so the last registered fit wins, even a
        // no-argument one over an exact match.
        if (it->args.empty() || it->args == args) {
            found = &*it;
            break;
        }
    }
    if (!found) {
        ctx.Error(named ? fmt::format("method '{}' of '{}' does not take the event's arguments", method, t->name())
                        : fmt::format("unknown method '{}' of '{}'", method, t->name()));
        return false;
    }
    out = found;
    // The invoker expects a pointer to the registered type, which can differ from the Object
    // pointer, so the cast result is handed back.
    object = t->Cast(target);
    return object != nullptr;
}

}  // namespace json_codec

}  // namespace engine::reflect

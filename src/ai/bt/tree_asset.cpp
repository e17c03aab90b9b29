/*
 * Turns the JSON text of a behaviour tree asset into a wired `Tree` whose tasks have been
 * awakened, or logs what is wrong and returns null. `LoadTreeFile` resolves and reads a file and
 * hands its text to `LoadTree`, which runs a fresh `TreeBuilder`. The builder works in a fixed
 * order: variables, then nodes and their child links, then the shape check, then the fields and
 * bindings, because each step looks up what earlier ones collected. Problems are counted in
 * `errors_` rather than ending the load, so one attempt can report many of them. Only with a count
 * of zero are tasks linked to each other, moved into the tree and given `OnAwake`.
 */
#include "ai/bt/tree_asset.hpp"

#include <fstream>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "ai/bt/system_variables.hpp"
#include "core/identity_type.hpp"
#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/physics_layers.hpp"

namespace quelmark::ai::bt {

using nlohmann::json;

// ---------------------------------------------------------------- names

const std::vector<EnumName>& EnumNames<PlayerSide>::values() {
    // Each of these tables is a function-local static, built on the first call and then kept for
    // the rest of the program. `FieldSpec::enumNames` stores a pointer to it at registration, so
    // it must never become a temporary.
    static const std::vector<EnumName> v{{"None", 0}, {"Attacker", 1}, {"Defender", 2}};
    return v;
}
const std::vector<EnumName>& EnumNames<PingType>::values() {
    // The numbers are cast straight to the enumeration when an asset is read, so a changed
    // enumerator needs the same change here. "Plant" in an asset yields 3.
    static const std::vector<EnumName> v{{"DefaultPing", 0}, {"Danger", 1}, {"Defend", 2},   {"Plant", 3},
                                         {"Push", 4},        {"CheckHere", 5}, {"RallyOnMe", 6}};
    return v;
}
const std::vector<EnumName>& EnumNames<StanceState>::values() {
    static const std::vector<EnumName> v{{"Stand", 0}, {"Crouch", 1}, {"Prone", 2}, {"KnockedOut", 3}, {"Grapple", 4}};
    return v;
}
const std::vector<EnumName>& EnumNames<DestinationType>::values() {
    // These pairs mirror `DestinationType` in system_variables.hpp. An enumerator added there
    // cannot be authored, by name or by number, until it is listed here.
    static const std::vector<EnumName> v{{"None", 0},      {"Patrol", 1},    {"Ping", 2},
                                         {"Attacking", 3}, {"Defending", 4}, {"Retreating", 5}};
    return v;
}
const std::vector<EnumName>& EnumNames<TargetOrientation>::values() {
    // Matching is case-sensitive, so an asset must write "ENEMY"; "Enemy" is rejected.
    static const std::vector<EnumName> v{{"ALLY", 0}, {"ENEMY", 1}};
    return v;
}
const std::vector<EnumName>& EnumNames<AbortType>::values() {
    // Used for the "abort" key of a node, which `ReadFields` reads apart from the "fields" object.
    static const std::vector<EnumName> v{{"None", 0}, {"Self", 1}, {"LowerPriority", 2}, {"Both", 3}};
    return v;
}

namespace {

// Pairs a type name written in an asset with the kind of slot that stores it.
struct VariableTypeName {
    std::string_view name;
    VariableKind kind;
};
// Several names share the kind `Component`, since their slots all hold a `ComponentHandle`. The
// kind alone cannot tell an "Entity" from a "DroneEntity", so `ReadVariables` stores the authored
// type name beside the slot.
constexpr VariableTypeName kVariableTypes[] = {
    {"Bool", VariableKind::Bool},
    {"Int", VariableKind::Int},
    {"Float", VariableKind::Float},
    {"Vector2", VariableKind::Vector2},
    {"Vector3", VariableKind::Vector3},
    {"GameObject", VariableKind::GameObject},
    {"TransformList", VariableKind::TransformList},
    {"GameObjectList", VariableKind::GameObjectList},
    {"AIEntity", VariableKind::Component},
    {"PlayerEntity", VariableKind::Component},
    {"Entity", VariableKind::Component},
    {"FortificationZone", VariableKind::Component},
    {"DroneEntity", VariableKind::Component},
    {"NavmeshAgent", VariableKind::Component},
    {"TeamAllegiance", VariableKind::PlayerSide},
    {"PingType", VariableKind::PingType},
    {"DestinationType", VariableKind::DestinationType},
    {"TargetOrientation", VariableKind::TargetOrientation},
    {"StanceState", VariableKind::StanceState},
    {"IdentityType", VariableKind::IdentityType},
    {"Callback", VariableKind::Callback},
    {"CallbackEvent", VariableKind::CallbackEvent},
};

// Physics layers by the names tree assets use for masks.
constexpr std::pair<std::string_view, int> kLayerNames[] = {
    {"Default", engine::PhysicsLayers::StaticWorld},
    {"StaticWorld", engine::PhysicsLayers::StaticWorld},
    {"Barricade", engine::PhysicsLayers::Barricade},
    // The map scenes' further layers the bots cast against.
    {"WallChargeSurface", 6},
    {"OperatorCapsule", 10},
    {"DestructibleWall", 16},
    {"BodyModel", 17},
    {"HitBox", 23},
};

// Accepts an enumerator by name or by number, and only when the table lists it: for `PingType`,
// "Push" and 4 both give 4, while 7 fails. `out` is written only on success, so a caller's earlier
// value survives a bad entry.
bool ParseEnum(const json& j, const std::vector<EnumName>& names, int32_t& out) {
    if (j.is_string()) {
        const auto& text = j.get_ref<const std::string&>();
        for (const auto& n : names)
            if (n.name == text) {
                out = n.value;
                return true;
            }
        // A string that matches no name ends here, so a number in quotes such as "4" is not read
        // as a number.
        return false;
    }
    if (j.is_number_integer()) {
        const auto v = j.get<int64_t>();
        // The comparison is made in 64 bits, before any narrowing, so 4294967297 does not pass for
        // 1.
        for (const auto& n : names)
            if (n.value == v) {
                out = n.value;
                return true;
            }
    }
    return false;
}

// Reads a list of exactly `n` numbers; a shorter or longer list fails. Elements before a bad one
// have already been written to `out` by then, which is why callers pass a scratch array and copy
// it to the target only after success.
bool ParseFloats(const json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

// Whole numbers only: 3 is accepted, but 3.0 is a floating-point value in JSON and fails. Reading
// through 64 bits lets 2147483648 be refused instead of turning negative in an `int32_t`.
bool ParseInt(const json& j, int32_t& out) {
    if (!j.is_number_integer()) return false;
    const auto v = j.get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// The cast to `TypedSlot<E>` is unchecked, so `E` must be the type that belongs to the slot's
// kind. The switch in `ParseSlot` pairs the two, and `MakeSlot` has to create the same pairing.
template <class E>
bool ParseEnumSlot(const json& j, VariableSlot& slot) {
    int32_t v = 0;
    if (!ParseEnum(j, EnumNames<E>::values(), v)) return false;
    static_cast<TypedSlot<E>&>(slot).value = static_cast<E>(v);
    return true;
}

// An authored value into a slot of its kind; false when the value does not fit the kind.
bool ParseSlot(const json& j, VariableSlot& slot) {
    // Each case casts the slot to the type `MakeSlot` creates for that kind. A new kind that can
    // be authored needs a case in both switches; without one here it falls to the default and
    // accepts only null.
    switch (slot.kind()) {
        case VariableKind::Bool:
            if (!j.is_boolean()) return false;
            static_cast<TypedSlot<bool>&>(slot).value = j.get<bool>();
            return true;
        case VariableKind::Int:
            return ParseInt(j, static_cast<TypedSlot<int32_t>&>(slot).value);
        case VariableKind::Float:
            if (!j.is_number()) return false;
            static_cast<TypedSlot<float>&>(slot).value = j.get<float>();
            return true;
        case VariableKind::Vector2: {
            auto& v = static_cast<TypedSlot<engine::Vector2>&>(slot).value;
            // Parsed into a local array first, so the slot keeps its old value when the list has
            // the wrong length or a non-number in it.
            float f[2];
            if (!ParseFloats(j, f, 2)) return false;
            v = {f[0], f[1]};
            return true;
        }
        case VariableKind::Vector3: {
            auto& v = static_cast<TypedSlot<engine::Vector3>&>(slot).value;
            float f[3];
            if (!ParseFloats(j, f, 3)) return false;
            v = {f[0], f[1], f[2]};
            return true;
        }
        case VariableKind::PlayerSide: return ParseEnumSlot<PlayerSide>(j, slot);
        case VariableKind::PingType: return ParseEnumSlot<PingType>(j, slot);
        case VariableKind::DestinationType: return ParseEnumSlot<DestinationType>(j, slot);
        case VariableKind::TargetOrientation: return ParseEnumSlot<TargetOrientation>(j, slot);
        case VariableKind::StanceState: return ParseEnumSlot<StanceState>(j, slot);
        default:
            // Scene objects, components, identities and callbacks are set at run time only.
            return j.is_null();
    }
}

// Combines the named layers into one bit mask. Naming a layer twice, or both "Default" and
// "StaticWorld", which are the same layer, changes nothing, and an empty list gives a mask of 0.
bool ParseLayerMask(const json& j, uint32_t& out) {
    if (!j.is_array()) return false;
    uint32_t mask = 0;
    for (const auto& e : j) {
        if (!e.is_string()) return false;
        bool found = false;
        for (const auto& [name, layer] : kLayerNames)
            if (name == e.get_ref<const std::string&>()) {
                mask |= engine::PhysicsLayers::MaskOf(layer);
                found = true;
            }
        // One unknown name rejects the whole list. Skipping it would leave a mask that silently
        // misses a layer the asset asked for.
        if (!found) return false;
    }
    // Stored only once every name is resolved, so a failed list leaves the field at its default.
    out = mask;
    return true;
}

// A plain authored field; false when the value does not fit.
bool ParseField(const FieldSpec& f, const json& j, Task& task) {
    // The accessor returns an untyped pointer, and `f.kind` is the only record of what it points
    // to. Each cast below must therefore agree with the kind that `KindFor` or `LayerMaskField`
    // chose at registration.
    void* p = f.access(task);
    switch (f.kind) {
        case FieldKind::Bool:
            if (!j.is_boolean()) return false;
            *static_cast<bool*>(p) = j.get<bool>();
            return true;
        case FieldKind::Int: return ParseInt(j, *static_cast<int32_t*>(p));
        case FieldKind::Float:
            if (!j.is_number()) return false;
            *static_cast<float*>(p) = j.get<float>();
            return true;
        case FieldKind::String:
            if (!j.is_string()) return false;
            *static_cast<std::string*>(p) = j.get<std::string>();
            return true;
        case FieldKind::Vector2: {
            float v[2];
            if (!ParseFloats(j, v, 2)) return false;
            *static_cast<engine::Vector2*>(p) = {v[0], v[1]};
            return true;
        }
        case FieldKind::Vector3: {
            float v[3];
            if (!ParseFloats(j, v, 3)) return false;
            *static_cast<engine::Vector3*>(p) = {v[0], v[1], v[2]};
            return true;
        }
        case FieldKind::LayerMask: return ParseLayerMask(j, *static_cast<uint32_t*>(p));
        // Written through an `int32_t`, which fits because `Field` asserts that size for every
        // enumeration it registers. It also sets `enumNames` for them, so the pointer is not null
        // here.
        case FieldKind::Enum: return ParseEnum(j, *f.enumNames, *static_cast<int32_t*>(p));
        // For shared fields the accessor returns a `SharedBase*`, hence this cast. The literal
        // goes into the field's private slot and obeys the rules for variable defaults, so a
        // shared component field accepts only null.
        case FieldKind::Shared: return ParseSlot(j, static_cast<SharedBase*>(p)->privateSlot());
        case FieldKind::TaskRef:
        // `ReadFields` handles both reference kinds before it calls this function, because
        // resolving an id needs the builder's node table.
        case FieldKind::TaskRefList: return false;  // resolved by node id elsewhere
    }
    return false;
}

}  // namespace

// Builds trees; a friend of the runtime classes.
class TreeBuilder {
public:
    // The asset name is copied, but the factory is held by reference and must outlive the builder.
    TreeBuilder(std::string_view asset, const TaskFactory& factory) : asset_(asset), factory_(factory) {}

    // Meant to be called once per builder: nodes, ids and the error count are not cleared between
    // calls.
    std::unique_ptr<Tree> Build(std::string_view text);

private:
    // Working record of one authored node while the tree is being assembled. Children are kept as
    // indices into `nodes_`, which stay valid when the vector grows, where pointers to its
    // elements would not.
    struct Node {
        std::string id;
        // Points into the document that `Build` holds as a local, so it must not be used after
        // `Build` returns.
        const json* spec = nullptr;
        const TaskTypeSpec* type = nullptr;
        // Null when the node's type is unknown. The record is kept even so, which lets references
        // to its id resolve without a string of follow-up errors.
        std::unique_ptr<Task> task;
        std::vector<size_t> children;
        // Counts incoming child links, not distinct parents: a node listed twice by the same
        // parent gets 2 and is rejected.
        int parents = 0;
    };

    // Logs one problem and adds to the count that makes `Build` return null. Pass an empty `node`
    // for problems that belong to the asset as a whole.
    template <class... A>
    void Error(const std::string& node, fmt::format_string<A...> f, A&&... a) {
        ++errors_;
        const std::string what = fmt::format(f, std::forward<A>(a)...);
        if (node.empty()) {
            engine::Debug::LogErrorf("BehaviorTree asset '{}': {}", asset_, what);
        } else {
            engine::Debug::LogErrorf("BehaviorTree asset '{}' node '{}': {}", asset_, node, what);
        }
    }
    void ReadVariables(const json& doc, Tree& tree);
    void ReadNodes(const json& doc);
    void CheckShape(const std::string& rootId);
    void ReadFields(Node& node, const Tree& tree);

    std::string asset_;
    const TaskFactory& factory_;
    std::vector<Node> nodes_;
    std::unordered_map<std::string, size_t> byId_;
    int errors_ = 0;
};

// Declares the tree's variables, each with a slot of its own kind. A rejected entry is not added,
// so a field bound to it is later reported as bound to an undeclared variable.
void TreeBuilder::ReadVariables(const json& doc, Tree& tree) {
    auto it = doc.find("variables");
    if (it == doc.end()) return;
    if (!it->is_array()) {
        Error("", "\"variables\" is not a list");
        return;
    }
    for (const auto& v : *it) {
        if (!v.is_object() || !v.contains("name") || !v["name"].is_string() || !v.contains("type") ||
            !v["type"].is_string()) {
            Error("", "a variable without a name and a type");
            continue;
        }
        const std::string name = v["name"].get<std::string>();
        const std::string type = v["type"].get<std::string>();
        const VariableTypeName* known = nullptr;
        for (const auto& t : kVariableTypes)
            if (t.name == type) known = &t;
        if (!known) {
            Error("", "variable '{}' has the unknown type '{}'", name, type);
            continue;
        }
        // Variables are added as they are read, so this lookup sees the earlier entries of the
        // same list. The first declaration wins, but the duplicate still fails the load.
        if (tree.FindVariable(name)) {
            Error("", "variable '{}' is declared twice", name);
            continue;
        }
        auto slot = MakeSlot(known->kind);
        // Without a "default" key the slot keeps the value `MakeSlot` gave it.
        if (auto d = v.find("default"); d != v.end() && !ParseSlot(*d, *slot)) {
            Error("", "variable '{}' has a default that is not a {}", name, type);
            continue;
        }
        tree.variables_.push_back({name, type, std::move(slot)});
    }
}

// Works in two passes: the first creates every node, the second turns child ids into indices. A
// node may therefore name children that appear later in the list. `Build` must already have
// checked that "nodes" exists and is a list.
void TreeBuilder::ReadNodes(const json& doc) {
    for (const auto& n : doc["nodes"]) {
        if (!n.is_object() || !n.contains("id") || !n["id"].is_string() || n["id"].get_ref<const std::string&>().empty()) {
            Error("", "a node without an id");
            continue;
        }
        const std::string id = n["id"].get<std::string>();
        if (byId_.count(id)) {
            Error(id, "duplicate node id");
            continue;
        }
        Node node;
        node.id = id;
        node.spec = &n;
        // A missing or non-text type becomes an empty name and is reported below as an unknown
        // task type.
        const std::string type = n.contains("type") && n["type"].is_string() ? n["type"].get<std::string>() : "";
        node.type = factory_.Find(type);
        if (!node.type) {
            Error(id, "unknown task type '{}'", type);
        } else {
            node.task = node.type->make();
            node.task->nodeId_ = id;
            node.task->typeName_ = type;
        }
        // The index is taken before the push, so it is the position the node is about to get.
        byId_[id] = nodes_.size();
        nodes_.push_back(std::move(node));
    }
    for (auto& node : nodes_) {
        auto c = node.spec->find("children");
        if (c == node.spec->end()) continue;
        if (!c->is_array()) {
            Error(node.id, "\"children\" is not a list of node ids");
            continue;
        }
        for (const auto& child : *c) {
            auto found = child.is_string() ? byId_.find(child.get<std::string>()) : byId_.end();
            if (found == byId_.end()) {
                Error(node.id, "references missing node '{}'", child.is_string() ? child.get<std::string>() : child.dump());
                continue;
            }
            // Authored order is kept; it becomes the child order of the composite and the value of
            // `indexInParent_`.
            node.children.push_back(found->second);
        }
    }
}

// Checks that the nodes form one tree: no cycles, a root without a parent, and one parent for
// every other node. It also compares child counts with what each task type allows. Later linking
// stores a single `parent_` per task, so a node with two parents would lose one of them.
void TreeBuilder::CheckShape(const std::string& rootId) {
    // Cycles: a depth-first walk from every node; a child met while still on the path closes one.
    std::vector<int> mark(nodes_.size(), 0);  // 0 new, 1 on the path, 2 done
    // Marks the node at which a cycle closed, so that it is reported only once. For root to A, A
    // to B and B back to A, the walk meets A while it is still on the path and marks A.
    std::vector<bool> inCycle(nodes_.size(), false);
    // The lambda takes itself as a parameter because it cannot name itself in order to recurse.
    // Recursion goes as deep as the longest chain of children.
    auto visit = [&](auto& self, size_t i) -> void {
        mark[i] = 1;
        for (size_t c : nodes_[i].children) {
            if (mark[c] == 1) {
                if (!inCycle[c]) {
                    inCycle[c] = true;
                    Error(nodes_[c].id, "is part of a cycle (through '{}')", nodes_[i].id);
                }
            } else if (mark[c] == 0) {
                self(self, c);
            }
        }
        // Done nodes are not walked again. Reaching one by a second route is no cycle, only a
        // second parent, and the parent count below catches that.
        mark[i] = 2;
    };
    const auto root = byId_.find(rootId);
    if (root == byId_.end()) {
        Error("", "the root '{}' is not a node", rootId);
    } else {
        // Starting at the root makes a cycle reachable from it be reported at the node where the
        // path from the root enters it.
        visit(visit, root->second);
    }
    // Covers nodes the root does not lead to. In a detached pair X and Y that name each other,
    // both have exactly one parent, so the parent checks below would pass them; only this walk
    // finds the cycle.
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (mark[i] == 0) visit(visit, i);
    for (auto& n : nodes_)
        for (size_t c : n.children) ++nodes_[c].parents;
    for (size_t i = 0; i < nodes_.size(); ++i) {
        Node& n = nodes_[i];
        // A node that closes a cycle may owe its extra parent to that cycle and has been reported
        // already, so it is left out here.
        if (n.parents > 1 && !inCycle[i]) Error(n.id, "has more than one parent");
        // Testing for no parent is enough: with cycles and double parents reported, following
        // parents upwards from a stray node ends at one that has none. Only that top node is
        // named, not everything below it.
        if (root != byId_.end() && i != root->second && n.parents == 0) Error(n.id, "is not reachable from the root");
        if (root != byId_.end() && i == root->second && n.parents > 0) Error(n.id, "the root has a parent");
        // The unknown type was reported in `ReadNodes`, and without a task there is nothing to ask
        // about children.
        if (!n.task) continue;
        Composite* c = n.task->AsComposite();
        if (!c && !n.children.empty()) Error(n.id, "a {} has no children", n.task->typeName());
        // A negative requirement means any number of children. A decorator requires 1, so both an
        // empty child list and a list of two are errors.
        if (c && c->RequiredChildren() >= 0 && static_cast<int>(n.children.size()) != c->RequiredChildren())
            Error(n.id, "a {} needs exactly {} child", n.task->typeName(), c->RequiredChildren());
    }
}

// Applies a node's literal fields, then its bindings, then its abort type. It needs all variables
// declared and all nodes created, since bindings and task references may point at any of them.
void TreeBuilder::ReadFields(Node& node, const Tree& tree) {
    if (!node.task) return;
    Task& task = *node.task;
    const json& spec = *node.spec;
    if (auto f = spec.find("fields"); f != spec.end()) {
        if (!f->is_object()) {
            Error(node.id, "\"fields\" is not an object");
        } else {
            for (const auto& [name, value] : f->items()) {
                const FieldSpec* field = node.type->FindField(name);
                if (!field) {
                    Error(node.id, "a {} has no field '{}'", task.typeName(), name);
                    continue;
                }
                if (field->kind == FieldKind::TaskRef || field->kind == FieldKind::TaskRefList) {
                    // A single reference and a list are brought to the same form here, so the loop
                    // below resolves both; a single reference is simply a list of one.
                    std::vector<const json*> ids;
                    if (field->kind == FieldKind::TaskRef) ids.push_back(&value);
                    else if (value.is_array()) for (const auto& e : value) ids.push_back(&e);
                    else {
                        Error(node.id, "field '{}' is not a list of node ids", name);
                        continue;
                    }
                    for (const json* id : ids) {
                        auto target = id->is_string() ? byId_.find(id->get<std::string>()) : byId_.end();
                        if (target == byId_.end()) {
                            Error(node.id, "field '{}' references missing node '{}'", name,
                                  id->is_string() ? id->get<std::string>() : id->dump());
                            continue;
                        }
                        Task* t = nodes_[target->second].task.get();
                        // `t` is null when the target's own type is unknown; that has been
                        // reported, so no second error is raised. Otherwise `setRef` tests the
                        // target's type and returns false without storing it when it does not fit.
                        if (t && !field->setRef(task, *t))
                            Error(node.id, "field '{}' references node '{}' of the wrong type", name, target->first);
                    }
                    continue;
                }
                if (!ParseField(*field, value, task)) Error(node.id, "field '{}' has a value of the wrong type", name);
            }
        }
    }
    if (auto b = spec.find("bind"); b != spec.end()) {
        if (!b->is_object()) {
            Error(node.id, "\"bind\" is not an object");
        } else {
            for (const auto& [name, value] : b->items()) {
                const FieldSpec* field = node.type->FindField(name);
                if (!field || field->kind != FieldKind::Shared) {
                    Error(node.id, "a {} has no shared field '{}'", task.typeName(), name);
                    continue;
                }
                // For a value that is not text, its JSON form is used, only so that the error
                // message can show what was written.
                const std::string variable = value.is_string() ? value.get<std::string>() : value.dump();
                VariableSlot* slot = value.is_string() ? tree.FindVariable(variable) : nullptr;
                if (!slot) {
                    Error(node.id, "field '{}' is bound to the undeclared variable '{}'", name, variable);
                    continue;
                }
                auto* shared = static_cast<SharedBase*>(field->access(task));
                // `Bind` refuses a variable the field cannot hold. The name is recorded only after
                // it succeeds, so a refused binding leaves no `boundName_` behind.
                if (!shared->Bind(*slot)) {
                    Error(node.id, "field '{}' cannot hold the variable '{}'", name, variable);
                    continue;
                }
                shared->boundName_ = variable;
            }
        }
    }
    if (auto a = spec.find("abort"); a != spec.end()) {
        Composite* c = task.AsComposite();
        int32_t v = 0;
        if (!ParseEnum(*a, EnumNames<AbortType>::values(), v)) {
            Error(node.id, "unknown abort type {}", a->dump());
        } else if (!c) {
            // "None" is tolerated on any task, since it asks for nothing; any other abort type
            // needs a composite to store it.
            if (v != 0) Error(node.id, "only composites abort");
        } else {
            c->abortType = static_cast<AbortType>(v);
        }
    }
}

// Runs the whole load and returns null on failure. The early returns cover documents too malformed
// to read nodes from; all later problems are gathered first and judged together.
std::unique_ptr<Tree> TreeBuilder::Build(std::string_view text) {
    // The last argument turns off exceptions: malformed text yields a discarded value, which the
    // next test catches.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Error("", "not a JSON object");
        return nullptr;
    }
    if (!doc.contains("nodes") || !doc["nodes"].is_array() || !doc.contains("root") || !doc["root"].is_string()) {
        Error("", "needs \"root\" (a node id) and \"nodes\" (a list)");
        return nullptr;
    }
    // Created before the nodes are read because variables live in the tree and bindings refer to
    // their slots.
    auto tree = std::make_unique<Tree>();
    tree->assetName_ = asset_;
    // When the key is absent the tree keeps its own default.
    if (auto r = doc.find("restartWhenComplete"); r != doc.end()) {
        if (r->is_boolean()) tree->restartWhenComplete = r->get<bool>();
        else Error("", "\"restartWhenComplete\" is not true or false");
    }
    ReadVariables(doc, *tree);
    ReadNodes(doc);
    CheckShape(doc["root"].get<std::string>());
    for (auto& n : nodes_) ReadFields(n, *tree);
    // Everything below relies on this exit. With no errors, every node has a task, every id
    // resolves and each non-root node has one parent, so the pointers can be followed without
    // further tests.
    if (errors_ > 0) return nullptr;

    for (auto& n : nodes_) {
        Task& t = *n.task;
        t.tree_ = tree.get();
        if (Composite* c = t.AsComposite()) {
            for (size_t k = 0; k < n.children.size(); ++k) {
                Task& child = *nodes_[n.children[k]].task;
                child.parent_ = c;
                child.indexInParent_ = static_cast<int>(k);
                c->children_.push_back(&child);
            }
        }
    }
    // Must come before the loop that moves the tasks out, as `n.task` is empty afterwards. Moving
    // a `unique_ptr` leaves the task itself in place, so this pointer and the parent and child
    // links remain valid.
    tree->root_ = nodes_[byId_.at(doc["root"].get<std::string>())].task.get();
    for (auto& n : nodes_) tree->tasks_.push_back(std::move(n.task));
    // Comes last and in a loop of its own, so that each task wakes with its fields set, its
    // bindings made and the whole tree linked. The order is that of the asset's node list, not
    // parent before child.
    for (const auto& t : tree->tasks_) t->OnAwake();
    return tree;
}

// The slot type chosen for each kind is a contract with `ParseSlot`, which casts back to it
// without a check. A mismatch would compile and then write through the wrong type.
std::unique_ptr<VariableSlot> MakeSlot(VariableKind kind) {
    switch (kind) {
        case VariableKind::Bool: return std::make_unique<TypedSlot<bool>>();
        case VariableKind::Int: return std::make_unique<TypedSlot<int32_t>>();
        case VariableKind::Float: return std::make_unique<TypedSlot<float>>();
        case VariableKind::Vector2: return std::make_unique<TypedSlot<engine::Vector2>>();
        case VariableKind::Vector3: return std::make_unique<TypedSlot<engine::Vector3>>();
        case VariableKind::GameObject: return std::make_unique<TypedSlot<engine::Ref<engine::GameObject>>>();
        case VariableKind::TransformList: return std::make_unique<TypedSlot<std::vector<engine::Ref<engine::Transform>>>>();
        case VariableKind::GameObjectList: return std::make_unique<TypedSlot<std::vector<engine::Ref<engine::GameObject>>>>();
        case VariableKind::Component: return std::make_unique<TypedSlot<ComponentHandle>>();
        case VariableKind::PlayerSide: return std::make_unique<TypedSlot<PlayerSide>>();
        case VariableKind::PingType: return std::make_unique<TypedSlot<PingType>>();
        case VariableKind::DestinationType: return std::make_unique<TypedSlot<DestinationType>>();
        case VariableKind::TargetOrientation: return std::make_unique<TypedSlot<TargetOrientation>>();
        case VariableKind::StanceState: return std::make_unique<TypedSlot<StanceState>>();
        case VariableKind::IdentityType: return std::make_unique<TypedSlot<std::shared_ptr<const IdentityType>>>();
        case VariableKind::Callback: return std::make_unique<TypedSlot<Callback>>();
        case VariableKind::CallbackEvent: return std::make_unique<TypedSlot<CallbackEvent>>();
    }
    // Reached only for a value outside the listed kinds; returning a slot means callers never get
    // null.
    return std::make_unique<TypedSlot<bool>>();
}

// Here `json` is the text parameter and hides the type alias of the same name. The builder is
// local, so no state carries over from one load to the next.
std::unique_ptr<Tree> LoadTree(std::string_view json, std::string_view assetName, const TaskFactory& factory) {
    TreeBuilder builder(assetName, factory);
    return builder.Build(json);
}

// Errors are logged under the path as the caller gave it, not the resolved one, and the same path
// becomes the tree's asset name.
std::unique_ptr<Tree> LoadTreeFile(const std::string& path, const TaskFactory& factory) {
    std::string error;
    const std::string resolved = engine::Assets::ResolvePath(path, &error);
    if (resolved.empty()) {
        engine::Debug::LogErrorf("BehaviorTree asset '{}': {}", path, error);
        return nullptr;
    }
    std::ifstream in(resolved, std::ios::binary);
    if (!in) {
        engine::Debug::LogErrorf("BehaviorTree asset '{}': cannot be read", path);
        return nullptr;
    }
    // An empty file gives an empty string here, which `Build` then rejects as not being a JSON
    // object.
    std::stringstream text;
    text << in.rdbuf();
    return LoadTree(text.str(), path, factory);
}

}  // namespace quelmark::ai::bt

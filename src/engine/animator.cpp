/*
 * Turns animator controller JSON into parameters, layers, states and transitions, and plays the
 * result on a game object. SetController builds the per-animator data (parameter values, one Layer
 * per controller layer, cloned behaviours) beside the shared controller, and ResolveClips picks
 * the clip each state plays, after overrides. Each Step then advances the layers in order, fires
 * clip events, starts or ends transitions, applies the curves and finally runs the IK receivers.
 * The runtime vectors are indexed like the controller's own, so both must change together.
 * Behaviours, events and IK receivers call user code that may destroy the animator or swap its
 * controller, hence the repeated alive() tests.
 */
#include "engine/animator.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/cross_cast.hpp"
#include "engine/hash.hpp"
#include "engine/log.hpp"
#include "engine/math.hpp"
#include "engine/override_controller.hpp"
#include "engine/reflect.hpp"
#include "engine/reflect_json.hpp"
#include "engine/time.hpp"

namespace engine {

using nlohmann::json;

namespace {

// What the loader needs for one registered kind of state behaviour: type finds its reflected
// fields, make builds the prototype stored in a controller, and clone copies that prototype for
// each animator.
struct BehaviourType {
    std::type_index type = typeid(void);
    StateBehaviourFactory make;
    StateBehaviourCloner clone;
};

// The map lives in a function so that it is constructed on first use, whichever translation unit
// registers a type first during static initialisation.
std::map<std::string, BehaviourType>& BehaviourTypes() {
    static std::map<std::string, BehaviourType> m;
    return m;
}

// Occurrences of a looping clip's events are searched at most this many loops per step.
constexpr int kMaxLoopsPerStep = 64;

// Matches the exact spelling, including case. On failure out is left alone, so the caller has to
// test the result.
bool ParseParameterType(const std::string& s, AnimatorControllerParameterType& out) {
    static const std::pair<const char*, AnimatorControllerParameterType> kTypes[] = {
        {"Float", AnimatorControllerParameterType::Float},
        {"Int", AnimatorControllerParameterType::Int},
        {"Bool", AnimatorControllerParameterType::Bool},
        {"Trigger", AnimatorControllerParameterType::Trigger}};
    for (auto& [n, t] : kTypes)
        if (s == n) return out = t, true;
    return false;
}

// Same contract as ParseParameterType: exact names, and out is written only on a match.
bool ParseConditionMode(const std::string& s, AnimatorConditionMode& out) {
    static const std::pair<const char*, AnimatorConditionMode> kModes[] = {
        {"If", AnimatorConditionMode::If},           {"IfNot", AnimatorConditionMode::IfNot},
        {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
        {"Equals", AnimatorConditionMode::Equals},   {"NotEqual", AnimatorConditionMode::NotEqual}};
    for (auto& [n, m] : kModes)
        if (s == n) return out = m, true;
    return false;
}

// Reads an optional number; false (after an error) when present but not a finite number.
template <class T>
bool OptNumber(const json& j, const char* key, T& out, const std::function<void(const std::string&)>& err) {
    // A missing key counts as success and leaves out as it was, so callers put the default there
    // beforehand.
    if (!j.contains(key)) return true;
    const json& v = j[key];
    if (!v.is_number() || !std::isfinite(v.get<double>())) {
        err(fmt::format("'{}' must be a number", key));
        return false;
    }
    out = v.get<T>();
    return true;
}

// Same contract as OptNumber. The numbers 0 and 1 are not taken as booleans.
bool OptBool(const json& j, const char* key, bool& out, const std::function<void(const std::string&)>& err) {
    if (!j.contains(key)) return true;
    if (!j[key].is_boolean()) {
        err(fmt::format("'{}' must be true or false", key));
        return false;
    }
    out = j[key].get<bool>();
    return true;
}

// A missing key and a value of the wrong type both give an empty string, which the type and mode
// parsers then reject as unknown.
std::string OptString(const json& j, const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

}  // namespace

void RegisterStateBehaviourType(const std::string& name, std::type_index type, StateBehaviourFactory make,
                                StateBehaviourCloner clone) {
    // Registering a name again replaces its earlier entry.
    BehaviourTypes()[name] = {type, std::move(make), std::move(clone)};
}

// Accepts the state name alone or the layer and state joined by a dot: state \"Run\" in layer
// \"Base\" answers to both \"Run\" and \"Base.Run\".
bool AnimatorStateInfo::IsName(const std::string& name) const {
    int32_t h = StringToHash(name);
    return h == shortNameHash || h == fullPathHash;
}

// ---------------------------------------------------------------- controller files

std::shared_ptr<AnimatorController> AnimatorController::FromText(const std::string& text, const std::string& source) {
    json doc;
    if (std::string error; !ParseAuthoredJson(text, doc, source, error)) {
        Debug::LogError(error);
        return nullptr;
    }
    if (!doc.is_object()) {
        Debug::LogErrorf("{}: expected an animator controller object", source);
        return nullptr;
    }
    // Runs queued type registrations, which also register the state behaviour kinds.
    (void)reflect::AllTypes();
    // From here on the result is never null. Bad entries are logged and skipped, so one mistake in
    // a file does not lose the rest of the controller.
    auto c = std::make_shared<AnimatorController>();
    c->name = source;
    std::string place;
    // err reads place by reference when it is called, so each section must set place before it
    // reads anything. A message then looks like \"file: layers[0].states[2]: duplicate state
    // 'Run'\".
    std::function<void(const std::string&)> err = [&](const std::string& msg) {
        Debug::LogError(fmt::format("{}: {}: {}", source, place, msg));
    };

    if (doc.contains("parameters")) {
        const json& ps = doc["parameters"];
        if (!ps.is_array()) {
            place = "parameters";
            err("expected an array");
        } else {
            // Parameters have to be read before the layers, because readTransition rejects
            // conditions on names that are not yet in c->parameters.
            for (size_t i = 0; i < ps.size(); ++i) {
                place = fmt::format("parameters[{}]", i);
                const json& p = ps[i];
                AnimatorControllerParameter par;
                if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || p["name"].get<std::string>().empty()) {
                    err("expected {\"name\": \"...\", \"type\": \"Float|Int|Bool|Trigger\"}");
                    continue;
                }
                par.name = p["name"].get<std::string>();
                par.nameHash = StringToHash(par.name);
                if (!ParseParameterType(OptString(p, "type"), par.type)) {
                    err(fmt::format("unknown parameter type '{}'", OptString(p, "type")));
                    continue;
                }
                // Compared by hash because FindParam looks parameters up by hash at run time. Two
                // different names with the same hash would be indistinguishable there, so the
                // later one is refused as well.
                bool dup = std::any_of(c->parameters.begin(), c->parameters.end(),
                                       [&](const auto& q) { return q.nameHash == par.nameHash; });
                if (dup) {
                    err(fmt::format("duplicate parameter '{}'", par.name));
                    continue;
                }
                // A default that does not fit is logged, but the parameter stays with its built-in
                // default. A Float accepts a whole number, an Int refuses 1.5, and an Int default
                // of 3000000000 is clamped to 2147483647.
                if (p.contains("default")) {
                    const json& d = p["default"];
                    if (d.is_boolean() && (par.type == AnimatorControllerParameterType::Bool ||
                                           par.type == AnimatorControllerParameterType::Trigger))
                        par.defaultBool = d.get<bool>();
                    else if (d.is_number() && par.type == AnimatorControllerParameterType::Float && std::isfinite(d.get<double>()))
                        par.defaultFloat = d.get<float>();
                    else if (d.is_number_integer() && par.type == AnimatorControllerParameterType::Int)
                        par.defaultInt = static_cast<int32_t>(std::clamp<int64_t>(d.get<int64_t>(), INT32_MIN, INT32_MAX));
                    else
                        err("default does not match the parameter type");
                }
                c->parameters.push_back(std::move(par));
            }
        }
    }

    // Any bad part rejects the whole transition. Dropping only a faulty condition would leave a
    // transition that fires more readily than the file asked for.
    auto readTransition = [&](const json& t, AnimatorTransition& out) -> bool {
        if (!t.is_object() || !t.contains("to") || !t["to"].is_string()) {
            err("expected a transition {\"to\": \"State\", ...}");
            return false;
        }
        out.destination = t["to"].get<std::string>();
        if (!OptBool(t, "hasExitTime", out.hasExitTime, err) || !OptNumber(t, "exitTime", out.exitTime, err) ||
            !OptNumber(t, "duration", out.duration, err))
            return false;
        // A negative duration becomes 0, which StartTransition treats as an immediate switch.
        out.duration = std::max(0.0f, out.duration);
        if (t.contains("conditions")) {
            if (!t["conditions"].is_array()) {
                err("'conditions' must be an array");
                return false;
            }
            for (const json& cj : t["conditions"]) {
                AnimatorCondition cond;
                if (!cj.is_object() || !cj.contains("parameter") || !cj["parameter"].is_string()) {
                    err("expected a condition {\"parameter\": \"...\", \"mode\": \"If\"}");
                    return false;
                }
                cond.parameter = cj["parameter"].get<std::string>();
                int32_t h = StringToHash(cond.parameter);
                bool known = std::any_of(c->parameters.begin(), c->parameters.end(),
                                         [&](const auto& q) { return q.nameHash == h; });
                if (!known) {
                    err(fmt::format("condition on unknown parameter '{}'", cond.parameter));
                    return false;
                }
                // Leaving the mode out means If. A mode that is present but not a string becomes
                // empty and is rejected below.
                std::string mode = cj.contains("mode") ? OptString(cj, "mode") : "If";
                if (!ParseConditionMode(mode, cond.mode)) {
                    err(fmt::format("unknown condition mode '{}'", mode));
                    return false;
                }
                if (!OptNumber(cj, "threshold", cond.threshold, err)) return false;
                out.conditions.push_back(std::move(cond));
            }
        }
        return true;
    };

    // Without layers the controller is still returned with its parameters, and an animator given
    // it has nothing to step.
    if (!doc.contains("layers") || !doc["layers"].is_array()) {
        place = "layers";
        err("expected an array of layers");
        return c;
    }
    const json& ls = doc["layers"];
    for (size_t li = 0; li < ls.size(); ++li) {
        place = fmt::format("layers[{}]", li);
        const json& lj = ls[li];
        if (!lj.is_object()) {
            err("expected a layer object");
            continue;
        }
        AnimatorControllerLayer layer;
        // The fallback name is also part of the full path hash, so state \"Run\" in an unnamed
        // second layer is found as \"Layer 1.Run\".
        layer.name = lj.contains("name") && lj["name"].is_string() ? lj["name"].get<std::string>()
                                                                   : fmt::format("Layer {}", li);
        // The results are ignored on purpose of leniency: a bad weight or ikPass is logged and the
        // layer keeps its default for it.
        OptNumber(lj, "weight", layer.defaultWeight, err);
        OptBool(lj, "ikPass", layer.ikPass, err);
        std::vector<std::pair<std::string, json>> pendingTransitions;  // resolved after every state is read
        if (lj.contains("states") && lj["states"].is_array()) {
            const json& ss = lj["states"];
            // si counts entries in the file and serves only for messages. Transitions use indices
            // into layer.states, which are lower once an entry has been skipped.
            for (size_t si = 0; si < ss.size(); ++si) {
                place = fmt::format("layers[{}].states[{}]", li, si);
                const json& sj = ss[si];
                if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string() ||
                    sj["name"].get<std::string>().empty()) {
                    err("expected a state {\"name\": \"...\"}");
                    continue;
                }
                AnimatorState st;
                st.name = sj["name"].get<std::string>();
                st.nameHash = StringToHash(st.name);
                st.fullPathHash = StringToHash(layer.name + "." + st.name);
                // Names must be unique within a layer because transitions find both their source
                // and their destination by the name's hash. The first state of a name wins.
                if (std::any_of(layer.states.begin(), layer.states.end(),
                                [&](const AnimatorState& o) { return o.nameHash == st.nameHash; })) {
                    err(fmt::format("duplicate state '{}'", st.name));
                    continue;
                }
                OptNumber(sj, "speed", st.speed, err);
                // Gives a state without a usable clip a clip name all the same, so that
                // animationClips and FindClip can still list and find it.
                st.clip.name = st.name;
                if (sj.contains("clip")) {
                    // The clip is copied into the state. The address of that copy, not of the
                    // loaded asset, is what clips_ holds and what the curve applier uses as its
                    // key.
                    if (auto clip = ReadClipValue(sj["clip"], source, place + ".clip")) {
                        st.clip = *clip;
                        if (st.clip.name.empty()) st.clip.name = st.name;
                    }
                }
                if (sj.contains("behaviours") && sj["behaviours"].is_array()) {
                    const json& bs = sj["behaviours"];
                    for (size_t bi = 0; bi < bs.size(); ++bi) {
                        place = fmt::format("layers[{}].states[{}].behaviours[{}]", li, si, bi);
                        const json& bj = bs[bi];
                        // An entry that is not an object gets an empty type and is reported as an
                        // unknown behaviour; only objects with a known type reach the field
                        // reading below.
                        std::string type = bj.is_object() ? OptString(bj, "type") : "";
                        auto it = BehaviourTypes().find(type);
                        if (it == BehaviourTypes().end()) {
                            err(fmt::format("unknown state behaviour '{}'", type));
                            continue;
                        }
                        // make returns the owning pointer and also sets registered, the untyped
                        // address that ReadFields writes the fields through with the help of the
                        // type information.
                        void* registered = nullptr;
                        auto b = it->second.make(&registered);
                        // If the type has no reflection data the fields are reported and ignored,
                        // but the behaviour is still added with its default values.
                        if (bj.contains("fields")) {
                            const reflect::TypeInfo* ti = reflect::Find(it->second.type);
                            if (!ti) {
                                err(fmt::format("state behaviour '{}' has no registered fields", type));
                            } else {
                                reflect::ReadContext ctx;
                                ctx.file = source;
                                ctx.place = place;
                                reflect::ReadFields(*ti, registered, bj["fields"], ctx);
                                ctx.ResolveDeferred();
                            }
                        }
                        // This object is only a prototype. SetController clones it for each
                        // animator, so animators sharing a controller do not share behaviour
                        // state.
                        st.behaviours.push_back({type, std::move(b), it->second.clone});
                    }
                    place = fmt::format("layers[{}].states[{}]", li, si);
                }
                // The source state is remembered by name rather than by pointer, because
                // layer.states is still growing and may move its elements.
                if (sj.contains("transitions") && sj["transitions"].is_array())
                    for (const json& tj : sj["transitions"]) pendingTransitions.push_back({st.name, tj});
                layer.states.push_back(std::move(st));
            }
        } else {
            // The layer is still added, only without states, so the layers after it keep their
            // index.
            err("expected an array of states");
        }
        // Turns the destination name into an index into layer.states. Only this layer is searched,
        // so a transition cannot lead into another layer.
        auto resolve = [&](AnimatorTransition& t) {
            int32_t h = StringToHash(t.destination);
            for (size_t k = 0; k < layer.states.size(); ++k)
                if (layer.states[k].nameHash == h) return t.destinationIndex = int(k), true;
            err(fmt::format("transition to unknown state '{}'", t.destination));
            return false;
        };
        for (auto& [from, tj] : pendingTransitions) {
            place = fmt::format("layers[{}] state '{}' transition", li, from);
            AnimatorTransition t;
            // readTransition has to come first, since resolve looks up the destination that it
            // fills in.
            if (!readTransition(tj, t) || !resolve(t)) continue;
            int32_t fh = StringToHash(from);
            // State names are unique in a layer (duplicates were skipped above).
            auto owner = std::find_if(layer.states.begin(), layer.states.end(),
                                      [&](const AnimatorState& s) { return s.nameHash == fh; });
            if (owner != layer.states.end()) owner->transitions.push_back(std::move(t));
        }
        if (lj.contains("anyStateTransitions") && lj["anyStateTransitions"].is_array()) {
            place = fmt::format("layers[{}].anyStateTransitions", li);
            for (const json& tj : lj["anyStateTransitions"]) {
                AnimatorTransition t;
                if (readTransition(tj, t) && resolve(t)) layer.anyStateTransitions.push_back(std::move(t));
            }
        }
        if (lj.contains("defaultState")) {
            place = fmt::format("layers[{}]", li);
            // An unknown default state is logged and defaultState keeps its initial value.
            std::string d = OptString(lj, "defaultState");
            auto it = std::find_if(layer.states.begin(), layer.states.end(),
                                   [&](const AnimatorState& s) { return s.name == d; });
            if (it == layer.states.end())
                err(fmt::format("unknown default state '{}'", d));
            else
                layer.defaultState = int(it - layer.states.begin());
        }
        c->layers.push_back(std::move(layer));
    }
    return c;
}

// The initialiser of a static local runs once, so every later call does nothing. That lets each
// Animator constructor call this.
void AnimatorController::RegisterLoader() {
    static const bool once = [] {
        Assets::RegisterLoader<AnimatorController>(
            "animator", [](const std::string& path, const std::string& text, std::string& error) -> std::shared_ptr<void> {
                auto c = FromText(text, path);
                if (!c) error = fmt::format("{}: not an animator controller", path);
                return c;
            });
        return true;
    }();
    (void)once;
}

// ---------------------------------------------------------------- animator

Animator::Animator() {
    // The loaders must be known before Awake loads either kind of controller asset, or a
    // controller file refers to a clip asset.
    AnimatorController::RegisterLoader();
    AnimatorOverrideController::RegisterLoader();
    AnimationClip::RegisterLoader();
}

Animator::~Animator() {
    controllerHandle_.Release();
    overrideHandle_.Release();
}

int32_t Animator::StringToHash(const std::string& name) { return engine::StringToHash(name); }

// Keeps two views of what is played: controller_ is the base controller with the parameters,
// layers and states, while runtime_ is what was passed in and decides the clips. They are the same
// object unless an override controller is used. Null stops playback and clears everything.
void Animator::SetController(std::shared_ptr<const RuntimeAnimatorController> controller) {
    std::shared_ptr<const AnimatorController> base;
    if (auto ov = std::dynamic_pointer_cast<const AnimatorOverrideController>(controller))
        base = ov->runtimeAnimatorController();
    else
        base = std::dynamic_pointer_cast<const AnimatorController>(controller);
    // Reached by a non-null controller that yields no base. It is then handled like null, so
    // whatever was playing before stops.
    if (controller && !base) {
        Debug::LogWarning("Animator.SetController: an override controller without a base controller plays nothing");
        controller.reset();
    }
    // Swapping overrides over the same base keeps parameters, current states, running transitions
    // and behaviours. Rebind resets controller_ and layers_ first precisely so that this shortcut
    // is not taken.
    if (base && base == controller_ && !layers_.empty()) {
        // Same layers and states: only what they play changes.
        runtime_ = std::move(controller);
        ResolveClips(true);
        return;
    }
    // Everything tied to the previous controller goes: clips_ holds raw pointers into its states
    // and curves_ caches targets by those pointers. States that were playing get no OnStateExit
    // here.
    controller_ = std::move(base);
    runtime_ = std::move(controller);
    params_.clear();
    layers_.clear();
    clips_.clear();
    heldClips_.clear();
    curves_.Clear();
    if (!controller_) return;
    // params_ has one entry per controller parameter in the same order, so an index from FindParam
    // is valid for both.
    for (auto& p : controller_->parameters) {
        Param v;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        v.b = p.defaultBool;
        params_.push_back(v);
    }
    for (auto& l : controller_->layers) {
        Layer layer;
        layer.weight = l.defaultWeight;
        // A state of -1 marks a layer with nothing to play, which the stepping, info and curve
        // code test for before they index the states.
        layer.current.state = l.states.empty() ? -1 : l.defaultState;
        for (auto& s : l.states) {
            std::vector<std::shared_ptr<StateMachineBehaviour>> list;
            for (auto& b : s.behaviours)
                if (b.prototype && b.clone) list.push_back(b.clone(*b.prototype));
            layer.behaviours.push_back(std::move(list));
        }
        layers_.push_back(std::move(layer));
    }
    ResolveClips(false);
}

// Fills clips_[layer][state] with the override for a state's clip, or with the state's own clip if
// there is none. With keepNormalisedTime the playing states also keep their relative position when
// the new clip has another length.
void Animator::ResolveClips(bool keepNormalisedTime) {
    // The clips played so far stay alive until their lengths have been read.
    std::vector<std::vector<const AnimationClip*>> old = std::move(clips_);
    std::vector<std::shared_ptr<const AnimationClip>> oldHeld = std::move(heldClips_);
    clips_.assign(controller_ ? controller_->layers.size() : 0, {});
    heldClips_.clear();
    // Step compares this number with the controller's current version to notice overrides that
    // were edited after this point.
    runtimeVersion_ = runtime_ ? runtime_->version() : 0;
    for (size_t l = 0; l < clips_.size(); ++l)
        for (auto& st : controller_->layers[l].states) {
            std::shared_ptr<const AnimationClip> o = runtime_ ? runtime_->OverrideOf(st.clip) : nullptr;
            // clips_ holds plain pointers. The state's own clip lives as long as controller_,
            // while an override clip is kept alive by heldClips_, so both vectors must be rebuilt
            // together. The pointer is taken before o is moved away below.
            clips_[l].push_back(o ? o.get() : &st.clip);
            if (o) heldClips_.push_back(std::move(o));
        }
    // The applier caches its targets by clip address, and a later clip could get the address of
    // one that has been freed.
    curves_.Clear();
    if (!keepNormalisedTime || old.size() != clips_.size()) return;
    for (size_t l = 0; l < layers_.size() && l < clips_.size(); ++l) {
        for (Playing* p : {&layers_[l].current, &layers_[l].next}) {
            if (p->state < 0 || size_t(p->state) >= clips_[l].size() || size_t(p->state) >= old[l].size()) continue;
            // One second into a two second clip that is replaced by a three second one gives 1 / 2
            // * 3 = 1.5 s, still halfway. If either length is not positive there is no ratio to
            // keep and the time stays as it is.
            float before = old[l][size_t(p->state)]->length, now = clips_[l][size_t(p->state)]->length;
            if (before > 0 && now > 0) p->time = p->time / before * now;
        }
    }
}

// Gives null when nothing is set or when a plain controller is playing.
std::shared_ptr<AnimatorOverrideController> Animator::overrideController() const {
    // Override controllers are created mutable (in code or by the loader); the animator only holds them as const.
    return std::const_pointer_cast<AnimatorOverrideController>(
        std::dynamic_pointer_cast<const AnimatorOverrideController>(runtime_));
}

// Returns the clip the state would play after overrides, whether or not it is playing now, and
// null for any index out of range.
const AnimationClip* Animator::PlayingClip(int layer, int state) const {
    if (layer < 0 || size_t(layer) >= clips_.size() || state < 0 || size_t(state) >= clips_[size_t(layer)].size())
        return nullptr;
    return clips_[size_t(layer)][size_t(state)];
}

// Lists one clip per name, the first found in layer and state order, which is also the one
// FindClip returns. The pointers lead into this controller and are valid only while it lives
// unchanged.
std::vector<const AnimationClip*> AnimatorController::animationClips() const {
    std::vector<const AnimationClip*> out;
    for (auto& l : layers)
        for (auto& st : l.states)
            if (std::none_of(out.begin(), out.end(), [&](const AnimationClip* c) { return c->name == st.clip.name; }))
                out.push_back(&st.clip);
    return out;
}

const AnimationClip* AnimatorController::FindClip(const std::string& clipName) const {
    for (auto& l : layers)
        for (auto& st : l.states)
            if (st.clip.name == clipName) return &st.clip;
    return nullptr;
}

// Starts over with the same controller: parameters return to their defaults, layers to their
// default states, and behaviours are cloned anew. r keeps the controller alive while the members
// are reset.
void Animator::Rebind() {
    auto r = runtime_;
    controller_.reset();
    layers_.clear();
    SetController(std::move(r));
}

const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
    // Static, so that the returned reference stays valid when there is no controller.
    static const std::vector<AnimatorControllerParameter> kNone;
    return controller_ ? controller_->parameters : kNone;
}

// at() throws std::out_of_range for a bad index. A negative one becomes a huge size_t and so
// throws as well.
const AnimatorControllerParameter& Animator::GetParameter(int index) const { return parameters().at(size_t(index)); }

int Animator::FindParam(int32_t hash) const {
    const auto& ps = parameters();
    for (size_t i = 0; i < ps.size(); ++i)
        if (ps[i].nameHash == hash) return int(i);
    return -1;
}

// The common gate of the parameter accessors: returns the index, or -1 after a warning when the
// parameter is missing or of another type. Callers then do nothing or return zero or false.
int Animator::CheckParam(int32_t hash, AnimatorControllerParameterType type, const char* op) const {
    int i = FindParam(hash);
    if (i < 0) {
        Debug::LogWarningf("Animator.{}: parameter with hash {} does not exist", op, hash);
        return -1;
    }
    auto t = parameters()[size_t(i)].type;
    // Bool and Trigger may stand in for each other only when reading, so GetBool works on a
    // trigger but SetBool does not. The op text decides which it is, not just the log message, so
    // every getter must pass a name beginning with \"Get\".
    bool boolish = type == AnimatorControllerParameterType::Bool || type == AnimatorControllerParameterType::Trigger;
    bool ok = t == type || (boolish && (t == AnimatorControllerParameterType::Bool ||
                                         t == AnimatorControllerParameterType::Trigger) &&
                            std::string_view(op).starts_with("Get"));
    if (!ok) {
        Debug::LogWarningf("Animator.{}: parameter '{}' is of another type", op, parameters()[size_t(i)].name);
        return -1;
    }
    return i;
}

// Setting the value directly also drops the smoothing velocity, so a later damped call starts from
// rest.
void Animator::SetFloat(int32_t hash, float v) {
    if (int i = CheckParam(hash, AnimatorControllerParameterType::Float, "SetFloat"); i >= 0) {
        params_[size_t(i)].f = v;
        params_[size_t(i)].velocity = 0;
    }
}

// Moves the value toward v a little per call. The velocity is kept in the parameter between calls,
// so this is meant to be called repeatedly, with the time passed since the last call.
void Animator::SetFloat(int32_t hash, float v, float dampTime, float deltaTime) {
    int i = CheckParam(hash, AnimatorControllerParameterType::Float, "SetFloat");
    if (i < 0) return;
    Param& p = params_[size_t(i)];
    // Without a damping time the target is taken at once. With a damping time but no elapsed time
    // the value stays where it is.
    if (dampTime <= 0 || deltaTime <= 0) {
        if (dampTime <= 0) p.f = v, p.velocity = 0;
        return;
    }
    p.f = Mathf::SmoothDamp(p.f, v, p.velocity, dampTime, Mathf::Infinity, deltaTime);
}

float Animator::GetFloat(int32_t hash) const {
    int i = CheckParam(hash, AnimatorControllerParameterType::Float, "GetFloat");
    return i < 0 ? 0.0f : params_[size_t(i)].f;
}

void Animator::SetInteger(int32_t hash, int32_t v) {
    if (int i = CheckParam(hash, AnimatorControllerParameterType::Int, "SetInteger"); i >= 0) params_[size_t(i)].i = v;
}

int32_t Animator::GetInteger(int32_t hash) const {
    int i = CheckParam(hash, AnimatorControllerParameterType::Int, "GetInteger");
    return i < 0 ? 0 : params_[size_t(i)].i;
}

void Animator::SetBool(int32_t hash, bool v) {
    if (int i = CheckParam(hash, AnimatorControllerParameterType::Bool, "SetBool"); i >= 0) params_[size_t(i)].b = v;
}

bool Animator::GetBool(int32_t hash) const {
    int i = CheckParam(hash, AnimatorControllerParameterType::Bool, "GetBool");
    return i >= 0 && params_[size_t(i)].b;
}

// The flag stays set until a transition with a condition on it is taken or ResetTrigger is called,
// so a trigger can be set ahead of the moment it is used.
void Animator::SetTrigger(int32_t hash) {
    if (int i = CheckParam(hash, AnimatorControllerParameterType::Trigger, "SetTrigger"); i >= 0) params_[size_t(i)].b = true;
}

void Animator::ResetTrigger(int32_t hash) {
    if (int i = CheckParam(hash, AnimatorControllerParameterType::Trigger, "ResetTrigger"); i >= 0)
        params_[size_t(i)].b = false;
}

std::string Animator::GetLayerName(int layer) const {
    if (!controller_ || layer < 0 || layer >= int(controller_->layers.size())) return {};
    return controller_->layers[size_t(layer)].name;
}

int Animator::GetLayerIndex(const std::string& name) const {
    if (!controller_) return -1;
    for (size_t i = 0; i < controller_->layers.size(); ++i)
        if (controller_->layers[i].name == name) return int(i);
    return -1;
}

// An index out of range quietly reads as 0, whereas SetLayerWeight warns about it.
float Animator::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < int(layers_.size()) ? layers_[size_t(layer)].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (layer < 0 || layer >= int(layers_.size())) {
        Debug::LogWarningf("Animator.SetLayerWeight: layer index {} is out of bounds", layer);
        return;
    }
    // A NaN or infinite weight would spread into the blended values, so the previous weight is
    // kept. Finite weights are stored without clamping.
    if (!std::isfinite(weight)) return;
    layers_[size_t(layer)].weight = weight;
}

// Describes a playing state as user code sees it. A layer without a state or a bad index gives a
// default info.
AnimatorStateInfo Animator::Info(int layer, const Playing& p) const {
    AnimatorStateInfo info;
    if (!controller_ || layer < 0 || layer >= int(controller_->layers.size()) || p.state < 0) return info;
    const AnimatorState& s = controller_->layers[size_t(layer)].states[size_t(p.state)];
    const AnimationClip& clip = ClipOf(layer, p.state);
    info.fullPathHash = s.fullPathHash;
    info.shortNameHash = s.nameHash;
    // The time of a looping clip is not wrapped, so the whole part counts finished loops: 5 s into
    // a 2 s clip is 2.5, halfway through the third loop.
    info.normalizedTime = p.time / clip.length;
    info.speed = s.speed;
    // The time one pass takes at the state's speed: a 2 s clip at speed 2 or -2 reports 1 s. The
    // animator's own speed is not included, and a speed of 0 never finishes.
    info.length = s.speed != 0 ? clip.length / std::fabs(s.speed) : Mathf::Infinity;
    info.loop = clip.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= int(layers_.size())) return {};
    return Info(layer, layers_[size_t(layer)].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    // next keeps its old content after a transition ends, so it means something only while
    // inTransition is set.
    if (layer < 0 || layer >= int(layers_.size()) || !layers_[size_t(layer)].inTransition) return {};
    return Info(layer, layers_[size_t(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < int(layers_.size()) && layers_[size_t(layer)].inTransition;
}

bool Animator::HasState(int layer, int32_t stateHash) const {
    if (!controller_ || layer < 0 || layer >= int(controller_->layers.size())) return false;
    for (auto& s : controller_->layers[size_t(layer)].states)
        if (s.nameHash == stateHash || s.fullPathHash == stateHash) return true;
    return false;
}

// Switches without a fade. A negative layer searches all layers and the first one with a match is
// used. The new state is not entered here: StepLayer calls OnStateEnter at the next step.
void Animator::Play(int32_t stateHash, int layer, float normalizedTime) {
    if (!controller_) return;
    for (int l = 0; l < int(controller_->layers.size()); ++l) {
        if (layer >= 0 && l != layer) continue;
        const auto& states = controller_->layers[size_t(l)].states;
        for (int s = 0; s < int(states.size()); ++s) {
            if (states[size_t(s)].nameHash != stateHash && states[size_t(s)].fullPathHash != stateHash) continue;
            Layer& L = layers_[size_t(l)];
            // During a fade both states have been entered, so both get their OnStateExit. One that
            // was never entered gets none.
            if (L.inTransition && L.next.entered) ExitState(l, L.next);
            if (L.current.entered) ExitState(l, L.current);
            L.inTransition = false;
            // normalizedTime is a fraction of the clip, so 0.25 of a 2 s clip starts at 0.5 s. A
            // value that is not finite starts at the beginning.
            L.current = Playing{s, std::isfinite(normalizedTime) ? normalizedTime * ClipOf(l, s).length : 0, false};
            return;
        }
    }
    Debug::LogWarningf("Animator.Play: state with hash {} could not be found", stateHash);
}

// Matches the short state name only, while Play also takes the full path. The duration is in
// seconds, and the new state is entered during this call.
void Animator::CrossFadeInFixedTime(const std::string& stateName, float duration, int layer) {
    if (!controller_) return;
    int32_t h = StringToHash(stateName);
    for (int l = 0; l < int(controller_->layers.size()); ++l) {
        if (layer >= 0 && l != layer) continue;
        const auto& states = controller_->layers[size_t(l)].states;
        for (int s = 0; s < int(states.size()); ++s)
            if (states[size_t(s)].nameHash == h) {
                StartTransition(l, s, duration);
                return;
            }
    }
    Debug::LogWarningf("Animator.CrossFade: state '{}' could not be found", stateName);
}

// All conditions must hold. A transition with neither conditions nor an exit time is therefore
// taken at the first check.
bool Animator::ConditionsHold(const AnimatorTransition& t, const Playing& from, const AnimationClip* fromClip) const {
    if (t.hasExitTime && fromClip) {
        // The small tolerance lets a time pass that rounding left just short of the exit time. An
        // exitTime of 0.9 on a 2 s clip is reached at 1.8 s, and since loop time is not wrapped
        // the test stays true in later loops.
        if (from.time / fromClip->length + 1e-6f < t.exitTime) return false;
    }
    for (auto& c : t.conditions) {
        int i = FindParam(StringToHash(c.parameter));
        if (i < 0) return false;
        const Param& p = params_[size_t(i)];
        auto type = parameters()[size_t(i)].type;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = p.b; break;
            case AnimatorConditionMode::IfNot: ok = !p.b; break;
            case AnimatorConditionMode::Greater:
                // Int values are compared with the threshold unrounded, so a threshold of 2.5 is
                // exceeded from 3 on.
                ok = type == AnimatorControllerParameterType::Int ? p.i > c.threshold : p.f > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                ok = type == AnimatorControllerParameterType::Int ? p.i < c.threshold : p.f < c.threshold;
                break;
            // The threshold is cut to a whole number here, so 2.9 compares as 2.
            case AnimatorConditionMode::Equals: ok = p.i == int32_t(c.threshold); break;
            case AnimatorConditionMode::NotEqual: ok = p.i != int32_t(c.threshold); break;
        }
        if (!ok) return false;
    }
    return true;
}

// Called only for the transition that is taken, so triggers named by one that failed stay set.
// Layers step in order, so a trigger used in layer 0 is already cleared when layer 1 checks its
// transitions.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
    for (auto& c : t.conditions) {
        int i = FindParam(StringToHash(c.parameter));
        if (i >= 0 && parameters()[size_t(i)].type == AnimatorControllerParameterType::Trigger) params_[size_t(i)].b = false;
    }
}

void Animator::EnterState(int layer, Playing& p) {
    // Set before the callbacks, so that a callback calling Play makes this state exit properly and
    // the state is not entered a second time.
    p.entered = true;
    if (p.state < 0) return;
    AnimatorStateInfo info = Info(layer, p);
    // A copy of the list: a callback may swap the controller, which destroys the layer's own list,
    // and the copied pointers keep the behaviours alive until the loop ends.
    auto list = layers_[size_t(layer)].behaviours[size_t(p.state)];
    for (auto& b : list) Guarded([&] { b->OnStateEnter(*this, info, layer); });
    // A callback may have destroyed the animator or left it with fewer layers.
    if (!alive() || layer >= int(layers_.size())) return;
    // Fires events lying exactly at the start time. Advance leaves its starting time out, so
    // without this an event at 0 would be missed on the first pass.
    FireEvents(ClipOf(layer, p.state), p.time, p.time, true);
}

// Leaves changing the layer to the caller; p may be a copy of a state that has already been
// replaced, as at the end of a fade.
void Animator::ExitState(int layer, const Playing& p) {
    if (p.state < 0) return;
    AnimatorStateInfo info = Info(layer, p);
    auto list = layers_[size_t(layer)].behaviours[size_t(p.state)];
    for (auto& b : list) Guarded([&] { b->OnStateExit(*this, info, layer); });
}

void Animator::StartTransition(int layer, int to, float duration) {
    Layer& L = layers_[size_t(layer)];
    // With A fading to B and a new transition to C, A exits, B becomes current and the fade runs
    // from B to C. B brings its entered flag and time along, so it is not entered again.
    if (L.inTransition) {
        // Interrupted: the state being faded to becomes the one faded from.
        if (L.current.entered) ExitState(layer, L.current);
        L.current = L.next;
        L.inTransition = false;
    }
    // An immediate switch exits the old state before it enters the new one, all within this call.
    if (duration <= 0) {
        if (L.current.entered) ExitState(layer, L.current);
        L.current = Playing{to, 0, false};
        EnterState(layer, layers_[size_t(layer)].current);
        return;
    }
    // With a fade the order is the other way round: the new state is entered now, and the old one
    // exits only when StepLayer finishes the fade.
    L.next = Playing{to, 0, false};
    L.inTransition = true;
    L.transitionTime = 0;
    L.transitionDuration = duration;
    EnterState(layer, layers_[size_t(layer)].next);
}

// Fires the events in the interval after from up to and including to, in clip time that is not
// wrapped for loops. includeFrom adds the starting moment itself.
void Animator::FireEvents(const AnimationClip& clip, float from, float to, bool includeFrom) {
    if (!fireEvents || clip.events.empty()) return;
    // Backward playback fires nothing, and neither does a step that did not move.
    if (to < from || (to == from && !includeFrom)) return;
    const float len = clip.length;
    std::vector<std::pair<float, const std::string*>> due;
    auto consider = [&](float t, const std::string& fn) {
        // Leaving out the start and including the end makes consecutive steps meet without
        // overlap: an event at 0.5 s fires in the step from 0 to 0.5 and not again in the one from
        // 0.5 to 1.
        if ((t > from || (includeFrom && t == from)) && t <= to) due.push_back({t, &fn});
    };
    if (!clip.loop) {
        for (auto& e : clip.events) consider(e.time, e.functionName);
    } else {
        // k numbers the loops the step touches. For a 2 s clip with an event at 0.5 s, a step from
        // 3.9 to 4.6 covers loops 1 and 2, giving times 2.5 and 4.5, and only 4.5 lies in the
        // step.
        int64_t k0 = int64_t(std::floor(from / len));
        // The cap bounds the work when a long step meets a very short clip. Events in loops beyond
        // it are dropped, not delayed.
        int64_t k1 = std::min<int64_t>(int64_t(std::floor(to / len)), k0 + kMaxLoopsPerStep);
        for (int64_t k = k0; k <= k1; ++k)
            for (auto& e : clip.events) {
                // An event at the very end of a loop is the same moment as the next loop's start.
                if (e.time >= len && k < k1) continue;
                consider(float(k) * len + e.time, e.functionName);
            }
    }
    // A stable sort keeps events at the same time in the order the clip lists them.
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // The names are copied before anything is called, because due points into the clip and a
    // receiver may swap the controller that owns it.
    std::vector<std::string> names;
    for (auto& d : due) names.push_back(*d.second);
    for (auto& n : names) {
        if (!alive()) return;
        SendEvent(n);
    }
}

// Calls the named method on every component of the object that has it, not just on the first, and
// logs an error when there is none.
void Animator::SendEvent(const std::string& function) {
    // The components are collected first, since a called method may add or remove some. One that
    // has gone by its turn yields null and is skipped.
    std::vector<Ref<Component>> targets;
    for (auto& c : gameObject().components()) targets.emplace_back(c.get());
    bool received = false;
    for (auto& r : targets) {
        Component* c = r.get();
        if (!c) continue;
        const reflect::TypeInfo* ti = reflect::FindFor(c);
        if (!ti) continue;
        const reflect::MethodInfo* m = ti->FindMethod(function);
        // Only methods without parameters can receive an event, because nothing is passed to them.
        // One that takes arguments does not count as a receiver.
        if (!m || !m->args.empty()) continue;
        received = true;
        void* self = ti->Cast(c);
        Guarded([&] { m->Invoke(self, nullptr, 0); });
    }
    if (!received)
        Debug::LogErrorf("AnimationEvent '{}' on object '{}' has no receiver! Are you missing a component?", function,
                         gameObject().GetName());
}

// Moves a state along its clip. dt already contains the animator's speed and the state's speed
// comes on top: 0.1 s at state speed 2 moves 0.2 s.
void Animator::Advance(int layer, Playing& p, float dt) {
    if (p.state < 0) return;
    const AnimatorState& s = controller_->layers[size_t(layer)].states[size_t(p.state)];
    const AnimationClip& clip = ClipOf(layer, p.state);
    float from = p.time;
    float to = from + dt * s.speed;
    // A clip that does not loop stops at either end. Once there, from equals to and its last event
    // does not fire again. Looping time runs on without wrapping, which FireEvents and
    // normalizedTime rely on.
    if (!clip.loop) to = std::clamp(to, 0.0f, clip.length);
    // Stored before the events fire, so a receiver asking for the state info sees the new time.
    p.time = to;
    FireEvents(clip, from, to, false);
}

// One step of a layer: enter the state if needed, advance it, then either continue the running
// fade or look for a transition and update the behaviours. While a fade runs, no transitions are
// checked and OnStateUpdate is not called.
void Animator::StepLayer(int l, float dt) {
    const AnimatorControllerLayer& def = controller_->layers[size_t(l)];
    if (layers_[size_t(l)].current.state < 0) return;
    // True on the first step after Play or a newly set controller, since neither enters the state
    // itself.
    if (!layers_[size_t(l)].current.entered) {
        EnterState(l, layers_[size_t(l)].current);
        if (!alive()) return;
    }
    Layer& L = layers_[size_t(l)];
    Advance(l, L.current, dt);
    if (L.inTransition) {
        Advance(l, L.next, dt);
        // The fade runs on dt, so the animator's speed affects it but the speeds of the two states
        // do not.
        L.transitionTime += dt;
        if (L.transitionTime >= L.transitionDuration) {
            // The old state is copied and the layer switched before ExitState, so OnStateExit
            // already finds the new state as current and no transition running.
            Playing old = L.current;
            L.current = L.next;
            L.inTransition = false;
            ExitState(l, old);
        }
        return;
    }
    const AnimationClip* cur = &ClipOf(l, L.current.state);
    auto tryList = [&](const std::vector<AnimatorTransition>& list, bool anyState) {
        for (auto& t : list) {
            // Without this an any-state transition whose condition stays true would restart its
            // own destination at every step.
            if (anyState && t.destinationIndex == L.current.state) continue;
            if (!ConditionsHold(t, L.current, cur)) continue;
            // Cleared before the transition starts, so the callbacks of the new state already see
            // the trigger as used.
            ConsumeTriggers(t);
            StartTransition(l, t.destinationIndex, t.duration);
            return true;
        }
        return false;
    };
    // Any-state transitions come first, and the state's own are tried only if none was taken. The
    // first match in list order wins, so a step starts at most one transition from these lists.
    if (!tryList(def.anyStateTransitions, true)) tryList(def.states[size_t(L.current.state)].transitions, false);
    if (!alive()) return;
    Layer& after = layers_[size_t(l)];
    // Taken after the transition check: following an immediate switch it describes the new state,
    // while at the start of a fade it still describes the old one.
    AnimatorStateInfo info = Info(l, after.current);
    if (after.current.state >= 0) {
        auto list = after.behaviours[size_t(after.current.state)];
        for (auto& b : list) Guarded([&] { b->OnStateUpdate(*this, info, l); });
    }
}

void Animator::Step(float deltaTime) {
    if (!controller_ || !std::isfinite(deltaTime)) return;
    // An override was edited since the clips were resolved, so they are looked up again while the
    // playing states keep their relative position.
    if (runtime_ && runtime_->version() != runtimeVersion_) ResolveClips(true);
    // A negative deltaTime counts as 0. Playing backward is done through a negative speed instead.
    float dt = std::max(0.0f, deltaTime) * speed;
    // The size is read again and alive() tested for each layer, since the callbacks of the layer
    // before may have changed either.
    for (int l = 0; l < int(layers_.size()) && alive(); ++l) StepLayer(l, dt);
    if (!alive() || !controller_) return;
    // Curves are applied after all layers have moved, so one pose is written per step, and IK runs
    // last so that receivers can adjust that pose.
    if (applyCurves) ApplyCurves();
    if (alive() && controller_) RunIKPass();
}

void Animator::ApplyCurves() {
    bool any = false;
    // Looks at the clips of all states, not only the playing ones, and leaves the object untouched
    // when none has curves.
    for (auto& perLayer : clips_)
        for (const AnimationClip* c : perLayer) any = any || CurveApplier::Animates(c);
    if (!any) return;
    curves_.SetRoot(&gameObject());
    curves_.BeginFrame();
    // Layer order matters, as each layer is blended over the result of those before it by its
    // weight.
    for (size_t l = 0; l < layers_.size(); ++l) {
        const Layer& L = layers_[l];
        if (L.current.state < 0) continue;
        const AnimationClip* a = &ClipOf(int(l), L.current.state);
        const AnimationClip* b = L.inTransition && L.next.state >= 0 ? &ClipOf(int(l), L.next.state) : nullptr;
        // The share of the next state: 0.1 s into a 0.4 s fade gives 0.25. Outside a fade it is 0
        // and only clip a counts.
        float progress = L.inTransition && L.transitionDuration > 0 ? L.transitionTime / L.transitionDuration : 0;
        curves_.SampleLayer(a, L.current.time, b, b ? L.next.time : 0, progress, L.weight);
    }
    curves_.Commit();
}

// Calls every active receiver on this object once for each layer with ikPass set, passing the
// layer index.
void Animator::RunIKPass() {
    for (size_t l = 0; l < controller_->layers.size(); ++l) {
        if (!controller_->layers[l].ikPass) continue;
        // By index: a receiver may add components while it runs.
        for (size_t i = 0; i < gameObject().components().size(); ++i) {
            Component* c = gameObject().components()[i].get();
            auto* receiver = CrossCast<AnimatorIKReceiver>(c);
            if (!receiver || !c->alive() || !c->isActiveAndEnabled()) continue;
            Guarded([&] { receiver->OnAnimatorIK(int(l)); });
            // The receiver may have destroyed the animator or cleared the controller, whose layers
            // the outer loop is still reading.
            if (!alive() || !controller_) return;
        }
    }
}

void Animator::Awake() {
    // A controller set from code before Awake takes precedence over the assets.
    if (controller_) return;
    if (!overrideControllerAsset.empty()) {
        overrideHandle_ = LoadAsset<AnimatorOverrideController>(overrideControllerAsset.address);
        // Waits for the load, so a controller is in place before the first Update. If the override
        // asset cannot be loaded, the plain controller asset below is tried.
        overrideHandle_.WaitForCompletion();
        if (auto c = overrideHandle_.shared()) {
            SetController(std::move(c));
            return;
        }
    }
    if (controllerAsset.empty()) return;
    controllerHandle_ = LoadAsset<AnimatorController>(controllerAsset.address);
    controllerHandle_.WaitForCompletion();
    if (auto c = controllerHandle_.shared()) SetController(std::move(c));
}

void Animator::Update() {
    Step(updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

}  // namespace engine

using QmAnimator = engine::Animator;
QM_REFLECT(QmAnimator) {
    // The strings are the names under which reflection knows the fields and may differ from the
    // members, as \"controller\" does from controllerAsset. Changing one breaks the data that uses
    // it.
    engine::reflect::Type<engine::Animator>("Animator")
        .Base<engine::Component>()
        .Field("controller", &engine::Animator::controllerAsset)
        .Field("overrideController", &engine::Animator::overrideControllerAsset)
        .Field("applyCurves", &engine::Animator::applyCurves)
        .Field("updateMode", &engine::Animator::updateMode)
        .Field("speed", &engine::Animator::speed)
        .Field("fireEvents", &engine::Animator::fireEvents);
}

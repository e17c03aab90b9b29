/*
 * Reads animation clips from JSON and applies their curves to the objects below a root. Reading is
 * forgiving: a bad event or curve is logged and left out, and the rest of the clip stays usable.
 * CurveApplier resolves each curve once to a shared target, then blends in memory and touches the
 * scene only at the end. A frame runs as BeginFrame, SampleLayer for each layer from the lowest
 * up, then Commit; each layer blends over the value the earlier ones left in the target.
 */
#include "engine/animation_clip.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/asset_text.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace engine {

using nlohmann::json;

namespace {

// Accepts "active" or a vector name, a dot and one letter from x to z: "localPosition.y" is 13 + 2
// characters long and gives axis 'y' - 'x' = 1. On failure p and axis keep their old values.
bool ParseProperty(const std::string& s, CurveProperty& p, int& axis) {
    static const std::pair<const char*, CurveProperty> kVectors[] = {{"localPosition", CurveProperty::LocalPosition},
                                                                     {"localEulerAngles", CurveProperty::LocalEulerAngles},
                                                                     {"localScale", CurveProperty::LocalScale}};
    if (s == "active") return p = CurveProperty::Active, axis = 0, true;
    for (auto& [name, prop] : kVectors) {
        std::string n(name);
        if (s.size() == n.size() + 2 && s.compare(0, n.size(), n) == 0 && s[n.size()] == '.') {
            char c = s[n.size() + 1];
            if (c < 'x' || c > 'z') return false;
            p = prop;
            axis = c - 'x';
            return true;
        }
    }
    return false;
}

bool Finite(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

}  // namespace

float AnimationClip::SampleTime(float t) const {
    if (!(length > 0)) return 0;
    if (loop) {
        float r = std::fmod(t, length);
        return r < 0 ? r + length : r;
    }
    return std::clamp(t, 0.0f, length);
}

// Returns false only when j is not an object; every other error is logged and reading goes on.
// Each key is tested with contains first, because operator[] on a const json object must not be
// given a missing key.
bool AnimationClip::Read(const json& j, AnimationClip& out, const std::string& source, const std::string& place) {
    auto err = [&](const std::string& where, const std::string& msg) {
        Debug::LogError(fmt::format("{}: {}: {}", source, where, msg));
    };
    if (!j.is_object()) {
        err(place, "expected a clip object");
        return false;
    }
    if (j.contains("name") && j["name"].is_string()) out.name = j["name"].get<std::string>();
    // The length must be read before the events, whose times are checked against it.
    if (j.contains("length")) {
        if (!Finite(j["length"]) || !(j["length"].get<double>() > 0))
            err(place, "clip length must be a number above 0; using 1");
        else
            out.length = j["length"].get<float>();
    }
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean())
            err(place, "'loop' must be true or false");
        else
            out.loop = j["loop"].get<bool>();
    }
    if (j.contains("events")) {
        const json& es = j["events"];
        if (!es.is_array()) err(place + ".events", "expected an array");
        for (size_t i = 0; es.is_array() && i < es.size(); ++i) {
            std::string where = fmt::format("{}.events[{}]", place, i);
            const json& ej = es[i];
            if (!ej.is_object() || !ej.contains("function") || !ej["function"].is_string() ||
                ej["function"].get<std::string>().empty()) {
                err(where, "expected an event {\"time\": t, \"function\": \"Name\"}");
                continue;
            }
            AnimationEvent ev;
            ev.functionName = ej["function"].get<std::string>();
            if (ej.contains("time")) {
                if (!Finite(ej["time"])) {
                    err(where, "'time' must be a number");
                    continue;
                }
                ev.time = ej["time"].get<float>();
            }
            // Both ends count as inside, so an event at exactly the clip's length is kept.
            if (ev.time < 0 || ev.time > out.length) {
                err(where, fmt::format("event '{}' lies outside the clip", ev.functionName));
                continue;
            }
            out.events.push_back(std::move(ev));
        }
        // The stable sort keeps events with equal times in the order they were listed.
        std::stable_sort(out.events.begin(), out.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    if (j.contains("curves")) {
        const json& cs = j["curves"];
        if (!cs.is_array()) err(place + ".curves", "expected an array");
        for (size_t i = 0; cs.is_array() && i < cs.size(); ++i) {
            std::string where = fmt::format("{}.curves[{}]", place, i);
            const json& cj = cs[i];
            if (!cj.is_object() || !cj.contains("property") || !cj["property"].is_string()) {
                err(where, "expected a curve {\"path\": \"...\", \"property\": \"...\", \"keys\": [...]}");
                continue;
            }
            AnimationCurveBinding b;
            if (cj.contains("path")) {
                if (!cj["path"].is_string()) {
                    err(where, "'path' must be a string");
                    continue;
                }
                b.path = cj["path"].get<std::string>();
            }
            std::string prop = cj["property"].get<std::string>();
            // With a component given, the property is a free field name that cannot be checked
            // here; Resolve looks it up on the real object. Without one it must be a name that
            // ParseProperty knows.
            if (cj.contains("component")) {
                if (!cj["component"].is_string() || cj["component"].get<std::string>().empty() || prop.empty()) {
                    err(where, "a component curve needs a component type name and a field name");
                    continue;
                }
                b.property = CurveProperty::ComponentFloat;
                b.componentType = cj["component"].get<std::string>();
                b.field = prop;
            } else if (!ParseProperty(prop, b.property, b.axis)) {
                err(where, fmt::format("unknown property '{}'", prop));
                continue;
            }
            if (!cj.contains("keys") || !cj["keys"].is_array() || cj["keys"].empty()) {
                err(where, "expected a non-empty array of keys [time, value, inTangent, outTangent]");
                continue;
            }
            std::vector<Keyframe> keys;
            bool ok = true;
            for (size_t k = 0; k < cj["keys"].size() && ok; ++k) {
                // Time and value must be finite, but a tangent is only refused when it is NaN.
                const json& kj = cj["keys"][k];
                bool shape = kj.is_array() && kj.size() == 4 && Finite(kj[0]) && Finite(kj[1]) && kj[2].is_number() &&
                             kj[3].is_number() && !std::isnan(kj[2].get<double>()) && !std::isnan(kj[3].get<double>());
                if (!shape) {
                    err(fmt::format("{}.keys[{}]", where, k), "expected [time, value, inTangent, outTangent]");
                    ok = false;
                    break;
                }
                Keyframe key{kj[0].get<float>(), kj[1].get<float>(), kj[2].get<float>(), kj[3].get<float>()};
                // Times must strictly increase, and they are compared after conversion to float,
                // so two that round to the same float are refused. One bad key drops the whole
                // curve: times 0, 0.5, 0.5 leave nothing of it.
                if (!keys.empty() && !(key.time > keys.back().time)) {
                    err(fmt::format("{}.keys[{}]", where, k), "keys must be in increasing time order");
                    ok = false;
                    break;
                }
                keys.push_back(key);
            }
            if (!ok) continue;
            b.curve.keys = std::move(keys);  // already in order
            out.curves.push_back(std::move(b));
        }
    }
    return true;
}

std::shared_ptr<AnimationClip> AnimationClip::FromText(const std::string& text, const std::string& source) {
    json doc;
    if (!asset_text::Parse(text, source, doc)) return nullptr;
    auto clip = std::make_shared<AnimationClip>();
    if (!Read(doc, *clip, source, "clip")) return nullptr;
    return clip;
}

void AnimationClip::RegisterLoader() { asset_text::RegisterLoaderOnce<AnimationClip>("animationClip", "an animation clip"); }

// Takes either a reference to a clip asset or a clip written in place. An object with an "asset"
// key is always taken as a reference, so other keys beside it are ignored. The load is waited for,
// so the caller is blocked until it ends.
std::shared_ptr<const AnimationClip> ReadClipValue(const json& j, const std::string& source, const std::string& place) {
    if (j.is_object() && j.contains("asset")) {
        if (!j["asset"].is_string() || j["asset"].get<std::string>().empty()) {
            Debug::LogError(fmt::format("{}: {}: expected {{\"asset\": \"address\"}}", source, place));
            return nullptr;
        }
        AnimationClip::RegisterLoader();
        auto h = LoadAsset<AnimationClip>(j["asset"].get<std::string>());
        h.WaitForCompletion();
        // The shared pointer has to be taken before the handle is released.
        std::shared_ptr<const AnimationClip> c = h.shared();
        h.Release();  // the clip lives on with whoever holds it
        if (!c) Debug::LogError(fmt::format("{}: {}: clip asset '{}' could not be loaded", source, place,
                                            j["asset"].get<std::string>()));
        return c;
    }
    auto c = std::make_shared<AnimationClip>();
    if (!AnimationClip::Read(j, *c, source, place)) return nullptr;
    return c;
}

// ---------------------------------------------------------------- curve applier

void CurveApplier::SetRoot(GameObject* root) {
    if (root_.get() == root) return;
    root_ = Ref<GameObject>(root);
    Clear();
}

// Slots hold indices into targets_, and so does the touched list, so the three must be emptied
// together.
void CurveApplier::Clear() {
    targets_.clear();
    slots_.clear();
    touchedList_.clear();
}

// Finds or adds the target a curve drives and returns its index, or -1 when the root, the object
// or the field is not there. An empty path means the root itself.
int CurveApplier::Resolve(const AnimationCurveBinding& b, const std::string& clipName) {
    GameObject* root = root_.get();
    if (!root) return -1;
    Transform* t = b.path.empty() ? &root->transform() : root->transform().Find(b.path);
    if (!t) {
        Debug::LogWarningf("Animation clip '{}': no object at path '{}' below '{}'", clipName, b.path, root->GetName());
        return -1;
    }
    Component* comp = nullptr;
    float* field = nullptr;
    if (b.property == CurveProperty::ComponentFloat) {
        for (auto& c : t->gameObject().components()) {
            const reflect::TypeInfo* ti = reflect::FindFor(c.get());
            if (!ti || !c->alive()) continue;
            bool match = false;
            // Walks up the base types, so a curve naming a base type also drives a component
            // derived from it.
            for (const reflect::TypeInfo* k = ti; k && !match; k = k->base()) match = k->name() == b.componentType;
            if (!match) continue;
            const reflect::FieldInfo* f = ti->FindField(b.field);
            if (f && f->type == typeid(float)) {
                comp = c.get();
                field = static_cast<float*>(f->address(ti->Cast(c.get())));
            }
            // The first live component of a matching type decides, even when it lacks the field;
            // later ones are not tried.
            break;
        }
        if (!field) {
            Debug::LogWarningf("Animation clip '{}': no float field '{}' of a '{}' on '{}'", clipName, b.field,
                               b.componentType, t->gameObject().GetName());
            return -1;
        }
    }
    // Curves for x, y and z of one property, and curves of different clips, share one target.
    // Blending relies on this, since layers meet in that target's value. For transform properties
    // field is null on both sides, so it does not disturb the comparison.
    for (size_t i = 0; i < targets_.size(); ++i) {
        const Target& x = targets_[i];
        if (x.property == b.property && x.transform.get() == t && x.field == field) return int(i);
    }
    Target nt;
    nt.property = b.property;
    nt.transform = Ref<Transform>(t);
    nt.component = Ref<Component>(comp);
    nt.field = field;
    targets_.push_back(nt);
    // A target enters the touched list at most once a frame, so this room is enough and sampling
    // need not grow the list.
    touchedList_.reserve(targets_.size());
    return int(targets_.size() - 1);
}

// Slot i belongs to curve i, so a clip's curves must not change once it is cached here. Failed
// lookups are cached as -1 too: the warning is not repeated, and an object that appears at the
// path later is not picked up until Clear.
const std::vector<CurveApplier::Slot>& CurveApplier::SlotsOf(const AnimationClip* clip) {
    auto it = slots_.find(clip);
    if (it != slots_.end()) return it->second;
    std::vector<Slot> s;
    for (auto& b : clip->curves) s.push_back({Resolve(b, clip->name), b.axis});
    return slots_.emplace(clip, std::move(s)).first->second;
}

void CurveApplier::ReadCurrent(Target& t) {
    t.read = true;
    Transform* tr = t.transform.get();
    if (!tr) return;
    switch (t.property) {
        case CurveProperty::LocalPosition: t.value = tr->localPosition(); break;
        case CurveProperty::LocalScale: t.value = tr->localScale(); break;
        case CurveProperty::LocalEulerAngles: {
            Quaternion q = tr->localRotation();
            // A rotation does not keep the angles it was made from: 370 degrees leaves the same
            // orientation as 10. While the rotation still matches the one Commit stored, the
            // angles written then are used again, so blending does not start from a different set
            // of angles. If something else has turned the object, the angles are read afresh.
            t.value = t.wroteEuler && Quaternion::Dot(q, t.lastRotation) > 0.9999999f ? t.lastEuler : tr->localEulerAngles();
            break;
        }
        case CurveProperty::Active: t.value.x = tr->gameObject().activeSelf() ? 1.0f : 0.0f; break;
        case CurveProperty::ComponentFloat: t.value.x = t.component.get() && t.field ? *t.field : 0.0f; break;
    }
}

// Resetting only the touched targets is enough, because SampleLayer touches every target it reads
// before it returns. Without this step the next frame would blend over old values instead of the
// scene's.
void CurveApplier::BeginFrame() {
    for (int i : touchedList_) {
        Target& t = targets_[size_t(i)];
        t.read = false;
        t.touched[0] = t.touched[1] = t.touched[2] = false;
    }
    touchedList_.clear();
}

// Blends one layer, clip a fading into clip b by progress, over what lies below. A weight that is
// zero, negative or not finite leaves everything unchanged, and a progress that is not finite
// counts as 1. All samples are gathered before any are combined, so both clips see the same value
// below.
void CurveApplier::SampleLayer(const AnimationClip* a, float ta, const AnimationClip* b, float tb, float progress,
                               float weight) {
    if (!root_.get()) return;
    if (!std::isfinite(weight) || weight <= 0) return;
    weight = std::min(weight, 1.0f);
    progress = std::clamp(std::isfinite(progress) ? progress : 1.0f, 0.0f, 1.0f);
    const AnimationClip* clips[2] = {Animates(a) ? a : nullptr, Animates(b) ? b : nullptr};
    const std::vector<Slot>* lists[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        if (!clips[k]) continue;
        // Resolving may grow targets_, so it is done before any reference into it is taken. The
        // first clip's list must also stay in place while the second's is added to slots_.
        lists[k] = &SlotsOf(clips[k]);
        float st = clips[k]->SampleTime(k == 0 ? ta : tb);
        const auto& curves = clips[k]->curves;
        for (size_t i = 0; i < curves.size(); ++i) {
            const Slot& s = (*lists[k])[i];
            if (s.target < 0) continue;
            Target& t = targets_[size_t(s.target)];
            // The object or component may have been destroyed since it was resolved; a component's
            // field pointer leads into it and must not be used after that.
            if (!t.transform.get() || (t.property == CurveProperty::ComponentFloat && !t.component.get())) continue;
            if (!t.read) ReadCurrent(t);
            float v = curves[i].curve.Evaluate(st);
            (k == 0 ? t.a : t.b)[s.axis] = v;
            (k == 0 ? t.hasA : t.hasB)[s.axis] = true;
        }
    }
    // Combine: within the layer by the transition's progress, then over the layers below.
    for (int k = 0; k < 2; ++k) {
        if (!lists[k]) continue;
        for (const Slot& s : *lists[k]) {
            if (s.target < 0) continue;
            Target& t = targets_[size_t(s.target)];
            int ax = s.axis;
            if (!t.hasA[ax] && !t.hasB[ax]) continue;  // done through the other clip
            float below = t.value[ax];
            float sa = t.hasA[ax] ? t.a[ax] : below;
            float sb = t.hasB[ax] ? t.b[ax] : below;
            // With 1 below, a = 2, b = 4 and progress 0.25 the sample is 2.5, and weight 0.5 then
            // gives 1.75. An axis that only one clip animates fades to or from the value below.
            // Without a second clip progress plays no part.
            float sample = clips[1] ? sa + (sb - sa) * progress : sa;
            t.value[ax] = below + (sample - below) * weight;
            // Clearing the flags stops the second list from blending this axis again and leaves
            // the target ready for the next layer.
            t.hasA[ax] = t.hasB[ax] = false;
            if (!t.touched[0] && !t.touched[1] && !t.touched[2]) touchedList_.push_back(s.target);
            t.touched[ax] = true;
        }
    }
}

// Writes whole vectors, though perhaps only one axis was animated; the others carry the values
// ReadCurrent took, so a change made to them between sampling and this call is overwritten. The
// touched list is left for BeginFrame to clear.
void CurveApplier::Commit() {
    for (int i : touchedList_) {
        Target& t = targets_[size_t(i)];
        Transform* tr = t.transform.get();
        if (!tr) continue;
        switch (t.property) {
            case CurveProperty::LocalPosition: tr->SetLocalPosition(t.value); break;
            case CurveProperty::LocalScale: tr->SetLocalScale(t.value); break;
            case CurveProperty::LocalEulerAngles:
                tr->SetLocalEulerAngles(t.value);
                t.lastEuler = t.value;
                // Read back from the transform, so that ReadCurrent compares against the rotation
                // in the form it is stored.
                t.lastRotation = tr->localRotation();
                t.wroteEuler = true;
                break;
            case CurveProperty::Active: {
                // Blended states are cut at one half, which itself counts as off: an active object
                // under a curve value of 0 at weight 0.5 reaches 0.5 and is switched off.
                // SetActive is called only on a change.
                bool on = t.value.x > 0.5f;
                if (tr->gameObject().activeSelf() != on) tr->gameObject().SetActive(on);
                break;
            }
            case CurveProperty::ComponentFloat:
                if (t.component.get() && t.field) *t.field = t.value.x;
                break;
        }
    }
}

}  // namespace engine

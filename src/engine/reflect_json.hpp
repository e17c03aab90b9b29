#pragma once
// JSON codecs for registered fields. Include only from .cpp files (it brings in nlohmann/json).
//
// Value forms:
//   arithmetic            number (integers must be whole and in range); bool: true/false
//   enum                  its integer value
//   std::string           string
//   std::vector<T>        array;  std::map<std::string, T>: object
//   Vector2/3/4           [x, y(, z(, w))];  Quaternion [x, y, z, w];  Color [r, g, b, a]
//   Rect                  [x, y, width, height];  Bounds {"center": [..], "extents": [..]}
//   AnimationCurve        {"keys": [[time, value, inTangent, outTangent], ...]}
//   Ref<T>                {"ref": <local id>} or null, resolved once the whole file exists
//   AssetReference        {"asset": "address"} or null
//   SerializableEvent<A...> [{"target": {"ref": <id>}, "method": "Name"}, ...]
//   registered records    object of their fields

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/assets.hpp"
#include "engine/curve.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/reflect.hpp"

namespace engine {

// Parses authored JSON (scene and prefab files, the asset manifest, data assets, animator
// controllers, video descriptions). Every parser failure, a malformed text or a number too
// large for any type alike, gives false and sets `error` to one line naming the source.
bool ParseAuthoredJson(std::string_view text, nlohmann::json& out, std::string_view source, std::string& error);
template <class... A>
class SerializableEvent;
template <class... A>
struct PersistentCall;
}  // namespace engine

namespace engine::reflect {

namespace json_codec {

using nlohmann::json;

std::string TypeOfJson(const json& j);  // "a string", "a number", ...
bool ExpectNumbers(const json& j, size_t n, ReadContext& ctx, const char* what);
// Reads {"ref": id} (or null, giving 0). False after an error.
bool ReadRefId(const json& j, int64_t& id, ReadContext& ctx);
// The object that a reference field of static type `want` gets for id: the object itself,
// its GameObject when a GameObject is wanted, or the component from a GameObject.
Object* ResolveAs(ReadContext& ctx, int64_t id, const std::type_info& wantedType,
                  Object* (*cast)(Object*));
// Builds the persistent call of a serialised event: resolves the method on the target's
// registered type with the given argument types (or zero arguments).
bool ResolveEventCall(ReadContext& ctx, Object* target, const std::string& method,
                      const std::vector<std::type_index>& args, const MethodInfo*& out, void*& object);

template <class T>
struct IsVector : std::false_type {};
template <class T, class Al>
struct IsVector<std::vector<T, Al>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class Al>
struct IsStringMap<std::map<std::string, T, C, Al>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsEvent : std::false_type {};
template <class... A>
struct IsEvent<SerializableEvent<A...>> : std::true_type {};

template <class M>
bool Read(const json& j, M& v, ReadContext& ctx);
template <class M>
void Write(json& j, const M& v, WriteContext& ctx);

template <class M>
bool ReadNumber(const json& j, M& v, ReadContext& ctx) {
    if (!j.is_number()) {
        ctx.Error(fmt::format("expected a number, got {}", TypeOfJson(j)));
        return false;
    }
    if constexpr (std::is_floating_point_v<M>) {
        // Out of the field's range (1e39 for a float) would read as infinity.
        const M f = j.get<M>();
        if (!std::isfinite(f)) {
            ctx.Error(fmt::format("number {} does not fit the field", j.dump()));
            return false;
        }
        v = f;
    } else {
        long double d = j.is_number_float() ? (long double)j.get<double>()
                        : j.is_number_unsigned() ? (long double)j.get<uint64_t>()
                                                 : (long double)j.get<int64_t>();
        if (d != std::floor(d) || d < (long double)std::numeric_limits<M>::lowest() ||
            d > (long double)std::numeric_limits<M>::max()) {
            ctx.Error(fmt::format("number {} does not fit the field", j.dump()));
            return false;
        }
        v = j.is_number_unsigned() ? M(j.get<uint64_t>()) : j.is_number_float() ? M(j.get<double>()) : M(j.get<int64_t>());
    }
    return true;
}

template <class... A>
void ReadEvent(const json& j, SerializableEvent<A...>& ev, ReadContext& ctx) {
    if (!j.is_array()) {
        ctx.Error(fmt::format("expected an array of calls, got {}", TypeOfJson(j)));
        return;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        ReadContext::Scope s(ctx, fmt::format("[{}]", i));
        const json& e = j[i];
        int64_t id = 0;
        if (!e.is_object() || !e.contains("method") || !e["method"].is_string() || !e.contains("target")) {
            ctx.Error("expected {\"target\": {\"ref\": id}, \"method\": \"Name\"}");
            continue;
        }
        if (!ReadRefId(e["target"], id, ctx)) continue;
        std::string method = e["method"].get<std::string>();
        SerializableEvent<A...>* evp = &ev;
        ctx.Defer([evp, id, method](ReadContext& c) {
            Object* target = c.Resolve(id);
            if (!target) {
                c.Error(fmt::format("dangling reference to id {}", id));
                return;
            }
            const MethodInfo* m = nullptr;
            void* obj = nullptr;
            std::vector<std::type_index> args{std::type_index(typeid(std::remove_cvref_t<A>))...};
            if (!ResolveEventCall(c, target, method, args, m, obj)) return;
            Ref<Object> weak(target);
            const bool noArgs = m->args.empty();
            const TypeInfo* ti = FindFor(target);
            std::function<void(A...)> call = [weak, ti, mi = *m, noArgs](A... a) {
                Object* o = weak.get();
                if (!o) return;
                void* p = ti->Cast(o);
                if (noArgs) {
                    mi.Invoke(p, nullptr, 0);
                } else {
                    void* argv[sizeof...(A) + 1] = {const_cast<void*>(static_cast<const void*>(&a))...};
                    mi.Invoke(p, argv, sizeof...(A));
                }
            };
            evp->AddPersistentCall(PersistentCall<A...>{weak, method, std::move(call)});
        });
    }
}

template <class... A>
void WriteEvent(json& j, const SerializableEvent<A...>& ev, WriteContext& ctx) {
    j = json::array();
    for (const auto& pc : ev.persistentCalls()) {
        int64_t id = ctx.IdOf(pc.target.get());
        j.push_back({{"target", id ? json{{"ref", id}} : json(nullptr)}, {"method", pc.method}});
    }
}

template <class M>
bool Read(const json& j, M& v, ReadContext& ctx) {
    if constexpr (std::is_same_v<M, bool>) {
        if (!j.is_boolean()) {
            ctx.Error(fmt::format("expected true or false, got {}", TypeOfJson(j)));
            return false;
        }
        v = j.get<bool>();
        return true;
    } else if constexpr (std::is_arithmetic_v<M>) {
        return ReadNumber(j, v, ctx);
    } else if constexpr (std::is_enum_v<M>) {
        std::underlying_type_t<M> u{};
        if (!ReadNumber(j, u, ctx)) return false;
        v = static_cast<M>(u);
        return true;
    } else if constexpr (std::is_same_v<M, std::string>) {
        if (!j.is_string()) {
            ctx.Error(fmt::format("expected a string, got {}", TypeOfJson(j)));
            return false;
        }
        v = j.get<std::string>();
        return true;
    } else if constexpr (IsVector<M>::value) {
        if (!j.is_array()) {
            ctx.Error(fmt::format("expected an array, got {}", TypeOfJson(j)));
            return false;
        }
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope s(ctx, fmt::format("[{}]", i));
            if (!Read(j[i], v[i], ctx)) return false;
        }
        return true;
    } else if constexpr (IsStringMap<M>::value) {
        if (!j.is_object()) {
            ctx.Error(fmt::format("expected an object, got {}", TypeOfJson(j)));
            return false;
        }
        v.clear();
        for (auto it = j.begin(); it != j.end(); ++it) {
            ReadContext::Scope s(ctx, fmt::format("[\"{}\"]", it.key()));
            if (!Read(it.value(), v[it.key()], ctx)) {
                // A plain value that did not read is left out rather than kept as a zero.
                using V = typename M::mapped_type;
                if constexpr (std::is_arithmetic_v<V> || std::is_same_v<V, std::string>) v.erase(it.key());
                return false;
            }
        }
        return true;
    } else if constexpr (std::is_same_v<M, Vector2> || std::is_same_v<M, Vector3> || std::is_same_v<M, Vector4> ||
                         std::is_same_v<M, Quaternion> || std::is_same_v<M, Color> || std::is_same_v<M, Rect>) {
        constexpr size_t n = std::is_same_v<M, Vector2> ? 2 : std::is_same_v<M, Vector3> ? 3 : 4;
        if (!ExpectNumbers(j, n, ctx, n == 2 ? "[x, y]" : n == 3 ? "[x, y, z]" : "4 numbers")) return false;
        float f[4] = {};
        for (size_t i = 0; i < n; ++i) f[i] = j[i].get<float>();
        if constexpr (std::is_same_v<M, Vector2>) v = M{f[0], f[1]};
        else if constexpr (std::is_same_v<M, Vector3>) v = M{f[0], f[1], f[2]};
        else if constexpr (std::is_same_v<M, Color>) v = M{f[0], f[1], f[2], f[3]};
        else v = M{f[0], f[1], f[2], f[3]};
        return true;
    } else if constexpr (std::is_same_v<M, Bounds>) {
        if (!j.is_object() || !j.contains("center") || !j.contains("extents")) {
            ctx.Error("expected {\"center\": [x, y, z], \"extents\": [x, y, z]}");
            return false;
        }
        Vector3 c, e;
        if (!Read(j["center"], c, ctx) || !Read(j["extents"], e, ctx)) return false;
        v.center = c;
        v.extents = e;
        return true;
    } else if constexpr (std::is_same_v<M, AnimationCurve>) {
        if (!j.is_object() || !j.contains("keys") || !j["keys"].is_array()) {
            ctx.Error("expected {\"keys\": [[time, value, inTangent, outTangent], ...]}");
            return false;
        }
        std::vector<Keyframe> keys;
        for (size_t i = 0; i < j["keys"].size(); ++i) {
            ReadContext::Scope s(ctx, fmt::format(".keys[{}]", i));
            const json& k = j["keys"][i];
            if (!ExpectNumbers(k, 4, ctx, "[time, value, inTangent, outTangent]")) return false;
            keys.push_back({k[0].get<float>(), k[1].get<float>(), k[2].get<float>(), k[3].get<float>()});
        }
        v = AnimationCurve(std::move(keys));
        return true;
    } else if constexpr (std::is_same_v<M, AssetReference>) {
        if (j.is_null()) {
            v.address.clear();
            return true;
        }
        if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string()) {
            ctx.Error(fmt::format("expected {{\"asset\": \"address\"}}, got {}", TypeOfJson(j)));
            return false;
        }
        v.address = j["asset"].get<std::string>();
        return true;
    } else if constexpr (IsRef<M>::value) {
        using T = std::remove_cvref_t<decltype(*v.get())>;
        int64_t id = 0;
        if (!ReadRefId(j, id, ctx)) return false;
        v.reset();
        if (id == 0) return true;
        M* target = &v;
        ctx.Defer([target, id](ReadContext& c) {
            Object* o = ResolveAs(c, id, typeid(T), [](Object* x) -> Object* { return dynamic_cast<T*>(x); });
            *target = M(dynamic_cast<T*>(o));
        });
        return true;
    } else if constexpr (IsEvent<M>::value) {
        ReadEvent(j, v, ctx);
        return true;
    } else {
        static_assert(std::is_class_v<M>, "no JSON codec for this field type");
        const TypeInfo* t = Find(std::type_index(typeid(M)));
        if (!t) {
            ctx.Error("the record type is not registered");
            return false;
        }
        if (!j.is_object()) {
            ctx.Error(fmt::format("expected an object, got {}", TypeOfJson(j)));
            return false;
        }
        return ReadFields(*t, &v, j, ctx);
    }
}

template <class M>
void Write(json& j, const M& v, WriteContext& ctx) {
    if constexpr (std::is_same_v<M, bool> || std::is_arithmetic_v<M> || std::is_same_v<M, std::string>) {
        j = v;
    } else if constexpr (std::is_enum_v<M>) {
        j = static_cast<std::underlying_type_t<M>>(v);
    } else if constexpr (IsVector<M>::value) {
        j = json::array();
        for (const auto& e : v) {
            json x;
            Write(x, e, ctx);
            j.push_back(std::move(x));
        }
    } else if constexpr (IsStringMap<M>::value) {
        j = json::object();
        for (const auto& [k, e] : v) Write(j[k], e, ctx);
    } else if constexpr (std::is_same_v<M, Vector2>) {
        j = {v.x, v.y};
    } else if constexpr (std::is_same_v<M, Vector3>) {
        j = {v.x, v.y, v.z};
    } else if constexpr (std::is_same_v<M, Vector4> || std::is_same_v<M, Quaternion>) {
        j = {v.x, v.y, v.z, v.w};
    } else if constexpr (std::is_same_v<M, Color>) {
        j = {v.r, v.g, v.b, v.a};
    } else if constexpr (std::is_same_v<M, Rect>) {
        j = {v.x, v.y, v.width, v.height};
    } else if constexpr (std::is_same_v<M, Bounds>) {
        j = json::object();
        Write(j["center"], v.center, ctx);
        Write(j["extents"], v.extents, ctx);
    } else if constexpr (std::is_same_v<M, AnimationCurve>) {
        json keys = json::array();
        for (const auto& k : v.keys) keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
        j = {{"keys", std::move(keys)}};
    } else if constexpr (std::is_same_v<M, AssetReference>) {
        j = v.address.empty() ? json(nullptr) : json{{"asset", v.address}};
    } else if constexpr (IsRef<M>::value) {
        int64_t id = ctx.IdOf(v.get());
        j = id ? json{{"ref", id}} : json(nullptr);
    } else if constexpr (IsEvent<M>::value) {
        WriteEvent(j, v, ctx);
    } else {
        const TypeInfo* t = Find(std::type_index(typeid(M)));
        j = json::object();
        if (t) WriteFields(*t, &v, j, ctx);
    }
}

}  // namespace json_codec

template <class M>
Codec CodecFor() {
    Codec c;
    c.read = [](const nlohmann::json& j, void* p, ReadContext& ctx) {
        return json_codec::Read<M>(j, *static_cast<M*>(p), ctx);
    };
    c.write = [](nlohmann::json& j, const void* p, WriteContext& ctx) {
        json_codec::Write<M>(j, *static_cast<const M*>(p), ctx);
    };
    return c;
}

}  // namespace engine::reflect

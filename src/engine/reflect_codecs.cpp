// The JSON side of the field codecs: the plain and math value types, and the helpers that the
// codec template in reflect.hpp hands containers, references, events and records to.
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/reflect_json.hpp"

namespace engine::reflect {

namespace json_codec {
namespace {

// Accepts a JSON number for a field of type M only when the field can hold it. v is written after
// the checks alone, so a rejected number leaves the field as it was.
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
        // The value is fetched by the form in which the JSON library stores it. Fetching an
        // unsigned 18446744073709551615 as int64_t would wrap to -1 and defeat the range check
        // below.
        long double d = j.is_number_float() ? (long double)j.get<double>()
                        : j.is_number_unsigned() ? (long double)j.get<uint64_t>()
                                                 : (long double)j.get<int64_t>();
        // A float that is whole passes, so 3.0 reads as 3, while 3.5 differs from its floor and is
        // refused. For uint8_t, 300 is above 255 and -1 is below 0, so both are refused.
        if (d != std::floor(d) || d < (long double)std::numeric_limits<M>::lowest() ||
            d > (long double)std::numeric_limits<M>::max()) {
            ctx.Error(fmt::format("number {} does not fit the field", j.dump()));
            return false;
        }
        // Converts from the stored form again instead of from d, because on platforms where long
        // double is no wider than double, integers above 2^53 could have been rounded in d.
        v = j.is_number_unsigned() ? M(j.get<uint64_t>()) : j.is_number_float() ? M(j.get<double>()) : M(j.get<int64_t>());
    }
    return true;
}

// A codec from a read and a write of the value's own type.
template <class M, bool (*R)(const json&, M&, ReadContext&), void (*W)(json&, const M&, WriteContext&)>
Codec Make() {
    // R and W are template arguments, so the two lambdas capture nothing. The casts are unchecked:
    // p must point to a live M, which holds as long as the codec is used on fields of the type it
    // was made for.
    Codec c;
    c.read = [](const json& j, void* p, ReadContext& ctx) { return R(j, *static_cast<M*>(p), ctx); };
    c.write = [](json& j, const void* p, WriteContext& ctx) { W(j, *static_cast<const M*>(p), ctx); };
    return c;
}

template <class M>
void WritePlain(json& j, const M& v, WriteContext&) {
    j = v;
}

bool ReadBool(const json& j, bool& v, ReadContext& ctx) {
    if (!j.is_boolean()) {
        ctx.Error(fmt::format("expected true or false, got {}", TypeOfJson(j)));
        return false;
    }
    v = j.get<bool>();
    return true;
}

bool ReadString(const json& j, std::string& v, ReadContext& ctx) {
    if (!j.is_string()) {
        ctx.Error(fmt::format("expected a string, got {}", TypeOfJson(j)));
        return false;
    }
    v = j.get<std::string>();
    return true;
}

// Vector2/3/4, Quaternion, Color, Rect: n numbers.
template <class M>
bool ReadFloats(const json& j, M& v, ReadContext& ctx) {
    // Any type other than Vector2 and Vector3 counts as four numbers, so a new type with another
    // size needs its own case here and in the construction below.
    constexpr size_t n = std::is_same_v<M, Vector2> ? 2 : std::is_same_v<M, Vector3> ? 3 : 4;
    // This check must come before the indexing below: on a const array the JSON library does not
    // guard against an index past the end.
    if (!ExpectNumbers(j, n, ctx, n == 2 ? "[x, y]" : n == 3 ? "[x, y, z]" : "4 numbers")) return false;
    float f[4] = {};
    for (size_t i = 0; i < n; ++i) f[i] = j[i].get<float>();
    // The numbers fill the members in declaration order, which has to agree with the order in
    // which the matching writer lists them.
    if constexpr (std::is_same_v<M, Vector2>) v = M{f[0], f[1]};
    else if constexpr (std::is_same_v<M, Vector3>) v = M{f[0], f[1], f[2]};
    else v = M{f[0], f[1], f[2], f[3]};
    return true;
}

void WriteVector2(json& j, const Vector2& v, WriteContext&) { j = {v.x, v.y}; }
void WriteVector3(json& j, const Vector3& v, WriteContext&) { j = {v.x, v.y, v.z}; }
template <class M>
void WriteXyzw(json& j, const M& v, WriteContext&) {
    j = {v.x, v.y, v.z, v.w};
}
void WriteColor(json& j, const Color& v, WriteContext&) { j = {v.r, v.g, v.b, v.a}; }
void WriteRect(json& j, const Rect& v, WriteContext&) { j = {v.x, v.y, v.width, v.height}; }

bool ReadBounds(const json& j, Bounds& v, ReadContext& ctx) {
    // Both keys are checked first because operator[] on a const JSON object requires the key to
    // exist.
    if (!j.is_object() || !j.contains("center") || !j.contains("extents")) {
        ctx.Error("expected {\"center\": [x, y, z], \"extents\": [x, y, z]}");
        return false;
    }
    // Both vectors are read into locals, so a good center followed by bad extents does not leave v
    // half changed.
    Vector3 c, e;
    if (!ReadFloats(j["center"], c, ctx) || !ReadFloats(j["extents"], e, ctx)) return false;
    v.center = c;
    v.extents = e;
    return true;
}
void WriteBounds(json& j, const Bounds& v, WriteContext& ctx) {
    j = json::object();
    WriteVector3(j["center"], v.center, ctx);
    WriteVector3(j["extents"], v.extents, ctx);
}

// Keys are gathered in a local vector and the curve is replaced only at the end, so one bad key
// fails the whole read and keeps the old curve. An empty key array is valid and gives a curve
// built from no keys.
bool ReadCurve(const json& j, AnimationCurve& v, ReadContext& ctx) {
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
}
void WriteCurve(json& j, const AnimationCurve& v, WriteContext&) {
    json keys = json::array();
    for (const auto& k : v.keys) keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
    // The inner pair starts with a string, so the JSON library builds an object with the member
    // "keys" and not a nested array.
    j = {{"keys", std::move(keys)}};
}

// Null is a valid value and clears the address. The writer gives null for an empty address, so an
// unset reference survives a round trip.
bool ReadAssetReference(const json& j, AssetReference& v, ReadContext& ctx) {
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
}
void WriteAssetReference(json& j, const AssetReference& v, WriteContext&) {
    j = v.address.empty() ? json(nullptr) : json{{"asset", v.address}};
}

}  // namespace

// In the strict mode the first bad element fails the read, leaving the elements before it filled
// in. With skipBadListItems set, only a value that is not an array fails: a list that lost items
// still returns true, so an outer list counts it as good.
bool ReadSequence(const json& j, void* seq, ReadContext& ctx, const SequenceOps& ops, Codec element) {
    if (!j.is_array()) {
        ctx.Error(fmt::format("expected an array, got {}", TypeOfJson(j)));
        return false;
    }
    // All slots exist before the first element is read, since each one is read in place through
    // ops.at.
    ops.reset(seq, j.size());
    if (!skipBadListItems) {
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope s(ctx, fmt::format("[{}]", i));
            if (!element.read(j[i], ops.at(seq, i), ctx)) return false;
        }
        return true;
    }
    // Every item is read (each bad one logs); when some did not read, the list is filled again
    // from the good ones alone.
    std::vector<size_t> good;
    // Holds the source indices of items that read. With three items and the middle one bad it ends
    // as 0 and 2, the list is reset to two slots, and item 2 is read again into slot 1.
    good.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        ReadContext::Scope s(ctx, fmt::format("[{}]", i));
        if (element.read(j[i], ops.at(seq, i), ctx)) good.push_back(i);
    }
    if (good.size() == j.size()) return true;
    ops.reset(seq, good.size());
    // Puts the earlier value back on scope exit instead of plain false, so a nested list that
    // finishes its own second pass does not end the silence of an outer one.
    struct Quiet {
        bool previous = quietReadErrors;
        Quiet() { quietReadErrors = true; }
        ~Quiet() { quietReadErrors = previous; }
    } quiet;
    for (size_t k = 0; k < good.size(); ++k) element.read(j[good[k]], ops.at(seq, k), ctx);
    return true;
}

void WriteSequence(json& j, const void* seq, WriteContext& ctx, const SequenceOps& ops, Codec element) {
    j = json::array();
    const size_t n = ops.size(seq);
    for (size_t i = 0; i < n; ++i) {
        json x;
        // ops.at takes a mutable pointer because reading shares it. Here the element is only
        // handed on to the codec's write as const.
        element.write(x, ops.at(const_cast<void*>(seq), i), ctx);
        j.push_back(std::move(x));
    }
}

// Each thread has its own copy of these modes, starting at false, so a mode set for a read on one
// thread does not affect another. A value stays until it is changed, so whoever sets one must
// restore it afterwards, as Quiet does above.
thread_local bool ignoreStringMaps = false;
thread_local bool ignoreUnknownFields = false;
thread_local bool nullKeepsValue = false;
thread_local bool skipBadListItems = false;
thread_local bool quietReadErrors = false;

// The key must be a whole decimal number within lowest and highest, both included. With a range of
// 0 to 255, "255" gives 255, while "256", "1x", "+1", " 1" and the empty key fail. out is set only
// on success.
bool ParseEnumKey(const std::string& key, int64_t lowest, int64_t highest, int64_t& out) {
    int64_t n = 0;
    const char* end = key.data() + key.size();
    const auto [at, ec] = std::from_chars(key.data(), end, n);
    if (key.empty() || ec != std::errc() || at != end || n < lowest || n > highest) return false;
    out = n;
    return true;
}

bool ReadStringMap(const json& j, void* map, ReadContext& ctx, const StringMapOps& ops, Codec value) {
    // Tested before the type check and the clear, so in this mode the map keeps its entries
    // whatever the JSON holds.
    if (ignoreStringMaps) return true;
    if (!j.is_object()) {
        ctx.Error(fmt::format("expected an object, got {}", TypeOfJson(j)));
        return false;
    }
    // The old entries go first, so the result is not a merge. A later failure does not bring them
    // back, and entries read before it remain. skipBadListItems does not apply to entries: the
    // first bad one fails the map.
    ops.clear(map);
    for (auto it = j.begin(); it != j.end(); ++it) {
        ReadContext::Scope s(ctx, fmt::format("[\"{}\"]", it.key()));
        if (ops.keyOk && !ops.keyOk(it.key())) {
            ctx.Error(fmt::format("expected a whole-number key, got \"{}\"", it.key()));
            return false;
        }
        if (!value.read(it.value(), ops.slot(map, it.key()), ctx)) {
            // ops.slot has already supplied the entry for the value to be read into, so a failed
            // read would otherwise leave it behind partly filled.
            if (ops.erase) ops.erase(map, it.key());
            return false;
        }
    }
    return true;
}

void WriteStringMap(json& j, const void* map, WriteContext& ctx, const StringMapOps& ops, Codec value) {
    j = json::object();
    // Carries the state that the callback needs through the user pointer, as the lambda captures
    // nothing. It lives on this stack frame, so it is valid only while ops.each runs.
    struct Visit {
        json& out;
        WriteContext& ctx;
        Codec value;
    } visit{j, ctx, value};
    ops.each(map, &visit, [](void* user, const std::string& key, const void* v) {
        auto& u = *static_cast<Visit*>(user);
        u.value.write(u.out[key], v, u.ctx);
    });
}

// Works in two stages, since the target may not exist yet. {"ref": 7} empties the field now and
// defers a lookup of id 7 that assigns the result; null or id 0 just empties it. A malformed
// reference leaves the field untouched.
bool ReadReference(const json& j, void* field, ReadContext& ctx, const std::type_info& wanted,
                   Object* (*cast)(Object*), void (*reset)(void* field), void (*assign)(void* field, Object* o)) {
    int64_t id = 0;
    if (!ReadRefId(j, id, ctx)) return false;
    reset(field);
    if (id == 0) return true;
    const std::type_info* want = &wanted;
    // The field's address is captured, so the field must still be at that place when the deferred
    // step runs. The type_info is held by pointer because it cannot be copied, and those given by
    // typeid last for the whole program.
    ctx.Defer([field, id, want, cast, assign](ReadContext& c) { assign(field, ResolveAs(c, id, *want, cast)); });
    return true;
}

void WriteReference(json& j, const Object* target, WriteContext& ctx) {
    const int64_t id = ctx.IdOf(target);
    j = id ? json{{"ref", id}} : json(nullptr);
}

// Bad calls are reported and skipped one by one, so the good ones around them are still added.
// Nothing is cleared here: calls are added to whatever the event already holds.
void ReadEventCalls(const json& j, void* event, ReadContext& ctx,
                    void (*add)(ReadContext& ctx, void* event, int64_t id, const std::string& method)) {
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
        // A null target is not an error. It gives id 0, and the call is still passed to add.
        if (!ReadRefId(e["target"], id, ctx)) continue;
        add(ctx, event, id, e["method"].get<std::string>());
    }
}

// A target whose id is 0 is written as null, but its call stays in the list with its method name.
// The method pointers must not be null, as they are dereferenced unchecked.
void WriteEventCalls(json& j, const std::vector<std::pair<const Object*, const std::string*>>& calls,
                     WriteContext& ctx) {
    j = json::array();
    for (const auto& [target, method] : calls) {
        const int64_t id = ctx.IdOf(target);
        j.push_back({{"target", id ? json{{"ref", id}} : json(nullptr)}, {"method", *method}});
    }
}

// Judge success by the return value and not by target: it is already set when the method lookup
// fails.
bool ResolveEventTarget(ReadContext& ctx, int64_t id, const std::string& method,
                        const std::vector<std::type_index>& args, Object*& target, const MethodInfo*& m) {
    target = ctx.Resolve(id);
    if (!target) {
        ctx.Error(fmt::format("dangling reference to id {}", id));
        return false;
    }
    // ResolveEventCall also reports an object pointer, which this caller does not need and drops.
    void* object = nullptr;
    return ResolveEventCall(ctx, target, method, args, m, object);
}

// The type is looked up at run time, so a record must be registered before it is read. An
// unregistered type is an error here, while WriteRecord gives an empty object for it without
// reporting anything.
bool ReadRecord(const json& j, void* value, ReadContext& ctx, std::type_index type) {
    const TypeInfo* t = Find(type);
    if (!t) {
        ctx.Error("the record type is not registered");
        return false;
    }
    if (!j.is_object()) {
        ctx.Error(fmt::format("expected an object, got {}", TypeOfJson(j)));
        return false;
    }
    return ReadFields(*t, value, j, ctx);
}

void WriteRecord(json& j, const void* value, WriteContext& ctx, std::type_index type) {
    const TypeInfo* t = Find(type);
    j = json::object();
    if (t) WriteFields(*t, value, j, ctx);
}

}  // namespace json_codec

using namespace json_codec;

// clang-format off
template <> Codec CodecFor<bool>() { return Make<bool, ReadBool, WritePlain<bool>>(); }
// The 8-bit types are written as numbers and not as characters. The range check follows the field
// type, so 200 fails for int8_t, whose maximum is 127, and reads for uint8_t.
template <> Codec CodecFor<int8_t>() { return Make<int8_t, ReadNumber<int8_t>, WritePlain<int8_t>>(); }
template <> Codec CodecFor<uint8_t>() { return Make<uint8_t, ReadNumber<uint8_t>, WritePlain<uint8_t>>(); }
template <> Codec CodecFor<int16_t>() { return Make<int16_t, ReadNumber<int16_t>, WritePlain<int16_t>>(); }
template <> Codec CodecFor<uint16_t>() { return Make<uint16_t, ReadNumber<uint16_t>, WritePlain<uint16_t>>(); }
template <> Codec CodecFor<int32_t>() { return Make<int32_t, ReadNumber<int32_t>, WritePlain<int32_t>>(); }
template <> Codec CodecFor<uint32_t>() { return Make<uint32_t, ReadNumber<uint32_t>, WritePlain<uint32_t>>(); }
template <> Codec CodecFor<int64_t>() { return Make<int64_t, ReadNumber<int64_t>, WritePlain<int64_t>>(); }
template <> Codec CodecFor<uint64_t>() { return Make<uint64_t, ReadNumber<uint64_t>, WritePlain<uint64_t>>(); }
template <> Codec CodecFor<float>() { return Make<float, ReadNumber<float>, WritePlain<float>>(); }
template <> Codec CodecFor<double>() { return Make<double, ReadNumber<double>, WritePlain<double>>(); }
template <> Codec CodecFor<std::string>() { return Make<std::string, ReadString, WritePlain<std::string>>(); }
template <> Codec CodecFor<Vector2>() { return Make<Vector2, ReadFloats<Vector2>, WriteVector2>(); }
template <> Codec CodecFor<Vector3>() { return Make<Vector3, ReadFloats<Vector3>, WriteVector3>(); }
template <> Codec CodecFor<Vector4>() { return Make<Vector4, ReadFloats<Vector4>, WriteXyzw<Vector4>>(); }
template <> Codec CodecFor<Quaternion>() { return Make<Quaternion, ReadFloats<Quaternion>, WriteXyzw<Quaternion>>(); }
// Color and Rect share the four-number reader with Vector4 and Quaternion but need writers of
// their own, because their members have other names than x, y, z and w.
template <> Codec CodecFor<Color>() { return Make<Color, ReadFloats<Color>, WriteColor>(); }
template <> Codec CodecFor<Rect>() { return Make<Rect, ReadFloats<Rect>, WriteRect>(); }
template <> Codec CodecFor<Bounds>() { return Make<Bounds, ReadBounds, WriteBounds>(); }
template <> Codec CodecFor<AnimationCurve>() { return Make<AnimationCurve, ReadCurve, WriteCurve>(); }
template <> Codec CodecFor<AssetReference>() { return Make<AssetReference, ReadAssetReference, WriteAssetReference>(); }
// clang-format on

}  // namespace engine::reflect

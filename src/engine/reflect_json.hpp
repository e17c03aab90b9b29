#pragma once
// JSON codecs for registered fields, for code that reads or writes JSON itself. Registering
// fields needs only engine/reflect.hpp; include this only from .cpp files (it brings in
// nlohmann/json).
//
// Value forms:
//   arithmetic            number (integers must be whole and in range); bool: true/false
//   enum                  its integer value
//   std::string           string
//   std::vector<T>        array;  std::map<std::string, T>: object
//   std::map<Enum, T>     object keyed by the enum values' numbers ("0", "1", ...)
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
}  // namespace engine

namespace engine::reflect {

namespace json_codec {

using nlohmann::json;

std::string TypeOfJson(const json& j);  // "a string", "a number", ...
// Reading modes of JsonUtility's options, set for one read on its thread: dictionary fields
// left as they are; unknown fields passed over silently; null values keep the field's value.
extern thread_local bool ignoreStringMaps;
extern thread_local bool ignoreUnknownFields;
extern thread_local bool nullKeepsValue;
// A list item that does not read is left out (JsonReadOptions::skipBadListItems).
extern thread_local bool skipBadListItems;
// While set, read errors are neither logged nor counted (a re-read of what already reported).
extern thread_local bool quietReadErrors;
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

// Reads or writes one value with its field codec (the forms above).
template <class M>
bool Read(const json& j, M& v, ReadContext& ctx) {
    return CodecFor<M>().read(j, &v, ctx);
}
template <class M>
void Write(json& j, const M& v, WriteContext& ctx) {
    CodecFor<M>().write(j, &v, ctx);
}

}  // namespace json_codec

}  // namespace engine::reflect

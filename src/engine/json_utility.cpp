/*
 * Writes registered records as compact JSON text and reads such text back into existing objects,
 * driven by the reflected field list. Writing recurses through AppendObject and AppendField,
 * building the string directly because a json object would sort its keys and lose the registration
 * order. Reading parses the whole text first and then hands it to reflect::ReadFields, with the
 * options passed through shared flags that are restored afterwards.
 */
#include "engine/json_utility.hpp"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "engine/reflect_json.hpp"

namespace engine {

// On failure out keeps its old value, since the parse throws before the assignment, and error
// names the source. The parse_error handler must come first: it derives from std::exception and
// alone knows the byte position.
bool ParseAuthoredJson(std::string_view text, nlohmann::json& out, std::string_view source, std::string& error) {
    try {
        out = nlohmann::json::parse(text.begin(), text.end());
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        error = fmt::format("{}: malformed JSON at byte {}: {}", source, e.byte, e.what());
    } catch (const std::exception& e) {
        error = fmt::format("{}: malformed JSON: {}", source, e.what());
    }
    return false;
}

namespace {

using nlohmann::json;

// Compact output. Invalid UTF-8 in a string is replaced by U+FFFD; the default handler would
// throw.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Registered records that are plain values (not engine objects) are written field by field
// here so that nested records keep their order as well.
const reflect::TypeInfo* NestedRecord(const reflect::FieldInfo& f) {
    const reflect::TypeInfo* t = reflect::Find(f.type);
    return t && t->constructible() ? t : nullptr;
}

void AppendObject(std::string& out, const reflect::TypeInfo& type, const void* object, int depth);

void AppendField(std::string& out, const reflect::FieldInfo& f, const void* object, int depth) {
    void* addr = f.At(const_cast<void*>(object));
    // Floats are formatted as floats: 0.1f gives 0.1, where widening to double would give
    // 0.10000000149011612. Infinity and NaN have no JSON number form and fall through to the
    // field's codec.
    if (f.type == typeid(float)) {
        float v = *static_cast<const float*>(addr);
        if (std::isfinite(v)) {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, v);
            out.append(buf, r.ptr);
            return;
        }
    }
    // Bounds the recursion; a record nested deeper is written by its codec.
    if (depth < 64) {
        if (const reflect::TypeInfo* nested = NestedRecord(f)) {
            AppendObject(out, *nested, addr, depth + 1);
            return;
        }
    }
    json j;
    reflect::WriteContext ctx;
    f.codec.write(j, addr, ctx);
    out += Dump(j);
}

void AppendObject(std::string& out, const reflect::TypeInfo& type, const void* object, int depth) {
    out += '{';
    bool first = true;
    for (const reflect::FieldInfo& f : type.fields()) {
        if (f.ignored || !f.codec) continue;
        if (!first) out += ',';
        first = false;
        // Going through Dump quotes and escapes the name.
        out += Dump(json(f.name));
        out += ':';
        AppendField(out, f, object, depth);
    }
    out += '}';
}

}  // namespace

std::string JsonUtility::ToJson(const reflect::TypeInfo& type, const void* object) {
    std::string out;
    AppendObject(out, type, object, 0);
    return out;
}

bool JsonUtility::FromJsonOverwrite(std::string_view text, const reflect::TypeInfo& type, void* object,
                                    std::string_view source, JsonReadOptions options) {
    // Parsing with exceptions off yields a discarded value for malformed text, so the object is
    // still untouched when this returns false.
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        Debug::LogErrorf("{}: not valid JSON", source);
        return false;
    }
    reflect::ReadContext ctx;
    ctx.file = std::string(source);
    if (!j.is_object()) {
        ctx.Error(fmt::format("expected an object, got {}", reflect::json_codec::TypeOfJson(j)));
        return false;
    }
    // Sets a shared flag for the length of this call and puts the previous value back on every way
    // out, exceptions included, so a nested call with other options cannot disturb the outer one.
    struct ModeScope {
        bool& flag;
        bool previous;
        ModeScope(bool& f, bool value) : flag(f), previous(f) { flag = value; }
        ~ModeScope() { flag = previous; }
    } maps(reflect::json_codec::ignoreStringMaps, options.ignoreMaps),
        unknown(reflect::json_codec::ignoreUnknownFields, options.ignoreUnknownFields),
        nulls(reflect::json_codec::nullKeepsValue, options.nullKeepsValue),
        lists(reflect::json_codec::skipBadListItems, options.skipBadListItems);
    bool ok = reflect::ReadFields(type, object, j, ctx);
    // Must run before the error count is read below, and while the mode flags still hold.
    ctx.ResolveDeferred();
    return ok && ctx.errors == 0;
}

// The error string is written only on failure and may be null.
bool JsonUtility::IsObjectText(std::string_view text, std::string* error) {
    try {
        json j = json::parse(text.begin(), text.end());
        if (j.is_object()) return true;
        if (error) *error = fmt::format("expected a JSON object, got {}", reflect::json_codec::TypeOfJson(j));
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    return false;
}

// Malformed text and non-objects give false without logging. A member whose value is null still
// counts.
bool JsonUtility::HasMember(std::string_view text, std::string_view name) {
    try {
        json j = json::parse(text.begin(), text.end());
        return j.is_object() && j.contains(std::string(name));
    } catch (const std::exception&) {
        return false;
    }
}

std::string JsonUtility::NotRegistered(const char* typeName) {
    Debug::LogErrorf("JsonUtility: the type {} is not registered", typeName);
    return "{}";
}

}  // namespace engine

#pragma once
// Plain JSON of registered records: a compact object of the record's fields (those not
// marked ignored), in registration order, values in the forms of reflect_json.hpp. Nested
// registered records keep their field order too; single floats are written in their
// shortest form that reads back exactly.
//
//     std::string text = engine::JsonUtility::ToJson(IntSaveData{5});   // {"savedData":5}
//     IntSaveData d;
//     if (engine::JsonUtility::FromJsonOverwrite(text, d, "save key 'X'")) ...

#include <optional>
#include <string>
#include <string_view>

#include "engine/reflect.hpp"

namespace engine {

// Reading modes for texts from outside (the backend's plain replies use all three).
struct JsonReadOptions {
    // Dictionary fields are passed over and keep their values.
    bool ignoreMaps = false;
    // Fields the type does not have are passed over without an error.
    bool ignoreUnknownFields = false;
    // A null value leaves its field as it is, without an error.
    bool nullKeepsValue = false;
    // A list item that does not read (logged) is left out of its list and the list's other
    // items are read. For records without references (a re-read fills the list).
    bool skipBadListItems = false;
};

struct JsonUtility {
    // "{}" for a type that is not registered (after logging an error).
    static std::string ToJson(const reflect::TypeInfo& type, const void* object);
    template <class T>
    static std::string ToJson(const T& value) {
        const reflect::TypeInfo* t = reflect::Find<T>();
        return t ? ToJson(*t, &value) : NotRegistered(typeid(T).name());
    }

    // Reads the text's fields into the object; fields the text does not name keep their
    // values. Malformed text, a value that is not an object, unknown fields and values of
    // the wrong type each log one error naming `source`. True when nothing was wrong.
    static bool FromJsonOverwrite(std::string_view json, const reflect::TypeInfo& type, void* object,
                                  std::string_view source = "JSON", JsonReadOptions options = {});
    template <class T>
    static bool FromJsonOverwrite(std::string_view json, T& value, std::string_view source = "JSON",
                                  JsonReadOptions options = {}) {
        const reflect::TypeInfo* t = reflect::Find<T>();
        if (!t) {
            NotRegistered(typeid(T).name());
            return false;
        }
        return FromJsonOverwrite(json, *t, &value, source, options);
    }
    // A new default T read from the text; nothing when the text could not be read at all
    // (malformed, or not an object). Single bad fields keep their defaults.
    template <class T>
    static std::optional<T> FromJson(std::string_view json, std::string_view source = "JSON",
                                     JsonReadOptions options = {}) {
        T value{};
        const reflect::TypeInfo* t = reflect::Find<T>();
        if (!t) {
            NotRegistered(typeid(T).name());
            return std::nullopt;
        }
        if (!FromJsonOverwrite(json, *t, &value, source, options) && !IsObjectText(json)) return std::nullopt;
        return value;
    }

    // True when the text parses as a JSON object; otherwise `error` (when given) says why.
    static bool IsObjectText(std::string_view json, std::string* error = nullptr);
    // True when the text is a JSON object with a member of that name (any value).
    static bool HasMember(std::string_view json, std::string_view name);

private:
    static std::string NotRegistered(const char* typeName);
};

}  // namespace engine

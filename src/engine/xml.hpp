#pragma once
// XML documents of registered records. The root element is named after the record's
// registered type and holds one element per field, in the forms of the record's JSON
// (engine::JsonUtility): a text is the element's text, a number, bool or null carries
// type="number", "bool" or "null", a list carries type="array" and holds one <item> per
// entry, a record holds its fields (an empty one carries type="object"). A member whose name
// is not an XML name is written as <entry key="name">.
//
//     <?xml version="1.0" encoding="utf-8"?>
//     <FPSSaveData>
//       <fpsIndex type="number">0</fpsIndex>
//       <fpsSaved>30</fpsSaved>
//     </FPSSaveData>

#include <string>

#include "engine/reflect.hpp"

namespace engine::xml {

// The document text of the record.
std::string ToText(const reflect::TypeInfo& type, const void* object);
// Writes the record's document to the file, replacing it atomically. False with `error` set
// when it cannot be written (an earlier file at the path then stays as it was).
bool WriteFile(const reflect::TypeInfo& type, const void* object, const std::string& path, std::string& error);
// Reads a document of the type into the object. False with `error` set when the text is not
// XML, holds a document of another type, or a field does not fit its type.
bool FromText(const std::string& text, const reflect::TypeInfo& type, void* object, const std::string& source,
              std::string& error);
// The same for a file (at most 64 MiB).
bool ReadFile(const std::string& path, const reflect::TypeInfo& type, void* object, std::string& error);

}  // namespace engine::xml

/*
 * Converts registered records to XML and back, with JSON as the middle form. Writing turns the
 * record into ordered JSON and Put builds the element tree from it. Reading parses the text,
 * checks the root's name, lets Take rebuild the JSON and passes that to reflection. Put and Take
 * must agree on the `type` attribute and the <entry> form, so a change to one needs the matching
 * change in the other.
 */
#include "engine/xml.hpp"

#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "engine/files.hpp"
#include "engine/json_utility.hpp"
#include "engine/reflect_json.hpp"

namespace engine::xml {

namespace {

using nlohmann::json;

constexpr size_t kMaxFileBytes = size_t(64) << 20;
// Records nest a few levels; anything deeper is not a document this code wrote.
constexpr int kMaxDepth = 64;

bool IsXmlName(const std::string& s) {
    if (s.empty()) return false;
    // Setting bit 0x20 folds ASCII capitals onto small letters. Bytes of 0x80 and above fall
    // outside the range, so names with non-ASCII letters take the <entry> form.
    auto start = [](unsigned char c) { return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); };
    if (!start(static_cast<unsigned char>(s[0]))) return false;
    for (unsigned char c : s)
        if (!start(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
    // Names beginning with "xml" are reserved by the XML standard, so such a key is written as an
    // <entry>.
    return s.size() < 3 || (s.compare(0, 3, "xml") != 0 && s.compare(0, 3, "XML") != 0);
}

// Written from an order-keeping JSON value, so the elements follow the fields' order.
void Put(pugi::xml_node node, const nlohmann::ordered_json& v) {
    using json = nlohmann::ordered_json;
    switch (v.type()) {
        case json::value_t::object:
            // Without this mark an empty object would read back as an empty text, because Take
            // treats an untyped element without child elements as text.
            if (v.empty()) node.append_attribute("type") = "object";
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (IsXmlName(it.key())) {
                    Put(node.append_child(it.key().c_str()), it.value());
                } else {
                    pugi::xml_node entry = node.append_child("entry");
                    entry.append_attribute("key") = it.key().c_str();
                    Put(entry, it.value());
                }
            }
            break;
        case json::value_t::array:
            // Marked even when it has entries, since otherwise Take would read the <item> elements
            // as members of an object.
            node.append_attribute("type") = "array";
            for (const json& item : v) Put(node.append_child("item"), item);
            break;
        case json::value_t::string:
            // An empty text leaves a bare element with no type, which Take reads back as "".
            if (const auto& text = v.get_ref<const std::string&>(); !text.empty()) node.text().set(text.c_str());
            break;
        case json::value_t::boolean:
            node.append_attribute("type") = "bool";
            node.text().set(v.get<bool>() ? "true" : "false");
            break;
        case json::value_t::null:
            node.append_attribute("type") = "null";
            break;
        default:  // numbers
            node.append_attribute("type") = "number";
            node.text().set(v.dump().c_str());
            break;
    }
}

// The JSON value of the element; false with `error` set (naming the element) when it is not
// one of the forms above.
bool Take(pugi::xml_node node, json& out, int depth, std::string& error) {
    // The root is depth 0, so level 64 is still accepted and level 65 is refused. The limit bounds
    // the recursion on hostile or damaged input.
    if (depth > kMaxDepth) {
        error = fmt::format("element <{}> is nested deeper than {} levels", node.name(), kMaxDepth);
        return false;
    }
    const std::string type = node.attribute("type").value();
    auto elements = [&] {
        int n = 0;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) ++n;
        return n;
    };
    if (type == "array") {
        out = json::array();
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            json item;
            if (!Take(c, item, depth + 1, error)) return false;
            out.push_back(std::move(item));
        }
        return true;
    }
    // An untyped element counts as an object once it holds a child element, so records need no
    // mark unless they are empty.
    if (type == "object" || (type.empty() && elements() > 0)) {
        out = json::object();
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            const pugi::xml_attribute key = c.attribute("key");
            // The key attribute matters only on <entry>; a member really named "entry" has no such
            // attribute and keeps its element name.
            const std::string name = std::string(c.name()) == "entry" && key ? key.value() : c.name();
            json value;
            if (!Take(c, value, depth + 1, error)) return false;
            // When a name occurs twice, the later element replaces the earlier one.
            out[name] = std::move(value);
        }
        return true;
    }
    const std::string text = node.text().get();
    if (type.empty()) {
        out = text;
        return true;
    }
    if (type == "null") {
        out = nullptr;
        return true;
    }
    if (type == "bool" && (text == "true" || text == "false")) {
        out = text == "true";
        return true;
    }
    if (type == "number") {
        // Parsing without exceptions yields a discarded value for text such as "12abc". The
        // is_number test also refuses valid JSON of another kind, such as "true".
        json n = json::parse(text, nullptr, false);
        if (!n.is_discarded() && n.is_number()) {
            out = std::move(n);
            return true;
        }
    }
    // Reached by an unknown type as well as by content that does not match its type, for example a
    // bool holding "yes".
    error = fmt::format("element <{}> of type \"{}\" holds \"{}\"", node.name(), type, text);
    return false;
}

}  // namespace

std::string ToText(const reflect::TypeInfo& type, const void* object) {
    // The ordered JSON type keeps the fields in the order of the JSON text; the plain json type
    // would sort them by name.
    const auto fields = nlohmann::ordered_json::parse(JsonUtility::ToJson(type, object));
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    Put(doc.append_child(type.name().c_str()), fields);
    std::ostringstream out;
    // The flag suppresses only the declaration pugixml would add by default; the one appended
    // above is still written.
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

bool WriteFile(const reflect::TypeInfo& type, const void* object, const std::string& path, std::string& error) {
    // The whole text is built before the file is touched, so a failure while converting the record
    // leaves the file alone.
    return files::ReplaceAtomically(path, ToText(type, object), error);
}

bool FromText(const std::string& text, const reflect::TypeInfo& type, void* object, const std::string& source,
              std::string& error) {
    pugi::xml_document doc;
    // Keeps a text of only white space (a text field " "), drops the indentation between elements.
    const unsigned options = (pugi::parse_default | pugi::parse_ws_pcdata_single) & ~pugi::parse_eol;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    if (!parsed) {
        error = fmt::format("{}: not an XML document: {} at byte {}", source, parsed.description(), parsed.offset);
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    // Checked before any field is read, so a document of another type leaves the object unchanged.
    if (type.name() != root.name()) {
        error = fmt::format("{}: holds a {}, not a {}", source, root.name(), type.name());
        return false;
    }
    json fields;
    if (!Take(root, fields, 0, error)) {
        error = source + ": " + error;
        return false;
    }
    // An untyped root without child elements comes out of Take as a text; an empty object takes
    // its place for ReadFields.
    if (!fields.is_object()) fields = json::object();  // a record without fields
    reflect::ReadContext ctx;
    ctx.file = source;
    const bool ok = reflect::ReadFields(type, object, fields, ctx);
    ctx.ResolveDeferred();
    // The error count is read after ResolveDeferred, so errors recorded in that step count too.
    if (!ok || ctx.errors > 0) {
        error = fmt::format("{}: {} field(s) do not fit {}", source, ctx.errors, type.name());
        return false;
    }
    return true;
}

bool ReadFile(const std::string& path, const reflect::TypeInfo& type, void* object, std::string& error) {
    // Binary mode keeps the measured size equal to the number of bytes read, with no line-end
    // conversion.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, which the first test catches before the cast to an unsigned size.
    // The limit is checked before the buffer is allocated, and a file of exactly 64 MiB passes.
    if (size < 0 || size_t(size) > kMaxFileBytes) {
        error = fmt::format("{}: larger than {} bytes", path, kMaxFileBytes);
        return false;
    }
    in.seekg(0);
    std::string text(size_t(size), '\0');
    if (!in.read(text.data(), size)) {
        error = path + ": cannot be read";
        return false;
    }
    return FromText(text, type, object, path, error);
}

}  // namespace engine::xml

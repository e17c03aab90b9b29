#include "core/json_manager.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unordered_set>

#include "core/singleton.hpp"
#include "engine/log.hpp"

namespace quelmark {

namespace json_manager_detail {

namespace {

struct Tables {
    std::unordered_map<std::type_index, ValueOps> ops;
    std::unordered_map<std::type_index, std::vector<std::pair<std::string, int64_t>>> enums;
};
Tables& T() {
    static Tables t;
    return t;
}

void RegisterBuiltins() {
    static const bool once = [] {
        JsonManager::RegisterValueTypes<bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t,
                                        float, double, std::string, DateTime, std::vector<std::string>,
                                        std::vector<int32_t>, std::vector<float>, std::vector<double>,
                                        std::vector<bool>, std::optional<std::string>>();
        return true;
    }();
    (void)once;
}

std::string TypeName(std::type_index type) {
    if (const engine::reflect::TypeInfo* t = engine::reflect::Find(type)) return t->name();
    return detail::DemangledTypeName(type.name());
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::optional<uint32_t> Hex4(std::string_view s, size_t at) {
    if (at + 4 > s.size()) return std::nullopt;
    uint32_t v = 0;
    auto r = std::from_chars(s.data() + at, s.data() + at + 4, v, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + at + 4) return std::nullopt;
    return v;
}

// The content of a quoted string starting at s[0] == '"', unescaped; `end` is the index
// after the closing quote (s.size() when it is missing).
std::string Unquote(std::string_view s, size_t& end) {
    std::string out;
    size_t i = 1;
    while (i < s.size() && s[i] != '"') {
        char c = s[i];
        if (c != '\\' || i + 1 >= s.size()) {
            out += c;
            ++i;
            continue;
        }
        char e = s[i + 1];
        i += 2;
        switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                auto cp = Hex4(s, i);
                if (!cp) {
                    out += 'u';
                    break;
                }
                i += 4;
                uint32_t c32 = *cp;
                if (c32 >= 0xD800 && c32 < 0xDC00 && i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u') {
                    if (auto lo = Hex4(s, i + 2); lo && *lo >= 0xDC00 && *lo < 0xE000) {
                        c32 = 0x10000 + ((c32 - 0xD800) << 10) + (*lo - 0xDC00);
                        i += 6;
                    }
                }
                if (c32 >= 0xD800 && c32 < 0xE000) c32 = 0xFFFD;
                AppendUtf8(out, c32);
                break;
            }
            default: out += e; break;  // \" \\ \/ and anything else: the character itself
        }
    }
    end = i < s.size() ? i + 1 : s.size();
    return out;
}

// Index after the string that starts at s[i] == '"'; npos when it is not closed.
size_t SkipStringOrNpos(std::string_view s, size_t i) {
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\') ++i;
        else if (s[i] == '"') return i + 1;
    }
    return std::string_view::npos;
}
// As SkipStringOrNpos, with s.size() for a string that is not closed.
size_t SkipString(std::string_view s, size_t i) {
    size_t end = SkipStringOrNpos(s, i);
    return end == std::string_view::npos ? s.size() : end;
}

// The value starting at `start`: up to the ",", "}" or "]" that ends it outside strings and
// nesting. Gives the trimmed text and sets `end` to the index of the ending character.
std::string_view CopyValue(std::string_view s, size_t start, size_t& end) {
    size_t i = start;
    int depth = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            i = SkipString(s, i);
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') {
            if (depth == 0) break;
            --depth;
        } else if (c == ',' && depth == 0) {
            break;
        }
        ++i;
    }
    end = i;
    return Trim(s.substr(start, i - start));
}

}  // namespace

void AddOps(std::type_index type, ValueOps ops) { T().ops[type] = ops; }

const ValueOps* FindOps(std::type_index type) {
    RegisterBuiltins();
    auto it = T().ops.find(type);
    return it == T().ops.end() ? nullptr : &it->second;
}

void AddEnumNames(std::type_index type, std::vector<std::pair<std::string, int64_t>> names) {
    T().enums[type] = std::move(names);
}

std::optional<int64_t> EnumValue(std::type_index type, std::string_view name) {
    auto it = T().enums.find(type);
    if (it == T().enums.end()) return std::nullopt;
    for (auto& [n, v] : it->second)
        if (EqualsIgnoreCase(n, name)) return v;
    return std::nullopt;
}

DepthScope::DepthScope(std::type_index type) : ok(true) {
    ++JsonManager::currentDepth;
    if (JsonManager::isDebugging) engine::Debug::Logf("-------Trying to read other type {}-------", TypeName(type));
    if (JsonManager::currentDepth >= JsonManager::maxDepth) {
        engine::Debug::LogError("Max depth reached for json manager");
        ok = false;
    }
}
DepthScope::~DepthScope() { --JsonManager::currentDepth; }

void LogReadException() { engine::Debug::LogCurrentException(); }

// ---------------------------------------------------------------- writing

void WriteString(std::string& out, std::string_view text) {
    static const char* kHex = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

namespace {
void Quoted(std::string& out, std::string_view text, bool asKey) {
    if (asKey) out += '"';
    out += text;
    if (asKey) out += '"';
}
template <class F>
void WriteFloating(std::string& out, F v, bool asKey) {
    if (std::isnan(v)) return Quoted(out, "NaN", true);
    if (std::isinf(v)) return Quoted(out, v > 0 ? "Infinity" : "-Infinity", true);
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    Quoted(out, std::string_view(buf, size_t(r.ptr - buf)), asKey);
}
}  // namespace

void WriteBool(std::string& out, bool v, bool asKey) { Quoted(out, v ? "true" : "false", asKey); }
void WriteInt(std::string& out, int64_t v, bool asKey) { Quoted(out, std::to_string(v), asKey); }
void WriteUInt(std::string& out, uint64_t v, bool asKey) { Quoted(out, std::to_string(v), asKey); }
void WriteDouble(std::string& out, double v, bool asKey) { WriteFloating(out, v, asKey); }
void WriteFloat(std::string& out, float v, bool asKey) { WriteFloating(out, v, asKey); }

void WriteDateTime(std::string& out, DateTime v) {
    using namespace std::chrono;
    using ticks = duration<int64_t, std::ratio<1, 10000000>>;
    auto t = time_point_cast<ticks>(v);
    auto day = floor<days>(t);
    year_month_day ymd{day};
    hh_mm_ss<ticks> tod{t - day};
    char buf[64];
    std::snprintf(buf, sizeof buf, "\"%04d-%02u-%02uT%02d:%02d:%02d.%07lldZ\"", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(tod.hours().count()), int(tod.minutes().count()),
                  int(tod.seconds().count()), static_cast<long long>(tod.subseconds().count()));
    out += buf;
}

void WriteRecord(std::string& out, const engine::reflect::TypeInfo& type, const void* object) {
    out += '{';
    bool first = true;
    std::string value;
    for (const engine::reflect::FieldInfo& f : type.fields()) {
        if (f.ignored) continue;
        const ValueOps* ops = FindOps(f.type);
        if (!ops) {
            if (JsonManager::isDebugging)
                engine::Debug::LogErrorf("JsonManager: field {} of {} has a type it does not know", f.name, type.name());
            continue;
        }
        value.clear();
        ops->write(value, f.address(const_cast<void*>(object)));
        if (value.empty()) continue;  // a record type that is not registered
        if (!first) out += ',';
        first = false;
        WriteString(out, f.name);
        out += ':';
        out += value;
    }
    out += '}';
}

// ---------------------------------------------------------------- reading

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool IsNullLiteral(std::string_view text) { return Trim(text) == "null"; }

bool IsEmptyValue(std::string_view text) {
    text = Trim(text);
    return text.empty() || text == "{}" || text == "[]";
}

std::string ReadText(std::string_view text) {
    text = Trim(text);
    if (JsonManager::isDebugging) engine::Debug::Logf("Value for type {} is {}", "string", text);
    if (text.empty() || text.front() != '"') return std::string(text);
    size_t end = 0;
    return Unquote(text, end);
}

void ReportValue(std::string_view what, std::string_view text) {
    engine::Debug::LogErrorf("JsonManager: expected {}, got '{}'; the default is used", what, text);
}

void ReportDuplicateKey(std::string_view key) {
    engine::Debug::LogErrorf("JsonManager: the dictionary key {} occurs twice; the first is kept", key);
}

void ReportUnreadable(std::string_view problem) {
    engine::Debug::LogErrorf("JsonManager: the text is not readable JSON ({}); the defaults are used", problem);
}

bool ReadBool(std::string_view text) {
    std::string t = ReadText(text);
    if (EqualsIgnoreCase(t, "true")) return true;
    if (!EqualsIgnoreCase(t, "false") && !t.empty() && t != "null") ReportValue("true or false", text);
    return false;
}

std::optional<int64_t> ReadInt(std::string_view text) {
    std::string t = ReadText(text);
    std::string_view v = Trim(t);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    int64_t n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) return std::nullopt;
    return n;
}

std::optional<uint64_t> ReadUInt(std::string_view text) {
    std::string t = ReadText(text);
    std::string_view v = Trim(t);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    uint64_t n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) return std::nullopt;
    return n;
}

double ReadDouble(std::string_view text) {
    std::string t = ReadText(text);
    std::string_view v = Trim(t);
    if (v.empty() || v == "null") return 0.0;
    if (v == "NaN") return std::nan("");
    if (v == "Infinity") return HUGE_VAL;
    if (v == "-Infinity") return -HUGE_VAL;
    if (v.front() == '+') v.remove_prefix(1);
    double d = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
        ReportValue("a number", text);
        return 0.0;
    }
    return d;
}

DateTime ReadDateTime(std::string_view text) {
    using namespace std::chrono;
    std::string t = ReadText(text);
    int Y = 0, M = 0, D = 0, h = 0, m = 0, s = 0, used = 0;
    if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &Y, &M, &D, &h, &m, &s, &used) < 6) {
        if (!t.empty() && t != "null") ReportValue("a date-time", text);
        return DateTime{};
    }
    year_month_day ymd{year{Y}, month{unsigned(M)}, day{unsigned(D)}};
    if (!ymd.ok() || h > 23 || m > 59 || s > 60) {
        ReportValue("a date-time", text);
        return DateTime{};
    }
    using ticks = duration<int64_t, std::ratio<1, 10000000>>;
    ticks frac{0};
    size_t i = size_t(used);
    if (i < t.size() && t[i] == '.') {
        int64_t scale = 1000000;
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            if (scale > 0) frac += ticks{(t[i] - '0') * scale};
            scale /= 10;
        }
    }
    minutes offset{0};
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        int oh = 0, om = 0;
        if (std::sscanf(t.c_str() + i + 1, "%2d:%2d", &oh, &om) == 2)
            offset = minutes{(t[i] == '-' ? -1 : 1) * (oh * 60 + om)};
    }
    auto tp = sys_days{ymd} + hours{h} + minutes{m} + seconds{s} + frac - offset;
    return time_point_cast<DateTime::duration>(tp);
}

void ReadRecord(std::string_view text, const engine::reflect::TypeInfo& type, void* object) {
    text = Trim(text);
    if (IsEmptyValue(text) || IsNullLiteral(text)) return;
    if (text.front() != '{') {
        ReportValue("an object of " + type.name(), text);
        return;
    }
    if (JsonManager::isDebugging) engine::Debug::Log("Found json class structure:\n" + std::string(text));
    size_t i = 1;
    while (i < text.size()) {
        char c = text[i];
        if (c == '}') return;
        if (IsSpace(c) || c == ',') {
            ++i;
            continue;
        }
        std::string name;
        if (c == '"') {
            size_t used = 0;
            name = Unquote(text.substr(i), used);
            i += used;
        } else {
            while (i < text.size() && text[i] != ':' && !IsSpace(text[i]) && text[i] != ',' && text[i] != '}')
                name += text[i++];
        }
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size() || text[i] != ':') {
            ReportValue("':' after member " + name + " of " + type.name(), text);
            return;
        }
        size_t end = 0;
        std::string_view value = CopyValue(text, i + 1, end);
        i = end;
        const engine::reflect::FieldInfo* f = type.FindField(name);
        if (!f || f->ignored) {
            if (JsonManager::isDebugging)
                engine::Debug::LogErrorf("Failed to find field {} on type {}", name, type.name());
            continue;
        }
        const ValueOps* ops = FindOps(f->type);
        if (!ops) {
            engine::Debug::LogErrorf("JsonManager: field {} of {} has a type it does not know", f->name, type.name());
            continue;
        }
        if (JsonManager::isDebugging) engine::Debug::Log("Read json for " + name + ":\n" + std::string(value));
        ops->read(value, f->address(object));
    }
}

std::vector<std::string_view> SplitArray(std::string_view text) {
    std::vector<std::string_view> items;
    text = Trim(text);
    if (text.empty() || text.front() != '[') return items;
    size_t i = 1;
    while (i < text.size()) {
        size_t end = 0;
        std::string_view item = CopyValue(text, i, end);
        if (!item.empty()) items.push_back(item);
        if (end >= text.size() || text[end] != ',') break;
        i = end + 1;
    }
    return items;
}

void SplitDictionary(std::string_view text, std::vector<std::string_view>& keys,
                     std::vector<std::string_view>& values) {
    text = Trim(text);
    if (text.empty() || text.front() != '{') return;
    size_t i = 1;
    while (i < text.size()) {
        while (i < text.size() && (IsSpace(text[i]) || text[i] == ',')) ++i;
        if (i >= text.size() || text[i] == '}') return;
        size_t keyStart = i;
        if (text[i] == '"') {
            i = SkipString(text, i);
        } else {
            while (i < text.size() && text[i] != ':' && text[i] != ',' && text[i] != '}') ++i;
        }
        std::string_view key = Trim(text.substr(keyStart, i - keyStart));
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size() || text[i] != ':') return;
        size_t end = 0;
        std::string_view value = CopyValue(text, i + 1, end);
        keys.push_back(key);
        values.push_back(value);
        if (end >= text.size() || text[end] != ',') return;
        i = end + 1;
    }
}

std::string CheckStructure(std::string_view s) {
    std::vector<char> open;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            size_t end = SkipStringOrNpos(s, i);
            if (end == std::string_view::npos) return "a string is not closed";
            i = end - 1;
        } else if (c == '{' || c == '[') {
            open.push_back(c);
        } else if (c == '}' || c == ']') {
            if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return std::string("an unmatched '") + c + "'";
            open.pop_back();
            if (open.empty() && !Trim(s.substr(i + 1)).empty()) return "text follows the value";
        }
    }
    if (!open.empty()) return std::string("a '") + open.back() + "' is not closed";
    return {};
}

}  // namespace json_manager_detail

bool JsonManager::isPrimitiveType(std::type_index type) {
    const json_manager_detail::ValueOps* ops = json_manager_detail::FindOps(type);
    using json_manager_detail::Kind;
    return ops && (ops->kind == Kind::Primitive || ops->kind == Kind::Decimal || ops->kind == Kind::Enum ||
                   ops->kind == Kind::Text);
}

bool JsonManager::isDecimal(std::type_index type) {
    const json_manager_detail::ValueOps* ops = json_manager_detail::FindOps(type);
    return ops && ops->kind == json_manager_detail::Kind::Decimal;
}

bool JsonManager::isEmptyObject(std::string_view text) { return json_manager_detail::IsEmptyValue(text); }

}  // namespace quelmark

#include "core/json_manager.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

#include "core/singleton.hpp"
#include "engine/log.hpp"

namespace quelmark {

namespace json_manager_detail {

namespace {

// Written under the lock; entries are never replaced once read, so a found entry stays valid.
struct Tables {
    std::shared_mutex mutex;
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
    if (type == typeid(std::string)) return "string";
    if (const engine::reflect::TypeInfo* t = engine::reflect::Find(type)) return t->name();
    return detail::DemangledTypeName(type.name());
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Character classes of the scans, so that runs of ordinary characters are passed in a tight
// loop: kQuoting (backslash, double quote) matter everywhere, kNesting (braces, brackets,
// comma) and kBlank (white space) outside strings.
enum : uint8_t { kQuoting = 1, kNesting = 2, kBlank = 4, kControl = 8 };
constexpr auto kClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[size_t(c)] = kControl;
    t[uint8_t('\\')] = t[uint8_t('"')] = kQuoting;
    for (char c : {'{', '}', '[', ']', ','}) t[uint8_t(c)] = kNesting;
    for (char c : {' ', '\t', '\n', '\r'}) t[uint8_t(c)] |= kBlank;
    return t;
}();
// The index of the first character at or after i whose class is in mask (or s.size()).
size_t Skip(std::string_view s, size_t i, uint8_t mask) {
    while (i < s.size() && !(kClass[uint8_t(s[i])] & mask)) ++i;
    return i;
}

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

// The value starting at `start` (value copy): white space skipped, then characters up to the
// ",", "}" or "]" that ends it outside strings. A backslash takes the character after it
// along; a double quote toggles the inside of a string; braces and brackets count apart, a
// "}" or "]" ends the value when its own count is zero, a "," when both are. Gives the
// trimmed text and sets `end` to the index of the ending character (or the text's end).
std::string_view CopyValue(std::string_view s, size_t start, size_t& end) {
    size_t i = start;
    while (i < s.size() && IsSpace(s[i])) ++i;
    const size_t from = i;
    bool inString = false;
    int braces = 0, brackets = 0;
    for (; i < s.size(); ++i) {
        i = Skip(s, i, inString ? kQuoting : kQuoting | kNesting);
        if (i >= s.size()) break;
        const char c = s[i];
        if (c == '\\') {
            if (i + 1 < s.size()) ++i;
            continue;
        }
        if (c == '"') {
            inString = !inString;
            continue;
        }
        if (inString) continue;
        if (c == '{') ++braces;
        else if (c == '[') ++brackets;
        else if (c == '}') {
            if (braces == 0) break;
            --braces;
        } else if (c == ']') {
            if (brackets == 0) break;
            --brackets;
        } else if (c == ',' && braces == 0 && brackets == 0) {
            break;
        }
    }
    end = i;
    return Trim(s.substr(from, i - from));
}

// The object's text (class cut): from the start of the text up to and including the "}" that
// closes its first "{", counting braces outside strings; the whole text when none closes it.
std::string_view CutObject(std::string_view s) {
    bool inString = false;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        i = Skip(s, i, inString ? kQuoting : kQuoting | kNesting);
        if (i >= s.size()) break;
        const char c = s[i];
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            inString = !inString;
        } else if (!inString && c == '{') {
            ++depth;
        } else if (!inString && c == '}' && --depth <= 0) {
            return s.substr(0, i + 1);
        }
    }
    return s;
}

}  // namespace

WriteBuffer& ThreadWriteBuffer() {
    static thread_local WriteBuffer buffer;
    return buffer;
}

void AddOps(std::type_index type, ValueOps ops) {
    std::unique_lock lock(T().mutex);
    T().ops.try_emplace(type, ops);
}

const ValueOps* FindOps(std::type_index type) {
    // Entries are never replaced once added, so a found one may be remembered by each thread:
    // a small direct-mapped cache in front of the locked table (misses are not remembered, a
    // type may be registered later).
    // Keyed by the address of the type's name, which is one per type and costs no hashing.
    struct Cached {
        const char* name = nullptr;
        const ValueOps* ops = nullptr;
    };
    static thread_local Cached cache[64];
    const char* name = type.name();
    Cached& slot = cache[(reinterpret_cast<uintptr_t>(name) >> 3) % 64];
    if (slot.name == name) return slot.ops;
    RegisterBuiltins();
    std::shared_lock lock(T().mutex);
    auto it = T().ops.find(type);
    if (it == T().ops.end()) return nullptr;
    slot = {name, &it->second};
    return &it->second;
}

void AddEnumNames(std::type_index type, std::vector<std::pair<std::string, int64_t>> names) {
    std::unique_lock lock(T().mutex);
    T().enums[type] = std::move(names);
}

std::optional<int64_t> EnumValue(std::type_index type, std::string_view name) {
    std::shared_lock lock(T().mutex);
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

namespace {
// Problems reported on this thread, and the member being read (innermost first), for the
// reports that name it.
thread_local int64_t reports = 0;
struct MemberFrame {
    std::string_view type;
    std::string_view name;
    const MemberFrame* outer;
};
thread_local const MemberFrame* member = nullptr;

// "Type.outer.inner: " for the member being read, "" outside one.
std::string MemberPrefix() {
    if (!member) return {};
    std::vector<const MemberFrame*> chain;
    for (const MemberFrame* f = member; f; f = f->outer) chain.push_back(f);
    std::string out(chain.back()->type);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out += '.';
        out += (*it)->name;
    }
    return out + ": ";
}
}  // namespace

ReportScope::ReportScope() : start_(reports) {}
ReportScope::~ReportScope() { reports = start_; }
bool ReportScope::reported() const { return reports != start_; }

void LogReadException() {
    ++reports;
    engine::Debug::LogCurrentException();
}

// ---------------------------------------------------------------- writing

void WriteString(std::string& out, std::string_view text) {
    static const char* kHex = "0123456789abcdef";
    out += '"';
    size_t plain = 0;  // start of the run of characters written as they are
    for (size_t i = 0; (i = Skip(text, i, kQuoting | kControl)) < text.size(); ++i) {
        const char c = text[i];
        out.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                out += "\\u00";
                out += kHex[(c >> 4) & 0xF];
                out += kHex[c & 0xF];
        }
    }
    out.append(text.data() + plain, text.size() - plain);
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
namespace {
template <class I>
void WriteInteger(std::string& out, I v, bool asKey) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    Quoted(out, std::string_view(buf, size_t(r.ptr - buf)), asKey);
}
}  // namespace
void WriteInt(std::string& out, int64_t v, bool asKey) { WriteInteger(out, v, asKey); }
void WriteUInt(std::string& out, uint64_t v, bool asKey) { WriteInteger(out, v, asKey); }
void WriteDouble(std::string& out, double v, bool asKey) { WriteFloating(out, v, asKey); }
void WriteFloat(std::string& out, float v, bool asKey) { WriteFloating(out, v, asKey); }

void WriteDateTime(std::string& out, DateTime v) {
    using namespace std::chrono;
    const DateTime::SysTime t = v.ToSysTime();
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss<DateTime::Ticks> tod{t - day};
    char buf[64];
    std::snprintf(buf, sizeof buf, "\"%04d-%02u-%02uT%02d:%02d:%02d.%07lldZ\"", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(tod.hours().count()), int(tod.minutes().count()),
                  int(tod.seconds().count()), static_cast<long long>(tod.subseconds().count()));
    out += buf;
}

void WriteRecord(std::string& out, const engine::reflect::TypeInfo& type, const void* object) {
    out += '{';
    bool first = true;
    for (const engine::reflect::FieldInfo& f : type.fields()) {
        if (f.ignored) continue;
        const ValueOps* ops = FindOps(f.type);
        if (!ops) {
            if (JsonManager::isDebugging)
                engine::Debug::LogErrorf("JsonManager: field {} of {} has a type it does not know", f.name, type.name());
            continue;
        }
        // Name and value go straight into out; a value that writes nothing (a record type that
        // is not registered) takes its name back out.
        const size_t mark = out.size();
        if (!first) out += ',';
        WriteString(out, f.name);
        out += ':';
        const size_t valueAt = out.size();
        ops->write(out, f.address(const_cast<void*>(object)));
        if (out.size() == valueAt) {
            out.resize(mark);
            continue;
        }
        first = false;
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
    if (text.empty() || text.front() != '"') return std::string(text);
    size_t end = 0;
    return Unquote(text, end);
}

namespace {
// What ReadText gives, as a view of the text itself unless escapes must be undone (then of
// scratch).
std::string_view TextView(std::string_view text, std::string& scratch) {
    text = Trim(text);
    if (text.empty() || text.front() != '"') return text;
    const size_t stop = text.find_first_of("\"\\", 1);
    if (stop == std::string_view::npos) return text.substr(1);  // not closed: up to the end
    if (text[stop] == '"') return text.substr(1, stop - 1);
    size_t end = 0;
    scratch = Unquote(text, end);
    return scratch;
}
}  // namespace

void ReportValue(std::string_view what, std::string_view text) {
    ++reports;
    if (member)
        engine::Debug::LogErrorf("JsonManager: {}expected {}, got '{}'; the default is kept", MemberPrefix(), what, text);
    else
        engine::Debug::LogErrorf("JsonManager: expected {}, got '{}'; the default is used", what, text);
}

void TraceValue(std::type_index type, std::string_view text) {
    if (!JsonManager::isDebugging) return;
    text = Trim(text);
    if (!text.empty() && text.front() == '"') text.remove_prefix(1);
    if (!text.empty() && text.back() == '"') text.remove_suffix(1);
    engine::Debug::Logf("Value for type {} is {}", TypeName(type), text);
}

void TraceEntry(std::string_view key, std::string_view value) {
    if (JsonManager::isDebugging)
        engine::Debug::Log("Reading key: " + std::string(key) + "\nReading value:\n" + std::string(value));
}

void TraceItem(std::string_view item) {
    if (JsonManager::isDebugging) engine::Debug::Log("Reading value for Array:\n" + std::string(item));
}

void FailDictionary(std::string_view key, const char* why) {
    throw std::runtime_error("JsonManager: the dictionary key " + std::string(key) + " " + why);
}

bool ReadBool(std::string_view text) {
    std::string scratch;
    const std::string_view t = TextView(text, scratch);
    if (EqualsIgnoreCase(t, "true")) return true;
    if (!EqualsIgnoreCase(t, "false") && !t.empty() && t != "null") ReportValue("true or false", text);
    return false;
}

std::optional<int64_t> ReadInt(std::string_view text) {
    std::string scratch;
    std::string_view v = Trim(TextView(text, scratch));
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    int64_t n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) return std::nullopt;
    return n;
}

std::optional<uint64_t> ReadUInt(std::string_view text) {
    std::string scratch;
    std::string_view v = Trim(TextView(text, scratch));
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    uint64_t n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) return std::nullopt;
    return n;
}

double ReadDouble(std::string_view text) {
    std::string scratch;
    std::string_view view = TextView(text, scratch);
    // Thousands separators in the whole part are allowed ("1,234.5").
    const size_t point = view.find_first_of(".eE");
    const size_t whole = point == std::string_view::npos ? view.size() : point;
    if (view.substr(0, whole).find(',') != std::string_view::npos) {
        std::string t(view);
        t.erase(std::remove(t.begin(), t.begin() + std::ptrdiff_t(whole), ','), t.begin() + std::ptrdiff_t(whole));
        scratch = std::move(t);
        view = scratch;
    }
    std::string_view v = Trim(view);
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
    const year_month_day ymd{year{Y}, month{unsigned(M)}, day{unsigned(D)}};
    if (Y < 1 || Y > 9999 || !ymd.ok() || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 60) {
        ReportValue("a date-time between 0001 and 9999", text);
        return DateTime{};
    }
    int64_t frac = 0;
    size_t i = size_t(used);
    if (i < t.size() && t[i] == '.') {
        int64_t scale = 1000000;
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            frac += (t[i] - '0') * scale;
            scale /= 10;
        }
    }
    int64_t offsetMinutes = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        int oh = 0, om = 0;
        if (std::sscanf(t.c_str() + i + 1, "%2d:%2d", &oh, &om) == 2)
            offsetMinutes = (t[i] == '-' ? -1 : 1) * (int64_t(oh) * 60 + om);
    }
    // Every term is bounded by the year check, so the sum cannot overflow.
    constexpr int64_t kPerSecond = 10000000;
    const int64_t days = sys_days{ymd}.time_since_epoch().count();
    const int64_t ticks = DateTime::kUnixEpochTicks + days * 86400 * kPerSecond +
                          (int64_t(h) * 3600 + int64_t(m) * 60 + s - offsetMinutes * 60) * kPerSecond + frac;
    if (auto d = DateTime::FromTicks(ticks)) return *d;
    ReportValue("a date-time between 0001 and 9999", text);
    return DateTime{};
}

void ReadRecord(std::string_view text, const engine::reflect::TypeInfo& type, void* object) {
    const std::string_view cut = CutObject(Trim(text));
    if (IsEmptyValue(cut)) return;
    if (JsonManager::isDebugging) engine::Debug::Log("Found json class structure:\n" + std::string(cut));
    // Member scan: names gather from the characters between values; a value starts after a
    // ":" and is read into the member of that exact name.
    std::string name;
    bool afterValue = false;  // the character that ended a value is never a value's start
    size_t i = 0;
    while (i < cut.size()) {
        const char c = cut[i];
        if (c == '}') return;
        if (!afterValue && cut[i == 0 ? 0 : i - 1] == ':') {
            size_t end = 0;
            const std::string_view value = CopyValue(cut, i, end);
            const engine::reflect::FieldInfo* f = type.FindField(name);
            if (!f) {
                if (JsonManager::isDebugging)
                    engine::Debug::LogErrorf("Failed to find field {} on type {}", name, type.name());
            } else if (const ValueOps* ops = FindOps(f->type)) {
                if (JsonManager::isDebugging) engine::Debug::Log("Read json for " + name + ":\n" + std::string(value));
                const MemberFrame frame{type.name(), f->name, member};
                member = &frame;
                const ReportScope memberReports;  // what this member reports stays with it
                // A plain value where an object or a list belongs is a value of the wrong type.
                if (ops->opens && !value.empty() && value.front() != ops->opens && !IsNullLiteral(value) &&
                    !IsEmptyValue(value))
                    ReportValue(ops->opens == '[' ? "a list" : "an object", value);
                else if (ops->readOrKeep)
                    ops->readOrKeep(value, f->address(object));
                else
                    ops->read(value, f->address(object));
                member = frame.outer;
            } else {
                engine::Debug::LogErrorf("JsonManager: field {} of {} has a type it does not know", f->name,
                                         type.name());
            }
            name.clear();
            i = end;
            afterValue = true;
            continue;
        }
        afterValue = false;
        if (c == ',') {
            name.clear();
        } else if (c == '"') {
            size_t end = 0;
            const std::string_view rest = cut.substr(i);
            const size_t stop = rest.find_first_of("\"\\", 1);
            if (stop != std::string_view::npos && rest[stop] == '"') {
                name.append(rest.substr(1, stop - 1));  // no escapes: the name as it stands
                end = stop + 1;
            } else {
                name += Unquote(rest, end);
            }
            i += end;
            continue;
        } else if (c == '{' || c == '[') {
            if (JsonManager::isDebugging)
                engine::Debug::LogWarningf("{} This should never enter in fields nor anywhere else", c);
        } else if (c != ':' && !IsSpace(c)) {
            name += c;
        }
        ++i;
    }
}

namespace {
// The array and dictionary splits copy characters with the string and escape rules of the
// value copy and count braces and brackets apart; white space outside strings at depth zero
// is dropped.
struct Splitter {
    bool inString = false;
    bool escaped = false;
    int braces = 0, brackets = 0;
    std::string text;

    bool AtZero() const { return braces == 0 && brackets == 0; }
    // Copies the character when it is text (in a string, escaped or a quote); true then.
    bool Literal(char c) {
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            inString = !inString;
        } else if (!inString) {
            return false;
        }
        text += c;
        return true;
    }
    void Copy(char c) {
        if (!(IsSpace(c) && AtZero())) text += c;
    }
    // The trimmed text so far, which is then cleared.
    std::string Take() {
        std::string out(Trim(text));
        text.clear();
        return out;
    }
};
}  // namespace

void ForEachArrayItem(std::string_view text, void (*item)(void*, std::string_view), void* context) {
    const size_t open = text.find('[');
    if (open == std::string_view::npos) return;
    // The splitter's rules, with the item kept as a view of the text while every character
    // it keeps is contiguous (white space dropped only before or after them); a character
    // dropped between kept ones moves the item into a copy.
    Splitter sp;  // only its counters and string state; text stays empty unless copying
    size_t first = std::string_view::npos, last = 0;
    bool gap = false, copying = false;
    auto keep = [&](size_t i) {
        if (copying) {
            sp.text += text[i];
        } else if (first == std::string_view::npos) {
            first = i;
        } else if (gap) {
            copying = true;
            sp.text.assign(text.substr(first, last - first + 1));
            sp.text += text[i];
        }
        last = i;
        gap = false;
    };
    auto add = [&] {
        std::string_view v;
        if (copying) v = Trim(sp.text);
        else if (first != std::string_view::npos) v = Trim(text.substr(first, last - first + 1));
        if (!v.empty()) item(context, v);
        sp.text.clear();
        first = std::string_view::npos;
        gap = copying = false;
    };
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (!sp.escaped) {
            // A run of characters kept as they are: ordinary ones, and inside a string all
            // but the quoting ones.
            const size_t run = Skip(text, i, sp.inString ? kQuoting : kQuoting | kNesting | kBlank);
            if (run > i) {
                keep(i);
                if (copying) sp.text.append(text.substr(i + 1, run - i - 1));
                last = run - 1;
                i = run;
                if (i >= text.size()) break;
            }
        }
        const char c = text[i];
        if (sp.escaped || c == '\\' || c == '"' || sp.inString) {
            // Splitter::Literal without its copy
            if (sp.escaped) sp.escaped = false;
            else if (c == '\\') sp.escaped = true;
            else if (c == '"') sp.inString = !sp.inString;
            keep(i);
            continue;
        }
        if (c == ',' && sp.AtZero()) {
            add();
            sp.braces = sp.brackets = 0;
            continue;
        }
        if (c == ']' && sp.brackets == 0) {
            add();
            return;
        }
        if (c == '[') ++sp.brackets;
        else if (c == '{') ++sp.braces;
        else if (c == ']') --sp.brackets;
        else if (c == '}') --sp.braces;
        if (IsSpace(c) && sp.AtZero()) {
            if (first != std::string_view::npos) gap = true;
        } else {
            keep(i);
        }
    }
    // not closed: the pending item is dropped
}

std::vector<std::string> SplitArray(std::string_view text) {
    std::vector<std::string> items;
    ForEachArrayItem(
        text, [](void* list, std::string_view v) { static_cast<std::vector<std::string>*>(list)->emplace_back(v); },
        &items);
    return items;
}

void SplitDictionary(std::string_view text, std::vector<std::string>& keys, std::vector<std::string>& values) {
    const size_t open = text.find('{');
    if (open == std::string_view::npos) return;
    Splitter sp;
    bool expectKey = true;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (sp.Literal(c)) continue;
        if (c == '}' && sp.braces == 0) {
            std::string last = sp.Take();
            if (!expectKey && !last.empty()) values.push_back(std::move(last));
            return;
        }
        if (c == ':' && expectKey && sp.AtZero()) {
            if (std::string key = sp.Take(); !key.empty()) keys.push_back(std::move(key));
            expectKey = false;
            continue;
        }
        if (c == ',' && sp.AtZero()) {
            std::string value = sp.Take();
            if (!expectKey && !value.empty()) values.push_back(std::move(value));
            sp.braces = sp.brackets = 0;
            expectKey = true;
            continue;
        }
        if (c == '{') ++sp.braces;
        else if (c == '[') ++sp.brackets;
        else if (c == '}') --sp.braces;
        else if (c == ']') --sp.brackets;
        sp.Copy(c);
    }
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

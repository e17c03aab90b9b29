#include "core/json_manager.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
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
enum : uint8_t { kQuoting = 1, kNesting = 2, kBlank = 4, kControl = 8, kColon = 16 };
constexpr auto kClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[size_t(c)] = kControl;
    t[uint8_t('\\')] = t[uint8_t('"')] = kQuoting;
    t[uint8_t(':')] = kColon;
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

// The UTF-8 form of a code point at o; past it.
char* PutUtf8(char* o, uint32_t cp) {
    if (cp < 0x80) {
        *o++ = char(cp);
    } else if (cp < 0x800) {
        *o++ = char(0xC0 | (cp >> 6));
        *o++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = char(0xE0 | (cp >> 12));
        *o++ = char(0x80 | ((cp >> 6) & 0x3F));
        *o++ = char(0x80 | (cp & 0x3F));
    } else {
        *o++ = char(0xF0 | (cp >> 18));
        *o++ = char(0x80 | ((cp >> 12) & 0x3F));
        *o++ = char(0x80 | ((cp >> 6) & 0x3F));
        *o++ = char(0x80 | (cp & 0x3F));
    }
    return o;
}

std::optional<uint32_t> Hex4(std::string_view s, size_t at) {
    if (at + 4 > s.size()) return std::nullopt;
    uint32_t v = 0;
    auto r = std::from_chars(s.data() + at, s.data() + at + 4, v, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + at + 4) return std::nullopt;
    return v;
}

// Eight characters at a time: the bytes of x equal to the byte b have their high bit set.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;
inline uint64_t BytesEqual(uint64_t x, uint8_t b) {
    const uint64_t y = x ^ (kOnes * b);
    return (y - kOnes) & ~y & kHighs;
}
// Past the characters from p that are neither a quote nor a backslash.
inline const char* SkipUnquoting(const char* p, const char* end) {
    while (end - p >= 8) {
        uint64_t x;
        std::memcpy(&x, p, 8);
        if (const uint64_t hit = BytesEqual(x, '"') | BytesEqual(x, '\\')) {
            // the lowest marked byte is always a true one
            if constexpr (std::endian::native == std::endian::little) return p + (std::countr_zero(hit) >> 3);
            break;
        }
        p += 8;
    }
    while (p < end && !(kClass[uint8_t(*p)] & kQuoting)) ++p;
    return p;
}

// The content of a quoted string starting at s[0] == '"', unescaped, into out (whose room is
// reused); `end` is the index after the closing quote (s.size() when it is missing).
void UnquoteInto(std::string_view s, size_t& end, std::string& out) {
    // An escape is never shorter than what it stands for: the text is written into room for
    // all of the quoted one, then cut to its length.
    if (out.size() != s.size()) out.resize(s.size());
    char* const start = out.data();
    char* o = start;
    size_t i = 1;
    while (i < s.size() && s[i] != '"') {
        // the run of characters up to the next quote or backslash, as it stands
        if (const size_t run = size_t(SkipUnquoting(s.data() + i, s.data() + s.size()) - s.data()); run > i) {
            std::memcpy(o, s.data() + i, run - i);
            o += run - i;
            i = run;
            continue;
        }
        char c = s[i];
        if (c != '\\' || i + 1 >= s.size()) {
            *o++ = c;
            ++i;
            continue;
        }
        char e = s[i + 1];
        i += 2;
        switch (e) {
            case 'n': *o++ = '\n'; break;
            case 'r': *o++ = '\r'; break;
            case 't': *o++ = '\t'; break;
            case 'b': *o++ = '\b'; break;
            case 'f': *o++ = '\f'; break;
            case 'u': {
                auto cp = Hex4(s, i);
                if (!cp) {
                    *o++ = 'u';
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
                o = PutUtf8(o, c32);
                break;
            }
            default: *o++ = e; break;  // \" \\ \/ and anything else: the character itself
        }
    }
    end = i < s.size() ? i + 1 : s.size();
    out.resize(size_t(o - start));
}

std::string Unquote(std::string_view s, size_t& end) {
    std::string out;
    UnquoteInto(s, end, out);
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

namespace {
// True (and the scan marked failed) while scanning: the error is then left to the counting
// reader's read of the whole text.
bool LeftToCountingReader() {
    if (!scanState.active) return false;
    scanState.failed = true;
    return true;
}
}  // namespace

namespace {
// Problems reported on this thread, and the member being read (innermost first), for the
// reports that name it.
thread_local int64_t reports = 0;
// Every problem reported on this thread, never taken back (JsonManager::ReadProblems).
thread_local int64_t problemsInAll = 0;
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
int64_t ProblemsInAll() { return problemsInAll; }

void DepthScope::Report(std::type_index type) const {
    if (JsonManager::isDebugging) engine::Debug::Logf("-------Trying to read other type {}-------", TypeName(type));
    if (ok || LeftToCountingReader()) return;
    ++reports;
    ++problemsInAll;
    engine::Debug::LogError("Max depth reached for json manager");
}

void LogReadException() {
    if (LeftToCountingReader()) return;
    ++reports;
    ++problemsInAll;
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

namespace {
// What writing or reading a record's fields needs of each, kept per thread for the last field
// lists met (eight at most, by the list's address: a list handed out by the registry never
// changes): the member's name as written, with its quotes and colon, and its value operations
// (a type without them is looked up each time, as it may be registered later). A list being
// written or read (a record inside one) keeps its place.
struct WritePlan {
    struct Member {
        std::string key;
        const ValueOps* ops = nullptr;
    };
    const engine::reflect::FieldInfo* fields = nullptr;
    std::vector<Member> members;
    int writing = 0;
};
// Holds a plan in place while its list is written or read.
struct PlanInUse {
    WritePlan* plan;
    explicit PlanInUse(WritePlan* p) : plan(p) {
        if (plan) ++plan->writing;
    }
    ~PlanInUse() {
        if (plan) --plan->writing;
    }
    PlanInUse(const PlanInUse&) = delete;
    PlanInUse& operator=(const PlanInUse&) = delete;
};
WritePlan* PlanFor(const std::vector<engine::reflect::FieldInfo>& fields) {
    static thread_local std::array<WritePlan, 8> plans;
    WritePlan& plan = plans[(reinterpret_cast<uintptr_t>(fields.data()) >> 4) % plans.size()];
    if (plan.fields == fields.data() && plan.members.size() == fields.size()) return &plan;
    if (plan.writing) return nullptr;
    plan.fields = fields.data();
    plan.members.assign(fields.size(), WritePlan::Member{});
    for (size_t i = 0; i < fields.size(); ++i) {
        WriteString(plan.members[i].key, fields[i].name);
        plan.members[i].key += ':';
    }
    return &plan;
}
}  // namespace

void WriteRecord(std::string& out, const engine::reflect::TypeInfo& type, const void* object) {
    out += '{';
    bool first = true;
    const std::vector<engine::reflect::FieldInfo>& fields = type.fields();
    WritePlan* plan = PlanFor(fields);
    const PlanInUse writing(plan);
    for (size_t i = 0; i < fields.size(); ++i) {
        const engine::reflect::FieldInfo& f = fields[i];
        if (f.ignored) continue;
        WritePlan::Member* member = plan ? &plan->members[i] : nullptr;
        const ValueOps* ops = member && member->ops ? member->ops : FindOps(f.type);
        if (!ops) {
            if (JsonManager::isDebugging)
                engine::Debug::LogErrorf("JsonManager: field {} of {} has a type it does not know", f.name, type.name());
            continue;
        }
        if (member) member->ops = ops;
        // Name and value go straight into out; a value that writes nothing (a record type that
        // is not registered) takes its name back out.
        const size_t mark = out.size();
        if (!first) out += ',';
        if (member) {
            out += member->key;
        } else {
            WriteString(out, f.name);
            out += ':';
        }
        const size_t valueAt = out.size();
        ops->write(out, f.At(const_cast<void*>(object)));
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
    if (LeftToCountingReader()) return;
    ++reports;
    ++problemsInAll;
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

namespace {
// A word as integers read: an optional "+", then all of it the number.
// (what std::from_chars takes in base 10, which this spells out for speed).
template <class I>
std::optional<I> WordInteger(std::string_view word) {
    using U = std::make_unsigned_t<I>;
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    size_t i = 0;
    bool negative = false;
    if constexpr (std::is_signed_v<I>) {
        negative = !word.empty() && word.front() == '-';
        i = negative ? 1 : 0;
    }
    if (i == word.size()) return std::nullopt;
    U n = 0;
    if (word.size() - i < std::numeric_limits<I>::digits10) {
        // Too few digits to reach the limit: only their being digits is tested.
        for (; i < word.size(); ++i) {
            const unsigned digit = unsigned(uint8_t(word[i])) - '0';
            if (digit > 9) return std::nullopt;
            n = U(n * 10 + digit);
        }
        return negative ? I(U(0) - n) : I(n);
    }
    const U limit = negative ? U(U(std::numeric_limits<I>::max()) + 1) : U(std::numeric_limits<I>::max());
    for (; i < word.size(); ++i) {
        const unsigned digit = unsigned(uint8_t(word[i])) - '0';
        if (digit > 9 || n > (limit - digit) / 10) return std::nullopt;
        n = U(n * 10 + digit);
    }
    return negative ? I(U(0) - n) : I(n);
}
}  // namespace

std::optional<int64_t> ReadInt(std::string_view text) {
    std::string scratch;
    return WordInteger<int64_t>(Trim(TextView(text, scratch)));
}

std::optional<uint64_t> ReadUInt(std::string_view text) {
    std::string scratch;
    return WordInteger<uint64_t>(Trim(TextView(text, scratch)));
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
                    ops->readOrKeep(value, f->At(object));
                else
                    ops->read(value, f->At(object));
                member = frame.outer;
            } else if (!LeftToCountingReader()) {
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

// ---------------------------------------------------------------- the one-pass scanner

namespace {

// Past the string that starts at p (a quote), or nullptr when it is not closed; `escaped`
// tells whether it holds a backslash.
const char* StringEnd(const char* p, const char* end, bool& escaped) {
    escaped = false;
    for (++p; p < end; ++p) {
        p = SkipUnquoting(p, end);
        if (p == end) break;
        if (*p == '"') return p + 1;
        escaped = true;
        if (++p == end) break;  // the backslash takes the next character along
    }
    return nullptr;
}

// Past the word or number at p (nothing when p is not one).
const char* WordEnd(const char* p, const char* end) {
    while (p < end && !(kClass[uint8_t(*p)] & (kQuoting | kNesting | kBlank | kColon))) ++p;
    return p;
}

// Past the object or list that starts at c.p, whose braces and brackets must pair up in order
// (strings taken as strings, no backslash outside them); false otherwise, or deeper than the
// 512 levels its closers are kept for.
bool SkipNested(Cursor& c) {
    uint64_t closesObject[8] = {};
    int depth = 0;
    while (c.p < c.end) {
        const char ch = *c.p;
        switch (ch) {
            case '"': {
                bool escaped = false;
                const char* e = StringEnd(c.p, c.end, escaped);
                if (!e) return false;
                c.p = e;
                continue;
            }
            case '{':
            case '[': {
                if (depth == 512) return false;
                const uint64_t bit = uint64_t(1) << (depth % 64);
                if (ch == '{') closesObject[depth / 64] |= bit;
                else closesObject[depth / 64] &= ~bit;
                ++depth;
                break;
            }
            case '}':
            case ']': {
                --depth;
                const bool object = closesObject[depth / 64] >> (depth % 64) & 1;
                if (object != (ch == '}')) return false;
                if (depth == 0) {
                    ++c.p;
                    return true;
                }
                break;
            }
            case '\\': return false;
            default: break;
        }
        ++c.p;
        while (c.p < c.end && !(kClass[uint8_t(*c.p)] & (kQuoting | kNesting))) ++c.p;
    }
    return false;
}

std::string_view Between(const char* from, const char* to) { return {from, size_t(to - from)}; }

// Field names are short: compared in place, as two overlapping words (the first and the last
// bytes) where they are four bytes long or more, so no byte outside either text is read.
template <class W>
bool SameWords(const char* a, const char* b, size_t n) {
    W a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof(W));
    std::memcpy(&b0, b, sizeof(W));
    std::memcpy(&a1, a + n - sizeof(W), sizeof(W));
    std::memcpy(&b1, b + n - sizeof(W), sizeof(W));
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 8) {
        if (n <= 16) return SameWords<uint64_t>(a.data(), b.data(), n);
        return std::memcmp(a.data(), b.data(), n) == 0;
    }
    if (n >= 4) return SameWords<uint32_t>(a.data(), b.data(), n);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

bool ScanExtent(Cursor& c, std::string_view& extent) {
    SkipBlank(c);
    if (c.p == c.end) return false;
    const char* start = c.p;
    if (*c.p == '"') {
        bool escaped = false;
        const char* e = StringEnd(c.p, c.end, escaped);
        if (!e) return false;
        c.p = e;
    } else if (*c.p == '{' || *c.p == '[') {
        if (!SkipNested(c)) return false;
    } else {
        c.p = WordEnd(c.p, c.end);
        if (c.p == start) return false;
    }
    extent = Between(start, c.p);
    return true;
}

bool AtNull(const Cursor& c) {
    return c.end - c.p >= 4 && std::string_view(c.p, 4) == "null" && WordEnd(c.p + 4, c.end) == c.p + 4;
}

bool ScanText(Cursor& c, std::string& v) {
    if (*c.p == '"') {
        bool escaped = false;
        const char* e = StringEnd(c.p, c.end, escaped);
        if (!e) return false;
        if (escaped) {
            size_t end = 0;
            UnquoteInto(Between(c.p, e), end, v);
        } else {
            v.assign(c.p + 1, size_t(e - c.p - 2));
        }
        c.p = e;
        return true;
    }
    std::string_view extent;
    if (!ScanExtent(c, extent)) return false;
    if (extent == "null") v.clear();
    else v.assign(extent);
    return true;
}

bool ScanNext(Cursor& c, char closer, bool& done) {
    SkipBlank(c);
    if (c.p == c.end) return false;
    done = *c.p == closer;
    if (!done && *c.p != ',') return false;
    ++c.p;
    return true;
}

bool ScanKey(Cursor& c, std::string_view& key) {
    bool escaped = false;
    return ScanKey(c, key, escaped);
}

bool ScanKey(Cursor& c, std::string_view& key, bool& escaped) {
    SkipBlank(c);
    if (c.p == c.end || *c.p != '"') return false;
    const char* e = StringEnd(c.p, c.end, escaped);
    if (!e) return false;
    key = Between(c.p, e);
    c.p = e;
    SkipBlank(c);
    if (c.p == c.end || *c.p != ':') return false;
    ++c.p;
    return true;
}

namespace {
// A field's value operations, kept in its list's plan (where the list has one: a plan busy with
// another list has them looked up); a type without operations is looked up each time, as it
// may be registered later.
const ValueOps* FieldOps(const std::vector<engine::reflect::FieldInfo>& fields, size_t i, WritePlan* plan) {
    if (!plan) return FindOps(fields[i].type);
    WritePlan::Member& member = plan->members[i];
    if (!member.ops) member.ops = FindOps(fields[i].type);
    return member.ops;
}
}  // namespace

bool ScanRecord(Cursor& c, const engine::reflect::TypeInfo& type, void* object) {
    ++c.p;  // the opening brace
    SkipBlank(c);
    if (c.p < c.end && *c.p == '}') {
        ++c.p;
        return true;
    }
    const std::vector<engine::reflect::FieldInfo>& fields = type.fields();
    WritePlan* plan = PlanFor(fields);
    const PlanInUse reading(plan);
    size_t expected = 0;  // members mostly come in field order: the one after the last found
    std::string unescaped;
    for (bool done = false; !done;) {
        const engine::reflect::FieldInfo* f = nullptr;
        SkipBlank(c);
        // The expected member's name as the writer writes it (its quotes included) is that
        // member's key, whatever follows: its closing quote ends the text's key too.
        if (plan && expected < fields.size()) {
            const std::string& key = plan->members[expected].key;
            const size_t quoted = key.size() - 1;  // without the colon
            if (size_t(c.end - c.p) >= quoted && SameText({c.p, quoted}, {key.data(), quoted})) {
                c.p += quoted;
                SkipBlank(c);
                if (c.p == c.end || *c.p != ':') return false;
                ++c.p;
                f = &fields[expected];
            }
        }
        if (!f) {
            std::string_view keyText;
            bool escaped = false;
            if (!ScanKey(c, keyText, escaped)) return false;
            std::string_view name = keyText.substr(1, keyText.size() - 2);
            if (escaped) {
                size_t end = 0;
                UnquoteInto(keyText, end, unescaped);
                name = unescaped;
            }
            if (expected < fields.size() && SameText(fields[expected].name, name)) {
                f = &fields[expected];
            } else {
                for (const engine::reflect::FieldInfo& g : fields)
                    if (SameText(g.name, name)) {
                        f = &g;
                        break;
                    }
            }
        }
        if (f) {
            expected = size_t(f - fields.data()) + 1;
            const ValueOps* ops = FieldOps(fields, expected - 1, plan);
            if (!ops || !ops->scan || !ops->scan(c, f->At(object))) return false;
        } else {
            std::string_view extent;
            if (!ScanExtent(c, extent)) return false;
        }
        if (!ScanNext(c, '}', done)) return false;
    }
    return true;
}

namespace {
// A word at the cursor made of a "-" (signed types only) and fewer digits than the type can
// overflow with: its value (the one WordInteger gives it), the cursor passed. False, the cursor
// kept, for any other text.
template <class I>
bool PlainInteger(Cursor& c, I& v) {
    using U = std::make_unsigned_t<I>;
    const char* p = c.p;
    bool negative = false;
    if constexpr (std::is_signed_v<I>) {
        negative = p < c.end && *p == '-';
        p += negative ? 1 : 0;
    }
    const char* const digits = p;
    U n = 0;
    for (; p < c.end && p - digits < std::numeric_limits<I>::digits10; ++p) {
        const unsigned digit = unsigned(uint8_t(*p)) - '0';
        if (digit > 9) break;
        n = U(n * 10 + digit);
    }
    if (p == digits || (p < c.end && !(kClass[uint8_t(*p)] & (kQuoting | kNesting | kBlank | kColon)))) return false;
    v = negative ? I(U(0) - n) : I(n);
    c.p = p;
    return true;
}

// An integer as the reader of integers takes it: a bare null is 0, a word its number, any
// other extent through ReadInt / ReadUInt.
template <class I, std::optional<I> (*Other)(std::string_view)>
bool ScanInteger(Cursor& c, I& v, bool& ok) {
    SkipBlank(c);
    if (PlainInteger(c, v)) {
        ok = true;
        return true;
    }
    std::string_view extent;
    if (!ScanExtent(c, extent)) return false;
    ok = true;
    v = 0;
    if (extent == "null") return true;
    const char first = extent.front();
    const std::optional<I> n = first == '"' || first == '{' || first == '[' ? Other(extent) : WordInteger<I>(extent);
    ok = n.has_value();
    if (ok) v = *n;
    return true;
}
}  // namespace

bool ScanEnumNumber(Cursor& c, bool isSigned, std::optional<int64_t>& n) {
    // (fewer than 19 digits: an unsigned word is within int64_t)
    if (int64_t plain = 0; isSigned && PlainInteger(c, plain)) {
        n = plain;
        return true;
    }
    if (uint64_t plain = 0; !isSigned && PlainInteger(c, plain)) {
        n = int64_t(plain);
        return true;
    }
    const char* start = c.p;
    const char* e = WordEnd(c.p, c.end);
    if (e == start) return false;
    const std::string_view word = Between(start, e);
    if (isSigned) {
        n = WordInteger<int64_t>(word);
    } else if (const std::optional<uint64_t> u = WordInteger<uint64_t>(word); u && *u <= uint64_t(INT64_MAX)) {
        n = int64_t(*u);
    }
    if (!n) return false;
    c.p = e;
    return true;
}

bool ScanInt(Cursor& c, int64_t& v, bool& ok) { return ScanInteger<int64_t, ReadInt>(c, v, ok); }
bool ScanUInt(Cursor& c, uint64_t& v, bool& ok) { return ScanInteger<uint64_t, ReadUInt>(c, v, ok); }

namespace {
// A number word at the cursor of the form [-]digits[.digits], 15 digits at most, two decimal
// places to 22: the mantissa and its power of ten are exact doubles, so one division gives
// the correctly rounded value (the one std::from_chars gives), the cursor passed. False, the
// cursor kept, for any other text.
bool PlainDecimal(Cursor& c, double& v) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = c.p;
    const bool negative = p < c.end && *p == '-';
    p += negative ? 1 : 0;
    uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    const char* const whole = p;
    for (; p < c.end && unsigned(uint8_t(*p)) - '0' <= 9; ++p, ++digits) mantissa = mantissa * 10 + unsigned(*p - '0');
    if (p == whole) return false;
    if (p < c.end && *p == '.') {
        const char* const fraction = ++p;
        for (; p < c.end && unsigned(uint8_t(*p)) - '0' <= 9; ++p, ++digits) mantissa = mantissa * 10 + unsigned(*p - '0');
        decimals = int(p - fraction);
        if (decimals == 0) return false;
    }
    if (digits > 15 || decimals > 22) return false;
    if (p < c.end && !(kClass[uint8_t(*p)] & (kQuoting | kNesting | kBlank | kColon))) return false;
    const double d = double(mantissa) / kPowers[decimals];
    v = negative ? -d : d;
    c.p = p;
    return true;
}
}  // namespace

bool ScanDouble(Cursor& c, double& v) {
    SkipBlank(c);
    if (PlainDecimal(c, v)) return true;
    std::string_view extent;
    if (!ScanExtent(c, extent)) return false;
    // A plain number word straight; anything else (null, NaN, quoted, a leading "+") as
    // ReadDouble takes it.
    const char first = extent.front();
    if ((first >= '0' && first <= '9') || first == '-') {
        const auto r = std::from_chars(extent.data(), extent.data() + extent.size(), v);
        if (r.ec == std::errc() && r.ptr == extent.data() + extent.size()) return true;
    }
    v = ReadDouble(extent);
    return !scanState.failed;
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

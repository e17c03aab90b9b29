#pragma once
// Our own JSON serializer for records, beside engine::JsonUtility. It walks the fields the
// type registry lists for a type (in registration order, skipping fields marked ignored).
//
// Writing is compact JSON: text escaped (quotes, backslashes, line breaks and control
// characters), enumerations as integers, dictionaries with simple keys (text, numbers, bool,
// enumerations) as objects whose other entries are left out, lists as arrays, date-times
// in universal time as "2024-01-31T12:00:00.0000000Z", std::optional without a value as
// null, records as objects. A record type not in the type registry writes nothing (a field
// of such a type is left out).
//
// Reading is not a validating parser: it scans the text with a few counting rules and
// tolerates much that is not JSON. An object is cut out up to the brace that closes its
// first "{" (text after it is ignored) and scanned for members by exact name (names need no
// quotes; unknown members are passed over; the ignore mark is not looked at). Strings keep
// their escapes and their braces, brackets and commas, and only a bare null is nothing.
// "", "{}" and "[]" give defaults; list items that are empty, "{}" or "[]" are skipped; an
// enumeration reads from its integer or, with names registered, from a name in any case
// (else the member with value 0); a dictionary key that occurs twice fails the dictionary
// (logged; it reads as empty, or as a member keeps its value). A value that does not parse logs an error and takes its
// default; a member whose value does not parse, or is a plain value where an object or a list
// belongs, keeps the value it had (its constructor's) after one error naming the member, e.g.
// "JsonManager: ClassicGamemodeSettings.maxRounds: expected an integer in range, got 'x'; the
// default is kept". std::shared_ptr members read a new object of the held type (null: none).
// Values nested maxDepth deep read as their defaults after one error; the bound
// keeps a read of hostile text within a worker thread's stack. Dates are DateTime
// (0001-9999, 100 ns), written as "2024-01-31T12:00:00.0000000Z"; a date outside that span
// reads as the default after an error.
//
// Field types other than bool, integers, float, double, std::string, date-times and lists
// or optionals of these must be made known once: JsonManager::RegisterValueTypes<A, B>()
// (Serialize<T> and Deserialize<T> do it for T itself).
//
// Reentrant: the working state of a conversion (depth, debugging) belongs to its thread and is
// restored when the conversion ends, so a worker thread may parse while the main thread
// converts. Type registration is guarded and may happen on any thread.

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/date_time.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

namespace json_manager_detail {

enum class Kind { Primitive, Decimal, Enum, DateTime, Text, Other };

// The scanner's place in a text.
struct Cursor {
    const char* p;
    const char* end;
};

struct ValueOps {
    Kind kind = Kind::Other;
    void (*write)(std::string& out, const void* value) = nullptr;
    void (*read)(std::string_view text, void* value) = nullptr;
    // Reads the value at the cursor in one pass; false when the text there is not plain JSON
    // or a value would log an error (the counting reader then reads the whole text again).
    bool (*scan)(Cursor& c, void* value) = nullptr;
    // Reads into a new value and moves it into place only when nothing was reported while
    // reading; false (the value left as it was) otherwise.
    bool (*readOrKeep)(std::string_view text, void* value) = nullptr;
    // The character a value of the type opens with ('{' objects and dictionaries, '[' lists);
    // 0 for simple values.
    char opens = 0;
};
void AddOps(std::type_index type, ValueOps ops);
const ValueOps* FindOps(std::type_index type);
void AddEnumNames(std::type_index type, std::vector<std::pair<std::string, int64_t>> names);
// The value of a name (case ignored), or nothing.
std::optional<int64_t> EnumValue(std::type_index type, std::string_view name);

// Every problem reported on this thread so far (a count that only grows).
int64_t ProblemsInAll();

// Counts the problems reported on this thread while it lives (those a nested scope kept to
// itself are not counted); the count is dropped when it ends.
class ReportScope {
public:
    ReportScope();
    ~ReportScope();
    ReportScope(const ReportScope&) = delete;
    ReportScope& operator=(const ReportScope&) = delete;
    bool reported() const;

private:
    int64_t start_;
};

// Reading scopes: counts the depth; false (after the error) when it is too deep.
struct DepthScope {
    explicit DepthScope(std::type_index type);
    ~DepthScope();
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
    // The debug trace and the depth error.
    void Report(std::type_index type) const;
    bool ok;
};
void LogReadException();

// Writers of single values.
void WriteString(std::string& out, std::string_view text);
void WriteBool(std::string& out, bool v, bool asKey);
void WriteInt(std::string& out, int64_t v, bool asKey);
void WriteUInt(std::string& out, uint64_t v, bool asKey);
void WriteDouble(std::string& out, double v, bool asKey);
void WriteFloat(std::string& out, float v, bool asKey);
void WriteDateTime(std::string& out, DateTime v);
void WriteRecord(std::string& out, const engine::reflect::TypeInfo& type, const void* object);

// Readers of single values; each gives the default after logging when the text does not parse.
bool IsNullLiteral(std::string_view text);
std::string_view Trim(std::string_view text);
bool IsEmptyValue(std::string_view text);  // "", "{}", "[]"
std::string ReadText(std::string_view text);
bool ReadBool(std::string_view text);
std::optional<int64_t> ReadInt(std::string_view text);
std::optional<uint64_t> ReadUInt(std::string_view text);
double ReadDouble(std::string_view text);
DateTime ReadDateTime(std::string_view text);
void ReadRecord(std::string_view text, const engine::reflect::TypeInfo& type, void* object);
std::vector<std::string> SplitArray(std::string_view text);
// The items SplitArray gives, one call each in order, without copying an item that needs no
// white space taken out of it (the view is valid during the call).
void ForEachArrayItem(std::string_view text, void (*item)(void* context, std::string_view text), void* context);
void SplitDictionary(std::string_view text, std::vector<std::string>& keys, std::vector<std::string>& values);
void ReportValue(std::string_view what, std::string_view text);
// The debug trace of a simple value and of a dictionary entry (only while debugging).
void TraceValue(std::type_index type, std::string_view text);
void TraceEntry(std::string_view key, std::string_view value);
void TraceItem(std::string_view item);
// Throws: a dictionary entry that cannot be added fails the whole dictionary.
[[noreturn]] void FailDictionary(std::string_view key, const char* why);

using engine::reflect::json_codec::IsVector;
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

template <class M>
constexpr bool kSimpleKey = std::is_arithmetic_v<M> || std::is_enum_v<M> || std::is_same_v<M, std::string>;

template <class M>
void Register();

// A thread's reusable output of Serialize; a text beyond 1 MiB is not kept after its call.
struct WriteBuffer {
    std::string text;
    bool busy = false;
    struct Use {
        explicit Use(WriteBuffer& b) : buffer(b) {
            buffer.busy = true;
            buffer.text.clear();
        }
        ~Use() {
            buffer.busy = false;
            if (buffer.text.capacity() > (size_t(1) << 20)) std::string().swap(buffer.text);
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        WriteBuffer& buffer;
    };
};
WriteBuffer& ThreadWriteBuffer();

// The registry entry of a record type. An entry stays at its address once made (registering
// the type again refills it), so it is looked up until found and then kept.
template <class M>
const engine::reflect::TypeInfo* RecordType() {
    static std::atomic<const engine::reflect::TypeInfo*> known{nullptr};
    const engine::reflect::TypeInfo* t = known.load(std::memory_order_acquire);
    if (!t && (t = engine::reflect::Find<M>())) known.store(t, std::memory_order_release);
    return t;
}

template <class M>
void Write(std::string& out, const M& v, bool asKey = false) {
    if constexpr (IsOptional<M>::value || IsShared<M>::value) {
        if (v) Write(out, *v, asKey);
        else out += "null";
    } else if constexpr (std::is_same_v<M, bool>) {
        WriteBool(out, v, asKey);
    } else if constexpr (std::is_same_v<M, float>) {
        WriteFloat(out, v, asKey);
    } else if constexpr (std::is_floating_point_v<M>) {
        WriteDouble(out, double(v), asKey);
    } else if constexpr (std::is_integral_v<M> && std::is_signed_v<M>) {
        WriteInt(out, int64_t(v), asKey);
    } else if constexpr (std::is_integral_v<M>) {
        WriteUInt(out, uint64_t(v), asKey);
    } else if constexpr (std::is_enum_v<M>) {
        using U = std::underlying_type_t<M>;
        if constexpr (std::is_signed_v<U>) WriteInt(out, int64_t(U(v)), asKey);
        else WriteUInt(out, uint64_t(U(v)), asKey);
    } else if constexpr (std::is_same_v<M, std::string>) {
        WriteString(out, v);
    } else if constexpr (std::is_same_v<M, DateTime>) {
        WriteDateTime(out, v);
    } else if constexpr (IsVector<M>::value) {
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ',';
            first = false;
            Write(out, e);
        }
        out += ']';
    } else if constexpr (IsMap<M>::value) {
        using K = typename M::key_type;
        out += '{';
        if constexpr (kSimpleKey<K>) {
            bool first = true;
            for (const auto& [k, e] : v) {
                if (!first) out += ',';
                first = false;
                Write(out, k, true);
                out += ':';
                Write(out, e);
            }
        }
        out += '}';
    } else {
        static_assert(std::is_class_v<M>, "JsonManager cannot write this type");
        if (const engine::reflect::TypeInfo* t = RecordType<M>()) WriteRecord(out, *t, &v);
    }
}

template <class M>
void Read(std::string_view text, M& v) {
    DepthScope depth(typeid(M));
    if (!depth.ok) {
        v = M{};
        return;
    }
    try {
        text = Trim(text);
        if constexpr (std::is_arithmetic_v<M> || std::is_enum_v<M> || std::is_same_v<M, std::string> ||
                      std::is_same_v<M, DateTime>)
            TraceValue(typeid(M), text);
        if constexpr (IsOptional<M>::value) {
            if (IsNullLiteral(text)) {
                v.reset();
            } else {
                typename M::value_type x{};
                Read(text, x);
                v = std::move(x);
            }
        } else if constexpr (IsShared<M>::value) {
            // A new object of exactly the held type; null reads as none.
            if (IsNullLiteral(text)) {
                v.reset();
            } else {
                auto x = std::make_shared<typename M::element_type>();
                Read(text, *x);
                v = std::move(x);
            }
        } else if constexpr (std::is_same_v<M, bool>) {
            v = ReadBool(text);
        } else if constexpr (std::is_floating_point_v<M>) {
            v = M(ReadDouble(text));
        } else if constexpr (std::is_enum_v<M>) {
            // Its integer, else a registered name (case ignored), else the member with value 0.
            using I = std::underlying_type_t<M>;
            v = M{};
            std::optional<int64_t> n;
            if constexpr (std::is_signed_v<I>) n = ReadInt(text);
            else if (auto u = ReadUInt(text); u && *u <= uint64_t(INT64_MAX)) n = int64_t(*u);
            if (!n) n = EnumValue(typeid(M), ReadText(text));
            if (n && *n >= int64_t(std::numeric_limits<I>::min()) &&
                (*n < 0 || uint64_t(*n) <= uint64_t(std::numeric_limits<I>::max())))
                v = static_cast<M>(I(*n));
        } else if constexpr (std::is_integral_v<M>) {
            v = M{};
            if (IsNullLiteral(text) || text.empty()) return;
            bool ok = false;
            if constexpr (std::is_signed_v<M>) {
                auto n = ReadInt(text);
                ok = n && *n >= std::numeric_limits<M>::min() && *n <= std::numeric_limits<M>::max();
                if (ok) v = M(*n);
            } else {
                auto n = ReadUInt(text);
                ok = n && *n <= std::numeric_limits<M>::max();
                if (ok) v = M(*n);
            }
            if (!ok) ReportValue("an integer in range", text);
        } else if constexpr (std::is_same_v<M, std::string>) {
            v = IsNullLiteral(text) ? std::string() : ReadText(text);
        } else if constexpr (std::is_same_v<M, DateTime>) {
            v = ReadDateTime(text);
        } else if constexpr (IsVector<M>::value) {
            v.clear();
            ForEachArrayItem(
                text,
                [](void* list, std::string_view item) {
                    if (IsEmptyValue(item)) return;
                    TraceItem(item);
                    typename M::value_type x{};
                    Read(item, x);
                    static_cast<M*>(list)->push_back(std::move(x));
                },
                &v);
        } else if constexpr (IsMap<M>::value) {
            using K = typename M::key_type;
            using V = typename M::mapped_type;
            v.clear();
            if constexpr (kSimpleKey<K>) {
                std::vector<std::string> keys, values;
                SplitDictionary(text, keys, values);
                // Keys and values pair up by position.
                for (size_t i = 0; i < keys.size(); ++i) {
                    std::string_view kt = Trim(keys[i]);
                    if (i >= values.size()) FailDictionary(kt, "has no value");
                    std::string_view vt = Trim(values[i]);
                    TraceEntry(kt, vt);
                    if (IsEmptyValue(kt) || IsNullLiteral(kt)) continue;
                    if (IsEmptyValue(vt) && kt == "}") continue;
                    K key{};
                    Read(kt, key);
                    V value{};
                    if (!IsEmptyValue(vt)) Read(vt, value);
                    if (!v.emplace(std::move(key), std::move(value)).second) FailDictionary(kt, "occurs twice");
                }
            }
        } else {
            v = M{};
            if (const engine::reflect::TypeInfo* t = RecordType<M>()) ReadRecord(text, *t, &v);
        }
    } catch (...) {
        LogReadException();
        v = M{};
    }
}

// ---------------------------------------------------------------- the one-pass scanner
//
// Text that is plain JSON (strings with any escapes, words and numbers made of any characters
// but white space, quotes, backslashes, colons, commas, braces and brackets) is read in one
// pass: every value's extent is the one the counting rules give it, and each value is read
// with the same rules as there, straight from the text. At anything else (a value of another
// shape is handed to the counting reader on its extent), or where a value would log an error,
// the scan stops and the whole text is read again by the counting reader, which then logs
// what it logs; the scan itself never logs.

// While set (per thread), errors of the readers mark the scan failed instead of being logged.
struct ScanState {
    bool active = false;
    bool failed = false;
};
inline thread_local ScanState scanState;
// Tests turn the scanner off to compare it with the counting reader.
inline thread_local bool useScanner = true;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline void SkipBlank(Cursor& c) {
    while (c.p < c.end && IsBlank(*c.p)) ++c.p;
}
// The extent of the value at the cursor (after white space), which it passes; false when the
// text there is not a value.
bool ScanExtent(Cursor& c, std::string_view& extent);
// "{}" or "[]" at the cursor: items and dictionary values so written are passed over.
inline bool AtEmptyPair(const Cursor& c) {
    return c.end - c.p >= 2 && ((c.p[0] == '{' && c.p[1] == '}') || (c.p[0] == '[' && c.p[1] == ']'));
}
// The word null at the cursor.
bool AtNull(const Cursor& c);
bool ScanText(Cursor& c, std::string& v);
bool ScanRecord(Cursor& c, const engine::reflect::TypeInfo& type, void* object);
// A dictionary key (a JSON string) and its ":"; the key's text keeps its quotes.
bool ScanKey(Cursor& c, std::string_view& key);
bool ScanKey(Cursor& c, std::string_view& key, bool& escaped);
// After an item or entry: true at "," (passed); at the closer, `done` is set and it is passed.
bool ScanNext(Cursor& c, char closer, bool& done);
bool ScanInt(Cursor& c, int64_t& v, bool& ok);
bool ScanUInt(Cursor& c, uint64_t& v, bool& ok);
bool ScanDouble(Cursor& c, double& v);
// An enumeration's number, when the value at the cursor is a word that is one (passed then).
bool ScanEnumNumber(Cursor& c, bool isSigned, std::optional<int64_t>& n);

template <class M>
void Read(std::string_view text, M& v);

// A value of a shape its type does not take as JSON: the counting reader on its extent.
template <class M>
constexpr char OpensWith();

template <class M>
bool ScanByCounting(Cursor& c, M& v) {
    std::string_view extent;
    if (!ScanExtent(c, extent)) return false;
    // A plain value where an object or a list belongs is reported by the counting reader, which
    // names the member.
    if constexpr (OpensWith<M>() != 0) {
        if (!IsNullLiteral(extent) && !IsEmptyValue(extent)) {
            scanState.failed = true;
            return false;
        }
    }
    Read(extent, v);
    return !scanState.failed;
}

// `fresh`: v is a default value already (a new item), so a record need not be reset.
template <class M>
bool Scan(Cursor& c, M& v, bool fresh = false) {
    SkipBlank(c);
    if (c.p == c.end) return false;
    if constexpr (IsOptional<M>::value) {
        DepthScope depth(typeid(M));
        if (!depth.ok) return false;
        if (AtNull(c)) {
            c.p += 4;
            v.reset();
            return true;
        }
        typename M::value_type x{};
        if (!Scan(c, x, true)) return false;
        v = std::move(x);
        return true;
    } else if constexpr (IsShared<M>::value) {
        // A new object of exactly the held type; null reads as none.
        DepthScope depth(typeid(M));
        if (!depth.ok) return false;
        if (AtNull(c)) {
            c.p += 4;
            v.reset();
            return true;
        }
        auto x = std::make_shared<typename M::element_type>();
        if (!Scan(c, *x, true)) return false;
        v = std::move(x);
        return true;
    } else if constexpr (std::is_same_v<M, std::string>) {
        DepthScope depth(typeid(M));
        return depth.ok && ScanText(c, v);
    } else if constexpr (std::is_integral_v<M> && !std::is_same_v<M, bool>) {
        DepthScope depth(typeid(M));
        if (!depth.ok) return false;
        bool ok = false;
        if constexpr (std::is_signed_v<M>) {
            int64_t n = 0;
            if (!ScanInt(c, n, ok)) return false;
            ok = ok && n >= std::numeric_limits<M>::min() && n <= std::numeric_limits<M>::max();
            v = ok ? M(n) : M{};
        } else {
            uint64_t n = 0;
            if (!ScanUInt(c, n, ok)) return false;
            ok = ok && n <= std::numeric_limits<M>::max();
            v = ok ? M(n) : M{};
        }
        return ok;
    } else if constexpr (std::is_floating_point_v<M>) {
        DepthScope depth(typeid(M));
        if (!depth.ok) return false;
        double d = 0;
        if (!ScanDouble(c, d)) return false;
        v = M(d);
        return true;
    } else if constexpr (IsVector<M>::value) {
        if (*c.p != '[') return ScanByCounting(c, v);
        DepthScope depth(typeid(M));
        if (!depth.ok) return false;
        v.clear();
        ++c.p;
        SkipBlank(c);
        if (c.p < c.end && *c.p == ']') {
            ++c.p;
            return true;
        }
        for (bool done = false; !done;) {
            SkipBlank(c);
            if (AtEmptyPair(c)) {
                c.p += 2;
            } else if constexpr (std::is_same_v<typename M::value_type, bool>) {
                bool x = false;
                if (!Scan(c, x, true)) return false;
                v.push_back(x);
            } else {
                // Read in its place (a failed scan drops the whole value).
                if (!Scan(c, v.emplace_back(), true)) return false;
            }
            if (!ScanNext(c, ']', done)) return false;
        }
        return true;
    } else if constexpr (IsMap<M>::value) {
        using K = typename M::key_type;
        using V = typename M::mapped_type;
        if (*c.p != '{') return ScanByCounting(c, v);
        DepthScope depth(typeid(M));
        if (!depth.ok) return false;
        v.clear();
        if constexpr (!kSimpleKey<K>) {
            std::string_view extent;
            return ScanExtent(c, extent);
        } else {
            ++c.p;
            SkipBlank(c);
            if (c.p < c.end && *c.p == '}') {
                ++c.p;
                return true;
            }
            for (bool done = false; !done;) {
                std::string_view keyText;
                if (!ScanKey(c, keyText)) return false;
                K key{};
                Read(keyText, key);
                if (scanState.failed) return false;
                SkipBlank(c);
                V value{};
                if (AtEmptyPair(c)) c.p += 2;
                else if (!Scan(c, value, true)) return false;
                // A key that occurs twice fails the dictionary, with its error: the counting
                // reader's.
                if (!v.emplace(std::move(key), std::move(value)).second) return false;
                if (!ScanNext(c, '}', done)) return false;
            }
            return true;
        }
    } else if constexpr (std::is_class_v<M> && !std::is_same_v<M, DateTime>) {
        if (*c.p != '{') return ScanByCounting(c, v);
        DepthScope depth(typeid(M));
        if (!depth.ok) return false;
        if (!fresh) v = M{};
        if (const engine::reflect::TypeInfo* t = RecordType<M>()) return ScanRecord(c, *t, &v);
        std::string_view extent;
        return ScanExtent(c, extent);
    } else if constexpr (std::is_enum_v<M>) {
        // A number word as the reader of enumerations takes it; names and the rest by it.
        using I = std::underlying_type_t<M>;
        std::optional<int64_t> n;
        if (!ScanEnumNumber(c, std::is_signed_v<I>, n)) return ScanByCounting(c, v);
        DepthScope depth(typeid(M));
        if (!depth.ok) return false;
        v = M{};
        if (*n >= int64_t(std::numeric_limits<I>::min()) &&
            (*n < 0 || uint64_t(*n) <= uint64_t(std::numeric_limits<I>::max())))
            v = static_cast<M>(I(*n));
        return true;
    } else {
        // bool and date-times: read from their extent.
        return ScanByCounting(c, v);
    }
}

// The whole text read by the scanner; false when the counting reader must read it.
template <class T>
bool ScanWhole(std::string_view text, T& value) {
    if (!useScanner || text.empty()) return false;
    ScanState& state = scanState;
    const ScanState saved = state;
    state = {true, false};
    bool ok = false;
    try {
        Cursor c{text.data(), text.data() + text.size()};
        if (Scan(c, value)) {
            SkipBlank(c);
            ok = !state.failed && c.p == c.end;
        }
    } catch (...) {
        ok = false;
    }
    state = saved;
    return ok;
}

template <class M>
Kind KindOf() {
    if constexpr (std::is_same_v<M, float> || std::is_same_v<M, double> || std::is_same_v<M, long double>)
        return Kind::Decimal;
    else if constexpr (std::is_arithmetic_v<M>) return Kind::Primitive;
    else if constexpr (std::is_enum_v<M>) return Kind::Enum;
    else if constexpr (std::is_same_v<M, std::string>) return Kind::Text;
    else if constexpr (std::is_same_v<M, DateTime>) return Kind::DateTime;
    else return Kind::Other;
}

template <class M>
constexpr char OpensWith() {
    if constexpr (IsOptional<M>::value) return OpensWith<typename M::value_type>();
    else if constexpr (IsShared<M>::value) return OpensWith<typename M::element_type>();
    else if constexpr (IsVector<M>::value) return '[';
    else if constexpr (std::is_class_v<M> && !std::is_same_v<M, std::string> && !std::is_same_v<M, DateTime>)
        return '{';
    else return 0;
}

template <class M>
void Register() {
    static const bool once = [] {
        ValueOps ops;
        ops.kind = KindOf<M>();
        ops.write = [](std::string& out, const void* p) { Write(out, *static_cast<const M*>(p)); };
        ops.read = [](std::string_view text, void* p) { Read(text, *static_cast<M*>(p)); };
        ops.scan = [](Cursor& c, void* p) { return Scan(c, *static_cast<M*>(p)); };
        ops.readOrKeep = [](std::string_view text, void* p) {
            if constexpr (std::is_move_assignable_v<M>) {
                ReportScope scope;
                M fresh{};
                Read(text, fresh);
                if (scope.reported()) return false;
                *static_cast<M*>(p) = std::move(fresh);
                return true;
            } else {
                Read(text, *static_cast<M*>(p));
                return true;
            }
        };
        ops.opens = OpensWith<M>();
        AddOps(typeid(M), ops);
        if constexpr (IsOptional<M>::value || IsVector<M>::value) Register<typename M::value_type>();
        if constexpr (IsShared<M>::value) Register<typename M::element_type>();
        if constexpr (IsMap<M>::value) {
            if constexpr (kSimpleKey<typename M::key_type>) Register<typename M::key_type>();
            Register<typename M::mapped_type>();
        }
        return true;
    }();
    (void)once;
}

}  // namespace json_manager_detail

class JsonManager {
public:
    // Reading a value at this depth or deeper fails. Each level takes about a kilobyte of
    // stack (more under the sanitizers), so the bound fits a 1 MiB worker stack with room.
    static inline int32_t maxDepth = 128;
    // While set, reading writes its trace to the log. Per thread, set by each call.
    static inline thread_local bool isDebugging = false;
    // The reading depth of this thread's conversion.
    static inline thread_local int32_t currentDepth = 0;

    template <class T>
    static std::string Serialize(const T& value, bool debug = false) {
        json_manager_detail::Register<T>();
        CallState state(debug);
        // The text is built in this thread's reused buffer and copied out once; a conversion
        // nested in a field writer builds its own.
        json_manager_detail::WriteBuffer& buffer = json_manager_detail::ThreadWriteBuffer();
        if (buffer.busy) {
            std::string out;
            json_manager_detail::Write(out, value);
            return out;
        }
        json_manager_detail::WriteBuffer::Use use(buffer);
        json_manager_detail::Write(buffer.text, value);
        return buffer.text;
    }

    // How many problems (wrong types, unreadable values) reading has reported on this thread
    // so far: a reader compares it before and after a read to learn whether the text was whole.
    static int64_t ReadProblems() { return json_manager_detail::ProblemsInAll(); }

    // The value read from the text; the type's default when it cannot be read.
    template <class T>
    static T Deserialize(std::string_view json, bool debug = false) {
        json_manager_detail::Register<T>();
        CallState state(debug);
        T value{};
        // Plain JSON in one pass; any other text (or one that logs) by the counting rules.
        if (!isDebugging && json_manager_detail::ScanWhole(json, value)) return value;
        value = T{};
        json_manager_detail::Read(json, value);
        return value;
    }

    // Makes field types known (with the types inside lists, optionals and dictionaries).
    template <class... M>
    static void RegisterValueTypes() {
        (json_manager_detail::Register<M>(), ...);
    }
    // Names an enumeration's members so that they read from their names too.
    template <class E>
    static void RegisterEnumNames(std::initializer_list<std::pair<const char*, E>> names) {
        static_assert(std::is_enum_v<E>);
        json_manager_detail::Register<E>();
        std::vector<std::pair<std::string, int64_t>> list;
        for (auto& [n, e] : names) list.emplace_back(n, int64_t(e));
        json_manager_detail::AddEnumNames(typeid(E), std::move(list));
    }

    // Numbers, bool, text and enumerations.
    static bool isPrimitiveType(std::type_index type);
    // Single and double floats.
    static bool isDecimal(std::type_index type);
    // A missing or empty text, "{}" and "[]".
    static bool isEmptyObject(std::string_view text);

private:
    // One call's working state on its thread; the caller's (a conversion nested in a field
    // reader) is back when the call ends.
    struct CallState {
        explicit CallState(bool debug) : debugging(isDebugging), depth(currentDepth) {
            isDebugging = debug;
            currentDepth = 0;
        }
        ~CallState() {
            isDebugging = debugging;
            currentDepth = depth;
        }
        CallState(const CallState&) = delete;
        CallState& operator=(const CallState&) = delete;
        bool debugging;
        int32_t depth;
    };
};

inline json_manager_detail::DepthScope::DepthScope(std::type_index type)
    : ok(++JsonManager::currentDepth < JsonManager::maxDepth) {
    if (!ok || JsonManager::isDebugging) Report(type);
}
inline json_manager_detail::DepthScope::~DepthScope() { --JsonManager::currentDepth; }

}  // namespace quelmark

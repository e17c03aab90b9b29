#include "platform/net/wire.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <typeindex>
#include <unordered_map>

#include "engine/reflect.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::net {

const char* ISerializable::TypeName() const {
    // Records are named per message: the registry (behind its lock) is asked once per type and
    // thread. Its entries are never freed, so a remembered entry stays valid.
    // A small direct-mapped cache keyed by the address of the type's name (one per type, no
    // hashing); a type that falls out of it is asked again.
    struct Known {
        const char* type = nullptr;
        const engine::reflect::TypeInfo* info = nullptr;
    };
    thread_local Known known[64];
    const std::type_info& type = typeid(*this);
    Known& slot = known[(reinterpret_cast<uintptr_t>(type.name()) >> 3) % 64];
    if (slot.type != type.name()) {
        const engine::reflect::TypeInfo* info = engine::reflect::Find(std::type_index(type));
        if (!info) return "";  // not registered (yet): asked again next time
        slot = {type.name(), info};
    }
    return slot.info->name().c_str();
}

namespace {

// Decodes one code point from UTF-8; malformed input gives U+FFFD and advances one byte.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    auto b0 = static_cast<uint8_t>(s[i]);
    auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<uint8_t>(s[i + k]) & 0xC0) == 0x80; };
    if (b0 < 0x80) {
        i += 1;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0 && cont(1)) {
        char32_t c = ((b0 & 0x1F) << 6) | (s[i + 1] & 0x3F);
        i += 2;
        return c >= 0x80 ? c : 0xFFFD;
    }
    if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
        char32_t c = ((b0 & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
        i += 3;
        return (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) ? c : 0xFFFD;
    }
    if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
        char32_t c = ((b0 & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
        i += 4;
        return (c >= 0x10000 && c <= 0x10FFFF) ? c : 0xFFFD;
    }
    i += 1;
    return 0xFFFD;
}

void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes units [from, n) onto the end of out, reusing its capacity.
template <class Unit>
void DecodeUtf16(size_t from, size_t n, Unit unit, std::string& out) {
    out.reserve(out.size() + (n - from));
    for (size_t i = from; i < n; ++i) {
        char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            char16_t l = unit(i + 1);
            if (l >= 0xDC00 && l <= 0xDFFF) {
                AppendUtf8(0x10000 + ((char32_t(u) - 0xD800) << 10) + (l - 0xDC00), out);
                ++i;
                continue;
            }
        }
        AppendUtf8((u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u, out);
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = NextCodePoint(utf8, i);
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    DecodeUtf16(0, text.size(), [&](size_t i) { return text[i]; }, out);
    return out;
}

namespace {
// Writes the text as UTF-16LE from o on (room for two bytes per byte of the text: no code
// point takes more) and gives the end of what it wrote.
uint8_t* EncodeUtf16Le(std::string_view utf8, uint8_t* o) {
    auto put = [&o](char16_t u) {
        o[0] = static_cast<uint8_t>(u & 0xFF);
        o[1] = static_cast<uint8_t>(u >> 8);
        o += 2;
    };
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four ASCII characters at a time: each byte spread to the low byte of a code unit.
        for (; i + 4 <= utf8.size(); i += 4) {
            uint32_t four = 0;
            std::memcpy(&four, utf8.data() + i, 4);
            if (four & 0x80808080u) break;
            uint64_t v = four;
            v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
            v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
            std::memcpy(o, &v, 8);
            o += 8;
        }
    }
    while (i < utf8.size()) {
        auto c = static_cast<uint8_t>(utf8[i]);
        if (c < 0x80) {  // fast path for ASCII
            put(c);
            ++i;
            continue;
        }
        char32_t cp = NextCodePoint(utf8, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
    return o;
}
}  // namespace

void AppendUtf16Le(std::string_view utf8, std::vector<uint8_t>& out) {
    const size_t at = out.size();
    out.resize(at + 2 * utf8.size());
    out.resize(static_cast<size_t>(EncodeUtf16Le(utf8, out.data() + at) - out.data()));
}

namespace {
constexpr uint64_t kNotAscii4 = 0xFF80FF80FF80FF80ull;  // four little-endian code units
// The low bytes of four ASCII code units (little-endian), packed together.
uint32_t Narrow4(uint64_t v) {
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
    v = (v | (v >> 16)) & 0x00000000FFFFFFFFull;
    return static_cast<uint32_t>(v);
}

// The string's length set to n (resizing is a call into the library: not made when it is n).
inline void SetLength(std::string& out, size_t n) {
    if (out.size() != n) out.resize(n);
}

// Any text: ASCII straight into the string; from the first other unit on, code point by code point.
void Utf16LeToUtf8Any(const uint8_t* data, size_t byteCount, std::string& out) {
    const size_t n = byteCount / 2;
    SetLength(out, n);
    char* o = out.data();
    size_t i = 0;
#if defined(__SSE2__)
    // Eight ASCII code units at a time: every unit below 0x80 is tested with one mask, then
    // the units are narrowed to their low bytes.
    const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, notAscii), _mm_setzero_si128())) != 0xFFFF) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(v, v));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Four ASCII code units at a time: their low bytes packed together.
        for (; i + 4 <= n; i += 4) {
            uint64_t v = 0;
            std::memcpy(&v, data + 2 * i, 8);
            if (v & kNotAscii4) break;
            const uint32_t four = Narrow4(v);
            std::memcpy(o + i, &four, 4);
        }
    }
    for (; i < n; ++i) {
        const uint8_t lo = data[2 * i], hi = data[2 * i + 1];
        if (hi != 0 || lo >= 0x80) break;
        o[i] = static_cast<char>(lo);
    }
    SetLength(out, i);
    if (i < n)
        DecodeUtf16(
            i, n, [&](size_t k) { return static_cast<char16_t>(data[2 * k] | (data[2 * k + 1] << 8)); }, out);
    if (byteCount % 2) AppendUtf8(0xFFFD, out);  // a dangling half code unit
}

// Short ASCII text (4 to 16 code units: keys, ids, names) in two overlapping loads, the first
// and the last units, each narrowed and stored where it belongs; any other by the path above.
// Inlined into the readers of strings.
[[gnu::always_inline]] inline void ToUtf8(const uint8_t* data, size_t byteCount, std::string& out) {
    const size_t n = byteCount / 2;
    if constexpr (std::endian::native == std::endian::little) {
        if (byteCount % 2 == 0 && n >= 4 && n < 8) {
            uint64_t head = 0, tail = 0;
            std::memcpy(&head, data, 8);
            std::memcpy(&tail, data + 2 * n - 8, 8);
            if (((head | tail) & kNotAscii4) == 0) {
                SetLength(out, n);
                const uint32_t first = Narrow4(head), last = Narrow4(tail);
                std::memcpy(out.data(), &first, 4);
                std::memcpy(out.data() + n - 4, &last, 4);
                return;
            }
        }
#if defined(__SSE2__)
        if (byteCount % 2 == 0 && n >= 8 && n <= 16) {
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * n - 16));
            const __m128i high = _mm_and_si128(_mm_or_si128(head, tail), _mm_set1_epi16(static_cast<short>(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
                SetLength(out, n);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out.data()), _mm_packus_epi16(head, head));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out.data() + n - 8), _mm_packus_epi16(tail, tail));
                return;
            }
        }
#endif
    }
    Utf16LeToUtf8Any(data, byteCount, out);
}
}  // namespace

void Utf16LeToUtf8(const uint8_t* data, size_t byteCount, std::string& out) { ToUtf8(data, byteCount, out); }

std::string Utf16LeToUtf8(const uint8_t* data, size_t byteCount) {
    std::string out;
    Utf16LeToUtf8(data, byteCount, out);
    return out;
}

// ---- writer ----

void MessageWriter::Write(char16_t v) { Write(std::u16string(1, v)); }


void MessageWriter::Write(std::string_view v) {
    // The byte count, then the text in room for its longest form, the rest given back.
    const size_t at = size_;
    uint8_t* const start = Append(4 + 2 * v.size()) + 4;
    uint8_t* const o = EncodeUtf16Le(v, start);
    const auto n = static_cast<uint32_t>(o - start);
    size_ = at + 4 + n;
    uint8_t* head = buffer_.data() + at;
    for (int i = 0; i < 4; ++i) head[i] = static_cast<uint8_t>(n >> (24 - 8 * i));
}

void MessageWriter::Grow(size_t n) {
    // Doubling, from the capacity reserved at construction on.
    buffer_.resize(std::max({size_ + n, 2 * buffer_.size(), buffer_.capacity()}));
}

void MessageWriter::Write(const std::u16string& chars) {
    Write(static_cast<int32_t>(chars.size() * 2));
    uint8_t* o = Append(2 * chars.size());
    for (char16_t c : chars) {
        *o++ = static_cast<uint8_t>(c & 0xFF);
        *o++ = static_cast<uint8_t>(c >> 8);
    }
}

void MessageWriter::Write(const std::vector<bool>& v) {
    Write(static_cast<int32_t>(v.size()));
    size_t bytes = (v.size() + 7) / 8;
    for (size_t b = 0; b < bytes; ++b) {
        uint8_t packed = 0;
        for (size_t j = 0; j < 8; ++j) {
            size_t i = b * 8 + j;
            if (i < v.size() && v[i]) packed |= static_cast<uint8_t>(0x80 >> j);
        }
        *Append(1) = packed;
    }
}

void MessageWriter::Write(const std::vector<uint8_t>& v) {
    Write(static_cast<int32_t>(v.size()));
    WriteRaw(v.data(), v.size());
}

void MessageWriter::Write(const std::vector<int8_t>& v) {
    Write(static_cast<int32_t>(v.size()));
    WriteRaw(v.data(), v.size());
}

// ---- reader ----

void MessageReader::TooShort(size_t n) const {
    throw WireError("Message too short: wanted " + std::to_string(n) + " bytes at offset " + std::to_string(pos_) +
                    ", " + std::to_string(remaining()) + " remain");
}

void MessageReader::BadCount(int32_t n) const {
    if (n < 0) throw WireError("Negative count " + std::to_string(n) + " in message");
    throw WireError("Count " + std::to_string(n) + " exceeds the " + std::to_string(remaining()) +
                    " bytes that remain in the message");
}


void MessageReader::ReadString(std::string& out) {
    int32_t n = ReadCount(1);
    const uint8_t* p = Take(static_cast<size_t>(n));
    ToUtf8(p, static_cast<size_t>(n), out);
}

std::string MessageReader::ReadString() {
    std::string out;
    ReadString(out);
    return out;
}

std::u16string MessageReader::ReadChars() {
    int32_t n = ReadCount(1);
    const uint8_t* p = Take(static_cast<size_t>(n));
    std::u16string out;
    out.reserve(static_cast<size_t>(n) / 2);
    for (int32_t i = 0; i + 1 < n; i += 2) out.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
    if (n % 2) out.push_back(u'\uFFFD');
    return out;
}

char16_t MessageReader::ReadChar() {
    std::u16string s = ReadChars();
    if (s.empty()) throw WireError("Empty text where one character was expected");
    return s[0];
}

std::vector<uint8_t> MessageReader::ReadBytes() {
    int32_t n = ReadCount(1);
    const uint8_t* p = Take(static_cast<size_t>(n));
    return std::vector<uint8_t>(p, p + n);
}

std::vector<int8_t> MessageReader::ReadSBytes() {
    int32_t n = ReadCount(1);
    const uint8_t* p = Take(static_cast<size_t>(n));
    return std::vector<int8_t>(reinterpret_cast<const int8_t*>(p), reinterpret_cast<const int8_t*>(p) + n);
}

std::vector<bool> MessageReader::ReadBooleans() {
    int32_t n = ReadInt32();
    if (n < 0) throw WireError("Negative count " + std::to_string(n) + " in message");
    size_t bytes = (static_cast<size_t>(n) + 7) / 8;
    const uint8_t* p = Take(bytes);
    std::vector<bool> out(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) out[i] = (p[i / 8] & (0x80 >> (i % 8))) != 0;
    return out;
}

void MessageReader::ReadStrings(std::vector<std::string>& out) {
    int32_t n = ReadCount(4);
    out.resize(static_cast<size_t>(n));
    for (auto& s : out) ReadString(s);
}

std::vector<std::string> MessageReader::ReadStrings() {
    std::vector<std::string> out;
    ReadStrings(out);
    return out;
}

}  // namespace platform::net

/*
 * Builds the expected wire bytes by hand, most significant byte first for numbers, so a record can
 * be checked against bytes that did not come from the writer. The small helpers each return one
 * piece and Cat joins them in wire order, while Written runs the record's own Serialize to give
 * the other side of the comparison.
 */
#pragma once
// Hand-written wire bytes for the match records' golden tests.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "net/wire/networked_value.hpp"

namespace quelmark::wire_bytes {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// int32 byte count, then UTF-16LE (ASCII only here).
inline Bytes Str(const std::string& s) {
    // The count is in bytes, two for each character, so "ab" gives 0 0 0 4, 'a' 0, 'b' 0.
    auto n = static_cast<uint32_t>(s.size() * 2);
    Bytes b{uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    for (char c : s) b.insert(b.end(), {uint8_t(c), 0});
    return b;
}
inline Bytes U32(uint32_t u) { return {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)}; }
inline Bytes I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
inline Bytes U16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
inline Bytes U64(uint64_t v) { return Cat({U32(uint32_t(v >> 32)), U32(uint32_t(v))}); }
inline Bytes F32(float f) {
    // The bit pattern is copied, not the number converted: 1.5f becomes 3F C0 00 00.
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return U32(u);
}
inline Bytes Bool(bool b) { return {uint8_t(b ? 1 : 0)}; }
inline Bytes Strs(std::initializer_list<std::string> items) {
    Bytes out = I32(static_cast<int32_t>(items.size()));
    for (auto& s : items) out = Cat({out, Str(s)});
    return out;
}
inline const Bytes kEmptyTable = {0, 0, 0, 0, 0, 0, 0, 0};  // no keys, no values

template <class T>
Bytes Written(const T& record) {
    MessageWriter w;
    record.Serialize(w);
    return w.bytes();
}

}  // namespace quelmark::wire_bytes

#pragma once
// Stable string hashing for asset identities and animator parameter names.

#include <cstdint>
#include <string_view>

namespace engine {

// 32-bit FNV-1a over the bytes of s. The result depends only on the bytes, so it is the same
// across runs, builds, compilers and platforms and may be stored in files. Usable at compile time.
constexpr uint32_t StableHash32(std::string_view s) {
    uint32_t h = 0x811c9dc5u;  // FNV offset basis
    for (const char c : s) {
        h ^= static_cast<uint8_t>(c);
        h *= 0x01000193u;  // FNV prime
    }
    return h;
}

// StableHash32 with the same bits read as a signed int (animator parameter ids).
constexpr int32_t StringToHash(std::string_view name) {
    return static_cast<int32_t>(StableHash32(name));
}

}  // namespace engine

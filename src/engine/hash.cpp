#include "engine/hash.hpp"

namespace engine {

// Stored hashes must never change: pin the function to the published FNV-1a test vectors.
static_assert(StableHash32("") == 0x811c9dc5u);
static_assert(StableHash32("a") == 0xe40c292cu);
static_assert(StableHash32("foobar") == 0xbf9cf968u);
static_assert(StringToHash("a") == static_cast<int32_t>(0xe40c292cu));

}  // namespace engine

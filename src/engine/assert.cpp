/*
 * Formats a failed condition with its place, then prints it and aborts under QM_ASSERTIONS, or
 * logs it and returns false for the caller.
 */
#include "engine/assert.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "engine/log.hpp"

namespace engine::detail {

bool AssertFailed(const char* condition, const char* file, int line) {
    const std::string text = fmt::format("Assertion failed: {} ({}:{})", condition, file, line);
#ifdef QM_ASSERTIONS
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
#else
    Debug::LogError(text);
    return false;
#endif
}

}  // namespace engine::detail

#pragma once
// QM_ASSERT(condition): checks a programming error (a broken invariant, never bad input).
// It is an expression, true when the condition holds, so the caller can step out safely:
//
//     if (!QM_ASSERT(index < slots_.size())) return nullptr;
//
// The checked build (QM_ASSERTIONS, set with the sanitizers) stops there with the condition,
// the file and the line; other builds log that line as an error and go on.

namespace engine::detail {
// Reports a failed assertion; returns (false) only where assertions are off.
bool AssertFailed(const char* condition, const char* file, int line);
}  // namespace engine::detail

#define QM_ASSERT(condition) \
    (static_cast<bool>(condition) || ::engine::detail::AssertFailed(#condition, __FILE__, __LINE__))

#pragma once
// Counts every heap allocation of a benchmark binary: include this header in exactly one
// file of the binary (each benchmark is a single file) and read benchsupport::allocations.
// Every form of new and delete is replaced, so each allocation pairs with its own free.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace benchsupport {
inline std::atomic<long> allocations{0};
// Called on every counted allocation while set (a benchmark's tracer of where they come from).
inline std::atomic<void (*)()> allocationHook{nullptr};
}  // namespace benchsupport

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Defined here on purpose: the header is included by exactly one file of each binary.
// NOLINTBEGIN(misc-definitions-in-headers)

void* operator new(std::size_t n) {
    benchsupport::allocations.fetch_add(1, std::memory_order_relaxed);
    if (auto hook = benchsupport::allocationHook.load(std::memory_order_relaxed)) hook();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    benchsupport::allocations.fetch_add(1, std::memory_order_relaxed);
    if (auto hook = benchsupport::allocationHook.load(std::memory_order_relaxed)) hook();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// NOLINTEND(misc-definitions-in-headers)
#pragma GCC diagnostic pop

#pragma once
// Where a benchmark's counted allocations come from: while `Install`ed (as the hook of
// alloc_counter.hpp), each allocation's call stack is counted in a fixed table (nothing is
// allocated to record it); `Print` writes the most frequent stacks as "module+offset" frames,
// which `addr2line -f -C -i -e <module> <offset>` turns into functions and lines.

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "alloc_counter.hpp"

namespace benchsupport {

class AllocTrace {
public:
    static void Install() {
        void* warm[4];
        backtrace(warm, 4);  // the unwinder loads (and allocates) on its first use
        allocationHook.store(&Record, std::memory_order_relaxed);
    }
    static void Uninstall() { allocationHook.store(nullptr, std::memory_order_relaxed); }

    // The `top` most frequent stacks, each with its count, into `out`.
    static void Print(std::FILE* out, int top) {
        Uninstall();
        std::array<int, kSlots> order{};
        int used = 0;
        for (int i = 0; i < kSlots; ++i)
            if (slots_[i].count > 0) order[used++] = i;
        std::sort(order.begin(), order.begin() + used, [](int a, int b) { return slots_[a].count > slots_[b].count; });
        for (int k = 0; k < std::min(top, used); ++k) {
            const Slot& s = slots_[order[k]];
            std::fprintf(out, "== %ld allocations\n", s.count);
            for (int f = 0; f < s.depth; ++f) {
                Dl_info info{};
                if (!dladdr(s.pcs[f], &info) || !info.dli_fname) continue;
                // A program linked at a fixed address names its code by address, a shared
                // object by the offset from where it was loaded.
                const bool fixed = static_cast<const Elf64_Ehdr*>(info.dli_fbase)->e_type == ET_EXEC;
                const uintptr_t base = fixed ? 0 : reinterpret_cast<uintptr_t>(info.dli_fbase);
                std::fprintf(out, "   %s 0x%lx\n", info.dli_fname,
                             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(s.pcs[f]) - base - 1));
            }
        }
    }

private:
    static constexpr int kDepth = 16;
    static constexpr int kSkip = 2;  // Record and operator new
    static constexpr int kSlots = 1 << 14;
    struct Slot {
        void* pcs[kDepth];
        int depth;
        long count;
    };
    static inline Slot slots_[kSlots];
    static inline std::atomic_flag busy_ = ATOMIC_FLAG_INIT;

    static void Record() {
        if (busy_.test_and_set(std::memory_order_acquire)) return;  // the table's lock; nested or other threads skip
        void* pcs[kDepth + kSkip];
        const int n = backtrace(pcs, kDepth + kSkip) - kSkip;
        uintptr_t h = 1469598103934665603ull;
        for (int f = 0; f < n; ++f) h = (h ^ reinterpret_cast<uintptr_t>(pcs[f + kSkip])) * 1099511628211ull;
        for (int probe = 0; probe < kSlots; ++probe) {
            Slot& s = slots_[(h + static_cast<uintptr_t>(probe)) % kSlots];
            if (s.count == 0) {
                std::copy(pcs + kSkip, pcs + kSkip + n, s.pcs);
                s.depth = n;
            } else if (s.depth != n || !std::equal(pcs + kSkip, pcs + kSkip + n, s.pcs)) {
                continue;
            }
            ++s.count;
            break;
        }
        busy_.clear(std::memory_order_release);
    }
};

}  // namespace benchsupport

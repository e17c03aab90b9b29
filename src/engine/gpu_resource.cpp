/*
 * Draws ids from one atomic counter starting at 1, gives a copy a fresh id, and passes the id of a
 * destroyed owner to the installed hook.
 */
#include "engine/gpu_resource.hpp"

#include <atomic>

namespace engine {
namespace {
std::atomic<uint64_t> g_next{1};
std::atomic<GpuResourceId::ReleaseHook> g_hook{nullptr};
}  // namespace

GpuResourceId::GpuResourceId() : value_(g_next.fetch_add(1, std::memory_order_relaxed)) {}
GpuResourceId::GpuResourceId(const GpuResourceId&) : GpuResourceId() {}
GpuResourceId::~GpuResourceId() {
    if (auto h = g_hook.load(std::memory_order_relaxed)) h(value_);
}
void GpuResourceId::SetReleaseHook(ReleaseHook hook) { g_hook.store(hook); }

}  // namespace engine

#pragma once
// A process-unique id carried by data the renderer mirrors on the device (meshes, textures).
// A copy gets its own id; destroying the owner tells the renderer to free the device copy.

#include <cstdint>

namespace engine {

class GpuResourceId {
public:
    using ReleaseHook = void (*)(uint64_t id);
    GpuResourceId();
    GpuResourceId(const GpuResourceId&);
    GpuResourceId& operator=(const GpuResourceId&) { return *this; }  // the id stays with its owner
    ~GpuResourceId();
    uint64_t value() const { return value_; }
    // Called with the id of every resource destroyed while set (the renderer installs it).
    static void SetReleaseHook(ReleaseHook hook);

private:
    uint64_t value_;
};

}  // namespace engine

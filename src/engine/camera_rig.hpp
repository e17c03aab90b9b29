#pragma once
// Internal: the per-runtime registry of brains, virtual cameras, impulse listeners and live
// impulses, and the frame and fixed-step hooks that run the brains and then the shake.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/camera.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

namespace engine {
class CameraBrain;
class VirtualCamera;
class ImpulseSource;
class ImpulseListener;
struct NoiseProfile;
}  // namespace engine

namespace engine::detail {

struct LiveImpulse {
    Ref<ImpulseSource> source;
    std::shared_ptr<NoiseProfile> profile;  // used once the source is gone
    Vector3 origin;
    Vector3 velocity;
    double start = 0;
    float attack = 0, sustain = 0, decay = 0;
    float dissipation = 0;
    uint64_t seed = 0;
};

struct CameraShake {
    Ref<Camera> camera;
    Vector3 offsetPosition;
    Quaternion offsetRotation;
    Vector3 writtenPosition;
    Quaternion writtenRotation;
};

class CameraRig {
public:
    static CameraRig& Get();
    CameraRig();

    std::vector<CameraBrain*> brains;
    std::vector<VirtualCamera*> virtualCameras;
    std::vector<ImpulseListener*> listeners;
    std::vector<LiveImpulse> impulses;
    std::vector<CameraShake> shakes;
    std::vector<Camera*> scratch;
    uint64_t nextActivation = 0;
    uint64_t nextImpulseSeed = 0;

};

template <class T>
void AddUnique(std::vector<T*>& v, T* p) {
    for (T* e : v)
        if (e == p) return;
    v.push_back(p);
}
template <class T>
void RemoveOne(std::vector<T*>& v, T* p) {
    std::erase(v, p);
}

}  // namespace engine::detail

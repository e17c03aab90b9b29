/*
 * Chooses a virtual camera for each brain and writes its pose and lens to the real camera. Virtual
 * cameras and brains enter the shared CameraRig when enabled and leave it when disabled. The rig's
 * runtime hooks call ManualUpdate on each usable brain, in the fixed step or the frame hook
 * according to its updateMethod. ManualUpdate picks the live camera, then cuts or blends from the
 * state the brain last wrote.
 */
#include "engine/virtual_camera.hpp"

#include "engine/camera_rig.hpp"
#include "engine/impulse.hpp"
#include "engine/log.hpp"
#include "engine/object_internal.hpp"
#include "engine/reflect_json.hpp"
#include "engine/runtime.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace detail {

// The address of `key` identifies the rig among the runtime's services. The first call in a
// runtime creates the rig, and its constructor installs the hooks.
CameraRig& CameraRig::Get() {
    static const char key = 0;
    auto& slot = Runtime::Get().services[&key];
    if (!slot) slot = std::make_shared<CameraRig>();
    return *static_cast<CameraRig*>(slot.get());
}

namespace {
template <class F>
void ForEachBrain(CameraRig& rig, F&& f) {
    // By index: a brain step never adds brains, but a guarded failure must not stop the rest.
    for (size_t i = 0; i < rig.brains.size(); ++i) {
        CameraBrain* b = rig.brains[i];
        // Liveness is tested right before each step, as an earlier brain's step may have changed
        // what is alive or enabled.
        if (IsAlive(b) && b->isActiveAndEnabled()) Guarded([&] { f(*b); });
    }
}
}  // namespace

CameraRig::CameraRig() {
    Runtime& rt = Runtime::Get();
    rt.AddFixedStepHook([this](float dt) {
        ForEachBrain(*this, [dt](CameraBrain& b) {
            if (b.updateMethod == BrainUpdateMethod::FixedUpdate) b.ManualUpdate(dt);
        });
    });
    rt.AddFrameHook([this] {
        const float dt = Time::deltaTime();
        ForEachBrain(*this, [dt](CameraBrain& b) {
            if (b.updateMethod == BrainUpdateMethod::LateUpdate) b.ManualUpdate(dt);
        });
        // Runs after the brains, whose writes would otherwise replace the shaken pose.
        ApplyImpulses();
    });
}

}  // namespace detail

// ---------------------------------------------------------------- virtual camera

void VirtualCamera::OnEnable() {
    auto& rig = detail::CameraRig::Get();
    // Enabling a camera again gives it a newer number, so it then wins ties against cameras of
    // equal priority.
    activation_ = ++rig.nextActivation;
    detail::AddUnique(rig.virtualCameras, this);
}

void VirtualCamera::OnDisable() { detail::RemoveOne(detail::CameraRig::Get().virtualCameras, this); }

LensSettings VirtualCamera::UsableLens() {
    LensSettings l = lens;
    std::string what = l.Sanitize();
    if (!what.empty()) {
        if (!lensWarned_) Debug::LogWarningf("VirtualCamera '{}': lens out of range, clamped ({})", GetName(), what);
        lensWarned_ = true;
        // The clamped lens is stored back, so the next call normally finds it in range. A value
        // set out of range later is clamped without a second warning.
        lens = l;
    }
    return l;
}

// ---------------------------------------------------------------- brain

void CameraBrain::OnEnable() { detail::AddUnique(detail::CameraRig::Get().brains, this); }

void CameraBrain::OnDisable() {
    detail::RemoveOne(detail::CameraRig::Get().brains, this);
    blending_ = false;
    active_.reset();
    // Makes the first step after enabling again a cut rather than a blend from an outdated pose.
    hasWritten_ = false;
}

VirtualCamera* CameraBrain::PickLive() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : detail::CameraRig::Get().virtualCameras) {
        if (!IsAlive(v) || !v->isLive()) continue;
        // Among priority 10 with order 3, priority 10 with order 5 and priority 8 with order 6,
        // the second wins.
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->activationOrder() > best->activationOrder()))
            best = v;
    }
    return best;
}

void CameraBrain::Write(Camera& cam, const State& s) {
    cam.transform().SetPositionAndRotation(s.position, s.rotation);
    cam.SetLens(s.lens);
    // Keeps the state as written instead of reading the camera back, so shake added later does not
    // enter the start of a blend.
    last_ = s;
    hasWritten_ = true;
}

void CameraBrain::ManualUpdate(float dt) {
    Camera* cam = outputCamera();
    if (!cam) return;
    VirtualCamera* live = PickLive();
    if (!live) {
        // The camera keeps its own settings; a later live camera starts with a cut.
        active_.reset();
        blending_ = false;
        hasWritten_ = false;
        return;
    }
    if (active_.get() != live) {
        const bool blend = hasWritten_ && defaultBlend.style == BlendStyle::EaseInOut && defaultBlend.time > 0.0f;
        active_ = live;
        blending_ = blend;
        if (blend) {
            // If a blend is interrupted, this is its intermediate state, so the new blend
            // continues from there without a jump. Elapsed time starts at 0, and this first step
            // writes that same state again.
            from_ = last_;
            blendElapsed_ = 0.0f;
            blendDuration_ = defaultBlend.time;
        }
    } else if (blending_) {
        blendElapsed_ += dt;
    }
    // Read anew each step, so a blend follows a target that moves.
    State target{live->transform().position(), live->transform().rotation(), live->UsableLens()};
    // Done once the elapsed time reaches the duration (within the rounding of summed frame times).
    if (blending_ && blendElapsed_ >= blendDuration_ - 1e-5f) blending_ = false;
    if (!blending_) {
        Write(*cam, target);
        return;
    }
    // The duration is above 0, since a blend starts only with a positive time. At 0.5 s of a 2 s
    // blend the fraction before easing is 0.25.
    const float t = Mathf::SmoothStep(0.0f, 1.0f, blendElapsed_ / blendDuration_);
    Write(*cam, {Vector3::Lerp(from_.position, target.position, t),
                 Quaternion::Slerp(from_.rotation, target.rotation, t), LensSettings::Lerp(from_.lens, target.lens, t)});
}

}  // namespace engine

// ---------------------------------------------------------------- registration

using QmVirtualCamera = engine::VirtualCamera;
QM_REFLECT(QmVirtualCamera) {
    using T = engine::VirtualCamera;
    engine::reflect::Type<T>("VirtualCamera")
        .Base<engine::Component>()
        .Field("priority", &T::priority)
        .Field("lens", &T::lens);
}
using QmBlendDefinition = engine::BlendDefinition;
QM_REFLECT(QmBlendDefinition) {
    using T = engine::BlendDefinition;
    engine::reflect::Type<T>("BlendDefinition").Field("style", &T::style).Field("time", &T::time);
}
using QmCameraBrain = engine::CameraBrain;
QM_REFLECT(QmCameraBrain) {
    // Registers BlendDefinition first, as the defaultBlend field below has that type.
    QmReflect_QmBlendDefinition();
    using T = engine::CameraBrain;
    engine::reflect::Type<T>("CameraBrain")
        .Base<engine::Component>()
        .Field("defaultBlend", &T::defaultBlend)
        .Field("updateMethod", &T::updateMethod);
}

/*
 * Turns generated impulses into camera pose offsets. A source copies its velocity, envelope times
 * and origin into a LiveImpulse on the shared CameraRig; a listener later sums the impulses that
 * are still live at a given position. ApplyImpulses drops the expired ones, gathers the cameras
 * concerned, takes back the offset written last time and adds the new one. What was written is
 * kept in the rig's shakes, because without it the offsets would pile up on a camera that nothing
 * else moves.
 */
#include "engine/impulse.hpp"

#include <algorithm>

#include "engine/camera.hpp"
#include "engine/camera_rig.hpp"
#include "engine/log.hpp"
#include "engine/object_internal.hpp"
#include "engine/random.hpp"
#include "engine/reflect_json.hpp"
#include "engine/runtime.hpp"
#include "engine/transform.hpp"
#include "engine/virtual_camera.hpp"

namespace engine {

namespace {

// A phase in [0, 2 pi) for one sine of one impulse.
float Phase(uint64_t seed, uint64_t index) {
    // h >> 11 keeps the top 53 bits, as many as a double represents exactly, and the divisor is
    // 2^53, so the hash becomes a fraction of a full turn without losing bits.
    const uint64_t h = SplitMix64(seed * 0x100000001B3ull + index);
    return float(double(h >> 11) * (1.0 / 9007199254740992.0)) * 2.0f * Mathf::PI;
}

// Adds amplitude * sin(2 pi * frequency * t + phase) per axis over the octaves. kind is 0 for
// position and 1 for rotation, which keeps the two signals of one impulse out of step. A frequency
// of 0 gives a constant offset, set by the phase.
Vector3 Octaves(const std::vector<NoiseOctave>& octaves, float t, uint64_t seed, uint64_t kind) {
    Vector3 sum;
    for (size_t i = 0; i < octaves.size(); ++i) {
        const NoiseParams* axes[3] = {&octaves[i].x, &octaves[i].y, &octaves[i].z};
        for (int a = 0; a < 3; ++a) {
            const NoiseParams& p = *axes[a];
            // Gives each sine its own index: octave 0 uses 0..2 for position and 3..5 for
            // rotation, and octave 1 position starts at 6.
            const float phase = Phase(seed, (uint64_t(i) * 2 + kind) * 3 + uint64_t(a));
            sum[a] += p.amplitude * Mathf::Sin(2.0f * Mathf::PI * p.frequency * t + phase);
        }
    }
    return sum;
}

double Now() { return Runtime::Get().clock.time; }

// Strength from 0 to 1 at t seconds after the start. With attack 0, sustain 0.2 and decay 0.7, t =
// 0.55 is halfway through the decay and gives 0.5. A stage of zero length fails its strict < test,
// so its division by zero is never reached.
float Envelope(const detail::LiveImpulse& im, float t) {
    if (t < 0.0f) return 0.0f;
    if (t < im.attack) return Mathf::SmoothStep(0.0f, 1.0f, t / im.attack);
    if (t < im.attack + im.sustain) return 1.0f;
    if (t < im.attack + im.sustain + im.decay) return 1.0f - Mathf::SmoothStep(0.0f, 1.0f, (t - im.attack - im.sustain) / im.decay);
    return 0.0f;
}

// The >= makes an impulse of zero duration expired at its own start time, which
// GenerateImpulseWithVelocity relies on to discard it.
bool Expired(const detail::LiveImpulse& im, double now) {
    return now - im.start >= double(im.attack) + double(im.sustain) + double(im.decay);
}

// Compares exactly, without a tolerance: ApplyImpulses needs to know whether the pose is still the
// very one it wrote.
bool SamePose(Vector3 a, Quaternion q, Vector3 b, Quaternion r) {
    return a.x == b.x && a.y == b.y && a.z == b.z && q.x == r.x && q.y == r.y && q.z == r.z && q.w == r.w;
}

// The listener that shakes this camera: its own, else that of the virtual camera its brain follows.
ImpulseListener* ListenerOf(Camera& cam) {
    if (auto* l = cam.GetComponent<ImpulseListener>(); l && l->isActiveAndEnabled()) return l;
    // A disabled listener on the camera itself does not stop the search; the virtual camera's
    // listener is then tried.
    if (auto* b = cam.GetComponent<CameraBrain>(); b && b->isActiveAndEnabled())
        if (VirtualCamera* v = b->ActiveVirtualCamera())
            if (auto* l = v->GetComponent<ImpulseListener>(); l && l->isActiveAndEnabled()) return l;
    return nullptr;
}

}  // namespace

Vector3 NoiseProfile::Position(float t, uint64_t seed) const { return Octaves(position, t, seed, 0); }
Vector3 NoiseProfile::Rotation(float t, uint64_t seed) const { return Octaves(rotation, t, seed, 1); }

// ---------------------------------------------------------------- source

void ImpulseSource::Awake() {
    // A failed load has logged its error; the source then kicks without noise.
    if (!noiseProfile && !noiseProfileAsset.empty()) noiseProfile = LoadAssetNow<NoiseProfile>(noiseProfileAsset.address);
}

// Negative times count as 0, just as when an impulse is generated, so this matches the life of the
// impulse.
float ImpulseSource::duration() const {
    return std::max(attackTime, 0.0f) + std::max(sustainTime, 0.0f) + std::max(decayTime, 0.0f);
}

void ImpulseSource::GenerateImpulseWithVelocity(Vector3 velocity) {
    auto& rig = detail::CameraRig::Get();
    detail::LiveImpulse im;
    im.source = this;
    // Kept beside the source so that the noise goes on if the source is destroyed while the
    // impulse is live.
    im.profile = noiseProfile;
    im.origin = transform().position();
    im.velocity = velocity * amplitudeGain;
    im.start = Now();
    im.attack = std::max(attackTime, 0.0f);
    im.sustain = std::max(sustainTime, 0.0f);
    im.decay = std::max(decayTime, 0.0f);
    im.dissipation = dissipationDistance;
    im.seed = ++rig.nextImpulseSeed;
    if (Expired(im, im.start)) return;  // zero duration: nothing to feel
    rig.impulses.push_back(std::move(im));
}

// ---------------------------------------------------------------- listener

void ImpulseListener::OnEnable() { detail::AddUnique(detail::CameraRig::Get().listeners, this); }
void ImpulseListener::OnDisable() { detail::RemoveOne(detail::CameraRig::Get().listeners, this); }

// Overwrites both outputs, with zero when nothing is felt. The noise is read through the live
// source first, so a profile swapped or cleared there takes effect at once.
void ImpulseListener::OffsetAt(Vector3 position, Vector3& pos, Vector3& rot) const {
    pos = Vector3::zero();
    rot = Vector3::zero();
    const double now = Now();
    for (const detail::LiveImpulse& im : detail::CameraRig::Get().impulses) {
        // The list is pruned in ApplyImpulses, so a call at another moment can still meet expired
        // entries.
        if (Expired(im, now)) continue;
        const float t = float(now - im.start);
        float k = Envelope(im, t) * gain;
        // Linear fade: with a dissipation of 100, a listener 25 units away feels 0.75 of the
        // impulse.
        if (im.dissipation > 0.0f) k *= std::max(0.0f, 1.0f - Vector3::Distance(position, im.origin) / im.dissipation);
        if (k == 0.0f) continue;
        ImpulseSource* src = im.source.get();
        const NoiseProfile* profile = src ? src->noiseProfile.get() : im.profile.get();
        if (!profile) {
            pos += im.velocity * k;
            continue;
        }
        // Position noise is scaled per axis, so an axis without velocity stays still; rotation
        // noise depends on the speed alone, whatever its direction.
        pos += Vector3::Scale(im.velocity, profile->Position(t, im.seed)) * k;
        rot += profile->Rotation(t, im.seed) * (im.velocity.magnitude() * k);
    }
}

int LiveImpulseCount() {
    auto& rig = detail::CameraRig::Get();
    const double now = Now();
    return int(std::count_if(rig.impulses.begin(), rig.impulses.end(),
                             [now](const detail::LiveImpulse& im) { return !Expired(im, now); }));
}

void detail::ApplyImpulses() {
    auto& rig = CameraRig::Get();
    const double now = Now();
    std::erase_if(rig.impulses, [now](const LiveImpulse& im) { return Expired(im, now); });

    // Cameras to shake: those of the brains and listeners, and those shaken before (to take
    // their last offset back).
    rig.scratch.clear();
    for (CameraBrain* b : rig.brains)
        if (IsAlive(b))
            if (Camera* c = b->outputCamera()) AddUnique(rig.scratch, c);
    for (ImpulseListener* l : rig.listeners)
        if (IsAlive(l))
            if (Camera* c = l->GetComponent<Camera>()) AddUnique(rig.scratch, c);
    // Shakes of destroyed cameras go first, since the loops below use the camera pointers.
    std::erase_if(rig.shakes, [](const CameraShake& s) { return !s.camera.alive(); });
    for (const CameraShake& s : rig.shakes) AddUnique(rig.scratch, s.camera.get());

    for (Camera* cam : rig.scratch) {
        CameraShake* shake = nullptr;
        for (CameraShake& s : rig.shakes)
            if (s.camera.get() == cam) shake = &s;
        Transform& t = cam->transform();
        Vector3 basePos = t.position();
        Quaternion baseRot = t.rotation();
        // Nothing moved the camera since the last offset: take that offset back first.
        if (shake && SamePose(basePos, baseRot, shake->writtenPosition, shake->writtenRotation)) {
            basePos -= shake->offsetPosition;
            // The offset was applied on the right (base * offset), so its inverse must be
            // multiplied on the right as well.
            baseRot = baseRot * Quaternion::Inverse(shake->offsetRotation);
        }
        Vector3 offPos, offRot;
        if (ImpulseListener* l = ListenerOf(*cam)) l->OffsetAt(basePos, offPos, offRot);
        const Quaternion offQ = Quaternion::Euler(offRot);
        if (!shake) {
            // A camera without a recorded shake and without an offset is not written at all.
            if (offPos == Vector3::zero() && offRot == Vector3::zero()) continue;
            rig.shakes.push_back({cam, {}, Quaternion::identity(), {}, Quaternion::identity()});
            shake = &rig.shakes.back();
        }
        const Vector3 pos = basePos + offPos;
        const Quaternion rot = baseRot * offQ;
        t.SetPositionAndRotation(pos, rot);
        shake->offsetPosition = offPos;
        shake->offsetRotation = offQ;
        // Reads the pose back instead of storing pos and rot, because the exact comparison next
        // time is made with what the transform returns.
        shake->writtenPosition = t.position();
        shake->writtenRotation = t.rotation();
    }
    // A camera back at rest needs nothing taken back next frame.
    std::erase_if(rig.shakes, [](const CameraShake& s) {
        return SamePose(s.offsetPosition, s.offsetRotation, Vector3::zero(), Quaternion::identity());
    });
}

}  // namespace engine

// ---------------------------------------------------------------- registration

using QmNoiseParams = engine::NoiseParams;
QM_REFLECT(QmNoiseParams) {
    using T = engine::NoiseParams;
    engine::reflect::Type<T>("NoiseParams").Field("frequency", &T::frequency).Field("amplitude", &T::amplitude);
}
using QmNoiseOctave = engine::NoiseOctave;
QM_REFLECT(QmNoiseOctave) {
    QmReflect_QmNoiseParams();
    using T = engine::NoiseOctave;
    engine::reflect::Type<T>("NoiseOctave").Field("x", &T::x).Field("y", &T::y).Field("z", &T::z);
}
using QmNoiseProfile = engine::NoiseProfile;
QM_REFLECT(QmNoiseProfile) {
    QmReflect_QmNoiseOctave();
    using T = engine::NoiseProfile;
    engine::reflect::Type<T>("NoiseProfile").Field("position", &T::position).Field("rotation", &T::rotation);
}
using QmImpulseSource = engine::ImpulseSource;
QM_REFLECT(QmImpulseSource) {
    using T = engine::ImpulseSource;
    // The data key "noiseProfile" fills the asset reference, not the shared pointer; Awake loads
    // the profile from it.
    engine::reflect::Type<T>("ImpulseSource")
        .Base<engine::Component>()
        .Field("defaultVelocity", &T::defaultVelocity)
        .Field("amplitudeGain", &T::amplitudeGain)
        .Field("attackTime", &T::attackTime)
        .Field("sustainTime", &T::sustainTime)
        .Field("decayTime", &T::decayTime)
        .Field("dissipationDistance", &T::dissipationDistance)
        .Field("noiseProfile", &T::noiseProfileAsset)
        .Method("GenerateImpulse", &T::GenerateImpulse);
}
using QmImpulseListener = engine::ImpulseListener;
QM_REFLECT(QmImpulseListener) {
    using T = engine::ImpulseListener;
    engine::reflect::Type<T>("ImpulseListener").Base<engine::Component>().Field("gain", &T::gain);
}

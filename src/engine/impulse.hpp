#pragma once
// Camera shake. An ImpulseSource generates impulses: a velocity that runs through an
// envelope (attack, sustain, decay) and the source's noise profile, and fades with the
// distance from where it was generated. An ImpulseListener on a camera, or on the virtual
// camera a brain follows, offsets the camera pose by the sum of the live impulses after the
// brains have run (and takes its previous offset back first, so a camera that nothing else
// moves does not drift). Impulses run in game time; each one's noise phases are seeded from
// its sequence number, so a run repeats exactly. An impulse ends exactly after its duration.

#include <memory>
#include <vector>

#include "engine/assets.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace engine {

struct NoiseParams {
    float frequency = 0.0f;  // Hz
    float amplitude = 0.0f;
};

// One octave: a sine per axis.
struct NoiseOctave {
    NoiseParams x, y, z;
};

// A noise signal data asset. Position noise scales the impulse velocity per axis (world
// units); rotation noise gives degrees per unit of impulse speed about the camera's axes.
struct NoiseProfile {
    std::vector<NoiseOctave> position;
    std::vector<NoiseOctave> rotation;

    // The sum of the octaves at time t, each with the phase the seed gives it.
    Vector3 Position(float t, uint64_t seed) const;
    Vector3 Rotation(float t, uint64_t seed) const;
};

class ImpulseSource : public Component {
public:
    Vector3 defaultVelocity{0, -1, 0};
    float amplitudeGain = 1.0f;
    float attackTime = 0.0f;
    float sustainTime = 0.2f;
    float decayTime = 0.7f;
    // Listeners this far away or further feel nothing; 0 or less: no fading with distance.
    float dissipationDistance = 100.0f;
    // The noise signal; may be swapped at any time (live impulses follow the swap). Without
    // one an impulse moves the camera along its velocity only.
    std::shared_ptr<NoiseProfile> noiseProfile;
    // In data files the profile is named by address and loaded when the source is created.
    AssetReference noiseProfileAsset;

    void GenerateImpulse() { GenerateImpulseWithVelocity(defaultVelocity); }
    void GenerateImpulseWithForce(float force) { GenerateImpulseWithVelocity(defaultVelocity * force); }
    void GenerateImpulseWithVelocity(Vector3 velocity);
    float duration() const;

    void Awake() override;
    const char* typeName() const override { return "ImpulseSource"; }
};

class ImpulseListener : public Component {
public:
    float gain = 1.0f;

    // The summed offset of the live impulses felt at a position now.
    void OffsetAt(Vector3 position, Vector3& positionOffset, Vector3& rotationOffsetDegrees) const;

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "ImpulseListener"; }
};

// Live impulses (tests and tools).
int LiveImpulseCount();

namespace detail {
// Called by the camera rig after the brains: offsets the listening cameras.
void ApplyImpulses();
}  // namespace detail

}  // namespace engine

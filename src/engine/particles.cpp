/*
 * Simulates particles: Step ages and moves the live ones, emits those that fall due and advances
 * the clock, while Update and Simulate feed it time. Three flags carry the state between calls:
 * playing_ lets Update step, paused_ marks a halt that Play can resume, and stopped_ ends timed
 * emission while live particles run out. Timed and hand-made particles both go through EmitOne,
 * which enforces the cap and draws the start values. The draws share one seeded sequence, so
 * adding or reordering a draw changes later particles.
 */
#include "engine/particles.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/reflect_json.hpp"
#include "engine/render_data.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace {
constexpr float kDegToRad = 0.017453292519943295f;
// Stands in for smaller repeat intervals, including zero, which EmitDue would otherwise divide by.
constexpr float kMinBurstInterval = 0.0001f;
}  // namespace

// ---------------------------------------------------------------- random numbers

float ParticleSystem::Random01() {
    // splitmix64: small, fast and the same on every platform.
    const uint64_t z = SplitMixNext(rng_);
    // Keeps the top 24 bits, as many as a float holds exactly, and divides by 2^24. The largest
    // result is 16777215/16777216, so 1 is never returned.
    return float(z >> 40) * (1.0f / 16777216.0f);  // [0, 1)
}

// Constant mode draws no random number, so changing a mode shifts the draws that follow.
float ParticleSystem::Range(const MinMaxFloat& v) {
    if (v.mode == MinMaxFloat::Mode::Constant) return v.constantMax;
    return v.constantMin + (v.constantMax - v.constantMin) * Random01();
}

Color ParticleSystem::Range(const MinMaxColor& v) {
    if (v.mode == MinMaxColor::Mode::Color) return v.colorMax;
    return Color::LerpUnclamped(v.colorMin, v.colorMax, Random01());
}

// ---------------------------------------------------------------- control

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true)) f(*p);
}

// Rewinds the clock and the random sequence but leaves live particles in place, so old ones can
// overlap the new run.
void ParticleSystem::Restart() {
    playing_ = true;
    paused_ = false;
    stopped_ = false;
    elapsed_ = 0;
    emitCarry_ = 0;
    // The same seed replays the same sequence. The + 1 gives seed 0 a state of 1, since EmitOne
    // takes 0 to mean unseeded.
    rng_ = uint64_t(randomSeed) * 0x2545F4914F6CDD1Dull + 1;
    // A negative cap cast to size_t would become a huge request, hence the clamp.
    particles_.reserve(size_t(std::max(main.maxParticles, 0)));
}

// Resumes a paused system where it left off, ignores one that is playing and not stopped, and
// restarts the rest, even if a stopped one still has live particles.
void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        if (p.paused_) {
            p.paused_ = false;
            p.playing_ = true;
            return;
        }
        if (p.playing_ && !p.stopped_) return;
        p.Restart();
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        if (!p.playing_) return;
        p.playing_ = false;
        p.paused_ = true;
    });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForEach(withChildren, [clear](ParticleSystem& p) {
        p.stopped_ = true;
        p.paused_ = false;
        if (clear) p.particles_.clear();
        // With live particles left, playing_ is not touched, so a playing system keeps stepping
        // until Step sees the last one die.
        if (p.particles_.empty()) {
            p.playing_ = false;
            p.elapsed_ = 0;
        }
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        p.particles_.clear();
        if (p.stopped_) {
            p.playing_ = false;
            p.elapsed_ = 0;
        }
    });
}

void ParticleSystem::Simulate(float seconds) {
    if (!playing_ && !paused_) Play(false);
    const bool wasPaused = paused_;
    float left = std::max(0.0f, seconds) * main.simulationSpeed;
    // Whole steps of a fixed size, so a long simulation ages particles the same way frames do.
    constexpr float kStep = 1.0f / 60.0f;
    while (left > 0 && (playing_ || wasPaused)) {
        // The last step takes the remainder: 0.04 s at speed 1 runs as 1/60, 1/60 and about
        // 0.0067.
        float dt = std::min(left, kStep);
        Step(dt);
        left -= dt;
    }
}

bool ParticleSystem::isEmitting() const {
    if (!playing_ || stopped_ || !emission.enabled) return false;
    return main.loop || elapsed_ < main.startDelay + main.duration;
}

float ParticleSystem::time() const {
    if (main.duration <= 0) return 0;
    double t = std::max(0.0, elapsed_ - main.startDelay);
    t = main.loop ? std::fmod(t, double(main.duration)) : std::min<double>(t, main.duration);
    return float(t);
}

// The size of out sets the limit: it is not resized, and elements past the returned count keep
// their old values.
int ParticleSystem::GetParticles(std::vector<Particle>& out) const {
    const size_t n = std::min(out.size(), particles_.size());
    std::copy_n(particles_.begin(), n, out.begin());
    return int(n);
}

void ParticleSystem::OnEnable() {
    if (main.playOnAwake && !playing_ && !paused_) Play(false);
}

void ParticleSystem::Update() {
    if (!playing_) return;
    const float dt = main.useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    Step(dt * main.simulationSpeed);
}

// ---------------------------------------------------------------- simulation

void ParticleSystem::Step(float dt) {
    if (!(dt > 0)) return;
    const bool world = main.simulationSpace == ParticleSystemSimulationSpace::World;
    Vector3 g = Physics::gravity() * main.gravityModifier;
    if (!world && main.gravityModifier != 0) g = transform().InverseTransformDirection(g) * g.magnitude();
    // Age, move and shade the live particles; the dead are swapped out in place.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.remainingLifetime -= dt;
        if (p.remainingLifetime <= 0) {
            // The last particle takes the freed slot and i stays put, so the moved one still gets
            // its turn in this step. Removal is cheap but does not preserve order.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        // Normalised age: with 1 s left of 4, t is 0.75. Colour and size are worked out afresh
        // from the start values, so the fade does not compound.
        const float t = p.startLifetime > 0 ? 1.0f - p.remainingLifetime / p.startLifetime : 1.0f;
        p.color = colorOverLifetime.enabled
                      ? p.startColor * Color::Lerp(colorOverLifetime.start, colorOverLifetime.end, t)
                      : p.startColor;
        p.size = sizeOverLifetime.enabled ? p.startSize * Mathf::Lerp(sizeOverLifetime.start, sizeOverLifetime.end, t)
                                          : p.startSize;
        ++i;
    }
    // Runs after the ageing loop, so new particles first age in the next step, and before stopped_
    // is set below, so the last stretch of a one-shot system still emits.
    if (playing_ && !stopped_ && emission.enabled) EmitDue(elapsed_, elapsed_ + dt);
    elapsed_ += dt;
    if (!main.loop && elapsed_ >= double(main.startDelay) + main.duration) stopped_ = true;
    // A stopped system ends once its last particle has died.
    if (stopped_ && particles_.empty()) {
        playing_ = false;
        elapsed_ = 0;
    }
}

// Emits what falls due in the half-open span [from, to), cut off at the end of the duration when
// not looping.
int ParticleSystem::EmitDue(double from, double to) {
    const double start = main.startDelay;
    const double end = main.loop ? to : std::min(to, start + double(main.duration));
    int emitted = 0;
    // Rate over time: whole particles of the overlap, the fraction carried to the next step.
    const double lo = std::max(from, start);
    if (emission.rateOverTime > 0 && end > lo) {
        // At a rate of 10 and a step of 0.25 s the carry reaches 2.5: two are emitted and 0.5
        // stays. The next step reaches 3.0 and emits three.
        emitCarry_ += (end - lo) * emission.rateOverTime;
        const int n = int(std::floor(emitCarry_));
        emitCarry_ -= n;
        for (int i = 0; i < n; ++i) EmitOne(nullptr);
        emitted += n;
    }
    // Bursts at their times within each cycle.
    if (!emission.bursts.empty() && main.duration > 0 && end > lo) {
        const double d = main.duration;
        // A step can straddle cycles. With no delay, a duration of 2 and a span of 1.9 to 2.1, c
        // runs from 0 to 1, so bursts at 1.95 and at 0.05 both fire.
        const int64_t c0 = main.loop ? int64_t(std::floor((lo - start) / d)) : 0;
        const int64_t c1 = main.loop ? int64_t(std::floor((end - start) / d)) : 0;
        for (int64_t c = c0; c <= c1; ++c) {
            const double base = start + double(c) * d;
            for (const Burst& b : emission.bursts) {
                const double interval = std::max(b.repeatInterval, kMinBurstInterval);
                // The first repeat due in this step, found directly rather than walked to.
                const double first = std::floor((lo - base - b.time) / interval);
                // Rounding down starts at or before lo: with time 0, interval 0.5 and lo 1.2, k0
                // is 2 (at 1.0, skipped below) and the next repeat is at 1.5. The cap keeps the
                // cast within int.
                const int k0 = first > 0 ? int(std::min(first, 1e9)) : 0;
                for (int k = k0; b.cycleCount <= 0 || k < b.cycleCount; ++k) {
                    const double local = b.time + k * interval;
                    // Repeats stop at the end of their cycle, which also bounds the loop when
                    // cycleCount is zero or less. Times grow with k, so nothing later can be due.
                    if (local >= d || base + local >= end) break;
                    // A time equal to end is left to the next step, where it equals lo and passes,
                    // so a burst on the boundary fires once.
                    if (base + local < lo) continue;
                    for (int i = 0; i < b.count; ++i) EmitOne(nullptr);
                    emitted += std::max(b.count, 0);
                }
            }
        }
    }
    return emitted;
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) EmitOne(nullptr);
    KeepAliveAfterEmit();
}

void ParticleSystem::Emit(const EmitParams& params, int count) {
    for (int i = 0; i < count; ++i) EmitOne(&params);
    KeepAliveAfterEmit();
}

// Step ends this state once the particles are gone. A Play before that restarts the system,
// because stopped_ is set.
void ParticleSystem::KeepAliveAfterEmit() {
    // Particles emitted by hand into a stopped system still age and die; it emits nothing more.
    if (playing_ || paused_ || particles_.empty()) return;
    playing_ = true;
    stopped_ = true;
}

void ParticleSystem::EmitOne(const EmitParams* params) {
    if (main.maxParticles <= 0 || particleCount() >= main.maxParticles) return;
    if (rng_ == 0) rng_ = uint64_t(randomSeed) * 0x2545F4914F6CDD1Dull + 1;
    // Position and direction in the emitter's local space.
    Vector3 pos, dir{0, 0, 1};
    if (shape.enabled) {
        auto onSphere = [this] {
            const float z = 2.0f * Random01() - 1.0f, a = 6.2831853f * Random01();
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            return Vector3{r * std::cos(a), r * std::sin(a), z};
        };
        switch (shape.shapeType) {
            case ParticleSystemShapeType::Point:
                dir = onSphere();
                break;
            case ParticleSystemShapeType::Sphere:
            case ParticleSystemShapeType::Hemisphere: {
                dir = onSphere();
                if (shape.shapeType == ParticleSystemShapeType::Hemisphere) dir.z = std::fabs(dir.z);
                // The cube root spreads points evenly through the volume: a draw of 0.125 gives
                // half the radius, and the inner half holds an eighth of the volume.
                pos = dir * (shape.radius * std::cbrt(Random01()));
                break;
            }
            case ParticleSystemShapeType::Cone: {
                // The square root does the same for a disc. A draw of 0.25 gives f = 0.5, so with
                // an angle of 30 the particle starts halfway out and tilts 15 degrees.
                const float f = std::sqrt(Random01()), a = 6.2831853f * Random01();
                const float c = std::cos(a), s = std::sin(a);
                pos = Vector3{c * f * shape.radius, s * f * shape.radius, 0};
                const float tilt = shape.angle * kDegToRad * f;
                dir = Vector3{c * std::sin(tilt), s * std::sin(tilt), std::cos(tilt)};
                break;
            }
            case ParticleSystemShapeType::Box:
                pos = Vector3{(Random01() - 0.5f) * shape.scale.x, (Random01() - 0.5f) * shape.scale.y,
                              (Random01() - 0.5f) * shape.scale.z};
                break;
        }
    }
    Particle p;
    // The start values are drawn before params replaces any of them, so the number of draws does
    // not depend on which overrides are set.
    const float speed = Range(main.startSpeed);
    p.velocity = dir * speed;
    p.startLifetime = Range(main.startLifetime);
    p.startSize = Range(main.startSize);
    p.rotation = Range(main.startRotation);
    p.startColor = Range(main.startColor);
    if (params) {
        if (params->hasPosition) pos = params->applyShapeToPosition ? pos + params->position : params->position;
        if (params->hasVelocity) p.velocity = params->velocity;
        if (params->hasStartColor) p.startColor = params->startColor;
        if (params->hasStartSize) p.startSize = params->startSize;
        if (params->hasStartLifetime) p.startLifetime = params->startLifetime;
    }
    if (!(p.startLifetime > 0)) return;
    // A position given without the shape is taken as already in simulation space and is not
    // transformed, and a given velocity is treated alike. With the shape applied, the sum is local
    // and goes through the transform.
    const bool exactPosition = params && params->hasPosition && !params->applyShapeToPosition;
    if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
        const Transform& t = transform();
        if (!exactPosition) pos = t.TransformPoint(pos);
        if (!(params && params->hasVelocity)) p.velocity = t.TransformDirection(dir) * speed;
    }
    p.position = pos;
    p.remainingLifetime = p.startLifetime;
    p.size = p.startSize;
    p.color = p.startColor;
    // Sets the values for age 0, so the particle has the right look before its first Step.
    if (colorOverLifetime.enabled) p.color = p.startColor * colorOverLifetime.start;
    if (sizeOverLifetime.enabled) p.size = p.startSize * sizeOverLifetime.start;
    particles_.push_back(p);
}

}  // namespace engine

// ---------------------------------------------------------------- type registrations

using QmParticleSystem = engine::ParticleSystem;
QM_REFLECT(QmParticleSystem) {
    namespace r = engine::reflect;
    using PS = engine::ParticleSystem;
    r::Type<engine::MinMaxFloat>("MinMaxFloat")
        .Field("mode", &engine::MinMaxFloat::mode)
        .Field("constantMin", &engine::MinMaxFloat::constantMin)
        .Field("constantMax", &engine::MinMaxFloat::constantMax);
    r::Type<engine::MinMaxColor>("MinMaxColor")
        .Field("mode", &engine::MinMaxColor::mode)
        .Field("colorMin", &engine::MinMaxColor::colorMin)
        .Field("colorMax", &engine::MinMaxColor::colorMax);
    r::Type<PS::Burst>("ParticleSystem.Burst")
        .Field("time", &PS::Burst::time)
        .Field("count", &PS::Burst::count)
        .Field("cycleCount", &PS::Burst::cycleCount)
        .Field("repeatInterval", &PS::Burst::repeatInterval);
    using M = PS::MainModule;
    r::Type<M>("ParticleSystem.MainModule")
        .Field("duration", &M::duration)
        .Field("loop", &M::loop)
        .Field("startDelay", &M::startDelay)
        .Field("startLifetime", &M::startLifetime)
        .Field("startSpeed", &M::startSpeed)
        .Field("startSize", &M::startSize)
        .Field("startRotation", &M::startRotation)
        .Field("startColor", &M::startColor)
        .Field("gravityModifier", &M::gravityModifier)
        .Field("simulationSpace", &M::simulationSpace)
        .Field("simulationSpeed", &M::simulationSpeed)
        .Field("useUnscaledTime", &M::useUnscaledTime)
        .Field("maxParticles", &M::maxParticles)
        .Field("playOnAwake", &M::playOnAwake);
    using E = PS::EmissionModule;
    r::Type<E>("ParticleSystem.EmissionModule")
        .Field("enabled", &E::enabled)
        .Field("rateOverTime", &E::rateOverTime)
        .Field("bursts", &E::bursts);
    using S = PS::ShapeModule;
    r::Type<S>("ParticleSystem.ShapeModule")
        .Field("enabled", &S::enabled)
        .Field("shapeType", &S::shapeType)
        .Field("radius", &S::radius)
        .Field("angle", &S::angle)
        .Field("scale", &S::scale);
    using C = PS::ColorOverLifetimeModule;
    r::Type<C>("ParticleSystem.ColorOverLifetimeModule")
        .Field("enabled", &C::enabled)
        .Field("start", &C::start)
        .Field("end", &C::end);
    using Z = PS::SizeOverLifetimeModule;
    r::Type<Z>("ParticleSystem.SizeOverLifetimeModule")
        .Field("enabled", &Z::enabled)
        .Field("start", &Z::start)
        .Field("end", &Z::end);
    // Only settings are registered; the live particles, the clock, the play flags and the random
    // state are left out.
    r::Type<PS>("ParticleSystem")
        .Base<engine::Component>()
        .Field("main", &PS::main)
        .Field("emission", &PS::emission)
        .Field("shape", &PS::shape)
        .Field("colorOverLifetime", &PS::colorOverLifetime)
        .Field("sizeOverLifetime", &PS::sizeOverLifetime)
        .Field("randomSeed", &PS::randomSeed);
    using R = engine::ParticleSystemRenderer;
    r::Type<R>("ParticleSystemRenderer")
        .Base<engine::Component>()
        .Field("renderMode", &R::renderMode)
        .Field("sortMode", &R::sortMode)
        .Field("lengthScale", &R::lengthScale)
        .Field("velocityScale", &R::velocityScale)
        .Field("sortingOrder", &R::sortingOrder);
}

#pragma once
// Particle systems simulated on the main thread, headless: emission over time and in bursts,
// Emit(count) and emission at a point, start values (constant or random between two), the
// emitter shape, gravity, local or world space, colour and size over lifetime and a maximum
// count. Each system owns one generator seeded from randomSeed, so two runs with the same
// frames give the same particles. The particle buffer is sized to maxParticles when playing
// starts; simulating and emitting allocate nothing after that.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace engine {

class Material;

// A float that is either one constant or random between two.
struct MinMaxFloat {
    enum class Mode { Constant = 0, TwoConstants = 3 };
    Mode mode = Mode::Constant;
    float constantMin = 0.0f;
    float constantMax = 0.0f;
    MinMaxFloat() = default;
    MinMaxFloat(float c) : constantMin(c), constantMax(c) {}  // NOLINT: a plain value converts
    MinMaxFloat(float a, float b) : mode(Mode::TwoConstants), constantMin(a), constantMax(b) {}
    float constant() const { return constantMax; }
};

// A colour that is either one constant or random between two.
struct MinMaxColor {
    enum class Mode { Color = 0, TwoColors = 2 };
    Mode mode = Mode::Color;
    engine::Color colorMin = engine::Color::white();
    engine::Color colorMax = engine::Color::white();
    MinMaxColor() = default;
    MinMaxColor(const engine::Color& c) : colorMin(c), colorMax(c) {}  // NOLINT
    MinMaxColor(const engine::Color& a, const engine::Color& b) : mode(Mode::TwoColors), colorMin(a), colorMax(b) {}
    engine::Color color() const { return colorMax; }
};

enum class ParticleSystemSimulationSpace { Local = 0, World = 1 };
enum class ParticleSystemShapeType { Point = 0, Sphere = 1, Hemisphere = 2, Cone = 3, Box = 4 };

struct Particle {
    Vector3 position;
    Vector3 velocity;
    float rotation = 0.0f;  // degrees about the view axis
    float startSize = 1.0f;
    float size = 1.0f;  // after size over lifetime
    Color startColor = Color::white();
    Color color = Color::white();  // after colour over lifetime
    float startLifetime = 1.0f;
    float remainingLifetime = 1.0f;
};

class ParticleSystem : public Component {
public:
    struct Burst {
        float time = 0.0f;
        int count = 1;
        int cycleCount = 1;  // 0 repeats for the whole cycle
        float repeatInterval = 0.01f;
    };
    struct MainModule {
        float duration = 5.0f;
        bool loop = true;
        float startDelay = 0.0f;
        MinMaxFloat startLifetime{5.0f};
        MinMaxFloat startSpeed{5.0f};
        MinMaxFloat startSize{1.0f};
        MinMaxFloat startRotation{0.0f};  // degrees
        MinMaxColor startColor{Color::white()};
        float gravityModifier = 0.0f;
        ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
        float simulationSpeed = 1.0f;
        bool useUnscaledTime = false;
        int maxParticles = 1000;
        bool playOnAwake = true;
    } main;
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;
        std::vector<Burst> bursts;
    } emission;
    struct ShapeModule {
        bool enabled = true;
        ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
        float radius = 1.0f;
        float angle = 25.0f;                // cone half-angle, degrees
        Vector3 scale{1.0f, 1.0f, 1.0f};    // box size
    } shape;
    // Colour and size multiplied from the start value toward the end value over each life.
    struct ColorOverLifetimeModule {
        bool enabled = false;
        Color start = Color::white();
        Color end = Color::white();
    } colorOverLifetime;
    struct SizeOverLifetimeModule {
        bool enabled = false;
        float start = 1.0f;
        float end = 1.0f;
    } sizeOverLifetime;
    // Seed of this system's generator; Play from a stop restarts the sequence.
    uint32_t randomSeed = 0;

    // Overrides for one Emit call; unset fields use the main module.
    struct EmitParams {
        bool applyShapeToPosition = false;
        bool hasPosition = false;
        Vector3 position;
        bool hasVelocity = false;
        Vector3 velocity;
        bool hasStartColor = false;
        Color startColor = Color::white();
        bool hasStartSize = false;
        float startSize = 1.0f;
        bool hasStartLifetime = false;
        float startLifetime = 1.0f;
    };

    void Play(bool withChildren = true);
    void Pause(bool withChildren = true);
    // Emission stops; live particles run out unless cleared.
    void Stop(bool withChildren = true, bool clear = false);
    // Removes every live particle.
    void Clear(bool withChildren = true);
    // Advances the system by seconds at once (plays it first when stopped).
    void Simulate(float seconds);
    // Emits count particles now from the shape, whether or not the system plays (a stopped
    // system then runs until they have died, emitting nothing itself).
    void Emit(int count);
    // Emits count particles with the given overrides (a position without applyShapeToPosition
    // is the particle's exact position in the simulation space).
    void Emit(const EmitParams& params, int count);

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    bool isEmitting() const;
    bool isStopped() const { return !playing_ && !paused_; }
    // Seconds into the current cycle of the system.
    float time() const;
    // Live particles, exactly.
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Copies up to out.size() live particles into out; returns how many.
    int GetParticles(std::vector<Particle>& out) const;
    const std::vector<Particle>& particles() const { return particles_; }

    void OnEnable() override;
    void Update() override;
    const char* typeName() const override { return "ParticleSystem"; }

private:
    template <class F>
    void ForEach(bool withChildren, F&& f);
    void Restart();
    void Step(float dt);
    void EmitOne(const EmitParams* params);
    void KeepAliveAfterEmit();
    int EmitDue(double from, double to);
    float Random01();
    float Range(const MinMaxFloat& v);
    Color Range(const MinMaxColor& v);

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool paused_ = false;
    bool stopped_ = false;     // emission stopped while particles live on
    double elapsed_ = 0;       // seconds since Play, scaled by simulationSpeed
    double emitCarry_ = 0;     // fraction of a particle owed by rate emission
    uint64_t rng_ = 0;
};

enum class ParticleSystemRenderMode { Billboard = 0, Stretch = 1, HorizontalBillboard = 2, VerticalBillboard = 3, Mesh = 4 };
enum class ParticleSystemSortMode { None = 0, Distance = 1, OldestInFront = 2, YoungestInFront = 3 };

// Draws the particle system on the same object.
class ParticleSystemRenderer : public Component {
public:
    std::shared_ptr<Material> sharedMaterial;
    ParticleSystemRenderMode renderMode = ParticleSystemRenderMode::Billboard;
    ParticleSystemSortMode sortMode = ParticleSystemSortMode::None;
    float lengthScale = 2.0f;    // stretched particles: length per size
    float velocityScale = 0.0f;  // stretched particles: length per speed
    int sortingOrder = 0;
    const char* typeName() const override { return "ParticleSystemRenderer"; }
};

}  // namespace engine

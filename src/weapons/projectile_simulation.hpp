#pragma once
// Shots on the shooter's client: each is a ProjectileBody stepped through the world by the
// scene's SimulationHandler with physics casts, a bounded number per frame. Every surface a
// shot reaches becomes a hit request; when the shot stops, all its requests go to the game
// server in one HitObjects message.
//
// A gun fills the next body of its own small ring for every shot and hands it to Execute,
// which copies it into one of the handler's shot slots, so a shot in flight never reads a
// body a later shot refills. Slots are kept and reused: a warm shot allocates nothing for
// its steps. Shots in flight are stepped once per frame after the updates.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/identity_type.hpp"
#include "core/services/ballistics_services.hpp"
#include "core/effects/blood_decal.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/render_data.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"
#include "net/protocol/hit_records.hpp"

namespace quelmark {

class NetworkView;
class NetworkedCollider;
class HitObjectRequest;
class GameplayUIManager;
class NetworkHashtable;

namespace player {
class Hitable;
}

namespace weapons {

// What a hit collider answers as a damage receiver: its hit-box link, else its Hitable, else
// the destructible surface's receiver, else any other receiver on its object. Shots and the
// knife read their impact material from it.
struct HitSurface {
    bool hitable = false;  // it has a damage receiver
    ImpactMaterial material{};  // CONCRETE
    bool breakable = false;
    engine::Ref<NetworkedCollider> networked;
    engine::Ref<player::Hitable> hitableComponent;
};
HitSurface SurfaceOf(engine::Collider* collider);

// The penetrable layer: a line-cast shot passes surfaces on it and stops at any other.
inline constexpr int kPenetrableLayer = 16;

// One shot as its gun filled it.
struct ProjectileBody {
    engine::Vector3 projectileFrom{};   // flight direction (camera forward plus spread; not normalised)
    engine::Vector3 projectileStart{};  // start point (the aiming camera)
    int32_t maxPenetrationSteps = 0;
    float projectileSpeed = 50;  // distance per step
    std::string weaponID;        // item id of the gun, named by every hit request
    IdentityPtr projectileTracerID;
    engine::Ref<engine::LineRenderer> projectileTracer;
    engine::Vector3 currentProjectilePosition{};  // end of the current step's cast
    engine::Vector3 lastProjectilePosition{};     // start of the current step's cast
    engine::Vector3 projectileVelocity{};         // displacement of one step
    int32_t simSteps = 0;
    int32_t PenetrationSteps = 0;

    // Positions to zero, both counters to 0.
    void Reset();
};

// A gun's bodies: Next() hands out the one to fill for the coming shot, round the ring.
class ProjectileBodyRing {
public:
    static constexpr size_t kSize = 4;
    ProjectileBody& Next();
    // The body Next() handed out last (the first one before any).
    ProjectileBody& current() { return bodies_[last_]; }
    const ProjectileBody& current() const { return bodies_[last_]; }
    std::array<ProjectileBody, kSize>& bodies() { return bodies_; }

private:
    std::array<ProjectileBody, kSize> bodies_{};
    size_t last_ = 0;
    size_t next_ = 0;
};

// The scene's projectile simulation. The core face (quelmark::SimulationHandler) carries the
// bullet tracking switch the match modes read; this is the one a match scene authors.
class SimulationHandler : public quelmark::SimulationHandler {
public:
    static constexpr const char* kTypeName = "Quelmark.Weapons.ProjectileSimulation";
    // The layers fixed in code that the default shot masks leave out: the operators' movement
    // capsules, the local player's own body model and his own hit boxes.
    static constexpr int kOperatorCapsuleLayer = 10;
    static constexpr int kOwnBodyModelLayer = 17;
    static constexpr int kOwnHitBoxLayer = 23;
    static constexpr uint32_t kBotShotDefaultMask = engine::Physics::AllLayers & ~(1u << kOperatorCapsuleLayer);
    static constexpr uint32_t kPlayerShotDefaultMask =
        kBotShotDefaultMask & ~(1u << kOwnBodyModelLayer) & ~(1u << kOwnHitBoxLayer);

    // ---- authored (field order as stored)
    IdentityPtr bulletTrackerID;
    // bulletTrackingEnabled: on the core face.
    std::vector<engine::Vector3> lastHitLocation;  // hit points already reported by any shot in flight
    // Unless a scene says otherwise, a player's shot passes the operators' movement capsules and
    // the local player's own body and hit boxes (it starts at his eye, in or behind them), and a
    // bot's shot passes the capsules only, so that it meets the local player's hit boxes.
    uint32_t bulletCollisionMask = kPlayerShotDefaultMask;
    uint32_t aibulletCollisionMask = kBotShotDefaultMask;
    // The sphere routine is not told whose shot it is: its casts pass what a player's shot passes.
    uint32_t livingSphereCastTargetMask = kPlayerShotDefaultMask;
    uint32_t destructibleSphereCastTargetMask = engine::Physics::AllLayers;  // authored; not read
    uint32_t sphereCastBlockerMask = kPlayerShotDefaultMask;
    float sphereCastDistance = 25;
    int32_t maxSimSteps = 128;
    int32_t maxStepBatch = 50;
    float hitPenetrationOffset = 0.1f;
    // The visible side (shot_tracers.cpp): the tracer ring, drawn for the local player's shots,
    // and the blood decal ring a hit on flesh projects behind the victim. Both rings are built
    // once at start from their templates (a plain line or decal object when none is set); the
    // slot counts are authored.
    std::vector<engine::Ref<engine::LineRenderer>> clientSideTracers =
        std::vector<engine::Ref<engine::LineRenderer>>(kDefaultTracerSlots);
    engine::Ref<engine::GameObject> clientSideTracerTemplate;
    float maxStartPos = 1;  // tracer start and end jitter, times the shot's direction
    float maxEndPos = 1;    // extra length of a tracer that hit nothing
    engine::Ref<engine::GameObject> bloodSplatterDecalTemplate;
    float bloodSplatterRayDistance = 15;
    uint32_t bloodSplatterLayerMask = engine::Physics::AllLayers;
    engine::Color normalColor = engine::Color::white();
    engine::Color censoredColor = engine::Color::white();
    std::vector<std::shared_ptr<engine::Material>> decalMaterials =
        std::vector<std::shared_ptr<engine::Material>>(kDefaultDecalMaterials);
    std::vector<engine::Ref<BloodDecalEntity>> bloodSplatterDecals =
        std::vector<engine::Ref<BloodDecalEntity>>(kDefaultDecalSlots);
    bool regionalVariant = false;
    bool debugLocalization = false;  // forces the regional tint
    int32_t bloodSplatterDecalIndex = 0;  // last used decal slot

    static constexpr size_t kDefaultTracerSlots = 5;
    static constexpr size_t kDefaultDecalSlots = 10;
    static constexpr size_t kDefaultDecalMaterials = 2;
    // Widths of a tracer: a line-cast shot's and a shotgun's.
    static constexpr float kLineTracerWidth = 0.07f;
    static constexpr float kSphereTracerWidth = 0.3f;
    // Seconds from a flesh hit to its splatter.
    static constexpr float kBloodSplatterDelay = 0.25f;

    // Defaults the authored-value check falls back to.
    static constexpr int32_t kDefaultMaxSimSteps = 128;
    static constexpr int32_t kDefaultMaxStepBatch = 50;
    static constexpr float kDefaultProjectileSpeed = 50;

    // The handler of the loaded scene: the registered one when it is this kind, else one found
    // in the scenes, else one made on a new object. None while quitting or when a plain face
    // is registered in its place (logged).
    static SimulationHandler* Current();

    // Starts one shot and returns after its first frame of steps: the sphere routine (radius
    // sphereRadius) with useSphereCheck, else the line-cast routine (the bot flag picks the
    // mask). viewRef is the shooter's view: its owner goes with the hit message and isMine
    // decides hit markers. The body is copied; the caller may refill it at once.
    void Execute(NetworkView* viewRef, const ProjectileBody& projectileBody, bool isAI, bool useSphereCheck,
                 float sphereRadius);

    // The scene's HUD for hit markers, searched when unset.
    GameplayUIManager* uiManager();

    // The blood splatter of a hit on flesh, started on the handler: a quarter second later a
    // ray along the shot's direction looks for a surface behind the hit, and the next decal of
    // the ring is placed there with one of the decal materials (nothing when the ray misses).
    void BloodSplatterEffect(engine::Vector3 hitPosition, engine::Vector3 direction);
    // The tracer of a finished shot of the local player (the next slot of the ring): from near
    // the muzzle of the shooter's current operator to its last hit (zero: none, a streak of
    // random length outward); the bullet-tracking marker goes to the last hit, facing along its
    // normal. view is the shooter's.
    void DrawTracer(const NetworkView* view, const ProjectileBody& body, engine::Vector3 lastHit,
                    engine::Vector3 lastHitNormal, bool sphere);
    // Builds the rings and tints the decal materials once (the start hook; a shot before it
    // builds them too).
    void BuildVisuals();
    // The next tracer slot.
    int tracerIterator() const { return tracerIterator_; }

    // Shots in flight, and the body of the index-th of them in slot order (none past the
    // last); its simSteps and PenetrationSteps are the counts so far.
    size_t shotsInFlight() const;
    const ProjectileBody* inFlightBody(size_t index) const;
    // Calls made of the effects owned elsewhere (tests and benchmarks read them).
    int bloodSplatterCalls() const { return bloodSplatterCalls_; }
    int tracerCalls() const { return tracerCalls_; }
    // Shots started since the handler was made.
    long shotsStarted() const { return shotsStarted_; }
    // Transform of the last damage receiver the latest shot hit while bullet tracking is on
    // (none when that shot hit none).
    engine::Transform* colliderTransform() const { return colliderTransform_.get(); }

    // Checks the authored values once (bad ones: one error naming the object and field, the
    // default used). Run by Awake and by the scene reader.
    void CheckAuthoredValues();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    const char* typeName() const override { return "SimulationHandler"; }

    struct Shot;  // one slot: a body copy, its routine's state and its requests

protected:
    void LoadingScene() override;
    void OnSingletonEnabled() override;

private:
    void StepShots();
    void StepLine(Shot& shot);
    void StepSphere(Shot& shot);
    void Finish(Shot& shot);
    void SendHits(Shot& shot);
    void ReportSurface(Shot& shot, const engine::RaycastHit& hit, TypeOfHit type, engine::Vector3 start,
                       engine::Vector3 direction, bool twice);
    std::shared_ptr<HitObjectRequest> NewHitRequest(engine::Vector3 start, engine::Vector3 point, engine::Vector3 normal,
                                                    const std::string& weaponId, TypeOfHit type,
                                                    engine::Collider* collider);
    void PulseHitMarkerFor(const Shot& shot);
    engine::Routine Runner();
    engine::Routine BloodSplatter(engine::Vector3 hitPosition, engine::Vector3 direction);
    void TintDecalMaterials();
    void OnGamePhaseStarted(const NetworkHashtable& stateData);

    std::vector<std::unique_ptr<Shot>> shots_;
    // Scenery hit requests of ended shots that nothing else holds, filled again by later hits.
    std::vector<std::shared_ptr<HitObjectRequest>> spareRequests_;
    engine::RoutineHandle runner_;
    engine::Ref<GameplayUIManager> uiManager_;
    engine::Ref<engine::Transform> colliderTransform_;
    engine::Vector3 latestStartPositionOfProjectiles_{};
    bool badSpeedLogged_ = false;
    float deltaTime_ = 0;  // height term of a step; nothing sets it, so steps are straight
    int tracerIterator_ = 0;
    bool visualsBuilt_ = false;
    int bloodSplatterCalls_ = 0;
    int tracerCalls_ = 0;
    long shotsStarted_ = 0;
};

// An authored projectile speed as a shot may use it: a value that is not finite or not above 0
// is logged once, naming the object and field, and the default (50) is given instead.
float CheckedProjectileSpeed(float speed, std::string_view object);

void RegisterProjectileSimulationTypes();

}  // namespace weapons
}  // namespace quelmark

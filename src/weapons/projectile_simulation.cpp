// The scene's projectile simulation: line-cast shots stepped in batches over a few frames, the
// shotgun's sphere shot in one, every surface reached turned into a hit request and one
// HitObjects message per shot. Shot slots are reused, so warm shots allocate nothing for their
// steps (the requests and the message are the network's records).

#include "weapons/projectile_simulation.hpp"

#include <cmath>
#include <limits>
#include <typeinfo>

#include "core/services/hit_services.hpp"
#include "core/services/hud_services.hpp"
#include "engine/application.hpp"
#include "engine/gameobject.hpp"
#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/network_view.hpp"
#include "net/replication/networked_collider.hpp"
#include "net/session/stormvale_network.hpp"
#include "player/hitable.hpp"

namespace quelmark::weapons {

namespace {

// Lifts the end of the blocker line off the surface found, so the line stops short of that surface
// instead of on it.
constexpr float kSphereNormalOffset = 0.1f;
// Applied to the position once a step and never added to the velocity, so the drop is the same in
// each step: with a deltaTime_ of 0.02 it is 0.1962 units.
constexpr float kGravity = -9.81f;

// Compares exactly, without a tolerance: it recognises the same cast result coming back, not a
// point close by.
bool Contains(const std::vector<engine::Vector3>& points, engine::Vector3 p) {
    for (const engine::Vector3& q : points)
        if (q.x == p.x && q.y == p.y && q.z == p.z) return true;
    return false;
}

void SpawnImpact(TypeOfHit type, engine::Vector3 point, engine::Vector3 normal, ImpactMaterial material,
                 bool breakable) {
    if (IBulletImpactSpawner* spawner = engine::GetService<IBulletImpactSpawner>())
        spawner->SpawnBulletImpact(type, point, normal, material, breakable);
}

// A hit whose collider has been destroyed (or is being torn down) is passed over as a miss.
bool Live(const engine::RaycastHit& hit) {
    return hit.collider && hit.collider->alive();
}

}  // namespace

// Looks only at the collider's own object, and the first match wins: the network link, then a
// Hitable, then a destructible, then any other IHitable, which keeps the default material. Only
// the first case fills networked, on which the hit marker depends. A null collider gives the
// default surface, so callers need no check of their own.
HitSurface SurfaceOf(engine::Collider* collider) {
    HitSurface s;
    if (!collider) return s;
    engine::GameObject& go = collider->gameObject();
    if (auto* nc = go.GetComponent<NetworkedCollider>()) {
        s.hitable = true;
        s.material = nc->impactMaterial();
        s.breakable = nc->isBreakable;
        s.networked = nc;
        // The cast gives null when the link's hitable is of another type; the surface still counts
        // as hitable, but no hitEvent is raised for it.
        s.hitableComponent = engine::Ref<player::Hitable>(dynamic_cast<player::Hitable*>(nc->hitable));
        return s;
    }
    if (auto* h = go.GetComponent<player::Hitable>()) {
        s.hitable = true;
        s.material = h->impactMaterial();
        s.breakable = h->isBreakable;
        s.hitableComponent = h;
        return s;
    }
    if (auto* m = go.GetComponent<DestructibleHitable>()) {
        s.hitable = true;
        s.material = m->material;
        s.breakable = m->isBreakable;
        return s;
    }
    if (go.GetComponent<IHitable>()) s.hitable = true;
    return s;
}

// ---------------------------------------------------------------- bodies

void ProjectileBody::Reset() {
    currentProjectilePosition = lastProjectilePosition = projectileVelocity = engine::Vector3{};
    simSteps = 0;
    PenetrationSteps = 0;
}

// Hands out the bodies in turn and remembers the one given. A body is given again after kSize
// calls and still holds its old values, so the caller has to fill or Reset it.
ProjectileBody& ProjectileBodyRing::Next() {
    last_ = next_;
    next_ = (next_ + 1) % kSize;
    return bodies_[last_];
}

// ---------------------------------------------------------------- shot slots

struct SimulationHandler::Shot {
    // A line-cast shot goes Idle, Line (for as many frames as its batches need), LineTracer, Idle.
    // A sphere shot goes Idle, SphereSend, Idle. Any stage but Idle keeps the slot from being
    // taken.
    enum class Stage { Idle, Line, LineTracer, SphereSend };
    Stage stage = Stage::Idle;
    ProjectileBody body;
    engine::Ref<NetworkView> view;
    bool isAI = false;
    float sphereRadius = 0;
    int64_t readyFrame = 0;  // the first frame the shot steps again
    int32_t n = 0;           // steps taken
    int32_t b = 0;           // steps in this frame's batch
    int32_t p = 0;           // surfaces passed
    engine::Ref<NetworkedCollider> networked;  // the last damage receiver's hit-box link
    engine::Ref<engine::Transform> tracked;     // the last damage receiver's transform, for bullet tracking
    engine::Vector3 lastHit{};                  // zero: no hit yet
    engine::Vector3 lastHitNormal{};
    // Cleared but not released between shots, so a reused slot keeps its capacity.
    std::vector<std::shared_ptr<HitObjectRequest>> requests;
};

// Returns the registered simulation, else one found in the scene, else a newly made one. The
// result is null while quitting, when the registered instance is of another type, or when the new
// copy did not survive its enable step, so callers must test it.
SimulationHandler* SimulationHandler::Current() {
    using Face = quelmark::SimulationHandler;
    if (Face::Quitting() && engine::Application::isPlaying()) return nullptr;
    if (Face::hasInstance()) {
        auto* real = dynamic_cast<SimulationHandler*>(Face::instance());
        static bool logged = false;
        if (!real && !logged) {
            logged = true;
            engine::Debug::LogError("The scene's projectile simulation is a plain stand-in: shots are not simulated");
        }
        return real;
    }
    if (auto* found = engine::FindObjectOfType<SimulationHandler>(true)) return found;
    engine::GameObject* go = engine::GameObject::Create(kTypeName);
    // Its enable step registers it (or destroys it when another copy exists): ask the handle.
    engine::Ref<SimulationHandler> made = go->AddComponentRef<SimulationHandler>();
    return made.get();
}

// Replaces limits that StepLine cannot work with: at a maxSimSteps of 0 its loop would never run
// and the shot would hit nothing. It runs from Awake and from the type's registered check.
void SimulationHandler::CheckAuthoredValues() {
    const std::string& object = gameObject().GetName();
    if (maxSimSteps <= 0) {
        engine::Debug::LogErrorf("{}: SimulationHandler.maxSimSteps {} must be above 0; {} used", object, maxSimSteps,
                                 kDefaultMaxSimSteps);
        maxSimSteps = kDefaultMaxSimSteps;
    }
    if (maxStepBatch <= 0) {
        engine::Debug::LogErrorf("{}: SimulationHandler.maxStepBatch {} must be above 0; {} used", object, maxStepBatch,
                                 kDefaultMaxStepBatch);
        maxStepBatch = kDefaultMaxStepBatch;
    }
}

void SimulationHandler::Awake() {
    CheckAuthoredValues();
    // Room for 64 points up front, so that recording hits seldom has to grow the list.
    lastHitLocation.reserve(64);
}

void SimulationHandler::OnSingletonEnabled() {
    uiManager_ = GameplayUIManager::Find();
    // OnDestroy removes this listener by binding the same method and object again; the two
    // bindings must stay alike.
    GamePhaseStarted::AddGlobalListener(
        engine::Delegate<NetworkHashtable>::Bind<&SimulationHandler::OnGamePhaseStarted>(this));
}

void SimulationHandler::OnGamePhaseStarted(const NetworkHashtable&) {
    uiManager_ = GameplayUIManager::Find();
}

void SimulationHandler::OnDestroy() {
    quelmark::SimulationHandler::OnDestroy();
    bulletTrackingEnabled = false;
    GamePhaseStarted::RemoveGlobalListener(
        engine::Delegate<NetworkHashtable>::Bind<&SimulationHandler::OnGamePhaseStarted>(this));
    // Ends Runner, which has no end of its own.
    StopAllRoutines();
    // Shots in flight end here; their requests are never sent.
    for (auto& shot : shots_) {
        shot->stage = Shot::Stage::Idle;
        shot->requests.clear();
    }
}

// Points left from the old scene would make hits at the same coordinates in the new one look
// already reported.
void SimulationHandler::LoadingScene() {
    latestStartPositionOfProjectiles_ = engine::Vector3{};
    lastHitLocation.clear();
}

// Searches again only when the cached handle is empty; the result can still be null without a HUD.
GameplayUIManager* SimulationHandler::uiManager() {
    if (!uiManager_) uiManager_ = GameplayUIManager::Find();
    return uiManager_.get();
}

size_t SimulationHandler::shotsInFlight() const {
    size_t count = 0;
    for (const auto& shot : shots_)
        if (shot->stage != Shot::Stage::Idle) ++count;
    return count;
}

// The index counts busy slots only. With slots Idle, Line, Line, index 1 gives the third slot; an
// index past the last busy one gives null.
const ProjectileBody* SimulationHandler::inFlightBody(size_t index) const {
    for (const auto& shot : shots_) {
        if (shot->stage == Shot::Stage::Idle) continue;
        if (index-- == 0) return &shot->body;
    }
    return nullptr;
}

// ---------------------------------------------------------------- starting and stepping

void SimulationHandler::Execute(NetworkView* viewRef, const ProjectileBody& projectileBody, bool isAI,
                                bool useSphereCheck, float sphereRadius) {
    // The first idle slot is taken, and the list grows only when all are busy. Each Shot is
    // allocated on its own, so a reference held by a running step stays valid if a hit starts
    // another shot and the list grows.
    Shot* shot = nullptr;
    for (auto& s : shots_)
        if (s->stage == Shot::Stage::Idle) {
            shot = s.get();
            break;
        }
    if (!shot) {
        shots_.push_back(std::make_unique<Shot>());
        shot = shots_.back().get();
        shot->requests.reserve(8);
    }
    // The shot flies on its own copy, so the caller may reuse its body at once.
    shot->body = projectileBody;
    // Written as a negated test so that NaN fails it too, along with infinity, 0 and negative
    // speeds.
    if (!(std::isfinite(projectileBody.projectileSpeed) && projectileBody.projectileSpeed > 0)) {
        // Logged for the first such shot only: a gun firing it every frame would flood the log.
        shot->body.projectileSpeed = badSpeedLogged_ ? kDefaultProjectileSpeed
                                                     : CheckedProjectileSpeed(projectileBody.projectileSpeed,
                                                                              projectileBody.weaponID);
        badSpeedLogged_ = true;
    }
    shot->view = viewRef;
    shot->isAI = isAI;
    shot->sphereRadius = sphereRadius;
    // A reused slot still holds the previous shot's counters and links. A leftover n above 0 would
    // make StepLine skip setting the velocity and start position.
    shot->n = shot->b = shot->p = 0;
    shot->networked.reset();
    shot->tracked.reset();
    shot->lastHit = shot->lastHitNormal = engine::Vector3{};
    shot->requests.clear();
    latestStartPositionOfProjectiles_ = projectileBody.projectileStart;
    ++shotsStarted_;
    // One routine serves all shots and starts with the first. It waits a frame before stepping,
    // and this shot's first step is taken directly below.
    if (!runner_.running()) runner_ = StartRoutine(Runner());
    if (useSphereCheck) {
        // Marked busy before it is stepped: a hit reported inside may start another shot,
        // which must not take this slot.
        shot->stage = Shot::Stage::SphereSend;
        StepSphere(*shot);
    } else {
        shot->stage = Shot::Stage::Line;
        StepLine(*shot);
    }
}

engine::Routine SimulationHandler::Runner() {
    while (true) {
        co_await engine::NextFrame{};
        StepShots();
    }
}

void SimulationHandler::StepShots() {
    const int64_t frame = engine::Time::frameCount();
    // Index loop: a step may start no shot, but the slots stay where they are.
    for (size_t i = 0; i < shots_.size(); ++i) {
        Shot& shot = *shots_[i];
        // Passes over a shot that already stepped in this frame, since each step sets readyFrame
        // to the next one.
        if (shot.stage == Shot::Stage::Idle || shot.readyFrame > frame) continue;
        switch (shot.stage) {
            case Shot::Stage::Line:
                StepLine(shot);
                break;
            // The hits of a line-cast shot went out with its last step; only the tracer is left
            // for this frame.
            case Shot::Stage::LineTracer:
                // colliderTransform_ is shared by all shots and another may have overwritten it
                // since, so this shot's own target is put back before drawing.
                colliderTransform_ = shot.tracked;
                DrawTracer(shot.view.get(), shot.body, shot.lastHit, shot.lastHitNormal, false);
                Finish(shot);
                break;
            // A sphere shot does all its casts in the frame it is fired and sends here, a frame
            // later, after its tracer.
            case Shot::Stage::SphereSend:
                colliderTransform_ = shot.tracked;
                DrawTracer(shot.view.get(), shot.body, shot.lastHit, shot.lastHitNormal, true);
                SendHits(shot);
                Finish(shot);
                break;
            case Shot::Stage::Idle:
                break;
        }
    }
}

// Must run after SendHits, as it gives up the shot's requests. The list of reported points is
// shared, so finishing one shot also clears the points of those still flying.
void SimulationHandler::Finish(Shot& shot) {
    lastHitLocation.clear();
    // The message has been written by now: a scenery request held by nothing else serves again.
    constexpr size_t kMostSpareRequests = 32;
    for (std::shared_ptr<HitObjectRequest>& r : shot.requests) {
        if (spareRequests_.size() >= kMostSpareRequests) break;
        // A spare is overwritten in place later, so nobody else may hold it or its three vectors,
        // and the exact type check keeps derived requests out. A request listed twice for a
        // shotgun blocker has a use count of 2 and is therefore let go, not kept.
        if (r.use_count() == 1 && typeid(*r) == typeid(HitObjectRequest) && r->position.use_count() == 1 &&
            r->rootPosition.use_count() == 1 && r->normalPosition.use_count() == 1) {
            if (spareRequests_.capacity() == 0) spareRequests_.reserve(kMostSpareRequests);
            spareRequests_.push_back(std::move(r));
        }
    }
    shot.requests.clear();
    shot.view.reset();
    shot.networked.reset();
    shot.tracked.reset();
    shot.stage = Shot::Stage::Idle;
}

void SimulationHandler::SendHits(Shot& shot) {
    // The network's own checks run first (and log without a connection or a match); an empty
    // list is never sent.
    if (StormvaleNetwork* net = StormvaleNetwork::instance()) net->HitObjects(shot.view.get(), shot.requests);
}

namespace {
// A line-cast shot yields after a batch: it steps again in the next frame.
void Pause(SimulationHandler::Shot& shot, int64_t frame);
}  // namespace

// Moves the shot along straight segments, casting one line a step, until it has used its steps or
// is stopped. All state lives in the shot, so a call after a pause carries on where the last one
// ended. The hits are sent once, when the loop is over.
void SimulationHandler::StepLine(Shot& shot) {
    ProjectileBody& body = shot.body;
    const uint32_t mask = shot.isAI ? aibulletCollisionMask : bulletCollisionMask;
    const int64_t frame = engine::Time::frameCount();
    while (shot.n < maxSimSteps) {
        // Only on the very first step; after a pause n is above 0 and the positions carry on.
        if (shot.n == 0) {
            body.projectileVelocity = body.projectileFrom * body.projectileSpeed;
            body.lastProjectilePosition = body.currentProjectilePosition = body.projectileStart;
        }
        // The velocity is a distance per step, not per second: a speed of 10 along a unit
        // direction moves 10 units each step.
        body.currentProjectilePosition = body.currentProjectilePosition + body.projectileVelocity;
        body.currentProjectilePosition.y += deltaTime_ * kGravity;
        engine::RaycastHit hit;
        const bool struck = engine::Physics::Linecast(body.lastProjectilePosition, body.currentProjectilePosition, hit,
                                                      mask, engine::QueryTriggerInteraction::Ignore) &&
                            Live(hit);
        // A point already reported by a shot in flight ends the step at once: the cast start
        // stays where it was and nothing is tested for penetration.
        if (!(struck && Contains(lastHitLocation, hit.point))) {
            if (struck) {
                // Recorded before the report, because the report raises hitEvent, which may start
                // another shot that has to find this point in the list.
                lastHitLocation.push_back(hit.point);
                ReportSurface(shot, hit, TypeOfHit::Shot, body.projectileStart, body.projectileFrom, false);
                // The next cast starts just behind the surface: with a speed of 10 and an offset
                // of 0.01, 0.1 units past it. The current position stays at the segment's end, so
                // the rest of this segment is covered by the next cast.
                body.lastProjectilePosition = hit.point + body.projectileVelocity * hitPenetrationOffset;
            } else {
                body.lastProjectilePosition = body.currentProjectilePosition;
            }
            // With maxPenetrationSteps 2, two penetrable surfaces are passed and the third makes p
            // 3 and ends the flight. Leaving here skips the count below, so simSteps does not
            // include this last step.
            if (shot.p > body.maxPenetrationSteps) break;
        }
        // Tested before b is raised, and b restarts at 1 after a pause: with maxStepBatch 3 the
        // first call takes 4 steps and later ones 3. If the pausing step was also the last one
        // allowed, the next frame skips the loop and only sends.
        const bool yield = shot.b >= maxStepBatch;
        if (yield) shot.b = 0;
        ++shot.n;
        ++shot.b;
        if (yield) {
            Pause(shot, frame);
            return;
        }
    }
    body.simSteps = shot.n;
    body.PenetrationSteps = shot.p;
    SendHits(shot);
    shot.stage = Shot::Stage::LineTracer;
    shot.readyFrame = frame + 1;
}

namespace {
// The stage stays Line, so StepShots comes back to StepLine. The counters are copied so that the
// body inFlightBody returns shows the progress so far.
void Pause(SimulationHandler::Shot& shot, int64_t frame) {
    shot.body.simSteps = shot.n;
    shot.body.PenetrationSteps = shot.p;
    shot.readyFrame = frame + 1;
}
}  // namespace

// Does all of a shotgun shot's casts in one call, from surface to surface, and leaves the tracer
// and the sending to StepShots. A maxPenetrationSteps of 0 casts nothing.
void SimulationHandler::StepSphere(Shot& shot) {
    ProjectileBody& body = shot.body;
    const engine::Vector3 d = body.projectileFrom;
    body.lastProjectilePosition = body.projectileStart;
    body.projectileVelocity = body.projectileFrom * body.projectileSpeed;
    int32_t i = 0;
    while (i < body.maxPenetrationSteps) {
        const engine::Vector3 origin = body.lastProjectilePosition;
        engine::RaycastHit hit;
        // The thin ray has the first say, so a target exactly on the aim is preferred; the wide
        // sphere is tried only when the ray finds nobody.
        bool found = engine::Physics::Raycast(origin, d, hit, sphereCastDistance, livingSphereCastTargetMask) && Live(hit);
        if (!found)
            found = engine::Physics::SphereCast(origin, shot.sphereRadius, d, hit, sphereCastDistance,
                                                livingSphereCastTargetMask) &&
                    Live(hit);
        bool twice = false;
        if (found) {
            // Ends the whole shot, not just this pass: a point that is already reported is not
            // passed through.
            if (Contains(lastHitLocation, hit.point)) break;
            lastHitLocation.push_back(hit.point);
            engine::RaycastHit blocker;
            if (engine::Physics::Linecast(origin, hit.point + hit.normal * kSphereNormalOffset, blocker,
                                          sphereCastBlockerMask) &&
                Live(blocker)) {
                // Something stands before the target, so it takes the hit in the target's place
                // and is reported twice.
                hit = blocker;
                twice = true;
            }
        } else {
            // No living target on the way: the shot goes on to the first blocking surface, or ends
            // when there is none.
            if (!(engine::Physics::Raycast(origin, d, hit, sphereCastDistance, sphereCastBlockerMask) && Live(hit))) break;
            twice = true;
        }
        shot.p = i;
        ReportSurface(shot, hit, TypeOfHit::Shotgun, origin, d, twice);
        // ReportSurface leaves p alone for a penetrable surface and raises it past the limit
        // otherwise. With a limit of 3 and i at 0, a penetrable surface gives i 1, while a wall
        // sets p to 4 and i to 5, which ends the loop.
        i = shot.p + 1;
        body.lastProjectilePosition = hit.point + body.projectileVelocity * hitPenetrationOffset;
        if (i > body.maxPenetrationSteps) break;
    }
    body.PenetrationSteps = i;
    shot.stage = Shot::Stage::SphereSend;
    shot.readyFrame = engine::Time::frameCount() + 1;
}

// One surface reached: its request (two identical ones for a shotgun blocker), the effects,
// the stop on a surface that is not penetrable and the hit marker. shot.p counts surfaces
// (the sphere routine's counter is handed in and out through it).
void SimulationHandler::ReportSurface(Shot& shot, const engine::RaycastHit& hit, TypeOfHit type,
                                      engine::Vector3 start, engine::Vector3 direction, bool twice) {
    ProjectileBody& body = shot.body;
    engine::Collider* collider = hit.collider;
    auto request = NewHitRequest(start, hit.point, hit.normal, body.weaponID, type, collider);
    // Both entries are the same request object. The copy has to be pushed first, since the next
    // line moves the pointer away.
    if (twice) shot.requests.push_back(request);
    shot.requests.push_back(std::move(request));
    shot.lastHit = hit.point;
    shot.lastHitNormal = hit.normal;

    const HitSurface surface = SurfaceOf(collider);
    const bool shotgun = type == TypeOfHit::Shotgun;
    if (surface.hitable) {
        if (bulletTrackingEnabled && !shotgun && collider) colliderTransform_ = shot.tracked = &collider->transform();
        // A hitable surface without a network link empties this, so PulseHitMarkerFor shows
        // nothing for it.
        shot.networked = surface.networked;
        if (surface.hitableComponent && surface.hitableComponent->hitEvent)
            surface.hitableComponent->hitEvent->Invoke(0.0f);
        if (surface.material == ImpactMaterial::MEAT) BloodSplatterEffect(hit.point, direction);
    }
    if (!shotgun) {
        SpawnImpact(type, hit.point, hit.normal, surface.hitable ? surface.material : ImpactMaterial::CONCRETE, false);
    } else if (!surface.hitable) {
        SpawnImpact(type, hit.point, hit.normal, ImpactMaterial::CONCRETE, false);
    } else {
        // A shotgun impact knows three looks: MEAT and METAL are kept and any other material is
        // shown as CONCRETE.
        const ImpactMaterial shown = surface.material == ImpactMaterial::MEAT    ? ImpactMaterial::MEAT
                                     : surface.material == ImpactMaterial::METAL ? ImpactMaterial::METAL
                                                                                 : ImpactMaterial::CONCRETE;
        SpawnImpact(type, hit.point, hit.normal, shown, surface.breakable);
    }
    const int layer = collider ? collider->gameObject().layer() : 0;
    // One above the limit is enough to end both StepLine and StepSphere, whatever number of
    // surfaces was passed before.
    if (layer != kPenetrableLayer) shot.p = body.maxPenetrationSteps + 1;
    PulseHitMarkerFor(shot);
    // StepSphere adds its own 1 after the call, so counting here as well would count each shotgun
    // surface twice.
    if (!shotgun) shot.p += 1;
}

// A hit on a networked object's collider is that collider's request; a hit on scenery is the
// network's plain request (no owner, the empty Guid), in a spare one when there is one.
std::shared_ptr<HitObjectRequest> SimulationHandler::NewHitRequest(
    engine::Vector3 start, engine::Vector3 point, engine::Vector3 normal, const std::string& weaponId,
    TypeOfHit type, engine::Collider* collider) {
    // A collider that belongs to a network view needs the request made for that collider, so a
    // spare is used only for scenery.
    const auto* networked = collider ? collider->gameObject().GetComponent<INetworkedCollider>() : nullptr;
    if ((networked && networked->associatedView()) || spareRequests_.empty())
        return StormvaleNetwork::CreateHitObject(start, point, normal, weaponId, type, collider);
    std::shared_ptr<HitObjectRequest> r = std::move(spareRequests_.back());
    spareRequests_.pop_back();
    // Writes into the vectors the spare already owns, so reuse allocates none.
    const auto put = [](Vector3Short& to, engine::Vector3 v) {
        to.x = v.x;
        to.y = v.y;
        to.z = v.z;
    };
    put(*r->position, point);
    put(*r->rootPosition, start);
    put(*r->normalPosition, normal);
    r->weaponID = weaponId;
    // A spare still carries its last hit, so each field has to be set again here; a field added to
    // the request needs a line here too.
    r->hitPlayerID.clear();
    r->gameobjectID = Guid();
    r->typeOfHit = type;
    return r;
}

// Shows the marker only to the player who fired, and only for a networked target that allows it. A
// head hit is passed on as critical.
void SimulationHandler::PulseHitMarkerFor(const Shot& shot) {
    NetworkView* view = shot.view.get();
    if (!view || !view->isMine()) return;
    NetworkedCollider* target = shot.networked.get();
    if (!target || !target->associatedNetworkView || !target->allowHitmarker) return;
    // Looked up only for a surface that shows a marker: without a HUD the look-up walks the scene.
    GameplayUIManager* hud = uiManager();
    if (!hud) return;
    const bool critical = target->bodyPart == BodyPartTypes::Head;
    StormvaleNetwork* net = StormvaleNetwork::hasInstance() ? StormvaleNetwork::instance() : nullptr;
    const MatchPtr& match = net ? net->currentMatch() : MatchPtr{};
    const MatchPlayerPtr local = StormvaleNetwork::localMatchPlayer();
    // Sides are not compared under friendly fire or when the local player is missing or has no
    // side: the marker then shows for any such target.
    if ((match && match->isFriendlyFire()) || !local || local->side == PlayerSide::None) {
        hud->PulseHitMarker(critical);
        return;
    }
    const MatchPlayerPtr& other = target->associatedNetworkView->currentPlayer();
    // A target whose view has no player shows no marker here.
    if (other && other->side != local->side) hud->PulseHitMarker(critical);
}

// Returns a usable speed as it is; 0, -5, NaN and infinity are logged under the given name and
// replaced by the default. Execute calls it for its first bad shot and afterwards uses the default
// without a log.
float CheckedProjectileSpeed(float speed, std::string_view object) {
    if (std::isfinite(speed) && speed > 0) return speed;
    engine::Debug::LogErrorf("{}: projectileSpeed {} must be a finite value above 0; {} used", object, speed,
                             SimulationHandler::kDefaultProjectileSpeed);
    return SimulationHandler::kDefaultProjectileSpeed;
}

// ---------------------------------------------------------------- registration

namespace {
// Gives values read through reflection the same correction as Awake.
void CheckHandler(SimulationHandler& handler, engine::reflect::ReadContext&) { handler.CheckAuthoredValues(); }
}  // namespace

// Describes the authored fields by name. Running state such as shots_ and lastHitLocation is left
// out.
void RegisterProjectileSimulationTypes() {
    using T = SimulationHandler;
    engine::reflect::Type<T>("SimulationHandler")
        .Base<engine::Component>()
        .Field("bulletTrackerID", &T::bulletTrackerID)
        .Field("bulletTrackingEnabled", &T::bulletTrackingEnabled)
        .Field("bulletCollisionMask", &T::bulletCollisionMask)
        .Field("aibulletCollisionMask", &T::aibulletCollisionMask)
        .Field("livingSphereCastTargetMask", &T::livingSphereCastTargetMask)
        .Field("destructibleSphereCastTargetMask", &T::destructibleSphereCastTargetMask)
        .Field("sphereCastBlockerMask", &T::sphereCastBlockerMask)
        .Field("sphereCastDistance", &T::sphereCastDistance)
        .Field("maxSimSteps", &T::maxSimSteps)
        .Field("maxStepBatch", &T::maxStepBatch)
        .Field("hitPenetrationOffset", &T::hitPenetrationOffset)
        .Field("clientSideTracers", &T::clientSideTracers)
        .Field("clientSideTracerTemplate", &T::clientSideTracerTemplate)
        .Field("maxStartPos", &T::maxStartPos)
        .Field("maxEndPos", &T::maxEndPos)
        .Field("bloodSplatterDecalTemplate", &T::bloodSplatterDecalTemplate)
        .Field("bloodSplatterRayDistance", &T::bloodSplatterRayDistance)
        .Field("bloodSplatterLayerMask", &T::bloodSplatterLayerMask)
        .Field("normalColor", &T::normalColor)
        .Field("censoredColor", &T::censoredColor)
        .Field("decalMaterials", &T::decalMaterials)
        .Field("bloodSplatterDecals", &T::bloodSplatterDecals)
        .Field("regionalVariant", &T::regionalVariant)
        .Field("debugLocalization", &T::debugLocalization)
        .Check(&CheckHandler);
}

}  // namespace quelmark::weapons

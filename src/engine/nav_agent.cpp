/*
 * Moves navigation agents over a Detour mesh. A request such as SetDestination finds the mesh
 * point near the goal and marks the path as pending; the next Step places the agent if needed,
 * plans, steers to the next corner or crosses a link, and writes the transform. The corridor holds
 * the agent's mesh position and remaining polygons, and AgentState keeps it together with the
 * motion and link state. OnEnable must have set the world before an agent can be placed or moved.
 * Path searches and corner lists go through the world's scratch buffers, so their results are used
 * up or copied before the next query.
 */
#include "engine/nav_agent.hpp"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <cmath>
#include <limits>

#include "engine/log.hpp"
#include "engine/nav_detail.hpp"
#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace engine::navdetail {

namespace {
constexpr float kArrive = 1e-3f;  // closer than this to a corner counts as on it

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
Vector3 V(const float* p) { return {p[0], p[1], p[2]}; }
void A(Vector3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
}  // namespace

struct AgentState {
    World* world = nullptr;  // while enabled
    int surface = 0;
    // Copies of the surface's counters taken at placement. A different epoch makes Surf() return
    // null, so the agent must be placed again; a different generation makes Step recheck the
    // corridor's polygons.
    uint64_t epoch = 0, generation = 0;
    dtPathCorridor corridor;
    dtQueryFilter filter;
    bool placed = false;
    bool warnedPlace = false;
    // Destination and path.
    bool hasDestination = false;
    // A destination is set but not yet planned. Step plans once for it, and remainingDistance() is
    // infinite until then.
    bool pending = false;
    bool hasPath = false;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    // The mesh point nearest to the requested one, not the raw request, so every new plan aims at
    // the same place.
    Vector3 target;
    // Motion.
    Vector3 velocity, desired;
    // The position last given to the transform, or last accepted from outside. Step compares the
    // transform with it to notice that other code moved the object; it means nothing while wrote
    // is false.
    Vector3 lastWritten;
    bool wrote = false;
    // The link being crossed.
    bool onLink = false;
    PolyRef linkRef = 0;
    // linkPos is the agent's place on the link. The corridor can't give it, since it already
    // stands at the link's end during the crossing.
    Vector3 linkStart, linkEnd, linkPos;
    unsigned int linkUser = 0;

    // The corridor's polygon buffer is allocated here, so it must run before any reset or
    // setCorridor. kMaxPath is then the longest path it can hold.
    AgentState() { corridor.init(kMaxPath); }
    static AgentState& Of(NavMeshAgent& a) { return *a.state_; }

    // Looks the surface up by id on each call instead of keeping a pointer, so a surface that is
    // gone or has a new epoch gives null and not a stale address.
    Surface* Surf() const {
        if (!world || !placed) return nullptr;
        Surface* s = world->SurfaceById(surface);
        return s && s->query && s->epoch == epoch ? s : nullptr;
    }

    // Half-sizes of the search box around a point, never smaller than the surface's own. A radius
    // of 0.5 searches at least 1 to each side.
    void Extents(const NavMeshAgent& a, const Surface& s, float* ext) const {
        ext[0] = ext[2] = std::max(a.radius * 2, s.extents[0]);
        ext[1] = std::max(a.height, s.extents[1]);
    }

    // Refills the filter from the agent's current mask and costs. Callers run it before querying,
    // so changes to either count from the next request or step. Needs a non-null world.
    void Filter(const NavMeshAgent& a) { world->FillFilter(filter, a.areaMask, a.costs_.data()); }

    // Adds baseOffset to a mesh point and stores it in the transform, skipping a write that would
    // change nothing. With updatePosition off the transform is left alone, and nextPosition()
    // still tells where the agent is.
    void Write(NavMeshAgent& a, Vector3 meshPos) {
        if (!a.updatePosition) return;
        Vector3 p = meshPos + Vector3{0, a.baseOffset, 0};
        if (!wrote || p != a.transform().position()) a.transform().SetPosition(p);
        lastWritten = p;
        wrote = true;
    }

    // Finds the agent's place on the nearest mesh near p (the mesh point under the transform).
    bool PlaceAt(NavMeshAgent& a, Vector3 p) {
        world->EnsureBuilt();
        Filter(a);
        // No surface is known yet, so the box has fixed minimums: 1 to each side and 2 up and
        // down. A radius of 0.8 widens the sides to 1.6.
        float pt[3], nearest[3], ext[3] = {std::max(a.radius * 2, 1.0f), std::max(a.height, 2.0f), std::max(a.radius * 2, 1.0f)};
        A(p, pt);
        PolyRef ref = 0;
        Surface* s = world->Nearest(pt, ext, filter, ref, nearest);
        if (!s) return false;
        surface = s->id;
        epoch = s->epoch;
        generation = s->generation;
        // Cuts the corridor down to the single polygon under the agent, which loses the old path.
        // hasPath and hasDestination are not touched, so Step marks a re-plan afterwards and Warp
        // drops the path.
        corridor.reset(ref, nearest);
        placed = true;
        onLink = false;
        return true;
    }

    // The agent's surface for a request at p, placing the agent first when it is not on a
    // mesh; null for a non-finite p (logged), a disabled agent or no mesh near it.
    Surface* Ready(NavMeshAgent& a, Vector3 p, const char* what) {
        if (!Finite(p)) {
            Debug::LogErrorf("Navigation agent '{}': {} is not finite; refused", a.gameObject().GetName(), what);
            return nullptr;
        }
        if (!world) return nullptr;
        if (!Surf() && !PlaceAt(a, MeshPoint(a))) {
            world->HaveMesh();
            return nullptr;
        }
        Filter(a);
        return Surf();
    }

    // The mesh point near p on the agent's areas; false when none (polygon 0 is none).
    bool Target(const NavMeshAgent& a, Surface& s, Vector3 p, PolyRef& ref, float* nearest) {
        float pt[3], ext[3];
        A(p, pt);
        Extents(a, s, ext);
        ref = 0;
        // findNearestPoly also reports success when the box holds no polygon, leaving ref at 0, so
        // both tests are needed before nearest may be read.
        return dtStatusSucceed(s.query->findNearestPoly(pt, ext, &filter, &ref, nearest)) && ref != 0;
    }

    // The inverse of the offset in Write: the point on the mesh that belongs to the transform's
    // position.
    Vector3 MeshPoint(const NavMeshAgent& a) const {
        return a.transform().position() - Vector3{0, a.baseOffset, 0};
    }

    // Forgets destination, path and link but leaves the agent placed, with the corridor shortened
    // to where it stands. Velocity is kept, so a moving agent slows down over the next steps
    // unless the caller zeroes it.
    void DropPath() {
        hasPath = false;
        pending = false;
        hasDestination = false;
        onLink = false;
        status = NavMeshPathStatus::PathInvalid;
        if (placed) corridor.reset(corridor.getFirstPoly(), corridor.getPos());
    }

    // Computes the path to the destination from where the agent stands.
    void Plan(NavMeshAgent& a, Surface& s) {
        // Cleared before anything can fail, so an unreachable destination is searched for once and
        // not again on every step.
        pending = false;
        float nearest[3];
        PolyRef endRef = 0;
        if (!Target(a, s, target, endRef, nearest)) {
            hasPath = false;
            status = NavMeshPathStatus::PathInvalid;
            corridor.reset(corridor.getFirstPoly(), corridor.getPos());
            return;
        }
        auto& sc = world->scratch;
        int n = 0;
        dtStatus st = s.query->findPath(corridor.getFirstPoly(), endRef, corridor.getPos(), nearest, &filter,
                                        sc.polys.data(), &n, kMaxPath);
        if (dtStatusFailed(st) || n == 0) {
            hasPath = false;
            status = NavMeshPathStatus::PathInvalid;
            return;
        }
        // The search can succeed without reaching the goal; the last polygon then differs from
        // endRef. The path is still followed, as far as it leads.
        const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || sc.polys[size_t(n - 1)] != endRef;
        float end[3];
        dtVcopy(end, nearest);
        // The goal lies outside the last polygon of a partial path, so the corridor ends at that
        // polygon's closest point to it. target keeps the real goal for later plans.
        if (partial) s.query->closestPointOnPoly(sc.polys[size_t(n - 1)], nearest, end, nullptr);
        corridor.setCorridor(end, sc.polys.data(), n);
        hasPath = true;
        status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    }

    void EnterLink(NavMeshAgent& a, Surface& s, PolyRef ref) {
        PolyRef refs[2];
        float sp[3], ep[3];
        // Moves the corridor past the link, so its position becomes the link's end and its path
        // starts behind the link. It fails when ref is not in the corridor; the path is then
        // planned afresh.
        if (!corridor.moveOverOffmeshConnection(ref, refs, sp, ep, s.query)) {
            if (hasDestination) Plan(a, s);
            return;
        }
        onLink = true;
        linkRef = ref;
        linkStart = V(sp);
        linkEnd = V(ep);
        linkPos = linkStart;
        const dtOffMeshConnection* con = s.mesh->getOffMeshConnectionByRef(ref);
        linkUser = con ? con->userId : 0;
        velocity = a.autoTraverseOffMeshLink ? (linkEnd - linkStart).normalized() * std::max(0.0f, a.speed) : Vector3::zero();
        desired = velocity;
    }

    void StepLink(NavMeshAgent& a, float dt) {
        if (!a.autoTraverseOffMeshLink) {
            // Held at the start until the link is completed or the agent warped.
            velocity = desired = Vector3::zero();
            return;
        }
        // MoveTowards stops at linkEnd, so a long step can't overshoot: at speed 4 and dt 0.1 the
        // move is 0.4, or less when less is left.
        Vector3 next = Vector3::MoveTowards(linkPos, linkEnd, std::max(0.0f, a.speed) * dt);
        // Taken before linkPos moves. On the last step linkPos becomes linkEnd, and the direction
        // would come out as zero.
        velocity = desired = (linkEnd - linkPos).normalized() * std::max(0.0f, a.speed);
        linkPos = next;
        Write(a, linkPos);
        if ((linkPos - linkEnd).sqrMagnitude() < 1e-10f) onLink = false;
    }

    // Turns towards the horizontal part of the velocity, by at most angularSpeed * dt. With
    // angularSpeed 120 and dt 0.02 that is 2.4; if the goal is 24 away, Slerp gets 2.4 / 24 = 0.1.
    // Near-zero velocity keeps the current facing, as it gives no direction.
    void Turn(NavMeshAgent& a, float dt) {
        if (!a.updateRotation) return;
        Vector3 flat{velocity.x, 0, velocity.z};
        if (flat.sqrMagnitude() < 1e-8f) return;
        Quaternion current = a.transform().rotation();
        Quaternion goal = Quaternion::LookRotation(flat);
        float angle = Quaternion::Angle(current, goal);
        float maxTurn = std::max(0.0f, a.angularSpeed) * dt;
        if (angle <= 1e-4f) return;
        a.transform().SetRotation(angle <= maxTurn ? goal : Quaternion::Slerp(current, goal, maxTurn / angle));
    }

    // Advances the agent by dt. The order matters: placement, rebuilt tiles and outside moves come
    // first because each can change the corridor's start or ask for a new plan, then planning, and
    // then either the link or normal steering.
    void Step(NavMeshAgent& a, float dt) {
        if (!world) return;
        Surface* s = Surf();
        if (!s) {
            placed = false;
            velocity = desired = Vector3::zero();
            if (!PlaceAt(a, MeshPoint(a))) {
                if (!warnedPlace && world->HaveMesh())
                    Debug::LogWarningf("Navigation agent '{}' is not close enough to the navigation mesh",
                                       a.gameObject().GetName());
                warnedPlace = true;
                return;
            }
            warnedPlace = false;
            s = Surf();
            // Placing reset the corridor to one polygon, so the way to a kept destination has to
            // be found again.
            if (hasDestination) pending = true;
            if (!onLink) Write(a, V(corridor.getPos()));
        }
        Filter(a);
        dtNavMeshQuery* q = s->query;
        if (generation != s->generation) {
            // Tiles were rebuilt: the corridor may lead over polygons that no longer exist.
            generation = s->generation;
            // If the agent's own polygon is gone it must be placed anew. If just a later part of
            // the path is broken, the agent keeps its place and only the path is renewed.
            if (!q->isValidPolyRef(corridor.getFirstPoly(), &filter)) {
                Vector3 here = onLink ? linkEnd : V(corridor.getPos());  // the corridor goes on from the link's end
                bool wasOnLink = onLink;
                if (!PlaceAt(a, here)) {
                    placed = false;
                    velocity = desired = Vector3::zero();
                    return;
                }
                s = Surf();
                q = s->query;
                // PlaceAt clears onLink, but the agent was placed at the link's end, where the
                // corridor belongs during a crossing, so the crossing goes on.
                onLink = wasOnLink;
                if (hasDestination) pending = true;
            } else if (hasPath && !corridor.isValid(corridor.getPathCount(), q, &filter)) {
                pending = true;
            }
        }
        if (a.updatePosition && !onLink && wrote && (a.transform().position() - lastWritten).sqrMagnitude() > 1e-8f) {
            // Moved by someone else: a short move is followed along the surface, a long one
            // (a respawn, a teleport) places the agent anew and re-plans.
            Vector3 to = MeshPoint(a);
            // The limit grows with the agent: a radius of 0.8 gives 1.6, so a push of 1.2 is
            // followed along the surface and a jump of 3 places the agent again. Small agents use
            // 1.
            if (Vector3::Distance(to, V(corridor.getPos())) > std::max(1.0f, 2 * a.radius)) {
                if (!PlaceAt(a, to)) {
                    placed = false;
                    velocity = desired = Vector3::zero();
                    wrote = false;
                    return;
                }
                s = Surf();
                q = s->query;
                if (hasDestination) pending = true;
            } else {
                float p[3];
                A(to, p);
                corridor.movePosition(p, q, &filter);
            }
            // Accepts the outside position as the new reference, otherwise the same move would be
            // handled again on the next step.
            lastWritten = a.transform().position();
        }
        // On a link this plans from the link's end, since the corridor already stands there; the
        // crossing itself is not disturbed.
        if (pending && hasDestination) Plan(a, *s);
        if (onLink) {
            StepLink(a, dt);
            Turn(a, dt);
            return;
        }

        auto& sc = world->scratch;
        const Vector3 pos = V(corridor.getPos());
        Vector3 steer = pos, want = Vector3::zero();
        bool arrived = !hasPath, exact = false, link = false;
        PolyRef linkPoly = 0;
        float dist = 0;
        if (hasPath && !a.isStopped) {
            // Up to four corners ahead, the nearest first. The list stops at an off-mesh
            // connection, so the path's end is not seen beyond a link. Zero corners means the
            // agent is practically at the end.
            int nc = corridor.findCorners(sc.corners.data(), sc.flags.data(), sc.cornerPolys.data(), 4, q, &filter);
            if (nc == 0) {
                arrived = true;
            } else {
                steer = V(&sc.corners[0]);
                dist = Vector3::Distance(pos, steer);
                const bool end = (sc.flags[0] & DT_STRAIGHTPATH_END) != 0;
                link = (sc.flags[0] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) != 0;
                linkPoly = sc.cornerPolys[0];
                // The path's end and a link's start must be hit exactly, so the step is cut there.
                // Ordinary corners may be passed, as the corridor keeps the agent on the mesh.
                exact = end || link;
                float rem = dist;
                for (int i = 1; i < nc; ++i) rem += Vector3::Distance(V(&sc.corners[size_t(i) * 3 - 3]), V(&sc.corners[size_t(i) * 3]));
                const bool endVisible = (sc.flags[size_t(nc - 1)] & DT_STRAIGHTPATH_END) != 0;
                // kArrive keeps arrival possible with a stoppingDistance of 0, where rounding
                // could otherwise leave the agent just short of the end.
                if (end && dist <= std::max(a.stoppingDistance, kArrive)) {
                    arrived = true;
                } else if (link && dist <= kArrive) {
                    EnterLink(a, *s, linkPoly);
                    Turn(a, dt);
                    return;
                } else {
                    float speed = std::max(0.0f, a.speed);
                    // Highest speed from which the agent can still stop in the distance left, v =
                    // sqrt(2 * a * d). With acceleration 8 and 1 left before stoppingDistance it
                    // is sqrt(16) = 4. rem is the whole remaining length only when the end is
                    // among the corners, hence endVisible.
                    if (a.autoBraking && endVisible)
                        speed = std::min(speed, std::sqrt(2 * std::max(0.0f, a.acceleration) *
                                                          std::max(0.0f, rem - a.stoppingDistance)));
                    want = (steer - pos).normalized() * speed;
                }
            }
        }
        // Arrival stops the agent at once. Without a path, or with isStopped set, want is zero and
        // the code below slows it by its acceleration instead.
        if (arrived && hasPath && !a.isStopped) {
            velocity = desired = Vector3::zero();
            return;
        }
        desired = want;
        // Changes velocity by at most acceleration * dt: acceleration 8 and dt 0.02 allow 0.16 per
        // step. The clamp after it also limits values given through SetVelocity.
        velocity = Vector3::MoveTowards(velocity, want, std::max(0.0f, a.acceleration) * dt);
        velocity = Vector3::ClampMagnitude(velocity, std::max(0.0f, a.speed));
        if (velocity.sqrMagnitude() < 1e-10f) velocity = Vector3::zero();
        if (velocity == Vector3::zero()) return;
        Vector3 step = velocity * dt;
        bool landed = false;
        if (exact && step.magnitude() >= dist) {
            // The step would pass the point, so it ends on it. At velocity 3.5 and dt 0.02 the
            // step is 0.07; with 0.05 left it becomes 0.05.
            step = steer - pos;
            landed = true;
        }
        float np[3];
        A(pos + step, np);
        // Slides along the mesh and may end short of np at a border, so the corridor's position is
        // written to the transform, not np.
        corridor.movePosition(np, q, &filter);
        Write(a, V(corridor.getPos()));
        Turn(a, dt);
        if (landed && link) EnterLink(a, *s, linkPoly);
    }
};

void StepAgent(NavMeshAgent& a, float dt) { AgentState::Of(a).Step(a, dt); }

// Takes the agent off a surface with the given id; agents elsewhere are not touched. The
// destination is kept and marked pending, so the next Step looks for a mesh near the transform and
// plans again.
void ForgetSurface(NavMeshAgent& a, int surfaceId) {
    AgentState& st = AgentState::Of(a);
    if (!st.placed || st.surface != surfaceId) return;
    st.placed = false;
    st.hasPath = false;
    st.onLink = false;
    st.pending = st.hasDestination;
    st.status = NavMeshPathStatus::PathInvalid;
}

}  // namespace engine::navdetail

namespace engine {

using navdetail::AgentState;

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<AgentState>()) {
    // NaN marks an area without a cost of its own. GetAreaCost then reads the shared NavMesh cost,
    // so later changes to that still reach this agent.
    costs_.fill(std::numeric_limits<float>::quiet_NaN());
}

NavMeshAgent::~NavMeshAgent() {
    // The world holds a plain pointer to the agent, which must be taken out before the object goes
    // away. world is null when the agent is not enabled.
    if (state_->world) state_->world->RemoveAgent(this);
}

float NavMeshAgent::GetAreaCost(int area) const {
    if (area < 0 || area >= NavMesh::kMaxAreas) return 1.0f;
    return std::isnan(costs_[size_t(area)]) ? NavMesh::GetAreaCost(area) : costs_[size_t(area)];
}

void NavMeshAgent::SetAreaCost(int area, float cost) {
    if (area < 0 || area >= NavMesh::kMaxAreas || std::isnan(cost)) return;
    // Costs below 1 are raised to 1, so 0.2 is stored as 1: Detour's search estimates the rest of
    // a path by straight distance, which cheaper areas would undercut. A path already planned is
    // not renewed.
    costs_[size_t(area)] = std::clamp(cost, 1.0f, 1e6f);
}

void NavMeshAgent::ClearAreaCosts() { costs_.fill(std::numeric_limits<float>::quiet_NaN()); }

// Stores the goal and leaves planning to the next Step, so true means a mesh point was found near
// p, not that it can be reached. On false an earlier destination stays in force.
bool NavMeshAgent::SetDestination(Vector3 p) {
    AgentState& st = *state_;
    navdetail::Surface* s = st.Ready(*this, p, "destination");
    float nearest[3];
    navdetail::PolyRef ref = 0;
    if (!s || !st.Target(*this, *s, p, ref, nearest)) return false;
    st.target = navdetail::V(nearest);
    st.hasDestination = true;
    st.pending = true;
    return true;
}

Vector3 NavMeshAgent::destination() const {
    return state_->hasDestination ? state_->target : transform().position();
}

// Plans from the agent's place without changing its destination or current path. The corners are
// cleared first, so a refused request leaves none from an earlier call.
bool NavMeshAgent::CalculatePath(Vector3 target, NavMeshPath& path) {
    AgentState& st = *state_;
    path.ClearCorners();
    navdetail::Surface* s = st.Ready(*this, target, "path target");
    float nearest[3];
    navdetail::PolyRef ref = 0;
    if (!s || !st.Target(*this, *s, target, ref, nearest)) return false;
    // On a link the corridor already stands at the link's end.
    return NavQueries::Path(*s, st.filter, st.corridor.getFirstPoly(), st.corridor.getPos(), ref, nearest, path) !=
           NavMeshPathStatus::PathInvalid;
}

bool NavMeshAgent::SetPath(const NavMeshPath& path) {
    AgentState& st = *state_;
    navdetail::Surface* s = st.Surf();
    // Polygon references are meaningful only on the mesh they came from, so a path from another
    // surface or epoch is refused.
    if (!s || path.status_ == NavMeshPathStatus::PathInvalid || path.polys_.empty() || path.surface_ != s->id ||
        path.epoch_ != s->epoch)
        return false;
    float end[3];
    navdetail::A(path.end_, end);
    st.corridor.setCorridor(end, path.polys_.data(), int(std::min(path.polys_.size(), size_t(navdetail::kMaxPath))));
    st.target = path.end_;
    st.hasDestination = true;
    st.pending = false;
    st.hasPath = true;
    st.status = path.status_;
    return true;
}

void NavMeshAgent::ResetPath() {
    AgentState& st = *state_;
    bool onLink = st.onLink;
    st.DropPath();
    st.onLink = onLink;  // a link being crossed is left by completing it or warping
}

// Moves the agent to the mesh near p and drops path, destination, link and velocity. PlaceAt comes
// first, so a failed warp keeps the current path. With baseOffset 1, p at height 5 is searched
// from height 4.
bool NavMeshAgent::Warp(Vector3 p) {
    AgentState& st = *state_;
    if (!navdetail::Finite(p)) {
        Debug::LogErrorf("Navigation agent '{}': warp position is not finite; refused", gameObject().GetName());
        return false;
    }
    if (!st.world) return false;
    if (!st.PlaceAt(*this, p - Vector3{0, baseOffset, 0})) {
        st.world->HaveMesh();
        return false;
    }
    st.DropPath();
    st.velocity = st.desired = Vector3::zero();
    st.wrote = false;
    st.Write(*this, navdetail::V(st.corridor.getPos()));
    return true;
}

void NavMeshAgent::CompleteOffMeshLink() {
    AgentState& st = *state_;
    if (!st.onLink) return;
    st.onLink = false;
    // Forces the write and starts a new reference, so a transform moved by the caller during the
    // crossing is not taken for an outside move. The corridor already stands at the link's end,
    // and the next Step continues from there.
    st.wrote = false;
    st.Write(*this, st.linkEnd);
}

bool NavMeshAgent::pathPending() const { return state_->pending; }
bool NavMeshAgent::hasPath() const { return state_->hasPath; }
NavMeshPathStatus NavMeshAgent::pathStatus() const {
    return state_->hasPath ? state_->status : NavMeshPathStatus::PathInvalid;
}

// Length of the path along its corners, infinite while a plan is pending and 0 without a path. On
// a link the rest of the crossing is added: 2 left on the link and corners 3 and 4 further on give
// 9.
float NavMeshAgent::remainingDistance() const {
    AgentState& st = *state_;
    if (st.pending) return Mathf::Infinity;
    if (!st.hasPath) return 0.0f;
    navdetail::Surface* s = st.Surf();
    if (!s) return 0.0f;
    auto& sc = st.world->scratch;
    int nc = 0;
    // The first point returned is the start itself, so it adds 0 to the sum. At most kMaxCorners
    // points are measured.
    s->query->findStraightPath(st.corridor.getPos(), st.corridor.getTarget(), st.corridor.getPath(),
                               st.corridor.getPathCount(), sc.corners.data(), sc.flags.data(), sc.cornerPolys.data(),
                               &nc, navdetail::kMaxCorners, 0);
    float d = st.onLink ? Vector3::Distance(st.linkPos, st.linkEnd) : 0.0f;
    Vector3 prev = navdetail::V(st.corridor.getPos());
    for (int i = 0; i < nc; ++i) {
        Vector3 c = navdetail::V(&sc.corners[size_t(i) * 3]);
        d += Vector3::Distance(prev, c);
        prev = c;
    }
    return d;
}

Vector3 NavMeshAgent::velocity() const { return state_->velocity; }
// Sets the velocity from which the next Step accelerates or brakes; a non-finite value is ignored.
void NavMeshAgent::SetVelocity(Vector3 v) {
    if (navdetail::Finite(v)) state_->velocity = v;
}
Vector3 NavMeshAgent::desiredVelocity() const { return state_->desired; }

// The agent's point on the mesh or link, without baseOffset, so a caller that moves the object
// itself must add the offset.
Vector3 NavMeshAgent::nextPosition() const {
    const AgentState& st = *state_;
    if (st.onLink) return st.linkPos;
    return st.placed ? navdetail::V(st.corridor.getPos()) : transform().position() - Vector3{0, baseOffset, 0};
}

bool NavMeshAgent::isOnNavMesh() const {
    const AgentState& st = *state_;
    navdetail::Surface* s = st.Surf();
    // An agent on a link counts as on the mesh. Otherwise its polygon must still exist and pass
    // the filter as last filled.
    return s && (st.onLink || s->query->isValidPolyRef(st.corridor.getFirstPoly(), &st.filter));
}

bool NavMeshAgent::isOnOffMeshLink() const { return state_->onLink; }

OffMeshLinkData NavMeshAgent::currentOffMeshLinkData() const {
    const AgentState& st = *state_;
    OffMeshLinkData d;
    if (!st.onLink) return d;
    d.valid = true;
    d.startPos = st.linkStart;
    d.endPos = st.linkEnd;
    d.linkType = OffMeshLinkType::LinkTypeManual;
    d.link = st.world ? st.world->LinkForId(st.linkUser) : nullptr;
    d.activated = d.link ? d.link->activated : false;
    return d;
}

// Placement waits for the first Step. Clearing wrote makes the agent start from wherever the
// transform is now, rather than treat changes made while disabled as outside moves.
void NavMeshAgent::OnEnable() {
    AgentState& st = *state_;
    st.world = &navdetail::World::Get();
    st.world->AddAgent(this);
    st.placed = false;
    st.wrote = false;
    st.warnedPlace = false;
}

void NavMeshAgent::OnDisable() {
    AgentState& st = *state_;
    if (st.world) st.world->RemoveAgent(this);
    // Must run before placed is cleared, because it shortens the corridor only for a placed agent.
    st.DropPath();
    st.world = nullptr;
    st.placed = false;
    st.velocity = st.desired = Vector3::zero();
}

}  // namespace engine

using QmNavMeshAgent = engine::NavMeshAgent;
QM_REFLECT(QmNavMeshAgent) {
    using A = engine::NavMeshAgent;
    // Registers the tuning fields under their names. Area costs and the state of path and motion
    // are not among them.
    engine::reflect::Type<A>("NavMeshAgent")
        .Base<engine::Component>()
        .Field("speed", &A::speed)
        .Field("angularSpeed", &A::angularSpeed)
        .Field("acceleration", &A::acceleration)
        .Field("stoppingDistance", &A::stoppingDistance)
        .Field("autoBraking", &A::autoBraking)
        .Field("radius", &A::radius)
        .Field("height", &A::height)
        .Field("baseOffset", &A::baseOffset)
        .Field("areaMask", &A::areaMask)
        .Field("autoTraverseOffMeshLink", &A::autoTraverseOffMeshLink)
        .Field("updatePosition", &A::updatePosition)
        .Field("updateRotation", &A::updateRotation)
        .Field("isStopped", &A::isStopped);
}

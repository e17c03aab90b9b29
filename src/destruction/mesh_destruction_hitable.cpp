/*
 * Applies bullet and explosion damage to the shards of a breakable surface and turns it into
 * broken cells, debris, bullet holes and published shard indexes. A hit takes a fresh list of
 * shard pointers from the surface, lowers the health of the nearest shard (or of those within a
 * radius) and of its sister on the other face, and leaves a bullet hole if nothing broke. When
 * something breaks, the mesh is refreshed before the holes on lost shards are swept and the
 * listeners are told. Explosions do the same work in a coroutine, a batch of shards a frame, and
 * give up if the surface rebuilds its shards in between. Hit handlers share the member scratch
 * lists, while each explosion keeps its own, because other hits can arrive between its frames.
 */
#include "destruction/mesh_destruction_hitable.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "backend/item_model.hpp"
#include "core/developer_build.hpp"
#include "core/helpers.hpp"
#include "core/services/debris_services.hpp"
#include "core/services/gadget_services.hpp"
#include "core/services/item_catalogue.hpp"
#include "destruction/shardex_custom_mesh.hpp"
#include "destruction/shardex_cut_mesh.hpp"
#include <fmt/format.h>

#include "engine/log.hpp"
#include "net/replication/network_view.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"

namespace quelmark::destruction {

// Reserving up front spares the first hits the growth of these lists. 100 is no limit, and the
// handlers clear the lists without freeing them.
MeshDestructionHitable::MeshDestructionHitable() {
    _shardPositions.reserve(100);
    _indexesDestroyed.reserve(100);
}

// A surface that is already assigned is kept; otherwise the component's own object is searched
// before its children. If none is found the reference stays null and the hit and explosion
// handlers return early.
void MeshDestructionHitable::Awake() {
    if (!meshShardexObject) {
        ShardexObject* surface = GetComponent<ShardexObject>();
        if (!surface) surface = GetComponentInChildren<ShardexObject>(true);
        meshShardexObject = surface;
    }
    // Written as a negated comparison so that NaN is caught as well as negative values. Either
    // would make the batch loop's test fail at once, and an explosion would wait frame after frame
    // without reaching the end of its shards.
    if (!(batchHandleAmount >= 0)) {
        engine::Debug::LogErrorf("{}: batchHandleAmount {} is below 0; clamped to 0 (one shard a frame)",
                                 gameObject().GetName(), batchHandleAmount);
        batchHandleAmount = 0;
    }
}

// An explosion may still be spread over coming frames, and its routine uses members of this
// component.
void MeshDestructionHitable::OnDisable() { StopAllRoutines(); }

void MeshDestructionHitable::OnDestroy() {
    // The back reference is cleared only where it still names this surface, since a hole handed on
    // to another surface belongs to that one.
    for (auto& hole : bulletHoles)
        if (BulletHoleEntity* h = hole.get(); h && h->heldBy.get() == this) h->heldBy = nullptr;
    bulletHoles.clear();
}

// Refills the list of raw pointers into the surface's own shard records. It is called again for
// each hit and sweep rather than cached, and is emptied when the surface is gone so that no stale
// pointers remain.
void MeshDestructionHitable::TakeShards() {
    if (ShardexObject* surface = meshShardexObject.get())
        surface->FillBaseShards(_shards);
    else
        _shards.clear();
}

void MeshDestructionHitable::UnbuildFortification(ShardexObject& cutMesh) {
    IFortificationZone* zone = cutMesh.GetComponentInParent<IFortificationZone>(true);
    if (!zone) {
        engine::Debug::LogWarning(fmt::format("The cut mesh {0} lies in no fortification zone; nothing is unbuilt",
                                              cutMesh.gameObject().GetName()));
        return;
    }
    // The local state changes first, then the replicated value. The zone is an interface, so it
    // has to be cast across to a component before its network view can be looked up; without a
    // view the change stays local.
    zone->UpdateConstructionState(false, true);
    auto* component = dynamic_cast<engine::Component*>(zone);
    if (NetworkView* v = component ? component->GetComponent<NetworkView>() : nullptr)
        v->SyncValue("constructed", std::any(false));
}

bool MeshDestructionHitable::CheckFragmentHealth(WindowDoorShard& fragment, WindowDoorShard& sisterFragment) {
    // The casts choose the base-class overload. Without them this overload would be the better
    // match and call itself without end.
    return CheckFragmentHealth(static_cast<Shard&>(fragment), static_cast<Shard&>(sisterFragment));
}

// Only the first shard's health decides, and a value of exactly 0 counts as broken. Both faces are
// then marked, whatever health the sister has left, so callers must subtract the damage before
// calling.
bool MeshDestructionHitable::CheckFragmentHealth(Shard& fragment, Shard& sisterFragment) {
    if (fragment.health <= 0) {
        fragment.isDestroyed = true;
        sisterFragment.isDestroyed = true;
        return true;
    }
    return false;
}

// Compares squared distances, which order the same as real ones and need no root. Destroyed shards
// are passed over, a tie keeps the lower index, and -1 means that no shard is left standing.
int MeshDestructionHitable::FindNearest(engine::Vector3 impactPosition) const {
    float best = std::numeric_limits<float>::infinity();
    int nearest = -1;
    for (size_t i = 0; i < _shards.size(); ++i) {
        const Shard* s = _shards[i];
        if (s->isDestroyed) continue;
        const float d = (impactPosition - s->worldPosition()).sqrMagnitude();
        if (d < best) {
            best = d;
            nearest = int(i);
        }
    }
    return nearest;
}

namespace {
// The sister of a shard in the list; the shard itself on a one-faced surface (which then
// publishes one index per break).
Shard& SisterOf(const std::vector<Shard*>& shards, Shard& shard) {
    // A missing sister is usually a negative index; one past the end is treated alike. Callers
    // compare addresses to see whether they got the shard itself back, otherwise a one-faced shard
    // would take the damage twice.
    const int s = shard.sisterIndex;
    return s >= 0 && size_t(s) < shards.size() ? *shards[size_t(s)] : shard;
}
}  // namespace

// Damages one shard and its sister. With 30 health and hits of 10 on the same shard, the first two
// leave 20 and 10 and each asks for a bullet hole; the third reaches 0, breaks the pair and sweeps
// those holes away.
void MeshDestructionHitable::OnHitImpact(float damage, engine::Vector3 impactPosition, engine::Vector3 normal,
                                         float /*distance*/, bool allowSound) {
    ShardexObject* surface = meshShardexObject.get();
    if (!surface) return;
    TakeShards();
    _shardPositions.clear();
    _indexesDestroyed.clear();
    const int nearest = FindNearest(impactPosition);
    if (nearest >= 0) {
        Shard& shard = *_shards[size_t(nearest)];
        Shard& sister = SisterOf(_shards, shard);
        shard.health -= damage;
        if (&sister != &shard) sister.health -= damage;
        const bool broke = CheckFragmentHealth(shard, sister);
        _shardPositions.push_back(shard.worldPosition());
        if (broke) {
            SpawnDebrisParticles(debrisMaterial, _shardPositions, impactPosition, &transform(), false, allowSound);
            surface->RefreshMesh();
            // The sweep refills _shards. The shard reference names the surface's record and not a
            // slot of that list, so it can still be read below.
            SweepBulletHoles();
            _indexesDestroyed.push_back(nearest);
            if (shard.sisterIndex >= 0) _indexesDestroyed.push_back(shard.sisterIndex);
            Publish(_indexesDestroyed);
            surface->totalDestroyedShards += 1;
            meshRegenedEvent.Invoke();
            return;
        }
    }
    // Reached when the shard held or when none is standing; in the latter case the hole is
    // assigned -1.
    PlaceBulletHole(impactPosition, normal, nearest);
}

// The nearest shard takes the damage even when it lies beyond the distance, and the other standing
// shards take it only when strictly within. With a distance of 2 the limit is 4: a shard 1.5 away
// (2.25) is hit, one exactly 2 away is not.
void MeshDestructionHitable::OnHitImpactMultiShard(float damage, engine::Vector3 impactPosition,
                                                   engine::Vector3 normal, float distance, bool allowSound) {
    ShardexObject* surface = meshShardexObject.get();
    if (!surface) return;
    TakeShards();
    _shardPositions.clear();
    _indexesDestroyed.clear();
    _closestShards.clear();
    const float reach = distance * distance;
    float best = std::numeric_limits<float>::infinity();
    int nearest = -1;
    for (size_t i = 0; i < _shards.size(); ++i) {
        Shard* s = _shards[i];
        if (s->isDestroyed) continue;
        const float d = (impactPosition - s->worldPosition()).sqrMagnitude();
        if (d < best) {
            best = d;
            nearest = int(i);
        }
        if (d < reach) _closestShards.push_back(s);
    }
    if (nearest < 0) {
        PlaceBulletHole(impactPosition, normal, nearest);
        return;
    }
    Shard& shard = *_shards[size_t(nearest)];
    bool anyBroke = false;
    {
        Shard& sister = SisterOf(_shards, shard);
        shard.health -= damage;
        if (&sister != &shard) sister.health -= damage;
        if (CheckFragmentHealth(shard, sister)) {
            _indexesDestroyed.push_back(shard.positionIndex);
            if (&sister != &shard) _indexesDestroyed.push_back(sister.positionIndex);
            surface->totalDestroyedShards += 1;
            anyBroke = true;
        }
    }
    while (!_closestShards.empty()) {
        Shard* s = _closestShards.back();
        _closestShards.pop_back();
        // The nearest shard also lands in this list when it is in reach, and it has already taken
        // its damage above.
        if (s->positionIndex == shard.positionIndex) continue;
        Shard& sister = SisterOf(_shards, *s);
        s->health -= damage;
        if (&sister != s) sister.health -= damage;
        if (CheckFragmentHealth(*s, sister)) {
            _indexesDestroyed.push_back(s->positionIndex);
            if (s->sisterIndex >= 0) _indexesDestroyed.push_back(s->sisterIndex);
            surface->totalDestroyedShards += 1;
            anyBroke = true;
        }
    }
    // However many shards break, the debris gets one position, and the mesh refresh, the
    // publishing and the event each happen once per hit.
    _shardPositions.push_back(shard.worldPosition());
    if (anyBroke) {
        SpawnDebrisParticles(debrisMaterial, _shardPositions, impactPosition, &transform(), false, allowSound);
        surface->RefreshMesh();
        SweepBulletHoles();
        if (!_indexesDestroyed.empty()) Publish(_indexesDestroyed);
        meshRegenedEvent.Invoke();
        return;
    }
    PlaceBulletHole(impactPosition, normal, nearest);
}

// A surface without an indexer still breaks locally; its indexes are just not passed on.
void MeshDestructionHitable::Publish(const std::vector<int32_t>& indexes) {
    ShardexObject* surface = meshShardexObject.get();
    if (surface && surface->shardIndexer) surface->shardIndexer->SetIndexes(indexes);
}

// ---------------------------------------------------------------- bullet holes

void MeshDestructionHitable::PlaceBulletHole(engine::Vector3 impactPosition, engine::Vector3 normal, int shardIndex) {
    // The cast also yields null for a missing surface, so this one test covers both cases.
    if (!dynamic_cast<ShardexCustomMesh*>(meshShardexObject.get())) return;
    IBulletHoleSource* ring = engine::GetService<IBulletHoleSource>();
    BulletHoleEntity* hole = ring ? ring->GetBulletHole() : nullptr;
    if (!hole) return;
    // A hole handed out again leaves the list of the surface that held it.
    if (auto* previous = dynamic_cast<MeshDestructionHitable*>(hole->heldBy.get())) previous->ForgetHole(hole);
    engine::Transform& t = hole->transform();
    // The position has to be set before LookAt, which turns the hole towards a point one normal
    // away from the impact.
    t.SetPosition(impactPosition);
    hole->EnableHole();
    t.LookAt(impactPosition + normal);
    hole->assignedShard = shardIndex;
    hole->heldBy = this;
    bulletHoles.emplace_back(hole);
}

void MeshDestructionHitable::ForgetHole(const BulletHoleEntity* hole) {
    // This also runs when the hole was already held by the same surface, which keeps it from being
    // listed twice after it is placed again.
    std::erase_if(bulletHoles, [hole](const engine::Ref<BulletHoleEntity>& h) { return h.get() == hole; });
}

void MeshDestructionHitable::SweepBulletHoles() {
    if (bulletHoles.empty()) return;
    TakeShards();
    // The index moves on only when the entry stays, because an erase shifts the next hole into the
    // current slot.
    for (size_t i = 0; i < bulletHoles.size();) {
        BulletHoleEntity* hole = bulletHoles[i].get();
        if (!hole) {
            bulletHoles.erase(bulletHoles.begin() + std::ptrdiff_t(i));
            continue;
        }
        const int s = hole->assignedShard;
        // A hole that marks no shard of this surface goes with the first sweep.
        const bool gone = s < 0 || size_t(s) >= _shards.size() || _shards[size_t(s)]->isDestroyed;
        if (gone) {
            hole->DisableHole();
            // A hole that another surface has taken over keeps its new holder.
            if (hole->heldBy.get() == this) hole->heldBy = nullptr;
            bulletHoles.erase(bulletHoles.begin() + std::ptrdiff_t(i));
            continue;
        }
        ++i;
    }
}

// ---------------------------------------------------------------- explosions

void MeshDestructionHitable::OnThrowableImpactLocal(const std::string& throwableID, engine::Vector3 throwablePosition,
                                                    uint32_t throwableLayerMask, int32_t damageprofile,
                                                    engine::Component* detonationSource) {
    // The source is wrapped in a Ref because the routine outlives this call and the detonation may
    // be destroyed before it is needed at the end.
    StartRoutine(ExplosionImpactDelay(throwableID, throwablePosition, throwableLayerMask,
                                      static_cast<DamageProfile>(damageprofile),
                                      engine::Ref<engine::Component>(detonationSource)));
}

void MeshDestructionHitable::OnThrowableImpactLocal(const std::string& throwableID, engine::Vector3 throwablePosition,
                                                    uint32_t throwableLayerMask, int32_t damageprofile,
                                                    engine::Component* detonationSource, engine::Component* collider) {
    // The collider must be stored before the routine starts, since the routine takes its bounds
    // from this member. Anything other than a box collider stores null, and a box explosion then
    // damages nothing.
    _boxCollider = dynamic_cast<engine::BoxCollider*>(collider);
    OnThrowableImpactLocal(throwableID, throwablePosition, throwableLayerMask, damageprofile, detonationSource);
}

void MeshDestructionHitable::OnThrowableImpact(const std::string& /*throwableID*/, engine::Vector3 /*throwablePosition*/,
                                               uint32_t /*layermask*/) {}

// The parameters are taken by value because references to the caller's arguments could dangle
// after the first wait. Shards are tested in batches, and the mesh, debris and indexes follow
// together once the last batch is done.
engine::Routine MeshDestructionHitable::ExplosionImpactDelay(std::string throwableID, engine::Vector3 throwablePosition,
                                                             uint32_t throwableLayerMask, DamageProfile damageprofile,
                                                             engine::Ref<engine::Component> detonationSource) {
    ShardexObject* surface = meshShardexObject.get();
    if (!surface) co_return;
    const std::shared_ptr<backend::ExplosiveObject> throwable =
        std::dynamic_pointer_cast<backend::ExplosiveObject>(ItemCatalogue().GetItemFromIDSync(throwableID));
    if (!throwable) {
        engine::Debug::LogErrorf("{}: the explosion of item '{}' names no explosive; no shard is damaged",
                                 gameObject().GetName(), throwableID);
        co_return;
    }
    ++runningExplosions_;
    // The destructor lowers the count on each way out, including the early returns and the
    // destruction of a suspended coroutine.
    struct Running {
        int& count;
        ~Running() { --count; }
    } running{runningExplosions_};
    // Taken together with the shard pointers. A different value after a wait means that those
    // pointers must not be used any more.
    const int generation = surface->shardGeneration;
    std::vector<Shard*> fragments;
    surface->FillBaseShards(fragments);
    float throwableRadius = 0;
    if (damageprofile == DamageProfile::Box) {
        // The bounds are in the collider's local space, and shards are transformed into that space
        // before the test, so a rotated box is still checked as an axis-aligned one. With centre 0
        // and size 4 along x, a local x of 1.9 is inside and 2.1 is outside.
        if (engine::BoxCollider* box = _boxCollider.get()) _correctBounds = engine::Bounds(box->center(), box->size());
    } else if (damageprofile == DamageProfile::Sphere) {
        // The radius is the time of the last key of damageCurve, while the damage itself is read
        // from destructableDamageCurve. An empty curve leaves the radius at 0.
        if (!throwable->damageCurve.keys.empty()) throwableRadius = throwable->damageCurve.keys.back().time;
    }
    bool regenMesh = false;
    size_t iterator = 0;
    std::vector<int32_t> localIndexesDestroyed;
    std::vector<engine::Vector3> localShardPositions;
    const engine::Vector3 E = throwablePosition;
    const float m = throwable->destructableDamageMult;
    engine::Random& random = engine::Random::Global();

    while (iterator < fragments.size()) {
#if QM_DEVELOPER_BUILD
        // Developer builds draw the sight line of every shard tested on the gizmo overlay: to
        // the point that was tested when it is blocked, to the shard otherwise.
        const auto* sightLines = engine::FindService<GizmosUtils::LineSinkService>();
        auto drawSight = [&](engine::Vector3 to) {
            if (sightLines && *sightLines) (*sightLines)(E, to);
        };
#else
        auto drawSight = [](engine::Vector3) {};
#endif
        // The comparison includes the limit, so a batch holds one shard more than
        // batchHandleAmount. At 99 it is 100 a frame, and 250 shards take batches of 100, 100 and
        // 50. A continue inside still advances both counters.
        for (int counter = 0; float(counter) <= batchHandleAmount && iterator < fragments.size(); ++counter, ++iterator) {
            Shard& S = *fragments[iterator];
            const engine::Vector3 P = S.worldPosition();
            const engine::Vector3 toBlast = E - P;
            const float gap = toBlast.magnitude();
            // A shard right at the blast centre gets a zero direction instead of a division by
            // zero.
            const engine::Vector3 u = gap > 1e-5f ? toBlast * (1.0f / gap) : engine::Vector3{};
            float D = 0;
            if (damageprofile == DamageProfile::Box) {
                // Fetched again for each shard because the collider can disappear between frames.
                engine::BoxCollider* box = _boxCollider.get();
                if (!box) continue;
                _pointBoxSpace = box->transform().InverseTransformPoint(P);
                if (!_correctBounds.Contains(_pointBoxSpace)) continue;
                const float d = gap;
                drawSight(P);
                // Any hit on the way shields the shard. Below 0.001 the ray is skipped, as its
                // direction would come from dividing by almost nothing.
                if (d > 0.001f &&
                    engine::Physics::RaycastAll(E, (P - E) * (1.0f / d), std::span(_raycastHitBuffer), d,
                                                throwableLayerMask, engine::QueryTriggerInteraction::Ignore) > 0)
                    continue;
                D = throwable->destructableDamageCurve.Evaluate(d) * throwable->maxDamage;
            } else if (damageprofile == DamageProfile::Sphere) {
                // The sight line stops 0.1 before the shard, on the blast's side, so that a
                // collider at the shard itself does not block it. A shard 5 away is tested with a
                // ray of 4.9.
                const engine::Vector3 T = P + u * 0.1f;
                const float len = (T - E).magnitude();
                if (len > 0.001f &&
                    engine::Physics::RaycastAll(E, (T - E) * (1.0f / len), std::span(_raycastHitBuffer), len,
                                                throwableLayerMask, engine::QueryTriggerInteraction::Ignore) > 0) {
                    drawSight(T);
                    continue;
                }
                drawSight(P);
                const float d = gap;
                if (d > throwableRadius) continue;
                D = throwable->destructableDamageCurve.Evaluate(d) * throwable->maxDamage;
            }
            // The multiplier may lie on either side of 1, so the bounds are sorted. A damage of 40
            // gives 20 to 40 with 0.5, and 40 to 60 with 1.5.
            const float lo = std::min(D * m, D), hi = std::max(D * m, D);
            Shard& sister = SisterOf(fragments, S);
            S.health -= random.Range(lo, hi);
            // Drawn separately, so the two faces can lose different amounts, and drawn even
            // without a sister, so each damaged shard uses two random numbers.
            const float sisterLoss = random.Range(lo, hi);
            if (&sister != &S) sister.health -= sisterLoss;
            if (CheckFragmentHealth(S, sister)) {
                regenMesh = true;
                // The cap limits the debris positions only; each broken shard is still listed in
                // the indexes.
                if (localShardPositions.size() < kMaxExplosionDebris) localShardPositions.push_back(P);
                localIndexesDestroyed.push_back(int32_t(iterator));
                if (S.sisterIndex >= 0) localIndexesDestroyed.push_back(S.sisterIndex);
            }
        }
        // The wait follows the last batch too, so the results below appear a frame after the final
        // shard was tested.
        co_await engine::NextFrame{};
        // The surface laid its grid anew meanwhile: these shard records are gone.
        surface = meshShardexObject.get();
        if (!surface || surface->shardGeneration != generation) co_return;
    }

    if (regenMesh) {
        // The total also carries the losses of earlier hits. The division below is in whole
        // numbers: with 100 shards the limit is 33, and a total of 34 unbuilds the wall.
        surface->totalDestroyedShards += int(localIndexesDestroyed.size());
        // A reinforced wall that lost more than a third of its cells is unbuilt instead.
        if (dynamic_cast<ICutMeshSurface*>(surface) && int(fragments.size()) / 3 < surface->totalDestroyedShards) {
            UnbuildFortification(*surface);
            co_return;
        }
        surface->RefreshMesh();
        bool sound = false;
        if (auto* detonation = dynamic_cast<gadgets::DetonationComponent*>(detonationSource.get())) {
            auto& materials = detonation->explosionMaterials;
            // The matching entry is taken out of the detonation's own list, so when several
            // surfaces of one material are caught in the same blast, a later one finds no entry
            // left and stays silent.
            if (auto it = std::find(materials.begin(), materials.end(), debrisMaterial); it != materials.end()) {
                sound = true;
                materials.erase(it);
            }
        }
        SpawnDebrisParticles(debrisMaterial, localShardPositions, E, &transform(), true, sound);
        SweepBulletHoles();
        meshRegenedEvent.Invoke();
    }
    if (!localIndexesDestroyed.empty() && surface->shardIndexer) surface->shardIndexer->SetIndexes(localIndexesDestroyed);
}

}  // namespace quelmark::destruction

using QmMeshDestructionHitable = quelmark::destruction::MeshDestructionHitable;
// The short alias is needed because the macro builds a function name from its argument, which a
// qualified name could not form.
QM_REFLECT(QmMeshDestructionHitable) {
    using T = quelmark::destruction::MeshDestructionHitable;
    engine::reflect::Type<T>("MeshDestructionHitable")
        .Base<quelmark::DestructibleHitable>()
        .Field("meshShardexObject", &T::meshShardexObject)
        .Field("material", &T::material)
        .Field("batchHandleAmount", &T::batchHandleAmount)
        .Field("isInPool", &T::isInPool);
}
namespace quelmark::destruction {
// Wraps the function generated by the macro, so the registration runs when this is called and not
// during static initialisation.
void RegisterHitableTypes() { QmReflect_QmMeshDestructionHitable(); }
}  // namespace quelmark::destruction

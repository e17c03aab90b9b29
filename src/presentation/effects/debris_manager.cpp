/*
 * Throws physical debris from a fixed pool when something breaks. The manager creates inactive
 * pieces per material and holds one burst component per material; a spawn request goes to that
 * component, which starts a routine and may play a sound. The routine draws pieces back from the
 * manager's pool, places and pushes them, waits, then turns them off one by one. Each piece also
 * turns its body off by its own timers, so it can go to rest before the routine reaches it. The
 * manager has to be enabled for pieces to be found.
 */
#include "presentation/effects/debris_manager.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/audio/fmod_extensions.hpp"
#include "core/entity.hpp"
#include "core/pooling.hpp"
#include "core/services/audio_services.hpp"
#include "engine/log.hpp"
#include "engine/prefab.hpp"
#include "engine/random.hpp"
#include "engine/reflect.hpp"
#include "engine/time.hpp"

namespace quelmark::presentation {

namespace {

// The most recently enabled manager; null when that one is disabled.
DebrisManager* g_instance = nullptr;

bool IsFinite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A rotation drawn uniformly over all orientations.
engine::Quaternion RandomRotation() {
    engine::Random& random = engine::Random::Global();
    const float u1 = random.value();
    const float u2 = random.Range(0.0f, 2.0f * engine::Mathf::PI);
    const float u3 = random.Range(0.0f, 2.0f * engine::Mathf::PI);
    // The squares of a and b add up to 1, so the quaternion has unit length without normalising.
    // With u1 at 0.25 the two pairs carry 0.75 and 0.25 of it.
    const float a = std::sqrt(1.0f - u1);
    const float b = std::sqrt(u1);
    return engine::Quaternion{a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)};
}

const char* MaterialName(DebrisMaterial m) {
    switch (m) {
        case DebrisMaterial::WOOD: return "WOOD";
        case DebrisMaterial::METAL: return "METAL";
        case DebrisMaterial::DRYWALL: return "DRYWALL";
    }
    // Reached for a value outside the enumeration, so log messages always have a name to print.
    return "UNKNOWN";
}

}  // namespace

// ---- TurnOffRigidbody

void TurnOffRigidbody::Awake() {
    // A body that is already assigned is kept.
    if (!rb) rb = GetComponentInChildren<engine::Rigidbody>(true);
}

// Pieces are reused, so both timers restart whenever the component is enabled.
void TurnOffRigidbody::OnEnable() {
    time = 0;
    forceTime = 0;
}

// Two limits work side by side: time counts only continuous rest and returns to zero on movement,
// while forceTime counts on regardless and ends even a piece that is still moving. With a
// gracePeriod of 2, a piece that rests 1.5 seconds, is knocked and rests again needs more than 2
// new seconds.
void TurnOffRigidbody::Update() {
    engine::Rigidbody* body = rb.get();
    const float dt = engine::Time::deltaTime();
    // Only the body's object is switched off. If it is a child, this component can go on running,
    // and the test then keeps it from timing a body that is already off.
    if (body && body->gameObject().activeSelf()) {
        if (forceTime >= forceTurnOffTime) {
            body->gameObject().SetActive(false);
        } else if (body->velocity() == zero) {
            time += dt;
            if (time > gracePeriod) body->gameObject().SetActive(false);
        } else {
            time = 0;
        }
    }
    forceTime += dt;
}

// ---- CollisionParticleComponent

void CollisionParticleComponent::Burst(const std::vector<engine::Vector3>& shardPositions,
                                       engine::Vector3 impactPosition, engine::Transform* destTransform,
                                       bool explosion, bool allowSound) {
    // The count includes positions that are dropped below as not finite. With a threshold of 10,
    // nine positions make a small burst and ten a large one.
    const BurstType type =
        static_cast<int>(shardPositions.size()) < largeBurstThreshold ? BurstType::SMALL : BurstType::LARGE;
    // The member is for the sound; the routine gets its own copy of the type, so a later burst
    // does not change the piece sizes of one still running.
    burstType = type;
    // The routine keeps its own copy: callers reuse their position lists.
    std::vector<engine::Vector3> positions;
    positions.reserve(shardPositions.size());
    // A position that is not finite would pass on to the piece's transform and its push, so it is
    // left out here.
    for (const engine::Vector3& p : shardPositions)
        if (IsFinite(p)) positions.push_back(p);
    if (positions.size() != shardPositions.size())
        engine::Debug::LogWarningf("(CollisionParticleComponent - Burst) skipped {} debris positions that are not finite",
                                   shardPositions.size() - positions.size());
    // The list is moved away here, so the size comparison above has to come first. The destination
    // travels as a reference that can be resolved again when the routine runs, not as a raw
    // pointer.
    StartRoutine(BurstRoutine(std::move(positions), impactPosition, engine::Ref<engine::Transform>(destTransform),
                              explosion, type));
    if (allowSound) PlayBurstSound(impactPosition);
}

void CollisionParticleComponent::PlayBurstSound(engine::Vector3 impactPosition) {
    const GlobalFmodEvent& event = burstType == BurstType::SMALL ? smallBurstAudio : largeBurstAudio;
    // An event without a path means no sound is set up, which is not worth a warning.
    if (event.eventPath.empty()) return;
    // Both burst sizes read the room parameter from the large burst's list at index 1, so that
    // list is checked even when the small sound plays.
    if (event.parameters.empty() || largeBurstAudio.parameters.size() < 2) {
        engine::Debug::LogWarning(
            "(CollisionParticleComponent - Burst) the burst sounds need the occlusion parameter and the large burst's "
            "room parameter at index 1; the sound is skipped");
        return;
    }
    const float occlusion = AudioManager::ComputeOcclusion(impactPosition, false);
    const EnvironmentSizeType room = AudioManager::GetSpatialEnvironmentRoom(impactPosition);
    // For a small burst this pairs the small event's first parameter with the occlusion and the
    // large event's second parameter with the room type as a number.
    const std::array<AudioParameter, 2> parameters{
        AudioParameter{event.parameters[0], occlusion},
        AudioParameter{largeBurstAudio.parameters[1], static_cast<float>(room)}};
    FmodExtensions::PlayOneShot(event, impactPosition, parameters);
}

// Places the pieces of one burst, spread over frames when there are many, and turns them off again
// after a random delay. The parameters are taken by value because the routine outlives the call
// that started it.
engine::Routine CollisionParticleComponent::BurstRoutine(std::vector<engine::Vector3> positions,
                                                          engine::Vector3 impactPosition,
                                                          engine::Ref<engine::Transform> destTransform, bool explosion,
                                                          BurstType type) {
    // The destination is read once before the first wait and only its direction is kept, so it may
    // disappear later without harm to the routine.
    const engine::Transform* dest = destTransform.get();
    const engine::Vector3 forward = dest ? dest->forward() : engine::Vector3::forward();
    const int n = static_cast<int>(positions.size());
    std::vector<engine::Ref<TurnOffRigidbody>> placed;
    // Explosions, and other bursts with more positions than batchThreshold, place one piece per
    // position. A smaller burst that is not an explosion places piecesToSpawnOnNonExplosion
    // pieces, all at the first position. An explosion without positions places nothing.
    if (n > 0 && (explosion || n > batchThreshold)) {
        // A batch size of zero or less becomes 1, which also keeps the division below valid.
        const int perBatch = batchAfterEvery > 0 ? batchAfterEvery : 1;
        const int batches = n / perBatch;
        placed.reserve(static_cast<size_t>(n));
        int next = 0;
        // With 12 positions and a batch size of 5 there are two full batches, each followed by a
        // frame's wait; the loop after them places the remaining 2 together.
        for (int b = 0; b < batches; ++b) {
            for (int i = 0; i < perBatch && next < n; ++i, ++next)
                ParsePiece(positions[static_cast<size_t>(next)], impactPosition, forward, explosion, type, placed);
            co_await engine::NextFrame{};
        }
        for (; next < n; ++next)
            ParsePiece(positions[static_cast<size_t>(next)], impactPosition, forward, explosion, type, placed);
    } else if (!explosion) {
        // With no positions the pieces start at the impact.
        const engine::Vector3 at = n > 0 ? positions[0] : impactPosition;
        // A negative setting would turn into a huge size in the conversion, so it is raised to
        // zero first.
        placed.reserve(static_cast<size_t>(std::max(piecesToSpawnOnNonExplosion, 0)));
        for (int i = 0; i < piecesToSpawnOnNonExplosion; ++i)
            ParsePiece(at, impactPosition, forward, explosion, type, placed);
    }
    co_await engine::WaitSeconds{engine::Random::Global().Range(minDespawnTime, maxDespawnTime)};
    co_await engine::NextFrame{};
    // Turning off one piece per frame spreads the cost: 12 pieces take 12 frames. A piece
    // destroyed in the meantime is skipped but still uses its frame.
    for (const engine::Ref<TurnOffRigidbody>& piece : placed) {
        if (TurnOffRigidbody* p = piece.get()) p->gameObject().SetActive(false);
        co_await engine::NextFrame{};
    }
}

// Takes the next pooled piece, resets what its last use left behind, gives it a random turn and
// size, and pushes it. Without a manager or a usable piece it returns quietly, so a burst may show
// fewer pieces than asked for.
void CollisionParticleComponent::ParsePiece(engine::Vector3 position, engine::Vector3 impactPosition,
                                            engine::Vector3 forward, bool explosion, BurstType type,
                                            std::vector<engine::Ref<TurnOffRigidbody>>& placed) {
    DebrisManager* manager = DebrisManager::instance();
    TurnOffRigidbody* piece = manager ? manager->GetPiece(debrisMaterial) : nullptr;
    if (!piece) return;
    engine::Transform& t = piece->transform();
    t.SetPosition(position + engine::Vector3{0, spawnUpwardsMultiplier, 0});
    piece->gameObject().SetActive(true);
    engine::Rigidbody* body = piece->rb.get();
    // TurnOffRigidbody may have switched off the body's own object while the piece stayed active,
    // so it is woken separately.
    if (body) body->gameObject().SetActive(true);
    // A piece taken while still active does not go through OnEnable again, so its timers are reset
    // here too.
    piece->time = 0;
    piece->forceTime = 0;
    // The scale goes back to one before the size is multiplied in; otherwise reuse would compound
    // it, and a size of 0.5 drawn twice would give 0.25.
    t.SetLocalScale(engine::Vector3::one());
    t.SetRotation(RandomRotation());
    engine::Random& random = engine::Random::Global();
    const float size = type == BurstType::SMALL ? random.Range(minSmallPieceSize, maxSmallPieceSize)
                                                : random.Range(minPieceSize, maxPieceSize);
    t.SetLocalScale(t.localScale() * size);
    if (body) {
        // A body on a child goes back to the piece's origin.
        if (&body->transform() != &t) body->transform().SetLocalPosition(engine::Vector3::zero());
        // Clears the motion left from the previous use, so that only the new push counts.
        body->SetVelocity(engine::Vector3::zero());
        // The push one fixed step of that force gives, as a velocity change: a piece woken
        // this frame has no simulated body yet, and a plain force would be lost on it.
        const float force = random.Range(minExplosionForce, maxExplosionForce) * engine::Time::fixedDeltaTime() /
                            std::max(body->mass(), 1e-6f);
        // A drawn force of 300 with a step of 0.02 and a mass of 2 gives a push of 3; the small
        // lower bound on the mass avoids division by zero. In an explosion each piece is pushed
        // from behind its own position, with the configured range and half the upward setting.
        // Otherwise all pieces are pushed from behind the common impact point, within a radius of
        // 1.
        if (explosion)
            body->AddExplosionForce(force, position - forward * spawnForwardMultiplier, explosionRange,
                                    explosionUpwards * 0.5f, engine::ForceMode::VelocityChange);
        else
            body->AddExplosionForce(force, impactPosition - forward * spawnForwardMultiplier, 1.0f, explosionUpwards,
                                    engine::ForceMode::VelocityChange);
    }
    // Recorded so that the routine can turn the piece off at the end.
    placed.emplace_back(piece);
}

// This also stops the part that turns pieces off, so pieces already placed are left to their own
// timers.
void CollisionParticleComponent::OnDisable() { StopAllRoutines(); }

// ---- DebrisManager

DebrisManager* DebrisManager::instance() { return g_instance; }

void DebrisManager::OnEnable() {
    g_instance = this;
    token_ = engine::RegisterService<IDebrisSpawner>(static_cast<IDebrisSpawner*>(this));
    // The pool is built only while it is empty, so enabling the manager again does not add a
    // second set of pieces.
    if (debris.empty()) CreatePieces();
    if (particles.empty()) FetchBurstComponents();
}

void DebrisManager::OnDisable() {
    token_ = {};
    // The pointer is cleared only if it is still this object, so disabling an older manager does
    // not remove a newer one.
    if (g_instance == this) g_instance = nullptr;
}

void DebrisManager::CreatePieces() {
    // The setting is converted to a whole number; zero or less creates no pieces.
    const int count = piecesToSpawn > 0 ? static_cast<int>(piecesToSpawn) : 0;
    engine::Random& random = engine::Random::Global();
    for (auto& [material, templates] : objectsToInstantiate) {
        // This creates the holder even for a material without templates. GetPiece treats such an
        // empty holder like a missing one.
        DebrisHolder& holder = debris[material];
        const int n = static_cast<int>(templates.size());
        if (n == 0) {
            engine::Debug::LogWarningf("(DebrisManager) Debris material {} has no piece templates", MaterialName(material));
            continue;
        }
        holder.debrisRigidBodies.reserve(holder.debrisRigidBodies.size() + static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Drawn among the first n - 1 templates; the last only when it is the only one.
            const int index = n > 1 ? random.Range(0, n - 1) : 0;
            engine::GameObject* original = templates[static_cast<size_t>(index)].get();
            if (!original) continue;
            engine::GameObject* go =
                engine::Instantiate(original, transform().position(), transform().rotation(), &transform());
            if (!go) continue;
            TurnOffRigidbody* piece = go->GetComponent<TurnOffRigidbody>();
            // Templates need not carry the component; it is added here when missing, since the
            // pool stores and times pieces through it.
            if (!piece) piece = go->AddComponent<TurnOffRigidbody>();
            if (!piece->rb) piece->rb = go->GetComponentInChildren<engine::Rigidbody>(true);
            holder.debrisRigidBodies.emplace_back(piece);
            // New pieces wait inactive until ParsePiece wakes them.
            go->SetActive(false);
        }
    }
}

void DebrisManager::FetchBurstComponents() {
    for (auto& [material, identity] : particlesToInstantiate) {
        // An entry that is already there is kept. When no entity or no burst component is found,
        // the material stays without an entry and SpawnParticles warns about it.
        if (particles.contains(material)) continue;
        Entity* entity = PoolingManager::GetFromPool(identity, true, false, std::nullopt, false, nullptr);
        if (!entity) continue;
        if (CollisionParticleComponent* c = entity->GetComponent<CollisionParticleComponent>())
            particles[material] = engine::Ref<CollisionParticleComponent>(c);
    }
}

TurnOffRigidbody* DebrisManager::GetPiece(DebrisMaterial debrisMaterial) {
    auto it = debris.find(debrisMaterial);
    if (it == debris.end() || it->second.debrisRigidBodies.empty()) return nullptr;
    DebrisHolder& holder = it->second;
    // The pool is used as a ring: with three pieces and the iterator at 0, the next calls return
    // 1, 2 and 0. Pieces still in use are not skipped, so a large burst takes back the ones handed
    // out longest ago. The result is null if the piece itself is gone.
    ++holder.iterator;
    if (holder.iterator >= static_cast<int>(holder.debrisRigidBodies.size()) || holder.iterator < 0) holder.iterator = 0;
    return holder.debrisRigidBodies[static_cast<size_t>(holder.iterator)].get();
}

void DebrisManager::SpawnParticlesStatic(DebrisMaterial debrisMat, const std::vector<engine::Vector3>& debrisPositions,
                                         engine::Vector3 destructionPosition, engine::Transform* destTransform,
                                         bool explosion, bool allowSound) {
    SpawnDebrisParticles(debrisMat, debrisPositions, destructionPosition, destTransform, explosion, allowSound);
}

void DebrisManager::SpawnParticles(DebrisMaterial debrisMat, const std::vector<engine::Vector3>& debrisPositions,
                                   engine::Vector3 destructionPosition, engine::Transform* destTransform,
                                   bool explosion, bool allowSound) {
    auto it = particles.find(debrisMat);
    // A missing entry and a reference that no longer resolves are treated alike.
    CollisionParticleComponent* burst = it != particles.end() ? it->second.get() : nullptr;
    if (!burst) {
        engine::Debug::LogWarningf("(DebrisManager - SpawnParticles) Debris manager doesn't contain particles of type: {}",
                                   MaterialName(debrisMat));
        return;
    }
    burst->Burst(debrisPositions, destructionPosition, destTransform, explosion, allowSound);
}

}  // namespace quelmark::presentation

using QmTurnOffRigidbody = quelmark::presentation::TurnOffRigidbody;
QM_REFLECT(QmTurnOffRigidbody) {
    using T = quelmark::presentation::TurnOffRigidbody;
    // The two timers are left out, since they are reset on each use.
    engine::reflect::Type<T>("TurnOffRigidbody")
        .Base<engine::Component>()
        .Field("rb", &T::rb)
        .Field("forceTurnOffTime", &T::forceTurnOffTime)
        .Field("gracePeriod", &T::gracePeriod);
}

using QmCollisionParticleComponent = quelmark::presentation::CollisionParticleComponent;
QM_REFLECT(QmCollisionParticleComponent) {
    using T = quelmark::presentation::CollisionParticleComponent;
    engine::reflect::Type<T>("CollisionParticleComponent")
        .Base<engine::Component>()
        .Field("debrisMaterial", &T::debrisMaterial)
        .Field("minExplosionForce", &T::minExplosionForce)
        .Field("maxExplosionForce", &T::maxExplosionForce)
        .Field("explosionRange", &T::explosionRange)
        .Field("explosionUpwards", &T::explosionUpwards)
        .Field("piecesToSpawnOnNonExplosion", &T::piecesToSpawnOnNonExplosion)
        .Field("pieceOffset", &T::pieceOffset)
        .Field("minPieceSize", &T::minPieceSize)
        .Field("maxPieceSize", &T::maxPieceSize)
        .Field("minSmallPieceSize", &T::minSmallPieceSize)
        .Field("maxSmallPieceSize", &T::maxSmallPieceSize)
        .Field("minDespawnTime", &T::minDespawnTime)
        .Field("maxDespawnTime", &T::maxDespawnTime)
        .Field("spawnForwardMultiplier", &T::spawnForwardMultiplier)
        .Field("spawnUpwardsMultiplier", &T::spawnUpwardsMultiplier)
        .Field("batchThreshold", &T::batchThreshold)
        .Field("batchAfterEvery", &T::batchAfterEvery)
        .Field("largeBurstThreshold", &T::largeBurstThreshold)
        .Field("largeBurstAudio", &T::largeBurstAudio)
        .Field("smallBurstAudio", &T::smallBurstAudio)
        .Field("maxPitch", &T::maxPitch)
        .Field("minPitch", &T::minPitch);
}

using QmDebrisManager = quelmark::presentation::DebrisManager;
QM_REFLECT(QmDebrisManager) {
    using T = quelmark::presentation::DebrisManager;
    // The piece pool is not registered; OnEnable builds it from the templates. The burst
    // components are registered, and if any are already present OnEnable does not fetch more.
    engine::reflect::Type<T>("DebrisManager")
        .Base<engine::Component>()
        .Field("objectsToInstantiate", &T::objectsToInstantiate)
        .Field("particles", &T::particles)
        .Field("piecesToSpawn", &T::piecesToSpawn);
}

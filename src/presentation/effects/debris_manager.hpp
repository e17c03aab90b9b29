#pragma once
// Debris of broken surfaces and fortifications: the scene's pool of physical pieces per
// material (DebrisManager), the burst that places and pushes them (CollisionParticleComponent,
// one per material) and the piece component that switches its body off once it rests
// (TurnOffRigidbody). The manager registers itself as the IDebrisSpawner service while it is
// enabled; the destructible surfaces, the destruction manager and the fortifications reach it
// through SpawnDebrisParticles. Everything here only shows what the server already decided.

#include <map>
#include <vector>

#include "core/audio/global_fmod_event.hpp"
#include "core/debris_material.hpp"
#include "core/identity_type.hpp"
#include "core/services/debris_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "engine/transform.hpp"

namespace quelmark::presentation {

// MEDIUM is never chosen.
enum class BurstType { SMALL = 0, MEDIUM = 1, LARGE = 2 };

// On every debris piece: switches the piece's rigid body off after gracePeriod seconds at rest
// or forceTurnOffTime seconds after it was placed, whichever comes first.
class TurnOffRigidbody : public engine::Component {
public:
    // The body on the piece or one of its children (found when the piece wakes).
    engine::Ref<engine::Rigidbody> rb;
    float forceTurnOffTime = 5;
    float gracePeriod = 1;
    engine::Vector3 zero{};
    // Seconds at rest, and seconds since the piece was placed.
    float time = 0;
    float forceTime = 0;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    const char* typeName() const override { return "TurnOffRigidbody"; }
};

// The pieces of one material, handed out round robin.
struct DebrisHolder {
    std::vector<engine::Ref<TurnOffRigidbody>> debrisRigidBodies;
    int iterator = -1;
};

// The burst of one material: places pieces at the given positions (batched over frames for
// explosions and large bursts), pushes them away and plays the burst sound; each burst hands
// its pieces back 10 to 20 s later, one per frame.
class CollisionParticleComponent : public engine::Component {
public:
    DebrisMaterial debrisMaterial = DebrisMaterial::WOOD;
    float minExplosionForce = 10;
    float maxExplosionForce = 20;
    float explosionRange = 5;
    float explosionUpwards = 1;
    int piecesToSpawnOnNonExplosion = 4;
    float pieceOffset = 1;  // authored; not used
    float minPieceSize = 0.5f;
    float maxPieceSize = 1;
    float minSmallPieceSize = 0.1f;
    float maxSmallPieceSize = 0.5f;
    float minDespawnTime = 10;
    float maxDespawnTime = 20;
    float spawnForwardMultiplier = 0.1f;
    float spawnUpwardsMultiplier = 0.2f;
    int batchThreshold = 50;
    int batchAfterEvery = 10;
    int largeBurstThreshold = 4;
    // Index 0 of each takes the occlusion; index 1 of largeBurstAudio names the room parameter
    // of both sounds.
    GlobalFmodEvent largeBurstAudio;
    GlobalFmodEvent smallBurstAudio;
    float maxPitch = 1.5f;  // authored; not used
    float minPitch = 0.5f;  // authored; not used
    BurstType burstType = BurstType::SMALL;

    // Places and pushes pieces for the given positions; the first placement step runs before
    // it returns. Positions that are not finite are skipped.
    void Burst(const std::vector<engine::Vector3>& shardPositions, engine::Vector3 impactPosition,
               engine::Transform* destTransform, bool explosion, bool allowSound);

    void OnDisable() override;
    const char* typeName() const override { return "CollisionParticleComponent"; }

private:
    engine::Routine BurstRoutine(std::vector<engine::Vector3> positions, engine::Vector3 impactPosition,
                                 engine::Ref<engine::Transform> destTransform, bool explosion, BurstType type);
    void ParsePiece(engine::Vector3 position, engine::Vector3 impactPosition, engine::Vector3 forward, bool explosion,
                    BurstType type, std::vector<engine::Ref<TurnOffRigidbody>>& placed);
    void PlayBurstSound(engine::Vector3 impactPosition);
};

class DebrisManager : public engine::Component, public IDebrisSpawner {
public:
    // The manager of the scene, set while it is enabled.
    static DebrisManager* instance();

    // Piece templates per material (authored).
    std::map<DebrisMaterial, std::vector<engine::Ref<engine::GameObject>>> objectsToInstantiate;
    // The pooled identity of each material's burst component (authored).
    std::map<DebrisMaterial, IdentityPtr> particlesToInstantiate;
    std::map<DebrisMaterial, DebrisHolder> debris;
    // Each material's burst component: authored beside the templates, or else taken from the
    // pool by particlesToInstantiate when the manager is first enabled.
    std::map<DebrisMaterial, engine::Ref<CollisionParticleComponent>> particles;
    float piecesToSpawn = 100;

    // The entry point of every debris burst; logs and skips without a manager or a burst
    // component of the material.
    static void SpawnParticlesStatic(DebrisMaterial debrisMat, const std::vector<engine::Vector3>& debrisPositions,
                                     engine::Vector3 destructionPosition, engine::Transform* destTransform,
                                     bool explosion, bool allowSound);
    void SpawnParticles(DebrisMaterial debrisMat, const std::vector<engine::Vector3>& debrisPositions,
                        engine::Vector3 destructionPosition, engine::Transform* destTransform, bool explosion,
                        bool allowSound) override;
    // The next piece of the material, round robin (a piece still in use is taken over); none
    // for a material without pieces.
    TurnOffRigidbody* GetPiece(DebrisMaterial debrisMaterial);

    void OnEnable() override;
    void OnDisable() override;
    const char* typeName() const override { return "DebrisManager"; }

private:
    void CreatePieces();
    void FetchBurstComponents();
    engine::ServiceToken token_;
};

}  // namespace quelmark::presentation

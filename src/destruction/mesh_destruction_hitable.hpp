#pragma once
// The hit receiver of one destructible surface (on the surface's collider, tagged "Breakable",
// beside or above its ShardexObject). Shots and blows damage the intact shard nearest the hit
// and its sister on the other face (area hits also every intact shard within a distance);
// broken pairs are flagged at once, the surface rebuilds at the end of the frame, debris
// bursts, bullet holes on broken shards are swept, the broken indexes are published through
// the surface's synchronised list and the surface's MeshRegened is raised. A hit that breaks
// nothing leaves a bullet hole from the game mode's ring on a custom mesh.
//
// Explosions run a routine per blast (ExplosionImpactDelay): batchHandleAmount + 1 shards a
// frame, each tested for line of sight and damaged by the explosive's destructible-damage
// curve, then one finishing step a frame after the last batch. Disabling the component stops
// its routines; damage already dealt stays, nothing is rebuilt or published for it.

#include <array>
#include <string>
#include <vector>

#include "core/event_manager.hpp"
#include "core/services/hit_services.hpp"
#include "destruction/shardex_object.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "gadgets/detonation_component.hpp"
#include "net/replication/networked_objects.hpp"

namespace quelmark::destruction {

// A surface was damaged and regenerated (no payload); each hitable owns one.
class MeshRegened : public EventManager<MeshRegened> {};

using gadgets::DamageProfile;
class WindowDoorShard;

class MeshDestructionHitable : public DestructibleHitable, public IHitable {
public:
    // Shards handled per frame by an explosion routine, less one; 1000 after the validation hook.
    static constexpr float kDefaultBatchHandleAmount = 15;
    static constexpr float kValidatedBatchHandleAmount = 1000;
    // At most this many debris positions per explosion.
    static constexpr size_t kMaxExplosionDebris = 100;

    engine::Ref<ShardexObject> meshShardexObject;
    float batchHandleAmount = kDefaultBatchHandleAmount;
    // Holes attached to this surface, in the order they were placed.
    std::vector<engine::Ref<BulletHoleEntity>> bulletHoles;
    bool isInPool = false;
    MeshRegened meshRegenedEvent;

    MeshDestructionHitable();

    // Finds the surface when unset: on this object, else the first among the children
    // (inactive ones included). A negative batchHandleAmount is logged and clamped to 0.
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    // The authoring tool's validation hook.
    void OnValidate() { batchHandleAmount = kValidatedBatchHandleAmount; }

    // ---- hits
    void OnHitImpact(float damage, engine::Vector3 impactPosition, engine::Vector3 normal, float distance,
                     bool allowSound) override;
    void OnHitImpactMultiShard(float damage, engine::Vector3 impactPosition, engine::Vector3 normal, float distance,
                               bool allowSound) override;
    // Both shards flagged destroyed when the first one's health is at or below 0.
    static bool CheckFragmentHealth(Shard& fragment, Shard& sisterFragment);
    // The same rule for two cells of a cut mesh.
    static bool CheckFragmentHealth(WindowDoorShard& fragment, WindowDoorShard& sisterFragment);

    // ---- explosions
    void OnThrowableImpactLocal(const std::string& throwableID, engine::Vector3 throwablePosition,
                                uint32_t throwableLayerMask, int32_t damageprofile,
                                engine::Component* detonationSource) override;
    void OnThrowableImpactLocal(const std::string& throwableID, engine::Vector3 throwablePosition,
                                uint32_t throwableLayerMask, int32_t damageprofile, engine::Component* detonationSource,
                                engine::Component* collider) override;
    // Looks up the network manager; nothing else.
    void OnThrowableImpact(const std::string& throwableID, engine::Vector3 throwablePosition, uint32_t layermask);
    engine::Routine ExplosionImpactDelay(std::string throwableID, engine::Vector3 throwablePosition,
                                         uint32_t throwableLayerMask, DamageProfile damageprofile,
                                         engine::Ref<engine::Component> detonationSource);

    // ---- IHitable: a surface takes damage only through the hit operations.
    ImpactMaterial impactMaterial() const { return material; }
    void DecreaseHealth(const DecreaseHealthEvent& /*event*/) override {}
    void AddHealth(const AddHealthEvent& /*event*/) override {}
    void DecreaseHealth(float /*baseDamage*/, TypeOfHit /*typeOfHit*/) override {}
    void SetAssociatedColliderHolder() {}

    // Hides and drops the holes whose shard is destroyed (or that mark none).
    void SweepBulletHoles();
    // Takes a hole out of this surface's list (it now marks another place).
    void ForgetHole(const BulletHoleEntity* hole);

    // Explosion routines running now.
    int runningExplosions() const { return runningExplosions_; }
    const char* typeName() const override { return "MeshDestructionHitable"; }

private:
    // The intact shard nearest the position (ties: the lower index); -1 for none.
    int FindNearest(engine::Vector3 impactPosition) const;
    void PlaceBulletHole(engine::Vector3 impactPosition, engine::Vector3 normal, int shardIndex);
    void Publish(const std::vector<int32_t>& indexes);
    // The zone on the cut mesh's object or its nearest ancestor: unbuilt here with debris, and
    // its synchronised "constructed" set false.
    void UnbuildFortification(ShardexObject& cutMesh);
    // The surface's shard list into _shards.
    void TakeShards();

    std::vector<Shard*> _shards;
    std::vector<Shard*> _closestShards;
    std::vector<engine::Vector3> _shardPositions;
    std::vector<int32_t> _indexesDestroyed;
    std::array<engine::RaycastHit, 1> _raycastHitBuffer{};
    engine::Vector3 _pointBoxSpace;
    engine::Ref<engine::BoxCollider> _boxCollider;
    engine::Bounds _correctBounds;
    int runningExplosions_ = 0;
};

void RegisterHitableTypes();

}  // namespace quelmark::destruction

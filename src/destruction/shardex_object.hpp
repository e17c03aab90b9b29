#pragma once
// The base of every destructible surface and its shard records. A two-faced grid surface of W
// points per row and H rows per face has 2·W·H shards (W·H with one face); the shard at column
// x, row y of face f (0 front, 1 back) has index f·W·H + y·W + x, which every destroyed-index
// list uses, and its sister is the same place on the other face.

#include <memory>
#include <vector>

#include "core/services/destruction_services.hpp"
#include "core/services/disposable_component.hpp"
#include "engine/math.hpp"
#include "net/replication/replication_records.hpp"

namespace quelmark {
class NetworkView;
}

namespace quelmark::destruction {

// One point of a surface's grid with its three jagged edge points.
class ShardType : public Shard {
public:
    bool isCorner = false;  // a corner of its face
    bool isEdge = false;    // on the border of its face (corners included)
    int positionRegionIndex = 0;
    int xEdgeIndex = 0;   // mesh vertex of the edge point toward the +x neighbour
    int yEdgeIndex = 0;   // mesh vertex of the edge point toward the +y neighbour
    int yxEdgeIndex = 0;  // mesh vertex of the inner point (inside the cell toward +x, +y)
    int zSide = 0;        // face: 0 front, 1 back
    int iterator = 0;
    engine::Vector3 shardWorldPosition;
    engine::Vector3 shardLocalPosition;
    engine::Vector3 shardRandomPosition;
    engine::Vector3 xEdgePosition, yEdgePosition, yxEdgePosition;  // local space
    std::vector<int> neighborShards;
    int neighborShardsLeft = 0, neighborShardsRight = 0, neighborShardsUp = 0, neighborShardsDown = 0;

    engine::Vector3 worldPosition() const override { return shardWorldPosition; }
    engine::Vector3 localPosition() const override { return shardLocalPosition; }
};

// Grid points grouped for the inspector; no play code makes one.
struct ShardRegion {
    int regionIndex = 0;
    engine::Vector3 regionWorldPosition;
    engine::Vector3 regionLocalPosition;
    std::vector<ShardType> shardType;
};

// A destructible surface: its networked view, the synchronised destroyed-shard bit list and
// the shard records the hit handling damages.
class ShardexObject : public IShardexSurface, public IDisposableComponent {
public:
    // The networked view of the surface (its own object's, else the nearest parent's).
    engine::Ref<NetworkView> view;
    // The synchronised destroyed-shard list ("shardIndexer", hook "WallIndexerUpdated"). It
    // always holds a list (empty until the spawn data or a change brings one), so a change that
    // arrives before any list finds one to update in place.
    std::shared_ptr<WallSharedIndexer> shardIndexer = std::make_shared<WallSharedIndexer>();

    // Counts the times the surface replaced its shard records (a grid laid anew): a holder of
    // shard pointers from an earlier count must let them go.
    int shardGeneration = 0;

    std::vector<Shard*> cachedBaseShards() const override { return {}; }
    // The same list into out, reusing its room.
    virtual void FillBaseShards(std::vector<Shard*>& out) const { out = cachedBaseShards(); }

    // Binds the surface to the view of its object or a parent: spawn data and the shard list.
    void Awake() override;
    void OnDestroy() override;

    void ObjectInstantiated(const NetworkHashtable& instantiationData) override;
    // True unless the spawn data's "totalShards" (when it has one) differs from what the
    // surface's sizes give; a difference is one error line (the surface is then not built).
    bool ShardCountMatches(const NetworkHashtable& instantiationData, int32_t expected) const;
    // A received destroyed list: a non-empty one keeps the bits this client set that the
    // sender had not seen yet (the two are ORed into the received one, which then becomes the
    // local list) and is applied to the shards; an empty one (a reset) replaces the local list.
    virtual void WallIndexerUpdated(std::shared_ptr<WallSharedIndexer> oldIndexer,
                                    std::shared_ptr<WallSharedIndexer> newIndexer);
    // Marks the listed shards destroyed (a surface with shard records of its own does).
    virtual void ApplyReceivedIndexes(const std::vector<int32_t>& /*indexes*/) {}
    // Disposing, disabling or destroying the surface hands its nuggets back to the manager.
    void DisposeObject() override;
    void OnDisable() override;

    const char* typeName() const override { return "ShardexObject"; }

private:
    // The view this surface is listed on for spawn data.
    engine::Ref<NetworkView> boundView_;
};

// Declares the destruction layer's types to the type registry.
void RegisterDestructionTypes();

}  // namespace quelmark::destruction

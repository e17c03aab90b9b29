#pragma once
// Records the in-process match server receives that no other part of the client reads: the
// verified explosion of game request VerifiedThrowable (14).

#include <memory>
#include <vector>

#include "net/protocol/hit_records.hpp"
#include "net/wire/fields.hpp"
#include "net/wire/networked_value.hpp"
#include "net/wire/records.hpp"

namespace quelmark {

// The objects an explosion reached, as the exploding object's owner verified them. Wire: the
// explosive's Guid as bytes, then an int32 count of ExplosiveHitableResult.
class VerifiedDetonationResult : public ISerializable {
public:
    static constexpr size_t kResultMinBytes = 4 + 16 + 12;

    Guid objectID;
    std::vector<std::shared_ptr<ExplosiveHitableResult>> explosiveHitableResults;

    VerifiedDetonationResult() = default;
    VerifiedDetonationResult(Guid id, std::vector<std::shared_ptr<ExplosiveHitableResult>> results)
        : objectID(id), explosiveHitableResults(std::move(results)) {}

    void Serialize(MessageWriter& w) const override;
    void Deserialize(MessageReader& r) override;
    template <class S>
    void Fields(S& s) {
        s.Guid16("objectID", objectID);
        s.List("explosiveHitableResults", explosiveHitableResults, kResultMinBytes);
    }
};

}  // namespace quelmark

namespace quelmark::offline_server {

// The instantiation data of a map object made from the map's "destructibles.json": a surface's
// bounds, inner scale, sub-regions and shard count; a fortification place's bounds, inner
// scale, whether it stands built at the start, and its shard count (in that order).
NetworkHashtable MapObjectData(const DestructibleObject& surface);
NetworkHashtable MapObjectData(const FortificationTransform& place);

// The shard count a map object's sizes give: 2·W·H for a wall of W × H cells a face, 2·(X−1)·(Y−1)
// for the cut mesh of a reinforced wall of X × Y grid points.
int32_t ExpectedShards(const DestructibleObject& surface);
int32_t ExpectedShards(const FortificationTransform& place);
// Takes out of the map's lists every entry whose sizes are out of range (bounds 0.01 to 50 m, 1 to
// 100 points a side) or whose "totalShards" is not what its sizes give, with one error line each;
// the rest stays as it was.
void DropMalformedMapObjects(std::vector<DestructibleObject>& surfaces, std::vector<FortificationTransform>& places);

}  // namespace quelmark::offline_server

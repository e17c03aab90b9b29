/*
 * Builds the instantiation data of map objects and weeds bad entries out of the lists they come
 * from. Both record types go through one template check, which picks the matching ExpectedShards
 * overload by type. An entry stays only if its bounds and inner scales are in range and its stored
 * shard count equals the derived one.
 */
#include "offline_server/offline_requests.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/log.hpp"

namespace quelmark {

QM_WIRE_FIELDS(VerifiedDetonationResult)

}  // namespace quelmark

namespace quelmark::offline_server {

namespace {
void AddBounds(NetworkHashtable& data, const BaseDestructionInfo& info) {
    data.Add("boundScaleX", info.boundScaleX);
    data.Add("boundScaleY", info.boundScaleY);
    data.Add("internalScaleX", info.internalScaleX);
    data.Add("internalScaleY", info.internalScaleY);
}
}  // namespace

NetworkHashtable MapObjectData(const DestructibleObject& surface) {
    NetworkHashtable data;
    AddBounds(data, surface);
    data.Add("subRegionScaleX", surface.subRegionScaleX);
    data.Add("subRegionScaleY", surface.subRegionScaleY);
    data.Add("totalShards", surface.totalShards);
    return data;
}

NetworkHashtable MapObjectData(const FortificationTransform& place) {
    NetworkHashtable data;
    AddBounds(data, place);
    data.Add("constructed", place.enableOnStartup);
    data.Add("totalShards", place.totalShards);
    return data;
}

int32_t ExpectedShards(const DestructibleObject& surface) {
    return 2 * surface.internalScaleX * surface.internalScaleY;
}

// A 5 × 4 place gives 2·4·3 = 24 shards as WALLBARRICADE and 2·5·4 = 40 as any other kind.
int32_t ExpectedShards(const FortificationTransform& place) {
    if (place.fortifications == Fortifications::WALLBARRICADE)
        return 2 * (place.internalScaleX - 1) * (place.internalScaleY - 1);
    return 2 * place.internalScaleX * place.internalScaleY;
}

namespace {
constexpr float kMinBound = 0.01f, kMaxBound = 50.0f;
constexpr int32_t kMinPoints = 1, kMaxPoints = 100;

// Why the entry cannot be placed, or empty when it can.
template <class Entry>
std::string Fault(const Entry& entry) {
    // The isfinite test is needed because NaN compares false with both limits and would pass as in
    // range.
    for (const float bound : {entry.boundScaleX, entry.boundScaleY})
        if (!std::isfinite(bound) || bound < kMinBound || bound > kMaxBound)
            return fmt::format("a bound of {0} is outside {1} to {2}", bound, kMinBound, kMaxBound);
    // This must precede the shard test: with both scales at most 100 the product is at most
    // 20,000, so the int32 arithmetic cannot overflow.
    for (const int32_t points : {entry.internalScaleX, entry.internalScaleY})
        if (points < kMinPoints || points > kMaxPoints)
            return fmt::format("an inner scale of {0} is outside {1} to {2}", points, kMinPoints, kMaxPoints);
    if (entry.totalShards != ExpectedShards(entry))
        return fmt::format("\"totalShards\" is {0}, its sizes give {1}", entry.totalShards, ExpectedShards(entry));
    return {};
}

// The id comes in as a pointer to member because the two record types name that field differently;
// it serves only the error line.
template <class Entry>
void DropMalformed(std::vector<Entry>& entries, const std::string Entry::*id) {
    // Entries that stay keep their relative order.
    std::erase_if(entries, [id](const Entry& entry) {
        const std::string why = Fault(entry);
        if (why.empty()) return false;
        const engine::Vector3 at = entry.position.GetVector3();
        engine::Debug::LogError(fmt::format("The map object {0} at ({1}, {2}, {3}) is left out: {4}", entry.*id, at.x,
                                            at.y, at.z, why));
        return true;
    });
}
}  // namespace

void DropMalformedMapObjects(std::vector<DestructibleObject>& surfaces, std::vector<FortificationTransform>& places) {
    DropMalformed(surfaces, &DestructibleObject::objectID);
    DropMalformed(places, &FortificationTransform::fortificationID);
}

}  // namespace quelmark::offline_server

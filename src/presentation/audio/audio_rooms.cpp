/*
 * Keeps a list of the map's tagged rooms and tests points against it, either stopping at the first
 * match or collecting every match. The list is a snapshot, so UpdateRoomList has to run again when
 * rooms change.
 */
#include "presentation/audio/audio_rooms.hpp"

#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark::presentation {

void AudioSpatializerJobs::UpdateRoomList() {
    spatializers.clear();
    for (CustomRoomSpatializer* room : engine::FindObjectsOfType<CustomRoomSpatializer>())
        if (room->gameObject().CompareTag("Room")) spatializers.emplace_back(room);
}

CustomRoomSpatializer* AudioSpatializerJobs::CheckPositionInRooms(engine::Vector3 point) const {
    // List order decides between overlapping rooms. Entries whose reference yields null are
    // skipped, so a stale list does no harm here.
    for (const engine::Ref<CustomRoomSpatializer>& ref : spatializers)
        if (CustomRoomSpatializer* room = ref.get(); room && room->Contains(point)) return room;
    return nullptr;
}

std::vector<CustomRoomSpatializer*> AudioSpatializerJobs::CheckPositionInCubes(engine::Vector3 point) const {
    std::vector<CustomRoomSpatializer*> out;
    for (const engine::Ref<CustomRoomSpatializer>& ref : spatializers)
        if (CustomRoomSpatializer* room = ref.get(); room && room->Contains(point)) out.push_back(room);
    return out;
}

std::vector<std::vector<CustomRoomSpatializer*>> AudioSpatializerJobs::CheckPositionsInCubes(
    std::span<const engine::Vector3> points) const {
    std::vector<std::vector<CustomRoomSpatializer*>> out;
    out.reserve(points.size());
    for (const engine::Vector3& p : points) out.push_back(CheckPositionInCubes(p));
    return out;
}

void RoomContainmentJob::Execute(size_t index) const {
    const size_t rooms = roomCentres.size();
    // The check for zero rooms also guards the division and modulo below; an index beyond the
    // pairs or the results is ignored.
    if (rooms == 0 || index >= length() || index >= results.size()) return;
    // With 3 rooms, index 7 tests point 7 / 3 = 2 against room 7 % 3 = 1.
    results[index] = BoxContains(roomCentres[index % rooms], roomSizes[index % rooms], points[index / rooms]);
}

}  // namespace quelmark::presentation

using QmAudioSpatializerJobs = quelmark::presentation::AudioSpatializerJobs;
QM_REFLECT(QmAudioSpatializerJobs) {
    engine::reflect::Type<quelmark::presentation::AudioSpatializerJobs>("AudioSpatializerJobs").Base<engine::Component>();
}

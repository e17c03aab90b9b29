#pragma once
// The room list of a map (the "Room" tagged `CustomRoomSpatializer` boxes of
// core/audio/audio_room.hpp): it answers the first room that holds a point; the batch forms answer every room (and
// a job form evaluates every (point, room) pair; nothing schedules it).

#include <span>
#include <vector>

#include "core/audio/audio_room.hpp"
#include "core/audio/audio_types.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

namespace quelmark::presentation {

using quelmark::CustomRoomSpatializer;

class AudioSpatializerJobs : public engine::Component {
public:
    std::vector<engine::Ref<CustomRoomSpatializer>> spatializers;

    // Every "Room" tagged object's spatializer, in the engine's order.
    void UpdateRoomList();
    // The first room holding the point, or none.
    CustomRoomSpatializer* CheckPositionInRooms(engine::Vector3 point) const;
    // Every room holding the point.
    std::vector<CustomRoomSpatializer*> CheckPositionInCubes(engine::Vector3 point) const;
    // For each point, every room holding it.
    std::vector<std::vector<CustomRoomSpatializer*>> CheckPositionsInCubes(std::span<const engine::Vector3> points) const;

    const char* typeName() const override { return "AudioSpatializerJobs"; }
};

// The parallel form of the room test: index i tests point i / room count against room
// i mod room count (plain data, so any worker may run it).
struct RoomContainmentJob {
    std::span<const engine::Vector3> points;
    std::span<const engine::Vector3> roomCentres;
    std::span<const engine::Vector3> roomSizes;
    std::span<bool> results;  // points.size() * roomCentres.size()

    size_t length() const { return points.size() * roomCentres.size(); }
    void Execute(size_t index) const;
};

}  // namespace quelmark::presentation

#pragma once
// The audio rooms of a map: axis-aligned boxes (rotation and scale ignored, bounds inclusive)
// on objects tagged "Room", each with a size class for the reverb of the sounds inside. The
// room list answers the first room that holds a point; the batch forms answer every room (and
// a job form evaluates every (point, room) pair; nothing schedules it).

#include <span>
#include <vector>

#include "core/audio/audio_types.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

namespace quelmark::presentation {

class CustomRoomSpatializer : public engine::Component {
public:
    EnvironmentSizeType environmentSizeType = EnvironmentSizeType::Small;
    engine::Vector3 size{1, 1, 1};

    bool Contains(engine::Vector3 point) const;
    const char* typeName() const override { return "CustomRoomSpatializer"; }
};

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

// The box test every form shares.
bool BoxContains(engine::Vector3 centre, engine::Vector3 size, engine::Vector3 point);

}  // namespace quelmark::presentation

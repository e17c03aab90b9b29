#pragma once
// An audio room of a map: an axis-aligned box (rotation and scale ignored, bounds inclusive) on
// an object tagged "Room", with a size class for the reverb of the sounds inside. Map scenes
// carry them, so every layer that loads a map knows the type; the audio manager answers rooms.

#include "core/audio/audio_types.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"

namespace quelmark {

class CustomRoomSpatializer : public engine::Component {
public:
    EnvironmentSizeType environmentSizeType = EnvironmentSizeType::Small;
    engine::Vector3 size{1, 1, 1};

    bool Contains(engine::Vector3 point) const;
    const char* typeName() const override { return "CustomRoomSpatializer"; }
};

// The box test every room query shares.
bool BoxContains(engine::Vector3 centre, engine::Vector3 size, engine::Vector3 point);

}  // namespace quelmark

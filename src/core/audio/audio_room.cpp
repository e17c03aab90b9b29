/*
 * Tests whether a point lies inside a room's box and declares the room component to the type
 * registry.
 */
#include "core/audio/audio_room.hpp"

#include "engine/reflect.hpp"
#include "engine/transform.hpp"

namespace quelmark {

// `s` is the full extent, halved to each side: centre 0 with size 4 accepts -2 to 2 on that axis.
bool BoxContains(engine::Vector3 c, engine::Vector3 s, engine::Vector3 p) {
    return c.z - s.z / 2 <= p.z && p.z <= c.z + s.z / 2 && c.y - s.y / 2 <= p.y && p.y <= c.y + s.y / 2 &&
           c.x - s.x / 2 <= p.x && p.x <= c.x + s.x / 2;
}

bool CustomRoomSpatializer::Contains(engine::Vector3 point) const {
    return BoxContains(transform().position(), size, point);
}

}  // namespace quelmark

using QmCustomRoomSpatializer = quelmark::CustomRoomSpatializer;
QM_REFLECT(QmCustomRoomSpatializer) {
    using T = quelmark::CustomRoomSpatializer;
    engine::reflect::Type<T>("CustomRoomSpatializer")
        .Base<engine::Component>()
        .Field("environmentSizeType", &T::environmentSizeType)
        .Field("size", &T::size);
}

#pragma once
// Lets registered fields hold event classes of the bus: such a field is written and read as
// the serialisable event it is (its authored calls). Include before the registrations that
// name such fields.

#include <type_traits>

#include "core/event_manager.hpp"
#include "engine/reflect.hpp"

namespace engine::reflect::json_codec {

template <class T>
    requires std::is_base_of_v<quelmark::IEventManager, T>
struct IsEvent<T> : std::true_type {};

}  // namespace engine::reflect::json_codec

#pragma once
// The camera the local player currently views through, for the core's billboards: the active
// camera of the registry's current controllable.

#include "engine/object.hpp"
#include "engine/services.hpp"
#include "engine/transform.hpp"

namespace quelmark::player {

// The current controllable's active camera; absent without a registry, a current
// controllable or a camera.
engine::Ref<engine::Transform> CurrentControllerCamera();
// Makes CurrentControllerCamera the billboards' camera provider while the token lives.
engine::ServiceToken RegisterCurrentCameraProvider();

}  // namespace quelmark::player

#pragma once
// The operator's neighbours as the entity and its body read them: health (health_component.hpp)
// and the upper-body IK driver (upper_ik_rotation.hpp; the operator controller is operator_controller.hpp) (the movement replication is the
// network layer's CharacterControllerNetwork). Each
// holds the fields and queries read here, with their defaults; the movement, controllable,
// health and IK code completes them.

#include <string>
#include <vector>

#include "core/services/player_character_services.hpp"
#include "engine/gameobject.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/physics.hpp"
#include "engine/transform.hpp"
#include "net/protocol/stream_contract.hpp"
#include "net/replication/animator_sync.hpp"
#include "net/replication/streams.hpp"
#include "net/replication/transform_sync.hpp"
#include "player/health_component.hpp"
#include "player/hitable.hpp"
#include "player/movement_controller.hpp"
#include "player/operator_controller.hpp"
#include "player/upper_ik_rotation.hpp"

namespace quelmark::player {

class PlayerEntity;
class PlayerModelEntity;

}  // namespace quelmark::player

#include "player/controllers.hpp"

#include "engine/reflect.hpp"
#include "net/replication/network_view.hpp"
#include "player/player_model_entity.hpp"


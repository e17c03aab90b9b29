#pragma once
// The input library in one include: named controls (input_control.hpp), the packages and the
// registry (controller_input_manager.hpp), the controllables' input components
// (input_components.hpp) and the input singleton (global_input_manager.hpp).

#include "hud/input/controller_input_manager.hpp"
#include "hud/input/global_input_manager.hpp"
#include "hud/input/input_components.hpp"
#include "hud/input/input_control.hpp"

#pragma once
// The placement gadgets and the objects they leave: wall and floor charges, floor objects,
// ground traps, the aimed deployers with the hologram, the sticky scanner and the structure
// despawn check.

#include "gadgets/placement/aimed_deployers.hpp"
#include "gadgets/placement/floor_gadget.hpp"
#include "gadgets/placement/scanner_and_despawn.hpp"
#include "gadgets/placement/trap_gadgets.hpp"
#include "gadgets/placement/wall_floor_gadget.hpp"

namespace quelmark::gadgets {

// Declares the placement gadgets and their objects to the type registry.
void RegisterPlacementTypes();

}  // namespace quelmark::gadgets

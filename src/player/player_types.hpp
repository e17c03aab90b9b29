#pragma once
// Declares the player character's components and records to the type registry (fields,
// synchronised values, remote methods) and its records to the networked-value catalogue.

namespace quelmark::player {
void RegisterPlayerTypes();
}

#pragma once
// Registers the match subsystem's record and component types with the engine's type registry
// and the record catalog. Idempotent.

namespace quelmark::match {
void RegisterMatchTypes();
}

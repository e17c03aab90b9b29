#pragma once
// Registers every component and record type of the net layer with the engine's type
// registry and the record catalog.

namespace quelmark {
void RegisterNetTypes();
}

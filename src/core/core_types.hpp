#pragma once
// Registers every component and record type of the core layer with the engine's type
// registry, so scene and prefab files can name them. Safe to call more than once.

namespace quelmark {
void RegisterCoreTypes();
}

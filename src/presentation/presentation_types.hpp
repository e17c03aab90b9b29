#pragma once
// The presentation layer's types, declared to the type registry once at start, and its
// process-wide managers (the audio manager and the voice lines), made once the first scene is
// loading.

namespace quelmark::presentation {

void RegisterPresentationTypes();
void CreateAudioManagers();
// The process-wide debris set: the shipped template "prefabs/effects/DebrisManager", kept
// across scenes (broken walls and fortifications of every match burst through it); made
// once, an error logged by the loader when the template is missing.
void CreateDebrisManager();

}  // namespace quelmark::presentation

#pragma once
// The presentation layer's types, declared to the type registry once at start, and its
// process-wide managers (the audio manager and the voice lines), made once the first scene is
// loading.

namespace quelmark::presentation {

void RegisterPresentationTypes();
void CreateAudioManagers();
// The debris set every level bursts into (prefabs/effects/DebrisManager): made once and kept
// across level loads; an error when its template cannot be made.
void CreateDebrisSet();

}  // namespace quelmark::presentation

#pragma once
// The presentation layer's types, declared to the type registry once at start, and its
// process-wide managers (the audio manager and the voice lines), made once the first scene is
// loading.

namespace quelmark::presentation {

void RegisterPresentationTypes();
void CreateAudioManagers();

}  // namespace quelmark::presentation

/*
 * Plays a spoken line by starting its emitter and publishing its subtitles, and describes the
 * component to the type registry.
 */
#include "core/services/dialogue_services.hpp"

#include "engine/reflect.hpp"

QM_REFLECT_DECLARE(QmSimpleDialogueWithSubtitle);

namespace quelmark {

void SimpleDialogueWithSubtitle::Awake() {
    if (!emitter) emitter = GetComponent<platform::StudioEventEmitter>();
}

void SimpleDialogueWithSubtitle::PlayDialogue() {
    ++playCount;
    if (platform::StudioEventEmitter* e = emitter.get()) e->Play();
    // A copy, so later edits to subtitles leave the record of the last play unchanged.
    shownSubtitles = subtitles;
}

void RegisterDialogueServices() {
    // The static's initialiser runs once, so repeated calls register nothing twice.
    static const bool once = [] {
        QmReflect_QmSimpleDialogueWithSubtitle();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark

QM_REFLECT(QmSimpleDialogueWithSubtitle) {
    using T = quelmark::SimpleDialogueWithSubtitle;
    engine::reflect::Type<T>("SimpleDialogueWithSubtitle")
        .Base<engine::Component>()
        .Field("emitter", &T::emitter)
        .Field("subtitles", &T::subtitles)
        .Method("PlayDialogue", &T::PlayDialogue);
}

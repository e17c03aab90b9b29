/*
 * Pairs a spoken line with its subtitle and declares both dialogue types to the type registry. The
 * sound goes out first and the subtitle event follows, whatever became of the sound.
 */
#include "core/audio/dialogue.hpp"

#include "core/services/controller_services.hpp"
#include "engine/reflect.hpp"

// The registration functions are defined at the end, so they are declared here for
// `RegisterDialogueServices` to call.
QM_REFLECT_DECLARE(QmDialogueWithSubtitles);
QM_REFLECT_DECLARE(QmSimpleDialogueWithSubtitle);

namespace quelmark {

// The subtitle comes from this object's own fields, not from `voiceLineID`, so the caller must
// pass the line that matches them.
void DialogueWithSubtitles::PlayVoiceLine(const VoiceLineID& voiceLineID, bool queue, const std::string& operatorID) {
    VoiceLineManager::PlayVoiceLine(voiceLineID, queue, operatorID);
    playSubtitleEvent.Invoke(translationID, duration);
}

void SimpleDialogueWithSubtitle::Awake() {
    if (!subtitleEmitter) subtitleEmitter = GetComponent<platform::StudioEventEmitter>();
}

void SimpleDialogueWithSubtitle::PlayDialogue() {
    // Without an emitter only the sound is skipped; the subtitle is still raised.
    if (platform::StudioEventEmitter* e = subtitleEmitter.get()) e->Play();
    dialogue.PlaySubtitle();
}

void SimpleDialogueWithSubtitle::StopDialogue() {
    if (platform::StudioEventEmitter* e = subtitleEmitter.get()) e->Stop();
    dialogue.StopSubtitle();
}

void RegisterDialogueServices() {
    // The static's initializer runs on the first call alone, so later calls register nothing
    // again.
    static const bool once = [] {
        QmReflect_QmDialogueWithSubtitles();
        QmReflect_QmSimpleDialogueWithSubtitle();
        return true;
    }();
    (void)once;
}

}  // namespace quelmark

QM_REFLECT(QmDialogueWithSubtitles) {
    using T = quelmark::DialogueWithSubtitles;
    engine::reflect::Type<T>("DialogueWithSubtitles")
        .Field("name", &T::name)
        .Field("subtitle", &T::subtitle)
        .Field("translationID", &T::translationID)
        .Field("duration", &T::duration)
        .Field("voiceLine", &T::voiceLine);
}
QM_REFLECT(QmSimpleDialogueWithSubtitle) {
    using T = quelmark::SimpleDialogueWithSubtitle;
    engine::reflect::Type<T>("SimpleDialogueWithSubtitle")
        .Base<engine::Component>()
        .Field("dialogue", &T::dialogue)
        .Field("subtitleEmitter", &T::subtitleEmitter)
        .Method("PlayDialogue", &T::PlayDialogue)
        .Method("StopDialogue", &T::StopDialogue);
}

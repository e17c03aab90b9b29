#pragma once
// Spoken lines with their subtitles. A subtitle is a word key and a duration raised on the
// event bus (the HUD shows it). `DialogueWithSubtitles` couples a line with its subtitle;
// `SimpleDialogueWithSubtitle` plays an emitter together with its dialogue's subtitle (the
// tutorial's events call it).

#include <string>

#include "core/audio/subtitle_events.hpp"
#include "core/audio/voice_lines.hpp"
#include "engine/gameobject.hpp"
#include "engine/object.hpp"
#include "platform/audio_components.hpp"

namespace quelmark {

struct DialogueWithSubtitles {
    std::string name;
    std::string subtitle;  // an authoring note
    int translationID = 0;
    float duration = 0;
    std::string voiceLine;  // the line's event path
    PlaySubtitleEvent playSubtitleEvent;
    StopSubtitleEvent stopSubtitleEvent;

    void PlaySubtitle() { playSubtitleEvent.Invoke(translationID, duration); }
    void StopSubtitle() { stopSubtitleEvent.Invoke(translationID); }
    // The voice-line manager's PlayVoiceLine, then the subtitle.
    void PlayVoiceLine(const VoiceLineID& voiceLineID, bool queue, const std::string& operatorID);
};

class SimpleDialogueWithSubtitle : public engine::Component {
public:
    DialogueWithSubtitles dialogue;
    // The emitter that speaks the line (this object's when none is set).
    engine::Ref<platform::StudioEventEmitter> subtitleEmitter;

    void Awake() override;
    void PlayDialogue();
    void StopDialogue();

    const char* typeName() const override { return "SimpleDialogueWithSubtitle"; }
};

// Declares the dialogue types to the type registry (once).
void RegisterDialogueServices();

}  // namespace quelmark

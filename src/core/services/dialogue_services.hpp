#pragma once
// A spoken line with its subtitles, in least form: playing it starts its audio emitter and
// shows its subtitle sequence (the lines shown are kept, so the HUD and tests can read them).

#include <string>
#include <vector>

#include "engine/object.hpp"
#include "platform/audio_components.hpp"

namespace quelmark {

class SimpleDialogueWithSubtitle : public engine::Component {
public:
    // The emitter that speaks the line (this object's when none is set).
    engine::Ref<platform::StudioEventEmitter> emitter;
    // The subtitle lines, in the order they are shown.
    std::vector<std::string> subtitles;

    // Times the line was played; the subtitles of the last play, in order.
    int playCount = 0;
    std::vector<std::string> shownSubtitles;

    void Awake() override;
    // Plays the emitter and shows the subtitle sequence.
    void PlayDialogue();

    const char* typeName() const override { return "SimpleDialogueWithSubtitle"; }
};

// Declares the dialogue component to the type registry (once).
void RegisterDialogueServices();

}  // namespace quelmark

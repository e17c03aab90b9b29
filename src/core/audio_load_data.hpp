#pragma once
// AudioLoadData: scales an audio source's volume by the stored master percentage on its first
// frame and by every AudioVolumeEvent percentage of its own save key after that. The scaling always applies to
// the volume the source had when the component started, so repeated events do not compound.

#include <string>
#include <string_view>

#include "engine/audio.hpp"
#include "engine/gameobject.hpp"

namespace quelmark {

class AudioLoadData : public engine::Component {
public:
    const char* typeName() const override { return "AudioLoadData"; }
    std::string SAVE_KEY = "MASTERVOLUME";
    engine::Ref<engine::AudioSource> audioSource;  // the source on this object when left empty

    // Re-reads the stored percentage and applies it (nothing when the key is not stored).
    void LoadSavedData();
    // Sets the source's volume to its authored volume × volume × 0.01.
    void UpdateVolume(int32_t volume);
    // The listener of AudioVolumeEvent: a value raised under another key is not this source's.
    void OnVolumeEvent(std::string_view key, int32_t volume);
    float authoredVolume() const { return authoredVolume_; }

    void Start() override;
    void OnDestroy() override;

private:
    float authoredVolume_ = 1;
    bool listening_ = false;
};

}  // namespace quelmark

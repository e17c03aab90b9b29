#pragma once
// A video effect to prepare before a level shows: level packages list these by key, and the
// effects manager prepares one video player per key.

#include <string>

namespace quelmark {

struct VFXVideoClip {
    // The clip's asset address.
    std::string videoClipPath;
    // The player's playback speed.
    float playSpeed = 1.0f;
};

}  // namespace quelmark

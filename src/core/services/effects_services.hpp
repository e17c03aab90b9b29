#pragma once
// What level packages need of the effects: a video clip to prepare before a level shows.
// The effects subsystem extends it.

#include <string>

#include "engine/assets.hpp"

namespace quelmark {

class VFXVideoClip {
public:
    virtual ~VFXVideoClip() = default;
    std::string name;
    engine::AssetReference clip;
    // The clip's asset address and the player's playback speed.
    std::string videoClipPath;
    float playSpeed = 1.0f;
};

}  // namespace quelmark

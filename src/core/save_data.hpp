#pragma once
// Small records stored through the save store, one public field each.

#include <cstdint>
#include <string>

namespace quelmark {

struct IntSaveData {
    int32_t savedData = 0;
};
struct FloatSaveData {
    float savedData = 0.0f;
};
struct BoolSaveData {
    bool savedData = false;
};
struct StringSaveData {
    std::string savedData;
};
// Saved input settings: the look sensitivities and those of the drone and the security camera.
struct InputSaveData {
    float inputValue = 0.0f;
};
struct FOVSaveData {
    float savedData = 0.0f;
};
struct InputSmoothnessSaveData {
    float smoothnessValue = 0.0f;
};
// The touch dead zone of the look pad.
struct InputTouchThreshold {
    float thresholdValue = 0.0f;
};
struct AntiAliasingSaveData {
    int32_t aAliasingIndex = 0;
    std::string aAliasingStatus;
};
struct DynamicAmbientOcclusionSaveData {
    bool dynamicAmbientOcclusionState = false;
};
struct VSyncSaveData {
    bool vSyncStatus = false;
};
// The post-processing switch of the camera set-up.
struct PostProcessingSaveData {
    bool postProcessingState = false;
};

}  // namespace quelmark

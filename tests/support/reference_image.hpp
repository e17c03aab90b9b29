#pragma once
// Compares a rendered image with a committed reference PNG, and checks what any sensible
// render of a scene shows whatever the reference says.
//
// The compare absorbs rasteriser noise: it passes while the mean absolute channel difference
// stays at or below maxMeanDifference and the share of pixels whose largest channel
// difference exceeds pixelThreshold stays at or below maxShareOff. On a failure (or a missing
// or unreadable reference) the render and a difference image are written beside the build
// ("<name>.render.png", "<name>.diff.png" under outputDir, by default ReferenceOutputDir())
// and the message names both.
//
// QM_WRITE_REFERENCE_IMAGES=1 (scripts/make_reference_images.sh sets it) writes the render as
// the new reference instead of comparing.

#include <memory>
#include <string>

#include "engine/texture.hpp"

namespace testing_support {

struct ReferenceCompare {
    float maxMeanDifference = 3.0f;  // channel units 0..255
    int pixelThreshold = 40;
    float maxShareOff = 0.02f;
};

struct ReferenceResult {
    bool passed = false;
    float meanDifference = 0;
    float shareOff = 0;
    std::string message;
};

// The folder failed compares write their renders and difference images to (in the build).
std::string ReferenceOutputDir();
// Whether this run writes references instead of comparing (QM_WRITE_REFERENCE_IMAGES=1).
bool WritingReferenceImages();
// Each pixel the mean of a k x k block of image, in whole 8-bit steps (as a PNG keeps it):
// references kept smaller than the render are compared with the render reduced this way.
std::shared_ptr<engine::Texture2D> ReduceImage(const engine::Texture2D& image, int k);

// Writes image as a PNG file (its folder made when missing); false when it cannot.
bool WritePng(const engine::Texture2D& image, const std::string& path);

// Compares image with the PNG at referencePath; name keys the files written on failure.
ReferenceResult CompareWithReference(const engine::Texture2D& image, const std::string& referencePath,
                                     const std::string& name, const std::string& outputDir = ReferenceOutputDir(),
                                     const ReferenceCompare& tolerance = {});

struct ImageStatistics {
    float clearShare = 0;   // share of pixels of the clear colour (within 2 per channel)
    int distinctColours = 0;
};
ImageStatistics MeasureImage(const engine::Texture2D& image, const engine::Color32& clear);

// "" when fewer than 30 % of the pixels have the clear colour and the image has at least
// 64 distinct colours, else what is wrong.
std::string CheckSceneImage(const engine::Texture2D& image, const engine::Color32& clear);

}  // namespace testing_support

/*
 * Removes an object's post-processing volume on enable wherever either check fails, and registers
 * the component by name.
 */
#include "core/post_processing_detector.hpp"

#include "core/platform_handler.hpp"
#include "engine/post_process.hpp"
#include "engine/quality.hpp"
#include "engine/reflect.hpp"

namespace quelmark {

void PostProcessingDetector::OnEnable() {
    // Keeping the volume takes both conditions: non-mobile at level 2 keeps it, level 1 loses it.
    if (PlatformHandler::platformType() != PlatformType::Mobile && engine::QualitySettings::GetQualityLevel() > 1)
        return;
    if (auto* volume = GetComponent<engine::PostProcessVolume>()) engine::Destroy(volume);
}

}  // namespace quelmark

using QmPostProcessingDetector = quelmark::PostProcessingDetector;
QM_REFLECT(QmPostProcessingDetector) {
    engine::reflect::Type<quelmark::PostProcessingDetector>("PostProcessingDetector").Base<engine::Component>();
}

#pragma once
// Graphics settings of the device: quality levels, the render pipeline's scale and HDR
// switch, shadows, the texture limit, post-processing, the display's native size and a few
// device facts. Data only: the headless client has no renderer that reads them yet.

#include <string>
#include <vector>

namespace engine {

struct QualitySettings {
    // Level names, lowest index first (project data). Defaults: Custom, High, Medium, Low.
    static const std::vector<std::string>& names();
    static void SetNames(std::vector<std::string> names);
    static int levelCount();

    static int GetQualityLevel();
    // An index outside the levels is clamped into them.
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    // The current level's name (empty when there are no levels).
    static std::string currentLevelName();

    // Mip levels dropped from every texture (0 = full resolution). Clamped to 0..3.
    static int globalTextureMipmapLimit();
    static void SetGlobalTextureMipmapLimit(int limit);

    // Restores every graphics setting of this file to its start value (tests).
    static void ResetForTests();
};

enum class ShadowMode { None = 0, Hard = 1, Soft = 2 };

// The render pipeline asset of the current quality level.
struct RenderPipeline {
    // Clamped to 0.1..2.
    static float renderScale();
    static void SetRenderScale(float scale);
    static bool supportsHDR();
    static void SetSupportsHDR(bool on);
    static ShadowMode mainLightShadows();
    static void SetMainLightShadows(ShadowMode mode);
    // Whether post-processing runs at all.
    static bool postProcessing();
    static void SetPostProcessing(bool on);
};

// The main display.
struct Display {
    // Native size in pixels; 1920 by 1080 unless set.
    static int systemWidth();
    static int systemHeight();
    static void SetSystemSize(int width, int height);
};

// Device facts beyond engine::SystemInfo.
struct DeviceInfo {
    // MHz; 0 when unknown.
    static int processorFrequency();
    // MB of graphics memory; 0 on a headless device unless faked.
    static int graphicsMemorySize();
    static void SetFakeGraphicsMemorySize(int megabytes);
};

}  // namespace engine

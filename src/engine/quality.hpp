#pragma once
// Graphics settings of the device: quality levels, each with its own render pipeline settings
// (render scale, multisample count, HDR, main-light shadows, post-processing and renderer
// features by name) and level-of-detail settings; the texture limit, the display's native size
// and a few device facts. Data only: the renderer reads them.
//
// The levels are authored as "quality/<Name>" assets (manifest type "json"):
//   {"lodBias": 1, "maximumLODLevel": 0,
//    "pipeline": {"renderScale": 1, "msaaSampleCount": 1, "supportsHDR": true,
//                 "mainLightShadows": 2, "postProcessing": true,
//                 "rendererFeatures": [{"name": "AttackerHighlight", "isActive": false}]}}

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class ShadowMode { None = 0, Hard = 1, Soft = 2 };

struct RendererFeature {
    std::string name;
    bool isActive = true;
    // Layers whose renderers the feature draws again (bit i: layer i); authored as
    // "layers": [14, 30]. The highlight features default to the side layer and the spotted layer.
    uint32_t layerMask = 0;
};

// The render pipeline settings of one quality level.
struct PipelineSettings {
    float renderScale = 1.0f;
    int msaaSampleCount = 1;
    bool supportsHDR = true;
    ShadowMode mainLightShadows = ShadowMode::Soft;
    bool postProcessing = true;
    std::vector<RendererFeature> rendererFeatures;
};

struct QualityLevelSettings {
    std::string name;
    float lodBias = 1.0f;
    int maximumLODLevel = 0;
    PipelineSettings pipeline;
};

struct QualitySettings {
    // Level names, lowest index first (project data). Defaults: Custom, High, Medium, Low.
    static const std::vector<std::string>& names();
    // New names; a level keeps its settings when its name stays, new names get defaults.
    static void SetNames(std::vector<std::string> names);
    static int levelCount();

    static int GetQualityLevel();
    // An index outside the levels is clamped into them.
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    // The current level's name (empty when there are no levels).
    static std::string currentLevelName();

    // Every setting of a level (nothing for an index out of range).
    static const QualityLevelSettings* GetLevelSettings(int index);
    static void SetLevelSettings(int index, QualityLevelSettings settings);
    // Reads "quality/<Name>" for every level; a level whose asset is missing keeps its
    // settings, a malformed value is logged with the file and the place and keeps its default.
    static void LoadLevelAssets();

    // Scales the distances at which levels of detail change (above 0); current level.
    static float lodBias();
    static void SetLodBias(float bias);
    // The most detailed level of detail used (0 = all); current level.
    static int maximumLODLevel();
    static void SetMaximumLODLevel(int level);

    // Mip levels dropped from every texture (0 = full resolution). Clamped to 0..3.
    static int globalTextureMipmapLimit();
    static void SetGlobalTextureMipmapLimit(int limit);

    // Restores every graphics setting of this file to its start value (tests).
    static void ResetForTests();
};

// The render pipeline settings of the current quality level.
struct RenderPipeline {
    static PipelineSettings& current();
    // Clamped to 0.1..2.
    static float renderScale();
    static void SetRenderScale(float scale);
    // 1, 2, 4 or 8; any other count becomes the largest of them not above it (at least 1).
    static int msaaSampleCount();
    static void SetMsaaSampleCount(int count);
    static bool supportsHDR();
    static void SetSupportsHDR(bool on);
    static ShadowMode mainLightShadows();
    static void SetMainLightShadows(ShadowMode mode);
    // Whether post-processing runs at all.
    static bool postProcessing();
    static void SetPostProcessing(bool on);
    // The current level's renderer features.
    static std::vector<RendererFeature>& rendererFeatures();
    // The feature of that name on the current level, or nothing.
    static RendererFeature* FindRendererFeature(std::string_view name);
    // False when the current level has no such feature.
    static bool SetRendererFeatureActive(std::string_view name, bool on);
    static bool IsRendererFeatureActive(std::string_view name);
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

#include "engine/quality.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace engine {

namespace {
struct GraphicsState {
    std::vector<std::string> names{"Custom", "High", "Medium", "Low"};
    int level = 1;
    int textureLimit = 0;
    float renderScale = 1.0f;
    bool hdr = true;
    ShadowMode shadows = ShadowMode::Soft;
    bool postProcessing = true;
    int displayWidth = 1920, displayHeight = 1080;
    int fakeGraphicsMemory = -1;
};
GraphicsState& G() {
    static GraphicsState s;
    return s;
}
}  // namespace

const std::vector<std::string>& QualitySettings::names() { return G().names; }
void QualitySettings::SetNames(std::vector<std::string> names) {
    G().names = std::move(names);
    SetQualityLevel(G().level);
}
int QualitySettings::levelCount() { return static_cast<int>(G().names.size()); }
int QualitySettings::GetQualityLevel() { return G().level; }
void QualitySettings::SetQualityLevel(int index, bool /*applyExpensiveChanges*/) {
    G().level = levelCount() == 0 ? 0 : std::clamp(index, 0, levelCount() - 1);
}
std::string QualitySettings::currentLevelName() {
    const auto& n = G().names;
    return G().level >= 0 && G().level < int(n.size()) ? n[size_t(G().level)] : std::string();
}
int QualitySettings::globalTextureMipmapLimit() { return G().textureLimit; }
void QualitySettings::SetGlobalTextureMipmapLimit(int limit) { G().textureLimit = std::clamp(limit, 0, 3); }
void QualitySettings::ResetForTests() { G() = GraphicsState(); }

float RenderPipeline::renderScale() { return G().renderScale; }
void RenderPipeline::SetRenderScale(float scale) {
    if (!(scale == scale)) return;  // NaN changes nothing
    G().renderScale = std::clamp(scale, 0.1f, 2.0f);
}
bool RenderPipeline::supportsHDR() { return G().hdr; }
void RenderPipeline::SetSupportsHDR(bool on) { G().hdr = on; }
ShadowMode RenderPipeline::mainLightShadows() { return G().shadows; }
void RenderPipeline::SetMainLightShadows(ShadowMode mode) { G().shadows = mode; }
bool RenderPipeline::postProcessing() { return G().postProcessing; }
void RenderPipeline::SetPostProcessing(bool on) { G().postProcessing = on; }

int Display::systemWidth() { return G().displayWidth; }
int Display::systemHeight() { return G().displayHeight; }
void Display::SetSystemSize(int width, int height) {
    G().displayWidth = std::max(width, 1);
    G().displayHeight = std::max(height, 1);
}

int DeviceInfo::processorFrequency() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cpu MHz", 0) != 0) continue;
        auto p = line.find(':');
        if (p == std::string::npos) break;
        return static_cast<int>(std::strtod(line.c_str() + p + 1, nullptr));
    }
    return 0;
}
int DeviceInfo::graphicsMemorySize() { return G().fakeGraphicsMemory >= 0 ? G().fakeGraphicsMemory : 0; }
void DeviceInfo::SetFakeGraphicsMemorySize(int megabytes) { G().fakeGraphicsMemory = megabytes; }

}  // namespace engine

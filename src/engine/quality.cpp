/*
 * Keeps all graphics settings in one GraphicsState, reached through G(), and reads, changes and
 * loads them. The state holds level names and level settings as two lists with matching indices,
 * plus the index of the current level. QualitySettings manages the levels, while RenderPipeline
 * and the level-of-detail accessors go through Current() and so act on whichever level is selected
 * at that moment. LoadLevelAssets overlays authored JSON on the built-in defaults, with ReadLevel
 * checking each value. Texture limit, display size and graphics memory belong to no level and stay
 * the same when the level changes.
 */
#include "engine/quality.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/assets.hpp"
#include "engine/log.hpp"

namespace engine {

namespace {
using json = nlohmann::json;

// Attacker bodies are on layer 14, defender bodies on 13, spotted bodies on 30.
constexpr uint32_t kAttackerHighlightLayers = (1u << 14) | (1u << 30);
constexpr uint32_t kDefenderHighlightLayers = (1u << 13) | (1u << 30);
// Gives the mask for a feature whose asset names no layers; a feature with another name starts
// with no layers.
uint32_t DefaultLayers(const std::string& feature) {
    if (feature == "AttackerHighlight") return kAttackerHighlightLayers;
    if (feature == "DefenderHighlight") return kDefenderHighlightLayers;
    return 0;
}
// Both highlights exist from the start but are off, so they can be switched on by name without any
// asset.
std::vector<RendererFeature> DefaultFeatures() {
    return {{"AttackerHighlight", false, kAttackerHighlightLayers}, {"DefenderHighlight", false, kDefenderHighlightLayers}};
}

// Starts from the member initialisers of the structs and changes only what differs. "High" gets 4
// samples; "Custom" and every unknown name, the empty one included, get 2 and otherwise keep the
// initial values.
QualityLevelSettings DefaultLevel(const std::string& name) {
    QualityLevelSettings s;
    s.name = name;
    s.pipeline.rendererFeatures = DefaultFeatures();
    if (name == "Medium") {
        s.lodBias = 0.7f;
        s.pipeline.renderScale = 0.85f;
        s.pipeline.msaaSampleCount = 2;
        s.pipeline.mainLightShadows = ShadowMode::Hard;
    } else if (name == "Low") {
        s.lodBias = 0.4f;
        s.maximumLODLevel = 1;
        s.pipeline.renderScale = 0.7f;
        s.pipeline.supportsHDR = false;
        s.pipeline.mainLightShadows = ShadowMode::None;
        s.pipeline.postProcessing = false;
    } else {
        s.pipeline.msaaSampleCount = name == "High" ? 4 : 2;
    }
    return s;
}

struct GraphicsState {
    // names and levels must keep the same length and order, since one index is used for both.
    std::vector<std::string> names{"Custom", "High", "Medium", "Low"};
    std::vector<QualityLevelSettings> levels{DefaultLevel("Custom"), DefaultLevel("High"), DefaultLevel("Medium"),
                                             DefaultLevel("Low")};
    // Index 1 is "High" in the default names.
    int level = 1;
    int textureLimit = 0;
    // Used while there are no levels at all.
    QualityLevelSettings none = DefaultLevel("");
    int displayWidth = 1920, displayHeight = 1080;
    // A negative value means that no size has been faked.
    int fakeGraphicsMemory = -1;
};
// Created on first use, so it is ready even for calls made while other globals are still being
// initialised.
GraphicsState& G() {
    static GraphicsState s;
    return s;
}
// Always yields a usable object: with an empty level list it falls back to none, and setters then
// write there. The reference points to one particular level, so it does not follow a later
// SetQualityLevel, and SetNames or ResetForTests invalidates it.
QualityLevelSettings& Current() {
    auto& g = G();
    return g.level >= 0 && g.level < int(g.levels.size()) ? g.levels[size_t(g.level)] : g.none;
}

// Rounds down to a supported count: 3 becomes 2, 6 becomes 4, and zero or a negative count becomes
// 1.
int SnapMsaa(int count) {
    if (count >= 8) return 8;
    if (count >= 4) return 4;
    if (count >= 2) return 2;
    return 1;
}

// Reads one level file into s; each bad value is logged with the file and the place and keeps
// its default.
void ReadLevel(const json& j, const std::string& file, QualityLevelSettings& s) {
    auto bad = [&](const std::string& place, const char* what) {
        Debug::LogErrorf("{}: {}: {}; the default is kept", file, place, what);
    };
    // An absent key leaves out untouched without a message. The limits are inclusive, and a
    // rejected value also leaves out as it was, so s must hold the defaults on entry.
    auto number = [&](const json& o, const char* key, const std::string& place, float lo, float hi, float& out) {
        if (!o.contains(key)) return;
        const json& v = o[key];
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi)
            return bad(place + key, "expected a number in range");
        out = v.get<float>();
    };
    auto boolean = [&](const json& o, const char* key, const std::string& place, bool& out) {
        if (!o.contains(key)) return;
        if (!o[key].is_boolean()) return bad(place + key, "expected true or false");
        out = o[key].get<bool>();
    };
    number(j, "lodBias", "", 0.01f, 100.0f, s.lodBias);
    // Goes through a float so that number can do the range check. 1.5 passes that check and is
    // refused by the floor test; a value out of range leaves the default, which is whole and is
    // simply stored back.
    float maxLod = float(s.maximumLODLevel);
    number(j, "maximumLODLevel", "", 0.0f, 7.0f, maxLod);
    if (maxLod != std::floor(maxLod)) bad("maximumLODLevel", "expected a whole number");
    else s.maximumLODLevel = int(maxLod);
    if (!j.contains("pipeline")) return;
    const json& p = j["pipeline"];
    if (!p.is_object()) return bad("pipeline", "expected an object");
    PipelineSettings& ps = s.pipeline;
    number(p, "renderScale", "pipeline.", 0.1f, 2.0f, ps.renderScale);
    if (p.contains("msaaSampleCount")) {
        const json& v = p["msaaSampleCount"];
        // Anything but an integer becomes 0, which is not an accepted count, so one test covers
        // both wrong type and wrong value.
        const int n = v.is_number_integer() ? v.get<int>() : 0;
        if (n != 1 && n != 2 && n != 4 && n != 8) bad("pipeline.msaaSampleCount", "expected 1, 2, 4 or 8");
        else ps.msaaSampleCount = n;
    }
    boolean(p, "supportsHDR", "pipeline.", ps.supportsHDR);
    boolean(p, "postProcessing", "pipeline.", ps.postProcessing);
    if (p.contains("mainLightShadows")) {
        const json& v = p["mainLightShadows"];
        // -1 plays the same part here, because 0 is a valid mode.
        const int n = v.is_number_integer() ? v.get<int>() : -1;
        if (n < 0 || n > 2) bad("pipeline.mainLightShadows", "expected 0 (none), 1 (hard) or 2 (soft)");
        else ps.mainLightShadows = ShadowMode(n);
    }
    if (p.contains("rendererFeatures")) {
        const json& list = p["rendererFeatures"];
        if (!list.is_array()) return bad("pipeline.rendererFeatures", "expected an array");
        // The list is collected apart and replaces the default features as a whole. A feature the
        // asset leaves out is therefore gone from the level, and an empty array removes them all;
        // without the key the defaults stay.
        std::vector<RendererFeature> features;
        for (size_t i = 0; i < list.size(); ++i) {
            const json& f = list[i];
            const std::string place = "pipeline.rendererFeatures[" + std::to_string(i) + "]";
            if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || f["name"].get<std::string>().empty()) {
                bad(place, "expected an object with a name; the feature is skipped");
                continue;
            }
            // A listed feature is active unless the asset says otherwise, unlike the built-in
            // defaults, which are off.
            RendererFeature rf{f["name"].get<std::string>(), true, 0};
            rf.layerMask = DefaultLayers(rf.name);
            boolean(f, "isActive", place + ".", rf.isActive);
            if (f.contains("layers")) {
                const json& ls = f["layers"];
                uint32_t mask = 0;
                bool ok = ls.is_array();
                // Stops at the first bad entry, and then the whole list is dropped in favour of
                // the mask from DefaultLayers. [14, 30] sets bits 14 and 30; an empty array is
                // valid and gives mask 0.
                for (size_t k = 0; ok && k < ls.size(); ++k) {
                    ok = ls[k].is_number_integer() && ls[k].get<int>() >= 0 && ls[k].get<int>() < 32;
                    if (ok) mask |= 1u << ls[k].get<int>();
                }
                if (ok) rf.layerMask = mask;
                else bad(place + ".layers", "expected a list of layers 0 to 31");
            }
            features.push_back(std::move(rf));
        }
        ps.rendererFeatures = std::move(features);
    }
}
}  // namespace

const std::vector<std::string>& QualitySettings::names() { return G().names; }

// Settings are looked up by name in the old list, so levels may be reordered freely. The new list
// is finished before the old one is replaced, because the search still reads it.
void QualitySettings::SetNames(std::vector<std::string> names) {
    auto& g = G();
    std::vector<QualityLevelSettings> levels;
    for (const std::string& n : names) {
        auto it = std::find_if(g.levels.begin(), g.levels.end(), [&](const auto& l) { return l.name == n; });
        levels.push_back(it != g.levels.end() ? *it : DefaultLevel(n));
    }
    g.names = std::move(names);
    g.levels = std::move(levels);
    // The current index is kept, not the current name, and is clamped to the new count: index 3
    // with two names left becomes 1.
    SetQualityLevel(g.level);
}

int QualitySettings::levelCount() { return static_cast<int>(G().names.size()); }
int QualitySettings::GetQualityLevel() { return G().level; }
void QualitySettings::SetQualityLevel(int index, bool /*applyExpensiveChanges*/) {
    // The empty case is handled first because std::clamp requires an upper bound not below the
    // lower one, and here it would be -1.
    G().level = levelCount() == 0 ? 0 : std::clamp(index, 0, levelCount() - 1);
}
std::string QualitySettings::currentLevelName() {
    const auto& n = G().names;
    return G().level >= 0 && G().level < int(n.size()) ? n[size_t(G().level)] : std::string();
}

// The pointer leads into the stored list and must not be kept across SetNames or ResetForTests.
const QualityLevelSettings* QualitySettings::GetLevelSettings(int index) {
    auto& l = G().levels;
    return index >= 0 && index < int(l.size()) ? &l[size_t(index)] : nullptr;
}

void QualitySettings::SetLevelSettings(int index, QualityLevelSettings settings) {
    auto& l = G().levels;
    if (index < 0 || index >= int(l.size())) return;
    // The name passed in is ignored: the stored one stays, so names and levels still agree and
    // SetNames can find the level again.
    settings.name = l[size_t(index)].name;
    settings.pipeline.msaaSampleCount = SnapMsaa(settings.pipeline.msaaSampleCount);
    // Non-finite scales are replaced by 1 before clamping, since std::clamp would let NaN through.
    settings.pipeline.renderScale = std::clamp(std::isfinite(settings.pipeline.renderScale) ? settings.pipeline.renderScale : 1.0f, 0.1f, 2.0f);
    l[size_t(index)] = std::move(settings);
}

void QualitySettings::LoadLevelAssets() {
    auto& g = G();
    for (size_t i = 0; i < g.levels.size(); ++i) {
        const std::string address = "quality/" + g.names[i];
        // A level without an asset is skipped and keeps its present settings, runtime changes
        // included.
        if (Assets::PathOf(address).empty()) continue;
        auto h = LoadAsset<TextAsset>(address);
        h.WaitForCompletion();
        if (const TextAsset* t = h.result()) {
            const std::string file = Assets::PathOf(address);
            json j = json::parse(t->text, nullptr, false);
            if (j.is_discarded() || !j.is_object()) {
                Debug::LogErrorf("{}: not a JSON object of quality settings; the level keeps its defaults", file);
            } else {
                // Starts from fresh defaults, not from the level's present settings, so loading
                // again discards runtime changes. The level is replaced only after the whole file
                // has been read.
                QualityLevelSettings s = DefaultLevel(g.names[i]);
                ReadLevel(j, file, s);
                g.levels[i] = std::move(s);
            }
        }
        // Released once per handle, also when the load gave no result, and only after the text has
        // been parsed.
        h.Release();
    }
}

float QualitySettings::lodBias() { return Current().lodBias; }
void QualitySettings::SetLodBias(float bias) {
    // Zero, negative and non-finite values are ignored, not clamped, so the former bias stays.
    if (std::isfinite(bias) && bias > 0) Current().lodBias = bias;
}
int QualitySettings::maximumLODLevel() { return Current().maximumLODLevel; }
void QualitySettings::SetMaximumLODLevel(int level) { Current().maximumLODLevel = std::clamp(level, 0, 7); }

int QualitySettings::globalTextureMipmapLimit() { return G().textureLimit; }
void QualitySettings::SetGlobalTextureMipmapLimit(int limit) { G().textureLimit = std::clamp(limit, 0, 3); }
void QualitySettings::ResetForTests() { G() = GraphicsState(); }

// The reference is to the stored settings, and what is written through it skips the snapping and
// clamping of the setters below.
PipelineSettings& RenderPipeline::current() { return Current().pipeline; }
float RenderPipeline::renderScale() { return current().renderScale; }
void RenderPipeline::SetRenderScale(float scale) {
    // Only NaN is refused; an infinite scale goes on to the clamp and ends at 0.1 or 2.
    if (!(scale == scale)) return;  // NaN changes nothing
    current().renderScale = std::clamp(scale, 0.1f, 2.0f);
}
int RenderPipeline::msaaSampleCount() { return current().msaaSampleCount; }
void RenderPipeline::SetMsaaSampleCount(int count) { current().msaaSampleCount = SnapMsaa(count); }
bool RenderPipeline::supportsHDR() { return current().supportsHDR; }
void RenderPipeline::SetSupportsHDR(bool on) { current().supportsHDR = on; }
ShadowMode RenderPipeline::mainLightShadows() { return current().mainLightShadows; }
void RenderPipeline::SetMainLightShadows(ShadowMode mode) { current().mainLightShadows = mode; }
bool RenderPipeline::postProcessing() { return current().postProcessing; }
void RenderPipeline::SetPostProcessing(bool on) { current().postProcessing = on; }
std::vector<RendererFeature>& RenderPipeline::rendererFeatures() { return current().rendererFeatures; }
// Returns the first match in list order. The pointer leads into the level's vector, so adding or
// removing features may invalidate it.
RendererFeature* RenderPipeline::FindRendererFeature(std::string_view name) {
    for (RendererFeature& f : current().rendererFeatures)
        if (f.name == name) return &f;
    return nullptr;
}
bool RenderPipeline::SetRendererFeatureActive(std::string_view name, bool on) {
    RendererFeature* f = FindRendererFeature(name);
    if (f) f->isActive = on;
    return f != nullptr;
}
// An unknown feature counts as inactive, so a caller cannot tell it from one that is switched off.
bool RenderPipeline::IsRendererFeatureActive(std::string_view name) {
    const RendererFeature* f = FindRendererFeature(name);
    return f && f->isActive;
}

int Display::systemWidth() { return G().displayWidth; }
int Display::systemHeight() { return G().displayHeight; }
// Sizes below 1 become 1, so neither dimension is ever zero.
void Display::SetSystemSize(int width, int height) {
    G().displayWidth = std::max(width, 1);
    G().displayHeight = std::max(height, 1);
}

// Takes the first "cpu MHz" line of the Linux cpuinfo file and cuts off the fraction: "cpu MHz :
// 2400.75" gives 2400. Where the file cannot be opened or has no such line, the loop finds nothing
// and the result is 0.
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
// Passing a negative size ends the faking, after which the reported size is 0 again.
void DeviceInfo::SetFakeGraphicsMemorySize(int megabytes) { G().fakeGraphicsMemory = megabytes; }

}  // namespace engine

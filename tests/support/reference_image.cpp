/*
 * Compares a rendered image with a stored PNG and reports a verdict with a message, or rewrites
 * the stored PNG when the environment asks for it. CompareWithReference drives the file helpers
 * and leaves the render, and where sizes match a difference picture, in the output directory on
 * failure. ReduceImage shrinks an image by averaging, while CheckSceneImage needs no reference and
 * judges a picture by MeasureImage's figures alone.
 */
#include "support/reference_image.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_set>
#include <vector>

namespace testing_support {

std::string ReferenceOutputDir() { return QM_TEST_OUTPUT_DIR; }

// Only the exact value 1 turns writing on; unset, empty or "true" leaves the comparison in force.
bool WritingReferenceImages() {
    const char* write = std::getenv("QM_WRITE_REFERENCE_IMAGES");
    return write && std::string(write) == "1";
}

// Averages each k by k block into one opaque pixel. Leftover columns and rows are dropped: 10x7
// with k = 3 gives 3x2. A k of zero or less gives a 0x0 image, and the loops that divide never
// run.
std::shared_ptr<engine::Texture2D> ReduceImage(const engine::Texture2D& image, int k) {
    const int w = k > 0 ? image.width / k : 0, h = k > 0 ? image.height / k : 0;
    const auto& in = image.pixels32();
    std::vector<engine::Color32> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < k; ++dy)
                for (int dx = 0; dx < k; ++dx) {
                    const engine::Color32& c = in[size_t(y * k + dy) * size_t(image.width) + size_t(x * k + dx)];
                    r += c.r, g += c.g, b += c.b;
                }
            const float n = float(k * k);
            // Rounds to nearest instead of truncating: with k = 2, reds of 10, 10, 11 and 11 sum
            // to 42, and 10.5 becomes 11.
            out[size_t(y) * size_t(w) + size_t(x)] = {uint8_t(std::lround(float(r) / n)), uint8_t(std::lround(float(g) / n)),
                                                      uint8_t(std::lround(float(b) / n)), 255};
        }
    auto reduced = std::make_shared<engine::Texture2D>(w, h);
    reduced->SetPixels32(std::move(out));
    return reduced;
}

bool WritePng(const engine::Texture2D& image, const std::string& path) {
    const std::vector<uint8_t> png = image.EncodeToPNG();
    std::error_code ec;
    // The error code overload doesn't throw; if the directory can't be made, the stream fails to
    // open and the function returns false.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(out) && !png.empty();
}

namespace {

bool ReadPng(const std::string& path, engine::Texture2D& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !bytes.empty() && out.LoadImage(bytes);
}

int ChannelDifference(const engine::Color32& a, const engine::Color32& b) {
    // The largest single channel difference, not the sum; alpha is ignored.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

}  // namespace

ReferenceResult CompareWithReference(const engine::Texture2D& image, const std::string& referencePath,
                                     const std::string& name, const std::string& outputDir,
                                     const ReferenceCompare& tolerance) {
    ReferenceResult r;
    // Writing mode returns before any comparison, so the tolerance plays no part and a pass means
    // only that the file was written.
    if (WritingReferenceImages()) {
        r.passed = WritePng(image, referencePath);
        r.message = r.passed ? "wrote the reference " + referencePath : "could not write " + referencePath;
        return r;
    }
    const std::string renderPath = outputDir + "/" + name + ".render.png";
    const std::string diffPath = outputDir + "/" + name + ".diff.png";
    engine::Texture2D reference;
    if (!ReadPng(referencePath, reference)) {
        WritePng(image, renderPath);
        r.message = "no readable reference " + referencePath + "; the render is " + renderPath;
        return r;
    }
    // Must come before the pixel loop, which indexes both images with the same i.
    if (reference.width != image.width || reference.height != image.height) {
        WritePng(image, renderPath);
        r.message = "the reference " + referencePath + " is " + std::to_string(reference.width) + "x" +
                    std::to_string(reference.height) + ", the render " + std::to_string(image.width) + "x" +
                    std::to_string(image.height) + "; the render is " + renderPath;
        return r;
    }
    const auto& a = image.pixels32();
    const auto& b = reference.pixels32();
    std::vector<engine::Color32> diff(a.size());
    double sum = 0;
    size_t off = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b);
        const int d = ChannelDifference(a[i], b[i]);
        if (d > tolerance.pixelThreshold) ++off;
        // Brightens small differences fourfold for the eye: 10 shows as 40, and 64 or more is full
        // white.
        const auto v = uint8_t(std::min(255, d * 4));
        diff[i] = {v, v, v, 255};
    }
    // The mean is per channel, the share per pixel. With two pixels, one of them off by 30 in red
    // alone, the mean is 30 / 6 = 5 and the share is 0.5 if pixelThreshold is below 30.
    r.meanDifference = a.empty() ? 0.0f : float(sum / (3.0 * double(a.size())));
    r.shareOff = a.empty() ? 0.0f : float(double(off) / double(a.size()));
    // Both limits must hold: the mean catches a slight shift over the whole picture, the share a
    // small area that is far off.
    r.passed = r.meanDifference <= tolerance.maxMeanDifference && r.shareOff <= tolerance.maxShareOff;
    if (!r.passed) {
        WritePng(image, renderPath);
        engine::Texture2D d(image.width, image.height);
        d.SetPixels32(std::move(diff));
        WritePng(d, diffPath);
        r.message = name + " differs from " + referencePath + ": mean difference " + std::to_string(r.meanDifference) +
                    ", share of pixels off " + std::to_string(r.shareOff) + "; render " + renderPath + ", difference " +
                    diffPath;
    }
    return r;
}

ImageStatistics MeasureImage(const engine::Texture2D& image, const engine::Color32& clear) {
    ImageStatistics s;
    const auto& px = image.pixels32();
    if (px.empty()) return s;
    std::unordered_set<uint32_t> colours;
    size_t cleared = 0;
    for (const engine::Color32& c : px) {
        // Up to 2 per channel still counts as the clear colour.
        if (ChannelDifference(c, clear) <= 2) ++cleared;
        colours.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    }
    s.clearShare = float(double(cleared) / double(px.size()));
    s.distinctColours = int(colours.size());
    return s;
}

// An empty string means the picture passed; otherwise each failed check adds its reason. A clear
// share of exactly 0.3 fails, while exactly 64 colours pass.
std::string CheckSceneImage(const engine::Texture2D& image, const engine::Color32& clear) {
    const ImageStatistics s = MeasureImage(image, clear);
    std::string why;
    if (s.clearShare >= 0.3f) why += std::to_string(int(s.clearShare * 100)) + " % of the pixels have the clear colour; ";
    if (s.distinctColours < 64) why += "only " + std::to_string(s.distinctColours) + " distinct colours; ";
    return why;
}

}  // namespace testing_support

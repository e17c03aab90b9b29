/*
 * Keeps a texture as a CPU-side array of 8-bit RGBA pixels and converts between that array, float
 * colours and PNG or JPEG bytes. Every path that changes the size also replaces the array, because
 * pixel access, row flipping and encoding all index it by width and height. Decoding and encoding
 * both turn the rows over, so an image that is loaded and written again keeps its orientation.
 * Changing pixels does not mark them for upload; Apply has to follow. The asset loaders at the end
 * chain these steps: decode, apply and, for sprites, cut one rectangle covering the whole image.
 */
#include "engine/texture.hpp"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.hpp"
#include "engine/quality.hpp"

namespace engine {

namespace {
uint8_t ToByte(float v) {
    if (!(v == v)) return 0;
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
Color32 ToColor32(const Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
Color ToColor(const Color32& c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
int ClampSide(int v) { return std::clamp(v, 0, Texture2D::kMaxImageSide); }

// The stb writers may call this several times for one image, so each block is added to the end of
// the vector that the encoder passed as context.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}
}  // namespace

Texture2D::Texture2D(int w, int h, TextureFormat, bool mipChain) : mipChain_(mipChain) { Reinitialize(w, h); }

// A negative side becomes 0 and leaves an empty array. The upload mark is not touched here.
void Texture2D::Reinitialize(int w, int h) {
    width = ClampSide(w);
    height = ClampSide(h);
    pixels_.assign(size_t(width) * size_t(height), Color32{});
}

int Texture2D::mipmapCount() const {
    if (!mipChain_) return 1;
    int n = 1;
    // The longer side decides the count, with integer halving: 256 x 64 takes eight halvings from
    // 256 to 1, so nine levels; a side of 5 goes 5, 2, 1, so three.
    for (int s = std::max(width, height); s > 1; s /= 2) ++n;
    return n;
}

Color Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    return ToColor(pixels_[size_t(y) * size_t(width) + size_t(x)]);
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels_[size_t(y) * size_t(width) + size_t(x)] = ToColor32(c);
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(pixels_.size());
    for (const Color32& c : pixels_) out.push_back(ToColor(c));
    return out;
}

bool Texture2D::SetPixels(const std::vector<Color>& colors) {
    if (colors.size() != pixels_.size()) {
        Debug::LogErrorf("Texture '{}': SetPixels with {} colours for {} pixels", name, colors.size(), pixels_.size());
        return false;
    }
    for (size_t i = 0; i < colors.size(); ++i) pixels_[i] = ToColor32(colors[i]);
    return true;
}

// The list is taken by value and moved in, so a caller that passes a temporary or moves its list
// avoids a copy of the pixels.
bool Texture2D::SetPixels32(std::vector<Color32> colors) {
    if (colors.size() != pixels_.size()) {
        Debug::LogErrorf("Texture '{}': SetPixels32 with {} colours for {} pixels", name, colors.size(), pixels_.size());
        return false;
    }
    pixels_ = std::move(colors);
    return true;
}

void Texture2D::Apply(bool, bool) {
    uploadPending_ = true;
    ++applyCount_;
}

int Texture2D::uploadWidth() const {
    // The limit is capped at the last level. A 256 x 64 texture with limit 2 uploads at 64 x 16; a
    // limit of 20 is cut to 8, where the height would shift to 0 and the maximum below raises it
    // to 1. An empty texture stays at 0.
    const int limit = mipChain_ ? std::min(QualitySettings::globalTextureMipmapLimit(), mipmapCount() - 1) : 0;
    return std::max(width >> limit, width > 0 ? 1 : 0);
}

int Texture2D::uploadHeight() const {
    const int limit = mipChain_ ? std::min(QualitySettings::globalTextureMipmapLimit(), mipmapCount() - 1) : 0;
    return std::max(height >> limit, height > 0 ? 1 : 0);
}

bool Texture2D::LoadImage(const std::vector<uint8_t>& bytes, bool markNonReadable) {
    return LoadImage(bytes.data(), bytes.size(), markNonReadable);
}

bool Texture2D::LoadImage(const uint8_t* data, size_t size, bool) {
    // stb takes the length as an int, so a larger size could not be passed on intact.
    if (!data || size == 0 || size > size_t(std::numeric_limits<int>::max())) {
        Debug::LogErrorf("Texture '{}': LoadImage given {} bytes", name, size);
        return false;
    }
    int w = 0, h = 0, comp = 0;
    // This reads the dimensions without decoding pixels, so a small file that declares a huge
    // image is refused before memory is allocated for it.
    if (!stbi_info_from_memory(data, int(size), &w, &h, &comp)) {
        Debug::LogErrorf("Texture '{}': LoadImage: not a PNG or JPEG image ({})", name, stbi_failure_reason());
        return false;
    }
    // The product is computed in size_t, after both sides are known to be in range. 4096 x 4096
    // takes exactly 64 MB and passes; 8192 x 8192 is within the side limit but needs 256 MB and is
    // refused.
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide ||
        size_t(w) * size_t(h) * 4u > kMaxDecodedBytes) {
        Debug::LogErrorf("Texture '{}': LoadImage refused: image of {}x{} exceeds the limits ({} per side, {} MB)", name, w,
                         h, kMaxImageSide, kMaxDecodedBytes / (1024 * 1024));
        return false;
    }
    int dw = 0, dh = 0;
    // The final 4 asks for RGBA whatever channels the file has. The copy below relies on that and
    // on the size matching the header, hence the check of dw and dh.
    stbi_uc* px = stbi_load_from_memory(data, int(size), &dw, &dh, &comp, 4);
    if (!px || dw != w || dh != h) {
        Debug::LogErrorf("Texture '{}': LoadImage: image could not be decoded ({})", name,
                         px ? "size changed while decoding" : stbi_failure_reason());
        if (px) stbi_image_free(px);
        return false;
    }
    std::vector<Color32> out(size_t(w) * size_t(h));
    // Image files store the top row first; textures keep the bottom row first.
    for (int y = 0; y < h; ++y) {
        // With three rows, y = 0 reads file row 2 and y = 2 reads file row 0.
        const stbi_uc* row = px + size_t(h - 1 - y) * size_t(w) * 4u;
        for (int x = 0; x < w; ++x)
            out[size_t(y) * size_t(w) + size_t(x)] = {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]};
    }
    stbi_image_free(px);
    // Size and pixels change together, after the last point of failure, which is what leaves the
    // old contents intact on an error.
    width = w;
    height = h;
    pixels_ = std::move(out);
    return true;
}

std::vector<uint8_t> Texture2D::TopDownRows() const {
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 4u);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Color32& c = pixels_[size_t(y) * size_t(width) + size_t(x)];
            // The mirror of the flip in LoadImage: the bottom row, y = 0, is written last.
            uint8_t* d = &rows[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4u];
            d[0] = c.r;
            d[1] = c.g;
            d[2] = c.b;
            d[3] = c.a;
        }
    return rows;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0) return out;
    const std::vector<uint8_t> rows = TopDownRows();
    // The last argument is the row stride; rows are packed without padding, so it is width times
    // four. On failure, output already appended is dropped so that callers see an empty result.
    if (!stbi_write_png_to_func(&AppendBytes, &out, width, height, 4, rows.data(), width * 4)) {
        Debug::LogErrorf("Texture '{}': PNG encoding failed", name);
        out.clear();
    }
    return out;
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0) return out;
    const std::vector<uint8_t> rows = TopDownRows();
    if (!stbi_write_jpg_to_func(&AppendBytes, &out, width, height, 4, rows.data(), std::clamp(quality, 1, 100))) {
        Debug::LogErrorf("Texture '{}': JPEG encoding failed", name);
        out.clear();
    }
    return out;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot,
                                       float pixelsPerUnit) {
    if (!texture) {
        Debug::LogError("Sprite.Create: no texture");
        return nullptr;
    }
    // The first three tests are written as negations so that NaN fails them too. A positive
    // pixelsPerUnit also keeps worldSize from dividing by zero.
    if (!(pixelsPerUnit > 0) || !(rect.width >= 0) || !(rect.height >= 0) || rect.x < 0 || rect.y < 0 ||
        rect.xMax() > float(texture->width) || rect.yMax() > float(texture->height)) {
        Debug::LogErrorf("Sprite.Create: rectangle ({}, {}, {}, {}) outside texture '{}' of {}x{} or pixels per unit {}",
                         rect.x, rect.y, rect.width, rect.height, texture->name, texture->width, texture->height,
                         pixelsPerUnit);
        return nullptr;
    }
    auto s = std::make_shared<Sprite>();
    s->name = texture->name;
    s->rect = rect;
    s->pivot = pivot;
    s->pixelsPerUnit = pixelsPerUnit;
    // Moved last, since the name and the bounds are read through this pointer above. The sprite
    // then shares ownership of the texture.
    s->sourceTexture = std::move(texture);
    return s;
}

namespace {
// A texture of the PNG or JPEG bytes, uploaded; nothing (with the error) when they do not read.
std::shared_ptr<Texture2D> TextureOfImage(const std::string& path, const std::string& bytes, std::string& error) {
    auto t = std::make_shared<Texture2D>();
    t->file = path;
    t->name = path;
    // LoadImage logs the detailed reason; the error string gives the asset system the path.
    if (!t->LoadImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        error = path + ": not a readable PNG or JPEG image";
        return nullptr;
    }
    t->Apply();
    return t;
}
}  // namespace

void RegisterTextureAssets() {
    Assets::RegisterLoader<Texture2D>(
        "texture", [](const std::string& path, const std::string& bytes, std::string& error) -> std::shared_ptr<void> {
            return TextureOfImage(path, bytes, error);
        });
    // A picture shown whole as a sprite (store covers and other menu art): its pivot in the
    // middle, 100 pixels per unit.
    Assets::RegisterLoader<Sprite>(
        "sprite", [](const std::string& path, const std::string& bytes, std::string& error) -> std::shared_ptr<void> {
            std::shared_ptr<Texture2D> t = TextureOfImage(path, bytes, error);
            if (!t) return nullptr;
            // At 100 pixels per unit, a 600 x 900 picture becomes a sprite of 6 x 9 world units.
            const Rect whole{0, 0, static_cast<float>(t->width), static_cast<float>(t->height)};
            std::shared_ptr<Sprite> sprite = Sprite::Create(t, whole, {0.5f, 0.5f}, 100.0f);
            if (!sprite) error = path + ": no sprite could be made of it";
            return sprite;
        });
}

}  // namespace engine

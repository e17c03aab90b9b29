#pragma once
// Textures and images as data: a texture's size and name, Texture2D with RGBA8 pixels kept in
// memory (rows bottom-up, as texture coordinates run), PNG and JPEG decoding, PNG encoding,
// and sprites cut from textures. Nothing here talks to a graphics device; Apply() marks a
// texture for the renderer to upload, and the global texture mip limit applies there.
//
// Assets: Texture2D loads PNG or JPEG files by address (manifest type "texture").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/gpu_resource.hpp"
#include "engine/math.hpp"

namespace engine {

class Texture {
public:
    virtual ~Texture() = default;
    std::string name;
    int width = 0;
    int height = 0;
    // Identifies the device copy the renderer keeps of this texture.
    GpuResourceId gpuId;
};

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };
enum class TextureFormat { RGBA32 = 4 };

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color32&, const Color32&) = default;
};

class Texture2D : public Texture {
public:
    // Images larger than this on a side, or above kMaxDecodedBytes decoded, are refused.
    static constexpr int kMaxImageSide = 8192;
    static constexpr size_t kMaxDecodedBytes = 64u * 1024u * 1024u;

    Texture2D() = default;
    // A texture of the given size (clamped to 0..8192 per side), every pixel transparent black.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);

    // The image file this texture came from, when loaded by address.
    std::string file;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    TextureFormat format() const { return TextureFormat::RGBA32; }
    bool mipChain() const { return mipChain_; }
    // Levels from full size down to 1 x 1 with a mip chain, else 1.
    int mipmapCount() const;

    // Pixels outside the texture: Get gives clear, Set does nothing (wrap modes are the
    // renderer's business).
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);
    // Every pixel, row by row from the bottom.
    std::vector<Color> GetPixels() const;
    // False (nothing changes) unless the list has width x height entries.
    bool SetPixels(const std::vector<Color>& colors);
    const std::vector<Color32>& pixels32() const { return pixels_; }
    bool SetPixels32(std::vector<Color32> colors);
    // Resizes (contents cleared); clamped like the constructor.
    void Reinitialize(int width, int height);

    // Marks the pixels for upload; the renderer clears the mark.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    bool uploadPending() const { return uploadPending_; }
    void MarkUploaded() { uploadPending_ = false; }
    // The size the renderer uploads: halved per level of QualitySettings' texture limit
    // (never below 1), when the texture has mips to drop.
    int uploadWidth() const;
    int uploadHeight() const;
    // Times Apply() was called (tests and the renderer's bookkeeping).
    int applyCount() const { return applyCount_; }

    // Decodes PNG or JPEG bytes into this texture, which takes the image's size. The header's
    // size is checked against the limits before decoding; any failure logs one error, leaves
    // the texture as it was and returns false.
    bool LoadImage(const std::vector<uint8_t>& bytes, bool markNonReadable = false);
    bool LoadImage(const uint8_t* data, size_t size, bool markNonReadable = false);
    // The pixels as a PNG file (empty for an empty texture).
    std::vector<uint8_t> EncodeToPNG() const;
    // The pixels as a JPEG file of the given quality 1..100 (alpha is dropped).
    std::vector<uint8_t> EncodeToJPG(int quality = 75) const;

private:
    std::vector<uint8_t> TopDownRows() const;
    std::vector<Color32> pixels_;
    bool mipChain_ = false;
    bool uploadPending_ = false;
    int applyCount_ = 0;
};

// A rectangle of a texture used by interface images and sprite renderers. Sprite assets name
// their texture by address; Create() holds the texture itself.
struct Sprite {
    std::string name;
    AssetReference texture;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
    // Pixels of the rectangle kept unstretched by sliced images: left, bottom, right, top.
    Vector4 border{0, 0, 0, 0};
    // The texture the sprite was cut from when made in code.
    std::shared_ptr<Texture2D> sourceTexture;

    // A sprite of the rectangle (pixels) of the texture with a pivot relative to the rectangle.
    // Nothing (with an error) without a texture or when the rectangle leaves it or
    // pixelsPerUnit is not above 0.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot,
                                          float pixelsPerUnit = 100.0f);
    // Size in world units: the rectangle divided by pixelsPerUnit.
    Vector2 worldSize() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
};

// Registers the texture asset loader (called with the presentation types).
void RegisterTextureAssets();

}  // namespace engine

/*
 * Converts between bytes and Base64 text, and uses that to carry a sprite's texture through a
 * string. One direction writes _convertedImage, the other reads it, so encoding has to come first
 * unless the text was set some other way. Decoding checks the text, then the PNG signature, then
 * the load itself, and replaces the sprite only after all three succeed.
 */
#include "presentation/effects/base64_texture.hpp"

#include <algorithm>
#include <iterator>
#include <memory>

#include "engine/log.hpp"
#include "engine/reflect.hpp"
#include "engine/texture.hpp"

namespace quelmark::presentation {

namespace {

// A character's position is its 6-bit value; Sextet is the inverse and has to stay in step with
// this order.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // The padding sign also ends here, so padding in a wrong place is rejected by the decoder.
    return -1;
}

}  // namespace

std::string ConvertBase64ToTexture::EncodeBase64(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Rounds up to whole groups of three: 10 bytes need 16 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes are packed into 24 bits, with missing ones as zero. The single byte 0x4D
        // gives 0x4D0000, whose first two sextets are 19 and 16, so the result is "TQ==".
        const uint32_t n = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0u) |
                           (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0u);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kAlphabet[n & 63] : '=');
    }
    return out;
}

std::optional<std::vector<uint8_t>> ConvertBase64ToTexture::DecodeBase64(const std::string& text) {
    // Line breaks and spaces are not skipped, and unpadded text is refused. Empty text passes and
    // decodes to an empty list.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<size_t>(k)];
            // Padding counts only in the last two places of the final group.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            // Nothing may follow padding within the group: "TQ=A" is refused.
            if (pad > 0) return std::nullopt;
            v[k] = Sextet(c);
            if (v[k] < 0) return std::nullopt;
        }
        const uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        out.push_back(static_cast<uint8_t>(n >> 16));
        // Each padding sign drops one byte: "TWE=" packs to 0x4D6100 and yields 0x4D and 0x61.
        // Leftover low bits are not checked, so "TR==" decodes like "TQ==".
        if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(n));
    }
    return out;
}

void ConvertBase64ToTexture::ConvertImageToBase64() {
    engine::Image* img = image.get();
    const engine::Sprite* sprite = img ? img->sprite.get() : nullptr;
    if (!sprite || !sprite->sourceTexture) {
        engine::Debug::LogError("(ConvertBase64ToTexture) The image has no sprite texture to encode");
        return;
    }
    _convertedImage = EncodeBase64(sprite->sourceTexture->EncodeToPNG());
    engine::Debug::Log("Base64 Image: " + _convertedImage);
}

void ConvertBase64ToTexture::ConvertByteToImage() {
    const std::optional<std::vector<uint8_t>> bytes = DecodeBase64(_convertedImage);
    // The size test has to come first, because the comparison reads eight bytes from the start of
    // the decoded data.
    if (!bytes || bytes->size() < sizeof kPngSignature ||
        !std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes->begin())) {
        engine::Debug::LogError("(ConvertBase64ToTexture) The converted image is not a Base64 PNG");
        return;
    }
    auto texture = std::make_shared<engine::Texture2D>(2, 2);
    if (!texture->LoadImage(*bytes)) return;  // the loader logged why
    engine::Image* img = image.get();
    if (!img) return;
    // The rectangle uses the texture's size as it stands after loading, so the sprite has to be
    // created after LoadImage.
    img->sprite = engine::Sprite::Create(
        texture, engine::Rect{0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)},
        {0.5f, 0.5f}, 100.0f);
    img->SetAllDirty();
}

}  // namespace quelmark::presentation

using QmConvertBase64ToTexture = quelmark::presentation::ConvertBase64ToTexture;
QM_REFLECT(QmConvertBase64ToTexture) {
    using T = quelmark::presentation::ConvertBase64ToTexture;
    engine::reflect::Type<T>("ConvertBase64ToTexture")
        .Base<engine::Component>()
        .Field("base64Image", &T::base64Image)
        .Field("image", &T::image)
        .Field("_convertedImage", &T::_convertedImage);
}

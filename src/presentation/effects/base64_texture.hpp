#pragma once
// The developer round trip of an interface image through Base64 text: the image's sprite
// texture encoded as PNG into _convertedImage (logged after "Base64 Image: "), and the text
// decoded back into a new sprite covering the whole texture (pivot in the centre, 100 pixels
// per unit). Text that is not Base64 or not a PNG logs one error and leaves the image as it is.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.hpp"
#include "engine/ui.hpp"

namespace quelmark::presentation {

class ConvertBase64ToTexture : public engine::Component {
public:
    std::string base64Image;  // authored; not used
    engine::Ref<engine::Image> image;
    std::string _convertedImage;

    void ConvertImageToBase64();
    void ConvertByteToImage();

    static std::string EncodeBase64(const std::vector<uint8_t>& bytes);
    // Nothing for text with characters outside the alphabet or a broken length.
    static std::optional<std::vector<uint8_t>> DecodeBase64(const std::string& text);
    const char* typeName() const override { return "ConvertBase64ToTexture"; }
};

}  // namespace quelmark::presentation

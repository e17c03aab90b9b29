#pragma once
// Fonts and glyph atlases. A Font is a regular face, an optional bold face and fallback faces
// (TTF or OTF, read by FreeType and shaped by HarfBuzz in font.cpp). Glyphs are rasterised on
// first use into 8-bit coverage pages of 2048 x 2048 pixels per face, pixel size and style,
// packed with stb_rect_pack; a full page opens a new one, up to 16 pages.
//
// Assets: manifest type "font". The file is a TTF/OTF face, or a JSON description
//     {"file": "fonts/A.ttf", "bold": "fonts/A-Bold.ttf", "fallbacks": ["fonts/B.ttf"],
//      "fallbackFamilies": ["Noto Sans Arabic", "Noto Sans CJK SC"]}
// with paths below the assets root; fallback families are installed system fonts, found by
// family name with fontconfig once per process (a family that is not installed logs one
// warning and the chain goes on without it). A font that cannot be read logs one error naming
// the asset and the default font stands in: DejaVu Sans and DejaVu Sans Bold (assets/fonts/)
// with the fallback families of "fonts/default.font.json" when that file is present.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/texture.hpp"

namespace engine {

// One atlas page: coverage bytes, rows top-down, and a counter the interface renderer
// compares to upload the page again after glyphs were added.
class GlyphAtlasPage : public Texture {
public:
    std::vector<uint8_t> coverage;
    int changeCount = 0;
    uint8_t At(int x, int y) const { return coverage[static_cast<size_t>(y) * width + x]; }
};

// A glyph in its atlas: the pixel rectangle on the page (empty for blank glyphs), its
// offset from the pen position (left, and up to the top edge) and the page's UVs.
struct GlyphInfo {
    const GlyphAtlasPage* page = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    int left = 0, top = 0;
    Rect uv{0, 0, 0, 0};
};

// A glyph position from shaping, in pixels; cluster is the index of its first character.
struct ShapedGlyph {
    uint32_t glyph = 0;
    uint32_t cluster = 0;
    float advance = 0, offsetX = 0, offsetY = 0;
};

struct FontMetrics {
    float ascender = 0, descender = 0, lineHeight = 0;  // pixels; descender is negative
};

class Font {
public:
    static constexpr size_t kMaxFileBytes = 32u * 1024u * 1024u;
    static constexpr int kPageSize = 2048;
    static constexpr int kMaxPages = 16;
    static constexpr int kMaxPixelSize = 1024;

    // The shared default font; nullptr only when its files are missing from the assets.
    static std::shared_ptr<Font> Default();
    // Faces from files (paths as given); nullptr with error when any cannot be read.
    static std::shared_ptr<Font> FromFiles(const std::string& regular, const std::string& bold,
                                           const std::vector<std::string>& fallbacks, std::string& error);
    // A font of one face from its bytes.
    static std::shared_ptr<Font> FromMemory(std::string bytes, std::string& error);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    std::string name;
    bool hasBoldFace() const;
    // Faces: 0 regular, then the bold face when there is one, then the fallbacks.
    int faceCount() const;
    // The face drawing the character: the style's own face, then the fallbacks; -1 when none.
    int FaceFor(uint32_t codepoint, bool bold) const;
    // The face the style starts from (the bold face when bold and present).
    int PrimaryFace(bool bold) const;
    FontMetrics Metrics(int face, int pixelSize) const;
    // Appends the glyphs of text[begin, end) shaped with the face at the size, in the run's
    // script (an ISO 15924 tag as ScriptOf gives; 0: guessed) and direction; the whole text is
    // given as context. Clusters index text. A right-to-left run's glyphs come in visual
    // order (the last character's first), with mirrored brackets.
    void Shape(int face, int pixelSize, const uint32_t* text, size_t length, size_t begin, size_t end,
               std::vector<ShapedGlyph>& out, uint32_t script = 0, bool rightToLeft = false) const;
    // Appends the installed faces of the families (the first match of each) as fallbacks.
    void AddFallbackFamilies(const std::vector<std::string>& families);
    // The glyph in its atlas, rasterised on first use. Synthetic bold thickens the outline
    // (used when no bold face exists), italic slants it. A glyph the atlas cannot hold is
    // the missing-glyph box (the face's glyph 0).
    const GlyphInfo& Glyph(int face, int pixelSize, uint32_t glyph, bool syntheticBold, bool italic);
    // Extra advance synthetic bold adds, in pixels.
    static float EmboldenAdvance(int pixelSize) { return pixelSize / 24.0f; }
    // Every page of every atlas of this font (tests, the renderer).
    std::vector<const GlyphAtlasPage*> Pages() const;
    // Times any text was shaped with this font (tests: unchanged widgets are not shaped again).
    int shapeCount() const;

    struct Impl;

private:
    Font();
    std::unique_ptr<Impl> impl_;
};

// The Unicode script of a character as an ISO 15924 tag ('Zyyy' common, 'Zinh' inherited).
uint32_t ScriptOf(uint32_t codepoint);
constexpr uint32_t ScriptTag(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}
constexpr uint32_t kScriptCommon = ScriptTag('Z', 'y', 'y', 'y');
constexpr uint32_t kScriptInherited = ScriptTag('Z', 'i', 'n', 'h');
constexpr uint32_t kScriptUnknown = ScriptTag('Z', 'z', 'z', 'z');

// Registers the font asset loader (called with the presentation types).
void RegisterFontAssets();

}  // namespace engine
